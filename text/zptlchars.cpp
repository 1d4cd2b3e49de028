#include "content/zppagecontent.h"
#include "text/zptlchars.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "content/text/zptextlayout.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "document/zpdocundo.h"
#include "document/zppage.h"
#include "fonts/zptypedcode.h"

#include "content/zptextvisual.h"
#include "text/zppagetext.h"
#include "text/zptyping.h"
#include "fonts/zpencoding.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontsearch.h"
#include "fonts/zpglyphnames.h"
#include "fonts/zprawfont.h"
#include "fonts/zpsysfonts.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "text/zpstyle.h"
#include "text/zptext.h"
#include "text/zptextcluster.h"
#include "text/zptlaltfont.h"
#include "text/zptlchars_create.h"
#include "text/zptldecorate.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptllist.h"
#include "text/zptlreflow.h"
#include "text/zptlselect.h"
#include "text/zptlstyle.h"
#include "text/zpdoclayout.h"
#include "fonts/zpdocfonts.h"

// ---- Line ends and characters in a line --------------------------------------------------------

namespace {

ZPText* lastChar(ZPTLine* line) {
  return line && line->count > 0 && line->chars ? zpVisualAsText(line->chars[line->count - 1]) : nullptr;
}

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
  if (!t->chars || t->chars->count == 0) {
    auto* chars = static_cast<ZPCharArray*>(dvkChainAlloc(page->visPool, sizeof(ZPCharArray) + sizeof(ZPChar)));
    if (!chars) return DVK_ERR_NO_MEMORY;
    memset(chars, 0, sizeof(ZPCharArray) + sizeof(ZPChar));
    chars->chars = reinterpret_cast<ZPChar*>(chars + 1);
    chars->count = chars->capacity = 1;
    t->chars = chars;
  }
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
  ZPFont* control = zpDocFonts(doc)->controlFont ? zpDocFonts(doc)->controlFont : zpDocCreateControlFont(doc);
  if (!control) return nullptr;
  ZPText* model = nullptr;
  for (ZPTLine* l = line; l && !model; l = l->prev)
    for (int32_t i = l->count - 1; i >= 0 && !model; i--) model = zpVisualAsText(l->chars[i]);
  for (ZPTLine* l = line->next; l && !model; l = l->next)
    if (l->count > 0) model = zpVisualAsText(l->chars[0]);
  ZPText* t = nullptr;
  if (model) {
    t = zpTextCopy(page->visPool, model);
  } else {
    float size = line->size > 0 ? line->size : 12;
    ZPRect box{line->start.x, line->start.y + size, line->start.y, line->start.x};
    ZPCharArray* codes = zpCharArrayCreate(nullptr, 1, "zpTLSetEndMark");
    ZPText* heap = codes ? zpTextCreate(control, size, 0, &box, codes) : nullptr;
    if (!heap) free(codes);
    if (heap) {
      heap->matrix.e = line->start.x;
      heap->matrix.f = line->baseline;
      t = zpTextCopy(page->visPool, heap);
      zpTextFree(heap);
    }
  }
  if (!t) return nullptr;
  zpVisualSetNext(&t->header, nullptr);
  zpVisualSetPrev(&t->header, nullptr);
  if (setCode(page, t, code) != 0) return nullptr;
  t->font = control;
  t->flags = uint16_t(t->flags & ~uint16_t(ZPTEXT_UNICODE) & ~uint16_t(ZPTEXT_LIST_LABEL | ZPTEXT_SETTLED_START | ZPTEXT_INSIDE_BLANK));
  t->rise = 0;
  t->textAttribs = nullptr;
  t->decorations = nullptr;
  t->cluster = nullptr;
  t->line = line;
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

ZPPoint zpTLPlaceAfter(const ZPText* prev, ZPText* t, ZPPoint pen) {
  if (!t) return pen;
  const bool endMark = controlCode(t, ZPTL_PARA_MARK) || controlCode(t, ZPTL_PROVISIONAL_MARK) ||
                       controlCode(t, ZPTL_LINE_BREAK);
  if (endMark && prev && !zpFontIsSpecial(prev->font) && prev->charSpacing != 0 && prev->fontSize != 0 &&
      prev->font && zpFontGetWMode(prev->font) != 1) {
    // The spacing runs along the glyph matrix's baseline, in its units divided by the size.
    const float k = prev->charSpacing / prev->fontSize;
    pen.x -= prev->matrix.a * k;
    pen.y -= prev->matrix.b * k;
  }
  return zpTextPlaceOnBaseline(t, pen);
}

void zpTLPlaceChars(ZPTLine* line, int32_t start, int32_t end, ZPPoint* pen) {
  if (!line || !pen) return;
  if (start < 0) start = 0;
  if (end > line->count) end = line->count;
  const ZPText* prev = start > 0 ? zpVisualAsText(line->chars[start - 1]) : nullptr;
  for (int32_t i = start; i < end; i++) {
    if (ZPText* t = zpVisualAsText(line->chars[i])) {
      *pen = zpTLPlaceAfter(prev, t, *pen);
      prev = t;
    }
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
  if (int rc = zpTLPutCharPtr(line, index, character)) return rc;
  t->line = line;
  // Pen: the character's own at the line's start, else the end of the previous character.
  ZPPoint pen{t->matrix.e, t->matrix.f};
  if (index > 0)
    if (ZPText* prev = zpVisualAsText(line->chars[index - 1])) pen = zpTextPlaceOnBaseline(prev, {prev->matrix.e, prev->matrix.f});
  ZPPage* page = line->page;
  if (zpDocNotReflowing(page ? page->doc : nullptr)) {
    if (index > 0) {
      zpTLPlaceAfter(zpVisualAsText(line->chars[index - 1]), t, pen);
    } else {
      t->matrix.e = pen.x;
      t->matrix.f = pen.y;
      ZPMatrix m = t->matrix;
      zpTextComputeGlyphBoxes(t, &m);
    }
  } else {
    zpTLPlaceCharsFrom(line, index, &pen);
  }
  // A new character is linked nowhere; only one that is linked needs the walk of the page's list.
  if (page && (!zpVisualIsLinked(character) || !zpPageHasVisual(page, character))) {
    ZPVisual* galley = line->galley ? &line->galley->group.header : nullptr;
    if (index > 0) {
      zpPageInsertVisualAfter(page, line->chars[index - 1], character);
    } else if (line->count > 1) {
      zpPageInsertVisualBetween(page, nullptr, character, line->chars[1]);
    } else if (ZPTLine* next = zpTLGetNextLine(line); next && next->page == page) {
      zpPageInsertVisualBetween(page, nullptr, character, next->chars[0]);
    } else if (ZPTLine* prev = zpTLGetPrevLine(line); prev && prev->page == page) {
      zpPageInsertVisualAfter(page, prev->chars[prev->count - 1], character);
    } else if (galley) {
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

namespace {

// Takes the character out of the line and unlinks it from the page. Its memory stays in the page's
// pool: an undo record may put it back.
int takeCharOut(ZPTLine* line, int32_t index) {
  ZPVisual* v = zpTLTakeCharPtr(line, index);
  // The character's shaped glyphs are its own: they go with it (one that comes back through undo is
  // shaped again when its line is laid out).
  zpTextFreeCluster(zpVisualAsText(v));
  if (ZPPage* page = line->page) {
    zpFormMarkModified(page, v);
    if (zpPageHasVisual(page, v)) zpPageDeleteVisual(page, v);
  }
  markChanged(line);
  return 0;
}

}  // namespace


int zpTLRemoveCharAt(ZPTLine* line, int32_t index) {
  if (!line) return 0;
  if (index < 0 || index >= line->count) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "zpTLRemoveCharAt");
    return DVK_ERR_OUT_OF_RANGE;
  }
  ZPDoc* doc = line->page ? line->page->doc : nullptr;
  if (doc && zpDocNotReflowing(doc))
    if (int rc = zpSelectUndoStatus(zpDocUndoSaveCharEdit(ZPTL_CHAR_EDIT_DELETE, line, index, line->chars[index])))
      return rc;
  return takeCharOut(line, index);
}

namespace {

// After the mark between two paragraphs went: the joined paragraph's attribute holder (the mark
// that now ends it) takes the first paragraph's attributes, with undo, and list labels follow.
int joinParagraph(ZPTLine* line, ZPDict* style) {
  ZPVisual* holder = nullptr;
  zpTLGetParaAttribs(line, &holder);
  dvkErrorClear();
  ZPText* mark = zpVisualAsText(holder);
  if (!mark || mark->paraStyle == style) return 0;
  ZPDoc* doc = line->page ? line->page->doc : nullptr;
  if (doc && zpDocNotReflowing(doc))
    if (int rc = zpSelectUndoStatus(zpDocUndoSaveText(zpDocGetSelect(doc), holder, nullptr, 0, ZPUNDO_TL_PARA_DICT,
                                                 zpTLGetPageNum(line))))
      return rc;
  mark->paraStyle = style;
  zpTLSetChanged(line);
  return zpTLChainApplyListLabels(line);
}

}  // namespace

int zpTLDeleteChar(ZPTLine* line, int32_t index) {
  if (!line || index < 0 || index == line->count) return 0;
  if (index > line->count) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "zpTLDeleteChar");
    return DVK_ERR_OUT_OF_RANGE;
  }
  // Taking back a character typed in this session leaves the line as its last layout set it but
  // for typing, so it keeps its end; deleting one the page drew frees room for the next line's words.
  {
    ZPText* t = zpVisualAsText(line->chars[index]);
    ZPDoc* d = line->page ? line->page->doc : nullptr;
    const bool typed = t && d && t->ci == zpDocChanges(d)->changeNumber && !zpTLIsControlChar(line, index);
    line->typedInto = typed && (!line->needsReflow || line->typedInto) ? 1 : 0;
  }
  // Deleting the mark that ends a line's paragraph joins the next paragraph to it, which takes
  // this paragraph's attributes. The last paragraph mark of a story stays: it always ends with one.
  ZPDict* joinedStyle = nullptr;
  bool join = false;
  if (index == line->count - 1 && zpTLEndsWithParaMark(line)) {
    ZPTLine* next = zpTLGetNextLine(line);
    int32_t guard = 0;  // a chain is finite, but a broken link must not spin
    while (next && next->count == 0 && guard++ < 1000000) next = zpTLGetNextLine(next);
    if (!next || next->count == 0) return 0;
    join = zpTLIsParaEnd(line) && (line->count > 1 || !line->prev || !zpTLIsParaEnd(line->prev));
    if (join) joinedStyle = zpVisualAsText(line->chars[index])->paraStyle;
  }
  ZPVisual* v = line->chars[index];
  ZPDoc* doc = line->page ? line->page->doc : nullptr;
  if (!doc || doc->editChar != v) {
    if (int rc = zpTLRemoveCharAt(line, index)) return rc;
    return join ? joinParagraph(line, joinedStyle) : 0;
  }
  // The caret anchor must never be left on a freed character.
  ZPTLine* l = line;
  int32_t i = index;
  bool after = doc->editCharIndex && line->count > 1;
  if (after) {
    i = index == line->count - 1 ? index - 1 : line->count - 1;
  } else if (!zpTLGotoPrevChar(&l, &i)) {
    l = line;
    i = index;
    if (!zpTLGotoNextChar(&l, &i)) l = nullptr;
  }
  ZPVisual* anchor = l ? l->chars[i] : nullptr;
  int rc = zpTLRemoveCharAt(line, index);
  doc->editChar = anchor;
  doc->editCharIndex = 0;
  if (anchor) {
    int32_t at = 0;
    ZPTLine* found = zpTLFindCharLine(line, anchor, &at);
    doc->editCharIndex = after || (found && at == found->count - 1) ? 1 : 0;
  }
  if (rc == 0 && join) rc = joinParagraph(line, joinedStyle);
  return rc;
}

// ---- Lines of a galley chain -------------------------------------------------------------------

namespace {

// A new empty line standing where model stands: its page, start, baseline, box, limits and galley.
ZPTLine* newLineLike(ZPTLine* model) {
  ZPTLine* fresh = zpTLCreate(model->page);
  if (!fresh) return nullptr;
  fresh->start = model->start;
  fresh->baseline = model->baseline;
  fresh->box = model->box;
  fresh->fullBox = model->box;
  fresh->left = model->left;
  fresh->right = model->right;
  fresh->galley = model->galley;
  fresh->bidiPending = 0;
  float size = 0;
  if (ZPDict* attribs = zpTLGetParaAttribs(model, nullptr))
    if (ZPObj* v = zpDictGetNumber(attribs, "FontSize")) size = zpObjGetReal(v);
  fresh->size = size != 0 ? size : 10;
  return fresh;
}

}  // namespace

int zpTLInsertLineAfter(ZPTLine* line) {
  if (!line) return 0;
  ZPTLine* fresh = newLineLike(line);
  if (!fresh) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPTLine* next = line->next;
  zpTLLink(line, fresh);
  zpTLLink(fresh, next);
  return 0;
}

int zpTLInsertLineBefore(ZPTLine* line) {
  if (!line) return 0;
  ZPTLine* fresh = newLineLike(line);
  if (!fresh) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPTLine* prev = line->prev;
  if (prev) zpTLLink(prev, fresh);
  zpTLLink(fresh, line);
  return 0;
}

int zpTLAppendLine(ZPTLine* line) {
  if (!line) return 0;
  while (line->next) line = line->next;
  return zpTLInsertLineAfter(line);
}

int zpTLTakeChars(ZPTLine* to, ZPTLine* from) {
  if (!to || !from || to == from) return 0;
  if (to->page) zpPageSetEdited(to->page);
  if (from->page) zpPageSetEdited(from->page);
  if (to->charBuf) dvkBufferClear(to->charBuf);
  to->count = 0;
  if (from->count > 0) {
    if (int rc = zpTLEnsureCharBuf(to)) return rc;
    if (dvkBufferAppend(to->charBuf, from->chars, sizeof(ZPVisual*) * size_t(from->count)) != 0)
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    to->count = from->count;
    if (from->charBuf) dvkBufferClear(from->charBuf);
    from->count = 0;
  }
  to->chars = to->charBuf ? reinterpret_cast<ZPVisual**>(to->charBuf->data) : nullptr;
  from->chars = from->charBuf ? reinterpret_cast<ZPVisual**>(from->charBuf->data) : nullptr;
  for (int32_t i = 0; i < to->count; i++)
    if (ZPText* t = zpVisualAsText(to->chars[i])) {
      t->matrix.f = to->baseline;
      t->line = to;
    }
  ZPPoint pen{to->start.x, to->baseline};
  zpTLPlaceCharsFrom(to, 0, &pen);
  markChanged(to);
  markChanged(from);
  return 0;
}

int zpTLMoveLinesUp(ZPTLine* to, ZPTLine* from) {
  for (; to && from; to = to->next, from = from->next)
    if (int rc = zpTLTakeChars(to, from)) return rc;
  // The lines left at the end give up what they held.
  for (; to; to = to->next)
    if (to->count > 0 && to != from) {
      if (to->charBuf) dvkBufferClear(to->charBuf);
      to->count = 0;
      markChanged(to);
    }
  return 0;
}

int zpTLRemoveLineContent(ZPTLine* line) {
  if (!line) return 0;
  if (!line->next) {
    if (line->charBuf) dvkBufferClear(line->charBuf);
    line->count = 0;
    markChanged(line);
    return 0;
  }
  markChanged(line);
  for (ZPTLine* l = line->next; l && l->count == 0; l = l->next) markChanged(l);
  return zpTLMoveLinesUp(line, line->next);
}

int zpTLInsertEmptyLines(ZPTLine* line, int32_t count) {
  if (!line || count <= 0) return 0;
  ZPTLine* last = line;
  while (last->next) last = last->next;
  int32_t emptyAtEnd = 0;
  for (ZPTLine* l = last; l && l->count == 0 && l != line; l = l->prev) emptyAtEnd++;
  for (; emptyAtEnd < count; emptyAtEnd++) {
    if (int rc = zpTLAppendLine(line)) return rc;
  }
  // From the end back, each line takes the content of the line count lines before it.
  std::vector<ZPTLine*> lines;
  for (ZPTLine* l = line; l; l = l->next) lines.push_back(l);
  for (size_t i = lines.size(); i-- > size_t(count);)
    if (int rc = zpTLTakeChars(lines[i], lines[i - size_t(count)])) return rc;
  return 0;
}

void zpTLShiftLine(ZPTLine* line, float dx, float dy) {
  if (!line) return;
  zpTLOffsetChars(line, dx, dy);
  line->baseline += dy;
  line->start.y = line->baseline;
  if (ZPText* first = line->count > 0 ? zpVisualAsText(line->chars[0]) : nullptr) {
    ZPPoint pen{first->matrix.e, first->matrix.f};
    zpTLPlaceCharsFrom(line, 0, &pen);
  }
  markChanged(line);
}

// ---- Typing ------------------------------------------------------------------------------------

namespace {

bool isReal(const ZPText* t) { return t && !zpFontIsSpecial(t->font); }

// The spacing a character typed at n leaves after it. It takes its look from the character after
// the caret, whose spacing is the gap after that one: a word gap when it is a word space (a
// justified line's share, or where the producer set the next word), with which every typed letter
// would stand apart as a word of its own. The letter before the caret on the line (passing over
// spaces typed there) tells how the word's letters are spaced; its gap when it is not the larger.
void spaceLikeWord(ZPTLine* line, int32_t n, const ZPText* model, ZPText* t) {
  ZPTLine* l = line;
  int32_t i = n;
  const ZPText* before = nullptr;
  while (!before && zpTLGotoPrevChar(&l, &i) && l == line) {
    const ZPText* c = zpVisualAsText(l->chars[i]);
    if (!isReal(c)) break;
    const int32_t code = zpTextGetCode(&c->header);
    if (code != 32 && code != ZPTL_BLANK && zpTextGetUnichar(&c->header) != 32) before = c;
  }
  if (!before || before->charSpacing > model->charSpacing) return;
  t->charSpacing = before->charSpacing;
  t->ownCharSpacing = before->ownCharSpacing;
}

bool chainHasRtl(ZPTLine* line) {
  for (ZPTLine* l = zpTLGetFirstLine(line); l; l = l->next)
    for (int32_t i = 0; i < l->count; i++)
      if (const ZPText* t = zpVisualAsText(l->chars[i]); t && (t->flags & ZP_TEXT_RTL)) return true;
  return false;
}

// The session under way hears that a character went into another font than the one asked.
void noteAltFont() {
  if (ZPTypingSession* session = zpTypingSession()) session->altFontUsed = 1;
}

ichar smartQuote(ZPTLine* line, int32_t n, ichar ch, bool haveTemplate) {
  ZPTypingSession* session = zpTypingSession();
  if ((ch != '"' && ch != '\'') || !session || !session->options.smartQuotes || chainHasRtl(line)) return ch;
  // A replacement tells what stands before the quote in the text it is typing.
  ichar prev = session->quotePrev;
  const bool fromSlot = prev != 0;
  if (!fromSlot) {
    ZPTLine* l = line;
    int32_t i = n;
    prev = zpTLGotoPrevChar(&l, &i) ? zpTLGetUnichar(l, i) : ichar(32);
  }
  bool opens = icharIsSpace(prev) && (haveTemplate || fromSlot);
  if (ch == '"') return opens ? ichar(0x201C) : ichar(0x201D);
  return opens ? ichar(0x2018) : ichar(0x2019);
}

// A copied character gets a copy of its model's decoration record: a record shared by two
// characters would show a change of one on both. 0 or the pool's error.
int copyDecoration(DVKChain* pool, ZPText* t) {
  if (!t->decorations) return 0;
  t->decorations = zpTDDup(pool, static_cast<const ZPTextDecoration*>(t->decorations));
  return t->decorations ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
}

// A new character for the line in the page's pool, made like the template with the code and font.
ZPText* newCharLike(ZPTLine* line, ZPText* model, ichar ch, int32_t code, ZPFont* font, bool control,
                    bool unicode, const ZPColour* fill, const ZPColour* stroke) {
  ZPPage* page = line->page;
  ZPText* t = zpTextCopy(page->visPool, model);
  if (!t) return nullptr;
  zpVisualSetNext(&t->header, nullptr);
  zpVisualSetPrev(&t->header, nullptr);
  if (setCode(page, t, code) != 0) return nullptr;
  t->font = control ? zpDocFonts(line->page->doc)->controlFont : font;
  t->tabWidth = 0;
  t->wordSpacing = 0;
  // Typed text takes the underline and strike-through of the text it is typed into; a control
  // character and a list label draw none.
  if (control || (model->flags & ZPTEXT_LIST_LABEL)) {
    t->decorations = nullptr;
  } else if (copyDecoration(page->visPool, t) != 0) {
    return nullptr;
  }
  t->cluster = nullptr;
  t->line = line;
  if (zpTextIsTabChar(&model->header) || (model->flags & ZPTEXT_LIST_LABEL)) t->textAttribs = nullptr;
  t->flags = uint16_t(t->flags & ~uint16_t(ZPTEXT_LIST_LABEL | ZPTEXT_SETTLED_START | ZPTEXT_INSIDE_BLANK) & ~uint16_t(ZPTEXT_UNICODE));
  if (unicode) t->flags |= ZPTEXT_UNICODE;
  zpVisualSetRemoved(&t->header, 0);
  // Typed into text that is invisible by its own mode (the recognised text over a scan's picture)
  // the character is invisible like that text; a template invisible for another reason (a control
  // character, text clipped away) gives a visible one.
  const bool joinsInvisible = !control && !zpFontIsSpecial(model->font) && !(model->flags & ZPTEXT_CLIPPED);
  if ((t->renderMode & ZPTEXT_RENDER_MODE_MASK) == ZPTEXT_RENDER_INVISIBLE && !joinsInvisible) t->renderMode = 0;
  if (control) {
    t->rise = 0;
    // A paragraph mark typed into a paragraph splits it: both parts keep its attributes, each in a
    // dict of its own (the copy of a mark would share its dict, the copy of a letter has none).
    if (ch == ZPTL_PARA_MARK || ch == ZPTL_PROVISIONAL_MARK) {
      ZPDict* para = zpTLGetParaAttribs(line, nullptr);
      dvkErrorClear();
      t->paraStyle = para ? zpStyleDeriveChild(para) : nullptr;
      if (para && !t->paraStyle) return nullptr;
    }
    if (ch != 32 && ch != ZPTL_BLANK)
      if (ZPColour* invisible = zpGetInvisibleCol()) t->fillColour = *invisible;
    zpTextSetRenderMode(&t->header, ZPTEXT_RENDER_INVISIBLE);
    return t;
  }
  if (fill && (!stroke || stroke->kind == uint8_t(-1))) {
    t->fillColour = *fill;
    zpTextSetRenderMode(&t->header, 0);
  } else if (fill && stroke) {
    t->fillColour = *fill;
    t->strokeColour = *stroke;
    zpTextSetRenderMode(&t->header, 2);
  } else if (stroke) {
    t->strokeColour = *stroke;
    zpTextSetRenderMode(&t->header, 1);
  }
  if (zpGetShowInvisibles()) t->renderMode |= 0x10;
  return t;
}

// The last steps of typing: the pen on the line's baseline (at its start for index 0), a paragraph
// mark's next line marked for layout, a size of its own, and the character put into the line.
int putTyped(ZPTLine* line, int32_t n, ZPText* t, float size) {
  t->matrix.f = line->baseline;
  if (n == 0) t->matrix.e = line->start.x;
  // The next line starts the new paragraph's layout; its own text is as it was, as after typing.
  if (zpFontIsSpecial(t->font) && zpTextGetCode(&t->header) == ZPTL_PARA_MARK && line->next) {
    if (!line->next->needsReflow) line->next->typedInto = 1;
    zpTLSetChanged(line->next);
  }
  if (std::fabs(size) >= 0.0005f) zpTextSetFontSize(t, size);
  if (int rc = zpTLInsertVisual(line, n, &t->header)) return rc;
  ZPTypingSession* session = zpTypingSession();
  if (session) session->inserted++;
  ZPDoc* doc = line->page ? line->page->doc : nullptr;
  // The character is in the line now: the record names where it stands. Without its record the
  // character goes again, so that typing fails with the line as it was.
  if (doc && zpDocNotReflowing(doc))
    if (int rc = zpSelectUndoStatus(zpDocUndoSaveCharEdit(ZPTL_CHAR_EDIT_INSERT, line, n, &t->header))) {
      takeCharOut(line, n);
      if (session) session->inserted--;
      return rc;
    }
  return 0;
}

}  // namespace

ZPVisual* zpTextCreateInLine(ZPTLine* line, ZPVisual* templ, int32_t ch, ZPFont* font, const ZPColour* fill,
                             const ZPColour* stroke, int32_t code, int keepAttributes) {
  ZPText* model = zpVisualAsText(templ);
  ZPDoc* doc = line && line->page ? line->page->doc : nullptr;
  if (!model || !doc || !line->page->visPool) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTextCreateInLine: no line or template");
    return nullptr;
  }
  const bool copy = ch == ZPTL_COPY_TEMPLATE;
  const bool control = !copy && (ch == ZPTL_BLANK || ch == 0x200E || (!keepAttributes && ch < 32));
  if (control && !zpDocFonts(doc)->controlFont && !zpDocCreateControlFont(doc)) return nullptr;
  const bool unicode = code == ch && !copy && ch >= 32 && zpTypingOptions().unicodeChars;
  ZPText* t = newCharLike(line, model, ichar(copy ? 0 : ch), code, font ? font : model->font, control, unicode,
                          fill, stroke);
  if (!t) return nullptr;
  if (copy && doc->editChar == templ) doc->editChar = &t->header;
  return &t->header;
}

