// Annotation appearances, the reading side: stored appearance streams into display lists.
#include "annots/zpannot_appear.h"
#include "annots/zpannot.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "annots/zpannot_stamp.h"
#include "annots/zpannoticon.h"
#include "annots/zpfannot.h"
#include "annots/zpfielddisplay.h"
#include "content/zpgroup.h"
#include "content/zpgstate.h"
#include "content/zplayer.h"
#include "content/zpvisual.h"
#include "content/zpcontentrun.h"
#include "content/zpcontentstate.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpfuncs.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/quad.h"
#include "document/zpdoc_state.h"
#include "content/zpdisplaylist.h"

namespace {

constexpr float kEpsilon = 0.0005f;

bool finiteMatrix(const ZPMatrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

ZPStream* streamOf(ZPObj* value) {
  return value && value->kind == ZPOBJ_STREAM && value->payload.stream && value->payload.stream->dict
             ? value->payload.stream
             : nullptr;
}

// Runs fn with the page's pool for new visuals set to pool: the group and clip records that wrap an
// appearance belong with the appearance's visuals, not with the page's display list.
template <typename Fn>
auto withPagePool(ZPPage* page, DVKChain* pool, Fn fn) {
  ZPAnnotPoolScope scope(page, pool);
  return fn();
}

// Wraps a detached chain with wrap(head) (which puts a group in the chain's place) and returns the
// new detached head. A local anchor stands in as the chain's predecessor while the group takes its
// place.
template <typename Fn>
ZPVisual* wrapDetached(ZPVisual* chain, Fn wrap) {
  ZPVisual anchor{};
  zpVisualLink(&anchor, chain);
  wrap(chain);
  ZPVisual* head = anchor.next;
  if (head) zpVisualSetPrev(head, nullptr);
  return head;
}

}  // namespace

ZPAnnotPoolScope::ZPAnnotPoolScope(ZPPage* page, DVKChain* pool) : page_(page), saved_(nullptr) {
  if (!page_) return;
  // The page's own content is read into the page's pool first: read while the pool is swapped, it
  // would live in the appearance's pool and go with it.
  if (!page_->parsed) {
    int status = 0;
    zpPageGetVisList(page_, &status);
    dvkErrorClear();
  }
  saved_ = page_->visPool;
  if (!pool || !page_->run) return;
  pool_ = pool;
  page_->visPool = pool;
  savedGStateWork_ = page_->run->gstateWork;
  savedPathWork_ = page_->run->pathWork;
  page_->run->gstateWork = nullptr;
  page_->run->pathWork = nullptr;
}

ZPAnnotPoolScope::~ZPAnnotPoolScope() {
  if (!page_) return;
  page_->visPool = saved_;
  if (!pool_) return;
  // The records made in pool go with it; pool must not clear the page's slots when it is freed.
  if (pool_ != saved_) dvkChainForgetClearPointersIn(pool_, page_->run, sizeof(ZPContentState));
  page_->run->gstateWork = savedGStateWork_;
  page_->run->pathWork = savedPathWork_;
}

ZPAnnotQuietPage::ZPAnnotQuietPage(ZPPage* page) : doc_(page ? page->doc : nullptr), saved_(0) {
  if (!doc_) return;
  saved_ = zpDocChanges(doc_)->ignoreChanges;
  zpDocChanges(doc_)->ignoreChanges = 1;
}

ZPAnnotQuietPage::~ZPAnnotQuietPage() {
  if (doc_) zpDocChanges(doc_)->ignoreChanges = saved_;
}

void zpAnnotAppearanceRequestFor(ZPAnnotAppearanceRequest* request, ZPPage* page, ZPAnnot* annot, int normal,
                                 DVKChain* pool, ZPRect* rect, ZPRect* box) {
  zpAnnotAppearanceRequestInit(request);
  if (!request || !annot) return;
  request->page = page;
  request->annot = annot;
  request->dict = annot->dict;
  request->normal = normal;
  request->pool = pool;
  request->rect = rect;
  request->box = box;
  request->userStamp = -1;
  request->hasColour = annot->hasColour;
  request->opacity = annot->opacity;
}

void zpAnnotAppearanceRequestInit(ZPAnnotAppearanceRequest* request) {
  if (!request) return;
  memset(request, 0, sizeof(*request));
  request->opacity = 1.0f;
}

ZPStream* zpAnnotGetAppearanceStream(ZPDict* dict, int normal) {
  ZPDict* ap = dict ? zpDictProbeDict(dict, "AP") : nullptr;
  if (!ap) return nullptr;
  ZPObj* entry = zpDictProbe(ap, normal ? "N" : "D");
  if (!entry) return nullptr;
  if (ZPStream* stream = streamOf(entry)) return stream;
  if (entry->kind != ZPOBJ_DICT || !entry->payload.dict) return nullptr;
  // A dictionary of states (check boxes, radio buttons, toggled annotations): the state AS names.
  ZPObj* state = zpDictProbe(dict, "AS");
  if (!state || state->kind != ZPOBJ_NAME || !state->payload.name) return nullptr;
  return streamOf(zpDictProbe(entry->payload.dict, zpNameGetStr(state->payload.name)));
}

ZPStream* zpAnnotGetNormalStream(ZPPage* page, ZPAnnot* annot) {
  (void)page;
  return annot ? zpAnnotGetAppearanceStream(annot->dict, 1) : nullptr;
}

ZPMatrix zpAnnotFitMatrix(const ZPRect* bbox, const ZPMatrix* matrix, float width, float height) {
  ZPMatrix m;
  if (matrix && finiteMatrix(*matrix)) m = *matrix;
  else zpMatrixSetIdentity(&m);
  if (!bbox || !(width > kEpsilon) || !(height > kEpsilon) || !std::isfinite(width) || !std::isfinite(height))
    return m;
  ZPRect box = *bbox;
  dvkRectNormalise(&box);
  // The bounds of the box's image: under rotation or skew the corners, not two of them, decide.
  ZPQuad corners, mapped;
  dvkRectToQuad(&corners, &box);
  zpMatrixTransformQuad(&mapped, &m, &corners);
  ZPRect image{};
  zpQuadBounds(&image, &mapped);
  dvkRectNormalise(&image);
  float w = image.right - image.left, h = image.top - image.bottom;
  // A box that collapses (no BBox area, or a Matrix that cannot be inverted) cannot be fitted.
  if (!(w > kEpsilon) || !(h > kEpsilon) || !std::isfinite(w) || !std::isfinite(h)) return m;
  float sx = width / w, sy = height / h;
  ZPMatrix fit{sx, 0, 0, sy, -image.left * sx, -image.bottom * sy};
  ZPMatrix out;
  zpMatrixConcat(&out, &m, &fit);
  if (!finiteMatrix(out)) return m;
  return out;
}

ZPVisual* zpAnnotReadAppearanceStream(ZPPage* page, ZPStream* stream, DVKChain* pool, const ZPRect* rect) {
  if (!page || !stream || !stream->dict || !pool) return nullptr;
  ZPDict* form = stream->dict;
  if (!page->parsed) {
    int status = 0;
    zpPageGetVisList(page, &status);
    if (!page->parsed) return nullptr;
  }
  ZPMatrix matrix;
  if (zpDictGetMatrix(form, "Matrix", &matrix)) {
    // A malformed Matrix is dropped, as readers do; the form is still drawn.
    zpMatrixSetIdentity(&matrix);
    dvkErrorClear();
  }
  ZPRect bbox{};
  bool hasBox = false;
  if (ZPObj* box = zpDictProbe(form, "BBox"); box && box->kind == ZPOBJ_ARRAY && box->payload.array)
    hasBox = zpRectFromArray(&bbox, box->payload.array) == 0;
  dvkErrorClear();
  float width = 0, height = 0;
  if (rect) {
    ZPRect r = *rect;
    dvkRectNormalise(&r);
    width = r.right - r.left, height = r.top - r.bottom;
  }
  ZPMatrix placed = zpAnnotFitMatrix(hasBox ? &bbox : nullptr, &matrix, width, height);

  // The form's own Resources name what it draws; being on the page's stack of open forms also
  // keeps a form that draws itself from running again inside itself.
  if (zpPagePushFormResources(page, form)) return nullptr;
  ZPVisual* chain = zpContentRunToVisuals(page, stream, pool, &placed, nullptr);
  zpPagePopFormResources(page);
  if (!chain) return nullptr;

  return withPagePool(page, pool, [&]() -> ZPVisual* {
    if (hasBox) {
      // What the form draws outside its BBox is clipped away; without a clip the run stays as it is.
      chain = wrapDetached(chain, [&](ZPVisual* first) { zpfMakeBBoxClip(page, form, first, &placed); });
      dvkErrorClear();
    }
    ZPFormGroup* group = nullptr;
    ZPVisual* head =
        wrapDetached(chain, [&](ZPVisual* first) { group = zpGroupCreateFormGroup(page, first, nullptr, 1); });
    if (!group) return chain;  // the run unwrapped: drawn all the same
    group->stream = stream;
    group->formMatrix = placed;
    zpMatrixSetIdentity(&group->savedCtm);
    zpGroupComputeQuad(&group->group.header, 0);
    return head;
  });
}

ZPVisual* zpAnnotReadDictAppearance(ZPPage* page, ZPDict* dict, DVKChain* pool, ZPRect* rect) {
  ZPStream* stream = zpAnnotGetAppearanceStream(dict, 1);
  ZPObj* value = stream ? zpDictProbe(dict, "Rect") : nullptr;
  ZPRect r{};
  if (!value || value->kind != ZPOBJ_ARRAY || zpRectFromArray(&r, value->payload.array) != 0) {
    dvkErrorClear();
    return nullptr;
  }
  dvkRectNormalise(&r);
  if (!std::isfinite(r.left) || !std::isfinite(r.right) || !std::isfinite(r.bottom) || !std::isfinite(r.top))
    return nullptr;
  ZPVisual* list = zpAnnotReadAppearanceStream(page, stream, pool, &r);
  dvkErrorClear();
  if (list && rect) *rect = r;
  return list;
}

ZPMatrix zpAnnotPlacement(const ZPRect* rect, float scaleX, float scaleY, int quarterTurns, int noRotate) {
  ZPMatrix place{scaleX, 0, 0, scaleY, rect ? rect->left : 0, rect ? rect->bottom : 0};
  int q = ((quarterTurns % 4) + 4) % 4;
  if (!rect || !noRotate || q == 0) return place;
  static constexpr float kCos[4] = {1, 0, -1, 0}, kSin[4] = {0, 1, 0, -1};
  float height = (rect->top - rect->bottom) * scaleY;
  // Scaled, its upper-left corner to the origin, turned counter-clockwise by q quarters (the page
  // turns clockwise), then to the rectangle's upper-left corner.
  ZPMatrix scaled{scaleX, 0, 0, scaleY, 0, -height};
  ZPMatrix turn{kCos[q], kSin[q], -kSin[q], kCos[q], rect->left, rect->top};
  zpMatrixConcat(&place, &scaled, &turn);
  return place;
}

namespace {

bool flagsHide(ZPDict* dict) {
  ZPObj* flags = zpDictProbe(dict, "F");
  return flags && flags->kind == ZPOBJ_INT && (zpObjGetInt64(flags) & (ZPANNOT_FLAG_HIDDEN | ZPANNOT_FLAG_NOVIEW));
}

// NoRotate, and the notes of Text annotations, which readers keep upright as if it were set.
bool keptUpright(ZPDict* dict, uint8_t kind) {
  if (kind == ZPANNOT_TEXT) return true;
  ZPObj* flags = zpDictProbe(dict, "F");
  return flags && flags->kind == ZPOBJ_INT && (zpObjGetInt64(flags) & ZPANNOT_FLAG_NOROTATE);
}

float opacityOf(ZPDict* dict) {
  float opacity = 1.0f;
  if (!zpObjGetFiniteNumber(zpDictProbe(dict, "CA"), &opacity)) opacity = 1.0f;
  return std::fmin(1.0f, std::fmax(0.0f, opacity));
}

bool finiteRect(const ZPRect& r) {
  return std::isfinite(r.left) && std::isfinite(r.right) && std::isfinite(r.top) && std::isfinite(r.bottom);
}

}  // namespace

int zpPageVisitAppearances(ZPPage* page, int which, ZPAnnotAppearanceFn fn, void* user) {
  if (!page || !page->dict || !fn) return 0;
  const int32_t count = zpPageGetAnnotCount(page);
  if (count <= 0) return 0;
  ZPAnnot* cursor = (which & ZPANNOT_VISIT_MARKUP) ? zpPageGetAnnotList(page) : nullptr;
  DVKChain* pool = nullptr;
  int rc = 0;
  for (int32_t i = 0; i < count && rc == 0; i++) {
    ZPDict* dict = zpPageGetAnnot(page, i);
    if (!dict) continue;
    uint8_t kind = zpAnnotGetKind(dict);
    bool widget = kind == ZPANNOT_WIDGET;
    bool wanted = widget ? (which & ZPANNOT_VISIT_WIDGETS) : (which & ZPANNOT_VISIT_MARKUP) && kind != ZPANNOT_POPUP;
    if (!wanted) continue;
    bool upright = keptUpright(dict, kind);
    if (zpAnnotKindIsParsed(kind)) {
      // The records follow Annots: the next one is nearly always the one.
      ZPAnnot* record = cursor && cursor->dict == dict ? cursor : zpPageFindAnnot(page, dict);
      if (record == cursor && cursor) cursor = cursor->next;
      if (!record || !record->normal.list || !zpAnnotIsViewable(page, record) || !finiteRect(record->rect)) continue;
      float sx = 1, sy = 1;
      zpAnnotGetScale(record, &sx, &sy);
      ZPMatrix place = zpAnnotPlacement(&record->rect, sx, sy, page->quarterTurns, upright);
      rc = fn(record, dict, kind, record->normal.list, &place, record->opacity, user);
      continue;
    }
    if (flagsHide(dict)) continue;
    if (ZPDict* oc = zpDictProbeDict(dict, "OC"); oc && !zpLayerIsVisible(page, oc)) continue;
    if (widget) {
      // A field whose stored appearance is missing or out of date is drawn from its value.
      ZPRect at{};
      if (ZPVisual* built = zpWidgetCreateVisListFromValue(page, dict, &at)) {
        ZPMatrix place = zpAnnotPlacement(&at, 1, 1, page->quarterTurns, upright);
        rc = fn(nullptr, dict, kind, built, &place, opacityOf(dict), user);
        zpVisListFreeTextLines(page, built);
        continue;
      }
    }
    if (!pool && !(pool = dvkChainCreate(ZPANNOT_POOL_BLOCK))) break;
    ZPRect rect{};
    if (ZPVisual* list = zpAnnotReadDictAppearance(page, dict, pool, &rect)) {
      ZPMatrix place = zpAnnotPlacement(&rect, 1, 1, page->quarterTurns, upright);
      rc = fn(nullptr, dict, kind, list, &place, opacityOf(dict), user);
    }
    dvkChainReset(pool);
  }
  dvkChainFree(pool);
  dvkErrorClear();
  return rc;
}

void zpAnnotCompensateOpacity(ZPVisual* list, float opacity) {
  if (!list || !std::isfinite(opacity) || opacity == 1.0f || opacity < kEpsilon) return;
  auto scale = [opacity](ZPVisual* v) {
    float alpha = zpVisualComputeAlpha(v) / opacity;
    v->alpha = std::isfinite(alpha) ? std::fmin(1.0f, std::fmax(0.0f, alpha)) : 1.0f;
    v->alphaOverride = 1;
  };
  if (!list->next && zpVisualIsFormGroup(list)) {
    scale(list);
    return;
  }
  for (ZPVisual* v = list; v; v = zpVisualWalkNext(v)) scale(v);
}

namespace {

// The built-in appearance of an annotation that stores none, into the request's pool.
ZPVisual* buildFromGeometry(ZPAnnotAppearanceRequest* request) {
  ZPPage* page = request->page;
  DVKChain* pool = request->pool;
  if (!pool) return nullptr;
  return withPagePool(page, pool, [&]() -> ZPVisual* {
    return zpMarkupAnnotCreateVisList(page, request->annot, request->dict, request->rect, request->box,
                                      request->hasColour);
  });
}

// The icon of a Text note from its icon file, its yellow in the record's colour (a note without C
// keeps the icon's own yellow). A note without Name shows the Note icon, as it does in readers.
ZPVisual* buildIcon(ZPAnnotAppearanceRequest* request) {
  char icon[ZPANNOT_ICON_NAME_SIZE];
  zpAnnotGetIconName(request->dict, icon, sizeof icon);
  ZPAnnot* annot = request->annot;
  const float* colour = annot->hasColour ? annot->colour : nullptr;
  return zpTextIconGetAppearance(request->page, icon, request->normal ? 0 : 1, colour, request->pool, request->rect,
                                 request->box);
}

}  // namespace

ZPVisual* zpAnnotBuildAppearance(ZPAnnotAppearanceRequest* request) {
  if (!request || !request->page || !request->dict || !request->annot) return nullptr;
  const uint8_t kind = request->annot->kind;
  // A highlight is drawn from its quads (a stored appearance is the fallback when they draw
  // nothing), so that it always multiplies over the text it marks.
  if (kind == ZPANNOT_HIGHLIGHT && request->normal && request->rect)
    if (ZPVisual* built = buildFromGeometry(request)) return built;
  ZPStream* stream = zpAnnotGetAppearanceStream(request->dict, request->normal);
  if (!stream) {
    // A stored appearance that gives no stream (a state that AS does not name, a missing down
    // appearance beside a stored normal one) is simply none. An annotation that stores no
    // appearance at all is drawn from its stamp artwork, its icon or its geometry; FreeText (which
    // needs the text layout of its contents) is not built in this version.
    ZPDict* ap = zpDictProbeDict(request->dict, "AP");
    dvkErrorClear();
    if (ap && zpDictProbe(ap, "N")) return nullptr;
    if (kind == ZPANNOT_STAMP) {
      if (ZPVisual* list = zpStampGetAppearance(request->page, request->annot, request->dict, request->rect,
                                                request->box, request->userStamp))
        return list;
      // No artwork at all (not even the fallback stamp): a plain frame still shows where it is,
      // in a pool of the record's own again (the stamp route let its pools go).
      ZPAnnotAppearance* slot = &request->annot->normal;
      if (!request->normal || !request->rect) return nullptr;
      if (!slot->pool && !(slot->pool = dvkChainCreate(ZPANNOT_POOL_BLOCK))) return nullptr;
      request->pool = slot->pool;
      return buildFromGeometry(request);
    }
    if (kind == ZPANNOT_TEXT) return buildIcon(request);
    if (!request->normal) return nullptr;
    if (request->rect && kind != ZPANNOT_FREETEXT)
      if (ZPVisual* built = buildFromGeometry(request)) return built;
    if (kind == ZPANNOT_FREETEXT) dvkErrorNotInVersion("zpAnnotBuildAppearance");
    return nullptr;
  }
  ZPVisual* list = zpAnnotReadAppearanceStream(request->page, stream, request->pool, request->rect);
  if (!list) {
    dvkErrorClear();
    return nullptr;
  }
  zpAnnotCompensateOpacity(list, request->opacity);
  if (request->box) {
    ZPRect box = zpVisualGetBBox(list);
    for (ZPVisual* v = list->next; v; v = v->next) {
      ZPRect b = zpVisualGetBBox(v);
      dvkRectUnion(&box, &box, &b);
    }
    *request->box = box;
  }
  return list;
}

ZPVisual* zpAnnotLoadAppearance(ZPPage* page, ZPAnnot* annot) {
  if (!page || !annot) return nullptr;
  if (!annot->normal.pool) {
    annot->normal.pool = dvkChainCreate(ZPANNOT_POOL_BLOCK);
    if (!annot->normal.pool) return nullptr;
  }
  ZPAnnotAppearanceRequest request;
  zpAnnotAppearanceRequestFor(&request, page, annot, 1, annot->normal.pool, &annot->rect, &annot->normal.box);
  request.hasColour = 1;
  annot->normal.list = zpAnnotBuildAppearance(&request);
  return annot->normal.list;
}

int zpAnnotCopyRect(ZPAnnot* annot, ZPRect* rect) {
  if (!annot || !rect) return 0;
  *rect = annot->rect;
  return 1;
}

float zpAnnotGetOpacity(ZPAnnot* annot) { return annot ? annot->opacity : 1.0f; }

void zpAnnotGetScale(ZPAnnot* annot, float* scaleX, float* scaleY) {
  float x = annot ? annot->scaleX : 1.0f, y = annot ? annot->scaleY : 1.0f;
  if (std::fabs(x) < kEpsilon) x = 1.0f;
  if (std::fabs(y) < kEpsilon) y = 1.0f;
  if (scaleX) *scaleX = x;
  if (scaleY) *scaleY = y;
}

void zpAnnotSetScale(ZPAnnot* annot, float scaleX, float scaleY) {
  if (!annot) return;
  annot->scaleX = scaleX;
  annot->scaleY = scaleY;
  annot->normal.changed = 1;
}

ZPAnnot** zpAnnotListGetArray(ZPAnnot* first, int32_t* count) {
  if (count) *count = 0;
  int32_t n = 0;
  for (ZPAnnot* a = first; a; a = a->next) n++;
  if (n == 0) {
    dvkErrorClear();
    return nullptr;
  }
  auto* array = static_cast<ZPAnnot**>(dvkMalloc(sizeof(ZPAnnot*) * static_cast<size_t>(n), "zpAnnotListGetArray"));
  if (!array) return nullptr;
  int32_t i = 0;
  for (ZPAnnot* a = first; a && i < n; a = a->next) array[i++] = a;
  if (count) *count = n;
  return array;
}

int zpAnnotAppearanceIsRelative(ZPPage* page, ZPAnnot* annot) {
  if (!annot || annot->kind != ZPANNOT_HIGHLIGHT) return 1;
  ZPStream* stream = zpAnnotGetNormalStream(page, annot);
  if (!stream) return 1;
  ZPMatrix matrix;
  if (!zpDictProbe(stream->dict, "Matrix") || zpDictGetMatrix(stream->dict, "Matrix", &matrix) != 0) {
    dvkErrorClear();
    return 0;
  }
  auto near = [](float v, float want) { return std::fabs(v - want) < kEpsilon; };
  if (!near(matrix.a, 1) || !near(matrix.b, 0) || !near(matrix.c, 0) || !near(matrix.d, 1) || !near(matrix.e, 0) ||
      !near(matrix.f, 0))
    return 1;
  ZPObj* value = zpDictProbe(stream->dict, "BBox");
  ZPRect bbox{};
  if (!value || value->kind != ZPOBJ_ARRAY || zpRectFromArray(&bbox, value->payload.array) != 0) {
    dvkErrorClear();
    return 0;
  }
  dvkRectNormalise(&bbox);
  // Drawn in page space: a box that is the rectangle itself under an identity matrix.
  return dvkRectEqual(&bbox, &annot->rect) ? 0 : 1;
}

int zpFreeTextAppearanceIsRelative(ZPPage* page, ZPAnnot* annot) {
  if (!page || !annot || annot->kind != ZPANNOT_FREETEXT || dvkRectIsEmpty(&annot->normal.box)) return 1;
  return dvkRectEqual(&annot->normal.box, &page->mediaBox) || dvkRectEqual(&annot->normal.box, &page->cropBox) ? 0
                                                                                                             : 1;
}
