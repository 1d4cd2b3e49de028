/*
 * Builds chains of colour records from PDF colour space operands and reduces colours to device
 * values. Parsing recurses from operand to array to operand and hangs each underlying space on the
 * base pointer, with base records taken from the document's pool. Resolving walks that chain down:
 * tint transforms and Indexed tables write their results into a lower record's components until a
 * device or Lab record is reached. Indexed tables are read only when first needed, from the
 * operand kept while parsing. Base records are shared, so their components hold whatever was
 * resolved through them last.
 */
#include "content/zpcolour.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "content/zpfunction.h"
#include "content/zpiccprofile.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpfuncs.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/gstr.h"

namespace {

constexpr int kSubColourError = 52;
// Colour spaces nested in colour spaces (Indexed over ICCBased over ...), the outermost counted.
constexpr int kMaxSpaceDepth = 8;
// Counted per thread, so parses running on different threads do not use up each other's depth.
thread_local int tSpaceDepth = 0;

struct KindName {
  const char* name;
  uint8_t kind;
  uint8_t count;
};
// A count of 0 marks families whose component count comes from the array itself: N of the profile
// stream for ICCBased, the number of colorants for DeviceN. Short forms such as "G" share the kind
// of the long name, which is why spaceFromObj also looks at the text before treating a name as
// reserved.
constexpr KindName kKindNames[] = {
    {"DeviceGray", ZP_CS_DEVICE_GRAY, 1}, {"G", ZP_CS_DEVICE_GRAY, 1},     {"DeviceRGB", ZP_CS_DEVICE_RGB, 3},
    {"RGB", ZP_CS_DEVICE_RGB, 3},         {"DeviceCMYK", ZP_CS_DEVICE_CMYK, 4}, {"CMYK", ZP_CS_DEVICE_CMYK, 4},
    {"CalGray", ZP_CS_CAL_GRAY, 1},       {"CalRGB", ZP_CS_CAL_RGB, 3},    {"Lab", ZP_CS_LAB, 3},
    {"ICCBased", ZP_CS_ICC_BASED, 0},     {"Separation", ZP_CS_SEPARATION, 1}, {"DeviceN", ZP_CS_DEVICE_N, 0},
    {"Indexed", ZP_CS_INDEXED, 1},        {"I", ZP_CS_INDEXED, 1},         {"Pattern", ZP_CS_PATTERN, 1},
};

// A range test, so it depends on the order of the ZP_CS values: the device and Cal kinds must stay
// contiguous, with Lab after them.
bool isDeviceKind(uint8_t kind) { return kind >= ZP_CS_DEVICE_GRAY && kind <= ZP_CS_CAL_CMYK; }

// NULL without a page or document. zpColourAllocBase reports that as an error, while spaceFromObj
// just does not keep the operand.
DVKChain* docPool(ZPPage* page) { return page && page->doc ? zpDocFile(page->doc)->pool : nullptr; }

int failWith(int code, const char* message) {
  DVKERR(code, "%s", message);
  return code;
}

float clamp01(float x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

// DeviceCMYK on an RGB device as readers show it: the colour of each of the sixteen combinations of
// full inks on coated paper (indexed C M Y K from the high bit), mixed multilinearly by the ink
// amounts. 1 - min(1, c + k) shows full black as (0, 0, 0) and cyan as (0, 255, 255), far from
// the press colours readers draw, and loses every picture's depth.
constexpr uint8_t kInkCombinations[16][3] = {
    {255, 255, 255}, {35, 31, 32}, {255, 242, 0}, {28, 26, 0},  {236, 0, 140}, {36, 0, 0},   {237, 28, 36}, {34, 0, 0},
    {0, 173, 239},   {0, 15, 36},  {0, 166, 80},  {0, 19, 0},   {46, 49, 146},  {0, 0, 2},    {54, 54, 57},  {0, 0, 0},
};

// Ink amounts are 0 to 1 and so are the results. With K at 0.5 and no other ink, the first pass
// mixes entries 0 and 1 to (145, 143, 143.5); the later passes have t = 0 and leave that as the
// answer.
void cmykToRGB(const float* cmyk, float* rgb) {
  float level[16][3];
  for (int i = 0; i < 16; i++)
    for (int c = 0; c < 3; c++) level[i][c] = kInkCombinations[i][c];
  // Interpolated over K, then Y, M and C: each pass halves the corners still in play.
  for (int ink = 3, count = 8; ink >= 0; ink--, count /= 2) {
    float t = cmyk[ink] > 0 ? std::min(1.0f, cmyk[ink]) : 0;  // NaN counts as no ink
    // Done in place: entry i is written from entries 2i and 2i + 1, which are never below i, so
    // ascending order reads each corner before it is overwritten. K goes first because it is the
    // lowest bit of the index.
    for (int i = 0; i < count; i++)
      for (int c = 0; c < 3; c++) level[i][c] = level[2 * i][c] + (level[2 * i + 1][c] - level[2 * i][c]) * t;
  }
  for (int c = 0; c < 3; c++) rgb[c] = level[0][c] / 255.0f;
}

// Full grey replacement: K takes the part common to the three inks. For (0.2, 0.4, 0.6) the
// complements are 0.8, 0.6 and 0.4, so K is 0.4 and C, M, Y are 0.4, 0.2 and 0. Black gives K
// alone.
void rgbToCMYK(const float* rgb, float* cmyk) {
  float k = std::min({1 - rgb[0], 1 - rgb[1], 1 - rgb[2]});
  cmyk[3] = k;
  for (int i = 0; i < 3; i++) cmyk[i] = k >= 1 ? 0 : clamp01(1 - rgb[i] - k);
}

// ---- Tint transforms ----------------------------------------------------------------------------

// Outputs of the tint transform for the colour's components, every component an input in its own
// order; 0 or 52.
int evalTint(ZPParseContext* context, const ZPColour* colour, float* out, int nOut) {
  const ZPFunction* f = colour->tintTransform;
  if (!f) return kSubColourError;
  float values[ZP_FUNCTION_MAX_IO] = {};
  int rc = zpFunctionEval(context, f, colour->components, values, colour->count, nOut);
  if (rc) {
    // The function's own error is dropped here; zpColourEvalBase records its message about the sub
    // colour instead, and lookup conversion and resolving clear that one too and carry on.
    dvkErrorClear();
    return kSubColourError;
  }
  // Outputs the function does not supply become 0: a function with three outputs over a
  // four-component base leaves the fourth at 0. An identity function counts as supplying as many
  // as were asked for.
  int written = f->type == ZP_FUNCTION_IDENTITY ? nOut : zpFunctionOutputCount(f);
  for (int j = 0; j < nOut; j++) out[j] = j < written ? values[j] : 0;
  return 0;
}

// Lab (stored form) to sRGB through XYZ under D50, the white point of PDF Lab spaces by default.
void labToRGB(const float* lab, float* rgb) {
  // Undoes the stored form, in which all three components run from 0 to 1: L was divided by 100, a
  // and b shifted by 128 and divided by 255. A stored (1, 128/255, 128/255) is L 100 with a and b
  // 0, and comes out as white.
  double L = lab[0] * 100.0, a = lab[1] * 255.0 - 128.0, b = lab[2] * 255.0 - 128.0;
  double fy = (L + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
  // Inverse of the CIE Lab curve: a cube above 6/29 and a straight line below it, which meet at
  // that point, so dark colours do not jump.
  auto g = [](double t) { return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29); };
  double X = 0.9642 * g(fx), Y = g(fy), Z = 0.8249 * g(fz);
  // D50 XYZ to linear sRGB (Bradford-adapted matrix).
  double r = 3.1338561 * X - 1.6168667 * Y - 0.4906146 * Z;
  double gr = -0.9787684 * X + 1.9161415 * Y + 0.0334540 * Z;
  double bl = 0.0719453 * X - 0.2289914 * Y + 1.4052427 * Z;
  // The sRGB transfer curve, then a clamp to 0 to 1, because many Lab colours lie outside the sRGB
  // gamut and give negative or too large channels.
  auto gamma = [](double c) {
    c = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return static_cast<float>(c < 0 ? 0 : (c > 1 ? 1 : c));
  };
  rgb[0] = gamma(r);
  rgb[1] = gamma(gr);
  rgb[2] = gamma(bl);
}

void setBlack(ZPColour* out) { zpColourSetBlack(out); }

bool isCMYKKind(uint8_t kind) { return kind == ZP_CS_DEVICE_CMYK || kind == ZP_CS_CAL_CMYK; }

// The embedded profile of an ICCBased colour, when it can be used.
ZPIccProfile* profileOf(const ZPColour* c) {
  return c && c->kind == ZP_CS_ICC_BASED && c->profileStream ? zpIccProfileOf(c->profileStream, c->count) : nullptr;
}

// An ICCBased colour through its embedded profile into out: sRGB, or grey for a grey profile. False
// when there is no usable profile, or when a CMYK device takes a CMYK profile's own components.
bool iccToDevice(const ZPColour* c, uint8_t outputKind, ZPColour* out) {
  ZPIccProfile* profile = profileOf(c);
  // Returning false for a CMYK profile on a CMYK device makes zpColourResolveFor copy the
  // components unchanged into the base record, so the inks are not sent through RGB and separated
  // again.
  if (!profile || (zpIccProfileSpace(profile) == ZP_ICC_CMYK && isCMYKKind(outputKind))) return false;
  float v[3] = {};
  zpIccProfileConvert(profile, c->components, v);
  if (zpIccProfileOutputCount(profile) == 1) zpColourSetGray(out, v[0]);
  else zpColourSetRGB(out, v[0], v[1], v[2]);
  return true;
}

}  // namespace

// ---- Names and records --------------------------------------------------------------------------

const char* zpColourSpaceKindName(int kind) {
  // Indexed by the ZP_CS value, as is kShort below; a new kind needs an entry in both tables at
  // its own position, and a higher last value in both range checks.
  static constexpr const char* kNames[] = {"Bad Space", "DeviceGray", "DeviceRGB", "DeviceCMYK", "CalGray",
                                           "CalRGB",    "CalCMYK",    "Lab",       "ICCBased",   "Separation",
                                           "DeviceN",   "Indexed",    "Pattern",   "Shade"};
  return kind >= 0 && kind <= 13 ? kNames[kind] : "UNKNOWN";
}

const char* zpColourSpaceShortName(int kind) {
  static constexpr const char* kShort[] = {"Bad",     "Gray", "RGB",      "CMYK",       "CalGray", "CalRGB", "Bad",
                                           "Lab",     "ICCBased", "Separation", "DeviceN", "Indexed", "Pattern", "Bad"};
  return kind >= 0 && kind <= 13 ? kShort[kind] : "Bad";
}

ZPName* zpColourSpaceKindToName(int kind) {
  if (kind < 0 || kind > 13) return nullptr;
  return zpNameIntern(zpColourSpaceKindName(kind));
}

// The match is exact and case sensitive. On a miss, count is 0 and the result ZP_CS_BAD;
// spaceFromObj then still tries the name as a page resource, while zpColourSpaceFromArray reports
// an error.
uint8_t zpColourSpaceKindFromName(const char* name, uint8_t* count) {
  if (count) *count = 0;
  if (!name) return ZP_CS_BAD;
  for (const KindName& k : kKindNames) {
    if (!strcmp(k.name, name)) {
      if (count) *count = k.count;
      return k.kind;
    }
  }
  return ZP_CS_BAD;
}

void zpColourSetBlack(ZPColour* colour) { zpColourSetGray(colour, 0); }

// Clears the whole record, not just the colour values: base, lookup, tint transform, profile
// stream and pattern matrix all become zero. The RGB and CMYK setters do the same, so anything a
// caller wants to keep must be saved first.
void zpColourSetGray(ZPColour* colour, float gray) {
  if (!colour) return;
  memset(colour, 0, sizeof(*colour));
  colour->kind = ZP_CS_DEVICE_GRAY;
  colour->count = 1;
  colour->components[0] = gray;
}

ZPColour zpColourMakeGray(float gray) {
  ZPColour colour;
  zpColourSetGray(&colour, gray);
  // zpColourSetGray has just zeroed the matrix, so the identity has to be set after it.
  zpMatrixSetIdentity(&colour.patternMatrix);
  return colour;
}

void zpColourSetRGB(ZPColour* colour, float r, float g, float b) {
  if (!colour) return;
  memset(colour, 0, sizeof(*colour));
  colour->kind = ZP_CS_DEVICE_RGB;
  colour->count = 3;
  colour->components[0] = r;
  colour->components[1] = g;
  colour->components[2] = b;
}

void zpColourSetCMYK(ZPColour* colour, float c, float m, float y, float k) {
  if (!colour) return;
  memset(colour, 0, sizeof(*colour));
  colour->kind = ZP_CS_DEVICE_CMYK;
  colour->count = 4;
  colour->components[0] = c;
  colour->components[1] = m;
  colour->components[2] = y;
  colour->components[3] = k;
}

// The record belongs to the document's pool and is not freed on its own. It starts zeroed except
// for the entry count, which is handed down so that spaces nested under an Indexed one start with
// the same count.
ZPColour* zpColourAllocBase(DVKChain* pool, const ZPColour* colour) {
  if (!pool) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", zpGStrTr("No document for a colour space"));
    return nullptr;
  }
  auto* base = static_cast<ZPColour*>(dvkChainAlloc(pool, sizeof(ZPColour)));
  if (!base) return nullptr;
  memset(base, 0, sizeof(*base));
  if (colour) base->lookupCount = colour->lookupCount;
  return base;
}

