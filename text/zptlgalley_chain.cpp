#include "text/zptlgalley_chain.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "content/zppagecontent.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "document/zpdocundo.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "text/zppagetext.h"
#include "text/zptlchars.h"
#include "text/zptlselect.h"
#include "fonts/zpfont.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/quad.h"
#include "text/zptext.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptline.h"
#include "text/zptline_caret.h"
#include "text/zptlreflow.h"
#include "text/zpdoclayout.h"

namespace {

// Chains and boxes come from files: every walk is bounded.
constexpr int64_t kLineGuard = 1 << 22;
constexpr float kTolerance = 0.0005f;

ZPVisual* header(ZPTextGalley* g) { return &g->group.header; }

ZPDoc* docOf(ZPTLine* line) { return line ? zpPageGetDoc(zpTLGetPage(line)) : nullptr; }

// The box's own lines, in order.
std::vector<ZPTLine*> boxLines(ZPTextGalley* box) {
  std::vector<ZPTLine*> lines;
  int64_t guard = kLineGuard;
  for (ZPTLine* l = box ? box->firstLine : nullptr; l && l->galley == box && guard-- > 0; l = l->next)
    lines.push_back(l);
  return lines;
}

// The boxes of the line's chain in chain order, each once.
std::vector<ZPTextGalley*> chainBoxes(ZPTLine* line) {
  std::vector<ZPTextGalley*> boxes;
  int64_t guard = kLineGuard;
  for (ZPTLine* l = zpTLGetFirstLine(line); l && guard-- > 0; l = l->next)
    if (l->galley && (boxes.empty() || boxes.back() != l->galley) &&
        std::find(boxes.begin(), boxes.end(), l->galley) == boxes.end())
      boxes.push_back(l->galley);
  return boxes;
}

// A character that is neither a control mark nor a tab.
bool isTextChar(ZPTLine* line, int32_t i) { return !zpTLIsControlChar(line, i); }

bool lineHasText(ZPTLine* line) {
  for (int32_t i = 0; line && i < line->count; i++)
    if (isTextChar(line, i)) return true;
  return false;
}

// Closes the line's paragraph with a mark unless it already ends one.
int closeParagraph(ZPTLine* line) {
  if (!line || line->count == 0 || zpTLEndsWithParaMark(line)) return 0;
  return zpTLSetEndMark(line, ZPTL_PARA_MARK);
}

bool inGalleyList(ZPPage* page, ZPTextGalley* box) {
  int64_t guard = kLineGuard;
  for (ZPTextGalley* g = page ? page->galleys : nullptr; g && guard-- > 0; g = g->nextGalley)
    if (g == box) return true;
  return false;
}

// Moves the line's characters from the group they stand in on page into another box's group.
void adoptChars(ZPPage* page, ZPTextGalley* to, ZPTLine* line) {
  for (int32_t i = 0; i < line->count; i++) {
    ZPVisual* c = line->chars[i];
    if (!c || zpVisualIsInside(c, header(to))) continue;
    zpPageUnlinkVisual(page, c);
    zpVisualSetNext(c, nullptr);
    zpVisualSetPrev(c, nullptr);
    zpGroupAppendChild(header(to), c);
  }
}

// Takes a visual out of the display list; the text boxes it holds leave their chains when
// unlinkChain is set (a box moving in the list keeps its chain, so the list's own galley
// unlinking stays off here).
void unlinkVisual(ZPPage* page, ZPVisual* v, bool unlinkChain) {
  if (!page || !v) return;
  if (unlinkChain) {
    int64_t guard = int64_t(1) << 26;
    for (ZPVisual* x = v; x && guard-- > 0; x = zpVisualWalkNext(x)) {
      if (x != v && !zpVisualIsInside(x, v)) break;
      if (zpGroupIsText(x)) zpGalleyUnlink(reinterpret_cast<ZPTextGalley*>(x));
    }
  }
  const auto saved = zpPageGetGroupUnlink(page);
  zpPageSetGroupUnlink(page, 0);
  zpPageUnlinkVisual(page, v);
  zpPageSetGroupUnlink(page, saved);
}

void unlinkBoxVisual(ZPPage* page, ZPTextGalley* box, bool unlinkChain) { unlinkVisual(page, header(box), unlinkChain); }

void setBounds(ZPTextGalley* box, const ZPRect& r) {
  ZPQuad q;
  dvkRectToQuad(&q, &r);
  zpGalleySetQuad(box, &q);
}

}  // namespace

// ---- Splitting ---------------------------------------------------------------------------------

