// Page display-list services: queries, hit tests, marks, writing part of a page and the accessors
// of the page's pools, parse state and form-resource stack.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_set>
#include <vector>

#include "content/zpcontentstate.h"
#include "content/zpimage.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zpdocmerge.h"
#include "document/zppage.h"
#include "content/zpdisplaylist.h"
#include "document/zppage_internal.h"
#include "document/zpdocundo.h"
#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/dvkmalloccopy.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"

// The pending error is cleared only when this parse reports one, so an error left by an earlier
// call survives a successful read.
ZPVisual* zpPageGetVisListQuiet(ZPPage* page) {
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  if (status) dvkErrorClear();
  return first;
}

namespace {

// All four edges count as inside. The test expects left <= right and bottom <= top; a box with
// swapped sides holds no point.
bool boxHolds(const ZPRect& box, float x, float y) {
  return x >= box.left && x <= box.right && y >= box.bottom && y <= box.top;
}

float boxArea(const ZPRect& box) { return (box.right - box.left) * (box.top - box.bottom); }

}  // namespace

// ---- Writing part of a page --------------------------------------------------------------------

void zpVisualsKeepOnly(ZPVisual* first, ZPVisual** visuals, int32_t count) {
  // The array is turned into a set because each visual of the walk is looked up in it. Entries
  // match by pointer, so they must be visuals of this very list; null entries are skipped, and a
  // null array leaves the set empty, which marks the whole list removed.
  std::unordered_set<ZPVisual*> keep;
  for (int32_t i = 0; visuals && i < count; i++)
    if (visuals[i]) keep.insert(visuals[i]);
  ZPVisual* v = first;
  while (v) {
    if (!keep.count(v)) {
      // Marks the descendants too; those the array keeps are unmarked when the walk reaches them.
      zpVisualSetRemoved(v, 1);
      v = zpVisualWalkNext(v);
      continue;
    }
    // Clearing the mark here undoes the one a group further up may have passed down. It also
    // clears a mark the visual carried before the call, so a listed visual ends up kept whatever
    // its earlier state.
    zpVisualSetRemoved(v, 0);
    // A clipping path that opens a clip group brings its group back with it. Only the group's own
    // field is written, since zpVisualSetRemoved on the group would also unmark the siblings.
    // Example: with group G holding path P and text T, and only P listed, the walk marks G, P and
    // T, then unmarks P and G; T stays removed.
    if (zpVisualIsClipPath(v)) {
      ZPVisual* parent = zpVisualGetParent(v);
      if (parent && zpGroupIsClip(parent) && zpGroupGetFirstChild(parent) == v) parent->removed = 0;
    }
    // Groups that stand for one object stay whole.
    bool whole = zpVisualIsObjectGroup(v) != 0;
    if (whole) {
      // Everything inside stays with the group.
      ZPVisual* next = zpVisualGetNext(v);
      // The walk steps over the group's contents to the next sibling, or upwards when there is
      // none. Entering the group would mark again every descendant that the array does not name
      // itself.
      v = next ? next : zpVisualNextUp(v);
    } else {
      v = zpVisualWalkNext(v);
    }
  }
}

void zpPageSaveRemovedMarks(ZPPage* page) {
  if (!page) return;
  // The walk starts behind the page's head visual and does not trigger a parse, so the contents
  // must have been read before. zpPageRestoreRemovedMarks takes the same path; the list must keep
  // its structure between the two calls for each saved mark to be put back.
  for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v)) zpVisualSaveRemoved(v);
}

void zpPageRestoreRemovedMarks(ZPPage* page) {
  if (!page) return;
  for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v)) zpVisualRestoreRemoved(v);
}

