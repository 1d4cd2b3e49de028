// How visuals paint: style attributes of characters, plain colour reads and writes, widths, masks,
// opacity and the page's cache of opacity ExtGState dictionaries, picture scaling and alignment.
// Colour changes and white tests are in content/zpvisual_colour.cpp.
#include "content/zpvisual_style.h"

#include "content/zpopacitygroup.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "content/zpgroup.h"
#include "content/zpgstate.h"
#include "content/zpimage.h"
#include "content/zppagecontent.h"
#include "content/zppath.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "content/zptextvisualhooks.h"
#include "content/zpvisual_transform.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"

namespace {

// Style chains are short (character, paragraph, galley); a longer one is a loop in a damaged file.
constexpr int kMaxStyleDepth = 32;
// Opacities closer than this are the same: 0.5 and 0.5004 match, 0.5 and 0.501 do not, so float
// rounding does not produce extra ExtGState dictionaries.
constexpr float kOpacityTolerance = 5e-4f;

ZPDict* tagDict(ZPVisual* v) {
  if (!v || v->type != ZPVISUAL_TEXT || v->tag.kind != ZPOBJ_DICT) return nullptr;
  return v->tag.payload.dict;
}

ZPDict* parentDict(ZPDict* dict) {
  ZPObj* parent = zpDictProbe(dict, "Parent");
  if (!parent) return nullptr;
  if (parent->kind == ZPOBJ_REF) parent = zpDocGetObj(zpDictGetDoc(dict), parent->payload.ref);
  return parent && parent->kind == ZPOBJ_DICT ? parent->payload.dict : nullptr;
}

// A number entry (integer or real).
bool numberOf(ZPDict* dict, const char* key, float* out) {
  ZPObj* value = dict ? zpDictProbe(dict, key) : nullptr;
  if (!value || (value->kind != ZPOBJ_INT && value->kind != ZPOBJ_REAL)) return false;
  *out = zpObjGetReal(value);
  return true;
}

ZPObj* resolve(ZPDict* owner, ZPObj* value) {
  if (value && value->kind == ZPOBJ_REF) return zpDocGetObj(zpDictGetDoc(owner), value->payload.ref);
  return value;
}

ZPPath* asPath(ZPVisual* v) { return v && v->type == ZPVISUAL_PATH ? reinterpret_cast<ZPPath*>(v) : nullptr; }

}  // namespace

// ---- Style attributes of characters -------------------------------------------------------------

ZPObj* zpTextGetStyleObj(ZPVisual* v, const char* key) {
  ZPDict* dict = tagDict(v);
  if (!dict || !key) return nullptr;
  // The nearest dictionary that has the key wins: an Offset on the character hides the one of its
  // paragraph, and without it the paragraph's is returned. The object may thus belong to a style
  // that other characters use, so it is for reading; writes go through zpTextSetStyleObj.
  for (int depth = 0; dict && depth < kMaxStyleDepth; depth++, dict = parentDict(dict))
    if (ZPObj* value = zpDictProbe(dict, key)) return value;
  return nullptr;
}

int32_t zpTextGetStyleIntDef(ZPVisual* v, const char* key, int32_t def) {
  ZPObj* value = zpTextGetStyleObj(v, key);
  // A missing key is an ordinary answer here, so the lookup must not leave an error behind. A real
  // number is not converted and gives def.
  dvkErrorClear();
  return value && value->kind == ZPOBJ_INT ? static_cast<int32_t>(value->payload.i) : def;
}

int32_t zpTextGetStyleInt(ZPVisual* v, const char* key) { return zpTextGetStyleIntDef(v, key, 0); }

int zpTextSetStyleObj(ZPDoc* doc, ZPVisual* v, const char* key, const ZPObj* value) {
  if (!doc || !v || !key || !value || v->type != ZPVISUAL_TEXT) return 0;
  ZPDict* dict = tagDict(v);
  if (!dict) {
    // The tag of a character inside marked content names that content: it is not overwritten.
    if (v->tag.kind != ZPOBJ_NULL) {
      DVKERR(DVK_ERR_INVALID_ARG, "zpTextSetStyleObj: the character's tag holds no style dictionary");
      return DVK_ERR_INVALID_ARG;
    }
    // A character with no tag gets a new dictionary. It has no Parent, so the write below also
    // goes through deriveCharStyle.
    if (!(dict = zpDictCreate(doc))) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    v->tag.kind = ZPOBJ_DICT;
    v->tag.payload.dict = dict;
  }
  // The value is compared with the one in force, inherited or own, so a character whose paragraph
  // already gives the wanted value gets no entry of its own.
  ZPObj* current = zpTextGetStyleObj(v, key);
  if (current && zpObjEqual(current, value)) return 0;
  // The character's own entries hang from its paragraph style, so a dictionary that is a style
  // itself (no Parent) gets a private one derived from it first.
  if (!parentDict(dict)) {
    const ZPTextVisualHooks* hooks = zpVisualTextHooks();
    ZPDict* derived = hooks && hooks->deriveCharStyle ? hooks->deriveCharStyle(dict) : nullptr;
    if (!derived) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    // From here the character points at its private dictionary; the style it came from keeps its
    // entries, and so do the other characters using it.
    v->tag.payload.dict = dict = derived;
  }
  return zpDictPutKey(dict, key, value);
}

