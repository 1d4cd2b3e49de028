// Copies of a text selection's characters: making them, cutting, pasting and their plain text.
#include "edit/zptlcopy.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "content/zpvisual.h"
#include "document/zppage.h"
#include "text/zptlchars.h"
#include "edit/zpselectundo.h"
#include "content/zptextvisual.h"
#include "edit/zptlselect_attribs.h"
#include "text/zptlselect_internal.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontname.h"
#include "fonts/zpunicode.h"
#include "content/zpcolour.h"
#include "runtime/dvkbuffer.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"
#include "text/zpstyle.h"
#include "text/zptext.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptldecorate.h"
#include "text/zptline_caret.h"
#include "text/zptlstyle.h"
#include "edit/zptlselect_edit.h"

namespace {

// The text is copied unit by unit with a closing zero, so ichar must be as wide as char16_t. The
// tag only names the allocation.
ichar* dupText(const std::u16string& text, const char* tag) {
  auto* out = static_cast<ichar*>(dvkMalloc(sizeof(ichar) * (text.size() + 1), tag));
  if (!out) return nullptr;
  memcpy(out, text.data(), sizeof(ichar) * text.size());
  out[text.size()] = 0;
  return out;
}

}  // namespace

// Only the block itself is new: the entries point at the selection's own characters, so one free()
// of the copy releases everything made here and leaves the characters alone.
ZPTLCopy* zpTLCopy(ZPTLSelect* s) {
  ZPTLine *sl = nullptr, *el = nullptr;
  int32_t si = 0, ei = 0;
  if (!zpTLSelBounds(s, &sl, &si, &el, &ei)) return nullptr;
  // This length sizes the block and also caps the number of entries; both places that add an entry
  // below check against it.
  int32_t length = zpTLSelLengthBetween(sl, si, el, ei);
  size_t room = sizeof(ZPTLCopy) + sizeof(ZPText*) * size_t(length > 0 ? length : 0);
  // The zeroed block makes count start at 0, which the walk relies on.
  auto* copy = static_cast<ZPTLCopy*>(dvkCalloc(room, "zpTLCopy"));
  if (!copy) return nullptr;
  copy->kind = 1;
  copy->copiesNeeded = 1;
  zpTLSelForRangeLines(sl, si, el, ei, [&](ZPTLine* l, int32_t from, int32_t to) {
    for (int32_t i = from; i <= to; i++)
      if (!zpTLSelIsSoft(l, i) && copy->count < length) copy->entries[copy->count++] = zpVisualAsText(l->chars[i]);
    // No space follows the last line, a soft hyphen or an empty start. The count test also keeps a
    // slot free for the character after the space: with length 10 a space may still go in at count
    // 8, but not at count 9.
    if (l == el || zpTLSelIsSoft(l, to) || copy->count == 0 || copy->count + 1 >= length) return 0;
    // A line that wraps after a word reads as a space there; one ending in a space, a hyphen or a
    // mark does not.
    ZPText* last = copy->entries[copy->count - 1];
    // A NULL last entry is already a space, so two space entries never stand side by side.
    if (!last || zpFontIsSpecial(last->font)) return 0;
    ichar u = zpTLGetUnichar(l, to);
    if (u != 0 && u != ZPTL_BLANK && u != 0x20 && u != 0x2D && u != 0xAD) copy->entries[copy->count++] = nullptr;
    return 0;
  });
  return copy;
}

// The copy is made before the deletion, while the selection can still be found. On success the
// copy is marked as movable, so that a paste may put the same visuals back instead of making new
// ones.
ZPTLCopy* zpTLSelectCut(ZPTLSelect* s) {
  ZPTLCopy* copy = zpTLCopy(s);
  if (!copy) return nullptr;
  if (zpTLSelectDeleteChars(s) != 0) {
    free(copy);
    return nullptr;
  }
  copy->copiesNeeded = 0;
  return copy;
}

