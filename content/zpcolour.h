// The colour record of the page content layer. Colour records are plain values copied whole; what the
// pointers reach (base spaces, lookup tables, functions) lives in a document's pool and is shared by
// every copy.
#pragma once
#include <cstdint>
#include "runtime/zpmatrix.h"

struct DVKChain;
struct ZPArray;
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

// Components of one colour: DeviceN spaces have up to 32 colorants.
enum { ZP_COLOUR_MAX_COMPONENTS = 32 };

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
  ZPStream* profileStream;       // ICCBased: the stream of its embedded profile
};

struct ZPPage;
struct ZPParseContext;

const char* zpColourSpaceKindName(int kind);
// "Gray", "RGB", "CMYK", "CalGray", ... ("Bad" for CalCMYK, Shade and unknown kinds).
const char* zpColourSpaceShortName(int kind);
// The interned name of the long name (NULL for unknown kinds).
ZPName* zpColourSpaceKindToName(int kind);
// The kind a colour-space name parses to (0 for any other name); count gets its components.
uint8_t zpColourSpaceKindFromName(const char* name, uint8_t* count);
// Black DeviceGray.
void zpColourSetBlack(ZPColour* colour);
void zpColourSetGray(ZPColour* colour, float gray);
// A DeviceGray colour of that value with an identity pattern matrix, as drawing tools make them.
ZPColour zpColourMakeGray(float gray);
void zpColourSetRGB(ZPColour* colour, float r, float g, float b);
void zpColourSetCMYK(ZPColour* colour, float c, float m, float y, float k);
// A zeroed record in the document pool carrying over the lookup count; NULL with DVK_ERR_NO_MEMORY.
ZPColour* zpColourAllocBase(DVKChain* pool, const ZPColour* colour);

// Fills kind, count and links of a colour from a colour-space operand (a name, a named ColorSpace
// resource of the page, or an array). 0 or an error code.
int zpColourSpaceFromObj(ZPPage* page, const ZPObj* operand, ZPColour* colour);
int zpColourSpaceFromArray(ZPPage* page, ZPColour* colour, ZPArray* array);
// Lab operands to the stored form (L/100, (a+128)/255, (b+128)/255).
void zpColourNormaliseLab(uint8_t kind, float* components);

// A device colour (kind 1 to 5) for any colour; paint (when given) gets 1, or 0 for the colorant
// None. Never fails (falls back to black DeviceGray); returns 0, or non-zero when an alternate or
// indexed colour could not be computed. An ICCBased colour whose profile can be used is converted
// through it (sRGB, or grey for grey profiles), as for an RGB device.
int zpColourResolve(ZPPage* page, ZPColour* out, const ZPColour* colour, int* paint);
// The same for a device of the family outputKind (a device kind): on a CMYK device, the colours of
// a CMYK profile keep their own components (its alternate) rather than going through sRGB.
int zpColourResolveFor(ZPPage* page, ZPColour* out, const ZPColour* colour, int* paint, uint8_t outputKind);
// Evaluates a Separation, DeviceN or ICCBased colour into its base's components (out has room for
// ZP_COLOUR_MAX_COMPONENTS). 0 or 52 "Unable to load sub colour".
int zpColourEvalBase(ZPParseContext* context, const ZPColour* colour, float* out);
int zpColourLoadLookup(ZPPage* page, ZPColour* colour);
ZPColour* zpColourGetIndexedBase(ZPPage* page, ZPColour* colour);
ZPColour* zpColourFindDeviceBase(ZPColour* colour);
// Converts a loaded lookup table of a non-device base down its base chain (once). 0 or 4.
int zpColourConvertLookup(ZPPage* page, ZPColour* base);

// 0 when equal, 1 otherwise.
int zpColourCompare(const ZPColour* a, const ZPColour* b);
// The same comparison of two colours that both paint (their use marks are not looked at).
int zpColourValuesDiffer(const ZPColour* a, const ZPColour* b);
void zpColourToGray(ZPColour* out, const ZPColour* colour);
void zpColourToRGB(ZPColour* out, const ZPColour* colour);
void zpColourToCMYK(ZPColour* out, const ZPColour* colour);
// Lab in the stored form to RGB 0..1.
void zpColourLabToRGB(const float* lab, float* rgb);
void zpColourGetRGB(ZPPage* page, float* out, const ZPColour* colour);
uint32_t zpColourGetRGBValue(ZPPage* page, const ZPColour* colour);
void zpColourSetRGBValue(ZPColour* colour, uint32_t value);
int zpColourIsSpecialSpace(const ZPColour* colour);
// A DeviceRGB colour moved 80 percent of the way to white; other kinds are left alone.
void zpColourFade(ZPColour* colour);
// Whether a colour reads as black (see the definition for the CMYK kinds).
int zpColourIsNearBlack(const ZPColour* colour);

// ---- Colour operators ------------------------------------------------------------------------
// Set the colour from the operands: g/G (one number), rg/RG (three), k/K (four) build a cleared
// record of their device space; cs/CS clear the colour and set its space from a name (a device
// name or a ColorSpace resource); sc/SC read the space's components; scn/SCN also select a pattern
// of a Pattern space. 0 or an error code; a failed cs leaves the colour cleared.
int zpColourSetGrayFromStack(ZPParseContext* context, ZPColour* colour);
int zpColourSetRGBFromStack(ZPParseContext* context, ZPColour* colour);
int zpColourSetCMYKFromStack(ZPParseContext* context, ZPColour* colour);
int zpColourSetSpaceFromStack(ZPParseContext* context, ZPColour* colour);
int zpColourSetComponentsFromStack(ZPParseContext* context, ZPColour* colour);
int zpColourSetPatternFromStack(ZPParseContext* context, ZPColour* colour);

// The handlers of the colour operators, on the fill or stroke colour of the target page's current
// graphics state; without a target page each fails with DVK_ERR_SYNTAX and its own name.
struct ZPObj;
int zpfSetGrayFill(ZPParseContext* context, ZPObj* op);             // g
int zpfSetGrayStroke(ZPParseContext* context, ZPObj* op);           // G
int zpfSetRGBColourFill(ZPParseContext* context, ZPObj* op);        // rg
int zpfSetRGBColourStroke(ZPParseContext* context, ZPObj* op);      // RG
int zpfSetCMYKColourFill(ZPParseContext* context, ZPObj* op);       // k
int zpfSetCMYKColourStroke(ZPParseContext* context, ZPObj* op);     // K
int zpfSetFillColourspace(ZPParseContext* context, ZPObj* op);      // cs
int zpfSetStrokeColourspace(ZPParseContext* context, ZPObj* op);    // CS
int zpfSetColourFill(ZPParseContext* context, ZPObj* op);           // sc
int zpfSetColourStroke(ZPParseContext* context, ZPObj* op);         // SC
int zpfSetColourFillPattern(ZPParseContext* context, ZPObj* op);    // scn
int zpfSetColourStrokePattern(ZPParseContext* context, ZPObj* op);  // SCN
