// The display-list walk: per-band driver, culling walker and dispatch by visual kind.
#include "render/sketch.h"

#include <atomic>
#include <vector>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "content/zpcolour.h"
#include "content/zpgstate.h"
#include "content/zpimage.h"
#include "content/zpgroup.h"
#include "pdf/zpfdict.h"
#include "content/zppath.h"
#include "content/zppath_geom.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "render/ripappearances.h"
#include "render/ripcallbacks.h"
#include "render/enumpolys.h"
#include "render/ripcallbacks_text.h"
#include "render/ripdifferences.h"
#include "render/rip.h"
#include "render/riporvalo.h"
#include "render/riptransparencygroup.h"
#include "render/riputils.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/quad.h"
#include "text/zptldecorate_lines.h"
#include "text/zptext.h"
#include "content/zpdoccontent.h"

namespace {

// Groups nest through forms, Type 3 procedures and pattern cells; a file can nest them deeply, so
// the recursion is bounded rather than trusted.
constexpr int kMaxWalkDepth = 64;
thread_local int tWalkDepth = 0;

// Strip chains are built by the page loader; the bound only keeps a damaged chain from looping.
constexpr int kMaxStrips = 1 << 20;

constexpr float kOpacityEpsilon = 0.0005f;

// While an annotation appearance is drawn: the map from page space into the space of its list (the
// list is kept relative to the annotation rectangle and placed through the page matrix), so that
// culling compares like with like.
thread_local const ZPMatrix* tListFromPage = nullptr;

ZPRect normalised(ZPRect r) {
  if (r.top < r.bottom) std::swap(r.top, r.bottom);
  if (r.right < r.left) std::swap(r.left, r.right);
  return r;
}

// Both normalised (top >= bottom in page space). NaN boxes meet nothing.
bool rectsMeet(const ZPRect& a, const ZPRect& b) {
  return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

// Device pixels are y-up like page space: a clip rectangle that holds anything has top > bottom.
bool clipIsEmpty(const RendStruct* rs) { return !(rs->clip.right > rs->clip.left && rs->clip.top > rs->clip.bottom); }

bool isBiLevel(const RendStruct* rs) { return rs->device.code == RIP_DEVICE_BILEVEL; }

// Children of a transparency group are being walked (not the group's single visual).
bool inTransparencyGroup(const RendStruct* rs) {
  return ripGroupDepth(rs) > 0 && ripGroupContentVisual(rs) == nullptr;
}

ZPDoc* docOf(const RendStruct* rs) { return rs->job->page ? rs->job->page->doc : nullptr; }

bool ocrMode(const RendStruct* rs) {
  ZPDoc* doc = docOf(rs);
  return doc && zpDocInOCRCorrectionMode(doc);
}

// Text of modes 4 to 7: it adds its glyphs to the clip (modes 4 to 6 paint first).
bool isClippingChar(const ZPVisual* v) {
  return v->type == ZPVISUAL_TEXT && zpTextModeClips(zpTextGetRenderMode(v));
}

// A visual whose box cannot be trusted for culling.
bool mustNotCull(const ZPVisual* v) {
  if (zpVisualIsClipPath(v) || isClippingChar(v)) return true;
  if (v->type == ZPVISUAL_GROUP) {
    uint8_t kind = zpGroupGetKind(v);
    return kind == ZPGROUP_CLIP || kind == ZPGROUP_FORM_CONTROL;
  }
  return v->type == ZPVISUAL_TEXT && zpTextUsesChartwellFont(v);
}

// A clipping path that only repeats the crop box changes nothing.
bool isCropBoxClip(const RendStruct* rs, const ZPVisual* v) {
  uint16_t paint = zpPathGetPaintType(v);
  if (paint != ZPPAINT_CLIP && paint != ZPPAINT_CLIP_EO) return false;
  if (!rs->job->page || !zpPathIsRectangle(v)) return false;
  ZPRect box = normalised(v->bbox);
  ZPRect crop = normalised(rs->job->page->cropBox);
  return std::fabs(box.left - crop.left) <= 0.1f && std::fabs(box.right - crop.right) <= 0.1f &&
         std::fabs(box.top - crop.top) <= 0.1f && std::fabs(box.bottom - crop.bottom) <= 0.1f;
}

// The soft mask of a visual: inside a transparency group only what the group's content set counts.
ZPObj* softMaskOf(RendStruct* rs, ZPVisual* v) {
  if (zpGetShowOutlines()) return nullptr;
  // v being painted as the content of its own group: its mask is applied by that group.
  if (ripGroupContentVisual(rs) == v) return nullptr;
  return ripGroupRelativeSoftMask(v, ripGroupBaseTop(rs));
}

// Offscreen groups are neither made on the bi-level device (no colour to composite) nor inside
// pattern cells and glyph procedures (painted in target mode, opaque).
bool groupsAllowed(const RendStruct* rs, const ZPVisual* v) {
  return !isBiLevel(rs) && !rs->out.targetMode && ripGroupContentVisual(rs) != v;
}

// Sets the opacity the walk paints v with (and, inside a transparency group, v's blend mode, which
// the caller puts back); false when v paints nothing at it.
bool takeOpacity(RendStruct* rs, ZPVisual* v) {
  // Inside a transparency group the graphics state starts afresh: only the ExtGState entries a
  // child set within the group count (the group's own were applied to it as a whole).
  bool relative = inTransparencyGroup(rs);
  if (relative) {
    uint8_t blend = ZP_BLEND_NORMAL;
    float alpha = ripGroupRelativeAlpha(v, ripGroupBaseTop(rs), &blend);
    rs->transparency.opacity = zpGetShowOutlines() ? 1.0f : alpha;
    v->blendMode = blend;
  } else if (!rs->transparency.inGroup) {
    rs->transparency.opacity = zpGetShowOutlines() ? 1.0f : zpVisualComputeAlpha(v);
  }
  // NaN draws nothing too.
  return !(relative || !rs->transparency.inGroup) || std::fabs(rs->transparency.opacity) >= kOpacityEpsilon;
}

int drawGroupedVisual(RendStruct* rs, ZPVisual* v, const RipCallbacks* cb, void* placement, ZPFont* font,
                      int walkArg, ZPObj* softMask) {
  RipGroupParams params{};
  params.opacity = rs->transparency.opacity;
  params.blendMode = v->blendMode;
  params.isolated = 1;
  params.softMask = softMask;
  if ((v->type == ZPVISUAL_PATH || v->type == ZPVISUAL_TEXT) && zpVisualIsFilled(v) && zpVisualIsStroked(v)) {
    // The fill at ca, then the stroke at CA over it: each part is painted into the group at its
    // own opacity, and the group composited as it is (one opacity of its own would scale both).
    params.contentOpacity = rs->transparency.opacity;
    params.opacity = 1.0f;
  }
  return ripDrawGrouped(rs, v, cb, placement, font, walkArg, &params);
}

int drawPathPlainly(RendStruct* rs, ZPVisual* v, const RipCallbacks* cb, void* placement, ZPFont* font) {
  uint8_t savedBlend = rs->transparency.blendMode;
  rs->transparency.blendMode = v->blendMode;
  int rc = cb->drawPath ? cb->drawPath(rs, placement, font, v, rs->walk.noCull ? 1 : 0, 0) : 0;
  rs->transparency.blendMode = savedBlend;
  return rc;
}

// A path that fills and strokes, its stroke not opaque: the fill at ca first, then the stroke
// alone through a group at CA over it, each part drawn with the other taken out of the paint type
// for the while.
int drawFillThenGroupedStroke(RendStruct* rs, ZPVisual* v, const RipCallbacks* cb, void* placement, ZPFont* font,
                              int walkArg, float fillShare, float strokeShare) {
  auto* path = reinterpret_cast<ZPPath*>(v);
  const uint16_t paint = path->paintType;
  const float opacity = rs->transparency.opacity;
  path->paintType = paint == ZPPAINT_FILL_STROKE_EO ? ZPPAINT_FILL_EO : ZPPAINT_FILL;
  rs->transparency.opacity = opacity * fillShare;
  int rc = rs->transparency.opacity >= kOpacityEpsilon ? drawPathPlainly(rs, v, cb, placement, font) : 0;
  path->paintType = ZPPAINT_STROKE;
  rs->transparency.opacity = opacity * strokeShare;
  if (!rc && rs->transparency.opacity >= kOpacityEpsilon)
    rc = drawGroupedVisual(rs, v, cb, placement, font, walkArg, nullptr);
  path->paintType = paint;
  rs->transparency.opacity = opacity;
  return rc;
}

int dispatchPath(RendStruct* rs, ZPVisual* v, const RipCallbacks* cb, void* placement,
                 ZPFont* font, int walkArg) {
  if (isCropBoxClip(rs, v)) return 0;
  if (zpVisualGetGuideFlags(v)) return 0;  // drawn by the guide pass
  if (!rs->walk.noCull && clipIsEmpty(rs)) return 0;
  if (ocrMode(rs)) rs->transparency.opacity *= 0.25f;
  if (groupsAllowed(rs, v) && !zpVisualIsClipPath(v)) {
    ZPObj* softMask = softMaskOf(rs, v);
    if (softMask) return drawGroupedVisual(rs, v, cb, placement, font, walkArg, softMask);
    // A stroke with opacity is drawn opaque into a group composited at its CA, so that where its
    // pieces overlap (joins, crossings) the page shows one layer of it, not two.
    uint16_t paint = zpPathGetPaintType(v);
    bool both = paint == ZPPAINT_FILL_STROKE || paint == ZPPAINT_FILL_STROKE_EO;
    float fillShare = 1.0f, strokeShare = 1.0f;
    if (both) ripOpacityShares(rs, v, &fillShare, &strokeShare);
    bool strokeAlpha =
        zpVisualIsStroked(v) && std::fabs(rs->transparency.opacity * strokeShare - 1.0f) >= kOpacityEpsilon;
    if (strokeAlpha && both)
      return drawFillThenGroupedStroke(rs, v, cb, placement, font, walkArg, fillShare, strokeShare);
    if (strokeAlpha) return drawGroupedVisual(rs, v, cb, placement, font, walkArg, nullptr);
  }
  return drawPathPlainly(rs, v, cb, placement, font);
}

int dispatchImage(RendStruct* rs, ZPVisual* v, const RipCallbacks* cb, void* placement, ZPFont* font,
                  int walkArg) {
  if (rs->job->omitImages) return 0;
  if (!rs->walk.noCull && clipIsEmpty(rs)) return 0;
  if (ocrMode(rs)) rs->transparency.opacity *= 0.25f;
  if (groupsAllowed(rs, v)) {
    // The image's own mask (SMask, or an image-mask Mask) wins over the graphics state's.
    ZPObj* own = zpImageGetOwnMask(v);
    ZPObj* softMask = own ? own : softMaskOf(rs, v);
    if (softMask) {
      // A masked image that fails is recorded like any failed image; the page goes on.
      if (drawGroupedVisual(rs, v, cb, placement, font, walkArg, softMask)) rs->walk.pageError = RIP_PAGE_ERROR_IMAGE;
      return 0;
    }
  }
  int strips = 0;
  for (ZPVisual* part = v; part && strips < kMaxStrips; part = zpImageGetNextStrip(part), strips++) {
    auto* image = reinterpret_cast<ZPImageVisual*>(part);
    int rc = cb->drawImage ? cb->drawImage(rs, &part->quad, part, &image->image) : 0;
    if (rc) rs->walk.pageError = RIP_PAGE_ERROR_IMAGE;  // the rest of the page is still drawn
  }
  return 0;
}

// Outlines a clip group's path when the job shows clipping paths.
int outlineClipGroup(RendStruct* rs, ZPVisual* g, const RipCallbacks* cb, void* placement,
                     ZPFont* font) {
  if (!rs->job->showClippingPaths || !zpGroupIsClip(g)) return 0;
  ZPVisual* child = zpGroupGetFirstChild(g);
  if (!child || !zpVisualIsClipPath(child) || zpVisualIsHidden(rs->job->page, child)) return 0;
  return cb->drawPath ? cb->drawPath(rs, placement, font, child, rs->walk.noCull ? 1 : 0, 0) : 0;
}

// A form is painted through a group bitmap when anything applies to it as a whole: an opacity, a
// blend mode, isolation, knockout or a soft mask.
bool formNeedsGroup(RendStruct* rs, ZPVisual* g) {
  if (softMaskOf(rs, g)) return true;
  bool isolated = false, knockout = false;
  ripFormGroupFlags(g, &isolated, &knockout);
  return isolated || knockout || std::fabs(rs->transparency.opacity - 1.0f) >= kOpacityEpsilon ||
         g->blendMode != ZP_BLEND_NORMAL;
}

int dispatchGroup(RendStruct* rs, ZPVisual* g, const RipCallbacks* cb, void* placement,
                  ZPFont* font, int walkArg) {
  uint8_t kind = zpGroupGetKind(g);
  bool text = kind == ZPGROUP_TEXT;
  if (!text && cb->saveClip) cb->saveClip(rs, g, walkArg, zpVisualGetParent(g));
  int rc = 0;
  bool outlines = zpGetShowOutlines() != 0;
  uint8_t dev = rs->device.code;
  if (kind == ZPGROUP_SHADE && !outlines &&
      (dev == RIP_DEVICE_RGB || dev == RIP_DEVICE_BGRA || dev == RIP_DEVICE_GREY || dev == RIP_DEVICE_CMYK)) {
    // A shade group holds a shading clipped to its shape: its children are painted as they are,
    // through a group only when a mask or an opacity of its own applies to the whole.
    ZPObj* softMask = groupsAllowed(rs, g) ? softMaskOf(rs, g) : nullptr;
    if (softMask || (groupsAllowed(rs, g) && std::fabs(rs->transparency.opacity - 1.0f) >= kOpacityEpsilon)) {
      RipGroupParams params{};
      params.opacity = rs->transparency.opacity;
      params.blendMode = g->blendMode;
      params.isolated = 1;
      params.softMask = softMask;
      rc = ripDrawGrouped(rs, g, cb, placement, font, walkArg, &params);
    } else {
      rc = dvkProcessDisplayListX(rs, zpGroupGetFirstChild(g), cb, placement, font, walkArg);
    }
  } else if (kind == ZPGROUP_FORM && !outlines && groupsAllowed(rs, g) && formNeedsGroup(rs, g)) {
    bool isolated = false, knockout = false;
    bool transparency = ripFormGroupFlags(g, &isolated, &knockout);
    RipGroupParams params{};
    params.opacity = rs->transparency.opacity;
    params.blendMode = g->blendMode;
    params.isolated = isolated ? 1 : 0;
    params.knockout = knockout ? 1 : 0;
    params.softMask = softMaskOf(rs, g);
    // A form that is no transparency group would hand its opacity to each of its objects; the
    // interpreter starts every form's ExtGState stack afresh, so the form applies it as a whole.
    (void)transparency;
    rc = ripDrawGrouped(rs, g, cb, placement, font, walkArg, &params);
  } else {
    rc = outlineClipGroup(rs, g, cb, placement, font);
    if (!rc) rc = dvkProcessDisplayListX(rs, zpGroupGetFirstChild(g), cb, placement, font, walkArg);
    if (!rc) rc = outlineClipGroup(rs, g, cb, placement, font);
  }
  if (!text && cb->restoreClip) cb->restoreClip(rs);
  return rc;
}

int paintText(RendStruct* rs, ZPVisual* v, const RipCallbacks* cb, void* placement, ZPFont* font, int walkArg) {
  if (ZPObj* softMask = groupsAllowed(rs, v) ? softMaskOf(rs, v) : nullptr)
    return drawGroupedVisual(rs, v, cb, placement, font, walkArg, softMask);
  return ripDrawTextVisual(rs, v, cb, 0);
}

// Text of modes 4 to 6 paints as modes 0 to 2 before its run adds to the clip (the clip a text
// object makes takes effect after it). Each character at its own opacity, as the walk sets it.
int paintClipRun(RendStruct* rs, ZPVisual* first, const RipCallbacks* cb, void* placement, ZPFont* font,
                 int walkArg) {
  ZPVisual* end = ripClipTextRunEnd(first);
  const float opacity = rs->transparency.opacity;
  int rc = 0;
  for (ZPVisual* v = first; v && rc == 0; v = v->next) {
    const int mode = v->type == ZPVISUAL_TEXT ? zpTextGetRenderMode(v) & ZPTEXT_RENDER_MODE_MASK : 0;
    if (mode >= 4 && mode < ZPTEXT_RENDER_CLIP && !zpVisualIsRemoved(v) && !zpVisualIsHidden(rs->job->page, v)) {
      uint8_t savedBlend = v->blendMode;
      if (v == first || takeOpacity(rs, v)) rc = paintText(rs, v, cb, placement, font, walkArg);
      v->blendMode = savedBlend;
      if (v != first) {
        rs->transparency.opacity = opacity;
        // The walk reports the head of the run; what the others paint is shown too.
        if (!rc && walkArg == 0) rc = ripUpdateDirtyArea(rs, v, 0);
      }
    }
    if (v == end) break;
  }
  return rc;
}

// Whether a visual of the list, groups included, paints with a blend mode other than Normal.
bool pageBlends(ZPVisual* first) {
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v))
    if (v->blendMode != ZP_BLEND_NORMAL && !zpVisualIsRemoved(v)) return true;
  return false;
}

