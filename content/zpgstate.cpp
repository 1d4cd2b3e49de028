/*
 * Carries the graphics state through content parsing and hands visuals the part of it they need
 * for painting. Push and restore copy the whole state to and from a fixed stack on the page's run,
 * and a snapshot step copies the stack of ExtGState dictionaries into the page's pool, where
 * visuals with equal stacks can share one array. Opacity, blend mode, line width and overprint
 * mode are read from that array, innermost entry first, and the first three are cached on the
 * visual. Edits then change the cached values, the shared dictionaries, or the paint type and text
 * mode. Helpers for rectangles, quads and text matrices complete it; the text rendering matrix is
 * derived and has to be rebuilt when its inputs change.
 */
#include "content/zpgstate.h"
#include <atomic>
#include <cstring>
#include "content/zpcontent_internal.h"
#include "content/zpcontentstate.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfuncs.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "content/zpdoccontent.h"

// The page's shared ExtGState array: visuals made under the same stack share one array. It lives
// in the page's pool, whose reset clears the page's pointer to it.
struct ZPExtGStateCache {
  // Borrowed by the visuals that were given it, so its entries must not be rewritten once handed
  // out; a different stack gets a new array.
  ZPDict** array;
  // Index of the last entry, not a count; -1 when there is no array.
  int32_t top;
  uint8_t blendMode;  // of the shared array
};

namespace {

// Without create the record may be NULL and the caller has to test for it. With create a record
// that holds no array gets top -1, so that a zeroed record does not look like a stack of one
// entry.
ZPExtGStateCache* extCache(ZPPage* page, bool create) {
  if (!create) return page->run->gstateWork;
  ZPExtGStateCache* cache = zpPageWorkRecord(page, &page->run->gstateWork);
  if (cache && !cache->array) cache->top = -1;
  return cache;
}

ZPPage* targetOf(ZPParseContext* context) { return static_cast<ZPPage*>(zpParseContextGetTarget(context)); }

// A number entry of a dictionary, as a real or else as an integer.
bool readNumber(ZPDict* dict, const char* key, float* out) {
  ZPDictEntry* entry = zpDictFind(dict, zpNameFind(key));
  if (!entry) return false;
  ZPObj* value = zpDictGetNumber(dict, key);
  if (!value) return false;
  *out = value->kind == ZPOBJ_REAL ? value->payload.f : static_cast<float>(value->payload.i);
  // On false the output keeps its earlier value, which lets callers preset a default such as 1.
  return true;
}

bool fills(const ZPVisual* v) { return zpVisualIsFilled(v) != 0; }
bool strokes(const ZPVisual* v) { return zpVisualIsStroked(v) != 0; }

// Whether a visual fills (ca applies) and strokes (CA applies). A shading painted by sh is a region
// filled with it; a clip group paints nothing.
void paintedParts(const ZPVisual* v, bool* fill, bool* stroke) {
  bool isClip = zpGroupIsClip(v) != 0;
  *fill = !isClip && (fills(v) || zpPathUsesFillColour(v) || zpVisualIsImage(v) || zpVisualIsFormGroup(v) ||
                      zpGroupIsShade(v));
  *stroke = strokes(v) && !isClip;
}

// The innermost ca and CA of the stack above baseTop, each found on its own (1 where none is
// given), kept within 0..1.
void stackAlphas(const ZPVisual* v, float* fill, float* stroke, int baseTop = -1) {
  // Example: with {ca 0.5, CA 0.8} at index 0 and {ca 0.3} at index 1 the fill is 0.3 and the
  // stroke 0.8, since the inner entry says nothing about CA. With baseTop 0 the outer entry is
  // left out and the stroke becomes 1.
  float f = 1.0f, s = 1.0f;
  bool fillFound = false, strokeFound = false;
  for (int32_t i = v->extGStateStack ? v->extGStateTop : -1; i > baseTop && i >= 0 && !(fillFound && strokeFound);
       i--) {
    ZPDict* dict = v->extGStateStack[i];
    if (!dict) continue;
    if (!fillFound) fillFound = readNumber(dict, "ca", &f);
    if (!strokeFound) strokeFound = readNumber(dict, "CA", &s);
  }
  // A missing or unusable entry is normal here, so an error left by the lookups must not reach the
  // caller.
  dvkErrorClear();
  auto unit = [](float a) { return a >= 0.0f ? (a <= 1.0f ? a : 1.0f) : 0.0f; };  // NaN gives 0
  *fill = unit(f);
  *stroke = unit(s);
}

// Every standard blend mode has a code of its own, so that it is written back as it was read.
constexpr const char* kBlendNames[ZP_BLEND_MODE_COUNT] = {
    "Normal",     "Multiply",  "Darken", "Screen", "Lighten",    "Overlay", "SoftLight", "HardLight",
    "ColorDodge", "ColorBurn", "Difference", "Color", "Hue", "Saturation", "Luminosity", "Exclusion",
};

// The blend mode of a BM value: a name, or an array whose first known name counts.
bool blendOf(const ZPObj* bm, uint8_t* out) {
  if (!bm) return false;
  if (bm->kind == ZPOBJ_NAME) {
    *out = zpBlendModeFromName(zpNameGetStr(bm->payload.name));
    // A single name settles the search even when it is unknown: it then counts as Normal (0) and
    // hides a BM further out.
    return true;
  }
  if (bm->kind != ZPOBJ_ARRAY) return false;
  int32_t n = zpArrayGetCount(bm->payload.array);
  for (int32_t i = 0; i < n; i++) {
    ZPObj* item = zpArrayGet(bm->payload.array, i);
    if (!item || item->kind != ZPOBJ_NAME) continue;
    const char* name = zpNameGetStr(item->payload.name);
    // The name is compared here first because zpBlendModeFromName returns 0 both for Normal and
    // for an unknown name. An unknown name in an array is passed over, and an array without a
    // known one returns false, so that the search goes on further out.
    for (const char* known : kBlendNames)
      if (!strcmp(known, name)) {
        *out = zpBlendModeFromName(name);
        return true;
      }
  }
  dvkErrorClear();
  return false;
}

// The BM of the innermost entry of a stack that has one (0 when none).
uint8_t stackBlendMode(ZPDict** stack, int32_t top) {
  // Passing top -1 is allowed and gives 0, which zpVisualComputeAlpha relies on when it asks for
  // what lies below entry 0.
  uint8_t code = 0;
  for (int32_t i = top; i >= 0; i--)
    if (stack[i] && blendOf(zpDictProbe(stack[i], "BM"), &code)) return code;
  return 0;
}

}  // namespace

