/*
 * Finds the code a font stores for a typed character, and edits the characters of a line: its end
 * marks, insertion, deletion and placement. An insertion puts the pointer into the line's array,
 * places it from the end of its predecessor and then links it into the page's display list; a
 * removal takes it from the line first and from the page second. zpTLSetEndMark inserts through
 * zpTLInsertVisual and zpTLDeleteChar removes through zpTLRemoveCharAt, so the line and the page
 * stay in step. Marks are told from ordinary text by their font as well as their code. The
 * document's caret anchor points at a character, so deletion has to move it.
 */
#include "edit/zpcharedit.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "content/zptextlayout.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zptext.h"
#include "fonts/zpencoding.h"
#include "fonts/zpfont.h"
#include "fonts/zpglyphnames.h"
#include "fonts/zprawfont.h"
#include "fonts/zpsysfonts.h"
#include "fonts/zpunicode.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/gstr.h"
#include "text/zpgalley.h"
#include "text/zptext.h"
#include "text/zptline.h"

namespace {

// The code of the font's encoding that names the glyph which the built-in encoding of Symbol
// (symbol 0) or ZapfDingbats (symbol 1) gives the value; -1 when none.
int32_t builtinSetCode(const ZPFont* font, int symbol, ichar u) {
  for (int code = 0; code < 256; code++) {
    const char* name = zpGlyphListGetName(zpBuiltinEncodingGlyphIndex(symbol, code));
    if (!name) continue;
    uint32_t value = 0;
    if (zpGlyphNameToUnicode(name, &value, 1, 1) != 1 || value != u) continue;
    // The built-in code only leads to a glyph name; the font's own encoding may hold that name
    // elsewhere. For u 0x3B1 the Symbol set has "alpha" at 97, but a font that names alpha at 200
    // gets 200.
    for (int own = 0; own < 256; own++)
      if (font->glyphNames[own] && strcmp(font->glyphNames[own], name) == 0) return own;
    return -1;
  }
  return -1;
}

}  // namespace

int32_t zpFontGetEditCharCode(ZPFont* font, ichar u) {
  // Without a font or its dictionary there is no encoding to ask, so the character passes through
  // unchanged.
  if (!font || !font->dict) return u;
  // The reverse map asks the program whether it draws a candidate: a font just made has none yet.
  if (!font->rawFont && !(font->kind & ZPFONT_KIND_CONTROL)) {
    zpFontGetRawFont(font, zpGetFontFolder());
    dvkErrorClear();
  }
  int32_t code = zpFontUnicodeToCode(font, u, 0);
  if (code >= 0) return code;
  // Drops what the failed lookup recorded, so that a code found below does not come back with a
  // stale error.
  dvkErrorClear();
  int kind = font->encodingKind;
  // The detection is asked, not applied: it would otherwise re-classify the font's encoding.
  int detected = zpFontDetectSymbolic(font->rawFont ? font->rawFont->doc : nullptr, font);
  font->encodingKind = static_cast<uint8_t>(kind);
  bool symbolKind = kind == ZPENC_KIND_SYMBOL || kind == ZPENC_KIND_ZAPFDINGBATS;
  if (symbolKind || detected == ZPENC_KIND_SYMBOL || detected == ZPENC_KIND_ZAPFDINGBATS) {
    // A font of Symbol kind uses the Symbol set whatever was detected. One of ZapfDingbats kind
    // keeps its set unless Symbol was detected, and a font of another kind follows the detection.
    bool useSymbol = kind == ZPENC_KIND_SYMBOL || (detected == ZPENC_KIND_SYMBOL && symbolKind) ||
                     (detected != ZPENC_KIND_ZAPFDINGBATS && !symbolKind);
    code = builtinSetCode(font, useSymbol ? 0 : 1, u);
    if (code >= 0) return code;
  }
  // Tested before the error is recorded, so a space ends with the marker and not with -1.
  if (u == 0x20) return ZPFONT_BLANK_MARKER;
  DVKERR(DVK_ERR_NOT_AVAILABLE, "%s", zpGStrTr("No such character in font"));
  return -1;
}

// ---- Line ends and characters in a line --------------------------------------------------------

