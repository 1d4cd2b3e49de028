// Page placement: a source page put on a target page as a form XObject drawn around the target's
// own contents, or as visuals moved into its display list; the matrices of a placement.
#include "content/pictures/zpplace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "content/zpimage.h"
#include "content/pictures/zpinsertimage.h"
#include "content/zpopacitygroup.h"
#include "content/zppagecontent.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "content/zpvisual_transform.h"
#include "document/zpdoc.h"
#include "document/zpdocmerge.h"
#include "content/zpguides.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"
#include "runtime/realnum.h"
#include "content/zpdisplaylist.h"

namespace {

constexpr float kTolerance = 5e-4f;
constexpr const char* kFormPrefix = "DravikForm";

ZPRect normalised(ZPRect r) {
  dvkRectNormalise(&r);
  return r;
}

float widthOf(const ZPRect& r) { return r.right - r.left; }
float heightOf(const ZPRect& r) { return r.top - r.bottom; }

// Maps a rectangle by its two corners and normalises it.
ZPRect mapRect(const ZPMatrix* m, const ZPRect& r) {
  ZPRect out;
  zpMatrixTransformRect(&out, m, &r);
  return normalised(out);
}

ZPMatrix translation(float x, float y) {
  ZPMatrix m;
  zpMatrixSetTranslate(&m, x, y);
  return m;
}

ZPMatrix concat(const ZPMatrix& first, const ZPMatrix& second) {
  ZPMatrix out;
  zpMatrixConcat(&out, &first, &second);
  return out;
}

// The source box of a placement; ZPPLACE_BOX_CONTENT counts as the MediaBox where no display list
// is read.
ZPRect sourceBoxOf(ZPPage* source, int32_t kind) {
  ZPRect box{};
  switch (kind) {
    case ZPPLACE_BOX_CROP: zpPageGetCropBox(source, &box); break;
    case ZPPLACE_BOX_BLEED: zpPageGetBleedBox(source, &box); break;
    case ZPPLACE_BOX_TRIM: zpPageGetTrimBox(source, &box); break;
    default: zpPageGetMediaBox(source, &box); break;
  }
  return normalised(box);
}

bool isWatermarkFree(const ZPPagePlacement* r) { return !r || (!r->watermark && !r->contentBounds); }

// A number as content text: locale-independent, trailing zeros removed.
void appendNumber(std::string& out, double x) {
  out += dvkFloatToStr(x);
  out += ' ';
}

ZPStream* newTextStream(ZPDoc* doc, const std::string& text, uint32_t* outRef) {
  return zpStreamCreateDeflated(doc, text.data(), text.size(), outRef);
}

// The stream a value stands for (a reference resolved), or NULL.
ZPStream* streamOf(ZPDoc* doc, ZPObj* value) {
  if (value && value->kind == ZPOBJ_REF) value = zpDocGetObj(doc, value->payload.ref);
  return value && value->kind == ZPOBJ_STREAM ? value->payload.stream : nullptr;
}

// A dictionary entry that holds or refers to a dictionary; created (direct) when absent.
ZPDict* subDict(ZPDoc* doc, ZPDict* dict, const char* key) {
  ZPDictEntry* entry = zpDictFind(dict, zpNameIntern(key));
  if (entry) {
    ZPObj* value = &entry->value;
    if (value->kind == ZPOBJ_REF) value = zpDocGetObj(doc, value->payload.ref);
    if (value && value->kind == ZPOBJ_DICT && value->payload.dict) return value->payload.dict;
    dvkErrorClear();
  }
  ZPDict* made = zpDictCreate(doc);
  if (!made || zpDictPutDict(dict, key, made) != 0) return nullptr;
  return made;
}

// The highest number N of a key "DravikFormN" of the XObject dictionary (0 when none).
int32_t highestFormNumber(ZPDict* xobjects) {
  int32_t highest = 0;
  for (ZPDictEntry* e = zpDictFirstEntry(xobjects); e; e = zpDictNextEntry(e)) {
    const char* key = e->key;
    const char* at = key ? strstr(key, kFormPrefix) : nullptr;
    if (!at) continue;
    const char* digits = at + strlen(kFormPrefix);
    long n = 0;
    for (const char* p = digits; *p >= '0' && *p <= '9' && n < 100000000; p++) n = n * 10 + (*p - '0');
    highest = std::max(highest, static_cast<int32_t>(n));
  }
  return highest;
}

std::string escapedName(const char* name) {
  char buffer[ZPSER_NAME_BUFFER];
  return zpNameEscape(name, buffer);
}

// Four corners of a rectangle as a closed path: left-bottom, left-top, right-top, right-bottom and
// left-bottom again.
void appendRectPath(std::string& out, const ZPRect& r) {
  const float xs[5] = {r.left, r.left, r.right, r.right, r.left};
  const float ys[5] = {r.bottom, r.top, r.top, r.bottom, r.bottom};
  for (int i = 0; i < 5; i++) {
    appendNumber(out, xs[i]);
    appendNumber(out, ys[i]);
    out += i == 0 ? "m\n" : "l\n";
  }
  out += "h\n";
}

}  // namespace

// ---- Matrices -------------------------------------------------------------------------------------

int zpRectFitCentred(ZPRect* out, const ZPRect* inner, const ZPRect* outer) {
  if (!out || !inner || !outer) return 0;
  ZPRect a = normalised(*inner);
  ZPRect b = normalised(*outer);
  float aw = widthOf(a), ah = heightOf(a), bw = widthOf(b), bh = heightOf(b);
  int within = aw <= bw && ah <= bh;
  float w = aw, h = ah;
  if (!within) {
    float t = std::min(aw > 0 ? bw / aw : 0.0f, ah > 0 ? bh / ah : 0.0f);
    w = aw * t;
    h = ah * t;
  }
  float left = b.left + (bw - w) / 2;
  float bottom = b.bottom + (bh - h) / 2;
  *out = ZPRect{bottom + h, left, bottom, left + w};
  return within;
}