// ---- States -------------------------------------------------------------------------------------

void zpGStateInit(ZPGState* state, const ZPMatrix* matrix) {
  if (!state) return;
  memset(state, 0, sizeof(*state));
  zpMatrixSetIdentity(&state->ctm);
  // A matrix of six zeros counts as none given and leaves the identity in place.
  if (matrix && (matrix->a || matrix->b || matrix->c || matrix->d || matrix->e || matrix->f)) state->ctm = *matrix;
  // The memset leaves 0 here, which would mean one entry in the stack; -1 means empty.
  state->extGStateTop = -1;
  state->writerBase = 1;
  state->fillColour.kind = ZP_CS_DEVICE_GRAY;
  state->fillColour.count = 1;
  state->strokeColour.kind = ZP_CS_DEVICE_GRAY;
  state->strokeColour.count = 1;
  state->lineWidth = 1.0f;
  state->miterLimit = 10.0f;
  state->horizontalScale = 100.0f;
  zpMatrixSetIdentity(&state->textMatrix);
  zpMatrixSetIdentity(&state->textLineMatrix);
  state->textLineOrigin[0] = state->textLineOrigin[1] = 0;
}

ZPGState* zpvGStateCreate() { return static_cast<ZPGState*>(dvkCalloc(sizeof(ZPGState), "zpvGStateCreate")); }

void zpvGStateReset(ZPGState* state) {
  if (!state) return;
  zpGStateInit(state, nullptr);
  // Replaces the gray stroke colour that zpGStateInit has just set by a zeroed one, so this has to
  // come after the call.
  memset(&state->strokeColour, 0, sizeof(state->strokeColour));
  state->strokeColour.count = 1;
}

// A NULL colour keeps the current one, but the width is stored in every case.
void zpvGStateSetPaint(ZPGState* state, const ZPColour* fill, const ZPColour* stroke, float width) {
  if (!state) return;
  if (fill) state->fillColour = *fill;
  if (stroke) state->strokeColour = *stroke;
  state->lineWidth = width;
}

void zpvGStateSetFillColour(ZPGState* state, const ZPColour* colour) {
  if (state && colour) state->fillColour = *colour;
}

void zpvGStateSetStrokeColour(ZPGState* state, const ZPColour* colour) {
  if (state && colour) state->strokeColour = *colour;
}

void zpvGStateSetLineWidth(ZPGState* state, float width) {
  if (state) state->lineWidth = width;
}

float zpvGStateGetLineWidth(const ZPGState* state) { return state ? state->lineWidth : 0; }

void zpvGStateGetFillColour(const ZPGState* state, ZPColour* out) {
  if (state && out) *out = state->fillColour;
}

void zpvGStateGetStrokeColour(const ZPGState* state, ZPColour* out) {
  if (state && out) *out = state->strokeColour;
}

void zpvGStateEnsureStrokeColour(ZPGState* state) {
  if (state && state->strokeColour.kind == ZP_CS_BAD) zpColourSetBlack(&state->strokeColour);
}

// ---- Save and restore ---------------------------------------------------------------------------

int zpGStatePush(ZPPage* page) {
  if (!page) return 0;
  // Checked before anything is copied, so a failed push leaves both the state and the stack as
  // they were.
  if (page->run->gstateDepth >= ZP_GSTATE_STACK_SIZE || page->run->gstateDepth < 0) {
    DVKERR(DVK_ERR_STACK_OVERFLOW, "%s", zpGStrTr("GState stack"));
    return DVK_ERR_STACK_OVERFLOW;
  }
  // The copy is taken before the text clip is dropped and before the dictionaries are merged, so
  // the matching restore brings back the outer clip and the outer mergedExtGState.
  page->run->gstateStack[page->run->gstateDepth] = page->run->gstate;
  if (page->run->gstate.clip && page->run->gstate.clip->type == ZPVISUAL_TEXT) {
    // The inner level starts without the text clip.
    page->run->gstate.clip = nullptr;
    page->run->clipTextCount++;
  }
  page->run->gstateDepth++;
  if (page->run->gstate.extGStateTop >= 0) {
    // Merging is a best effort: when it gives nothing, the inner level keeps the merged dictionary
    // it inherited, the error is cleared and the push still succeeds.
    if (ZPDict* merged = zpfMergeExtGStates(page->doc, &page->run->gstate, page->visPool))
      page->run->gstate.mergedExtGState = merged;
    dvkErrorClear();
  }
  return 0;
}

