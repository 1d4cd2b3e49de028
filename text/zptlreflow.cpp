// The reflow driver: the order of the layout steps over a galley chain, the paragraph loop, the
// placement of lines after layout and reflow-line mode.
#include "text/zptlreflow.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "content/text/zptextlayout.h"
#include "content/zpvisual.h"
#include "document/zpdocundo.h"
#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "text/zppagetext.h"
#include "text/zptlchars.h"
#include "content/zptextvisual.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/quad.h"
#include "text/zptlautofit.h"
#include "text/zptlrunaround.h"
#include "text/zptltab.h"
#include "text/zptljustify.h"
#include "text/zpbidi.h"
#include "text/zpshaping.h"
#include "text/zpstyle.h"
#include "text/zptext.h"
#include "text/zpgalleywalk.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptline.h"
#include "text/zptline_build.h"
#include "text/zptllist.h"
#include "text/zptlstyle.h"
#include "text/zpdoclayout.h"
#include "content/zpdoccontent.h"

namespace {

ZPDoc* docOf(ZPTLine* line) { return line && line->page ? line->page->doc : nullptr; }

// The lines of one box: from the given line while the line belongs to the box.
template <typename Fn>
void forBoxLinesFrom(ZPTLine* line, Fn fn) {
  ZPTextGalley* box = line ? line->galley : nullptr;
  for (ZPTLine* l = line; l && l->galley == box;) {
    ZPTLine* next = l->next;
    fn(l);
    l = next;
  }
}

// Each box of the chain once, in chain order.
template <typename Fn>
void forChainBoxes(ZPTLine* first, Fn fn) {
  ZPTextGalley* seen = nullptr;
  for (ZPTLine* l = first; l; l = l->next)
    if (l->galley && l->galley != seen) {
      seen = l->galley;
      fn(seen);
    }
}

bool singleBox(ZPTLine* first) {
  for (ZPTLine* l = first; l; l = l->next)
    if (l->galley != first->galley) return false;
  return true;
}

// The vertical alignment code of the chain: that of its first box.
int chainVAlign(ZPTLine* first) { return first && first->galley ? first->galley->vAlign : 'T'; }
void setChainVAlign(ZPTLine* first, int code) {
  forChainBoxes(first, [&](ZPTextGalley* box) { box->vAlign = uint8_t(code); });
}

bool isControlAt(ZPTLine* line, int32_t i, int32_t code) {
  return zpTLIsControlChar(line, i) && zpTLGetUnichar(line, i) == ichar(code);
}
bool isMarkOrBreakAt(ZPTLine* line, int32_t i) {
  return isControlAt(line, i, ZPTL_PARA_MARK) || isControlAt(line, i, ZPTL_LINE_BREAK);
}
bool endsParagraph(ZPTLine* line) { return line && line->count > 0 && zpTLIsParaMarkAt(line, line->count - 1); }

// A character above U+0020 that is not the blank marker.
bool hasInk(ZPTLine* line) {
  for (int32_t i = 0; i < line->count; i++) {
    ichar u = zpTLGetUnichar(line, i);
    if (u > 0x20 && u != ZPTL_BLANK && !zpTLIsControlChar(line, i)) return true;
  }
  return false;
}

// The largest font size of the line's characters (page space).
float largestSize(ZPTLine* line) {
  float size = 0;
  for (int32_t i = 0; i < line->count; i++) size = std::fmax(size, zpTextGetFontSize(line->chars[i]));
  return size;
}

void setOversetFlag(ZPTextGalley* box, bool on) {
  ZPDict* attribs = zpGalleyGetAttribs(&box->group.header);
  ZPObj value;
  if (attribs && zpDictPut(attribs, zpNameIntern("Overset"), zpObjSetBool(on ? 1 : 0, &value)) != 0) dvkErrorClear();
}

// The box's bounds as the page shows them, like the lines' boxes.
ZPRect boxBounds(ZPTextGalley* box) {
  ZPRect r = box->group.header.bbox;
  ZPPage* page = box->firstLine ? box->firstLine->page : nullptr;
  if (page && page->quadSpace) dvkQuadSpaceMapRect(page->quadSpace, &r);
  dvkRectNormalise(&r);
  return r;
}

// Every page of the chain records that its layout is current.
void markLayoutCurrent(ZPTLine* first) {
  for (ZPTLine* l = first; l; l = l->next)
    if (l->page) zpPageSetTLinesBuildCount(l->page, l->page->editCount);
}

// Holds the reflow state of the document (no undo, reflow-in-progress) for one run of the driver
// and gives it back on every way out.
class ReflowState {
 public:
  explicit ReflowState(ZPDoc* doc) : doc_(doc) {
    zpDocUndoSuspend(doc_, 1);
    was_ = zpDocSetReflowing(doc_, 1);
  }
  ~ReflowState() {
    zpDocSetReflowing(doc_, was_);
    zpDocUndoSuspend(doc_, 0);
  }
  ReflowState(const ReflowState&) = delete;
  ReflowState& operator=(const ReflowState&) = delete;

 private:
  ZPDoc* doc_;
  int was_ = 0;
};

// Turns the chain upright for its lifetime.
class Upright {
 public:
  explicit Upright(ZPTLine* first) : first_(first) { zpTLGalleyUnrotate(first_); }
  ~Upright() { zpTLGalleyRerotate(first_); }
  Upright(const Upright&) = delete;
  Upright& operator=(const Upright&) = delete;

