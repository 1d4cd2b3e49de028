// Beginning an edit: the page analysis becomes text lines and galleys on the engine page.
#include "edit/dvkbeginedit.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis/dvkparabreaks.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkparajoin.h"
#include "analysis/dvkwords.h"
#include "content/zpform.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpgalleyfit.h"
#include "text/zppagetext.h"
#include "text/zptlchars.h"
#include "edit/zpselect.h"
#include "analysis/dvkdisplay.h"
#include "content/zptextvisual.h"
#include "fonts/dvkcharmap.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"
#include "text/hyphenate.h"
#include "text/zpbidi.h"
#include "text/zpstyle.h"
#include "text/zptext.h"
#include "text/zptlgalley.h"
#include "text/zptlfield.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptlgalley_store.h"
#include "text/zptline.h"
#include "text/zptline_build.h"
#include "text/zptline_detect.h"
#include "text/zptlreflow.h"
#include "text/zptlrunaround.h"
#include "text/zptlstyle.h"
#include "text/zptltab.h"
#include "text/zpdoclayout.h"
#include "text/zppagegalleys.h"

namespace {

// The widths of a paragraph's lines, for telling the line ends a producer of ragged prose chose
// from forced ones: in a paragraph that is not justified, of three lines or more, a line at least
// three quarters as wide as its widest whose next line goes on with a small letter.
struct ProducerBreaks {
  float widest = 0;
  bool prose = false;
  ProducerBreaks(DVKLine* start, int32_t lines) {
    int32_t n = 0;
    for (DVKLine* l = start; l && n < lines; l = l->next, n++) widest = std::max(widest, l->quad.pt[2].x - l->quad.pt[1].x);
    prose = n >= 3 && paraAlignment(start) != 2;
  }
  // Whether the line's end is the producer's choice rather than a forced break: the next line goes
  // on in lower case, or its first word (and a space) would not have fitted within the widest line.
  bool chosen(const DVKLine* line) const {
    const float width = line->quad.pt[2].x - line->quad.pt[1].x;
    if (!prose || !(widest > 0) || !line->next || width < 0.75f * widest) return false;
    const DVKLine* next = line->next;
    if (next->wordCount > 0 && next->words[0] &&
        width + lineFirstReadWordWidth(next) + std::max(next->words[0]->size, 1.0f) / 4 > widest + 0.5f)
      return true;
    for (int32_t i = 0; i < DVK_LINE_TEXT_UNITS && next->text[i]; i++)
      if (icharIsAlpha(next->text[i])) return icharIsLower(next->text[i]) != 0;
    return false;
  }
};

// A paragraph of two lines set flush right in its box (too short for the test of ragged prose
// above): a line that left room to the box's left edge for the next line's first word (and a
// space) ended there by force, as the lines of a stanza do, not where the column ran out.
struct FlushRightBreaks {
  ZPRect box{};
  bool flush = false;
  FlushRightBreaks(DVKLine* start, int32_t lines) {
    int32_t index = 0;
    const DVKGalley* galley = paraFindGalley(start, &index);
    if (!galley || lines != 2) return;
    box = galley->hdr.box;
    int32_t n = 0;
    bool inside = false;
    for (const DVKLine* l = start; l && n < lines; l = l->next, n++) {
      if (box.right - std::max(l->quad.pt[2].x, l->quad.pt[3].x) > 2) return;
      inside = inside || std::min(l->quad.pt[0].x, l->quad.pt[1].x) - box.left > 3;
    }
    flush = inside;
  }
  bool forced(const DVKLine* line) const {
    const DVKLine* next = line->next;
    if (!flush || !next || next->wordCount <= 0 || !next->words[0]) return false;
    const float room = std::min(line->quad.pt[0].x, line->quad.pt[1].x) - box.left;
    return room > lineFirstReadWordWidth(next) + std::max(next->words[0]->size, 1.0f) / 4;
  }
};

constexpr ichar kWordEnd = 0xE000;       // the analysis's separator after each word of a line text
constexpr ichar kBlankMarker = ZPTL_BLANK;
constexpr int kClipRenderMode = 7;

DVKPage* pageOfLine(const DVKLine* line) { return line ? line->page : nullptr; }

ZPDoc* coreDocOf(const DVKPage* page) {
  return page && page->document ? page->document->doc : nullptr;
}

int32_t paraSlots(const DVKGalley* box) {
  if (!box) return 0;
  return box->paraCount < 0 ? 0 : box->paraCount > DVK_GALLEY_PARA_ROOM ? DVK_GALLEY_PARA_ROOM : box->paraCount;
}

bool paraRemoved(const DVKLine* para) { return !para || (para->flags & DVK_PARA_REMOVED); }

int32_t wordSlots(const DVKLine* line) {
  if (!line) return 0;
  return line->wordCount < 0 ? 0 : line->wordCount > DVK_LINE_MAX_WORDS ? DVK_LINE_MAX_WORDS : line->wordCount;
}

ZPVisual* firstVisual(const DVKLine* line) {
  int32_t n = wordSlots(line);
  for (int32_t i = 0; i < n; i++)
    if (line->words[i] && line->words[i]->visual) return line->words[i]->visual;
  return nullptr;
}

// The font of the paragraph's first word whose statistics name is name. A name read from a font's
// dictionary need not find the font again by name: the document's font list may know the font
// under another (its words' fonts are the ones the paragraph shows in any case).
ZPFont* paraFontByKey(const DVKLine* para, const char* name) {
  int32_t steps = 0;
  for (const DVKLine* l = para; l && name && steps++ < DVK_GALLEY_WALK_LIMIT; l = l->next)
    for (int32_t i = 0; i < wordSlots(l); i++)
      if (const DVKWord* w = l->words[i]; w && w->font && w->fontKey && strcmp(w->fontKey, name) == 0) return w->font;
  return nullptr;
}

// The analysis keeps no link from a paragraph to a piece of it in another box: a paragraph split
// over boxes is built as one piece in each box, which keeps every piece's text in its own galley.
DVKLine* nextPiece(const DVKLine* /*para*/) { return nullptr; }

// Line text units before the terminator, bounded by the record.
int32_t textUnits(const DVKLine* line) {
  int32_t n = 0;
  while (n < DVK_LINE_TEXT_UNITS && line->text[n]) n++;
  return n;
}

bool lineTextBlank(const DVKLine* line) {
  int32_t n = textUnits(line);
  for (int32_t i = 0; i < n; i++) {
    ichar c = line->text[i];
    if (c != ' ' && c != kWordEnd && c != '\t' && c != 0xA0) return false;
  }
  return true;
}

// A run of leader dots (three or more) starts the piece.
bool startsWithLeader(const DVKLine* para) {
  if (!para) return false;
  int32_t dots = 0, n = textUnits(para);
  for (int32_t i = 0; i < n && (para->text[i] == '.' || para->text[i] == 0x2026); i++) dots++;
  return dots >= 3;
}

ichar lastTextChar(const DVKLine* line) {
  for (int32_t i = textUnits(line) - 1; i >= 0; i--)
    if (line->text[i] != kWordEnd) return line->text[i];
  return 0;
}

// The hyphenation patterns, had once when a line end first asks for them and given back at the end.
class HyphenDictHold {
 public:
  HyphenDictHold() = default;
  ~HyphenDictHold() { dvkHyphenDictRelease(dict_); }
  HyphenDictHold(const HyphenDictHold&) = delete;
  HyphenDictHold& operator=(const HyphenDictHold&) = delete;
  // NULL when no pattern file can be read (nothing is recorded: the hyphens then stay).
  const DVKHyphenDict* get() {
    if (!asked_) {
      asked_ = true;
      char path[512];  // what dvkHyphenDefaultPatterns fills
      dict_ = dvkHyphenDictGet(dvkHyphenDefaultPatterns(path));
      if (!dict_) dvkErrorClear();
    }
    return dict_;
  }

