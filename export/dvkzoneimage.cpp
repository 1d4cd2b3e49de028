/*
 * Renders one zone of a page to a picture file, and builds the clipboard's pictures on top of that
 * same path. The file renderer checks its arguments, puts the box in order, turns it by the page's
 * rotation and hands a style made from a copy of the preferences to the page renderer. The
 * clipboard call runs it once per picture type into a temporary file and reads the bytes back, so
 * both ways share the same checks and errors.
 */
#include "export/dvkzoneimage.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "export/dvkexportprefs.h"
#include "export/dvkpagerender.h"
#include "export/dvkpicnaming.h"
#include "export/dvkstyle.h"
#include "analysis/dvkpicstyle.h"
#include "platform/tempfiles.h"
#include "render/render.h"
#include "runtime/diag.h"

namespace {

// Puts the larger y in top and the larger x in right, so a box dragged from any corner works: top
// 10, left 50, bottom 90, right 20 becomes top 90, left 20, bottom 10, right 50.
ZPRect ordered(const ZPRect& box) {
  return ZPRect{std::max(box.top, box.bottom), std::min(box.left, box.right), std::min(box.top, box.bottom),
                std::max(box.left, box.right)};
}

// A private temporary file, removed when it goes.
struct TempPicture {
  char path[4096] = {};
  int error = 0;
  explicit TempPicture(const char* suffix) { error = platTempFileCreate(suffix, path, sizeof path, nullptr); }
  ~TempPicture() {
    // When creation failed there is no file of ours to remove or forget.
    if (error) return;
    unlink(path);
    platTempFileForget(path);
  }
};

int readWhole(const char* path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    DVKERR(DVK_ERR_OPEN_FAILED, "Zone picture: cannot read %s", path);
    return DVK_ERR_OPEN_FAILED;
  }
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return 0;
}

// The zone's picture of the given type (the preferences' other picture settings) into a private
// file read back whole; minimum: the shortest picture of the type.
int renderToMemory(const DVKExportPrefs* prefs, ZPDoc* doc, int32_t page, const ZPRect* rect, int32_t type,
                   const char* suffix, size_t minimum, std::vector<uint8_t>* out) {
  TempPicture file(suffix);
  if (file.error) {
    DVKERR(DVK_ERR_OPEN_FAILED, "Zone picture: cannot make a temporary file: %s", strerror(file.error));
    return DVK_ERR_OPEN_FAILED;
  }
  DVKExportPrefs pass = *prefs;  // the caller's record stays as it is
  pass.imageFormat = type;
  if (int rc = orvaloZoneImageToFile(&pass, doc, page, rect, file.path)) return rc;
  if (int rc = readWhole(file.path, out)) return rc;
  // The picture must be longer than the minimum, not just as long: a BMP of 54 bytes is refused,
  // one of 55 passes. The clipboard call relies on this when it skips the file header.
  if (out->size() <= minimum) {
    DVKERR(DVK_ERR_INVALID_IMAGE, "Zone picture: %s is too short (%zu bytes)", suffix, out->size());
    return DVK_ERR_INVALID_IMAGE;
  }
  return 0;
}

}  // namespace

int orvaloZoneImageToFile(const DVKExportPrefs* prefs, ZPDoc* doc, int32_t pageIndex, const ZPRect* rect,
                          const char* path) {
  if (!prefs || !doc || !rect || !path || !*path || pageIndex < 0 || pageIndex >= zpDocGetPageCount(doc)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "Zone picture: no settings, document, zone or file, or no such page");
    return DVK_ERR_INVALID_ARG;
  }
  const ZPRect box = ordered(*rect);
  // Written as negated comparisons so that a NaN edge fails too, along with a zone of no width or
  // height.
  if (!(box.top > box.bottom) || !(box.right > box.left)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "Zone picture: the zone has no area");
    return DVK_ERR_OUT_OF_RANGE;
  }
  if (prefs->imageFormat == 3 || prefs->imageFormat == 6)
    return dvkErrorNotInVersion("orvaloZoneImageToFile (multi-page TIFF and EPS zones)");
  // The picture settings of the export alone: a zone is never a picture embedded in RTF.
  DVKExportPrefs settings = *prefs;
  settings.outputFormat = 0;
  settings.outputText = 0;
  settings.outputImages = 0;
  ZPPage* page = zpDocGetPage(doc, pageIndex);
  // From here on the page is held, so later failures go through rc to the release at the end
  // instead of returning early.
  if (!page) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  ZPMatrix turn;
  zpPageGetRotationMatrix(page, &turn);
  const ZPRect zone = ripShownBox(box, turn);
  DVKStyle* style = dvkStyleCreate();
  int rc = style ? orvaloCreatePicStyle(style, &settings) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!rc) {
    // The zone's size always follows the render resolution, in both directions.
    const float dpi = static_cast<float>(renderResolutionDpi(settings.renderRez));
    dvkPicStyleSetResolution(dvkStyleGetPicStyle(style), dpi, dpi, DVK_PICRES_DPI);
    // The record only points at the zone, style and path, so all of them have to outlive the
    // render call; style and page are let go after it.
    const DVKRenderRecord record{doc, page, &zone, style, path, nullptr, 0, 1, 0};
    rc = dvkPageRenderZone(&record);
  }
  dvkStyleFree(style);
  zpPageRelease(page);
  return rc;
}

int orvaloZoneImageForClipboard(const DVKExportPrefs* prefs, ZPDoc* doc, int32_t page, const ZPRect* rect, bool withPng,
                                DVKZoneClipboard* out) {
  if (!out) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "Zone picture: nowhere to put the clipboard's pictures");
    return DVK_ERR_INVALID_ARG;
  }
  // Emptied first, so a failure of the BMP pass cannot leave an earlier call's pictures behind.
  out->dib.clear();
  out->png.clear();
  std::vector<uint8_t> bmp;
  // A BMP file is its 14-byte file header and a 40-byte picture header at the least.
  if (int rc = renderToMemory(prefs, doc, page, rect, 4, ".bmp", 54, &bmp)) return rc;
  // Skips the 14-byte file header: a 70-byte file gives a 56-byte bitmap.
  out->dib.assign(bmp.begin() + 14, bmp.end());
  if (!withPng) return 0;
  if (int rc = renderToMemory(prefs, doc, page, rect, 5, ".png", 8, &out->png)) {
    // The bitmap was already complete; it is dropped so that a failed call never leaves one.
    out->dib.clear();
    return rc;
  }
  return 0;
}
