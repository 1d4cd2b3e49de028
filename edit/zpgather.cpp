// Gathering the characters drawn in an area into one run of the display list.
#include "edit/zpgather.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "content/zpgroup.h"
#include "content/zppagecontent.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "text/zptlchars.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "edit/zpselectundo_objects.h"
#include "text/zptlselect.h"
#include "fonts/zpfont.h"
#include "runtime/diag.h"
#include "runtime/quad.h"
#include "text/zptext.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_chain.h"
#include "text/zptline.h"

namespace {

constexpr int64_t kWalkLimit = int64_t{1} << 24;

bool overlaps(const ZPRect& a, const ZPRect& b) {
  return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

ZPRect normalised(ZPRect r) {
  dvkRectNormalise(&r);
  return r;
}

// Characters of the editor's control font (paragraph marks, breaks, blank markers) are layout, not
// drawn text: the lines made from a run make their own.
bool isLayoutMark(const ZPVisual* v) {
  const ZPFont* font = zpTextGetFont(v);
  return font && zpFontIsSpecial(font);
}

bool isDrawnText(ZPVisual* v) {
  return v && zpVisualGetType(v) == ZPVISUAL_TEXT && !zpVisualIsRemoved(v) && !isLayoutMark(v);
}

ZPTextGalley* asGalley(ZPVisual* v) { return zpGroupIsText(v) ? reinterpret_cast<ZPTextGalley*>(v) : nullptr; }

// What stands in the area: text boxes (when boxes is set) and loose text visuals (when loose is), in display order,
// all children of the group of the first found (NULL: the page's top level).
struct Found {
  std::vector<ZPVisual*> items;
  ZPVisual* parent = nullptr;
};

Found findItems(ZPPage* page, const ZPRect& area, bool boxes, bool loose) {
  Found found;
  bool levelKnown = false;
  int status = 0;
  ZPVisual* v = zpPageGetVisList(page, &status);
  for (int64_t n = 0; v && n < kWalkLimit; n++) {
    if (ZPTextGalley* galley = asGalley(v)) {
      // A box is taken whole or not at all; what it holds is never a loose visual.
      if (boxes && !galley->removed && !zpVisualIsRemoved(v) && overlaps(normalised(zpVisualGetBBox(v)), area)) {
        ZPVisual* parent = zpVisualGetParent(v);
        if (!levelKnown) {
          found.parent = parent;
          levelKnown = true;
        }
        if (parent == found.parent) found.items.push_back(v);
      }
      v = zpVisualGetNext(v) ? zpVisualGetNext(v) : zpVisualNextUp(v);
      continue;
    }
    if (loose && isDrawnText(v) && overlaps(normalised(zpVisualGetBBox(v)), area)) {
      ZPVisual* parent = zpVisualGetParent(v);
      if (!levelKnown) {
        found.parent = parent;
        levelKnown = true;
      }
      if (parent == found.parent) found.items.push_back(v);
    }
    v = zpVisualWalkNext(v);
  }
  return found;
}

// Reading order: lines from the top of the page down (visuals whose middles lie within half the
// smaller height of each other share a line), each line from left to right.
void sortReadingOrder(std::vector<ZPVisual*>& visuals) {
  struct Key {
    ZPVisual* v;
    float middle, height, left;
  };
  std::vector<Key> keys;
  keys.reserve(visuals.size());
  for (ZPVisual* v : visuals) {
    const ZPRect r = normalised(zpVisualGetBBox(v));
    keys.push_back({v, (r.top + r.bottom) / 2, r.top - r.bottom, r.left});
  }
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.middle > b.middle; });
  std::vector<ZPVisual*> out;
  out.reserve(keys.size());
  for (size_t start = 0; start < keys.size();) {
    size_t end = start + 1;
    while (end < keys.size() &&
           std::fabs(keys[end].middle - keys[start].middle) <= std::min(keys[end].height, keys[start].height) / 2)
      end++;
    std::stable_sort(keys.begin() + start, keys.begin() + end, [](const Key& a, const Key& b) { return a.left < b.left; });
    for (size_t i = start; i < end; i++) out.push_back(keys[i].v);
    start = end;
  }
  visuals.swap(out);
}

