/*
 * Reads, walks, counts and edits a document's outline tree, whose items are dictionaries joined by
 * First, Last, Next, Prev and Parent under the root in the catalog's Outlines. Public functions
 * take object values, reduce them to dictionaries with dictOf, and change links through setLink,
 * which stores a reference for an indirect item. Links come from the document and may form rings,
 * so the chain walks keep a set of dictionaries already seen. Adding a child or sibling leaves the
 * Count entries stale until zpBookmarkUpdateCounts runs, while appending, moving and deleting
 * bring them up to date themselves.
 */
#include "annots/zpbookmarks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "content/zpdocencoding.h"
#include "document/zpdocapi.h"
#include "document/zpdoc_pagemap.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpstring.h"
#include "pdf/zputils.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"
#include "runtime/utils.h"

namespace {

// Levels of nested items that counting follows; deeper outlines are refused, not recursed into.
constexpr int kMaxLevels = 1000;

using Seen = std::unordered_set<const ZPDict*>;

// The dictionary of an item value (a stream's dictionary for a root held as a stream).
ZPDict* dictOf(const ZPObj* value) {
  if (!value) return nullptr;
  if (value->kind == ZPOBJ_DICT) return value->payload.dict;
  if (value->kind == ZPOBJ_STREAM && value->payload.stream) return zpStreamGetDict(value->payload.stream);
  return nullptr;
}

// The item under key as a dictionary value (references resolved); NULL when absent or not one.
ZPObj* link(ZPDict* dict, const char* key) {
  ZPObj* value = zpDictProbe(dict, key);
  // A stream is refused here although dictOf accepts one, so a link to an item is followed only
  // when it leads to a dictionary; callers may read payload.dict of the result without a further
  // check.
  return value && value->kind == ZPOBJ_DICT ? value : nullptr;
}

ZPDict* linkDict(ZPDict* dict, const char* key) { return dictOf(link(dict, key)); }

ZPObj* orNull(ZPObj* value) { return value ? value : zpObjNull(); }

// key = target (a reference to an indirect item, the dictionary itself otherwise); NULL removes key.
int setLink(ZPDict* dict, const char* key, ZPDict* target) {
  // Removal reports 0 even when the key was absent, so callers can clear a link without first
  // testing for it.
  if (!target) {
    if (ZPName* name = zpNameFind(key)) zpDictRemove(dict, name);
    return 0;
  }
  ZPObj value;
  if (target->id)
    zpObjSetRef(target->id, &value);
  else
    zpObjSetDict(target, &value);
  return zpDictPutKey(dict, key, &value);
}

void removeKey(ZPDict* dict, const char* key) { setLink(dict, key, nullptr); }

// The stored value of an item dictionary: the document's object for an indirect one.
ZPObj* valueOf(ZPDoc* doc, ZPDict* dict) {
  if (!dict) return nullptr;
  if (dict->id) {
    // The returned pointer is the document's own value, which outlives the call; a ZPObj built on
    // the stack around the dictionary would not.
    if (ZPObj* stored = zpDocGetObj(doc, dict->id)) return stored;
  }
  DVKERR(DVK_ERR_INVALID_ARG, "%s", "Bookmark item is not an indirect object");
  return nullptr;
}

ZPDict* newItem(ZPDoc* doc) {
  ZPDict* dict = zpDictCreateIndirect(doc);
  // An error already recorded by the creation is kept, since it says more than the general one set
  // here.
  if (!dict && !dvkErrorGetCode()) DVKERR(DVK_ERR_NO_MEMORY, "%s", "New bookmark");
  return dict;
}

// The end of the Next chain from item (each item once).
ZPDict* lastOf(ZPDict* item) {
  Seen seen;
  while (item && seen.insert(item).second) {
    ZPDict* next = linkDict(item, "Next");
    // Stops before stepping onto an item already passed, so a ring still yields an item to append
    // to: for A, B, C with C's Next back at B, the result is C. A NULL item gives NULL.
    if (!next || seen.count(next)) break;
    item = next;
  }
  return item;
}

ZPDict* outlineRoot(ZPDoc* doc) { return dictOf(zpDocGetOutlines(doc)); }

// The outline root ready to be linked to: a root written inside the catalog becomes an object of
// its own first, since items point back to it. NULL without an outline or on failure.
ZPObj* linkableRoot(ZPDoc* doc) {
  ZPObj* root = zpDocGetOutlines(doc);
  ZPDict* dict = dictOf(root);
  // A root with an id can be referred to as it is. No outline at all gives NULL without recording
  // an error here, so a caller that must tell the two apart tests for an outline first.
  if (!dict || dict->id) return dict ? root : nullptr;
  // Only a dictionary can be turned into an object here; a root held as a stream without an id is
  // refused.
  if (root->kind != ZPOBJ_DICT || !zpDocAddIndirectDict(doc, dict)) {
    if (!dvkErrorGetCode()) DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "The outline root cannot become an object");
    return nullptr;
  }
  ZPObj ref;
  // The catalog still holds the dictionary inline at this point. Replacing that entry with a
  // reference makes the catalog and the items' Parent links meet in one object, and the value is
  // then fetched again because the entry has changed.
  if (zpDictPutKey(zpDocGetCatalog(doc), "Outlines", zpObjSetRef(dict->id, &ref))) return nullptr;
  return zpDocGetOutlines(doc);
}