void zpPlacementAngleMatrix(const ZPRect* rect, ZPMatrix* out, int32_t angle) {
  if (!out) return;
  zpMatrixSetIdentity(out);
  if (!rect) return;
  float hw = widthOf(*rect) / 2, hh = heightOf(*rect) / 2;
  ZPMatrix turn{};
  ZPMatrix back{};
  switch (angle) {
    case 90:
      turn = ZPMatrix{0, -1, 1, 0, 0, 0};
      back = translation(hh, hw);
      break;
    case 180:
      turn = ZPMatrix{-1, 0, 0, -1, 0, 0};
      back = translation(hw, hh);
      break;
    case 270:
      turn = ZPMatrix{0, 1, -1, 0, 0, 0};
      back = translation(hh, hw);
      break;
    default: return;
  }
  *out = concat(concat(translation(-hw, -hh), turn), back);
}

int zpPlacementFitMatrix(ZPMatrix* out, ZPPage* page, ZPRect* dest, ZPRect* src, uint8_t mode,
                         ZPPagePlacement* request) {
  if (!out) return 0;
  zpMatrixSetIdentity(out);
  if (!dest || !src) return 0;
  if (page && mode != ZPPLACE_NATURAL && dvkRectIsEmpty(dest) && widthOf(*dest) == 0 && heightOf(*dest) == 0)
    zpPageGetCropBox(page, dest);
  *src = normalised(*src);
  ZPRect d = *dest;
  ZPRect s = *src;
  float sw = widthOf(s), sh = heightOf(s);
  float dw = widthOf(d), dh = heightOf(d);
  // A source without area has no scale to fit by: it stays where it is.
  if (!(sw > 0) || !(sh > 0)) return 0;
  if (dh == 0) dh = dw * sh / sw;
  else if (dw == 0) dw = dh * sw / sh;
  float sx = dw / sw, sy = dh / sh;
  bool plainNoEnlarge = request && request->noEnlarge && isWatermarkFree(request);
  if (plainNoEnlarge && sx > 1 && sy > 1) {
    request->mode = ZPPLACE_NO_ENLARGE;
    mode = ZPPLACE_NO_ENLARGE;
  }
  int32_t alignH = request ? request->alignH : 0;
  int32_t alignV = request ? request->alignV : 0;
  ZPMatrix m{1, 0, 0, 1, 0, 0};
  switch (mode) {
    case ZPPLACE_FIT: {
      float k = std::min(sx, sy);
      m.a = m.d = k;
      if (sy > sx) {
        m.e = d.left - s.left * k;
        if (alignV == 0 || alignV == 'C' || alignV == 'M') m.f = (dh - sh * k) / 2 - s.bottom * k + d.bottom;
        else if (alignV == 'B') m.f = d.bottom - s.bottom * k;
        else if (alignV == 'T') m.f = dh - sh * k - s.bottom * k + d.bottom;
        else m.f = 0;
      } else {
        m.f = d.bottom - s.bottom * k;
        if (alignH == 0 || alignH == 'C' || alignH == 'M') m.e = (dw - sw * k) / 2 - s.left * k + d.left;
        else if (alignH == 'L') m.e = d.left - s.left * k;
        else if (alignH == 'R') m.e = dw - sw * k - s.left * k + d.left;
        else m.e = 0;
      }
      break;
    }
    case ZPPLACE_FILL: {
      float k = std::max(sx, sy);
      m.a = m.d = k;
      if (sx > sy) {
        m.e = d.left - s.left * k;
        m.f = d.bottom - ((sh * k - dh) / 2 + s.bottom * k);
      } else {
        m.f = d.bottom - s.bottom * k;
        m.e = d.left - ((sw * k - dw) / 2 + s.left * k);
      }
      break;
    }
    case ZPPLACE_STRETCH:
      m = ZPMatrix{sx, 0, 0, sy, d.left - s.left * sx, d.bottom - s.bottom * sy};
      break;
    default:
      if (plainNoEnlarge) {
        m.e = (dw - sw) / 2 - s.left + d.left;
        m.f = (dh - sh) / 2 - s.bottom + d.bottom;
      } else {
        m.e = d.left - s.left;
        m.f = d.top - s.top;
      }
      break;
  }
  *out = m;
  return 0;
}

namespace {

// The matrix from the source page's space to the target's for source box q: the source's rotation
// and the request's angle, the inverse of the target's rotation, then (with fit) the fit into the
// placement rectangle. The request's placed rectangle becomes the turned box, fitted.
int placementMatrix(ZPMatrix* out, ZPPagePlacement* r, ZPPage* target, ZPPage* source, ZPRect q, bool fit) {
  if (r->placementRect) dvkRectNormalise(r->placementRect);
  r->placedRect = q;
  ZPMatrix rs;
  zpPageGetRotationMatrix(source, &rs);
  if (!zpMatrixIsIdentity(&rs)) q = mapRect(&rs, q);
  int32_t angle = r->angle;
  if (angle < 0) angle += 360;
  if (angle == 90 || angle == 180 || angle == 270) {
    ZPMatrix a;
    zpPlacementAngleMatrix(&q, &a, angle);
    q = mapRect(&a, q);
    rs = concat(rs, a);
  }
  ZPMatrix targetTurn, rt;
  zpPageGetRotationMatrix(target, &targetTurn);
  if (calcInverseMatrix(&rt, &targetTurn) != 0) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
  if (!zpMatrixIsIdentity(&rt)) q = mapRect(&rt, q);
  ZPMatrix f;
  zpMatrixSetIdentity(&f);
  if (fit) {
    int rc = zpPlacementFitMatrix(&f, source, r->placementRect, &q, r->mode, r);
    if (rc) return rc;
  }
  *out = concat(concat(rs, rt), f);
  r->placedRect = mapRect(&f, q);
  return 0;
}

}  // namespace

