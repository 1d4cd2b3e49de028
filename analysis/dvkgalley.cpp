#include "analysis/dvkgalley.h"

#include <cstdlib>

#include "analysis/dvkpage.h"
#include "export/dvkstats.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"

int ginfoCreate(DVKPage* page) {
  if (!page) return 0;
  auto* info = static_cast<GalleyInfo*>(dvkCalloc(sizeof(GalleyInfo), "GalleyInfo"));
  if (!info) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("GalleyInfo"));
    return DVK_ERR_NO_MEMORY;
  }
  info->store = dvkBufferCreateX();
  if (!info->store) {
    free(info);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  galleyInfoFree(page->galleyInfo);
  page->galleyInfo = info;
  return 0;
}

void galleyInfoClear(GalleyInfo* info) {
  if (!info) return;
  free(info->heads);
  info->heads = nullptr;
  info->headCount = 0;
  for (int32_t i = 0; i < info->count; i++) galleyFree(info->galleys[i]);
  info->count = 0;
  info->galleys = nullptr;
  if (info->store) dvkBufferClear(info->store);
}

void galleyInfoFree(GalleyInfo* info) {
  if (!info) return;
  galleyInfoClear(info);
  dvkBufferFree(info->store);
  free(info);
}

DVKGalley* galleyCreate(DVKPage* page, GalleyInfo* info) {
  if (!info || !info->store) return nullptr;
  auto* galley = reinterpret_cast<DVKGalley*>(ditemCreate(DITEM_GALLEY, page));
  if (!galley) return nullptr;
  galley->index = info->count;
  if (dvkBufferPutPointer(info->store, galley) != 0) {
    free(galley);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Failed to add to GalleyInfo"));
    return nullptr;
  }
  // The buffer may have moved its data.
  info->galleys = reinterpret_cast<DVKGalley**>(dvkBufferGetData(info->store));
  info->count++;
  return galley;
}

int galleyAddPara(DVKGalley* galley, DVKParaInfo* para) {
  if (!galley || !para) return 0;
  if (galley->paraCount >= DVK_GALLEY_MAX_PARAS) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("Too many paragraphs in galley"));
    return DVK_ERR_OUT_OF_RANGE;
  }
  if (galley->paraCount == 0) galley->hdr.box = para->hdr.box;
  else dvkRectUnion(&galley->hdr.box, &galley->hdr.box, &para->hdr.box);
  galley->paras[galley->paraCount++] = para->lines;
  return 0;
}

void galleyFree(DVKGalley* galley) { free(galley); }

// ---- Not built yet -------------------------------------------------------------------------

int isPartOfGalley(GalleyInfo* /*info*/, DVKParaInfo* /*para*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int galleyNewFromPara(DVKPage* /*page*/, GalleyInfo* /*info*/, DVKParaInfo* /*para*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int galleyAppendPara(GalleyInfo* /*info*/, DVKParaInfo* /*para*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

void galleyClearMarks(DVKPage* /*page*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

int32_t galleyWordCount(const DVKGalley* /*galley*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int32_t galleyChainWordCount(const DVKGalley* /*galley*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int32_t galleyLineCount(const DVKGalley* /*galley*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

const char* galleyGetMainFont(const DVKGalley* /*galley*/, float* /*size*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

const char* galleyChainMainFont(const DVKGalley* /*galley*/, float* /*size*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

const char* pageMainFontInRect(DVKPage* /*page*/, const ZPRect* /*rect*/, float* /*size*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

float lineAverageFontSize(const DVKLine* /*line*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int galleyIsBodyText(const DVKGalley* /*galley*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int galleyAllParasBlank(const DVKGalley* /*galley*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int paraIsBlank(const DVKLine* /*para*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int32_t galleyAlignmentClass(const DVKGalley* /*galley*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int galleySeparated(DVKPage* /*page*/, const ZPRect* /*boxA*/, const ZPRect* /*boxB*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int32_t galleyGapInFontSizes(const DVKGalley* /*a*/, const DVKGalley* /*b*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

DVKItemHeader** galleyObstacleList(DVKPage* /*page*/, const ZPRect* /*rect*/, int32_t* /*n*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

int galleyObstacleBetween(DVKPage* /*page*/, const DVKGalley* /*upper*/, const DVKGalley* /*lower*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

DVKLine* paraLastLine(DVKLine* /*para*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

int pageRemovePara(DVKPage* /*page*/, DVKLine* /*para*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int galleyDropAbsorbedParas(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}
