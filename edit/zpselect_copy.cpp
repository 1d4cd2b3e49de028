// Copies of chains of visuals apart from pages.
//
// A chain made by zpVisualsCopy owns one memory pool of its own: every record of the chain and
// everything a record would otherwise share with the page's pool (segments, characters, graphics
// state arrays, inline samples, decorations) is copied into it, so the copy outlives the page it
// came from and frees at once. The pools are found again by the chain's first visual.
#include "edit/zpselect_copy.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "content/zpimage.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "text/zptldecorate.h"

namespace {

constexpr size_t kArenaBlock = 16 * 1024;
// Deeper nesting than the page's group stack allows cannot come from a page.
constexpr int kMaxDepth = ZP_GROUP_STACK_SIZE;
// Joined image strips are bounded as where pixels are freed.
constexpr int kMaxStrips = 100000;

std::mutex gArenaLock;
std::unordered_map<const ZPVisual*, DVKChain*>& arenas() {
  static std::unordered_map<const ZPVisual*, DVKChain*> map;
  return map;
}

// Records the error unless a failing step below already did. Returns the code recorded.
int fail(int code, const char* what) {
  if (!dvkErrorGetCode()) DVKERR(code, "%s", what);
  return dvkErrorCodeOr(code);
}

template <typename T>
T* dup(DVKChain* pool, const T* p, size_t n = 1) {
  return static_cast<T*>(dvkChainMemdup(pool, p, n * sizeof(T)));
}

// Values read from the content stream (marked-content properties, inline image dictionaries) live
// in the page's pool: direct dictionaries, arrays and strings are copied into the pool, nested ones
// too; names, numbers and references are the same anywhere. 0 or the error code.
constexpr int kMaxValueDepth = 64;

int ownValue(DVKChain* pool, ZPObj* value, int depth) {
  if (depth > kMaxValueDepth) return fail(DVK_ERR_LIMIT_CHECK, "values nested too deep");
  switch (value->kind) {
    case ZPOBJ_STRING: {
      const ZPString* from = value->payload.str;
      if (!from) return 0;
      ZPString* copy = dup(pool, from);
      if (!copy) return fail(DVK_ERR_NO_MEMORY, "copy of a string");
      if (from->bytes && from->length > 0 && !(copy->bytes = dup(pool, from->bytes, from->length)))
        return fail(DVK_ERR_NO_MEMORY, "copy of a string");
      zpObjSetString(copy, value);
      return 0;
    }
    case ZPOBJ_ARRAY: {
      ZPArray* from = value->payload.array;
      if (!from) return 0;
      ZPArray* copy = zpArrayCreateInPool(from->doc, from->count, pool);
      if (!copy) return fail(DVK_ERR_NO_MEMORY, "copy of an array");
      for (int32_t i = 0; i < from->count; i++) {
        copy->items[i] = from->items[i];
        if (int rc = ownValue(pool, &copy->items[i], depth + 1)) return rc;
      }
      zpObjSetArray(copy, value);
      return 0;
    }
    case ZPOBJ_DICT: {
      ZPDict* from = value->payload.dict;
      if (!from) return 0;
      ZPDict* copy = zpDictCreateInPool(from->doc, pool);
      if (!copy) return fail(DVK_ERR_NO_MEMORY, "copy of a dictionary");
      for (ZPDictEntry* e = zpDictFirstEntry(from); e; e = zpDictNextEntry(e)) {
        ZPObj item = e->value;
        if (int rc = ownValue(pool, &item, depth + 1)) return rc;
        if (int rc = zpDictPutKey(copy, e->key, &item)) return rc;
      }
      zpObjSetDict(copy, value);
      return 0;
    }
    default:
      return 0;
  }
}

ZPArray* dupArray(DVKChain* pool, const ZPArray* a) {
  if (!a) return nullptr;
  ZPObj value{};
  zpObjSetArray(const_cast<ZPArray*>(a), &value);
  return ownValue(pool, &value, 0) ? nullptr : value.payload.array;
}

// Gives the record v (a fresh copy whose children are copies too) memory of the pool in place of
// what it shared with its source's page. 0 or the error code.
int ownMemory(DVKChain* pool, ZPVisual* v, int depth);

int ownList(DVKChain* pool, ZPVisual* first, int depth) {
  for (ZPVisual* c = first; c; c = c->next)
    if (int rc = ownMemory(pool, c, depth)) return rc;
  return 0;
}

int ownHeader(DVKChain* pool, ZPVisual* v) {
  if (v->extGStateStack && v->extGStateTop >= 0) {
    v->extGStateStack = dup(pool, v->extGStateStack, static_cast<size_t>(v->extGStateTop) + 1);
    if (!v->extGStateStack) return fail(DVK_ERR_NO_MEMORY, "copy of a graphics state");
  } else {
    v->extGStateStack = nullptr;
    v->extGStateTop = -1;
  }
  if (v->maskMatrix && !(v->maskMatrix = dup(pool, v->maskMatrix)))
    return fail(DVK_ERR_NO_MEMORY, "copy of a mask matrix");
  return ownValue(pool, &v->tag, 0);
}

int ownPath(DVKChain* pool, ZPPath* p) {
  if (p->priorFill && !(p->priorFill = dup(pool, p->priorFill))) return fail(DVK_ERR_NO_MEMORY, "copy of a colour");
  // The guide list keeps the position of its own guides; a copy keeps its value for itself.
  if (p->guideValue && !(p->guideValue = dup(pool, p->guideValue))) return fail(DVK_ERR_NO_MEMORY, "copy of a guide");
  const ZPArray* read = p->userDashArray;
  bool same = read == p->dashArray;
  if (p->dashArray && !(p->dashArray = dupArray(pool, p->dashArray)))
    return fail(DVK_ERR_NO_MEMORY, "copy of a dash array");
  if (same) {
    p->userDashArray = p->dashArray;
  } else if (read && !(p->userDashArray = dupArray(pool, read))) {
    return fail(DVK_ERR_NO_MEMORY, "copy of a dash array");
  }
  return 0;
}

int ownText(DVKChain* pool, ZPText* t) {
  // Lines, shaped clusters and pieces belong to the page's layout: a copy gets them when laid out.
  t->line = nullptr;
  t->cluster = nullptr;
  t->nextPiece = nullptr;
  t->pieceStart = 0;
  if (t->decorations) {
    t->decorations = zpTDDup(pool, static_cast<const ZPTextDecoration*>(t->decorations));
    if (!t->decorations) return fail(DVK_ERR_NO_MEMORY, "copy of text decorations");
  }
  return 0;
}

// Inline samples and their encoded form live in the page's pool; an XObject's record and samples
// belong to the document and are shared as any other image of the stream shares them.
int ownInlineData(DVKChain* pool, ZPImageVisual* iv) {
  if (iv->header.type != ZPVISUAL_INLINE_IMAGE) return 0;
  if (ZPImageDetails* d = iv->image.details) {
    ZPImageDetails* own = dup(pool, d);
    if (!own) return fail(DVK_ERR_NO_MEMORY, "copy of an inline image");
    own->converted = nullptr;
    own->data = nullptr;
    own->dataLength = 0;
    if (d->data && d->dataLength > 0) {
      if (!(own->data = dup(pool, d->data, static_cast<size_t>(d->dataLength))))
        return fail(DVK_ERR_NO_MEMORY, "copy of inline samples");
      own->dataLength = d->dataLength;
    }
    iv->image.details = own;
  }
  if (ZPInlineEncoded* e = iv->encoded) {
    ZPInlineEncoded* own = dup(pool, e);
    if (!own) return fail(DVK_ERR_NO_MEMORY, "copy of inline data");
    if (e->bytes && e->length > 0 && !(own->bytes = dup(pool, e->bytes, static_cast<size_t>(e->length))))
      return fail(DVK_ERR_NO_MEMORY, "copy of inline data");
    iv->encoded = own;
  }
  // The stream record is the document's, but the dictionary it holds was read into the page's pool.
  if (ZPStream* from = iv->inlineStream) {
    ZPStream* own = dup(pool, from);
    if (!own) return fail(DVK_ERR_NO_MEMORY, "copy of an inline image");
    own->pool = pool;
    own->feed = nullptr;
    ZPObj dict{};
    zpObjSetDict(from->dict, &dict);
    if (from->dict) {
      if (int rc = ownValue(pool, &dict, 0)) return rc;
      own->dict = dict.payload.dict;
    }
    iv->inlineStream = own;
    zpObjSetStream(own, &iv->object);
  }
  return 0;
}

int ownImage(DVKChain* pool, ZPVisual* v) {
  auto* tail = reinterpret_cast<ZPImageVisual*>(v);
  if (int rc = ownInlineData(pool, tail)) return rc;
  // The strips joined to an image draw with it: they are copied with it.
  ZPVisual* source = tail->nextStrip;
  tail->nextStrip = nullptr;
  for (int n = 0; source; n++) {
    if (n >= kMaxStrips || !zpVisualIsImage(source)) return fail(DVK_ERR_LIMIT_CHECK, "image strips");
    ZPVisual* c = zpVisualCopy(nullptr, pool, source, 0, 0);
    if (!c) return fail(DVK_ERR_NO_MEMORY, "copy of an image strip");
    auto* strip = reinterpret_cast<ZPImageVisual*>(c);
    source = strip->nextStrip;
    strip->nextStrip = nullptr;
    if (int rc = ownHeader(pool, c)) return rc;
    if (int rc = ownInlineData(pool, strip)) return rc;
    tail->nextStrip = c;
    tail = strip;
  }
  return 0;
}

int ownMemory(DVKChain* pool, ZPVisual* v, int depth) {
  if (depth > kMaxDepth) return fail(DVK_ERR_LIMIT_CHECK, "groups nested too deep");
  v->parent = nullptr;
  v->parentStamp = 0;
  if (int rc = ownHeader(pool, v)) return rc;
  switch (v->type) {
    case ZPVISUAL_PATH:
      return ownPath(pool, reinterpret_cast<ZPPath*>(v));
    case ZPVISUAL_TEXT:
      return ownText(pool, reinterpret_cast<ZPText*>(v));
    case ZPVISUAL_IMAGE:
    case ZPVISUAL_INLINE_IMAGE:
      return ownImage(pool, v);
    case ZPVISUAL_BDC:
    case ZPVISUAL_BMC:
    case ZPVISUAL_MP:
    case ZPVISUAL_DP:
      return ownValue(pool, &reinterpret_cast<ZPMarkVisual*>(v)->properties, 0);
    default:
      break;
  }
  if (!zpVisualIsGroup(v)) return 0;
  uint8_t kind = zpGroupGetKind(v);
  if (kind == ZPGROUP_FORM || kind == ZPGROUP_FORM_CONTROL) {
    auto* f = reinterpret_cast<ZPFormGroup*>(v);
    // The page's field list owns its records; the state saved at Do names the page's clips.
    f->fields = nullptr;
    f->savedGState.clip = nullptr;
    if (f->savedGState.maskCtm && !(f->savedGState.maskCtm = dup(pool, f->savedGState.maskCtm)))
      return fail(DVK_ERR_NO_MEMORY, "copy of a mask matrix");
    // Merged dictionaries and scaled dashes are made again from the stack when needed.
    f->savedGState.mergedExtGState = nullptr;
    f->savedGState.dashScaled = nullptr;
    if (f->savedGState.dashArray && !(f->savedGState.dashArray = dupArray(pool, f->savedGState.dashArray)))
      return fail(DVK_ERR_NO_MEMORY, "copy of a dash array");
  }
  return ownList(pool, zpGroupGetFirstChild(v), depth + 1);
}

// Visuals of v's subtree (v included), bounded.
int32_t subtreeCount(const ZPVisual* v, int depth) {
  if (!v || depth > kMaxDepth) return 0;
  int32_t n = 1;
  for (ZPVisual* c = zpGroupGetFirstChild(v); c; c = c->next) n += subtreeCount(c, depth + 1);
  return n;
}

// A whole copy of v (children too) in the pool with memory of its own; NULL on failure.
ZPVisual* copyWhole(DVKChain* pool, ZPVisual* v) {
  ZPVisual* c = zpVisualCopy(nullptr, pool, v, 1, 0);
  if (!c) return nullptr;
  // A child whose copy failed ends the copying of its list without a word: count them.
  if (subtreeCount(c, 0) != subtreeCount(v, 0)) {
    fail(DVK_ERR_NO_MEMORY, "copy of a group's children");
    return nullptr;
  }
  return ownMemory(pool, c, 0) ? nullptr : c;
}

void append(ZPVisual* group, ZPVisual** first, ZPVisual** last, ZPVisual* c) {
  if (*last) {
    zpVisualLink(*last, c);
  } else {
    *first = c;
    if (group) zpGroupSetFirstChild(group, c);
  }
  *last = c;
}

// The Clip group holding the clipping path v, else NULL.
ZPVisual* clipGroupOf(ZPVisual* v) {
  if (!zpVisualIsClipPath(v)) return nullptr;
  ZPVisual* parent = zpVisualGetParent(v);
  return zpGroupIsClip(parent) ? parent : nullptr;
}

// Copies the run of the array from *index that lies inside parent (anything without one) into the
// list first..last (the children of group when given). 0 or the error code.
int copyRun(DVKChain* pool, ZPVisual** array, ZPVisual* parent, int32_t* index, int32_t count, ZPVisual* group,
            ZPVisual** first, ZPVisual** last, int depth) {
  if (depth > kMaxDepth) return fail(DVK_ERR_LIMIT_CHECK, "clip groups nested too deep");
  while (*index < count) {
    ZPVisual* v = array[*index];
    if (!v) {
      ++*index;
      continue;
    }
    ZPVisual* clip = clipGroupOf(v);
    ZPVisual* unit = clip ? clip : v;
    if (parent && (unit == parent || !zpGroupContains(parent, unit))) break;
    ++*index;
    if (!clip) {
      ZPVisual* c = copyWhole(pool, v);
      if (!c) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      append(group, first, last, c);
      continue;
    }
    // The Clip group without its children, the clipping path, then what follows inside the group.
    ZPVisual* shell = zpVisualCopy(nullptr, pool, clip, 0, 0);
    if (!shell) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    zpGroupSetFirstChild(shell, nullptr);
    if (int rc = ownMemory(pool, shell, depth)) return rc;
    ZPVisual* path = copyWhole(pool, v);
    if (!path) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    ZPVisual* innerFirst = nullptr;
    ZPVisual* innerLast = nullptr;
    append(shell, &innerFirst, &innerLast, path);
    if (int rc = copyRun(pool, array, clip, index, count, shell, &innerFirst, &innerLast, depth + 1)) return rc;
    append(group, first, last, shell);
  }
  return 0;
}

}  // namespace

