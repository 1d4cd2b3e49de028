// Transparency groups and soft masks: group bitmaps with their own alpha, the writers that paint
// into them, soft masks from mask groups and image SMasks, and the compositing onto the backdrop.
#include "render/riptransparencygroup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "content/zpgstate.h"
#include "content/zpimage.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "render/rendpixel.h"
#include "render/ripcallbacks.h"
#include "render/riporvalo.h"
#include "render/sketch.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"

namespace {

// Groups nest through forms and masks; each level holds bitmaps of its area, so the depth is
// bounded as well as the walk's.
constexpr int kMaxGroupDepth = 16;
constexpr size_t kMinGroupBudget = size_t(64) << 20;

// A group bitmap: colour in the device's byte layout and the group's own alpha, over a box of the
// band (band-relative pixels).
struct GroupTarget {
  int x0 = 0, y0 = 0, w = 0, h = 0;
  const RendLayout* layout = nullptr;
  uint8_t* colour = nullptr;      // w * h * layout->bytes
  uint8_t* alpha = nullptr;       // w * h
  uint8_t* initColour = nullptr;  // knockout: the colour the group started with
  bool isolated = true;
  bool knockout = false;
  // The page group: colour is the band itself (not owned), alpha what the page painted.
  bool page = false;
  GroupTarget* outer = nullptr;
  RipTransparencyState* state = nullptr;  // whose budget the bitmaps count against
  size_t bytes = 0;
};

}  // namespace

struct RipTransparencyState {
  GroupTarget* top = nullptr;
  int depth = 0;
  size_t bytesInUse = 0;  // of every group and mask bitmap alive
  int baseTop = -1;
  const ZPVisual* content = nullptr;
  GroupTarget* page = nullptr;  // the page group, while the page is painted as one
};

