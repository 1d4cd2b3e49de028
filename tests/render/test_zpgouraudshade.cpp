// The mesh reader: vertex and patch streams packed at every bit width, Decode mapping, triangle
// strips, fans and lattices, patches sharing edges, and streams that end early or lie.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/zpgouraudshade.h"
#include "runtime/diag.h"

namespace {

// Writes values with the highest bit first, as the mesh streams are read. The used count is that
// of bits taken in the last byte, and 8 means the next bit opens a new byte, which is also the
// state at the start. For example, putting 5 in 3 bits gives the byte 0xA0 with 3 bits used.
struct Packer {
  std::vector<uint8_t> bytes;
  int used = 8;
  void put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; i--) {
      if (used == 8) {
        bytes.push_back(0);
        used = 0;
      }
      if ((value >> i) & 1) bytes.back() |= static_cast<uint8_t>(0x80 >> used);
      used++;
    }
  }
  // Skips the rest of the current byte, whose unused bits stay zero. Calling it on a byte boundary
  // adds nothing.
  void align() { used = 8; }
};

ZPGouraudShade mesh(int type, int coordBits, int componentBits, int flagBits, int values) {
  ZPGouraudShade r;
  r.shadingType = type;
  r.bitsPerCoordinate = coordBits;
  r.bitsPerComponent = componentBits;
  r.bitsPerFlag = flagBits;
  r.verticesPerRow = 2;
  r.valueCount = values;
  // Two pairs for x and y come first, then one pair per colour value, so the array has 4 + 2 x
  // values entries.
  std::vector<float> decode = {0, 100, 0, 100};
  for (int i = 0; i < values; i++) decode.insert(decode.end(), {0, 1});
  // This is EXPECT because the ASSERT macros need a function that returns void.
  EXPECT_EQ(loadDecodeArray(&r, decode.data(), static_cast<int32_t>(decode.size())), 0);
  return r;
}

// Keeps just the x of each corner. The tests put the vertex number in x, so a triangle reads back
// as three vertex numbers. The user pointer must be a vector of float vectors, as the cast is
// unchecked.
int collect(const ZPGouraudVertex* a, const ZPGouraudVertex* b, const ZPGouraudVertex* c, void* user) {
  auto* out = static_cast<std::vector<std::vector<float>>*>(user);
  out->push_back({a->x, b->x, c->x});
  return 0;
}

TEST(zpGouraudShade, ValuesAreDecodedAtEveryBitWidth) {
  struct Case {
    int coordBits, componentBits;
  } cases[] = {{8, 8}, {16, 8}, {32, 16}, {24, 12}, {12, 4}, {4, 2}, {2, 1}, {1, 1}};
  for (const Case& c : cases) {
    ZPGouraudShade r = mesh(4, c.coordBits, c.componentBits, 8, 1);
    Packer p;
    // The coordinate maximum is computed in 64 bits because shifting a 32-bit 1 by 32 is
    // undefined; components stop at 16 bits here. The largest raw value must land exactly on the
    // Decode maximum: 255 in 8 bits gives 255 / 255 x 100 = 100, where dividing by 256 would give
    // about 99.6.
    const uint64_t top = (uint64_t{1} << c.coordBits) - 1, colourTop = (1u << c.componentBits) - 1;
    p.put(0, 8);
    p.put(static_cast<uint32_t>(top), c.coordBits);  // x = 100
    p.put(0, c.coordBits);                           // y = 0
    p.put(colourTop, c.componentBits);               // value 1
    // A vertex is padded to a whole byte. With 1-bit fields it takes 8 + 1 + 1 + 1 = 11 bits, so 2
    // bytes.
    p.align();
    ASSERT_EQ(zpGouraudShadeLoadBytes(&r, p.bytes.data(), static_cast<int64_t>(p.bytes.size())), 0);
    ASSERT_EQ(zpGouraudShadeGetVertexCount(&r), 1) << c.coordBits << "/" << c.componentBits;
    ZPGouraudVertex v{};
    ASSERT_EQ(zpGouraudGetVertex(&r, 0, &v), 0);
    EXPECT_NEAR(v.x, 100.0f, 1e-3f) << c.coordBits;
    EXPECT_NEAR(v.y, 0.0f, 1e-6f);
    EXPECT_NEAR(v.values[0], 1.0f, 1e-6f) << c.componentBits;
    EXPECT_EQ(zpGouraudGetVertex(&r, 1, &v), DVK_ERR_OUT_OF_RANGE);
  }
}

// Free-form vertices of 8-bit flag, coordinates and one value; x is the vertex number.
std::vector<uint8_t> freeForm(const std::vector<int>& flags) {
  // Each vertex takes exactly 4 bytes, so no padding is needed. The number has to fit in 8 bits.
  Packer p;
  for (size_t i = 0; i < flags.size(); i++) {
    p.put(static_cast<uint32_t>(flags[i]), 8);
    p.put(static_cast<uint32_t>(i), 8);
    p.put(0, 8);
    p.put(0, 8);
  }
  return p.bytes;
}

