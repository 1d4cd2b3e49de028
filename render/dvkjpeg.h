// JPEG files through libjpeg: the header reader of image insertion (the file's own bytes become
// the image data) and the writer stream of rendered pages. Library errors end the call that meets
// them with DVK_ERR_SYSTEM "JPEG Compression Engine : ...", never the program.
#pragma once
#include <cstdio>

struct DVKImageStream;

// Reads the header of the JPEG in file (from its current position; the file stays the caller's).
// NULL with DVK_ERR_SYSTEM for a file that is not a JPEG or is damaged before its frame.
DVKImageStream* dvkJPEGFileDecompress(FILE* file);
void dvkJPEGStreamFree(DVKImageStream* stream);

// The writer stream (see dvkimagestream.h), quality 85; NULL with DVK_ERR_NO_MEMORY. It takes grey,
// RGB and CMYK (converted to RGB) pages; one-bit pages are refused with DVK_ERR_OUT_OF_RANGE.
DVKImageStream* dvkJPEGStreamCreate();
// Colour samples at full resolution (4:4:4) instead of halved both ways (4:2:0): larger files that
// keep hard colour edges, as exported pictures of drawings need. Call before the page begins; other
// streams are left alone.
void dvkJPEGStreamSetFullColour(DVKImageStream* stream, int on);
