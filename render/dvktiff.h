// TIFF files through libtiff: the reader of 8-bit grey, RGB and CMYK pictures (with their alpha
// and ICC profile) and the writer stream of rendered pages, one directory per page.
//
// Each file the library opens gets its own error handler (TIFFOpenOptions), which records the
// library's errors in the calling thread's error slot: DVK_ERR_TIFF_TOO_LARGE for a file past the
// 4 GB of classic TIFF, DVK_ERR_TIFF_LIBRARY with the library's message for any other.
#pragma once
#include <cstdint>

struct DVKImageStream;
struct tiff;

// Opens a TIFF for reading. outTempPath (512 bytes) is emptied; an 8-bit palette TIFF is converted
// to RGB in a temporary file whose path is written there, for the caller to delete after freeing
// the stream (a palette TIFF needs outTempPath). NULL with DVK_ERR_PICTURE_UNSUPPORTED for more than
// 8 bits a sample or a palette of other than 8 bits, or with the library's error for a file it
// cannot read.
DVKImageStream* dvkTIFFFileDecompress(const char* path, char* outTempPath);
// 1 when the samples can be copied into an image as they are: 8 bits, grey, RGB or CMYK.
int dvkTIFFStreamIsDirect(const DVKImageStream* stream);
// Writes the samples, rows top first, pixel-interleaved, without alpha (which goes to the stream's
// alpha plane), to path. 0 or an error code: DVK_ERR_NO_SUCH_OBJECT for a NULL stream,
// DVK_ERR_PICTURE_UNSUPPORTED for other than 8 bits a sample, the library's error for a strip or
// tile that cannot be read (the file then stops at the last whole row decoded).
int dvkTIFFWriteDataToFile(DVKImageStream* stream, const char* path);
const uint8_t* dvkTIFFStreamGetICC(const DVKImageStream* stream, uint32_t* outLength);
void dvkTIFFStreamFree(DVKImageStream* stream);

// The writer stream (see dvkimagestream.h); NULL with DVK_ERR_NO_MEMORY.
DVKImageStream* dvkTIFFStreamCreate();
int dvkTIFFStreamBeginPage(DVKImageStream* stream, int32_t width, int32_t height, double resolution,
                           const char* notice, const char* comment, int32_t colourFormat);
int dvkTIFFStreamWriteRow(DVKImageStream* stream, uint8_t* row);
// The open handle, so that a caller can change tags of the current page; NULL before a page.
tiff* dvkTIFFStreamGetFile(DVKImageStream* stream);

// Opens path through the library's own file I/O with the per-handle error handler above (mode as
// TIFFOpen's); NULL with the recorded error.
tiff* dvkTIFFOpenWithHandler(const char* path, const char* mode);
