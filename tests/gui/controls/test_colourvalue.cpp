// Colour values: conversions between the spaces the colour dialogs show (the known points of each
// formula, and components out of range clamped rather than wrapped), how Set keeps or changes a
// value's own space, and the engine colour a value becomes. Without colour profiles CMYK goes by
// the plain formula, which the expected numbers follow.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "content/zpcolour.h"
#include "gui/controls/colourvalue.h"
#include "testutil.h"

namespace {

using Four = std::vector<float>;

Four convert(int32_t from, Four in, int32_t to) {
  float out[4] = {-1, -1, -1, -1};
  ConvertColourSpace(from, in.data(), to, out);
  return Four(out, out + 4);
}

TEST(ColourValue, ConvertsBetweenSpaces) {
  ScopedGlobal global;
  struct Case {
    const char* what;
    int32_t from;
    Four in;
    int32_t to;
    Four out;
  } cases[] = {
      {"red as HSB", COLOUR_SPACE_RGB, {255, 0, 0, 0}, COLOUR_SPACE_HSB, {360, 100, 50, 0}},
      {"grey 0 is white", COLOUR_SPACE_GREY, {0, 0, 0, 0}, COLOUR_SPACE_RGB, {255, 255, 255, 0}},
      {"grey 100 is black", COLOUR_SPACE_GREY, {100, 0, 0, 0}, COLOUR_SPACE_RGB, {0, 0, 0, 0}},
      {"grey 50 unrounded", COLOUR_SPACE_GREY, {50, 0, 0, 0}, COLOUR_SPACE_RGB, {127.5f, 127.5f, 127.5f, 0}},
      {"white as grey", COLOUR_SPACE_RGB, {255, 255, 255, 0}, COLOUR_SPACE_GREY, {0, 0, 0, 0}},
      {"black as grey", COLOUR_SPACE_RGB, {0, 0, 0, 0}, COLOUR_SPACE_GREY, {100, 0, 0, 0}},
      {"black as CMYK", COLOUR_SPACE_RGB, {0, 0, 0, 0}, COLOUR_SPACE_CMYK, {0, 0, 0, 100}},
      {"full black ink", COLOUR_SPACE_CMYK, {10, 20, 30, 100}, COLOUR_SPACE_RGB, {0, 0, 0, 0}},
      {"red as CMYK", COLOUR_SPACE_RGB, {255, 0, 0, 0}, COLOUR_SPACE_CMYK, {0, 100, 100, 0}},
      {"cyan as RGB", COLOUR_SPACE_CMYK, {100, 0, 0, 0}, COLOUR_SPACE_RGB, {0, 255, 255, 0}},
      {"HSB grey truncated", COLOUR_SPACE_HSB, {0, 0, 50, 0}, COLOUR_SPACE_RGB, {127, 127, 127, 0}},
      {"HSB green", COLOUR_SPACE_HSB, {120, 100, 50, 0}, COLOUR_SPACE_RGB, {0, 255, 0, 0}},
      // Out of range: clamped where a component becomes a byte, never wrapped (150 per cent cyan
      // would otherwise be the byte 126, a pale cyan).
      {"150 per cent cyan", COLOUR_SPACE_CMYK, {150, 0, 0, 0}, COLOUR_SPACE_RGB, {0, 255, 255, 0}},
      {"RGB above 255", COLOUR_SPACE_RGB, {300, -20, 255, 0}, COLOUR_SPACE_CMYK, {0, 100, 0, 0}},
      {"grey above 100", COLOUR_SPACE_GREY, {150, 0, 0, 0}, COLOUR_SPACE_RGB, {0, 0, 0, 0}},
      {"negative grey", COLOUR_SPACE_GREY, {-50, 0, 0, 0}, COLOUR_SPACE_RGB, {255, 255, 255, 0}},
      // The same space copies unchanged, even out of range.
      {"same space", COLOUR_SPACE_RGB, {300, -1, 2, 0}, COLOUR_SPACE_RGB, {300, -1, 2, 0}},
      {"unknown space", 9, {1, 2, 3, 4}, COLOUR_SPACE_RGB, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Four got = convert(c.from, c.in, c.to);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(got[i], c.out[i], 0.01) << c.what << " component " << i;
  }
  // Round trips through the dialog's spaces come back to the colour, to the byte.
  for (Four rgb : {Four{255, 0, 0, 0}, Four{12, 200, 99, 0}, Four{255, 255, 255, 0}, Four{0, 0, 0, 0}}) {
    for (int32_t space : {COLOUR_SPACE_HSB, COLOUR_SPACE_CMYK}) {
      const Four back = convert(space, convert(COLOUR_SPACE_RGB, rgb, space), COLOUR_SPACE_RGB);
      for (int i = 0; i < 3; i++) EXPECT_NEAR(back[i], rgb[i], 1.01) << space << " " << rgb[0] << "," << rgb[1];
    }
  }
}

TEST(ColourValue, SetKeepsOrChangesTheOwnSpace) {
  ScopedGlobal global;
  ColourValue v;
  v.Init(COLOUR_SPACE_GREY, COLOUR_KIND_COMPONENTS, 40);
  v.Set(COLOUR_SPACE_RGB, COLOUR_KIND_COMPONENTS, 255, 0, 0, 0);
  EXPECT_EQ(v.GetSpace(), COLOUR_SPACE_RGB);
  EXPECT_EQ(v.components[0], 255);
  v.Set(COLOUR_SPACE_GREY, COLOUR_KIND_COMPONENTS, 100, 0, 0, 0);
  EXPECT_EQ(v.GetSpace(), COLOUR_SPACE_GREY);
  EXPECT_EQ(v.components[0], 100);
  v.Init(COLOUR_SPACE_CMYK, COLOUR_KIND_COMPONENTS, 0, 0, 0, 0);
  v.Set(COLOUR_SPACE_RGB, COLOUR_KIND_COMPONENTS, 0, 255, 255, 0);
  EXPECT_EQ(v.GetSpace(), COLOUR_SPACE_CMYK);
  EXPECT_EQ(Four(v.components, v.components + 4), (Four{100, 0, 0, 0}));
  // Without components only the first number is kept; an HSB hue is remembered.
  v.Set(COLOUR_SPACE_HSB, COLOUR_KIND_NONE, 200, 50, 50, 0);
  EXPECT_EQ(v.kind, COLOUR_KIND_NONE);
  EXPECT_EQ(v.components[0], 200);
  EXPECT_EQ(v.keptHue, 200);
  int32_t kind = 0;
  float c0 = -1, c1 = -1;
  v.kind = COLOUR_KIND_MIXED;
  v.Get(COLOUR_SPACE_RGB, &kind, &c0, &c1, nullptr, nullptr);
  EXPECT_EQ(kind, COLOUR_KIND_MIXED);
  EXPECT_EQ(c0, 200);
  EXPECT_EQ(c1, -1);
}

TEST(ColourValue, BecomesTheEngineColourOfItsSpace) {
  ScopedGlobal global;
  struct Case {
    const char* what;
    ColourValue value;
    bool colour;
    uint8_t kind;
    Four components;
  } cases[] = {
      {"none", ColourValue().Init(COLOUR_SPACE_RGB, COLOUR_KIND_NONE), false, ZP_CS_BAD, {0, 0, 0, 0}},
      {"mixed", ColourValue().Init(COLOUR_SPACE_RGB, COLOUR_KIND_MIXED), false, ZP_CS_BAD, {0, 0, 0, 0}},
      {"grey 75", ColourValue().Init(COLOUR_SPACE_GREY, COLOUR_KIND_COMPONENTS, 75), true, ZP_CS_DEVICE_GRAY,
       {0.25f, 0, 0, 0}},
      {"red", ColourValue().Init(COLOUR_SPACE_RGB, COLOUR_KIND_COMPONENTS, 255, 0, 0), true, ZP_CS_DEVICE_RGB,
       {1, 0, 0, 0}},
      {"CMYK", ColourValue().Init(COLOUR_SPACE_CMYK, COLOUR_KIND_COMPONENTS, 10, 20, 30, 40), true,
       ZP_CS_DEVICE_CMYK, {0.1f, 0.2f, 0.3f, 0.4f}},
      {"HSB as RGB", ColourValue().Init(COLOUR_SPACE_HSB, COLOUR_KIND_COMPONENTS, 120, 100, 50), true,
       ZP_CS_DEVICE_RGB, {0, 1, 0, 0}},
      {"clamped", ColourValue().Init(COLOUR_SPACE_RGB, COLOUR_KIND_COMPONENTS, 300, -5, 51), true, ZP_CS_DEVICE_RGB,
       {1, 0, 0.2f, 0}},
      {"not a number", ColourValue().Init(COLOUR_SPACE_CMYK, COLOUR_KIND_COMPONENTS, NAN, 50, 0, 0), true,
       ZP_CS_DEVICE_CMYK, {0, 0.5f, 0, 0}},
  };
  for (const Case& c : cases) {
    ZPColour colour{};
    colour.components[0] = 9;
    EXPECT_EQ(ColourValueToCoreColour(c.value, &colour), c.colour) << c.what;
    EXPECT_EQ(colour.kind, c.kind) << c.what;
    for (int i = 0; i < 4; i++) EXPECT_NEAR(colour.components[i], c.components[i], 1e-6) << c.what << " " << i;
  }
}

}  // namespace
