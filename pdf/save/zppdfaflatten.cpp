// Transparent content of a page drawn into opaque pictures for a PDF/A part 1 save.
//
// A run of consecutive transparent visuals (siblings in the display list) becomes one picture: the
// page is drawn from its first visual up to the run's last one (links after it cut for the draw),
// over the run's box grown to whole pixels, so that the picture shows the run composited onto what
// lies beneath, as a reader would draw it. What follows the run is drawn over the picture as
// before. A plain group (select, clip) that holds transparent content is entered so that only that
// content goes; any other group (a form, text, a shading) is drawn whole.
#include "pdf/save/zppdfaflatten.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "content/zpgstate.h"
#include "content/zpimage.h"
#include "content/zpcolour.h"
#include "content/zppath.h"
#include "content/zptextvisual.h"
#include "content/zpresdict.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "pdf/save/zppdfaobjects.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "render/render.h"
#include "render/rip.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"

namespace {

using zppdfa::dictOf;
using zppdfa::resolve;
using zppdfa::spaceUsesCmyk;

// Pixels of one picture at most; a larger box is drawn at a lower resolution.
constexpr double kMaxPixels = 16.0 * 1024 * 1024;
// Groups nested deeper than this are drawn whole.
constexpr int kMaxDepth = 64;
// The run's box grows by this much (points) so that anti-aliased edges are inside the picture.
constexpr float kMargin = 1;
// Visuals whose boxes come this close (points) share a picture.
constexpr float kTouch = 2;


bool alphaBelowOne(ZPDoc* doc, ZPDict* gs, const char* key, bool* set) {
  ZPObj* v = resolve(doc, zpDictProbe(gs, key));
  float alpha = 1;
  *set = v && zpObjGetFiniteNumber(v, &alpha);
  return *set && alpha < 1;
}

bool softMaskSet(ZPDoc* doc, ZPDict* gs, bool* set) {
  ZPObj* smask = resolve(doc, zpDictProbe(gs, "SMask"));
  *set = smask != nullptr;
  return smask && !(smask->kind == ZPOBJ_NAME && strcmp(zpNameGetStr(smask->payload.name), "None") == 0);
}

bool blendSet(ZPDoc* doc, ZPDict* gs, bool* set) {
  ZPObj* bm = resolve(doc, zpDictProbe(gs, "BM"));
  *set = bm != nullptr;
  if (!bm) return false;
  const char* name = bm->kind == ZPOBJ_NAME ? zpNameGetStr(bm->payload.name) : nullptr;
  ZPArray* list = zpObjGetArray(bm);
  if (list && list->count > 0 && list->items[0].kind == ZPOBJ_NAME) name = zpNameGetStr(list->items[0].payload.name);
  return !name || (strcmp(name, "Normal") != 0 && strcmp(name, "Compatible") != 0);
}

// An ExtGState that sets any transparency of its own (whether or not a later one overrides it).
bool stateIsTransparent(ZPDoc* doc, ZPDict* gs) {
  if (!gs) return false;
  bool set = false;
  return alphaBelowOne(doc, gs, "CA", &set) || alphaBelowOne(doc, gs, "ca", &set) || softMaskSet(doc, gs, &set) ||
         blendSet(doc, gs, &set);
}

// The transparency a stack of ExtGStates leaves in force for what a visual paints (the stroke's
// opacity CA, the fill's ca): for each entry the innermost state that sets it decides.
bool stackIsTransparent(ZPDoc* doc, ZPDict* const* stack, int16_t top, bool fills, bool strokes) {
  bool decided[4] = {!strokes, !fills, false, false};
  for (int16_t i = top; stack && i >= 0; i--) {
    ZPDict* gs = stack[i];
    if (!gs) continue;
    bool set = false, transparent = false;
    if (!decided[0] && ((transparent = alphaBelowOne(doc, gs, "CA", &set)) || set)) decided[0] = true;
    if (transparent) return true;
    if (!decided[1] && ((transparent = alphaBelowOne(doc, gs, "ca", &set)) || set)) decided[1] = true;
    if (transparent) return true;
    if (!decided[2] && ((transparent = softMaskSet(doc, gs, &set)) || set)) decided[2] = true;
    if (transparent) return true;
    if (!decided[3] && ((transparent = blendSet(doc, gs, &set)) || set)) decided[3] = true;
    if (transparent) return true;
  }
  return false;
}

bool isImage(const ZPVisual* v) { return v->type == ZPVISUAL_IMAGE || v->type == ZPVISUAL_INLINE_IMAGE; }

// The visual itself is drawn with transparency (its children not counted).
bool ownTransparency(ZPDoc* doc, ZPVisual* v) {
  if (v->removed) return false;
  if ((v->alphaOverride == 1 && v->alpha < 1) || v->blendMode != ZP_BLEND_NORMAL) return true;
  // A path paints its fill, its stroke or both; everything else counts as both.
  bool fills = true, strokes = true;
  if (v->type == ZPVISUAL_PATH) {
    fills = zpVisualIsFilled(v) != 0;
    strokes = zpVisualIsStroked(v) != 0;
    if (!fills && !strokes) fills = strokes = true;
  }
  if (stackIsTransparent(doc, v->extGStateStack, v->extGStateTop, fills, strokes)) return true;
  if (v->type == ZPVISUAL_IMAGE) {
    if (zpImageGetSMask(v)) return true;
    ZPDict* dict = zpImageGetDict(v);
    ZPObj* inData = dict ? resolve(doc, zpDictProbe(dict, "SMaskInData")) : nullptr;
    if (inData && zpObjGetInt(inData) != 0) return true;
  }
  return false;
}


// A shading dictionary (or a shading pattern's) whose colours are device CMYK.
bool shadingUsesCmyk(ZPDoc* doc, ZPDict* dict) {
  if (!dict) return false;
  if (ZPDict* inner = dictOf(resolve(doc, zpDictProbe(dict, "Shading")))) dict = inner;
  return spaceUsesCmyk(doc, zpDictProbe(dict, "ColorSpace"));
}

// A path or a character that paints a shading in device CMYK: the output intent is sRGB, and a
// picture of it is RGB.
bool paintsCmykShading(ZPDoc* doc, ZPVisual* v) {
  ZPColour* colours[2] = {nullptr, nullptr};
  if (v->type == ZPVISUAL_PATH) {
    colours[0] = &reinterpret_cast<ZPPath*>(v)->fillColour;
    colours[1] = &reinterpret_cast<ZPPath*>(v)->strokeColour;
  } else if (ZPText* text = zpVisualAsText(v)) {
    colours[0] = &text->fillColour;
    colours[1] = &text->strokeColour;
  }
  for (ZPColour* c : colours)
    if (c && c->useMark != -1 && (c->kind == ZP_CS_SHADE || c->kind == ZP_CS_PATTERN) && shadingUsesCmyk(doc, c->patternDict))
      return true;
  return false;
}

// An inline image in device CMYK (its space named in the image, abbreviated or not, or through the
// page's colour-space resources): it is no object whose data the conversion can write again.
bool inlineCmyk(ZPDoc* doc, ZPPage* page, ZPVisual* v) {
  if (v->type != ZPVISUAL_INLINE_IMAGE) return false;
  ZPStream* held = reinterpret_cast<ZPImageVisual*>(v)->inlineStream;
  ZPDict* dict = held ? held->dict : nullptr;
  ZPObj* space = dict ? zpDictProbe(dict, "CS") : nullptr;
  if (dict && !space) space = zpDictProbe(dict, "ColorSpace");
  space = resolve(doc, space);
  if (space && space->kind == ZPOBJ_NAME) {
    const char* name = zpNameGetStr(space->payload.name);
    if (strcmp(name, "CMYK") == 0 || strcmp(name, "DeviceCMYK") == 0) return true;
    ZPDict* resources = zpPageGetResources(page);
    ZPDict* spaces = resources ? dictOf(resolve(doc, zpDictProbe(resources, "ColorSpace"))) : nullptr;
    ZPObj* named = spaces ? zpDictProbe(spaces, name) : nullptr;
    return named && spaceUsesCmyk(doc, named);
  }
  return space && spaceUsesCmyk(doc, space);
}

// What a picture must take the place of: transparency (part 1 only), CMYK shadings and inline
// images in CMYK.
struct Need {
  ZPDoc* doc;
  ZPPage* page;
  bool transparency;
  bool own(ZPVisual* v) const {
    if (v->removed) return false;
    return (transparency && ownTransparency(doc, v)) || paintsCmykShading(doc, v) || inlineCmyk(doc, page, v);
  }
  // A path that only clips paints nothing: the transparency in force when it was set shows in
  // what it clips, and it stays (its group keeps clipping what follows).
  bool draws(ZPVisual* v, int depth) const {
    if (v->removed) return false;
    if (v->type == ZPVISUAL_PATH && (zpVisualIsClipOnlyPath(v) || zpVisualIsUnpaintedPath(v))) return false;
    if (v->type != ZPVISUAL_PATH && v->type != ZPVISUAL_TEXT && !isImage(v) && !zpVisualIsGroup(v)) return false;
    if (own(v)) return true;
    if (!zpVisualIsGroup(v) || depth > kMaxDepth) return false;
    for (ZPVisual* c = zpGroupGetFirstChild(v); c; c = c->next)
      if (draws(c, depth + 1)) return true;
    return false;
  }
};

// Groups whose children may be replaced one run at a time.
bool enterable(ZPVisual* g) {
  if (!zpVisualIsGroup(g) || g->type != ZPVISUAL_GROUP) return false;
  const uint8_t kind = zpGroupGetKind(g);
  return kind == ZPGROUP_SELECT || kind == ZPGROUP_CLIP;
}

ZPRect normalised(const ZPRect& r) {
  return ZPRect{std::max(r.top, r.bottom), std::min(r.left, r.right), std::min(r.top, r.bottom),
                std::max(r.left, r.right)};
}

bool finite(const ZPRect& r) {
  return std::isfinite(r.top) && std::isfinite(r.left) && std::isfinite(r.bottom) && std::isfinite(r.right);
}

ZPRect grown(const ZPRect& r, float by) { return ZPRect{r.top + by, r.left - by, r.bottom - by, r.right + by}; }

ZPRect united(const ZPRect& a, const ZPRect& b) {
  return ZPRect{std::max(a.top, b.top), std::min(a.left, b.left), std::min(a.bottom, b.bottom),
                std::max(a.right, b.right)};
}

struct Flatten {
  ZPPage* page;
  ZPDoc* doc;
  Need need;
  float dpi;
  ZPRect crop;
  int32_t pictures = 0;
  std::map<ZPDict*, ZPDict*> cleaned;                   // a transparent state: its opaque copy
  std::map<ZPDict**, ZPDict**> stacks;                  // a visual's stack: the one of copies
};

struct Rows {
  std::vector<uint8_t>* rgb;
  int32_t width;
  int32_t height;
  int32_t rows = 0;
};

int takeRows(void* user, const uint8_t* data, int32_t count, int32_t rowBytes) {
  auto* r = static_cast<Rows*>(user);
  const size_t bytes = static_cast<size_t>(r->width) * 3;
  if (rowBytes < static_cast<int32_t>(bytes) || count > r->height - r->rows) {
    DVKERR(DVK_ERR_INTERNAL, "the run handed over %d rows of %d bytes", count, rowBytes);
    return DVK_ERR_INTERNAL;
  }
  for (int32_t y = 0; y < count; y++, r->rows++)
    memcpy(r->rgb->data() + static_cast<size_t>(r->rows) * bytes, data + static_cast<size_t>(y) * rowBytes, bytes);
  return 0;
}

// The page drawn as shown (area in the space of its rotation, width by height pixels) from its
// first visual to last: what follows last and its groups is cut off for the draw and linked again
// after it. RGB rows top down; annotations are not drawn (they stay annotations).
int drawUpTo(Flatten& f, ZPVisual* last, const std::vector<ZPVisual*>& groups, ZPRect area, int32_t width,
             int32_t height, std::vector<uint8_t>* rgb) {
  rgb->assign(static_cast<size_t>(width) * height * 3, 255);
  Rows rows{rgb, width, height};
  Rip run{};
  run.doc = f.doc;
  run.page = f.page;
  run.area = &area;
  run.width = static_cast<float>(width);
  run.height = static_cast<float>(height);
  run.resolution = static_cast<uint32_t>(std::lround(f.dpi));
  run.outputFormat = RIP_FORMAT_RAW;
  run.colourDevice = RIP_DEVICE_RGB;
  run.outputMode = 1;
  run.glyphSizeLimit = 60;
  run.noAnnotations = 1;
  run.forceBands = 1;
  run.bandBudget = static_cast<int32_t>(std::min<int64_t>(16 << 10, static_cast<int64_t>(rgb->size()) / 1024 + 1));
  run.bandSink = takeRows;
  run.bandSinkUser = &rows;
  std::vector<std::pair<ZPVisual*, ZPVisual*>> cut;
  cut.emplace_back(last, last->next);
  for (ZPVisual* g : groups) cut.emplace_back(g, g->next);
  for (auto& [v, next] : cut) v->next = nullptr;
  int rc = ripRenderFile(&run);
  for (auto& [v, next] : cut) v->next = next;
  // The decoded samples of the images drawn served this picture only.
  if (ZPVisual* first = zpPageGetFirstVisual(f.page)) zpVisualListFreePixels(f.doc, first);
  // A picture drawn only in part would not show what the page shows.
  if (!rc && run.warning) rc = run.warning;
  if (!rc && rows.rows != height) {
    DVKERR(DVK_ERR_INTERNAL, "the run handed over %d of %d rows", rows.rows, height);
    rc = DVK_ERR_INTERNAL;
  }
  return rc;
}

// The run first..last (siblings) drawn into one picture that takes its place; *picture is the new
// image visual (null when the run shows nothing inside the crop box and is only removed).
int replaceRun(Flatten& f, ZPVisual* first, ZPVisual* last, const std::vector<ZPVisual*>& groups, ZPVisual** picture) {
  *picture = nullptr;
  ZPRect box{};
  bool any = false;
  for (ZPVisual* v = first;; v = v->next) {
    // A line along an axis has a box of no height or width: the margin gives it one.
    const ZPRect b = normalised(v->bbox);
    if (finite(b)) {
      box = any ? united(box, b) : b;
      any = true;
    }
    if (v == last) break;
  }
  // A run without bounds is not guessed at: it stays, and is counted as left.
  if (!any) return 0;
  // Grown a little, and never past the crop box (nothing outside it shows).
  box = ZPRect{std::min(box.top + kMargin, f.crop.top), std::max(box.left - kMargin, f.crop.left),
               std::max(box.bottom - kMargin, f.crop.bottom), std::min(box.right + kMargin, f.crop.right)};
  std::vector<ZPVisual*> run;
  for (ZPVisual* v = first;; v = v->next) {
    run.push_back(v);
    if (v == last) break;
  }
  if (box.top <= box.bottom || box.right <= box.left) {
    for (ZPVisual* v : run) zpPageUnlinkVisual(f.page, v);
    zpPageSetEdited(f.page);
    return 0;
  }
  // Drawn as the page is shown: the picture is turned back into the page's space when placed.
  ZPMatrix turn;
  zpPageGetRotationMatrix(f.page, &turn);
  const ZPRect shown = normalised(ripShownBox(box, turn));
  double scale = f.dpi / 72.0;
  const double points = static_cast<double>(shown.top - shown.bottom) * (shown.right - shown.left);
  if (points * scale * scale > kMaxPixels) scale = std::sqrt(kMaxPixels / points);
  // Whole pixels: the picture's corners fall on them, so it is placed exactly where it was drawn.
  const double top = std::ceil(shown.top * scale), left = std::floor(shown.left * scale);
  const double bottom = std::floor(shown.bottom * scale), right = std::ceil(shown.right * scale);
  const ZPRect area{static_cast<float>(top / scale), static_cast<float>(left / scale),
                    static_cast<float>(bottom / scale), static_cast<float>(right / scale)};
  const int32_t width = static_cast<int32_t>(right - left);
  const int32_t height = static_cast<int32_t>(top - bottom);
  if (width <= 0 || height <= 0) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "PDF/A: transparent content has no size to be drawn at");
    return DVK_ERR_OUT_OF_RANGE;
  }
  std::vector<uint8_t> rgb;
  if (int rc = drawUpTo(f, last, groups, area, width, height, &rgb)) return rc;

  uint32_t ref = 0;
  ZPStream* stream = zpStreamCreateDeflated(f.doc, rgb.data(), rgb.size(), &ref);
  if (!stream) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPDict* dict = stream->dict;
  int rc = zpDictPutName(dict, "Type", "XObject");
  if (!rc) rc = zpDictPutName(dict, "Subtype", "Image");
  if (!rc) rc = zpDictPutInt(dict, "Width", width);
  if (!rc) rc = zpDictPutInt(dict, "Height", height);
  if (!rc) rc = zpDictPutInt(dict, "BitsPerComponent", 8);
  if (!rc) rc = zpDictPutName(dict, "ColorSpace", "DeviceRGB");
  if (rc) return rc;
  ZPVisual* image = zpImageCreateVisual(f.page, stream);
  if (!image) return dvkErrorCodeOr(DVK_ERR_INVALID_IMAGE);
  auto* iv = reinterpret_cast<ZPImageVisual*>(image);
  const ZPMatrix inShown{area.right - area.left, 0, 0, area.top - area.bottom, area.left, area.bottom};
  ZPMatrix back, place;
  if (calcInverseMatrix(&back, &turn) != 0) zpMatrixSetIdentity(&back);
  zpMatrixConcat(&place, &inShown, &back);
  iv->image.matrix = place;
  iv->placedMatrix = place;
  zpImageComputeQuad(image);
  // Opaque, on no layer: the picture shows what the page showed there.
  image->extGStateStack = nullptr;
  image->extGStateTop = -1;
  image->alpha = 1;
  image->blendMode = ZP_BLEND_NORMAL;
  image->ocMembership = nullptr;
  zpPageInsertVisualAfter(f.page, last, image);
  for (ZPVisual* v : run) zpPageUnlinkVisual(f.page, v);
  zpPageSetEdited(f.page);
  f.pictures++;
  *picture = image;
  return 0;
}

