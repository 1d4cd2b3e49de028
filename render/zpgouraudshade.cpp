// Mesh shadings: the dictionary and the packed vertex stream of triangle and patch meshes.
#include "render/zpgouraudshade.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "runtime/diag.h"

namespace {

// Records the error and hands the code back, so that a check can report and return in one
// statement.
int fail(int code, const char* message) {
  DVKERR(code, "%s", message);
  return code;
}

// Big-endian bits of the stream's decoded bytes.
class BitReader {
 public:
  // The bytes are borrowed, not copied, and must outlive the reader.
  BitReader(const uint8_t* data, int64_t size) : data_(data), size_(size) {}
  // false at the end of the data (nothing consumed then).
  bool read(int bits, uint32_t* out) {
    if (bits <= 0 || bits > 32) return false;
    // The whole width is checked before the first bit is taken, so a failed read leaves the
    // position where it was.
    if (static_cast<int64_t>(bits) > remainingBits()) return false;
    uint64_t value = 0;
    for (int left = bits; left > 0;) {
      int inByte = 8 - bitPos_;
      // Takes what is left of the current byte or what is still wanted, whichever is less. Reading
      // 12 bits from AB CD takes 8 bits (AB), then the upper 4 of CD (C), giving ABC; the next
      // read starts at the D.
      int take = std::min(inByte, left);
      uint32_t byte = data_[pos_];
      uint32_t chunk = (byte >> (inByte - take)) & ((1u << take) - 1);
      value = (value << take) | chunk;
      left -= take;
      bitPos_ += take;
      if (bitPos_ == 8) {
        bitPos_ = 0;
        pos_++;
      }
    }
    *out = static_cast<uint32_t>(value);
    return true;
  }
  // Each vertex (triangle meshes) and each patch starts on a byte.
  void align() {
    // Does nothing on a byte boundary, so a record that ends exactly there loses no byte.
    if (bitPos_) {
      bitPos_ = 0;
      pos_++;
    }
  }
  bool atEnd() const { return remainingBits() <= 0; }

 private:
  // Three bytes with pos_ at 1 and bitPos_ at 4 leave 2 * 8 - 4 = 12 bits.
  int64_t remainingBits() const { return (size_ - pos_) * 8 - bitPos_; }
  const uint8_t* data_;
  int64_t size_;
  int64_t pos_ = 0;
  // Bits already used of the byte at pos_, counted from its high end; 0 to 7 between calls.
  int bitPos_ = 0;
};

// Maps 0 to dmin and the largest value of the width to dmax: with 8 bits and a range of 0 to 10,
// 51 gives 51 * 10 / 255 = 2. The sum runs in double because a float cannot hold all 32-bit values
// exactly.
float decodeValue(uint32_t v, int bits, float dmin, float dmax) {
  const double top = bits >= 32 ? 4294967295.0 : static_cast<double>((uint64_t{1} << bits) - 1);
  return static_cast<float>(dmin + static_cast<double>(v) * (static_cast<double>(dmax) - dmin) / top);
}

// x comes before y in the stream. A point that is not finite gives the same false as missing data,
// so the callers end the mesh there.
bool readPoint(BitReader& in, const ZPGouraudShade& r, float* x, float* y) {
  uint32_t vx, vy;
  if (!in.read(r.bitsPerCoordinate, &vx) || !in.read(r.bitsPerCoordinate, &vy)) return false;
  *x = decodeValue(vx, r.bitsPerCoordinate, r.decode[0], r.decode[1]);
  *y = decodeValue(vy, r.bitsPerCoordinate, r.decode[2], r.decode[3]);
  return std::isfinite(*x) && std::isfinite(*y);
}

bool readColour(BitReader& in, const ZPGouraudShade& r, float* values) {
  for (int i = 0; i < r.valueCount; i++) {
    uint32_t v;
    if (!in.read(r.bitsPerComponent, &v)) return false;
    // The first four Decode numbers belong to x and y, so colour value i uses the pair at 4 + 2i:
    // value 1 reads entries 6 and 7.
    values[i] = decodeValue(v, r.bitsPerComponent, r.decode[4 + 2 * i], r.decode[5 + 2 * i]);
  }
  return true;
}

bool allowedBits(int bits, std::initializer_list<int> allowed) {
  return std::find(allowed.begin(), allowed.end(), bits) != allowed.end();
}

// Returns 0 and leaves *out alone when the entry is missing, not a number or beyond a billion
// either way. A real loses its fraction, so 8.0 serves as 8.
int intEntry(ZPDict* dict, const char* key, int32_t* out) {
  ZPObj* o = zpDictProbe(dict, key);
  if (!o || (o->kind != ZPOBJ_INT && o->kind != ZPOBJ_REAL)) return 0;
  double v = zpObjGetReal(o);
  if (!std::isfinite(v) || v < -1e9 || v > 1e9) return 0;
  *out = static_cast<int32_t>(v);
  return 1;
}

// Stream order of the sixteen points of a patch as (i, j) of the 4 x 4 grid.
constexpr int kPatchOrder[16][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 2},
                                    {3, 1}, {3, 0}, {2, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 2}, {2, 1}};

