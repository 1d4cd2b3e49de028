#include "analysis/dvkpage.h"
#include "analysis/dvkpicstyle.h"

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "analysis/dvkanalyse.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvkgalleychain.h"
#include "analysis/dvklines.h"
#include "analysis/dvktablemodel.h"
#include "analysis/dvkwords.h"
#include "analysis/dvkzones.h"
#include "analysis/pending_driver.h"
#include "annots/dvkannot.h"
#include "annots/zpannot.h"
#include "annots/zparticle.h"
#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zppage.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"
#include "text/zppagegalleys.h"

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

DVKParaInfo* dvkPageAddParaInfo(DVKPage* page, DVKLine* lines) {
  if (!page) return nullptr;
  auto* para = reinterpret_cast<DVKParaInfo*>(ditemCreate(DITEM_PARAINFO, page));
  if (!para) return nullptr;
  para->lines = lines;
  for (DVKLine* line = lines; line; line = line->next) line->paragraph = para;
  para->hdr.box = linesGetBox(lines);
  // The option is read where it is kept, without making the statistics for it.
  const DVKDocStats* stats = page->document ? page->document->stats : nullptr;
  if (stats && stats->zoneAssign) para->hdr.zone = zoneInfoForRect(page, &para->hdr.box).id;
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

void dvkPageSetCropBox(DVKPage* page, const ZPRect* box) {
  if (!page || !box) return;
  page->cropBox = *box;
  dvkRectFromCoreOrder(&page->cropBox);
}

const ZPRect* dvkPageGetCropBoxRef(const DVKPage* page) { return page ? &page->cropBox : nullptr; }

void dvkPageTransformRect(DVKPage* page, ZPRect* box) {
  if (!page || !box || !page->quadSpace) return;
  dvkRectFromCoreOrder(box);
  dvkQuadSpaceMapRect(page->quadSpace, box);
  dvkRectToCoreOrder(box);
}

void dvkPageTransformPoint(DVKPage* page, float* x, float* y) {
  if (!page || !x || !y || !page->quadSpace) return;
  ZPPoint point{*x, *y};
  dvkQuadSpaceMapPoint(page->quadSpace, &point);
  *x = point.x;
  *y = point.y;
}

int dvkPageSyncBoxes(DVKPage* page, ZPPage* corePage) {
  if (!page || !corePage || !page->quadSpace) return 0;
  ZPRect crop{};
  ZPRect media{};
  zpPageGetCropBox(corePage, &crop);
  zpPageGetMediaBox(corePage, &media);
  int turns = zpPageGetRotationQuarter(corePage);
  DVKQuadSpace space{};
  zpPageFillQuadSpace(&space, &media, static_cast<uint8_t>(turns));
  ZPRect mapped = crop;
  dvkQuadSpaceMapRect(&space, &mapped);
  if (dvkRectEqual(&mapped, &page->cropBox) && turns == page->quadSpace->quarterTurns) return 0;
  page->pageCropBox = crop;
  page->mediaBox = media;
  dvkPageForceRotation(page, (turns & 3) * 90);
  return 1;
}

int dvkPageIsAnalysed(DVKPage* page) {
  if (!page) return 0;
  if (page->corePage && !zpPageIsParsed(page->corePage)) page->analysed = 0;
  return page->analysed;
}

int dvkPageIsChanged(DVKPage* page) {
  if (!page || !page->corePage) return 0;
  return static_cast<int32_t>(zpPageGetEditCount(page->corePage)) != page->analysedEditCount ? 1 : 0;
}

void dvkPageInvalidate(DVKPage* page) {
  if (!page) return;
  analyseClear(page, 1);
}

int dvkPageAnalyse(DVKPage* page) {
  if (!page) return dvkErrorGetCode();
  if (dvkPageIsChanged(page)) dvkPageInvalidate(page);
  return analysePage(page);
}

int dvkPageAddArticleZones(DVKPage* page) {
  if (!page || !page->document || zpDocGetThreadCount(page->document->doc) == 0) return 0;
  ZPDoc* doc = page->document->doc;
  const int32_t threads = zpDocGetThreadCount(doc);
  for (int32_t t = 0; t < threads; t++) {
    ZPDict* thread = zpDocGetThread(doc, t);
    ZPDict* first = thread ? zpThreadGetFirstBead(thread) : nullptr;
    ZPDict* bead = first;
    // The ring is walked once, and never further than a file's ring could honestly reach.
    for (int32_t guard = 0; bead && guard < kZpMaxBeads; guard++) {
      if (zpBeadGetIndex(thread, bead) < 0) break;
      ZPRect rect{};
      if (zpBeadGetPageIndex(doc, bead) == page->pageIndex && zpAnnotGetRect(bead, &rect) == 0) {
        if (const DVKQuadSpace* space = dvkPageGetQuadSpace(page)) dvkQuadSpaceMapRect(space, &rect);
        if (zoneAddSynthetic(page, &rect, DVK_ZONE_BEAD | DVK_ZONE_SYNTHETIC) == 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        if (int rc = boxWordsSort(page, &rect, 1)) return rc;
      }
      bead = zpBeadGetNext(bead);
      if (zpDictSame(bead, first)) break;
    }
  }
  return 0;
}

int dvkPageAddUserZones(DVKPage* page) {
  if (!page) return 0;
  int32_t guard = 0;
  for (DVKZone* zone = page->zones; zone && guard < 1000000; zone = zone->next, guard++) {
    if (!(zone->flags & DVK_ZONE_TABLE_CELL)) continue;
    if (int rc = boxWordsSort(page, &zone->box, 1)) return rc;
  }
  return 0;
}

int32_t dvkPageCountTableBoxes(DVKPage* page) {
  DVKDoc* doc = page ? page->document : nullptr;
  int32_t pageCount = doc ? static_cast<int32_t>(doc->pageCount) : 0;
  if (!page || page->pageIndex < 0 || (doc && page->pageIndex >= pageCount)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", zpGStrTr("Invalid page number specified"));
    return -1;
  }
  if (!doc) return 0;
  int32_t count = 0;
  DVKAnnot* from = doc->itemList;
  for (int32_t guard = 0; guard < 1000000; guard++) {
    DVKAnnot* found = dvkAnnotListFind(from, DVK_ANNOT_KIND_TABLE_BOX, page->pageIndex, pageCount, nullptr, nullptr);
    if (!found) break;
    count++;
    from = dvkAnnotGetNext(found);
  }
  return count;
}

DVKGalley** dvkPageGetGalleys(DVKPage* page, int32_t zone, int32_t* outCount) {
  if (outCount) *outCount = 0;
  if (!page || dvkPageAnalyse(page) != 0) return nullptr;
  GalleyInfo* info = page->galleyInfo;
  if (!info || info->count <= 0 || !info->galleys) return nullptr;
  auto** array = static_cast<DVKGalley**>(dvkMalloc(sizeof(DVKGalley*) * static_cast<size_t>(info->count), "Galley Array"));
  if (!array) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Galley Array"));
    return nullptr;
  }
  int32_t n = 0;
  for (int32_t i = 0; i < info->count; i++) {
    DVKGalley* galley = info->galleys[i];
    if (galley && (zone == 0 || galley->hdr.zone == zone)) array[n++] = galley;
  }
  std::stable_sort(array, array + n, [](const DVKGalley* a, const DVKGalley* b) { return galleyCompareOrder(a, b) < 0; });
  if (outCount) *outCount = n;
  return array;
}

DVKImage** dvkPageGetImages(DVKPage* page, int32_t zone, int32_t* outCount, DVKPicStyle* picStyle) {
  if (outCount) *outCount = -1;
  if (!page || dvkPageAnalyse(page) != 0) return nullptr;
  int32_t total = 0;
  for (DVKImage* image = page->images; image && total < INT32_MAX; image = image->nextImage) total++;
  if (total == 0) {
    if (outCount) *outCount = 0;
    dvkErrorClear();
    return nullptr;
  }
  auto** array = static_cast<DVKImage**>(dvkMalloc(sizeof(DVKImage*) * static_cast<size_t>(total), "DVKImage location array"));
  if (!array) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("DVKImage location array"));
    return nullptr;
  }
  // Without a picture style the style's defaults hold: images of under 2 x 2 pixels are not listed.
  const int32_t minWidth = picStyle ? picStyle->minWidth : 2;
  const int32_t minHeight = picStyle ? picStyle->minHeight : 2;
  int32_t n = 0;
  for (DVKImage* image = page->images; image && n < total; image = image->nextImage) {
    if (image->pixelWidth < minWidth || image->pixelHeight < minHeight) continue;
    if (zone == 0 || image->hdr.zone == zone) array[n++] = image;
  }
  if (outCount) *outCount = n;
  return array;
}