namespace {

float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

uint8_t toByte(float v01) { return static_cast<uint8_t>(clamp01(v01) * 255.0f + 0.5f); }

void freeTarget(GroupTarget* t) {
  if (t->state && t->state->bytesInUse >= t->bytes) t->state->bytesInUse -= t->bytes;
  t->bytes = 0;
  if (!t->page) free(t->colour);
  free(t->alpha);
  free(t->initColour);
  t->colour = t->alpha = t->initColour = nullptr;
}

// Reads the pixel under band-relative (x, y) from what the target paints onto: the enclosing
// group's bitmap, or the band. Channels 0..1 in the layout's order (additive for inks too).
void readBackdrop(const RendStruct* rs, const GroupTarget* outer, const RendLayout* layout, int x, int y, float* out) {
  const uint8_t* p = nullptr;
  if (outer) {
    int gx = x - outer->x0, gy = y - outer->y0;
    if (gx >= 0 && gy >= 0 && gx < outer->w && gy < outer->h)
      p = outer->colour + (static_cast<size_t>(gy) * outer->w + gx) * layout->bytes;
  } else {
    int64_t at = (static_cast<int64_t>(y) * rs->geom.pixelWidth + x) * layout->bytes;
    if (rs->band.bitmap && x >= 0 && y >= 0 && at + layout->bytes <= rs->geom.bandBytes) p = rs->band.bitmap + at;
  }
  for (int c = 0; c < layout->channels; c++) {
    float v = p ? p[layout->offset[c]] / 255.0f : 1.0f;
    out[c] = layout->subtractive ? 1.0f - v : v;
  }
}

// One source pixel (components 0..255 in the layout's channel order) painted into a group target
// with alpha as and the context's blend mode.
void paintTarget(RendStruct* rs, GroupTarget* t, int x, int y, const float* s, float as) {
  int gx = x - t->x0, gy = y - t->y0;
  if (gx < 0 || gy < 0 || gx >= t->w || gy >= t->h || !(as > 0.0f)) return;
  const RendLayout* layout = t->layout;
  const int n = layout->channels;
  size_t i = static_cast<size_t>(gy) * t->w + gx;
  uint8_t* p = t->colour + i * layout->bytes;
  const uint8_t* d = t->knockout ? t->initColour + i * layout->bytes : p;
  float src[4] = {0, 0, 0, 0}, dst[4] = {0, 0, 0, 0}, out[4] = {0, 0, 0, 0};
  for (int c = 0; c < n; c++) {
    float sv = std::isnan(s[c]) ? 0.0f : clamp01(s[c] / 255.0f);
    float dv = d[layout->offset[c]] / 255.0f;
    src[c] = layout->subtractive ? 1.0f - sv : sv;
    dst[c] = layout->subtractive ? 1.0f - dv : dv;
  }
  as = clamp01(as);
  float ag = t->alpha[i] / 255.0f;
  // An isolated group starts transparent; a non-isolated one paints over the backdrop copied into
  // it, which is opaque. Its own alpha is kept apart for the compositing at the end.
  float ab = t->isolated ? (t->knockout ? 0.0f : ag) : 1.0f;
  float ar = 0;
  ripCompositeOver(src, as, dst, ab, n, rs->transparency.blendMode, out, &ar);
  for (int c = 0; c < n; c++) p[layout->offset[c]] = toByte(layout->subtractive ? 1.0f - out[c] : out[c]);
  if (layout->alpha >= 0) p[layout->alpha] = 255;
  float groupAlpha = t->knockout ? as : as + ag - as * ag;
  t->alpha[i] = toByte(t->isolated ? ar : groupAlpha);
}

GroupTarget* currentTarget(RendStruct* rs) { return rs->transparency.state ? rs->transparency.state->top : nullptr; }

void groupSetPixel(RendStruct* rs, int x, int y, const ZPColour* colour) {
  if (GroupTarget* t = currentTarget(rs)) paintTarget(rs, t, x, y, colour->components, rs->transparency.opacity);
}

void groupSetSpan(RendStruct* rs, int x, int y, int count, const ZPColour* colour) {
  GroupTarget* t = currentTarget(rs);
  if (!t || count <= 0) return;
  int from = std::max(x, t->x0), to = std::min<int64_t>(static_cast<int64_t>(x) + count, t->x0 + t->w);
  for (int i = from; i < to; i++) paintTarget(rs, t, i, y, colour->components, rs->transparency.opacity);
}

// Rows come encoded by the device's colour encoder.
void groupPutRow(RendStruct* rs, const uint8_t* data, int count, int x, int y) {
  GroupTarget* t = currentTarget(rs);
  if (!t || !data || count <= 0) return;
  const RendLayout* layout = t->layout;
  bool bgra = rs->device.code == RIP_DEVICE_BGRA;
  for (int i = 0; i < count; i++, data += layout->bytes) {
    float s[4] = {0, 0, 0, 0};
    if (bgra) {
      s[0] = data[2], s[1] = data[1], s[2] = data[0];
    } else {
      for (int c = 0; c < layout->channels; c++) s[c] = data[layout->offset[c]];
    }
    paintTarget(rs, t, x + i, y, s, rs->transparency.opacity);
  }
}

struct SavedWriters {
  RendWriters writers;
  RendSetPixelFn putPoint;
  RendSetSpanFn putSpan;
  RendSetRectFn putRect;
  float opacity;
  uint8_t blendMode;
  uint8_t channelOpacityOn;
  int32_t overprint;
};

SavedWriters saveWriters(const RendStruct* rs) {
  return SavedWriters{rs->device.writers,
                      rs->device.putPoint,
                      rs->device.putSpan,
                      rs->device.putRect,
                      rs->transparency.opacity,
                      rs->transparency.blendMode,
                      rs->transparency.channelOpacityOn,
                      rs->transparency.overprint};
}

void restoreWriters(RendStruct* rs, const SavedWriters& s) {
  rs->device.writers = s.writers;
  rs->device.putPoint = s.putPoint;
  rs->device.putSpan = s.putSpan;
  rs->device.putRect = s.putRect;
  rs->transparency.opacity = s.opacity;
  rs->transparency.blendMode = s.blendMode;
  rs->transparency.channelOpacityOn = s.channelOpacityOn;
  rs->transparency.overprint = s.overprint;
}

void installGroupWriters(RendStruct* rs) {
  rs->device.writers.setPixel = groupSetPixel;
  rs->device.writers.setSpan = groupSetSpan;
  rs->device.writers.putRow = groupPutRow;
  rs->device.putPoint = groupSetPixel;
  rs->device.putSpan = groupSetSpan;
  rs->device.putRect = rs->device.writers.setRect;  // the rectangle writer goes through the span writer
}

// The box of a visual in band-relative pixels, within the clip rectangle and the band; false when
// nothing is left.
bool bandBoxOf(const RendStruct* rs, const ZPRect& page, float grow, int* x0, int* y0, int* x1, int* y1) {
  ZPRect dev;
  if (!ripDeviceBox(rs, page, &dev)) return false;
  double left = std::max<double>(std::floor(dev.left - grow), rs->clip.leftI);
  double right = std::min<double>(std::ceil(dev.right + grow), rs->clip.rightI);
  double bottom = std::max<double>(std::floor(dev.bottom - grow), rs->clip.bottomI);
  double top = std::min<double>(std::ceil(dev.top + grow), rs->clip.topI);
  if (!(right > left && top > bottom)) return false;
  // Raster row y is band row H + B - y - first row; columns shift by the raster's left.
  double base = static_cast<double>(rs->geom.pixelHeight) + rs->geom.devBottom - rs->geom.firstRow;
  double c0 = std::max(0.0, left - rs->geom.devLeft),
         c1 = std::min<double>(rs->geom.pixelWidth, right - rs->geom.devLeft);
  double r0 = std::max(0.0, base - top), r1 = std::min<double>(rs->geom.endRow - rs->geom.firstRow, base - bottom + 1);
  if (!(c1 > c0 && r1 > r0)) return false;
  *x0 = static_cast<int>(c0), *x1 = static_cast<int>(c1), *y0 = static_cast<int>(r0), *y1 = static_cast<int>(r1);
  return true;
}

int allocTarget(GroupTarget* t, const RendStruct* rs, const RendLayout* layout, int x0, int y0, int x1, int y1,
                bool isolated, bool knockout, GroupTarget* outer) {
  t->x0 = x0, t->y0 = y0, t->w = x1 - x0, t->h = y1 - y0;
  t->layout = layout;
  t->isolated = isolated, t->knockout = knockout, t->outer = outer;
  t->state = rs->transparency.state;
  size_t pixels = static_cast<size_t>(t->w) * t->h;
  // Nested groups and masks each hold bitmaps of their box: together they stay within a budget of
  // a few bands, whatever a file nests.
  size_t need = pixels * (layout->bytes * (knockout ? 2 : 1) + 1);
  RipTransparencyState* st = rs->transparency.state;
  size_t budget = std::max<size_t>(kMinGroupBudget, 8 * static_cast<size_t>(std::max(0, rs->geom.bandBytes)));
  if (st && st->bytesInUse + need > budget) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "Transparency bitmap");
    return DVK_ERR_NO_MEMORY;
  }
  t->colour = static_cast<uint8_t*>(dvkMalloc(pixels * layout->bytes, "Transparency bitmap"));
  t->alpha = static_cast<uint8_t*>(dvkCalloc(pixels, "Transparency bitmap"));
  if (knockout) t->initColour = static_cast<uint8_t*>(dvkMalloc(pixels * layout->bytes, "Transparency bitmap"));
  if (!t->colour || !t->alpha || (knockout && !t->initColour)) {
    freeTarget(t);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  if (isolated) {
    memset(t->colour, 0, pixels * layout->bytes);
  } else {
    // A non-isolated group paints over a copy of its backdrop.
    for (int y = 0; y < t->h; y++)
      for (int x = 0; x < t->w; x++) {
        float b[4];
        readBackdrop(rs, outer, layout, x + x0, y + y0, b);
        uint8_t* p = t->colour + (static_cast<size_t>(y) * t->w + x) * layout->bytes;
        for (int c = 0; c < layout->channels; c++)
          p[layout->offset[c]] = toByte(layout->subtractive ? 1.0f - b[c] : b[c]);
        if (layout->alpha >= 0) p[layout->alpha] = 255;
      }
  }
  if (knockout) memcpy(t->initColour, t->colour, pixels * layout->bytes);
  t->bytes = need;
  if (st) st->bytesInUse += need;
  return 0;
}