ZPTextGalley* zpGalleySplitAfterLine(ZPTLine* line) {
  ZPTextGalley* old = line ? line->galley : nullptr;
  ZPPage* page = zpTLGetPage(line);
  if (!old || !page || !line->next || line->next->galley != old) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpGalleySplitAfterLine: no line of the box follows");
    return nullptr;
  }
  ZPDoc* doc = zpPageGetDoc(page);
  if (zpDocNotReflowing(doc))
    if (zpDocUndoSaveSplitGalleys(line, line->next) != 0) return nullptr;
  auto* box = reinterpret_cast<ZPTextGalley*>(zpVisualCreate(page->visPool, ZPVISUAL_TEXT_GALLEY, nullptr));
  if (!box) return nullptr;
  box->group.kind = ZPGROUP_TEXT;
  box->group.matrix = old->group.matrix;
  box->vAlign = old->vAlign;
  box->rotation = old->rotation;
  box->unrotateDepth = old->unrotateDepth;
  box->textScale = old->textScale;
  box->leadingFactor = old->leadingFactor;
  box->galleyId = static_cast<uint32_t>(zpDocNewGalleyId(doc));
  box->firstLine = line->next;
  // The new box stands right after the old one, in the display list and in the page's list.
  zpPageInsertVisualAfter(page, header(old), header(box));
  box->nextGalley = old->nextGalley;
  old->nextGalley = box;
  std::vector<ZPTLine*> moved;
  int64_t guard = kLineGuard;
  for (ZPTLine* l = line->next; l && l->galley == old && guard-- > 0; l = l->next) moved.push_back(l);
  for (ZPTLine* l : moved) {
    l->galley = box;
    adoptChars(page, box, l);
    zpTLSetChanged(l);
  }
  const ZPRect bounds = header(old)->bbox;
  const float cut = zpTLGetLineBox(line)->bottom;
  ZPRect upper = bounds, lower = bounds;
  upper.bottom = cut;
  lower.top = cut;
  setBounds(old, upper);
  setBounds(box, lower);
  if (zpGalleyRestoreOverset(box) != 0) return nullptr;
  zpPageSetEdited(page);
  return box;
}

int zpTLGalleySplitParas(ZPTLine* line) {
  if (!line) return 0;
  if (int rc = zpTLGalleyUnrotate(line)) return rc;
  int rc = 0;
  // Each split makes the rest of the box a box of its own, which the walk reaches next.
  int64_t guard = kLineGuard;
  for (ZPTLine* l = zpTLGetFirstLine(line); l && !rc && guard-- > 0; l = l->next) {
    ZPTLine* next = l->next;
    if (!next || next->galley != l->galley || !l->galley) continue;
    if (!zpTLEndsWithParaMark(l) || !lineHasText(next)) continue;
    // Two one-character paragraphs opening a box (empty paragraphs) stay together.
    if (l == l->galley->firstLine && l->count == 1 && next->count == 1) continue;
    if (!zpGalleySplitAfterLine(l)) rc = dvkErrorCodeOr(DVK_ERR_INTERNAL);
  }
  const int back = zpTLGalleyRerotate(line);
  return rc ? rc : back;
}

int zpTLSplitBlocks(ZPTLine* line) {
  if (!line) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLSplitBlocks: no text block");
    return DVK_ERR_INVALID_ARG;
  }
  return zpTLGalleySplitParas(line);
}

// ---- Joining -----------------------------------------------------------------------------------

int zpGalleyCanJoin(ZPTextGalley* a, ZPTextGalley* b) {
  if (!a || !b || a == b || zpGalleyGetPage(a) != zpGalleyGetPage(b) || !zpGalleyGetPage(a)) return 0;
  ZPTLine* above = zpGroupGetLastLine(a);
  if (!above) return 0;
  for (ZPTLine* l : boxLines(b)) {
    if (l->count == 0) continue;
    if (!(l->baseline < above->baseline - kTolerance)) return 0;
    above = l;
  }
  return 1;
}

int zpGalleyMergeNext(ZPTLine* line) {
  ZPTextGalley* a = line ? line->galley : nullptr;
  ZPTLine* end = zpGroupGetEndLine(a);
  ZPTLine* nextFirst = end ? end->next : nullptr;
  ZPTextGalley* b = nextFirst ? nextFirst->galley : nullptr;
  if (!a || !b || b == a) return 0;
  ZPPage* page = zpGalleyGetPage(a);
  ZPDoc* doc = zpPageGetDoc(page);
  if (zpDocNotReflowing(doc))
    if (int rc = zpDocUndoSaveJoinGalleys(end)) return rc;
  ZPRect bounds;
  dvkRectUnion(&bounds, &header(a)->bbox, &header(b)->bbox);
  setBounds(a, bounds);
  const int reflowing = zpDocSetReflowing(doc, 1);
  for (ZPTLine* l : boxLines(b)) {
    l->galley = a;
    adoptChars(page, a, l);
    zpTLSetChanged(l);
  }
  zpDocSetReflowing(doc, reflowing);
  // The merged box leaves upright space without turning: its characters are the first box's now,
  // and turn back with it.
  b->unrotateDepth = 0;
  b->rotation = 0;
  b->firstLine = nullptr;
  b->removed = 1;
  unlinkBoxVisual(page, b, false);
  zpPageSetEdited(page);
  return 0;
}

int zpTLGalleyJoin(ZPTLine* line) {
  std::vector<ZPTextGalley*> boxes = chainBoxes(line);
  if (boxes.empty()) return 0;
  int32_t failed = 0;
  ZPTextGalley* current = boxes[0];
  for (size_t i = 1; i < boxes.size(); i++) {
    if (zpGalleyCanJoin(current, boxes[i])) {
      if (int rc = zpGalleyMergeNext(zpGroupGetEndLine(current))) return rc;
    } else {
      failed++;
      current = boxes[i];
    }
  }
  if (failed > 0) {
    DVKERR(ZPTL_ERR_JOIN, "Failed to join %d Galley/s", failed);
    return ZPTL_ERR_JOIN;
  }
  dvkErrorClear();
  return 0;
}