// The inner points of a Coons patch from its boundary (the tensor form of the Coons surface).
void coonsInner(float p[4][4]) {
  // The weights add up to 9, so a patch whose boundary points coincide gets inner points at the
  // same place. With p[i][j] = i this line gives (0 + 6 - 6 + 12 - 3) / 9 = 1, the even spacing
  // expected. The other three lines are the same formula seen from the other corners. They read
  // boundary points only, so their order does not matter, but the boundary must be filled first.
  p[1][1] = (-4 * p[0][0] + 6 * (p[0][1] + p[1][0]) - 2 * (p[0][3] + p[3][0]) + 3 * (p[3][1] + p[1][3]) - p[3][3]) / 9;
  p[1][2] = (-4 * p[0][3] + 6 * (p[0][2] + p[1][3]) - 2 * (p[0][0] + p[3][3]) + 3 * (p[3][2] + p[1][0]) - p[3][0]) / 9;
  p[2][1] = (-4 * p[3][0] + 6 * (p[3][1] + p[2][0]) - 2 * (p[3][3] + p[0][0]) + 3 * (p[0][1] + p[2][3]) - p[0][3]) / 9;
  p[2][2] = (-4 * p[3][3] + 6 * (p[3][2] + p[2][3]) - 2 * (p[3][0] + p[0][3]) + 3 * (p[0][2] + p[2][0]) - p[0][0]) / 9;
}

bool valuesFull(const ZPGouraudShade* r, int count) {
  return static_cast<int64_t>(r->values.size()) + count > ZP_GOURAUD_MAX_VALUE_FLOATS;
}

int loadTriangles(ZPGouraudShade* r, BitReader& in) {
  // Type 5 meshes carry no flags in the stream; their vertices keep flag 0 and get their order
  // from verticesPerRow.
  const bool freeForm = r->shadingType == 4;
  float values[ZP_GOURAUD_MAX_VALUES];
  while (!in.atEnd()) {
    // Checked before the vertex is read, so a mesh that reaches a limit keeps its whole vertices
    // and is marked as truncated without an error.
    if (static_cast<int64_t>(r->vertices.size()) >= ZP_GOURAUD_MAX_VERTICES || valuesFull(r, r->valueCount)) {
      r->truncated = 1;
      break;
    }
    ZPGouraudPoint v{};
    uint32_t flag = 0;
    if (freeForm && !in.read(r->bitsPerFlag, &flag)) break;
    if (!readPoint(in, *r, &v.x, &v.y) || !readColour(in, *r, values)) break;  // a vertex cut short
    v.flag = static_cast<int32_t>(flag);
    // Vertex and colours are added only once both were read in full. This keeps the colours of
    // vertex i at i * valueCount, which zpGouraudVertexValues relies on.
    r->vertices.push_back(v);
    r->values.insert(r->values.end(), values, values + r->valueCount);
    // A vertex of 34 bits takes up 5 bytes; the 6 bits left over are skipped.
    in.align();
  }
  return 0;
}