// ---- Colour spaces from operands ----------------------------------------------------------------

namespace {
// Declared ahead because parsing is recursive: this function calls zpColourSpaceFromArray, which
// calls zpColourSpaceFromObj for the underlying space.
int spaceFromObj(ZPPage* page, const ZPObj* operand, ZPColour* colour);
}  // namespace

int zpColourSpaceFromObj(ZPPage* page, const ZPObj* operand, ZPColour* colour) {
  // A space may name itself through its resource (an Indexed base naming the Indexed space).
  if (tSpaceDepth >= kMaxSpaceDepth) return failWith(DVK_ERR_LIMIT_CHECK, zpGStrTr("Colour spaces nested too deeply"));
  // The depth is raised and lowered here, around a single call, so that none of the many early
  // returns in spaceFromObj can leave the counter raised for later parses on this thread.
  tSpaceDepth++;
  int rc = spaceFromObj(page, operand, colour);
  tSpaceDepth--;
  return rc;
}

namespace {
// A name is either a reserved space, a resource of the page or a plain family name, tried in that
// order; an array goes on to zpColourSpaceFromArray. A nonzero return can come after kind and
// count were already changed, so the colour should not be used then.
int spaceFromObj(ZPPage* page, const ZPObj* operand, ZPColour* colour) {
  if (!colour) return DVK_ERR_INVALID_ARG;
  if (!operand) return failWith(DVK_ERR_NO_SUCH_OBJECT, zpGStrTr("Bad colourspace"));
  // A colour record may be reused for another space. These pointers are cleared first so that a
  // table, resource dictionary or profile of the earlier space is not taken for the new one's.
  colour->lookup = nullptr;
  colour->resources = nullptr;
  colour->profileStream = nullptr;
  const ZPObj* value = operand;
  if (value->kind == ZPOBJ_REF && page && page->doc) value = zpDocGetObj(page->doc, value->payload.ref);
  if (!value) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  if (value->kind == ZPOBJ_NAME) {
    const char* text = zpNameGetStr(value->payload.name);
    uint8_t count = 0;
    uint8_t kind = zpColourSpaceKindFromName(text, &count);
    // Only the device families and Pattern are reserved: an abbreviation ("RGB") or another family
    // name can be the name of a resource, which then comes first.
    bool reserved = kind == ZP_CS_PATTERN || (kind >= ZP_CS_DEVICE_GRAY && kind <= ZP_CS_DEVICE_CMYK &&
                                              strncmp(text, "Device", 6) == 0);
    if (reserved) {
      colour->kind = kind;
      colour->count = count;
      return 0;
    }
    ZPDict* where = nullptr;
    ZPObj* resource = zpPageFindResourceIn(page, "ColorSpace", text, &where);
    if (!resource && kind != ZP_CS_BAD) {
      // The failed resource search may have recorded an error, but a bare family name such as
      // "RGB" or "CalRGB" is still accepted, so the error must not outlive this success.
      dvkErrorClear();
      colour->kind = kind;
      colour->count = count;
      return 0;
    }
    if (!resource) {
      DVKERR(DVK_ERR_DOES_NOT_EXIST, "Unable to locate resource for colour space");
      return DVK_ERR_DOES_NOT_EXIST;
    }
    colour->resources = where;
    if (resource->kind == ZPOBJ_NAME) {
      // A resource that is itself a name must be a family name; it is not looked up as a resource
      // again, so two resources naming each other cannot loop.
      kind = zpColourSpaceKindFromName(zpNameGetStr(resource->payload.name), &count);
      if (kind == ZP_CS_BAD) {
        DVKERR(DVK_ERR_SYNTAX, zpGStrTr("Invalid CS name '%s'"), text);
        return DVK_ERR_SYNTAX;
      }
      colour->kind = kind;
      colour->count = count;
      return 0;
    }
    if (resource->kind != ZPOBJ_ARRAY) {
      DVKERR(DVK_ERR_SYNTAX, zpGStrTr("Array required for colorspace '%s'"), text);
      return DVK_ERR_SYNTAX;
    }
    value = resource;
  }
  if (value->kind != ZPOBJ_ARRAY) return 0;
  // The operand is kept in the document so that copies of the colour can reach it later.
  if (DVKChain* pool = docPool(page)) {
    // Only the small object record is copied; the array it points to is shared. zpColourLoadLookup
    // later takes entry 3 of that array, the table of an Indexed space, so the array must not be
    // changed in between.
    auto* kept = static_cast<ZPObj*>(dvkChainMemdup(pool, value, sizeof(ZPObj)));
    if (!kept) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    colour->spaceOperand = kept;
  }
  return zpColourSpaceFromArray(page, colour, value->payload.array);
}
}  // namespace

