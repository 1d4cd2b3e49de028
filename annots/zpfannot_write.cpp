// Parsed annotations, the writing side.
#include "annots/zpfannot_write.h"

#include "annots/zpwidgetappear.h"
#include "annots/zpfannot_edit.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "annots/zpannot.h"
#include "annots/zpannot_appear.h"
#include "annots/zpfannot.h"
#include "annots/zppageannots.h"
#include "annots/zpwidgetappear.h"
#include "content/zpcolour.h"
#include "content/zpform.h"
#include "content/zpgstate.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "content/zpvisual_transform.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "content/zppagedraw.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "text/zptext.h"

namespace {

constexpr float kEpsilon = 0.0005f;

ZPArray* realArray(ZPDoc* doc, const float* values, int32_t n) {
  ZPArray* a = zpArrayCreateInPool(doc, n, zpDocFile(doc)->pool);
  if (!a) return nullptr;
  ZPObj v;
  for (int32_t i = 0; i < n; i++)
    if (zpArraySet(a, i, zpObjSetReal(values[i], &v)) != 0) return nullptr;
  return a;
}

bool finite(const ZPRect& r) {
  return std::isfinite(r.left) && std::isfinite(r.right) && std::isfinite(r.top) && std::isfinite(r.bottom);
}

bool sameRGB(const ZPColour* a, const float rgb[3]) {
  float c[3];
  zpColourGetRGB(nullptr, c, a);
  return c[0] == rgb[0] && c[1] == rgb[1] && c[2] == rgb[2];
}

ZPColour rgbColour(const float rgb[3]) {
  ZPColour c{};
  c.kind = ZP_CS_DEVICE_RGB;
  c.count = 3;
  for (int i = 0; i < 3; i++) c.components[i] = rgb[i];
  zpMatrixSetIdentity(&c.patternMatrix);
  return c;
}

// The annotation's AP dictionary, made and stored when it has none. 0 or the error code.
int appearanceDictOf(ZPDoc* doc, ZPDict* dict, ZPDict** ap) {
  *ap = zpDictProbeDict(dict, "AP");
  dvkErrorClear();
  if (*ap) return 0;
  if (!(*ap = zpDictCreate(doc))) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return zpDictPutDict(dict, "AP", *ap);
}

// The visuals of a highlight are written with a Multiply ExtGState of their own, so that other
// readers draw the marked text through it as this one does; their own stacks are put back after.
class MultiplyScope {
 public:
  MultiplyScope(ZPPage* page, ZPVisual* list, bool on) {
    if (!on) return;
    ZPDict* gs = nullptr;
    for (ZPVisual* v = list; v; v = v->next) {
      if (v->extGStateStack && v->extGStateTop >= 0) continue;
      if (!gs && !(gs = zpDocCreateOpacityExtGState(page, 1.0f, ZP_BLEND_MULTIPLY))) break;
      saved_.push_back({v, v->blendMode});
      v->extGStateStack = &gs_;
      v->extGStateTop = 0;
      v->blendMode = ZP_BLEND_MULTIPLY;
    }
    gs_ = gs;
    dvkErrorClear();
  }
  ~MultiplyScope() {
    for (const Saved& s : saved_) {
      s.v->extGStateStack = nullptr;
      s.v->extGStateTop = -1;
      s.v->blendMode = s.blend;
    }
  }
  MultiplyScope(const MultiplyScope&) = delete;
  MultiplyScope& operator=(const MultiplyScope&) = delete;

 private:
  struct Saved {
    ZPVisual* v;
    uint8_t blend;
  };
  std::vector<Saved> saved_;
  ZPDict* gs_ = nullptr;
};

// Writes C when the record's colour was changed: three reals in a fresh array (a grey or CMYK C
// of the file would mean something else with RGB numbers in its first places). An annotation
// without C keeps none: it has no colour to write.
int writeColour(ZPAnnot* annot) {
  if (!annot->hasColour || memcmp(annot->colour, annot->parsedColour, sizeof annot->colour) == 0) return 0;
  ZPDoc* doc = annot->dict->doc;
  ZPArray* c = doc ? realArray(doc, annot->colour, 3) : nullptr;
  return c ? zpDictPutArray(annot->dict, "C", c) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
}

}  // namespace