// ---- Unlinking and linking ---------------------------------------------------------------------

namespace {

// Cuts the box out of its chain (see zpGalleyUnlinkFromChain); remaining gets the first line of
// the remaining chain. 0 or the failed step's code.
int unlinkFromChain(ZPTextGalley* galley, ZPTLine** remainingOut) {
  *remainingOut = nullptr;
  if (!galley || galley->removed || !galley->firstLine) return 0;
  ZPTLine* first = galley->firstLine;
  ZPTLine* end = zpGroupGetEndLine(galley);
  ZPDoc* doc = docOf(first);
  const bool undo = zpDocNotReflowing(doc);
  // The marks that close paragraphs below are not recorded on their own: undo puts the chain's
  // lines, links and characters back from this snapshot. It is taken even for boxes that an
  // earlier step snapshotted: the box takes lines and text of its chain with it (text that flowed
  // back into it from a later box), and the layout after a link reuses the lines left behind.
  if (undo)
    if (int rc = zpDocUndoSaveChainSnapShotsInGroup(first)) return rc;
  if (first->count == 0)
    if (int rc = zpTLAddParaMark(first)) return rc;
  ZPTLine* before = first->prev;
  ZPTLine* after = end->next;
  ZPTLine* remaining = nullptr;
  if (before) {
    ZPTextGalley* prevBox = before->galley;
    if (undo) {
      if (int rc = zpDocUndoSaveGalleyLink(before, first)) return rc;
      if (after)
        if (int rc = zpDocUndoSaveGalleyLink(end, after)) return rc;
    }
    if (int rc = closeParagraph(prevBox ? zpGroupGetLastLine(prevBox) : before)) return rc;
    // The box's own last paragraph ran on into the next box, where its mark stays: standing alone,
    // the box closes it, so that no story ends without a paragraph mark.
    if (after)
      if (int rc = closeParagraph(zpGroupGetLastLine(galley))) return rc;
    before->next = after;
    if (after) after->prev = before;
    remaining = zpTLGetFirstLine(before);
  } else if (after) {
    if (undo)
      if (int rc = zpDocUndoSaveGalleyLink(end, after)) return rc;
    if (int rc = closeParagraph(zpGroupGetLastLine(galley))) return rc;
    after->prev = nullptr;
    remaining = after;
  }
  first->prev = nullptr;
  end->next = nullptr;
  // What the remaining boxes show changed: the view repaints their areas.
  for (ZPTextGalley* box : chainBoxes(remaining))
    for (ZPTLine* l : boxLines(box)) zpTLSetChanged(l);
  zpTLHideInvisibles(first);
  if (ZPPage* page = zpTLGetPage(first)) zpPageSetEdited(page);
  *remainingOut = remaining;
  return 0;
}

}  // namespace

ZPTLine* zpGalleyUnlinkFromChain(ZPTextGalley* galley) {
  ZPTLine* remaining = nullptr;
  return unlinkFromChain(galley, &remaining) ? nullptr : remaining;
}

int zpGalleyUnlink(ZPTextGalley* galley) {
  if (!galley || !galley->firstLine) return 0;
  // A box standing alone has no flow to leave: the display list passes every text box it removes
  // through here, chained or not.
  ZPTLine* end = zpGroupGetEndLine(galley);
  if (!galley->firstLine->prev && !(end && end->next)) return 0;
  ZPTLine* remaining = nullptr;
  if (int rc = unlinkFromChain(galley, &remaining)) return rc;
  // What remains of the flow is redrawn by the caller.
  if (ZPRect* area = zpGetGalleyUnlinkArea())
    for (ZPTextGalley* box : chainBoxes(remaining)) {
      ZPRect bounds{};
      zpGroupGetBBox(box, &bounds);
      dvkRectUnionNonEmpty(area, area, &bounds);
    }
  return 0;
}

int zpTLGalleyUnlinkAll(ZPTLine* line) {
  for (ZPTextGalley* box : chainBoxes(line)) {
    dvkErrorClear();
    if (!zpGalleyUnlinkFromChain(box) && dvkErrorGetCode() != 0) return dvkErrorGetCode();
  }
  return 0;
}

ZPTLine* zpTLGalleyAppend(ZPTLine* line, ZPTextGalley* box) {
  ZPTLine* first = zpTLGetFirstLine(line);
  if (!first || !box || zpTLChainHasGalley(first, box)) return nullptr;
  ZPTextGalley* head = first->galley ? first->galley : line->galley;
  ZPTLine* chain = zpGalleyLinkTo(head, box);
  if (!chain) return nullptr;
  if (zpTLReflow(chain, 0, nullptr) != 0) return nullptr;
  zpTLCommitChain(chain);
  return zpTLGetFirstLine(chain);
}

