// Colour values and the conversions between the spaces the colour dialogs show.
#include "gui/controls/colourvalue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "content/zpcolour.h"
#include "runtime/dvkcolor.h"

namespace {

// A component as a byte: truncated toward zero and clamped, so that 300 is 255 rather than 44.
uint8_t toByte(float v) {
  // Written as a negated test so that NaN also gives 0.
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v);
}

void greyToRGB(const float* in, float rgb[3]) {
  // Grey counts ink, so the scale is turned round: 25 per cent ink gives 75 * 255 / 100 = 191.25
  // in each channel, left unrounded.
  const float v = (100 - std::clamp(in[0], 0.0f, 100.0f)) * 255 / 100;
  rgb[0] = rgb[1] = rgb[2] = v;
}

void rgbToGrey(const float rgb[3], float* out) {
  // The three channels weigh the same: pure red has a mean of 85 and gives about 66.7 per cent
  // ink.
  out[0] = std::clamp(100 - ((rgb[0] + rgb[1] + rgb[2]) / 3 * 100 / 255), 0.0f, 100.0f);
}

// The third component is the mean of the largest and smallest channel, not the largest alone: pure
// red gives 360, 100, 50. Its hue comes out as 360 rather than 0.
void rgbToHSB(const float rgb[3], float* out) {
  const float red = std::clamp(rgb[0], 0.0f, 255.0f), green = std::clamp(rgb[1], 0.0f, 255.0f),
              blue = std::clamp(rgb[2], 0.0f, 255.0f);
  const float mx = std::max({red, green, blue}), mn = std::min({red, green, blue});
  const float l = (mx + mn) / 510;
  float s = 0, h = 0;
  // Equal channels keep hue and saturation 0, which also avoids dividing by zero below.
  if (mx != mn) {
    const float d = mx - mn;
    s = l <= 0.5f ? d / (mx + mn) : d / (510 - (mx + mn));
    const float rc = (mx - red) / d, gc = (mx - green) / d, bc = (mx - blue) / d;
    if (red == mx) h = (bc + 6 - gc) * 60;
    if (green == mx) h = (rc + 2 - bc) * 60;
    if (blue == mx) h = (gc + 4 - rc) * 60;
    // Reds that lean to green pass the full circle: 255, 128, 0 gives about 390 and becomes 30.
    if (h > 360) h -= 360;
  }
  out[0] = h;
  out[1] = s * 100;
  out[2] = l * 100;
}

// One channel at its own offset on the hue circle: it rises from m1 to m2 over 0 to 60, stays at
// m2 until 180, falls back by 240 and is m1 for the rest. The result is a whole number, cut to a
// byte.
float hsbChannel(float m1, float m2, float h) {
  if (h > 360) h -= 360;
  if (h < 0) h += 360;
  float x = m1;
  if (h < 60) x = m1 + (m2 - m1) * h / 60;
  else if (h < 180) x = m2;
  else if (h < 240) x = m1 + (m2 - m1) * (240 - h) / 60;
  return float(toByte(x * 255));
}

void hsbToRGB(const float* in, float rgb[3]) {
  const float s = std::clamp(in[1], 0.0f, 100.0f) / 100, l = std::clamp(in[2], 0.0f, 100.0f) / 100;
  if (s == 0) {
    rgb[0] = rgb[1] = rgb[2] = float(toByte(float(double(l) * 255)));
    return;
  }
  // m2 is the highest and m1 the lowest channel level. For 120, 100, 50 they are 1 and 0; red is
  // read at 240, green at 120 and blue at 0, which gives 0, 255, 0.
  const float m2 = l <= 0.5f ? l * (1 + s) : l + s - l * s;
  const float m1 = 2 * l - m2;
  const float hue = std::clamp(in[0], 0.0f, 360.0f);
  rgb[0] = hsbChannel(m1, m2, hue + 120);
  rgb[1] = hsbChannel(m1, m2, hue);
  rgb[2] = hsbChannel(m1, m2, hue - 120);
}

uint8_t percentByte(float p) { return toByte(std::clamp(p, 0.0f, 100.0f) * 255 / 100); }

void cmykToRGB(const float* in, float rgb[3]) {
  // Full black ink is exact black whatever the other inks are, without the transform.
  if (in[3] == 100) {
    rgb[0] = rgb[1] = rgb[2] = 0;
    return;
  }
  const uint8_t cmyk[4] = {percentByte(in[0]), percentByte(in[1]), percentByte(in[2]), percentByte(in[3])};
  uint8_t out[3] = {0, 0, 0};
  convertCMYKtoRGB(out, cmyk, 4);
  for (int i = 0; i < 3; i++) rgb[i] = out[i];
}