const char* const kZPStampNames[23] = {"Approved", "AsIs", "Confidential", "Departmental", "Draft", "Experimental",
                                       "Expired", "Final", "ForComment", "ForPublicRelease", "NotApproved",
                                       "NotForPublicRelease", "Sold", "TopSecret", "SignHere", "Witness",
                                       "InitialHere", "Completed", "Void", "PreliminaryResults", "InformationOnly",
                                       "Accepted", "Rejected"};

bool zpStampNameIsStandard(const char* name) {
  if (!name) return false;
  if (strncmp(name, "SB", 2) == 0 || strncmp(name, "SH", 2) == 0) name += 2;
  for (const char* known : kZPStampNames)
    if (strcmp(known, name) == 0) return true;
  return false;
}

int zpAnnotCreateAppearanceForm(ZPDoc* doc, ZPStream* stream, float width, float height) {
  if (!doc || !stream) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", "zpAnnotCreateAppearanceForm: missing argument");
    return DVK_ERR_MISSING_ARGS;
  }
  ZPDict* dict = zpDictCreate(doc);
  ZPDict* resources = dict ? zpDictCreate(doc) : nullptr;
  const float box[4] = {0, 0, width, height};
  ZPArray* bbox = resources ? realArray(doc, box, 4) : nullptr;
  if (!bbox) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  stream->dict = dict;
  stream->created = 1;
  int rc = zpDictPutName(dict, "Type", "XObject");
  if (!rc) rc = zpDictPutName(dict, "Subtype", "Form");
  if (!rc) rc = zpDictPutInt(dict, "FormType", 1);
  if (!rc) rc = zpDictPutArray(dict, "BBox", bbox);
  if (!rc) rc = zpDictPutDict(dict, "Resources", resources);
  if (rc) return rc;
  ZPObj value;
  uint32_t ref = 0;
  if (!zpDocAddObj(doc, zpObjSetStream(stream, &value), &ref) || !ref) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  dict->id = ref;
  return 0;
}