namespace {

// The page's text lines are what its display list now shows: the next begin-edit keeps them rather
// than building them again from the list (which would lose the links between boxes).
void linesCurrent(ZPPage* page) {
  if (page) zpPageSetTLinesBuildCount(page, page->editCount);
}

// The layer a box lies on: its group's, else that of its first character on a layer.
ZPDict* boxLayer(ZPTextGalley* box) {
  if (ZPDict* layer = header(box)->ocMembership) return layer;
  for (ZPTLine* l : boxLines(box))
    for (int32_t i = 0; i < l->count; i++)
      if (l->chars[i] && l->chars[i]->ocMembership) return l->chars[i]->ocMembership;
  return nullptr;
}

// Records that the box heads its own chain, for undo: undo then leaves its first line leading
// back to nothing, not to the line of the chain it was linked after. 0 or the record's error.
int saveBoxHeadForUndo(ZPTextGalley* box) {
  if (!box || !box->firstLine || box->firstLine->prev || !zpDocNotReflowing(docOf(box->firstLine))) return 0;
  return zpDocUndoSaveGalleyLink(nullptr, box->firstLine);
}

// Records the chain's end as it stands, for undo: linking records the new link itself, which undo
// would make again; this older record then cuts the chain after its last text once more. 0 or the
// record's error.
int saveChainEndForUndo(ZPTLine* first, ZPTextGalley* box) {
  if (!first || !zpDocNotReflowing(docOf(first))) return 0;
  ZPTLine* tail = first;
  int64_t guard = kLineGuard;
  while (tail->next && guard-- > 0) tail = tail->next;
  if (int rc = zpDocUndoSaveGalleyLink(tail, nullptr)) return rc;
  return saveBoxHeadForUndo(box);
}

}  // namespace

ZPTLine* zpTLLinkAtPoint(ZPTLine* line, ZPPage* page, float x, float y, int32_t* code) {
  if (code) *code = 0;
  if (!page) return nullptr;
  const ZPPoint point{x, y};
  ZPTextGalley* hit = nullptr;
  int64_t guard = kLineGuard;
  for (ZPTextGalley* g = page->galleys; g && !hit && guard-- > 0; g = g->nextGalley)
    if (zpGalleyHasLines(g) && !g->removed && !zpGalleyIsLocked(g) && dvkQuadContainsPoint(&header(g)->quad, &point))
      hit = g;
  if (!hit) return nullptr;
  if (!line) {
    zpPageSetEdited(page);
    return hit->firstLine;
  }
  ZPTLine* first = zpTLGetFirstLine(line);
  ZPTextGalley* head = first && first->galley ? first->galley : line->galley;
  const bool inChain = zpTLChainHasGalley(line, hit) != 0;
  // Text flowing between layers would show or hide with either: the user moves the blocks first.
  if (!inChain && head && boxLayer(head) != boxLayer(hit)) {
    DVKERR(ZPTL_ERR_LINK_LAYER, "Text blocks on different layers cannot be linked");
    if (code) *code = ZPTL_ERR_LINK_LAYER;
    return nullptr;
  }
  zpPageSetEdited(page);
  dvkErrorClear();
  if (!inChain)
    if (int rc = saveChainEndForUndo(first, hit)) {
      if (code) *code = rc;
      return nullptr;
    }
  ZPTLine* chain = inChain ? zpGalleyUnlinkFromChain(hit) : zpTLGalleyAppend(line, hit);
  if (!chain && code) *code = dvkErrorGetCode();
  if (inChain) linesCurrent(page);
  return chain;
}

ZPTLine* zpTLLinkGroups(ZPVisual* first, ZPVisual* second) {
  if (!first || !second || !zpGroupIsText(first) || !zpGroupIsText(second)) return nullptr;
  auto* a = reinterpret_cast<ZPTextGalley*>(first);
  auto* b = reinterpret_cast<ZPTextGalley*>(second);
  if (!a->firstLine || !b->firstLine) return nullptr;
  ZPTLine* chain = zpTLGetFirstLine(a->firstLine);
  if (a == b || zpTLChainHasGalley(chain, b)) return chain;
  ZPPage* pageA = zpGalleyGetPage(a);
  ZPPage* pageB = zpGalleyGetPage(b);
  if (!pageA || !pageB || zpPageGetDoc(pageA) != zpPageGetDoc(pageB)) {
    DVKERR(DVK_ERR_INVALID_ARG, "Cannot link text boxes of different documents");
    return nullptr;
  }
  // Undo cuts the new link again, as after a link at a point.
  if (saveChainEndForUndo(chain, b) != 0) return nullptr;
  return zpTLGalleyAppend(chain, b);
}

void zpTLChainKeepLines(ZPTLine* line) {
  for (ZPTextGalley* box : chainBoxes(line)) linesCurrent(zpGalleyGetPage(box));
}

int32_t zpTLChainTouchPages(ZPTLine* line) {
  std::vector<ZPPage*> pages;
  for (ZPTextGalley* box : chainBoxes(line)) {
    ZPPage* page = zpGalleyGetPage(box);
    if (!page || std::find(pages.begin(), pages.end(), page) != pages.end()) continue;
    zpPageSetEdited(page);
    linesCurrent(page);
    pages.push_back(page);
  }
  return static_cast<int32_t>(pages.size());
}

// ---- Overflow ----------------------------------------------------------------------------------