int zpPageExtractVisuals(ZPPage* page, const char* path, ZPVisual** visuals, int32_t count, int32_t flags,
                         int32_t option) {
  if (!page || !path) return 0;
  // This comes before the marks are saved because it parses the contents when needed; the save
  // itself walks only what is already in the list.
  ZPVisual* first = zpPageGetVisListQuiet(page);
  // The real edit count is remembered because it may be raised below for the duration of the
  // writing.
  uint32_t edits = zpPageGetEditCount(page);
  zpPageSaveRemovedMarks(page);
  zpVisualsKeepOnly(first, visuals, count);
  bool leavesOut = false;
  // The loop stops at the first removed visual. After zpVisualsKeepOnly the marks reflect the
  // array alone, so one hit is enough to know that the page cannot be copied unchanged.
  for (ZPVisual* v = first; v && !leavesOut; v = zpVisualWalkNext(v)) leavesOut = zpVisualIsRemoved(v);
  // An unedited page that keeps every visual is its own content: it is copied as it is. Any other
  // page is counted as edited for the extraction, so that its display list, without the visuals
  // that carry the removed mark, is written into the copy's content stream.
  if (leavesOut && edits == 0) zpPageSetEditCount(page, 1);
  // Exactly one page is extracted, starting at this page's index. The result is held in rc so that
  // the restoring steps below run on failure as well as on success.
  int rc = zpDocExtractPages(page->doc, path, page->index, 1, flags, option, nullptr);
  // The marks and the edit count are put back whatever the writing did.
  zpPageRestoreRemovedMarks(page);
  zpPageSetEditCount(page, edits);
  return rc ? dvkErrorCodeOr(rc) : 0;
}

int zpPageSaveVisualsAsPdf(ZPDoc* doc, ZPVisual** visuals, int32_t count, int32_t pageNum, const char* path,
                           int32_t option) {
  if (!doc || !visuals || count <= 0) return 0;
  // The page taken here is released on the single path that follows. The visuals have to belong to
  // the display list of this page: those of another page match nothing, and everything would then
  // be left out.
  ZPPage* page = zpDocGetPage(doc, pageNum);
  if (!page) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = zpPageExtractVisuals(page, path, visuals, count, 2, option);
  zpPageRelease(page);
  return rc;
}

// ---- Colours, links, galleys -------------------------------------------------------------------

int zpPageDominantColourKind(ZPPage* page) {
  if (!page) return -1;
  // There is one counter for each colour kind from 0 to ZP_CS_SHADE. The lambda drops higher
  // kinds, which would otherwise write past the array.
  int32_t counts[ZP_CS_SHADE + 1] = {};
  auto add = [&](uint8_t kind, int32_t n) {
    if (kind <= ZP_CS_SHADE) counts[kind] += n;
  };
  for (ZPVisual* v = zpPageGetVisListQuiet(page); v; v = zpVisualWalkNext(v)) {
    // Text visuals carry their colours in the font layer's character record, which is not built
    // yet; paths are counted here.
    if (zpVisualGetType(v) != ZPVISUAL_PATH) continue;
    ZPColour fill{};
    ZPColour stroke{};
    zpPathGetColours(v, &fill, &stroke, 0);
    // A path counts once at most. When it is both stroked and filled, the stroke colour decides; a
    // path that neither strokes nor uses its fill colour is not counted.
    if (zpPathIsStroked(v, 0)) {
      add(stroke.kind, 1);
    } else if (zpPathUsesFillColour(v)) {
      add(fill.kind, 1);
    }
  }
  // The comparison is strict, so the lowest kind wins a tie: with 3 paths of kind 1 and 3 of kind
  // 2 the result is 1. When no path was counted, best stays -1.
  int best = -1;
  for (int kind = 0; kind <= ZP_CS_SHADE; kind++)
    if (counts[kind] > 0 && (best < 0 || counts[kind] > counts[best])) best = kind;
  return best;
}

namespace {


}  // namespace

// ---- Queries -----------------------------------------------------------------------------------

ZPVisual** zpPageGetVisObjects(ZPVisual* first, int32_t* count) {
  // The walk enters groups, so groups and their members are both listed, and each visual is judged
  // by its own removed mark. The result is a new array of pointers to the page's visuals; it owns
  // none of them and goes stale once they are deleted.
  std::vector<ZPVisual*> found;
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v))
    if (!zpVisualIsRemoved(v)) found.push_back(v);
  return dvkMallocCopy(found, count, "zpPageGetVisObjects");
}

