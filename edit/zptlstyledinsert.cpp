// Styled insertion and the font check of a selection (zptlstyledinsert.h).
#include "edit/zptlstyledinsert.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "content/zpcolour.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "text/zptlchars.h"
#include "edit/zpstyledchar.h"
#include "content/zptextvisual.h"
#include "text/zptlselect.h"
#include "edit/zptlselect_attribs.h"
#include "edit/zptlselect_para.h"
#include "edit/zptlselect_set.h"
#include "text/zptyping.h"
#include "fonts/zprawfont.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "text/zpstyle.h"
#include "text/zptext.h"
#include "text/zptline.h"
#include "edit/zpcharedit_type.h"

namespace {

struct FreeSelection {
  void operator()(ZPTLSelect* s) const { free(s); }
};
using Selection = std::unique_ptr<ZPTLSelect, FreeSelection>;

bool sameColour(const ZPColour& a, const ZPColour& b) {
  if (a.kind == 0 || b.kind == 0) return a.kind == b.kind;
  return zpColourCompare(&a, &b) == 0;
}

// Records of one run share what zpTLInsertString takes and what the run's styles set.
bool sameRun(const ZPStyledChar& a, const ZPStyledChar& b) {
  return a.font == b.font && a.size == b.size && a.rise == b.rise && a.flags == b.flags && sameColour(a.fill, b.fill) &&
         sameColour(a.stroke, b.stroke);
}

bool isParagraphEnd(ichar c) { return c == 10; }

// The alignment name of a rich-text paragraph end's code; null for none.
const char* alignmentOf(uint16_t code) {
  switch (code) {
    case ZP_STYLED_ALIGN_LEFT: return zpStyleAlignToName(ZPALIGN_START);
    case ZP_STYLED_ALIGN_CENTRE: return zpStyleAlignToName(ZPALIGN_CENTER);
    case ZP_STYLED_ALIGN_RIGHT: return zpStyleAlignToName(ZPALIGN_END);
    case ZP_STYLED_ALIGN_JUSTIFY: return zpStyleAlignToName(ZPALIGN_JUSTIFY);
    default: return nullptr;
  }
}

// The run's styles over the characters it typed (the paragraph ends it holds are left alone by
// the character operations themselves).
int styleRun(ZPTLine* line, int32_t at, int32_t count, const ZPStyledChar& r) {
  if (count <= 0) return 0;
  const bool paragraphEnd = isParagraphEnd(r.character);
  if (paragraphEnd) {
    const char* align = alignmentOf(r.flags);
    if (!align) return 0;
    Selection s(zpTLSelectRange(line, at, line, at + count - 1));
    if (!s) return 0;
    ZPObj name;
    zpObjSetName(align, &name);
    return zpTLSelectSetParaAttr(s.get(), "TextAlign", &name, 0);
  }
  const uint16_t flags = r.flags;
  const bool exact = flags & ZP_STYLED_EXACT;
  const int32_t style = ((flags & ZP_STYLED_BOLD) ? 1 : 0) | ((flags & ZP_STYLED_ITALIC) ? 2 : 0);
  const bool script = flags & (ZP_STYLED_SUPERSCRIPT | ZP_STYLED_SUBSCRIPT);
  const bool decorated = flags & (ZP_STYLED_UNDERLINE | ZP_STYLED_STRIKE);
  if (!exact && !style && !script && !decorated && r.rise == 0) return 0;
  Selection s(zpTLSelectRange(line, at, line, at + count - 1));
  if (!s) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  if (style || (exact && (zpTLSelectIsBold(s.get()) || zpTLSelectIsItalic(s.get())))) {
    // A family without the wanted member keeps the run's font: the text stays readable.
    int ok = 1;
    if (int rc = zpTLSelectApplyStyle(line->page->doc, s.get(), 3, style, &ok)) return rc;
  }
  if (exact || (flags & ZP_STYLED_UNDERLINE))
    if (int rc = zpTLSelectSetDecorationSlot(s.get(), 0, (flags & ZP_STYLED_UNDERLINE) ? 1 : 0)) return rc;
  if (exact || (flags & ZP_STYLED_STRIKE))
    if (int rc = zpTLSelectSetDecorationSlot(s.get(), 1, (flags & ZP_STYLED_STRIKE) ? 1 : 0)) return rc;
  if (script) {
    if (int rc = zpTLSelectSetSuperScript(s.get(), (flags & ZP_STYLED_SUPERSCRIPT) ? 1 : -1)) return rc;
  } else if (exact) {
    float rise = 0;
    int32_t kind = 0;
    if (zpTLSelectGetTextRise(s.get(), &rise, &kind) && kind != 0)
      if (int rc = zpTLSelectSetSuperScript(s.get(), 0)) return rc;
  } else if (r.rise != 0) {
    if (int rc = zpTLSelectSetTextRise(s.get(), r.rise)) return rc;
  }
  return 0;
}

}  // namespace