TEST(zpGouraudShade, FlagsMakeStripsAndFans) {
  ZPGouraudShade r = mesh(4, 8, 8, 8, 1);
  // Replaces the 0 to 100 range from mesh(), so that a raw 3 decodes to 3 and x stays the vertex
  // number.
  r.decode = {0, 255, 0, 255, 0, 1};
  // 0 starts (0, 1, 2); 1 continues the strip (1, 2, 3); 2 makes a fan (1, 3, 4); 0 starts again.
  std::vector<uint8_t> data = freeForm({0, 0, 0, 1, 2, 0, 0, 0});
  ASSERT_EQ(zpGouraudShadeLoadBytes(&r, data.data(), static_cast<int64_t>(data.size())), 0);
  std::vector<std::vector<float>> triangles;
  ASSERT_EQ(zpGouraudShadeTriangles(&r, collect, &triangles), 0);
  EXPECT_EQ(triangles, (std::vector<std::vector<float>>{{0, 1, 2}, {1, 2, 3}, {1, 3, 4}, {5, 6, 7}}));
}

TEST(zpGouraudShade, BadFlagsEndTheMeshWithAnError) {
  // In the first stream, flag 1 has no earlier triangle to continue. In the second, vertices 0 to
  // 2 make a triangle before flag 3 stops the walk.
  for (auto flags : {std::vector<int>{1, 0, 0}, std::vector<int>{0, 0, 0, 3, 0}}) {
    ZPGouraudShade r = mesh(4, 8, 8, 8, 1);
    r.decode = {0, 255, 0, 255, 0, 1};
    std::vector<uint8_t> data = freeForm(flags);
    // Loading accepts free-form flags as they are; the error comes when the triangles are walked.
    // Patch flags are different and already fail while loading.
    ASSERT_EQ(zpGouraudShadeLoadBytes(&r, data.data(), static_cast<int64_t>(data.size())), 0);
    std::vector<std::vector<float>> triangles;
    EXPECT_EQ(zpGouraudShadeTriangles(&r, collect, &triangles), DVK_ERR_OUT_OF_RANGE);
    EXPECT_EQ(triangles.size(), flags[0] == 0 ? 1u : 0u);  // what came before the bad flag stays
  }
}

TEST(zpGouraudShade, StreamsEndingEarlyKeepWholeVerticesOnly) {
  ZPGouraudShade r = mesh(4, 8, 8, 8, 1);
  std::vector<uint8_t> data = freeForm({0, 0, 0, 1});
  // A cut at 13 bytes leaves 3 vertices and one spare byte, which is dropped. Each load replaces
  // the previous one, so the counts don't add up over the loop.
  for (size_t cut : {size_t{0}, size_t{1}, size_t{13}, data.size() - 1}) {
    ASSERT_EQ(zpGouraudShadeLoadBytes(&r, data.data(), static_cast<int64_t>(cut)), 0) << cut;
    EXPECT_EQ(zpGouraudShadeGetVertexCount(&r), static_cast<int32_t>(cut / 4)) << cut;
  }
  // A triangle whose last vertices are missing gives no triangle.
  ASSERT_EQ(zpGouraudShadeLoadBytes(&r, data.data(), 8), 0);
  std::vector<std::vector<float>> triangles;
  EXPECT_EQ(zpGouraudShadeTriangles(&r, collect, &triangles), 0);
  EXPECT_TRUE(triangles.empty());
}

TEST(zpGouraudShade, LatticeRowsMakeTwoTrianglesACell) {
  ZPGouraudShade r = mesh(5, 8, 8, 0, 1);
  r.verticesPerRow = 3;
  r.decode = {0, 255, 0, 255, 0, 1};
  Packer p;
  // Type 5 has no flags, so a vertex is 3 bytes. Of the 7 vertices, 7 / 3 = 2 whole rows count,
  // and vertex 6 makes no triangle.
  for (int i = 0; i < 7; i++) {  // two whole rows and one vertex of a third
    p.put(static_cast<uint32_t>(i), 8);
    p.put(0, 8);
    p.put(0, 8);
  }
  ASSERT_EQ(zpGouraudShadeLoadBytes(&r, p.bytes.data(), static_cast<int64_t>(p.bytes.size())), 0);
  std::vector<std::vector<float>> triangles;
  ASSERT_EQ(zpGouraudShadeTriangles(&r, collect, &triangles), 0);
  // The cell starting at vertex i gives (i, i+1, i+3) and (i+1, i+3, i+4), with 3 being the row
  // length.
  EXPECT_EQ(triangles, (std::vector<std::vector<float>>{{0, 1, 3}, {1, 3, 4}, {1, 2, 4}, {2, 4, 5}}));
}