ZPVisual** zpPageGetTextVisuals(ZPVisual* first, int32_t* count) {
  std::vector<ZPVisual*> found;
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v))
    if (zpVisualGetType(v) == ZPVISUAL_TEXT && !zpVisualIsRemoved(v)) found.push_back(v);
  return dvkMallocCopy(found, count, "zpPageGetTextVisuals");
}

namespace {

// The visual of a kind whose box holds the point with the smallest area; the first of equal ones.
ZPVisual* smallestAt(ZPPage* page, float x, float y, bool (*wanted)(const ZPVisual*)) {
  ZPVisual* best = nullptr;
  float bestArea = 0.0f;
  for (ZPVisual* v = zpPageGetVisListQuiet(page); v; v = zpVisualWalkNext(v)) {
    // The cheap tests come first, so a box is fetched only for visuals that can win.
    if (!wanted(v) || zpVisualIsRemoved(v)) continue;
    ZPRect box = zpVisualGetBBox(v);
    if (!boxHolds(box, x, y)) continue;
    float area = boxArea(box);
    // The smallest box is preferred so that an object lying on a larger one can be reached. At a
    // point inside both a 200 by 100 image and a 50 by 40 one, the areas are 20000 and 2000 and
    // the second is returned.
    if (!best || area < bestArea) {
      best = v;
      bestArea = area;
    }
  }
  return best;
}

}  // namespace

ZPVisual* zpPageFindImageAt(ZPPage* page, float x, float y) {
  if (!page) return nullptr;
  return smallestAt(page, x, y, [](const ZPVisual* v) { return zpVisualIsImage(v) != 0; });
}

ZPVisual* zpPageFindTextAt(ZPPage* page, float x, float y) {
  if (!page) return nullptr;
  return smallestAt(page, x, y, [](const ZPVisual* v) { return zpVisualGetType(v) == ZPVISUAL_TEXT; });
}

// Walks one level in list order and lets each later hit replace the earlier one. Since later
// visuals are painted over earlier ones, the result is the topmost visual at the point, or null.
ZPVisual* zpVisualListFindAt(ZPVisual* first, ZPPoint point) {
  ZPVisual* found = nullptr;
  for (ZPVisual* v = first; v; v = zpVisualGetNext(v)) {
    if (zpVisualIsRemoved(v)) continue;
    // Clip and form-control groups are transparent to the hit test: the search goes on inside them
    // and returns a member, not the group. A miss inside keeps the hit found so far. A removed
    // group is skipped above together with its contents.
    if (zpVisualIsGroup(v) && (zpGroupIsClip(v) || zpGroupGetKind(v) == ZPGROUP_FORM_CONTROL)) {
      if (ZPVisual* inner = zpVisualListFindAt(zpGroupGetFirstChild(v), point)) found = inner;
      continue;
    }
    if (!zpVisualIsSelectable(v) || zpVisualGetGuideFlags(v)) continue;
    // Groups are hit as a whole, through what they hold; paths by their outline and inside, with a
    // tolerance of 1.
    bool hit = zpVisualIsGroup(v) ? zpGroupHitsPoint(v, point) != 0 : zpVisualHitsQuad(v, point) != 0;
    if (hit) found = v;
  }
  return found;
}

ZPVisual* zpPageFindLockedAt(ZPPage* page, float x, float y) {
  if (!page) return nullptr;
  ZPVisual* v = zpVisualListFindAt(zpPageGetVisListQuiet(page), ZPPoint{x, y});
  // Only the topmost visual is examined. A locked visual covered by an unlocked one at this point
  // gives null.
  return v && zpVisualIsLocked(v) ? v : nullptr;
}

int zpPageHasLockedVisuals(ZPPage* page) {
  if (!page) return 0;
  // The walk enters groups, so a locked visual nested in an unlocked group is found too. Margin
  // boxes are passed over even when locked and do not make the page count as having locked
  // content.
  for (ZPVisual* v = zpPageGetVisListQuiet(page); v; v = zpVisualWalkNext(v))
    if (zpVisualIsLocked(v) && !zpVisualIsMarginBox(v)) return 1;
  return 0;
}