// Composites a finished group onto what lies below: each pixel with its own alpha (isolated
// groups) or as a mix towards the painted result (non-isolated ones), times the group's opacity
// and mask.
void compositeTarget(RendStruct* rs, GroupTarget* t, const uint8_t* mask, float opacity, int code) {
  const RendLayout* layout = t->layout;
  GroupTarget* outer = t->outer;
  rs->transparency.blendMode = static_cast<uint8_t>(t->isolated ? code : ZP_BLEND_NORMAL);
  rs->transparency.channelOpacityOn = 0;
  rs->transparency.overprint = 0;
  for (int y = 0; y < t->h; y++) {
    for (int x = 0; x < t->w; x++) {
      size_t i = static_cast<size_t>(y) * t->w + x;
      if (t->alpha[i] == 0) continue;
      float a = (t->isolated ? t->alpha[i] / 255.0f : 1.0f) * opacity * (mask ? mask[i] / 255.0f : 1.0f);
      if (!(a > 0.0f)) continue;
      const uint8_t* p = t->colour + i * layout->bytes;
      float s[4];
      for (int c = 0; c < layout->channels; c++) s[c] = p[layout->offset[c]];
      int bx = x + t->x0, by = y + t->y0;
      if (outer) {
        paintTarget(rs, outer, bx, by, s, a);
      } else {
        int64_t at = (static_cast<int64_t>(by) * rs->geom.pixelWidth + bx) * layout->bytes;
        if (!rs->band.bitmap || at < 0 || at + layout->bytes > rs->geom.bandBytes) continue;
        rs->transparency.opacity = a;
        rendPaintDevicePixel(rs, layout, rs->band.bitmap + at, s);
      }
    }
  }
}

bool isName(ZPObj* o, const char* name) {
  return o && o->kind == ZPOBJ_NAME && strcmp(zpNameGetStr(o->payload.name), name) == 0;
}

// The space a visual's soft mask was set in: the CTM of its gs, else the CTM at painting time. An
// image's own mask (a stream: SMask, Mask or the opacity of its data) lies over the image, whatever
// gs set a soft mask (or /SMask /None) before it.
ZPMatrix maskMatrixOf(ZPVisual* v, const ZPObj* softMask) {
  bool own = softMask && softMask->kind == ZPOBJ_STREAM && zpVisualGetImage(zpVisualAsImage(v));
  if (v->maskMatrix && !own) return *v->maskMatrix;
  if (v->type == ZPVISUAL_PATH) return zpPathGetCreationMatrix(v);
  if (zpVisualIsFormGroup(v)) return reinterpret_cast<ZPFormGroup*>(v)->savedCtm;
  if (ZPImage* image = zpVisualGetImage(zpVisualAsImage(v))) {
    (void)image;
    // An image is drawn with its CTM as its matrix; the mask's space is that CTM's.
    return reinterpret_cast<ZPImageVisual*>(v)->image.matrix;
  }
  return ZPMatrix{1, 0, 0, 1, 0, 0};
}

float luminosity(const RendLayout* layout, const float* c) {
  if (layout->channels == 1) return c[0];
  if (layout->channels == 4) {  // additive complements of the inks: black removes all light
    float k = c[3];
    return (0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2]) * k;
  }
  return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
}