// Guide paths are left out of the walk and drawn on top of it, opaque.
int drawGuides(RendStruct* rs, ZPVisual* first, const RipCallbacks* cb, void* placement,
               ZPFont* font) {
  ZPDoc* doc = docOf(rs);
  if (!doc || !zpDocGetShowGuides(doc) || !cb->drawPath) return 0;
  for (ZPVisual* v = first; v; v = v->next) {
    if (clipIsEmpty(rs)) break;
    if (v->type != ZPVISUAL_PATH || !zpVisualGetGuideFlags(v) || zpVisualIsHidden(rs->job->page, v)) continue;
    uint8_t savedGuides = rs->walk.drawingGuides;
    float savedOpacity = rs->transparency.opacity;
    rs->transparency.opacity = 1.0f;
    rs->walk.drawingGuides = 1;
    int rc = cb->drawPath(rs, placement, font, v, rs->walk.noCull ? 1 : 0, 0);
    rs->walk.drawingGuides = savedGuides;
    rs->transparency.opacity = savedOpacity;
    if (rc) return rc;
  }
  return 0;
}

}  // namespace

RipSketch* ripSketchCreate(ZPDoc* doc, ZPPage* page, const RipCallbacks* callbacks) {
  if (!doc || !page) return nullptr;
  auto* sketch = static_cast<RipSketch*>(dvkCalloc(sizeof(RipSketch), "Render"));
  if (!sketch) {
    DVKERR(4, "Render");
    return nullptr;
  }
  sketch->doc = doc;
  sketch->page = page;
  if (callbacks) sketch->callbacks = *callbacks;
  return sketch;
}