// A path that fills with transparency and strokes opaquely becomes its fill followed by its
// stroke, so that the stroke stays a line (a picture of a thin line is not as sharp as the line).
int splitOpaqueStroke(Flatten& f, ZPVisual* v) {
  if (v->type != ZPVISUAL_PATH || (v->alphaOverride == 1 && v->alpha < 1) || v->blendMode != ZP_BLEND_NORMAL) return 0;
  auto* path = reinterpret_cast<ZPPath*>(v);
  if (path->paintType != ZPPAINT_FILL_STROKE && path->paintType != ZPPAINT_FILL_STROKE_EO) return 0;
  ZPDict* const* stack = v->extGStateStack;
  if (!stackIsTransparent(f.doc, stack, v->extGStateTop, true, false) ||
      stackIsTransparent(f.doc, stack, v->extGStateTop, false, true))
    return 0;
  ZPVisual* stroke = zpVisualCopy(f.page, f.page->visPool, v, 1, 0);
  if (!stroke) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  reinterpret_cast<ZPPath*>(stroke)->paintType = ZPPAINT_STROKE;
  path->paintType = path->paintType == ZPPAINT_FILL_STROKE ? ZPPAINT_FILL : ZPPAINT_FILL_EO;
  zpPageInsertVisualAfter(f.page, v, stroke);
  return 0;
}