 private:
  ZPTLine* first_;
};

// A query that answers 0 and records an error has failed: its error code, else 0.
int failedQuery() { return dvkErrorGetCode(); }

// Whether the empty lines from l on end its box, which has no room for the text that follows in the
// next box: that text's first line would stand on or below the bottom, where line filling leaves
// its last, empty line.
bool boxIsFull(ZPTLine* l) {
  ZPTLine* text = l->prev;
  if (!text || text->galley != l->galley || text->count == 0) return false;
  ZPTLine* end = l;
  while (end->next && end->next->galley == l->galley && end->next->count == 0) end = end->next;
  ZPTLine* next = end->next;
  if (!next || next->galley == l->galley) return false;
  return zpGalleyNoLineFitsBelow(text, zpTLGetLineHeight(next));
}

// The line record `to` takes what `from` holds, its characters and their places moved up by dy,
// with the layout `from` had: the line moves as it stands, without being laid out again.
int takeLineAsItStands(ZPTLine* to, ZPTLine* from, float dy) {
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
    if (ZPText* t = zpVisualAsText(to->chars[i])) t->line = to;
  zpTLOffsetChars(to, 0, dy);
  const ZPRect was = to->box;
  to->source = from->source;
  to->quad = from->quad;
  dvkQuadOffset(&to->quad, 0, dy);
  to->box = from->box;
  to->fullBox = from->fullBox;
  for (ZPRect* r : {&to->box, &to->fullBox}) {
    r->top += dy;
    r->bottom += dy;
  }
  to->left = from->left;
  to->right = from->right;
  to->start = ZPPoint{from->start.x, from->start.y + dy};
  to->baseline = from->baseline + dy;
  to->shiftedBy = from->shiftedBy + dy;
  to->size = from->size;
  to->charScale = from->charScale;
  to->wordScale = from->wordScale;
  to->needsReflow = from->needsReflow;
  to->runaround = from->runaround;
  to->hasTabTrailers = from->hasTabTrailers;
  to->fitFailed = from->fitFailed;
  to->hasLeaders = from->hasLeaders;
  to->onceMark = from->onceMark;
  to->typedInto = from->typedInto;
  to->bidiPending = from->bidiPending;
  to->fitState = from->fitState;
  std::swap(to->trailer, from->trailer);
  if (ZPText* t = zpVisualAsText(to->trailer)) {
    t->matrix.f += dy;
    ZPMatrix m = t->matrix;
    zpTextComputeGlyphBoxes(t, &m);
  }
  // Both places are painted again: where the line was and where it went.
  dvkRectUnion(&to->dirtyBox, &to->dirtyBox, &was);
  dvkRectUnion(&to->dirtyBox, &to->dirtyBox, &to->box);
  dvkRectUnion(&from->dirtyBox, &from->dirtyBox, &from->box);
  to->needsRepaint = from->needsRepaint = 1;
  from->needsReflow = 0;
  if (to->page) zpPageSetEdited(to->page);
  return 0;
}

// Empty lines followed by text inside the chain take up that text, a run of them at once; the
// empty end of a full box is passed over: text moved up into it would only go on to the next box
// again, and moving every later line up would have the rest of the story laid out again.
// Within one box the lines after the run move up as they stand, by the distance from the run's
// first line to the text, as the lines after a paragraph that shrank do: laid out again, the
// paragraphs after the edit would take other breaks than their producer gave them; the lines of
// the emptied line's own paragraph keep theirs too, as an edit that takes out a whole line asks.
int closeUpEmptyLines(ZPTLine* first) {
  Upright upright(first);
  for (ZPTLine* l = first; l; l = l->next) {
    if (l->count > 0 || !l->next || boxIsFull(l)) continue;
    ZPTLine* text = l->next;
    while (text && text->count == 0) text = text->next;
    if (!text) break;
    if (!l->galley || text->galley != l->galley) {
      if (int rc = zpTLMoveLinesUp(l, text)) return rc;
      continue;
    }
    const float dy = l->baseline - text->baseline;
    ZPTextGalley* box = l->galley;
    ZPTLine* to = l;
    for (ZPTLine* from = text; from && from->galley == box; from = from->next, to = to->next)
      if (int rc = takeLineAsItStands(to, from, dy)) return rc;
  }
  return 0;
}

// Where a paragraph ends before its layout: how many lines it has, the line after it and its last
// line's baseline.
struct ParaEnd {
  ZPTLine* next = nullptr;
  int32_t lines = 0;
  float baseline = 0;
  bool known = false;
  // Whether the laid-out paragraph (from para to last) has as many lines before the same line,
  // its end within a point of where it was: the page's own spacing, restacked, not an edit's move.
  bool endsAt(ZPTLine* para, ZPTLine* last) const {
    if (!known || !last || last->next != next || std::fabs(last->baseline - baseline) >= 1) return false;
    int32_t n = 0;
    for (ZPTLine* l = para; l && n <= lines; l = l->next) {
      n++;
      if (l == last) return n == lines;
    }
    return false;
  }
};

ParaEnd paraEndOf(ZPTLine* para) {
  ParaEnd end;
  int32_t n = 0;
  for (ZPTLine* l = para; l; l = l->next) {
    n++;
    if (endsParagraph(l)) {
      end = ParaEnd{l->next, n, l->baseline, true};
      break;
    }
  }
  return end;
}

// After a paragraph that ends where it did: its lines' sizes are measured again, and the lines
// after it are left as they stand (their misfit with the page's own spacing is no edit's doing).
void keepFollowingPlaces(ZPTLine* last) {
  std::vector<ZPTLine*> unmarked;
  for (ZPTLine* l = last->next; l && l->galley == last->galley; l = l->next)
    if (!l->needsReflow) unmarked.push_back(l);
  zpTLMarkNextMisfit(last);
  for (ZPTLine* l : unmarked) l->needsReflow = 0;
}

// A paragraph that grew or shrank moves the lines after it in its box by as much as its end moved,
// each keeping its words and breaks: laid out again, a paragraph read from a page would take other
// breaks than its producer gave it. Lines moved below the bottom of the chain's last box stay as
// they are, clipped as overset, and come back when the paragraph shrinks again (Enter, then
// Backspace). A box whose text goes on into another box is laid out the usual way. Whether the
// lines moved.
bool shiftFollowing(ZPTLine* last, const ParaEnd& before) {
  ZPTLine* next = last ? last->next : nullptr;
  if (!before.known || !next || next != before.next || next->galley != last->galley) return false;
  const float dy = last->baseline - before.baseline;
  if (std::fabs(dy) < 0.1f) return false;
  ZPTLine* lowest = nullptr;
  forBoxLinesFrom(next, [&](ZPTLine* l) {
    if (l->count > 0) lowest = l;
  });
  // A box whose text goes on into another box takes text back from it when its paragraph shrinks:
  // the usual layout does that.
  if (!lowest || (dy > 0 && zpTLGetNextBoxLine(lowest))) return false;
  // Each character moves as it stands: placed again by its advances, a line drawn by its page's
  // own spacing would take other places. A line that comes back within a twentieth of a point of
  // where the page drew it goes there exactly: a paragraph that grew by a line and shrank by one
  // again (Enter, then Backspace) moves it by two leadings that differ in their last digits.
  struct Move {
    ZPTLine* line;
    float by;
    float shiftedBefore;
    bool home;  // the move takes the line back to where the page drew it
  };
  std::vector<Move> moved;
  forBoxLinesFrom(next, [&](ZPTLine* l) {
    const bool home = std::fabs(l->shiftedBy + dy) < 0.05f;
    moved.push_back({l, home ? -l->shiftedBy : dy, l->shiftedBy, home});
  });
  auto move = [&](int sign) {
    for (const Move& m : moved) {
      ZPTLine* l = m.line;
      const float by = sign * m.by;
      zpTLOffsetChars(l, 0, by);
      l->shiftedBy = sign < 0 ? m.shiftedBefore : m.home ? 0.0f : m.shiftedBefore + m.by;
      l->baseline += by;
      l->start.y += by;
      dvkQuadOffset(&l->quad, 0, by);
      for (ZPRect* r : {&l->box, &l->fullBox}) {
        r->top += by;
        r->bottom += by;
      }
    }
  };
  move(1);
  int32_t state = 0;
  const bool fits = !zpTLCheckBottomFit(lowest, &state, nullptr);
  dvkErrorClear();
  if (fits || !zpTLGetNextBoxLine(lowest)) return true;
  move(-1);
  return false;
}

// A paragraph that ends below the bottom of the chain's last box pushes the next one of the box
// under it, whether its old place misfits or not: every paragraph past the fit is laid out in
// order as overset, rather than left hidden where it stood (on top of other lines, and read back
// out of the box's order).
void markNextPastTheFit(ZPTLine* last) {
  int32_t state = 0;
  if (!last || !zpTLCheckBottomFit(last, &state, nullptr)) return;
  for (ZPTLine* n = last->next; n && n->galley == last->galley; n = n->next)
    if (n->count > 0) {
      zpTLSetChanged(n);
      return;
    }
}

// The changed marks of a paragraph's lines and of the next paragraph's first line, given back as
// they were: a mark or an indent set for a layout alone changes nothing that needs laying out.
class QuietMarks {
 public:
  explicit QuietMarks(ZPTLine* line) {
    ZPTLine* next = zpTLGetNextPara(line);
    for (ZPTLine* l = zpTLGetParaFirstLine(line); l && l != next; l = l->next) held_.push_back({l, l->needsReflow});
    if (next) held_.push_back({next, next->needsReflow});
  }
  ~QuietMarks() {
    for (const auto& [l, mark] : held_) l->needsReflow = mark;
  }
  QuietMarks(const QuietMarks&) = delete;
  QuietMarks& operator=(const QuietMarks&) = delete;