 private:
  DVKHyphenDict* dict_ = nullptr;
  bool asked_ = false;
};

// Whether the hyphen ending the line only marks where the page broke a word, so that a reflow
// which puts the halves on one line joins them: a soft hyphen always; a hyphen between letters
// where the hyphenation patterns allow the joined word to break. A hyphen of a compound word
// (well-formed halves the patterns do not break between, or a word holding another hyphen) stays.
bool lineEndHyphenBreaksWord(const DVKLine* line, const DVKLine* next, HyphenDictHold& patterns) {
  int32_t end = textUnits(line) - 1;
  while (end >= 0 && line->text[end] == kWordEnd) end--;
  if (end < 0) return false;
  if (line->text[end] == 0xAD) return true;
  if (line->text[end] != '-') return false;
  int32_t start = end;
  while (start > 0 && icharIsAlpha(line->text[start - 1])) start--;
  if (start == end || (start > 0 && (line->text[start - 1] == '-' || line->text[start - 1] == 0xAD))) return false;
  const int32_t nextUnits = textUnits(next);
  int32_t after = 0;
  while (after < nextUnits && icharIsAlpha(next->text[after])) after++;
  if (after == 0) return false;
  return dvkHyphenAllowsBreak(patterns.get(), line->text + start, end - start, next->text, after) != 0;
}

// Closes what the build opened for the box loop.
struct BuildSpan {
  ZPDoc* doc = nullptr;
  ZPSelect* select = nullptr;
  bool open = false;
  void begin(ZPDoc* d) {
    doc = d;
    select = d ? zpDocGetSelect(d) : nullptr;
    if (select) zpSelectUndoBeginMark(select, "Begin Edit", 0);
    if (doc) zpDocSetReflowing(doc, 1);
    open = true;
  }
  void end() {
    if (!open) return;
    open = false;
    if (select) zpSelectUndoEndMark(select);
    if (doc) zpDocSetReflowing(doc, 0);
  }
  ~BuildSpan() { end(); }
};

}  // namespace

// ---- Clip text -----------------------------------------------------------------------------------

int dvkLineIsClipText(const DVKLine* line) {
  if (!line) return 1;
  int32_t n = wordSlots(line);
  for (int32_t i = 0; i < n; i++) {
    const DVKWord* word = line->words[i];
    if (word && word->visual && zpTextGetRenderMode(word->visual) != kClipRenderMode) return 0;
  }
  return 1;
}

