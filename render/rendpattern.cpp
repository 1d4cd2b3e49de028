// Pattern and shading colours of paths and their plain stand-ins.
//
// A shading is computed in device colours into a canvas over the band pixels that the painted path
// can reach (function-based shadings by their function at each pixel, axial and radial ones through
// a colour table of the function over its Domain, meshes as Gouraud triangles), and the path is
// then filled or stroked with writers that take each pixel from the canvas. The page's display list
// is never touched: a render leaves the document as it found it.
#include "render/rendpattern.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>
#include "content/zppath.h"
#include "content/zppattern.h"
#include "content/zpshading.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpsettings.h"
#include "render/rendgouraudshade.h"
#include "render/rendtype1pattern.h"
#include "render/riputils.h"
#include "render/zpgouraudshade.h"
#include "runtime/diag.h"

namespace {

// PatternType of a Pattern colour's dictionary; 0 when there is none (shading operators too).
int patternTypeOf(const ZPColour* colour) {
  if (!colour || colour->kind != ZP_CS_PATTERN || !colour->patternDict) return 0;
  ZPObj* type = zpDictGet(colour->patternDict, "PatternType", ZPOBJ_INT);
  dvkErrorClear();
  return type ? static_cast<int>(type->payload.i) : 0;
}

ZPDict* shadingDictOf(const ZPColour* colour) {
  if (colour->patternDict) return colour->patternDict;
  return colour->patternStream ? zpStreamGetDict(colour->patternStream) : nullptr;
}

ZPParseContext* contextOf(const RendStruct* rs) {
  return rs->job->page && rs->job->page->doc ? zpDocFile(rs->job->page->doc)->parseContext : nullptr;
}

struct RecordFree {
  void operator()(ZPT2P* r) const { zpT2PFree(r); }
};
struct MeshFree {
  void operator()(ZPGouraudShade* r) const { zpGouraudShadeFree(r); }
};
using RecordPtr = std::unique_ptr<ZPT2P, RecordFree>;
using MeshPtr = std::unique_ptr<ZPGouraudShade, MeshFree>;

// The shading of an sh region (shading space through the region's CTM) or of a shading pattern
// (its Matrix through the CTM kept with the colour). 0 or the loading error.
int loadShading(RendStruct* rs, ZPVisual* path, const ZPColour* colour, ZPT2P* record, bool* isPattern) {
  *isPattern = colour->kind == ZP_CS_PATTERN;
  if (!*isPattern) {
    if (path && path->type == ZPVISUAL_PATH) zpShadingSetMatrix(record, &reinterpret_cast<ZPPath*>(path)->editMatrix);
    record->stream = colour->patternStream;
    return zpT2PLoadShading(rs->job->page, shadingDictOf(colour), record);
  }
  int rc = zpT2PLoadPattern(rs->job->page, colour->patternDict, nullptr, record, colour);
  if (rc) return rc;
  // The pattern's Matrix maps to the default space of the content stream the pattern is used in:
  // the page's, or that of the form whose content holds the path (its Matrix in the CTM at Do),
  // not the CTM in force at the colour operator.
  ZPMatrix base;
  zpPatternBaseMatrix(rs->job->page, path, &base);
  ZPMatrix matrix;
  zpDictGetMatrix(colour->patternDict, "Matrix", &matrix);  // a malformed one is dropped: the identity
  dvkErrorClear();
  zpMatrixConcat(&record->matrix, &matrix, &base);
  return 0;
}

struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  void apply(double x, double y, double* ox, double* oy) const {
    *ox = a * x + c * y + e;
    *oy = b * x + d * y + f;
  }
  bool invert(Affine* out) const {
    double det = a * d - b * c;
    if (!(std::fabs(det) > 1e-14) || !std::isfinite(det)) return false;
    out->a = d / det;
    out->b = -b / det;
    out->c = -c / det;
    out->d = a / det;
    out->e = (c * f - d * e) / det;
    out->f = (b * e - a * f) / det;
    return std::isfinite(out->e) && std::isfinite(out->f);
  }
};