ZPVisual* zpTLNewChar(ZPTLine* line, ZPVisual* templ, int32_t ch, ZPFont* font, const ZPColour* fill,
                      const ZPColour* stroke) {
  ZPText* model = zpVisualAsText(templ);
  if (!model || !line) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLNewChar: no line or template");
    return nullptr;
  }
  int32_t code = ch;
  bool fellBack = false;  // no code of the font: the value itself, as Unicode
  if (ch == ZPTL_COPY_TEMPLATE) {
    code = zpTextIsTabChar(templ) ? 9 : zpTextGetCode(templ);
  } else if (ch != ZPTL_BLANK && !(ch >= 32 && zpTypingOptions().unicodeChars)) {
    ZPFont* f = font && !zpFontIsSpecial(font) ? font : nullptr;
    if (!f) {
      f = zpStyleGetFont(zpTLGetParaAttribs(line, nullptr));
      dvkErrorClear();
    }
    if (f) {
      code = zpFontGetEditCharCode(f, ichar(ch));
      dvkErrorClear();
      // A font with its own Differences may give the space code to another glyph.
      if (ch == 32 && code >= 0 && f == font && f->encodingKind == ZPENC_KIND_OTHER) code = ch = ZPTL_BLANK;
    }
    if (code < 0) {
      code = ch;
      fellBack = ch >= 32;
    }
  }
  ZPVisual* made = zpTextCreateInLine(line, templ, ch, font, fill, stroke, code, 0);
  if (made && fellBack) zpVisualAsText(made)->flags |= ZPTEXT_UNICODE;
  return made;
}