int zpGStateRestore(ZPPage* page) {
  // A restore without a matching save is ignored and reports success, so unbalanced content does
  // not stop the page.
  if (!page || page->run->gstateDepth <= 0) return 0;
  page->run->gstateDepth--;
  page->run->gstate = page->run->gstateStack[page->run->gstateDepth];
  if (page->run->gstate.writerBase) {
    // Back at a state marked writerBase the shared array is dropped, so the next visual gets a new
    // array even if its stack is equal to the old one. The array itself stays in the pool for the
    // visuals that use it.
    if (ZPExtGStateCache* cache = extCache(page, false)) {
      cache->array = nullptr;
      cache->top = -1;
    }
  }
  // The depth has already been lowered, so this closes the groups that were opened inside the
  // level just left.
  return zpPageCloseGroupsToDepth(page, page->run->gstateDepth);
}

int zpGStateSave(ZPParseContext* context, ZPObj*) {
  // The cost is charged first; when the budget refuses it, its code is returned and the stack is
  // not touched.
  int rc = zpParseContextSpendContent(context, ZP_GSTATE_SAVE_COST);
  return rc ? rc : zpGStatePush(targetOf(context));
}
int zpfGSave(ZPParseContext* context, ZPObj* op) { return zpGStateSave(context, op); }
int zpfGRestore(ZPParseContext* context, ZPObj*) { return zpGStateRestore(targetOf(context)); }

// To be called before the pool's memory goes away: clips that live in it are cleared from the
// current state and from the live saved ones, as a later restore would otherwise bring back a
// dangling pointer.
void zpGStateForgetClips(ZPPage* page, DVKChain* pool) {
  if (!page || !pool) return;
  if (page->run->gstate.clip && dvkChainContains(pool, page->run->gstate.clip)) page->run->gstate.clip = nullptr;
  // Only the saved states below the depth are live (the rest are never read).
  for (int32_t i = 0; i < page->run->gstateDepth && i < ZP_GSTATE_STACK_SIZE; i++) {
    ZPGState& state = page->run->gstateStack[i];
    if (state.clip && dvkChainContains(pool, state.clip)) state.clip = nullptr;
  }
}

// ---- ExtGState snapshot -------------------------------------------------------------------------

int zpGStateSetVisualExtGState(ZPPage* page, ZPVisual* visual) {
  // Takes the state as it stands now, so it must run while the operators that apply to the visual
  // are still in effect. Later changes to the page's state do not reach the copied array.
  if (!page || !visual) return 0;
  const ZPGState& state = page->run->gstate;
  visual->renderingIntent = state.renderingIntent;
  visual->maskMatrix = state.maskCtm;
  int32_t top = state.extGStateTop;
  if (top < 0) {
    visual->extGStateStack = nullptr;
    visual->extGStateTop = -1;
    return 0;
  }
  // The copy below reads top + 1 pointers from a fixed array, so an index at or past its size is
  // refused before that.
  if (top >= ZP_EXTGSTATE_STACK_SIZE) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("ExtGStack Overflow"));
    return DVK_ERR_OUT_OF_RANGE;
  }
  ZPExtGStateCache* cache = extCache(page, true);
  // The comparison is by dictionary pointer, not by content: two equal dictionaries at different
  // addresses do not share. For top 2 it covers three pointers.
  if (cache && cache->array && cache->top == top &&
      memcmp(cache->array, state.extGStateStack, (top + 1) * sizeof(ZPDict*)) == 0) {
    visual->extGStateStack = cache->array;
    visual->extGStateTop = static_cast<int16_t>(top);
    visual->blendMode = cache->blendMode;
    return 0;
  }
  auto* array = static_cast<ZPDict**>(dvkChainAlloc(page->visPool, (top + 1) * sizeof(ZPDict*)));
  if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  memcpy(array, state.extGStateStack, (top + 1) * sizeof(ZPDict*));
  visual->extGStateStack = array;
  visual->extGStateTop = static_cast<int16_t>(top);
  // The blend mode is known from the start: the innermost BM, wherever it lies in the stack.
  visual->blendMode = stackBlendMode(array, top);
  // Without a cache record the visual still has its own valid array; it is just not offered to the
  // next one.
  if (cache) {
    cache->array = array;
    cache->top = top;
    cache->blendMode = visual->blendMode;
  }
  return 0;
}

int zpGStateRecordGroup(ZPPage* page, ZPVisual* visual) { return zpGStateSetVisualExtGState(page, visual); }

// The array is shared with the source, not duplicated, so it has to outlive both visuals. The
// cached alpha, its override flag and the blend mode of the target are not touched.
void zpVisualCopyExtGState(const ZPVisual* from, ZPVisual* to) {
  if (!from || !to) return;
  to->renderingIntent = from->renderingIntent;
  to->extGStateStack = from->extGStateStack;
  to->maskMatrix = from->maskMatrix;
  to->extGStateTop = from->extGStateTop;
}

