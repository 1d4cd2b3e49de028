// Joining files into one document: the pages of PDF files and portfolios, and pictures each put on
// a page of its own.
#include "content/pictures/zpdocjoin.h"

#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <string>

#include "content/pictures/zpinsertimage.h"
#include "content/zpgstate.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zpdoc_pagemap.h"
#include "document/zpdoc_restrict.h"
#include "document/zpdoc_state.h"
#include "document/zpdoccollection.h"
#include "document/zpdocmerge.h"
#include "document/zppage.h"
#include "pdf/zpd.h"
#include "pdf/zpfdict.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "render/dvkimagestream.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/file.h"
#include "runtime/gstr.h"

// ---- Joining -----------------------------------------------------------------------------------

namespace {

// Deletes the page made for a picture that could not be put on it, keeping the error recorded
// for the picture (the deletion's own would hide it). The code: the recorded one, else failed.
int dropMadePage(ZPDoc* doc, int32_t index, int failed) {
  const int code = dvkErrorGetCode();
  std::string message = dvkErrorGetMessage() ? dvkErrorGetMessage() : "";
  zpDocDeletePage(doc, index);
  DVKERR(code ? code : failed, "%s", message.c_str());
  return code ? code : failed;
}

// Puts the picture inside rect, centred and keeping its proportions, with the graphics state
// given (a fresh one when NULL); *changed gets the picture's box. A page made or joined for a
// picture is no step of the page's undo stack. 0 or the error.
int placeFittedPicture(ZPDoc* doc, int32_t index, const char* path, ZPRect* rect, ZPRect* changed,
                       ZPGState* graphicsState) {
  ZPGState* own = nullptr;
  if (!graphicsState) {
    own = zpvGStateCreate();
    if (!own) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    zpvGStateReset(own);
  }
  ZPImageInsert request{};
  request.doc = doc;
  request.pageIndex = static_cast<uint32_t>(index);
  request.path = path;
  request.placementRect = rect;
  request.changedArea = changed;
  request.inRect = 1;
  request.scaleMode = 2;
  request.graphicsState = graphicsState ? graphicsState : own;
  request.noUndo = 1;
  const int rc = zpImageInsert(&request);
  free(own);
  return rc;
}

}  // namespace

int zpDocAppendDocument(ZPDoc* doc, const char* imagePath, int first, ZPGState* graphicsState) {
  if (!doc) return 0;
  if (!imagePath || !*imagePath) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDocAppendDocument");
    return DVK_ERR_INVALID_ARG;
  }
  int32_t index = 0;
  if (!first) {
    int rc = zpDocInsertBlankPage(doc, doc->pageCount - 1, 0, -1, 594.0f, 828.0f);
    if (rc) return rc;
    index = doc->pageCount - 1;
  }
  // A blank page made for the picture goes again when the picture cannot be put on it.
  auto dropBlank = [&](int rc) {
    if (!first) dropMadePage(doc, index, rc);
    return rc;
  };
  ZPPage* page = zpDocGetPage(doc, index);
  if (!page) return dropBlank(dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE));
  // The picture is fitted into the crop box in the page's own coordinates, so it always lies on
  // the page. The page made for it shows it upright: the turn it took over from the first page
  // goes.
  int turned = first ? 0 : zpPageSetRotation(page, 0);
  if (turned) {
    zpPageRelease(page);
    return dropBlank(turned);
  }
  ZPRect rect{};
  zpPageGetCropBox(page, &rect);
  // The picture fits inside the page; the page is then cropped to it, so the page takes the
  // picture's shape.
  ZPRect box{};
  int rc = placeFittedPicture(doc, index, imagePath, &rect, &box, graphicsState);
  if (!rc) rc = zpPageSetCropAndMediaBox(page, &box, 0);
  zpPageRelease(page);
  return rc ? dropBlank(rc) : 0;
}

