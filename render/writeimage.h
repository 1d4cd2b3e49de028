// Rendering to picture files: the band writers of the file run for PNG, BMP, TIFF and JPEG, which
// write each band's rows through an image stream, and the choice of device and output format from
// a picture style's settings.
#pragma once
#include <cstdint>

struct DVKImageStream;
struct RendStruct;

// Picture-style format flags.
enum : uint32_t {
  DVK_PICSTYLE_JPEG = 0x1,
  DVK_PICSTYLE_TIFF = 0x4,
  DVK_PICSTYLE_PNG = 0x10,
  DVK_PICSTYLE_BMP = 0x20,
  DVK_PICSTYLE_TIFF_MULTIPAGE = 0x400000,  // one TIFF file for several pages
};

// The colour format of an image stream for a run's bits per pixel and device (dvkimagestream.h).
int32_t ripImageColourType(uint8_t bitsPerPixel, uint8_t device);

// Device and output format of a picture style: render colour format 1 to 5 (bi-level, dithered,
// grey, RGB, CMYK), format flags, alpha flag (keep transparency with RGB). 0, or
// DVK_ERR_UNEXPECTED_FORMAT (no format flag, colour format outside 1 to 5) or DVK_ERR_INVALID_ARG
// (bi-level or dithered JPEG, CMYK other than TIFF).
int ripImageFormatFromStyle(int32_t colourFormat, uint32_t formatFlags, int32_t alphaFlag, uint8_t* outDevice,
                            uint32_t* outFormat);

// Band writers: the first band (band index 1) creates the stream (a TIFF run uses the job's open
// stream when it has one) and begins its page; every band writes its rows. 0 or the error.
int ripPngWriteBand(RendStruct* rs);
int ripBmpWriteBand(RendStruct* rs);
int ripTiffWriteBand(RendStruct* rs);
int ripJpegWriteBand(RendStruct* rs);
// Close of those writers: frees the row buffer and finishes the picture; a stream the job brought
// stays open for the job's next page. 0 or the error.
int ripImageWriterClose(RendStruct* rs);
// After a failed run: the picture being written is closed unfinished (its file is not whole).
void ripImageWriterAbort(RendStruct* rs);

// The end of every writer stream's close: closes the stream's open file (a FILE*) and frees the
// stream. rc is the close's result so far; a file that cannot be closed (its last bytes not
// written) turns a result of 0 into DVK_ERR_WRITE_FAILED. Returns the result.
int dvkImageStreamCloseFile(DVKImageStream* stream, int rc);