// The backdrop colour of a luminosity mask as additive channels of the device layout.
void backdropChannels(const ZPSoftMaskBackdrop& bd, const RendLayout* layout, float* out) {
  float rgb[3] = {0, 0, 0};
  if (bd.count == 1) {
    rgb[0] = rgb[1] = rgb[2] = clamp01(bd.components[0]);
  } else if (bd.count == 3) {
    for (int c = 0; c < 3; c++) rgb[c] = clamp01(bd.components[c]);
  } else if (bd.count == 4) {
    float k = clamp01(bd.components[3]);
    for (int c = 0; c < 3; c++) rgb[c] = (1.0f - clamp01(bd.components[c])) * (1.0f - k);
  }
  if (layout->channels == 1) {
    out[0] = 0.3f * rgb[0] + 0.59f * rgb[1] + 0.11f * rgb[2];
  } else if (layout->channels == 4) {
    // Additive complements of C, M, Y, K: the colour's light through each ink, K as its own.
    for (int c = 0; c < 3; c++) out[c] = rgb[c];
    out[3] = 1.0f;
  } else {
    for (int c = 0; c < 3; c++) out[c] = rgb[c];
  }
}

}  // namespace

void ripCompositeOver(const float* s, float as, const float* b, float ab, int n, int code, float* out,
                      float* alphaOut) {
  float ar = as + ab - as * ab;
  *alphaOut = ar;
  if (!(ar > 0.0f)) {
    for (int c = 0; c < n; c++) out[c] = b[c];
    return;
  }
  float mix[4];
  if (ab <= 0.0f) {
    for (int c = 0; c < n; c++) mix[c] = s[c];
  } else {
    float blended[4];
    if (n >= 3 && code >= ZP_BLEND_COLOR && code <= ZP_BLEND_LUMINOSITY) {
      rendBlendRGB(s, b, 1.0f, code, blended);
      if (n == 4) blended[3] = code == ZP_BLEND_LUMINOSITY ? s[3] : b[3];
    } else {
      for (int c = 0; c < n; c++) blended[c] = rendBlend(s[c], b[c], 1.0f, code, false);
    }
    for (int c = 0; c < n; c++) mix[c] = (1.0f - ab) * s[c] + ab * blended[c];
  }
  float share = as / ar;
  for (int c = 0; c < n; c++) out[c] = b[c] + share * (mix[c] - b[c]);
}

int ripGroupBaseTop(const RendStruct* rs) {
  return rs && rs->transparency.state ? rs->transparency.state->baseTop : -1;
}

int ripGroupDepth(const RendStruct* rs) {
  return rs && rs->transparency.state && rs->transparency.state->top ? rs->transparency.state->depth : 0;
}

const ZPVisual* ripGroupContentVisual(const RendStruct* rs) {
  return rs && rs->transparency.state ? rs->transparency.state->content : nullptr;
}

float ripGroupRelativeAlpha(ZPVisual* v, int baseTop, uint8_t* blendMode) {
  if (blendMode) *blendMode = ZP_BLEND_NORMAL;
  if (!v) return 1.0f;
  // Fill and stroke each take their own entry; the visual as a whole what it paints at most, as
  // on the page (its parts are drawn at their shares of it).
  float fill = 1.0f, stroke = 1.0f;
  zpVisualGetAlphasAbove(v, baseTop, &fill, &stroke);
  float alpha = v->alphaOverride == 1 ? v->alpha : zpVisualJoinAlphas(v, fill, stroke);
  for (int32_t i = v->extGStateTop; v->extGStateStack && i > baseTop && i >= 0; i--) {
    ZPDict* dict = v->extGStateStack[i];
    if (!dict) continue;
    {
      ZPObj* bm = zpDictProbe(dict, "BM");
      if (bm) {
        uint8_t code = ZP_BLEND_NORMAL;
        ZPObj* name = bm->kind == ZPOBJ_ARRAY && zpArrayGetCount(bm->payload.array) > 0 ? zpArrayGet(bm->payload.array, 0)
                                                                                         : bm;
        if (name && name->kind == ZPOBJ_NAME) {
          for (int c = 0; c < ZP_BLEND_MODE_COUNT; c++)
            if (strcmp(zpBlendModeName(c), zpNameGetStr(name->payload.name)) == 0) code = static_cast<uint8_t>(c);
          if (strcmp(zpNameGetStr(name->payload.name), "Compatible") == 0) code = ZP_BLEND_NORMAL;
        }
        if (blendMode) *blendMode = code;
        break;
      }
    }
  }
  dvkErrorClear();
  return clamp01(alpha);
}

void ripOpacityShares(const RendStruct* rs, const ZPVisual* v, float* fillShare, float* strokeShare) {
  *fillShare = *strokeShare = 1.0f;
  float fill = 1.0f, stroke = 1.0f;
  zpVisualGetAlphasAbove(v, ripGroupBaseTop(rs), &fill, &stroke);
  float larger = fill > stroke ? fill : stroke;
  if (!(larger > 0.0f)) return;
  *fillShare = fill / larger;
  *strokeShare = stroke / larger;
}