void markEdited(ZPDoc* doc) {
  // The document, not its first page: an outline edit changes no page's content, and an edited
  // page is written again from its display list.
  zpDocSetModified(doc);
}

int countChain(ZPDict* item, bool single, int level, Seen& seen, int32_t* out);

// The descendants of item, setting Count on every item with children.
int countChildren(ZPDict* item, int level, Seen& seen, int32_t* out) {
  *out = 0;
  // Having no First means no descendants: the result is 0 and any Count on the item is left as it
  // is.
  ZPDict* first = linkDict(item, "First");
  if (!first) return 0;
  return countChain(first, false, level + 1, seen, out);
}

// Counts the items of a sibling chain with all their descendants, recursing through countChildren.
// With single set it looks at the one item and gives its descendants without the item itself. For
// A with two childless children followed by a childless B, A gets Count 2 and the chain gives 3 +
// 1 = 4, while single on A gives 2.
int countChain(ZPDict* item, bool single, int level, Seen& seen, int32_t* out) {
  *out = 0;
  // The recursion uses the call stack, so a very deep outline must end in an error. Levels 0 to
  // 1000 pass and 1001 is refused.
  if (level > kMaxLevels) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "Outline deeper than %d levels", kMaxLevels);
    return DVK_ERR_LIMIT_CHECK;
  }
  int32_t sum = 0;
  // The seen set is shared by all levels, so an item reached twice, as a sibling or as somebody's
  // child, is counted once and a ring ends the chain.
  for (; item && seen.insert(item).second; item = single ? nullptr : linkDict(item, "Next")) {
    int32_t below = 0;
    if (int rc = countChildren(item, level, seen, &below)) return rc;
    // Count is written just for items with something below them, so a stale Count on a childless
    // item survives this pass; dropEmptyCount exists for that case.
    if (below != 0) {
      if (int rc = zpDictPutInt(item, "Count", below)) return rc;
    }
    if (single) {
      *out = below;
      return 0;
    }
    sum += below + 1;
  }
  *out = sum;
  return 0;
}

int recount(ZPDoc* doc) {
  ZPDict* root = outlineRoot(doc);
  // No outline means nothing to count, which is success and not an error.
  if (!root) return 0;
  ZPObj value;
  // A temporary value around the root's dictionary is enough, because the update uses only the
  // dictionary; it also marks the document modified.
  return zpBookmarkUpdateCounts(doc, zpObjSetDict(root, &value));
}

// Takes item out of its parent's children (its own links stay). 0, or the error recorded.
int unlink(ZPDict* item, ZPDict* parent) {
  // Both neighbours are read before any link changes, since they are the only route to the rest of
  // the chain.
  ZPDict* prev = linkDict(item, "Prev");
  ZPDict* next = linkDict(item, "Next");
  int rc = 0;
  // An item whose Prev is itself is treated as the first child; otherwise its Next would be set on
  // the very item being removed and First would keep pointing at it.
  if (prev && prev != item) {
    rc = setLink(prev, "Next", next);
    if (!rc && next) rc = setLink(next, "Prev", prev);
  } else {
    rc = setLink(parent, "First", next);
    if (!rc && next) removeKey(next, "Prev");
  }
  if (rc) return rc;
  // Last is worked out again by walking from First, which covers the removal of the final child;
  // with no children left, Last has to go as well.
  if (linkDict(parent, "First")) return zpBookmarkFixLast(parent);
  removeKey(parent, "Last");
  return 0;
}

