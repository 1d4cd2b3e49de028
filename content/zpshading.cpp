// Axial and radial shadings: loading the record from a shading dictionary, the colour at a
// parameter, and the paths that approximate a shading for drawing.
//
// The approximation cuts the axis (or the family of circles) into strips of one colour each. Ends
// that are not extended are not painted past; extended ends are painted with the end colour over
// the rest of the region, as the PDF standard draws them. Strips overlap their neighbour by a little
// underneath, so no seam shows between them and no strip covers another's own part.
#include "content/zpshading.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "content/zpfunction.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpfuncs.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"

namespace {

int fail(int code, const char* message) {
  DVKERR(code, "%s", message);
  return code;
}

bool isNumber(const ZPObj* o) { return o && (o->kind == ZPOBJ_INT || o->kind == ZPOBJ_REAL); }

// n finite numbers from the array's first n items; false when the array is shorter or an item is
// not a number.
bool readNumbers(ZPArray* array, float* out, int n) {
  if (!array || zpArrayGetCount(array) < n) return false;
  for (int i = 0; i < n; i++) {
    ZPObj* item = zpArrayGet(array, i);
    if (!isNumber(item)) return false;
    out[i] = zpObjGetReal(item);
    if (!std::isfinite(out[i])) return false;
  }
  return true;
}

bool finiteMatrix(const ZPMatrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

ZPParseContext* docContext(ZPPage* page) { return page && page->doc ? zpDocFile(page->doc)->parseContext : nullptr; }

// ShadingType (1 to 7) and ColorSpace into the record.
int loadTypeAndSpace(ZPPage* page, ZPDict* shading, ZPT2P* record, int missingTypeCode, const char* missingType) {
  ZPObj* type = zpDictProbe(shading, "ShadingType");
  if (!type || type->kind != ZPOBJ_INT) return fail(missingTypeCode, missingType);
  if (type->payload.i < 1 || type->payload.i > 7)
    return fail(DVK_ERR_NO_SUCH_OBJECT, zpGStrTr("invalid shading type"));
  record->shadingType = static_cast<int32_t>(type->payload.i);
  ZPObj* space = zpDictProbe(shading, "ColorSpace");
  if (!space) return fail(DVK_ERR_NO_SUCH_OBJECT, "invalid type2 pattern: no colourspace");
  ZPColour colour{};
  int rc = zpColourSpaceFromObj(page, space, &colour);
  // A shading paints colours of its own: a Pattern space cannot serve.
  if (rc || colour.kind == ZP_CS_BAD || colour.kind == ZP_CS_PATTERN || colour.kind == ZP_CS_SHADE || !colour.count)
    return fail(DVK_ERR_NO_SUCH_OBJECT, "type2 pattern colourspace");
  record->colour = colour;
  record->dict = shading;
  // A BBox limits what the shading paints; a malformed one is left out, as other readers do.
  record->hasBBox = 0;
  if (ZPObj* box = zpDictProbe(shading, "BBox"); box && box->kind == ZPOBJ_ARRAY) {
    float b[4];
    if (readNumbers(box->payload.array, b, 4)) {
      record->bbox[0] = std::min(b[0], b[2]);
      record->bbox[1] = std::min(b[1], b[3]);
      record->bbox[2] = std::max(b[0], b[2]);
      record->bbox[3] = std::max(b[1], b[3]);
      record->hasBBox = 1;
    }
  }
  dvkErrorClear();
  return 0;
}

int loadGeometry(ZPPage* page, ZPDict* shading, ZPT2P* record) {
  if (record->shadingType == 1) return zpShadingLoadFunctionBased(page, shading, record);
  if (record->shadingType == 2) return zpShadingLoadAxial(page, shading, record);
  if (record->shadingType == 3) return zpShadingLoadRadial(page, shading, record);
  return zpShadingLoadMeshFunction(page, shading, record);
}

// Function entry: one function or an array of them (at most 256). Without one: error 3 when it is
// required, else nothing (0).
int loadFunctions(ZPPage* page, ZPDict* shading, ZPT2P* record, bool required) {
  record->functionCount = 0;
  ZPObj* function = zpDictProbe(shading, "Function");
  if (!function) {
    if (!required) return 0;
    return fail(DVK_ERR_NO_SUCH_OBJECT, "t2 pattern: no function in shading dict");
  }
  auto loadOne = [&](ZPObj* f) -> int {
    ZPFunction* loaded = nullptr;
    if (f && f->kind == ZPOBJ_DICT) loaded = zpFunctionLoad(docContext(page), nullptr, f->payload.dict);
    else if (f && f->kind == ZPOBJ_STREAM) loaded = zpFunctionLoad(docContext(page), f->payload.stream, nullptr);
    else return fail(DVK_ERR_NO_SUCH_OBJECT, "t2 pattern: invalid mapping function type");
    if (!loaded) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    record->functions[record->functionCount++] = loaded;
    return 0;
  };
  if (function->kind == ZPOBJ_ARRAY) {
    ZPArray* array = function->payload.array;
    int32_t count = zpArrayGetCount(array);
    if (count > ZP_SHADING_MAX_FUNCTIONS) {
      DVKERR(DVK_ERR_LIMIT_CHECK, zpGStrTr("Too many subfuncs, max %d"), ZP_SHADING_MAX_FUNCTIONS);
      return DVK_ERR_LIMIT_CHECK;
    }
    if (count < 1) return fail(DVK_ERR_NO_SUCH_OBJECT, "t2 pattern: no function in shading dict");
    for (int32_t i = 0; i < count; i++) {
      int rc = loadOne(zpArrayGet(array, i));
      if (rc) return rc;
    }
    return 0;
  }
  return loadOne(function);
}

// Domain, Extend and Function, shared by both types.
int loadDomainAndFunctions(ZPPage* page, ZPDict* shading, ZPT2P* record) {
  record->t0 = 0;
  record->t1 = 1;
  if (ZPObj* domain = zpDictProbe(shading, "Domain")) {
    float t[2];
    if (domain->kind != ZPOBJ_ARRAY || !readNumbers(domain->payload.array, t, 2))
      return fail(DVK_ERR_NO_SUCH_OBJECT, "t2 pattern: unable to get domain array");
    record->t0 = t[0];
    record->t1 = t[1];
  }
  record->extend0 = record->extend1 = 0;
  if (ZPObj* extend = zpDictProbe(shading, "Extend"); extend && extend->kind == ZPOBJ_ARRAY) {
    ZPObj* e0 = zpArrayGet(extend->payload.array, 0);
    ZPObj* e1 = zpArrayGetCount(extend->payload.array) > 1 ? zpArrayGet(extend->payload.array, 1) : nullptr;
    record->extend0 = e0 && e0->kind == ZPOBJ_BOOL && zpObjGetBool(e0) ? 1 : 0;
    record->extend1 = e1 && e1->kind == ZPOBJ_BOOL && zpObjGetBool(e1) ? 1 : 0;
  }
  dvkErrorClear();

  return loadFunctions(page, shading, record, true);
}

}  // namespace

// ---- Records ------------------------------------------------------------------------------------

ZPT2P* zpT2PCreate() {
  auto* record = static_cast<ZPT2P*>(calloc(1, sizeof(ZPT2P)));
  if (!record) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpT2PCreate");
    return nullptr;
  }
  zpMatrixSetIdentity(&record->matrix);
  record->t1 = 1;
  return record;
}

