// Pattern colours on the page: pattern matrices, stroked lines painted with a shading made into
// rectangles, the image inside a tiling pattern, the count of pattern-painted visuals, and the
// approximation of one shading-painted visual.
#include "content/zppagecontent.h"
#include "content/zppattern.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "content/zpgroup.h"
#include "content/zpgstate.h"
#include "content/zpimage.h"
#include "content/zppath.h"
#include "content/zppath_geom.h"
#include "content/zpvisual_style.h"
#include "content/zpshading.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "document/zpdocundo.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"

namespace {

int fail(int code, const char* message) {
  DVKERR(code, "%s", message);
  return code;
}

ZPPath* asPath(ZPVisual* v) { return v && v->type == ZPVISUAL_PATH ? reinterpret_cast<ZPPath*>(v) : nullptr; }

ZPDict* patternDictOf(const ZPColour& c) {
  if (c.patternDict) return c.patternDict;
  return c.patternStream ? zpStreamGetDict(c.patternStream) : nullptr;
}

}  // namespace

// ---- Pattern matrices ---------------------------------------------------------------------------

namespace {

// Bounds for the walks over outside data: the document's objects, a page's display list.
constexpr int64_t kMaxWalkSteps = int64_t(1) << 24;
constexpr int kMaxValueDepth = 64;
constexpr int64_t kMaxPatternBytes = int64_t(256) << 20;

// PatternType 1 or 2 of a pattern dictionary; 0 when it has none that is a number.
int patternTypeOf(ZPDict* dict) {
  ZPObj* type = dict ? zpDictProbe(dict, "PatternType") : nullptr;
  if (!type || (type->kind != ZPOBJ_INT && type->kind != ZPOBJ_REAL)) return 0;
  return static_cast<int>(zpObjGetReal(type));
}

// Writes old x matrix under Matrix as a new array of six reals: an array that a copied dictionary
// still shares with its original is never written into.
int concatMatrixEntry(ZPDict* dict, const ZPMatrix* matrix) {
  ZPMatrix old;
  zpMatrixSetIdentity(&old);
  if (zpDictProbe(dict, "Matrix") && zpDictGetMatrix(dict, "Matrix", &old))
    return fail(DVK_ERR_NO_SUCH_OBJECT, zpGStrTr("an error occurred parsing the pattern matrix"));
  ZPMatrix product;
  zpMatrixConcat(&product, &old, matrix);
  const float values[6] = {product.a, product.b, product.c, product.d, product.e, product.f};
  for (float v : values)
    if (!std::isfinite(v)) return fail(DVK_ERR_INVALID_ARG, "zpPatternTransformMatrix");
  ZPArray* array = zpArrayCreate(zpDictGetDoc(dict), 6);
  if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (int i = 0; i < 6; i++) {
    ZPObj item{};
    zpObjSetReal(values[i], &item);
    if (int rc = zpArraySet(array, i, &item)) return rc;
  }
  return zpDictPutArray(dict, "Matrix", array);
}

// A value's identity for counting who holds it: the object for indirect ones, else the record.
const void* identityOf(const ZPObj* value, uint32_t* id) {
  *id = 0;
  switch (value->kind) {
    case ZPOBJ_REF: *id = value->payload.ref; return nullptr;
    case ZPOBJ_DICT: *id = zpDictGetID(value->payload.dict); return value->payload.dict;
    case ZPOBJ_ARRAY: *id = value->payload.array ? value->payload.array->id : 0; return value->payload.array;
    case ZPOBJ_STREAM: {
      ZPDict* dict = zpStreamGetDict(value->payload.stream);
      *id = zpDictGetID(dict);
      return dict;
    }
    default: return nullptr;
  }
}

// How often each object and each direct dictionary or array is held by another value of the
// document. False when the walk had to stop early: then nothing may be taken as unshared.
struct Holders {
  std::unordered_map<uint32_t, int> objects;
  std::unordered_map<const void*, int> direct;
  int of(const void* record, uint32_t id) const {
    if (id) {
      auto it = objects.find(id);
      return it == objects.end() ? 0 : it->second;
    }
    auto it = direct.find(record);
    return it == direct.end() ? 0 : it->second;
  }
};

bool countHolders(ZPDoc* doc, Holders* out) {
  std::unordered_set<const void*> entered;
  int64_t steps = 0;
  struct Item {
    ZPObj* value;
    int depth;
  };
  std::vector<Item> stack;
  const int32_t count = zpXRefGetCount(doc);
  for (int32_t i = 0; i < count; i++) {
    ZPObj* top = zpDocGetObj(doc, zpXRefGetRef(doc, i));
    dvkErrorClear();
    if (!top) continue;
    stack.push_back({top, 0});
    bool isTop = true;
    while (!stack.empty()) {
      if (++steps > kMaxWalkSteps) return false;
      Item item = stack.back();
      stack.pop_back();
      uint32_t id = 0;
      const void* record = identityOf(item.value, &id);
      if (!isTop) {
        if (id) out->objects[id]++;
        else if (record) out->direct[record]++;
        // An object is walked as a top-level value of its own.
        if (id) continue;
      }
      isTop = false;
      if (!record || !entered.insert(record).second) continue;
      if (item.depth >= kMaxValueDepth) return false;
      ZPDict* dict = item.value->kind == ZPOBJ_DICT     ? item.value->payload.dict
                     : item.value->kind == ZPOBJ_STREAM ? zpStreamGetDict(item.value->payload.stream)
                                                        : nullptr;
      if (dict) {
        for (ZPDictEntry* e = zpDictFirstEntry(dict); e; e = zpDictNextEntry(e))
          stack.push_back({zpDictEntryGetObj(e), item.depth + 1});
      } else if (item.value->kind == ZPOBJ_ARRAY && item.value->payload.array) {
        ZPArray* array = item.value->payload.array;
        for (int32_t k = 0; k < zpArrayGetCount(array); k++) stack.push_back({&array->items[k], item.depth + 1});
      }
    }
  }
  return true;
}

bool samePattern(const ZPColour& c, ZPDict* dict) {
  if (c.kind != ZP_CS_PATTERN) return false;
  ZPDict* other = patternDictOf(c);
  if (!other) return false;
  return other == dict || (zpDictGetID(dict) && zpDictGetID(other) == zpDictGetID(dict));
}

// Whether another visual of v's display list paints with the pattern (fill or stroke).
bool usedByAnotherVisual(ZPVisual* v, ZPDict* dict) {
  ZPVisual* top = v;
  int64_t steps = 0;
  for (ZPVisual* p = zpVisualGetParent(top); p; p = zpVisualGetParent(p)) {
    top = p;
    if (++steps > ZP_GROUP_STACK_SIZE) return true;
  }
  ZPVisual* first = top;
  for (ZPVisual* p = zpVisualGetPrev(first); p && p->type != 0; p = zpVisualGetPrev(p)) {
    first = p;
    if (++steps > kMaxWalkSteps) return true;
  }
  for (ZPVisual* x = first; x; x = zpVisualWalkNext(x)) {
    if (++steps > kMaxWalkSteps) return true;
    if (x == v) continue;
    ZPColour fill{}, stroke{};
    zpVisualGetFillColour(x, &fill);
    zpVisualGetStrokeColour(x, &stroke);
    if (samePattern(fill, dict) || samePattern(stroke, dict)) return true;
    if (ZPPath* p = asPath(x); p && p->priorFill && samePattern(*p->priorFill, dict)) return true;
  }
  return false;
}

// The Pattern category of the resources and the value stored under the name there.
ZPDict* patternCategory(ZPDict* resources, ZPObj** entry) {
  ZPObj* value = resources ? zpDictGet(resources, "Pattern", ZPOBJ_DICT) : nullptr;
  dvkErrorClear();
  if (entry) *entry = resources ? zpDictProbe(resources, "Pattern") : nullptr;
  return value ? value->payload.dict : nullptr;
}

// Whether changing the pattern in place would change anything but the path: it is painted by
// another visual, the content is a form's (which may be drawn on several pages), or the pattern,
// its Pattern category or the resources holding them are held from more than one place.
bool patternShared(ZPVisual* v, const ZPColour& fill, ZPDict* dict) {
  if (zpVisualGetParentForm(v)) return true;
  if (usedByAnotherVisual(v, dict)) return true;
  ZPDict* resources = fill.resources;
  ZPObj* categoryEntry = nullptr;
  ZPDict* category = patternCategory(resources, &categoryEntry);
  if (!category || !fill.patternName) return true;
  ZPDictEntry* entry = zpDictFind(category, fill.patternName);
  ZPObj* named = entry ? zpDictEntryGetObj(entry) : nullptr;
  ZPObj* resolved = named && named->kind == ZPOBJ_REF ? zpDocGetObj(zpDictGetDoc(dict), named->payload.ref) : named;
  dvkErrorClear();
  uint32_t id = 0;
  if (!resolved || identityOf(resolved, &id) != dict) return true;
  Holders holders;
  if (!countHolders(zpDictGetDoc(dict), &holders)) return true;
  uint32_t categoryId = 0;
  const void* categoryRecord = identityOf(categoryEntry, &categoryId);
  return holders.of(dict, zpDictGetID(dict)) != 1 || holders.of(categoryRecord, categoryId) != 1 ||
         holders.of(resources, zpDictGetID(resources)) != 1;
}

// The decoded data of a stream in a new heap string; NULL with the error.
ZPString* decodedData(ZPStream* stream) {
  std::vector<uint8_t> bytes;
  uint8_t buffer[1 << 14];
  if (zpStreamReset(stream)) return nullptr;
  for (;;) {
    int64_t n = zpStreamRead(stream, buffer, sizeof(buffer));
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
    if (static_cast<int64_t>(bytes.size()) > kMaxPatternBytes) {
      zpStreamReset(stream);
      fail(DVK_ERR_OUT_OF_RANGE, "zpPathTransformPattern: pattern too large");
      return nullptr;
    }
  }
  zpStreamReset(stream);
  dvkErrorClear();
  return zpStringCreate(nullptr, bytes.data(), bytes.size());
}

// A new object that copies the colour's pattern (a stream's data decoded, its filters dropped).
struct PatternCopy {
  ZPDict* dict = nullptr;
  ZPStream* stream = nullptr;
  uint32_t ref = 0;
};
int copyPatternObject(const ZPColour& colour, ZPDict* dict, PatternCopy* out) {
  ZPDoc* doc = zpDictGetDoc(dict);
  if (!doc) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  ZPDict* copy = zpDictCopy(dict);
  if (!copy) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  out->dict = copy;
  if (colour.patternStream) {
    ZPString* data = decodedData(colour.patternStream);
    if (!data) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    for (const char* key : {"Filter", "DecodeParms", "Length", "DL", "F", "FFilter", "FDecodeParms"})
      zpDictRemove(copy, zpNameIntern(key));
    out->stream = zpStreamCreateFromData(doc, copy, data, nullptr, &out->ref);
    if (!out->stream) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  } else {
    if (!zpDocAddIndirectDict(doc, copy)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    out->ref = zpDictGetID(copy);
  }
  return 0;
}

// The path's fill gets a pattern object of its own, a copy of the one it shared, under a new name
// in the resources where the old one was found.
int giveOwnPattern(ZPColour& fill, ZPDict* dict) {
  ZPDoc* doc = zpDictGetDoc(dict);
  if (!doc || !fill.resources) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  PatternCopy made;
  if (int rc = copyPatternObject(fill, dict, &made)) return rc;
  ZPDict* copy = made.dict;
  ZPStream* stream = made.stream;
  uint32_t ref = made.ref;
  // The resources get a Pattern category of their own when theirs is held elsewhere too.
  ZPObj* categoryEntry = nullptr;
  ZPDict* category = patternCategory(fill.resources, &categoryEntry);
  if (!category) {
    category = zpDictCreate(doc);
    if (!category || zpDictPutDict(fill.resources, "Pattern", category)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  } else if (categoryEntry && categoryEntry->kind == ZPOBJ_DICT && zpDictGetID(category) == 0) {
    Holders holders;
    if (!countHolders(doc, &holders) || holders.of(category, 0) != 1) {
      ZPDict* own = zpDictCopy(category);
      if (!own || zpDictPutDict(fill.resources, "Pattern", own)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      category = own;
    }
  }
  char name[32];
  bool found = false;
  for (int n = 1; n < 1000000 && !found; n++) {
    snprintf(name, sizeof(name), "TvP%d", n);
    found = !zpDictProbe(category, name);
  }
  if (!found) return fail(DVK_ERR_OUT_OF_RANGE, "zpPathTransformPattern: no free pattern name");
  ZPObj value{};
  zpObjSetRef(ref, &value);
  ZPName* interned = zpNameIntern(name);
  if (int rc = zpDictPut(category, interned, &value)) return rc;
  fill.patternName = interned;
  fill.patternDict = copy;
  fill.patternStream = stream;
  return 0;
}

}  // namespace

int zpPatternTransformMatrix(ZPColour* colour, const ZPMatrix* matrix) {
  if (!colour || !matrix) return fail(DVK_ERR_INVALID_ARG, "zpPatternTransformMatrix");
  ZPDict* dict = patternDictOf(*colour);
  if (!dict) return 0;  // a shading of sh or a colour without pattern: nothing holds a Matrix
  int type = patternTypeOf(dict);
  if (!type) return fail(DVK_ERR_NOT_AVAILABLE, zpGStrTr("invalid pattern: no pattern type in dict"));
  if (type != 1 && type != 2) return 0;
  return concatMatrixEntry(dict, matrix);
}

int zpPatternBaseMatrix(ZPPage* page, ZPVisual* painted, ZPMatrix* out) {
  if (!page || !out) return fail(DVK_ERR_INVALID_ARG, "zpPatternBaseMatrix");
  *out = zpPageGetBaseMatrix(page);
  ZPVisual* form = painted ? zpVisualGetParentForm(painted) : nullptr;
  if (form && zpVisualIsGroup(form) && reinterpret_cast<ZPGroup*>(form)->kind == ZPGROUP_FORM) {
    const auto* group = reinterpret_cast<const ZPFormGroup*>(form);
    zpMatrixConcat(out, &group->formMatrix, &group->savedCtm);
  }
  return 0;
}

namespace {

// The default space of the content of the form (NULL: of the page). A form the editor made has no
// Do it was read at: its content stands in the space of the content that draws it, moved by its
// Matrix alone.
ZPMatrix contentBase(ZPPage* page, ZPVisual* form) {
  ZPMatrix base = zpPageGetBaseMatrix(page);
  std::vector<const ZPFormGroup*> made;
  for (int steps = 0; form && steps <= ZP_GROUP_STACK_SIZE; form = zpVisualGetParentForm(form), steps++) {
    const auto* f = reinterpret_cast<const ZPFormGroup*>(form);
    const ZPMatrix& ctm = f->savedCtm;
    if (ctm.a != 0 || ctm.b != 0 || ctm.c != 0 || ctm.d != 0) {
      zpMatrixConcat(&base, &f->formMatrix, &ctm);
      break;
    }
    made.push_back(f);
  }
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    ZPMatrix inner;
    zpMatrixConcat(&inner, &(*it)->formMatrix, &base);
    base = inner;
  }
  return base;
}

}  // namespace

int zpPatternFormPlacement(ZPPage* page, ZPVisual* form, int toPage, ZPMatrix* out) {
  if (!page || !out || !form || !zpVisualIsFormGroup(form)) return fail(DVK_ERR_INVALID_ARG, "zpPatternFormPlacement");
  ZPMatrix content = contentBase(page, form);
  ZPMatrix target = toPage ? zpPageGetBaseMatrix(page) : contentBase(page, zpVisualGetParentForm(form));
  ZPMatrix inverse;
  if (calcInverseMatrix(&inverse, &target)) return fail(DVK_ERR_OUT_OF_RANGE, "zpPatternFormPlacement: singular space");
  zpMatrixConcat(out, &content, &inverse);
  return 0;
}

namespace {

// Whether the copy holds the original's Matrix x placement (a copy made for another placement, or
// before the form moved, holds another).
bool rebasedBy(ZPDict* copy, ZPDict* original, const ZPMatrix& placement) {
  ZPMatrix old, expected, held;
  zpMatrixSetIdentity(&old);
  if (zpDictProbe(original, "Matrix") && zpDictGetMatrix(original, "Matrix", &old)) return false;
  if (zpDictGetMatrix(copy, "Matrix", &held)) return false;
  zpMatrixConcat(&expected, &old, &placement);
  const float a[6] = {expected.a, expected.b, expected.c, expected.d, expected.e, expected.f};
  const float b[6] = {held.a, held.b, held.c, held.d, held.e, held.f};
  for (int i = 0; i < 6; i++)
    if (std::fabs(a[i] - b[i]) > 1e-6f * std::fmax(1.0f, std::fabs(a[i]))) return false;
  return true;
}

}  // namespace

int zpPatternRebaseColour(ZPColour* colour, const ZPMatrix* placement, ZPDict* copies) {
  if (!colour || !placement) return fail(DVK_ERR_INVALID_ARG, "zpPatternRebaseColour");
  ZPDict* dict = colour->kind == ZP_CS_PATTERN ? patternDictOf(*colour) : nullptr;
  int type = patternTypeOf(dict);
  if (type != 1 && type != 2) return 0;
  ZPDoc* doc = zpDictGetDoc(dict);
  // A copy made by an earlier call is taken again while it still holds this placement, so that the
  // page's stream names the same object at every write.
  char key[40];
  if (uint32_t id = zpDictGetID(dict)) snprintf(key, sizeof key, "o%u", id);
  else snprintf(key, sizeof key, "d%p", static_cast<void*>(dict));
  PatternCopy made;
  ZPDictEntry* entry = copies ? zpDictFind(copies, zpNameIntern(key)) : nullptr;
  ZPObj* held = entry ? zpDictEntryGetObj(entry) : nullptr;
  ZPObj* object = held && held->kind == ZPOBJ_REF ? zpDocGetObj(doc, held->payload.ref) : nullptr;
  dvkErrorClear();
  if (object && object->kind == ZPOBJ_STREAM && colour->patternStream) {
    made.stream = object->payload.stream;
    made.dict = zpStreamGetDict(made.stream);
  } else if (object && object->kind == ZPOBJ_DICT && !colour->patternStream) {
    made.dict = object->payload.dict;
  }
  if (made.dict && rebasedBy(made.dict, dict, *placement)) {
    made.ref = held->payload.ref;
  } else {
    made = PatternCopy{};
    if (int rc = copyPatternObject(*colour, dict, &made)) return rc;
    if (int rc = concatMatrixEntry(made.dict, placement)) return rc;
  }
  ZPObj value{};
  zpObjSetRef(made.ref, &value);
  if (copies)
    if (int rc = zpDictPut(copies, zpNameIntern(key), &value)) return rc;
  // Resources of the copy's own, which no stream is written with: the writer names the copy
  // where it writes the colour.
  ZPDict* resources = zpDictCreate(doc);
  ZPDict* category = resources ? zpDictCreate(doc) : nullptr;
  if (!category || zpDictPutDict(resources, "Pattern", category)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPName* name = colour->patternName ? colour->patternName : zpNameIntern("P");
  if (int rc = zpDictPut(category, name, &value)) return rc;
  colour->resources = resources;
  colour->patternName = name;
  colour->patternDict = made.dict;
  colour->patternStream = made.stream;
  return 0;
}

int zpPathTransformPattern(ZPVisual* v, const ZPMatrix* matrix, int flag) {
  ZPPath* path = asPath(v);
  if (!path || !matrix) return 0;
  ZPColour& fill = path->fillColour;
  if (fill.kind != ZP_CS_PATTERN && fill.kind != ZP_CS_SHADE && fill.patternMarker != ZP_CS_PATTERN &&
      fill.patternMarker != ZP_CS_SHADE)
    return 0;
  if (!flag) {
    // The CTM kept with the colour places the pattern; an unset one (all zero) is the identity.
    ZPMatrix kept = fill.patternMatrix;
    if (kept.a == 0 && kept.b == 0 && kept.c == 0 && kept.d == 0) zpMatrixSetIdentity(&kept);
    zpMatrixConcat(&fill.patternMatrix, &kept, matrix);
    return 0;
  }
  // A shading painted by sh follows its path through the path's own matrix; a pattern fill
  // through the pattern's Matrix.
  ZPDict* dict = patternDictOf(fill);
  if (fill.kind != ZP_CS_PATTERN || !dict || !zpPathUsesFillColour(v)) return 0;
  int type = patternTypeOf(dict);
  if (!type) return fail(DVK_ERR_NOT_AVAILABLE, zpGStrTr("invalid pattern: no pattern type in dict"));
  if (type != 1 && type != 2) return 0;
  // The old Matrix is recorded before anything changes; a copy of a shared pattern starts with it.
  ZPMatrix old;
  zpMatrixSetIdentity(&old);
  if (zpDictProbe(dict, "Matrix") && zpDictGetMatrix(dict, "Matrix", &old))
    return fail(DVK_ERR_NO_SUCH_OBJECT, zpGStrTr("an error occurred parsing the pattern matrix"));
  ZPDoc* doc = zpDictGetDoc(dict);
  if (doc && zpDocGetSelect(doc)) {
    if (int rc = zpSelectUndoStatus(zpDocUndoSavePatternMatrix(zpDocGetSelect(doc), v, &old))) return rc;
  }
  if (patternShared(v, fill, dict)) {
    if (int rc = giveOwnPattern(fill, dict)) return rc;
    dict = patternDictOf(fill);
  }
  return concatMatrixEntry(dict, matrix);
}

int zpPathFollowPattern(ZPPage* page, ZPVisual* v, const ZPMatrix* matrix) {
  ZPPath* path = asPath(v);
  if (!path || !matrix || path->fillColour.kind != ZP_CS_PATTERN) return 0;
  // The matrix moves page space; the pattern's Matrix maps to the default space of its content
  // stream: inside a form the move is expressed in that space.
  ZPMatrix base;
  zpMatrixSetIdentity(&base);
  if (page && zpPatternBaseMatrix(page, v, &base)) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  ZPMatrix inverse, step, inBase;
  if (calcInverseMatrix(&inverse, &base)) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  zpMatrixConcat(&step, &base, matrix);
  zpMatrixConcat(&inBase, &step, &inverse);
  return zpPathTransformPattern(v, &inBase, 1);
}

// ---- Stroked lines ------------------------------------------------------------------------------

int zpPathStrokeToRect(ZPPage* page, ZPVisual* v, ZPVisual** replacement) {
  if (replacement) *replacement = nullptr;
  ZPPath* path = asPath(v);
  if (!page || !path || path->paintType != ZPPAINT_STROKE || path->lineCap == 1) return 0;
  const float w = path->effectiveWidth;
  if (!(w >= 0.0005f)) return 0;
  // Exactly a move and a line.
  ZPPathSeg* s = path->segments;
  if (!s || zpPathSegKind(s) != ZPSEG_MOVE || zpPathSegCount(s) < 2) return 0;
  ZPPathSeg* l = s->next;
  if (!l || zpPathSegKind(l) != ZPSEG_LINE || zpPathSegCount(l) < 2 || l->next) return 0;
  const float* a = zpPathSegValues(s);
  const float* b = zpPathSegValues(l);
  const bool horizontal = std::fabs(a[1] - b[1]) < 0.0005f;
  const bool vertical = std::fabs(a[0] - b[0]) < 0.0005f;
  if (!horizontal && !vertical) return 0;
  const float half = w / 2;
  const float along = path->lineCap == 2 ? half : 0;
  ZPRect rect{};
  if (horizontal) {
    rect.left = std::fmin(a[0], b[0]) - along;
    rect.right = std::fmax(a[0], b[0]) + along;
    rect.bottom = a[1] - half;
    rect.top = a[1] + half;
  } else {
    rect.bottom = std::fmin(a[1], b[1]) - along;
    rect.top = std::fmax(a[1], b[1]) + along;
    rect.left = a[0] - half;
    rect.right = a[0] + half;
  }
  ZPGState state;
  zpvGStateReset(&state);
  ZPColour fill = path->strokeColour;
  zpMatrixSetIdentity(&fill.patternMatrix);
  ZPVisual* made = zpPageDrawRect(page, &rect, &state, "", 0, nullptr, &fill, 0);
  if (!made) return -1;
  zpPageUnlinkVisual(page, made);
  zpPageInsertVisualAfter(page, v, made);
  zpPageUnlinkVisual(page, v);
  if (replacement) *replacement = made;
  return 1;
}

// ---- Images inside tiling patterns --------------------------------------------------------------

namespace {

struct ImageFind {
  ZPDoc* doc;
  ZPStream* stream;
  const char* key;
};

int findImage(const char* key, ZPObj* value, void* user) {
  auto* find = static_cast<ImageFind*>(user);
  ZPObj* v = value;
  if (v && v->kind == ZPOBJ_REF && find->doc) v = zpDocGetObj(find->doc, v->payload.ref);
  if (!v || v->kind != ZPOBJ_STREAM) return 0;
  ZPDict* dict = zpStreamGetDict(v->payload.stream);
  ZPObj* subtype = dict ? zpDictProbe(dict, "Subtype") : nullptr;
  if (!subtype || subtype->kind != ZPOBJ_NAME || strcmp(zpNameGetStr(subtype->payload.name), "Image") != 0) return 0;
  find->stream = v->payload.stream;
  find->key = key;
  return 1;
}

ImageFind imagePatternOf(ZPPage* page, ZPVisual* v) {
  ImageFind find{page ? page->doc : nullptr, nullptr, nullptr};
  ZPPath* path = asPath(v);
  if (!page || !path || !zpPathHasTilingPattern(v)) return find;
  ZPDict* pattern = patternDictOf(path->fillColour);
  ZPDict* resources = pattern ? zpDictProbeDict(pattern, "Resources") : nullptr;
  ZPDict* xobjects = resources ? zpDictProbeDict(resources, "XObject") : nullptr;
  if (xobjects) zpDictEnumContents(xobjects, findImage, &find);
  dvkErrorClear();
  return find;
}

}  // namespace

int zpPathHasImagePattern(ZPPage* page, ZPVisual* path) { return imagePatternOf(page, path).stream ? 1 : 0; }

ZPStream* zpPathGetImagePattern(ZPPage* page, ZPVisual* path) { return imagePatternOf(page, path).stream; }

ZPVisual* zpPathImagePatternToImage(ZPPage* page, ZPVisual* path) {
  ImageFind find = imagePatternOf(page, path);
  if (!find.stream) return nullptr;
  ZPVisual* image = zpVisualCreate(page->visPool, ZPVISUAL_IMAGE, path->ocMembership);
  if (!image) return nullptr;
  ZPObj nameValue{};
  zpObjSetName(find.key, &nameValue);
  ZPName* name = nameValue.kind == ZPOBJ_NAME ? nameValue.payload.name : nullptr;
  if (zpImageInitFromDict(page->parseContext, image, find.stream, name)) return nullptr;
  // The image stands where the pattern painted: over the path's box.
  ZPRect box = path->bbox;
  dvkRectNormalise(&box);
  ZPImage* record = zpVisualGetImage(image);
  if (!record) return nullptr;
  record->matrix = ZPMatrix{box.right - box.left, 0, 0, box.top - box.bottom, box.left, box.bottom};
  zpImageComputeQuad(image);
  return image;
}

// ---- Counting and drawing -----------------------------------------------------------------------

namespace {

void countIn(ZPVisual* v, int32_t& count, int depth) {
  for (; v && count <= ZP_MANY_PATTERNS; v = v->next) {
    if (zpVisualIsGroup(v)) {
      // Group nesting is bounded by the page's group stack; the guard keeps a damaged list finite.
      if (depth < ZP_GROUP_STACK_SIZE) countIn(zpGroupGetFirstChild(v), count, depth + 1);
      continue;
    }
    if (zpPathPaintsPattern(v)) count++;
  }
}

}  // namespace

int32_t zpPageCountPatterns(ZPPage* page) {
  int32_t count = 0;
  if (page) countIn(page->head->next, count, 0);
  zpSetManyPatterns(count > ZP_MANY_PATTERNS ? 1 : 0);
  return count;
}

int zpPageShadeVisual(ZPPage* page, ZPVisual* painted, ZPVisual** anchor) {
  ZPPath* path = asPath(painted);
  if (!page || !path || !anchor) return fail(DVK_ERR_INVALID_ARG, "zpPageShadeVisual");
  // The switch serves this page's drawing only; the scope puts it back on every way out.
  ZPManyPatternsScope scope;
  zpPageCountPatterns(page);
  ZPT2P* record = zpT2PCreate();
  if (!record) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPColour& fill = path->fillColour;
  int rc = 0;
  if (path->paintType == ZPPAINT_SHADE) {
    zpShadingSetMatrix(record, &path->editMatrix);
    rc = zpT2PLoadShading(page, patternDictOf(fill), record);
  } else if (fill.kind == ZP_CS_PATTERN && patternDictOf(fill)) {
    ZPObj* type = zpDictProbe(patternDictOf(fill), "PatternType");
    if (!type || type->kind != ZPOBJ_INT) rc = fail(DVK_ERR_NOT_AVAILABLE, zpGStrTr("invalid pattern: no pattern type in dict"));
    else if (type->payload.i != 2) rc = dvkErrorNotInVersion("zpPageShadeVisual");  // tiling patterns are drawn by the rasteriser
    else rc = zpT2PLoadPattern(page, patternDictOf(fill), nullptr, record, &fill);
  } else {
    rc = fail(DVK_ERR_INVALID_ARG, "zpPageShadeVisual: no shading");
  }
  if (!rc) {
    ZPRect region = painted->bbox;
    ZPColour dest = fill;
    rc = zpShadingApproximate(page, record, nullptr, &dest, &region, anchor, 0);
  }
  zpT2PFree(record);
  return rc;
}

ZPVisual* zpPageDrawRect(ZPPage* page, const ZPRect* rect, const ZPGState* state, const char* undoLabel,
                         int32_t flags, void* reserved, const ZPColour* fill, int32_t flags2) {
  // The label and flags belong to the editor's undo record, which the editor makes around this call.
  (void)undoLabel;
  (void)flags;
  (void)reserved;
  (void)flags2;
  if (!page || !rect) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPageDrawRect");
    return nullptr;
  }
  ZPRect r = *rect;
  dvkRectNormalise(&r);
  if (zpRectIsBogus(&r)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPageDrawRect: rectangle out of range");
    return nullptr;
  }
  ZPGState defaults;
  if (!state) {
    zpvGStateReset(&defaults);
    state = &defaults;
  }
  ZPVisual* v = zpVisualCreate(page->visPool, ZPVISUAL_PATH, nullptr);
  if (!v) return nullptr;
  auto* path = reinterpret_cast<ZPPath*>(v);
  const ZPPoint corners[4] = {{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top}};
  ZPPathSeg* last = nullptr;
  for (int i = 0; i <= 4; i++) {
    ZPPathSeg* s = nullptr;
    if (i == 4) {
      s = zpPathAllocSegment(page, ZPSEG_CLOSE, nullptr, 0);
    } else {
      const float xy[2] = {corners[i].x, corners[i].y};
      s = zpPathAllocSegment(page, i == 0 ? ZPSEG_MOVE : ZPSEG_LINE, xy, 2);
    }
    if (!s) return nullptr;
    if (last) last->next = s;
    else path->segments = s;
    last = s;
  }
  path->paintType = ZPPAINT_FILL;
  path->lineWidth = path->effectiveWidth = state->lineWidth;
  path->flatness = state->flatness;
  path->miterLimit = state->miterLimit;
  path->lineJoin = state->lineJoin;
  path->lineCap = state->lineCap;
  path->widthSet = state->widthSet;
  zpMatrixSetIdentity(&path->editMatrix);
  zpMatrixSetIdentity(&path->creationMatrix);
  path->strokeColour = state->strokeColour;
  if (fill) path->fillColour = *fill;
  else path->fillColour = state->fillColour;
  zpPathComputeBBox(&v->bbox, v);
  dvkRectToQuad(&v->quad, &v->bbox);
  zpPageAddVisual(page, v);
  return v;
}