int zpDocInsertImagePage(ZPDoc* doc, const char* imagePath, int32_t position, int before, int32_t* outIndex) {
  if (!doc) return 0;
  if (!imagePath || !*imagePath) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDocInsertImagePage");
    return DVK_ERR_INVALID_ARG;
  }
  // The picture's size first: a file no reader takes makes no page.
  DVKImageStream* picture = zpImageFileOpen(doc, imagePath);
  if (!picture) return dvkErrorCodeOr(DVK_ERR_UNEXPECTED_FORMAT);
  float width = static_cast<float>(picture->width), height = static_cast<float>(picture->height);
  zpImageStreamRelease(picture);
  if (width <= 0 || height <= 0) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, zpGStrTr("The file: \"%s\" is not a valid/supported format"), imagePath);
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  constexpr float kLargestSide = 14400.0f;
  if (const float scale = std::min(kLargestSide / width, kLargestSide / height); scale < 1.0f) {
    width = std::max(1.0f, width * scale);
    height = std::max(1.0f, height * scale);
  }
  const int32_t count = doc->pageCount;
  int rc = zpDocInsertBlankPage(doc, count > 0 ? position : 0, count > 0 ? before : 1, -1, width, height);
  if (rc) return rc;
  const int32_t index = count > 0 ? (before == 1 ? position : position + 1) : 0;
  ZPPage* page = zpDocGetPage(doc, index);
  // A picture that cannot go on the page takes the page made for it with it.
  auto dropPage = [&](int failed) {
    zpPageRelease(page);
    return dropMadePage(doc, index, failed);
  };
  if (!page) return dropPage(DVK_ERR_OUT_OF_RANGE);
  // The new page takes no turn over from another page: the picture stands upright.
  if ((rc = zpPageSetRotation(page, 0)) != 0) return dropPage(rc);
  ZPRect rect{};
  zpPageGetCropBox(page, &rect);
  ZPRect changed{};
  if ((rc = placeFittedPicture(doc, index, imagePath, &rect, &changed, nullptr)) != 0) return dropPage(rc);
  zpPageRelease(page);
  if (outIndex) *outIndex = index;
  return 0;
}