void zpT2PFree(ZPT2P* record) { free(record); }

int zpT2PLoadPattern(ZPPage* page, ZPDict* pattern, ZPDict** shadingOut, ZPT2P* record,
                     const ZPColour* patternColour) {
  if (shadingOut) *shadingOut = nullptr;
  if (!page || !pattern || !record) return fail(DVK_ERR_INVALID_ARG, "zpT2PLoadPattern");
  ZPObj* value = zpDictProbe(pattern, "Shading");
  ZPDict* shading = nullptr;
  if (value && value->kind == ZPOBJ_DICT) shading = value->payload.dict;
  else if (value && value->kind == ZPOBJ_STREAM) shading = zpStreamGetDict(value->payload.stream);
  record->stream = value && value->kind == ZPOBJ_STREAM ? value->payload.stream : nullptr;
  if (!shading) return fail(DVK_ERR_NO_SUCH_OBJECT, "invalid type2 pattern: no shading dictionary");
  if (shadingOut) *shadingOut = shading;

  ZPMatrix matrix;
  if (zpDictGetMatrix(pattern, "Matrix", &matrix))
    return fail(DVK_ERR_NO_SUCH_OBJECT, zpGStrTr("an error occurred parsing the pattern matrix"));
  ZPMatrix ctm;
  if (patternColour) ctm = patternColour->patternMatrix;
  else zpMatrixSetIdentity(&ctm);
  // A colour record that never had its CTM set holds all zeros: it means no transformation.
  if (ctm.a == 0 && ctm.b == 0 && ctm.c == 0 && ctm.d == 0) zpMatrixSetIdentity(&ctm);
  zpMatrixConcat(&record->matrix, &matrix, &ctm);
  if (!finiteMatrix(record->matrix))
    return fail(DVK_ERR_NO_SUCH_OBJECT, zpGStrTr("an error occurred parsing the pattern matrix"));

  int rc = loadTypeAndSpace(page, shading, record, DVK_ERR_NO_SUCH_OBJECT, "invalid type2 pattern: no shading type\n");
  if (rc) return rc;
  return loadGeometry(page, shading, record);
}

int zpT2PLoadShading(ZPPage* page, ZPDict* shading, ZPT2P* record) {
  // Nothing to load from is a caller's mistake, not an empty shading.
  if (!page || !shading || !record) return fail(DVK_ERR_INVALID_ARG, "zpT2PLoadShading");
  int rc = loadTypeAndSpace(page, shading, record, DVK_ERR_NOT_AVAILABLE,
                            zpGStrTr("invalid pattern: no pattern type in dict"));
  if (rc) return rc;
  return loadGeometry(page, shading, record);
}

void zpShadingSetMatrix(ZPT2P* record, const ZPMatrix* ctm) {
  if (record && ctm) record->matrix = *ctm;
}

