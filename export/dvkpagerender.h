// Pictures of pages and of zones of pages: the page's boxes as shown, and the rendering of a zone
// into a picture file in the format, size and colours of an output style's picture style.
#pragma once
#include <cstdint>
#include <vector>

struct DVKProgress;
struct DVKStyle;
struct ZPDoc;
struct ZPPage;
struct ZPRect;

// Picture format flags of a picture style.
enum : uint32_t {
  DVK_PICFMT_TIFF = 4,
  DVK_PICFMT_PNG = 16,
  // Binary portable anymap: "P6" for colour, "P5" for grey, 8 bits a sample. Written and read here
  // in full, so a picture can pass through a file before the other formats exist.
  DVK_PICFMT_PNM = 64,
};

// Render colour formats of a picture style.
enum : int32_t {
  DVK_COLFMT_GREY = 3,
  DVK_COLFMT_COLOUR = 4,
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
// (DVK_PICRES_PIXELS) or in dots per inch. 0, or the error code (recorded): DVK_ERR_NOT_IN_VERSION
// for a picture format other than DVK_PICFMT_PNM or a colour format other than grey or colour.
int dvkPageRenderZone(const DVKRenderRecord* record);
// The same with smoothing on.
int dvkPageRenderZoneSmooth(const DVKRenderRecord* record);

// A picture read back: 8-bit samples, 1 (grey) or 3 (RGB) a pixel, rows top first.
struct DVKPicture {
  int32_t width = 0, height = 0, channels = 0;
  std::vector<uint8_t> samples;
};
// Reads a binary portable anymap that dvkPageRenderZone wrote. Anything else, a size past the
// rasteriser's limits or a file shorter or longer than its header says is DVK_ERR_INVALID_IMAGE.
// 0, or the error code (recorded).
int dvkPictureReadPnm(const char* path, DVKPicture* out);
