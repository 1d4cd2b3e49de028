// Pattern colours on the page: pattern matrices, stroked lines painted with a shading made into
// rectangles, the image inside a tiling pattern, the count of pattern-painted visuals, and the
// approximation of one shading-painted visual.
#include "content/zppattern.h"
#include <cmath>
#include <cstring>
#include "content/zpgroup.h"
#include "content/zpgstate.h"
#include "content/zpimage.h"
#include "content/zppath.h"
#include "content/zpshading.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"

namespace {

int fail(int code, const char* message) {
  DVKERR(code, "%s", message);
  return code;
}

ZPPath* asPath(ZPVisual* v) { return v && v->type == ZPVISUAL_PATH ? reinterpret_cast<ZPPath*>(v) : nullptr; }

ZPDict* patternDictOf(const ZPColour& c) {
  if (c.patternDict) return c.patternDict;
  return c.patternStream ? zpStreamGetDict(c.patternStream) : nullptr;
}

}  // namespace

// ---- Pattern matrices ---------------------------------------------------------------------------

int zpPatternTransformMatrix(ZPColour* colour, const ZPMatrix* matrix) {
  if (!colour || !matrix) return fail(DVK_ERR_INVALID_ARG, "zpPatternTransformMatrix");
  ZPDict* dict = patternDictOf(*colour);
  if (!dict) return 0;  // a shading of sh or a colour without pattern: nothing holds a Matrix
  ZPObj* type = zpDictProbe(dict, "PatternType");
  if (!type || (type->kind != ZPOBJ_INT && type->kind != ZPOBJ_REAL))
    return fail(DVK_ERR_NOT_AVAILABLE, zpGStrTr("invalid pattern: no pattern type in dict"));
  if (zpObjGetInt(type) != 1) return 0;
  ZPObj* m = zpDictProbe(dict, "Matrix");
  if (!m || m->kind != ZPOBJ_ARRAY) return 0;
  ZPMatrix old;
  if (zpDictGetMatrix(dict, "Matrix", &old))
    return fail(DVK_ERR_NO_SUCH_OBJECT, zpGStrTr("an error occurred parsing the pattern matrix"));
  ZPMatrix product;
  zpMatrixConcat(&product, &old, matrix);
  const float values[6] = {product.a, product.b, product.c, product.d, product.e, product.f};
  for (float v : values)
    if (!std::isfinite(v)) return fail(DVK_ERR_INVALID_ARG, "zpPatternTransformMatrix");
  for (int i = 0; i < 6; i++) {
    ZPObj item{};
    zpObjSetReal(values[i], &item);
    int rc = i < zpArrayGetCount(m->payload.array) ? zpArraySet(m->payload.array, i, &item) : zpArrayAppend(m->payload.array, &item);
    if (rc) return rc;
  }
  return 0;
}

int zpPatternBaseMatrix(ZPPage* page, ZPVisual* painted, ZPMatrix* out) {
  if (!page || !out) return fail(DVK_ERR_INVALID_ARG, "zpPatternBaseMatrix");
  *out = page->baseMatrix;
  ZPVisual* form = painted ? zpVisualGetParentForm(painted) : nullptr;
  if (form && zpVisualIsGroup(form) && reinterpret_cast<ZPGroup*>(form)->kind == ZPGROUP_FORM) {
    const auto* group = reinterpret_cast<const ZPFormGroup*>(form);
    zpMatrixConcat(out, &group->formMatrix, &group->savedCtm);
  }
  return 0;
}

int zpPathTransformPattern(ZPVisual* v, const ZPMatrix* matrix, int flag) {
  ZPPath* path = asPath(v);
  if (!path || !matrix) return 0;
  ZPColour& fill = path->fillColour;
  if (fill.kind != ZP_CS_PATTERN && fill.kind != ZP_CS_SHADE && fill.patternMarker != ZP_CS_PATTERN &&
      fill.patternMarker != ZP_CS_SHADE)
    return 0;
  // The CTM kept with the colour places the pattern; an unset one (all zero) is the identity.
  ZPMatrix kept = fill.patternMatrix;
  if (kept.a == 0 && kept.b == 0 && kept.c == 0 && kept.d == 0) zpMatrixSetIdentity(&kept);
  zpMatrixConcat(&fill.patternMatrix, &kept, matrix);
  if (flag) return zpPatternTransformMatrix(&fill, matrix);
  return 0;
}

// ---- Stroked lines ------------------------------------------------------------------------------