int dvkParaIsClipText(const DVKLine* para) {
  if (!para) return 1;
  int32_t pieces = 0;
  for (const DVKLine* piece = para; piece && pieces < DVK_GALLEY_WALK_LIMIT; piece = nextPiece(piece), pieces++) {
    int32_t guard = 0;
    for (const DVKLine* line = piece; line && guard < DVK_GALLEY_WALK_LIMIT; line = line->next, guard++)
      if (!dvkLineIsClipText(line)) return 0;
  }
  return 1;
}

int dvkGalleyIsClipText(const DVKGalley* box) {
  if (!box) return 1;
  int32_t n = paraSlots(box);
  for (int32_t i = 0; i < n; i++)
    if (!dvkParaIsClipText(box->paras[i])) return 0;
  return 1;
}

// ---- Paragraph pieces ----------------------------------------------------------------------------

ichar dvkParaGetLastChar(const DVKLine* para) {
  if (!para) return 0;
  return lastTextChar(paraLastLine(const_cast<DVKLine*>(para)));
}

int dvkParaPiecesNeedBlank(ichar lastChar, int nextStartsWithLeader) {
  if (nextStartsWithLeader) return 0;
  return lastChar != ' ' && lastChar != '-' && lastChar != 0xAD && lastChar != kBlankMarker;
}

// A chain whose lines hold collapsed tabs (tab-fill characters), tab characters or leaders spelled
// out in glyphs: finishing its new lines changes them.
static bool chainNeedsFinishing(ZPTLine* first) {
  int64_t guard = int64_t{1} << 20;
  for (ZPTLine* line = first; line && guard-- > 0; line = line->next) {
    if (zpTLHasTabChars(line) || zpTLHasLeaders(line)) return true;
    for (int32_t i = 0; i < line->count; i++)
      if (zpTextGetFlags(line->chars[i]) & ZP_TEXT_TAB) return true;
  }
  return false;
}

// The id of the stored galley the chain's text was written in, when the document's layout data is
// trusted, the document still has that galley's dict and no other box of the page took the id yet;
// else 0 (a box found by detection). The box that holds the chain's first character from an
// earlier build is the one being built again: it keeps its id, and with it its stored settings.
static uint32_t storedGalleyId(ZPPage* core, ZPTLine* head) {
  ZPDoc* doc = core ? core->doc : nullptr;
  if (!doc || !zpDocStructureIsValid(doc) || !head || head->count <= 0) return 0;
  const ZPText* t = zpVisualAsText(head->chars[0]);
  const uint32_t id = t ? t->galleyId : 0;
  if (id == 0 || !zpDocGetGalleyDict(doc, static_cast<int32_t>(id))) return 0;
  const ZPVisual* holder = zpVisualGetParent(head->chars[0]);
  int64_t guard = int64_t{1} << 16;
  for (ZPTextGalley* g = core->galleys; g && guard-- > 0; g = g->nextGalley)
    if (g->galleyId == id && &g->group.header != holder) return 0;
  return id;
}

// Layout marks this editor wrote at an earlier save (characters of its control font) that no box
// took: the boxes write their own, so these would be written twice.
static void dropStrayLayoutMarks(ZPPage* core) {
  int status = 0;
  ZPVisual* v = core ? zpPageGetVisList(core, &status) : nullptr;
  std::vector<ZPVisual*> stray;
  int64_t guard = int64_t{1} << 24;
  for (; v && guard-- > 0; v = zpVisualWalkNext(v)) {
    if (zpVisualGetType(v) != ZPVISUAL_TEXT) continue;
    const ZPFont* font = zpTextGetFont(v);
    const ZPVisual* holder = zpVisualGetParent(v);
    if (font && zpFontIsSpecial(font) && !(holder && zpGroupIsText(holder))) stray.push_back(v);
  }
  for (ZPVisual* mark : stray) zpPageUnlinkVisual(core, mark);
}

// A build that fails gives back what the lines it made hold on the heap (their character buffers);
// the line records stay in the page's pool, as those of a built box do. Returns NULL for the failure.
static ZPTLine* dropLines(ZPTLine* lines) {
  if (lines) zpTLClearGalleyLines(lines);
  return nullptr;
}

