#include "analysis/dvkcaptions.h"

#include "runtime/diag.h"

// ---- Not built yet -------------------------------------------------------------------------

int captionFindCandidates(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int captionAssign(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int captionReassignOrphans(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int captionPictureOf(DVKGalley* /*galley*/, float* /*scoreOut*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int pictureSkipsCaptions(const DVKImage* /*image*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

DVKImage* findOverlappingImage(DVKPage* /*page*/, DVKImage* /*image*/, const ZPRect* /*box*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

int galleyJoinSqueezed(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int lineSpacingRelax(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int lineFindBrokenLists(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int galleyInPictureZone(const DVKGalley* /*galley*/, const DVKImage* /*image*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int galleyIsOneWideLine(const DVKGalley* /*galley*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int captionBlocked(DVKPage* /*page*/, const ZPRect* /*box*/, DVKGalley** /*blockerOut*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}
