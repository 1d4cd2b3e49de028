#include "content/zppagedraw.h"

#include <cmath>
#include <cstring>

#include "content/zpcolour.h"
#include "content/zpcontentstate.h"
#include "content/zpgstate.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zpdocundo.h"
#include "document/zppage.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"

namespace {

bool present(const ZPColour* c) { return c && c->kind != ZP_CS_BAD; }

const ZPColour kBlack = zpColourMakeGray(0);
const ZPColour kWhite = zpColourMakeGray(1);

// The page's path builder for one drawing: the path work emptied and the graphics state at its
// defaults, the page's own state put back afterwards so that later content operators and drawings
// see it as it was.
class BuilderScope {
 public:
  explicit BuilderScope(ZPPage* page) : page_(page), saved_(page->run->gstate) {
    zpPathResetWork(page);
    zpGStateInit(&page->run->gstate, nullptr);
  }
  ~BuilderScope() { page_->run->gstate = saved_; }
  BuilderScope(const BuilderScope&) = delete;
  BuilderScope& operator=(const BuilderScope&) = delete;
  ZPGState& state() { return page_->run->gstate; }

 private:
  ZPPage* page_;
  ZPGState saved_;
};

// The document and selection checks every drawing starts with; the selection or NULL with 42.
ZPSelect* selectOf(ZPPage* page) {
  ZPDoc* doc = zpPageGetDoc(page);
  if (!doc) {
    DVKERR(DVK_ERR_INVALID_DATA, "%s", "NULL pointer to doc");
    return nullptr;
  }
  ZPSelect* select = zpDocGetSelect(doc);
  if (!select) DVKERR(DVK_ERR_INVALID_DATA, "%s", "NULL pointer to selection object");
  return select;
}

void setColours(ZPVisual* v, const ZPColour* stroke, const ZPColour* fill) {
  auto* path = reinterpret_cast<ZPPath*>(v);
  if (stroke) path->strokeColour = *stroke;
  if (fill) path->fillColour = *fill;
  else path->fillColour = ZPColour{};
}

// Keeps a made path (record 1: recorded when labelled) or takes it off the page (record 0).
int keepOrDetach(ZPPage* page, ZPSelect* select, ZPVisual* v, const char* label, int record) {
  if (record) {
    if (label && *label) return zpDocUndoSaveAdd(select, zpPageGetIndex(page), v, label);
    return 0;
  }
  zpPageUnlinkVisual(page, v);
  zpVisualUnlinkBoth(v);
  return 0;
}

// What a drawing operation that the user sees ends with: the page edited and, for a kept path, the
// document's default ExtGState as its only graphics-state entry.
ZPVisual* finishShown(ZPPage* page, ZPVisual* v, int record) {
  if (!v) return nullptr;
  if (record && zpVisualSetDefaultExtGState(page, v)) return nullptr;
  zpPageSetEdited(page);
  return v;
}

}  // namespace

void zpDrawSpecInit(ZPDrawSpec* spec, const ZPGState* gstate, const ZPPoint* points, int32_t count, int detached,
                    int closed, const ZPColour* stroke, const ZPColour* fill, float width) {
  if (!spec) return;
  *spec = ZPDrawSpec{};
  spec->points = points;
  spec->count = count;
  spec->detached = detached;
  spec->closed = closed;
  if (gstate) {
    spec->fill = &gstate->fillColour;
    spec->stroke = &gstate->strokeColour;
    spec->width = gstate->lineWidth;
  }
  if (stroke) {
    spec->stroke = stroke;
    spec->width = width;
  }
  if (fill) spec->fill = fill;
  const bool line = count == 2;
  const bool hasStroke = present(spec->stroke), hasFill = present(spec->fill);
  if (!hasStroke && !hasFill) {
    if (line) {
      spec->stroke = &kBlack;
      spec->paint = ZPPAINT_STROKE;
    } else {
      spec->fill = &kBlack;
      spec->paint = ZPPAINT_FILL_EO;
    }
  } else if (!hasFill) {
    spec->paint = ZPPAINT_STROKE;
  } else if (line) {
    // A line has nothing to fill: it strokes, in black when it has no stroke colour.
    if (!hasStroke) spec->stroke = &kBlack;
    spec->paint = ZPPAINT_STROKE;
  } else {
    spec->paint = hasStroke ? ZPPAINT_FILL_STROKE_EO : ZPPAINT_FILL_EO;
  }
}