ZPTLine* tlineFromPara(DVKLine* para) {
  DVKPage* page = pageOfLine(para);
  if (!para || !page || !page->corePage) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "tlineFromPara");
    return nullptr;
  }
  ZPDoc* doc = coreDocOf(page);
  int32_t lineCount = 0;
  for (DVKLine* line = para; line && lineCount < DVK_GALLEY_WALK_LIMIT; line = line->next) lineCount++;

  // A list item's leading blank lines are left out: their text is not the item's.
  DVKLine* start = para;
  int32_t left = lineCount;
  if (para->flags & DVK_PARA_LIST_ITEM) {
    while (left > 1 && lineTextBlank(start)) {
      start = start->next;
      left--;
    }
  }
  // The build turns the drop-cap feature off; with it on, the letter stays a line of its own,
  // which keeps its text and place.
  std::vector<ZPVisual*> visuals;
  visuals.reserve(static_cast<size_t>(left) * 2);
  HyphenDictHold patterns;
  int32_t index = 0;
  // One text line per analysed line, so that every character stays where the page has it and the
  // paragraph's attributes are worked out from the page's own lines.
  std::unordered_set<const ZPVisual*> taken;
  const ProducerBreaks producer(start, left);
  const FlushRightBreaks flushRight(start, left);
  bool brokeBefore = false;  // the line before ended in a line break
  ZPTLine* first = nullptr;
  ZPTLine* last = nullptr;
  ichar lastBefore = 0;  // the last text character of the line before
  bool marked = false;
  for (DVKLine* line = start; line && index < left; line = line->next, index++) {
    ZPVisual* visual = firstVisual(line);
    if (!visual) continue;
    // Every word of the line, as the page holds it: a word the analysis cut from a longer run
    // stands for that run, taken once. A NULL entry between words marks the word boundary.
    // Pieces of one word (a word drawn in kerned runs) follow each other without a boundary.
    visuals.clear();
    const int32_t n = wordSlots(line);
    const DVKWord* previous = nullptr;
    for (int32_t w = 0; w < n; w++) {
      DVKWord* word = line->words[w];
      ZPVisual* v = word ? (word->pageRun ? word->pageRun : word->visual) : nullptr;
      if (!v || !taken.insert(v).second) continue;
      // Layout marks this editor wrote (paragraph marks, breaks in its control font) are made anew
      // by the lines; the old ones leave the page so that they are not written twice.
      if (const ZPFont* font = zpTextGetFont(v); font && zpFontIsSpecial(font)) {
        zpPageUnlinkVisual(page->corePage, v);
        continue;
      }
      if (!visuals.empty() && (!previous || previous->spaceAfter)) visuals.push_back(nullptr);
      visuals.push_back(v);
      previous = word;
    }
    if (visuals.empty()) continue;
    uint8_t script = line->words[0] ? line->words[0]->flags : 0;
    if (script & DVK_WORD_SUPERSCRIPT) zpTextSetStyleInt(doc, visuals.front(), "SuperScript", 1);
    else if (script & DVK_WORD_SUBSCRIPT) zpTextSetStyleInt(doc, visuals.front(), "SuperScript", -1);
    ichar lastChar = lastTextChar(line);
    if (!first) marked = zpTextGetMarkedDict(visuals.front()) != nullptr;
    uint8_t tabs = marked ? zpGetDetectTabs() : zpSetDetectTabs(0);
    ZPTLine* made = zpTLCreateFromVisuals(page->corePage, visuals.data(), static_cast<int32_t>(visuals.size()), para);
    if (!marked) zpSetDetectTabs(tabs);
    if (!made) return dropLines(first);
    // The line just made joins the chain at the end of the step: until then a failure drops both.
    auto fail = [&]() {
      dropLines(made);
      return dropLines(first);
    };
    if (line->next && index + 1 < left && lineEndHyphenBreaksWord(line, line->next, patterns) &&
        zpTLMarkLastHyphenSoft(zpTLGetLastLine(made)) != 0)
      return fail();
    // A forced line end before the next line stays one, and so does the end of a flush-right line
    // that had room for the next line's first word. The end a producer of ragged prose chose
    // short of the column's edge is none: the layout keeps it while the line holds its text, and
    // a word typed into the line before goes on into this line rather than onto one of its own.
    const bool brokeHere = line->next && index + 1 < left &&
                           (((line->next->flags & DVK_LINE_HARD_BREAK) && (marked || !producer.chosen(line))) ||
                            flushRight.forced(line));
    if (brokeHere) {
      ZPTLine* end = zpTLGetLastLine(made);
      ZPVisual* endChar = end->count > 0 ? end->chars[end->count - 1] : nullptr;
      if (endChar && zpTLInsertChar(end, end->count, ZPTL_LINE_BREAK, zpTextGetFont(endChar), zpTextGetFontSize(endChar),
                                    nullptr, nullptr) != 0)
        return fail();
    }
    // The page shows a word space at a wrapped line end only by the line ending there: a blank
    // marker keeps the words apart when a reflow puts them on one line.
    if (last && !brokeBefore && dvkParaPiecesNeedBlank(lastBefore, 0) && zpTLAppendBlank(last, visuals.front()) != 0)
      return fail();
    brokeBefore = brokeHere;
    if (last) zpTLLink(last, made);
    if (!first) first = made;
    last = zpTLGetLastLine(made);
    lastBefore = lastChar;
  }
  if (!first) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_DATA, "tlineFromPara");
    return nullptr;
  }
  DVKLine* next = nextPiece(para);
  if (next && (next->flags & DVK_PARA_NEW_LINE)) {
    ZPTLine* end = zpTLGetLastLine(first);
    ZPVisual* endChar = end && end->count > 0 ? end->chars[end->count - 1] : nullptr;
    ZPFont* font = endChar ? zpTextGetFont(endChar) : nullptr;
    float size = endChar ? zpTextGetFontSize(endChar) : 0;
    if (zpTLInsertChar(end, end->count, ZPTL_LINE_BREAK, font, size, nullptr, nullptr) != 0) return dropLines(first);
  }
  return first;
}