int zpPlacementFormMatrix(ZPMatrix* out, ZPPagePlacement* r, ZPPage* target, ZPPage* source) {
  if (!out || !r || !target || !source) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPlacementFormMatrix");
    return DVK_ERR_INVALID_ARG;
  }
  return placementMatrix(out, r, target, source, sourceBoxOf(source, r->sourceBox), true);
}

// ---- As visuals ---------------------------------------------------------------------------------

int zpPlacementFormReusable(ZPPagePlacement* request, const ZPRect* cropBox, int32_t quarterTurns) {
  if (!request || !cropBox) return 1;
  int objects = dvkRectIsEmpty(&request->cachedRect) || !dvkRectEqual(&request->cachedRect, cropBox) ||
                request->cachedTurns != quarterTurns;
  request->cachedRect = *cropBox;
  request->cachedTurns = quarterTurns;
  return objects;
}

int zpPageMarkPatternPaths(ZPPage* page, ZPVisual* first) {
  // Only a page the rasteriser has prepared (state 1) has marks to renew, and no rasteriser prepares
  // pages yet.
  if (!page || zpPageGetRipState(page) != 1) return 0;
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
    if (v->type != ZPVISUAL_PATH) continue;
    auto* path = reinterpret_cast<ZPPath*>(v);
    bool patterned = path->fillColour.kind == 12 || path->fillColour.kind == 13 || path->strokeColour.kind == 12 ||
                     path->strokeColour.kind == 13 || path->paintType == ZPPAINT_SHADE;
    if (patterned) return dvkErrorNotInVersion("zpPageMarkPatternPaths");
  }
  return 0;
}

int zpSelectRotatePage(ZPSelect* select, ZPPage* page, int32_t angle) {
  (void)select;  // all of the page's visuals are the selection: they are turned as one run
  if (!page) return 0;
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  if (status) return status;
  if (!first) return 0;
  // Placement angles turn clockwise, rotations counter-clockwise.
  int32_t turn = angle == 180 || angle == -180 ? 180 : -angle;
  ZPRect crop{};
  zpPageGetCropBox(page, &crop);
  ZPPoint centre{};
  dvkRectCentre(&centre, &crop);
  ZPMatrix m;
  zpMatrixMakeRotation(&m, dvkDegToRad(turn), &centre);
  return zpVisualListTransform(page, first, nullptr, &m, 1);
}

