// The colour record of the page content layer. Colour records are plain values copied whole; what the
// pointers reach (base spaces, lookup tables, functions) lives in a document's pool and is shared by
// every copy.
#pragma once
#include <cstdint>
#include "runtime/zpmatrix.h"

struct ZPDict;
struct ZPName;
struct ZPObj;
struct ZPStream;
struct ZPFunction;

// Colour-space kinds.
enum : uint8_t {
  ZP_CS_BAD = 0,
  ZP_CS_DEVICE_GRAY = 1,
  ZP_CS_DEVICE_RGB = 2,
  ZP_CS_DEVICE_CMYK = 3,
  ZP_CS_CAL_GRAY = 4,
  ZP_CS_CAL_RGB = 5,
  ZP_CS_CAL_CMYK = 6,
  ZP_CS_LAB = 7,
  ZP_CS_ICC_BASED = 8,
  ZP_CS_SEPARATION = 9,
  ZP_CS_DEVICE_N = 10,
  ZP_CS_INDEXED = 11,
  ZP_CS_PATTERN = 12,
  ZP_CS_SHADE = 13,
};

enum { ZP_COLOUR_MAX_COMPONENTS = 13 };

struct ZPColour {
  uint8_t kind;
  int32_t useMark;               // 0 fresh; -3 the visual paints with it, -1 it does not
  uint8_t count;                 // meaningful components
  float components[ZP_COLOUR_MAX_COMPONENTS];
  ZPColour* base;                // alternate or base space
  ZPFunction* tintTransform;     // Separation and DeviceN
  uint8_t* lookup;               // Indexed: (hival + 1) entries of base components
  uint16_t lookupCount;
  uint8_t patternMarker;         // 12 pattern selected, 13 shading fill
  ZPDict* resources;
  ZPName* spaceName;
  ZPName* patternName;
  ZPDict* patternDict;
  ZPObj* spaceOperand;
  const char* colorantName;
  ZPStream* patternStream;
  ZPMatrix patternMatrix;
};