int zpShadingLoadAxial(ZPPage* page, ZPDict* shading, ZPT2P* record) {
  if (!shading || !record) return fail(DVK_ERR_INVALID_ARG, "zpShadingLoadAxial");
  ZPObj* coords = zpDictProbe(shading, "Coords");
  if (!coords || coords->kind != ZPOBJ_ARRAY) return fail(DVK_ERR_NO_SUCH_OBJECT, "t2 pattern: no coords array\n");
  float c[4];
  if (!readNumbers(coords->payload.array, c, 4))
    return fail(DVK_ERR_NO_SUCH_OBJECT, "t2 pattern: unable to get the coords array");
  if (!finiteMatrix(record->matrix)) return fail(DVK_ERR_INVALID_ARG, "zpShadingLoadAxial");
  std::copy(c, c + 4, record->coords);
  zpMatrixTransform(&record->x0, &record->y0, &record->matrix, c[0], c[1]);
  zpMatrixTransform(&record->x1, &record->y1, &record->matrix, c[2], c[3]);
  record->r0 = record->r1 = 0;
  if (!std::isfinite(record->x0) || !std::isfinite(record->y0) || !std::isfinite(record->x1) ||
      !std::isfinite(record->y1))
    return fail(DVK_ERR_NO_SUCH_OBJECT, "t2 pattern: unable to get the coords array");
  return loadDomainAndFunctions(page, shading, record);
}

int zpShadingLoadRadial(ZPPage* page, ZPDict* shading, ZPT2P* record) {
  if (!shading || !record) return fail(DVK_ERR_INVALID_ARG, "zpShadingLoadRadial");
  ZPObj* coords = zpDictProbe(shading, "Coords");
  if (!coords || coords->kind != ZPOBJ_ARRAY) return fail(DVK_ERR_NO_SUCH_OBJECT, "t2 pattern: no coords array\n");
  float c[6];
  if (!readNumbers(coords->payload.array, c, 6) || c[2] < 0 || c[5] < 0)
    return fail(DVK_ERR_NO_SUCH_OBJECT, "t2 pattern: unable to get the coords array");
  if (!finiteMatrix(record->matrix)) return fail(DVK_ERR_INVALID_ARG, "zpShadingLoadRadial");
  std::copy(c, c + 6, record->coords);
  const float a = std::fabs(record->matrix.a);
  zpMatrixTransform(&record->x0, &record->y0, &record->matrix, c[0], c[1]);
  record->r0 = std::fabs(c[2] * a);
  zpMatrixTransform(&record->x1, &record->y1, &record->matrix, c[3], c[4]);
  record->r1 = std::fabs(c[5] * a);
  if (!std::isfinite(record->x0) || !std::isfinite(record->y0) || !std::isfinite(record->x1) ||
      !std::isfinite(record->y1) || !std::isfinite(record->r0) || !std::isfinite(record->r1))
    return fail(DVK_ERR_NO_SUCH_OBJECT, "t2 pattern: unable to get the coords array");
  return loadDomainAndFunctions(page, shading, record);
}

int zpShadingLoadFunctionBased(ZPPage* page, ZPDict* shading, ZPT2P* record) {
  if (!shading || !record) return fail(DVK_ERR_INVALID_ARG, "zpShadingLoadFunctionBased");
  const float unit[4] = {0, 1, 0, 1};
  std::copy(unit, unit + 4, record->domain2);
  if (ZPObj* domain = zpDictProbe(shading, "Domain")) {
    float d[4];
    if (domain->kind != ZPOBJ_ARRAY || !readNumbers(domain->payload.array, d, 4))
      return fail(DVK_ERR_NO_SUCH_OBJECT, "t1 shading: unable to get domain array");
    std::copy(d, d + 4, record->domain2);
  }
  if (zpDictGetMatrix(shading, "Matrix", &record->functionMatrix))
    return fail(DVK_ERR_NO_SUCH_OBJECT, zpGStrTr("an error occurred parsing the pattern matrix"));
  record->t0 = record->domain2[0];
  record->t1 = record->domain2[1];
  return loadFunctions(page, shading, record, true);
}

int zpShadingLoadMeshFunction(ZPPage* page, ZPDict* shading, ZPT2P* record) {
  if (!shading || !record) return fail(DVK_ERR_INVALID_ARG, "zpShadingLoadMeshFunction");
  // The parametric value of a mesh vertex runs over the Decode range of its one colour value; the
  // Domain of the function bounds it.
  record->t0 = 0;
  record->t1 = 1;
  int rc = loadFunctions(page, shading, record, false);
  if (rc || !record->functionCount) return rc;
  const ZPFunction* f = record->functions[0];
  if (f && f->m >= 1 && f->domain) {
    record->t0 = f->domain[0];
    record->t1 = f->domain[1];
  }
  return 0;
}

// ---- Accessors ----------------------------------------------------------------------------------

int32_t zpShadingGetFunctionCount(const ZPT2P* r) { return r ? r->functionCount : 0; }

ZPFunction* zpShadingGetFunction(const ZPT2P* r, int32_t i) {
  return r && i >= 0 && i < r->functionCount ? r->functions[i] : nullptr;
}

void zpShadingGetEnds(const ZPT2P* r, float* start, float* end) {
  if (!r) return;
  if (start) {
    start[0] = r->x0;
    start[1] = r->y0;
    start[2] = r->r0;
  }
  if (end) {
    end[0] = r->x1;
    end[1] = r->y1;
    end[2] = r->r1;
  }
}

ZPColour* zpShadingGetColour(ZPT2P* r) { return r ? &r->colour : nullptr; }
float zpShadingGetT0(const ZPT2P* r) { return r ? r->t0 : 0; }
float zpShadingGetT1(const ZPT2P* r) { return r ? r->t1 : 0; }