// Entry 0 names the family, and each family reads its own later entries: ICCBased a stream at 1,
// Separation and DeviceN names, underlying space and function at 1 to 3, Indexed its base and
// highest index at 1 and 2, Pattern an optional underlying space at 1.
int zpColourSpaceFromArray(ZPPage* page, ZPColour* colour, ZPArray* array) {
  if (!colour || !array) return DVK_ERR_INVALID_ARG;
  ZPObj* first = zpArrayGet(array, 0);
  if (!first || first->kind != ZPOBJ_NAME) return failWith(DVK_ERR_SYNTAX, zpGStrTr("Name required for colorspace array"));
  uint8_t count = 0;
  uint8_t kind = zpColourSpaceKindFromName(zpNameGetStr(first->payload.name), &count);
  if (kind == ZP_CS_BAD) return failWith(DVK_ERR_SYNTAX, zpGStrTr("Bad colorspace name"));
  colour->kind = kind;
  colour->count = count;
  int32_t n = zpArrayGetCount(array);
  switch (kind) {
    case ZP_CS_ICC_BASED: {
      ZPObj* item = zpArrayGet(array, 1);
      if (!item || item->kind != ZPOBJ_STREAM) return failWith(DVK_ERR_SYNTAX, zpGStrTr("Stream required for ICCBased colourspace"));
      ZPDict* dict = zpStreamGetDict(item->payload.stream);
      ZPObj* nValue = zpDictGet(dict, "N", ZPOBJ_INT);
      if (!nValue) return dvkErrorCodeOr(DVK_ERR_MISSING_KEY);
      // Checked before the narrowing cast to uint8_t, and because later loops and fixed arrays are
      // sized by ZP_COLOUR_MAX_COMPONENTS.
      if (nValue->payload.i < 1 || nValue->payload.i > ZP_COLOUR_MAX_COMPONENTS)
        return failWith(DVK_ERR_SYNTAX, zpGStrTr("ICCBased colourspace has a bad /N"));
      int32_t components = static_cast<int32_t>(nValue->payload.i);
      colour->count = static_cast<uint8_t>(components);
      ZPColour* base = zpColourAllocBase(docPool(page), colour);
      if (!base) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      // An Alternate that does not parse, or whose components do not match N, gives way to the
      // device space of N components, as the profile itself would.
      ZPDictEntry* alternate = zpDictFind(dict, zpNameFind("Alternate"));
      // Parsed straight into base, so a failed or mismatched alternate can leave it half filled;
      // that is why the record is wiped and its entry count restored before the device space is
      // put in.
      bool useAlternate = alternate && zpColourSpaceFromObj(page, &alternate->value, base) == 0 && base->count == components;
      if (!useAlternate) {
        if (alternate) dvkErrorClear();
        memset(base, 0, sizeof(*base));
        base->lookupCount = colour->lookupCount;
        base->kind = components == 3 ? ZP_CS_DEVICE_RGB : (components == 4 ? ZP_CS_DEVICE_CMYK : ZP_CS_DEVICE_GRAY);
        base->count = static_cast<uint8_t>(components);
      }
      colour->base = base;
      // The profile itself is read when a colour of the space is first drawn.
      colour->profileStream = item->payload.stream;
      return 0;
    }
    case ZP_CS_SEPARATION:
    case ZP_CS_DEVICE_N: {
      ZPObj* names = zpArrayGet(array, 1);
      bool none = false;
      if (names && names->kind == ZPOBJ_NAME) {
        colour->count = 1;
        colour->colorantName = zpNameGetStr(names->payload.name);
        none = !strcmp(colour->colorantName, "None");
      } else if (names && names->kind == ZPOBJ_ARRAY) {
        int32_t colorants = zpArrayGetCount(names->payload.array);
        if (colorants < 1 || colorants > ZP_COLOUR_MAX_COMPONENTS)
          return failWith(DVK_ERR_LIMIT_CHECK, zpGStrTr("Bad number of colorants in DeviceN colourspace"));
        colour->count = static_cast<uint8_t>(colorants);
      } else {
        return failWith(DVK_ERR_TYPE_CHECK, zpGStrTr("Bad entry in Sep/DevN colourspace"));
      }
      ZPColour* base = zpColourAllocBase(docPool(page), colour);
      if (!base) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      colour->base = base;
      // The colorant None leaves no marks, so its array is accepted without an underlying space or
      // function: this return comes before the check for four entries, and the base is a plain RGB
      // record.
      if (none) {
        base->kind = ZP_CS_DEVICE_RGB;
        base->count = 3;
        return 0;
      }
      if (n < 4) return failWith(DVK_ERR_SYNTAX, zpGStrTr("separation colour's array is invalid"));
      int rc = zpColourSpaceFromObj(page, zpArrayGet(array, 2), base);
      if (rc) return rc;
      ZPObj* f = zpArrayGet(array, 3);
      ZPParseContext* context = page && page->doc ? zpDocFile(page->doc)->parseContext : nullptr;
      // Any name here is taken as the identity function without comparing its text. Streams and
      // dictionaries go through the function loader, and a null result is an error, so a
      // Separation or DeviceN space parsed with success has its transform unless its colorant is
      // None.
      if (f && f->kind == ZPOBJ_NAME) colour->tintTransform = zpFunctionCreateIdentity(page ? page->doc : nullptr);
      else if (f && f->kind == ZPOBJ_STREAM) colour->tintTransform = zpFunctionLoad(context, f->payload.stream, nullptr);
      else if (f && f->kind == ZPOBJ_DICT) colour->tintTransform = zpFunctionLoad(context, nullptr, f->payload.dict);
      else return failWith(DVK_ERR_SYNTAX, zpGStrTr("separation colour's array is invalid"));
      if (!colour->tintTransform) return dvkErrorCodeOr(DVK_ERR_SYNTAX);
      return 0;
    }
    case ZP_CS_INDEXED: {
      ZPObj* hival = zpArrayGet(array, 2);
      if (!hival || hival->kind != ZPOBJ_INT) return failWith(DVK_ERR_TYPE_CHECK, zpGStrTr("Integer required for /Indexed hival"));
      if (hival->payload.i < 0) return failWith(DVK_ERR_OUT_OF_RANGE, zpGStrTr("Indexed colourspace hival is negative"));
      // At most 256 entries; the table read later may hold fewer (zpColourLoadLookup).
      colour->lookupCount = static_cast<uint16_t>(std::min<int64_t>(hival->payload.i, 255) + 1);
      ZPColour* base = zpColourAllocBase(docPool(page), colour);
      if (!base) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      colour->base = base;
      return zpColourSpaceFromObj(page, zpArrayGet(array, 1), base);
    }
    case ZP_CS_PATTERN: {
      ZPColour* base = zpColourAllocBase(docPool(page), colour);
      if (!base) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      colour->base = base;
      // A pattern space without an underlying space still gets a base, a one-component grey, so
      // code that follows base finds a record there.
      if (n < 2) {
        base->kind = ZP_CS_DEVICE_GRAY;
        base->count = 1;
        return 0;
      }
      colour->count = 1;
      return zpColourSpaceFromObj(page, zpArrayGet(array, 1), base);
    }
    // For the remaining families the kind and count set above are the whole result; further array
    // entries are not read.
    default: return 0;
  }
}