// ---- Marks -------------------------------------------------------------------------------------
// The content layer keeps one mark per visual (the removed mark); clearing the marks clears it.


ZPVisual* zpPageClearVisualMarksOnly(ZPPage* page) {
  if (!page) return nullptr;
  ZPVisual* first = zpPageGetVisListQuiet(page);
  zpVisualListSetRemoved(first, 0);
  return first;
}

void zpPageMarkAllVisuals(ZPPage* page) {
  if (page) zpVisualListSetRemoved(zpPageGetVisListQuiet(page), 1);
}

void zpPageSetAllRemoved(ZPPage* page, int flag) {
  if (page) zpVisualListSetRemoved(zpPageGetVisListQuiet(page), flag);
}

// ---- Images and links --------------------------------------------------------------------------

void zpPageForgetImages(ZPPage* page) {
  // An unparsed page is left alone: there is nothing to free, and asking for its visual list would
  // cause the very parse this avoids.
  if (page && page->parsed) zpVisualListFreePixels(page->doc, page->head->next);
}

void zpPageRelinkAfter(ZPPage* page, ZPVisual* visual, ZPVisual* following) {
  if (!page || !visual) return;
  // Pixels are freed before the link is changed, while visual still leads to its old successors;
  // afterwards they could no longer be reached from it.
  zpVisualListFreePixels(page->doc, visual);
  zpVisualSetNext(visual, following);
  // With nothing following, visual ends its list and the page's last-visual pointer has to be
  // worked out again. Otherwise the back link is set, so that both directions agree.
  if (!following) {
    zpPageUpdateLastVisual(page);
  } else {
    zpVisualSetPrev(following, visual);
  }
}

// ---- Galley maintenance ------------------------------------------------------------------------

int zpPageSetOverset(ZPPage* page, int flag) {
  if (!page || !page->dict) return 0;
  return zpDictPutBool(page->dict, "Overset", flag);
}

int zpPageHasFIDArray(ZPPage* page) { return page && page->fidArray && zpArrayGetCount(page->fidArray) > 0 ? 1 : 0; }

void zpPageClearFIDArray(ZPPage* page) {
  if (page && page->fidArray) zpArrayClear(page->fidArray);
}

ZPPage* zpDocFindNextPageWithFIDs(ZPPage* page, int wrap) {
  if (!page || !page->doc) return nullptr;
  ZPDoc* doc = page->doc;
  // Returns the page still held when it has items, which passes the release on to the caller.
  // Pages without items are released at once, and a page that cannot be loaded is skipped with its
  // error cleared, so one bad page does not end the search.
  auto tryPage = [doc](int32_t i) -> ZPPage* {
    ZPPage* candidate = zpDocGetPage(doc, i);
    if (!candidate) {
      dvkErrorClear();
      return nullptr;
    }
    if (zpPageHasFIDArray(candidate)) return candidate;
    zpPageRelease(candidate);
    return nullptr;
  };
  // On page 3 of 6 the order is 4, 5 and then, with wrap, 0, 1, 2, 3. The starting page is tried
  // last, so it can be returned itself when no other page has items.
  for (int32_t i = page->index + 1; i < doc->pageCount; i++)
    if (ZPPage* found = tryPage(i)) return found;
  if (wrap)
    for (int32_t i = 0; i <= page->index && i < doc->pageCount; i++)
      if (ZPPage* found = tryPage(i)) return found;
  return nullptr;
}

void zpPageStampRenderTime(ZPPage* page) {
  if (page) page->renderTime = static_cast<int32_t>(time(nullptr));
}

void zpIntBufferAddUnique(DVKBuffer* buffer, int32_t value) {
  if (!buffer) return;
  // Only whole 32-bit entries are compared: a length of 10 bytes gives 2 entries, and the last 2
  // bytes are ignored. Each call scans the buffer from the start, so filling a long list this way
  // takes quadratic time.
  int64_t n = dvkBufferGetLength(buffer) / static_cast<int64_t>(sizeof(int32_t));
  const auto* values = reinterpret_cast<const int32_t*>(dvkBufferGetData(buffer));
  for (int64_t i = 0; i < n; i++)
    if (values[i] == value) return;
  dvkBufferPutInt(buffer, value);
}