int ripSketchBegin(RendStruct* rs, RipSketch* sketch) {
  if (!rs || !sketch || !sketch->page) return dvkErrorCodeOr(19);
  int status = 0;
  sketch->first = zpPageGetVisList(sketch->page, &status);
  if (status) rs->walk.pageError = status;
  if (!sketch->first && status) return status;
  // Underlines and strike-throughs that characters hold as records are drawn as lines for the
  // render's time; ripSketchFree takes them away.
  if (sketch->first && !zpPageHasTempDecorations(sketch->page)) {
    if (int rc = zpPageAddTempDecorations(sketch->page, sketch->first, nullptr)) rs->walk.pageError = rc;
    sketch->tempDecorations = 1;
    sketch->first = zpPageGetVisList(sketch->page, &status);
  }
  sketch->mediaBox = sketch->page->mediaBox;
  sketch->cropBox = sketch->page->cropBox;
  return 0;
}

void ripSketchFree(RipSketch* sketch) {
  if (sketch && sketch->tempDecorations && sketch->page) zpPageRemoveTempDecorations(sketch->page);
  free(sketch);
}

int ripSketchRenderBand(RendStruct* rs, RipSketch* sketch) {
  if (!rs || !sketch) return dvkErrorCodeOr(19);
  rs->clip.dirty = 0;
  const RipCallbacks* cb = &sketch->callbacks;
  if (cb->beginPage) {
    int rc = cb->beginPage(rs, &sketch->mediaBox, &sketch->cropBox);
    if (rc) return rc;
  }
  int32_t outlines = zpSetShowOutlines(0);
  int rc = ripPrepareDisplayList(rs, sketch->first, 1);
  zpSetShowOutlines(outlines);
  if (rc) return rc;
  int status = 0;
  sketch->first = zpPageGetVisList(sketch->page, &status);
  if (rs->geom.bandIndex == 1) ripProgressBegin(rs, sketch->first);
  if (!rs->progress.cancelled) rc = ripSketchDrawPage(rs, sketch);
  if (rc == 0 && !rs->progress.cancelled) rc = ripUpdateDirtyArea(rs, nullptr, 1);
  if (rc == 0 || rs->progress.cancelled) return cb->ditherBand ? cb->ditherBand(rs) : 0;
  return rc;
}

