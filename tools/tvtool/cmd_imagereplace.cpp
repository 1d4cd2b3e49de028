// tvtool image-replace: a picture edited outside taken back into the page as the editor takes it
// back: in the image's own XObject when it has the image's pixel size, else inserted in the
// image's place.
//
//   tvtool image-replace IN OUT PAGE N PICTURE
//
// Prints "replaced: in place" or "replaced: inserted", then the saved document.
#include <cstdio>
#include <cstdlib>

#include "content/pictures/zpimage_edit.h"
#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

int tvtoolImageReplace(TvArgs& args) {
  int32_t pageNumber = 0, imageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[2], &pageNumber)) return 2;
  if (!tvtoolParseInt(args.positional[3], 1, INT32_MAX, &imageNumber))
    return tvtoolUsageError(args.command, "N '%s' is not an image number from 1", args.positional[3]);
  const char* picture = args.positional[4];
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) -> int {
    if (pageNumber > doc->pageCount) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "page %d of a document of %d pages", pageNumber, doc->pageCount);
      return DVK_ERR_OUT_OF_RANGE;
    }
    ZPPage* page = zpDocGetPage(doc, pageNumber - 1);
    if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
    int status = 0;
    zpPageGetVisList(page, &status);
    int32_t count = 0;
    ZPVisual** images = status ? nullptr : zpPageGetImageArray(page, &count, 1);
    int rc = status;
    if (!rc && imageNumber > count) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "page %d has %d images, not %d", pageNumber, count, imageNumber);
      rc = DVK_ERR_OUT_OF_RANGE;
    }
    if (!rc) {
      // The record the editor keeps for an image handed out, naming the picture file.
      ZPImageEditEntry record{};
      record.pageNumber = pageNumber - 1;
      record.visual = images[imageNumber - 1];
      snprintf(record.path, sizeof record.path, "%s", picture);
      int inPlace = 0;
      rc = zpImageTakeBackEdited(page, &record, &inPlace, nullptr);
      if (!rc) printf("replaced: %s\n", inPlace ? "in place" : "inserted");
    }
    free(images);
    zpPageRelease(page);
    return rc;
  });
}
