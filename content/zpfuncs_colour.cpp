// Content-stream colour operators (g G rg RG k K cs CS sc SC scn SCN): they set the fill or stroke
// colour of the target page's current graphics state.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "content/zpcolour.h"
#include "content/zpcontentstate.h"
#include "content/zpgstate.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpparsecontext.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"

namespace {

int fail(int code, const char* message) {
  DVKERR(code, "%s", message);
  return code;
}

ZPPage* targetOf(ZPParseContext* context) {
  return context ? static_cast<ZPPage*>(zpParseContextGetTarget(context)) : nullptr;
}

// Device components are clipped to 0..1; a NaN counts as 0.
float unit(float x) { return x >= 0 ? (x > 1 ? 1 : x) : 0; }

// Components of other spaces: NaN and infinities become 0 so that nothing downstream meets them.
float finite(float x) { return std::isfinite(x) ? x : 0; }

// A component of a space: device, calibrated and separation components are clipped to 0..1.
float component(uint8_t kind, float x) {
  bool unitRange = (kind >= ZP_CS_DEVICE_GRAY && kind <= ZP_CS_CAL_CMYK) || kind == ZP_CS_SEPARATION ||
                   kind == ZP_CS_DEVICE_N;
  return unitRange ? unit(x) : finite(x);
}

int deviceFromStack(ZPParseContext* context, ZPColour* colour, uint8_t kind, int count) {
  if (!context || !colour) return DVK_ERR_INVALID_ARG;
  float values[4] = {};
  int rc = count == 1 ? 0 : getRealArgArray(context, values, 4, count);
  if (count == 1) {
    ZPObj* top = zpParseContextPop(context);
    if (!top) return DVK_ERR_STACK_UNDERFLOW;
    rc = getRealFromObj(&values[0], top);
  }
  if (rc) return rc;
  ZPColour fresh{};
  fresh.kind = kind;
  fresh.count = static_cast<uint8_t>(count);
  for (int i = 0; i < count; i++) fresh.components[i] = unit(values[i]);
  *colour = fresh;
  return 0;
}

// Numbers wanted by scn for the colour: a Pattern colour takes those of an uncoloured tiling
// pattern's underlying space and no others.
int patternNumbers(ZPParseContext* context, ZPColour* colour) {
  ZPPage* page = targetOf(context);
  ZPObj* top = zpParseContextPop(context);
  if (!top || top->kind != ZPOBJ_NAME) return -fail(DVK_ERR_SYNTAX, zpGStrTr("Name required for 'scn' pattern"));
  ZPName* name = top->payload.name;
  colour->patternName = name;
  colour->patternMarker = ZP_CS_PATTERN;
  colour->patternDict = nullptr;
  colour->patternStream = nullptr;
  ZPDict* where = nullptr;
  ZPObj* pattern = zpPageFindResourceIn(page, "Pattern", zpNameGetStr(name), &where);
  if (!pattern) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, zpGStrTr("Missing colourSpace resource '%s'"), zpNameGetStr(name));
    return -DVK_ERR_DOES_NOT_EXIST;
  }
  colour->resources = where;
  if (pattern->kind == ZPOBJ_DICT) {
    colour->patternDict = pattern->payload.dict;
  } else if (pattern->kind == ZPOBJ_STREAM) {
    colour->patternStream = pattern->payload.stream;
    colour->patternDict = colour->patternStream->dict;
  } else {
    return -fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Pattern is not a dictionary or stream"));
  }
  ZPObj* type = colour->patternDict ? zpDictGet(colour->patternDict, "PatternType", ZPOBJ_INT) : nullptr;
  if (!type) return -dvkErrorCodeOr(DVK_ERR_MISSING_KEY);
  if (type->payload.i != 1) return 0;
  ZPObj* paint = zpDictGet(colour->patternDict, "PaintType", ZPOBJ_INT);
  if (!paint) return -dvkErrorCodeOr(DVK_ERR_MISSING_KEY);
  if (paint->payload.i != 2) return 0;
  return colour->base ? colour->base->count : 0;
}

// ---- Colour spaces already read -----------------------------------------------------------------
// The records of a space (base spaces, functions) are made in the document's pool and stay there
// until it closes, so cs on a ColorSpace resource read before takes the records made then: content
// that sets its spaces over and over ("q /CS0 cs ... Q" on every path) costs no memory each time.
// The last spaces read on this thread are remembered by document (pointer and random import id,
// so a later document at the same address never matches), resources dictionary and array; an
// array of the document's pool is never freed or moved while the document is open, and a change
// of its items shows in their fingerprint.

struct SpaceMemo {
  const ZPDoc* doc;
  char importId[ZPDOC_IMPORT_ID_SIZE];
  const ZPDict* where;
  const ZPArray* array;
  uint64_t fingerprint;
  ZPColour links;
};
constexpr int kSpaceMemos = 16;
thread_local SpaceMemo tSpaceMemos[kSpaceMemos];
thread_local int tNextSpaceMemo = 0;