void rgbToCMYK(const float rgb[3], float* out) {
  // The counterpart of the test in cmykToRGB: black becomes black ink alone, so it survives the
  // way there and back.
  if (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0) {
    out[0] = out[1] = out[2] = 0;
    out[3] = 100;
    return;
  }
  const uint8_t in[3] = {toByte(rgb[0]), toByte(rgb[1]), toByte(rgb[2])};
  uint8_t cmyk[4] = {0, 0, 0, 0};
  convertRGBtoCMYK(cmyk, in);
  // The transform's bytes become per cent: 51 gives 20.
  for (int i = 0; i < 4; i++) out[i] = float(cmyk[i]) * 100 / 255;
}

void rgbToLab(const float rgb[3], float* out) {
  const uint8_t in[3] = {toByte(rgb[0]), toByte(rgb[1]), toByte(rgb[2])};
  uint8_t lab[3] = {0, 0, 0};
  convertRGBtoLab(lab, in);
  for (int i = 0; i < 3; i++) out[i] = lab[i];
}

void labToRGB(const float* in, float rgb[3]) {
  const uint8_t lab[3] = {toByte(in[0]), toByte(in[1]), toByte(in[2])};
  uint8_t out[3] = {0, 0, 0};
  convertLabtoRGB(out, lab, 3);
  for (int i = 0; i < 3; i++) rgb[i] = out[i];
}

// False for an unknown space, with rgb left unwritten. RGB input passes through unclamped.
bool toRGB(int32_t from, const float in[4], float rgb[3]) {
  switch (from) {
    case COLOUR_SPACE_GREY: greyToRGB(in, rgb); return true;
    case COLOUR_SPACE_HSB: hsbToRGB(in, rgb); return true;
    case COLOUR_SPACE_RGB: std::copy(in, in + 3, rgb); return true;
    case COLOUR_SPACE_CMYK: cmykToRGB(in, rgb); return true;
    case COLOUR_SPACE_LAB: labToRGB(in, rgb); return true;
    default: return false;
  }
}

}  // namespace

void ConvertColourSpace(int32_t from, const float in[4], int32_t to, float out[4]) {
  if (from == to) {
    std::copy(in, in + 4, out);
    return;
  }
  // Starting from zeros gives the result for unknown spaces and the fourth component of the
  // three-component ones.
  float result[4] = {0, 0, 0, 0};
  // CMYK and Lab go directly through the colour-management transforms between them.
  if (from == COLOUR_SPACE_CMYK && to == COLOUR_SPACE_LAB) {
    const uint8_t cmyk[4] = {percentByte(in[0]), percentByte(in[1]), percentByte(in[2]), percentByte(in[3])};
    uint8_t lab[3] = {0, 0, 0};
    convertCMYKtoLAB(lab, cmyk);
    for (int i = 0; i < 3; i++) result[i] = lab[i];
  } else if (from == COLOUR_SPACE_LAB && to == COLOUR_SPACE_CMYK) {
    const uint8_t lab[3] = {toByte(in[0]), toByte(in[1]), toByte(in[2])};
    uint8_t cmyk[4] = {0, 0, 0, 0};
    convertLABtoCMYK(cmyk, lab);
    for (int i = 0; i < 4; i++) result[i] = float(cmyk[i]) * 100 / 255;
  } else {
    // Every other pair goes through RGB, so a conversion such as HSB to Lab also takes on the byte
    // truncation of both steps.
    float rgb[3] = {0, 0, 0};
    if (toRGB(from, in, rgb)) {
      switch (to) {
        case COLOUR_SPACE_GREY: rgbToGrey(rgb, result); break;
        case COLOUR_SPACE_HSB: rgbToHSB(rgb, result); break;
        case COLOUR_SPACE_RGB: std::copy(rgb, rgb + 3, result); break;
        case COLOUR_SPACE_CMYK: rgbToCMYK(rgb, result); break;
        case COLOUR_SPACE_LAB: rgbToLab(rgb, result); break;
        default: break;
      }
    }
  }
  std::copy(result, result + 4, out);
}