// ---- Colours ------------------------------------------------------------------------------------

int zpShadingColourAt(ZPParseContext* context, ZPT2P* record, float t) {
  if (!record) return fail(DVK_ERR_INVALID_ARG, "zpShadingColourAt");
  if (!record->functionCount) return fail(DVK_ERR_NO_SUCH_OBJECT, "t2 pattern: no function in shading dict");
  for (int32_t i = 0; i < record->functionCount && i < ZP_COLOUR_MAX_COMPONENTS; i++) {
    const ZPFunction* f = record->functions[i];
    float out[ZP_FUNCTION_MAX_IO] = {};
    int rc = zpFunctionEval(context, f, &t, out, 1, 1);
    if (rc) return rc;
    // Function i fills from component i on; what would run past the record is dropped.
    int n = std::min(zpFunctionOutputCount(f), static_cast<int>(ZP_FUNCTION_MAX_IO));
    n = std::min(n, ZP_COLOUR_MAX_COMPONENTS - static_cast<int>(i));
    for (int k = 0; k < n; k++) record->colour.components[i + k] = out[k];
  }
  return 0;
}

int zpShadingColourAt2(ZPParseContext* context, ZPT2P* record, float x, float y) {
  if (!record) return fail(DVK_ERR_INVALID_ARG, "zpShadingColourAt2");
  if (!record->functionCount) return fail(DVK_ERR_NO_SUCH_OBJECT, "t2 pattern: no function in shading dict");
  const float in[2] = {x, y};
  for (int32_t i = 0; i < record->functionCount && i < ZP_COLOUR_MAX_COMPONENTS; i++) {
    const ZPFunction* f = record->functions[i];
    float out[ZP_FUNCTION_MAX_IO] = {};
    int rc = zpFunctionEval(context, f, in, out, 2, 1);
    if (rc) return rc;
    int n = std::min(zpFunctionOutputCount(f), static_cast<int>(ZP_FUNCTION_MAX_IO));
    n = std::min(n, ZP_COLOUR_MAX_COMPONENTS - static_cast<int>(i));
    for (int k = 0; k < n; k++) record->colour.components[i + k] = out[k];
  }
  return 0;
}

int zpShadingAverageColour(ZPPage* page, ZPT2P* record, ZPColour* dest) {
  if (!record || !dest) return fail(DVK_ERR_INVALID_ARG, "zpShadingAverageColour");
  int rc = zpShadingColourAt(docContext(page), record, record->t0 + (record->t1 - record->t0) * 0.5f);
  if (rc) return rc;
  // The destination keeps what names it in the resources, so that it is still written as the
  // pattern it came from.
  ZPColour kept = *dest;
  *dest = record->colour;
  dest->spaceName = kept.spaceName;
  dest->patternName = kept.patternName;
  dest->resources = kept.resources;
  dest->patternDict = kept.patternDict;
  dest->patternStream = kept.patternStream;
  dest->spaceOperand = kept.spaceOperand;
  dest->patternMarker = kept.patternMarker;
  dest->patternMatrix = kept.patternMatrix;
  return 0;
}

int zpShadingPaintVisual(ZPPage* page, ZPVisual* visual, ZPColour* dest, const ZPColour* shadingColour) {
  if (!page || !visual || !shadingColour) return fail(DVK_ERR_INVALID_ARG, "zpShadingPaintVisual");
  // Text visuals are records of a higher layer; their pattern fills are drawn by the text layer.
  if (visual->type != ZPVISUAL_PATH) return dvkErrorNotInVersion("zpShadingPaintVisual");
  auto* path = reinterpret_cast<ZPPath*>(visual);
  if (!path->priorFill) {
    auto* prior = static_cast<ZPColour*>(dvkChainAlloc(page->visPool, sizeof(ZPColour)));
    if (!prior) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    *prior = path->fillColour;
    path->priorFill = prior;
  }
  path->fillColour = *shadingColour;
  if (dest) *dest = *shadingColour;
  return 0;
}

int zpShadingStrokeVisual(ZPPage* page, ZPVisual* visual, ZPColour* dest, ZPColour* shadingColour) {
  if (!page || !page->doc || !visual || !dest || !shadingColour) return fail(DVK_ERR_INVALID_ARG, "zpShadingStrokeVisual");
  if (visual->type != ZPVISUAL_PATH) return dvkErrorNotInVersion("zpShadingStrokeVisual");
  auto* base = static_cast<ZPColour*>(dvkChainAlloc(zpDocFile(page->doc)->pool, sizeof(ZPColour)));
  if (!base) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  *base = *dest;
  shadingColour->base = base;
  reinterpret_cast<ZPPath*>(visual)->strokeColour = *shadingColour;
  *dest = *shadingColour;
  return 0;
}

// ---- Approximation paths ------------------------------------------------------------------------

int32_t zpShadingStripCount() {
  return zpGetManyPatterns() || zpGetShowOutlines() ? ZP_SHADING_STRIPS_COARSE : ZP_SHADING_STRIPS;
}

void zpRectGrowForStrips(ZPRect* rect, float length) {
  if (!rect) return;
  const float grow = std::fabs(length) / static_cast<float>(zpShadingStripCount()) + 2;
  dvkRectNormalise(rect);
  dvkRectGrow(rect, grow, grow);
}