TEST(zpGouraudShade, PatchesShareTheEdgeTheirFlagNames) {
  ZPGouraudShade r = mesh(6, 8, 8, 8, 1);
  r.decode = {0, 255, 0, 255, 0, 255};
  Packer p;
  p.put(0, 8);
  // Point k + 1 is (10 + k, 100 + k), so the x of a control point tells which stream point landed
  // there.
  for (int k = 0; k < 12; k++) {
    p.put(static_cast<uint32_t>(10 + k), 8);
    p.put(static_cast<uint32_t>(100 + k), 8);
  }
  for (int c = 0; c < 4; c++) p.put(static_cast<uint32_t>(c + 1), 8);
  for (int flag = 1; flag <= 3; flag++) {
    p.put(static_cast<uint32_t>(flag), 8);
    // A patch that shares an edge brings 8 points and 2 colours instead of 12 and 4, because 4
    // points and 2 colours come from the patch before it.
    for (int k = 0; k < 8; k++) {
      p.put(200, 8);
      p.put(200, 8);
    }
    p.put(50, 8);
    p.put(60, 8);
  }
  ASSERT_EQ(zpGouraudShadeLoadBytes(&r, p.bytes.data(), static_cast<int64_t>(p.bytes.size())), 0);
  ASSERT_EQ(r.patches.size(), 4u);
  const ZPGouraudPatch& first = r.patches[0];
  // Stream points 1-4 run along u = 0; 4, 7 and 10 are the corners (0,1), (1,1), (1,0).
  EXPECT_EQ(first.px[0][0], 10);
  EXPECT_EQ(first.px[0][3], 13);
  EXPECT_EQ(first.px[3][3], 16);
  EXPECT_EQ(first.px[3][0], 19);
  EXPECT_EQ(first.px[1][0], 21);
  // Flag 1 starts on the edge of points 4-7 with their colours (corners (0,1) and (1,1)).
  const ZPGouraudPatch& second = r.patches[1];
  EXPECT_EQ(second.px[0][0], 13);
  EXPECT_EQ(second.px[0][3], 16);
  EXPECT_EQ(zpGouraudPatchColour(&r, 1, 0)[0], 2);
  EXPECT_EQ(zpGouraudPatchColour(&r, 1, 1)[0], 3);
  // Corners 0 and 1 take the shared colours, so the patch's own 50 and 60 go to corners 2 and 3.
  EXPECT_EQ(zpGouraudPatchColour(&r, 1, 2)[0], 50);
  // Flag 2 continues from the second patch's edge of points 7-10, flag 3 from points 10-12 and 1.
  EXPECT_EQ(r.patches[2].px[0][0], 200);
  EXPECT_EQ(zpGouraudPatchColour(&r, 2, 0)[0], 50);
  EXPECT_EQ(zpGouraudPatchColour(&r, 2, 1)[0], 60);
  EXPECT_EQ(r.patches[3].px[0][3], r.patches[2].px[0][0]);
  EXPECT_EQ(zpGouraudPatchColour(&r, 3, 1)[0], zpGouraudPatchColour(&r, 2, 0)[0]);
  // The Coons surface passes through its corners.
  float x, y;
  zpGouraudPatchPoint(&first, 1, 1, &x, &y);
  EXPECT_NEAR(x, 16, 1e-4);
  EXPECT_NEAR(y, 106, 1e-4);
}

TEST(zpGouraudShade, AFirstPatchThatSharesAnEdgeOrABadFlagIsAnError) {
  for (uint32_t flag : {1u, 4u}) {
    ZPGouraudShade r = mesh(7, 8, 8, 8, 1);
    Packer p;
    p.put(flag, 8);
    // The 40 bytes are more than a full type 7 patch needs after its flag, 16 x 2 + 4 = 36, so the
    // error comes from the flag and not from a short stream.
    for (int k = 0; k < 40; k++) p.put(1, 8);
    EXPECT_EQ(zpGouraudShadeLoadBytes(&r, p.bytes.data(), static_cast<int64_t>(p.bytes.size())), DVK_ERR_OUT_OF_RANGE)
        << flag;
    EXPECT_TRUE(r.patches.empty());
  }
}

TEST(zpGouraudShade, ShortDecodeArraysAreRefused) {
  ZPGouraudShade r;
  r.valueCount = 3;
  // Three colour values need 4 + 2 x 3 = 10 entries, two more than given here.
  const float decode[8] = {0, 1, 0, 1, 0, 1, 0, 1};
  EXPECT_EQ(loadDecodeArray(&r, decode, 8), DVK_ERR_NO_SUCH_OBJECT);
  EXPECT_EQ(zpGouraudShadeLoadBytes(&r, nullptr, 0), DVK_ERR_INVALID_ARG);
}

}  // namespace