ZPDict* parentOf(ZPDict* item) {
  ZPDict* parent = linkDict(item, "Parent");
  if (!parent) DVKERR(DVK_ERR_MISSING_KEY, "%s", "Bookmark has no Parent");
  return parent;
}

// Whether target is item or lies below it (its Parent chain meets item).
bool inside(ZPDict* target, ZPDict* item) {
  Seen seen;
  // Climbs from target to the root, so the cost is the depth of target and not the size of item's
  // subtree. The seen set ends a Parent chain that loops.
  for (ZPDict* node = target; node && seen.insert(node).second; node = linkDict(node, "Parent"))
    if (node == item) return true;
  return false;
}

// A child that lost its last sibling keeps no Count of children it no longer has.
void dropEmptyCount(ZPDict* parent, ZPDict* root) {
  // The root is exempt because zpBookmarkUpdateCounts writes its Count in any case, even 0. For
  // other items countChain skips a zero, so the old number would remain.
  if (parent != root && !linkDict(parent, "First")) removeKey(parent, "Count");
}

}  // namespace

// ---- Reading ---------------------------------------------------------------------------------------

ZPObj* zpDocGetOutlines(ZPDoc* doc) {
  ZPObj* value = zpDictProbe(zpDocGetCatalog(doc), "Outlines");
  // An absent or unusable entry gives the null object and not a NULL pointer, so callers test the
  // result with dictOf.
  return value && (value->kind == ZPOBJ_DICT || value->kind == ZPOBJ_STREAM) ? value : zpObjNull();
}

// These getters give the null object when the link is missing, so results can be chained: asking
// the null object for its next item gives the null object again.
ZPObj* zpBookmarkGetFirst(const ZPObj* item) { return orNull(link(dictOf(item), "First")); }
ZPObj* zpBookmarkGetLast(const ZPObj* item) { return orNull(link(dictOf(item), "Last")); }
ZPObj* zpBookmarkGetNext(const ZPObj* item) { return orNull(link(dictOf(item), "Next")); }
// Unlike the getters above, a missing link is NULL here.
ZPObj* zpBookmarkGetParent(ZPDict* dict) { return link(dict, "Parent"); }
int zpBookmarkHasChildren(const ZPObj* item) { return link(dictOf(item), "First") ? 1 : 0; }

// The result is a newly allocated string that the caller releases with free. A value that is no
// dictionary records an error, whereas a missing or non-string Title is just NULL.
ichar* zpBookmarkGetiTitle(const ZPObj* item) {
  ZPDict* dict = dictOf(item);
  if (!dict) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", "Dictionary expected in zpBookmarkGetiTitle");
    return nullptr;
  }
  ZPObj* title = zpDictProbe(dict, "Title");
  if (!title || title->kind != ZPOBJ_STRING || !title->payload.str) return nullptr;
  return zpICharFromPDFDoc(title->payload.str->bytes, title->payload.str->length);
}

void zpBookmarkGetTitle(const ZPObj* item, char* out) {
  if (!out) return;
  out[0] = 0;
  // Testing the dictionary first keeps zpBookmarkGetiTitle from recording an error; out is then
  // simply empty.
  ichar* title = dictOf(item) ? zpBookmarkGetiTitle(item) : nullptr;
  char* utf8 = title ? istrtoUTF8Alloc(title) : nullptr;
  free(title);
  if (!utf8) return;
  size_t n = strlen(utf8);
  if (n >= ZPBOOKMARK_TITLE_SIZE) {
    // One byte is kept for the terminator, and the cut moves back to the start of a character.
    // With a cut at 10 and a three-byte character in bytes 9 to 11, byte 10 is a continuation
    // byte, so n drops to 9 and the whole character is left out.
    n = ZPBOOKMARK_TITLE_SIZE - 1;
    while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) n--;  // not inside a character
  }
  memcpy(out, utf8, n);
  out[n] = 0;
  free(utf8);
}

