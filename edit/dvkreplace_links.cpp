// Replacement inside the addresses of hyperlinks (see dvkreplace.h): the link annotations of each
// page, read straight from its Annots, whose action holds a URI, or a file (of a launch or remote
// go-to action).
#include <cstdlib>
#include <cstring>
#include <string>

#include "document/dvkdoc.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/dvkfind.h"
#include "edit/dvkregex.h"
#include "edit/dvkreplace.h"
#include "edit/zpreplace.h"
#include "edit/zpselect.h"
#include "edit/zpselect_internal.h"
#include "edit/zpselectundo.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpobjarray.h"
#include "pdf/zputils.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

namespace {

// Links of one page read at most: a damaged Annots array must not hold the search for ever.
constexpr int32_t kMaxLinks = 1000000;

// A dictionary entry looked up without leaving a missing key in the error slot.
ZPObj* probe(ZPDict* dict, const char* key, int kind) {
  if (!dict) return nullptr;
  const int code = dvkErrorGetCode();
  ZPObj* value = zpDictGet(dict, key, kind);
  if (!value && code == 0) dvkErrorClear();
  return value;
}

bool isName(ZPObj* value, const char* text) {
  ZPName* name = zpObjGetName(value);
  return name && strcmp(zpNameGetStr(name), text) == 0;
}

// Where a link keeps its address: the dictionary, the key, and whether it is a URI.
struct Address {
  ZPDict* dict = nullptr;
  const char* key = nullptr;
  bool uri = false;
};

// The address of the link annotation: its action's URI, else its file (a string, or the UF or F of
// a file specification). false when it has none.
bool linkAddress(ZPDict* annot, Address* out) {
  ZPDict* action = zpObjGetDict(probe(annot, "A", ZPOBJ_DICT));
  if (!action) return false;
  if (probe(action, "URI", ZPOBJ_STRING)) {
    *out = Address{action, "URI", true};
    return true;
  }
  if (probe(action, "F", ZPOBJ_STRING)) {
    *out = Address{action, "F", false};
    return true;
  }
  if (ZPDict* spec = zpObjGetDict(probe(action, "F", ZPOBJ_DICT))) {
    for (const char* key : {"UF", "F"})
      if (probe(spec, key, ZPOBJ_STRING)) {
        *out = Address{spec, key, false};
        return true;
      }
  }
  return false;
}

// The address as 16-bit text (free()); NULL when it cannot be read.
ichar* readAddress(const Address& a) {
  size_t bytes = 0;
  return zpObjGetIString(probe(a.dict, a.key, ZPOBJ_STRING), &bytes);
}

// Writes the new address. A URI holds no spaces: one that the replacement brings (or that a %20
// of the search turned into) is written %20 again.
int writeAddress(const Address& a, const ichar* text) {
  char* utf8 = istrtoUTF8Alloc(text);
  if (!utf8) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  std::string value = utf8;
  free(utf8);
  if (a.uri)
    for (size_t at = value.find(' '); at != std::string::npos; at = value.find(' ', at + 3)) value.replace(at, 1, "%20");
  return zpDictSetString(a.dict, a.key, value.c_str());
}

// The link annotations of a page's dictionary in order (every Link, with or without an address).
template <typename Fn>
int forLinksOf(ZPDict* pageDict, Fn fn) {
  ZPArray* annots = zpObjGetArray(probe(pageDict, "Annots", ZPOBJ_ARRAY));
  const int32_t count = annots ? zpArrayGetCount(annots) : 0;
  int32_t link = 0;
  for (int32_t i = 0; i < count && i < kMaxLinks; i++) {
    ZPDict* annot = zpObjGetDict(zpArrayGet(annots, i));
    if (!annot) {
      dvkErrorClear();
      continue;
    }
    if (!isName(probe(annot, "Subtype", ZPOBJ_NAME), "Link")) continue;
    int rc = fn(annot, link++);
    if (rc > 0) return rc;
    if (rc < 0) return rc;
  }
  return 0;
}

// The link annotations of page index in order.
template <typename Fn>
int forPageLinks(ZPDoc* doc, int32_t index, Fn fn) {
  ZPDict* pageDict = zpDocGetPageDict(doc, index);
  if (!pageDict) {
    dvkErrorClear();
    return 0;
  }
  return forLinksOf(pageDict, fn);
}

// What a link-address undo record keeps: where the address is found again (the annotation's
// object; for an annotation written into its page's Annots, the page's object and the link's place
// there: both stay right when pages move) and the value it had, copied into the document's pool.
struct LinkAddressUndo {
  uint32_t annotId = 0;
  uint32_t pageId = 0;
  int32_t linkIndex = -1;
  const ZPName* key = nullptr;
  ZPObj before{};
};

// Records the address about to be written over as one undo record; nothing while recording is
// suspended or the document has no undo stack.
int recordAddress(ZPDoc* doc, ZPDict* annot, int32_t page, int32_t index, const Address& a) {
  ZPSelect* select = zpDocGetSelect(doc);
  if (!select || zpSelectUndoIsSuspended(select)) {
    dvkErrorClear();
    return 0;
  }
  const ZPName* key = zpNameIntern(a.key);
  ZPDictEntry* entry = zpDictFind(a.dict, key);
  if (!entry) return 0;
  ZPUndoRecord* r = zpSelectUndoNewRecord(select, ZPUNDO_LINK_ADDRESS, "Replace Link");
  if (!r) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  auto* kept = static_cast<LinkAddressUndo*>(dvkChainAlloc(select->undoPool, sizeof(LinkAddressUndo)));
  int rc = kept ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!rc) {
    *kept = LinkAddressUndo{};
    kept->annotId = annot->id;
    ZPDict* pageDict = annot->id ? nullptr : zpDocGetPageDict(doc, page);
    kept->pageId = pageDict ? pageDict->id : 0;
    kept->linkIndex = index;
    kept->key = key;
    rc = zpObjDeepCopy(doc, &entry->value, &kept->before);
  }
  if (rc) {
    zpSelectUndoFreeRecord(select, r);
    return rc;
  }
  r->data = kept;
  r->page = page;
  rc = zpSelectUndoPush(select, r);
  if (rc) zpSelectUndoFreeRecord(select, r);
  return rc;
}