int zpAnnotWriteAppearance(ZPPage* page, ZPAnnot* annot, ZPVisual* list, int which) {
  if (!page || !annot || !annot->dict || !page->doc) return 0;
  ZPDict* dict = annot->dict;
  ZPDoc* doc = page->doc;
  if (annot->kind == ZPANNOT_TEXT && zpAnnotHasStandardIcon(dict)) {
    // Readers draw the standard notes themselves.
    zpDictRemove(dict, zpNameIntern("AP"));
    dvkErrorClear();
    return writeColour(annot);
  }
  ZPRect rect = annot->rect;
  dvkRectNormalise(&rect);
  const float width = rect.right - rect.left, height = rect.top - rect.bottom;
  if (!finite(rect) || !(width > kEpsilon) || !(height > kEpsilon) || !list) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpAnnotWriteAppearance: no rectangle or no appearance to write");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDict* ap = nullptr;
  if (int rc = appearanceDictOf(doc, dict, &ap)) return rc;
  ZPStream* stream = zpStreamCreate(doc, zpDocFile(doc)->pool);
  if (!stream) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (int rc = zpAnnotCreateAppearanceForm(doc, stream, width, height)) return rc;
  ZPDict* form = stream->dict;
  const float bbox[4] = {rect.left, rect.bottom, rect.right, rect.top};
  const float matrix[6] = {1, 0, 0, 1, -rect.left, -rect.bottom};
  ZPArray* bboxArray = realArray(doc, bbox, 4);
  ZPArray* matrixArray = bboxArray ? realArray(doc, matrix, 6) : nullptr;
  if (!matrixArray) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (int rc = zpDictPutArray(form, "BBox", bboxArray)) return rc;
  if (int rc = zpDictPutArray(form, "Matrix", matrixArray)) return rc;
  ZPDict* resources = zpDictProbeDict(form, "Resources");
  dvkErrorClear();

  // The list is written in page space (the rectangle's corner, the record's scales), then moved
  // back so that it stays relative to the rectangle.
  float sx = 1, sy = 1;
  zpAnnotGetScale(annot, &sx, &sy);
  ZPMatrix place{sx, 0, 0, sy, rect.left, rect.bottom}, back{};
  if (calcInverseMatrix(&back, &place)) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  ZPAnnotPoolScope pool(page, which ? annot->down.pool : annot->normal.pool);
  ZPAnnotQuietPage quiet(page);
  zpVisualListTransform(page, list, nullptr, &place, sy);
  int rc = 0;
  {
    MultiplyScope multiply(page, list, annot->kind == ZPANNOT_HIGHLIGHT);
    ZPDict* pageResources = page->resources;
    page->resources = resources;
    rc = zpFormCreateContentStream(page, stream, list, nullptr);
    page->resources = pageResources;
  }
  zpVisualListTransform(page, list, nullptr, &back, 1 / sy);
  if (rc) return rc;
  if ((rc = zpResDictTmpResFlush(resources)) != 0) return rc;
  if ((rc = zpDictPutRef(ap, which ? "D" : "N", form->id)) != 0) return rc;

  if (std::fabs(annot->opacity - annot->parsedOpacity) > kEpsilon && std::isfinite(annot->opacity)) {
    if ((rc = zpDictPutReal(dict, "CA", annot->opacity)) != 0) return rc;
  }
  return writeColour(annot);
}

void zpVisListReplaceColour(ZPVisual* list, const ZPColour* newColour, const ZPColour* oldColour) {
  if (!list || !newColour || !oldColour) return;
  float old[3];
  zpColourGetRGB(nullptr, old, oldColour);
  // The walk stays inside the list: its head has no parent to climb back to.
  for (ZPVisual* v = list; v; v = zpVisualWalkNext(v)) {
    ZPColour fill{}, stroke{};
    if (v->type == ZPVISUAL_PATH) {
      zpPathGetColours(v, &fill, &stroke, 1);
      bool fills = zpPathUsesFillColour(v) && sameRGB(&fill, old);
      bool strokes = zpPathIsStroked(v, 0) && sameRGB(&stroke, old);
      if (fills || strokes) zpPathSetColours(v, fills ? newColour : &fill, strokes ? newColour : &stroke);
    } else if (v->type == ZPVISUAL_TEXT) {
      zpTextGetColours(v, &fill, &stroke, 1);
      bool fills = zpTextIsFilled(v) && sameRGB(&fill, old);
      bool strokes = zpTextIsStroked(v) && sameRGB(&stroke, old);
      if (fills || strokes) zpTextSetColours(v, fills ? newColour : nullptr, strokes ? newColour : nullptr);
    }
  }
}

int zpAnnotSetMarkupColour(ZPPage* page, ZPAnnot* annot, float r, float g, float b) {
  if (!page || !annot) return 0;
  const float rgb[3] = {r, g, b};
  for (float c : rgb)
    if (!(c >= 0 && c <= 1)) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "zpAnnotSetMarkupColour: colour outside 0..1");
      return DVK_ERR_OUT_OF_RANGE;
    }
  ZPColour oldColour = rgbColour(annot->colour), newColour = rgbColour(rgb);
  zpVisListReplaceColour(annot->normal.list, &newColour, &oldColour);
  if (annot->down.list != annot->normal.list) zpVisListReplaceColour(annot->down.list, &newColour, &oldColour);
  memcpy(annot->colour, rgb, sizeof rgb);
  annot->hasColour = 1;
  if (annot->normal.list) annot->normal.changed = 1;
  int rc = annot->normal.list ? zpAnnotWriteAppearance(page, annot, annot->normal.list, 0) : writeColour(annot);
  if (!rc && annot->down.list && annot->down.list != annot->normal.list)
    rc = zpAnnotWriteAppearance(page, annot, annot->down.list, 1);
  return rc;
}

