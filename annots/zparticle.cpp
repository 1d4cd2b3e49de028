// Article threads and their beads.
#include "annots/zparticle.h"

#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "annots/zpannot.h"
#include "annots/zpannot_internal.h"
#include "document/zpdocapi.h"
#include "document/zpdoc_pagemap.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpstring.h"
#include "runtime/ichar.h"
#include "runtime/diag.h"

namespace {

// Only an existing array counts: a Threads entry of another kind reads as NULL without make, and
// with make is replaced by a new empty array. Readers pass false, so asking about threads does not
// add an entry to the catalog.
ZPArray* threadsArray(ZPDoc* doc, bool make) {
  ZPDict* catalog = doc ? zpDocGetCatalog(doc) : nullptr;
  if (!catalog) return nullptr;
  ZPObj* value = zpDictProbe(catalog, "Threads");
  if (value && value->kind == ZPOBJ_ARRAY) return value->payload.array;
  if (!make) return nullptr;
  ZPArray* array = zpAnnotNewArray(doc, 0);
  if (!array || zpDictPutArray(catalog, "Threads", array)) return nullptr;
  return array;
}

// The packed reference stored under key, 0 when it is no reference.
uint32_t refUnder(ZPDict* dict, const char* key) {
  // Goes to the raw entry because the reference itself is wanted, not the object behind it. A
  // dictionary stored directly under the key therefore gives 0, as does a key with no known name.
  ZPName* name = zpNameFind(key);
  ZPDictEntry* entry = dict && name ? zpDictFind(dict, name) : nullptr;
  ZPObj* value = entry ? zpDictEntryGetObj(entry) : nullptr;
  return value && value->kind == ZPOBJ_REF ? value->payload.ref : 0;
}

// Takes the entries that refer to the object out of the array (compared unresolved).
void removeRef(ZPArray* array, uint32_t id) {
  // Runs from the end so that a deletion does not disturb the positions still to be checked. An
  // object listed twice loses both entries: 5, 7, 7 without 7 leaves 5.
  for (int32_t i = zpArrayGetCount(array) - 1; i >= 0; i--)
    if (array->items[i].kind == ZPOBJ_REF && array->items[i].payload.ref == id) zpArrayDelete(array, i);
}

// Links between threads and beads are stored as references, which is why both are created as
// indirect objects. The 0 for success lets callers chain several writes with || and stop at the
// first failure.
int putRef(ZPDict* dict, const char* key, ZPDict* target) { return zpDictPutRef(dict, key, zpDictGetID(target)); }

// The last bead: V of the first, else a bounded walk of N.
ZPDict* lastBead(ZPDict* thread) {
  // Follows N until it is missing or leads back to the first bead. In a ring that closes on some
  // other bead the walk ends after kZpMaxBeads steps and gives the bead reached by then.
  ZPDict* first = zpThreadGetFirstBead(thread);
  if (!first) return nullptr;
  ZPDict* bead = first;
  for (int32_t n = 0; n < kZpMaxBeads; n++) {
    ZPDict* next = zpBeadGetNext(bead);
    if (!next || zpDictSame(next, first)) return bead;
    bead = next;
  }
  return bead;
}

}  // namespace

// Two pointers can stand for one object, so equal non-zero object ids count as the same. An id of
// 0 identifies nothing: such dictionaries match only by pointer, and NULL matches only NULL.
bool zpDictSame(const ZPDict* a, const ZPDict* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return zpDictGetID(a) != 0 && zpDictGetID(a) == zpDictGetID(b);
}

ZPDict* zpDocAddThread(ZPDoc* doc) {
  ZPArray* threads = threadsArray(doc, true);
  if (!threads) {
    // An error already recorded while the array was looked up or made is kept; the general one is
    // set only when there is none.
    if (!dvkErrorGetCode()) dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "zpDocAddThread: no catalog");
    return nullptr;
  }
  // The thread must be indirect, since Threads receives a reference to it. It starts without F,
  // and zpThreadInsertBead sets that with the first bead.
  ZPDict* thread = zpDictCreateIndirect(doc);
  if (!thread || zpDictPutName(thread, "Type", "Thread")) return nullptr;
  ZPObj ref;
  if (zpArrayAppend(threads, zpObjSetRef(zpDictGetID(thread), &ref))) return nullptr;
  zpDocSetModified(doc);
  return thread;
}