int zpGalleyFlowOverset(ZPTextGalley* galley) {
  std::vector<ZPTLine*> lines = boxLines(galley);
  if (lines.empty() || !lines.back()->next) return 0;
  ZPTLine* from = nullptr;
  for (ZPTLine* l : lines)
    if (l->count > 0 && zpTLIsAllClipped(l)) {
      from = l;
      break;
    }
  if (!from) return 0;
  ZPTLine* last = lines.back();
  ZPDoc* doc = docOf(from);
  if (zpDocNotReflowing(doc))
    if (int rc = zpDocUndoSaveGalleyLink(last, last->next)) return rc;
  const int reflowing = zpDocSetReflowing(doc, 1);
  ZPTLine* target = last->next;
  int rc = zpGalleyPushText(from, last);
  // The moved characters leave this box's group for the next box's, on its page and in its pool.
  ZPPage* page = zpGalleyGetPage(galley);
  if (!rc && target->galley) {
    zpTLSetClipped(target, 0);
    adoptChars(page, target->galley, target);
    if (zpTLGetPage(target) != page) zpTLAdoptChars(target);
  }
  if (!rc) rc = zpGalleyDropLines(from, last);
  zpDocSetReflowing(doc, reflowing);
  if (rc) return rc;
  zpTLShowInvisibles(galley->firstLine);
  return 0;
}

int zpTLFlowOverset(ZPTLine* line, int32_t* count) {
  if (count) *count = 0;
  for (ZPTextGalley* box : chainBoxes(line)) {
    if (zpGalleyIsLastBox(box) || !zpGalleyIsOverset(box)) continue;
    if (int rc = zpGalleyFlowOverset(box)) return rc;
    if (count) (*count)++;
  }
  return 0;
}

// ---- Deleting text -----------------------------------------------------------------------------

namespace {

// Reading order after turning both by minus the first one's angle: two visuals that overlap
// vertically by more than half of the smaller compare by their bottoms (top first), else by their
// left edges; positions equal within the tolerance compare equal.
bool readsBefore(const ZPRect& a, const ZPRect& b) {
  const float overlap = std::min(a.top, b.top) - std::max(a.bottom, b.bottom);
  const float smaller = std::min(a.top - a.bottom, b.top - b.bottom);
  if (overlap > 0.5f * smaller) return std::fabs(a.bottom - b.bottom) > kTolerance && a.bottom > b.bottom;
  return std::fabs(a.left - b.left) > kTolerance && a.left < b.left;
}

// This order is not transitive for every set of boxes (a page can hold any shapes), and the
// standard sorts may then read outside their range: a bottom-up merge sort with checked merges
// keeps every read inside the list whatever the comparisons say.
void sortReadingOrder(std::vector<ZPVisual*>& visuals) {
  const double angle = dvkQuadAngle(&visuals[0]->quad);
  const double r = -angle * M_PI / 180.0, c = std::cos(r), s = std::sin(r);
  struct Item {
    ZPRect rect;
    ZPVisual* visual;
  };
  std::vector<Item> items, merged(visuals.size());
  for (ZPVisual* v : visuals) {
    ZPQuad q = v->quad;
    if (std::fabs(angle) > kTolerance)
      for (ZPPoint& p : q.pt) p = ZPPoint{static_cast<float>(p.x * c - p.y * s), static_cast<float>(p.x * s + p.y * c)};
    ZPRect rect;
    dvkQuadBounds(&rect, &q);
    items.push_back({rect, v});
  }
  auto before = [](const Item& a, const Item& b) { return readsBefore(a.rect, b.rect); };
  for (size_t width = 1; width < items.size(); width *= 2) {
    for (size_t lo = 0; lo < items.size(); lo += 2 * width) {
      const size_t mid = std::min(lo + width, items.size()), hi = std::min(lo + 2 * width, items.size());
      std::merge(items.begin() + lo, items.begin() + mid, items.begin() + mid, items.begin() + hi, merged.begin() + lo,
                 before);
    }
    items.swap(merged);
  }
  for (size_t i = 0; i < items.size(); i++) visuals[i] = items[i].visual;
}

int32_t charCode(ZPVisual* v) {
  ZPText* t = zpVisualAsText(v);
  return t && t->chars && t->chars->count > 0 ? t->chars->chars[0].code : -1;
}

// A tab joining the deleted run keeps no tab-stop dict, nor a blank marker before its code.
void plainTab(ZPText* t) {
  if (!t || !t->chars || t->chars->count <= 1 || t->chars->chars[0].code != ZPTEXT_BLANK) return;
  for (uint64_t i = 1; i < t->chars->count; i++) t->chars->chars[i - 1] = t->chars->chars[i];
  t->chars->count--;
}

// Inside the rectangle, or overlapping it by more than half of its own area.
bool coveredBy(const ZPRect& b, const ZPRect& rect) {
  if (b.top <= rect.top && b.bottom >= rect.bottom && b.left >= rect.left && b.right <= rect.right) return true;
  ZPRect overlap;
  return dvkRectIntersect(&overlap, &b, &rect) && dvkRectArea(&overlap) > 0.5f * dvkRectArea(&b);
}

}  // namespace