ichar* dvkPageGetText(DVKPage* page) {
  if (!page) return nullptr;
  if (wordlistBuild(page, 0) != 0) return nullptr;
  std::u16string text;
  for (int64_t i = 0; i < page->wordCount; i++) {
    if (page->words[i].text) text += page->words[i].text;
  }
  return expandLigatures(text.c_str());
}

namespace {

// Lower-cased, cut to 127 bytes, with each word of drop (and a hyphen right before it) removed;
// "roman" stays at the very start unless romanAnywhere.
std::string styleNameKey(const char* name, bool romanAnywhere, bool dropBold) {
  std::string key(name ? name : "");
  if (key.size() > 127) key.resize(127);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto drop = [&key](const std::string& word, bool keepAtStart) {
    size_t from = 0;
    // Each removal shortens the key, so the loop ends.
    while ((from = key.find(word, from)) != std::string::npos) {
      if (keepAtStart && from == 0) {
        from = word.size();
        continue;
      }
      size_t start = from;
      if (start > 0 && key[start - 1] == '-') start--;
      key.erase(start, from + word.size() - start);
      from = start;
    }
  };
  drop("regular", false);
  drop("italic", false);
  drop("roman", !romanAnywhere);
  if (dropBold) drop("bold", false);
  return key;
}

}  // namespace

