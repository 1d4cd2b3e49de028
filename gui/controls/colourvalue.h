// The colour that the colour dialogs, swatches and colour buttons pass around: four components in
// the units a person sees (grey ink per cent, HSB, RGB 0..255, CMYK per cent, 8-bit Lab), a kind
// and the hue last stored in HSB. Plain record, copied whole.
#pragma once
#include <cstdint>

struct ZPColour;

enum : int32_t {
  COLOUR_SPACE_GREY = 0,  // ink per cent: 0 white, 100 black
  COLOUR_SPACE_HSB = 1,   // hue 0..360, saturation and brightness 0..100
  COLOUR_SPACE_RGB = 2,   // 0..255
  COLOUR_SPACE_CMYK = 3,  // 0..100 each
  COLOUR_SPACE_LAB = 4,   // the 8-bit Lab encoding of the colour-management library
};

enum : int32_t {
  COLOUR_KIND_COMPONENTS = -3,  // the components are the colour
  COLOUR_KIND_MIXED = -2,       // several objects with different colours: left as they are
  COLOUR_KIND_NONE = -1,        // no colour
  // 0 and above: the index of a swatch
};

// A component as a fraction 0..1 of its full scale (255 or 100); NaN and negatives give 0, so the
// engine never receives a number it cannot write.
inline float ColourFraction(float v, float scale) { return v > 0 ? (v / scale < 1 ? v / scale : 1.0f) : 0.0f; }

// Converts four components between two spaces; equal spaces copy unchanged (even out of range),
// an unknown space gives zeros. Components are clamped to their ranges where they become bytes.
void ConvertColourSpace(int32_t from, const float in[4], int32_t to, float out[4]);

struct ColourValue {
  float keptHue = 0;
  int32_t space = COLOUR_SPACE_RGB;
  float components[4] = {0, 0, 0, 0};
  int32_t kind = COLOUR_KIND_COMPONENTS;

  ColourValue& Init(int32_t newSpace, int32_t newKind, float c0 = 0, float c1 = 0, float c2 = 0, float c3 = 0);
  // Stores a colour given in any space. A grey value given another space becomes RGB and an RGB
  // value given grey becomes grey; HSB, CMYK and Lab values keep their space.
  void Set(int32_t givenSpace, int32_t newKind, float c0, float c1, float c2, float c3);
  // The kind, and with components the colour in the asked space (any out pointer may be null);
  // for another kind only c0 is written.
  void Get(int32_t askedSpace, int32_t* outKind, float* c0, float* c1, float* c2, float* c3) const;
  int32_t GetSpace() const { return space; }
  bool IsComponents() const { return kind == COLOUR_KIND_COMPONENTS; }
  // The components read in space with component index replaced by value, as RGB 0..255: one
  // column of a slider's ramp. The value itself stays as it is.
  void GetRGBWithComponent(int32_t inSpace, int index, int value, float* r, float* g, float* b) const;
  // The colour as three bytes (rounded, clamped); black for a value without components.
  void GetRGBBytes(uint8_t rgb[3]) const;
};

// The engine colour of a value: grey, RGB, CMYK or Lab device components. False, with the record
// cleared (no colour), for kind none or mixed.
bool ColourValueToCoreColour(const ColourValue& value, ZPColour* colour);