int flattenList(Flatten& f, ZPVisual* first, std::vector<ZPVisual*>& groups, int depth) {
  for (ZPVisual* v = first; v;) {
    if (int rc = splitOpaqueStroke(f, v)) return rc;
    if (!f.need.draws(v, 0)) {
      v = v->next;
      continue;
    }
    if (enterable(v) && !f.need.own(v) && depth < kMaxDepth) {
      groups.insert(groups.begin(), v);
      int rc = flattenList(f, zpGroupGetFirstChild(v), groups, depth + 1);
      groups.erase(groups.begin());
      if (rc) return rc;
      v = v->next;
      continue;
    }
    // One picture for neighbours that touch (the characters of a word): a picture of what lies
    // apart would draw the page between them as a picture too.
    ZPVisual* last = v;
    ZPRect reach = grown(normalised(v->bbox), kTouch);
    while (last->next && f.need.draws(last->next, 0) && !(enterable(last->next) && !f.need.own(last->next))) {
      const ZPRect b = normalised(last->next->bbox);
      if (!finite(b) || b.left > reach.right || b.right < reach.left || b.bottom > reach.top || b.top < reach.bottom)
        break;
      last = last->next;
      reach = united(reach, grown(b, kTouch));
    }
    ZPVisual* picture = nullptr;
    ZPVisual* after = last->next;
    if (int rc = replaceRun(f, v, last, groups, &picture)) return rc;
    v = picture ? picture->next : after;
  }
  return 0;
}