int32_t zpBookmarkGetVisited(const ZPObj* item) {
  ZPName* name = zpNameFind("Visited");
  ZPDictEntry* entry = name && dictOf(item) ? zpDictFind(dictOf(item), name) : nullptr;
  // Only a mark of the operator kind counts, so a Visited entry of another kind, such as a number,
  // reads as 0.
  return entry && entry->value.kind == ZPOBJ_OPERATOR ? static_cast<int32_t>(entry->value.payload.i) : 0;
}

void zpBookmarkSetVisited(ZPObj* item, int32_t value) {
  ZPDict* dict = dictOf(item);
  if (!dict) return;
  // An operator-kind value is the engine's own: the writer saves it as null, never as a number.
  ZPObj mark{};
  mark.kind = ZPOBJ_OPERATOR;
  mark.payload.i = value;
  // The mark is a convenience: a failure to store it is dropped, so that it does not surface later
  // as the error of some other operation.
  if (zpDictPutKey(dict, "Visited", &mark) != 0) dvkErrorClear();
}

// Visits items in document order, parent before children, with level 0 for top-level items. It
// uses its own stack, so depth does not consume the call stack. A nonzero result from visit ends
// the walk and is returned unchanged.
int zpBookmarkWalk(ZPDoc* doc, ZPBookmarkVisitFn visit, void* user) {
  ZPDict* root = outlineRoot(doc);
  if (!root || !visit) return 0;
  Seen seen{root};
  bool looped = false;
  std::vector<std::pair<ZPObj*, int32_t>> pending;  // the next sibling to visit, per open level
  ZPObj* item = link(root, "First");
  int32_t level = 0;
  while (item || !pending.empty()) {
    // The current chain has ended, so the walk resumes at the sibling saved by the nearest open
    // parent, with that parent's level. The saved sibling may be NULL, in which case the next turn
    // pops again.
    if (!item) {
      item = pending.back().first;
      level = pending.back().second;
      pending.pop_back();
      continue;
    }
    ZPDict* dict = item->payload.dict;
    if (!seen.insert(dict).second) {
      // A repeated item ends only its own chain; the remaining items are still visited and the
      // loop is reported at the end.
      looped = true;
      item = nullptr;
      continue;
    }
    if (int rc = visit(item, level, user)) return rc;
    ZPObj* next = link(dict, "Next");
    if (ZPObj* child = link(dict, "First")) {
      // For A with child A1 and sibling B, this saves B at level 0, then visits A1 at level 1;
      // when A1 has no Next, B is popped and the level is 0 again.
      pending.emplace_back(next, level);
      item = child;
      level++;
    } else {
      item = next;
    }
  }
  if (looped) {
    DVKERR(DVK_ERR_INVALID_DATA, "%s", zpGStrTr("Outline loop"));
    return DVK_ERR_INVALID_DATA;
  }
  return 0;
}

// Compares titles without regard to case. The result is an allocated array of pointers to the
// items' values, with its length in count; no match, a NULL title and a failed allocation all give
// NULL and a count of 0.
ZPObj** zpBookmarkFindByTitle(ZPDoc* doc, const char* title, int32_t* count) {
  if (count) *count = 0;
  ichar* wanted = title ? utf8toistrAlloc(title) : nullptr;
  if (!wanted) return nullptr;
  std::vector<ZPObj*> found;
  // Depth first from the root; a found item's children are not searched.
  Seen seen;
  std::vector<ZPObj*> stack;
  if (ZPObj* first = link(outlineRoot(doc), "First")) stack.push_back(first);
  while (!stack.empty()) {
    ZPObj* item = stack.back();
    stack.pop_back();
    for (; item && seen.insert(item->payload.dict).second; item = link(item->payload.dict, "Next")) {
      ichar* text = zpBookmarkGetiTitle(item);
      bool match = text && istricmp(text, wanted) == 0;
      free(text);
      if (match) {
        found.push_back(item);
        // Goes on to the next sibling, which is what leaves the children of a match out of the
        // search.
        continue;
      }
      if (ZPObj* child = link(item->payload.dict, "First")) {
        // The children come before the following siblings.
        if (ZPObj* next = link(item->payload.dict, "Next")) stack.push_back(next);
        // Pushed after the sibling so that it is popped first.
        stack.push_back(child);
        break;
      }
    }
  }
  free(wanted);
  // Titles are read only to be compared, so errors recorded on the way do not reach the caller.
  dvkErrorClear();
  if (found.empty()) return nullptr;
  auto* out = static_cast<ZPObj**>(dvkMalloc(found.size() * sizeof(ZPObj*), "zpBookmarkFindByTitle"));
  if (!out) return nullptr;
  memcpy(out, found.data(), found.size() * sizeof(ZPObj*));
  if (count) *count = static_cast<int32_t>(found.size());
  return out;
}

