// The display-list walk: per-band driver, culling walker and dispatch by visual kind.
#include "render/sketch.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "content/zpgstate.h"
#include "content/zpimage.h"
#include "content/zppath.h"
#include "content/zppath_geom.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "render/ripcallbacks.h"
#include "render/riporvalo.h"
#include "render/riputils.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/quad.h"
#include "text/zptext.h"

namespace {

// Groups nest through forms, Type 3 procedures and pattern cells; a file can nest them deeply, so
// the recursion is bounded rather than trusted.
constexpr int kMaxWalkDepth = 64;
thread_local int tWalkDepth = 0;

// Strip chains are built by the page loader; the bound only keeps a damaged chain from looping.
constexpr int kMaxStrips = 1 << 20;

constexpr float kOpacityEpsilon = 0.0005f;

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
bool clipIsEmpty(const RendStruct* rs) {
  return !(rs->clipRight > rs->clipLeft && rs->clipTop > rs->clipBottom);
}

bool isBiLevel(const RendStruct* rs) { return rs->device == RIP_DEVICE_BILEVEL; }

ZPDoc* docOf(const RendStruct* rs) { return rs->page ? rs->page->doc : nullptr; }

bool ocrMode(const RendStruct* rs) {
  ZPDoc* doc = docOf(rs);
  return doc && zpDocInOCRCorrectionMode(doc);
}

bool isClippingChar(const ZPVisual* v) {
  return v->type == ZPVISUAL_TEXT && (zpTextGetRenderMode(v) & 7) == 7;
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
  if (!rs->page || !zpPathIsRectangle(v)) return false;
  ZPRect box = normalised(v->bbox);
  ZPRect crop = normalised(rs->page->cropBox);
  return std::fabs(box.left - crop.left) <= 0.1f && std::fabs(box.right - crop.right) <= 0.1f &&
         std::fabs(box.top - crop.top) <= 0.1f && std::fabs(box.bottom - crop.bottom) <= 0.1f;
}

// Transparency groups and soft masks are drawn by the group renderer; until it exists such a
// visual is reported, not drawn as if it were opaque.
int ripDrawThroughGroup(const char* what) { return dvkErrorNotInVersion(what); }

int dispatchPath(RendStruct* rs, ZPVisual* v, const RipCallbacks* cb, void* placement,
                 ZPFont* font) {
  if (isCropBoxClip(rs, v)) return 0;
  if (zpVisualGetGuideFlags(v)) return 0;  // drawn by the guide pass
  if (!rs->noCull && clipIsEmpty(rs)) return 0;
  if (ocrMode(rs)) rs->opacity *= 0.25f;
  bool softMask = zpVisualGetSoftMask(v) != nullptr;
  if (softMask && !isBiLevel(rs) && !rs->targetMode) return ripDrawThroughGroup("ripDrawSoftMaskGroup");
  if (zpVisualIsStroked(v) && std::fabs(rs->opacity - 1.0f) >= kOpacityEpsilon && !rs->inGroup)
    return ripDrawThroughGroup("ripDrawTransparencyGroup");
  uint8_t savedBlend = rs->blendMode;
  rs->blendMode = v->blendMode;
  int rc = cb->drawPath ? cb->drawPath(rs, placement, font, v, rs->noCull ? 1 : 0, 0) : 0;
  rs->blendMode = savedBlend;
  return rc;
}

int dispatchImage(RendStruct* rs, ZPVisual* v, const RipCallbacks* cb) {
  if (!rs->noCull && clipIsEmpty(rs)) return 0;
  if (ocrMode(rs)) rs->opacity *= 0.25f;
  bool softMask = zpVisualGetSoftMask(v) != nullptr;
  int strips = 0;
  for (ZPVisual* part = v; part && strips < kMaxStrips; part = zpImageGetNextStrip(part), strips++) {
    auto* image = reinterpret_cast<ZPImageVisual*>(part);
    bool ownMask = image->image.details && (image->image.details->colourKeyMask != nullptr);
    if (softMask && !ownMask && !isBiLevel(rs)) {
      rs->pageError = RIP_PAGE_ERROR_IMAGE;
      ripDrawThroughGroup("ripDrawSoftMaskGroup");
      continue;
    }
    int rc = cb->drawImage ? cb->drawImage(rs, &part->quad, part, &image->image) : 0;
    if (rc) rs->pageError = RIP_PAGE_ERROR_IMAGE;  // the rest of the page is still drawn
  }
  return 0;
}

// Outlines a clip group's path when the job shows clipping paths.
int outlineClipGroup(RendStruct* rs, ZPVisual* g, const RipCallbacks* cb, void* placement,
                     ZPFont* font) {
  if (!rs->showClippingPaths || !zpGroupIsClip(g)) return 0;
  ZPVisual* child = zpGroupGetFirstChild(g);
  if (!child || !zpVisualIsClipPath(child) || zpVisualIsHidden(rs->page, child)) return 0;
  return cb->drawPath ? cb->drawPath(rs, placement, font, child, rs->noCull ? 1 : 0, 0) : 0;
}

int dispatchGroup(RendStruct* rs, ZPVisual* g, const RipCallbacks* cb, void* placement,
                  ZPFont* font, int walkArg) {
  uint8_t kind = zpGroupGetKind(g);
  bool text = kind == ZPGROUP_TEXT;
  if (!text && cb->saveClip) cb->saveClip(rs, g, walkArg, zpVisualGetParent(g));
  int rc = 0;
  bool outlines = zpGetShowOutlines() != 0;
  uint8_t dev = rs->device;
  if (kind == ZPGROUP_SHADE && !outlines &&
      (dev == RIP_DEVICE_RGB || dev == RIP_DEVICE_BGRA || dev == RIP_DEVICE_GREY || dev == RIP_DEVICE_CMYK)) {
    rc = ripDrawThroughGroup("ripDrawShadingGroup");
  } else if (kind == ZPGROUP_FORM && zpVisualGetSoftMask(g) && !isBiLevel(rs)) {
    rc = ripDrawThroughGroup("ripDrawSoftMaskGroup");
  } else if (outlines || kind != ZPGROUP_FORM || rs->inGroup ||
             (std::fabs(rs->opacity - 1.0f) < kOpacityEpsilon && g->blendMode == ZP_BLEND_NORMAL)) {
    rc = outlineClipGroup(rs, g, cb, placement, font);
    if (!rc) rc = dvkProcessDisplayListX(rs, zpGroupGetFirstChild(g), cb, placement, font, walkArg);
    if (!rc) rc = outlineClipGroup(rs, g, cb, placement, font);
  } else {
    rc = ripDrawThroughGroup("ripDrawTransparencyGroup");
  }
  if (!text && cb->restoreClip) cb->restoreClip(rs);
  return rc;
}

// Guide paths are left out of the walk and drawn on top of it, opaque.
int drawGuides(RendStruct* rs, ZPVisual* first, const RipCallbacks* cb, void* placement,
               ZPFont* font) {
  ZPDoc* doc = docOf(rs);
  if (!doc || !zpDocGetShowGuides(doc) || !cb->drawPath) return 0;
  for (ZPVisual* v = first; v; v = v->next) {
    if (clipIsEmpty(rs)) break;
    if (v->type != ZPVISUAL_PATH || !zpVisualGetGuideFlags(v) || zpVisualIsHidden(rs->page, v)) continue;
    uint8_t savedGuides = rs->drawingGuides;
    float savedOpacity = rs->opacity;
    rs->opacity = 1.0f;
    rs->drawingGuides = 1;
    int rc = cb->drawPath(rs, placement, font, v, rs->noCull ? 1 : 0, 0);
    rs->drawingGuides = savedGuides;
    rs->opacity = savedOpacity;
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
  if (status) rs->pageError = status;
  if (!sketch->first && status) return status;
  sketch->mediaBox = sketch->page->mediaBox;
  sketch->cropBox = sketch->page->cropBox;
  // Temporary decorations are made by the text layout's decoration pass; a page read from a
  // content stream has none, so there is nothing to add or remove here yet.
  return 0;
}

void ripSketchFree(RipSketch* sketch) { free(sketch); }

int ripSketchRenderBand(RendStruct* rs, RipSketch* sketch) {
  if (!rs || !sketch) return dvkErrorCodeOr(19);
  rs->clipDirty = 0;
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
  if (!rs->cancelled) rc = ripSketchDrawPage(rs, sketch);
  if (rc == 0 && !rs->cancelled) rc = ripUpdateDirtyArea(rs, nullptr, 1);
  if (rc == 0 || rs->cancelled) return cb->ditherBand ? cb->ditherBand(rs) : 0;
  return rc;
}

int ripSketchDrawPage(RendStruct* rs, RipSketch* sketch) {
  rs->opacity = 1.0f;
  if (!rs->noCull && rs->cancelled) return 0;
  const RipCallbacks* cb = &sketch->callbacks;
  int rc = dvkProcessDisplayListX(rs, sketch->first, cb, nullptr, nullptr, 0);
  if (rc) return rc;
  // The extras are drawn over the page; their failures do not fail the band.
  if (rs->showDifferences) ripDrawDifferences(rs, cb);
  if (!rs->noAnnotations) ripDrawAnnotations(rs, cb);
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

  ZPRect cull = normalised(rs->area);
  if (rs->page) dvkQuadSpaceRotateRect(rs->page->quadSpace, &cull);
  cull = normalised(cull);

  for (ZPVisual* v = first; v; v = v->next) {
    if (zpVisualIsRemoved(v) || zpVisualIsHidden(rs->page, v)) continue;
    ZPRect box = normalised(v->bbox);
    if (v->type == ZPVISUAL_TEXT && zpFontGetKind(zpTextGetFont(v)) & ZPFONT_KIND_TYPE3) box = cull;
    if (!rs->noCull && !rectsMeet(box, cull) && !mustNotCull(v)) continue;
    if (!rs->inGroup) {
      rs->opacity = zpGetShowOutlines() ? 1.0f : zpVisualComputeAlpha(v);
      if (!(std::fabs(rs->opacity) >= kOpacityEpsilon)) continue;  // NaN opacity draws nothing too
    }
    if (isBiLevel(rs) && v->type == ZPVISUAL_PATH && zpVisualIsFilled(v) && !zpVisualIsStroked(v)) {
      ZPVisual* end = ripSkipSimilarFills(rs, v);
      if (end && end != v) {
        v = end;
        continue;
      }
    }
    rs->previousVisual = rs->visual;
    rs->visual = v;
    ZPVisual* last = v;
    int rc = ripDispatchVisual(rs, v, &last, callbacks, glyphPlacement, font, walkArg);
    if (rc) return rc;
    if (walkArg == 0) {
      rc = ripUpdateDirtyArea(rs, v, 0);
      if (rc) return rc;
    }
    if (last) v = last;
    if (walkArg == 0 && !rs->targetMode && rs->cancelled) return 0;
  }
  return drawGuides(rs, first, callbacks, glyphPlacement, font);
}

int ripDispatchVisual(RendStruct* rs, ZPVisual* v, ZPVisual** last, const RipCallbacks* callbacks,
                      void* glyphPlacement, ZPFont* font, int walkArg) {
  if (last) *last = v;
  switch (v->type) {
    case ZPVISUAL_TEXT: {
      if (clipIsEmpty(rs) || rs->omitText) return 0;
      int rc = 0;
      if (isClippingChar(v)) {
        ZPVisual* run = v;
        rc = ripDrawClipText(rs, &run, callbacks);
        if (last && run) *last = run;
      } else {
        rc = ripDrawTextVisual(rs, v, callbacks, 0);
      }
      if (walkArg) rs->noCull = 1;
      return rc;
    }
    case ZPVISUAL_PATH:
      return dispatchPath(rs, v, callbacks, glyphPlacement, font);
    case ZPVISUAL_IMAGE:
    case ZPVISUAL_INLINE_IMAGE:
      return dispatchImage(rs, v, callbacks);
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
  (void)rs;
  (void)callbacks;
  // Difference rectangles come from the comparison of two documents, which does not exist yet.
  return dvkErrorNotInVersion("ripDrawDifferences");
}

int ripDrawAnnotations(RendStruct* rs, const RipCallbacks* callbacks) {
  (void)callbacks;
  // Annotation appearances are parsed by the annotations subsystem; a page without annotations
  // has nothing to draw.
  if (!rs->page || !rs->page->annots) return 0;
  return dvkErrorNotInVersion("ripDrawAnnotations");
}

int ripDrawFormFields(RendStruct* rs, const RipCallbacks* callbacks) {
  (void)callbacks;
  if (!rs->page || !rs->page->fields) return 0;
  return dvkErrorNotInVersion("ripDrawFormFields");
}