void linkRun(ZPPage* page, const ZPRunPlace& at, std::vector<ZPVisual*>& run, ZPGatherRun* out) {
  zpPageLinkRunAt(page, at, run.data(), static_cast<int32_t>(run.size()));
  out->first = run.front();
  out->last = run.back();
  out->count = static_cast<int32_t>(run.size());
}

int nothingThere() {
  DVKERR(DVK_ERR_DOES_NOT_EXIST, "%s", "No text in the rectangle");
  return DVK_ERR_DOES_NOT_EXIST;
}

bool checkArgs(ZPPage* page, const ZPRect* rect, ZPGatherRun* run) {
  if (run) *run = ZPGatherRun{};
  if (page && rect && run) return true;
  DVKERR(DVK_ERR_INVALID_ARG, "%s", "gathering visuals: no page, rectangle or run");
  return false;
}

// The box's own lines, in order.
template <class Fn>
void forBoxLines(ZPTextGalley* galley, Fn fn) {
  int64_t guard = kWalkLimit;
  for (ZPTLine* line = galley->firstLine; line && line->galley == galley && guard-- > 0; line = line->next) fn(line);
}

// A box whose chain reaches into another box.
bool isLinked(ZPTextGalley* galley) {
  ZPTLine* first = galley->firstLine;
  if (!first) return false;
  if (first->prev && first->prev->galley != galley) return true;
  ZPTLine* last = first;
  forBoxLines(galley, [&](ZPTLine* l) { last = l; });
  return last->next && last->next->galley != galley;
}

}  // namespace