// A copy of the state without its transparency, for the visuals it is still in force for: what
// they draw is opaque (a later state sets what this one set, or they paint nothing), so the copy
// draws them as the state did, and the file holds no transparency for them.
ZPDict* cleanedState(Flatten& f, ZPDict* gs) {
  auto found = f.cleaned.find(gs);
  if (found != f.cleaned.end()) return found->second;
  ZPDict* copy = zpDictCreate(f.doc);
  if (!copy) return nullptr;
  for (ZPDictEntry* e = zpDictFirstEntry(gs); e; e = zpDictNextEntry(e)) {
    bool set = false, drop = false;
    if (strcmp(e->key, "CA") == 0 || strcmp(e->key, "ca") == 0) drop = alphaBelowOne(f.doc, gs, e->key, &set);
    else if (strcmp(e->key, "SMask") == 0) drop = softMaskSet(f.doc, gs, &set);
    else if (strcmp(e->key, "BM") == 0) drop = blendSet(f.doc, gs, &set);
    if (!drop && zpDictPut(copy, zpNameIntern(e->key), &e->value) != 0) return nullptr;
  }
  f.cleaned[gs] = copy;
  return copy;
}

// The visuals the page writer writes (a form's content is its own) take stacks of opaque copies.
int cleanStacks(Flatten& f, ZPVisual* first, int depth) {
  for (ZPVisual* v = first; v; v = v->next) {
    ZPDict** stack = v->extGStateStack;
    const int16_t top = v->extGStateTop;
    bool transparent = false;
    for (int16_t i = 0; stack && i <= top; i++) transparent = transparent || stateIsTransparent(f.doc, stack[i]);
    if (transparent) {
      ZPDict**& copy = f.stacks[stack];
      if (!copy) {
        copy = static_cast<ZPDict**>(dvkChainAlloc(f.page->visPool, sizeof(ZPDict*) * static_cast<size_t>(top + 1)));
        if (!copy) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        for (int16_t i = 0; i <= top; i++) {
          const bool transparentState = stateIsTransparent(f.doc, stack[i]);
          copy[i] = transparentState ? cleanedState(f, stack[i]) : stack[i];
          if (transparentState && !copy[i]) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        }
      }
      v->extGStateStack = copy;
    }
    if (zpVisualIsGroup(v) && !zpVisualIsFormGroup(v) && depth < kMaxDepth)
      if (int rc = cleanStacks(f, zpGroupGetFirstChild(v), depth + 1)) return rc;
  }
  return 0;
}