// Stores the space and components as given, without conversion, and leaves keptHue alone; returns
// the value itself for chaining.
ColourValue& ColourValue::Init(int32_t newSpace, int32_t newKind, float c0, float c1, float c2, float c3) {
  space = newSpace;
  kind = newKind;
  components[0] = c0;
  components[1] = c1;
  components[2] = c2;
  components[3] = c3;
  return *this;
}

void ColourValue::Set(int32_t givenSpace, int32_t newKind, float c0, float c1, float c2, float c3) {
  // The space must be settled before the conversion, which targets it. An RGB value given CMYK
  // stays RGB and stores the converted colour.
  if (space == COLOUR_SPACE_GREY && givenSpace != COLOUR_SPACE_GREY) space = COLOUR_SPACE_RGB;
  else if (space == COLOUR_SPACE_RGB && givenSpace == COLOUR_SPACE_GREY) space = COLOUR_SPACE_GREY;
  kind = newKind;
  if (kind == COLOUR_KIND_COMPONENTS) {
    const float in[4] = {c0, c1, c2, c3};
    ConvertColourSpace(givenSpace, in, space, components);
  } else {
    components[0] = c0;
  }
  // A grey stored as RGB loses its hue: HSB 200, 0, 50 reads back with hue 0, while keptHue still
  // holds 200.
  if (givenSpace == COLOUR_SPACE_HSB) keptHue = c0;
}

void ColourValue::Get(int32_t askedSpace, int32_t* outKind, float* c0, float* c1, float* c2, float* c3) const {
  if (outKind) *outKind = kind;
  if (kind != COLOUR_KIND_COMPONENTS) {
    if (c0) *c0 = components[0];
    return;
  }
  float out[4];
  ConvertColourSpace(space, components, askedSpace, out);
  float* const targets[4] = {c0, c1, c2, c3};
  for (int i = 0; i < 4; i++)
    if (targets[i]) *targets[i] = out[i];
}

// Unlike in Get, the three out pointers must not be null. An index outside 0 to 3 replaces
// nothing. For pure red read in HSB, component 0 set to 120 gives green.
void ColourValue::GetRGBWithComponent(int32_t inSpace, int index, int value, float* r, float* g, float* b) const {
  float in[4], rgb[4];
  ConvertColourSpace(space, components, inSpace, in);
  if (index >= 0 && index < 4) in[index] = float(value);
  ConvertColourSpace(inSpace, in, COLOUR_SPACE_RGB, rgb);
  *r = rgb[0];
  *g = rgb[1];
  *b = rgb[2];
}

void ColourValue::GetRGBBytes(uint8_t rgb[3]) const {
  rgb[0] = rgb[1] = rgb[2] = 0;
  if (kind != COLOUR_KIND_COMPONENTS) return;
  float out[4];
  ConvertColourSpace(space, components, COLOUR_SPACE_RGB, out);
  // toByte truncates, so rounding comes first: 191.6 gives 192.
  for (int i = 0; i < 3; i++) rgb[i] = toByte(std::round(out[i]));
}

bool ColourValueToCoreColour(const ColourValue& value, ZPColour* colour) {
  std::memset(colour, 0, sizeof *colour);
  if (value.kind == COLOUR_KIND_NONE || value.kind == COLOUR_KIND_MIXED) return false;
  const float* c = value.components;
  switch (value.space) {
    // The engine's grey is light, not ink: 25 per cent ink becomes 0.75.
    case COLOUR_SPACE_GREY: zpColourSetGray(colour, 1 - ColourFraction(c[0], 100)); break;
    case COLOUR_SPACE_CMYK:
      zpColourSetCMYK(colour, ColourFraction(c[0], 100), ColourFraction(c[1], 100), ColourFraction(c[2], 100),
                      ColourFraction(c[3], 100));
      break;
    case COLOUR_SPACE_LAB:
      colour->kind = ZP_CS_LAB;
      colour->count = 3;
      // The 8-bit encoding is only scaled: 51 becomes 0.2.
      for (int i = 0; i < 3; i++) colour->components[i] = ColourFraction(c[i], 255);
      break;
    default: {
      // RGB, and HSB through RGB: the engine has no HSB space.
      float rgb[4];
      ConvertColourSpace(value.space, c, COLOUR_SPACE_RGB, rgb);
      zpColourSetRGB(colour, ColourFraction(rgb[0], 255), ColourFraction(rgb[1], 255), ColourFraction(rgb[2], 255));
      break;
    }
  }
  return true;
}
