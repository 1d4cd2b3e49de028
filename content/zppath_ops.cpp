// The path operators of content streams: construction (m l c v y re h), painting (S s f F f* B B*
// b b* n), clipping (W W*) and shading regions (sh). Each acts on the parse context's target page.
#include <cmath>
#include <cstring>
#include "content/zpcontentstate.h"
#include "content/zpgstate.h"
#include "content/zppath.h"
#include "content/zppath_internal.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"

namespace {

ZPPage* targetOf(ZPParseContext* ctx) { return static_cast<ZPPage*>(zpParseContextGetTarget(ctx)); }

// Pops n numbers, maps the points through the CTM and appends one segment of the kind. The current
// point becomes the last point; lines and curves open the subpath.
int addPoints(ZPParseContext* ctx, uint8_t kind, int n) {
  if (!ctx) return 0;
  float values[6] = {};
  int rc = getRealArgArray(ctx, values, 6, n);
  if (rc) return rc;
  ZPPage* page = targetOf(ctx);
  if (!page) return 0;
  ZPPoint points[3];
  for (int i = 0; i < n / 2; i++) points[i] = {values[2 * i], values[2 * i + 1]};
  rc = zpPathTransformPoints(page, points, points, n / 2, &page->run->gstate);
  if (rc) return rc;
  for (int i = 0; i < n / 2; i++) {
    values[2 * i] = points[i].x;
    values[2 * i + 1] = points[i].y;
  }
  rc = zpPathAddSegment(page, kind, values, n);
  if (rc) return rc;
  const ZPPoint& last = points[n / 2 - 1];
  zpGStateSetCurrentPoint(&page->run->gstate, last.x, last.y);
  if (kind != ZPSEG_MOVE) {
    if (ZPPathWork* w = zpPathGetWork(page)) w->open = 1;
  }
  return 0;
}

// Takes the Clip group opened for a clip that was not made out of the list again.
void dropClipGroup(ZPPage* page, ZPVisual* group) {
  if (page->run->groupTop >= 0 && page->run->groupTop < ZP_GROUP_STACK_SIZE &&
      &page->run->groupStack[page->run->groupTop].group->header == group)
    page->run->groupTop--;
  zpPageUnlinkVisual(page, group);
}

// Makes the clip path of a W or W* from the path under construction, as the first child of a new
// Clip group that stays open until the graphics state that opened it is restored. A clip that
// encloses nothing (no path, a point, a single line) is kept too: what is drawn under it shows
// nothing, as other readers draw it.
int makeClip(ZPPage* page, uint16_t clipType) {
  ZPPathWork* w = zpPathGetWork(page);
  if (!w) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPGState& gs = page->run->gstate;
  ZPVisual* group = zpPageBeginGroup(page, ZPGROUP_CLIP, nullptr);
  if (!group) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPVisual* clip = nullptr;
  int rc = w->head.next ? zpPathPaint(page, 0, clipType, &clip) : 0;
  if (rc == DVK_ERR_SINGLE_LINE_CLIP) {
    // A single-line clip: the painting step refuses it (and sets the line-clip flag); it is made
    // below as a clip of no area.
    dvkErrorClear();
    rc = 0;
  }
  if (!rc && !clip) {
    if (!w->head.next) {
      const float none[4] = {0, 0, 0, 0};
      rc = zpPathAddSegment(page, ZPSEG_RECT, none, 4);
    }
    gs.emptyClipPending = 0;
    if (!rc) rc = zpPathPaint(page, 0, ZPPAINT_NONE, &clip);
    if (clip) {
      zpPathSetPaintType(clip, clipType);
      gs.clip = clip;
    }
  }
  if (!clip) dropClipGroup(page, group);
  return rc;
}

// A painting operator: the painted path (none for n), then the clip that W or W* asked for, made
// from the same segments. Painting comes first because the clip governs what follows, not the
// stroke or fill of its own path.
int paint(ZPParseContext* ctx, uint16_t paintType, bool closeFirst) {
  ZPPage* page = targetOf(ctx);
  if (!page) {
    DVKERR(DVK_ERR_PARSING, "Bad context for page marking command");
    return 0;
  }
  if (closeFirst) {
    int rc = zpPathCloseSubpath(page);
    if (rc) return rc;
  }
  ZPPathWork* w = zpPathGetWork(page);
  if (!w) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  uint16_t clipType = w->clipPending;
  w->clipPending = 0;
  if (!clipType) return zpPathPaint(page, 0, paintType, nullptr);

  if (paintType != ZPPAINT_NONE) {
    ZPPathSeg* copy = nullptr;
    if (w->head.next && !(copy = zpPathCopySegments(page, w->head.next))) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    int rc = zpPathPaint(page, 0, paintType, nullptr);
    if (rc) return rc;
    // The painted path took the segments; the clip gets its own copy, so editing one leaves the
    // other alone.
    w->head.next = copy;
    w->tail = &w->head;
    while (w->tail->next) w->tail = w->tail->next;
  }
  int rc = makeClip(page, clipType);
  // The clip has been dealt with here; an empty one must not turn a later n into a clip.
  page->run->gstate.emptyClipPending = 0;
  zpPathResetWork(page);
  return rc;
}

int setClip(ZPParseContext* ctx, uint16_t clipType) {
  ZPPage* page = ctx ? targetOf(ctx) : nullptr;
  if (!page) return 0;
  ZPPathWork* w = zpPathGetWork(page);
  if (!w) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  w->clipPending = clipType;
  return 0;
}

}  // namespace