int zpTextSetStyleInt(ZPDoc* doc, ZPVisual* v, const char* key, int32_t n) {
  ZPObj value{};
  zpObjSetInt(n, &value);
  return zpTextSetStyleObj(doc, v, key, &value);
}

int zpTextSetStyleOffset(ZPDoc* doc, ZPVisual* v, float offset) {
  ZPObj value{};
  zpObjSetReal(offset, &value);
  return zpTextSetStyleObj(doc, v, "Offset", &value);
}

float zpTextGetStyleOffset(ZPVisual* v, float def) {
  ZPObj* value = zpTextGetStyleObj(v, "Offset");
  dvkErrorClear();
  if (!value || (value->kind != ZPOBJ_INT && value->kind != ZPOBJ_REAL)) return def;
  return zpObjGetReal(value);
}

// ---- Style values of visuals --------------------------------------------------------------------

namespace {

// The dictionary that holds a picture's or a text box's style values; NULL for other kinds. A box
// gets its attribute dict made only when a value is stored.
ZPDict* styleValueDict(ZPVisual* v, bool make) {
  // make matters for a text box alone; a picture's dictionary is taken as it is. Without the
  // galleyAttribs hook a text box has no style values to read or store.
  if (zpVisualAsImage(v)) return zpImageGetDict(v);
  if (zpVisualIsGroup(v) && zpGroupGetKind(v) == ZPGROUP_TEXT) {
    const ZPTextVisualHooks* hooks = zpVisualTextHooks();
    return hooks && hooks->galleyAttribs ? hooks->galleyAttribs(v, make) : nullptr;
  }
  return nullptr;
}

ZPObj* styleValue(ZPVisual* v, const char* key) {
  if (!v || !key) return nullptr;
  if (v->type == ZPVISUAL_TEXT) return zpTextGetStyleObj(v, key);
  ZPDict* dict = styleValueDict(v, false);
  ZPObj* value = dict ? zpDictProbe(dict, key) : nullptr;
  dvkErrorClear();
  return value;
}

int setStyleValue(ZPPage* page, ZPVisual* v, const char* key, const ZPObj* value) {
  if (!v || !key || !value) return 0;
  // A character needs the page for its document: with no page zpTextSetStyleObj returns 0 and
  // stores nothing.
  if (v->type == ZPVISUAL_TEXT) return zpTextSetStyleObj(page ? page->doc : nullptr, v, key, value);
  if (!zpVisualAsImage(v) && !(zpVisualIsGroup(v) && zpGroupGetKind(v) == ZPGROUP_TEXT))
    return dvkErrorNotInVersion("zpVisualSetStyleObj");
  ZPObj* now = styleValue(v, key);
  if (now && zpObjEqual(now, value)) return 0;
  ZPDict* dict = styleValueDict(v, true);
  if (!dict) {
    if (zpVisualAsImage(v)) {
      DVKERR(DVK_ERR_INVALID_IMAGE, "Invalid image data");
      return DVK_ERR_INVALID_IMAGE;
    }
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  return zpDictPutKey(dict, key, value);
}

}  // namespace

int32_t zpVisualGetStyleIntDef(ZPVisual* v, const char* key, int32_t def) {
  ZPObj* value = styleValue(v, key);
  dvkErrorClear();
  return value && value->kind == ZPOBJ_INT ? static_cast<int32_t>(value->payload.i) : def;
}

int zpVisualSetStyleInt(ZPPage* page, ZPVisual* v, const char* key, int32_t n) {
  ZPObj value{};
  zpObjSetInt(n, &value);
  return setStyleValue(page, v, key, &value);
}

float zpVisualGetStyleRealDef(ZPVisual* v, float def) {
  ZPObj* value = styleValue(v, "Offset");
  dvkErrorClear();
  return value && (value->kind == ZPOBJ_INT || value->kind == ZPOBJ_REAL) ? zpObjGetReal(value) : def;
}

int zpVisualSetStyleReal(ZPPage* page, ZPVisual* v, float x) {
  if (!v) return 0;
  // Infinity and NaN have no form as a PDF number, so they are refused before reaching a
  // dictionary.
  if (!std::isfinite(x)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpVisualSetStyleReal");
    return DVK_ERR_INVALID_ARG;
  }
  ZPObj value{};
  zpObjSetReal(x, &value);
  return setStyleValue(page, v, "Offset", &value);
}

// ---- Plain colour reads and writes --------------------------------------------------------------

void zpVisualGetFillColour(const ZPVisual* v, ZPColour* out) {
  if (!out) return;
  memset(out, 0, sizeof *out);
  if (v && v->type == ZPVISUAL_PATH) return zpPathGetColours(v, out, nullptr, 1);
  if (v && v->type == ZPVISUAL_TEXT) return zpTextGetColours(v, out, nullptr);
  // Kinds without a fill of their own read as grey with mark -1, the mark that usedColours takes
  // as not painted with.
  out->kind = ZP_CS_DEVICE_GRAY;
  out->useMark = -1;
}

void zpVisualGetStrokeColour(const ZPVisual* v, ZPColour* out) {
  if (!out) return;
  memset(out, 0, sizeof *out);
  if (v && v->type == ZPVISUAL_PATH) return zpPathGetColours(v, nullptr, out, 1);
  if (v && v->type == ZPVISUAL_TEXT) return zpTextGetColours(v, nullptr, out);
  out->kind = ZP_CS_DEVICE_GRAY;
  out->useMark = -1;
}

namespace {

// The colours the visual draws with (at most two).
int usedColours(const ZPVisual* v, ZPColour* out) {
  // Gives -1 when the visual's colours cannot be told, which differs from 0, a path or character
  // that uses none. out needs room for two.
  if (!v) return -1;
  if (v->type == ZPVISUAL_IMAGE || v->type == ZPVISUAL_INLINE_IMAGE) {
    const ZPImage* image = zpVisualGetImage(const_cast<ZPVisual*>(v));
    if (!image || !image->details) return -1;
    out[0] = image->details->stencil ? image->fillColour : image->details->colourSpace;
    return 1;
  }
  if (v->type != ZPVISUAL_PATH && v->type != ZPVISUAL_TEXT) return -1;
  int n = 0;
  zpVisualGetFillColour(v, &out[n]);
  // n moves on past a colour that is used, so the stroke overwrites an unused fill. A path that is
  // stroked alone ends with its stroke colour in out[0] and n at 1.
  if (out[n].useMark != -1) n++;
  zpVisualGetStrokeColour(v, &out[n]);
  if (out[n].useMark != -1) n++;
  return n;
}

// The space a colour's values are in: an Indexed space's base (bounded: bases come from the file).
const ZPColour* throughIndexed(const ZPColour* c) {
  // A chain still Indexed after eight steps, or one with no base, gives null, and both family
  // tests below answer false for it.
  for (int depth = 0; c && c->kind == ZP_CS_INDEXED && depth < 8; depth++) c = c->base;
  return c && c->kind != ZP_CS_INDEXED ? c : nullptr;
}

bool isGreyFamily(const ZPColour* colour) {
  const ZPColour* c = throughIndexed(colour);
  if (!c) return false;
  // Patterns and shadings count as grey here and as four-component in isFourFamily; the colours
  // inside them are not looked at. An ICC space is told by its number of components.
  switch (c->kind) {
    case ZP_CS_DEVICE_GRAY: case ZP_CS_CAL_GRAY: case ZP_CS_PATTERN: case ZP_CS_SHADE: return true;
    case ZP_CS_ICC_BASED: return c->count == 1;
    default: return false;
  }
}

bool isFourFamily(const ZPColour* colour) {
  const ZPColour* c = throughIndexed(colour);
  if (!c) return false;
  switch (c->kind) {
    case ZP_CS_DEVICE_CMYK: case ZP_CS_CAL_CMYK: case ZP_CS_PATTERN: case ZP_CS_SHADE: return true;
    case ZP_CS_ICC_BASED: return c->count == 4;
    default: return false;
  }
}

}  // namespace

int zpVisualIsGreyOnly(ZPPage*, const ZPVisual* v) {
  ZPColour colours[2];
  const int n = usedColours(v, colours);
  // Every colour must be grey, while zpVisualIsFourComponent is content with one. A visual whose
  // colours are unknown is not grey, but one that uses no colour at all passes.
  if (n < 0) return 0;
  for (int i = 0; i < n; i++)
    if (!isGreyFamily(&colours[i])) return 0;
  return 1;
}

int zpVisualIsFourComponent(ZPPage*, const ZPVisual* v) {
  ZPColour colours[2];
  const int n = usedColours(v, colours);
  for (int i = 0; i < n; i++)
    if (isFourFamily(&colours[i])) return 1;
  return 0;
}

int zpVisualSetFillColour(ZPPage* page, ZPVisual* v, const ZPColour* colour) {
  if (!v || !colour) return 0;
  if (ZPPath* path = asPath(v)) {
    // The first fill is kept once, so that the original can be told from later recolourings.
    if (!path->priorFill) {
      // The page is needed for the first recolouring of a path, to keep the old fill in its pool;
      // later calls and characters do without. The copy is made before the fill is replaced, so an
      // error leaves the path as it was.
      if (!page) {
        DVKERR(DVK_ERR_MISSING_ARGS, "%s", "zpVisualSetFillColour");
        return DVK_ERR_MISSING_ARGS;
      }
      auto* prior = static_cast<ZPColour*>(dvkChainAlloc(page->visPool, sizeof(ZPColour)));
      if (!prior) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      *prior = path->fillColour;
      path->priorFill = prior;
    }
    path->fillColour = *colour;
  } else if (ZPText* text = zpVisualAsText(v)) {
    text->fillColour = *colour;
  }
  return 0;
}

void zpVisualSetStrokeColour(ZPVisual* v, const ZPColour* colour) {
  if (!v || !colour) return;
  if (ZPPath* path = asPath(v)) path->strokeColour = *colour;
  else if (ZPText* text = zpVisualAsText(v)) text->strokeColour = *colour;
}

// ---- Widths -------------------------------------------------------------------------------------

void zpPathSetHairline(ZPVisual* v, ZPPage* page) {
  ZPPath* path = asPath(v);
  if (!path || !page) return;
  // In PDF, width 0 means the thinnest line the device can draw. The mark is set after
  // zpColourSetRGB, so that whatever that call writes there does not last.
  path->paintType = ZPPAINT_STROKE;
  path->lineWidth = 0;
  path->effectiveWidth = 0;
  zpColourSetRGB(&path->strokeColour, 0, 0, 0);
  path->strokeColour.useMark = -3;
}

int zpVisualSetLineWidth(ZPPage* page, ZPVisual* v, float width, float lineWidth) {
  if (!v) return 0;
  if (ZPText* text = zpVisualAsText(v)) {
    text->lineWidth = width;
  } else if (ZPPath* path = asPath(v)) {
    // Arrow heads are drawn for the line's width: they go and are drawn again for the new one.
    if (int rc = zpArrowLineChanging(page, v)) return rc;
    // The known-width flag is dropped before the quad is recomputed, so that the new width is the
    // one measured. The heads come back after that, on the finished geometry.
    path->effectiveWidth = width;
    path->lineWidth = lineWidth;
    path->header.lineWidthKnown = 0;
    zpPathComputeQuad(v);
    if (int rc = zpArrowLineChanged(page, v)) return rc;
  } else {
    return 0;
  }
  zpFormMarkModified(page, v);
  if (page) zpPageSetEdited(page);
  return 0;
}

float zpVisualGetLineWidth(ZPVisual* v) {
  if (!v) return 0;
  if (v->type == ZPVISUAL_TEXT) return zpTextGetStrokeWidth(v);
  if (v->type == ZPVISUAL_PATH) return zpPathGetLineWidthOf(v);
  return 0;
}

// ---- Masks --------------------------------------------------------------------------------------

ZPObj* zpVisualGetSoftMask(ZPVisual* v) {
  if (!v || zpGetShowOutlines()) return nullptr;
  if (v->type == ZPVISUAL_IMAGE) {
    if (ZPDict* dict = zpImageGetDict(v)) {
      // SMask goes before Mask, as PDF has the soft mask override the other. A null object counts
      // as no entry.
      ZPObj* mask = resolve(dict, zpDictProbe(dict, "SMask"));
      if (!mask || mask->kind == ZPOBJ_NULL) mask = resolve(dict, zpDictProbe(dict, "Mask"));
      dvkErrorClear();
      // An image without a mask of its own may still be masked by the graphics state it is drawn in.
      if (mask && mask->kind != ZPOBJ_NULL) return mask;
    }
  }
  if (!v->extGStateStack || v->extGStateTop < 0 || !v->extGStateStack[v->extGStateTop]) return nullptr;
  for (int32_t i = v->extGStateTop; i >= 0; i--) {
    ZPDict* dict = v->extGStateStack[i];
    ZPObj* mask = dict ? zpDictProbe(dict, "SMask") : nullptr;
    // The innermost dictionary that has an SMask entry decides. None switches masking off and ends
    // the search, even if a dictionary further out names a mask; a dictionary without the entry
    // leaves the question to the next one out.
    if (!mask) continue;
    if (mask->kind == ZPOBJ_NAME && !strcmp(zpNameGetStr(mask->payload.name), "None")) return nullptr;
    ZPObj* resolved = resolve(dict, mask);
    dvkErrorClear();
    return resolved;
  }
  return nullptr;
}

int zpImageHasMask(ZPVisual* v) {
  ZPVisual* image = zpVisualAsImage(v);
  if (!image) return 0;
  ZPImage* record = zpVisualGetImage(image);
  // Colour key masking is what counts here, found in the picture's details or as an array under
  // Mask. A picture masked by SMask alone gives 0.
  if (record && record->details && record->details->colourKeyMask) return 1;
  ZPDict* dict = zpImageGetDict(image);
  ZPObj* mask = dict ? zpDictProbe(dict, "Mask") : nullptr;
  dvkErrorClear();
  return mask && mask->kind == ZPOBJ_ARRAY ? 1 : 0;
}

int zpVisualHasAlphaIsShape(const ZPVisual* v) {
  if (!v || !v->extGStateStack || v->extGStateTop < 0) return 0;
  for (int32_t i = v->extGStateTop; i >= 0; i--) {
    ZPDict* dict = v->extGStateStack[i];
    if (!dict) continue;
    ZPObj* ais = zpDictProbe(dict, "AIS");
    // An AIS entry settles it either way, so a false one beats an Alpha soft mask in the same
    // dictionary. Without AIS an Alpha mask gives 1, and a Luminosity mask sends the search
    // further out.
    if (ais && ais->kind == ZPOBJ_BOOL) return ais->payload.i ? 1 : 0;
    ZPObj* mask = resolve(dict, zpDictProbe(dict, "SMask"));
    dvkErrorClear();
    if (mask && mask->kind == ZPOBJ_DICT) {
      ZPObj* s = zpDictProbe(mask->payload.dict, "S");
      if (s && s->kind == ZPOBJ_NAME && !strcmp(zpNameGetStr(s->payload.name), "Alpha")) return 1;
    }
  }
  return 0;
}

// ---- Opacity ------------------------------------------------------------------------------------

int zpVisualCarriesOpacity(const ZPVisual* v) {
  if (!v) return 0;
  // Shadings and forms take an opacity as one piece; other groups leave it to their children, as
  // zpVisualSetOpacity does. A path that does nothing but clip has no paint to fade.
  if (zpVisualIsGroup(v)) return zpGroupIsShade(v) || zpVisualIsFormGroup(v) ? 1 : 0;
  return zpVisualIsSelectable(v) && !zpVisualIsClipOnlyPath(v) ? 1 : 0;
}

int zpVisualSetOpacity(ZPPage* page, ZPVisual* v, float opacity) {
  if (!v) return 0;
  if (zpVisualIsGroup(v) && !zpGroupIsShade(v) && !zpVisualIsFormGroup(v)) {
    // The value is handed down until something that carries it is met. An error stops the loop at
    // that child, and those before it keep the new opacity.
    for (ZPVisual* c = zpGroupGetFirstChild(v); c; c = c->next)
      if (int rc = zpVisualSetOpacity(page, c, opacity)) return rc;
    return 0;
  }
  if (!zpVisualCarriesOpacity(v)) return 0;
  v->alpha = opacity;
  // This marks the opacity as set by editing. The visual's ExtGState stack is not changed yet;
  // zpVisualApplyOpacity does that for visuals with the mark at 1.
  v->alphaOverride = 1;
  if (!zpVisualIsFormGroup(v)) return 0;
  // A form drawn with an opacity is composited as one piece, not object by object.
  ZPStream* stream = reinterpret_cast<ZPFormGroup*>(v)->stream;
  ZPDict* streamDict = stream ? zpStreamGetDict(stream) : nullptr;
  return streamDict ? zpFormMakeTransparencyGroup(streamDict) : 0;
}

int zpPageSetVisualOpacity(ZPPage* page, ZPVisual* v, float alpha) { return zpVisualSetOpacity(page, v, alpha); }

int zpVisualOpacityDiffers(const ZPVisual* a, const ZPVisual* b) {
  return std::fabs(zpVisualGetOpacity(a) - zpVisualGetOpacity(b)) >= kOpacityTolerance ? 1 : 0;
}

ZPDict* zpPageFindCachedExtGState(ZPPage* page, float opacity, ZPDict* dict) {
  DVKBuffer* cache = page && page->contentPart ? page->contentPart->extGStateCache : nullptr;
  if (!cache) return nullptr;
  auto** cached = reinterpret_cast<ZPDict**>(cache->data);
  int64_t count = dvkBufferGetLength(cache) / static_cast<int64_t>(sizeof(ZPDict*));
  for (int64_t i = 0; i < count; i++) {
    ZPDict* c = cached[i];
    if (!c) continue;
    if (dict) {
      if (zpDictCompare(c, dict) == 0) return c;
      continue;
    }
    float ca = 0;
    // With no dict to compare, a match has exactly two entries, the shape
    // zpPageGetOpacityExtGState gives a dictionary made without a base. One with more entries
    // would bring other settings along with the opacity, so it is passed over even if its ca fits.
    if (zpDictGetCount(c) == 2 && numberOf(c, "ca", &ca) && std::fabs(ca - opacity) < kOpacityTolerance) return c;
  }
  return nullptr;
}

int zpPageCacheExtGState(ZPPage* page, ZPDict* dict) {
  if (!page || !dict) return 0;
  ZPPageContent* part = zpPageContent(page);
  if (!part) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!part->extGStateCache && !(part->extGStateCache = dvkBufferCreateX())) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Just the pointer is stored, so the dictionary has to outlive the cache. The count moves after
  // the store has succeeded, which keeps it in step with the buffer.
  if (int rc = dvkBufferPutPointer(part->extGStateCache, dict)) return rc;
  part->extGStateCount++;
  return 0;
}

