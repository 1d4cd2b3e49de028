#include "analysis/pending_driver.h"

#include "analysis/dvksynthfind.h"

#include <atomic>
#include <cstring>

#include "analysis/dvkgalley.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkthreadbeads.h"
#include "annots/zparticle.h"
#include "annots/dvkannot.h"
#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "document/zppage.h"
#include "analysis/runway.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"
#include "runtime/range.h"

namespace {
// A display list is bounded by memory, but a damaged link must not make the walk endless.
constexpr int64_t kMaxVisualWalk = 50'000'000;
}  // namespace

int32_t zpAnnotGetLinkFlags(ZPDict* annot) {
  if (!annot) return 0;
  ZPObj* subtype = zpDictProbe(annot, "Subtype");
  ZPName* name = subtype ? zpObjGetName(subtype) : nullptr;
  if (!name || strcmp(zpNameGetStr(name), "Link") != 0) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", zpGStrTr("Invalid annotation type, not a link"));
    return 0;
  }
  ZPDict* action = zpDictProbeDict(annot, "A");
  ZPObj* flags = action ? zpDictProbe(action, "Flags") : nullptr;
  if (!flags || flags->kind != ZPOBJ_INT) return 0;
  return zpObjIntValue(flags);
}

int picScanImages(DVKPage* page) {
  if (!page || !page->corePage) return 0;
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page->corePage, &status);
  if (status != 0) return status;
  Runway* runway = page->document ? page->document->runway : nullptr;
  int32_t limit = runwayGetLimit(runway, RUNWAY_LIMIT_PAGE_COMPLEXITY);
  if (limit <= 0) limit = 10000;
  auto wanted = [&](ZPVisual* v) {
    return zpVisualIsImage(v) && !zpVisualIsRemoved(v) && !zpVisualIsHidden(page->corePage, v);
  };
  int64_t count = 0;
  int64_t steps = 0;
  for (ZPVisual* v = first; v && steps < kMaxVisualWalk; v = zpVisualWalkNext(v), steps++) {
    if (wanted(v)) count++;
  }
  DVKProgress* progress = runwayGetProgress(runway);
  if (count > limit) {
    dvkProgressMessage(progress, 0, "%s", zpGStrTr("Aborting image scan due to page complexity"));
    return 0;
  }
  steps = 0;
  DVKImage* last = page->images;
  while (last && last->nextImage) last = last->nextImage;
  for (ZPVisual* v = first; v && steps < kMaxVisualWalk; v = zpVisualWalkNext(v), steps++) {
    if (!wanted(v)) continue;
    if (dvkProgressCancelled(progress)) break;
    auto* image = reinterpret_cast<DVKImage*>(ditemCreate(DITEM_PICTURE, page));
    if (image) ditemTakeEntity(&image->hdr);
    if (!image) return DVK_ERR_NO_MEMORY;
    image->visual = v;
    const auto* shown = reinterpret_cast<const ZPImageVisual*>(v);
    image->pixelWidth = static_cast<int32_t>(shown->image.width);
    image->pixelHeight = static_cast<int32_t>(shown->image.height);
    image->placement = shown->placedMatrix;
    image->region = v->bbox;
    if (page->quadSpace) dvkQuadSpaceMapRect(page->quadSpace, &image->region);
    image->hdr.box = image->region;
    image->foundNumber = ++page->nextItem;
    image->pictureNumber = dvkDocNextPictureNumber(page->document);
    if (last) last->nextImage = image;
    else page->images = image;
    last = image;
    page->imageCount++;
  }
  return 0;
}

int dvkLinkMarkHeadingLines(DVKPage* page) {
  if (!page || !page->document || !page->document->bookmarkFonts) return 0;
  return dvkSynthBookmarkMarkHeadings(page);
}

int dvkPageMakeBookmarks(DVKPage* page) { return dvkSynthBookmarkFind(page); }

int dvkPageGatherThreadBeads(DVKPage* page) {
  if (!page || !page->document || zpDocGetThreadCount(page->document->doc) == 0) return 0;
  DVKDoc* doc = page->document;
  if (doc->features & DVK_FEATURE_NO_SORTING) return 0;
  Runway* runway = doc->runway;
  const int32_t threads = zpDocGetThreadCount(doc->doc);
  for (int32_t t = 0; t < threads; t++) {
    ZPDict* thread = zpDocGetThread(doc->doc, t);
    ZPDict* first = thread ? zpThreadGetFirstBead(thread) : nullptr;
    ZPDict* bead = first;
    // The thread's first bead on this page starts the gathering of its beads here; the page is
    // being analysed, so it is not analysed again.
    for (int32_t guard = 0; bead && guard < kZpMaxBeads; guard++) {
      if (zpBeadGetPageIndex(doc->doc, bead) == page->pageIndex) {
        runwayResetDisplayList(runway);
        page->threadFlag = 1;
        DVKGalley* chain = nullptr;
        dvkPageGatherBeads(page, bead, first, &chain, false);
        runwayClearDisplayMarks(runway);
        runwayResetDisplayList(runway);
        break;
      }
      bead = zpBeadGetNext(bead);
      if (zpDictSame(bead, first)) break;
    }
  }
  page->threadFlag = 0;
  dvkErrorClear();
  return 0;
}

namespace {
// Installed once at set-up and read from any thread afterwards.
std::atomic<const DVKOutputHooks*> installedOutput{nullptr};
}  // namespace

void outputForgetPosition() {
  const DVKOutputHooks* hooks = installedOutput.load(std::memory_order_acquire);
  if (hooks && hooks->forgetPosition) hooks->forgetPosition();
}

void dvkInstallOutputHooks(const DVKOutputHooks* hooks) { installedOutput.store(hooks, std::memory_order_release); }

const DVKOutputHooks* dvkOutputHooks() { return installedOutput.load(std::memory_order_acquire); }