ZPVisual* zpTLGetLastRealChar(ZPTLine* line) {
  for (ZPTLine* l = line ? line->prev : nullptr; l; l = l->prev)
    for (int32_t i = l->count - 1; i >= 0; i--)
      if (isReal(zpVisualAsText(l->chars[i]))) return l->chars[i];
  for (ZPTLine* l = zpTLGetFirstLine(line); l; l = l->next)
    if (l->count > 0) return l->chars[0];
  return nullptr;
}

ZPVisual* zpTLFindBlankMarker(ZPTLine* line) {
  for (ZPTLine* l = zpTLGetFirstLine(line); l; l = l->next)
    for (int32_t i = 0; i < l->count; i++)
      if (zpTextGetCode(l->chars[i]) == ZPTL_BLANK) return l->chars[i];
  return nullptr;
}

int zpTLInsertChar(ZPTLine* line, int32_t index, ichar ch, ZPFont* font, float size, const ZPColour* fill,
                   const ZPColour* stroke) {
  if (!line || index < 0) return 0;
  ZPDoc* doc = line->page ? line->page->doc : nullptr;
  if (!doc || !line->page->visPool) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLInsertChar: the line has no page");
    return DVK_ERR_INVALID_ARG;
  }
  int32_t n = index < line->count ? index : line->count;
  ZPVisual* blank = nullptr;
  ZPVisual* found = zpTLGetVisibleCharAt(line, n, &blank);
  ZPText* model = zpVisualAsText(found ? found : zpTLGetLastRealChar(line));
  if (!model) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLInsertChar: the chain has no character to type like");
    return DVK_ERR_INVALID_ARG;
  }
  // Typed after only control characters: the paragraph's own colours (black without them). A
  // stroke that paints nothing leaves the character filled only.
  ZPColour paraFill{}, paraStroke{};
  if (!fill && !stroke && zpFontIsSpecial(model->font)) {
    const int strokeFound = zpTLGetParaColours(line, &paraFill, &paraStroke);
    fill = &paraFill;
    if (strokeFound && paraStroke.useMark != -1) stroke = &paraStroke;
  }
  if (!font) font = model->font;
  ch = smartQuote(line, n, ch, found != nullptr);
  bool control = ch < 32 || ch == ZPTL_BLANK || ch == 0x200E;
  bool unicode = false;
  int32_t code = ch;
  if (!zpDocFonts(doc)->controlFont && control && !zpDocCreateControlFont(doc)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!control && zpTypingOptions().unicodeChars) {
    if (!font || zpFontIsSpecial(font)) font = zpTLGetFontAt(line, n, nullptr, nullptr);
    if (!font) font = model->font;
    unicode = true;  // the thread types Unicode values: the font's codes are not asked
  } else if (!control) {
    if (ZPFont* alt = zpTLFindAltFont(line, font, ch); alt && alt != font) font = alt;
    else if (!font || zpFontIsSpecial(font)) font = zpTLGetFontAt(line, n, nullptr, nullptr);
    if (!font) font = model->font;
    int hasGlyph = 1;
    // Without its program every character would seem missing and be typed in a substitute.
    zpFontReadProgram(font);
    int missing = zpFontCheckChar(font, ch, nullptr, &hasGlyph, 0);
    // The program read may be this machine's stand-in for one the file does not carry: another
    // reader's need not have the character.
    if (!missing && zpFontFileLacksChar(font, ch)) missing = DVK_ERR_NOT_AVAILABLE;
    dvkErrorClear();
    // A font the character cannot be typed in is taken, when the document's resource pages carry
    // one of its name (a font fix put the characters there), from them before any other is looked for.
    if ((missing || !hasGlyph) && !zpDocIsResourcePageFont(doc, font)) {
      int fromPages = 0;
      ZPFont* carried = zpDocFindResourcePageFont(font, doc, &fromPages);
      int carriedGlyph = 1;
      if (fromPages && carried && carried != font) {
        zpFontReadProgram(carried);
        if (!zpFontCheckChar(carried, ch, nullptr, &carriedGlyph, 0) && carriedGlyph && !zpFontFileLacksChar(carried, ch)) {
          font = carried;
          missing = 0;
          hasGlyph = 1;
        }
      }
      dvkErrorClear();
    }
    if (missing || !hasGlyph) {
      ZPText* marker = ch == 32 && !missing ? zpVisualAsText(zpTLFindBlankMarker(line)) : nullptr;
      ZPFont* substitute = marker ? nullptr : zpFontFindSubstitute(doc, font, ch);
      // In place of a font the file does not carry, the character goes in an embedded font of
      // another name: the caller hears that an alternate font was used (and may ask for one).
      if (substitute && !zpFontCarriesProgram(font)) noteAltFont();
      // No font of its family has it: any installed font that draws it, which the save embeds. That
      // font is another family's, so the caller hears that an alternate font was used (and may ask
      // the user for one).
      if (!marker && !substitute && ch != 32 && !icharLigatureText(ch)) {
        substitute = zpFontFindAnyForChar(doc, ch);
        if (substitute) noteAltFont();
      }
      dvkErrorClear();
      if (marker) {
        font = marker->font;
        code = ZPTL_BLANK;
      } else if (substitute) {
        font = substitute;
      } else if (ch == 32) {
        code = ZPTL_BLANK;
      } else if (const char* spelling = icharLigatureText(ch)) {
        for (const char* p = spelling; *p; p++, n++)
          if (int rc = zpTLInsertChar(line, n, ichar(static_cast<unsigned char>(*p)), font, size, fill, stroke))
            return rc;
        return 0;
      } else {
        noteAltFont();
        unicode = true;
      }
    }
    if (code == ch && !unicode) {
      code = zpFontGetEditCharCode(font, ch);
      if (code < 0) {
        dvkErrorClear();
        code = ch;
        unicode = true;
      }
    }
  }
  ZPText* t = newCharLike(line, model, ch, code, font, control, unicode, fill, stroke);
  if (!t) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (blank && !found) t->textAttribs = zpVisualAsText(blank)->textAttribs;
  if (!control && ch != 32 && code != ZPTL_BLANK) spaceLikeWord(line, n, model, t);
  // Justification's extra spacing after the template belongs before the space now.
  if (ch == 32 || code == ZPTL_BLANK) model->charSpacing = 0;
  return putTyped(line, n, t, size);
}