int zpPageResetExtGStateCache(ZPPage* page) {
  if (!page) return 0;
  // The old cache is given up first, so when the new buffer cannot be made the page is left with
  // none. zpPageFindCachedExtGState then finds nothing, and zpPageCacheExtGState tries again to
  // make one.
  zpPageFreeExtGStateCache(page);
  ZPPageContent* part = zpPageContent(page);
  if (part) part->extGStateCache = dvkBufferCreateX();
  return part && part->extGStateCache ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
}

void zpPageFreeExtGStateCache(ZPPage* page) {
  ZPPageContent* part = page ? page->contentPart : nullptr;
  if (!part) return;
  dvkBufferFree(part->extGStateCache);
  part->extGStateCache = nullptr;
  part->extGStateCount = 0;
}

ZPDict* zpPageGetOpacityExtGState(ZPPage* page, float opacity, ZPDict* base) {
  if (!page || !page->doc) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", "zpPageGetOpacityExtGState");
    return nullptr;
  }
  ZPDict* candidate = nullptr;
  if (base) {
    // The wanted dictionary is first put together in the page's pool, to be compared with the
    // cache; an indirect object is made in the document on a miss alone. The opacities are written
    // after the copy so that they replace those of base: {BM Multiply, ca 1} at 0.5 becomes {BM
    // Multiply, ca 0.5, CA 0.5}, and the next visual with the same base gets the same object.
    candidate = zpDictCreateInPool(page->doc, page->visPool);
    if (!candidate) return nullptr;
    for (ZPDictEntry* e = zpDictFirstEntry(base); e; e = zpDictNextEntry(e))
      if (zpDictPutKey(candidate, e->key, &e->value)) return nullptr;
    if (zpDictPutReal(candidate, "CA", opacity) || zpDictPutReal(candidate, "ca", opacity)) return nullptr;
  }
  if (ZPDict* hit = zpPageFindCachedExtGState(page, opacity, candidate)) return hit;
  ZPDict* made = zpDictCreateIndirect(page->doc);
  if (!made) return nullptr;
  if (candidate) {
    for (ZPDictEntry* e = zpDictFirstEntry(candidate); e; e = zpDictNextEntry(e))
      if (zpDictPutKey(made, e->key, &e->value)) return nullptr;
  } else if (zpDictPutReal(made, "CA", opacity) || zpDictPutReal(made, "ca", opacity)) {
    return nullptr;
  }
  if (zpPageCacheExtGState(page, made)) return nullptr;
  return made;
}