// An index outside the array, or a catalog without Threads, is an error here, whereas
// zpDocGetThreadIndex answers -1 quietly.
ZPDict* zpDocGetThread(ZPDoc* doc, int32_t index) {
  ZPArray* threads = threadsArray(doc, false);
  if (!threads || index < 0 || index >= zpArrayGetCount(threads)) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_OUT_OF_RANGE, "Thread index %d", index);
    return nullptr;
  }
  return zpObjGetDict(zpArrayGet(threads, index));
}

int32_t zpDocGetThreadIndex(ZPDoc* doc, ZPDict* thread) {
  ZPArray* threads = threadsArray(doc, false);
  if (!threads || !thread) return -1;
  const int32_t count = zpArrayGetCount(threads);
  for (int32_t i = 0; i < count; i++) {
    // The items are examined as stored. A reference is compared by its id, and a thread written
    // directly into the array is compared through zpDictSame.
    const ZPObj& item = threads->items[i];
    if (item.kind == ZPOBJ_REF && item.payload.ref == zpDictGetID(thread)) return i;
    if (item.kind == ZPOBJ_DICT && zpDictSame(item.payload.dict, thread)) return i;
  }
  return -1;
}

// Takes the beads off their pages first, while the ring can still be reached through the thread,
// and then drops the entry from Threads. The dictionaries of the thread and its beads, and the
// links between them, are left as they are. Later threads move down one index.
int zpDocDeleteThread(ZPDoc* doc, int32_t index) {
  ZPArray* threads = threadsArray(doc, false);
  if (!threads || index < 0 || index >= zpArrayGetCount(threads)) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_OUT_OF_RANGE, "Thread index %d", index);
    return DVK_ERR_OUT_OF_RANGE;
  }
  ZPDict* thread = zpObjGetDict(zpArrayGet(threads, index));
  // The pages no longer list the thread's beads.
  ZPDict* first = zpThreadGetFirstBead(thread);
  ZPDict* bead = first;
  // Ends when N is missing or returns to the first bead; the bound stops a damaged ring that does
  // neither.
  for (int32_t n = 0; bead && n < kZpMaxBeads; n++) {
    ZPDict* next = zpBeadGetNext(bead);
    const int32_t page = zpBeadGetPageIndex(doc, bead);
    if (page >= 0) {
      // The page obtained here is held only for this edit and is given back by zpPageRelease
      // below.
      if (ZPPage* p = zpDocGetPage(doc, page)) {
        ZPObj* b = zpDictProbe(zpPageGetDict(p), "B");
        if (b && b->kind == ZPOBJ_ARRAY) removeRef(b->payload.array, zpDictGetID(bead));
        zpPageRelease(p);
      }
    }
    if (!next || zpDictSame(next, first)) break;
    bead = next;
  }
  const int rc = zpArrayDelete(threads, index);
  if (!rc) zpDocSetModified(doc);
  return rc;
}

// Appends a reference to B, making the array when the page has none or the entry is of another
// kind. It does not look for an existing entry, so adding a bead twice lists it twice.
int zpPageAddBead(ZPPage* page, ZPDict* bead) {
  ZPDict* pageDict = page ? zpPageGetDict(page) : nullptr;
  if (!pageDict || !bead) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  ZPObj* b = zpDictProbe(pageDict, "B");
  ZPArray* beads = b && b->kind == ZPOBJ_ARRAY ? b->payload.array : nullptr;
  if (!beads) {
    beads = zpAnnotNewArray(page->doc, 0);
    if (!beads) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (int rc = zpDictPutArray(pageDict, "B", beads)) return rc;
  }
  ZPObj item;
  return zpArrayAppend(beads, zpObjSetRef(zpDictGetID(bead), &item)) ? dvkErrorCodeOr(DVK_ERR_NO_MEMORY) : 0;
}

// Works on the page dictionary rather than the page. The result is 0 even when the bead was not
// listed, and an emptied B array stays in place.
int zpPageRemoveBead(ZPDict* pageDict, ZPDict* bead) {
  ZPObj* b = pageDict && bead ? zpDictProbe(pageDict, "B") : nullptr;
  if (b && b->kind == ZPOBJ_ARRAY) removeRef(b->payload.array, zpDictGetID(bead));
  return 0;
}