int zpTLInsertCharCode(ZPTLine* line, int32_t index, int32_t code, ZPFont* font, float size) {
  if (!line || index < 0) return 0;
  if (!line->page || !line->page->visPool) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLInsertCharCode: the line has no page");
    return DVK_ERR_INVALID_ARG;
  }
  int32_t n = index < line->count ? index : line->count;
  ZPText* model = nullptr;
  ZPTLine* l = line;
  for (int32_t i = n; !model && zpTLGotoPrevChar(&l, &i);)
    if (isReal(zpVisualAsText(l->chars[i]))) model = zpVisualAsText(l->chars[i]);
  if (!model) model = zpVisualAsText(zpTLGetLastRealChar(line));
  if (!model) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLInsertCharCode: the chain has no character to type like");
    return DVK_ERR_INVALID_ARG;
  }
  ZPText* t = zpTextCopy(line->page->visPool, model);
  if (!t || setCode(line->page, t, code) != 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (int rc = copyDecoration(line->page->visPool, t)) return rc;
  zpVisualSetNext(&t->header, nullptr);
  zpVisualSetPrev(&t->header, nullptr);
  if (font) t->font = font;
  t->tabWidth = 0;
  t->cluster = nullptr;
  t->line = line;
  t->flags = uint16_t(t->flags & ~uint16_t(ZPTEXT_LIST_LABEL | ZPTEXT_SETTLED_START | ZPTEXT_INSIDE_BLANK));
  return putTyped(line, n, t, size);
}