int ripSketchDrawPage(RendStruct* rs, RipSketch* sketch) {
  rs->transparency.opacity = 1.0f;
  if (!rs->walk.noCull && rs->progress.cancelled) return 0;
  const RipCallbacks* cb = &sketch->callbacks;
  // A page that blends is painted as its page group: blend modes act on what the page painted,
  // not on the paper. Other pages are painted straight onto the band.
  int rc = pageBlends(sketch->first) ? ripDrawPageGroup(rs, sketch->first, cb)
                                     : dvkProcessDisplayListX(rs, sketch->first, cb, nullptr, nullptr, 0);
  if (rc) return rc;
  // The extras are drawn over the page; their failures do not fail the band.
  if (rs->job->showDifferences) ripDrawDifferences(rs, cb);
  if (!rs->job->noAnnotations) ripDrawAnnotations(rs, cb);
  ripDrawFormFields(rs, cb);
  dvkErrorClear();
  return 0;
}

int dvkProcessDisplayListX(RendStruct* rs, ZPVisual* first, const RipCallbacks* callbacks,
                           void* glyphPlacement, ZPFont* font, int walkArg) {
  if (!rs || !callbacks) return dvkErrorCodeOr(19);
  if (tWalkDepth >= kMaxWalkDepth) {
    DVKERR(20, "display list nested too deeply");
    return 20;
  }
  struct DepthGuard {
    DepthGuard() { tWalkDepth++; }
    ~DepthGuard() { tWalkDepth--; }
  } guard;

  ZPRect cull = normalised(rs->geom.area);
  if (rs->job->page) dvkQuadSpaceRotateRect(rs->job->page->quadSpace, &cull);
  cull = normalised(cull);
  if (tListFromPage) {
    ZPQuad corners, mapped;
    dvkRectToQuad(&corners, &cull);
    zpMatrixTransformQuad(&mapped, tListFromPage, &corners);
    zpQuadBounds(&cull, &mapped);
    cull = normalised(cull);
  }

  for (ZPVisual* v = first; v; v = v->next) {
    if (zpVisualIsRemoved(v) || zpVisualIsHidden(rs->job->page, v)) continue;
    ZPRect box = normalised(v->bbox);
    if (v->type == ZPVISUAL_TEXT && zpFontGetKind(zpTextGetFont(v)) & ZPFONT_KIND_TYPE3) box = cull;
    if (!rs->walk.noCull && !rectsMeet(box, cull) && !mustNotCull(v)) continue;
    uint8_t savedBlend = v->blendMode;
    if (!takeOpacity(rs, v)) {
      v->blendMode = savedBlend;
      continue;
    }
    if (isBiLevel(rs) && v->type == ZPVISUAL_PATH && zpVisualIsFilled(v) && !zpVisualIsStroked(v)) {
      ZPVisual* end = ripSkipSimilarFills(rs, v);
      if (end && end != v) {
        v = end;
        continue;
      }
    }
    rs->walk.previousVisual = rs->walk.visual;
    rs->walk.visual = v;
    ZPVisual* last = v;
    int rc = ripDispatchVisual(rs, v, &last, callbacks, glyphPlacement, font, walkArg);
    v->blendMode = savedBlend;  // the group-relative mode was for this drawing only
    if (rc) return rc;
    if (walkArg == 0) {
      rc = ripUpdateDirtyArea(rs, v, 0);
      if (rc) return rc;
    }
    if (last) v = last;
    // The progress advances per top-level visual; its cancel test ends the walk without error.
    if (walkArg == 0 && !rs->out.targetMode && (ripProgressStep(rs) || rs->progress.cancelled)) return 0;
  }
  return drawGuides(rs, first, callbacks, glyphPlacement, font);
}