// ---- Pools, parse state and the form-resource stack --------------------------------------------

void zpPageResetGStateStack(ZPPage* page) {
  if (!page) return;
  // Only the bottom entry is initialised again. Deeper entries keep their old contents and must be
  // filled before use when the depth grows.
  page->run->gstateDepth = 0;
  zpGStateInit(&page->run->gstateStack[0], nullptr);
}

DVKChain* zpPageGetVisPool(ZPPage* page) { return page ? page->visPool : nullptr; }

void zpPageSetVisPool(ZPPage* page, DVKChain* pool) {
  if (!page) return;
  page->visPool = pool;
  // The parse context is switched along with the page field. zpPageSetGalleyPool sets the same
  // context pool, so the setter called last decides which pool the context uses.
  zpParseContextSetPool(page->parseContext, pool);
}

DVKChain* zpPageGetGalleyPool(ZPPage* page) { return page ? page->galleyPool : nullptr; }

void zpPageSetGalleyPool(ZPPage* page, DVKChain* pool) {
  if (!page) return;
  page->galleyPool = pool;
  zpParseContextSetPool(page->parseContext, pool);
}


ZPParseContext* zpPageGetParseContext(ZPPage* page) { return page ? page->parseContext : nullptr; }

void zpPageResetParseState(ZPPage* page) {
  if (page && page->parseContext) zpParseContextResetObjState(page->parseContext);
}

void* zpPageGetParseNesting(ZPPage* page) {
  return page && page->parseContext ? page->parseContext->gsNesting : nullptr;
}

void zpPageSetParseNesting(ZPPage* page, void* record) {
  if (page && page->parseContext) page->parseContext->gsNesting = record;
}

int zpPagePushFormResources(ZPPage* page, ZPDict* resources) {
  if (!page) return 0;
  // The top index is -1 for an empty stack, so top + 1 is the slot about to be filled. With 50
  // entries a top of 48 still fits, into slot 49; a top of 49 is refused and the stack stays
  // unchanged. A caller must not pop after a refused push, as that would remove the entry of an
  // enclosing form.
  if (page->run->formResourceTop + 1 >= ZPPAGE_FORM_RESOURCE_STACK) {
    DVKERR(DVK_ERR_STACK_OVERFLOW, "%s", "Form resource stack");
    return DVK_ERR_STACK_OVERFLOW;
  }
  // The dictionary pointer is stored as given, null included, so pushes and pops stay paired for
  // forms without resources. The stack takes no ownership: the pop only clears the slot.
  page->run->formResources[++page->run->formResourceTop] = resources;
  return 0;
}

void zpPagePopFormResources(ZPPage* page) {
  if (page && page->run->formResourceTop > -1) page->run->formResources[page->run->formResourceTop--] = nullptr;
}

// ---- Display-list operations of the page -------------------------------------------------------

ZPVisual* zpPageGetLastTopVisual(ZPPage* page) {
  if (!page) return nullptr;
  ZPVisual* v = page->lastVisual;
  // Climbs parent by parent until a visual has none. For a text inside a clip group inside a form
  // group, the result is the form group.
  for (ZPVisual* p = zpVisualGetParent(v); p; p = zpVisualGetParent(p)) v = p;
  return v;
}