// The source page becomes a form XObject of the target document that is named in the target's
// resources through the temporary resource map, and it is read into the target's display list as
// a Form group by interpreting its Do in the target's context. Inside the form the source keeps
// its own resource names, so its fonts and images never clash with the target's; a placement that
// is not kept as a form dissolves the group, and the writer then names the source's resources for
// the page when it writes them (again through the temporary map).
namespace {

int fillFormDict(ZPPagePlacement* r, ZPPage* source, ZPStream* content);

// One new form stream of the source's contents (NULL contents: *out NULL and 0).
int sourceAsForm(ZPPagePlacement* r, ZPPage* source, ZPStream** out) {
  *out = nullptr;
  ZPDictEntry* entry = zpDictFind(source->dict, zpNameIntern("Contents"));
  if (!entry) return 0;
  ZPObj* value = &entry->value;
  if (value->kind == ZPOBJ_REF) {
    value = zpDocGetObj(r->doc, value->payload.ref);
    if (!value) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  }
  ZPArray* items = nullptr;
  if (value->kind == ZPOBJ_STREAM) {
    items = zpArrayCreateInPool(r->doc, 0, r->doc->file.pool);
    if (!items || zpArrayAppend(items, value) != 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  } else if (value->kind == ZPOBJ_ARRAY && value->payload.array) {
    items = value->payload.array;
  } else {
    return dvkErrorCodeOr(DVK_ERR_TYPE_CHECK);
  }
  ZPStream* content = placePageCombineContentsArray(items, r, source);
  if (!content) return dvkErrorCodeOr(DVK_ERR_READ_FAILED);
  if (int rc = fillFormDict(r, source, content)) return rc;
  *out = content;
  return 0;
}

// A stream of the document holding the text, not listed as an object: it is only interpreted.
ZPStream* scratchStream(ZPDoc* doc, const std::string& text) {
  ZPString* data = zpStringCreate(nullptr, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  ZPDict* dict = data ? zpDictCreate(doc) : nullptr;
  if (!dict) {
    free(data);
    dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return nullptr;
  }
  return zpStreamCreateFromData(doc, dict, data, nullptr, nullptr);
}

ZPVisual* lastOfChain(ZPVisual* v) {
  while (v && v->next) v = v->next;
  return v;
}

// The source box of a placement as visuals: the ink of the source's visuals, cut to its CropBox,
// for the content box and with the content-bounds flag. 0 or the error code.
int visualsSourceBox(ZPPagePlacement* r, ZPPage* source, ZPRect* out) {
  if (r->sourceBox != ZPPLACE_BOX_CONTENT && !r->contentBounds) {
    *out = sourceBoxOf(source, r->sourceBox);
    return 0;
  }
  ZPRect ink{};
  dvkErrorClear();
  if (!zpPageGetInkBounds(source, &ink)) {
    if (int code = dvkErrorGetCode()) return code;
    ink = sourceBoxOf(source, ZPPLACE_BOX_CROP);  // no ink: the page as it stands
  }
  *out = normalised(ink);
  return 0;
}

// The matrix of a placement as visuals: that of a form placement for the box (kept in position:
// turned only), and without a placement rectangle (modes other than 0 and 4) the turned box fitted
// and centred into the target's CropBox.
int visualsMatrix(ZPMatrix* m, ZPPagePlacement* r, ZPPage* target, ZPPage* source, const ZPRect& box,
                  bool keepPosition) {
  if (!keepPosition && r->mode == ZPPLACE_TILE && r->placementRect && dvkRectIsEmpty(r->placementRect)) {
    // The first tile: of the grid of turned boxes with a top-left corner at the tile origin, the one
    // that holds the CropBox's left and bottom edges.
    if (int rc = placementMatrix(m, r, target, source, box, false)) return rc;
    ZPRect turned = normalised(r->placedRect);
    float w = widthOf(turned), h = heightOf(turned);
    if (w > 0 && h > 0) {
      ZPRect crop{};
      zpPageGetCropBox(target, &crop);
      crop = normalised(crop);
      float left = r->tileX + std::floor((crop.left - r->tileX) / w) * w;
      float bottom = r->tileY - h + std::floor((crop.bottom - (r->tileY - h)) / h) * h;
      *r->placementRect = ZPRect{bottom + h, left, bottom, left + w};
    }
  }
  if (int rc = placementMatrix(m, r, target, source, box, !keepPosition)) return rc;
  bool centred = !keepPosition && !r->placementRect && r->mode != ZPPLACE_NATURAL && r->mode != ZPPLACE_TILE;
  if (!centred) return 0;
  ZPRect crop{};
  zpPageGetCropBox(target, &crop);
  ZPRect placed = normalised(r->placedRect);
  ZPRect fitted{};
  zpRectFitCentred(&fitted, &placed, &crop);
  float pw = widthOf(placed), ph = heightOf(placed);
  if (!(pw > 0) || !(ph > 0)) return 0;
  float t = std::min(widthOf(fitted) / pw, heightOf(fitted) / ph);
  ZPMatrix fit{t, 0, 0, t, fitted.left - placed.left * t, fitted.bottom - placed.bottom * t};
  *m = concat(*m, fit);
  r->placedRect = mapRect(&fit, placed);
  return 0;
}

// The form's BBox: the box the source is clipped to.
int setFormBBox(ZPDoc* doc, ZPStream* form, const ZPRect& box) {
  ZPArray* array = zpArrayCreateInPool(doc, 4, doc->file.pool);
  if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPObj v{};
  const float xs[4] = {box.left, box.bottom, box.right, box.top};
  int rc = 0;
  for (int32_t i = 0; !rc && i < 4; i++) rc = zpArraySet(array, i, zpObjSetReal(xs[i], &v));
  if (!rc) rc = zpDictPutArray(zpStreamGetDict(form), "BBox", array);
  return rc;
}

// Whether the group's children lie within the box (half a point of slack for rounding).
bool insideBox(ZPPage* page, ZPVisual* group, const ZPRect& box) {
  ZPVisual* child = zpGroupGetFirstChild(group);
  if (!child) return true;
  ZPRect bounds{};
  zpVisualListGetBoundsInRect(page, child, nullptr, &bounds, nullptr, 0, 1);
  if (dvkRectIsEmpty(&bounds)) return true;
  ZPRect b = normalised(bounds), limit = normalised(box);
  return b.left >= limit.left - 0.5f && b.right <= limit.right + 0.5f && b.bottom >= limit.bottom - 0.5f &&
         b.top <= limit.top + 0.5f;
}

}  // namespace

int zpPagePlaceVisuals(ZPPage* target, ZPPage* source, ZPPagePlacement* request, int keepPosition) {
  if (!target || !target->dict || !source || !source->dict || !request || !request->doc ||
      source->doc != target->doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPagePlaceVisuals");
    return DVK_ERR_INVALID_ARG;
  }
  ZPPagePlacement* r = request;
  ZPDoc* doc = target->doc;
  int status = 0;
  zpPageGetVisList(target, &status);
  if (status) return status;
  if (r->replace && !zpPageHasVisual(target, r->replace)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPagePlaceVisuals: the visual to replace is not on the page");
    return DVK_ERR_INVALID_ARG;
  }
  // No guide or margin visual of the source is carried over.
  zpPageClearGuideArrays(source);
  if (ZPPageContent* part = zpPageContent(source)) part->noMarginBox = 1;
  else return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);

  ZPRect box{};
  int rc = visualsSourceBox(r, source, &box);
  if (rc) return rc;
  ZPMatrix m;
  if ((rc = visualsMatrix(&m, r, target, source, box, keepPosition != 0))) return rc;
  if (r->cancel && r->cancel(r->cancelUser)) {
    DVKERR(DVK_ERR_CANCEL, "%s", "zpPagePlaceVisuals");
    return DVK_ERR_CANCEL;
  }
  ZPStream* form = r->watermark ? r->cachedForm : nullptr;
  if (r->watermark) {
    ZPRect crop{};
    zpPageGetCropBox(target, &crop);
    if (zpPlacementFormReusable(r, &crop, zpPageGetQuarterTurns(target))) form = nullptr;
  }
  bool fresh = form == nullptr;
  if (!form) {
    if ((rc = sourceAsForm(r, source, &form))) return rc;
    if (!form) {  // nothing to draw: only the replaced visual goes
      if (r->replace) zpPageUnlinkVisual(target, r->replace);
      return 0;
    }
  }
  ZPDict* formDict = zpStreamGetDict(form);
  uint32_t formRef = formDict ? zpDictGetID(formDict) : 0;
  if (!formRef) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPagePlaceVisuals: the form is no object");
    return DVK_ERR_INVALID_ARG;
  }
  // With the content-bounds flag the form clips the source to its ink.
  if (fresh && r->contentBounds && (rc = setFormBBox(doc, form, box))) return rc;
  if (r->watermark && fresh) {
    if ((rc = zpDictPutName(formDict, "DravikWatermark", "DravikWatermark"))) return rc;
    r->cachedForm = form;
  }