int zpPathStrokeToRect(ZPPage* page, ZPVisual* v, ZPVisual** replacement) {
  if (replacement) *replacement = nullptr;
  ZPPath* path = asPath(v);
  if (!page || !path || path->paintType != ZPPAINT_STROKE || path->lineCap == 1) return 0;
  const float w = path->effectiveWidth;
  if (!(w >= 0.0005f)) return 0;
  // Exactly a move and a line.
  ZPPathSeg* s = path->segments;
  if (!s || zpPathSegKind(s) != ZPSEG_MOVE || zpPathSegCount(s) < 2) return 0;
  ZPPathSeg* l = s->next;
  if (!l || zpPathSegKind(l) != ZPSEG_LINE || zpPathSegCount(l) < 2 || l->next) return 0;
  const float* a = zpPathSegValues(s);
  const float* b = zpPathSegValues(l);
  const bool horizontal = std::fabs(a[1] - b[1]) < 0.0005f;
  const bool vertical = std::fabs(a[0] - b[0]) < 0.0005f;
  if (!horizontal && !vertical) return 0;
  const float half = w / 2;
  const float along = path->lineCap == 2 ? half : 0;
  ZPRect rect{};
  if (horizontal) {
    rect.left = std::fmin(a[0], b[0]) - along;
    rect.right = std::fmax(a[0], b[0]) + along;
    rect.bottom = a[1] - half;
    rect.top = a[1] + half;
  } else {
    rect.bottom = std::fmin(a[1], b[1]) - along;
    rect.top = std::fmax(a[1], b[1]) + along;
    rect.left = a[0] - half;
    rect.right = a[0] + half;
  }
  ZPGState state;
  zpvGStateReset(&state);
  ZPColour fill = path->strokeColour;
  zpMatrixSetIdentity(&fill.patternMatrix);
  ZPVisual* made = zpPageDrawRect(page, &rect, &state, "", 0, nullptr, &fill, 0);
  if (!made) return -1;
  zpPageUnlinkVisual(page, made);
  zpPageInsertVisualAfter(page, v, made);
  zpPageUnlinkVisual(page, v);
  if (replacement) *replacement = made;
  return 1;
}

// ---- Images inside tiling patterns --------------------------------------------------------------

namespace {

struct ImageFind {
  ZPDoc* doc;
  ZPStream* stream;
  const char* key;
};

int findImage(const char* key, ZPObj* value, void* user) {
  auto* find = static_cast<ImageFind*>(user);
  ZPObj* v = value;
  if (v && v->kind == ZPOBJ_REF && find->doc) v = zpDocGetObj(find->doc, v->payload.ref);
  if (!v || v->kind != ZPOBJ_STREAM) return 0;
  ZPDict* dict = zpStreamGetDict(v->payload.stream);
  ZPObj* subtype = dict ? zpDictProbe(dict, "Subtype") : nullptr;
  if (!subtype || subtype->kind != ZPOBJ_NAME || strcmp(zpNameGetStr(subtype->payload.name), "Image") != 0) return 0;
  find->stream = v->payload.stream;
  find->key = key;
  return 1;
}

ImageFind imagePatternOf(ZPPage* page, ZPVisual* v) {
  ImageFind find{page ? page->doc : nullptr, nullptr, nullptr};
  ZPPath* path = asPath(v);
  if (!page || !path || !zpPathHasTilingPattern(v)) return find;
  ZPDict* pattern = patternDictOf(path->fillColour);
  ZPDict* resources = pattern ? zpDictProbeDict(pattern, "Resources") : nullptr;
  ZPDict* xobjects = resources ? zpDictProbeDict(resources, "XObject") : nullptr;
  if (xobjects) zpDictEnumContents(xobjects, findImage, &find);
  dvkErrorClear();
  return find;
}

}  // namespace

int zpPathHasImagePattern(ZPPage* page, ZPVisual* path) { return imagePatternOf(page, path).stream ? 1 : 0; }

ZPStream* zpPathGetImagePattern(ZPPage* page, ZPVisual* path) { return imagePatternOf(page, path).stream; }

ZPVisual* zpPathImagePatternToImage(ZPPage* page, ZPVisual* path) {
  ImageFind find = imagePatternOf(page, path);
  if (!find.stream) return nullptr;
  ZPVisual* image = zpVisualCreate(page->visPool, ZPVISUAL_IMAGE, path->ocMembership);
  if (!image) return nullptr;
  ZPObj nameValue{};
  zpObjSetName(find.key, &nameValue);
  ZPName* name = nameValue.kind == ZPOBJ_NAME ? nameValue.payload.name : nullptr;
  if (zpImageInitFromDict(page->parseContext, image, find.stream, name)) return nullptr;
  // The image stands where the pattern painted: over the path's box.
  ZPRect box = path->bbox;
  dvkRectNormalise(&box);
  ZPImage* record = zpVisualGetImage(image);
  if (!record) return nullptr;
  record->matrix = ZPMatrix{box.right - box.left, 0, 0, box.top - box.bottom, box.left, box.bottom};
  zpImageComputeQuad(image);
  return image;
}

// ---- Counting and drawing -----------------------------------------------------------------------