// Changes the values in place to the form labToRGB expects, so it must run exactly once on raw
// values: L 50, a 0, b 0 become 0.5, 0.502, 0.502. Other kinds are left alone, so callers need not
// test first.
void zpColourNormaliseLab(uint8_t kind, float* components) {
  if (kind != ZP_CS_LAB || !components) return;
  components[0] /= 100.0f;
  components[1] = (components[1] + 128.0f) / 255.0f;
  components[2] = (components[2] + 128.0f) / 255.0f;
}

// ---- Evaluation and resolution ------------------------------------------------------------------

int zpColourEvalBase(ZPParseContext* context, const ZPColour* colour, float* out) {
  if (!colour || !out) return 0;
  int depth = 0;
  for (const ZPColour* c = colour; c && depth < kMaxSpaceDepth; c = c->base, depth++) {
    if (c->kind == ZP_CS_SEPARATION || c->kind == ZP_CS_DEVICE_N) {
      ZPColour* base = c->base;
      if (!base || c->count > ZP_COLOUR_MAX_COMPONENTS) return failWith(kSubColourError, zpGStrTr("Unable to load sub colour"));
      int nOut = std::clamp<int>(base->count, 1, ZP_COLOUR_MAX_COMPONENTS);
      if (c->colorantName && !strcmp(c->colorantName, "None")) {
        for (int j = 0; j < 3; j++) out[j] = 1;
      }
      if (!c->tintTransform) {
        for (int j = 0; j < nOut; j++) out[j] = base->components[j];
      } else if (evalTint(context, c, out, nOut) != 0) {
        return failWith(kSubColourError, zpGStrTr("Unable to load sub colour"));
      }
      // An ICCBased base is looked through to its alternate, because outputs meant for Lab arrive
      // as raw L, a, b in that case too.
      const ZPColour* labBase = base->kind == ZP_CS_ICC_BASED ? base->base : base;
      if (labBase && labBase->kind == ZP_CS_LAB) {
        // Function outputs are L, a, b values.
        zpColourNormaliseLab(ZP_CS_LAB, out);
      }
      return 0;
    }
    if (c->kind == ZP_CS_ICC_BASED) {
      if (!c->base) return failWith(kSubColourError, zpGStrTr("Unable to load sub colour"));
      // Over Lab the result is already RGB rather than Lab, which zpColourConvertLookup relies on
      // when it relabels the record below.
      if (c->base->kind == ZP_CS_LAB) labToRGB(c->components, out);
      else for (int i = 0; i < c->count && i < ZP_COLOUR_MAX_COMPONENTS; i++) out[i] = c->components[i];
      return 0;
    }
  }
  return 0;
}