namespace {

ZPText* lastChar(ZPTLine* line) {
  return line && line->count > 0 && line->chars ? zpVisualAsText(line->chars[line->count - 1]) : nullptr;
}

// The code alone is not enough: an ordinary font may use code 10 or 13 for a visible glyph.
bool controlCode(const ZPText* t, int32_t code) {
  return t && zpFontIsSpecial(t->font) && zpTextGetCode(&t->header) == code;
}

bool endsWithAny(ZPTLine* line, std::initializer_list<int32_t> codes) {
  ZPText* t = lastChar(line);
  for (int32_t code : codes)
    if (controlCode(t, code)) return true;
  return false;
}

// Gives a character one code (its code string in the page's pool).
int setCode(ZPPage* page, ZPText* t, int32_t code) {
  // The array header and its single entry share one block, with the entry directly behind the
  // header.
  if (!t->chars || t->chars->count == 0) {
    auto* chars = static_cast<ZPCharArray*>(dvkChainAlloc(page->visPool, sizeof(ZPCharArray) + sizeof(ZPChar)));
    if (!chars) return DVK_ERR_NO_MEMORY;
    memset(chars, 0, sizeof(ZPCharArray) + sizeof(ZPChar));
    chars->chars = reinterpret_cast<ZPChar*>(chars + 1);
    chars->count = chars->capacity = 1;
    t->chars = chars;
  }
  // A character that stood for several codes, such as a ligature's letters, is cut down to this
  // one.
  t->chars->count = 1;
  t->chars->chars[0].code = uint16_t(code);
  t->chars->chars[0].unicode = uint16_t(code);
  return 0;
}

// A control character of the code for the line, in the page's pool: a copy of the nearest real
// character of the chain, else a new character of the line's size.
ZPText* newControlChar(ZPTLine* line, int32_t code) {
  ZPPage* page = line->page;
  ZPDoc* doc = page ? page->doc : nullptr;
  if (!doc || !page->visPool) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLSetEndMark: the line has no page");
    return nullptr;
  }
  ZPFont* control = doc->controlFont ? doc->controlFont : zpDocCreateControlFont(doc);
  if (!control) return nullptr;
  ZPText* model = nullptr;
  // Looks back from the end of this line through the earlier lines, then at the first character of
  // each later line. Any text visual will do as a model, because font, code, flags and render mode
  // are set below.
  for (ZPTLine* l = line; l && !model; l = l->prev)
    for (int32_t i = l->count - 1; i >= 0 && !model; i--) model = zpVisualAsText(l->chars[i]);
  for (ZPTLine* l = line->next; l && !model; l = l->next)
    if (l->count > 0) model = zpVisualAsText(l->chars[0]);
  ZPText* t = nullptr;
  if (model) {
    t = zpTextCopy(page->visPool, model);
  } else {
    // A chain without text gives no model, so the mark is built from the line's start, baseline
    // and size (12 when the size is not positive), in a box of no width.
    float size = line->size > 0 ? line->size : 12;
    ZPRect box{line->start.x, line->start.y + size, line->start.y, line->start.x};
    ZPCharArray* codes = zpCharArrayCreate(nullptr, 1, "zpTLSetEndMark");
    ZPText* heap = codes ? zpTextCreate(control, size, 0, &box, codes) : nullptr;
    // The codes are freed here only when no text was made from them.
    if (!heap) free(codes);
    if (heap) {
      heap->matrix.e = line->start.x;
      heap->matrix.f = line->baseline;
      // The heap text is just a pattern for the copy in the page's pool and is freed at once.
      t = zpTextCopy(page->visPool, heap);
      zpTextFree(heap);
    }
  }
  if (!t) return nullptr;
  // The mark starts unlinked; zpTLInsertVisual gives it its place in the display list.
  zpVisualSetNext(&t->header, nullptr);
  zpVisualSetPrev(&t->header, nullptr);
  if (setCode(page, t, code) != 0) return nullptr;
  t->font = control;
  t->flags = uint16_t(t->flags & ~uint16_t(ZPTEXT_UNICODE) & ~uint16_t(ZPTEXT_LIST_LABEL));
  t->rise = 0;
  t->textAttribs = nullptr;
  t->decorations = nullptr;
  t->cluster = nullptr;
  t->line = line;
  // The mark takes its place in the line like any character but draws nothing.
  zpTextSetRenderMode(&t->header, ZPTEXT_RENDER_INVISIBLE);
  return t;
}