int zpTLAppendChar(ZPTLine* line, ichar ch) {
  if (!line) return 0;
  bool mark = ch == ZPTL_PARA_MARK || ch == ZPTL_PROVISIONAL_MARK;
  if (mark && zpTLEndsWithParaMark(line)) return zpTLSetEndMark(line, ch);
  int32_t at = line->count > 0 && zpTLEndsWithBreak(line) ? line->count - 1 : line->count;
  return zpTLInsertChar(line, at, ch, nullptr, 0, nullptr, nullptr);
}

// ---- Hyphens, blanks and copies ----------------------------------------------------------------

namespace {

// Gives the character the "SoftHyphen" attribute in a dictionary of its own under its old one.
int markSoft(ZPDoc* doc, ZPText* t) {
  ZPDict* own = zpDictCreate(doc);
  if (!own) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (t->textAttribs) {
    ZPObj parent{};
    parent.kind = ZPOBJ_DICT;
    parent.payload.dict = t->textAttribs;
    zpDictPut(own, zpNameIntern("Parent"), &parent);
  }
  ZPObj on{};
  on.kind = ZPOBJ_INT;
  on.payload.i = 1;
  if (int rc = zpDictPut(own, zpNameIntern("SoftHyphen"), &on)) return rc;
  t->textAttribs = own;
  return 0;
}

}  // namespace

int zpTLAppendHyphen(ZPTLine* line, ZPTLHyphenFontFn ask, void* data) {
  if (!line || !line->page || !line->page->doc) return 0;
  ZPDoc* doc = line->page->doc;
  ZPFont* font = zpTLGetFontAt(line, line->count, nullptr, nullptr);
  dvkErrorClear();
  ichar hyphen = 0;
  for (;;) {
    hyphen = zpFontShowsChar(font, '-') ? u'-' : zpFontShowsChar(font, 0xAD) ? ichar(0xAD) : 0;
    if (hyphen || !ask || !ask(font, 0, data)) break;
  }
  ZPFont* use = nullptr;
  if (!hyphen) {
    if ((use = zpFontFindSubstitute(doc, font, 0xAD))) {
      hyphen = 0xAD;
    } else if ((use = zpFontFindSubstitute(doc, font, '-'))) {
      hyphen = '-';
    }
    dvkErrorClear();
    if (!hyphen) {
      DVKERR(DVK_ERR_DOES_NOT_EXIST, "%s", zpGStrTr("No Hyphen character in font"));
      return DVK_ERR_DOES_NOT_EXIST;
    }
  }
  int32_t at = line->count > 0 && zpTLEndsWithBreak(line) ? line->count - 1 : line->count;
  if (int rc = zpTLInsertChar(line, at, hyphen, use, 0, nullptr, nullptr)) return rc;
  for (int32_t i = line->count - 1; i >= 0; i--) {
    ichar u = zpTLGetUnichar(line, i);
    if (u == '-' || u == 0xAD) return markSoft(doc, zpVisualAsText(line->chars[i]));
  }
  return 0;
}