void zpPageReplaceVisual(ZPPage* page, ZPVisual* old, ZPVisual** array, int32_t count) {
  if (!page || !old || !array || count <= 0) return;
  if (count == 1 && array[0] == old) return;
  // All entries are checked before any link is touched, so a null entry leaves the list exactly as
  // it was.
  for (int32_t i = 0; i < count; i++)
    if (!array[i]) return;
  // The position of old is recorded before it is unlinked, because its neighbours are the only way
  // to find the place again.
  ZPVisual* prev = zpVisualGetPrev(old);
  // A first child's previous link names its group: asking for the parent would walk back through
  // every earlier sibling, once for each text visual a page splits.
  ZPVisual* parent = old->prev && zpGroupGetFirstChild(old->prev) == old ? old->prev : nullptr;
  bool firstChild = parent != nullptr;
  ZPVisual* last = array[count - 1];
  // The chain stands alone first, so that old's own links cannot be taken into it.
  if (!zpVisualArrayLink(array, count)) return;
  zpPageUnlinkVisual(page, old);
  // With siblings A, old, B and an array of X and Y, the result is A, X, Y, B. When old was the
  // first child, no sibling precedes it, so the chain goes in at the front of the group.
  if (firstChild) {
    zpGroupInsertChainFirst(parent, array[0], last);
    zpVisualListMarkGalleysDirty(page, array[0], last);
  } else if (prev) {
    zpPageMoveVisualsAfter(page, prev, array[0], last);
  }
}

void zpPageReplaceVisualOne(ZPPage* page, ZPVisual* old, ZPVisual* replacement) {
  ZPVisual* array[1] = {replacement};
  zpPageReplaceVisual(page, old, array, 1);
}

ZPVisual** zpPageGetVisObjectArray(ZPPage* page, int32_t* outCount) {
  if (outCount) *outCount = 0;
  if (!page) return nullptr;
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  // Unlike the quiet queries, this returns nothing after a parse error and leaves the error
  // pending for the caller.
  if (status) return nullptr;
  zpPageCacheParents(page);
  return zpPageGetVisObjects(first, outCount);
}

namespace {

// The render-failure marks live in the document's pool, hung from its catalog under a private
// in-memory entry that the writer never writes.
struct FailureMarks {
  // Both count and capacity are in pairs, not integers. Pair i occupies pairs[2 * i] for the page
  // index and pairs[2 * i + 1] for the code, so a third pair goes to positions 4 and 5.
  int32_t count;
  int32_t capacity;
  int32_t* pairs;
};

FailureMarks* failureMarks(ZPDoc* doc, bool create) {
  if (!doc || !doc->catalog) return nullptr;
  ZPName* key = zpNameIntern("RenderFailures");
  ZPDictEntry* e = zpDictFind(doc->catalog, key);
  // The entry's kind is checked before the cast, so a catalog entry of the same name with another
  // kind is not taken for the in-memory record.
  if (e && e->value.kind == ZPOBJ_OPERATOR && e->value.payload.p) return static_cast<FailureMarks*>(e->value.payload.p);
  if (!create) return nullptr;
  auto* marks = static_cast<FailureMarks*>(dvkChainAlloc(doc->file.pool, sizeof(FailureMarks)));
  if (!marks) return nullptr;
  *marks = FailureMarks{};
  ZPObj value{};
  value.kind = ZPOBJ_OPERATOR;
  value.payload.p = marks;
  if (zpDictPut(doc->catalog, key, &value) != 0) return nullptr;
  return marks;
}

}  // namespace

int zpPageHasFailureMark(ZPPage* page, int32_t code) {
  if (!page || page->editCount) return 0;
  FailureMarks* marks = failureMarks(page->doc, false);
  for (int32_t i = 0; marks && i < marks->count; i++)
    if (marks->pairs[2 * i] == page->index && marks->pairs[2 * i + 1] == code) return 1;
  return 0;
}

int zpPageAddFailureMark(ZPPage* page, int32_t code) {
  if (!page || zpPageHasFailureMark(page, code)) return 0;
  FailureMarks* marks = failureMarks(page->doc, true);
  if (!marks) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Capacity runs 8, 16, 32 and so on. The new block is filled before pairs and capacity are
  // switched, so a failed allocation leaves the existing marks intact. Record and blocks come from
  // the document's pool and are not freed one by one here.
  if (marks->count == marks->capacity) {
    int32_t capacity = marks->capacity ? marks->capacity * 2 : 8;
    auto* pairs = static_cast<int32_t*>(dvkChainAlloc(page->doc->file.pool, sizeof(int32_t) * 2 * capacity));
    if (!pairs) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (marks->count) memcpy(pairs, marks->pairs, sizeof(int32_t) * 2 * marks->count);
    marks->pairs = pairs;
    marks->capacity = capacity;
  }
  marks->pairs[2 * marks->count] = page->index;
  marks->pairs[2 * marks->count + 1] = code;
  marks->count++;
  return 0;
}