int zpVisualApplyOpacity(ZPPage* page, ZPVisual* v) {
  if (!page || !v || !zpVisualCarriesOpacity(v)) return 0;
  // What was read is drawn by the visual's own ExtGState stack, fill and stroke opacity apart:
  // only an opacity given by editing needs a dictionary of its own.
  if (v->alphaOverride != 1) return 0;
  float opacity = v->alpha;
  float fill = 1.0f, stroke = 1.0f;
  zpVisualGetStackAlphas(v, &fill, &stroke);
  // If the stack already gives this opacity to both fill and stroke, nothing is pushed, so calling
  // again does not lengthen the stack.
  if (std::fabs(fill - opacity) < kOpacityTolerance && std::fabs(stroke - opacity) < kOpacityTolerance) return 0;
  if (!v->extGStateStack || v->extGStateTop < 0) {
    if (int rc = zpVisualSetDefaultExtGState(page, v)) return rc;
  }
  // The new dictionary repeats the innermost one that gives an opacity (else the innermost one).
  ZPDict* base = nullptr;
  // With {ca 0.3} below {BM Multiply}, the upper one is kept as a fallback, then the lower is
  // taken because it has an opacity. If there are just empty slots, base stays null and the new
  // dictionary holds the two opacities alone.
  for (int32_t i = v->extGStateTop; i >= 0; i--) {
    ZPDict* dict = v->extGStateStack[i];
    if (!dict) continue;
    if (zpDictProbe(dict, "ca") || zpDictProbe(dict, "CA")) {
      base = dict;
      break;
    }
    if (!base) base = dict;
  }
  dvkErrorClear();
  // extGStateTop is stored in 16 bits. The check comes before the dictionary is asked for, so a
  // full stack adds no object to the document.
  if (v->extGStateTop >= INT16_MAX - 1) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "ExtGStack Overflow");
    return DVK_ERR_OUT_OF_RANGE;
  }
  ZPDict* dict = zpPageGetOpacityExtGState(page, opacity, base);
  if (!dict) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int32_t count = v->extGStateTop + 1;
  // The stack grows by copying: a top of 1 means two dictionaries, a new array of three and a new
  // top of 2. The old array is not written to, so anything else that points to it keeps its stack.
  // The visual is switched over once the allocations have succeeded.
  auto* array = static_cast<ZPDict**>(dvkChainAlloc(page->visPool, (count + 1) * sizeof(ZPDict*)));
  if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  memcpy(array, v->extGStateStack, count * sizeof(ZPDict*));
  array[count] = dict;
  v->extGStateStack = array;
  v->extGStateTop = static_cast<int16_t>(count);
  return 0;
}