void countLeft(const Need& need, ZPVisual* first, int32_t* transparent, int32_t* shadings) {
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
    if (v->removed || zpVisualIsGroup(v)) continue;
    // Here a clipping path counts too: its transparency would be written with it.
    if (need.transparency && ownTransparency(need.doc, v)) ++*transparent;
    if (paintsCmykShading(need.doc, v) || inlineCmyk(need.doc, need.page, v)) ++*shadings;
  }
}

// The streams the page's visuals still draw (images and forms, at any depth).
void collectDrawn(ZPVisual* first, std::set<const ZPStream*>* drawn) {
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
    if (v->type == ZPVISUAL_IMAGE) {
      drawn->insert(reinterpret_cast<ZPImageVisual*>(v)->xobjectStream);
    } else if (zpVisualIsFormGroup(v)) {
      drawn->insert(reinterpret_cast<ZPFormGroup*>(v)->stream);
    }
  }
}

bool resourcesTransparent(Flatten& f) {
  ZPDict* resources = zpPageGetResources(f.page);
  ZPDict* states = resources ? dictOf(resolve(f.doc, zpDictProbe(resources, "ExtGState"))) : nullptr;
  for (ZPDictEntry* e = states ? zpDictFirstEntry(states) : nullptr; e; e = zpDictNextEntry(e))
    if (stateIsTransparent(f.doc, dictOf(resolve(f.doc, &e->value)))) return true;
  return false;
}