// Reads the table of an Indexed space into the pool and attaches it to the base record, not to the
// Indexed one. The pointer is set only once the data has been read, so after a failed read the
// next call tries again.
int zpColourLoadLookup(ZPPage* page, ZPColour* colour) {
  if (!page || !page->doc) return failWith(DVK_ERR_TYPE_CHECK, zpGStrTr("Unable to load indexed colour space\n"));
  if (!colour || colour->kind != ZP_CS_INDEXED || !colour->base) return failWith(DVK_ERR_TYPE_CHECK, zpGStrTr("Bad colour lookup table"));
  ZPColour* base = colour->base;
  if (base->lookup) return 0;
  if (!colour->spaceOperand || colour->spaceOperand->kind != ZPOBJ_ARRAY)
    return failWith(DVK_ERR_TYPE_CHECK, zpGStrTr("Bad colour lookup table"));
  int perEntry = base->count ? base->count : 1;
  int64_t size = static_cast<int64_t>(colour->lookupCount) * perEntry;
  auto* table = static_cast<uint8_t*>(dvkChainAlloc(zpDocFile(page->doc)->pool, size));
  if (!table) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  memset(table, 0, size);
  ZPObj* item = zpArrayGet(colour->spaceOperand->payload.array, 3);
  int64_t got = 0;
  if (item && item->kind == ZPOBJ_STRING) {
    size_t length = 0;
    char* bytes = zpObjGetString(item, &length);
    got = static_cast<int64_t>(std::min<size_t>(length, size));
    if (got > 0) memcpy(table, bytes, got);
  } else if (item && item->kind == ZPOBJ_STREAM) {
    ZPStream* stream = item->payload.stream;
    if (zpStreamReset(stream) != 0) return dvkErrorCodeOr(DVK_ERR_READ_FAILED);
    while (got < size) {
      int64_t n = zpStreamRead(stream, table + got, size - got);
      if (n <= 0) break;
      got += n;
    }
    zpStreamReleaseFeeds(stream);
    if (got < size) dvkTrace(__FILE__, __LINE__, "Small clut - wanted %d, got %d\n", static_cast<int>(size), static_cast<int>(got));
  } else {
    return failWith(DVK_ERR_TYPE_CHECK, zpGStrTr("Bad colour lookup table"));
  }
  // Indexes reach only the entries the table really holds.
  int64_t entries = got / perEntry;
  if (entries < 1) return failWith(DVK_ERR_TYPE_CHECK, zpGStrTr("Bad colour lookup table"));
  base->lookup = table;
  base->lookupCount = static_cast<uint16_t>(std::min<int64_t>(entries, colour->lookupCount));
  if (base->kind == ZP_CS_LAB) {
    // Lab tables become RGB tables once.
    for (int64_t i = 0; i + 2 < size; i += 3) {
      // Table bytes divided by 255 are already in the stored Lab form: byte 255 is L 100, and byte
      // 128 is 0 for a or b.
      float lab[3] = {table[i] / 255.0f, table[i + 1] / 255.0f, table[i + 2] / 255.0f};
      float rgb[3];
      labToRGB(lab, rgb);
      for (int j = 0; j < 3; j++) table[i + j] = static_cast<uint8_t>(rgb[j] * 255.0f);
    }
    // The relabelling must go with the rewritten bytes, or resolving would treat RGB values as Lab
    // and convert them a second time.
    base->kind = ZP_CS_DEVICE_RGB;
    return 0;
  }
  return zpColourConvertLookup(page, base);
}