ZPVisual* zpVisualsCopy(ZPVisual** array, ZPVisual* parent, int32_t* index, int32_t count) {
  if (!array || !index || *index < 0 || count < 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpVisualsCopy: no visuals");
    return nullptr;
  }
  // Failures below keep the first error recorded: start from none.
  dvkErrorClear();
  DVKChain* pool = dvkChainCreate(kArenaBlock);
  if (!pool) return nullptr;
  ZPVisual* first = nullptr;
  ZPVisual* last = nullptr;
  int rc = copyRun(pool, array, parent, index, count, nullptr, &first, &last, 0);
  if (!rc && !first) {
    // Nothing to copy: no chain and no pool.
    dvkChainFree(pool);
    return nullptr;
  }
  if (rc) {
    dvkChainFree(pool);
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(gArenaLock);
  arenas()[first] = pool;
  return first;
}

ZPVisual* zpPageCopyVisuals(ZPPage* page, ZPVisual* chain) {
  if (!page || !page->visPool) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpPageCopyVisuals: no page");
    return nullptr;
  }
  dvkErrorClear();
  ZPVisual* first = nullptr;
  ZPVisual* last = nullptr;
  int32_t guard = 0;
  for (ZPVisual* v = chain; v; v = v->next) {
    if (++guard > INT32_MAX / 2) break;
    if (zpVisualGetGuideFlags(v)) continue;
    // The copy lives with the page it is made for, sharing nothing with the chain it came from.
    ZPVisual* c = copyWhole(page->visPool, v);
    if (!c) return nullptr;
    append(nullptr, &first, &last, c);
  }
  if (first) zpVisualListRenumberIds(first, 0);
  return first;
}

void zpVisualChainFree(ZPVisual* chain) {
  if (!chain) return;
  DVKChain* pool = nullptr;
  {
    std::lock_guard<std::mutex> hold(gArenaLock);
    auto found = arenas().find(chain);
    if (found == arenas().end()) return;  // a page's copy: its page's pool holds it
    pool = found->second;
    arenas().erase(found);
  }
  dvkChainFree(pool);
}