uint64_t fingerprint(const ZPArray* array) {
  uint64_t h = 1469598103934665603ull ^ static_cast<uint64_t>(array->count);
  for (int32_t i = 0; i < array->count && i < 5; i++) {
    h = (h ^ array->items[i].kind) * 1099511628211ull;
    h = (h ^ array->items[i].payload.raw) * 1099511628211ull;
  }
  return h;
}

// The ColorSpace resource array that the name finds on the page, when it can be remembered.
const ZPArray* memoKey(ZPPage* page, ZPName* name, ZPDict** where) {
  if (!page || !page->doc || !page->doc->file.importId[0]) return nullptr;
  const char* text = zpNameGetStr(name);
  if (zpColourSpaceKindFromName(text, nullptr) != ZP_CS_BAD) return nullptr;
  ZPObj* value = zpPageFindResourceIn(page, "ColorSpace", text, where);
  if (!value) {
    dvkErrorClear();
    return nullptr;
  }
  if (value->kind != ZPOBJ_ARRAY || !value->payload.array || !dvkChainContains(page->doc->file.pool, value->payload.array))
    return nullptr;
  return value->payload.array;
}

SpaceMemo* findMemo(ZPPage* page, const ZPDict* where, const ZPArray* array) {
  uint64_t print = fingerprint(array);
  for (SpaceMemo& m : tSpaceMemos)
    if (m.doc == page->doc && m.where == where && m.array == array && m.fingerprint == print &&
        !strncmp(m.importId, page->doc->file.importId, sizeof m.importId))
      return &m;
  return nullptr;
}

void remember(ZPPage* page, const ZPDict* where, const ZPArray* array, const ZPColour& colour) {
  SpaceMemo& m = tSpaceMemos[tNextSpaceMemo];
  tNextSpaceMemo = (tNextSpaceMemo + 1) % kSpaceMemos;
  m.doc = page->doc;
  memcpy(m.importId, page->doc->file.importId, sizeof m.importId);
  m.where = where;
  m.array = array;
  m.fingerprint = fingerprint(array);
  m.links = colour;
}

void copyLinks(ZPColour* colour, const ZPColour& from) {
  colour->kind = from.kind;
  colour->count = from.count;
  colour->base = from.base;
  colour->tintTransform = from.tintTransform;
  colour->lookupCount = from.lookupCount;
  colour->resources = from.resources;
  colour->spaceOperand = from.spaceOperand;
  colour->colorantName = from.colorantName;
  colour->profileStream = from.profileStream;
}

using StackSetter = int (*)(ZPParseContext*, ZPColour*);

// Runs a setter on the fill or stroke colour of the target page's current state.
int onTarget(ZPParseContext* context, StackSetter setter, bool fill, const char* handler) {
  ZPPage* page = targetOf(context);
  if (!page) return fail(DVK_ERR_SYNTAX, handler);
  return setter(context, fill ? &page->run->gstate.fillColour : &page->run->gstate.strokeColour);
}

}  // namespace

int zpColourSetGrayFromStack(ZPParseContext* context, ZPColour* colour) {
  return deviceFromStack(context, colour, ZP_CS_DEVICE_GRAY, 1);
}

int zpColourSetRGBFromStack(ZPParseContext* context, ZPColour* colour) {
  return deviceFromStack(context, colour, ZP_CS_DEVICE_RGB, 3);
}

int zpColourSetCMYKFromStack(ZPParseContext* context, ZPColour* colour) {
  return deviceFromStack(context, colour, ZP_CS_DEVICE_CMYK, 4);
}

int zpColourSetSpaceFromStack(ZPParseContext* context, ZPColour* colour) {
  if (!context || !colour) return DVK_ERR_INVALID_ARG;
  ZPObj* top = zpParseContextPop(context);
  if (!top) return DVK_ERR_STACK_UNDERFLOW;
  ZPObj operand = *top;
  memset(colour, 0, sizeof(*colour));
  if (operand.kind != ZPOBJ_NAME) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Name required for 'cs'"));
  colour->spaceName = operand.payload.name;
  ZPPage* page = targetOf(context);
  ZPDict* where = nullptr;
  const ZPArray* array = memoKey(page, operand.payload.name, &where);
  if (SpaceMemo* memo = array ? findMemo(page, where, array) : nullptr) {
    copyLinks(colour, memo->links);
  } else {
    if (int rc = zpColourSpaceFromObj(page, &operand, colour)) return rc;
    if (array && colour->spaceOperand && colour->spaceOperand->payload.array == array) remember(page, where, array, *colour);
  }
  // The initial colour of the space: black for DeviceCMYK, full tint for separations, L a b of 0 0 0
  // for Lab, index 0 and zeros elsewhere.
  if (colour->kind == ZP_CS_DEVICE_CMYK) colour->components[3] = 1;
  if (colour->kind == ZP_CS_LAB) zpColourNormaliseLab(ZP_CS_LAB, colour->components);
  if (colour->kind == ZP_CS_SEPARATION || colour->kind == ZP_CS_DEVICE_N)
    for (int i = 0; i < colour->count; i++) colour->components[i] = 1;
  return 0;
}