ZPTLine* dvkParaChainMakeTextLines(DVKLine* para, int applyStyle) {
  ZPTLine* first = nullptr;
  ZPTLine* last = nullptr;
  int32_t pieces = 0;
  for (DVKLine* piece = para; piece && pieces < DVK_GALLEY_WALK_LIMIT; piece = nextPiece(piece), pieces++) {
    if (paraRemoved(piece)) continue;
    ZPTLine* lines = tlineFromPara(piece);
    if (!lines) return dropLines(first);
    if (last) zpTLLink(last, lines);
    else first = lines;
    last = zpTLGetLastLine(lines);
    DVKLine* next = nextPiece(piece);
    if (next && dvkParaPiecesNeedBlank(dvkParaGetLastChar(piece), startsWithLeader(next)) &&
        zpTLAppendBlank(last, firstVisual(next)) != 0)
      return dropLines(first);
  }
  if (!first) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_DATA, "Paragraph without text");
    return nullptr;
  }
  if (zpTLNormaliseBulletSuperscript(first) != 0) return dropLines(first);
  // A failed styling has given the lines back.
  return applyStyle ? dvkParaApplyStyle(last, para) : first;
}

ZPTLine* dvkParaApplyStyle(ZPTLine* last, DVKLine* para) {
  DVKPage* page = pageOfLine(para);
  ZPDoc* doc = coreDocOf(page);
  if (!last || !doc) return dropLines(last);
  float size = 0;
  const char* fontName = paraGetMainFont(para, &size);
  ZPFont* font = fontName ? zpDocFindFont(doc, fontName) : nullptr;
  if (!font) font = paraFontByKey(para, fontName);
  if (!font) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_DOES_NOT_EXIST, "Paragraph font %s not found", fontName ? fontName : "");
    return dropLines(last);
  }
  ZPVisual* firstText = firstVisual(para);
  ZPDict* marked = firstText ? zpTextGetMarkedDict(firstText) : nullptr;
  // A paragraph of a stored box keeps the attributes its save wrote for it.
  if (!marked && firstText && zpDocStructureIsValid(doc))
    if (const ZPText* t = zpVisualAsText(firstText); t && t->galleyId && t->paraStyle) marked = t->paraStyle;
  ZPDict* style = marked ? marked : zpDocGetParaStyle(doc, font, size);
  if (!style || zpTLSetParaAttribs(last, style) != 0) return dropLines(last);
  if ((para->flags & DVK_PARA_DROP_CAP) && size > 0) {
    ZPRect box = galleyLineBox(para);
    if (zpTLSetParaRealAttr(last, "DropCapRatio", (box.right - box.left) / size) != 0) return dropLines(last);
  }
  if (!marked) zpTLNormalisePara(last);
  ZPTLine* first = zpTLGetFirstLine(last);
  if (marked) {
    // The spacing the save wrote into a paragraph that is not justified is the paragraph's own, as
    // it was when the page was read first: a layout keeps it, rather than close the words up.
    const int align = zpTLGetParaAlign(first);
    if (align != 'F' && align != 'A' && align != 'f') zpTLAdoptMeasuredSpacing(first);
    return first;
  }
  // The detections judge a paragraph from its first line on: handed the last line, they saw one
  // line and set every paragraph read from a page left-aligned.
  if (zpTLDetectAlign(first) != 0 || zpTLDetectLeading(first) != 0) return dropLines(first);
  if (zpTLDetectIndents(first) != 0) return dropLines(first);
  return first;
}

// ---- Galleys -------------------------------------------------------------------------------------

ZPTLine* dvkGalleyMakeTextLines(DVKGalley* box, int32_t first, int32_t count) {
  int32_t slots = paraSlots(box);
  if (!box || first < 0 || count < first || count >= slots) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "dvkGalleyMakeTextLines");
    return nullptr;
  }
  DVKPage* page = box->hdr.page;
  ZPTLine* head = nullptr;
  ZPTLine* tail = nullptr;
  for (int32_t i = first; i < count; i++) {
    if (paraRemoved(box->paras[i])) continue;
    ZPTLine* lines = dvkParaChainMakeTextLines(box->paras[i], 1);
    if (!lines) return dropLines(head);
    if (tail) zpTLLink(tail, lines);
    else head = lines;
    tail = zpTLGetLastLine(lines);
  }
  if (!paraRemoved(box->paras[count])) {
    ZPTLine* lines = dvkParaChainMakeTextLines(box->paras[count], 0);
    if (!lines) return dropLines(head);
    lines = dvkParaApplyStyle(zpTLGetLastLine(lines), box->paras[count]);
    if (!lines) return dropLines(head);
    if (tail) zpTLLink(tail, lines);
    else head = lines;
  }
  if (!head) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_DATA, "Galley without text");
    return nullptr;
  }
  ZPRect bounds = box->hdr.box;
  if (page && page->quadSpace) dvkQuadSpaceRotateRect(page->quadSpace, &bounds);
  // A box that cannot be made gives the lines back to the build.
  if (!zpTLMakeGalley(head, &bounds, storedGalleyId(page ? page->corePage : nullptr, head))) return dropLines(head);
  return head;
}

namespace {

std::atomic<const DVKBeginEditHooks*> beginEditHooks{nullptr};

}  // namespace

void dvkInstallBeginEditHooks(const DVKBeginEditHooks* hooks) {
  beginEditHooks.store(hooks, std::memory_order_release);
}

int dvkPageStyleGalleys(Runway* runway, DVKGalley** boxes, int32_t count) {
  if (!boxes || count <= 0) return 0;
  const DVKBeginEditHooks* hooks = beginEditHooks.load(std::memory_order_acquire);
  if (!hooks || !hooks->styleGalleys) return dvkErrorNotInVersion("dvkPageStyleGalleys");
  return hooks->styleGalleys(runway, boxes, count);
}