// Shading space to device raster coordinates: the shading's matrix, the page matrix, the scales.
ZPMatrix toDeviceMatrix(const RendStruct* rs, const ZPT2P* record) {
  ZPMatrix m;
  zpMatrixConcat(&m, &record->matrix, &rs->geom.pageMatrix);
  const ZPMatrix scale{rs->geom.scaleX, 0, 0, rs->geom.scaleY, 0, 0};
  ZPMatrix out;
  zpMatrixConcat(&out, &m, &scale);
  return out;
}

Affine affineOf(const ZPMatrix& m) { return Affine{m.a, m.b, m.c, m.d, m.e, m.f}; }

// The path's box in device raster coordinates, grown by grow pixels; false when not finite.
bool deviceBoxOf(const RendStruct* rs, ZPVisual* path, float grow, ZPRect* out) {
  ZPRect box = path->bbox;
  const ZPMatrix& m = rs->geom.pageMatrix;
  double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
  for (float x : {box.left, box.right})
    for (float y : {box.top, box.bottom}) {
      double px = (static_cast<double>(m.a) * x + static_cast<double>(m.c) * y + m.e) * rs->geom.scaleX;
      double py = (static_cast<double>(m.b) * x + static_cast<double>(m.d) * y + m.f) * rs->geom.scaleY;
      if (!std::isfinite(px) || !std::isfinite(py)) return false;
      minX = std::min(minX, px), maxX = std::max(maxX, px);
      minY = std::min(minY, py), maxY = std::max(maxY, py);
    }
  const double g = std::isfinite(grow) ? std::fabs(grow) : 0.0;
  *out = ZPRect{static_cast<float>(maxY + g), static_cast<float>(minX - g), static_cast<float>(minY - g),
                static_cast<float>(maxX + g)};
  return std::isfinite(out->top) && std::isfinite(out->left) && std::isfinite(out->bottom) && std::isfinite(out->right);
}

// A shading colour record prepared for the device: components 0-255 in device order.
int prepare(RendStruct* rs, const ZPColour& colour, float* out, int channels) {
  ZPColour prepared{};
  int visible = 1;
  int rc = ripPrepareColour(rs, &prepared, &colour, nullptr, nullptr, 0, &visible);
  if (rc) return rc;
  for (int k = 0; k < channels; k++) out[k] = prepared.components[k];
  return 0;
}

// The colour table of a one-parameter shading: RIP_SHADE_LUT_SIZE colours over the Domain.
int buildLut(RendStruct* rs, ZPT2P* record, int channels, std::vector<uint8_t>* lut) {
  lut->assign(static_cast<size_t>(RIP_SHADE_LUT_SIZE) * static_cast<size_t>(channels), 0);
  ZPParseContext* context = contextOf(rs);
  for (int i = 0; i < RIP_SHADE_LUT_SIZE; i++) {
    const float t = record->t0 + (record->t1 - record->t0) * static_cast<float>(i) / (RIP_SHADE_LUT_SIZE - 1);
    int rc = zpShadingColourAt(context, record, t);
    if (rc) return rc;
    float device[RIP_SHADE_MAX_CHANNELS] = {};
    rc = prepare(rs, record->colour, device, channels);
    if (rc) return rc;
    for (int k = 0; k < channels; k++)
      (*lut)[static_cast<size_t>(i * channels + k)] = static_cast<uint8_t>(std::clamp(device[k], 0.0f, 255.0f));
  }
  return 0;
}

// The parameter (0 to 1 along the shading) at shading-space point (u, v); false where an axial or
// radial shading paints nothing.
bool axialParameter(const ZPT2P* r, double u, double v, double* s) {
  const double dx = r->coords[2] - r->coords[0], dy = r->coords[3] - r->coords[1];
  const double len2 = dx * dx + dy * dy;
  if (!(len2 > 0)) return false;
  double t = ((u - r->coords[0]) * dx + (v - r->coords[1]) * dy) / len2;
  if (t < 0) {
    if (!r->extend0) return false;
    t = 0;
  } else if (t > 1) {
    if (!r->extend1) return false;
    t = 1;
  }
  *s = t;
  return true;
}