uint8_t zpVisualGetBlendMode(const ZPVisual* visual) { return visual ? visual->blendMode : 0; }

const char* zpBlendModeName(int code) {
  // Any code outside the table reads as Normal, so the result is never NULL and can be written out
  // directly.
  return code >= 0 && code < ZP_BLEND_MODE_COUNT ? kBlendNames[code] : "Normal";
}

uint8_t zpBlendModeFromName(const char* name) {
  if (!name) return 0;
  for (int code = 0; code < ZP_BLEND_MODE_COUNT; code++)
    if (!strcmp(kBlendNames[code], name)) return static_cast<uint8_t>(code);
  // Compatible is an accepted synonym of Normal and passes silently; other unknown names leave a
  // trace and also become 0.
  if (strcmp(name, "Compatible") != 0) dvkTrace(__FILE__, __LINE__, "Unimplemeted blend mode: %s\n", name);
  return 0;
}

void zpVisualGetAlphas(const ZPVisual* v, float* fill, float* stroke) { zpVisualGetAlphasAbove(v, -1, fill, stroke); }

void zpVisualGetAlphasAbove(const ZPVisual* v, int baseTop, float* fill, float* stroke) {
  float f = 1.0f, s = 1.0f;
  // An override of 1 replaces both parts by the one cached alpha, and neither the stack nor
  // baseTop is consulted.
  if (v && v->alphaOverride == 1) f = s = v->alpha;
  else if (v) stackAlphas(v, &f, &s, baseTop);
  if (fill) *fill = f;
  if (stroke) *stroke = s;
}

// Reads the dictionaries even when an override is set, unlike zpVisualGetAlphas.
void zpVisualGetStackAlphas(const ZPVisual* v, float* fill, float* stroke) {
  float f = 1.0f, s = 1.0f;
  if (v) stackAlphas(v, &f, &s);
  if (fill) *fill = f;
  if (stroke) *stroke = s;
}

float zpVisualJoinAlphas(const ZPVisual* v, float fillAlpha, float strokeAlpha) {
  bool fillAsked = false, strokeAsked = false;
  // Example: alphas of 0.3 for fill and 0.8 for stroke give 0.8 if the visual does both, 0.3 if it
  // just fills, and 1 if it paints neither.
  paintedParts(v, &fillAsked, &strokeAsked);
  // One opacity for the visual as a whole: what it paints at most. Zero stays zero (an invisible
  // text layer over its scan); the parts keep their own through zpVisualGetAlphas.
  if (fillAsked && strokeAsked) return fillAlpha > strokeAlpha ? fillAlpha : strokeAlpha;
  if (fillAsked) return fillAlpha;
  if (strokeAsked) return strokeAlpha;
  return 1.0f;
}

// Refreshes the cached alpha and, where the stack has something to say, the blend mode too. An
// override of 1 ends it at once and leaves both as they are.
float zpVisualComputeAlpha(ZPVisual* v) {
  if (!v) return 1.0f;
  if (v->alphaOverride == 1) return v->alpha;
  if (!v->extGStateStack || v->extGStateTop < 0) {
    // No graphics state dictionary is in effect (most visuals): every part is opaque.
    v->alpha = 1.0f;
    dvkErrorClear();
    return 1.0f;
  }
  bool fillAsked = false, strokeAsked = false;
  paintedParts(v, &fillAsked, &strokeAsked);
  float fillAlpha = 1.0f, strokeAlpha = 1.0f;
  stackAlphas(v, &fillAlpha, &strokeAlpha);
  // As zpVisualJoinAlphas joins them, with the parts found above.
  float alpha = fillAsked && strokeAsked ? (fillAlpha > strokeAlpha ? fillAlpha : strokeAlpha)
                : fillAsked             ? fillAlpha
                : strokeAsked           ? strokeAlpha
                                        : 1.0f;
  if (v->extGStateStack && v->extGStateTop >= 0) {
    bool blendTaken = false;
    // The walk stops at the innermost entry whose alpha applies to a part the visual paints.
    // Example: for a filled visual with {BM Multiply} at index 0 and {ca 0.5} at index 1, index 1
    // has no BM, so the search continues from index 0 and finds code 1. If neither a BM nor an
    // applicable alpha turns up, the blend mode keeps its earlier value.
    for (int32_t i = v->extGStateTop; i >= 0; i--) {
      ZPDict* dict = v->extGStateStack[i];
      if (!dict) continue;
      if (!blendTaken) blendTaken = blendOf(zpDictProbe(dict, "BM"), &v->blendMode);
      // A BM further out than the innermost alpha still counts when no inner one has one.
      bool alphaHere = (fillAsked && zpDictProbe(dict, "ca")) || (strokeAsked && zpDictProbe(dict, "CA"));
      if (alphaHere) {
        if (!blendTaken) v->blendMode = stackBlendMode(v->extGStateStack, i - 1);
        break;
      }
    }
  }
  v->alpha = alpha;
  dvkErrorClear();
  return alpha;
}