int ripDispatchVisual(RendStruct* rs, ZPVisual* v, ZPVisual** last, const RipCallbacks* callbacks,
                      void* glyphPlacement, ZPFont* font, int walkArg) {
  if (last) *last = v;
  switch (v->type) {
    case ZPVISUAL_TEXT: {
      if (clipIsEmpty(rs) || rs->job->omitText) return 0;
      int rc = 0;
      // A clip-text run painted alone into its group (for its soft mask) only paints: the clip
      // is set by the run in the walk.
      if (isClippingChar(v) && ripGroupContentVisual(rs) != v) {
        ZPVisual* run = v;
        rc = paintClipRun(rs, v, callbacks, glyphPlacement, font, walkArg);
        if (!rc) rc = ripDrawClipText(rs, &run, callbacks);
        if (last && run) *last = run;
      } else {
        rc = paintText(rs, v, callbacks, glyphPlacement, font, walkArg);
      }
      // Text inside a glyph procedure (walked with its font) leaves the walk unculled; a pattern
      // cell's walk has no font and keeps its paths drawn as paths.
      if (walkArg && font) rs->walk.noCull = 1;
      return rc;
    }
    case ZPVISUAL_PATH:
      return dispatchPath(rs, v, callbacks, glyphPlacement, font, walkArg);
    case ZPVISUAL_IMAGE:
    case ZPVISUAL_INLINE_IMAGE:
      return dispatchImage(rs, v, callbacks, glyphPlacement, font, walkArg);
    case ZPVISUAL_GROUP:
      return dispatchGroup(rs, v, callbacks, glyphPlacement, font, walkArg);
    default:
      return 0;  // marks and form start/end draw nothing
  }
}