bool radialParameter(const ZPT2P* r, double u, double v, double* s) {
  const double x0 = r->coords[0], y0 = r->coords[1], r0 = r->coords[2];
  const double cdx = r->coords[3] - x0, cdy = r->coords[4] - y0, dr = r->coords[5] - r0;
  const double pdx = u - x0, pdy = v - y0;
  // |p - c(s)| = r(s): a s^2 - 2 b s + c = 0, the larger root with r(s) >= 0 in the painted range.
  const double a = cdx * cdx + cdy * cdy - dr * dr;
  const double b = pdx * cdx + pdy * cdy + r0 * dr;
  const double c = pdx * pdx + pdy * pdy - r0 * r0;
  auto usable = [&](double t) {
    if (!std::isfinite(t) || r0 + t * dr < 0) return false;
    if (t < 0) return r->extend0 != 0;
    if (t > 1) return r->extend1 != 0;
    return true;
  };
  double roots[2];
  int n = 0;
  if (std::fabs(a) < 1e-9 * std::max(1.0, cdx * cdx + cdy * cdy + dr * dr)) {
    if (b == 0) return false;
    roots[n++] = c / (2 * b);
  } else {
    const double disc = b * b - a * c;
    if (disc < 0) return false;
    const double q = std::sqrt(disc);
    const double s1 = (b + q) / a, s2 = (b - q) / a;
    roots[n++] = std::max(s1, s2);
    roots[n++] = std::min(s1, s2);
  }
  for (int i = 0; i < n; i++)
    if (usable(roots[i])) {
      *s = std::clamp(roots[i], 0.0, 1.0);
      return true;
    }
  return false;
}

// The Background of a shading pattern in device colours; false when there is none or it does not
// fit the colour space.
bool backgroundOf(RendStruct* rs, const ZPT2P* record, int channels, uint8_t* out) {
  ZPObj* bg = record->dict ? zpDictProbe(record->dict, "Background") : nullptr;
  dvkErrorClear();
  if (!bg || bg->kind != ZPOBJ_ARRAY) return false;
  ZPColour colour = record->colour;
  const int n = std::min<int>(colour.count, ZP_COLOUR_MAX_COMPONENTS);
  if (zpArrayGetCount(bg->payload.array) < n) return false;
  for (int k = 0; k < n; k++) {
    ZPObj* item = zpArrayGet(bg->payload.array, k);
    if (!item || (item->kind != ZPOBJ_INT && item->kind != ZPOBJ_REAL)) return false;
    colour.components[k] = zpObjGetReal(item);
  }
  float device[RIP_SHADE_MAX_CHANNELS] = {};
  if (prepare(rs, colour, device, channels)) {
    dvkErrorClear();
    return false;
  }
  for (int k = 0; k < channels; k++) out[k] = static_cast<uint8_t>(std::clamp(device[k], 0.0f, 255.0f));
  return true;
}

// Device colours of shading colours by their components at 8 bits (at most 4 of them): a smooth
// shading has far fewer distinct colours than pixels, and preparing a colour is the costly part.
class DeviceColourCache {
 public:
  explicit DeviceColourCache(int channels) : channels_(channels), keys_(kSlots, kEmpty), values_(kSlots * 4) {}
  int lookup(RendStruct* rs, const ZPColour& colour, uint8_t* out) {
    const int n = colour.count;
    if (n < 1 || n > 4) return prepareBytes(rs, colour, out);
    uint32_t key = 0;
    ZPColour quantised = colour;
    for (int k = 0; k < n; k++) {
      float c = colour.components[k];
      c = std::isfinite(c) ? std::clamp(c, 0.0f, 1.0f) : 0.0f;
      const uint32_t q = static_cast<uint32_t>(c * 255 + 0.5f);
      quantised.components[k] = static_cast<float>(q) / 255;
      key = key << 8 | q;
    }
    const uint32_t slot = (key * 2654435761u) >> (32 - kBits);
    if (keys_[slot] != key) {
      if (int rc = prepareBytes(rs, quantised, &values_[slot * 4])) return rc;
      keys_[slot] = key;
    }
    std::copy(&values_[slot * 4], &values_[slot * 4] + channels_, out);
    return 0;
  }