// Gives each record down to the first device or Lab space its own table, each computed from the
// one above. For 256 entries of a Separation over DeviceCMYK, 256 bytes become a second table of
// 1024 bytes, and drawing then needs a single table read instead of a function call.
int zpColourConvertLookup(ZPPage* page, ZPColour* base) {
  if (!page || !page->doc || !base || !base->lookup) return 0;
  // Tables over a non-device base are converted down the chain once.
  for (ZPColour* from = base; from && !isDeviceKind(from->kind) && from->kind != ZP_CS_LAB; from = from->base) {
    ZPColour* to = from->base;
    if (!to) break;
    // Already converted by an earlier call; the walk moves on and uses that table as the next
    // input.
    if (to->lookup) continue;
    int inCount = from->count ? from->count : 1;
    int outCount = to->count ? to->count : 1;
    int count = base->lookupCount;
    ZPIccProfile* profile = profileOf(from);
    if (profile) outCount = zpIccProfileOutputCount(profile);
    auto* next = static_cast<uint8_t*>(dvkChainAlloc(zpDocFile(page->doc)->pool, static_cast<size_t>(count) * outCount));
    if (!next) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (profile) {
      // The table goes through the embedded profile in one run; its entries are sRGB (or grey) from
      // then on, whatever the alternate was.
      zpIccProfileConvertRow(profile, from->lookup, next, static_cast<size_t>(count));
      to->lookup = next;
      to->lookupCount = static_cast<uint16_t>(count);
      to->kind = outCount == 1 ? ZP_CS_DEVICE_GRAY : ZP_CS_DEVICE_RGB;
      to->count = static_cast<uint8_t>(outCount);
      break;
    }
    // Works on a copy so that the components of the shared record stay as they are. The copy still
    // points to the same base and function.
    ZPColour entry = *from;
    for (int e = 0; e < count; e++) {
      for (int i = 0; i < inCount && i < ZP_COLOUR_MAX_COMPONENTS; i++) entry.components[i] = from->lookup[e * inCount + i] / 255.0f;
      float out[ZP_COLOUR_MAX_COMPONENTS] = {};
      // out was zeroed for this entry, so one that cannot be evaluated is stored as zeros and the
      // rest of the table is still converted.
      if (zpColourEvalBase(zpDocFile(page->doc)->parseContext, &entry, out) != 0) dvkErrorClear();
      for (int j = 0; j < outCount; j++) next[e * outCount + j] = static_cast<uint8_t>(clamp01(out[j]) * 255.0f);
    }
    to->lookup = next;
    to->lookupCount = static_cast<uint16_t>(count);
    if (from->kind == ZP_CS_ICC_BASED && to->kind == ZP_CS_LAB) {
      // An ICC-based evaluation over Lab already gives RGB.
      to->kind = ZP_CS_DEVICE_RGB;
      to->count = 3;
    }
  }
  return 0;
}

// Returns the first device, Cal or Lab record below an Indexed colour, the one whose table gives
// final values. Getting the colour itself back means that no table is loaded or no such record
// exists; zpColourResolveFor tests for exactly that.
ZPColour* zpColourGetIndexedBase(ZPPage*, ZPColour* colour) {
  if (!colour || !colour->base || !colour->base->lookup) return colour;
  for (ZPColour* c = colour->base; c; c = c->base)
    if (c->kind >= ZP_CS_DEVICE_GRAY && c->kind <= ZP_CS_LAB) return c;
  return colour;
}

// Unlike zpColourGetIndexedBase, the search starts at the colour itself, needs no table, and gives
// NULL when nothing is found.
ZPColour* zpColourFindDeviceBase(ZPColour* colour) {
  for (ZPColour* c = colour; c; c = c->base)
    if (c->kind >= ZP_CS_DEVICE_GRAY && c->kind <= ZP_CS_LAB) return c;
  return nullptr;
}

int zpColourResolve(ZPPage* page, ZPColour* out, const ZPColour* colour, int* paint) {
  return zpColourResolveFor(page, out, colour, paint, ZP_CS_DEVICE_RGB);
}