int ripPrepareDisplayList(RendStruct* rs, ZPVisual* first, int bandFlag) {
  (void)bandFlag, (void)first;
  if (!rs) return dvkErrorCodeOr(19);
  // Pattern and shading colours are set up by the path callback when each path is drawn.
  return 0;
}

int ripPreparePatterns(RendStruct* rs, ZPVisual* first) { return ripPrepareDisplayList(rs, first, 1); }

int ripDrawTextVisual(RendStruct* rs, ZPVisual* text, const RipCallbacks* callbacks, int patternFlag) {
  (void)patternFlag;
  ZPFont* font = zpTextGetFont(text);
  if (!font) return 0;
  int mode = zpTextGetRenderMode(text) & 7;
  bool ocr = ocrMode(rs);
  bool outlines = zpGetShowOutlines() != 0;
  if (mode == 3 && !ocr && !outlines) return 0;  // invisible text
  int savedMode = zpTextGetRenderMode(text);
  if (ocr || (outlines && mode == 3)) zpTextSetRenderMode(text, 0);
  ZPCharArray* codes = zpTextDupCodes(text);
  int rc = 0;
  if (!codes) {
    rc = dvkErrorCodeOr(24);
  } else if (callbacks->drawText) {
    rc = callbacks->drawText(rs, text, &text->quad, font, zpFontGetRawFont(font), codes, nullptr);
  }
  free(codes);
  if (ocr || (outlines && mode == 3)) zpTextSetRenderMode(text, savedMode);
  return rc;
}