ZPObj* ripGroupRelativeSoftMask(ZPVisual* v, int baseTop) {
  if (!v || !v->extGStateStack) return nullptr;
  for (int32_t i = v->extGStateTop; i > baseTop && i >= 0; i--) {
    ZPDict* dict = v->extGStateStack[i];
    ZPObj* mask = dict ? zpDictProbe(dict, "SMask") : nullptr;
    if (!mask) continue;
    dvkErrorClear();
    return mask->kind == ZPOBJ_DICT ? mask : nullptr;
  }
  dvkErrorClear();
  return nullptr;
}

bool ripFormGroupFlags(ZPVisual* form, bool* isolated, bool* knockout) {
  *isolated = *knockout = false;
  if (!zpVisualIsFormGroup(form)) return false;
  ZPStream* stream = reinterpret_cast<ZPFormGroup*>(form)->stream;
  ZPDict* dict = stream ? zpStreamGetDict(stream) : nullptr;
  ZPDict* group = dict ? zpDictProbeDict(dict, "Group") : nullptr;
  bool transparency = group && isName(zpDictProbe(group, "S"), "Transparency");
  if (transparency) {
    ZPObj* i = zpDictProbe(group, "I");
    ZPObj* k = zpDictProbe(group, "K");
    *isolated = i && i->kind == ZPOBJ_BOOL && i->payload.i;
    *knockout = k && k->kind == ZPOBJ_BOOL && k->payload.i;
  }
  dvkErrorClear();
  return transparency;
}