int zpTLAppendBlank(ZPTLine* line, ZPVisual* nextText) {
  if (!line) return 0;
  ZPText* before = line->count > 0 ? zpVisualAsText(line->chars[line->count - 1])
                                   : zpVisualAsText(zpTLGetLastRealChar(line));
  int32_t at = line->count > 0 && zpTLEndsWithBreak(line) ? line->count - 1 : line->count;
  if (int rc = zpTLAppendChar(line, ZPTL_BLANK)) return rc;
  ZPText* blank = zpVisualAsText(zpTLGetChar(line, at));
  const ZPText* next = zpVisualAsText(nextText);
  bool same = before && next &&
              (before->textAttribs == next->textAttribs ||
               (before->textAttribs && next->textAttribs && zpDictCompare(before->textAttribs, next->textAttribs) == 0));
  if (blank && !same) blank->textAttribs = nullptr;
  return 0;
}

ZPTLine* zpTLDuplicate(ZPPage* page, DVKChain* pool, ZPTLine* line) {
  if (!line) return nullptr;
  auto* copy = static_cast<ZPTLine*>(dvkChainAlloc(pool, sizeof(ZPTLine)));
  if (!copy) return nullptr;
  *copy = *line;
  copy->page = page ? page : line->page;
  copy->prev = copy->next = nullptr;
  copy->galley = nullptr;
  copy->trailer = nullptr;
  copy->cache = nullptr;
  // The copy owns its buffer: it never joins the page's list of buffered lines.
  copy->nextBuffered = nullptr;
  copy->bufferListed = 1;
  copy->charBuf = dvkBufferCreateX();
  if (!copy->charBuf) return nullptr;
  copy->chars = nullptr;
  copy->count = 0;
  for (int32_t i = 0; i < line->count; i++) {
    ZPText* t = zpVisualAsText(line->chars[i]);
    ZPText* c = t ? zpTextCopy(pool, t) : nullptr;
    if (!c || copyDecoration(pool, c) != 0 || zpTLPutCharPtr(copy, copy->count, &c->header) != 0) {
      dvkBufferFree(copy->charBuf);
      copy->charBuf = nullptr;
      return nullptr;
    }
    zpVisualSetNext(&c->header, nullptr);
    zpVisualSetPrev(&c->header, nullptr);
    c->line = copy;
    c->paraStyle = nullptr;
  }
  return copy;
}

// ---- Lines and placing for the layout engine ---------------------------------------------------

int zpTLInsertLines(ZPTLine* line, int32_t count) {
  for (int32_t i = 0; line && i < count; i++)
    if (int rc = zpTLInsertLineAfter(line)) return rc;
  return 0;
}

int zpTLRemoveEmptyLinesAfter(ZPTLine* line) {
  if (!line) return 0;
  // The run ends with the line's box: the empty lines of a later box wait for the text that flows
  // into it, and a box that lost its lines would drop out of the chain with them.
  while (ZPTLine* gone = line->next) {
    if (gone->count > 0 || gone->galley != line->galley) break;
    ZPTLine* after = gone->next;
    zpTLLink(line, after);
    if (!after) line->next = nullptr;
    gone->prev = gone->next = nullptr;
    dvkBufferFree(gone->charBuf);
    gone->charBuf = nullptr;
    gone->chars = nullptr;
    markChanged(line);
  }
  return 0;
}

void zpGalleyReorderVisuals(ZPTLine* line) {
  ZPVisual* before = nullptr;  // the character placed last in the present box
  ZPTextGalley* box = nullptr;
  std::vector<ZPPage*> pages;
  for (ZPTLine* l = zpTLGetFirstLine(line); l; l = l->next)
    if (l->page && std::find(pages.begin(), pages.end(), l->page) == pages.end()) pages.push_back(l->page);
  // A character out of place leaves whatever list holds it (its box's, another box's, or another
  // page's when layout moved it there) before it joins its place; only that page's last visual
  // needs the page. A character merely holding stale links has them cleared, so no neighbour of an
  // old list is ever spliced in and no two lists share links.
  auto takeOut = [&](ZPPage* page, ZPVisual* c) {
    if (!zpVisualIsLinked(c)) {
      zpVisualUnlinkBoth(c);
      return;
    }
    for (ZPPage* other : pages)
      if (other->lastVisual == c) page = other;
    zpPageUnlinkVisual(page, c);
    zpVisualUnlinkBoth(c);
  };
  for (ZPTLine* l = zpTLGetFirstLine(line); l; l = l->next) {
    ZPPage* page = l->page;
    if (!page) continue;
    if (l->galley != box || (before && zpVisualAsText(before)->line && zpVisualAsText(before)->line->page != page)) {
      box = l->galley;
      before = nullptr;
    }
    for (int32_t i = 0; i < l->count; i++) {
      ZPVisual* c = l->chars[i];
      if (before) {
        // The placed character is in this page's list, so its successor is in place too.
        if (zpVisualGetNext(before) != c) {
          takeOut(page, c);
          zpPageInsertVisualAfter(page, before, c);
        }
      } else if (box) {
        ZPVisual* group = &box->group.header;
        if (zpGroupGetFirstChild(group) != c) {
          takeOut(page, c);
          ZPVisual* first = zpGroupGetFirstChild(group);
          zpVisualSetPrev(c, nullptr);
          zpVisualSetNext(c, first);
          if (first) zpVisualSetPrev(first, c);
          zpGroupSetFirstChild(group, c);
        }
      } else if (!zpPageHasVisual(page, c)) {
        // A box-less line: in front of the first later character still on the page, else at the end.
        takeOut(page, c);
        ZPVisual* next = nullptr;
        for (ZPTLine* m = l; m && !next; m = m->next)
          for (int32_t j = m == l ? i + 1 : 0; j < m->count && !next; j++)
            if (m->page == page && zpPageHasVisual(page, m->chars[j])) next = m->chars[j];
        if (next)
          zpPageInsertVisualBetween(page, nullptr, c, next);
        else
          zpPageAddVisual(page, c);
      }
      before = c;
    }
  }
}

void zpTLRelayoutFromFirst(ZPTLine* line) {
  ZPText* first = line && line->count > 0 ? zpVisualAsText(line->chars[0]) : nullptr;
  if (!first) return;
  ZPPoint pen{first->matrix.e, first->matrix.f};
  zpTLPlaceChars(line, 0, line->count, &pen);
  markChanged(line);
}

void zpTLOffsetChars(ZPTLine* line, float dx, float dy) {
  if (!line) return;
  for (int32_t i = 0; i < line->count; i++)
    if (ZPText* t = zpVisualAsText(line->chars[i])) {
      t->matrix.e += dx;
      t->matrix.f += dy;
      ZPMatrix m = t->matrix;
      zpTextComputeGlyphBoxes(t, &m);
    }
  line->needsRepaint = 1;
}

void zpTLPlaceCharRange(ZPTLine* line, int32_t from, int32_t to, const ZPMatrix* matrix) {
  if (!line || !matrix) return;
  ZPPoint pen{matrix->e, matrix->f};
  zpTLPlaceChars(line, from, to, &pen);
}

void zpTLResetSpacing(ZPTLine* line, ZPTLine* endLine) {
  if (line && line->page && zpDocGetKeepCharSpacing(line->page->doc)) return;
  for (ZPTLine* l = line; l && l != endLine; l = l->next) {
    for (int32_t i = 0; i < l->count; i++)
      if (ZPText* t = zpVisualAsText(l->chars[i])) {
        t->charSpacing = 0;
        t->wordSpacing = 0;
      }
    l->fitFailed = 0;
  }
}