int loadPatches(ZPGouraudShade* r, BitReader& in) {
  const bool tensor = r->shadingType == 7;
  const size_t n = static_cast<size_t>(r->valueCount);
  while (!in.atEnd()) {
    if (static_cast<int64_t>(r->patches.size()) >= ZP_GOURAUD_MAX_PATCHES || valuesFull(r, 4 * r->valueCount)) {
      r->truncated = 1;
      break;
    }
    uint32_t flag;
    if (!in.read(r->bitsPerFlag, &flag)) break;
    // A flag field may be up to 8 bits wide, so values above 3 can turn up. They must be stopped
    // here because the flag indexes kEdge and kCorner below.
    if (flag > 3) return fail(DVK_ERR_OUT_OF_RANGE, "flag value out of range for a patch mesh");
    // Flags 1 to 3 borrow from the last patch stored, and back() on an empty vector is undefined.
    if (flag && r->patches.empty())
      return fail(DVK_ERR_OUT_OF_RANGE, "patch mesh: a shared edge without a previous patch");
    ZPGouraudPatch patch{};
    float list[16][2];
    float colours[4][ZP_GOURAUD_MAX_VALUES];
    int firstPoint = 0, firstColour = 0;
    if (flag) {
      // The new patch's first edge is one edge of the previous patch: stream points 4-7, 7-10 or
      // 10-12 and 1, with the colours at their ends.
      static constexpr int kEdge[4][4] = {{0, 0, 0, 0}, {3, 4, 5, 6}, {6, 7, 8, 9}, {9, 10, 11, 0}};
      static constexpr int kCorner[4][2] = {{0, 0}, {1, 2}, {2, 3}, {3, 0}};
      // The reference holds until the push_back below, which may move the patches; the shared
      // points are copied out before that.
      const ZPGouraudPatch& previous = r->patches.back();
      for (int k = 0; k < 4; k++) {
        const int* ij = kPatchOrder[kEdge[flag][k]];
        list[k][0] = previous.px[ij[0]][ij[1]];
        list[k][1] = previous.py[ij[0]][ij[1]];
      }
      // Each patch has 4 * n floats, the last patch's at the end. With n = 3 and two patches
      // stored, last is at float 12, and flag 1 copies floats 15 to 17 and 18 to 20.
      const float* last = r->values.data() + r->values.size() - 4 * n;
      for (int k = 0; k < 2; k++) std::copy(last + kCorner[flag][k] * n, last + (kCorner[flag][k] + 1) * n, colours[k]);
      // The shared edge supplies four points and two colours, so the stream holds only 8 more
      // points for a Coons patch or 12 for a tensor patch, and two colours.
      firstPoint = 4;
      firstColour = 2;
    }
    const int points = tensor ? 16 : 12;
    bool whole = true;
    for (int k = firstPoint; k < points && whole; k++) whole = readPoint(in, *r, &list[k][0], &list[k][1]);
    for (int k = firstColour; k < 4 && whole; k++) whole = readColour(in, *r, colours[k]);
    if (!whole) break;  // a patch cut short is left out
    // The first twelve entries of kPatchOrder run round the boundary and the last four are the
    // inner points, so a Coons patch has its inner four still open after this loop.
    for (int k = 0; k < points; k++) {
      patch.px[kPatchOrder[k][0]][kPatchOrder[k][1]] = list[k][0];
      patch.py[kPatchOrder[k][0]][kPatchOrder[k][1]] = list[k][1];
    }
    if (!tensor) {
      coonsInner(patch.px);
      coonsInner(patch.py);
    }
    // Stream colours go round the corners (0,0), (0,1), (1,1), (1,0).
    r->patches.push_back(patch);
    // Patches and colours grow together, four colours to a patch including the borrowed ones. The
    // lookup of a shared edge and zpGouraudPatchColour both count on that.
    for (int k = 0; k < 4; k++) r->values.insert(r->values.end(), colours[k], colours[k] + n);
    in.align();
  }
  return 0;
}

}  // namespace

// Gives null, with the error recorded, when memory runs out. The caller releases the record with
// zpGouraudShadeFree.
ZPGouraudShade* gouraudShadeCreate() {
  auto* record = new (std::nothrow) ZPGouraudShade();
  if (!record) DVKERR(DVK_ERR_NO_MEMORY, "%s", "gouraudShadeCreate");
  return record;
}

void zpGouraudShadeFree(ZPGouraudShade* record) { delete record; }

