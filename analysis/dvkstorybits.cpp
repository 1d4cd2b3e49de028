#include "analysis/dvkstorybits.h"

#include "runtime/diag.h"

// ---- Not built yet -------------------------------------------------------------------------

float boxDistance(const ZPRect* /*a*/, const ZPRect* /*b*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int storiesAssignBylinesAndBreakOuts(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int storiesAttachEntityGalleys(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int storiesAttachPictures(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int storiesHouseStrayPictures(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int pageAnalysisConfidence(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

DVKGalley** findGalleysByBBox(DVKPage* /*page*/, const ZPRect* /*rect*/, int32_t* /*n*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

int galleyMentionsBy(const DVKGalley* /*galley*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

float storyDistanceBelow(const DVKStory* /*story*/, const DVKGalley* /*galley*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int overlapPlaceFragments(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int fragmentIntoGalley(DVKWord* /*fragment*/, DVKGalley* /*galley*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int lineInsertWordFirst(DVKWord* /*word*/, DVKLine* /*line*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int lineInsertWordMiddle(DVKWord* /*word*/, DVKLine* /*line*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int pageReverseRtlRuns(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

void lineReverseWords(DVKLine* /*line*/, int32_t /*first*/, int32_t /*end*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

int pageSortBoxWords(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}