void zpTLClearCharSpacing(ZPTLine* from, ZPTLine* to) {
  if (from && from->page && zpDocGetKeepCharSpacing(from->page->doc)) return;
  for (ZPTLine* l = from; l && l != to; l = l->next) {
    for (int32_t i = 0; i < l->count; i++)
      if (ZPText* t = zpVisualAsText(l->chars[i])) {
        t->ownCharSpacing = 0;
        t->charSpacing = 0;
      }
    l->fitFailed = 0;
  }
}

void zpTLAddSpacing(ZPTLine* line, float word, float chr) {
  for (ZPTLine* l = line; l; l = l->next) {
    for (int32_t i = 0; i < l->count; i++)
      if (ZPText* t = zpVisualAsText(l->chars[i])) {
        t->ownWordSpacing += word / 1000;
        t->ownCharSpacing += chr / 1000;
        t->wordSpacing += word / 1000;
        t->charSpacing += chr / 1000;
      }
    if (l->count > 0) markChanged(l);
  }
}

void zpTLRelayoutLine(ZPTLine* line, int mode) {
  (void)mode;  // the layout engine lays the marked line out in its own mode
  ZPText* first = line && line->count > 0 ? zpVisualAsText(line->chars[0]) : nullptr;
  if (!first) return;
  // A raised or lowered character must not move the pen of those after it.
  std::vector<float> rises(size_t(line->count), 0.0f);
  for (int32_t i = 0; i < line->count; i++)
    if (ZPText* t = zpVisualAsText(line->chars[i])) {
      rises[size_t(i)] = t->rise;
      t->rise = 0;
    }
  ZPPoint pen{first->matrix.e, first->matrix.f};
  zpTLPlaceChars(line, 0, line->count, &pen);
  for (int32_t i = 0; i < line->count; i++)
    if (ZPText* t = zpVisualAsText(line->chars[i])) t->rise = rises[size_t(i)];
  markChanged(line);
}

int zpTLDropChar(ZPTLine* line, int32_t index) {
  if (!line) return 0;
  if (index < 0 || index >= line->count) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "zpTLDropChar");
    return DVK_ERR_OUT_OF_RANGE;
  }
  ZPDoc* doc = line->page ? line->page->doc : nullptr;
  if (doc && zpDocNotReflowing(doc)) {
    int rc = zpDocUndoSaveText(zpDocGetSelect(doc), line->chars[index], nullptr, 0, ZPUNDO_TL_REMOVE,
                          zpTLGetPageNum(line));
    if (rc) return rc;
  }
  return takeCharOut(line, index);
}

ZPVisual* zpTLMakeCharLike(ZPTLine* line, ZPVisual* character, int32_t code, ZPFont* font) {
  ZPText* model = zpVisualAsText(character);
  if (!line || !model || !line->page || !line->page->visPool) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLMakeCharLike");
    return nullptr;
  }
  ZPText* t = zpTextCopy(line->page->visPool, model);
  if (!t) return nullptr;
  zpVisualSetNext(&t->header, nullptr);
  zpVisualSetPrev(&t->header, nullptr);
  // The copy shares nothing the model owns: its own single code and decoration record, no shaping.
  t->chars = nullptr;
  if (setCode(line->page, t, code) != 0) {
    DVKERR(DVK_ERR_NO_MEMORY, "zpTLMakeCharLike");
    return nullptr;
  }
  if (font) t->font = font;
  t->cluster = nullptr;
  if (model->flags & ZPTEXT_LIST_LABEL) {
    t->decorations = nullptr;
  } else if (copyDecoration(line->page->visPool, t) != 0) {
    return nullptr;
  }
  t->tabWidth = 0;
  t->line = line;
  t->flags = uint16_t(t->flags & ~uint16_t(ZPTEXT_LIST_LABEL | ZPTEXT_SETTLED_START | ZPTEXT_INSIDE_BLANK));
  zpVisualSetRemoved(&t->header, 0);
  if (zpFontIsSpecial(t->font)) {
    t->rise = 0;
    zpTextSetRenderMode(&t->header, ZPTEXT_RENDER_INVISIBLE);
  }
  return &t->header;
}

ZPVisual* zpTLNewStyledChar(ZPPage* page, ZPDict* paraStyle, int32_t code, ZPFont* font, float size, int mark) {
  ZPDoc* doc = page ? page->doc : nullptr;
  if (!doc || !page->visPool) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLNewStyledChar: no page");
    return nullptr;
  }
  if (!font) font = zpStyleGetFont(paraStyle);
  if (mark) font = zpDocFonts(doc)->controlFont ? zpDocFonts(doc)->controlFont : zpDocCreateControlFont(doc);
  if (!font) {
    if (!dvkErrorGetCode()) DVKERR(DVK_ERR_INVALID_ARG, "zpTLNewStyledChar: no font");
    return nullptr;
  }
  if (size <= 0) size = zpStyleGetReal(paraStyle, "FontSize");
  if (size <= 0) size = 10;
  ZPRect box{0, size, 0, 0};
  ZPCharArray* codes = zpCharArrayCreate(nullptr, 1, "zpTLNewStyledChar");
  ZPText* heap = codes ? zpTextCreate(font, size, 0, &box, codes) : nullptr;
  if (!heap) {
    free(codes);
    return nullptr;
  }
  ZPText* t = zpTextCopy(page->visPool, heap);
  zpTextFree(heap);
  if (!t || setCode(page, t, mark ? ZPTL_PARA_MARK : code) != 0) return nullptr;
  zpVisualSetNext(&t->header, nullptr);
  zpVisualSetPrev(&t->header, nullptr);
  t->horizontalScale = 100;
  ZPDict* child = paraStyle ? zpStyleDeriveChild(paraStyle) : nullptr;
  if (paraStyle && !child) return nullptr;
  if (mark) {
    t->paraStyle = child;
    if (ZPColour* invisible = zpGetInvisibleCol()) t->fillColour = *invisible;
    zpTextSetRenderMode(&t->header, ZPTEXT_RENDER_INVISIBLE);
  } else {
    t->textAttribs = child;
  }
  return &t->header;
}

ZPVisual* zpPageNewParaMark(ZPPage* page, ZPDict* style, ZPFont* font, float size, float x, float y) {
  (void)font;  // a paragraph mark is always set in the control font
  ZPText* t = zpVisualAsText(zpTLNewStyledChar(page, style, ZPTL_PARA_MARK, nullptr, size, 1));
  if (!t) return nullptr;
  // Set like the page's other text: the glyph scale through the page's matrix, placed at (x, y).
  ZPMatrix base = zpPageGetBaseMatrix(page);
  zpMatrixConcat(&t->matrix, &t->matrix, &base);
  t->matrix.e = x;
  t->matrix.f = y;
  if (ZPColour* invisible = zpGetInvisibleCol()) t->strokeColour = *invisible;
  return &t->header;
}

// ---- Character sizes ---------------------------------------------------------------------------

namespace {

bool isScript(const ZPText* t) {
  int32_t script = t && t->textAttribs ? zpStyleGetInt(t->textAttribs, "SuperScript") : 0;
  return script == 1 || script == -1;
}

float round2(float v) { return std::floor(v * 100 + 0.5f) / 100; }

bool differs(float a, float b) { return std::fabs(a - b) >= 0.0005f; }

}  // namespace

float zpCharGetFontSize(const ZPText* character, float size) {
  return isScript(character) ? size / ZPTL_SCRIPT_SCALE : size;
}