int zpGalleyDropEmptyText(ZPTextGalley* galley) {
  if (!galley || zpGalleyCountTextChars(galley) == 0) return 0;
  ZPTLine* firstText = nullptr;
  for (ZPTLine* l : boxLines(galley)) {
    if (lineHasText(l)) {
      firstText = l;
      break;
    }
    while (l->count > 0)
      if (int rc = zpTLDropChar(l, l->count - 1)) return rc;
  }
  if (!firstText) return 0;
  zpTLMeasureLine(firstText);
  ZPRect bounds = header(galley)->bbox;
  if (firstText->box.top < bounds.top) {
    bounds.top = firstText->box.top;
    setBounds(galley, bounds);
  }
  return 0;
}

int zpPageDeleteVisuals(ZPVisual** list, int32_t count, ZPPage* page, ZPVisual** first, ZPVisual** last) {
  if (first) *first = nullptr;
  if (last) *last = nullptr;
  if (!page || !list || count <= 0) return 0;
  // Only visuals of this page's display list are taken: the list comes from the caller.
  std::unordered_set<ZPVisual*> onPage;
  int status = 0;
  int64_t guard = int64_t(1) << 26;
  for (ZPVisual* v = zpPageGetVisList(page, &status); v && guard-- > 0; v = zpVisualWalkNext(v)) onPage.insert(v);
  if (status) return status;
  std::vector<ZPVisual*> order;
  std::unordered_set<ZPVisual*> seen;
  for (int32_t i = 0; i < count; i++)
    if (list[i] && onPage.count(list[i]) && seen.insert(list[i]).second) order.push_back(list[i]);
  if (order.empty()) return 0;
  sortReadingOrder(order);

  std::vector<ZPVisual*> deleted;
  std::vector<ZPTextGalley*> touched;
  auto touch = [&](ZPTextGalley* g) {
    if (g && std::find(touched.begin(), touched.end(), g) == touched.end()) touched.push_back(g);
  };
  for (ZPVisual* v : order) {
    int32_t index = 0;
    ZPTLine* line = zpVisualGetType(v) == ZPVISUAL_TEXT ? zpPageFindCharLineAny(page, v, &index) : nullptr;
    if (line) {
      touch(line->galley);
      const int32_t code = charCode(v);
      if (zpTLIsControlChar(line, index) && (code == ZPTL_PARA_MARK || code == ZPTL_LINE_BREAK)) continue;
      if (int rc = zpTLRemoveCharAt(line, index)) return rc;
      zpTLSetChanged(line);
    } else {
      unlinkVisual(page, v, true);
    }
    zpVisualSetNext(v, nullptr);
    zpVisualSetPrev(v, nullptr);
    zpPageSetEdited(page);
    deleted.push_back(v);
  }
  // The deleted visuals form one run at the end of the list, for the caller's undo record.
  for (ZPVisual* v : deleted) {
    if (ZPText* t = zpVisualAsText(v); t && zpTextIsTabChar(v)) {
      t->textAttribs = nullptr;
      plainTab(t);
    }
    zpPageAddVisual(page, v);
  }
  if (!deleted.empty()) {
    if (first) *first = deleted.front();
    if (last) *last = zpPageGetLastVisual(page);
  }
  for (ZPTextGalley* g : touched) {
    if (g->removed) continue;
    if (zpGalleyCountTextChars(g) > 0) {
      if (int rc = zpGalleyDropEmptyText(g)) return rc;
    } else {
      // Out of its flow first: a removed box is left where it stands.
      unlinkBoxVisual(page, g, true);
      if (int rc = zpGalleyNoteRemoved(g)) return rc;
    }
  }
  return 0;
}

namespace {
// The selected characters by page, pages in the order the selection meets them.
using PageChars = std::vector<std::pair<ZPPage*, std::vector<ZPVisual*>>>;
int collectChar(ZPVisual* character, ZPTLine* line, int32_t, void* data) {
  auto& pages = *static_cast<PageChars*>(data);
  ZPPage* page = zpTLGetPage(line);
  auto it = std::find_if(pages.begin(), pages.end(), [&](const auto& p) { return p.first == page; });
  if (it == pages.end()) it = pages.insert(pages.end(), {page, {}});
  it->second.push_back(character);
  return 0;
}
}  // namespace

int zpTLSelectDeleteVisuals(ZPTLSelect* selection, ZPVisual** first, ZPVisual** last) {
  if (first) *first = nullptr;
  if (last) *last = nullptr;
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!selection || !zpTLSelectGetStart(selection, &line, &index)) return 0;
  // A story runs across pages: each page deletes its own characters.
  PageChars pages;
  if (int rc = zpTLSelectEnumChars(selection, collectChar, &pages)) return rc;
  for (auto& [page, chars] : pages) {
    ZPVisual *from = nullptr, *to = nullptr;
    if (int rc = zpPageDeleteVisuals(chars.data(), static_cast<int32_t>(chars.size()), page, &from, &to)) return rc;
    if (from && first && !*first) *first = from;
    if (to && last) *last = to;
  }
  return 0;
}

int zpPageDeleteTextInRect(ZPPage* page, const ZPRect* rect, ZPVisual** first, ZPVisual** last) {
  if (first) *first = nullptr;
  if (last) *last = nullptr;
  if (!page || !rect) return 0;
  std::vector<ZPVisual*> hits;
  int status = 0;
  int64_t guard = int64_t(1) << 26;
  for (ZPVisual* v = zpPageGetVisList(page, &status); v && guard-- > 0; v = zpVisualWalkNext(v)) {
    if (zpVisualGetType(v) != ZPVISUAL_TEXT || v->removed) continue;
    if (coveredBy(v->bbox, *rect)) hits.push_back(v);
  }
  if (status) return status;
  return zpPageDeleteVisuals(hits.data(), static_cast<int32_t>(hits.size()), page, first, last);
}