// Makes a complete bead that is a ring of one: N and V both point to itself. It is listed on its
// page and names its thread in T, but the thread does not reach it until zpThreadInsertBead links
// it in.
ZPDict* zpBeadCreate(ZPDoc* doc, ZPDict* thread, int32_t page, const ZPRect* rect) {
  if (!doc || !thread || !rect) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "zpBeadCreate: no document, thread or rectangle");
    return nullptr;
  }
  // The page is resolved before anything is created, so a bad page number leaves no half-built
  // bead behind.
  const uint32_t pageRef = page >= 0 && page < zpDocGetPageCount(doc) ? zpDocGetPageRef(doc, page) : 0;
  if (!pageRef) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_OUT_OF_RANGE, "Bad page number for bead");
    return nullptr;
  }
  ZPDict* bead = zpDictCreateIndirect(doc);
  if (!bead || zpDictPutName(bead, "Type", "Bead") || putRef(bead, "T", thread) ||
      zpDictPutRef(bead, "P", pageRef) || putRef(bead, "N", bead) || putRef(bead, "V", bead))
    return nullptr;
  ZPArray* r = zpAnnotNewArray(doc, 4);
  if (!r) return nullptr;
  // The order of a PDF rectangle array: the lower-left corner, then the upper-right one.
  const float numbers[4] = {rect->left, rect->bottom, rect->right, rect->top};
  ZPObj item;
  for (int i = 0; i < 4; i++) zpArraySet(r, i, zpObjSetReal(numbers[i], &item));
  if (zpDictPutArray(bead, "R", r)) return nullptr;
  // The page lists its beads in B.
  if (ZPPage* p = zpDocGetPage(doc, page)) {
    // The result is kept in rc so that the page is released on failure too.
    const int rc = zpPageAddBead(p, bead);
    zpPageRelease(p);
    if (rc) return nullptr;
  }
  return bead;
}

// Links a new bead behind after, or at the end of the thread when after is NULL. F changes only
// for an empty thread, so a bead cannot be put in front of the first one this way; behind the last
// bead it simply becomes the new last.
ZPDict* zpThreadInsertBead(ZPDoc* doc, ZPDict* thread, ZPDict* after, int32_t page, const ZPRect* rect) {
  ZPDict* bead = zpBeadCreate(doc, thread, page, rect);
  if (!bead) return nullptr;
  ZPDict* first = zpThreadGetFirstBead(thread);
  if (!first) {
    // The new bead already points to itself both ways, so setting F is enough to make a valid
    // ring.
    if (putRef(thread, "F", bead)) return nullptr;
  } else {
    ZPDict* prev = after ? after : lastBead(thread);
    ZPDict* next = zpBeadGetNext(prev);
    // A chain whose last bead has no N is closed here by going on to the first. With a single bead
    // A, prev and next are both A, and the four writes below give A to new to A in both
    // directions.
    if (!next) next = first;
    if (putRef(bead, "V", prev) || putRef(bead, "N", next) || putRef(prev, "N", bead) || putRef(next, "V", bead))
      return nullptr;
  }
  zpDocSetModified(doc);
  return bead;
}

ZPDict* zpThreadAddBead(ZPDoc* doc, ZPDict* thread, int32_t page, const ZPRect* rect) {
  return zpThreadInsertBead(doc, thread, nullptr, page, rect);
}

