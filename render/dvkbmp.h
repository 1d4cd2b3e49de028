// BMP files: the reader of uncompressed 1-, 24- and 32-bit pictures, the writer stream of rendered
// pages, and the BMP writer that picture export uses directly.
#pragma once
#include <cstdint>
#include <cstdio>

struct DVKImageStream;

// The BMP writer: the 14-byte file header and the 40-byte information header, the palette, the
// unpadded row length, the padding of each row and the open file (not owned).
struct DVKBMPWriter {
  // file header
  uint32_t fileSize;
  uint32_t dataOffset;
  // information header
  uint32_t infoSize;
  int32_t width;
  int32_t height;
  uint16_t planes;
  uint16_t bitCount;
  uint32_t compression;
  uint32_t imageSize;
  int32_t xPixelsPerMetre;
  int32_t yPixelsPerMetre;
  uint32_t coloursUsed;
  uint32_t coloursImportant;
  uint8_t* palette;       // coloursUsed entries of blue, green, red, 0; null for none
  uint32_t rowLength;     // bytes of one row without padding
  uint32_t padding;       // zero bytes after each row
  FILE* file;
};

// Reads the header of a BMP file (file positioned anywhere; it is read from its start). The stream
// keeps the file open (dvkBMPStreamFree closes it). NULL without an error for a file that is not a
// BMP; NULL with DVK_ERR_PICTURE_UNSUPPORTED for indexed, compressed or other unsupported content.
DVKImageStream* dvkBMPFileDecompress(FILE* file, const char* path);
// Writes the samples, rows top first, red-green-blue (or 1-bit with 0 black), unpadded, to path.
// 0 or an error code (DVK_ERR_NO_SUCH_OBJECT without a header or file, DVK_ERR_READ_FAILED for a
// file shorter than its header says).
int dvkBMPWriteDataToFile(DVKImageStream* stream, const char* path);
void dvkBMPStreamFree(DVKImageStream* stream);

// The writer stream (see dvkimagestream.h); NULL with DVK_ERR_NO_MEMORY.
DVKImageStream* dvkBMPStreamCreate();

DVKBMPWriter* dvkBMPWriterCreate(FILE* file, int32_t width, int32_t height, double resolution,
                                 int32_t bitsPerChannel, int32_t channels);
// Palette of 2 (1 bit), 16 (4 bits) or 256 (8 bits) entries from an RGB table (entries past those
// given black); 0 or DVK_ERR_UNEXPECTED_FORMAT.
int dvkBMPSetPalette(DVKBMPWriter* writer, int32_t entries, const uint8_t* rgb);
// 0 or DVK_ERR_WRITE_FAILED.
int dvkBMPWriteHeader(DVKBMPWriter* writer);
// Writes one row (red, green, blue for 24 bits: swapped in place); 0 or DVK_ERR_WRITE_FAILED.
int dvkBMPWriteRow(DVKBMPWriter* writer, uint8_t* row);
void dvkBMPWriterFree(DVKBMPWriter* writer);
