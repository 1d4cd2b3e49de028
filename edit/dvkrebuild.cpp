// Rebuilding text boxes from a gathered run of drawn characters.
#include "edit/dvkrebuild.h"

#include <vector>

#include "analysis/dvkpage.h"
#include "content/zpgroup.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "document/zpdocapi.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "edit/dvkbeginedit.h"
#include "edit/zpgather.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "edit/zpselectundo_objects.h"
#include "runtime/diag.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"

namespace {

constexpr int64_t kWalkLimit = int64_t{1} << 24;

// Everything the rebuild sets aside, put back by restore() on every path.
struct CutPage {
  ZPPage* page;
  DVKDoc* dvkdoc;
  ZPDoc* doc;
  ZPRunPlace at;
  ZPVisual* savedFirst = nullptr;  // the rest of the list
  ZPVisual* savedLast = nullptr;
  ZPTextGalley* savedGalleys = nullptr;
  uint8_t savedBuilt = 0;
  int32_t savedValid = 0;
  uint32_t features = 0, xfeatures = 0;

  CutPage(DVKPage* p, const ZPGatherRun& run) : page(p->corePage), dvkdoc(p->document), doc(page->doc) {
    at = zpRunPlaceOf(run.first);
    // The run leaves its place as one chain; the rest of the list is kept as it stands.
    std::vector<ZPVisual*> members;
    int64_t guard = kWalkLimit;
    for (ZPVisual* v = run.first; v && guard-- > 0; v = zpVisualGetNext(v)) {
      members.push_back(v);
      if (v == run.last) break;
    }
    for (ZPVisual* v : members) zpPageUnlinkVisual(page, v);
    zpVisualArrayLink(members.data(), static_cast<int32_t>(members.size()));
    zpPageUpdateLastVisual(page);
    savedFirst = page->head->next;
    savedLast = page->lastVisual;
    zpPageSetVisList(page, members.front(), members.back());
    zpPageUpdateLastVisual(page);
    if (savedFirst) savedFirst->prev = nullptr;  // relinked to the head by restore()
    // The other boxes are set aside: the build sees none, so it forgets no record of their lines.
    savedGalleys = page->galleys;
    savedBuilt = page->galleysBuilt;
    page->galleys = nullptr;
    if (dvkdoc) {
      dvkDocGetFeatures(dvkdoc, &features, &xfeatures);
      dvkDocSetFeatures(dvkdoc, features & ~uint32_t(DVK_FEATURE_COLLAPSE_SPACES | DVK_FEATURE_SPLIT_LINES), xfeatures);
    }
    savedValid = zpDocStructureIsValid(doc);
    zpDocSetStructureValid(doc, 0);
  }

  // Puts the list together again with what the run became in its place; the chain it became.
  std::vector<ZPVisual*> restore() {
    std::vector<ZPVisual*> became;
    int64_t guard = kWalkLimit;
    for (ZPVisual* v = page->head->next; v && guard-- > 0; v = zpVisualGetNext(v)) became.push_back(v);
    page->head->next = nullptr;
    zpPageSetVisList(page, savedFirst, savedLast ? savedLast : page->head);
    if (!savedFirst) page->lastVisual = page->head;
    zpPageLinkRunAt(page, at, became.data(), static_cast<int32_t>(became.size()));
    zpPageUpdateLastVisual(page);
    // The boxes made come first in the page's list, the others after them.
    ZPTextGalley** tail = &page->galleys;
    int64_t n = 0;
    while (*tail && n++ < kWalkLimit) tail = &(*tail)->nextGalley;
    *tail = savedGalleys;
    page->galleysBuilt = page->galleysBuilt || savedBuilt;
    if (dvkdoc) dvkDocSetFeatures(dvkdoc, features, xfeatures);
    zpDocSetStructureValid(doc, savedValid);
    return became;
  }
};

}  // namespace

int dvkPageRebuildRun(DVKPage* page, const ZPGatherRun* run, ZPVisual** made, int32_t* boxCount) {
  if (made) *made = nullptr;
  if (boxCount) *boxCount = 0;
  if (!page || !page->corePage || !run || !run->first || !run->last) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkPageRebuildRun: no page or run");
    return DVK_ERR_INVALID_ARG;
  }
  ZPPage* core = page->corePage;
  ZPSelect* select = core->doc ? zpDocGetSelect(core->doc) : nullptr;
  dvkPageInvalidate(page);
  CutPage cut(page, *run);
  // The build proper; its retry would discard the page's contents, which are cut now.
  int rc = dvkPageMakeTextLines(page, nullptr);
  // The boxes the build made are the ones before the set-aside list once it is back.
  std::vector<ZPTextGalley*> boxes;
  for (ZPTextGalley* g = core->galleys; g; g = g->nextGalley) boxes.push_back(g);
  std::vector<ZPVisual*> became = cut.restore();

  // Undo: each box made leaves the page, then what else the run left goes; the originals come back
  // through the gathering's records.
  const int32_t index = zpPageGetIndex(core);
  int pushed = 0;
  for (ZPVisual* v : became)
    if (!zpGroupIsText(v) && !pushed) pushed = zpTLUndoSave(select, v, nullptr, 0, ZPUNDO_TL_ADD, index);
  for (ZPTextGalley* g : boxes)
    if (g->firstLine && !pushed) pushed = zpTLRecordUndoAt(g->firstLine, 0, ZPTL_UNDO_REBUILD_GALLEY);
  // No edit count here: the lines the build made are current, so that the next preparation of
  // the page for editing keeps them (and the records of this step) instead of building again.
  if (rc) return rc;
  if (pushed) return pushed;
  if (boxCount) *boxCount = static_cast<int32_t>(boxes.size());
  if (made)
    for (ZPVisual* v : became)
      if (zpGroupIsText(v)) {
        *made = v;
        break;
      }
  return 0;
}