// valueCount must be set before this call, as it decides the length needed: three colour values
// need 4 + 6 = 10 numbers. Extra numbers are ignored, and a refused array leaves the record's old
// one in place.
int loadDecodeArray(ZPGouraudShade* record, const float* values, int32_t count) {
  if (!record || (count && !values)) return fail(DVK_ERR_INVALID_ARG, "loadDecodeArray");
  const int32_t need = 4 + 2 * record->valueCount;
  if (count < need) return fail(DVK_ERR_NO_SUCH_OBJECT, "mesh shading: Decode array too short");
  for (int32_t i = 0; i < need; i++)
    if (!std::isfinite(values[i])) return fail(DVK_ERR_NO_SUCH_OBJECT, "mesh shading: Decode value not a number");
  record->decode.assign(values, values + need);
  return 0;
}

int zpGouraudShadeRead(ZPGouraudShade* r, ZPDict* shading, int componentCount, int hasFunction) {
  if (!r) return fail(DVK_ERR_INVALID_ARG, "zpGouraudShadeRead");
  if (!shading) return fail(DVK_ERR_DOES_NOT_EXIST, "shade dict missing for gouraud shade");
  // Read first because the type decides whether VerticesPerRow or BitsPerFlag is required further
  // down.
  if (!intEntry(shading, "ShadingType", &r->shadingType) || r->shadingType < 4 || r->shadingType > 7)
    return fail(DVK_ERR_DOES_NOT_EXIST, "gouraud shade: not a mesh shading");
  if (!intEntry(shading, "BitsPerCoordinate", &r->bitsPerCoordinate) ||
      !allowedBits(r->bitsPerCoordinate, {1, 2, 4, 8, 12, 16, 24, 32}))
    return fail(DVK_ERR_DOES_NOT_EXIST, "gouraud shade: BitsPerCoordinate missing or not supported");
  if (!intEntry(shading, "BitsPerComponent", &r->bitsPerComponent) ||
      !allowedBits(r->bitsPerComponent, {1, 2, 4, 8, 12, 16}))
    return fail(DVK_ERR_DOES_NOT_EXIST, "gouraud shade: BitsPerComponent missing or not supported");
  // A lattice row needs two vertices to form a cell, so anything below 2 is refused.
  if (r->shadingType == 5) {
    if (!intEntry(shading, "VerticesPerRow", &r->verticesPerRow) || r->verticesPerRow < 2)
      return fail(DVK_ERR_DOES_NOT_EXIST, "gouraud shade: VerticesPerRow missing or below 2");
  } else if (!intEntry(shading, "BitsPerFlag", &r->bitsPerFlag) || !allowedBits(r->bitsPerFlag, {2, 4, 8})) {
    return fail(DVK_ERR_DOES_NOT_EXIST, "gouraud shade: BitsPerFlag missing or not supported");
  }
  // Applies even when a function is used. The loaders read colours into local arrays of
  // ZP_GOURAUD_MAX_VALUES floats, and this bound keeps valueCount within them.
  if (componentCount < 1 || componentCount > ZP_GOURAUD_MAX_VALUES)
    return fail(DVK_ERR_DOES_NOT_EXIST, "gouraud shade colourspace");
  // With a function the stream carries one parameter in place of the colour components.
  r->valueCount = hasFunction ? 1 : componentCount;
  ZPObj* decode = zpDictProbe(shading, "Decode");
  if (!decode || decode->kind != ZPOBJ_ARRAY) return fail(DVK_ERR_DOES_NOT_EXIST, "gouraud shade: Decode missing");
  ZPArray* array = decode->payload.array;
  // Limited to the size of the local array, so a longer Decode array is cut and its further
  // entries are not looked at.
  int32_t count = std::min<int32_t>(zpArrayGetCount(array), 4 + 2 * ZP_GOURAUD_MAX_VALUES);
  float values[4 + 2 * ZP_GOURAUD_MAX_VALUES] = {};
  for (int32_t i = 0; i < count; i++) {
    ZPObj* item = zpArrayGet(array, i);
    if (!item || (item->kind != ZPOBJ_INT && item->kind != ZPOBJ_REAL))
      return fail(DVK_ERR_NO_SUCH_OBJECT, "mesh shading: Decode value not a number");
    values[i] = zpObjGetReal(item);
  }
  return loadDecodeArray(r, values, count);
}

