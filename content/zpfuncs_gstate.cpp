// Content-stream operators of the graphics-state parameters (cm w J j M i ri d gs) and of XObjects
// (Do): they set fields of the target page's current graphics state, place image XObjects in its
// display list and run form XObjects into Form groups.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "content/zpcontentstate.h"
#include "content/zpgroup.h"
#include "content/zpgstate.h"
#include "content/zpimage.h"
#include "content/zpmarked.h"
#include "content/zppagecontent.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "content/zpvisual_geom.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpfuncs.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zputils.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/gstr.h"
#include "runtime/zpmatrix.h"

namespace {

// Longest dash array taken.
constexpr int32_t ZPF_DASH_MAX = 1024;

int fail(int code, const char* message) {
  DVKERR(code, "%s", message);
  return code;
}

// The code of the last recorded error, or fallback when none is recorded.

bool isNumber(const ZPObj* o) { return o && (o->kind == ZPOBJ_INT || o->kind == ZPOBJ_REAL); }

// Pops the top operand into out (a copy: the slot is reused by the next push).
int popObj(ZPParseContext* ctx, ZPObj* out) {
  ZPObj* o = zpParseContextPop(ctx);
  if (!o) return DVK_ERR_STACK_UNDERFLOW;
  *out = *o;
  return 0;
}

ZPPage* targetOf(ZPParseContext* ctx) { return static_cast<ZPPage*>(zpParseContextGetTarget(ctx)); }

float smallerScale(const ZPMatrix* m) {
  float sx = 0, sy = 0;
  zpMatrixGetScale(&sx, &sy, m);
  return std::min(sx, sy);
}

float largerScale(const ZPMatrix* m) {
  float sx = 0, sy = 0;
  zpMatrixGetScale(&sx, &sy, m);
  return std::max(sx, sy);
}

// Pops an operand that must be an integer from 0 to 2 (line cap, line join).
int popCapOrJoin(ZPParseContext* ctx, uint8_t* out, const char* notInteger, const char* outOfRange) {
  ZPObj v{};
  int rc = popObj(ctx, &v);
  if (rc) return rc;
  if (v.kind != ZPOBJ_INT) return fail(DVK_ERR_SYNTAX, zpGStrTr(notInteger));
  if (v.payload.i < 0 || v.payload.i > 2) return fail(DVK_ERR_OUT_OF_RANGE, zpGStrTr(outOfRange));
  *out = static_cast<uint8_t>(v.payload.i);
  return 0;
}

}  // namespace

// ---- Graphics-state parameters -------------------------------------------------------------------

int zpfConcatMatrix(ZPParseContext* ctx, ZPObj*) {
  if (!ctx) return 0;
  ZPMatrix m{};
  int rc = zpParseContextPopMatrix(ctx, &m);
  if (rc) return rc;
  ZPPage* page = targetOf(ctx);
  if (!page) return 0;
  ZPGState* gs = &page->run->gstate;
  gs->lineWidth = zpGStateFiniteWidth(gs->lineWidth * smallerScale(&m));
  ZPMatrix old = gs->ctm;
  zpMatrixConcat(&gs->ctm, &m, &gs->ctm);
  zpPageContentConcat(page, gs, m, old);
  zpGStateTextFollowMatrix(gs, &old);
  zpMatrixConcat(&page->run->cmMatrix, &page->run->cmMatrix, &m);
  return 0;
}