// Returns 0 when no LW applies, as for clip groups and visuals that do not stroke. The known flag
// is set just on a hit, so a miss is searched again on the next call.
float zpVisualGetExtLineWidth(ZPVisual* v) {
  if (!v) return 0;
  if (v->lineWidthKnown) return v->lineWidthOverride;
  v->lineWidthOverride = 0;
  if (v->extGStateStack && strokes(v) && !zpGroupIsClip(v)) {
    for (int32_t i = v->extGStateTop; i >= 0; i--) {
      float width = 0;
      if (v->extGStateStack[i] && readNumber(v->extGStateStack[i], "LW", &width)) {
        v->lineWidthOverride = width;
        v->lineWidthKnown = 1;
        break;
      }
    }
  }
  dvkErrorClear();
  return v->lineWidthOverride;
}

void zpVisualListUpdateAlphas(ZPVisual* first) {
  for (ZPVisual* v = first; v; v = v->next) {
    zpVisualComputeAlpha(v);
    if (zpVisualIsGroup(v)) zpVisualListUpdateAlphas(zpGroupGetFirstChild(v));
  }
}

void zpPageUpdateAlphas(ZPPage* page) {
  // The list starts after head, which is passed over here.
  if (page) zpVisualListUpdateAlphas(page->head->next);
}

void zpVisualListUpdateExtLineWidths(ZPVisual* first) {
  for (ZPVisual* v = first; v; v = v->next) {
    // Without clearing the flag the lookup would return the cached width and miss a change in the
    // stack.
    v->lineWidthKnown = 0;
    zpVisualGetExtLineWidth(v);
    if (zpVisualIsGroup(v)) zpVisualListUpdateExtLineWidths(zpGroupGetFirstChild(v));
  }
}

void zpPageUpdateExtLineWidths(ZPPage* page) {
  if (page) zpVisualListUpdateExtLineWidths(page->head->next);
}

// Removing a fill or a stroke keeps every clip: a clipping path stays the first child of its Clip
// group and text in a clipping mode keeps clipping, as what follows them relies on it.
void zpVisualRemoveFill(ZPVisual* visual) {
  if (!visual) return;
  if (visual->type == ZPVISUAL_PATH) {
    auto* path = reinterpret_cast<ZPPath*>(visual);
    switch (path->paintType) {
      case ZPPAINT_CLIP_FILL: path->paintType = ZPPAINT_CLIP; break;
      case ZPPAINT_CLIP_FILL_EO: path->paintType = ZPPAINT_CLIP_EO; break;
      case ZPPAINT_CLIP_FILL_STROKE:
      case ZPPAINT_CLIP_FILL_STROKE_EO:
      case ZPPAINT_CLIP:
      case ZPPAINT_CLIP_EO:
        break;  // no paint type clips and only strokes: the clip is what the page depends on
      // The stroke test reads the paint type, so it has to be evaluated before the type is
      // replaced. A path that filled and stroked keeps its stroke; one that just filled is left
      // unpainted.
      default: path->paintType = zpVisualIsStroked(visual) ? ZPPAINT_STROKE : ZPPAINT_NONE; break;
    }
    path->fillColour.useMark = -1;
  } else if (ZPText* text = zpVisualAsText(visual)) {
    // Indexed by the PDF text rendering mode. Mode 0 (fill) becomes 3 (invisible), 2 (fill and
    // stroke) becomes 1 (stroke), and 6 (fill, stroke and clip) becomes 5, so modes 4 to 7 stay
    // clipping modes.
    static constexpr uint8_t kWithoutFill[8] = {3, 1, 1, 3, 7, 5, 5, 7};
    uint8_t mode = text->renderMode & ZPTEXT_RENDER_MODE_MASK;
    // The bits outside the mode mask are carried over unchanged.
    if (mode < 8) text->renderMode = static_cast<uint8_t>((text->renderMode & ~ZPTEXT_RENDER_MODE_MASK) | kWithoutFill[mode]);
    text->fillColour.useMark = -1;
  } else {
    // Other kinds of visual have no fill of their own to remove and return before the form is
    // marked as modified.
    return;
  }
  zpFormMarkModified(nullptr, visual);
}

void zpVisualRemoveStroke(ZPVisual* visual) {
  if (!visual) return;
  if (visual->type == ZPVISUAL_PATH) {
    auto* path = reinterpret_cast<ZPPath*>(visual);
    switch (path->paintType) {
      case ZPPAINT_FILL_STROKE: path->paintType = ZPPAINT_FILL; break;
      case ZPPAINT_FILL_STROKE_EO: path->paintType = ZPPAINT_FILL_EO; break;
      case ZPPAINT_STROKE: path->paintType = ZPPAINT_NONE; break;
      case ZPPAINT_CLIP_FILL_STROKE: path->paintType = ZPPAINT_CLIP_FILL; break;
      case ZPPAINT_CLIP_FILL_STROKE_EO: path->paintType = ZPPAINT_CLIP_FILL_EO; break;
      default:
        // What reaches this case and still fills, shades or clips keeps its type; the rest is set
        // to the plain unpainted type.
        if (!zpVisualIsStroked(visual) && !zpVisualIsFilled(visual) && path->paintType != ZPPAINT_SHADE &&
            path->paintType != ZPPAINT_CLIP && path->paintType != ZPPAINT_CLIP_EO)
          path->paintType = ZPPAINT_NONE;
        break;
    }
    path->strokeColour.useMark = -1;
  } else if (ZPText* text = zpVisualAsText(visual)) {
    // Text that only stroked becomes invisible, never filled.
    static constexpr uint8_t kWithoutStroke[8] = {0, 3, 0, 3, 4, 7, 4, 7};
    uint8_t mode = text->renderMode & ZPTEXT_RENDER_MODE_MASK;
    if (mode < 8) text->renderMode = static_cast<uint8_t>((text->renderMode & ~ZPTEXT_RENDER_MODE_MASK) | kWithoutStroke[mode]);
    text->strokeColour.useMark = -1;
  } else {
    return;
  }
  zpFormMarkModified(nullptr, visual);
}

