// tvtool across IN OUT PAGE LEFT BOTTOM RIGHT TOP RANGE (--clone [--delete-first] | --delete)
//     [--odd | --even] [--batch N] [--password PW]
//
// Selects the objects of page PAGE inside the box (points, y up), as a marquee does, then copies
// them onto every page of RANGE at the same place (--clone; --delete-first deletes what lies there
// first), or deletes from those pages whatever lies where they lie (--delete). --odd and --even
// keep to the odd or even pages of RANGE. --batch N clones as the window does over more pages than
// undo keeps: in batches of N pages from the selection written to a clipboard file, OUT saved and
// read again after each batch. Prints "selected: N", "pages: N" (the pages done), "batches: N" with
// --batch, and the saved file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_acrosspages.h"
#include "edit/zpselect_clipboard.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/file.h"

#include "tools/tvtool/tvtool.h"

namespace {

int saveAs(ZPDoc* doc, const char* out) {
  zpSetSavePDF14(1);
  return zpSerialise(out, doc, 0, 0, 0, 0, 0, nullptr, 0);
}

// The batch run: the source's selection goes to a clipboard file and its places are kept; each
// batch of size pages is cloned from them without undo, then OUT is written and read again, and
// the next batch goes on in the document read from it.
int cloneInBatches(const TvArgs& args, int32_t source, const ZPRect& box, int restriction, int32_t size) {
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  const char* out = args.positional[1];
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolError();
  std::set<int64_t> numbers;
  int rc = tvtoolRangePages(args.positional[7], doc->pageCount, &numbers);
  std::vector<int32_t> pages;
  for (int64_t n : numbers)
    if (zpAcrossPagesPasses(static_cast<int32_t>(n), restriction)) pages.push_back(static_cast<int32_t>(n - 1));
  char clipboard[512] = {};
  ZPRect* places = nullptr;
  int32_t placeCount = 0;
  ZPSelect* select = zpDocGetSelect(doc);
  if (rc) {
  } else if (source >= doc->pageCount) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "page %d: the file has %d pages", static_cast<int>(source + 1),
           static_cast<int>(doc->pageCount));
    rc = DVK_ERR_OUT_OF_RANGE;
  } else if (ZPPage* page = zpDocGetPage(doc, source)) {
    int status = 0;
    zpPageGetVisList(page, &status);
    zpSelectClear(select);
    rc = zpSelectInRects(select, source, &box, 1);
    printf("selected: %u\n", rc ? 0u : zpSelectCount(select));
    if (!rc) places = zpSelectAcrossPlaces(select, source, &placeCount);
    if (!rc && zpSelectCount(select) > 0) rc = zpSelectCopy(select, source, clipboard, 0);
    zpPageRelease(page);
  } else {
    rc = dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  }
  int32_t done = 0, batches = 0;
  const bool empty = clipboard[0] == 0;  // nothing selected: nothing to clone
  for (size_t at = 0; !rc && !empty && at < pages.size(); at += static_cast<size_t>(size)) {
    if (at > 0) {
      // The batch so far is kept in OUT, and the run goes on in the document read from it.
      rc = saveAs(doc, out);
      zpDocClose(doc);
      doc = rc ? nullptr : zpDocOpen(out);
      if (!doc) {
        rc = dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
        break;
      }
    }
    const ZPAcrossBatch batch{clipboard, places, placeCount};
    const int32_t count = static_cast<int32_t>(std::min(pages.size() - at, static_cast<size_t>(size)));
    int32_t inBatch = 0;
    rc = zpSelectAcrossPages(doc, zpDocGetSelect(doc), source, pages.data() + at, count, ZPACROSS_CLONE,
                             args.has("delete-first") ? 1 : 0, nullptr, nullptr, &inBatch, &batch);
    done += inBatch;
    batches++;
  }
  if (!rc) rc = saveAs(doc, out);
  if (clipboard[0]) dvkUnlink(clipboard);
  free(places);
  const int result = rc ? tvtoolError() : 0;
  if (!rc) printf("pages: %d\nbatches: %d\nsaved: %s\n", static_cast<int>(done), static_cast<int>(batches), out);
  if (doc) zpDocClose(doc);
  return result;
}

}  // namespace

int tvtoolAcross(TvArgs& args) {
  const bool clone = args.has("clone"), remove = args.has("delete");
  if (clone == remove) return tvtoolUsageError(args.command, "give one of --clone and --delete");
  if (args.has("delete-first") && !clone) return tvtoolUsageError(args.command, "--delete-first goes with --clone");
  if (args.has("odd") && args.has("even")) return tvtoolUsageError(args.command, "give --odd or --even, not both");
  const int restriction = args.has("odd") ? 1 : args.has("even") ? 2 : 0;
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[2], &pageNumber)) return 2;
  ZPRect box{};
  float* sides[4] = {&box.left, &box.bottom, &box.right, &box.top};
  for (int i = 0; i < 4; i++) {
    double value = 0;
    if (!tvtoolParseReal(args.positional[3 + i], &value))
      return tvtoolUsageError(args.command, "not a number: %s", args.positional[3 + i]);
    *sides[i] = static_cast<float>(value);
  }
  if (!tvtoolRangeArg(args, "RANGE", args.positional[7])) return 2;
  int32_t batchSize = 0;
  if (const char* text = args.value("batch")) {
    if (!clone) return tvtoolUsageError(args.command, "--batch goes with --clone");
    if (!tvtoolPageNumber(args, "--batch", text, &batchSize)) return 2;
    return cloneInBatches(args, pageNumber - 1, box, restriction, batchSize);
  }
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    if (pageNumber > doc->pageCount) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "page %d: the file has %d pages", static_cast<int>(pageNumber),
             static_cast<int>(doc->pageCount));
      return static_cast<int>(DVK_ERR_OUT_OF_RANGE);
    }
    std::set<int64_t> numbers;
    if (int rc = tvtoolRangePages(args.positional[7], doc->pageCount, &numbers)) return rc;
    std::vector<int32_t> pages;
    for (int64_t n : numbers)
      if (zpAcrossPagesPasses(static_cast<int32_t>(n), restriction)) pages.push_back(static_cast<int32_t>(n - 1));
    const int32_t source = pageNumber - 1;
    ZPPage* page = zpDocGetPage(doc, source);
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    int status = 0;
    zpPageGetVisList(page, &status);
    ZPSelect* select = zpDocGetSelect(doc);
    zpSelectClear(select);
    int rc = zpSelectInRects(select, source, &box, 1);
    printf("selected: %u\n", rc ? 0u : zpSelectCount(select));
    int32_t done = 0;
    if (!rc)
      rc = zpSelectAcrossPages(doc, select, source, pages.data(), static_cast<int32_t>(pages.size()),
                               clone ? ZPACROSS_CLONE : ZPACROSS_DELETE, args.has("delete-first") ? 1 : 0,
                               clone ? u"Clone across Pages" : u"Delete across Pages", nullptr, &done);
    if (!rc) printf("pages: %d\n", static_cast<int>(done));
    zpPageRelease(page);
    return rc;
  });
}
