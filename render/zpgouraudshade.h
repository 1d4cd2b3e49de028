// Mesh shadings (free-form and lattice triangle meshes, Coons and tensor-product patch meshes): the
// mesh record read from a shading's dictionary and vertex stream. Triangles keep their vertices'
// colour values (the shading's components, or the one parametric value of a shading with a
// Function) so that the rasteriser interpolates colours across each triangle; patches keep their
// sixteen control points and four corner colours for subdivision.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "runtime/zpmatrix.h"

struct ZPDict;
struct ZPPage;
struct ZPStream;

enum {
  // Colour values of one vertex: the components of a colour space (DeviceN has up to 32), or one
  // parametric value.
  ZP_GOURAUD_MAX_VALUES = 32,
  // Decoded bytes of one mesh stream read; a longer stream is read this far (what lies past it is
  // left out of the picture).
  ZP_GOURAUD_MAX_STREAM_BYTES = 32 << 20,
  // Vertices kept of a triangle mesh, patches of a patch mesh, and colour values of either; a mesh
  // that holds more is read this far.
  ZP_GOURAUD_MAX_VERTICES = 2 << 20,
  ZP_GOURAUD_MAX_PATCHES = 256 << 10,
  ZP_GOURAUD_MAX_VALUE_FLOATS = 8 << 20,
};

// A vertex as the triangles are given: flag, position and colour values.
struct ZPGouraudVertex {
  int32_t flag;  // free-form meshes: 0 starts a triangle, 1 and 2 continue the strip or fan
  float x, y;    // shading space
  float values[ZP_GOURAUD_MAX_VALUES];
};

// A vertex as the record keeps it; its valueCount colour values follow those of the vertex before
// in the record's values.
struct ZPGouraudPoint {
  int32_t flag;
  float x, y;
};

// Control points of one patch as a 4 x 4 grid: p[i][j] is the point at u = i / 3, v = j / 3 of the
// tensor-product form (Coons patches get their four inner points computed). Its four corner colours
// (zpGouraudPatchColour) are in the order (u, v) = (0, 0), (0, 1), (1, 1), (1, 0).
struct ZPGouraudPatch {
  float px[4][4];
  float py[4][4];
};

struct ZPGouraudShade {
  int32_t shadingType;         // 4 to 7
  int32_t bitsPerCoordinate;   // 1, 2, 4, 8, 12, 16, 24 or 32
  int32_t bitsPerComponent;    // 1, 2, 4, 8, 12 or 16
  int32_t bitsPerFlag;         // 2, 4 or 8 (types 4, 6, 7)
  int32_t verticesPerRow;      // type 5, at least 2
  int32_t valueCount;          // colour values per vertex: 1 with a Function, else the space's
  std::vector<float> decode;   // 4 + 2 x valueCount numbers
  std::vector<ZPGouraudPoint> vertices;   // types 4 and 5
  std::vector<ZPGouraudPatch> patches;    // types 6 and 7
  std::vector<float> values;              // valueCount a vertex, or 4 x valueCount a patch
  uint8_t truncated;           // the stream held more than the limits let be read
};

// A new empty record; NULL with DVK_ERR_NO_MEMORY.
ZPGouraudShade* gouraudShadeCreate();
void zpGouraudShadeFree(ZPGouraudShade* record);
// Reads the dictionary of a mesh shading: ShadingType, BitsPerCoordinate, BitsPerComponent,
// BitsPerFlag (types 4, 6, 7), VerticesPerRow (type 5) and Decode; valueCount is 1 when hasFunction,
// else componentCount. 0, or DVK_ERR_DOES_NOT_EXIST for a missing or unsupported entry (with its
// message), DVK_ERR_NO_SUCH_OBJECT for a malformed Decode.
int zpGouraudShadeRead(ZPGouraudShade* record, ZPDict* shading, int componentCount, int hasFunction);
// Reads the vertices or patches from the shading's stream. A stream that ends inside a vertex or
// patch keeps what came before (a mesh that ends early is drawn as far as it goes); an empty mesh is
// no error. 0, DVK_ERR_DOES_NOT_EXIST without a stream, DVK_ERR_OUT_OF_RANGE for a flag out of
// range in the first patch or vertex that needs a previous one, DVK_ERR_NO_MEMORY when memory runs
// out.
int zpGouraudShadeLoad(ZPGouraudShade* record, ZPStream* stream);
// The same from bytes in memory (tests and the stream reader).
int zpGouraudShadeLoadBytes(ZPGouraudShade* record, const uint8_t* data, int64_t size);
int32_t zpGouraudShadeGetVertexCount(const ZPGouraudShade* record);
// The vertex at index; DVK_ERR_OUT_OF_RANGE past the count.
int zpGouraudGetVertex(const ZPGouraudShade* record, int32_t index, ZPGouraudVertex* out);
// The Decode array as floats; DVK_ERR_NO_SUCH_OBJECT for a non-number or fewer than 4 + 2 x
// valueCount numbers.
int loadDecodeArray(ZPGouraudShade* record, const float* values, int32_t count);

// Calls emit(a, b, c, user) for every triangle of a triangle mesh (types 4 and 5), in stream order.
// Free-form flags 1 and 2 without a previous triangle, and flags above 2, end the mesh there
// (DVK_ERR_OUT_OF_RANGE is returned after the triangles before it were given). Stops early when
// emit returns non-zero and returns that.
typedef int (*ZPGouraudTriangleFn)(const ZPGouraudVertex* a, const ZPGouraudVertex* b, const ZPGouraudVertex* c,
                                   void* user);
int zpGouraudShadeTriangles(const ZPGouraudShade* record, ZPGouraudTriangleFn emit, void* user);
// The colour values of corner 0 to 3 of patch index, or of vertex index (NULL past the count).
const float* zpGouraudPatchColour(const ZPGouraudShade* record, size_t index, int corner);
const float* zpGouraudVertexValues(const ZPGouraudShade* record, size_t index);
// The point of a patch at (u, v) in shading space.
void zpGouraudPatchPoint(const ZPGouraudPatch* patch, float u, float v, float* x, float* y);