namespace {

bool alphaWalkTakes(const ZPVisual* v) { return zpVisualIsSelectable(v) && !zpVisualIsClipOnlyPath(v); }
// Shade and form groups are handled as one unit, so their children are not visited; other groups
// are visited themselves if selectable and then entered.
bool alphaWalkEnters(const ZPVisual* v) {
  return zpVisualIsGroup(v) && !zpGroupIsShade(v) && !zpVisualIsFormGroup(v);
}

template <typename Fn>
void alphaWalk(ZPVisual* first, Fn&& fn) {
  if (!first) return;
  // A form group that stands alone in its list is passed on without the selectable test. This also
  // holds for the child list of a group that is entered.
  if (zpVisualIsFormGroup(first) && !first->next) {
    fn(first);
    return;
  }
  for (ZPVisual* v = first; v; v = v->next) {
    if (alphaWalkTakes(v)) fn(v);
    if (alphaWalkEnters(v)) alphaWalk(zpGroupGetFirstChild(v), fn);
  }
}

// Whether any visual of a list, groups descended, passes the test.
template <typename Fn>
bool listAny(ZPVisual* first, Fn&& test) {
  // Depth first, ending at the first hit. Unlike alphaWalk it also enters form and shade groups.
  for (ZPVisual* v = first; v; v = v->next) {
    if (test(v)) return true;
    if (zpVisualIsGroup(v) && listAny(zpGroupGetFirstChild(v), test)) return true;
  }
  return false;
}

bool hasAlphaIsShape(const ZPVisual* v) {
  // Every entry of the stack counts: an inner AIS of false does not cancel a true further out. A
  // soft mask dictionary whose S is Alpha counts as well.
  for (int32_t i = v->extGStateStack ? v->extGStateTop : -1; i >= 0; i--) {
    ZPDict* dict = v->extGStateStack[i];
    if (!dict) continue;
    ZPObj* ais = zpDictProbe(dict, "AIS");
    if (ais && ais->kind == ZPOBJ_BOOL && ais->payload.i) return true;
    ZPDict* mask = zpDictProbeDict(dict, "SMask");
    ZPObj* kind = mask ? zpDictProbe(mask, "S") : nullptr;
    if (kind && kind->kind == ZPOBJ_NAME && !strcmp(zpNameGetStr(kind->payload.name), "Alpha")) return true;
  }
  return false;
}

}  // namespace

// Multiplies the cached alpha, which must therefore be up to date. With factor 0.5 an entered
// group goes from 1 to 0.5 and its child from 0.8 to 0.4. An override of 1 makes the new value
// stick; with another value the next zpVisualComputeAlpha works it out from the stack again.
void zpVisualListSetAlpha(ZPVisual* first, float factor, int override) {
  alphaWalk(first, [&](ZPVisual* v) {
    v->alphaOverride = static_cast<uint8_t>(override);
    v->alpha *= factor;
  });
}

// Edits the dictionaries themselves, not a copy, so other visuals whose stacks point to the same
// ones lose the keys too. The cached alpha does not change until it is computed again.
void zpVisualRemoveAlphaKeys(ZPPage*, ZPVisual* visual) {
  if (!visual || !visual->extGStateStack) return;
  ZPName* ca = zpNameIntern("ca");
  ZPName* CA = zpNameIntern("CA");
  for (int32_t i = visual->extGStateTop; i >= 0; i--) {
    if (!visual->extGStateStack[i]) continue;
    zpDictRemove(visual->extGStateStack[i], ca);
    zpDictRemove(visual->extGStateStack[i], CA);
  }
}

void zpVisualListRemoveAlphaKeys(ZPPage* page, ZPVisual* first) {
  alphaWalk(first, [&](ZPVisual* v) { zpVisualRemoveAlphaKeys(page, v); });
}

int zpVisualGetOverprintMode(const ZPVisual* visual) {
  if (!visual || !visual->extGStateStack || visual->extGStateTop < 0) return 0;
  if (!visual->extGStateStack[visual->extGStateTop]) return 0;
  // The innermost numeric OPM wins; a value of another type is skipped and the search goes on
  // outward.
  for (int32_t i = visual->extGStateTop; i >= 0; i--) {
    ZPObj* opm = visual->extGStateStack[i] ? zpDictProbe(visual->extGStateStack[i], "OPM") : nullptr;
    if (opm && (opm->kind == ZPOBJ_INT || opm->kind == ZPOBJ_REAL)) return zpObjIntValue(opm);
  }
  return 0;
}

int zpVisualListUsesOverprintMode(ZPVisual* first) {
  // A mode other than 1 does not count as use.
  return listAny(first, [](const ZPVisual* v) { return zpVisualGetOverprintMode(v) == 1; }) ? 1 : 0;
}

