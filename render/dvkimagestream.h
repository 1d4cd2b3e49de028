// Image streams: the one record of a picture file being read or written (JPEG, TIFF, PNG, BMP),
// the factory of writer streams, and the codes they share. Each format's module (dvkjpeg, dvktiff,
// dvkpng, dvkbmp) fills the record's operations and owns what its state pointers hold.
//
// A writer stream is made by dvkImageStreamCreate (format code and output path), then gets one
// beginPage per page (only TIFF takes more than one), the page's rows top first, and one close,
// which finishes the file and frees the stream. beginPage never frees the stream: whatever it
// answers, the caller closes it.
#pragma once
#include <cstdint>

// Format codes (the same values as the picture style's format bits).
enum : uint8_t {
  DVK_PICTURE_JPEG = 1,
  DVK_PICTURE_TIFF = 4,
  DVK_PICTURE_PNG = 16,
  DVK_PICTURE_BMP = 32,
};

// Colour formats of writer streams, from the rendered bitmap.
enum : int32_t {
  DVK_COLOUR_BITS1 = 1,     // one bit a pixel, first pixel in the top bit
  DVK_COLOUR_BITS1_ALT = 2, // the same (dithered output)
  DVK_COLOUR_GREY = 3,      // 8-bit grey
  DVK_COLOUR_RGB = 4,       // 8-bit red, green, blue
  DVK_COLOUR_CMYK = 5,      // 8-bit cyan, magenta, yellow, black
  DVK_COLOUR_RGBA = 6,      // 8-bit red, green, blue, alpha
  DVK_COLOUR_INDEXED = 7,   // palette indices of the stream's index bits (not JPEG; see SetPalette)
};

// Error codes of the TIFF library: any error it reports, and a file past classic TIFF's 4 GB.
enum : int32_t {
  DVK_ERR_TIFF_LIBRARY = 67,
  DVK_ERR_TIFF_TOO_LARGE = 68,
};

// The code of content a reader recognised but cannot take (16-bit TIFF, indexed or compressed
// BMP); the message says which.
enum : int32_t { DVK_ERR_PICTURE_UNSUPPORTED = 55 };

struct DVKImageStream;

typedef int (*DVKImageBeginPageFn)(DVKImageStream* stream, int32_t width, int32_t height, double resolution,
                                   const char* notice, const char* comment, int32_t colourFormat);
typedef int (*DVKImageWriteRowFn)(DVKImageStream* stream, uint8_t* row);
typedef void (*DVKImageEndPageFn)(DVKImageStream* stream);
typedef int (*DVKImageCloseFn)(DVKImageStream* stream);

struct DVKImageStream {
  uint8_t format;              // DVK_PICTURE_*
  char path[512];              // writer: output path; empty for a reader
  uint8_t* alpha;              // reader: one alpha byte per pixel, rows top first, or null
  int32_t bits;                // reader: bits per component; writer: bits per pixel
  int32_t height;
  int32_t width;
  uint32_t components;         // colour components per pixel, without alpha
  uint32_t photometric;        // TIFF reader: PhotometricInterpretation
  uint32_t alphaFlag;          // TIFF reader: the last sample of each pixel is alpha
  uint32_t invert;             // TIFF writer: invert 1-bit rows before writing
  int32_t quality;             // JPEG writer: 85 at creation
  int32_t progressive;         // JPEG writer: 1 for a progressive file
  DVKImageBeginPageFn beginPage;
  DVKImageWriteRowFn writeRow; // the row may be changed (swapped, inverted, converted)
  DVKImageEndPageFn endPage;
  DVKImageCloseFn close;       // finishes the file and frees the stream; 0 or an error code
  void* readerState;           // PNG reader: library state; JPEG reader: the decompressor
  void* formatState;           // private to the format
  void* file;                  // TIFF handle, or the open file
  int32_t pageCount;           // TIFF writer: pages begun
  uint32_t bmpInvert;          // BMP reader: 1-bit data whose first palette entry is white
  uint8_t* iccProfile;         // TIFF reader: copy of the ICCProfile tag
  uint32_t iccLength;
  int32_t rowCount;            // rows written to the current page
  const uint8_t* palette;      // writer of DVK_COLOUR_INDEXED: red, green, blue entries (borrowed)
  int32_t paletteEntries;
  int32_t indexBits;           // writer of DVK_COLOUR_INDEXED: bits per index (1, 2, 4 or 8)
  int32_t sampleBits;          // writer of GREY, RGB, CMYK: bits per sample, 0 for 8 (see SetSampleBits)
};

// Pixels per metre written into BMP and PNG files for a resolution in dots per inch.
uint32_t dvkPixelsPerMetre(double resolution);

// A writer stream of the format (code masked with 0x35) for path (at most 511 bytes). NULL with
// DVK_ERR_UNEXPECTED_FORMAT "Unknown output format" for another code, DVK_ERR_NO_MEMORY, or
// DVK_ERR_BAD_FILENAME for a path too long.
DVKImageStream* dvkImageStreamCreate(uint32_t format, const char* path);
// Calls the stream's close (finishes the file, frees the stream); 0 or the error. NULL gives 0.
int dvkImageStreamClose(DVKImageStream* stream);
void dvkImageStreamSetQuality(DVKImageStream* stream, int32_t quality);
void dvkImageStreamSetInvert(DVKImageStream* stream, uint32_t invert);
// The palette of a DVK_COLOUR_INDEXED page: entries of red, green, blue bytes, read by the next
// beginPage (the stream borrows rgb until then), and the bits of each index: 1, 2, 4 or 8 (PNG,
// TIFF), 1, 4 or 8 (BMP). Entries past what the index bits reach are left out; indices past the
// entries show black.
void dvkImageStreamSetPalette(DVKImageStream* stream, const uint8_t* rgb, int32_t entries, int32_t indexBits);
// The bits of each sample of the next DVK_COLOUR_GREY, _RGB or _CMYK page, so that a picture keeps
// its image's own depth: grey 2, 4, 8 or 16, RGB 8 or 16 (PNG and TIFF), CMYK 8 or 16 (TIFF); 0
// is 8. Rows hold the samples packed, the first in the top bits of its byte, 16-bit samples high
// byte first. A depth the format or colour format has not is refused by beginPage.
void dvkImageStreamSetSampleBits(DVKImageStream* stream, int32_t bits);