// ---- Bounds of the page's content --------------------------------------------------------------

namespace {

ZPRect normalised(const ZPVisual* v) {
  ZPRect box = zpVisualGetBBox(v);
  dvkRectNormalise(&box);
  return box;
}

}  // namespace

// Adds to whatever out already holds, which is what lets the recursion into clip groups share one
// rectangle. The caller has to zero it before the first call, as zpPageGetContentBounds does.
int zpVisualListGetContentBounds(ZPPage* page, ZPVisual* v, ZPRect* out, int skipWhite) {
  if (!out) return 0;
  for (; v; v = zpVisualGetNext(v)) {
    if (zpVisualIsRemoved(v)) continue;
    if (zpGroupIsClip(v)) {
      zpVisualListGetContentBounds(page, zpGroupGetFirstChild(v), out, skipWhite);
      continue;
    }
    // Groups other than clip groups are not entered; one that is a page object counts with its own
    // box.
    if (!zpVisualIsPageObject(v) || zpVisualGetGuideFlags(v)) continue;
    if (skipWhite && zpPathIsWhite(page, v)) continue;
    ZPRect box = normalised(v);
    dvkRectUnionNonEmpty(out, out, &box);
  }
  return 0;
}

int zpPageGetContentBounds(ZPPage* page, ZPRect* out) {
  if (!out) return 0;
  dvkRectZero(out);
  if (!page) return 0;
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  if (status) return status;
  zpVisualListGetContentBounds(page, first, out, 1);
  ZPRect crop = page->cropBox;
  dvkRectNormalise(&crop);
  ZPRect cut{};
  dvkRectIntersect(&cut, out, &crop);
  *out = cut;
  return 0;
}

void zpPageListVisibleBounds(ZPPage* page, ZPVisual* v, const ZPRect* clipRect, ZPRect* out) {
  if (!out || !clipRect) return;
  // The clip is a local copy, so narrowing inside a group ends with that group and does not affect
  // the visuals after it.
  ZPRect clip = *clipRect;
  dvkRectNormalise(&clip);
  for (; v; v = zpVisualGetNext(v)) {
    if (zpVisualIsRemoved(v)) continue;
    if (zpVisualIsClipPath(v)) {
      // What follows the clipping path shows only inside it.
      ZPRect box = normalised(v);
      ZPRect narrowed{};
      // A clipping path acts through its bounding box, and successive paths intersect. If the clip
      // spans 0 to 600 across and the path 100 to 300, a later visual from 50 to 200 contributes
      // 100 to 200. Removed clipping paths were skipped above and narrow nothing.
      dvkRectIntersect(&narrowed, &clip, &box);
      clip = narrowed;
      continue;
    }
    if (zpGroupIsClip(v) || zpVisualIsFormGroup(v) || (zpVisualIsGroup(v) && zpGroupGetKind(v) == ZPGROUP_SELECT)) {
      zpPageListVisibleBounds(page, zpGroupGetFirstChild(v), &clip, out);
      continue;
    }
    if (!zpVisualIsPageObject(v) || zpPathIsWhite(page, v) || zpVisualGetGuideFlags(v)) continue;
    if (!zpVisualMeetsRect(v, &clip)) continue;
    ZPRect box = normalised(v);
    ZPRect part{};
    if (dvkRectIntersect(&part, &box, &clip) && !dvkRectIsEmpty(&part)) dvkRectUnionNonEmpty(out, out, &part);
  }
}