int zpVisualListUsesAlphaIsShape(ZPVisual* first) { return listAny(first, hasAlphaIsShape) ? 1 : 0; }

// ---- The document's default ExtGState -----------------------------------------------------------

ZPDict* zpDocCreateDefaultExtGState(ZPDoc* doc) {
  if (!doc) return nullptr;
  ZPDict* dict = zpDictCreateIndirect(doc);
  if (!dict) return nullptr;
  // From here on the first failure skips the remaining entries, and the caller gets NULL instead
  // of a partly filled dictionary.
  int rc = zpDictPutBool(dict, "AIS", 0);
  if (!rc) rc = zpDictPutName(dict, "BM", "Normal");
  if (!rc) rc = zpDictPutReal(dict, "CA", 1.0f);
  if (!rc) rc = zpDictPutBool(dict, "OP", 0);
  if (!rc) rc = zpDictPutInt(dict, "OPM", 0);
  if (!rc) rc = zpDictPutBool(dict, "SA", 1);
  if (!rc) rc = zpDictPutName(dict, "SMask", "None");
  if (!rc) rc = zpDictPutName(dict, "Type", "ExtGState");
  if (!rc) rc = zpDictPutReal(dict, "ca", 1.0f);
  if (!rc) rc = zpDictPutBool(dict, "op", 0);
  return rc ? nullptr : dict;
}

ZPDict* zpDocGetDefaultExtGState(ZPDoc* doc) {
  ZPDocContent* docContent = zpDocContent(doc);
  if (!doc) return nullptr;
  // Made on first use and then shared by the whole document. A failed attempt leaves NULL, so the
  // next call tries again.
  if (!docContent->defaultExtGState) docContent->defaultExtGState = zpDocCreateDefaultExtGState(doc);
  return docContent->defaultExtGState;
}

int zpVisualSetDefaultExtGState(ZPPage* page, ZPVisual* visual) {
  if (!page || !visual) return 0;
  ZPDict* dict = zpDocGetDefaultExtGState(page->doc);
  if (!dict) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The one-entry array comes from the document's pool, not the page's, so a reset of the page's
  // pool does not take it away.
  auto* array = static_cast<ZPDict**>(dvkChainAlloc(zpDocFile(page->doc)->pool, sizeof(ZPDict*)));
  if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  array[0] = dict;
  visual->extGStateStack = array;
  // Index 0 means a stack of one entry, which replaces the former stack completely. The cached
  // alpha and its override stay as they were.
  visual->extGStateTop = 0;
  visual->blendMode = ZP_BLEND_NORMAL;
  return 0;
}

// ---- Rectangles and quads -----------------------------------------------------------------------

int zpRectFromArrayObj(ZPRect* rect, const ZPObj* value) {
  if (!value || value->kind != ZPOBJ_ARRAY) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", zpGStrTr("Array required for zpRectFromArrayObj"));
    return DVK_ERR_TYPE_CHECK;
  }
  return zpRectFromArray(rect, value->payload.array);
}

// The items are taken in the order left, bottom, right, top and are not sorted: [10 20 5 0] gives
// left 10 and right 5. The rectangle is written just when all four items convert.
int zpRectFromArray(ZPRect* rect, const ZPArray* array) {
  if (!rect || !array || zpArrayGetCount(array) != 4) {
    DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("Cannot convert array to rectangle"));
    return DVK_ERR_SYNTAX;
  }
  float v[4] = {};
  int rc = 0;
  // The codes are ORed together, so the result is to be tested for nonzero rather than compared
  // with one code.
  for (int i = 0; i < 4; i++) rc |= getRealFromObj(&v[i], zpArrayGet(const_cast<ZPArray*>(array), i));
  if (rc == 0) {
    rect->left = v[0];
    rect->bottom = v[1];
    rect->right = v[2];
    rect->top = v[3];
  }
  return rc;
}

// The array must already hold four items, as they are replaced in place and not appended.
int zpRectToArray(const ZPRect* rect, ZPArray* array) {
  if (!rect || !array || zpArrayGetCount(array) != 4) {
    DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("Cannot convert array to rectangle"));
    return DVK_ERR_SYNTAX;
  }
  const float v[4] = {rect->left, rect->bottom, rect->right, rect->top};
  ZPObj item;
  for (int i = 0; i < 4; i++) zpArraySet(array, i, zpObjSetReal(v[i], &item));
  return 0;
}

int zpQuadFromArray(ZPQuad* quad, const ZPArray* array) {
  if (!quad || !array || zpArrayGetCount(array) != 8) {
    DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("Cannot convert array to quad"));
    return DVK_ERR_SYNTAX;
  }
  // Items: top-left, bottom-left, top-right, bottom-right; the quad's corners run bottom-left,
  // top-left, top-right, bottom-right.
  static constexpr int kCorner[4] = {1, 0, 2, 3};
  float v[8] = {};
  int rc = 0;
  for (int i = 0; i < 8; i++) rc |= getRealFromObj(&v[i], zpArrayGet(const_cast<ZPArray*>(array), i));
  if (rc == 0)
    for (int i = 0; i < 4; i++) quad->pt[kCorner[i]] = {v[2 * i], v[2 * i + 1]};
  return rc;
}