 private:
  std::vector<std::pair<ZPTLine*, int32_t>> held_;
};

// The lines of a paragraph before its first changed line keep their breaks and places: for the
// layout the changed line follows a line break set at the end of the line before, so that the
// layout starts there, without the first-line indent. The line before gets its own end back, and
// the paragraph its indent, when the layout is done.
class KeepLinesBefore {
 public:
  KeepLinesBefore(ZPTLine* para, ZPTLine* changed) : start_(para) {
    ZPTLine* before = changed ? changed->prev : nullptr;
    if (!para || para == changed || !before || before->galley != changed->galley || before->count == 0 ||
        zpTLEndsWithLineBreak(before))
      return;
    QuietMarks quiet(before);
    if (zpTLSetEndMark(before, ZPTL_LINE_BREAK)) {
      dvkErrorClear();
      return;
    }
    before_ = before;
    start_ = changed;
    indent_ = zpTLGetParaReal(changed, "TextIndent");
    if (indent_ != 0 && zpTLSetParaRealAttr(changed, "TextIndent", 0)) dvkErrorClear();
  }
  ~KeepLinesBefore() {
    if (!before_) return;
    QuietMarks quiet(before_);
    if (before_->count > 0 && isControlAt(before_, before_->count - 1, ZPTL_LINE_BREAK) &&
        zpTLRemoveCharAt(before_, before_->count - 1))
      dvkErrorClear();
    if (indent_ != 0 && zpTLSetParaRealAttr(start_, "TextIndent", indent_)) dvkErrorClear();
  }
  KeepLinesBefore(const KeepLinesBefore&) = delete;
  KeepLinesBefore& operator=(const KeepLinesBefore&) = delete;
  // Where the layout starts: the changed line, or the paragraph's first line.
  ZPTLine* start() const { return start_; }

