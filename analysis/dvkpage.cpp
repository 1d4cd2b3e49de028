#include "analysis/dvkpage.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "analysis/dvkanalyse.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis/dvktablemodel.h"
#include "analysis/dvkzones.h"
#include "document/dvkdoc.h"
#include "document/zppage.h"
#include "export/runway.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"

namespace {

// The quad space over the media box at turns; the crop box mapped into the displayed space.
void applyTurns(DVKPage* page, uint8_t turns) {
  zpPageFillQuadSpace(page->quadSpace, &page->mediaBox, turns);
  page->cropBox = page->pageCropBox;
  dvkQuadSpaceMapRect(page->quadSpace, &page->cropBox);
}

// Takes the boxes of the core page.
void computeBoxes(DVKPage* page) {
  ZPPage* core = page->corePage;
  zpPageGetMediaBox(core, &page->mediaBox);
  zpPageGetCropBox(core, &page->pageCropBox);
  applyTurns(page, static_cast<uint8_t>(zpPageGetRotationQuarter(core)));
}

void destroy(DVKPage* page) {
  DVKDoc* doc = page->document;
  if (doc && doc->pages && page->pageIndex >= 0 && static_cast<uint32_t>(page->pageIndex) < doc->pageCount &&
      doc->pages[page->pageIndex] == page) {
    doc->pages[page->pageIndex] = nullptr;
    doc->currentPage = -1;
  }
  if (doc) dvkDocSetPageStat(doc, page->pageIndex, 0);
  analyseClear(page, 1);
  galleyInfoFree(page->galleyInfo);
  zoneFreeDead(page);
  free(page->dummyLine);
  free(page->lineAnalysisBuffer);
  if (page->corePage) zpPageRelease(page->corePage);
  free(page->fragments);
  free(page->quadSpace);
  free(page);
}

}  // namespace

DVKPage* dvkPageCreate(DVKDoc* doc, int32_t index) {
  if (!doc || !doc->pages || index < 0 || static_cast<uint32_t>(index) >= doc->pageCount) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", zpGStrTr("Invalid page number specified"));
    return nullptr;
  }
  auto* page = static_cast<DVKPage*>(dvkCalloc(sizeof(DVKPage), "DVKPage"));
  if (!page) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("DVKPage creation"));
    return nullptr;
  }
  page->quadSpace = static_cast<DVKQuadSpace*>(dvkCalloc(sizeof(DVKQuadSpace), "DVKPage quad space"));
  if (!page->quadSpace) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Page quadspace allocation"));
    free(page);
    return nullptr;
  }
  page->pageIndex = index;
  page->document = doc;
  doc->pages[index] = page;

  page->corePage = zpDocGetPage(doc->doc, index);
  if (!page->corePage) {
    if (dvkErrorGetCode() == 0) DVKERR(DVK_ERR_NO_SUCH_OBJECT, zpGStrTr("Invalid page number - %d"), index);
    destroy(page);
    return nullptr;
  }
  computeBoxes(page);
  page->fragments = static_cast<uint8_t*>(dvkCalloc(DVK_PAGE_FRAGMENT_BYTES, "DVKPage fragments"));
  if (!page->fragments) {
    destroy(page);
    return nullptr;
  }
  return page;
}

void dvkPageAddRef(DVKPage* page) {
  if (page) page->refCount++;
}

void dvkPageRelease(DVKPage* page) {
  if (page) page->refCount--;
}

int32_t dvkPageRefCount(const DVKPage* page) { return page ? page->refCount : 0; }

void dvkPageFree(DVKPage* page) {
  if (!page) return;
  if (--page->refCount > 0) return;
  destroy(page);
}

DVKDoc* dvkPageGetDocument(const DVKPage* page) { return page ? page->document : nullptr; }

int32_t dvkPageGetIndex(const DVKPage* page) { return page ? page->pageIndex : 0; }

int dvkPageForceRotation(DVKPage* page, int32_t degrees) {
  if (!page || !page->quadSpace) return 0;
  if (degrees < 0 || degrees > 270 || degrees % 90 != 0) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("Angle must be multiple of 90 degrees"));
    return DVK_ERR_OUT_OF_RANGE;
  }
  applyTurns(page, static_cast<uint8_t>(degrees / 90));
  analyseClear(page, 1);
  return 0;
}

void dvkPageSetBoxes(DVKPage* page, const ZPRect* crop, const ZPRect* media) {
  if (!page || !page->quadSpace) return;
  if (media) page->mediaBox = *media;
  if (crop) page->pageCropBox = *crop;
  applyTurns(page, page->quadSpace->quarterTurns);
}

void dvkPageSetCropRect(DVKPage* page, const ZPRect* rect) {
  if (!page) return;
  if (rect) page->cropRect = *rect;
  else page->cropRect = ZPRect{};
}