float zpTextGetNominalSize(const ZPText* character) {
  return character ? zpCharGetFontSize(character, character->fontSize) : 0;
}

float zpTextGetShownSize(const ZPText* character) {
  float nominal = zpTextGetNominalSize(character);
  if (!character || !(character->fontSize > 0) || !(character->effectiveFontSize > 0)) return nominal;
  return round2(nominal * character->effectiveFontSize / character->fontSize);
}

int zpPageTLinesCurrent(const ZPPage* page) {
  if (!page || !page->galleysBuilt || !page->doc) return 0;
  const ZPPageText* part = page->textPart;  // none: never built, generation 0
  uint32_t built = part ? part->tlineBuildCount : 0;
  int32_t generation = part ? part->layoutGeneration : 0;
  return built == page->editCount && generation == page->doc->layoutGeneration ? 1 : 0;
}

void zpPageTLinesKeepCurrent(ZPPage* page, int wasCurrent) {
  if (page && wasCurrent) zpPageSetTLinesBuildCount(page, page->editCount);
}

void zpCharSetFontSize(ZPText* t, float size) {
  if (!t || !(size > 0)) return;
  ZPMatrix kept = t->matrix;
  float nominal = zpTextGetNominalSize(t);
  float stored = isScript(t) ? size * ZPTL_SCRIPT_SCALE : size;
  float scale = nominal != 0 ? size / nominal : size;
  // Spacing is measured in text space: it keeps its share of the size.
  t->charSpacing *= scale;
  t->wordSpacing *= scale;
  t->ownCharSpacing *= scale;
  t->ownWordSpacing *= scale;
  t->fontSize = round2(stored);
  t->effectiveFontSize = round2(t->effectiveFontSize * scale);
  t->matrix.a = kept.a * scale;
  t->matrix.b = kept.b * scale;
  t->matrix.c = kept.c * scale;
  t->matrix.d = kept.d * scale;
  ZPMatrix m = t->matrix;
  zpTextComputeGlyphBoxes(t, &m);
}

void zpTextSetFontSize(ZPText* t, float size) {
  if (!t || !(size > 0)) return;
  zpCharSetFontSize(t, size);
  t->contentSize = size;
}

int zpCharSetSizeUndoable(ZPText* t, ZPTLine* line, float size) {
  if (!t || !(t->fontSize > 0)) return 0;
  ZPPage* page = line ? line->page : nullptr;
  if (page && page->doc && zpDocNotReflowing(page->doc)) {
    // The content size rides along so that undo gives both back.
    float saved[2] = {t->fontSize, t->contentSize};
    int rc = zpDocUndoSaveText(zpDocGetSelect(page->doc), &t->header, saved, int32_t(sizeof saved),
                          ZPUNDO_TL_FONT_SIZE, zpTLGetPageNum(line));
    if (rc) return rc;
  }
  zpTextSetFontSize(t, size);
  if (page) zpPageSetEdited(page);
  return 0;
}

// ---- Auto-fit values of a chain ----------------------------------------------------------------

namespace {

ZPDict* chainAttribs(ZPTLine* line) {
  ZPVisual* group = zpTLGetGroup(zpTLGetFirstLine(line));
  return group ? zpGalleyGetAttribs(group) : nullptr;
}

int setChainReal(ZPTLine* line, const char* key, float value) {
  ZPDict* attribs = chainAttribs(line);
  if (!attribs) {
    if (!line) return 0;
    DVKERR(DVK_ERR_INVALID_ARG, "%s: the chain has no box", key);
    return DVK_ERR_INVALID_ARG;
  }
  return zpDictPutReal(attribs, key, value);
}

float chainReal(ZPTLine* line, const char* key) {
  ZPDict* attribs = chainAttribs(line);
  ZPObj* v = attribs ? zpDictGetNumber(attribs, key) : nullptr;
  dvkErrorClear();
  return v ? float(zpObjGetReal(v)) : 0;
}

// Calls fn(character, line) for every character of the box's chain; lines where fn answers true
// are marked for layout.
template <typename Fn>
void forChainChars(ZPTextGalley* box, Fn fn) {
  for (ZPTLine* l = box ? zpTLGetFirstLine(box->firstLine) : nullptr; l; l = l->next) {
    bool changed = false;
    for (int32_t i = 0; i < l->count; i++)
      if (ZPText* t = zpVisualAsText(l->chars[i]); t && !zpFontIsSpecial(t->font)) changed |= fn(t);
    if (changed) markChanged(l);
  }
}

}  // namespace

int zpTLSetLeadingAdjust(ZPTLine* line, float value) { return setChainReal(line, "LeadingAdjust", value); }
float zpTLGetLeadingAdjust(ZPTLine* line) { return chainReal(line, "LeadingAdjust"); }
int zpTLSetParaAdjust(ZPTLine* line, float value) { return setChainReal(line, "ParaAdjust", value); }
float zpTLGetParaAdjust(ZPTLine* line) { return chainReal(line, "ParaAdjust"); }

int zpTLSetFontAdjust(ZPTLine* line, float adjust, float absMinFontSize) {
  if (int rc = setChainReal(line, "FontAdjust", adjust)) return rc;
  return setChainReal(line, "AbsMinFontSize", absMinFontSize);
}

float zpTLGetFontAdjust(ZPTLine* line, float* absMinFontSize) {
  if (absMinFontSize) *absMinFontSize = chainReal(line, "AbsMinFontSize");
  return chainReal(line, "FontAdjust");
}

int zpGalleyRestoreContentSizes(ZPTextGalley* box) {
  forChainChars(box, [](ZPText* t) {
    if (t->contentSize <= 0) {
      t->contentSize = zpTextGetNominalSize(t);
      return false;
    }
    if (!differs(t->contentSize, zpTextGetNominalSize(t))) return false;
    zpCharSetFontSize(t, t->contentSize);
    return true;
  });
  return 0;
}

int zpGalleyRestoreFontSizes(ZPTextGalley* box, ZPJustifyFontCallback callback, void* context) {
  bool changed = false;
  forChainChars(box, [&](ZPText* t) {
    if (t->contentSize <= 0) {
      t->contentSize = zpTextGetNominalSize(t);
      return false;
    }
    if (!differs(t->contentSize, zpTextGetNominalSize(t))) return false;
    zpCharSetFontSize(t, t->contentSize);
    changed = true;
    return true;
  });
  if (!changed) return 0;
  ZPTLine* first = zpTLGetFirstLine(box->firstLine);
  if (ZPTLSelect* story = zpTLSelectStory(first)) {
    zpTLSelectRelayout(story);
    free(story);
  }
  return zpTLReflowParas(first, callback, context);
}

int zpGalleyResetFontAdjust(ZPTextGalley* box) {
  forChainChars(box, [](ZPText* t) {
    if (t->contentSize <= 0 || !differs(t->contentSize, zpTextGetNominalSize(t))) return false;
    zpCharSetFontSize(t, t->contentSize);
    return true;
  });
  return box && box->firstLine ? zpTLSetFontAdjust(box->firstLine, 0, 0) : 0;
}

int zpGalleyApplyFontAdjust(ZPTextGalley* box) {
  if (!box) return 0;
  float minimum = 0;
  float adjust = zpTLGetFontAdjust(box->firstLine, &minimum);
  forChainChars(box, [&](ZPText* t) {
    if (t->contentSize <= 0) t->contentSize = zpTextGetNominalSize(t);
    const float content = t->contentSize;
    float size = std::max(minimum, std::max(1.0f, content + adjust));
    if (!differs(size, zpTextGetNominalSize(t))) return false;
    zpCharSetFontSize(t, size);  // fitting never changes the base size
    return true;
  });
  return 0;
}