// The page's resources keep no transparent ExtGState (an opaque copy takes its name) and no image with a soft mask or form that
// no visual draws any more (the page writer names again what a visual it writes needs).
int tidyResources(Flatten& f) {
  if (int rc = zpPageMakeResourcesPrivate(f.page)) return rc;
  ZPDict* resources = zpPageGetResources(f.page);
  if (!resources) return 0;
  ZPDict* states = f.need.transparency ? dictOf(resolve(f.doc, zpDictProbe(resources, "ExtGState"))) : nullptr;
  if (states) {
    // A new dictionary: the old one may be shared with other pages.
    ZPDict* kept = zpDictCreate(f.doc);
    if (!kept) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    for (ZPDictEntry* e = zpDictFirstEntry(states); e; e = zpDictNextEntry(e)) {
      ZPDict* gs = dictOf(resolve(f.doc, &e->value));
      ZPDict* opaque = gs && stateIsTransparent(f.doc, gs) ? cleanedState(f, gs) : nullptr;
      ZPObj value;
      if (opaque) zpObjSetDict(opaque, &value);
      if (int rc = zpDictPut(kept, zpNameIntern(e->key), opaque ? &value : &e->value)) return rc;
    }
    if (int rc = zpDictPutDict(resources, "ExtGState", kept)) return rc;
  }
  // Shadings in device CMYK are pictures now (the page writer names again what a visual needs).
  for (const char* kind : {"Shading", "Pattern"}) {
    ZPDict* group = f.pictures > 0 ? dictOf(resolve(f.doc, zpDictProbe(resources, kind))) : nullptr;
    if (!group) continue;
    ZPDict* kept = zpDictCreate(f.doc);
    if (!kept) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    for (ZPDictEntry* e = zpDictFirstEntry(group); e; e = zpDictNextEntry(e))
      if (!shadingUsesCmyk(f.doc, dictOf(resolve(f.doc, &e->value))))
        if (int rc = zpDictPut(kept, zpNameIntern(e->key), &e->value)) return rc;
    if (int rc = zpDictPutDict(resources, kind, kept)) return rc;
  }
  // Only content written again (pictures in it) draws from the display list alone.
  ZPDict* objects = f.pictures > 0 ? dictOf(resolve(f.doc, zpDictProbe(resources, "XObject"))) : nullptr;
  if (objects) {
    int status = 0;
    std::set<const ZPStream*> drawn;
    collectDrawn(zpPageGetVisList(f.page, &status), &drawn);
    ZPDict* kept = zpDictCreate(f.doc);
    if (!kept) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    for (ZPDictEntry* e = zpDictFirstEntry(objects); e; e = zpDictNextEntry(e)) {
      ZPObj* value = resolve(f.doc, &e->value);
      ZPStream* stream = value && value->kind == ZPOBJ_STREAM ? value->payload.stream : nullptr;
      bool drop = false;
      if (stream && stream->dict && !drawn.count(stream)) {
        ZPObj* subtype = resolve(f.doc, zpDictProbe(stream->dict, "Subtype"));
        const char* name = subtype && subtype->kind == ZPOBJ_NAME ? zpNameGetStr(subtype->payload.name) : "";
        drop = strcmp(name, "Form") == 0 || (strcmp(name, "Image") == 0 && zpDictProbe(stream->dict, "SMask"));
      }
      if (!drop)
        if (int rc = zpDictPut(kept, zpNameIntern(e->key), &e->value)) return rc;
    }
    if (int rc = zpDictPutDict(resources, "XObject", kept)) return rc;
  }
  dvkErrorClear();
  return 0;
}

}  // namespace