ZPObj* zpBookmarkGetLastSibling(ZPObj* item) {
  ZPDict* dict = dictOf(item);
  if (!dict) return item;
  Seen seen{dict};
  ZPObj* last = item;
  for (ZPObj* next = link(dict, "Next"); next && seen.insert(next->payload.dict).second;
       next = link(next->payload.dict, "Next"))
    last = next;
  return last;
}

// ---- Editing ---------------------------------------------------------------------------------------

ZPObj* zpDocCreateOutlines(ZPDoc* doc) {
  ZPDict* root = doc ? newItem(doc) : nullptr;
  if (!root || zpDictPutName(root, "Type", "Outlines") != 0) return nullptr;
  return valueOf(doc, root);
}

int zpDocSetOutlines(ZPDoc* doc, ZPObj* root) {
  ZPDict* catalog = zpDocGetCatalog(doc);
  ZPDict* dict = dictOf(root);
  if (!catalog || !dict) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDocSetOutlines");
    return DVK_ERR_INVALID_ARG;
  }
  if (int rc = setLink(catalog, "Outlines", dict)) return rc;
  markEdited(doc);
  return 0;
}

ZPObj* zpDocSetOutlinesWithItem(ZPDoc* doc, ZPObj* item) {
  ZPObj* root = zpDocCreateOutlines(doc);
  ZPDict* rootDict = dictOf(root);
  ZPDict* child = dictOf(item);
  if (!rootDict || !child) return nullptr;
  if (setLink(rootDict, "First", child) || setLink(rootDict, "Last", child) || setLink(child, "Parent", rootDict))
    return nullptr;
  // The item becomes the sole child of the new root, so links to former siblings are cut before
  // counting; otherwise countChain would follow Next and include them.
  removeKey(child, "Prev");
  removeKey(child, "Next");
  // The catalog is changed last, so a failure while linking or counting leaves the document's
  // previous outline in place.
  if (zpBookmarkUpdateCounts(doc, root) || zpDocSetOutlines(doc, root)) return nullptr;
  return root;
}

// Appends item, or a new one when item is NULL, after the last child. An item passed in must
// already be out of the tree: its Prev, Next and Parent are overwritten, but its old neighbours
// are not touched. Counts are left to the caller.
ZPObj* zpBookmarkAddChild(ZPDoc* doc, ZPObj* parent, ZPObj* item) {
  ZPDict* p = dictOf(parent);
  if (!doc || !p) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpBookmarkAddChild");
    return nullptr;
  }
  ZPDict* d = item ? dictOf(item) : newItem(doc);
  if (!d) return nullptr;
  if (ZPDict* first = linkDict(p, "First")) {
    // The end is found by walking from First and not by reading the parent's Last, so a wrong Last
    // does no harm and is corrected below.
    ZPDict* last = lastOf(first);
    if (setLink(last, "Next", d) || setLink(d, "Prev", last)) return nullptr;
  } else {
    removeKey(d, "Prev");
    if (setLink(p, "First", d)) return nullptr;
  }
  removeKey(d, "Next");
  if (setLink(p, "Last", d) || setLink(d, "Parent", p)) return nullptr;
  markEdited(doc);
  return item ? item : valueOf(doc, d);
}

ZPObj* zpBookmarkAddSibling(ZPDoc* doc, ZPObj* sibling, ZPObj* item) {
  ZPDict* s = dictOf(sibling);
  if (!doc || !s) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpBookmarkAddSibling");
    return nullptr;
  }
  // With a Parent the item goes to the end of that parent's children, not directly behind sibling.
  // Without one, only the chain itself is extended and no Parent or Last is set.
  if (ZPDict* parent = linkDict(s, "Parent")) {
    ZPObj value;
    return zpBookmarkAddChild(doc, zpObjSetDict(parent, &value), item);
  }
  ZPDict* d = item ? dictOf(item) : newItem(doc);
  if (!d) return nullptr;
  ZPDict* last = lastOf(s);
  if (setLink(last, "Next", d) || setLink(d, "Prev", last)) return nullptr;
  removeKey(d, "Next");
  markEdited(doc);
  return item ? item : valueOf(doc, d);
}