 private:
  static constexpr int kBits = 12;
  static constexpr size_t kSlots = size_t{1} << kBits;
  static constexpr uint64_t kEmpty = ~uint64_t{0};
  int prepareBytes(RendStruct* rs, const ZPColour& colour, uint8_t* out) {
    float device[RIP_SHADE_MAX_CHANNELS] = {};
    if (int rc = prepare(rs, colour, device, channels_)) return rc;
    for (int k = 0; k < channels_; k++) out[k] = static_cast<uint8_t>(std::clamp(device[k], 0.0f, 255.0f));
    return 0;
  }
  int channels_;
  std::vector<uint64_t> keys_;
  std::vector<uint8_t> values_;
};

// Per-pixel shadings: function-based (2 inputs) and the one-parameter axial and radial ones.
int fillAnalytic(RendStruct* rs, RipShadeCanvas& canvas, ZPT2P* record, const Affine& fromDevice) {
  const int channels = canvas.channels;
  std::vector<uint8_t> lut;
  Affine fromShading;  // function-based: shading space to the function's domain
  if (record->shadingType == 1) {
    const ZPMatrix& m = record->functionMatrix;
    if (!affineOf(m).invert(&fromShading)) return 0;  // a flat Matrix paints nothing
  } else if (int rc = buildLut(rs, record, channels, &lut)) {
    return rc;
  }
  ZPParseContext* context = contextOf(rs);
  DeviceColourCache cache(channels);
  float lastIn[2] = {NAN, NAN};
  uint8_t lastOut[RIP_SHADE_MAX_CHANNELS] = {};
  for (int32_t row = 0; row < canvas.height; row++)
    for (int32_t col = 0; col < canvas.width; col++) {
      double dx, dy, u, v;
      ripShadeCanvasCentre(rs, &canvas, col, row, &dx, &dy);
      fromDevice.apply(dx, dy, &u, &v);
      uint8_t* p = canvas.at(col, row);
      if (record->shadingType == 1) {
        double fx, fy;
        fromShading.apply(u, v, &fx, &fy);
        const float* d = record->domain2;
        if (!(fx >= std::min(d[0], d[1]) && fx <= std::max(d[0], d[1]) && fy >= std::min(d[2], d[3]) &&
              fy <= std::max(d[2], d[3])))
          continue;
        const float in[2] = {static_cast<float>(fx), static_cast<float>(fy)};
        if (in[0] != lastIn[0] || in[1] != lastIn[1]) {
          int rc = zpShadingColourAt2(context, record, in[0], in[1]);
          if (!rc) rc = cache.lookup(rs, record->colour, lastOut);
          if (rc) return rc;
          lastIn[0] = in[0];
          lastIn[1] = in[1];
        }
        std::copy(lastOut, lastOut + channels, p);
        p[channels] = 255;
        continue;
      }
      double s;
      bool painted = record->shadingType == 2 ? axialParameter(record, u, v, &s) : radialParameter(record, u, v, &s);
      if (!painted) continue;
      const size_t entry = static_cast<size_t>(s * (RIP_SHADE_LUT_SIZE - 1) + 0.5) * static_cast<size_t>(channels);
      std::copy(lut.data() + entry, lut.data() + entry + channels, p);
      p[channels] = 255;
    }
  return 0;
}

int fillMesh(RendStruct* rs, RipShadeCanvas& canvas, ZPT2P* record, const ZPMatrix& toDevice) {
  MeshPtr mesh(gouraudShadeCreate());
  if (!mesh) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = zpGouraudShadeRead(mesh.get(), record->dict, record->colour.count, record->functionCount > 0);
  if (!rc) rc = zpGouraudShadeLoad(mesh.get(), record->stream);
  if (rc) return rc;
  std::vector<uint8_t> lut;
  if (record->functionCount > 0) {
    rc = buildLut(rs, record, canvas.channels, &lut);
    if (rc) return rc;
  }
  return ripShadeFreeFormMesh(rs, &canvas, record, mesh.get(), toDevice, lut.empty() ? nullptr : lut.data());
}