void zpLineClipToRect(ZPPoint* out, const ZPRect* rect, float slope, float intercept) {
  if (!out || !rect) return;
  if (slope == 0) {
    // A horizontal line crosses from edge to edge.
    out[0] = {rect->left, intercept};
    out[1] = {rect->right, intercept};
    return;
  }
  // For a rising line the left end meets the bottom and the right end the top: the same rule with
  // the roles of left and right exchanged.
  const float nearX = slope < 0 ? rect->left : rect->right;
  const float farX = slope < 0 ? rect->right : rect->left;
  const float xTop = (rect->top - intercept) / slope;
  const float xBottom = (rect->bottom - intercept) / slope;
  const float yNear = slope * nearX + intercept;
  const float yFar = slope * farX + intercept;
  out[0] = std::fabs(nearX - xTop) > std::fabs(rect->top - yNear) ? ZPPoint{nearX, yNear} : ZPPoint{xTop, rect->top};
  out[1] = std::fabs(xBottom - farX) > std::fabs(yFar - rect->bottom) ? ZPPoint{farX, yFar}
                                                                      : ZPPoint{xBottom, rect->bottom};
}

namespace {

// A fresh path after anchor, or anchor itself to rewrite. The approximation paths are plain: no
// edit, no layer, no ExtGState.
ZPPath* takePath(ZPPage* page, ZPVisual* anchor, int reuse) {
  ZPVisual* v = nullptr;
  if (reuse) {
    if (!anchor || anchor->type != ZPVISUAL_PATH) {
      DVKERR(DVK_ERR_INVALID_ARG, "%s", "shading path to reuse");
      return nullptr;
    }
    v = anchor;
  } else {
    if (!page) {
      DVKERR(DVK_ERR_INVALID_ARG, "%s", "shading path without a page");
      return nullptr;
    }
    v = zpVisualCreate(page->visPool, ZPVISUAL_PATH, nullptr);
    if (!v) return nullptr;
  }
  auto* path = reinterpret_cast<ZPPath*>(v);
  path->segments = nullptr;
  path->flatness = 0.2f;
  path->lineWidth = path->effectiveWidth = path->reservedWidth = 0;
  path->lineJoin = 2;
  path->lineCap = 0;
  path->dashArray = nullptr;
  path->priorFill = nullptr;
  zpMatrixSetIdentity(&path->editMatrix);
  zpMatrixSetIdentity(&path->creationMatrix);
  v->alpha = 1.0f;
  return path;
}

// Bounds and links of a built path.
ZPVisual* finishPath(ZPPage* page, ZPPath* path, ZPVisual* anchor, int reuse) {
  ZPVisual* v = &path->header;
  zpPathComputeBBox(&v->bbox, v);
  dvkRectToQuad(&v->quad, &v->bbox);
  if (!reuse && anchor) zpPageInsertVisualAfter(page, anchor, v);
  return v;
}

// A closed polygon: a move and lines through the points.
ZPPathSeg* polygonSegments(ZPPage* page, const ZPPoint* points, int count) {
  ZPPathSeg* first = nullptr;
  ZPPathSeg* last = nullptr;
  for (int i = 0; i <= count; i++) {
    ZPPathSeg* s = nullptr;
    if (i == count) {
      s = zpPathAllocSegment(page, ZPSEG_CLOSE, nullptr, 0);
    } else {
      const float xy[2] = {points[i].x, points[i].y};
      s = zpPathAllocSegment(page, i == 0 ? ZPSEG_MOVE : ZPSEG_LINE, xy, 2);
    }
    if (!s) return nullptr;
    if (last) last->next = s;
    else first = s;
    last = s;
  }
  return first;
}

ZPVisual* makePolygon(ZPPage* page, ZPVisual* anchor, int reuse, const ZPPoint* points, int count,
                      const ZPColour* colour) {
  if (!colour || !points || count < 3) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "shading polygon");
    return nullptr;
  }
  ZPPath* path = takePath(page, anchor, reuse);
  if (!path) return nullptr;
  path->segments = polygonSegments(page, points, count);
  if (!path->segments) return nullptr;
  path->paintType = ZPPAINT_FILL;
  path->fillColour = *colour;
  path->strokeColour = *colour;
  return finishPath(page, path, anchor, reuse);
}

// Where the next path goes: after the anchor, which then moves on to it (new paths), or the
// visual after the anchor (reuse; the first one is the anchor itself).
struct Emitter {
  ZPPage* page;
  ZPVisual** anchor;
  int reuse;
  bool first = true;

  ZPVisual* target() {
    if (!reuse) return *anchor;
    if (first) return *anchor;
    return *anchor ? zpVisualGetNext(*anchor) : nullptr;
  }
  void advance(ZPVisual* made) {
    first = false;
    *anchor = made;
  }
};

