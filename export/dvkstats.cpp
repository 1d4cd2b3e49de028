#include "export/dvkstats.h"

#include <cstdlib>

#include "analysis/dvkpage.h"
#include "annots/dvkannot.h"
#include "document/dvkdoc.h"
#include "runtime/diag.h"

int statsGatherPage(DVKDoc* doc, int32_t page) {
  if (!doc) return 0;
  DVKPage* object = dvkDocGetPage(doc, page);
  if (!object) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  // A page without analysed words adds nothing to the statistics.
  object->statsGathered = 1;
  dvkPageFree(object);
  return 0;
}

void statsReorder(DVKDoc* doc) {
  if (!doc || !doc->fontStatsChanged) return;
  doc->fontStatsChanged = 0;
}

int dvkDocRegisterRoleEntities(DVKDoc* /*doc*/) {
  // Without an entity table in the run context there is nothing to register roles in.
  return 0;
}

void dvkDocFreeHyperDestLists(DVKDoc* doc) {
  if (!doc || !doc->hyperDest) return;
  for (uint32_t i = 0; i < doc->pageCount; i++) dvkHyperLinkListFree(doc->hyperDest[i]);
  free(doc->hyperDest);
  doc->hyperDest = nullptr;
}

// statsGet and statsFree stand in export/pending_records.cpp until the document holds the
// record.

// ---- Not built yet -------------------------------------------------------------------------

int statsGatherPageWords(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

void statsReset(DVKDoc* /*doc*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

int statsAddWord(DVKDoc* /*doc*/, const DVKWord* /*word*/, int32_t /*pageIndex*/, const char* /*fontName*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int32_t statsAddFontName(DVKDoc* /*doc*/, const char* /*name*/, uint32_t /*fontFlags*/) {
  dvkErrorNotInVersion(__func__);
  return -1;  // stub
}

int32_t statsFindFontName(DVKDoc* /*doc*/, const char* /*name*/) {
  dvkErrorNotInVersion(__func__);
  return -1;  // stub
}

int32_t statsFindFont(DVKDoc* /*doc*/, float /*size*/, const char* /*name*/) {
  dvkErrorNotInVersion(__func__);
  return -1;  // stub
}

ZPFont* statsFontByName(DVKDoc* /*doc*/, const char* /*name*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

const char* statsFontNameOf(DVKDoc* /*doc*/, ZPFont* /*font*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

void fontNameWithoutSubset(ZPFont* /*font*/, char* /*out*/, char* /*scratch*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

int32_t statsGetFontRank(DVKDoc* /*doc*/, float /*size*/, const char* /*name*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

float galleyHeadingRankWeight(DVKGalley* /*galley*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

void galleyClaimHeadingRank(DVKGalley* /*galley*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

int statsIsNearBodySize(DVKDoc* /*doc*/, float /*size*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int32_t statsAddFontUse(DVKDoc* /*doc*/, float /*size*/, const char* /*name*/, float /*amount*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

void statsAddLeadingSample(DVKDoc* /*doc*/, float /*size*/, float /*gap*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

void statsComputeLeading(DVKDoc* /*doc*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

float statsLeadingForSize(DVKDoc* /*doc*/, float /*size*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

DVKLeading* statsFindLeading(DVKDoc* /*doc*/, float /*size*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

int32_t statsAddFootnote(DVKDoc* /*doc*/, const ichar* /*text*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int32_t statsFindFootnoteRef(DVKDoc* /*doc*/, const ichar* /*text*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int32_t statsMarkFootnoteFont(DVKDoc* /*doc*/, const char* /*name*/, float /*size*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int statsIsFootnoteFont(DVKDoc* /*doc*/, const char* /*name*/, float /*size*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

void statsAddColour(DVKDoc* /*doc*/, int32_t /*colour*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

int32_t statsFindColour(DVKDoc* /*doc*/, int32_t /*colour*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}