// ---- The build -----------------------------------------------------------------------------------

namespace {

// The galley id a box came from: the one its first text was written in (0 for a found box).
int32_t boxGalleyId(const DVKGalley* box) {
  const ZPText* t = paraSlots(box) > 0 ? zpVisualAsText(firstVisual(box->paras[0])) : nullptr;
  return t ? static_cast<int32_t>(t->galleyId) : 0;
}

// Steps 10.5 to 10.7 for one built galley.
int finishBoxGalley(DVKPage* page, DVKGalley* box, ZPTLine* first) {
  zpTLHideInvisibles(first);
  // A blank marker belongs to a field only where the character after it does.
  zpTLTrimFieldMarkers(first);
  if (zpTLVerticalAlign(first) != 0) {
    if (dvkErrorGetCode() != DVK_ERR_NOT_IN_VERSION && zpDocEditorStructureValid(zpPageGetDoc(page->corePage))) {
      dvkErrorSet(__FILE__, __LINE__, DVK_ERR_CORRUPT_STRUCTURE, "%s", zpGStrTr("Corrupt structure"));
      return DVK_ERR_CORRUPT_STRUCTURE;
    }
    return dvkErrorCodeOr(DVK_ERR_INTERNAL);
  }
  ZPDoc* doc = zpPageGetDoc(page->corePage);
  if (paraSlots(box) > 1 && zpTLDetectSpaceAfter(first, nullptr) != 0) {
    if (doc) zpDocText(doc)->newParaStyles = 0;
    return dvkErrorCodeOr(DVK_ERR_INTERNAL);
  }
  // Styles made for paragraphs without marked content are the page's own, nothing new to keep.
  if (doc && paraSlots(box) > 0) {
    ZPVisual* last = firstVisual(box->paras[paraSlots(box) - 1]);
    if (!last || !zpTextGetMarkedDict(last)) zpDocText(doc)->newParaStyles = 0;
  }
  // The lines stand where the page drew them: setting the detected spacing marks paragraphs for
  // reflow, which would move them at the first edit anywhere in the story.
  int32_t guard = 0;
  for (ZPTLine* line = first; line && guard < DVK_GALLEY_WALK_LIMIT; line = zpTLGetNextLine(line), guard++)
    line->needsReflow = 0;
  return 0;
}

// Lines built on a page that stays untouched are current. Begin-edit puts such a page's edit count
// back to 0 after the build and its build counts with it (building is no edit), which the engine
// page's build count cannot tell from a page never built; a rebuild would drop the lines it has.
bool untouchedLinesCurrent(const DVKPage* page, ZPPage* core) {
  return core->galleysBuilt && zpPageGetEditCount(core) == 0 && zpPageGetTLinesBuildCount(core) == 0 &&
         page->analysedEditCount == 0 && core->doc && zpPageGetTLinesGeneration(core) == core->doc->layoutGeneration;
}

// Pages whose boxes are linked to a page being built are built too. A linked page's build finds
// links of its own (back to the first page, or on round a ring): the outermost build owns the
// walk and takes every page of the document at most once, so links never recurse without end.
struct LinkedPageWalk {
  DVKDoc* doc = nullptr;
  std::vector<int32_t> queue;
  std::unordered_set<int32_t> seen;
};
thread_local LinkedPageWalk* tLinkWalk = nullptr;

void beginEditLinkedPages(DVKPage* page) {
  int32_t n = 0;
  int32_t* linked = zpPageGetLinkedPages(page->corePage, &n);
  if (!linked) return;
  if (tLinkWalk && tLinkWalk->doc == page->document) {
    for (int32_t i = 0; i < n; i++)
      if (tLinkWalk->seen.insert(linked[i]).second) tLinkWalk->queue.push_back(linked[i]);
    free(linked);
    return;
  }
  LinkedPageWalk walk;
  walk.doc = page->document;
  walk.seen.insert(page->pageIndex);
  for (int32_t i = 0; i < n; i++)
    if (walk.seen.insert(linked[i]).second) walk.queue.push_back(linked[i]);
  free(linked);
  LinkedPageWalk* outer = tLinkWalk;
  tLinkWalk = &walk;
  for (size_t next = 0; next < walk.queue.size(); next++) {
    const int32_t index = walk.queue[next];
    // A page the document already holds keeps the references it has; one taken here stays with
    // the page (as a page loaded for editing does) so that its lines outlive this build.
    const bool loaded = dvkDocPageIsLoaded(walk.doc, index) != 0;
    DVKPage* other = dvkDocGetPage(walk.doc, index);
    if (!other) continue;
    if (loaded) dvkPageRelease(other);
    // A linked page that cannot be built is not an error of this page.
    if (dvkPageBeginEdit(other, nullptr) != 0) dvkErrorClear();
  }
  tLinkWalk = outer;
}

// The document's feature word as it was before the build changed it, put back on every way out.
struct FeatureRestore {
  DVKDoc* doc;
  uint32_t features = 0, xfeatures = 0;
  explicit FeatureRestore(DVKDoc* d) : doc(d) {
    if (doc) dvkDocGetFeatures(doc, &features, &xfeatures);
  }
  ~FeatureRestore() {
    if (doc) dvkDocSetFeatures(doc, features, xfeatures);
  }
};

}  // namespace