int zpfSetLineWidth(ZPParseContext* ctx, ZPObj*) {
  if (!ctx) return 0;
  if (zpParseContextCount(ctx) <= 0) {
    dvkTrace(__FILE__, __LINE__, "*** ERROR: Stack underflow in zpfSetLineWidth\n");
    return 0;
  }
  ZPObj v{};
  int rc = popObj(ctx, &v);
  if (rc) return rc;
  if (!isNumber(&v)) return fail(DVK_ERR_SYNTAX, zpGStrTr("LineWidth should be a number"));
  float width = zpObjRealValue(&v);
  if (!(width >= 0)) return fail(DVK_ERR_OUT_OF_RANGE, zpGStrTr("LineWidth cannot be negative"));
  ZPPage* page = targetOf(ctx);
  if (!page) return 0;
  // Wide lines are kept as they are; only a width past every number is refused.
  float pageWidth = width * largerScale(&page->run->gstate.ctm);
  if (!std::isfinite(pageWidth)) return fail(DVK_ERR_OUT_OF_RANGE, zpGStrTr("LineWidth must be finite"));
  page->run->gstate.lineWidth = pageWidth;
  page->run->gstate.widthSet = 1;
  page->run->gstate.userLineWidth = width;
  page->run->gstate.userWidthSet = 1;
  return 0;
}

int zpfSetLineCap(ZPParseContext* ctx, ZPObj*) {
  if (!ctx) return 0;
  uint8_t cap = 0;
  int rc = popCapOrJoin(ctx, &cap, "LineCap should be an integer", "LineCap ranges from 0 to 2");
  if (rc) return rc;
  if (ZPPage* page = targetOf(ctx)) page->run->gstate.lineCap = cap;
  return 0;
}

int zpfSetLineJoin(ZPParseContext* ctx, ZPObj*) {
  if (!ctx) return 0;
  uint8_t join = 0;
  int rc = popCapOrJoin(ctx, &join, "LineJoin should be an integer", "LineJoin ranges from 0 to 2");
  if (rc) return rc;
  if (ZPPage* page = targetOf(ctx)) page->run->gstate.lineJoin = join;
  return 0;
}

int zpfSetMitreLimit(ZPParseContext* ctx, ZPObj*) {
  if (!ctx) return 0;
  ZPObj v{};
  int rc = popObj(ctx, &v);
  if (rc) return rc;
  ZPPage* page = targetOf(ctx);
  if (!page) return fail(DVK_ERR_PARSING, zpGStrTr("Page NULL for zpfSetMitreLimit"));
  if (!isNumber(&v)) return fail(DVK_ERR_SYNTAX, zpGStrTr("MiterLimit should be a number"));
  float limit = zpObjRealValue(&v);
  page->run->gstate.miterLimit = limit == 0 ? 10.0f : limit;
  return 0;
}

int zpfSetFlatness(ZPParseContext* ctx, ZPObj*) {
  if (!ctx) return 0;
  ZPObj v{};
  int rc = popObj(ctx, &v);
  if (rc) return rc;
  if (!isNumber(&v)) return fail(DVK_ERR_SYNTAX, zpGStrTr("Flatness should be a number"));
  // Truncated toward zero; a real too large for an integer is out of range as well.
  double value = v.kind == ZPOBJ_INT ? v.payload.i : std::trunc(static_cast<double>(v.payload.f));
  if (!(value >= 0 && value <= 100)) return fail(DVK_ERR_OUT_OF_RANGE, zpGStrTr("Flatness ranges from 0 to 100"));
  if (ZPPage* page = targetOf(ctx)) page->run->gstate.flatness = static_cast<uint8_t>(value);
  return 0;
}

int zpfSetRenderingIntent(ZPParseContext* ctx, ZPObj*) {
  if (!ctx) return 0;
  ZPObj* v = zpParseContextPop(ctx);
  if (!v || v->kind != ZPOBJ_NAME) {
    dvkTrace(__FILE__, __LINE__, "Bogus Rendering intent, look into this!\n");
    return dvkErrorGetCode();
  }
  if (ZPPage* page = targetOf(ctx)) page->run->gstate.renderingIntent = v->payload.name;
  return 0;
}