// The rectangle's polygon clipped to the half-planes a <= u(P) <= b, where u is the parameter along
// the axis from p0 (0) to p0 + d (1). Up to eight points.
int clipRegionToSlab(const ZPRect& r, ZPPoint p0, ZPPoint d, double a, double b, ZPPoint* out) {
  std::vector<ZPPoint> poly = {{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top}};
  const double len2 = static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y;
  auto u = [&](const ZPPoint& p) { return ((p.x - p0.x) * static_cast<double>(d.x) + (p.y - p0.y) * static_cast<double>(d.y)) / len2; };
  auto clip = [&](double limit, bool keepAbove) {
    std::vector<ZPPoint> result;
    const size_t n = poly.size();
    for (size_t i = 0; i < n; i++) {
      const ZPPoint& p = poly[i];
      const ZPPoint& q = poly[(i + 1) % n];
      const double up = u(p) - limit, uq = u(q) - limit;
      const bool inP = keepAbove ? up >= 0 : up <= 0;
      const bool inQ = keepAbove ? uq >= 0 : uq <= 0;
      if (inP) result.push_back(p);
      if (inP != inQ) {
        const double s = up / (up - uq);
        result.push_back({static_cast<float>(p.x + (q.x - p.x) * s), static_cast<float>(p.y + (q.y - p.y) * s)});
      }
    }
    poly.swap(result);
  };
  if (std::isfinite(a)) clip(a, true);
  if (!poly.empty() && std::isfinite(b)) clip(b, false);
  const int count = static_cast<int>(std::min<size_t>(poly.size(), 8));
  for (int i = 0; i < count; i++) out[i] = poly[i];
  return count;
}

// One piece of an axial approximation: the part of the region between u = a and u = b.
struct Piece {
  double a, b;
  float t;
};

// The pieces of an axial shading along u in [0, 1], in drawing order (bottom first): the extensions,
// then the strips from the end back to the start, each reaching a little under the one drawn after
// it. overlap is in units of u.
std::vector<Piece> axialPieces(const ZPT2P* r, int n, double overlap) {
  std::vector<Piece> pieces;
  const double inf = INFINITY;
  if (r->extend0) pieces.push_back({-inf, overlap, r->t0});
  if (r->extend1) pieces.push_back({1 - overlap, inf, r->t1});
  for (int k = n - 1; k >= 0; k--) {
    const double a = static_cast<double>(k) / n;
    const double b = static_cast<double>(k + 1) / n;
    const float t = r->t0 + static_cast<float>((k + 0.5) / n) * (r->t1 - r->t0);
    pieces.push_back({k > 0 ? a - overlap : a, b, t});
  }
  return pieces;
}

int checkStripArgs(ZPPage* page, ZPT2P* record, ZPRect* region, ZPVisual** anchor) {
  if (!page || !record || !region || !anchor || !*anchor) return fail(DVK_ERR_INVALID_ARG, "shading strips");
  if (!std::isfinite(region->left) || !std::isfinite(region->right) || !std::isfinite(region->top) ||
      !std::isfinite(region->bottom))
    return fail(DVK_ERR_INVALID_ARG, "shading strips region");
  dvkRectNormalise(region);
  return 0;
}

// Builds the pieces of an axial shading. mode 0: along x (rectangles over the region's height), 1:
// along y, 2: along the true axis (polygons).
int axialStrips(ZPPage* page, ZPT2P* record, ZPVisual* painted, ZPColour* dest, ZPRect* region, ZPVisual** anchor,
                int reuse, float* tOut, int mode) {
  int rc = checkStripArgs(page, record, region, anchor);
  if (rc) return rc;
  const int n = zpShadingStripCount();
  ZPPoint p0{record->x0, record->y0};
  ZPPoint d{record->x1 - record->x0, record->y1 - record->y0};
  if (mode == 0) d.y = 0;
  if (mode == 1) d.x = 0;
  const double length = std::hypot(static_cast<double>(d.x), static_cast<double>(d.y));
  if (tOut) *tOut = record->t0;
  // An axis of no length paints nothing (the standard leaves it undefined).
  if (!(length > 1e-6) || !std::isfinite(length)) return 0;
  const double stripLength = length / n;
  const double overlap = std::min(4.0, stripLength * 0.5) / length;

  Emitter emit{page, anchor, reuse};
  bool firstColour = true;
  for (const Piece& piece : axialPieces(record, n, overlap)) {
    rc = zpShadingColourAt(docContext(page), record, piece.t);
    if (rc) return rc;
    if (firstColour && painted) {
      rc = zpShadingPaintVisual(page, painted, dest, &record->colour);
      if (rc) return rc;
    }
    firstColour = false;
    ZPVisual* made = nullptr;
    if (mode == 2) {
      ZPPoint points[8];
      int count = clipRegionToSlab(*region, p0, d, piece.a, piece.b, points);
      if (count < 3) continue;  // this piece lies outside the region
      made = makePolygon(page, emit.target(), reuse, points, count, &record->colour);
    } else {
      const double u0 = mode == 0 ? p0.x : p0.y;
      const double du = mode == 0 ? d.x : d.y;
      const double lowEdge = mode == 0 ? region->left : region->bottom;
      const double highEdge = mode == 0 ? region->right : region->top;
      double lo = std::isfinite(piece.a) ? u0 + du * piece.a : (du > 0 ? -INFINITY : INFINITY);
      double hi = std::isfinite(piece.b) ? u0 + du * piece.b : (du > 0 ? INFINITY : -INFINITY);
      if (lo > hi) std::swap(lo, hi);
      lo = std::max(lo, lowEdge);
      hi = std::min(hi, highEdge);
      if (!(hi > lo)) continue;
      ZPRect rect = *region;
      if (mode == 0) {
        rect.left = static_cast<float>(lo);
        rect.right = static_cast<float>(hi);
      } else {
        rect.bottom = static_cast<float>(lo);
        rect.top = static_cast<float>(hi);
      }
      made = zpShadingMakeRect(page, emit.target(), reuse, &rect, &record->colour);
    }
    if (!made) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    emit.advance(made);
  }
  if (tOut) *tOut = record->t1;
  return 0;
}

}  // namespace