  // The page gets resources of its own before the form is named in them, so that pages sharing
  // inherited resources are not changed.
  if (!target->resources || zpDictFind(target->dict, zpNameIntern("Resources")) == nullptr) {
    ZPDict* inherited = zpPageGetResources(target);
    dvkErrorClear();
    ZPDict* own = inherited ? zpDictCopy(inherited) : zpDictCreate(doc);
    if (!own || zpDictPutDict(target->dict, "Resources", own) != 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    target->resources = own;
  }
  const char* name = zpPageAddTmpResourceRef(target, doc, formRef, "XObject");
  if (!name) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  std::string nameText = name;  // the map's names go with the flush
  if ((rc = zpPageFlushTmpResources(target))) return rc;

  std::string drawing = "q\n";
  for (float x : {m.a, m.b, m.c, m.d, m.e, m.f}) appendNumber(drawing, x);
  drawing += "cm\n" + escapedName(nameText.c_str()) + " Do\nQ\n";
  ZPStream* placing = scratchStream(doc, drawing);
  if (!placing) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPMatrix identity;
  zpMatrixSetIdentity(&identity);
  ZPVisual* first = zpPageParseStreamToVisuals(target, placing, target->visPool, &identity, nullptr);
  zpStreamCloseFeeds(placing);
  if (!first) {
    int code = dvkErrorCodeOr(DVK_ERR_PARSING);
    if (ZPDict* xobjects = zpDictProbeDict(target->resources, "XObject"))
      zpDictRemove(xobjects, zpNameIntern(nameText.c_str()));
    return code;
  }
  ZPVisual* last = lastOfChain(first);

  // Into the target's list: after the visual replaced, behind everything, or on top.
  ZPVisual* after = r->replace ? r->replace : r->behind ? target->head : zpPageGetLastVisual(target);
  if (!after) after = target->head;
  for (ZPVisual *v = first, *next = nullptr; v; v = next) {
    next = v->next;
    v->next = nullptr;
    zpPageInsertVisualAfter(target, after, v);
    after = v;
  }
  if (r->replace) {
    zpPageUnlinkVisual(target, r->replace);
    zpFormMarkModified(target, first);
  }
  zpPageUpdateLastVisual(target);

  ZPVisual* group = nullptr;
  for (ZPVisual* v = first; v; v = v->next) {
    if (zpVisualIsGroup(v) && zpGroupGetKind(v) == ZPGROUP_FORM) {
      group = v;
      break;
    }
    if (v == last) break;
  }
  bool asForm = r->asForm || r->watermark || r->contentBounds;
  if (asForm && group) {
    rc = zpPagePlaceAsFormVisual(target, r, group, group);
  } else if (group && insideBox(target, group, r->placedRect)) {
    // Visuals of the page: the children take the group's place and are edited like the page's own.
    // Visuals reaching out of the placed box stay in the form, whose BBox clips them to it.
    if (ZPVisual* child = zpGroupGetFirstChild(group)) {
      if (first == group) first = child;
      if (last == group) last = zpGroupGetLastChild(group);
    }
    zpGroupDissolve(group);
    zpPageUpdateLastVisual(target);
    // Nothing draws the form now; the writer names the source's resources for the page itself.
    if (ZPDict* xobjects = zpDictProbeDict(target->resources, "XObject"))
      zpDictRemove(xobjects, zpNameIntern(nameText.c_str()));
  }
  if (r->mode == ZPPLACE_TILE) {
    r->firstPlaced = first;
    r->lastPlaced = last;
  }
  if (!rc) rc = zpPageMarkPatternPaths(target, first);
  zpPageSetEdited(target);
  zpDocSetModified(doc);
  // The source's own edits (none of them written) are dropped with it.
  source->editCount = 0;
  if (source->placementCount) target->placementCount++;
  return rc;
}

int zpPagePlaceVisualsGuarded(ZPPage* target, ZPPage* source, ZPPagePlacement* request, int keepPosition) {
  zpSetGuidesActive(0);
  int rc = zpPagePlaceVisuals(target, source, request, keepPosition);
  zpSetGuidesActive(1);
  return rc;
}

// The placed run is one Form group already (the placement reads the source in as a form): it is
// made translucent and, for a watermark, locked, and becomes the page's placed form.
int zpPagePlaceAsFormVisual(ZPPage* target, ZPPagePlacement* request, ZPVisual* first, ZPVisual* last) {
  if (!target || !request || !first) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPagePlaceAsFormVisual");
    return DVK_ERR_INVALID_ARG;
  }
  if (first != last || !zpVisualIsGroup(first) || zpGroupGetKind(first) != ZPGROUP_FORM) {
    // Wrapping a run of loose visuals into a new form is the content layer's form maker's.
    return dvkErrorNotInVersion("zpPagePlaceAsFormVisual");
  }
  if (request->opacity != 0 && std::fabs(request->opacity - 1) >= kTolerance) {
    if (int rc = zpVisualSetOpacity(target, first, request->opacity)) return rc;
  }
  ZPPageContent* part = zpPageContent(target);
  if (!part) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (request->watermark) zpVisualSetLocked(first, 1);
  part->placedForm = first;
  if (request->placementRect && request->mode != ZPPLACE_TILE) *request->placementRect = normalised(first->bbox);
  return 0;
}