int zpColourSetComponentsFromStack(ZPParseContext* context, ZPColour* colour) {
  if (!context || !colour) return DVK_ERR_INVALID_ARG;
  int count = std::min<int>(colour->count, ZP_COLOUR_MAX_COMPONENTS);
  float values[ZP_COLOUR_MAX_COMPONENTS] = {};
  int rc = getRealArgArray(context, values, ZP_COLOUR_MAX_COMPONENTS, count);
  if (rc) return rc;
  for (int i = 0; i < count; i++) colour->components[i] = component(colour->kind, values[i]);
  zpColourNormaliseLab(colour->kind, colour->components);
  return 0;
}

int zpColourSetPatternFromStack(ZPParseContext* context, ZPColour* colour) {
  if (!context || !colour) return DVK_ERR_INVALID_ARG;
  int wanted = colour->count;
  if (colour->kind == ZP_CS_PATTERN) {
    wanted = patternNumbers(context, colour);
    if (wanted < 0) return -wanted;
  }
  if (wanted > ZP_COLOUR_MAX_COMPONENTS) wanted = ZP_COLOUR_MAX_COMPONENTS;
  if (ZPPage* page = targetOf(context)) colour->patternMatrix = page->run->gstate.ctm;
  // Some producers write a pattern name after the components of a colour that is no pattern.
  if (zpParseContextCount(context) == wanted + 1) {
    ZPObj* top = zpParseContextPeek(context, 0);
    if (top && top->kind == ZPOBJ_NAME) {
      dvkTrace(__FILE__, __LINE__, "scn: name after the components dropped\n");
      zpParseContextPop(context);
    }
  }
  float values[ZP_COLOUR_MAX_COMPONENTS] = {};
  int rc = getRealArgArray(context, values, ZP_COLOUR_MAX_COMPONENTS, wanted);
  if (rc) return rc;
  uint8_t kind = colour->kind == ZP_CS_PATTERN && colour->base ? colour->base->kind : colour->kind;
  for (int i = 0; i < wanted; i++) colour->components[i] = component(kind, values[i]);
  if (colour->kind != ZP_CS_PATTERN) zpColourNormaliseLab(colour->kind, colour->components);
  return 0;
}

int zpfSetGrayFill(ZPParseContext* context, ZPObj*) {
  return onTarget(context, zpColourSetGrayFromStack, true, "zpfSetGrayFill");
}
int zpfSetGrayStroke(ZPParseContext* context, ZPObj*) {
  return onTarget(context, zpColourSetGrayFromStack, false, "zpfSetGrayStroke");
}
int zpfSetRGBColourFill(ZPParseContext* context, ZPObj*) {
  return onTarget(context, zpColourSetRGBFromStack, true, "zpfSetRGBColourFill");
}
int zpfSetRGBColourStroke(ZPParseContext* context, ZPObj*) {
  return onTarget(context, zpColourSetRGBFromStack, false, "zpfSetRGBColourStroke");
}
int zpfSetCMYKColourFill(ZPParseContext* context, ZPObj*) {
  return onTarget(context, zpColourSetCMYKFromStack, true, "zpfSetCMYKColourFill");
}
int zpfSetCMYKColourStroke(ZPParseContext* context, ZPObj*) {
  return onTarget(context, zpColourSetCMYKFromStack, false, "zpfSetCMYKColourStroke");
}
int zpfSetFillColourspace(ZPParseContext* context, ZPObj*) {
  return onTarget(context, zpColourSetSpaceFromStack, true, "zpfSetFillColourspace");
}
int zpfSetStrokeColourspace(ZPParseContext* context, ZPObj*) {
  return onTarget(context, zpColourSetSpaceFromStack, false, "zpfSetStrokeColourspace");
}
int zpfSetColourFill(ZPParseContext* context, ZPObj*) {
  return onTarget(context, zpColourSetComponentsFromStack, true, "zpfSetColourFill");
}
int zpfSetColourStroke(ZPParseContext* context, ZPObj*) {
  return onTarget(context, zpColourSetComponentsFromStack, false, "zpfSetColourStroke");
}
int zpfSetColourFillPattern(ZPParseContext* context, ZPObj*) {
  return onTarget(context, zpColourSetPatternFromStack, true, "zpfSetColourFillPattern");
}
int zpfSetColourStrokePattern(ZPParseContext* context, ZPObj*) {
  return onTarget(context, zpColourSetPatternFromStack, false, "zpfSetColourStrokePattern");
}