ZPVisual* zpShadingMakeRect(ZPPage* page, ZPVisual* anchor, int reuse, const ZPRect* rect, const ZPColour* colour) {
  if (!rect || !colour) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpShadingMakeRect");
    return nullptr;
  }
  ZPRect r = *rect;
  dvkRectNormalise(&r);
  ZPPath* path = takePath(page, anchor, reuse);
  if (!path) return nullptr;
  const float corners[4] = {r.left, r.bottom, r.right, r.top};
  path->segments = zpPathAllocSegment(page, ZPSEG_RECT, corners, 4);
  if (!path->segments) return nullptr;
  path->paintType = ZPPAINT_FILL;
  path->fillColour = *colour;
  path->strokeColour = *colour;
  return finishPath(page, path, anchor, reuse);
}

ZPVisual* zpShadingMakeCircle(ZPPage* page, ZPVisual* anchor, int reuse, float cx, float cy, float radius,
                              const ZPColour* colour, float hole) {
  if (!colour || !(radius >= 0) || !std::isfinite(radius) || !std::isfinite(cx) || !std::isfinite(cy)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpShadingMakeCircle");
    return nullptr;
  }
  ZPPath* path = takePath(page, anchor, reuse);
  if (!path) return nullptr;
  const float disc[3] = {cx, cy, radius};
  path->segments = zpPathAllocSegment(page, ZPSEG_CIRCLE, disc, 3);
  if (!path->segments) return nullptr;
  path->paintType = ZPPAINT_FILL;
  if (hole > 0 && hole < radius) {
    const float inner[3] = {cx, cy, hole};
    path->segments->next = zpPathAllocSegment(page, ZPSEG_CIRCLE, inner, 3);
    if (!path->segments->next) return nullptr;
    path->paintType = ZPPAINT_FILL_EO;
  }
  path->fillColour = *colour;
  path->strokeColour = *colour;
  return finishPath(page, path, anchor, reuse);
}

ZPVisual* zpShadingMakeLine(ZPPage* page, ZPVisual* anchor, int reuse, const ZPPoint* p0, const ZPPoint* p1,
                            const ZPColour* colour, float length) {
  if (!p0 || !p1 || !colour) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpShadingMakeLine");
    return nullptr;
  }
  ZPPath* path = takePath(page, anchor, reuse);
  if (!path) return nullptr;
  ZPPoint pts[2] = {*p0, *p1};
  const float a[2] = {pts[0].x, pts[0].y};
  const float b[2] = {pts[1].x, pts[1].y};
  path->segments = zpPathAllocSegment(page, ZPSEG_MOVE, a, 2);
  if (!path->segments || !(path->segments->next = zpPathAllocSegment(page, ZPSEG_LINE, b, 2))) return nullptr;
  path->paintType = ZPPAINT_STROKE;
  path->strokeColour = *colour;
  path->fillColour = *colour;
  path->effectiveWidth = path->lineWidth = std::fabs(length) / static_cast<float>(zpShadingStripCount()) + 2;
  path->reservedWidth = 3;
  return finishPath(page, path, anchor, reuse);
}

ZPVisual* zpShadingMakeQuad(ZPPage* page, ZPVisual* anchor, int reuse, const ZPPoint* corners,
                            const ZPColour* colour, float length) {
  ZPVisual* v = makePolygon(page, anchor, reuse, corners, 4, colour);
  if (!v) return nullptr;
  auto* path = reinterpret_cast<ZPPath*>(v);
  path->paintType = ZPPAINT_FILL_STROKE;
  path->lineJoin = 0;
  path->effectiveWidth = path->lineWidth = std::fabs(length) / static_cast<float>(zpShadingStripCount()) + 2;
  path->reservedWidth = 3;
  zpPathComputeBBox(&v->bbox, v);
  dvkRectToQuad(&v->quad, &v->bbox);
  return v;
}

int zpShadingStripsAlongX(ZPPage* page, ZPT2P* record, ZPVisual* painted, ZPColour* dest, ZPRect* region,
                          ZPVisual** anchor, int reuse, float* t) {
  return axialStrips(page, record, painted, dest, region, anchor, reuse, t, 0);
}

int zpShadingStripsAlongY(ZPPage* page, ZPT2P* record, ZPVisual* painted, ZPColour* dest, ZPRect* region,
                          ZPVisual** anchor, int reuse, float* t) {
  return axialStrips(page, record, painted, dest, region, anchor, reuse, t, 1);
}

int zpShadingStripsAngled(ZPPage* page, ZPT2P* record, ZPVisual* painted, ZPColour* dest, ZPRect* region,
                          ZPVisual** anchor, int reuse, float* t) {
  return axialStrips(page, record, painted, dest, region, anchor, reuse, t, 2);
}