namespace {

// Both gatherings: the items found leave the list (with undo records when withUndo), copies of
// their drawn characters take the place of the first as one run.
int gather(ZPPage* page, const ZPRect* rect, ZPGatherRun* run, bool withUndo) {
  if (!checkArgs(page, rect, run)) return DVK_ERR_INVALID_ARG;
  Found found = findItems(page, normalised(*rect), true, !withUndo);
  if (found.items.empty()) return nothingThere();
  for (ZPVisual* item : found.items)
    if (ZPTextGalley* galley = asGalley(item); galley && isLinked(galley))
      return dvkErrorNotInVersion("rebuilding a text box linked to other boxes");

  // Copies first: memory running out leaves the page as it is.
  std::vector<ZPVisual*> copies;
  auto copy = [&](ZPVisual* v) {
    ZPVisual* c = zpVisualCopy(page, page->visPool, v, 0, 0);
    if (c) {
      zpVisualSetRemoved(c, 0);
      copies.push_back(c);
    }
    return c != nullptr;
  };
  for (ZPVisual* item : found.items) {
    bool ok = true;
    if (ZPTextGalley* galley = asGalley(item)) {
      forBoxLines(galley, [&](ZPTLine* line) {
        for (int32_t i = 0; ok && i < line->count; i++)
          if (isDrawnText(line->chars[i])) ok = copy(line->chars[i]);
      });
    } else {
      ok = copy(item);
    }
    if (!ok) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  if (copies.empty()) return nothingThere();

  // The originals leave the list last first, so that each removal record names neighbours that
  // are back in the list when undo (oldest removal last) reaches it. They stay as they are: a box
  // keeps its lines and characters.
  const ZPRunPlace at = zpRunPlaceOf(found.items.front());
  ZPSelect* select = withUndo && page->doc ? zpDocGetSelect(page->doc) : nullptr;
  const int32_t index = zpPageGetIndex(page);
  const auto savedUnlink = zpPageGetGroupUnlink(page);
  zpPageSetGroupUnlink(page, 0);  // a box leaves whole, its lines untouched
  int rc = 0;
  for (auto it = found.items.rbegin(); it != found.items.rend() && !rc; ++it) {
    ZPVisual* item = *it;
    if (ZPTextGalley* galley = asGalley(item)) {
      if (select) rc = zpGalleyNoteRemoved(galley);
      else galley->removed = 1;
    }
    // A box's record names its first line: when the page's lines are built again and the records
    // of its lines are forgotten, this one goes with them and the step undoes as a whole or not at
    // all.
    if (!rc && select) {
      ZPTextGalley* galley = asGalley(item);
      rc = zpSelectUndoSaveRemoveWithLine(select, item, index, "Rebuild Text Box", 0, galley ? galley->firstLine : nullptr);
    }
    if (!rc) zpPageDeleteVisual(page, item);
  }
  zpPageSetGroupUnlink(page, savedUnlink);
  if (rc) return rc;  // what was taken off is in the open undo group, which puts it back
  sortReadingOrder(copies);
  linkRun(page, at, copies, run);
  return 0;
}

}  // namespace

ZPRunPlace zpRunPlaceOf(ZPVisual* first) {
  ZPRunPlace at;
  ZPVisual* p = zpVisualGetPrev(first);
  if (p && zpVisualIsGroup(p) && zpGroupGetFirstChild(p) == first) at.group = p;
  else at.prev = p;
  return at;
}

void zpPageLinkRunAt(ZPPage* page, const ZPRunPlace& at, ZPVisual** run, int32_t count) {
  if (!page || !run || count <= 0) return;
  zpVisualArrayLink(run, count);
  if (at.group) {
    zpGroupInsertChainFirst(at.group, run[0], run[count - 1]);
    zpVisualListMarkGalleysDirty(page, run[0], run[count - 1]);
  } else {
    zpPageMoveVisualsAfter(page, at.prev ? at.prev : page->head, run[0], run[count - 1]);
  }
  zpPageUpdateLastVisual(page);
}

int zpPageGatherVisuals(ZPPage* page, const ZPRect* rect, ZPGatherRun* run) { return gather(page, rect, run, false); }

int zpGalleyGatherVisuals(ZPPage* page, const ZPRect* rect, ZPGatherRun* run) { return gather(page, rect, run, true); }

int zpTLSelectGatherVisuals(ZPTLSelect* selection, ZPGatherRun* run) {
  if (run) *run = ZPGatherRun{};
  ZPTLine *line = nullptr, *endLine = nullptr;
  int32_t index = 0, endIndex = 0;
  if (!selection || !run || !zpTLSelectGetStart(selection, &line, &index) ||
      !zpTLSelectGetEndChar(selection, &endLine, &endIndex) || !line || !line->page || !line->galley) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "gathering the selection: no selection in a text box");
    return DVK_ERR_INVALID_ARG;
  }
  ZPPage* page = line->page;
  // The selected characters that are drawn, in chain order.
  std::vector<std::pair<ZPTLine*, int32_t>> selected;
  for (int64_t guard = kWalkLimit; line && guard-- > 0;) {
    if (index < line->count) {
      if (line->page != page) return dvkErrorNotInVersion("gathering a selection over boxes of other pages");
      if (isDrawnText(line->chars[index])) selected.emplace_back(line, index);
    }
    if (line == endLine && index >= endIndex) break;
    if (++index >= line->count) {
      line = line->next;
      index = 0;
    }
  }
  std::vector<ZPVisual*> copies;
  for (const auto& [l, i] : selected) {
    ZPVisual* c = zpVisualCopy(page, page->visPool, l->chars[i], 0, 0);
    if (!c) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    zpVisualSetRemoved(c, 0);
    copies.push_back(c);
  }
  if (copies.empty()) return nothingThere();
  // The run follows the box the selection starts in; the originals leave their lines last first,
  // so that the positions still to come stay where they are, each with its delete record.
  ZPRunPlace at;
  at.prev = &selected.front().first->galley->group.header;
  for (auto it = selected.rbegin(); it != selected.rend(); ++it)
    if (int rc = zpTLRemoveCharAt(it->first, it->second)) return rc;  // undo of the open group puts them back
  sortReadingOrder(copies);
  linkRun(page, at, copies, run);
  return 0;
}

int zpSelectUndoRecordTidyParas(ZPSelect* select, ZPPage* page) {
  return page ? zpSelectUndoSaveTidyParas(select, zpPageGetIndex(page)) : 0;
}

int zpTLRecordUndoAt(ZPTLine* line, int32_t index, int kind) {
  if (kind != ZPTL_UNDO_REBUILD_GALLEY) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLRecordUndoAt: kind %d", kind);
    return DVK_ERR_INVALID_ARG;
  }
  (void)index;  // the record names the box through its first line
  return zpTLUndoSaveGalley(kind, line, 0, nullptr);
}