int ripDrawDifferences(RendStruct* rs, const RipCallbacks* callbacks) {
  ZPPage* page = rs ? rs->job->page : nullptr;
  if (!page || !callbacks || !callbacks->strokePolygons) return 0;
  const std::vector<ZPRect> rects = zpRipDifferenceRects(page);
  if (rects.empty()) return 0;
  ZPColour red{};
  zpColourSetRGB(&red, 255.0f, 0.0f, 0.0f);  // device components, as the pixel writers take them
  const float opacity = rs->transparency.opacity;
  rs->transparency.opacity = 0.5f;
  int rc = 0;
  for (const ZPRect& rect : rects) {
    ZPRect box{};
    if (!ripDeviceBox(rs, rect, &box)) continue;
    // The mark spans the paragraph's width and the middle 80 % of its height, so that marks of
    // paragraphs one above the other stay apart.
    const float inset = (box.top - box.bottom) * 0.1f;
    const float top = box.top - inset, bottom = box.bottom + inset;
    RipPoint points[5] = {{box.left, bottom, 0, 0}, {box.right, bottom, 0, 0}, {box.right, top, 0, 0},
                          {box.left, top, 0, 0}, {box.left, bottom, 0, 0}};
    if ((rc = callbacks->strokePolygons(rs, points, 5, &red)) != 0) break;
  }
  rs->transparency.opacity = opacity;
  return rc;
}