// A missing line or copy, or a negative index, is a quiet no-op that answers 0; a line without a
// page or document is an error.
int zpTLPasteCopy(ZPTLine* line, int32_t index, const ZPTLCopy* copy) {
  if (!line || index < 0 || !copy) return 0;
  ZPPage* page = line->page;
  if (!page || !page->doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLPasteCopy: the line has no page");
    return DVK_ERR_INVALID_ARG;
  }
  // The snapshot has to come before the first insertion, so that undo has the chain as it stood
  // before the paste.
  zpTLSaveChainSnapShots(line);
  // An index past the end appends: index 9 in a line of 5 characters becomes 5.
  int32_t at = index < line->count ? index : line->count;
  int32_t first = at;
  bool afterBreak = false;
  for (int32_t n = 0; n < copy->count; n++) {
    ZPText* c = copy->entries[n];
    int32_t before = line->count;
    if (!c) {
      if (!afterBreak)
        if (int rc = zpTLInsertChar(line, at, 32, nullptr, 0, nullptr, nullptr)) return rc;
    } else {
      ZPVisual* v = &c->header;
      // A visual is moved in itself only when the copy allows it and its memory belongs to this
      // page. Otherwise a character with the same code and font is made for this line.
      if (copy->copiesNeeded || !zpPageOwnsMemory(page, c)) {
        v = zpTLMakeCharLike(line, v, zpTextGetCode(v), c->font);
        if (!v) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      }
      if (at == 0) {
        // At a line's start the pen is the old first character's, or the line's own start.
        ZPText* t = zpVisualAsText(v);
        // The old first character has to be read before the insertion, which puts the new one at
        // index 0.
        ZPText* head = line->count > 0 ? zpVisualAsText(line->chars[0]) : nullptr;
        t->matrix.e = head ? head->matrix.e : line->start.x;
        t->matrix.f = head ? head->matrix.f : line->baseline;
      }
      if (int rc = zpTLInsertVisual(line, at, v)) return rc;
      // Asked after the insertion, when position at holds the new character. A space entry leaves
      // the flag as it is, so the answer still stands for the last real character.
      afterBreak = zpTLIsBreakAt(line, at) != 0;
    }
    // The position moves by what the line really grew, not by a fixed one: a count going from 5 to
    // 6 moves it one on, and an insertion that adds nothing leaves it.
    at += line->count - before;
  }
  for (int32_t i = first; i < at; i++) zpTLStampCharEdit(line, i);
  zpPageSetEdited(page);
  return 0;
}

// A NULL copy gives an empty text rather than NULL.
ichar* zpTLCopyToText(const ZPTLCopy* copy) {
  std::u16string text;
  for (int32_t n = 0; copy && n < copy->count; n++) {
    ZPText* c = copy->entries[n];
    if (!c) {
      text += u' ';
      continue;
    }
    if (c->textAttribs && zpStyleGetInt(c->textAttribs, "SoftHyphen") != 0) continue;
    // The blank marker holds a word space the font could not show: it reads as one.
    if (zpTextGetCode(&c->header) == ZPTL_BLANK) {
      text += u' ';
      continue;
    }
    if (zpFontIsSpecial(c->font)) {
      int32_t code = zpTextGetCode(&c->header);
      text += code == ZPTL_PARA_MARK || code == ZPTL_LINE_BREAK ? u'\n' : u'\t';
      continue;
    }
    // One character may yield several units, so the whole string is appended. It is a new text for
    // each character and is freed here.
    ichar* part = zpTextGetUnicodeStr(&c->header);
    if (part) text += reinterpret_cast<const char16_t*>(part);
    free(part);
  }
  return dupText(text, "zpTLCopyToText");
}

// The buffer holds the pointers only, so the characters must outlive its use. A failed put frees
// the buffer and sets it to NULL, which also ends the loop, and the temporary copy is freed on
// both ways out.
DVKBuffer* zpTLSelectGetCharBuffer(ZPTLSelect* s) {
  ZPTLCopy* copy = zpTLCopy(s);
  if (!copy) return nullptr;
  DVKBuffer* buffer = dvkBufferCreateX();
  for (int32_t n = 0; buffer && n < copy->count; n++)
    if (dvkBufferPutPointer(buffer, copy->entries[n]) != 0) {
      dvkBufferFree(buffer);
      buffer = nullptr;
    }
  free(copy);
  return buffer;
}

int32_t zpTLCopyGetCount(const ZPTLCopy* copy) { return copy ? copy->count : 0; }

void zpTLCopySetMoved(ZPTLCopy* copy) {
  if (copy) copy->copiesNeeded = 0;
}

namespace {

// The HTML writer's state. Elements nest as p > span > sup or sub > U; whatever closes an outer
// element closes the inner ones first, so the markup stays well formed.
struct HtmlWriter {
  std::u16string out;
  // While newPara is true no paragraph element is open; the next character opens one.
  bool newPara = true, span = false, under = false;
  int script = 0;  // 1 superscript open, -1 subscript open
  // These describe the open span. Each character is compared with them, so that a run of equal
  // characters shares one span.
  std::string family, weight, style, colour;
  int size = 0;

