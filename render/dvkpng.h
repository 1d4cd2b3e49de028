// PNG files through libpng: the reader (alpha split off into a plane of its own) and the writer
// stream of rendered pages. Every library error is caught in the call that meets it: a damaged
// file fails with an error, never ends the program.
#pragma once
#include <cstdint>
#include <cstdio>

struct DVKImageStream;

// Reads a PNG's header from file (positioned at its start). NULL without touching the error for a
// file that is not a PNG; NULL with DVK_ERR_INVALID_IMAGE for a damaged one. A 16-bit picture
// becomes 8 bits, a palette RGB; grey and RGB pictures with alpha, and palettes with a
// transparency table, get their alpha as the stream's plane (read in a first pass; the file is
// read again from its start) and lose it from their samples. The stream keeps the file
// (dvkPNGStreamFree closes it when asked). alphaPlane: the plane of an earlier pass, or NULL.
DVKImageStream* dvkPNGFileDecompress(FILE* file, uint8_t* alphaPlane);
// The alpha plane (width x height bytes) of a stream read with its alpha: kind 4 grey with alpha,
// 6 RGB with alpha. NULL with the error recorded.
uint8_t* createPNGAlphaFile(DVKImageStream* stream, int kind);
// Writes the decoded rows, top first, at the stream's bits and components, to path. 0 or an error
// code (DVK_ERR_NO_SUCH_OBJECT without a reader state, DVK_ERR_INVALID_IMAGE for a damaged file).
int dvkPNGWriteDataToFile(DVKImageStream* stream, const char* path);
void dvkPNGStreamFree(DVKImageStream* stream, int closeFile);

// The writer stream (see dvkimagestream.h); NULL with DVK_ERR_NO_MEMORY.
DVKImageStream* dvkPNGStreamCreate();