int zpGalleyDeleteCovered(ZPTextGalley* galley, ZPVisual** first, ZPVisual** last) {
  if (first) *first = nullptr;
  if (last) *last = nullptr;
  ZPPage* page = zpGalleyGetPage(galley);
  if (!page) return 0;
  // The box's own characters are not what covers it: they are left out of the deletion.
  std::vector<ZPVisual*> hits;
  int status = 0;
  const ZPRect rect = header(galley)->bbox;
  int64_t guard = int64_t(1) << 26;
  for (ZPVisual* v = zpPageGetVisList(page, &status); v && guard-- > 0; v = zpVisualWalkNext(v)) {
    if (zpVisualGetType(v) != ZPVISUAL_TEXT || v->removed || zpVisualIsInside(v, header(galley))) continue;
    if (coveredBy(v->bbox, rect)) hits.push_back(v);
  }
  if (status) return status;
  return zpPageDeleteVisuals(hits.data(), static_cast<int32_t>(hits.size()), page, first, last);
}

// ---- Boxes -------------------------------------------------------------------------------------

int zpGalleySetCharLineWidth(ZPTextGalley* galley, float lineWidth, float lineWidthBefore) {
  ZPPage* page = zpGalleyGetPage(galley);
  for (ZPTLine* l : boxLines(galley))
    for (int32_t i = 0; i < l->count; i++)
      if (int rc = zpVisualSetLineWidth(page, l->chars[i], lineWidth, lineWidthBefore)) return rc;
  return 0;
}

int zpGalleySetCharPaint(ZPTextGalley* galley, int renderMode, const ZPColour* colour) {
  ZPPage* page = zpGalleyGetPage(galley);
  bool changed = false;
  for (ZPTLine* l : boxLines(galley))
    for (int32_t i = 0; i < l->count; i++)
      if (ZPText* t = zpVisualAsText(l->chars[i])) {
        if (renderMode != 255)
          t->renderMode = static_cast<uint8_t>((t->renderMode & 0x10) | (renderMode & ZPTEXT_RENDER_MODE_MASK));
        // The colour goes where the mode paints: fill (0, 4), stroke (1, 5) or both (2, 6).
        const int mode = t->renderMode & 3;
        if (colour && (mode == 0 || mode == 2)) t->fillColour = *colour;
        if (colour && (mode == 1 || mode == 2)) t->strokeColour = *colour;
        changed = true;
      }
  if (changed && page) {
    zpFormMarkModified(page, header(galley));
    zpPageSetEdited(page);
  }
  return 0;
}

int zpGalleyNoteRemoved(ZPTextGalley* galley) {
  if (!galley || galley->removed) return 0;
  ZPPage* page = zpGalleyGetPage(galley);
  if (!inGalleyList(page, galley)) return 0;
  if (zpDocNotReflowing(zpPageGetDoc(page)))
    if (int rc = zpDocUndoSaveGalley(ZPTL_UNDO_REMOVED_GALLEY, galley->firstLine, 0, nullptr)) return rc;
  galley->removed = 1;
  return 0;
}

namespace {
// Render flags saved while hidden text shows, per page and text visual. Each turn-off starts the
// page's record afresh and the turn-back consumes it, so no stale entry outlives one showing; only
// visuals still on the page are looked up, so a freed visual is never read.
thread_local std::unordered_map<const ZPPage*, std::unordered_map<const ZPVisual*, uint8_t>> t_savedRender;

template <class Fn>
void forPageText(ZPPage* page, Fn fn) {
  int status = 0;
  int64_t guard = int64_t(1) << 26;
  ZPVisual* v = zpPageGetVisList(page, &status);
  while (v && guard-- > 0) {
    if (zpGroupIsShade(v)) {
      // Shade groups are passed over whole.
      ZPVisual* after = v->next;
      for (ZPVisual* up = v; !after && up; up = zpVisualGetParent(up)) after = up->next;
      v = after;
      continue;
    }
    if (ZPText* t = zpVisualAsText(v)) fn(t);
    v = zpVisualWalkNext(v);
  }
}
}  // namespace

int zpPageToggleHidden(ZPPage* page, int on) {
  if (!page) return 0;
  if (!on) {
    auto& saved = t_savedRender[page];
    saved.clear();
    forPageText(page, [&](ZPText* t) {
      saved[&t->header] = t->renderMode;
      t->renderMode &= 0x10;
    });
  } else {
    auto found = t_savedRender.find(page);
    if (found == t_savedRender.end()) return 0;
    forPageText(page, [&](ZPText* t) {
      // Every mode comes back, not only the invisible one: stroked and clipping text would
      // otherwise stay filled after one showing.
      auto it = found->second.find(&t->header);
      if (it != found->second.end())
        t->renderMode = static_cast<uint8_t>((t->renderMode & 0x10) | (it->second & ZPTEXT_RENDER_MODE_MASK));
    });
    t_savedRender.erase(found);
  }
  return 0;
}