namespace {

// Whether the dictionary has the key, whatever its value.
bool hasEntry(ZPDict* dict, const char* key) {
  ZPName* name = zpNameFind(key);
  return name && zpDictFind(dict, name) != nullptr;
}

// Loads the fonts and XObjects named by the page resources of doc, so that their DVUIDs are known
// to its cross-reference table (objects are otherwise loaded lazily): the same resources of the
// files joined later then map to them instead of being copied again.
void loadResourceUIDs(ZPDoc* doc) {
  for (int32_t i = 0; i < doc->pageCount; i++) {
    ZPDict* page = zpDocGetPageDict(doc, i);
    ZPDict* resources = page ? zpDictProbeDict(page, "Resources") : nullptr;
    for (const char* category : {"Font", "XObject"}) {
      ZPDict* named = resources ? zpDictProbeDict(resources, category) : nullptr;
      for (ZPDictEntry* e = zpDictFirstEntry(named); e; e = zpDictNextEntry(e))
        if (e->value.kind == ZPOBJ_REF) zpDocGetObj(doc, e->value.payload.ref);
    }
  }
  dvkErrorClear();
}

// Whether doc is a portfolio, reading its list of files when the load did not.
bool isPortfolio(ZPDoc* doc) {
  if (!zpDocIsCollection(doc) && !zpDocPortfolio(doc)->entries && doc->catalog && hasEntry(doc->catalog, "Collection") &&
      zpDocLoadCollection(doc) != 0)
    dvkErrorClear();
  return zpDocIsCollection(doc) != 0;
}

// Appends the pages of every file of the portfolio to result. Each file is copied to a temporary
// file of result's (the portfolio's own extracts go when it closes, result reads its copies later).
int appendPortfolio(ZPDoc* result, ZPDoc* portfolio, int markEdited) {
  int32_t count = 0;
  ZPExternalFile* files = zpDocGetCollectionFiles(portfolio, &count);
  for (int32_t i = 0; i < count; i++) {
    const char* extracted = files[i].openPath[0] ? files[i].openPath : files[i].extractedPath;
    char temp[ZPDOC_PATH_SIZE];
    if (dvkTmpName(temp, sizeof temp) != 0) return dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
    if (zpDocAddTempFile(result, temp) != 0) {
      unlink(temp);
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    if (dvkCopyFile(extracted, temp, nullptr) != 0) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
    if (!zpDocCanOpen(temp)) {
      DVKERR(DVK_ERR_OPEN_FAILED, "Cannot open '%s' of the portfolio", files[i].name);
      return DVK_ERR_OPEN_FAILED;
    }
    int rc = zpDocInsertPages(result, temp, result->pageCount, 0, nullptr, -1, -1, markEdited);
    if (rc) return rc;
  }
  return 0;
}

// Closes doc keeping the error recorded when it failed.
ZPDoc* failJoin(ZPDoc* doc) {
  int code = dvkErrorGetCode();
  std::string message = dvkErrorGetMessage() ? dvkErrorGetMessage() : "";
  zpDocFreeCollection(doc);
  zpDocClose(doc);
  if (code) DVKERR(code, "%s", message.c_str());
  return nullptr;
}

// Opens path as the start of a join: a PDF, the files of a portfolio, or an image put on the
// template's page.
ZPDoc* openJoinStart(const char* path, const char* templatePath, ZPGState* graphicsState, int markEdited) {
  ZPDoc* doc = zpDocOpen(path);
  if (doc && isPortfolio(doc)) {
    // The files of the portfolio go after the template's page, which is then removed. Without a
    // template they go into a new empty document.
    ZPDoc* result = templatePath ? zpDocOpen(templatePath) : zpDocCreate();
    if (!result) return failJoin(doc);
    zpDocClearTemplate(result);
    int32_t templatePages = templatePath ? result->pageCount : 0;
    int rc = appendPortfolio(result, doc, markEdited);
    if (!rc && templatePages > 0) rc = zpDocDeletePage(result, 0);
    if (rc) {
      failJoin(result);
      return failJoin(doc);
    }
    zpDocFreeCollection(doc);
    zpDocClose(doc);
    return result;
  }
  if (doc || dvkErrorGetCode() != DVK_ERR_UNEXPECTED_FORMAT) return doc;
  dvkErrorClear();
  // Without a template the picture goes on a Letter page of a new document.
  if (templatePath) {
    doc = zpDocOpen(templatePath);
  } else if ((doc = zpDocCreate()) && zpDocInsertBlankPage(doc, 0, 1, -1, 612.0f, 792.0f) != 0) {
    return failJoin(doc);
  }
  if (!doc) return nullptr;
  if (zpDocAppendDocument(doc, path, 1, graphicsState) != 0) return failJoin(doc);
  return doc;
}

}  // namespace

ZPDoc* zpDocJoinFiles(const char* const* paths, int32_t count, const char* templatePath, ZPGState* graphicsState,
                      int markEdited) {
  if (!paths || count <= 0 || !paths[0]) return nullptr;
  ZPDoc* result = openJoinStart(paths[0], templatePath, graphicsState, markEdited);
  if (!result) return nullptr;
  loadResourceUIDs(result);
  DVKProgress* progress = zpGetTLocalProgress();
  std::string accumulation;  // the temporary file the result was last reopened from
  int32_t added = 0;
  for (int32_t i = 1; i < count; i++) {
    if (progress) {
      dvkProgressMessage(progress, 1, zpGStrTr("Joining file %d of %d"), i + 1, count);
      dvkProgressSetPosition(progress, 1, i, count);
      if (dvkProgressCancelled(progress)) return failJoin(result);
    }
    if (!paths[i]) {
      DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDocJoinFiles");
      return failJoin(result);
    }
    int32_t before = result->pageCount;
    int rc = 0;
    ZPDoc* source = zpDocFindSourceDoc(result, paths[i]);
    if (!source) {
      source = zpDocOpen(paths[i]);
      if (!source && dvkErrorGetCode() == DVK_ERR_UNEXPECTED_FORMAT) {
        dvkErrorClear();
        rc = zpDocAppendDocument(result, paths[i], 0, graphicsState);
      } else if (!source) {
        rc = dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
      } else if (isPortfolio(source)) {
        rc = appendPortfolio(result, source, markEdited);
        zpDocFreeCollection(source);
        zpDocClose(source);
        source = nullptr;
      } else if (zpDocAddSourceDoc(result, source) != 0) {
        rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        zpDocClose(source);
        source = nullptr;
      }
    }
    // A PDF (kept with the result by now) adds all its pages.
    if (!rc && source) rc = zpDocInsertPages(result, paths[i], result->pageCount, 0, nullptr, -1, -1, markEdited);
    if (rc) return failJoin(result);
    added += result->pageCount - before;
    if (added <= 100 || i == count - 1) continue;

    // Save what there is and go on from the saved file, so that the sources are released.
    char temp[ZPDOC_PATH_SIZE];
    if (dvkTmpName(temp, sizeof temp) != 0) return failJoin(result);
    if (progress) dvkProgressMessage(progress, 1, "%s", zpGStrTr("Saving accumulated pages..."));
    zpSetTLocalProgress(nullptr);
    rc = zpSerialise(temp, result, markEdited, 0, 0, 0, 0, nullptr, 0);
    if (rc) {
      zpSetTLocalProgress(progress);
      unlink(temp);
      return failJoin(result);
    }
    zpDocClose(result);
    if (!accumulation.empty()) unlink(accumulation.c_str());
    accumulation = temp;
    result = zpDocOpen(temp);
    zpSetTLocalProgress(progress);
    if (!result) {
      unlink(temp);
      return nullptr;
    }
    loadResourceUIDs(result);
    added = 0;
  }
  // The last accumulation file is what the result reads from: it goes when the result closes.
  if (!accumulation.empty() && zpDocAddTempFile(result, accumulation.c_str()) != 0) dvkErrorClear();
  return result;
}