 private:
  ZPTLine* start_;
  ZPTLine* before_ = nullptr;
  float indent_ = 0;
};

}  // namespace

// ---- Driver --------------------------------------------------------------------------------------

int zpTLReflow(ZPTLine* line, int, void* context) {
  ZPTLine* first = zpTLGetFirstLine(line);
  if (!first || !first->galley) return 0;
  ZPDoc* doc = docOf(first);
  // The story is saved for undo before anything moves.
  if (int rc = zpDocUndoSaveChainSnapShots(first)) return rc;
  ReflowState state(doc);
  zpTLSaveGalleyQuads(first);
  if (zpGalleyIsVertical(line->galley)) return 0;

  int rc = 0;
  if (zpDocInOCRCorrectionMode(doc)) {
    if (zpTLReflowLine(line, line, zpTLGetParaAlign(line)) < 0) rc = dvkErrorCodeOr(DVK_ERR_NOT_IN_VERSION);
  } else {
    if ((rc = closeUpEmptyLines(first))) return rc;
    ZPTextGalley* box = nullptr;
    for (ZPTLine* l = first; l; l = l->next) {
      if (l->galley && l->galley != box) {
        box = l->galley;
        if ((rc = zpGalleyFillLines(box))) return rc;
      }
      if ((rc = zpTLSplitAtParaMarks(l))) return rc;
    }
    if (zpGetBidi() && (rc = zpTLTrimBlanks(first))) return rc;
    if ((rc = zpTLChainApplyListLabels(first))) return rc;

    box = line->galley;
    dvkErrorClear();
    int32_t mode = zpGalleyGetAutofitMode(box);
    if (mode == 0 && (rc = failedQuery())) return rc;
    if (mode == 0 || (zpDocDefersAutoFit(doc) && zpDocQueueAutoFit(doc, box))) {
      if ((rc = zpGalleyRestoreContentSizes(box))) return rc;
      rc = zpTLReflowParas(first, nullptr, context);
    } else {
      // Auto-fit decides the box's size itself: the box must not grow meanwhile.
      int32_t remedy = zpSetOversetRemedy(0);
      int code = chainVAlign(first);
      rc = zpTLAutofitReflow(first, nullptr, context);
      zpSetOversetRemedy(remedy);
      setChainVAlign(first, code);
    }
  }
  if (rc == 0) markLayoutCurrent(first);
  return rc;
}