int zpAnnotSetOpacity(ZPPage* page, ZPAnnot* annot, float opacity) {
  (void)page;
  if (!annot) return 0;
  if (!std::isfinite(opacity)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpAnnotSetOpacity: opacity is not a number");
    return DVK_ERR_INVALID_ARG;
  }
  annot->opacity = std::fmin(1.0f, std::fmax(0.0f, opacity));
  annot->normal.changed = 1;
  return 0;
}

int zpAnnotTransformDisplayList(ZPPage* page, ZPAnnot* annot, const ZPMatrix* matrix) {
  if (!page) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", "Page missing for zpAnnotTransformDisplayList");
    return DVK_ERR_MISSING_ARGS;
  }
  if (!annot || !annot->normal.list || !matrix) return 0;
  ZPAnnotPoolScope pool(page, annot->normal.pool);
  ZPAnnotQuietPage quiet(page);
  zpVisualListTransform(page, annot->normal.list, nullptr, matrix, 1);
  zpAnnotTouch(annot);
  return 0;
}

int zpStampAnnotSetName(ZPPage* page, ZPAnnot* annot, const char* name, const ZPRect* rect, int32_t userStamp) {
  if (!page || !annot || !annot->dict) return 0;
  // A standard name selects an entry of the fixed list; a user stamp's file is the one the
  // settings list at its index, and its name is only the annotation's Name.
  bool known = userStamp < 0 ? zpStampNameIsStandard(name) : name && name[0];
  if (annot->kind != ZPANNOT_STAMP || !known) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpStampAnnotSetName: not a stamp name");
    return DVK_ERR_INVALID_ARG;
  }
  if (userStamp >= 0) {
    char* file = zpGetUserStampName(userStamp);
    bool listed = file != nullptr;
    free(file);
    if (!listed) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "zpStampAnnotSetName: no user stamp at that index");
      return DVK_ERR_OUT_OF_RANGE;
    }
  }
  if (int rc = zpDictPutName(annot->dict, "Name", name)) return rc;
  zpAnnotGetIconName(annot->dict, annot->icon, sizeof annot->icon);
  zpDictRemove(annot->dict, zpNameIntern("AP"));
  dvkErrorClear();
  // The old appearance goes; a stamp list of the page's cache is only let go of, not freed.
  for (ZPAnnotAppearance* slot : {&annot->normal, &annot->down}) {
    dvkChainFree(slot->pool);
    slot->pool = nullptr;
    slot->list = nullptr;
    dvkRectZero(&slot->box);
  }
  const ZPRect at = rect ? *rect : annot->rect;
  if (int rc = zpAnnotPlaceStamp(page->doc, page, annot, &at, userStamp < 0 ? -1 : userStamp)) return rc;
  annot->normal.changed = 1;
  return 0;
}

int zpPageUpdateAppearances(ZPPage* page) {
  ZPPageAnnots* part = zpPageAnnots(page);
  if (!part) return 0;
  int first = 0;
  for (ZPAnnot* a = part->annots; a; a = a->next) {
    // Only changed records: an annotation the user did not touch is saved as the file had it, even
    // one drawn here from its geometry because the file stores no appearance.
    if (!a->normal.list || !a->normal.changed) continue;
    int rc = zpAnnotWriteAppearance(page, a, a->normal.list, 0);
    // Written once: a later save keeps the stream unless the record changes again.
    if (!rc) a->normal.changed = 0;
    if (rc && !first) first = rc;
  }
  // Form fields whose value their appearance no longer shows.
  if (int rc = zpPageUpdateFieldAppearances(page); rc && !first) first = rc;
  return first;
}