// ---- Construction -------------------------------------------------------------------------------

int zpfMoveTo(ZPParseContext* ctx, ZPObj*) { return addPoints(ctx, ZPSEG_MOVE, 2); }
int zpfLineTo(ZPParseContext* ctx, ZPObj*) { return addPoints(ctx, ZPSEG_LINE, 2); }
int zpfCurveTo(ZPParseContext* ctx, ZPObj*) { return addPoints(ctx, ZPSEG_CURVE, 6); }
int zpfCurveToV(ZPParseContext* ctx, ZPObj*) { return addPoints(ctx, ZPSEG_CURVE_V, 4); }
int zpfCurveToY(ZPParseContext* ctx, ZPObj*) { return addPoints(ctx, ZPSEG_CURVE_Y, 4); }

int zpfRectangle(ZPParseContext* ctx, ZPObj*) {
  if (!ctx) return 0;
  float v[4] = {};
  int rc = getRealArgArray(ctx, v, 4, 4);
  if (rc) return rc;
  ZPPage* page = targetOf(ctx);
  if (!page) return 0;
  ZPPoint corners[5] = {{v[0], v[1]}, {v[0] + v[2], v[1]}, {v[0] + v[2], v[1] + v[3]}, {v[0], v[1] + v[3]}, {v[0], v[1]}};
  rc = zpPathTransformPoints(page, corners, corners, 5, &page->run->gstate);
  if (rc) return rc;
  for (int i = 0; i < 4; i++) {
    const float xy[2] = {corners[i].x, corners[i].y};
    rc = zpPathAddSegment(page, i == 0 ? ZPSEG_MOVE : ZPSEG_LINE, xy, 2);
    if (rc) return rc;
  }
  zpGStateSetCurrentPoint(&page->run->gstate, corners[4].x, corners[4].y);
  rc = zpPathAddSegment(page, ZPSEG_CLOSE, nullptr, 0);
  if (rc) return rc;
  if (ZPPathWork* w = zpPathGetWork(page)) w->open = 0;
  return 0;
}

int zpfClosePath(ZPParseContext* ctx, ZPObj*) {
  ZPPage* page = ctx ? targetOf(ctx) : nullptr;
  return page ? zpPathCloseSubpath(page) : 0;
}

// ---- Painting -----------------------------------------------------------------------------------

int zpfStroke(ZPParseContext* ctx, ZPObj*) { return paint(ctx, ZPPAINT_STROKE, false); }
int zpfCloseStroke(ZPParseContext* ctx, ZPObj*) { return paint(ctx, ZPPAINT_STROKE, true); }
int zpfFill(ZPParseContext* ctx, ZPObj*) { return paint(ctx, ZPPAINT_FILL, false); }
int zpfFillEvenOdd(ZPParseContext* ctx, ZPObj*) { return paint(ctx, ZPPAINT_FILL_EO, false); }
int zpfFillStroke(ZPParseContext* ctx, ZPObj*) { return paint(ctx, ZPPAINT_FILL_STROKE, false); }
int zpfCloseFillStroke(ZPParseContext* ctx, ZPObj*) { return paint(ctx, ZPPAINT_FILL_STROKE, true); }
int zpfFillStrokeEvenOdd(ZPParseContext* ctx, ZPObj*) { return paint(ctx, ZPPAINT_FILL_STROKE_EO, false); }
int zpfCloseFillStrokeEvenOdd(ZPParseContext* ctx, ZPObj*) { return paint(ctx, ZPPAINT_FILL_STROKE_EO, true); }
int zpfEndPath(ZPParseContext* ctx, ZPObj*) { return paint(ctx, ZPPAINT_NONE, false); }