namespace {

// The form entries of a placed source's content stream: its BBox the source's own CropBox (else
// MediaBox), identity Matrix and the source's own Resources. 0 or the error code.
int fillFormDict(ZPPagePlacement* r, ZPPage* source, ZPStream* content) {
  ZPDoc* doc = r->doc;
  ZPDict* form = zpStreamGetDict(content);
  if (!form) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  ZPObj* bbox = zpDictProbe(source->dict, "CropBox");
  if (!bbox || bbox->kind != ZPOBJ_ARRAY) bbox = zpDictProbe(source->dict, "MediaBox");
  if (!bbox || bbox->kind != ZPOBJ_ARRAY) return dvkErrorCodeOr(DVK_ERR_MISSING_KEY);
  ZPArray* matrix = zpArrayCreateInPool(doc, 6, doc->file.pool);
  if (!matrix) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPObj v{};
  int rc = 0;
  for (int32_t i = 0; !rc && i < 6; i++) rc = zpArraySet(matrix, i, zpObjSetInt(i == 0 || i == 3 ? 1 : 0, &v));
  if (!rc) rc = zpDictPutName(form, "Type", "XObject");
  if (!rc) rc = zpDictPutName(form, "Subtype", "Form");
  if (!rc && r->header) rc = zpDictPutName(form, "DravikHeader", "HeaderMain");
  if (!rc) rc = zpDictPut(form, zpNameIntern("BBox"), bbox);
  if (!rc) rc = zpDictPutArray(form, "Matrix", matrix);
  if (ZPObj* resources = zpDictProbe(source->dict, "Resources"); !rc && resources)
    rc = zpDictPut(form, zpNameIntern("Resources"), resources);
  dvkErrorClear();
  return rc;
}

}  // namespace

// ---- As a form XObject ----------------------------------------------------------------------------

uint8_t* loadStreamToBuffer(ZPStream* stream, int64_t* outLength) {
  if (outLength) *outLength = 0;
  if (!stream || zpStreamReset(stream) != 0) {
    dvkErrorCodeOr(DVK_ERR_READ_FAILED);
    return nullptr;
  }
  DVKBuffer data{};
  uint8_t chunk[65536];
  for (;;) {
    int64_t n = zpStreamRead(stream, chunk, sizeof chunk);
    if (n > 0 && dvkBufferAppend(&data, chunk, static_cast<size_t>(n)) != 0) {
      free(data.data);
      zpStreamReleaseFeeds(stream);
      return nullptr;
    }
    if (n < static_cast<int64_t>(sizeof chunk)) break;
  }
  zpStreamReleaseFeeds(stream);
  // A newline after the data keeps the last operator of one stream apart from the next.
  static const uint8_t newline = '\n';
  if (dvkBufferAppend(&data, &newline, 1) != 0) {
    free(data.data);
    return nullptr;
  }
  if (outLength) *outLength = static_cast<int64_t>(data.length);
  return reinterpret_cast<uint8_t*>(data.data);
}

ZPStream* placePageCombineContentsArray(ZPArray* contents, ZPPagePlacement* request, ZPPage* source) {
  if (!contents || !request || !request->doc || !source) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "placePageCombineContentsArray");
    return nullptr;
  }
  std::string all;
  int32_t count = zpArrayGetCount(contents);
  for (int32_t i = 0; i < count; i++) {
    ZPObj* item = zpArrayGet(contents, i);
    if (!item) return nullptr;
    ZPStream* stream = streamOf(source->doc, item);
    if (!stream) {
      DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("Contents array must contain streams"));
      return nullptr;
    }
    int64_t length = 0;
    uint8_t* data = loadStreamToBuffer(stream, &length);
    if (!data) return nullptr;
    all.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    free(data);
  }
  uint32_t ref = 0;
  return newTextStream(request->doc, all, &ref);
}

int plagePageCreateContentsStream(ZPPagePlacement* r, ZPPage* target, const char* formName,
                                  const ZPMatrix* m) {
  if (!r || !target || !target->dict || !formName || !m) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "plagePageCreateContentsStream");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDoc* doc = target->doc;
  std::string drawing = "Q\n";
  bool clipped = !dvkRectIsEmpty(&r->clipRect);
  if (clipped) {
    drawing += "q\n";
    appendRectPath(drawing, normalised(r->clipRect));
    drawing += "W*\nn\n";
  }
  drawing += "q\n";
  for (float x : {m->a, m->b, m->c, m->d, m->e, m->f}) appendNumber(drawing, x);
  drawing += "cm";
  // Fields left zero mean opaque, as 1 does.
  if (r->opacity != 0 && std::fabs(r->opacity - 1) >= kTolerance) {
    // The form is composited as one piece and then at the opacity: the page's text stays
    // visible under it as one translucent layer, not object over object.
    ZPDict* resources = zpPageGetResources(target);
    ZPDict* xobjects = resources ? zpDictProbeDict(resources, "XObject") : nullptr;
    ZPStream* form = xobjects ? streamOf(doc, zpDictProbe(xobjects, formName)) : nullptr;
    ZPDict* formDict = form ? zpStreamGetDict(form) : nullptr;
    if (!formDict) return dvkErrorCodeOr(DVK_ERR_MISSING_KEY);
    char gs[24];
    if (int rc = zpFormSetOpacityGroup(doc, formDict, resources, r->opacity, 0, gs, sizeof gs)) return rc;
    drawing += "\n" + escapedName(gs) + " gs";
  }
  drawing += "\nq\n" + escapedName(formName) + " Do\nQ\nQ\n";
  if (r->border) {
    drawing += "q\n0 G\n";
    appendNumber(drawing, r->borderWidth);
    drawing += "w\n";
    appendRectPath(drawing, r->placedRect);
    drawing += "S\nQ\n";
  }
  if (clipped) drawing += "Q\n";

  return zpPageWrapContents(target, "q\n", drawing.c_str());
}