int zpThreadSetDefaultInfo(ZPDoc* doc, ZPDict* thread) {
  if (!doc || !thread) return (DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpThreadSetDefaultInfo without a thread"), DVK_ERR_INVALID_ARG);
  ZPDict* info = zpDictCreate(doc);
  if (!info) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (int rc = zpAnnotSetString(doc, info, "Untitled", nullptr, "Title")) return rc;
  return zpDictPutDict(thread, "I", info);
}

// This getter and the two below pass NULL through as NULL, which lets the ring walks in this file
// go on without testing each step.
ZPDict* zpThreadGetFirstBead(ZPDict* thread) { return thread ? zpDictProbeDict(thread, "F") : nullptr; }

ZPDict* zpBeadGetNext(ZPDict* bead) { return bead ? zpDictProbeDict(bead, "N") : nullptr; }

ZPDict* zpBeadGetThread(ZPDict* bead) { return bead ? zpDictProbeDict(bead, "T") : nullptr; }

int32_t zpThreadGetBeadCount(ZPDict* thread) {
  ZPDict* first = zpThreadGetFirstBead(thread);
  if (!first) return 0;
  int32_t count = 1;
  // Counts steps, not distinct beads: a ring that loops without coming back to the first bead
  // counts up to kZpMaxBeads. ringOf removes such repeats.
  for (ZPDict* bead = zpBeadGetNext(first); bead && !zpDictSame(bead, first) && count < kZpMaxBeads;
       bead = zpBeadGetNext(bead))
    count++;
  return count;
}

ZPDict* zpThreadGetBead(ZPDict* thread, int32_t index) {
  // The count walks the ring and the loop below walks it again, so visiting all beads by index
  // costs quadratic time; following zpBeadGetNext is cheaper.
  if (index < 0 || index >= zpThreadGetBeadCount(thread)) return nullptr;
  ZPDict* bead = zpThreadGetFirstBead(thread);
  for (int32_t i = 0; i < index && bead; i++) bead = zpBeadGetNext(bead);
  return bead;
}

// Unlike zpBeadGetPageIndex, which looks at the bead's own P alone, this borrows the page of a
// following bead when P is missing. The caller gives the page back with zpPageRelease.
ZPPage* zpBeadGetPage(ZPDoc* doc, ZPDict* bead) {
  if (!doc || !bead) return nullptr;
  // The first bead of the ring from this one that names its page.
  uint32_t ref = 0;
  // The walk stops at the first P that is a reference, or once it is back at the starting bead.
  ZPDict* at = bead;
  for (int32_t i = 0; at && i < kZpMaxBeads && !(ref = refUnder(at, "P")); i++) {
    at = zpBeadGetNext(at);
    if (zpDictSame(at, bead)) break;
  }
  if (!ref) {
    if (at) dvkErrorSet(__FILE__, __LINE__, DVK_ERR_MISSING_KEY, "No Page reference in article");
    return nullptr;
  }
  const int32_t count = zpDocGetPageCount(doc);
  for (int32_t i = 0; i < count; i++)
    if (zpDocGetPageRef(doc, i) == ref) return zpDocGetPage(doc, i);
  dvkErrorSet(__FILE__, __LINE__, DVK_ERR_NOT_AVAILABLE, "Page ref missing from document");
  return nullptr;
}

// Gives -1 without setting an error, both for a bead without a P reference and for a reference
// that matches no page of the document. Callers use that to skip beads that are on no page.
int32_t zpBeadGetPageIndex(ZPDoc* doc, ZPDict* bead) {
  const uint32_t ref = refUnder(bead, "P");
  if (!doc || !ref) return -1;
  const int32_t count = zpDocGetPageCount(doc);
  for (int32_t i = 0; i < count; i++)
    if (zpDocGetPageRef(doc, i) == ref) return i;
  return -1;
}

namespace {

// A key for which no name is found cannot be in the dictionary, so there is nothing to remove.
void dropKey(ZPDict* dict, const char* key) {
  if (const ZPName* name = zpNameFind(key)) zpDictRemove(dict, name);
}

// The thread's beads in reading order, each once (a file's ring may revisit a bead).
std::vector<ZPDict*> ringOf(ZPDict* thread) {
  std::vector<ZPDict*> out;
  std::unordered_set<uint32_t> seen;
  const int32_t count = zpThreadGetBeadCount(thread);
  ZPDict* bead = zpThreadGetFirstBead(thread);
  for (int32_t i = 0; i < count && bead; i++, bead = zpBeadGetNext(bead)) {
    const uint32_t id = zpDictGetID(bead);
    // For links A, B, C and back to B, the count runs to its limit but the result is A, B, C. A
    // bead without an object id cannot be recognised this way and is kept each time.
    if (id && !seen.insert(id).second) continue;
    out.push_back(bead);
  }
  return out;
}

// Finds the page through the bead's P, so it has to run while P is still there.
void unlistFromPage(ZPDoc* doc, ZPDict* bead) {
  const int32_t page = zpBeadGetPageIndex(doc, bead);
  if (page < 0) return;
  if (ZPPage* p = zpDocGetPage(doc, page)) {
    zpPageRemoveBead(zpPageGetDict(p), bead);
    zpPageRelease(p);
  }
}

}  // namespace

// Gives the bead that follows the deleted one. All checks come before the first write, so a bead
// that is not in its thread, or is the only one, leaves the ring untouched.
ZPDict* zpBeadDelete(ZPDoc* doc, ZPDict* bead) {
  ZPDict* thread = zpBeadGetThread(bead);
  if (!doc || !thread) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "zpBeadDelete: Invalid thread");
    return nullptr;
  }
  const std::vector<ZPDict*> ring = ringOf(thread);
  // The ring size stands for not found, since it is no valid position.
  size_t at = ring.size();
  for (size_t i = 0; i < ring.size(); i++)
    if (zpDictSame(ring[i], bead)) at = i;
  if (at == ring.size()) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_NO_SUCH_OBJECT, "Bead not part of thread");
    return nullptr;
  }
  if (ring.size() < 2) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_SYNTAX, "Thread must have at least 1 bead");
    return nullptr;
  }
  // Relinked from the walked ring, not from the bead's own V, which a file may get wrong.
  ZPDict* prev = ring[(at + ring.size() - 1) % ring.size()];
  // Both neighbours wrap round. In a ring of 3 with at 0, prev is (0 + 3 - 1) % 3 = 2 and next is
  // 1; adding the size first keeps the unsigned value from going below zero. In a ring of 2 both
  // are the remaining bead, which is then linked to itself.
  ZPDict* next = ring[(at + 1) % ring.size()];
  if (putRef(prev, "N", next) || putRef(next, "V", prev)) return nullptr;
  // The thread has to start at the next bead when its first one goes, or F would lead to a bead
  // outside the ring.
  if (at == 0 && putRef(thread, "F", next)) return nullptr;
  unlistFromPage(doc, bead);
  // The bead stays as an unreferenced object; it no longer points into the ring.
  dropKey(bead, "N");
  dropKey(bead, "V");
  dropKey(bead, "T");
  zpDocSetModified(doc);
  return next;
}

