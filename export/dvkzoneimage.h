// The picture of a zone of a page (an image box or a snapshot) with the export's picture settings:
// into a picture file, or as the two pictures the window puts on the clipboard.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/zpmatrix.h"

struct DVKExportPrefs;
struct ZPDoc;

// Renders the zone rect of the 0-based page (page units, as a box stores it; the page's rotation
// is applied) into the picture file path, with the preferences' picture type (imageFormat: 0 and 1
// JPEG, 2 TIFF, 4 BMP, 5 PNG), colour depth (renderDepth) and resolution (renderRez, as the caller's
// scaleMode 4 asks; the other scale settings do not apply to a zone). The preferences are read,
// never changed.
// 0, or the error code (recorded): DVK_ERR_INVALID_ARG for no preferences, document or path or a
// page outside the document; DVK_ERR_OUT_OF_RANGE for a zone without area; a multi-page TIFF or
// EPS (types 3 and 6) is not available in this version; the renderer's errors (a depth the type
// cannot hold).
int orvaloZoneImageToFile(const DVKExportPrefs* prefs, ZPDoc* doc, int32_t page, const ZPRect* rect, const char* path);

// The zone's pictures for the clipboard: a device-independent bitmap (the BMP picture without its
// 14-byte file header, rows in the order its header gives) and, with withPng, the PNG picture.
struct DVKZoneClipboard {
  std::vector<uint8_t> dib;
  std::vector<uint8_t> png;
};
// Renders them through private temporary files, which are gone afterwards. 0, or the error code
// (recorded): those of orvaloZoneImageToFile, DVK_ERR_OPEN_FAILED when a temporary file cannot be
// made or read back, DVK_ERR_INVALID_IMAGE for a picture too short to be one (BMP 54 bytes, PNG 8).
int orvaloZoneImageForClipboard(const DVKExportPrefs* prefs, ZPDoc* doc, int32_t page, const ZPRect* rect, bool withPng,
                                DVKZoneClipboard* out);