// The parent must have no children yet, because First and Last are both overwritten with the new
// item.
ZPObj* zpBookmarkAddFirstChild(ZPDoc* doc, ZPObj* parent) {
  ZPDict* p = dictOf(parent);
  if (!doc || !p) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpBookmarkAddFirstChild");
    return nullptr;
  }
  ZPDict* d = newItem(doc);
  if (!d) return nullptr;
  if (setLink(p, "First", d) || setLink(p, "Last", d) || setLink(d, "Parent", p)) return nullptr;
  markEdited(doc);
  return valueOf(doc, d);
}

int zpBookmarkSetTitleDest(ZPDoc* doc, ZPObj* item, const ichar* title, const ZPRect* rect, int32_t pageIndex,
                           float zoom) {
  ZPDict* d = dictOf(item);
  if (!doc || !d || !rect) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpBookmarkSetTitleDest");
    return DVK_ERR_INVALID_ARG;
  }
  // The index is 0-based while the message counts from 1: a bad index 4 is reported as page 5.
  uint32_t page = zpDocGetPageRef(doc, pageIndex);
  if (!page) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "Bad pagenumber %d", pageIndex + 1);
    return DVK_ERR_OUT_OF_RANGE;
  }
  ZPRect r = *rect;
  dvkRectNormalise(&r);
  ZPString* text = zpStringCreateFromIStr(d->pool, title ? title : u"", istrlen(title));
  ZPArray* dest = zpArrayCreateInPool(doc, 0, d->pool);
  if (!text || !dest) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPObj value;
  // Builds the destination [page XYZ left top zoom]. Each step runs only if the previous one
  // succeeded, and the item is touched after the array is complete, so a failure in building it
  // leaves the old Title and Dest.
  int rc = zpArrayAppend(dest, zpObjSetRef(page, &value));
  if (!rc) rc = zpArrayAppend(dest, zpObjSetName("XYZ", &value));
  if (!rc) rc = zpArrayAppend(dest, zpObjSetReal(r.left, &value));
  if (!rc) rc = zpArrayAppend(dest, zpObjSetReal(r.top, &value));
  if (!rc) rc = zpArrayAppend(dest, zpObjSetReal(zoom, &value));
  if (!rc) rc = zpDictPutString(d, "Title", text);
  if (!rc) rc = zpDictPutArray(d, "Dest", dest);
  if (rc) return rc;
  markEdited(doc);
  return 0;
}

// Gives the byte order mark FE FF followed by the text, high byte first, in a buffer the caller
// frees. The letter A (0x0041) becomes FE FF 00 41 with length 4. There is no terminator, so the
// length is needed.
char* zpIStrToUTF16BE(const ichar* text, size_t* length) {
  size_t n = istrlen(text);
  // Two bytes for each unit and two for the mark; skipped units make the length smaller than the
  // buffer, never larger.
  auto* bytes = static_cast<char*>(dvkMalloc(2 * n + 2, "moonshine makes you blind"));
  if (!bytes) return nullptr;
  size_t k = 0;
  bytes[k++] = static_cast<char>(0xFE);
  bytes[k++] = static_cast<char>(0xFF);
  for (size_t i = 0; i < n; i++) {
    if (text[i] == 0xE000) continue;  // the engine's empty marker is no character
    bytes[k++] = static_cast<char>(text[i] >> 8);
    bytes[k++] = static_cast<char>(text[i] & 0xFF);
  }
  if (length) *length = k;
  return bytes;
}

int zpBookmarkSetTitle(ZPDoc* doc, ZPObj* item, const ichar* title) {
  ZPDict* d = dictOf(item);
  if (!doc || !d) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpBookmarkSetTitle");
    return DVK_ERR_INVALID_ARG;
  }
  size_t n = 0;
  char* bytes = zpIStrToUTF16BE(title, &n);
  if (!bytes) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPString* text = zpStringCreate(d->pool, bytes, n);
  free(bytes);
  if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (int rc = zpDictPutString(d, "Title", text)) return rc;
  markEdited(doc);
  return 0;
}