int zpPlacementMakeForm(ZPPagePlacement* r, ZPPage* target, ZPPage* source, ZPStream* content,
                        const ZPMatrix* m) {
  if (!r || !target || !target->dict || !source || !source->dict || !content || !m) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPlacementMakeForm");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDoc* doc = target->doc;
  ZPDict* form = zpStreamGetDict(content);
  uint32_t formRef = form ? zpDictGetID(form) : 0;
  if (!form || !formRef) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPlacementMakeForm: the form is no object");
    return DVK_ERR_INVALID_ARG;
  }
  int rc = fillFormDict(r, source, content);
  if (rc) return rc;

  ZPDictEntry* own = zpDictFind(target->dict, zpNameIntern("Resources"));
  ZPDict* resources = nullptr;
  if (own) {
    ZPObj* value = own->value.kind == ZPOBJ_REF ? zpDocGetObj(doc, own->value.payload.ref) : &own->value;
    if (value && value->kind == ZPOBJ_DICT) resources = value->payload.dict;
    dvkErrorClear();
  }
  if (!resources) {
    // Inherited resources stay where they are: the page gets its own copy with the form added.
    ZPDict* inherited = zpPageGetResources(target);
    resources = inherited ? zpDictCopy(inherited) : zpDictCreate(doc);
    if (!resources || zpDictPutDict(target->dict, "Resources", resources) != 0)
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  target->resources = resources;
  ZPDict* xobjects = subDict(doc, resources, "XObject");
  if (!xobjects) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  std::string name;
  if (r->formName && *r->formName) {
    name = r->formName;
  } else {
    name = std::string(kFormPrefix) + std::to_string(highestFormNumber(xobjects) + 1);
  }
  rc = zpDictPutRef(xobjects, name.c_str(), formRef);
  if (rc) return rc;
  rc = plagePageCreateContentsStream(r, target, name.c_str(), m);
  if (rc) return rc;
  if (ZPPageContent* part = zpPageContent(target)) part->placedFormWritten = 1;
  else return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  zpDocSetModified(doc);
  return 0;
}

int zpPagePlaceAsForm(ZPPagePlacement* r) {
  if (!r || !r->doc || (!r->sourcePath && !r->sourceDoc && !r->sourcePageRecord)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPagePlaceAsForm");
    return DVK_ERR_INVALID_ARG;
  }
  ZPPage* target = zpDocGetPage(r->doc, static_cast<int32_t>(r->pageIndex));
  if (!target) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  ZPPage* source = r->sourcePageRecord;
  bool imported = false;
  if (!source) {
    source = r->sourcePath ? zpDocImportPageFromFile(r->doc, r->sourcePath, static_cast<int32_t>(r->sourcePage), 0)
                           : zpDocImportPageFromDoc(r->doc, r->sourceDoc, static_cast<int32_t>(r->sourcePage), 0);
    imported = source != nullptr;
  }
  auto done = [&](int rc) {
    if (imported) zpPageRelease(source);
    zpPageRelease(target);
    return rc;
  };
  if (!source) {
    DVKERR(DVK_ERR_OPEN_FAILED, "Cannot open %s", r->sourcePath ? r->sourcePath : "the source document");
    return done(DVK_ERR_OPEN_FAILED);
  }
  // A display list read before the placement would be written back without it. An unedited one is
  // read again when next asked for; an edited one keeps its edits and gets the placement as a
  // visual.
  if (target->parsed && target->editCount != 0) return done(zpPagePlaceVisualsGuarded(target, source, r, 0));
  if (target->parsed) zpPageDiscardContents(target);
  ZPMatrix m;
  int rc = zpPlacementFormMatrix(&m, r, target, source);
  if (rc) return done(rc);
  // A watermark's form serves every page of the box and turns it was made for.
  if (r->watermark) {
    ZPRect crop{};
    zpPageGetCropBox(target, &crop);
    bool fresh = zpPlacementFormReusable(r, &crop, zpPageGetQuarterTurns(target)) != 0;
    if (!fresh && r->cachedForm) return done(zpPlacementMakeForm(r, target, source, r->cachedForm, &m));
  }
  ZPDictEntry* entry = zpDictFind(source->dict, zpNameIntern("Contents"));
  if (!entry) return done(0);  // nothing to draw
  ZPObj* value = &entry->value;
  if (value->kind == ZPOBJ_REF) {
    value = zpDocGetObj(r->doc, value->payload.ref);
    if (!value) return done(dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT));
  }
  // The source's streams are read into a new one, so that the placement never changes a stream
  // that something else draws (the same page placed twice, or a page of this document).
  ZPArray* items = nullptr;
  ZPArray* single = nullptr;
  if (value->kind == ZPOBJ_STREAM) {
    single = zpArrayCreateInPool(r->doc, 0, r->doc->file.pool);
    if (!single || zpArrayAppend(single, value) != 0) return done(dvkErrorCodeOr(DVK_ERR_NO_MEMORY));
    items = single;
  } else if (value->kind == ZPOBJ_ARRAY && value->payload.array) {
    items = value->payload.array;
    if (zpArrayGetCount(items) == 1 && !streamOf(r->doc, zpArrayGet(items, 0))) {
      DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("Contents array must contain streams"));
      return done(DVK_ERR_SYNTAX);
    }
  } else {
    return done(dvkErrorCodeOr(DVK_ERR_TYPE_CHECK));
  }
  ZPStream* content = placePageCombineContentsArray(items, r, source);
  if (!content) return done(dvkErrorCodeOr(DVK_ERR_READ_FAILED));
  if (r->watermark) {
    if (int marked = zpDictPutName(zpStreamGetDict(content), "DravikWatermark", "DravikWatermark"))
      return done(marked);
    r->cachedForm = content;
  }
  return done(zpPlacementMakeForm(r, target, source, content, &m));
}