int dvkPageMakeTextLines(DVKPage* page, int32_t* boxCount) {
  if (!page || !page->corePage || !page->document) return 0;
  if (!zpGetMakeTextLines()) return 0;
  if (boxCount) *boxCount = 0;
  ZPPage* core = page->corePage;
  DVKDoc* dvkdoc = page->document;
  ZPDoc* doc = dvkdoc->doc;
  Runway* runway = dvkdoc->runway;
  DVKProgress* progress = runway ? runway->progress : nullptr;
  if (progress) {
    float done = progress->done;
    dvkProgressReset(progress);
    progress->done = done;
  }
  if (runway && runway->textPlusOnly != runway->textPlusAtBeginEdit) {
    page->analysed = 0;
    zpPageSetEdited(core);
    runway->textPlusAtBeginEdit = runway->textPlusOnly;
  }
  if (page->analysed && (untouchedLinesCurrent(page, core) || !zpPageTLinesStale(core, 1))) return 0;

  int rc = zpPageLoadContents(core);
  if (rc) return rc;
  if (dvkPageIsChanged(page)) dvkPageInvalidate(page);
  dvkdoc->analysisFlags = 7;
  if (zpPageHasGalleys(core) || !page->analysed) {
    statsReset(dvkdoc);
    analyseClear(page, 1);
  }
  rc = statsGatherPage(dvkdoc, page->pageIndex);
  if (!rc) rc = dvkPageAnalyse(page);
  if (rc) return rc;
  GalleyInfo* info = page->galleyInfo;
  int32_t count = info && info->galleys ? info->count : 0;
  if (count <= 0) {
    zpPageSetTLinesBuildCount(core, zpPageGetEditCount(core));
    return 0;
  }
  rc = dvkPageStyleGalleys(runway, info->galleys, count);
  // The text lines take their paragraph styles from the document's (dvkParaApplyStyle), so an
  // output driver that cannot write galleys yet leaves them as good.
  if (rc == DVK_ERR_NOT_IN_VERSION) {
    dvkErrorClear();
    rc = 0;
  }
  if (rc) return rc;
  for (int32_t i = 0; i < count; i++) {
    DVKGalley* box = info->galleys[i];
    if (paraSlots(box) > 1) {
      // Removed paragraphs leave the box; the slots close up.
      int32_t kept = 0, n = paraSlots(box);
      for (int32_t j = 0; j < n; j++)
        if (!paraRemoved(box->paras[j])) box->paras[kept++] = box->paras[j];
      if (kept > 0) box->paraCount = kept;
    }
  }
  // A box found again takes new lines and gives back the old ones: undo records that name them
  // must not outlive them.
  if (zpPageHasGalleys(core) && doc)
    if (ZPSelect* select = zpDocGetSelect(doc)) zpSelectUndoForgetPageContents(select, core, 1);
  BuildSpan span;
  span.begin(doc);
  if (boxCount) *boxCount = count;
  bool cancelled = false;
  std::vector<ZPTextGalley*> columnBoxes;
  for (int32_t i = 0; i < count; i++) {
    DVKGalley* box = info->galleys[i];
    int32_t paras = paraSlots(box);
    if (paras <= 0 || paraRemoved(box->paras[0])) continue;
    if (i > 0 && i % 10 == 0 && progress) {
      dvkProgressMessage(progress, 1, zpGStrTr("Building text box %d of %d"), i + 1, count);
      if (dvkProgressCancelled(progress)) {
        cancelled = true;
        break;
      }
    }
    if (runway && runway->textPlusOnly && !zpDocGalleyIsTextPlus(doc, boxGalleyId(box))) continue;
    if (dvkGalleyIsClipText(box)) continue;
    ZPTLine* first = dvkGalleyMakeTextLines(box, 0, paras - 1);
    if (!first) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
    rc = finishBoxGalley(page, box, first);
    if (rc) return rc;
    // A table cell's box keeps the cell's width.
    if (!box->cell && first->galley) columnBoxes.push_back(first->galley);
  }
  zpPageUpdateLastVisual(core);
  dropStrayLayoutMarks(core);
  zpPageSetGalleysBuilt(core, 1);
  beginEditLinkedPages(page);
  // The chains the file stored run on from box to box again once the pages they link are built.
  // A stored link that cannot be made (a cycle, a box taken already) leaves those boxes apart.
  if (zpPageRelinkGalleys(core) != 0) {
    dvkTrace(__FILE__, __LINE__, "Stored text box links left apart: %s\n", dvkErrorGetMessage());
    dvkErrorClear();
  }

  // The page-level follow-ups of the layout engine.
  zpPageBidiToVisual(core);
  zpPageInitGalleyFitStates(core);
  if (zpPageRunaroundActive(core) && (rc = zpPageInitRunaround(core)) != 0) return rc;

  if (!zpGetDeferLineFinish()) {
    int32_t remedy = zpSetOversetRemedy(0);
    zpSelectUndoSuspend(doc, 1);
    int32_t n = 0;
    bool finished = false;
    ZPTextGalley** galleys = zpPageGetGalleys(core, &n);
    for (int32_t i = 0; i < n && !rc; i++) {
      ZPTLine* first = galleys[i]->firstLine;
      if (!first) continue;
      zpTLGalleyUnrotate(first);
      // Lines stand where the page drew them: only a chain with tabs to put back or leaders to
      // collapse is laid out again, so that opening a page for editing moves no text.
      if (chainNeedsFinishing(first)) {
        rc = zpTLFinishNewLines(first);
        finished = true;
      }
      // Leaders keep the dots the page drew until their paragraph is laid out for an edit.
      if (!rc) rc = zpTLCreateTabsX(first, 0);
      if (!rc) rc = zpTLDetectLists(first);
      zpTLGalleyRerotate(first);
    }
    free(galleys);
    zpSelectUndoSuspend(doc, 0);
    if (!rc && finished) rc = zpPageReflowGalleys(core);
    zpSetOversetRemedy(remedy);
    if (rc) return rc;
  }
  zpPageDetectIndents(core);
  {
    int32_t n = 0;
    ZPTextGalley** galleys = zpPageGetGalleys(core, &n);
    for (int32_t i = 0; i < n; i++)
      if (galleys[i]->firstLine) zpTLFixCentredParas(galleys[i]->firstLine);
    // A box made from analysed text is as wide as its widest line: its left-aligned lines take the
    // column's room, so that a word typed into one goes on in it rather than onto a line of its
    // own. Once every box stands: what stands beside a box bounds its column, and no line of the
    // page was laid out in the wider box.
    if (zpPageWidenGalleysToColumns(core, columnBoxes.data(), static_cast<int32_t>(columnBoxes.size())) != 0) {
      free(galleys);
      return dvkErrorCodeOr(DVK_ERR_INTERNAL);
    }
    // What the build laid out (tabs put back, leaders collapsed) is no edit: its changed marks go,
    // so that the first edit lays out only the paragraphs it changes.
    for (int32_t i = 0; i < n; i++) {
      int64_t guard = int64_t{1} << 20;
      for (ZPTLine* l = galleys[i]->firstLine; l && l->galley == galleys[i] && guard-- > 0; l = l->next)
        zpTLTakeChanged(l);
    }
    free(galleys);
  }
  span.end();
  zpPageSetTLinesGeneration(core, doc ? doc->layoutGeneration : 0);
  if (!cancelled) {
    page->analysedEditCount = static_cast<int32_t>(zpPageGetEditCount(core));
    zpPageSetTLinesBuildCount(core, zpPageGetEditCount(core));
  } else {
    // Half the boxes have lines: the next begin-edit builds again, even on an untouched page.
    page->analysedEditCount = -1;
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_CANCEL, "%s", zpGStrTr("User cancelled operation"));
    return DVK_ERR_CANCEL;
  }
  return 0;
}