ZPObj* zpBookmarkAppend(ZPDoc* doc, const ichar* title, int32_t pageIndex, const ZPRect* rect, float zoom) {
  if (!doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpBookmarkAppend");
    return nullptr;
  }
  // Checked before an outline is created, so a bad page number does not leave an empty outline
  // behind.
  if (!zpDocGetPageRef(doc, pageIndex)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "Bad pagenumber %d", pageIndex + 1);
    return nullptr;
  }
  ZPObj* root = nullptr;
  if (dictOf(zpDocGetOutlines(doc))) {
    // The new item's Parent must be able to refer to the root, so an inline root is made an object
    // first.
    root = linkableRoot(doc);
    if (!root) return nullptr;
  } else {
    root = zpDocCreateOutlines(doc);
    if (!root || zpDocSetOutlines(doc, root)) return nullptr;
  }
  ZPObj* item = zpBookmarkAddChild(doc, root, nullptr);
  if (!item || zpBookmarkSetTitleDest(doc, item, title, rect, pageIndex, zoom)) return nullptr;
  // The root counts its items: a new one left out of Count is an outline that lies about its size.
  if (zpBookmarkUpdateCounts(doc, root)) return nullptr;
  return item;
}

int zpBookmarkFixLast(ZPDict* dict) {
  if (!dict) return 0;
  // Without children lastOf gives NULL, and setLink then removes Last.
  ZPDict* last = lastOf(linkDict(dict, "First"));
  return setLink(dict, "Last", last);
}

// Gives -1 on failure. Counting is not a pure read: countChain also stores Count on the items with
// children that it passes.
int32_t zpBookmarkCountSubtree(ZPDoc* /*doc*/, ZPObj* item, int single) {
  Seen seen;
  int32_t n = 0;
  if (countChain(dictOf(item), single != 0, 0, seen, &n)) return -1;
  return n;
}

int zpBookmarkUpdateCounts(ZPDoc* doc, ZPObj* root) {
  ZPDict* r = dictOf(root);
  if (!r) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpBookmarkUpdateCounts");
    return DVK_ERR_INVALID_ARG;
  }
  // The root is entered as seen from the start, so a link leading back to it is not counted as an
  // item. Its Count becomes the number of items on all levels.
  Seen seen{r};
  int32_t sum = 0;
  if (ZPDict* first = linkDict(r, "First")) {
    if (int rc = countChain(first, false, 0, seen, &sum)) return rc;
  }
  if (int rc = zpDictPutInt(r, "Count", sum)) return rc;
  markEdited(doc);
  return 0;
}

int zpBookmarkDelete(ZPDoc* doc, ZPObj* item) {
  ZPDict* root = outlineRoot(doc);
  ZPDict* d = dictOf(item);
  if (!root || !d) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "Document has no outline");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  ZPDict* parent = parentOf(d);
  if (!parent) return DVK_ERR_MISSING_KEY;
  if (int rc = unlink(d, parent)) return rc;
  // Returning here also skips the recount, which has no root left to work on.
  if (parent == root && !linkDict(root, "First")) {
    // The last top-level item takes the outline with it.
    removeKey(zpDocGetCatalog(doc), "Outlines");
    markEdited(doc);
    return 0;
  }
  dropEmptyCount(parent, root);
  if (parent != root) {
    // When the parent is the root, unlink has already put Last right.
    if (int rc = zpBookmarkFixLast(root)) return rc;
  }
  return recount(doc);
}

