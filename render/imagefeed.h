// Image feeds: the row source that picture export reads an image's samples through, scaling them
// to another size through a line cache, converting CMYK or Lab rows to RGB, inverting them and
// delivering them bottom row first; the colour-table loader of indexed pictures, the colour type of
// a colour space for the picture writers, and the row mirrors.
#pragma once
#include <cstdint>

struct DVKPicInfo;
struct ZPImage;
struct ZPPage;
struct ZPStream;
struct ZPVisual;

// Feed flags.
enum : uint32_t {
  IMAGE_FEED_CMYK_TO_RGB = 1,
  IMAGE_FEED_BOTTOM_UP = 2,  // cache mode: rows come through the cache, last image row first
  IMAGE_FEED_INVERT = 4,
  IMAGE_FEED_LAB_TO_RGB = 8,
};

// Reduction modes.
enum : uint8_t { IMAGE_FEED_AVERAGE = 0, IMAGE_FEED_NEAREST = 1 };

// One exported image's row source, owned by its exporter and freed with imageFeedFree.
struct ImageFeed {
  uint32_t flags;
  const ZPImage* image;     // width, height and the sample record
  uint8_t bits;             // bits per component
  uint8_t mode;             // IMAGE_FEED_AVERAGE or IMAGE_FEED_NEAREST
  float xScale;             // image width / output width
  double yScale;            // image height / output height
  int32_t components;
  int32_t outWidth;
  int32_t outHeight;
  int32_t rowBytes;         // bytes of one image row
  int32_t outRowBytes;      // (bits * components * outWidth + 7) / 8
  ZPStream* stream;         // samples read from the document; null for samples held in memory
  bool isInline;            // samples held in memory (inlineData, inlineLength)
  const uint8_t* inlineData;
  int64_t inlineLength;
  int64_t inlineRemaining;  // bytes not yet delivered
  uint8_t* cache;           // lines rows of rowBytes each
  int32_t lines;
  int32_t first;            // image rows in the cache, -1 when empty
  int32_t last;
  int32_t streamRow;        // image rows consumed from the stream
  int32_t outputRow;        // output rows delivered so far
  bool reversedInline;      // the in-memory rows were copied into the cache bottom-up
  char tempName[512];       // scratch file of the reverse fill
  int tempFile;             // its descriptor, -1 when closed
};

// The largest cache the feed asks for before it needs more rows at once.
constexpr int64_t IMAGE_FEED_CACHE_BUDGET = 1048576;

// A feed over the samples of an image: those held in memory (data, length) when data is given,
// else the decoded stream (null when there is none). Output size = image size. Null with
// DVK_ERR_NO_MEMORY "No room to read picture" or DVK_ERR_INVALID_ARG for a bad image.
ImageFeed* imageFeedCreate(ZPStream* stream, const ZPImage* image, int32_t rowBytes, const uint8_t* data = nullptr,
                           int64_t length = 0);
int imageFeedSetFlags(ImageFeed* feed, uint32_t flags);
// Stores components, bits and mode; when the output size differs from the image size (or rows come
// bottom up) the line cache is made. 0 or the error.
int imageFeedSetOutput(ImageFeed* feed, int32_t outWidth, int32_t outHeight, int32_t components, int32_t bits,
                       int32_t mode);
// The next output row into out (outRowBytes bytes). 0 or the error.
int imageFeedReadRow(ImageFeed* feed, uint8_t* out);
void imageFeedFree(ImageFeed* feed);
int imageFeedCacheCreate(ImageFeed* feed);
// Makes room for rows + 5 rows in the cache when it holds fewer. 0 or the error (old cache kept).
int imageFeedEnlargeCache(ImageFeed* feed, int32_t rows);

// Colour type of a colour-space name for the writers: DeviceN and Separation 0; DeviceGray, Mask
// and CalGray 1; DeviceRGB and CalRGB 2; Indexed 3; DeviceCMYK 5; Lab 8; ICCBased 1, 2 or 5 for
// 1, 3 or 4 components, else -1; any other name -1.
int imageColourTypeFromName(const char* space, int32_t components);

// Reverses count elements of elementBytes bytes each in place.
void imageRowMirror(uint8_t* row, int32_t count, int32_t elementBytes);
// Mirrors a row of width 1-bit pixels (first pixel in the top bit) pixel for pixel.
void imageRowMirrorBits(uint8_t* row, int32_t width);

// Loads the palette of the picture's Indexed image (CMYK entries converted to RGB). 0 or the error.
int loadColorLookUpTable(DVKPicInfo* picture);