int zpTLReflowParas(ZPTLine* line, ZPJustifyFontCallback callback, void* context) {
  ZPTLine* first = zpTLGetFirstLine(line);
  if (!first) return 0;
  ZPDoc* doc = docOf(first);
  int rc = 0;
  {
    Upright upright(first);
    if (zpGetBidi() && (rc = zpBidiChainToLogical(first))) return rc;

    // Each paragraph is laid out once and the walk goes on after it; a layout that never gets past
    // its paragraph would keep the walk going, so the walk gets as many steps as there are lines
    // and characters to lay out.
    int64_t budget = 16;
    for (ZPTLine* l = first; l; l = l->next) budget += 1 + l->count;
    for (ZPTLine* l = first; l;) {
      if (!l->needsReflow || l->count == 0) {
        l = l->next;
        continue;
      }
      if (--budget < 0) {
        DVKERR(DVK_ERR_LIMIT_CHECK, "%s", "zpTLReflowParas: the layout of a paragraph does not get past it");
        return DVK_ERR_LIMIT_CHECK;
      }
      ZPTLine* paraFirst = zpTLGetBreakFirstLine(l);
      KeepLinesBefore kept(paraFirst, l);
      ZPTLine* para = kept.start();
      // Blanks the page drew inside the character before them leave the lines laid out now.
      for (ZPTLine* m = para; m; m = m->next) {
        zpTLDropOverlappedBlanks(m);
        if (endsParagraph(m)) break;
      }
      const ParaEnd before = paraEndOf(para);
      zpPageSetEdited(para->page);
      if ((rc = zpTLFreeParaClusters(para)) || (rc = zpBidiSetParaLevels(para)) || (rc = zpTLShapePara(para)))
        return rc;
      ZPTLine* last = zpTLLayoutPara(para, callback, context);
      if (!last) return dvkErrorCodeOr(DVK_ERR_NOT_IN_VERSION);
      // A negative space after the paragraph above moves this one: it is laid out again.
      ZPTLine* above = paraFirst->prev;
      if (above && above->galley == para->galley && zpTLGetSpaceAfter(above) < 0 &&
          !(last = zpTLLayoutPara(para, callback, context)))
        return dvkErrorCodeOr(DVK_ERR_NOT_IN_VERSION);
      dvkErrorClear();
      if (!zpBidiLayoutParaLines(para)) {
        if ((rc = dvkErrorGetCode())) return rc;
        break;
      }
      for (ZPTLine* m = last; m; m = m->next)
        if ((rc = zpTLSplitAtParaMarks(m))) return rc;
      if (before.endsAt(para, last) || shiftFollowing(last, before)) {
        // What follows keeps the place the page gave it, or moves with the paragraph's end.
        keepFollowingPlaces(last);
      } else {
        zpTLMarkNextMisfit(last);
        markNextPastTheFit(last);
      }
      l = last->next;
    }

    bool building = zpDocIsBuildingAppearances(doc);
    if (!building) zpTLUpdateOverset(first);
    ZPTLine* end = zpTLGetLastLine(first);
    int32_t minHeight = 0;
    dvkErrorClear();
    if (end && end->galley && zpGalleyCanGrow(end->galley, &minHeight)) {
      if ((rc = zpGalleyGrow(end))) return rc;
      if (!building) zpTLUpdateOverset(first);
    } else if ((rc = failedQuery())) {
      return rc;
    }
    if (singleBox(first) && first->galley) {
      zpGalleyPlaceVertically(first->galley);
      int code = chainVAlign(first);
      if (code != 0 && code != 'F' && code != 'T' && !building) zpTLUpdateOverset(first);
    }
  }
  zpTLMoveCharsToPages(first);
  return 0;
}

ZPTLine* zpTLLayoutPara(ZPTLine* line, ZPJustifyFontCallback callback, void* context) {
  if (!line) return nullptr;
  if (line->galley) line->galley->layoutCount++;
  ZPText* head = line->count > 0 ? zpVisualAsText(line->chars[0]) : nullptr;
  if (head && zpFontGetWMode(head->font) == 1) {
    zpTLRelayoutFromFirst(line);
    dvkErrorClear();
    return line;
  }
  int align = zpTLGetParaAlign(line);
  ZPTLine* para = line;
  int rc = 0;
  switch (align) {
    case 'A':
    case 'F':
    case 'f': rc = zpTLLayoutParaJustified(&para, callback, context, align); break;
    case 'C': rc = zpTLLayoutParaCenter(&para, callback, context); break;
    case 'R': rc = zpTLLayoutParaRight(&para, callback, context); break;
    default: rc = zpTLLayoutParaLeft(&para, callback, context); break;
  }
  if (rc || !para) {
    if (!rc) dvkErrorNotInVersion(__func__);
    return nullptr;
  }
  dvkErrorClear();
  return para;
}

// ---- Reflow-line mode ------------------------------------------------------------------------------

int32_t zpTLReflowLine(ZPTLine* first, ZPTLine* last, int align) {
  if (!first || !last) return 0;
  ZPTLine* before = first->prev;
  bool startsPara = !before || endsParagraph(before);
  // The last line of a justified paragraph keeps the paragraph's own ending: start or end aligned.
  int code = align;
  if (endsParagraph(last)) {
    if (code == 'F') code = 'L';
    if (code == 'f') code = 'R';
  }
  int own = zpTLGetParaAlign(last);
  ZPDoc* doc = docOf(first);
  zpDocUndoSuspend(doc, 1);
  ZPTextGalley* box = first->galley;
  ZPRect bounds = box ? box->group.header.bbox : ZPRect{};
  ZPQuad quad = box ? box->group.header.quad : ZPQuad{};
  int32_t added = zpTLLayoutLineRange(first, last, code, startsPara ? 1 : 0);
  if (box) {
    box->group.header.bbox = bounds;
    box->group.header.quad = quad;
  }
  int failure = added < 0 ? dvkErrorCodeOr(DVK_ERR_NOT_IN_VERSION) : 0;
  std::string why = failure ? dvkErrorGetMessage() : "";
  if (zpTLGetParaAlign(last) != own && zpTLSetParaAlign(last, own) && !failure) added = -1;
  zpDocUndoSuspend(doc, 0);
  if (failure) DVKERR(failure, "%s", why.c_str());
  return added;
}