  // Each byte becomes one unit without decoding, which suits the plain ASCII markup passed here.
  void put(const char* text) {
    while (*text) out += char16_t(static_cast<unsigned char>(*text++));
  }
  // Text and attribute values alike: the markup characters and quotes become entities.
  void putEscaped(const char16_t* text) {
    for (; *text; text++) switch (*text) {
        case u'<': put("&lt;"); break;
        case u'>': put("&gt;"); break;
        case u'&': put("&amp;"); break;
        case u'"': put("&quot;"); break;
        case u'\'': put("&#39;"); break;
        default: out += *text;
      }
  }
  // Bytes are widened one by one, so a byte above 127 becomes the unit of the same value.
  void putEscaped(const std::string& text) {
    std::u16string wide;
    for (unsigned char c : text) wide += char16_t(c);
    putEscaped(wide.c_str());
  }
  void closeUnder() {
    if (under) put("</U>");
    under = false;
  }
  void closeScript() {
    closeUnder();
    if (script == 1) put("</sup>");
    if (script == -1) put("</sub>");
    script = 0;
  }
  void closeSpan() {
    closeScript();
    if (span) put("</span>");
    span = false;
    family.clear(), weight.clear(), style.clear(), colour.clear();
    size = 0;
  }
  // The arguments must not refer to the writer's own strings, because closeSpan clears those
  // before the new ones are written. The state is set last for the same reason: closeSpan resets
  // script, size and span.
  void openSpan(const std::string& fam, const std::string& w, const std::string& st, int sz, const std::string& col,
                int scr) {
    closeSpan();
    put("<span style = \"font-family: ");
    putEscaped(fam);
    if (!w.empty()) put(";font-weight: "), putEscaped(w);
    if (!st.empty()) put(";font-style: "), putEscaped(st);
    char rest[64];
    snprintf(rest, sizeof rest, ";font-size: %dpx;color: ", sz);
    put(rest);
    putEscaped(col);
    put(";\">");
    if (scr == 1) put("<sup>");
    if (scr == -1) put("<sub>");
    family = fam, weight = w, style = st, colour = col, size = sz, script = scr, span = true;
  }
};

}  // namespace

// Colours resolve through the page of each character's line, which belongs to the document.
ichar* zpTLCopyToHTML(const ZPTLCopy* copy, ZPDoc* /*doc*/) {
  HtmlWriter w;
  for (int32_t n = 0; copy && n < copy->count; n++) {
    ZPText* c = copy->entries[n];
    if (!c) {
      w.put(" ");
      continue;
    }
    // The paragraph opens with its first character and not right after the mark before it, so a
    // copy that ends in a paragraph mark leaves no empty element behind.
    if (w.newPara) w.put("<p>"), w.newPara = false;
    ZPVisual* v = &c->header;
    // One visual may hold several codes, and one without any writes nothing but the paragraph
    // opening.
    int32_t codes = c->chars ? c->chars->count : 0;
    for (int32_t k = 0; k < codes; k++) {
      uint32_t code = c->chars->chars[k].code;
      // A blank marker is a word space in the run it stands in (its font is the control font).
      if (code == ZPTL_BLANK && w.span) {
        w.put(" ");
        continue;
      }
      if (zpFontIsSpecial(c->font) && code != ZPTL_BLANK) {
        if (code == ZPTL_PARA_MARK) {
          // The span and what is nested in it must close before the paragraph does.
          w.closeSpan();
          w.put("</p>\n");
          w.newPara = true;
        } else if (code == ZPTL_LINE_BREAK) {
          w.put("<br>");
        }
        continue;
      }
      char name[100], tidy[ZPFONTNAME_SIZE], family[ZPFONTNAME_SIZE];
      zpFontGetName(c->font, name, sizeof name);
      tidy[0] = family[0] = 0;
      zpFontNameTidy(c->font, tidy, name, family, 0);
      std::string weight = zpFontNameIsBold(c->font, name) ? "bold" : "";
      std::string style = zpFontIsItalic(c->font, nullptr, name) ? "italic" : "";
      const ZPColour* shown = zpTextGetColour(v);
      // A character without a shown colour is written as black.
      uint32_t rgb = shown ? zpColourGetRGBValue(c->line ? c->line->page : nullptr, shown) : 0;
      char colour[16];
      snprintf(colour, sizeof colour, "#%.2X%.2X%.2X", unsigned(rgb >> 16) & 0xFF, unsigned(rgb >> 8) & 0xFF,
               unsigned(rgb) & 0xFF);
      int script = zpTLCharGetScript(c);
      // A superscript or subscript is written with its nominal size, other text with its own, both
      // rounded to whole pixels: 11.5 becomes 12.
      int size = int(std::lround(script ? zpTextGetNominalSize(c) : c->fontSize));
      // The script is part of the comparison because sup and sub sit inside the span, so a change
      // of script needs a new span as well.
      if (!w.span || script != w.script || w.family != family || w.weight != weight || w.style != style ||
          w.colour != colour || w.size != size)
        w.openSpan(family, weight, style, size, colour, script);
      auto* deco = static_cast<const ZPTextDecoration*>(c->decorations);
      if (zpTDIsOn(deco, ZPTD_UNDER)) {
        // Opening a span has closed any underline, so one that runs across a change of font is
        // opened again here.
        if (!w.under) w.put("<U>"), w.under = true;
      } else {
        w.closeUnder();
      }
      ichar* text = code == ZPTL_BLANK ? nullptr : zpFontCodeToUnicodeStr(c->font, code);
      // Only a blank met with no span open gets this far; it opens a span of its own and writes
      // the space there.
      if (code == ZPTL_BLANK) w.putEscaped(u" ");
      if (text) w.putEscaped(reinterpret_cast<const char16_t*>(text));
      free(text);
    }
  }
  w.closeSpan();
  // Only an open paragraph is closed: a copy ending in a paragraph mark has closed its own.
  if (!w.newPara) w.put("</p>");
  return dupText(w.out, "zpTLCopyToHTML");
}