void dvkPageDiscardEdit(DVKPage* page) {
  if (!page || !page->corePage) return;
  zpPageFreeGalleys(page->corePage);
  zpPageDiscardContents(page->corePage);
  zpPageSetEditCount(page->corePage, 0);
  dvkPageInvalidate(page);
  zpPageSetStructureValid(page->corePage, 0);
}

int dvkPageMakeTextLinesRetry(DVKPage* page, int32_t* boxCount) {
  int rc = dvkPageMakeTextLines(page, boxCount);
  if (rc == DVK_ERR_CORRUPT_STRUCTURE && page && page->corePage) {
    dvkPageDiscardEdit(page);
    rc = dvkPageMakeTextLines(page, boxCount);
  }
  if (page && page->corePage) zpPageBidiToVisual(page->corePage);
  return rc;
}

int dvkPageBeginEdit(DVKPage* page, int32_t* boxCount) {
  if (boxCount) *boxCount = 0;
  if (!page) return 0;
  FeatureRestore restore(page->document);
  if (page->document) {
    const uint32_t features = restore.features & ~(DVK_FEATURE_DROP_CAPS | DVK_FEATURE_COLLAPSE_SPACES);
    dvkDocSetFeatures(page->document, features | DVK_FEATURE_SPLIT_LINES, restore.xfeatures);
  }
  ZPPage* core = page->corePage;
  uint32_t before = core ? zpPageGetEditCount(core) : 0;
  // Building text lines never changes a form either: the paragraph marks it adds to a form's text
  // draw nothing, and a form marked modified is written again from its visuals, not invoked as read.
  const std::vector<ZPVisual*> formsBefore = core ? zpPageModifiedForms(core) : std::vector<ZPVisual*>{};
  int rc = dvkPageMakeTextLinesRetry(page, boxCount);
  if (core) zpPageSetFormsModified(core, formsBefore);
  // Building text lines never marks an untouched page as edited. The counts a finished build
  // stored go back to 0 with the page's, so that its lines stay current until the page changes.
  // A cancelled build leaves counts that make the next begin-edit build again.
  if ((!rc || rc == DVK_ERR_CANCEL) && before == 0 && core) {
    const uint32_t built = zpPageGetEditCount(core);
    if (zpPageGetTLinesBuildCount(core) == built && page->analysedEditCount == static_cast<int32_t>(built)) {
      zpPageSetTLinesBuildCount(core, 0);
      page->analysedEditCount = 0;
    }
    zpPageSetEditCount(core, 0);
  }
  return rc;
}