namespace {

// RAII for the run's transparency state: made with the outermost group, freed with it.
struct StateScope {
  RendStruct* rs;
  bool made = false;
  explicit StateScope(RendStruct* r) : rs(r) {
    if (!rs->transparency.state) {
      rs->transparency.state = new (std::nothrow) RipTransparencyState();
      made = rs->transparency.state != nullptr;
    }
  }
  ~StateScope() {
    if (made) {
      delete rs->transparency.state;
      rs->transparency.state = nullptr;
    }
  }
};

// Paints visuals into a fresh target over the same box: the content of a group (a form's children,
// or the visual alone) or a mask's run.
int paintInto(RendStruct* rs, GroupTarget* target, ZPVisual* first, bool alone, float contentOpacity,
              const RipCallbacks* cb, void* placement, ZPFont* font, int walkArg, int baseTop) {
  RipTransparencyState* st = rs->transparency.state;
  SavedWriters saved = saveWriters(rs);
  GroupTarget* savedTop = st->top;
  int savedBase = st->baseTop;
  const ZPVisual* savedContent = st->content;
  ZPVisual* savedVisual = rs->walk.visual;
  st->top = target;
  st->baseTop = baseTop;
  installGroupWriters(rs);
  // Drawing code that writes band bytes itself (the anti-aliased stroker) keeps to the writers
  // while a group paints.
  uint8_t savedInGroup = rs->transparency.inGroup;
  rs->transparency.inGroup = 1;
  int rc = 0;
  if (alone) {
    // The visual alone, at the opacity asked (opaque when the group applies it in compositing).
    st->content = first;
    rs->transparency.opacity = contentOpacity;
    ZPVisual* last = first;
    rc = ripDispatchVisual(rs, first, &last, cb, placement, font, walkArg);
  } else {
    st->content = nullptr;
    rs->transparency.opacity = 1.0f;
    rc = dvkProcessDisplayListX(rs, first, cb, placement, font, walkArg);
  }
  restoreWriters(rs, saved);
  rs->transparency.inGroup = savedInGroup;
  st->top = savedTop;
  st->baseTop = savedBase;
  st->content = savedContent;
  rs->walk.visual = savedVisual;
  return rc;
}

// The device box of a mask group's BBox in band-relative pixels (everything when it has none).
void maskBBoxBox(const RendStruct* rs, ZPDict* softMask, const ZPMatrix& space, int* x0, int* y0, int* x1, int* y1) {
  *x0 = *y0 = INT32_MIN / 2;
  *x1 = *y1 = INT32_MAX / 2;
  ZPObj* g = zpDictProbe(softMask, "G");
  ZPDict* dict = g && g->kind == ZPOBJ_STREAM ? zpStreamGetDict(g->payload.stream) : nullptr;
  ZPObj* bbox = dict ? zpDictProbe(dict, "BBox") : nullptr;
  dvkErrorClear();
  if (!bbox || bbox->kind != ZPOBJ_ARRAY || zpArrayGetCount(bbox->payload.array) != 4) return;
  float v[4];
  for (int i = 0; i < 4; i++)
    if (!zpObjGetFiniteNumber(zpArrayGet(bbox->payload.array, i), &v[i])) return;
  ZPMatrix form;
  zpDictGetMatrix(dict, "Matrix", &form);  // a malformed one is dropped: the identity
  dvkErrorClear();
  ZPMatrix total;
  zpMatrixConcat(&total, &form, &space);
  float xs[2] = {v[0], v[2]}, ys[2] = {v[1], v[3]};
  ZPRect r{-INFINITY, INFINITY, INFINITY, -INFINITY};  // top, left, bottom, right
  for (float x : xs)
    for (float y : ys) {
      float px = total.a * x + total.c * y + total.e, py = total.b * x + total.d * y + total.f;
      r.left = std::min(r.left, px), r.right = std::max(r.right, px);
      r.bottom = std::min(r.bottom, py), r.top = std::max(r.top, py);
    }
  // The box is grown by nothing here: pixels whose centre lies outside take the backdrop.
  const ZPMatrix& pm = rs->geom.pageMatrix;
  float minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
  float cx[2] = {r.left, r.right}, cy[2] = {r.top, r.bottom};
  for (float x : cx)
    for (float y : cy) {
      float px = (pm.a * x + pm.c * y + pm.e) * rs->geom.scaleX, py = (pm.b * x + pm.d * y + pm.f) * rs->geom.scaleY;
      if (!std::isfinite(px) || !std::isfinite(py)) return;
      minX = std::min(minX, px), maxX = std::max(maxX, px);
      minY = std::min(minY, py), maxY = std::max(maxY, py);
    }
  double base = static_cast<double>(rs->geom.pixelHeight) + rs->geom.devBottom - rs->geom.firstRow;
  auto clampInt = [](double d) { return static_cast<int>(std::clamp(d, -1e9, 1e9)); };
  *x0 = clampInt(std::round(minX) - rs->geom.devLeft);
  *x1 = clampInt(std::round(maxX) - rs->geom.devLeft);
  *y0 = clampInt(base - std::round(maxY) + 1);
  *y1 = clampInt(base - std::round(minY) + 1);
}

// The mask of a soft mask over the target's box, one byte a pixel. 0, or an error (the mask
// could not be made); *none is set when there is no mask to apply after all.
int buildMask(RendStruct* rs, ZPVisual* v, ZPObj* softMask, const GroupTarget& box, const RipCallbacks* cb,
              uint8_t* mask, bool* none) {
  *none = false;
  ZPPage* page = rs->job->page;
  if (!page) return (*none = true, 0);
  DVKChain* pool = nullptr;
  ZPVisual* run = nullptr;
  bool luminosityMask = true;
  bool fromImage = false;
  ZPSoftMaskBackdrop backdrop{};
  ZPMatrix space = maskMatrixOf(v, softMask);
  int bx0 = INT32_MIN / 2, by0 = INT32_MIN / 2, bx1 = INT32_MAX / 2, by1 = INT32_MAX / 2;
  if (softMask->kind == ZPOBJ_STREAM) {
    // An image's own SMask: a grey image over the same place, its grey level the alpha.
    int lum = 0, kind = 0, isolated = 0;
    run = zpImageGetSoftMaskComposite(page, v, &lum, &pool, &space, &kind, &isolated, &backdrop);
    fromImage = true;
    if (!run || kind != 1) {
      if (pool) dvkChainFree(pool);
      return dvkErrorCodeOr(DVK_ERR_PARSING);
    }
  } else if (softMask->kind == ZPOBJ_DICT) {
    ZPDict* dict = softMask->payload.dict;
    luminosityMask = !isName(zpDictProbe(dict, "S"), "Alpha");
    pool = dvkChainCreate(16384);
    if (!pool) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    int isolated = 0;
    run = zpSoftMaskRunGroup(page, dict, pool, &space, &isolated, &backdrop);
    maskBBoxBox(rs, dict, space, &bx0, &by0, &bx1, &by1);
    dvkErrorClear();  // a group that draws nothing is a mask of its backdrop alone
  } else {
    return (*none = true, 0);
  }
  GroupTarget target;
  int rc = allocTarget(&target, rs, box.layout, box.x0, box.y0, box.x0 + box.w, box.y0 + box.h, true, false, nullptr);
  if (rc == 0 && run) {
    if (fromImage) {
      SavedWriters saved = saveWriters(rs);
      RipTransparencyState* st = rs->transparency.state;
      GroupTarget* savedTop = st->top;
      st->top = &target;
      installGroupWriters(rs);
      uint8_t savedInGroup = rs->transparency.inGroup;
      rs->transparency.inGroup = 1;
      rs->transparency.opacity = 1.0f;
      rs->transparency.blendMode = ZP_BLEND_NORMAL;
      auto* iv = reinterpret_cast<ZPImageVisual*>(run);
      rc = cb->drawImage ? cb->drawImage(rs, &v->quad, run, &iv->image) : 0;
      restoreWriters(rs, saved);
      rs->transparency.inGroup = savedInGroup;
      st->top = savedTop;
    } else {
      rc = paintInto(rs, &target, run, false, 1.0f, cb, nullptr, nullptr, 0, -1);
    }
  }
  if (rc == 0) {
    const RendLayout* layout = target.layout;
    float bc[4] = {0, 0, 0, 0};
    backdropChannels(backdrop, layout, bc);
    float outside = luminosityMask ? clamp01(luminosity(layout, bc)) : 0.0f;
    for (int y = 0; y < target.h; y++)
      for (int x = 0; x < target.w; x++) {
        size_t i = static_cast<size_t>(y) * target.w + x;
        int px = x + target.x0, py = y + target.y0;
        if (px < bx0 || px >= bx1 || py < by0 || py >= by1) {
          mask[i] = toByte(outside);
          continue;
        }
        float a = target.alpha[i] / 255.0f;
        if (!luminosityMask) {
          mask[i] = toByte(a);
          continue;
        }
        const uint8_t* p = target.colour + i * layout->bytes;
        float c[4];
        for (int k = 0; k < layout->channels; k++) {
          float value = p[layout->offset[k]] / 255.0f;
          c[k] = (1.0f - a) * bc[k] + a * (layout->subtractive ? 1.0f - value : value);
        }
        mask[i] = toByte(luminosity(layout, c));
      }
  }
  freeTarget(&target);
  // What the mask's visuals decoded lives outside the pool: the composite image's samples, and
  // those of images anywhere in a mask group.
  if (run) zpVisualListFreePixels(page->doc, run);
  if (pool) dvkChainFree(pool);
  return rc;
}

}  // namespace