int32_t zpTLLayoutLineRange(ZPTLine* first, ZPTLine* last, int align, int startsPara) {
  if (!first || !last || last->count == 0) return 0;
  ZPTextGalley* box = first->galley;
  if (!box) return 0;
  ZPText* softHyphen = zpTLEndsWithSoftHyphen(last) ? zpVisualAsText(last->chars[last->count - 1]) : nullptr;
  if (softHyphen && softHyphen->textAttribs) zpDictRemove(softHyphen->textAttribs, zpNameIntern("SoftHyphen"));

  bool hadParaEnd = endsParagraph(last);
  bool hadLineBreak = !hadParaEnd && zpTLEndsWithLineBreak(last);
  bool markAdded = false;
  // A failure gives the line the end it had: the paragraph mark made for the layout goes again.
  auto fail = [&]() -> int32_t {
    if (markAdded && last->count > 0 && isControlAt(last, last->count - 1, ZPTL_PARA_MARK)) {
      const int code = dvkErrorCodeOr(DVK_ERR_INTERNAL);
      const std::string why = dvkErrorGetMessage();
      if (zpTLRemoveCharAt(last, last->count - 1) == 0 && hadLineBreak) zpTLSetEndMark(last, ZPTL_LINE_BREAK);
      dvkErrorSet(__FILE__, __LINE__, code, "%s", why.c_str());
    }
    return -1;
  };
  if (hadParaEnd) {
    if (align == 'F') align = 'L';
  } else {
    // The line stands as a paragraph of its own for the layout, with the attributes of the
    // paragraph it belongs to.
    ZPDict* paraDict = zpTLGetParaAttribs(last, nullptr);
    if (hadLineBreak && zpTLRemoveCharAt(last, last->count - 1)) return fail();
    if (zpTLSetEndMark(last, ZPTL_PARA_MARK)) return fail();
    markAdded = true;
    if (ZPText* mark = zpVisualAsText(last->chars[last->count - 1]); mark && !mark->paraStyle) mark->paraStyle = paraDict;
    last->size = largestSize(last);
  }
  ZPTLine* before = first->prev;
  bool beforeHadBreak = false;
  bool beforeMarked = before && !endsParagraph(before) && before->count > 0;
  if (beforeMarked) {
    beforeHadBreak = zpTLEndsWithLineBreak(before);
    if (beforeHadBreak && zpTLRemoveCharAt(before, before->count - 1)) return fail();
    if (zpTLSetEndMark(before, ZPTL_LINE_BREAK)) return fail();
  } else if (!hadParaEnd && zpTLDetectSpaceAfter(last, nullptr)) {
    return fail();
  }
  float indent = zpTLGetParaReal(first, "TextIndent");
  if (!startsPara && zpTLSetParaRealAttr(first, "TextIndent", 0)) return fail();
  int own = zpTLGetParaAlign(first);
  if (zpTLSetParaAlign(first, align)) return fail();

  // The lines after the range wait aside while the range is laid out on its own.
  ZPTLine* rest = last->next;
  last->next = nullptr;
  if (rest) rest->prev = nullptr;
  uint8_t wrap = zpSetWrapSingleLineParas(0);
  uint8_t lineMode = zpSetReflowLineMode(1);
  int32_t firstState = first->fitState, lastState = last->fitState;
  if (first == last) {
    first->fitState = 1;
  } else {
    first->fitState = 0;
    last->fitState = hadParaEnd || hadLineBreak ? 0 : 1;
  }
  ZPTLine* laid = nullptr;
  {
    Upright upright(first);
    ZPRect bounds = box->group.header.bbox;
    ZPQuad quad = box->group.header.quad;
    box->group.header.bbox.bottom = last->box.bottom;
    laid = zpTLLayoutPara(first, nullptr, nullptr);
    if (laid && zpAlignIsJustified(align) && align != own && first->quad.pt[2].x > first->right) {
      zpTLSetParaAlign(first, own);
      box->group.header.bbox = bounds;
      box->group.header.quad = quad;
      laid = zpTLLayoutPara(first, nullptr, nullptr);
    }
    box->group.header.bbox = bounds;
    box->group.header.quad = quad;
  }
  first->fitState = firstState;
  last->fitState = lastState;
  zpSetWrapSingleLineParas(wrap);
  zpSetReflowLineMode(lineMode);

  // Count the lines the layout made after the range, up to the first empty one; that one and what
  // follows it are dropped, and the kept lines are linked in front of the lines set aside.
  int32_t added = 0;
  ZPTLine* tail = last;
  while (tail->next && tail->next->count > 0) {
    tail = tail->next;
    added++;
  }
  if (ZPTLine* cut = tail->next) {
    cut->prev = nullptr;
    zpTLClearGalleyLines(cut);
  }
  tail->next = nullptr;
  zpTLLink(tail, rest);
  // The paragraph gets its own indent, alignment and line ends back, also when the layout failed
  // (its error is the one given back).
  int failure = laid ? 0 : dvkErrorCodeOr(DVK_ERR_NOT_IN_VERSION);
  std::string why = laid ? "" : dvkErrorGetMessage();
  int rc = zpTLSetParaRealAttr(first, "TextIndent", indent);
  if (!rc) rc = zpTLSetParaAlign(first, own);
  ZPTLine* end = tail;
  if (!rc && !hadParaEnd && end->count > 0 && isControlAt(end, end->count - 1, ZPTL_PARA_MARK)) {
    rc = zpTLRemoveCharAt(end, end->count - 1);
    if (!rc && hadLineBreak) rc = zpTLSetEndMark(end, ZPTL_LINE_BREAK);
    if (!rc && !hadLineBreak && !zpTLEndsWithSoftHyphen(end) && end->count > 0 &&
        zpTLGetUnichar(end, end->count - 1) != 0x20)
      rc = zpTLAppendChar(end, ZPTL_BLANK);
  }
  if (!rc && beforeMarked && !beforeHadBreak && isControlAt(before, before->count - 1, ZPTL_LINE_BREAK))
    rc = zpTLRemoveCharAt(before, before->count - 1);
  if (!rc && softHyphen) rc = zpTLMarkLastHyphenSoft(end);
  if (failure) {
    DVKERR(failure, "%s", why.c_str());
    return -1;
  }
  return rc ? fail() : added;
}