int dvkFontStyleNameCompare(const char* a, const char* b) {
  int c = styleNameKey(a, false, false).compare(styleNameKey(b, false, false));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int dvkFontStyleNameEqual(const char* a, const char* b) {
  return styleNameKey(a, true, true) == styleNameKey(b, true, true) ? 1 : 0;
}


int dvkPageScanContent(DVKPage* page, int32_t* outResolution, int32_t* outColourFormat) {
  if (outResolution) *outResolution = 0;
  if (outColourFormat) *outColourFormat = 4;
  if (!page || !page->corePage) return -dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  if (int rc = dvkPageBeginEdit(page, 0)) return -rc;
  ZPPage* core = page->corePage;
  const int32_t characters = zpPageCountText(core, nullptr);
  if (characters < 0) return -dvkErrorCodeOr(DVK_ERR_PARSING);
  int status = 0;
  ZPVisual* first = zpPageGetVisList(core, &status);
  if (status) return -status;
  int32_t texts = 0, resolution = 0, format = 0;
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
    const bool image = v->type == ZPVISUAL_IMAGE || v->type == ZPVISUAL_INLINE_IMAGE;
    if (v->type == ZPVISUAL_TEXT) {
      texts++;
    } else if (image) {
      float ppiX = 0, ppiY = 0, width = 0, height = 0;
      if (zpImageGetResolution(core, v, &ppiX, &ppiY, &width, &height) == 0) {
        const float most = std::max(ppiX, ppiY);
        if (std::isfinite(most) && most > resolution) resolution = static_cast<int32_t>(std::min(most + 0.5f, 1e9f));
      } else {
        dvkErrorClear();
      }
    } else {
      continue;
    }
    // 1 bilevel, 3 grey, 4 colour, 5 four-component: the page needs the largest.
    int32_t kind = 4;
    if (zpVisualIsGreyOnly(core, v)) kind = image && zpImageGetBitsPerComponent(v) == 1 ? 1 : 3;
    else if (zpVisualIsFourComponent(core, v)) kind = 5;
    format = std::max(format, kind);
  }
  if (texts > 10) resolution = 0;
  if (outResolution) *outResolution = resolution;
  if (outColourFormat) *outColourFormat = format ? format : 4;
  return characters == 0 ? 1 : 0;
}
