// Colour exchange between engine colours and colour values: each family keeps its space with the
// components the dialogs show (rounded, out-of-range components clamped), a value written back
// into an engine colour gives the components it came from, and the engine colour's family decides
// where a value of another space goes.
#include <gtest/gtest.h>

#include <vector>

#include "content/zpcolour.h"
#include "gui/annots/colourexchange.h"
#include "testutil.h"

namespace {

using Four = std::vector<float>;

ZPColour engine(uint8_t kind, Four c) {
  ZPColour colour{};
  colour.kind = kind;
  colour.count = uint8_t(c.size());
  for (size_t i = 0; i < c.size(); i++) colour.components[i] = c[i];
  return colour;
}

TEST(ColourExchange, EngineColoursRoundTripThroughPickerValues) {
  ScopedGlobal global;
  struct Case {
    const char* what;
    ZPColour colour;
    int32_t space;
    Four shown;     // the value's components
    Four back;      // the engine components after storing the value again
  } cases[] = {
      {"grey 0.25", engine(ZP_CS_DEVICE_GRAY, {0.25f}), COLOUR_SPACE_GREY, {75, 0, 0, 0}, {0.25f}},
      {"calibrated grey", engine(ZP_CS_CAL_GRAY, {1}), COLOUR_SPACE_GREY, {0, 0, 0, 0}, {1}},
      {"RGB halves round up", engine(ZP_CS_DEVICE_RGB, {1, 0.5f, 0}), COLOUR_SPACE_RGB, {255, 128, 0, 0},
       {1, 128 / 255.0f, 0}},
      {"CMYK", engine(ZP_CS_DEVICE_CMYK, {0.1f, 0.2f, 0.3f, 0.4f}), COLOUR_SPACE_CMYK, {10, 20, 30, 40},
       {0.1f, 0.2f, 0.3f, 0.4f}},
      {"RGB above 1 clamped", engine(ZP_CS_DEVICE_RGB, {1.5f, -0.2f, 0.2f}), COLOUR_SPACE_RGB, {255, 0, 51, 0},
       {1, 0, 0.2f}},
      {"grey above 1 clamped", engine(ZP_CS_DEVICE_GRAY, {1.3f}), COLOUR_SPACE_GREY, {0, 0, 0, 0}, {1}},
      {"CMYK above 1 clamped", engine(ZP_CS_DEVICE_CMYK, {2, 0, 0, -1}), COLOUR_SPACE_CMYK, {100, 0, 0, 0},
       {1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const ColourValue value = ColourValueFromColour(nullptr, c.colour, COLOUR_KIND_COMPONENTS);
    EXPECT_EQ(value.kind, COLOUR_KIND_COMPONENTS) << c.what;
    EXPECT_EQ(value.GetSpace(), c.space) << c.what;
    EXPECT_EQ(Four(value.components, value.components + 4), c.shown) << c.what;
    ZPColour stored = c.colour;
    int32_t kind = 0;
    StoreColourValue(value, &stored, &kind, value.GetSpace());
    EXPECT_EQ(kind, COLOUR_KIND_COMPONENTS);
    EXPECT_EQ(stored.kind, c.colour.kind) << c.what;
    for (size_t i = 0; i < c.back.size(); i++) EXPECT_NEAR(stored.components[i], c.back[i], 1e-6) << c.what << i;
  }
}

TEST(ColourExchange, TheEngineColoursFamilyDecides) {
  ScopedGlobal global;
  const ColourValue red = ColourValue().Init(COLOUR_SPACE_RGB, COLOUR_KIND_COMPONENTS, 255, 0, 0);
  const ColourValue cyan = ColourValue().Init(COLOUR_SPACE_CMYK, COLOUR_KIND_COMPONENTS, 100, 0, 0, 0);
  struct Case {
    const char* what;
    ZPColour colour;
    const ColourValue& value;
    uint8_t kind;
    Four components;
  } cases[] = {
      // A grey object given a colour turns CMYK rather than losing it.
      {"RGB into grey", engine(ZP_CS_DEVICE_GRAY, {0.5f}), red, ZP_CS_DEVICE_CMYK, {0, 1, 1, 0}},
      {"CMYK into RGB", engine(ZP_CS_DEVICE_RGB, {0, 0, 0}), cyan, ZP_CS_DEVICE_RGB, {0, 1, 1}},
      {"RGB into CMYK", engine(ZP_CS_DEVICE_CMYK, {0, 0, 0, 1}), red, ZP_CS_DEVICE_CMYK, {0, 1, 1, 0}},
      {"CMYK into none", engine(ZP_CS_BAD, {}), cyan, ZP_CS_DEVICE_CMYK, {1, 0, 0, 0}},
      {"RGB into none", engine(ZP_CS_BAD, {}), red, ZP_CS_DEVICE_RGB, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    ZPColour stored = c.colour;
    int32_t kind = 0;
    StoreColourValue(c.value, &stored, &kind, c.value.GetSpace());
    EXPECT_EQ(stored.kind, c.kind) << c.what;
    for (size_t i = 0; i < c.components.size(); i++)
      EXPECT_NEAR(stored.components[i], c.components[i], 1e-6) << c.what << i;
  }
  // No colour: the kind goes out, the engine colour keeps its components for the caller to clear.
  ZPColour kept = engine(ZP_CS_DEVICE_RGB, {0.1f, 0.2f, 0.3f});
  int32_t kind = 0;
  StoreColourValue(ColourValue().Init(COLOUR_SPACE_RGB, COLOUR_KIND_NONE), &kept, &kind, COLOUR_SPACE_RGB);
  EXPECT_EQ(kind, COLOUR_KIND_NONE);
  EXPECT_FLOAT_EQ(kept.components[2], 0.3f);
  // Another kind keeps the family's space and no components.
  const ColourValue mixed = ColourValueFromColour(nullptr, engine(ZP_CS_DEVICE_CMYK, {1, 1, 1, 1}), COLOUR_KIND_MIXED);
  EXPECT_EQ(mixed.kind, COLOUR_KIND_MIXED);
  EXPECT_EQ(mixed.GetSpace(), COLOUR_SPACE_CMYK);
  EXPECT_EQ(mixed.components[0], 0);
}

}  // namespace