// Pixels outside the shading's BBox are left unpainted.
void applyBBox(RendStruct* rs, RipShadeCanvas& canvas, const ZPT2P* record, const Affine& fromDevice) {
  if (!record->hasBBox) return;
  for (int32_t row = 0; row < canvas.height; row++)
    for (int32_t col = 0; col < canvas.width; col++) {
      double dx, dy, u, v;
      ripShadeCanvasCentre(rs, &canvas, col, row, &dx, &dy);
      fromDevice.apply(dx, dy, &u, &v);
      if (!(u >= record->bbox[0] && u <= record->bbox[2] && v >= record->bbox[1] && v <= record->bbox[3]))
        canvas.at(col, row)[canvas.channels] = 0;
    }
}

// Fills (stroke 0) or strokes the path with the shading of an sh region or a shading pattern.
int paintShading(RendStruct* rs, ZPVisual* path, const ZPColour* colour, int stroke) {
  if (!rs || !path || !colour || !rs->job->page) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "ripShadingFill");
    return DVK_ERR_INVALID_ARG;
  }
  RecordPtr record(zpT2PCreate());
  if (!record) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  bool isPattern = false;
  int rc = loadShading(rs, path, colour, record.get(), &isPattern);
  if (rc) return rc;

  // The device colour record the writers are given (kind and component count).
  ZPColour first = record->colour;
  ZPColour deviceColour{};
  int visible = 1;
  rc = ripPrepareColour(rs, &deviceColour, &first, nullptr, nullptr, 0, &visible);
  if (rc) return rc;
  const int channels = std::clamp<int>(deviceColour.count, 1, RIP_SHADE_MAX_CHANNELS);

  const float widthPx = stroke && !zpGetShowOutlines() ? zpPathGetLineWidthOf(path) * rs->geom.scaleY : 0.0f;
  ZPRect box;
  if (!deviceBoxOf(rs, path, stroke ? widthPx + 2 : 1, &box)) return 0;  // nowhere on the device
  const ZPMatrix toDevice = toDeviceMatrix(rs, record.get());
  Affine fromDevice;
  if (!affineOf(toDevice).invert(&fromDevice)) return 0;  // a flat shading space covers no area

  RipShadeCanvas canvas;
  rc = ripShadeCanvasInit(rs, &canvas, box, channels);
  if (rc || canvas.pixels.empty()) return rc;

  // A shading pattern's Background shows wherever the shading itself does not paint.
  uint8_t background[RIP_SHADE_MAX_CHANNELS];
  if (isPattern && backgroundOf(rs, record.get(), channels, background))
    for (size_t at = 0; at < canvas.pixels.size(); at += static_cast<size_t>(channels + 1)) {
      std::copy(background, background + channels, canvas.pixels.data() + at);
      canvas.pixels[at + static_cast<size_t>(channels)] = 255;
    }

  if (record->shadingType <= 3) rc = fillAnalytic(rs, canvas, record.get(), fromDevice);
  else rc = fillMesh(rs, canvas, record.get(), toDevice);
  // A mesh that fails part way is drawn as far as it went; the failure is still reported.
  if (rc && record->shadingType <= 3) return rc;
  applyBBox(rs, canvas, record.get(), fromDevice);
  int paintRc = ripShadeCanvasPaint(rs, &canvas, path, &deviceColour, stroke, widthPx);
  return rc ? rc : paintRc;
}