int zpPDFAFlattenPage(ZPPage* page, float dpi, bool transparency, ZPPdfaFlattenCounts* counts) {
  ZPPdfaFlattenCounts none{};
  if (!counts) counts = &none;
  *counts = ZPPdfaFlattenCounts{};
  if (!page || !(dpi > 0)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPDFAFlattenPage");
    return DVK_ERR_INVALID_ARG;
  }
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  // Content that cannot be read is the conversion's to refuse; nothing is drawn from it.
  if (status) {
    dvkErrorClear();
    return 0;
  }
  Flatten f{page, zpPageGetDoc(page), {zpPageGetDoc(page), page, transparency}, dpi, {}, 0, {}, {}};
  ZPRect crop{};
  if (!zpPageGetCropBox(page, &crop)) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  f.crop = normalised(crop);
  std::vector<ZPVisual*> groups;
  int rc = first ? flattenList(f, first, groups, 0) : 0;
  if (!rc && transparency) rc = cleanStacks(f, zpPageGetVisList(page, &status), 0);
  if (!rc && (f.pictures > 0 || !f.cleaned.empty() || (transparency && resourcesTransparent(f)))) rc = tidyResources(f);
  counts->pictures = f.pictures;
  if (!rc) countLeft(f.need, zpPageGetVisList(page, &status), &counts->transparentLeft, &counts->shadingsLeft);
  return rc;
}