int zpPageMoveGalleyBefore(ZPPage* page, ZPTLine* line, ZPVisual* visual) {
  ZPTextGalley* box = line ? line->galley : nullptr;
  if (!page || !box || visual == header(box)) return 0;
  if (visual && zpVisualIsInside(visual, header(box))) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpPageMoveGalleyBefore: the visual is inside the box");
    return DVK_ERR_INVALID_ARG;
  }
  // A box never goes into another box: before a character of a text box means before that box.
  int64_t guard = kLineGuard;
  for (ZPVisual* up = visual ? zpVisualGetParent(visual) : nullptr; up && guard-- > 0; up = zpVisualGetParent(up))
    if (zpGroupIsText(up)) visual = up;
  unlinkBoxVisual(page, box, false);  // moving in the list keeps the box in its chain
  zpVisualSetNext(header(box), nullptr);
  zpVisualSetPrev(header(box), nullptr);
  ZPVisual* before = visual ? visual->prev : nullptr;
  if (!visual || !before) {
    zpPageAddVisual(page, header(box));
  } else if (zpGroupGetFirstChild(before) == visual) {
    // The first child of its group: the box opens the group's list (its own level, not the
    // depth-first predecessor, which may lie inside a group before it).
    zpGroupSetFirstChild(before, header(box));
    zpVisualLink(header(box), visual);
  } else {
    zpPageInsertVisualAfter(page, before, header(box));
  }
  zpPageSetEdited(page);
  return 0;
}

// ---- Queries and stamps ------------------------------------------------------------------------

int zpTLChainHasVisual(ZPTLine* line, ZPVisual* visual) {
  if (!line || !visual) return 0;
  int64_t guard = kLineGuard;
  for (ZPTLine* l = zpTLGetFirstLine(line); l && guard-- > 0; l = l->next)
    for (int32_t i = 0; i < l->count; i++)
      if (l->chars[i] == visual) return 1;
  return 0;
}

ZPVisual* zpTLGetVisualAfterChain(ZPTLine* line) {
  ZPTLine* last = zpTLGetLastLine(line);
  if (!last || last->count == 0) return nullptr;
  std::unordered_set<ZPVisual*> own;
  int64_t guard = kLineGuard;
  for (ZPTLine* l = zpTLGetFirstLine(line); l && guard-- > 0; l = l->next)
    for (int32_t i = 0; i < l->count; i++) own.insert(l->chars[i]);
  guard = int64_t(1) << 26;
  for (ZPVisual* v = zpVisualWalkNext(last->chars[last->count - 1]); v && guard-- > 0; v = zpVisualWalkNext(v))
    if (!own.count(v)) return v;
  return nullptr;
}

namespace {
int stampChar(ZPVisual*, ZPTLine* line, int32_t index, void*) {
  zpTLStampCharEdit(line, index);
  return 0;
}
int stampWord(ZPTLine* line, int32_t index) {
  ZPTLSelect* word = zpTLSelectWord(line, index);
  if (!word) return 0;
  const int rc = zpTLSelectEnumChars(word, stampChar, nullptr);
  free(word);
  return rc;
}
}  // namespace

int zpTLStampWordAt(ZPTLine* line, int32_t index) { return stampWord(line, index); }

int zpTLStampSelectionWords(ZPTLSelect* selection) {
  ZPTLine *startLine = nullptr, *endLine = nullptr;
  int32_t start = 0, end = 0;
  if (!selection || !zpTLSelectGetStart(selection, &startLine, &start)) return 0;
  if (int rc = stampWord(startLine, start)) return rc;
  if (!zpTLSelectGetEndChar(selection, &endLine, &end)) return 0;
  return stampWord(endLine, end);
}

int32_t zpTLHitTest(ZPTLine* line, float x, float y) {
  if (!line || line->count == 0) return -1;
  const int32_t index = zpTLGetCharIndexAt(line, x, y);
  return index >= line->count ? line->count - 1 : index;
}

int zpTLGetCharRect(ZPTLine* line, int32_t index, ZPRect* out) {
  if (!line || !out || index < 0 || index >= line->count || !line->chars[index]) return 0;
  *out = line->chars[index]->bbox;
  return 1;
}

ZPRect* zpTLGetCharBoxes(ZPTLSelect* selection, int, int32_t* count) {
  if (count) *count = 0;
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!selection || !zpTLSelectGetStart(selection, &line, &index)) return nullptr;
  std::vector<ZPRect> boxes;
  int rc = zpTLSelectEnumChars(
      selection,
      [](ZPVisual*, ZPTLine* l, int32_t i, void* data) {
        ZPRect r{};
        if (!zpTLGetCharBBox(l, i, &r)) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
        static_cast<std::vector<ZPRect>*>(data)->push_back(r);
        return 0;
      },
      &boxes);
  if (rc) return nullptr;
  auto* out = static_cast<ZPRect*>(dvkMalloc((boxes.empty() ? 1 : boxes.size()) * sizeof(ZPRect), "zpTLGetCharBoxes"));
  if (!out) return nullptr;
  std::copy(boxes.begin(), boxes.end(), out);
  if (count) *count = static_cast<int32_t>(boxes.size());
  return out;
}
