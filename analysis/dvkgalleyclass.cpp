#include "analysis/dvkgalleyclass.h"

#include "export/dvkstats.h"
#include "runtime/diag.h"

// ---- Not built yet -------------------------------------------------------------------------

int classifyBreakOuts(int32_t /*entity*/, DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int classifyBylines(int32_t /*entity*/, DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int classifyHeadlines(int32_t /*entity*/, DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int pageMarkHeadlineGalleys(int32_t /*entity*/, DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int classifyCaptions(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int classifySplitAtObstacles(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int pageSplitBylines(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int galleySplit(DVKGalley* /*galley*/, int32_t /*n*/, DVKGalley** /*upper*/, DVKGalley** /*lower*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int32_t galleyBylineSplitPoint(const DVKGalley* /*galley*/) {
  dvkErrorNotInVersion(__func__);
  return -1;  // stub
}

int pageMarkFootnotes(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}