ZPVisual* zpPageDrawPath(ZPPage* page, const ZPDrawSpec* spec, const char* label, ZPRect* box, int record,
                         int smooth) {
  if (!page || !spec) return nullptr;
  ZPSelect* select = selectOf(page);
  if (!select) return nullptr;
  ZPVisual* v = nullptr;
  {
    BuilderScope builder(page);
    ZPGState& gs = builder.state();
    gs.lineWidth = spec->width;
    gs.lineCap = 0;
    gs.lineJoin = record ? 0 : 2;
    // A stroke colour that is none would leave the path with an empty colour space to write.
    if (present(spec->stroke)) gs.strokeColour = *spec->stroke;
    if (present(spec->fill)) gs.fillColour = *spec->fill;
    v = zpPathCreateFromPoints(page, spec->detached, spec->points, spec->count, static_cast<uint16_t>(spec->paint),
                               spec->closed, smooth && zpGetSmoothLines() ? 1 : 0);
  }
  if (!v) return nullptr;
  setColours(v, spec->stroke, spec->fill);
  // A detached path is a heap block outside the page's lists: there is nothing to unlink.
  if (!spec->detached && keepOrDetach(page, select, v, label, record)) return nullptr;
  if (box) *box = v->bbox;
  v->alpha = 1.0f;
  return v;
}

ZPVisual* zpPageDrawLine(ZPPage* page, float x0, float y0, float x1, float y1, const ZPGState* gstate, int record,
                         const ZPColour* stroke, const ZPColour* fill, float width) {
  if (!page) return nullptr;
  if (std::fabs(x1 - x0) < 0.0005f && std::fabs(y1 - y0) < 0.0005f) return nullptr;
  const ZPPoint points[2] = {{x0, y0}, {x1, y1}};
  ZPDrawSpec spec;
  zpDrawSpecInit(&spec, gstate, points, 2, 0, 0, stroke, fill, width);
  spec.paint = ZPPAINT_STROKE;
  ZPVisual* v = zpPageDrawPath(page, &spec, "add line", nullptr, record, 0);
  if (!v) return nullptr;
  // The matrix tells the selection the line's angle (the points are already in page space).
  zpMatrixMakeRotation(&reinterpret_cast<ZPPath*>(v)->editMatrix, std::atan2(double(y1) - y0, double(x1) - x0),
                       &points[0]);
  return finishShown(page, v, record);
}

ZPVisual* zpPageDrawRect(ZPPage* page, const ZPRect* rect, const ZPGState* gstate, const char* label, int record,
                         const ZPColour* stroke, const ZPColour* fill, float width) {
  if (!page || !rect) return nullptr;
  ZPRect r = *rect;
  dvkRectNormalise(&r);
  if (!(r.right > r.left && r.top > r.bottom)) return nullptr;
  const ZPPoint points[5] = {{r.left, r.bottom}, {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom},
                             {r.left, r.bottom}};
  ZPDrawSpec spec;
  zpDrawSpecInit(&spec, gstate, points, 5, 0, 1, stroke, fill, width);
  return finishShown(page, zpPageDrawPath(page, &spec, label, nullptr, record, 0), record);
}

void zpRectEllipsePoints(const ZPRect* rect, ZPPoint* out) {
  if (!rect || !out) return;
  const float cx = (rect->left + rect->right) / 2, cy = (rect->top + rect->bottom) / 2;
  // Control points at 1/1.8 of the half-axis from each end point, along its tangent.
  auto at = [](float edge, float centre) { return (edge - centre) / 1.8f + centre; };
  out[0] = {cx, rect->top};
  // Top middle to right middle.
  out[1] = {at(rect->right, cx), rect->top};
  out[2] = {rect->right, at(rect->top, cy)};
  out[3] = {rect->right, cy};
  // Right middle to bottom middle.
  out[4] = {rect->right, at(rect->bottom, cy)};
  out[5] = {at(rect->right, cx), rect->bottom};
  out[6] = {cx, rect->bottom};
  // Bottom middle to left middle.
  out[7] = {at(rect->left, cx), rect->bottom};
  out[8] = {rect->left, at(rect->bottom, cy)};
  out[9] = {rect->left, cy};
  // Left middle back to top middle.
  out[10] = {rect->left, at(rect->top, cy)};
  out[11] = {at(rect->left, cx), rect->top};
  out[12] = {cx, rect->top};
}