int zpfSetDash(ZPParseContext* ctx, ZPObj*) {
  if (!ctx) return 0;
  ZPObj phaseValue{}, arrayValue{};
  int rc = popObj(ctx, &phaseValue);
  if (rc == 0) rc = popObj(ctx, &arrayValue);
  if (rc) return rc;
  float phase = 0;
  rc = getRealFromObj(&phase, &phaseValue);
  if (rc) return rc;
  if (arrayValue.kind != ZPOBJ_ARRAY || !arrayValue.payload.array)
    return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("dash array type invalid"));
  ZPPage* page = targetOf(ctx);
  if (!page) return 0;
  ZPArray* array = arrayValue.payload.array;

  int32_t n = zpArrayGetCount(array);
  // Real dash patterns have a handful of entries; a huge one would cost every stroke that uses it.
  if (n > ZPF_DASH_MAX) return fail(DVK_ERR_LIMIT_CHECK, zpGStrTr("Dash array too long"));
  std::vector<float> items;
  items.reserve(static_cast<size_t>(n) + 1);
  for (int32_t i = 0; i < n; i++) {
    float item = 0;
    ZPObj* value = zpArrayGet(array, i);
    rc = value ? getRealFromObj(&item, value) : dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
    if (rc) return rc;
    items.push_back(item);
  }
  // An odd count repeats the whole array, as a viewer reads it: [3] is [3 3], [3 1 2] is
  // [3 1 2 3 1 2] (repeating only the last item would change the pattern of longer arrays).
  if (n % 2 == 1)
    for (int32_t i = 0; i < n; i++) items.push_back(items[static_cast<size_t>(i)]);

  // A dash whose gaps are all zero draws a solid line the viewer would draw anyway; it is ignored
  // (an empty array is not: it asks for a solid line).
  if (!items.empty() && phase == 0) {
    bool gapsZero = true;
    for (size_t i = 1; i < items.size(); i += 2) gapsZero = gapsZero && items[i] == 0;
    if (gapsZero) return 0;
  }
  float total = 0;
  for (float item : items) {
    if (!(item >= 0) || !std::isfinite(item)) return fail(DVK_ERR_OUT_OF_RANGE, zpGStrTr("Dash lengths must be positive"));
    total += item;
  }
  if (!std::isfinite(phase)) return fail(DVK_ERR_OUT_OF_RANGE, zpGStrTr("Dash phase must be finite"));
  // A pattern of zero length would never advance along the path: the line is solid.
  if (!items.empty() && total == 0) {
    page->run->gstate.dashPhase = 0;
    page->run->gstate.dashArray = nullptr;
    return 0;
  }

  float s = smallerScale(&page->run->gstate.ctm);
  for (size_t i = 0; i < items.size(); i++) {
    ZPObj real{};
    zpObjSetReal(items[i] * s, &real);
    rc = static_cast<int32_t>(i) < n ? zpArraySet(array, static_cast<int32_t>(i), &real) : zpArrayAppend(array, &real);
    if (rc) return rc;
  }
  // The phase is a length along the line like the dashes: it takes their scale.
  float scaledPhase = phase * s;
  page->run->gstate.dashPhase = std::isfinite(scaledPhase) ? scaledPhase : 0.0f;
  page->run->gstate.dashArray = array;
  page->run->gstate.dashScale = s;
  page->run->gstate.dashScaled = array;
  return 0;
}

// ---- ExtGState ----------------------------------------------------------------------------------

int32_t zpfFindExtGStatePrefix(ZPDict* merged, ZPDict** table, int32_t top, DVKChain* pool) {
  if (!merged || !table || top < 0) return -1;
  top = std::min(top, static_cast<int32_t>(ZP_EXTGSTATE_STACK_SIZE - 1));
  if (!pool) pool = merged->pool;
  // Merging the entries in order into one scratch dictionary gives each prefix in turn.
  ZPDict* scratch = zpDictCreateInPool(merged->doc, pool);
  if (!scratch) return -1;
  for (int32_t i = 0; i <= top; i++) {
    if (table[i] && zpDictCopyEntries(scratch, table[i]) != 0) return -1;
    if (zpDictCompare(scratch, merged) == 0) return i;
  }
  return -1;
}