int zpPageGetInkBounds(ZPPage* page, ZPRect* out) {
  if (!out) return 0;
  dvkRectZero(out);
  if (!page) return 0;
  // A parse error is cleared and whatever could be read is measured, whereas
  // zpPageGetContentBounds and zpPageGetVisibleBounds hand the error back with an empty rectangle.
  ZPVisual* first = zpPageGetVisListQuiet(page);
  zpPageListVisibleBounds(page, first, &page->mediaBox, out);
  ZPRect crop = page->cropBox;
  dvkRectNormalise(&crop);
  ZPRect cut{};
  int meets = dvkRectIntersect(&cut, out, &crop);
  *out = cut;
  return meets && !dvkRectIsEmpty(&cut) ? 1 : 0;
}

namespace {

bool countsForBounds(ZPPage* page, ZPVisual* v, const ZPRect* rect) {
  if (zpVisualIsRemoved(v) || !zpVisualIsPageObject(v) || zpPathIsWhite(page, v)) return false;
  if (!rect) return true;
  return zpVisualMeetsRect(v, rect) != 0;
}

void addBox(ZPRect* out, ZPVisual* v, bool withStroke) {
  ZPRect box = normalised(v);
  if (withStroke && zpVisualGetType(v) == ZPVISUAL_PATH && zpPathIsStroked(v, 0)) {
    // A stroke lies half on each side of its path, so a width of 4 grows the box by 2 in every
    // direction. The cast to ZPPath relies on the type test just before it.
    float half = reinterpret_cast<ZPPath*>(v)->effectiveWidth / 2;
    if (half > 0) dvkRectGrow(&box, half, half);
  }
  dvkRectUnionNonEmpty(out, out, &box);
}

}  // namespace

void zpVisualListGetBoundsInRect(ZPPage* page, ZPVisual* v, ZPVisual* stop, ZPRect* out, const ZPRect* rect,
                                 int withStroke, int clearFirst) {
  if (!out) return;
  if (clearFirst) dvkRectZero(out);
  for (; v; v = zpVisualGetNext(v)) {
    // Groups are measured through their members, except text and shade groups, which can only
    // count as a whole. Recursive calls pass clearFirst as 0 in order to keep what has been
    // gathered, and no stop, because stop is looked for at the level of the first call only.
    if (zpVisualIsGroup(v) && !zpGroupIsText(v) && !zpGroupIsShade(v)) {
      zpVisualListGetBoundsInRect(page, zpGroupGetFirstChild(v), nullptr, out, rect, withStroke, 0);
    } else if (countsForBounds(page, v, rect)) {
      addBox(out, v, withStroke);
    } else if (zpVisualIsClipPath(v) && !zpVisualIsRemoved(v)) {
      // The rest of the list is the clipped content: it counts only where it meets the clip.
      ZPRect clip = normalised(v);
      ZPRect clipped{};
      // This inner loop consumes the rest of the list, which is why the function returns after it.
      // Each visual is measured into its own part and cut to the clip before the union: with a
      // clip from 0 to 100, an image from 50 to 300 adds 50 to 100.
      for (ZPVisual* x = zpVisualGetNext(v); x; x = zpVisualGetNext(x)) {
        ZPRect part{};
        if (zpVisualIsGroup(x) && !zpGroupIsText(x) && !zpGroupIsShade(x)) {
          zpVisualListGetBoundsInRect(page, zpGroupGetFirstChild(x), nullptr, &part, rect, 0, 1);
        } else if (countsForBounds(page, x, rect)) {
          addBox(&part, x, withStroke);
        }
        ZPRect cut{};
        if (dvkRectIntersect(&cut, &part, &clip)) dvkRectUnionNonEmpty(&clipped, &clipped, &cut);
        if (x == stop) break;
      }
      dvkRectUnionNonEmpty(out, out, &clipped);
      return;
    }
    // The test comes after the visual has been handled, which makes stop inclusive.
    if (v == stop) break;
  }
}

int zpPageGetVisibleBounds(ZPPage* page, ZPRect* out) {
  if (!out) return 0;
  dvkRectZero(out);
  if (!page) return 0;
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  if (status) return status;
  ZPRect crop = page->cropBox;
  dvkRectNormalise(&crop);
  zpVisualListGetBoundsInRect(page, first, nullptr, out, &crop, 0, 1);
  return 0;
}