ZPDict* zpDocCreateOpacityExtGState(ZPPage* page, float opacity, int blendMode) {
  if (!page || !page->doc) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", "zpDocCreateOpacityExtGState");
    return nullptr;
  }
  return zpDocMakeOpacityExtGState(page->doc, opacity, blendMode);
}

// ---- Pictures and groups ------------------------------------------------------------------------

namespace {

int32_t imageInt(ZPVisual* v, const char* key, int32_t def) {
  ZPDict* dict = zpImageGetDict(v);
  ZPObj* value = dict ? zpDictProbe(dict, key) : nullptr;
  dvkErrorClear();
  return value && value->kind == ZPOBJ_INT ? static_cast<int32_t>(value->payload.i) : def;
}

bool isSelectGroup(ZPVisual* v) { return zpVisualIsGroup(v) && zpGroupGetKind(v) == ZPGROUP_SELECT; }

}  // namespace

int32_t zpVisualGetScale(ZPVisual* v) {
  if (zpVisualAsImage(v)) return imageInt(v, "DravikScale", 1);
  return isSelectGroup(v) ? zpGroupGetScale(v) : 1;
}

int32_t zpVisualGetAlignV(ZPVisual* v) {
  // Alignment is kept as an integer holding a letter's character code, so 'M' is 77 in the
  // dictionary. Visuals that are neither pictures nor Select groups get the default.
  if (zpVisualAsImage(v)) return imageInt(v, "DravikAlignV", 'M');
  return isSelectGroup(v) ? zpGroupGetAlignV(v) : 'M';
}