// Link searches take the pages in the other parity from text searches: the flags name page
// numbers for text and indexes for links.
bool skipLinkPage(const DVKFind* find, int32_t index) {
  if (index % 2 == 1) return find->evenOnly && !find->oddOnly;
  return find->oddOnly && !find->evenOnly;
}

ZPDoc* coreOf(DVKFind* find) { return find->zpdoc ? find->zpdoc : find->doc ? dvkDocGetZPDoc(find->doc) : nullptr; }

ichar* findInAddress(DVKFind* find, const ichar* address, const ichar* replacement) {
  return istrFindReplaceAll(address, find->text, replacement, find->matchCase, find->wildcards, find->wholeWords);
}

}  // namespace

ZPReplaceChange* dvkFindNextLink(DVKFind* find, ZPReplaceInfo* info) {
  ZPDoc* doc = find ? coreOf(find) : nullptr;
  if (!doc || !info || !find->text) return nullptr;
  for (int32_t rounds = 0; rounds < 2; rounds++) {
    if (find->startPage < find->rangeFirst) {
      find->startPage = find->rangeFirst;
      find->patternPos = 0;
    }
    for (int32_t page = find->startPage; page <= find->rangeLast; page++, find->patternPos = 0) {
      find->startPage = page;
      if (skipLinkPage(find, page)) continue;
      if (find->callback && dvkFindReportProgress(find, page + 1)) {
        find->cancelled = 1;
        dvkErrorClear();
        return nullptr;
      }
      ZPReplaceChange* found = nullptr;
      int rc = forPageLinks(doc, page, [&](ZPDict* annot, int32_t index) {
        if (index < find->patternPos) return 0;
        find->patternPos = index + 1;
        Address where;
        if (!linkAddress(annot, &where)) return 0;
        ichar* address = readAddress(where);
        // Without a replacement the search gives the place of the first match inside the address.
        const bool hit = address && findInAddress(find, address, nullptr) != nullptr;
        free(address);
        if (!hit) return 0;
        if (int err = zpReplaceInfoAddLinkChange(info, annot, nullptr, page, index)) return err;
        found = zpReplaceInfoGetChange(info, zpReplaceInfoChangeCount(info) - 1);
        return -1;
      });
      if (rc > 0) return nullptr;
      if (found) {
        dvkErrorClear();
        return found;
      }
    }
    // Round from the start of the document to where the search began.
    if (find->mode != DVK_FIND_WRAP || find->rangeFirst <= 0) break;
    const int32_t last = find->rangeFirst - 1;
    find->mode = DVK_FIND_PAGES;
    find->rangeFirst = 0;
    find->rangeLast = last;
    find->startPage = 0;
    find->patternPos = 0;
  }
  dvkErrorClear();
  return nullptr;
}