int zpfClip(ZPParseContext* ctx, ZPObj*) { return setClip(ctx, ZPPAINT_CLIP); }
int zpfClipEvenOdd(ZPParseContext* ctx, ZPObj*) { return setClip(ctx, ZPPAINT_CLIP_EO); }

// ---- Shading regions ----------------------------------------------------------------------------

int zpfShadeFill(ZPParseContext* ctx, ZPObj*) {
  if (!ctx) return 0;
  ZPPage* page = targetOf(ctx);
  if (!page) {
    DVKERR(DVK_ERR_PARSING, "Bad context for page marking command");
    return 0;
  }
  ZPGState& gs = page->run->gstate;
  // Under a single-line clip the region is still recorded: the clip it lies in shows nothing of it.
  ZPObj* nameObj = zpParseContextPop(ctx);
  if (!nameObj || nameObj->kind != ZPOBJ_NAME) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", zpGStrTr("shade fill operator with no name"));
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  ZPName* name = nameObj->payload.name;
  ZPDict* where = nullptr;
  ZPObj* shading = zpPageFindResourceIn(page, "Shading", zpNameGetStr(name), &where);
  if (!shading || (shading->kind != ZPOBJ_DICT && shading->kind != ZPOBJ_STREAM)) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", zpGStrTr("shading dictionary in shading resources"));
    return DVK_ERR_NO_SUCH_OBJECT;
  }

  auto* layer = static_cast<ZPDict*>(zpParseContextGetLayer(page->parseContext));
  ZPVisual* v = zpVisualCreate(page->visPool, ZPVISUAL_PATH, layer);
  if (!v) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  auto* path = reinterpret_cast<ZPPath*>(v);

  ZPRect region{};
  if (gs.clip) region = gs.clip->bbox;
  else region = page->mediaBox;
  dvkRectNormalise(&region);
  dvkRectGrow(&region, 5, 5);
  const float corners[4] = {region.left, region.bottom, region.right, region.top};
  path->segments = zpPathAllocSegment(page, ZPSEG_RECT, corners, 4);
  if (!path->segments) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  path->paintType = ZPPAINT_SHADE;
  path->lineWidth = 1.0f;
  path->effectiveWidth = 1.0f;
  path->flatness = gs.flatness;
  path->miterLimit = gs.miterLimit;
  path->lineJoin = gs.lineJoin;
  path->lineCap = gs.lineCap;
  v->bbox = region;
  dvkRectToQuad(&v->quad, &region);

  ZPColour& fill = path->fillColour;
  fill = ZPColour{};
  fill.kind = ZP_CS_SHADE;
  fill.count = 3;
  fill.patternMarker = ZP_CS_SHADE;
  fill.spaceName = name;
  fill.patternName = name;
  fill.resources = where;
  if (shading->kind == ZPOBJ_DICT) {
    fill.patternDict = shading->payload.dict;
  } else {
    fill.patternStream = shading->payload.stream;
    fill.patternDict = zpStreamGetDict(shading->payload.stream);
  }
  path->strokeColour = gs.strokeColour;
  // The region carries the CTM in its edit matrix: the shading's own space maps through it.
  path->editMatrix = gs.ctm;
  path->creationMatrix = gs.ctm;

  int rc = zpGStateSetVisualExtGState(page, v);
  if (rc) return rc;
  int locked = 0, redacted = 0;
  if (ZPObj* tag = zpParseContextGetTagState(page->parseContext, &locked, &redacted)) v->tag = *tag;
  if (locked) v->locked = 1;
  if (redacted) {
    path->redactMark = 1;
    page->run->redactionCount++;
  }
  zpPageAddVisual(page, v);
  if (ZPPathWork* w = zpPathGetWork(page)) {
    uint16_t pending = w->clipPending;
    zpPathResetWork(page);
    w->clipPending = pending;
  }
  return 0;
}