ZPVisual* zpPageDrawEllipse(ZPPage* page, const ZPRect* rect, const ZPGState* gstate, int record,
                            const ZPColour* stroke, const ZPColour* fill, float width) {
  if (!page || !rect) return nullptr;
  ZPRect r = *rect;
  dvkRectNormalise(&r);
  if (!(r.right > r.left && r.top > r.bottom)) return nullptr;
  ZPSelect* select = selectOf(page);
  if (!select) return nullptr;
  ZPPoint points[13];
  zpRectEllipsePoints(&r, points);
  ZPDrawSpec spec;
  zpDrawSpecInit(&spec, gstate, points, 13, 0, 1, stroke, fill, width);
  ZPVisual* v = nullptr;
  {
    BuilderScope builder(page);
    ZPGState& gs = builder.state();
    gs.lineWidth = spec.width;
    if (present(spec.stroke)) gs.strokeColour = *spec.stroke;
    if (present(spec.fill)) gs.fillColour = *spec.fill;
    v = zpPathCreateFromCurves(page, points, static_cast<uint16_t>(spec.paint));
  }
  if (!v) return nullptr;
  setColours(v, spec.stroke, spec.fill);
  if (keepOrDetach(page, select, v, record ? zpGStrTr("add ellipse") : nullptr, record)) return nullptr;
  v->alpha = 1.0f;
  return finishShown(page, v, record);
}

ZPVisual* zpPageDrawPolygon(ZPPage* page, const ZPPolygonRequest* request) {
  if (!page || !request) return nullptr;
  if (request->replace) zpPageDeleteVisual(page, request->replace);
  ZPDrawSpec spec;
  zpDrawSpecInit(&spec, request->gstate, request->points, request->count, 0, request->closed, request->stroke,
                 request->fill, request->width);
  return finishShown(page, zpPageDrawPath(page, &spec, "add polygon", request->box, request->record, request->smooth),
                     request->record);
}

ZPVisual* zpPageAppendPath(ZPPage* page, const ZPPoint* points, int32_t count, ZPRect* box, ZPVisual* replace,
                           const ZPGState* gstate) {
  if (!page) return nullptr;
  if (replace) zpPageDeleteVisual(page, replace);
  ZPDrawSpec spec;
  zpDrawSpecInit(&spec, gstate, points, count, 0, 0, nullptr, nullptr, 0);
  // Built in the page's pool and appended there: a heap path on the page would never be freed.
  ZPVisual* v = zpPageDrawPath(page, &spec, nullptr, box, 1, 0);
  if (!v) {
    DVKERR(DVK_ERR_INVALID_DATA, "%s", "NULL pointer to vis");
    return nullptr;
  }
  return v;
}

ZPVisual* zpPageDrawLineAfter(ZPPage* page, ZPVisual* visual, float x0, float y0, float x1, float y1,
                              const ZPColour* stroke, const ZPColour* fill) {
  if (!page) return nullptr;
  // Black when no stroke colour is given: the width goes with a stroke colour.
  ZPVisual* line = zpPageDrawLine(page, x0, y0, x1, y1, nullptr, 0, stroke ? stroke : &kBlack, fill, 1.0f);
  if (line && visual) {
    zpVisualSetNext(visual, line);
    zpVisualSetPrev(line, visual);
  }
  return line;
}

int zpPageDrawWhiteBox(ZPPage* page, const ZPRect* rect) {
  if (!page) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  ZPVisual* v = zpPageDrawRect(page, rect, nullptr, nullptr, 1, nullptr, &kWhite, 0.0f);
  return v ? 0 : dvkErrorGetCode();
}