// Positions are zero-based, include both ends and refer to the ring before any deletion. Of five
// beads, the range 1 to 2 leaves those at 0, 3 and 4.
int zpThreadDeleteBeadRange(ZPDoc* doc, ZPDict* thread, int32_t first, int32_t last) {
  const std::vector<ZPDict*> ring = ringOf(thread);
  const int32_t count = static_cast<int32_t>(ring.size());
  if (!doc || !thread || first < 0 || first > last || last >= count) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_OUT_OF_RANGE, "Bead range %d to %d outside the thread's %d beads", first,
                last, count);
    return DVK_ERR_OUT_OF_RANGE;
  }
  // Refused as a whole before anything is deleted; otherwise the loop would fail at the last bead
  // with the others already gone.
  if (first == 0 && last == count - 1) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_SYNTAX, "Thread must have at least 1 bead");
    return DVK_ERR_SYNTAX;
  }
  // Works from the list taken at the start, so earlier deletions do not shift the later positions.
  for (int32_t i = first; i <= last; i++)
    if (!zpBeadDelete(doc, ring[i])) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
  return 0;
}

int zpThreadDeleteBeadsOnPages(ZPDoc* doc, ZPDict* thread, int32_t firstPage, int32_t lastPage) {
  if (!doc || !thread || firstPage < 0 || firstPage > lastPage) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_OUT_OF_RANGE, "Page range %d to %d", firstPage, lastPage);
    return DVK_ERR_OUT_OF_RANGE;
  }
  const std::vector<ZPDict*> ring = ringOf(thread);
  std::vector<ZPDict*> doomed;
  for (ZPDict* bead : ring) {
    const int32_t page = zpBeadGetPageIndex(doc, bead);
    // A bead without a page has index -1 and stays, because firstPage is at least 0.
    if (page >= firstPage && page <= lastPage) doomed.push_back(bead);
  }
  if (doomed.empty()) return 0;
  // A thread cannot be emptied bead by bead, as zpBeadDelete refuses the last one, so when every
  // bead is to go the thread itself is deleted. It must then be listed in Threads.
  if (doomed.size() == ring.size()) {
    const int32_t index = zpDocGetThreadIndex(doc, thread);
    if (index < 0) {
      dvkErrorSet(__FILE__, __LINE__, DVK_ERR_TYPE_CHECK, "Thread not a dictionary");
      return DVK_ERR_TYPE_CHECK;
    }
    return zpDocDeleteThread(doc, index);
  }
  for (ZPDict* bead : doomed)
    if (!zpBeadDelete(doc, bead)) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
  return 0;
}
// Gives the number of units copied without the terminator, or -1 when the entry is missing or no
// string. A text of 10 units with size 5 copies 4 and returns 4. Without a buffer the full length
// is returned, so a caller can measure first and allocate one unit more.
int32_t zpThreadGetiInfo(ZPDict* thread, const char* key, ichar* out, int32_t size) {
  // The buffer is terminated at once, so it holds an empty text on the -1 returns as well.
  if (out && size > 0) out[0] = 0;
  ZPDict* info = thread && key ? zpDictProbeDict(thread, "I") : nullptr;
  ZPObj* value = info ? zpDictProbe(info, key) : nullptr;
  if (!value || value->kind != ZPOBJ_STRING) return -1;
  ichar* text = zpString2ichar(value->payload.str);
  if (!text) return -1;
  int32_t length = static_cast<int32_t>(istrlen(text));
  if (out && size > 0) {
    if (length > size - 1) length = size - 1;
    istrncpy(out, text, static_cast<size_t>(length));
    out[length] = 0;
  }
  // The converted text belongs to this function and is freed once it has been copied.
  free(text);
  return length;
}