// Returns 0 on success and 1 when black was put in for a colour that could not be evaluated; the
// underlying error is cleared. Missing or bad colours give a zeroed record and 0, and patterns
// give black and 0. outputKind matters only for ICCBased colours with a usable profile.
int zpColourResolveFor(ZPPage* page, ZPColour* out, const ZPColour* colour, int* paint, uint8_t outputKind) {
  if (paint) *paint = 1;
  if (!out) return 0;
  if (!colour || colour->kind == ZP_CS_BAD || colour->kind > ZP_CS_SHADE) {
    memset(out, 0, sizeof(*out));
    return 0;
  }
  int status = 0;
  const ZPColour* c = colour;
  // Each continue moves at least one record down the base chain. The limit makes a chain that
  // loops back on itself end in black with status 1.
  for (int depth = 0; depth < 8; depth++) {
    switch (c->kind) {
      case ZP_CS_PATTERN:
      case ZP_CS_SHADE: setBlack(out); return status;
      case ZP_CS_SEPARATION:
      case ZP_CS_DEVICE_N: {
        // out is not written on this path, so a caller that passes paint must test it before using
        // the colour. With a null paint the colour is evaluated like any other.
        if (paint && c->colorantName && !strcmp(c->colorantName, "None")) {
          *paint = 0;
          return status;
        }
        float values[ZP_COLOUR_MAX_COMPONENTS] = {};
        if (!c->base || !page || zpColourEvalBase(page->doc ? zpDocFile(page->doc)->parseContext : nullptr, c, values) != 0) {
          dvkErrorClear();
          setBlack(out);
          return 1;
        }
        // The evaluated components go into the shared base record.
        for (int i = 0; i < c->base->count && i < ZP_COLOUR_MAX_COMPONENTS; i++) c->base->components[i] = values[i];
        c = c->base;
        continue;
      }
      case ZP_CS_ICC_BASED:
        if (iccToDevice(c, outputKind, out)) return status;
        if (c->base) {
          for (int i = 0; i < c->count && i < ZP_COLOUR_MAX_COMPONENTS; i++) c->base->components[i] = c->components[i];
          c = c->base;
          continue;
        }
        *out = *c;
        out->kind = c->count == 3 ? ZP_CS_DEVICE_RGB : (c->count == 4 ? ZP_CS_DEVICE_CMYK : ZP_CS_DEVICE_GRAY);
        return status;
      case ZP_CS_LAB: {
        float rgb[3];
        labToRGB(c->components, rgb);
        zpColourSetRGB(out, rgb[0], rgb[1], rgb[2]);
        return status;
      }
      case ZP_CS_INDEXED: {
        // The table is loaded the first time the colour is resolved, which changes the shared base
        // records even though the colour arrives as const.
        auto* indexed = const_cast<ZPColour*>(c);
        if (zpColourLoadLookup(page, indexed) != 0) {
          dvkErrorClear();
          setBlack(out);
          return 1;
        }
        ZPColour* device = zpColourGetIndexedBase(page, indexed);
        if (!device || device == indexed || !device->lookup) {
          setBlack(out);
          return 1;
        }
        // The declared count and the entries really read can differ, and the smaller one sets the
        // limit. With 16 entries an index of 300 becomes 15 and a negative one 0; for an RGB
        // device entry 15 is bytes 45 to 47. Fractions are cut off, so 2.9 picks entry 2.
        int hival = std::min<int>(indexed->lookupCount, indexed->base->lookupCount) - 1;
        float index = std::max(0.0f, std::min(static_cast<float>(hival), c->components[0]));
        int k = static_cast<int>(index);
        int n = device->count ? device->count : 1;
        for (int i = 0; i < n && i < ZP_COLOUR_MAX_COMPONENTS; i++) device->components[i] = device->lookup[k * n + i] / 255.0f;
        c = device;
        continue;
      }
      default: *out = *c; return status;
    }
  }
  setBlack(out);
  return 1;
}

// ---- Comparison and conversions -----------------------------------------------------------------

int zpColourCompare(const ZPColour* a, const ZPColour* b) {
  if (a == b) return 0;
  if (!a || !b) return 1;
  // Two records both marked -1 count as equal whatever their values; otherwise the values decide.
  // Zero means equal here, as with strcmp.
  if (a->useMark == -1 && b->useMark == -1) return 0;
  return zpColourValuesDiffer(a, b);
}

int zpColourValuesDiffer(const ZPColour* a, const ZPColour* b) {
  if (a->kind != b->kind || a->count != b->count) return 1;
  // Components alone do not tell which table, pattern or shading is meant, so these kinds are
  // reported as different even when their numbers agree.
  if (a->kind == ZP_CS_INDEXED || a->kind == ZP_CS_PATTERN || a->kind == ZP_CS_SHADE) return 1;
  if (a->kind == ZP_CS_SEPARATION || a->kind == ZP_CS_DEVICE_N) {
    const char* x = a->colorantName ? a->colorantName : "";
    const char* y = b->colorantName ? b->colorantName : "";
    if ((a->colorantName == nullptr) != (b->colorantName == nullptr) || strcmp(x, y)) return 1;
  }
  // Differences under 0.0005 are ignored, so 0.5 and 0.5004 match. The test is written as a
  // negated less-than so that a NaN component counts as different.
  for (int i = 0; i < a->count && i < ZP_COLOUR_MAX_COMPONENTS; i++)
    if (!(std::fabs(a->components[i] - b->components[i]) < 0.0005f)) return 1;
  return 0;
}

void zpColourLabToRGB(const float* lab, float* rgb) {
  if (lab && rgb) labToRGB(lab, rgb);
}

// Weights red, green and blue by 0.3, 0.59 and 0.11: pure red gives 0.3. For four components the
// weighted inks and K are summed, capped at 1 and inverted, so K 0.25 alone gives 0.75. The value
// is worked out before out is cleared, so out may be the same record as colour.
void zpColourToGray(ZPColour* out, const ZPColour* colour) {
  if (!out || !colour) return;
  switch (colour->kind) {
    case ZP_CS_DEVICE_RGB:
    case ZP_CS_DEVICE_CMYK:
    case ZP_CS_CAL_RGB:
    case ZP_CS_CAL_CMYK: {
      const float* c = colour->components;
      float g = colour->count == 3   ? std::min(1.0f, 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2])
                : colour->count == 4 ? 1 - std::min(1.0f, 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2] + c[3])
                                     : c[0];
      zpColourSetGray(out, g);
      return;
    }
    case ZP_CS_LAB: {
      ZPColour rgb;
      zpColourToRGB(&rgb, colour);
      zpColourToGray(out, &rgb);
      return;
    }
    case ZP_CS_ICC_BASED:
    case ZP_CS_SEPARATION:
    case ZP_CS_DEVICE_N:
      // The base's own components are converted, not this colour's, so the result reflects what
      // was last resolved through that base. zpColourToRGB and zpColourToCMYK go down the chain
      // the same way.
      if (colour->base && colour->base != colour) {
        zpColourToGray(out, colour->base);
        return;
      }
      [[fallthrough]];
    default:
      if (out != colour) *out = *colour;
  }
}