// ---- Steps -------------------------------------------------------------------------------------------

int zpTLSplitAtParaMarks(ZPTLine* line) {
  if (!line) return 0;
  int32_t at = -1;
  for (int32_t i = 0; i + 1 < line->count && at < 0; i++)
    if (isMarkOrBreakAt(line, i)) at = i;
  if (at < 0) return 0;
  ZPDoc* doc = docOf(line);
  int32_t editIndex = 0;
  ZPVisual* editChar = zpDocGetEditChar(doc, &editIndex);
  // A tail that ends a line of its own (a page's line broken where its producer broke it), or the
  // rest of a line a break was typed into, gets a line of its own: put in front of the next line,
  // it would push every line after it down by one, into the next paragraphs, or leave the layout
  // no break where the line ended, and the paragraph would take other breaks to its end.
  ZPTLine* after = line->next;
  if (!after || (after->count > 0 && (isMarkOrBreakAt(line, line->count - 1) || line->typedInto))) {
    if (int rc = zpTLInsertLineAfter(line)) return rc;
  }
  ZPTLine* next = line->next;
  // The rest of a line typed into is text as it was.
  if (line->typedInto && next->count == 0) next->typedInto = 1;
  // The characters keep their visuals and their order in the display list: only the line that
  // holds them changes, so the move is the cut and paste of the text without its copies.
  if (int rc = zpTLMoveCharPtrs(line, at + 1, next, 0)) return rc;
  zpDocSetEditChar(doc, editChar, editIndex);
  zpTLSetChanged(line);
  zpTLSetChanged(next);
  line->needsRepaint = next->needsRepaint = 1;
  return 0;
}

int zpTLDeriveParaStyles(ZPTLine* first) {
  for (ZPTLine* l = first; l; l = l->next)
    if (int rc = zpTLSplitAtParaMarks(l)) return rc;
  ZPDict* previous = nullptr;
  for (ZPTLine* l = first; l; l = l->next) {
    if (!endsParagraph(l)) continue;
    ZPVisual* markVisual = nullptr;
    ZPDict* dict = zpTLGetParaAttribs(l, &markVisual);
    ZPText* mark = zpVisualAsText(markVisual);
    if (dict && mark && dict == previous) {
      ZPDict* child = zpStyleDeriveChild(dict);
      if (!child) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      mark->paraStyle = child;
      dict = child;
    }
    previous = dict;
  }
  return 0;
}

int zpTLUpdateOverset(ZPTLine* first) {
  first = zpTLGetFirstLine(first);
  // Each box's own judgement comes before this pass changes any line.
  struct BoxState {
    ZPTextGalley* box;
    bool overset;
  };
  std::vector<BoxState> boxes;
  forChainBoxes(first, [&](ZPTextGalley* box) { boxes.push_back({box, zpGalleyIsOverset(box) != 0}); });
  for (BoxState& b : boxes) setOversetFlag(b.box, false);
  for (BoxState& b : boxes) {
    forBoxLinesFrom(b.box->firstLine, [&](ZPTLine* l) {
      if (l->count == 0) return;
      int32_t state = 0;
      float spare = 0;
      bool outside = zpTLCheckBottomFit(l, &state, &spare) != 0;
      zpTLSetClipped(l, outside ? 1 : 0);
      if (outside && hasInk(l)) b.overset = true;
    });
    setOversetFlag(b.box, b.overset);
  }
  return 1;
}

void zpGalleyPlaceVertically(ZPTextGalley* galley) {
  if (galley) zpGalleyAlignVertically(galley, chainVAlign(galley->firstLine));
}

int zpTLVerticalAlign(ZPTLine* first) {
  ZPTextGalley* placed = nullptr;
  int64_t guard = int64_t{1} << 22;  // a chain from a file cannot loop the walk
  for (ZPTLine* line = first; line && guard-- > 0; line = line->next) {
    if (!line->galley || line->galley == placed) continue;
    placed = line->galley;
    zpGalleyPlaceVertically(placed);
  }
  return 0;
}

void zpGalleyAlignVertically(ZPTextGalley* galley, int code) {
  if (!galley || code == 0 || code == 'F' || code == 'T') return;
  ZPTLine* firstText = nullptr;
  ZPTLine* lastText = nullptr;
  forBoxLinesFrom(galley->firstLine, [&](ZPTLine* l) {
    if (l->count == 0) return;
    if (!firstText) firstText = l;
    lastText = l;
  });
  if (!firstText) return;
  ZPRect text = firstText->box;
  for (ZPTLine* l = firstText; l; l = l->next) {
    ZPRect r;
    zpTLGetLineRect(l, &r);
    dvkRectUnion(&text, &text, &r);
    if (l == lastText) break;
  }
  dvkRectNormalise(&text);
  ZPRect bounds = boxBounds(galley);
  if (std::fabs(text.top - bounds.top) > 1) zpTLShiftLines(galley->firstLine, bounds.top - text.top);
  float textHeight = text.top - text.bottom;
  float free = (bounds.top - bounds.bottom) - textHeight;
  if (free <= 0) return;
  zpTLShiftLines(galley->firstLine, code == 'M' ? -free / 2 : -free);
}