int zpShadingDiscs(ZPPage* page, ZPT2P* record, ZPVisual* painted, ZPColour* dest, ZPRect* region,
                   ZPVisual** anchor, int reuse, float* tOut) {
  int rc = checkStripArgs(page, record, region, anchor);
  if (rc) return rc;
  if (tOut) *tOut = record->t0;
  const int n = zpShadingStripCount();
  struct Disc {
    double s;  // parameter along the circles, 0 at the start circle
    float t;
  };
  std::vector<Disc> discs;
  for (int k = 0; k <= n; k++) {
    const double s = static_cast<double>(k) / n;
    discs.push_back({s, record->t0 + static_cast<float>(s) * (record->t1 - record->t0)});
  }
  const double dx = record->x1 - record->x0, dy = record->y1 - record->y0, dr = record->r1 - record->r0;
  const double centreGap = std::hypot(dx, dy);
  const bool growing = dr >= 0;
  const double bigR = growing ? record->r1 : record->r0, smallR = growing ? record->r0 : record->r1;
  const bool nested = centreGap + smallR <= bigR + 1e-3;
  const bool extendBig = growing ? record->extend1 : record->extend0;
  const bool extendSmall = growing ? record->extend0 : record->extend1;
  const float tBig = growing ? record->t1 : record->t0;
  const float tSmall = growing ? record->t0 : record->t1;

  // Beyond the larger end: when it holds the smaller circle the whole region takes the end colour;
  // otherwise the circles go on growing until they pass the region.
  bool coverRegion = false;
  if (extendBig && nested) {
    coverRegion = true;
  } else if (extendBig && std::fabs(dr) > 1e-6) {
    const double reach = std::hypot(region->right - region->left, region->top - region->bottom) +
                         std::hypot((growing ? record->x1 : record->x0) - (region->left + region->right) / 2,
                                    (growing ? record->y1 : record->y0) - (region->bottom + region->top) / 2);
    // Radius grows by |dr| per unit of s; cap the count so a tiny growth cannot run away.
    const double span = std::min((reach - bigR) / std::fabs(dr), 1e4);
    const int extra = std::clamp(static_cast<int>(std::ceil(span * n)), 0, 4 * n);
    for (int k = 1; k <= extra; k++) {
      const double s = growing ? 1 + span * k / extra : -span * k / extra;
      discs.push_back({s, tBig});
    }
  }
  // Inside the smaller end: the smallest disc already paints it in its colour (extended); else a
  // hole of that circle is kept open in each disc when the circles are nested.
  const float hole = !extendSmall && nested && smallR > 0 ? static_cast<float>(smallR) : 0;
  (void)tSmall;

  // Nested circles: largest discs first so that smaller ones lie on top, each showing as the ring
  // of its circle. Circles that move out of each other: in order of the parameter, later ones on
  // top, as the standard paints them.
  auto radiusAt = [&](double s) { return record->r0 + s * dr; };
  if (nested)
    std::stable_sort(discs.begin(), discs.end(), [&](const Disc& a, const Disc& b) { return radiusAt(a.s) > radiusAt(b.s); });
  else
    std::stable_sort(discs.begin(), discs.end(), [](const Disc& a, const Disc& b) { return a.s < b.s; });

  Emitter emit{page, anchor, reuse};
  bool firstColour = true;
  auto colourFor = [&](float t) -> int {
    int code = zpShadingColourAt(docContext(page), record, t);
    if (code) return code;
    if (firstColour && painted) code = zpShadingPaintVisual(page, painted, dest, &record->colour);
    firstColour = false;
    return code;
  };
  if (coverRegion) {
    rc = colourFor(tBig);
    if (rc) return rc;
    ZPVisual* made = zpShadingMakeRect(page, emit.target(), reuse, region, &record->colour);
    if (!made) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    emit.advance(made);
  }
  for (const Disc& disc : discs) {
    const double radius = radiusAt(disc.s);
    // A disc no larger than the hole paints nothing.
    if (!(radius > 0) || (hole > 0 && radius <= hole + 1e-4)) continue;
    rc = colourFor(disc.t);
    if (rc) return rc;
    const float cx = static_cast<float>(record->x0 + disc.s * dx);
    const float cy = static_cast<float>(record->y0 + disc.s * dy);
    ZPVisual* made = zpShadingMakeCircle(page, emit.target(), reuse, cx, cy, static_cast<float>(radius),
                                         &record->colour, hole);
    if (!made) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    emit.advance(made);
  }
  if (tOut) *tOut = record->t1;
  return 0;
}

int zpShadingApproximate(ZPPage* page, ZPT2P* record, ZPVisual* painted, ZPColour* dest, ZPRect* region,
                         ZPVisual** anchor, int reuse) {
  if (!record) return fail(DVK_ERR_INVALID_ARG, "zpShadingApproximate");
  float t = 0;
  if (record->shadingType == 3) return zpShadingDiscs(page, record, painted, dest, region, anchor, reuse, &t);
  if (record->shadingType != 2) return dvkErrorNotInVersion("zpShadingApproximate");
  if (std::fabs(record->y0 - record->y1) < 0.5f)
    return zpShadingStripsAlongX(page, record, painted, dest, region, anchor, reuse, &t);
  if (std::fabs(record->x0 - record->x1) < 0.5f)
    return zpShadingStripsAlongY(page, record, painted, dest, region, anchor, reuse, &t);
  return zpShadingStripsAngled(page, record, painted, dest, region, anchor, reuse, &t);
}