void markChanged(ZPTLine* line) {
  line->needsRepaint = 1;
  zpTLSetChanged(line);
}

}  // namespace

int zpTLIsParaEnd(ZPTLine* line) { return endsWithAny(line, {ZPTL_PARA_MARK}) ? 1 : 0; }

int zpTLEndsWithParaMark(ZPTLine* line) {
  return endsWithAny(line, {ZPTL_PARA_MARK, ZPTL_PROVISIONAL_MARK}) ? 1 : 0;
}

int zpTLEndsWithBreak(ZPTLine* line) { return endsWithAny(line, {ZPTL_PARA_MARK, ZPTL_LINE_BREAK}) ? 1 : 0; }

int zpTLEndsWithLineBreak(ZPTLine* line) { return endsWithAny(line, {ZPTL_LINE_BREAK}) ? 1 : 0; }

int zpTLEndsWithSoftHyphen(ZPTLine* line) {
  return line && line->count > 0 ? zpTLIsSoftHyphen(line, line->count - 1) : 0;
}

int zpTLSetEndMark(ZPTLine* line, int32_t code) {
  if (!line) return 0;
  if (code != ZPTL_PARA_MARK && code != ZPTL_PROVISIONAL_MARK && code != ZPTL_LINE_BREAK) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLSetEndMark: %d is no end mark", int(code));
    return DVK_ERR_INVALID_ARG;
  }
  bool ends = endsWithAny(line, {ZPTL_PARA_MARK, ZPTL_PROVISIONAL_MARK, ZPTL_LINE_BREAK});
  // In a line "ab" plus paragraph mark (count 3), code 1 rewrites the mark and the count stays 3.
  // Code 13 is inserted at index 2 instead, which pushes the mark to index 3.
  if (ends && code != ZPTL_LINE_BREAK) {
    ZPText* last = lastChar(line);
    if (int rc = setCode(line->page, last, code)) return rc;
    markChanged(line);
    return 0;
  }
  ZPText* mark = newControlChar(line, code);
  if (!mark) return dvkErrorGetCode() ? dvkErrorGetCode() : DVK_ERR_NO_MEMORY;
  return zpTLInsertVisual(line, ends ? line->count - 1 : line->count, &mark->header);
}

void zpTLPlaceChars(ZPTLine* line, int32_t start, int32_t end, ZPPoint* pen) {
  if (!line || !pen) return;
  if (start < 0) start = 0;
  if (end > line->count) end = line->count;
  for (int32_t i = start; i < end; i++) {
    ZPText* t = zpVisualAsText(line->chars[i]);
    // A visual that is not text is left where it is and does not move the pen.
    if (!t) continue;
    t->matrix.e = pen->x;
    t->matrix.f = pen->y;
    // The boxes are computed from a copy, so the character's matrix keeps the origin just set.
    ZPMatrix m = t->matrix;
    *pen = zpTextComputeGlyphBoxes(t, &m);
  }
}

void zpTLPlaceCharsFrom(ZPTLine* line, int32_t start, ZPPoint* pen) {
  if (line) zpTLPlaceChars(line, start, line->count, pen);
}

