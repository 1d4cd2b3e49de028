#include "analysis/dvkgalleychain.h"

#include "runtime/diag.h"

// ---- Not built yet -------------------------------------------------------------------------

int32_t galleyRelPos(const DVKGalley* /*a*/, const DVKGalley* /*b*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int32_t galleyLineContact(const DVKGalley* /*a*/, const DVKGalley* /*b*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int galleyInSameColumn(const DVKGalley* /*a*/, const DVKGalley* /*b*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int galleyCompareOrder(const DVKGalley* /*a*/, const DVKGalley* /*b*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int galleyCanFollow(const DVKGalley* /*a*/, const DVKGalley* /*b*/, int32_t* /*contact*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int galleyCanLink(const DVKGalley* /*a*/, const DVKGalley* /*b*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int galleyStylesDiffer(const DVKGalley* /*a*/, const DVKGalley* /*b*/, int32_t /*contact*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int galleyFontsMatch(const DVKGalley* /*a*/, const DVKGalley* /*b*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int galleyChainFits(const DVKGalley* /*a*/, const DVKGalley* /*b*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int galleyFollowsInColumn(const DVKGalley* /*a*/, const DVKGalley* /*b*/, int /*strict*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int galleyLinkNeighbours(GalleyInfo* /*info*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int identifyGalleyChains(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int galleyMerge(DVKPage* /*page*/, int32_t /*i*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

DVKGalley** galleysThruVLine(DVKPage* /*page*/, float /*x*/, int32_t /*zone*/, int32_t* /*n*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

DVKGalley** galleysInRect(DVKPage* /*page*/, const ZPRect* /*rect*/, int32_t* /*n*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

int pageColumnCount(DVKPage* /*page*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int galleyLinkColumns(GalleyInfo* /*info*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int galleyChainColumns(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int pageApplyOrderBoxes(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int galleyAttachBodyGalleys(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

void galleyChainBox(const DVKGalley* /*galley*/, ZPRect* /*box*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

int galleyHasCircularLink(const DVKGalley* /*galley*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}