int zpQuadToArray(const ZPQuad* quad, ZPArray* array) {
  if (!quad || !array || zpArrayGetCount(array) != 8) {
    DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("Cannot convert quad to array"));
    return DVK_ERR_SYNTAX;
  }
  // Must match the table in zpQuadFromArray, or a quad written and read back would have its
  // corners swapped.
  static constexpr int kCorner[4] = {1, 0, 2, 3};
  ZPObj item;
  for (int i = 0; i < 4; i++) {
    zpArraySet(array, 2 * i, zpObjSetReal(quad->pt[kCorner[i]].x, &item));
    zpArraySet(array, 2 * i + 1, zpObjSetReal(quad->pt[kCorner[i]].y, &item));
  }
  return 0;
}

// ---- Text matrices ------------------------------------------------------------------------------

void zpMatrixPreTranslate(ZPMatrix* matrix, float tx, float ty) {
  if (!matrix) return;
  ZPMatrix t{1, 0, 0, 1, tx, ty};
  // The translation is the left factor, so the offset is measured in the matrix's own space: with
  // a scale of 2, a tx of 5 moves e by 10.
  zpMatrixConcat(matrix, &t, matrix);
}

// Rebuilds the rendering matrix as size and rise, then text matrix, then ctm. It has to run after
// a change to one of these inputs, as nothing updates the product by itself.
void zpGStateUpdateTextMatrix(ZPGState* gs) {
  if (!gs) return;
  // The horizontal scale is a percentage: size 12 at 50 gives a width factor of 6, while the
  // height factor stays 12.
  float h = gs->fontSize * gs->horizontalScale / 100.0f;
  ZPMatrix s{h, 0, 0, gs->fontSize, 0, gs->textRise};
  zpMatrixConcat(&gs->textRenderingMatrix, &s, &gs->textMatrix);
  zpMatrixConcat(&gs->textRenderingMatrix, &gs->textRenderingMatrix, &gs->ctm);
}

void zpGStateUpdateTextMatrixKeepPos(ZPGState* gs) {
  if (!gs) return;
  // Saved before the rebuild, which would otherwise move the position back to the one the text
  // matrix gives.
  float e = gs->textRenderingMatrix.e, f = gs->textRenderingMatrix.f;
  zpGStateUpdateTextMatrix(gs);
  gs->textRenderingMatrix.e = e;
  gs->textRenderingMatrix.f = f;
}

// Expects gs->ctm to hold the new matrix already. Taking the old one out and applying the new one
// keeps the position reached in text: from the identity to a scale of 2, an e of 10 becomes 20.
void zpGStateTextFollowMatrix(ZPGState* gs, const ZPMatrix* oldCtm) {
  if (!gs || !oldCtm) return;
  ZPMatrix inverse{};
  if (calcInverseMatrix(&inverse, oldCtm) != 0) {
    // Nothing was drawn under a singular matrix: start again from the text matrix.
    dvkErrorClear();
    zpGStateUpdateTextMatrix(gs);
    return;
  }
  zpMatrixConcat(&gs->textRenderingMatrix, &gs->textRenderingMatrix, &inverse);
  zpMatrixConcat(&gs->textRenderingMatrix, &gs->textRenderingMatrix, &gs->ctm);
}

// Moves from the start of the line, not from where the text has got to. The rendering matrix is
// not rebuilt here.
void zpGStateTextMove(ZPGState* gs, float tx, float ty) {
  if (!gs) return;
  const ZPMatrix& m = gs->textLineMatrix;
  // The origin is summed in double, so that many small moves do not pile up float rounding. With a
  // = d = 2, an origin of (100, 700) and a move of (0, -12), f becomes 676.
  double e = gs->textLineOrigin[0] + double(tx) * m.a + double(ty) * m.c;
  double f = gs->textLineOrigin[1] + double(tx) * m.b + double(ty) * m.d;
  gs->textLineOrigin[0] = e;
  gs->textLineOrigin[1] = f;
  gs->textMatrix = gs->textLineMatrix;
  gs->textMatrix.e = static_cast<float>(e);
  gs->textMatrix.f = static_cast<float>(f);
  gs->textLineMatrix = gs->textMatrix;
}

void zpGStateSetTextLineMatrix(ZPGState* gs, const ZPMatrix* m) {
  if (!gs || !m) return;
  gs->textMatrix = *m;
  gs->textLineMatrix = *m;
  // The origin has to be set along with the matrices, or the next zpGStateTextMove would start
  // from the previous line's position.
  gs->textLineOrigin[0] = m->e;
  gs->textLineOrigin[1] = m->f;
}

// ---- The text state of an ExtGState ------------------------------------------------------------

namespace {
std::atomic<ZPGStateFontFn> extGStateFontHook{nullptr};
}  // namespace

// Release here pairs with the acquire load below, so a thread that sees the hook also sees what
// was written before it was installed. NULL removes it.
void zpGStateInstallFontHook(ZPGStateFontFn fn) { extGStateFontHook.store(fn, std::memory_order_release); }

int zpGStateApplyExtGStateFont(ZPPage* page, ZPDict* extGState) {
  ZPGStateFontFn fn = extGStateFontHook.load(std::memory_order_acquire);
  // Without a hook the dictionary is not looked at and the call counts as success.
  return fn ? fn(page, extGState) : 0;
}