int32_t zpTLInsertStyledChars(ZPTLine* line, int32_t index, const ZPStyledChar* chars) {
  if (!line || !line->page || !line->page->doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpTLInsertStyledChars");
    return -1;
  }
  if (!chars || index < 0) return 0;
  int32_t at = index < line->count ? index : line->count;
  int32_t inserted = 0;
  bool altFontUsed = false;
  ZPTypingSession* session = zpTypingSession();
  auto report = [&] {
    if (session) session->altFontUsed = altFontUsed ? 1 : 0;
  };
  std::vector<ichar> text;
  for (const ZPStyledChar* r = chars; r->character;) {
    // One run: the records equal to its first; a paragraph end is a run of its own, as it carries
    // its paragraph's alignment.
    const ZPStyledChar& first = *r;
    text.clear();
    do {
      text.push_back(r->character);
      r++;
    } while (r->character && !isParagraphEnd(first.character) && !isParagraphEnd(r->character) &&
             sameRun(first, *r));
    text.push_back(0);
    const int32_t count = zpTLInsertString(line, at, text.data(), first.font, first.size,
                                           first.fill.kind ? &first.fill : nullptr,
                                           first.stroke.kind ? &first.stroke : nullptr);
    // Each run's insertion starts the report afresh: the runs' answers are gathered.
    if (session && session->altFontUsed) altFontUsed = true;
    if (count < 0) {
      report();
      return -1;
    }
    if (int rc = styleRun(line, at, count, first)) {
      (void)rc;  // recorded by the operation that failed
      report();
      return -1;
    }
    at += count;
    inserted += count;
  }
  report();
  return inserted;
}

int zpTLInsertCharWithFont(ZPTLine* line, int32_t index, uint32_t ch, ZPFont* font) {
  if (!line || !font || ch == 0 || ch > 0x10FFFF || (ch >= 0xD800 && ch < 0xE000)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpTLInsertCharWithFont");
    return DVK_ERR_INVALID_ARG;
  }
  ichar text[3] = {0, 0, 0};
  if (ch >= 0x10000) {
    text[0] = ichar(0xD800 + ((ch - 0x10000) >> 10));
    text[1] = ichar(0xDC00 + ((ch - 0x10000) & 0x3FF));
  } else {
    text[0] = ichar(ch);
  }
  float size = 0;
  zpTLGetFontAt(line, index, nullptr, &size);
  dvkErrorClear();
  const int32_t count = zpTLInsertString(line, index, text, font, size, nullptr, nullptr);
  if (count < 0) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  return 0;
}

namespace {

struct FontCheck {
  ZPFont* font;
  bool lacks = false;
};

int checkWithFont(ZPVisual*, ZPTLine* line, int32_t index, void* data) {
  auto* check = static_cast<FontCheck*>(data);
  if (zpTLIsBreakAt(line, index) || zpTLIsSoftHyphen(line, index) || zpTLIsControlChar(line, index)) return 0;
  const ichar u = zpTLGetUnichar(line, index);
  if (u < 32 || (u >= 0xD800 && u < 0xE000)) return 0;
  if (zpFontShowsChar(check->font, u)) return 0;
  check->lacks = true;
  return 1;
}

}  // namespace

int zpTLSelectCanUseFont(ZPTLSelect* selection, ZPFont* font) {
  if (!selection || !font) return 0;
  // A font looked up by name has its program read only when something asks for it.
  zpFontGetRawFont(font, nullptr);
  dvkErrorClear();
  FontCheck check{font};
  zpTLSelectEnumChars(selection, checkWithFont, &check);
  return check.lacks ? 0 : 1;
}