int32_t zpVisualGetAlignH(ZPVisual* v) {
  if (zpVisualAsImage(v)) return imageInt(v, "DravikAlignH", 'C');
  return isSelectGroup(v) ? zpGroupGetAlignH(v) : 'C';
}

int zpTextListSetInvisible(ZPVisual* v) {
  int changed = 0;
  for (; v; v = v->next) {
    if (v->type == ZPVISUAL_TEXT) {
      if ((zpTextGetRenderMode(v) & ZPTEXT_RENDER_MODE_MASK) != ZPTEXT_RENDER_INVISIBLE) changed = 1;
      zpTextSetRenderMode(v, ZPTEXT_RENDER_INVISIBLE);
    } else if (zpVisualIsGroup(v) && !zpGroupIsShade(v)) {
      zpTextListSetInvisible(zpGroupGetFirstChild(v));
    }
  }
  return changed;
}

int zpVisualListFindStrokedLine(ZPVisual* v, ZPPoint* a, ZPPoint* b) {
  for (; v; v = v->next) {
    if (zpVisualIsGroup(v)) {
      uint8_t kind = zpGroupGetKind(v);
      if (kind == ZPGROUP_SHADE || kind == ZPGROUP_FORM_CONTROL || kind == ZPGROUP_ARROWS || kind == ZPGROUP_BORDER)
        continue;
      if (zpVisualListFindStrokedLine(zpGroupGetFirstChild(v), a, b)) return 1;
      continue;
    }
    if (v->type != ZPVISUAL_PATH || !zpVisualIsSelectable(v) || zpVisualIsClipPath(v)) continue;
    // A shape that also paints with its fill colour is no plain line, so the search passes it by.
    if (!zpPathIsStroked(v, 0) || zpPathUsesFillColour(v)) continue;
    ZPPoint p0{}, p1{};
    if (zpPathGetLineEnds(v, &p0, &p1)) {
      if (a) *a = p0;
      if (b) *b = p1;
      return 1;
    }
  }
  return 0;
}