int zpTLInsertVisual(ZPTLine* line, int32_t index, ZPVisual* character) {
  ZPText* t = zpVisualAsText(character);
  if (!line || !t) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLInsertVisual");
    return DVK_ERR_INVALID_ARG;
  }
  if (index < 0) index = 0;
  if (index > line->count) index = line->count;
  // Comes before every other change, so a failure here leaves character, line and page as they
  // were.
  if (int rc = zpTLPutCharPtr(line, index, character)) return rc;
  t->line = line;
  // Pen: the character's own at the line's start, else the end of the previous character.
  ZPPoint pen{t->matrix.e, t->matrix.f};
  if (index > 0)
    if (ZPText* prev = zpVisualAsText(line->chars[index - 1])) {
      ZPMatrix m = prev->matrix;
      pen = zpTextComputeGlyphBoxes(prev, &m);
    }
  ZPPage* page = line->page;
  // Without reflow only the new character is placed and those after it stay put. Otherwise
  // everything from index on is placed again: with the pen at 100 and an advance of 6, the next
  // character moves to 106.
  if (zpDocNotReflowing(page ? page->doc : nullptr)) {
    t->matrix.e = pen.x;
    t->matrix.f = pen.y;
    ZPMatrix m = t->matrix;
    zpTextComputeGlyphBoxes(t, &m);
  } else {
    zpTLPlaceCharsFrom(line, index, &pen);
  }
  // A character that is already on the page is not linked a second time.
  if (page && !zpPageHasVisual(page, character)) {
    ZPVisual* galley = line->galley ? &line->galley->group.header : nullptr;
    // The place is sought from near to far: after the left neighbour, before the right one, before
    // the next line, after the previous line, first in the galley, and last on the page itself.
    // The count already includes the new character, so more than 1 at index 0 means that chars[1]
    // exists.
    if (index > 0) {
      zpPageInsertVisualAfter(page, line->chars[index - 1], character);
    } else if (line->count > 1) {
      zpPageInsertVisualBetween(page, nullptr, character, line->chars[1]);
    } else if (ZPTLine* next = zpTLGetNextLine(line); next && next->page == page) {
      zpPageInsertVisualBetween(page, nullptr, character, next->chars[0]);
    } else if (ZPTLine* prev = zpTLGetPrevLine(line); prev && prev->page == page) {
      zpPageInsertVisualAfter(page, prev->chars[prev->count - 1], character);
    } else if (galley) {
      // The old first child is read and linked back before the galley's head is replaced;
      // afterwards it could no longer be reached from the galley.
      zpVisualSetNext(character, zpGroupGetFirstChild(galley));
      if (ZPVisual* old = zpGroupGetFirstChild(galley)) zpVisualSetPrev(old, character);
      zpGroupSetFirstChild(galley, character);
    } else {
      zpPageAddVisual(page, character);
    }
    zpFormMarkModified(page, character);
  }
  markChanged(line);
  return 0;
}

int zpTLRemoveCharAt(ZPTLine* line, int32_t index) {
  if (!line) return 0;
  if (index < 0 || index >= line->count) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "zpTLRemoveCharAt");
    return DVK_ERR_OUT_OF_RANGE;
  }
  ZPVisual* v = zpTLTakeCharPtr(line, index);
  if (ZPPage* page = line->page) {
    // Done while the visual is still on the page; v is not used after its deletion.
    zpFormMarkModified(page, v);
    if (zpPageHasVisual(page, v)) zpPageDeleteVisual(page, v);
  }
  markChanged(line);
  return 0;
}

int zpTLDeleteChar(ZPTLine* line, int32_t index) {
  if (!line || index < 0 || index == line->count) return 0;
  if (index > line->count) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "zpTLDeleteChar");
    return DVK_ERR_OUT_OF_RANGE;
  }
  // The last paragraph mark of a story stays: the story always ends with one.
  if (index == line->count - 1 && zpTLEndsWithParaMark(line) && !zpTLGetNextLine(line)) return 0;
  ZPVisual* v = line->chars[index];
  ZPDoc* doc = line->page ? line->page->doc : nullptr;
  // When the caret is anchored elsewhere, a plain removal is enough.
  if (!doc || doc->editChar != v) return zpTLRemoveCharAt(line, index);
  // The caret anchor must never be left on a freed character.
  ZPTLine* l = line;
  int32_t i = index;
  // With the caret after its character, the anchor becomes the last character that remains in the
  // line: of 5 characters, deleting index 4 picks 3 and deleting index 1 picks 4. Otherwise it
  // goes to the previous character, else the next, and to none when the deleted one was alone.
  bool after = doc->editCharIndex && line->count > 1;
  if (after) {
    i = index == line->count - 1 ? index - 1 : line->count - 1;
  } else if (!zpTLGotoPrevChar(&l, &i)) {
    l = line;
    i = index;
    if (!zpTLGotoNextChar(&l, &i)) l = nullptr;
  }
  // Kept as a pointer because the removal shifts the indexes.
  ZPVisual* anchor = l ? l->chars[i] : nullptr;
  int rc = zpTLRemoveCharAt(line, index);
  doc->editChar = anchor;
  doc->editCharIndex = 0;
  if (anchor) {
    int32_t at = 0;
    // The anchor may lie on a neighbouring line, so its line and index are looked up again. The
    // caret stands after it if it did so before, or if the anchor now ends its line.
    ZPTLine* found = zpTLFindCharLine(line, anchor, &at);
    doc->editCharIndex = after || (found && at == found->count - 1) ? 1 : 0;
  }
  return rc;
}