namespace {

void countIn(ZPVisual* v, int32_t& count, int depth) {
  for (; v && count <= ZP_MANY_PATTERNS; v = v->next) {
    if (zpVisualIsGroup(v)) {
      // Group nesting is bounded by the page's group stack; the guard keeps a damaged list finite.
      if (depth < ZP_GROUP_STACK_SIZE) countIn(zpGroupGetFirstChild(v), count, depth + 1);
      continue;
    }
    if (zpPathPaintsPattern(v)) count++;
  }
}

}  // namespace

int32_t zpPageCountPatterns(ZPPage* page) {
  int32_t count = 0;
  if (page) countIn(page->head.next, count, 0);
  zpSetManyPatterns(count > ZP_MANY_PATTERNS ? 1 : 0);
  return count;
}

int zpPageShadeVisual(ZPPage* page, ZPVisual* painted, ZPVisual** anchor) {
  ZPPath* path = asPath(painted);
  if (!page || !path || !anchor) return fail(DVK_ERR_INVALID_ARG, "zpPageShadeVisual");
  // The switch serves this page's drawing only; the scope puts it back on every way out.
  ZPManyPatternsScope scope;
  zpPageCountPatterns(page);
  ZPT2P* record = zpT2PCreate();
  if (!record) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPColour& fill = path->fillColour;
  int rc = 0;
  if (path->paintType == ZPPAINT_SHADE) {
    zpShadingSetMatrix(record, &path->editMatrix);
    rc = zpT2PLoadShading(page, patternDictOf(fill), record);
  } else if (fill.kind == ZP_CS_PATTERN && patternDictOf(fill)) {
    ZPObj* type = zpDictProbe(patternDictOf(fill), "PatternType");
    if (!type || type->kind != ZPOBJ_INT) rc = fail(DVK_ERR_NOT_AVAILABLE, zpGStrTr("invalid pattern: no pattern type in dict"));
    else if (type->payload.i != 2) rc = dvkErrorNotInVersion("zpPageShadeVisual");  // tiling patterns are drawn by the rasteriser
    else rc = zpT2PLoadPattern(page, patternDictOf(fill), nullptr, record, &fill);
  } else {
    rc = fail(DVK_ERR_INVALID_ARG, "zpPageShadeVisual: no shading");
  }
  if (!rc) {
    ZPRect region = painted->bbox;
    ZPColour dest = fill;
    rc = zpShadingApproximate(page, record, nullptr, &dest, &region, anchor, 0);
  }
  zpT2PFree(record);
  return rc;
}

ZPVisual* zpPageDrawRect(ZPPage* page, const ZPRect* rect, const ZPGState* state, const char* undoLabel,
                         int32_t flags, void* reserved, const ZPColour* fill, int32_t flags2) {
  // The label and flags belong to the editor's undo record, which the editor makes around this call.
  (void)undoLabel;
  (void)flags;
  (void)reserved;
  (void)flags2;
  if (!page || !rect) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPageDrawRect");
    return nullptr;
  }
  ZPRect r = *rect;
  dvkRectNormalise(&r);
  if (zpRectIsBogus(&r)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPageDrawRect: rectangle out of range");
    return nullptr;
  }
  ZPGState defaults;
  if (!state) {
    zpvGStateReset(&defaults);
    state = &defaults;
  }
  ZPVisual* v = zpVisualCreate(page->visPool, ZPVISUAL_PATH, nullptr);
  if (!v) return nullptr;
  auto* path = reinterpret_cast<ZPPath*>(v);
  const ZPPoint corners[4] = {{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top}};
  ZPPathSeg* last = nullptr;
  for (int i = 0; i <= 4; i++) {
    ZPPathSeg* s = nullptr;
    if (i == 4) {
      s = zpPathAllocSegment(page, ZPSEG_CLOSE, nullptr, 0);
    } else {
      const float xy[2] = {corners[i].x, corners[i].y};
      s = zpPathAllocSegment(page, i == 0 ? ZPSEG_MOVE : ZPSEG_LINE, xy, 2);
    }
    if (!s) return nullptr;
    if (last) last->next = s;
    else path->segments = s;
    last = s;
  }
  path->paintType = ZPPAINT_FILL;
  path->lineWidth = path->effectiveWidth = state->lineWidth;
  path->flatness = state->flatness;
  path->miterLimit = state->miterLimit;
  path->lineJoin = state->lineJoin;
  path->lineCap = state->lineCap;
  path->widthSet = state->widthSet;
  zpMatrixSetIdentity(&path->editMatrix);
  zpMatrixSetIdentity(&path->creationMatrix);
  path->strokeColour = state->strokeColour;
  if (fill) path->fillColour = *fill;
  else path->fillColour = state->fillColour;
  zpPathComputeBBox(&v->bbox, v);
  dvkRectToQuad(&v->quad, &v->bbox);
  zpPageAddVisual(page, v);
  return v;
}