void dvkRectToCoreOrder(ZPRect* rect) {
  if (rect) std::swap(rect->left, rect->bottom);
}

void dvkRectFromCoreOrder(ZPRect* rect) { dvkRectToCoreOrder(rect); }

void dvkPageGetBoxes(const DVKPage* page, ZPRect* cropOut, ZPRect* mediaOut) {
  if (!page) return;
  if (cropOut) {
    *cropOut = page->cropBox;
    dvkRectFromCoreOrder(cropOut);
  }
  if (mediaOut) {
    *mediaOut = page->mediaBox;
    dvkRectFromCoreOrder(mediaOut);
  }
}

DVKQuadSpace* dvkPageGetQuadSpace(const DVKPage* page) { return page ? page->quadSpace : nullptr; }

int32_t dvkPageGetRotation(const DVKPage* page) {
  return page && page->quadSpace ? page->quadSpace->quarterTurns : 0;
}

int dvkPageBeginEdit(DVKPage* page, int32_t /*options*/) {
  if (!page || !page->corePage) return 0;
  Runway* runway = page->document ? page->document->runway : nullptr;
  if (runway && runway->textPlusOnly != runway->textPlusAtBeginEdit) {
    // The text lines were built for the other tool: rebuild them.
    zpPageSetEdited(page->corePage);
    runway->textPlusAtBeginEdit = runway->textPlusOnly;
  }
  return zpPageLoadContents(page->corePage);
}

DVKParaInfo* dvkPageAddParaInfo(DVKPage* page, DVKLine* lines) {
  if (!page) return nullptr;
  auto* para = reinterpret_cast<DVKParaInfo*>(ditemCreate(DITEM_PARAINFO, page));
  if (!para) return nullptr;
  para->lines = lines;
  for (DVKLine* line = lines; line; line = line->next) line->paragraph = para;
  para->hdr.box = linesGetBox(lines);
  para->nextPara = page->paraInfos;
  page->paraInfos = para;
  page->paraInfoCount++;
  return para;
}

void dvkPageFreeParaInfo(DVKPage* page) {
  if (!page) return;
  while (DVKParaInfo* para = page->paraInfos) {
    page->paraInfos = para->nextPara;
    ditemFree(&para->hdr);
  }
}

void dvkPageFreeTables(DVKPage* page) {
  if (!page) return;
  while (DVKTable* table = page->tables) {
    page->tables = table->next;
    tableFree(table);
  }
  page->currentTable = nullptr;
  page->currentCell = nullptr;
}

void dvkPageSetScale(DVKPage* page, float amount) {
  if (page) page->progressAmount = amount;
}

void dvkSafeFree(void* block) {
  if (block) free(block);
}

// ---- Not built yet -------------------------------------------------------------------------

void dvkPageSetCropBox(DVKPage* /*page*/, const ZPRect* /*box*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

const ZPRect* dvkPageGetCropBoxRef(const DVKPage* /*page*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

void dvkPageTransformRect(DVKPage* /*page*/, ZPRect* /*box*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

void dvkPageTransformPoint(DVKPage* /*page*/, float* /*x*/, float* /*y*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

int dvkPageSyncBoxes(DVKPage* /*page*/, ZPPage* /*corePage*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int dvkPageAnalyse(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int dvkPageIsAnalysed(DVKPage* /*page*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int dvkPageIsChanged(DVKPage* /*page*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

void dvkPageInvalidate(DVKPage* /*page*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

int dvkPageAddArticleZones(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int dvkPageAddUserZones(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int32_t dvkPageCountTableBoxes(DVKPage* /*page*/) {
  dvkErrorNotInVersion(__func__);
  return -1;  // stub
}

DVKGalley** dvkPageGetGalleys(DVKPage* /*page*/, int32_t /*zone*/, int32_t* /*outCount*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

DVKImage** dvkPageGetImages(DVKPage* /*page*/, int32_t /*zone*/, int32_t* /*outCount*/, DVKPicStyle* /*picStyle*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

ichar* dvkPageGetText(DVKPage* /*page*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

ichar* dvkPageExpandStyle(DVKPage* /*page*/, DVKStyle* /*style*/, int32_t* /*outLength*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

ichar* dvkPageExpandMacros(DVKPage* /*page*/, DVKStyle* /*style*/, const ichar* /*text*/, int32_t* /*outLength*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

ichar* dvkPageExpandMacrosC(DVKPage* /*page*/, DVKStyle* /*style*/, const char* /*text8*/, int32_t* /*outLength*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

int dvkPageScanContent(DVKPage* /*page*/, int32_t* /*outResolution*/, int32_t* /*outColourFormat*/) {
  return -dvkErrorNotInVersion(__func__);  // stub
}

int dvkFontStyleNameCompare(const char* /*a*/, const char* /*b*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int dvkFontStyleNameEqual(const char* /*a*/, const char* /*b*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}