namespace {

// Annotation appearances are drawn over the page: each as its own top-level visuals, at the
// annotation's opacity and (for highlights) blend mode, which are taken back afterwards so that the
// record's list stays as it was parsed.
struct AppearanceLook {
  ZPVisual* v;
  uint8_t alphaOverride;
  float alpha;
  uint8_t blendMode;
};

int drawAppearance(RendStruct* rs, const RipCallbacks* cb, ZPVisual* list, const ZPMatrix& place, float opacity,
                   bool multiply) {
  ZPMatrix back;
  if (calcInverseMatrix(&back, &place)) {
    dvkErrorClear();
    return 0;
  }
  std::vector<AppearanceLook> saved;
  for (ZPVisual* v = list; v; v = v->next) {
    saved.push_back({v, v->alphaOverride, v->alpha, v->blendMode});
    float alpha = zpVisualComputeAlpha(v) * opacity;
    v->alpha = std::isfinite(alpha) ? std::fmin(1.0f, std::fmax(0.0f, alpha)) : 1.0f;
    v->alphaOverride = 1;
    if (multiply && v->blendMode == ZP_BLEND_NORMAL) v->blendMode = ZP_BLEND_MULTIPLY;
  }
  // The list is placed through the page matrix rather than moved: its visuals stay as read.
  const ZPMatrix pageMatrix = rs->geom.pageMatrix;
  zpMatrixConcat(&rs->geom.pageMatrix, &place, &pageMatrix);
  const ZPMatrix* savedFromPage = tListFromPage;
  tListFromPage = &back;
  // Appearances are drawn as the page is (anti-aliased strokes with their pens), so that they look
  // as other readers draw them.
  int32_t outlines = zpSetShowOutlines(0);
  int rc = dvkProcessDisplayListX(rs, list, cb, nullptr, nullptr, 0);
  zpSetShowOutlines(outlines);
  // The samples the appearance's pictures decoded served this band only: the page lets go of its
  // own list's pictures, never of an appearance's, whose list is the record's or a passing one.
  zpVisualListFreePixels(zpPageGetDoc(rs->job->page), list);
  tListFromPage = savedFromPage;
  rs->geom.pageMatrix = pageMatrix;
  for (const AppearanceLook& look : saved) {
    look.v->alphaOverride = look.alphaOverride;
    look.v->alpha = look.alpha;
    look.v->blendMode = look.blendMode;
  }
  return rc;
}

struct AppearanceWalk {
  RendStruct* rs;
  const RipCallbacks* cb;
};

int drawVisited(ZPVisual* list, const ZPMatrix* place, float opacity, int how, void* user) {
  auto* walk = static_cast<AppearanceWalk*>(user);
  // The page view draws the notes of Text annotations itself.
  if ((how & ZPRIP_APPEARANCE_NOTE) && walk->rs->job->viewDrawsNotes) return 0;
  return drawAppearance(walk->rs, walk->cb, list, *place, opacity, (how & ZPRIP_APPEARANCE_HIGHLIGHT) != 0);
}

std::atomic<const ZPRipAppearanceHooks*> appearanceHooks{nullptr};
std::atomic<const ZPRipDifferenceHooks*> differenceHooks{nullptr};

}  // namespace

void zpRipInstallDifferenceHooks(const ZPRipDifferenceHooks* hooks) {
  differenceHooks.store(hooks, std::memory_order_release);
}

std::vector<ZPRect> zpRipDifferenceRects(ZPPage* page) {
  const ZPRipDifferenceHooks* hooks = differenceHooks.load(std::memory_order_acquire);
  return hooks && hooks->rects && page ? hooks->rects(page) : std::vector<ZPRect>();
}

void zpRipInstallAppearanceHooks(const ZPRipAppearanceHooks* hooks) {
  appearanceHooks.store(hooks, std::memory_order_release);
}

int zpRipVisitAppearances(ZPPage* page, int which, ZPRipAppearanceFn fn, void* user) {
  const ZPRipAppearanceHooks* hooks = appearanceHooks.load(std::memory_order_acquire);
  return hooks && hooks->visit ? hooks->visit(page, which, fn, user) : 0;
}

int ripDrawAnnotations(RendStruct* rs, const RipCallbacks* callbacks) {
  ZPPage* page = rs ? rs->job->page : nullptr;
  if (!page || !callbacks) return 0;
  AppearanceWalk walk{rs, callbacks};
  return zpRipVisitAppearances(page, ZPRIP_APPEARANCES_MARKUP, drawVisited, &walk);
}

int ripDrawFormFields(RendStruct* rs, const RipCallbacks* callbacks) {
  ZPPage* page = rs ? rs->job->page : nullptr;
  if (!page || !callbacks) return 0;
  // Fields are drawn from their widgets' appearance streams (the state AS names for check boxes
  // and radio buttons); a field without one is not drawn from its value in this version.
  AppearanceWalk walk{rs, callbacks};
  int rc = zpRipVisitAppearances(page, ZPRIP_APPEARANCES_WIDGETS, drawVisited, &walk);
  // The shading lies over the fields, so that it shows on fields with an opaque background too.
  if (!rc && zpGetShowWidgets()) rc = zpRipVisitAppearances(page, ZPRIP_APPEARANCES_FIELD_SHADING, drawVisited, &walk);
  return rc;
}