// The colour a shading shows at the middle of its parameter (meshes: their first vertex).
int shadingPlainColour(RendStruct* rs, const ZPColour* colour, ZPColour* plain) {
  RecordPtr record(zpT2PCreate());
  if (!record) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  bool isPattern = false;
  int rc = loadShading(rs, nullptr, colour, record.get(), &isPattern);
  if (rc) return rc;
  ZPParseContext* context = contextOf(rs);
  ZPT2P* r = record.get();
  if (r->shadingType == 1) {
    rc = zpShadingColourAt2(context, r, (r->domain2[0] + r->domain2[1]) / 2, (r->domain2[2] + r->domain2[3]) / 2);
  } else if (r->shadingType <= 3 || r->functionCount > 0) {
    rc = zpShadingColourAt(context, r, r->t0 + (r->t1 - r->t0) / 2);
  } else {
    MeshPtr mesh(gouraudShadeCreate());
    if (!mesh) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    rc = zpGouraudShadeRead(mesh.get(), r->dict, r->colour.count, 0);
    if (!rc) rc = zpGouraudShadeLoad(mesh.get(), r->stream);
    if (!rc) {
      const float* values = nullptr;
      if (!mesh->vertices.empty()) values = zpGouraudVertexValues(mesh.get(), 0);
      else if (!mesh->patches.empty()) values = zpGouraudPatchColour(mesh.get(), 0, 0);
      const int n = std::min<int>(r->colour.count, ZP_GOURAUD_MAX_VALUES);
      if (values) std::copy(values, values + n, r->colour.components);
    }
  }
  if (rc) return rc;
  *plain = r->colour;
  return 0;
}

}  // namespace

int ripPatternFillPath(RendStruct* rs, ZPVisual* path, const ZPColour* colour) {
  const int type = patternTypeOf(colour);
  if (type == 1) return ripTilingPaintPath(rs, path, colour, 0);
  if (type == 2 || (colour && colour->kind == ZP_CS_SHADE)) return paintShading(rs, path, colour, 0);
  // Other PatternTypes paint nothing.
  if (colour && colour->kind == ZP_CS_PATTERN && colour->patternDict && type != 0) return 0;
  DVKERR(DVK_ERR_NOT_AVAILABLE, "%s", "invalid pattern: no pattern type in dict");
  return DVK_ERR_NOT_AVAILABLE;
}

int ripPatternStrokePath(RendStruct* rs, ZPVisual* path, const ZPColour* colour) {
  const int type = patternTypeOf(colour);
  if (type == 1) return ripTilingPaintPath(rs, path, colour, 1);
  if (type == 2) return paintShading(rs, path, colour, 1);
  if (colour && colour->kind == ZP_CS_PATTERN && colour->patternDict && type != 0) return 0;
  DVKERR(DVK_ERR_NOT_AVAILABLE, "%s", "invalid pattern: no pattern type in dict");
  return DVK_ERR_NOT_AVAILABLE;
}

int ripPatternPlainColour(RendStruct* rs, const ZPColour* pattern, ZPColour* plain) {
  if (!rs || !pattern || !plain) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "ripPatternPlainColour");
    return DVK_ERR_INVALID_ARG;
  }
  const int type = patternTypeOf(pattern);
  if (type == 2 || pattern->kind == ZP_CS_SHADE) return shadingPlainColour(rs, pattern, plain);
  if (type == 0) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "%s", "invalid pattern: no pattern type in dict");
    return DVK_ERR_NOT_AVAILABLE;
  }
  if (type == 1 && rs->walk.noCull) {
    // Inside a glyph procedure a tiling pattern paints black, as the tiling code does itself there.
    *plain = ZPColour{};
    zpColourSetBlack(plain);
    return 0;
  }
  if (type == 1 && pattern->base && pattern->base->count > 0) {
    // An uncoloured tiling pattern stands for its underlying colour.
    *plain = *pattern->base;
    const int n = std::min<int>(plain->count, ZP_COLOUR_MAX_COMPONENTS);
    std::copy(pattern->components, pattern->components + n, plain->components);
    return 0;
  }
  // A coloured tiling pattern has no one colour: the middle grey shows that something is there.
  *plain = ZPColour{};
  zpColourSetGray(plain, 0.5f);
  return 0;
}