ZPDict* zpfMergeExtGStates(ZPDoc* doc, const ZPGState* saved, DVKChain* pool) {
  if (!saved) return nullptr;
  int32_t top = std::min(saved->extGStateTop, static_cast<int32_t>(ZP_EXTGSTATE_STACK_SIZE - 1));
  if (top < 0) return nullptr;
  ZPDict* merged = zpDictCreateInPool(doc, pool);
  if (!merged) return saved->mergedExtGState;
  for (int32_t i = 0; i <= top; i++)
    if (saved->extGStateStack[i] && zpDictCopyEntries(merged, saved->extGStateStack[i]) != 0)
      return saved->mergedExtGState;
  return merged;
}

int zpfSetExtGState(ZPParseContext* ctx, ZPObj*) {
  if (!ctx) return 0;
  ZPObj v{};
  int rc = popObj(ctx, &v);
  if (rc) return rc;
  if (v.kind != ZPOBJ_NAME || !v.payload.name) return fail(DVK_ERR_SYNTAX, zpGStrTr("Extended GState should be a name"));
  ZPPage* page = targetOf(ctx);
  if (!page) return 0;
  ZPObj* found = zpPageFindResource(page, "ExtGState", zpNameGetStr(v.payload.name));
  if (!found || found->kind != ZPOBJ_DICT || !found->payload.dict) {
    dvkTrace(__FILE__, __LINE__, "Trying to set 'NULL' as the extgstate!\n");
    return 0;
  }
  ZPDict* dict = found->payload.dict;
  ZPGState* gs = &page->run->gstate;
  // A soft mask lies in the space of the gs that sets it, not in that of the visuals painted later.
  if (zpDictProbe(dict, "SMask")) {
    auto* ctm = static_cast<ZPMatrix*>(dvkChainAlloc(zpParseContextGetPool(ctx), sizeof(ZPMatrix)));
    if (!ctm) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    *ctm = gs->ctm;
    gs->maskCtm = ctm;
  }
  // The font is set again each time: a Tf may have replaced it since.
  if (dict == gs->extGState) return zpGStateApplyExtGStateFont(page, dict);

  // The merged dictionary lives with the display list, in this context's value pool.
  ZPDoc* doc = page->doc ? page->doc : ctx->doc;
  DVKChain* pool = zpParseContextGetPool(ctx);
  gs->extGState = dict;
  if (!gs->mergedExtGState) {
    gs->mergedExtGState = zpDictCreateInPool(doc, pool);
    if (!gs->mergedExtGState) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  rc = zpDictCopyEntries(gs->mergedExtGState, dict);
  if (rc) return rc;

  int32_t prefix = zpfFindExtGStatePrefix(gs->mergedExtGState, gs->extGStateStack, gs->extGStateTop, pool);
  if (prefix >= 0)
    gs->extGStateTop = prefix;
  else if (gs->extGStateTop < ZP_EXTGSTATE_STACK_SIZE - 1)
    gs->extGStateStack[++gs->extGStateTop] = dict;
  return zpGStateApplyExtGStateFont(page, dict);
}

// ---- XObjects -------------------------------------------------------------------------------------

namespace {

ZPObj* findEntry(ZPDict* dict, const char* key) { return zpDictProbe(dict, key); }
ZPDict* findDict(ZPDict* dict, const char* key) { return zpDictProbeDict(dict, key); }

// A form's Matrix, or the identity without one; the error of a bad array.
int formMatrix(ZPDict* form, ZPMatrix* out) { return zpDictGetMatrix(form, "Matrix", out); }

// Restores saved graphics states until depth of them are left.
int restoreToDepth(ZPPage* page, int32_t depth) {
  int result = 0;
  while (page->run->gstateDepth > depth) {
    int32_t before = page->run->gstateDepth;
    int rc = zpGStateRestore(page);
    if (rc && !result) result = rc;
    if (page->run->gstateDepth >= before) break;  // nothing was popped: never loop
  }
  return result;
}

// The ExtGState part of a graphics state, saved around a form's run.
struct SavedExtGState {
  ZPDict* current;
  ZPDict* merged;
  const ZPMatrix* maskCtm;
  int32_t top;
  ZPDict* table[ZP_EXTGSTATE_STACK_SIZE];
};

void saveExtGState(const ZPGState* gs, SavedExtGState* saved) {
  saved->current = gs->extGState;
  saved->merged = gs->mergedExtGState;
  saved->maskCtm = gs->maskCtm;
  saved->top = std::min(gs->extGStateTop, static_cast<int32_t>(ZP_EXTGSTATE_STACK_SIZE - 1));
  for (int32_t i = 0; i <= saved->top; i++) saved->table[i] = gs->extGStateStack[i];
}

void restoreExtGState(ZPGState* gs, const SavedExtGState* saved) {
  gs->extGState = saved->current;
  gs->mergedExtGState = saved->merged;
  gs->maskCtm = saved->maskCtm;
  gs->extGStateTop = saved->top;
  for (int32_t i = 0; i <= saved->top; i++) gs->extGStateStack[i] = saved->table[i];
}

}  // namespace

int zpfMakeBBoxClip(void* target, ZPDict* form, ZPVisual* first, const ZPMatrix* matrix) {
  auto* page = static_cast<ZPPage*>(target);
  if (!page || !form || !first) return 0;
  ZPObj* box = findEntry(form, "BBox");
  if (!box || box->kind != ZPOBJ_ARRAY) return fail(DVK_ERR_SYNTAX, zpGStrTr("Cannot convert array to rectangle"));
  ZPRect rect{};
  int rc = zpRectFromArray(&rect, box->payload.array);
  if (rc) return rc;
  ZPMatrix identity;
  zpMatrixSetIdentity(&identity);
  if (!matrix) matrix = &identity;

  // Corners in quad order, mapped to page space; the path closes on the first corner again.
  const ZPPoint corners[4] = {{rect.left, rect.bottom}, {rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}};
  ZPPoint points[5];
  for (int i = 0; i < 4; i++) zpMatrixTransformPoint(&points[i], matrix, &corners[i]);
  points[4] = points[0];

  // Everything is made before anything is relinked, so that a failure leaves the list as it was.
  // The clip belongs to the group, not to the current graphics state.
  ZPVisual* path = zpPageMakeGroupClipPath(page, points, 5, ZPPAINT_CLIP, 0);
  if (!path) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  zpVisualCopyExtGState(first, path);
  path->ocMembership = first->ocMembership;
  ZPVisual* group = zpGroupCreate(page, ZPGROUP_CLIP, nullptr, nullptr);
  if (!group) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  zpVisualCopyExtGState(first, group);

  // The group takes the run's place; the run (first to the end of its list) follows the clip path.
  zpGroupWrapRun(page, group, path, first, zpVisualGetLast(first));
  zpGroupComputeQuad(group, 0);
  return 0;
}

namespace {

// Runs a form's content: from its decoded data kept in memory (read once per page), else through its
// filter chain. The form's own record is what runs, so that operators looking at the innermost
// stream see its dictionary; each run reads the data through a feed of its own, so a form drawn
// inside itself does not disturb the run that drew it.
int runFormContent(ZPParseContext* ctx, ZPStream* form) {
  ZPString* data = zpParseContextFormData(ctx, form);
  if (!data) {
    int rc = zpStreamReset(form);
    return rc ? rc : zpStreamExec(ctx, form, 1);
  }
  ZPFeed* feed = zpMemFeedCreate(data, 0);
  if (!feed) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPFeed* chain = form->feed;
  form->feed = feed;
  int rc = zpStreamExec(ctx, form, 1);
  if (form->feed == feed) zpFeedFree(feed);  // else whoever replaced it has freed it
  form->feed = chain;
  return rc;
}

int tooDeep() { return fail(DVK_ERR_STACK_OVERFLOW, zpGStrTr("Too many nested forms")); }

// Whether the form is being drawn already (the page's stack of forms being interpreted holds it): a
// form reached again inside itself, directly or through other forms, would draw without end.
bool formIsOpen(const ZPPage* page, const ZPDict* dict) {
  int32_t top = std::min<int32_t>(page->run->formResourceTop, ZPPAGE_FORM_RESOURCE_STACK - 1);
  for (int32_t i = top; dict && i >= 0; i--)
    if (page->run->formResources[i] == dict) return true;
  return false;
}

}  // namespace

// The Form group record keeps the stream, the name, the form's Matrix, the graphics state and CTM
// in force at Do (before the Matrix), the layer and the tag.
//
// Cost: a form that failed for depth (it, or a form it ran, met the nesting limit) fails at once when
// it is run again at that depth or deeper during the same page, so forms that draw each other
// several times are each run once instead of 2^depth times; every run spends ZP_FORM_RUN_COST of the
// page's content budget, and each run of a form after its first also spends the memory it adds to
// the display list, so that forms drawn again and again stop before their copies fill memory.
int zpfExecForm(ZPStream* form, ZPParseContext* ctx, ZPName* name, const ZPObj* /*streamValue*/, ZPAcroForm* owner,
                int fromDo, ZPVisual** group) {
  if (group) *group = nullptr;
  auto* page = static_cast<ZPPage*>(ctx ? zpParseContextGetTarget(ctx) : nullptr);
  if (!form || !ctx || !page) return 0;
  ZPDict* dict = form->dict;
  // A cycle is cut where it closes: the form is not drawn again, and the page reads as other
  // readers draw it.
  if (formIsOpen(page, dict)) {
    dvkTrace(__FILE__, __LINE__, "Form drawn inside itself is not drawn again\n");
    return 0;
  }
  int32_t depth = page->run->formResourceTop + 1;
  if (depth >= ZPF_FORM_DEPTH_MAX || zpParseContextFormFailedDepth(ctx, form) <= depth) {
    ctx->formDepthFailures++;
    zpParseContextNoteFormDepthFailure(ctx, form, depth);
    return tooDeep();
  }
  int rc = zpParseContextSpendContent(ctx, ZP_FORM_RUN_COST);
  if (rc) return rc;
  ZPFormRunMark memory = zpParseContextFormRunBegin(ctx, form, page->visPool);

  ZPMatrix matrix;
  rc = formMatrix(dict, &matrix);
  if (rc) return rc;

  // Optional content: the form's layer (a group or a whole membership) goes on the layer stack
  // for the run.
  int32_t layerTop = ctx->layerTop;
  ZPDict* ocLayer = findDict(dict, "OC");
  if (ocLayer && !zpLayerPush(ctx, ocLayer)) ocLayer = nullptr;
  // The form's marked content is its own: its EMCs cannot close the marks around it, and the marks it
  // leaves open end with it.
  int32_t tagTop = ctx->tagTop, tagFloor = ctx->tagFloor;
  ctx->tagFloor = tagTop + 1;

  int32_t savedDepth = page->run->gstateDepth;
  rc = zpGStateSave(ctx, nullptr);
  if (rc) {
    ctx->layerTop = layerTop;
    ctx->tagFloor = tagFloor;
    return rc;
  }
  ctx->formNumber = 0;
  ctx->formData = nullptr;
  ctx->formResources = nullptr;
  ZPGState* gs = &page->run->gstate;
  // The state at Do, kept in the form record: a form written back as its own stream is drawn in it.
  auto atDo = std::make_unique<ZPGState>(*gs);
  gs->lineWidth = zpGStateFiniteWidth(gs->lineWidth * smallerScale(&matrix));
  zpMatrixConcat(&gs->ctm, &matrix, &gs->ctm);
  ZPMatrix formCtm = gs->ctm;
  page->run->formResources[++page->run->formResourceTop] = dict;
  ZPVisual* before = page->lastVisual ? page->lastVisual : page->head;

  // The form starts with no ExtGState of its own.
  auto saved = std::make_unique<SavedExtGState>();
  saveExtGState(gs, saved.get());
  gs->extGState = nullptr;
  gs->mergedExtGState = nullptr;
  gs->extGStateTop = -1;
  uint16_t charId = page->run->currentCharId;
  int64_t depthFailures = ctx->formDepthFailures;
  int result = runFormContent(ctx, form);
  // A form that met the nesting limit inside failed for depth: noted, so that it is not run again.
  bool failedForDepth = ctx->formDepthFailures > depthFailures;
  if (failedForDepth) zpParseContextNoteFormDepthFailure(ctx, form, depth);
  if (failedForDepth && result == 0) result = tooDeep();
  page->run->currentCharId = charId;
  restoreExtGState(&page->run->gstate, saved.get());
  ctx->layerTop = layerTop;
  if (ctx->tagTop > tagTop) ctx->tagTop = tagTop;
  ctx->tagFloor = tagFloor;

  ZPVisual* first = before->next;
  if (!first) {
    restoreToDepth(page, savedDepth);
    page->run->formResourceTop--;
    int spent = zpParseContextFormRunEnd(ctx, page->visPool, memory);
    return result ? result : spent;
  }

  // The form's visuals, clipped to its BBox when it has one, become one Form group.
  if (findEntry(dict, "BBox") && zpfMakeBBoxClip(page, dict, first, &formCtm) == 0) first = before->next;
  ZPFormGroup* formGroup = zpGroupCreateForm(page, first, owner, fromDo);
  if (formGroup) {
    formGroup->stream = form;
    formGroup->resourceName = name;
    formGroup->formMatrix = matrix;
    formGroup->savedGState = *atDo;
    formGroup->savedCtm = atDo->ctm;
    if (ocLayer) formGroup->group.header.ocMembership = ocLayer;
    int locked = 0, redacted = 0;
    formGroup->group.header.tag = *zpParseContextGetTagState(ctx, &locked, &redacted);
  }
  // What the run left in the display list, its group included, counts against the page's work.
  int spent = zpParseContextFormRunEnd(ctx, page->visPool, memory);
  if (spent && !result) result = spent;
  page->run->formResourceTop--;
  int restoreRc = restoreToDepth(page, savedDepth);
  if (!formGroup) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPVisual* g = &formGroup->group.header;
  rc = zpGStateRecordGroup(page, g);
  if (rc) return rc;
  if (restoreRc && !result) result = restoreRc;
  // The group is the current group: what follows is appended after it. (The page record has no
  // watermark group yet, so a DravikWatermark form is not singled out.)
  if (fromDo) page->lastVisual = g;
  zpVisualComputeAlpha(g);
  if (group) *group = g;
  return result;
}

int zpfDo(ZPParseContext* ctx, ZPObj*) {
  if (!ctx) return 0;
  ZPObj v{};
  int rc = popObj(ctx, &v);
  if (rc) return rc;
  if (v.kind != ZPOBJ_NAME || !v.payload.name) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Do requires a name"));
  ZPPage* page = targetOf(ctx);
  if (!page) return 0;
  const char* name = zpNameGetStr(v.payload.name);
  ZPStream* stream = zpPageFindXObject(page, name);
  if (!stream) {
    dvkTrace(__FILE__, __LINE__, "XObjext %s resolves to NULL\n", name);
    return 0;
  }
  ZPObj* subtype = zpDictGet(stream->dict, "Subtype", ZPOBJ_NAME);
  if (!subtype) return dvkErrorCodeOr(DVK_ERR_MISSING_KEY);
  const char* kind = zpNameGetStr(subtype->payload.name);
  if (strcmp(kind, "Image") == 0) {
    return zpDoImage(ctx, stream, v.payload.name);
  }
  if (strcmp(kind, "Form") == 0) {
    ZPObj value;
    ZPVisual* group = nullptr;
    return zpfExecForm(stream, ctx, v.payload.name, zpObjSetStream(stream, &value), nullptr, 1, &group);
  }
  dvkTrace(__FILE__, __LINE__, "*** Xobject is unknown - '%s'\n", kind);
  return 0;
}