// ---- Paint questions of editing -----------------------------------------------------------------

int zpVisualHasFillColour(const ZPVisual* v) {
  if (!v) return 0;
  if (v->type == ZPVISUAL_PATH) {
    const auto* path = reinterpret_cast<const ZPPath*>(v);
    // A pattern or shading is a fill without one plain colour to show, so it gives 0.
    return zpPathFillsPlain(v) && path->fillColour.kind != ZP_CS_PATTERN && path->fillColour.kind != ZP_CS_SHADE ? 1 : 0;
  }
  if (v->type == ZPVISUAL_TEXT) return zpVisualIsFilled(v);
  return zpVisualIsGroup(v) && zpGroupIsText(v) ? 1 : 0;
}

int zpColourIsSame(const ZPColour* a, const ZPColour* b) {
  if (!a || !b) return a == b;
  if (a->kind != b->kind || a->count != b->count || a->patternMarker != b->patternMarker) return 0;
  int n = std::min<int>(a->count, static_cast<int>(ZP_COLOUR_MAX_COMPONENTS));
  for (int i = 0; i < n; i++)
    if (a->components[i] != b->components[i]) return 0;
  // These must be the same objects, not merely equal ones: two Indexed colours whose bases hold
  // the same values in separate records differ. useMark is left out of the comparison.
  return a->base == b->base && a->spaceName == b->spaceName && a->lookup == b->lookup &&
         a->tintTransform == b->tintTransform && a->patternDict == b->patternDict &&
         a->patternStream == b->patternStream && a->profileStream == b->profileStream &&
         a->colorantName == b->colorantName;
}