int zpDocPlacePage(ZPPagePlacement* r) {
  if (!r || !r->doc || (!r->sourcePath && !r->sourceDoc)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDocPlacePage");
    return DVK_ERR_INVALID_ARG;
  }
  if (r->pageIndex >= static_cast<uint32_t>(r->doc->pageCount)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, zpGStrTr("Document only has %d pages\n"), r->doc->pageCount);
    return DVK_ERR_OUT_OF_RANGE;
  }
  ZPPage* source = r->sourcePath ? zpDocImportPageFromFile(r->doc, r->sourcePath, static_cast<int32_t>(r->sourcePage), 0)
                                 : zpDocImportPageFromDoc(r->doc, r->sourceDoc, static_cast<int32_t>(r->sourcePage), 0);
  if (!source) {
    DVKERR(DVK_ERR_OPEN_FAILED, "Cannot open %s", r->sourcePath ? r->sourcePath : "the source document");
    return DVK_ERR_OPEN_FAILED;
  }
  if (r->watermark == 2 && r->sourceDoc) r->sourcePageCount = r->sourceDoc->pageCount;
  r->sourcePageRecord = source;
  int rc = zpPagePlaceAsForm(r);
  r->sourcePageRecord = nullptr;
  zpPageRelease(source);
  return rc;
}

// ---- PDF pages and pictures in place of images ----------------------------------------------------

namespace {

// The first page of the PDF file takes the place of the request's visual on its parsed page: read
// in as one form visual, fitted into the old visual's frame by the scale mode and alignments.
int replaceByPdfPage(ZPImageInsert* request) {
  ZPDoc* doc = request->doc;
  ZPVisual* old = request->visual;
  request->result = nullptr;
  ZPPage* page = zpDocGetPage(doc, static_cast<int32_t>(request->pageIndex));
  if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  if (!page->parsed || !zpPageHasVisual(page, old)) {
    zpPageRelease(page);
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageInsertPdfPage: the visual is not on the page");
    return DVK_ERR_INVALID_ARG;
  }
  ZPPage* source = zpDocImportPageFromFile(doc, request->path, 0, 0);
  if (!source) {
    zpPageRelease(page);
    DVKERR(DVK_ERR_OPEN_FAILED, "Cannot open %s", request->path);
    return DVK_ERR_OPEN_FAILED;
  }
  ZPRect oldBox = normalised(old->bbox);
  ZPRect frame = oldBox;
  ZPPagePlacement r{};
  r.doc = doc;
  r.pageIndex = request->pageIndex;
  r.sourcePath = request->path;
  r.replace = old;
  r.placementRect = &frame;
  r.mode = request->scaleMode;
  r.alignH = request->alignH;
  r.alignV = request->alignV;
  r.asForm = 1;
  int rc = zpPagePlaceVisualsGuarded(page, source, &r, 0);
  if (!rc) {
    request->result = page->contentPart ? page->contentPart->placedForm : nullptr;
    if (request->changedArea) {
      ZPRect box = request->result ? normalised(request->result->bbox) : frame;
      dvkRectUnion(&box, &box, &oldBox);
      *request->changedArea = box;
    }
  }
  zpPageRelease(source);
  zpPageRelease(page);
  return rc;
}

}  // namespace

int zpImageInsertPdfPage(ZPImageInsert* request) {
  if (!request || !request->doc || !request->path || (request->inRect && !request->placementRect)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageInsertPdfPage");
    return DVK_ERR_INVALID_ARG;
  }
  if (request->cancel && request->cancel(request->cancelUser)) {
    DVKERR(DVK_ERR_CANCEL, "%s", "zpImageInsertPdfPage");
    return DVK_ERR_CANCEL;
  }
  if (request->visual) return replaceByPdfPage(request);
  ZPPagePlacement r{};
  r.doc = request->doc;
  r.pageIndex = request->pageIndex;
  r.sourcePath = request->path;
  r.alignH = request->alignH;
  r.alignV = request->alignV;
  ZPRect place{};
  if (request->inRect) {
    place = normalised(*request->placementRect);
    r.mode = request->scaleMode;
    if (!request->noClip) r.clipRect = place;
  } else {
    // A free placement: the page fitted into the CropBox (cut by the limit), never enlarged.
    ZPPage* page = zpDocGetPage(request->doc, static_cast<int32_t>(request->pageIndex));
    if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
    zpPageGetCropBox(page, &place);
    zpPageRelease(page);
    place = normalised(place);
    if (request->limitRect) {
      ZPRect limit = normalised(*request->limitRect);
      ZPRect cut{std::min(place.top, limit.top), std::max(place.left, limit.left),
                 std::max(place.bottom, limit.bottom), std::min(place.right, limit.right)};
      if (cut.top > cut.bottom && cut.right > cut.left) place = cut;
    }
    r.mode = ZPPLACE_FIT;
    r.noEnlarge = 1;
  }
  r.placementRect = &place;
  int rc = zpDocPlacePage(&r);
  if (rc) return rc;
  request->result = nullptr;  // a form around the page's contents: no visual until it is read again
  if (request->changedArea) *request->changedArea = r.placedRect;
  return 0;
}

int zpImageReplace(ZPImageInsert* request) {
  if (!request || !request->doc || !request->path || !zpVisualIsImage(request->visual)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageReplace");
    return DVK_ERR_INVALID_ARG;
  }
  return zpImageInsert(request);
}

// ---- The placed form ----------------------------------------------------------------------------

int zpPageHasPlacedForm(ZPPage* page) {
  return page && page->contentPart && page->contentPart->placedForm ? 1 : 0;
}

int zpPageIsInPlacedForm(ZPPage* page, ZPVisual* visual) {
  ZPVisual* form = zpPageHasPlacedForm(page) ? page->contentPart->placedForm : nullptr;
  if (!form) return 0;
  for (ZPVisual* v = visual; v; v = zpVisualGetParent(v))
    if (v == form) return 1;
  return 0;
}

int zpPageRemovePlacedForm(ZPPage* page, ZPRect* out) {
  if (!zpPageHasPlacedForm(page)) return 0;
  ZPPageContent* part = page->contentPart;
  if (out) *out = zpVisualGetBBox(part->placedForm);
  if (zpPageHasVisual(page, part->placedForm)) zpPageUnlinkVisual(page, part->placedForm);
  part->placedForm = nullptr;
  zpPageSetEdited(page);
  return 0;
}