void zpTLShiftLines(ZPTLine* line, float dy) {
  forBoxLinesFrom(line, [&](ZPTLine* l) {
    zpTLShiftLine(l, 0, dy);
    // The measured geometry moves with the characters.
    dvkQuadOffset(&l->quad, 0, dy);
    for (ZPRect* r : {&l->box, &l->fullBox}) {
      r->top += dy;
      r->bottom += dy;
    }
    zpTLSetChanged(l);
    l->needsRepaint = 1;
  });
}

void zpTLMarkNextMisfit(ZPTLine* line) {
  if (!line) return;
  for (ZPTLine* l = line; l; l = l->next) {
    if (l->count > 0) l->size = largestSize(l);
    l->onceMark = 0;
  }
  ZPTLine* a = line->prev && line->prev->galley == line->galley ? line->prev : line;
  for (ZPTLine* b = a->next; b && b->galley == a->galley; a = b, b = b->next) {
    if (b->count == 0) continue;
    if (std::fabs(zpTLGetBaselineMisfit(a, b)) >= 0.1f) {
      zpTLSetChanged(b);
      return;
    }
  }
}

float zpTLGetBaselineMisfit(ZPTLine* a, ZPTLine* b) {
  if (!a || !b) return 0;
  for (ZPTLine* l : {a, b})
    if (l->count > 1 && isMarkOrBreakAt(l, 0)) return 0;
  ZPPoint start = b->start;
  double angle = dvkQuadAngle(&a->quad);
  if (angle != 0) zpPointRotate(&start, -angle, a->start.x, a->start.y);
  float misfit = a->baseline - start.y - zpTLGetLineHeight(b);
  if (endsParagraph(a)) misfit -= zpTLGetSpaceAfter(a);
  return misfit;
}

float zpTLGetLineHeight(ZPTLine* line) {
  if (!line) return 0;
  int32_t fixed = 0;
  float leading = zpTLGetLineLeading(line, &fixed);
  return fixed ? leading : std::fmax(leading, line->size);
}

void zpTLSaveGalleyQuads(ZPTLine* first) {
  forChainBoxes(zpTLGetFirstLine(first), [](ZPTextGalley* box) { box->savedQuad = box->group.header.quad; });
}

int zpGalleyIsVertical(ZPTextGalley* galley) {
  int vertical = 0;
  bool found = false;
  if (galley)
    forBoxLinesFrom(galley->firstLine, [&](ZPTLine* l) {
      if (found || l->count == 0) return;
      found = true;
      ZPText* t = zpVisualAsText(l->chars[0]);
      vertical = t && zpFontGetWMode(t->font) == 1;
    });
  return vertical;
}

void zpTLMoveCharsToPages(ZPTLine* first) {
  first = zpTLGetFirstLine(first);
  bool onePage = true;
  for (ZPTLine* l = first; l && onePage; l = l->next) onePage = l->page == first->page;
  if (!onePage) zpTLAdoptChars(first);
}

int zpPageReflowGalleys(ZPPage* page) {
  int result = 0;
  for (ZPTextGalley* box = zpPageGetGalleyList(page); box; box = box->nextGalley) {
    // A removed box (its text turned into outlines, or deleted and kept for undo) lays nothing out.
    if (box->removed) continue;
    ZPTLine* marked = nullptr;
    forBoxLinesFrom(box->firstLine, [&](ZPTLine* l) {
      for (int32_t i = 0; !marked && i + 1 < l->count; i++)
        if (isMarkOrBreakAt(l, i)) marked = l;
    });
    if (!marked) continue;
    int rc = zpTLReflow(marked, 0, nullptr);
    if (rc && !result) result = rc;
  }
  return result;
}

int zpAlignIsJustified(int code) { return code == 'A' || code == 'F' || code == 'f' ? 1 : 0; }

void zpDocSetHyphenation(ZPDoc* doc, int on) {
  if (!doc) return;
  on = on ? 1 : 0;
  if (zpDocGetHyphenation(doc) == on) return;
  zpDocText(doc)->hyphenation = on;
  forLoadedPages(doc, [](ZPPage* page) {
    forGalleys(page, [](ZPTextGalley* galley) {
      for (ZPTLine* line = galley->firstLine; line && line->galley == galley; line = line->next) zpTLSetChanged(line);
    });
  });
}

ZPPage* zpDocFindPageOfGalley(ZPDoc* doc, ZPTextGalley* galley) {
  if (!galley) return nullptr;
  ZPPage* found = nullptr;
  forLoadedPages(doc, [&](ZPPage* page) {
    if (found) return;
    forGalleys(page, [&](ZPTextGalley* g) {
      if (g == galley) found = page;
    });
  });
  return found;
}