int zpThreadSetInfo(ZPDoc* doc, ZPDict* thread, const char* key, const ichar* text) {
  if (!doc || !thread || !key) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "zpThreadSetInfo: no document, thread or key");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDict* info = zpDictProbeDict(thread, "I");
  if (!info) {
    info = zpDictCreate(doc);
    if (!info) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (int rc = zpDictPutDict(thread, "I", info)) return rc;
    // Read back from the thread, so that the string below is written into the dictionary the
    // thread now gives for I.
    info = zpDictProbeDict(thread, "I");
    if (!info) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  ZPString* string = zpStringCreateFromIChar(zpDocFile(doc)->pool, text ? text : u"", istrlen(text));
  if (!string) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (int rc = zpDictPutString(info, key, string)) return rc;
  zpDocSetModified(doc);
  return 0;
}

// Repeats the bead's rectangle on each page after its own up to lastPage. A bead on page 2 with
// lastPage 5 gives new beads on 3, 4 and 5, added in that order at the end of the thread, wherever
// the bead itself stands in it.
int zpThreadAddBeadsToPages(ZPDoc* doc, ZPDict* thread, ZPDict* bead, int32_t lastPage) {
  if (!doc || !thread || !bead) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "zpThreadAddBeadsToPages: no document, thread or bead");
    return DVK_ERR_INVALID_ARG;
  }
  const int32_t page = zpBeadGetPageIndex(doc, bead);
  if (page < 0) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_OUT_OF_RANGE, "Bad page number for bead");
    return DVK_ERR_OUT_OF_RANGE;
  }
  // Nothing lies after the bead's own page, which counts as success rather than an error.
  if (lastPage <= page) return 0;
  ZPRect rect{};
  if (int rc = zpAnnotGetRect(bead, &rect)) return rc;
  // Checked before the first copy, so that a page past the end adds nothing.
  if (lastPage >= zpDocGetPageCount(doc)) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_OUT_OF_RANGE, "Bad page number for bead");
    return DVK_ERR_OUT_OF_RANGE;
  }
  for (int32_t p = page + 1; p <= lastPage; p++)
    if (!zpThreadInsertBead(doc, thread, nullptr, p, &rect)) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  return 0;
}

// The zero-based position counted from F, or -1 for a bead that the walk does not meet before it
// returns to the first bead, runs out of links or reaches its bound.
int32_t zpBeadGetIndex(ZPDict* thread, ZPDict* bead) {
  ZPDict* first = zpThreadGetFirstBead(thread);
  ZPDict* at = first;
  for (int32_t i = 0; at && bead && i < kZpMaxBeads; i++) {
    if (zpDictSame(at, bead)) return i;
    at = zpBeadGetNext(at);
    if (zpDictSame(at, first)) break;
  }
  return -1;
}
