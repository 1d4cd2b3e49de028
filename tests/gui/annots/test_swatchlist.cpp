// The swatch list's row texts and colour cells: each colour space's labels and factors, rounding
// halves away from zero, and the "No Colour" row. Plain functions: no display needed.
#include <gtest/gtest.h>

#include <cstring>

#include "content/zpcolour.h"
#include "gui/annots/swatchlist.h"

namespace {

ZPColour colourOf(uint8_t kind, std::initializer_list<float> components) {
  ZPColour c{};
  c.kind = kind;
  for (float v : components) c.components[c.count++] = v;
  return c;
}

TEST(SwatchList, RowTextsFollowTheColourSpace) {
  ZPColour spot = colourOf(ZP_CS_SEPARATION, {0.4f});
  spot.colorantName = "Spot1";
  ZPColour unnamed = colourOf(ZP_CS_SEPARATION, {1});
  struct Case {
    ZPColour colour;
    const char* text;
  };
  const Case cases[] = {
      {ZPColour{}, "No Colour"},
      {colourOf(ZP_CS_DEVICE_GRAY, {0.5f}), "Gray=50 "},
      {colourOf(ZP_CS_DEVICE_GRAY, {0.125f}), "Gray=13 "},  // 12.5 rounds away from zero
      {colourOf(ZP_CS_DEVICE_RGB, {0, 0, 0}), "R=0 G=0 B=0 "},
      {colourOf(ZP_CS_CAL_RGB, {1, 1, 1}), "R=255 G=255 B=255 "},
      {colourOf(ZP_CS_DEVICE_CMYK, {0.1f, 0.2f, 0.3f, 0.4f}), "C=10 M=20 Y=30 K=40 "},
      {colourOf(ZP_CS_CAL_GRAY, {0.25f}), "Cal Gray=25 "},
      {colourOf(ZP_CS_LAB, {0.5f, 0.5f, 0.5f}), "L=50 A=50 B=50 "},
      {colourOf(ZP_CS_ICC_BASED, {0, 0, 0, 1}), "C=0 M=0 Y=0 K=100 "},
      {colourOf(ZP_CS_ICC_BASED, {0.2f, 0.7f}), "ICC 0=20 ICC 1=70 "},
      {spot, "Sep (Spot1) 40"},
      {unnamed, "Sep () 100"},
      {colourOf(ZP_CS_DEVICE_N, {0.5f, 0.9f}), "Device N=50 "},
      {colourOf(ZP_CS_INDEXED, {0.03f}), "Indexed=3 "},
      {colourOf(42, {0.5f}), "Bad Space=50 "},
  };
  for (const Case& c : cases) EXPECT_EQ(SwatchRowText(&c.colour).utf8_string(), c.text) << c.text;
  EXPECT_EQ(SwatchRowText(nullptr).utf8_string(), "No Colour");
}

TEST(SwatchList, CellsShowWhatTheColourPaints) {
  const ZPColour grey = colourOf(ZP_CS_DEVICE_GRAY, {0.5f});
  const ZPColour cyan = colourOf(ZP_CS_DEVICE_CMYK, {1, 0, 0, 0});
  const ZPColour none{};
  EXPECT_EQ(SwatchCellRGB(nullptr, &grey), 0x7F7F7Fu);  // truncated, as a cell colour is
  EXPECT_EQ(SwatchCellRGB(nullptr, &cyan) & 0xFF0000u, 0u);
  EXPECT_EQ(SwatchCellRGB(nullptr, &none), 0xFFFFFFu);
}

}  // namespace