int dvkReplaceAllLinks(DVKFind* find, ZPReplaceInfo* info, int32_t* objectCount, int32_t* count) {
  ZPDoc* doc = find ? coreOf(find) : nullptr;
  if (!doc || !info || !find->text) return 0;
  zpReplaceInfoClearChanges(info);
  ichar* search = istrdup(find->text);
  if (!search) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  istrUnescapeSpaces(search);
  const ichar* replacement = info->text ? info->text : u"";
  const int32_t first = find->mode == DVK_FIND_WRAP ? 0 : find->currentPage;
  int rc = 0;
  for (int32_t page = first; page <= find->lastPage && !rc; page++) {
    if (skipLinkPage(find, page)) continue;
    rc = forPageLinks(doc, page, [&](ZPDict* annot, int32_t index) {
      Address where;
      if (!linkAddress(annot, &where)) return 0;
      ichar* address = readAddress(where);
      if (!address) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      istrUnescapeSpaces(address);
      ichar* changed = find->regex ? dvkRegexReplace(address, search, replacement)
                                   : istrFindReplaceAll(address, search, replacement, find->matchCase,
                                                        find->wildcards, find->wholeWords);
      free(address);
      if (!changed && find->regex && dvkErrorGetCode()) return dvkErrorGetCode();
      if (changed) {
        int err = recordAddress(doc, annot, page, index, where);
        if (!err) err = writeAddress(where, changed);
        free(changed);
        if (err) return err;
        if (objectCount) (*objectCount)++;
        if (count) (*count)++;
        info->replaceCount++;
        if ((err = zpReplaceInfoAddLinkChange(info, annot, nullptr, page, index)) != 0) return err;
        if (info->changed) info->changed(info->userData);
      }
      if (info->changed) info->changed(info->userData);
      return 0;
    });
  }
  free(search);
  return rc;
}

int dvkReplaceLink(DVKFind* find, ZPReplaceInfo* info, ZPReplaceChange* link) {
  if (!link || !link->annotDict) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", zpGStrTr("try to replace empty hyperlink"));
    return DVK_ERR_TYPE_CHECK;
  }
  if (!find || !info || !find->text) return 0;
  Address where;
  if (!linkAddress(link->annotDict, &where)) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  ichar* address = readAddress(where);
  if (!address) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // One link's address is read into a bounded buffer: a longer one is refused, never cut.
  if (istrlen(address) > size_t(DVK_REPLACE_LINK_MAX)) {
    free(address);
    DVKERR(DVK_ERR_LIMIT_CHECK, "hyperlink address longer than %d characters", int(DVK_REPLACE_LINK_MAX));
    return DVK_ERR_LIMIT_CHECK;
  }
  ichar* changed = findInAddress(find, address, info->text ? info->text : u"");
  const bool differs = changed && istrcmp(changed, address) != 0;
  free(address);
  int rc = 0;
  if (differs) {
    rc = recordAddress(coreOf(find), link->annotDict, link->pageIndex, link->index, where);
    if (!rc) rc = writeAddress(where, changed);
    if (!rc) {
      info->replaceCount++;
      rc = zpReplaceInfoAddLinkChange(info, link->annotDict, link->link, link->pageIndex, link->index);
      if (!rc && info->changed) info->changed(info->userData);
    }
  }
  free(changed);
  return rc;
}

int dvkUndoLinkAddress(ZPSelect* select, ZPUndoRecord* record, ZPUndoInfo* info) {
  const auto* kept = record ? static_cast<const LinkAddressUndo*>(record->data) : nullptr;
  ZPDoc* doc = select ? select->doc : nullptr;
  if (!doc || !kept || !info) return 0;
  ZPDict* annot = nullptr;
  if (kept->annotId) {
    annot = zpObjGetDict(zpDocGetObj(doc, kept->annotId));
  } else if (ZPDict* pageDict = kept->pageId ? zpObjGetDict(zpDocGetObj(doc, kept->pageId)) : nullptr) {
    forLinksOf(pageDict, [&](ZPDict* link, int32_t index) {
      if (index != kept->linkIndex) return 0;
      annot = link;
      return -1;
    });
  }
  dvkErrorClear();
  Address where;
  if (!annot || !linkAddress(annot, &where) || strcmp(where.key, zpNameGetStr(kept->key)) != 0) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "%s", zpGStrTr("The hyperlink whose address was replaced is no longer there"));
    return DVK_ERR_DOES_NOT_EXIST;
  }
  if (int rc = zpDictPut(where.dict, kept->key, &kept->before)) return rc;
  info->page = record->page;
  info->linksChanged = 1;
  return 0;
}
