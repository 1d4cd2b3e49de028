#include "analysis/dvktextscan.h"

#include <cstdlib>

#include "analysis/dvkpage.h"
#include "export/dvkdisplay.h"
#include "runtime/diag.h"

void pictureFree(DVKImage* picture) {
  if (!picture) return;
  while (DVKCaptionNode* node = picture->captions) {
    picture->captions = node->next;
    free(node);
  }
  free(picture);
}

void picturesFree(DVKPage* page) {
  if (!page) return;
  while (DVKImage* picture = page->images) {
    page->images = picture->nextImage;
    pictureFree(picture);
  }
  page->imageCount = 0;
}

int32_t dvkPageGetImageCount(DVKPage* page) {
  int32_t count = 0;
  if (!page) return 0;
  for (DVKImage* picture = page->images; picture; picture = picture->nextImage) count++;
  return count;
}

// ---- Not built yet -------------------------------------------------------------------------

int textScanWords(DVKPage* /*page*/, float /*share*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int textScanWord(DVKPage* /*page*/, DVKWord* /*word*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int lineChainSplitFar(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int paraFinish(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int lineEndsWithHyphen(const ichar* /*text*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int picturesSort(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int picturesDropCovered(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int picturesDropDead(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int styleXrefScan(DVKPage* /*page*/, float /*share*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int styleXrefAddWord(DVKPage* /*page*/, DVKWord* /*word*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int32_t styleXrefAdd(DVKDoc* /*doc*/, int32_t /*fontIndex*/, int32_t /*colour*/, int32_t /*flags*/) {
  dvkErrorNotInVersion(__func__);
  return -1;  // stub
}

int32_t styleXrefFind(DVKDoc* /*doc*/, int32_t /*fontIndex*/, int32_t /*colour*/, int32_t /*flags*/) {
  dvkErrorNotInVersion(__func__);
  return -1;  // stub
}

int pathStats(ZPPath* /*path*/, ZPRect* /*box*/, int32_t* /*rects*/, int32_t* /*curves*/, int32_t* /*lines*/, int32_t* /*curved*/, int32_t* /*segments*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}