void zpVisualRecolourRGB(ZPVisual* visual, const float oldColour[3], const float newColour[3]) {
  if (!visual || !oldColour || !newColour || !zpVisualIsSelectable(visual)) return;
  auto isOld = [oldColour](const ZPColour* c) {
    return c && c->kind == ZP_CS_DEVICE_RGB && c->components[0] == oldColour[0] &&
           c->components[1] == oldColour[1] && c->components[2] == oldColour[2];
  };
  const ZPColour colour = rgbColour(newColour);
  if (visual->type == ZPVISUAL_TEXT) {
    if (!isOld(zpTextGetColour(visual))) return;
    // The colour the character shows is the one that changes.
    if (zpTextIsFilled(visual))
      zpTextSetColours(visual, &colour, nullptr);
    else
      zpTextSetColours(visual, nullptr, &colour);
  } else if (visual->type == ZPVISUAL_PATH) {
    ZPColour fill{}, stroke{};
    zpPathGetColours(visual, &fill, &stroke, 1);
    bool fills = zpPathUsesFillColour(visual) && isOld(&fill);
    bool strokes = zpPathIsStroked(visual, 0) && isOld(&stroke);
    if (fills || strokes) zpPathSetColours(visual, fills ? &colour : nullptr, strokes ? &colour : nullptr);
  }
}

void zpVisListRecolourRGB(ZPVisual* list, const float newColour[3], const float oldColour[3]) {
  for (ZPVisual* v = list; v; v = zpVisualWalkNext(v)) zpVisualRecolourRGB(v, oldColour, newColour);
}

int zpAnnotWriteIconAppearance(ZPPage* page, ZPAnnot* annot, const float newColour[3], const float oldColour[3],
                               ZPVisual* list, int down, int force, float width, float height) {
  if (!page || !page->doc || !annot || !annot->dict || !newColour || !oldColour) return 0;
  ZPDict* dict = annot->dict;
  ZPDoc* doc = page->doc;
  const bool same = newColour[0] == oldColour[0] && newColour[1] == oldColour[1] && newColour[2] == oldColour[2];
  if (same && !force) return 0;
  if (!same) zpVisListRecolourRGB(list, newColour, oldColour);
  if (annot->kind == ZPANNOT_TEXT && zpAnnotHasStandardIcon(dict)) {
    // Standard icons are drawn from the icon files, by us and by other readers.
    zpDictRemove(dict, zpNameIntern("AP"));
    dvkErrorClear();
  } else if (list) {
    if (!(width > kEpsilon) || !(height > kEpsilon) || !std::isfinite(width) || !std::isfinite(height)) {
      DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpAnnotWriteIconAppearance: no size to write");
      return DVK_ERR_INVALID_ARG;
    }
    ZPDict* ap = nullptr;
    if (int rc = appearanceDictOf(doc, dict, &ap)) return rc;
    // A new form object each time: an old stream may be shared with other annotations.
    ZPStream* stream = zpStreamCreate(doc, zpDocFile(doc)->pool);
    if (!stream) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (zpAnnotCreateAppearanceForm(doc, stream, width, height) != 0) {
      dvkErrorClear();
      return 0;
    }
    ZPDict* resources = zpDictProbeDict(stream->dict, "Resources");
    dvkErrorClear();
    int rc = 0;
    {
      ZPAnnotPoolScope pool(page, down ? annot->down.pool : annot->normal.pool);
      ZPAnnotQuietPage quiet(page);
      ZPDict* pageResources = page->resources;
      page->resources = resources;
      rc = zpFormCreateContentStream(page, stream, list, nullptr);
      page->resources = pageResources;
    }
    if (rc) return rc;
    if ((rc = zpResDictTmpResFlush(resources)) != 0) return rc;
    if ((rc = zpDictPutRef(ap, down ? "D" : "N", stream->dict->id)) != 0) return rc;
  }
  // C: the new colour where the annotation has one; otherwise yellow for the normal appearance and
  // black for the down one.
  ZPObj* c = zpDictProbe(dict, "C");
  if (c && c->kind == ZPOBJ_ARRAY && c->payload.array && zpArrayGetCount(c->payload.array) >= 3) {
    ZPObj v;
    for (int32_t i = 0; i < 3; i++)
      if (int rc = zpArraySet(c->payload.array, i, zpObjSetReal(newColour[i], &v))) return rc;
    return 0;
  }
  const float fallback[3] = {down ? 0.0f : 1.0f, down ? 0.0f : 1.0f, 0.0f};
  ZPArray* array = realArray(doc, fallback, 3);
  return array ? zpDictPutArray(dict, "C", array) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
}