namespace {

int32_t channelByte(float value) {
  // Values outside 0 to 1 are pulled in first: -0.2 gives 0, 0.5 gives 128 (127.5 rounded up) and
  // 1.7 gives 255.
  float clamped = value < 0 ? 0 : value > 1 ? 1 : value;
  return static_cast<int32_t>(std::lround(clamped * 255.0f));
}

}  // namespace

void zpColourGetRGBBytes(ZPPage* page, const ZPColour* colour, int32_t* red, int32_t* green, int32_t* blue) {
  float rgb[3] = {0, 0, 0};
  ZPColour device{};
  int paints = 0;
  // A missing colour, or one that cannot be resolved, leaves rgb at zero and so reads as black.
  // The error is cleared afterwards, since the function has no way to report it.
  if (colour && zpColourResolveFor(page, &device, colour, &paints, ZP_CS_DEVICE_RGB) == 0) {
    const float* c = device.components;
    switch (device.kind) {
      case ZP_CS_DEVICE_GRAY:
      case ZP_CS_CAL_GRAY: rgb[0] = rgb[1] = rgb[2] = c[0]; break;
      case ZP_CS_DEVICE_CMYK:
      case ZP_CS_CAL_CMYK:
        // Black is added to each ink and the sum capped at 1: cyan 0.25 with black 0.5 leaves red
        // 0.25, byte 64, while 0.8 with 0.5 leaves 0.
        for (int i = 0; i < 3; i++) rgb[i] = 1 - std::min(1.0f, c[i] + c[3]);
        break;
      default:
        for (int i = 0; i < 3; i++) rgb[i] = c[i];
        break;
    }
  }
  dvkErrorClear();
  if (red) *red = channelByte(rgb[0]);
  if (green) *green = channelByte(rgb[1]);
  if (blue) *blue = channelByte(rgb[2]);
}

int zpColourIsNear(ZPPage* page, const ZPColour* colour, int32_t red, int32_t green, int32_t blue) {
  int32_t r = 0, g = 0, b = 0;
  zpColourGetRGBBytes(page, colour, &r, &g, &b);
  // Each channel is judged by itself and a difference of 12 still counts: against white, (243,
  // 250, 255) is near and (242, 255, 255) is not.
  return std::abs(r - red) <= 12 && std::abs(g - green) <= 12 && std::abs(b - blue) <= 12 ? 1 : 0;
}

namespace {

// The integer a Border group records under key ("Border" 1, "Background" 2); -1 when absent.
int32_t borderEntry(const ZPVisual* group, const char* key) {
  if (!group || zpGroupGetKind(group) != ZPGROUP_BORDER) return -1;
  ZPDict* attributes = reinterpret_cast<const ZPGroup*>(group)->attributes;
  ZPObj* value = attributes ? zpDictProbe(attributes, key) : nullptr;
  return value && value->kind == ZPOBJ_INT ? static_cast<int32_t>(value->payload.i) : -1;
}

}  // namespace

int zpVisualIsBorderFrame(ZPVisual* v) {
  // The frame is the last child of its Border group and the background the first, so a lone path
  // answers to both when the group records Border 1 and Background 2.
  if (!v || v->type != ZPVISUAL_PATH || v->next) return 0;
  return borderEntry(zpVisualGetParent(v), "Border") == 1 ? 1 : 0;
}

int zpVisualIsBorderBackground(ZPVisual* v) {
  if (!v || v->type != ZPVISUAL_PATH) return 0;
  ZPVisual* parent = zpVisualGetParent(v);
  return parent && zpGroupGetFirstChild(parent) == v && borderEntry(parent, "Background") == 2 ? 1 : 0;
}