// Needs a Decode array that fits valueCount, so zpGouraudShadeRead comes first. A size of zero or
// less is no error and gives an empty mesh.
int zpGouraudShadeLoadBytes(ZPGouraudShade* r, const uint8_t* data, int64_t size) {
  if (!r || (size > 0 && !data) || r->decode.size() < 4 + 2 * static_cast<size_t>(r->valueCount))
    return fail(DVK_ERR_INVALID_ARG, "zpGouraudShadeLoadBytes");
  // Without the clearing, a second load would add its mesh to the first.
  r->vertices.clear();
  r->patches.clear();
  r->values.clear();
  BitReader in(data, std::max<int64_t>(size, 0));
  // The vectors throw when they cannot grow; the exception is turned into an error code here and
  // does not reach the caller.
  try {
    return r->shadingType >= 6 ? loadPatches(r, in) : loadTriangles(r, in);
  } catch (const std::bad_alloc&) {
    return fail(DVK_ERR_NO_MEMORY, "mesh shading vertices");
  }
}

int zpGouraudShadeLoad(ZPGouraudShade* r, ZPStream* stream) {
  if (!r) return fail(DVK_ERR_INVALID_ARG, "zpGouraudShadeLoad");
  if (!stream) return fail(DVK_ERR_DOES_NOT_EXIST, "stream missing for gouraud shade");
  // The stream may have been read before, so it is put back to its start.
  if (zpStreamReset(stream) != 0) return dvkErrorCodeOr(DVK_ERR_READ_FAILED);
  std::vector<uint8_t> bytes;
  try {
    uint8_t chunk[16384];
    // The size is tested before each chunk, so the last chunk can overshoot the limit by up to
    // 16383 bytes; the resize below cuts that off.
    while (static_cast<int64_t>(bytes.size()) < ZP_GOURAUD_MAX_STREAM_BYTES) {
      int64_t got = zpStreamRead(stream, chunk, sizeof chunk);
      // The end of the data and a read error both stop the loop, and the bytes gathered so far are
      // used.
      if (got <= 0) break;
      bytes.insert(bytes.end(), chunk, chunk + got);
    }
  } catch (const std::bad_alloc&) {
    return fail(DVK_ERR_NO_MEMORY, "mesh shading stream");
  }
  // A filter that fails part way leaves what it decoded: the mesh is drawn as far as it goes.
  dvkErrorClear();
  if (static_cast<int64_t>(bytes.size()) > ZP_GOURAUD_MAX_STREAM_BYTES) {
    bytes.resize(ZP_GOURAUD_MAX_STREAM_BYTES);
    r->truncated = 1;
  }
  uint8_t truncated = r->truncated;
  int rc = zpGouraudShadeLoadBytes(r, bytes.data(), static_cast<int64_t>(bytes.size()));
  r->truncated |= truncated;
  return rc;
}

// Gives 0 for patch meshes, whose load fills patches and not vertices.
int32_t zpGouraudShadeGetVertexCount(const ZPGouraudShade* r) {
  return r ? static_cast<int32_t>(r->vertices.size()) : 0;
}

// Copies the vertex out. The record is zeroed first, so places in values beyond valueCount read as
// 0.
int zpGouraudGetVertex(const ZPGouraudShade* r, int32_t index, ZPGouraudVertex* out) {
  if (!r || !out || index < 0 || index >= zpGouraudShadeGetVertexCount(r))
    return fail(DVK_ERR_OUT_OF_RANGE, "zpGouraudGetVertex index greater than count");
  const ZPGouraudPoint& p = r->vertices[static_cast<size_t>(index)];
  *out = ZPGouraudVertex{};
  out->flag = p.flag;
  out->x = p.x;
  out->y = p.y;
  if (const float* values = zpGouraudVertexValues(r, static_cast<size_t>(index)))
    std::copy(values, values + r->valueCount, out->values);
  return 0;
}

// Points into the record's own storage, so the pointer ends with the next load or the free. With
// three values to a vertex, index 2 gives floats 6 to 8.
const float* zpGouraudVertexValues(const ZPGouraudShade* r, size_t index) {
  if (!r) return nullptr;
  const size_t n = static_cast<size_t>(r->valueCount);
  if (index >= r->vertices.size() || (index + 1) * n > r->values.size()) return nullptr;
  return r->values.data() + index * n;
}