int ripDrawGrouped(RendStruct* rs, ZPVisual* v, const RipCallbacks* cb, void* placement, ZPFont* font, int walkArg,
                   const RipGroupParams* params) {
  if (!rs || !v || !cb || !params) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  const RendLayout* layout = rendDeviceLayout(rs->device.code);
  if (!layout || !rs->band.bitmap) return 0;  // bi-level and mask devices draw plainly (the dispatch's choice)
  if (rs->transparency.state && rs->transparency.state->depth >= kMaxGroupDepth) {
    DVKERR(20, "transparency groups nested too deeply");
    return 20;
  }
  float grow = 2.0f + 2.0f * std::max(0.0f, zpVisualGetLineWidth(v)) * std::max(rs->geom.scaleX, rs->geom.scaleY);
  if (!std::isfinite(grow)) grow = 2.0f;
  ZPRect box = v->bbox;
  if (box.top < box.bottom) std::swap(box.top, box.bottom);
  if (box.right < box.left) std::swap(box.left, box.right);
  int x0, y0, x1, y1;
  if (!bandBoxOf(rs, box, grow, &x0, &y0, &x1, &y1)) return 0;  // nothing of it in this band

  StateScope scope(rs);
  RipTransparencyState* st = rs->transparency.state;
  if (!st) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  st->depth++;
  struct DepthGuard {
    RipTransparencyState* st;
    ~DepthGuard() { st->depth--; }
  } depthGuard{st};

  // A group with a blend mode of its own is composited as one isolated piece.
  bool isolated = params->isolated || params->blendMode != ZP_BLEND_NORMAL || !zpVisualIsFormGroup(v);
  GroupTarget target;
  int rc = allocTarget(&target, rs, layout, x0, y0, x1, y1, isolated, params->knockout, st->top);
  if (rc) return rc;
  bool alone = !zpVisualIsFormGroup(v);
  // The interpreter starts a form's ExtGState stack afresh: its children's entries are their own.
  int base = alone ? st->baseTop : -1;
  rc = paintInto(rs, &target, alone ? v : zpGroupGetFirstChild(v), alone, params->contentOpacity, cb, placement, font,
                 walkArg, base);
  uint8_t* mask = nullptr;
  if (rc == 0 && params->softMask) {
    mask = static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(target.w) * target.h, "Transparency bitmap"));
    bool none = false;
    rc = mask ? buildMask(rs, v, params->softMask, target, cb, mask, &none) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (rc == 0 && none) {
      free(mask);
      mask = nullptr;
    }
    if (rc && zpVisualIsImage(v)) {
      // An image whose mask cannot be made is still shown, unmasked; the failure is reported.
      DVKERR(rc, "%s", "riptransparencygroup: soft mask");
      free(mask);
      mask = nullptr;
      SavedWriters saved = saveWriters(rs);
      compositeTarget(rs, &target, nullptr, params->opacity, params->blendMode);
      restoreWriters(rs, saved);
      freeTarget(&target);
      return rc;
    }
    if (rc) {
      // Any other visual whose mask cannot be made is left out; the page goes on.
      free(mask);
      freeTarget(&target);
      dvkErrorClear();
      return 0;
    }
  }
  if (rc == 0) {
    SavedWriters saved = saveWriters(rs);
    compositeTarget(rs, &target, mask, params->opacity, params->blendMode);
    restoreWriters(rs, saved);
  }
  free(mask);
  freeTarget(&target);
  return rc;
}

namespace {

// The page group's span and row writers: every pixel through the device's pixel arithmetic, which
// keeps the page's alpha (the band's own writers copy opaque runs without it).
void pageSetSpan(RendStruct* rs, int x, int y, int count, const ZPColour* colour) {
  const RendLayout* layout = rendDeviceLayout(rs->device.code);
  if (!layout || !rs->band.bitmap || y < 0 || count <= 0) return;
  int64_t first = std::max(x, 0), last = std::min<int64_t>(static_cast<int64_t>(x) + count, rs->geom.pixelWidth);
  for (int64_t i = first; i < last; i++) {
    int64_t at = (i + static_cast<int64_t>(y) * rs->geom.pixelWidth) * layout->bytes;
    if (at + layout->bytes > rs->geom.bandBytes) return;
    rendPaintDevicePixel(rs, layout, rs->band.bitmap + at, colour->components);
  }
}

// Rows come encoded by the device's colour encoder.
void pagePutRow(RendStruct* rs, const uint8_t* data, int count, int x, int y) {
  const RendLayout* layout = rendDeviceLayout(rs->device.code);
  if (!layout || !rs->band.bitmap || !data || x < 0 || y < 0 || x >= rs->geom.pixelWidth || count <= 0) return;
  int n = std::min(count, rs->geom.pixelWidth - x);
  int64_t at = (static_cast<int64_t>(x) + static_cast<int64_t>(y) * rs->geom.pixelWidth) * layout->bytes;
  if (at + static_cast<int64_t>(n) * layout->bytes > rs->geom.bandBytes) return;
  rendPaintDeviceRow(rs, layout, rs->band.bitmap + at, data, n, rs->device.code == RIP_DEVICE_BGRA);
}

}  // namespace