void zpColourToRGB(ZPColour* out, const ZPColour* colour) {
  if (!out || !colour) return;
  switch (colour->kind) {
    case ZP_CS_DEVICE_GRAY:
    case ZP_CS_CAL_GRAY: {
      float g = colour->components[0];
      zpColourSetRGB(out, g, g, g);
      return;
    }
    case ZP_CS_DEVICE_CMYK:
    case ZP_CS_CAL_CMYK: {
      float rgb[3];
      cmykToRGB(colour->components, rgb);
      zpColourSetRGB(out, rgb[0], rgb[1], rgb[2]);
      return;
    }
    case ZP_CS_LAB: {
      float rgb[3];
      labToRGB(colour->components, rgb);
      zpColourSetRGB(out, rgb[0], rgb[1], rgb[2]);
      return;
    }
    case ZP_CS_ICC_BASED:
    case ZP_CS_SEPARATION:
    case ZP_CS_DEVICE_N:
      if (colour->base && colour->base != colour) {
        zpColourToRGB(out, colour->base);
        return;
      }
      [[fallthrough]];
    default:
      if (out != colour) *out = *colour;
  }
}

void zpColourToCMYK(ZPColour* out, const ZPColour* colour) {
  if (!out || !colour) return;
  switch (colour->kind) {
    case ZP_CS_DEVICE_GRAY:
    // Grey goes to the black ink alone, so grey text does not turn into a mix of four inks.
    case ZP_CS_CAL_GRAY: zpColourSetCMYK(out, 0, 0, 0, 1 - colour->components[0]); return;
    case ZP_CS_DEVICE_RGB:
    case ZP_CS_CAL_RGB: {
      float cmyk[4];
      rgbToCMYK(colour->components, cmyk);
      zpColourSetCMYK(out, cmyk[0], cmyk[1], cmyk[2], cmyk[3]);
      return;
    }
    case ZP_CS_LAB: {
      ZPColour rgb;
      zpColourToRGB(&rgb, colour);
      zpColourToCMYK(out, &rgb);
      return;
    }
    case ZP_CS_ICC_BASED:
    case ZP_CS_SEPARATION:
    case ZP_CS_DEVICE_N:
      if (colour->base && colour->base != colour) {
        zpColourToCMYK(out, colour->base);
        return;
      }
      if (out != colour) *out = *colour;
      return;
    case ZP_CS_PATTERN: {
      // The pattern's first three components are read as RGB.
      ZPColour copy = *colour;
      float cmyk[4];
      rgbToCMYK(colour->components, cmyk);
      copy.count = 4;
      for (int i = 0; i < 4; i++) copy.components[i] = cmyk[i];
      *out = copy;
      return;
    }
    default:
      if (out != colour) *out = *colour;
  }
}

void zpColourGetRGB(ZPPage* page, float* out, const ZPColour* colour) {
  if (!out) return;
  ZPColour device;
  // Passing no paint pointer matters: with one, a None colorant would return before device was
  // written. Without it, device is filled on every path.
  zpColourResolve(page, &device, colour, nullptr);
  switch (device.kind) {
    case ZP_CS_DEVICE_GRAY:
    case ZP_CS_CAL_GRAY: out[0] = out[1] = out[2] = device.components[0]; return;
    case ZP_CS_DEVICE_CMYK:
    case ZP_CS_CAL_CMYK: cmykToRGB(device.components, out); return;
    default:
      for (int i = 0; i < 3; i++) out[i] = device.components[i];
  }
}

uint32_t zpColourGetRGBValue(ZPPage* page, const ZPColour* colour) {
  float rgb[3];
  zpColourGetRGB(page, rgb, colour);
  uint32_t value = 0;
  // Packs red into bits 16 to 23, green into 8 to 15 and blue into 0 to 7, rounded to nearest: (1,
  // 0.5, 0) gives 0xFF8000, as 127.5 rounds to 128.
  for (float c : rgb) value = (value << 8) | static_cast<uint32_t>(std::lround(clamp01(c) * 255.0f));
  return value;
}

void zpColourSetRGBValue(ZPColour* colour, uint32_t value) {
  zpColourSetRGB(colour, ((value >> 16) & 0xFF) / 255.0f, ((value >> 8) & 0xFF) / 255.0f, (value & 0xFF) / 255.0f);
}

int zpColourIsSpecialSpace(const ZPColour* colour) {
  // Another range test on the order of the ZP_CS values: Lab and everything after it up to Shade
  // is special, the device and Cal kinds are not.
  return colour && colour->kind >= ZP_CS_LAB && colour->kind <= ZP_CS_SHADE ? 1 : 0;
}

void zpColourFade(ZPColour* colour) {
  if (!colour || colour->kind != ZP_CS_DEVICE_RGB) return;
  // Moves each channel four fifths of the way to white: 0 becomes 0.8, 0.5 becomes 0.9 and 1
  // stays. Colours that are not DeviceRGB are left unchanged, so they have to be converted first
  // to be faded.
  for (int i = 0; i < 3; i++) colour->components[i] += (1 - colour->components[i]) * 0.8f;
}

int zpColourIsNearBlack(const ZPColour* colour) {
  if (!colour) return 0;
  const float* c = colour->components;
  switch (colour->kind) {
    case ZP_CS_DEVICE_GRAY:
    case ZP_CS_CAL_GRAY:
    // For Lab only the lightness is tested; since it is stored divided by 100, the limit means L
    // below 1, whatever a and b are.
    case ZP_CS_LAB: return c[0] < 0.01f ? 1 : 0;
    case ZP_CS_DEVICE_RGB:
    case ZP_CS_CAL_RGB: return c[0] < 0.01f && c[1] < 0.01f && c[2] < 0.01f ? 1 : 0;
    case ZP_CS_ICC_BASED:
      for (int i = 0; i < colour->count && i < ZP_COLOUR_MAX_COMPONENTS; i++)
        if (c[i] > 0.01f) return 0;
      return 1;
    case ZP_CS_DEVICE_CMYK:
    case ZP_CS_CAL_CMYK:
      // Full black ink, or full rich black of the three colour inks.
      if (c[3] > 0.99f) return 1;
      return c[0] > 0.99f && c[1] > 0.99f && c[2] > 0.99f ? 1 : 0;
    default: return 0;
  }
}