// Corners 0 to 3 follow the stream: grid points (0,0), (0,3), (3,3) and (3,0). With three values
// to a colour, patch 1 and corner 2 start at (4 + 2) * 3 = 18.
const float* zpGouraudPatchColour(const ZPGouraudShade* r, size_t index, int corner) {
  if (!r) return nullptr;
  const size_t n = static_cast<size_t>(r->valueCount);
  if (corner < 0 || corner > 3 || index >= r->patches.size() || (index * 4 + 4) * n > r->values.size())
    return nullptr;
  return r->values.data() + (index * 4 + static_cast<size_t>(corner)) * n;
}

// A result other than 0 from emit stops the walk and is returned unchanged.
int zpGouraudShadeTriangles(const ZPGouraudShade* r, ZPGouraudTriangleFn emit, void* user) {
  if (!r || !emit) return fail(DVK_ERR_INVALID_ARG, "zpGouraudShadeTriangles");
  const size_t n = r->vertices.size();
  // Reused for each triangle, so emit must copy whatever it wants to keep after it returns.
  ZPGouraudVertex corner[3];
  auto give = [&](size_t a, size_t b, size_t c) {
    const size_t at[3] = {a, b, c};
    for (int k = 0; k < 3; k++) zpGouraudGetVertex(r, static_cast<int32_t>(at[k]), &corner[k]);
    return emit(&corner[0], &corner[1], &corner[2], user);
  };
  if (r->shadingType == 5) {
    const size_t row = static_cast<size_t>(r->verticesPerRow);
    // A cell needs two complete rows, so an unfinished last row is left out. Rows of 3 with 8
    // vertices give only the cells between rows 0 and 1, four triangles, the first two being (0,
    // 1, 3) and (1, 3, 4).
    for (size_t top = 0; top + 2 * row <= n; top += row)
      for (size_t i = 0; i + 1 < row; i++) {
        if (int rc = give(top + i, top + i + 1, top + row + i)) return rc;
        if (int rc = give(top + i + 1, top + row + i, top + row + i + 1)) return rc;
      }
    return 0;
  }
  const size_t none = SIZE_MAX;
  size_t va = none, vb = none, vc = none;
  for (size_t i = 0; i < n; i++) {
    switch (r->vertices[i].flag) {
      case 0:
        // A flag of 0 takes the next two vertices as they come, without looking at their flags.
        // The step of 2 together with the loop's own moves past them.
        if (i + 2 >= n) return 0;  // a triangle cut short at the end of the mesh
        va = i;
        vb = i + 1;
        vc = i + 2;
        i += 2;
        break;
      case 1:
        if (va == none) return fail(DVK_ERR_OUT_OF_RANGE, "flag value without a previous triangle");
        // Keeps the edge vb to vc: after triangle (0, 1, 2), vertex 3 with flag 1 gives (1, 2, 3).
        // The assignments must run in this order, or vb would be lost before va takes it.
        va = vb;
        vb = vc;
        vc = i;
        break;
      case 2:
        if (va == none) return fail(DVK_ERR_OUT_OF_RANGE, "flag value without a previous triangle");
        // Keeps the edge va to vc: after (0, 1, 2), vertex 3 with flag 2 gives (0, 2, 3).
        vb = vc;
        vc = i;
        break;
      // loadTriangles stores flags unchecked, so a bad one shows up here, after the triangles
      // before it have already been given out.
      default: return fail(DVK_ERR_OUT_OF_RANGE, "flag value out of range for addTriangleMeshToPath");
    }
    if (int rc = give(va, vb, vc)) return rc;
  }
  return 0;
}

// u runs along the first grid index and v along the second, so (0, 0) gives point [0][0] and u =
// 0, v = 1 gives [0][3].
void zpGouraudPatchPoint(const ZPGouraudPatch* p, float u, float v, float* x, float* y) {
  auto bernstein = [](float t, float* b) {
    float s = 1 - t;
    b[0] = s * s * s;
    b[1] = 3 * t * s * s;
    b[2] = 3 * t * t * s;
    b[3] = t * t * t;
  };
  float bu[4], bv[4];
  bernstein(u, bu);
  bernstein(v, bv);
  float sx = 0, sy = 0;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      // The sixteen weights add up to 1. At u = v = 0.5 each set is 1/8, 3/8, 3/8, 1/8, so a
      // corner point counts 1/64 and an inner point 9/64.
      float w = bu[i] * bv[j];
      sx += w * p->px[i][j];
      sy += w * p->py[i][j];
    }
  *x = sx;
  *y = sy;
}