int ripDrawPageGroup(RendStruct* rs, ZPVisual* first, const RipCallbacks* cb) {
  if (!rs || !cb) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  const RendLayout* layout = rendDeviceLayout(rs->device.code);
  int rows = rs->geom.endRow - rs->geom.firstRow;
  // Bi-level and mask devices, and a walk already inside a group, paint the band as it is.
  if (!layout || !rs->band.bitmap || rs->transparency.state || rs->out.targetMode || rs->geom.pixelWidth <= 0 ||
      rows <= 0 || static_cast<int64_t>(rs->geom.pixelWidth) * rows * layout->bytes > rs->geom.bandBytes)
    return dvkProcessDisplayListX(rs, first, cb, nullptr, nullptr, 0);
  StateScope scope(rs);
  RipTransparencyState* st = rs->transparency.state;
  if (!st) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The page group's colour is the band (its rows are the band's rows); only its alpha is its own.
  GroupTarget target;
  target.w = rs->geom.pixelWidth, target.h = rows;
  target.layout = layout;
  target.page = true;
  target.colour = rs->band.bitmap;
  target.alpha = static_cast<uint8_t*>(dvkCalloc(static_cast<size_t>(target.w) * rows, "Transparency bitmap"));
  if (!target.alpha) {
    dvkErrorClear();  // without the memory the page is drawn onto the band, blend modes over the paper
    return dvkProcessDisplayListX(rs, first, cb, nullptr, nullptr, 0);
  }
  // The page is walked as a page, not as a group's content: its objects take their own opacity and
  // are painted by the band's pixel arithmetic, which paints with the page's alpha; groups on it
  // composite onto it through the same.
  st->page = &target;
  SavedWriters saved = saveWriters(rs);
  rs->device.writers.setSpan = rs->device.putSpan = pageSetSpan;
  rs->device.writers.putRow = pagePutRow;
  int rc = dvkProcessDisplayListX(rs, first, cb, nullptr, nullptr, 0);
  restoreWriters(rs, saved);
  st->page = nullptr;
  freeTarget(&target);
  return rc;
}

uint8_t* ripPageAlphaOf(const RendStruct* rs, const uint8_t* p) {
  const GroupTarget* t = rs && rs->transparency.state ? rs->transparency.state->page : nullptr;
  if (!t || !p || t->colour != rs->band.bitmap || p < t->colour) return nullptr;
  size_t i = static_cast<size_t>(p - t->colour) / t->layout->bytes;
  return i < static_cast<size_t>(t->w) * t->h ? t->alpha + i : nullptr;
}

void ripPaintPagePixel(const RendStruct* rs, const RendLayout* layout, uint8_t* p, uint8_t* alpha, const float* s) {
  const int n = layout->channels;
  float ab = *alpha / 255.0f;
  if (ab == 0.0f) {
    // Opaque drawing that writes the band without the writers' arithmetic leaves no alpha: a pixel
    // that is not the paper's white was painted.
    for (int c = 0; c < n && ab == 0.0f; c++)
      if (p[layout->offset[c]] != (layout->subtractive ? 0 : 255)) ab = 1.0f;
  }
  const float as = clamp01(rs->transparency.opacity);
  if (rs->transparency.blendMode == ZP_BLEND_NORMAL) {
    rendPaintDevicePixelPlain(rs, layout, p, s);
    *alpha = toByte(as + ab - as * ab);
    return;
  }
  float src[4] = {0, 0, 0, 0}, dst[4] = {0, 0, 0, 0}, out[4] = {0, 0, 0, 0};
  for (int c = 0; c < n; c++) {
    float sv = std::isnan(s[c]) ? 0.0f : clamp01(s[c] / 255.0f);
    float shown = p[layout->offset[c]] / 255.0f;
    if (layout->subtractive) sv = 1.0f - sv, shown = 1.0f - shown;
    src[c] = sv;
    // The page's own colour, taken out of what shows over the paper (1 in each additive channel).
    dst[c] = ab > 0.0f ? clamp01((shown - (1.0f - ab)) / ab) : 1.0f;
  }
  float ar = 0;
  ripCompositeOver(src, as, dst, ab, n, rs->transparency.blendMode, out, &ar);
  for (int c = 0; c < n; c++) {
    float shown = 1.0f - ar + ar * out[c];
    p[layout->offset[c]] = toByte(layout->subtractive ? 1.0f - shown : shown);
  }
  if (layout->alpha >= 0) p[layout->alpha] = 255;
  *alpha = toByte(ar);
}
