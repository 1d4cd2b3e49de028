// Paths and colours as content operators: the path writer that the list writer calls for one path
// visual (graphics-state changes, segments, painting operator), the colour operators every writer
// uses, and the deflate step of a finished content file.
//
// Each writer compares what a visual needs with the writer's graphics state and writes only what
// changed. Numbers go through dvkFloatToStr, names through the name escaper.
#pragma once
#include <cstdint>
#include <cstdio>

struct ZPColour;
struct ZPDict;
struct ZPGState;
struct ZPPage;
struct ZPVisual;

// Coordinates beyond this are written clamped to it: a path is never dropped for one wild point.
constexpr float ZP_PATH_WRITE_LIMIT = 1e9f;

// Writes one path visual. The visual after which the list writer continues (the path itself, or
// for a path that clips and paints the last visual of its list), or NULL with the error recorded.
ZPVisual* zpPathWrite(ZPPage* page, ZPVisual* path, FILE* file, ZPGState* state, ZPDict* resourceOwner);
// The painting operator of the path's paint type. 0, or DVK_ERR_NO_SUCH_OBJECT "Unknown Path
// painting operator".
int zpPathWritePaint(ZPPage* page, FILE* file, ZPVisual* path);

// A colour with its colour space (through the page's resource names). upperCase: the stroke
// operators. outShading (may be NULL) is set to 1 for a shading colour, which writes nothing.
// 0, or the error of a resource look-up.
int zpWriteColour(FILE* file, ZPPage* page, const ZPColour* colour, int upperCase, int* outShading);
int zpWriteFillColour(FILE* file, ZPPage* page, const ZPColour* colour, int* outShading);
int zpWriteStrokeColour(FILE* file, ZPPage* page, const ZPColour* colour);
// 1 when the two colours differ (kinds 0, Indexed, Pattern and Shade always differ).
int zpColourDiffers(const ZPColour* a, const ZPColour* b);

// Deflates the whole input file into the output file; an empty input writes nothing and succeeds.
// 0, DVK_ERR_READ_FAILED "deflate read error" / "deflate write error", DVK_ERR_OPEN_FAILED "deflate
// error", or the file error.
int deflateFileNew2(const char* inputPath, const char* outputPath);
