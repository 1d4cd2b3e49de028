// Pictures of pages and of zones of pages: the page's boxes as shown, the rendering of a zone
// into a picture file in the format, size and colours of an output style's picture style, and the
// rendering of a page in horizontal stripes as it is printed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct DVKProgress;
struct DVKStyle;
struct Runway;
struct ZPDoc;
struct ZPPage;
struct ZPRect;

// Picture format flags of a picture style (the first of JPEG, PNG, TIFF, BMP that is set is
// written).
enum : uint32_t {
  DVK_PICFMT_JPEG = 1,
  DVK_PICFMT_TIFF = 4,
  DVK_PICFMT_PNG = 16,
  DVK_PICFMT_BMP = 32,
  // Binary portable anymap: "P6" for colour, "P5" for grey, 8 bits a sample. Written and read here
  // in full, so a picture can pass through a file before the other formats exist.
  DVK_PICFMT_PNM = 64,
};

// Render colour formats of a picture style.
enum : int32_t {
  DVK_COLFMT_BILEVEL = 1,
  DVK_COLFMT_DITHERED = 2,  // grey dithered to one bit a pixel
  DVK_COLFMT_GREY = 3,
  DVK_COLFMT_COLOUR = 4,
  DVK_COLFMT_CMYK = 5,      // TIFF only
};

// Resolution modes of dvkPicStyleSetResolution: dots per inch, or the picture's size in pixels.
enum : int32_t {
  DVK_PICRES_DPI = 0,
  DVK_PICRES_PIXELS = 1,
};

// The page's media and crop boxes as the page is shown (turned by its rotation), in page units, in
// the order top, bottom, left, right. Either output may be null. 0, or DVK_ERR_INVALID_ARG without
// a page.
int dvkPageGetBoxes(ZPPage* page, float media[4], float crop[4]);

// What dvkPageRenderZone draws.
struct DVKRenderRecord {
  ZPDoc* doc;
  ZPPage* page;
  const ZPRect* zone;       // page units as shown (top above bottom); null: the crop box
  DVKStyle* style;          // its picture style gives format, size and colours
  const char* path;         // the picture file, written whole or left as it was
  DVKProgress* progress;    // may be null
  int32_t reserved;         // 0
  int32_t smooth;           // drawn at twice the size and averaged down
  int32_t noAnnotations;    // the page's annotations are left out
};

// Renders the zone into the file. The picture style must give its size in pixels
// (DVK_PICRES_PIXELS) or in dots per inch (also the resolution written into the file; 72 with a
// size in pixels). A picture format (JPEG, PNG, TIFF, BMP) takes every render colour format it
// can hold: bi-level and dithered not in JPEG, CMYK in TIFF only; a portable anymap grey and
// colour only. Smoothing does not apply to bi-level and dithered pictures. 0, or the error code
// (recorded): DVK_ERR_UNEXPECTED_FORMAT for no format or a colour format outside 1 to 5 (or
// outside grey and colour for a portable anymap), DVK_ERR_INVALID_ARG for a colour format the
// picture format refuses; refused before the file is touched. A picture that fails part-way
// leaves an empty file. A TIFF picture style with the flag of one file over several pages
// (0x400000, DVK_PICSTYLE_TIFF_MULTIPAGE) writes the first zone into the path as a TIFF stream its
// image list keeps open, and every later zone as one more page of that file (their path unused),
// until the list is closed (dvkPicStyleCloseImageList finishes the file); a zone that fails
// empties the file and closes the list.
int dvkPageRenderZone(const DVKRenderRecord* record);
// The same with smoothing on.
int dvkPageRenderZoneSmooth(const DVKRenderRecord* record);
struct DVKPicStyle;
// Finishes the TIFF file of several pages the picture style's image list holds and forgets the
// list; the file's path into path (empty without a list). 0 without a list, else the close's
// result (the file then emptied).
int dvkPageRenderFinishFile(DVKPicStyle* picStyle, char* path, size_t size);

// A picture read back: 8-bit samples, 1 (grey) or 3 (RGB) a pixel, rows top first.
struct DVKPicture {
  int32_t width = 0, height = 0, channels = 0;
  std::vector<uint8_t> samples;
};
// Reads a binary portable anymap that dvkPageRenderZone wrote. Anything else, a size past the
// rasteriser's limits or a file shorter or longer than its header says is DVK_ERR_INVALID_IMAGE.
// 0, or the error code (recorded).
int dvkPictureReadPnm(const char* path, DVKPicture* out);

// The number of horizontal stripes a page is printed in at rx x ry dots per inch: 1 up to 50 dpi,
// else max(rx, ry) / 50 + 0.9 truncated (600 dpi: 12, 300: 6, 96: 2).
int32_t dvkStripeCount(int32_t rx, int32_t ry);

// Stripe j of count over a picture height pixels high of a box (top, bottom, left, right in page
// units): its rows, from y (0 the picture's top row) for height rows, the last stripe taking the
// rows left over; and the part of the box they show, top and bottom in page units, at the scale of
// the whole picture, so that stripes meet exactly where the rows of one picture of the box would.
struct DVKStripe {
  double top = 0, bottom = 0;
  int32_t y = 0, height = 0;
};
DVKStripe dvkStripeAt(const float box[4], int32_t height, int32_t count, int32_t j);

// What dvkPageRenderStripes draws.
struct DVKStripeRecord {
  ZPDoc* doc;
  ZPPage* page;
  const float* box;         // the part of the page: top, bottom, left, right in page units as shown
  int32_t width, height;    // its picture in pixels
  int32_t stripes;          // how many stripes (dvkStripeCount); never more than the picture's rows
  int32_t grey;             // grey samples (else RGB)
  int32_t noAnnotations;    // the page's annotations are left out
  // The private file each stripe passes through, as a portable anymap; null: one the run makes in
  // the per-user temporary folder and deletes when it ends.
  const char* path;
  DVKProgress* progress;    // reset for each stripe; may be null
  Runway* runway;           // may be null; its progress is `progress` while a stripe renders
  // Takes each stripe, top first: its picture (width x its height) and its top row in the page's
  // picture. 0 goes on; anything else stops the page with that code.
  int (*take)(void* user, const DVKPicture& stripe, int32_t y);
  void* user;
  // May be null; set to the error of a page drawn only in part (its content damaged part-way, an
  // image that could not be drawn), recorded with its message, else 0.
  int32_t* warning;
};

// Renders the box of the page in stripes as dvkPageRenderZoneSmooth does, each read back from the
// file and handed to take, so that no picture larger than a stripe is held. 0, or the error code
// (recorded, except take's own): DVK_ERR_OUT_OF_RANGE for a picture without rows or columns.
int dvkPageRenderStripes(const DVKStripeRecord* record);