ZPVisual* zpPageCreateHighlightList(ZPPage* page, const ZPQuad* quads, int32_t count, const ZPColour* colour,
                                    const ZPGState* gstate, float opacity) {
  if (!page || !quads || count <= 0) return nullptr;
  ZPVisual anchor{};
  ZPVisual* last = &anchor;
  for (int32_t i = 0; i < count; i++) {
    const ZPQuad& q = quads[i];  // bottom-left, top-left, top-right, bottom-right
    const ZPPoint points[5] = {q.pt[0], q.pt[3], q.pt[2], q.pt[1], q.pt[0]};
    ZPPolygonRequest request{};
    request.points = points;
    request.count = 5;
    request.gstate = gstate;
    request.fill = colour;
    request.closed = 1;
    ZPVisual* polygon = zpPageDrawPolygon(page, &request);
    if (!polygon) return nullptr;
    zpVisualLink(last, polygon);
    // The first quad carries the annotation's opacity; the others multiply fully over the text.
    // The polygon carries the blend mode and opacity itself, which the rasteriser and the
    // appearance writer honour alike: the list is not on a page, so no form of the page's can hold it.
    const float alpha = i == 0 ? opacity : 1.0f;
    polygon->blendMode = ZP_BLEND_MULTIPLY;
    polygon->alpha = std::isfinite(alpha) ? std::fmin(1.0f, std::fmax(0.0f, alpha)) : 1.0f;
    polygon->alphaOverride = 1;
    last = polygon;
  }
  ZPVisual* head = anchor.next;
  if (head) zpVisualSetPrev(head, nullptr);
  return head;
}

ZPVisual* zpHighlightAnnotCreateVisList(ZPPage* page, ZPAnnot* annot, const ZPColour* colour, float width) {
  if (!page || !annot || !annot->dict) return nullptr;
  ZPRect r = annot->rect;
  dvkRectNormalise(&r);
  ZPQuad quad{};
  quad.pt[0] = {r.left, r.bottom};
  quad.pt[1] = {r.left, r.top};
  quad.pt[2] = {r.right, r.top};
  quad.pt[3] = {r.right, r.bottom};
  ZPColour fill{};
  if (colour) fill = *colour;
  ZPVisual* list = nullptr;
  {
    ZPAnnotPoolScope pool(page, annot->normal.pool);
    ZPAnnotQuietPage quiet(page);
    list = zpPageCreateHighlightList(page, &quad, 1, &fill, nullptr, annot->opacity);
  }
  if (!list) {
    // A group the editing layer cannot make yet says so; any other failure is this one's.
    if (dvkErrorGetCode() != DVK_ERR_NOT_IN_VERSION)
      DVKERR(DVK_ERR_DOES_NOT_EXIST, "%s", "Unable to create vis list for highlight annot");
    return nullptr;
  }
  float w = width;
  if (zpAnnotSetFromVisList(page, annot, list, nullptr, &w) != 0) return nullptr;
  return list;
}