int zpBookmarkMove(ZPDoc* doc, ZPObj* item, ZPObj* target, int after) {
  ZPDict* root = outlineRoot(doc);
  ZPDict* d = dictOf(item);
  ZPDict* t = dictOf(target);
  if (!root || !d || !t) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpBookmarkMove");
    return DVK_ERR_INVALID_ARG;
  }
  // Into itself or below itself the item would leave the tree as a ring nobody reaches.
  if (inside(t, d)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "A bookmark cannot move into itself");
    return DVK_ERR_INVALID_ARG;
  }
  if (after && t == root) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "Nothing can follow the outline root");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDict* parent = parentOf(d);
  if (!parent) return DVK_ERR_MISSING_KEY;
  // Moving an item into the parent it already has changes nothing; it is not taken to the end of
  // the children.
  if (!after && t == parent) return 0;
  // The target's parent is needed after the item is unlinked: find it before anything changes.
  ZPDict* targetParent = after ? parentOf(t) : nullptr;
  if (after && !targetParent) return DVK_ERR_MISSING_KEY;

  if (int rc = unlink(d, parent)) return rc;
  dropEmptyCount(parent, root);
  int rc = 0;
  if (after) {
    // Read after the unlink, so it cannot be the moved item itself. Moving Z behind X in X, Y, Z
    // first leaves X, Y; next is then Y, and the links become X, Z, Y.
    ZPDict* next = linkDict(t, "Next");
    rc = setLink(t, "Next", d);
    if (!rc) rc = setLink(d, "Prev", t);
    if (!rc) rc = setLink(d, "Next", next);
    // With no following sibling the moved item is now the final child, so the parent's Last must
    // name it.
    if (!rc) rc = next ? setLink(next, "Prev", d) : setLink(targetParent, "Last", d);
    if (!rc) rc = setLink(d, "Parent", targetParent);
  } else {
    if (ZPDict* last = linkDict(t, "Last")) {
      last = lastOf(last);
      rc = setLink(last, "Next", d);
      if (!rc) rc = setLink(d, "Prev", last);
    } else {
      rc = setLink(t, "First", d);
      if (!rc) removeKey(d, "Prev");
    }
    if (!rc) rc = setLink(t, "Last", d);
    if (!rc) rc = setLink(d, "Parent", t);
    // unlink leaves the item's own links alone, so the Next from its old place would otherwise
    // join the old siblings to this chain.
    if (!rc) removeKey(d, "Next");
  }
  if (rc) return rc;
  return recount(doc);
}

int zpDocAppendOutlines(ZPDoc* doc, ZPDoc* other) {
  if (!doc || !other) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDocAppendOutlines");
    return DVK_ERR_INVALID_ARG;
  }
  ZPObj* source = zpDocGetOutlines(other);
  // Another document without an outline is nothing to append, and so a success.
  if (!dictOf(source)) return 0;
  // Copied through its reference, so that the children's Parent finds the same copy.
  ZPObj from = *source;
  if (uint32_t id = zpDictGetID(dictOf(source))) zpObjSetRef(id, &from);
  ZPObj copy{};
  // Destinations of copied actions keep their targets: the outline's pages come along.
  if (int rc = zpObjCopyToDoc(doc, other, &from, &copy, 1)) return rc;
  ZPDict* item = copy.kind == ZPOBJ_REF ? zpDocGetDict(doc, &copy) : dictOf(&copy);
  // The copy must be an object of its own before it is linked, since its new neighbours and
  // children refer to it.
  if (item && !item->id) item = zpDocAddIndirectDict(doc, item);
  if (!item) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);

  const char* path = zpDocGetPath(other);
  // The file name is no longer than the path, so the path's length plus a terminator suffices;
  // without a path one byte holds the empty name. The resize then drops the unused tail.
  std::string name(path ? strlen(path) + 1 : 1, '\0');
  dvkPathSplit(nullptr, name.data(), path ? path : "");
  name.resize(strlen(name.c_str()));
  const char* format = zpGStrTr("Bookmarks from %s");
  // The length is taken from the translated format, which may differ per language. For "Bookmarks
  // from %s" and a.pdf this gives 17 + 5 + 1 = 23 bytes, where 21 are needed because the name
  // replaces the two characters of %s.
  std::string title(strlen(format) + name.size() + 1, '\0');
  snprintf(title.data(), title.size(), format, name.c_str());
  title.resize(strlen(title.c_str()));
  ZPString* text = zpStringCreateFromUTF8(item->pool, title.c_str());
  if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (int rc = zpDictPutString(item, "Title", text)) return rc;
  // The copied root now serves as an ordinary item holding the other document's bookmarks, so the
  // Type of an outline root no longer fits.
  removeKey(item, "Type");

  ZPObj* itemValue = valueOf(doc, item);
  if (!itemValue) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  // Without an outline a new root is built around the item, counts included; otherwise the item
  // goes behind the existing top-level items and the recount follows.
  if (!dictOf(zpDocGetOutlines(doc)))
    return zpDocSetOutlinesWithItem(doc, itemValue) ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPObj* root = linkableRoot(doc);
  if (!root) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  if (!zpBookmarkAddChild(doc, root, itemValue)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return recount(doc);
}
