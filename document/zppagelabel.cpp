// Page labels: ranges of the catalog's PageLabels number tree and the label texts of pages.
#include "document/zppagelabel.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpnumtree.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"
#include "runtime/roman.h"
#include "runtime/utils.h"

namespace {

// A key's value of the kind, or NULL; an absent key is no error here.
ZPObj* probe(ZPDict* dict, const char* key, int kind) {
  // The key is checked for presence first, so zpDictGetByName runs only for an entry that exists.
  // A null dict gives a null name and ends in the same NULL, which lets callers pass a missing
  // catalog straight in.
  ZPName* name = dict ? zpNameFind(key) : nullptr;
  if (!name || !zpDictFind(dict, name)) return nullptr;
  ZPObj* value = zpDictGetByName(dict, name, kind);
  return value;
}

// Only looks and never creates the tree: NULL covers both a missing catalog and a PageLabels entry
// that is no dictionary. The public functions clear the error state after using it.
ZPDict* pageLabels(ZPDoc* doc) {
  ZPDict* catalog = zpDocGetCatalog(doc);
  ZPObj* labels = probe(catalog, "PageLabels", ZPOBJ_DICT);
  return labels ? labels->payload.dict : nullptr;
}

// The range the walk of the tree is after: its place in key order, then what was found there.
struct NthRange {
  // 0-based position of the wanted range among the tree's pairs, not a page index.
  int32_t wanted;
  // Pairs visited before the current one.
  int32_t seen;
  int32_t firstPage;
  ZPObj* value;
};

// Tree visitor: 0 lets the walk go on and 1 ends it, the value zpDocGetPageLabelEntry tests for.
// With wanted 2, the calls that see 0 and 1 pass by and the third call stores its key and value.
int takeNthRange(int32_t key, ZPObj* value, void* user) {
  auto* nth = static_cast<NthRange*>(user);
  if (nth->seen++ != nth->wanted) return 0;
  nth->firstPage = key;
  nth->value = value;
  return 1;
}

}  // namespace

int zpDocGetPageLabelEntry(ZPDoc* doc, int32_t n, int32_t* outFirstPage, int32_t* outFirstNumber,
                           ichar** outPrefix, const char** outStyle) {
  // Prefix and style are reset before any check, so a caller may test or free them after a 0
  // result. The two number outputs are written only when the range is found.
  if (outPrefix) *outPrefix = nullptr;
  if (outStyle) *outStyle = nullptr;
  if (!doc || n < 0) return 0;
  NthRange nth{n, 0, 0, nullptr};
  int found = 0;
  if (ZPDict* labels = pageLabels(doc); labels && zpNumTreeEnum(labels, takeNthRange, &nth) == 1) {
    ZPObj* value = nth.value;
    // A pair whose value is not a label dictionary counts as a place in the order but is reported
    // as not found.
    if (value && value->kind == ZPOBJ_DICT) {
      ZPDict* label = value->payload.dict;
      if (outFirstPage) *outFirstPage = nth.firstPage;
      ZPObj* style = probe(label, "S", ZPOBJ_NAME);
      if (outStyle && style) *outStyle = zpNameGetStr(style->payload.name);
      ZPObj* start = probe(label, "St", ZPOBJ_INT);
      if (outFirstNumber) *outFirstNumber = start ? start->payload.i : 1;
      ZPObj* prefix = probe(label, "P", ZPOBJ_STRING);
      if (outPrefix && prefix && prefix->payload.str) *outPrefix = zpString2ichar(prefix->payload.str);
      found = 1;
    }
  }
  // The result alone says whether the range exists, so errors recorded by the lookups must not
  // reach the caller.
  dvkErrorClear();
  return found;
}

// Works in three steps: make sure a tree exists, get the dictionary keyed exactly firstPage (found
// or inserted), then write S, St and P into it. An existing range is edited in place, so entries
// that no longer apply have to be removed explicitly.
int zpDocSetPageLabel(ZPDoc* doc, int32_t firstPage, int32_t firstNumber, const ichar* prefix, const char* style) {
  if (!doc) return 0;
  ZPDict* catalog = zpDocGetCatalog(doc);
  if (!catalog) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (firstPage < 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "Page label for page %d", firstPage);
    return DVK_ERR_INVALID_ARG;
  }
  ZPDict* labels = pageLabels(doc);
  if (!labels) {
    labels = zpDictCreate(doc);
    if (!labels || zpDictPutDict(catalog, "PageLabels", labels) != 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  ZPDict* target = nullptr;
  if (!probe(labels, "Nums", ZPOBJ_ARRAY) && !probe(labels, "Kids", ZPOBJ_ARRAY)) {
    // A new tree starts with an unnumbered range at the first page.
    ZPArray* nums = zpArrayCreateInPool(doc, 2, zpDocFile(doc)->pool);
    // The PDF format requires a label range at page index 0. Setting page 4 in a document without
    // labels therefore gives ranges at 0 and 4, while setting page 0 finds this empty dictionary
    // below and fills it in.
    ZPDict* empty = zpDictCreate(doc);
    if (!nums || !empty) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    ZPObj k{}, e{};
    if (zpArraySet(nums, 0, zpObjSetInt(0, &k)) || zpArraySet(nums, 1, zpObjSetDict(empty, &e)) ||
        zpDictPutArray(labels, "Nums", nums))
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  // A tree of Kids (made by another program) is searched and extended as a tree: adding Nums
  // beside its Kids would break it. Limits can bring the page onto another key: not its range.
  ZPObj* value = nullptr;
  int32_t key = 0;
  // Only an exact key may be edited. With ranges at 0 and 10, firstPage 10 changes the existing
  // dictionary, but 4 must get a new one, or the labels of pages 0 to 3 would change too.
  if (zpNumTreeLookup(labels, firstPage, &value, &key) == ZPTREE_FOUND && key == firstPage && value &&
      value->kind == ZPOBJ_DICT)
    target = value->payload.dict;
  // Drops what the lookups may have recorded, so that a failure below is reported by its own code.
  dvkErrorClear();
  if (!target) {
    ZPDict* fresh = zpDictCreate(doc);
    if (!fresh) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    ZPObj v;
    if (zpNumTreeInsert(labels, firstPage, zpObjSetDict(fresh, &v)) != 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    // The tree stores a copy when the record came from another pool: take the stored one.
    ZPObj* stored = nullptr;
    int32_t key = 0;
    if (zpNumTreeLookup(labels, firstPage, &stored, &key) != ZPTREE_FOUND || !stored || stored->kind != ZPOBJ_DICT)
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    target = stored->payload.dict;
  }
  int rc = 0;
  // Without S the range shows no number, and zpPageLabelGetStr gives the prefix alone. An empty
  // style is treated like NULL.
  if (style && *style) {
    rc = zpDictPutName(target, "S", style);
  } else {
    zpDictRemove(target, zpNameIntern("S"));
  }
  // Written even when it is 1, because an edited range may still hold another St that would
  // otherwise stay in effect.
  if (!rc) rc = zpDictPutInt(target, "St", firstNumber > 0 ? firstNumber : 1);
  if (!rc) {
    // Only NULL removes P; an empty prefix takes this branch and is stored as a string.
    if (prefix) {
      ZPString* text = zpStringCreateFromIStr(zpDocFile(doc)->pool, prefix, istrlen(prefix));
      rc = text ? zpDictPutString(target, "P", text) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    } else {
      zpDictRemove(target, zpNameIntern("P"));
    }
  }
  if (rc) return rc;
  dvkErrorClear();
  return 0;
}

// Pages of the removed range fall to the range before it and continue its count. With decimal
// ranges at 0 (St 1) and 5, removing 5 makes page index 5 show 6.
void zpDocDeletePageLabel(ZPDoc* doc, int32_t firstPage) {
  if (!doc) return;
  // The tree's removal keeps the Limits of the nodes that have them in step.
  if (ZPDict* labels = pageLabels(doc)) zpNumTreeRemove(labels, firstPage);
  dvkErrorClear();
}

ZPDict* zpDocGetPageLabelDict(ZPDoc* doc, int32_t pageIndex, int32_t* outFirstPage) {
  if (outFirstPage) *outFirstPage = 0;
  if (!doc || pageIndex < 0) return nullptr;
  ZPDict* labels = pageLabels(doc);
  ZPDict* result = nullptr;
  if (labels) {
    ZPObj* value = nullptr;
    int32_t key = 0;
    // For an index between two keys the lookup answers ZPTREE_NOT_FOUND but still hands back the
    // pair before it, which is the range in effect. With ranges at 0 and 4, index 6 gives key 4.
    int rc = zpNumTreeLookup(labels, pageIndex, &value, &key);
    // A range that starts after the page (Limits raising the index) is no range of the page.
    if ((rc == ZPTREE_FOUND || rc == ZPTREE_NOT_FOUND) && value && value->kind == ZPOBJ_DICT && key <= pageIndex) {
      // The dictionary belongs to the document; the caller must not free it.
      result = value->payload.dict;
      if (outFirstPage) *outFirstPage = key;
    }
  }
  dvkErrorClear();
  return result;
}

ZPDict* zpPageGetLabelDict(ZPPage* page, int32_t* outFirstPage) {
  if (outFirstPage) *outFirstPage = 0;
  if (!page) return nullptr;
  return zpDocGetPageLabelDict(page->doc, page->index, outFirstPage);
}

char* alphaIndexStr(int32_t n) {
  char* text = static_cast<char*>(dvkMalloc(ZPPAGELABEL_MAX_CHARS + 1, "alphaIndexStr"));
  if (!text) return nullptr;
  text[0] = 0;
  if (n < 1) return text;
  // Counting from 0 keeps Z in its own round: n = 26 gives k = 25, one Z. For n = 28, k = 27 gives
  // the letter B and 27 / 26 + 1 = 2 copies, "BB".
  int32_t k = n - 1;
  int32_t repeat = k / 26 + 1;
  // The buffer has room for this many letters and the terminator, so the cut must come before the
  // memset.
  if (repeat > ZPPAGELABEL_MAX_CHARS) repeat = ZPPAGELABEL_MAX_CHARS;
  memset(text, 'A' + k % 26, static_cast<size_t>(repeat));
  text[repeat] = 0;
  return text;
}

ichar* zpPageLabelGetStr(ZPDict* label, int32_t firstPage, int32_t pageIndex) {
  // The size is fixed up front; the prefix and the number are both cut to fit it below.
  ichar* text = static_cast<ichar*>(dvkMalloc((ZPPAGELABEL_MAX_CHARS + 1) * sizeof(ichar), "zpPageLabelGetStr"));
  if (!text) return nullptr;
  text[0] = 0;
  if (!label) return text;
  ZPObj* start = probe(label, "St", ZPOBJ_INT);
  // Summed in 64 bits because a file can hold an St near the 32-bit limit; the result is then
  // clamped. For a range at index 4 with St 1, index 6 gives 1 + 6 - 4 = 3, shown as "iii" in
  // style r.
  int64_t number = static_cast<int64_t>(start ? zpObjGetInt(start) : 1) + pageIndex - firstPage;
  if (number > INT32_MAX) number = INT32_MAX;
  if (number < INT32_MIN) number = INT32_MIN;
  int32_t n = static_cast<int32_t>(number);

  std::string digits;
  ZPObj* style = probe(label, "S", ZPOBJ_NAME);
  if (style) {
    // Only the first letter of the style name counts. A name that starts with none of A, a, R and
    // r is shown in decimal, so an unknown style still gives a number.
    char kind = zpNameGetStr(style->payload.name)[0];
    if (kind == 'A' || kind == 'a') {
      char* letters = alphaIndexStr(n);
      if (!letters) {
        free(text);
        return nullptr;
      }
      digits = letters;
      free(letters);
      // alphaIndexStr spells in capitals only, so style a is folded afterwards.
      if (kind == 'a')
        for (char& c : digits) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    } else if (kind == 'R' || kind == 'r') {
      // Roman numerals have no zero or negative numbers; such a page shows its prefix alone.
      digits = n > 0 ? dvkRomanNumeral(n) : "";
      for (char& c : digits)
        c = static_cast<char>(kind == 'R' ? toupper(static_cast<unsigned char>(c)) : tolower(static_cast<unsigned char>(c)));
    } else {
      digits = std::to_string(n);
    }
  }

  size_t used = 0;
  ZPObj* prefix = probe(label, "P", ZPOBJ_STRING);
  if (prefix && prefix->payload.str) {
    ichar* p = zpString2ichar(prefix->payload.str);
    if (!p) {
      free(text);
      return nullptr;
    }
    // Labels hold ZPPAGELABEL_MAX_CHARS characters: a longer prefix is cut, never in a pair.
    size_t len = istrlen(p);
    if (len > ZPPAGELABEL_MAX_CHARS) {
      len = ZPPAGELABEL_MAX_CHARS;
      // If the 99th unit is the first half of a surrogate pair, its second half lies past the cut.
      // It is dropped as well, leaving 98 units.
      if (p[len - 1] >= 0xD800 && p[len - 1] <= 0xDBFF) len--;
    }
    memcpy(text, p, len * sizeof(ichar));
    used = len;
    free(p);
  }
  // The number gets only the room the prefix left. After a prefix of 97 characters, 1234 appears
  // as "12".
  for (char c : digits) {
    if (used >= ZPPAGELABEL_MAX_CHARS) break;
    text[used++] = static_cast<unsigned char>(c);
  }
  text[used] = 0;
  dvkErrorClear();
  return text;
}

ichar* zpDocGetPageLabelStr(ZPDoc* doc, int32_t pageIndex) {
  int32_t first = 0;
  // The dictionary and its first page must come from the same lookup, because the number is
  // counted from that page.
  ZPDict* label = zpDocGetPageLabelDict(doc, pageIndex, &first);
  return zpPageLabelGetStr(label, first, pageIndex);
}

ichar* zpPageLabelAddPageNumber(const ichar* label, int32_t pageNumber) {
  if (!label) return nullptr;
  size_t len = istrlen(label);
  // The longest addition, " (-2147483648)", takes 14 characters and a terminator, well within the
  // 100 extra units.
  ichar* text = static_cast<ichar*>(dvkMalloc((len + 100) * sizeof(ichar), "zpPageLabelAddPageNumber"));
  if (!text) return nullptr;
  memcpy(text, label, (len + 1) * sizeof(ichar));
  // The label's leading decimal number (0 when it has none).
  char bytes[101];
  istrtoc(bytes, sizeof bytes, label);
  int64_t value = 0;
  // Stops once the value passes INT32_MAX, so it cannot overflow 64 bits and cannot equal a page
  // number either.
  for (const char* p = bytes; *p >= '0' && *p <= '9' && value <= INT32_MAX; p++) value = value * 10 + (*p - '0');
  // "12a" on page 12 stays as it is, "iv" on page 4 becomes "iv (4)", and "A-3" on page 3 becomes
  // "A-3 (3)" because its number does not lead.
  if (value != pageNumber) {
    char number[32];
    snprintf(number, sizeof number, " (%d)", pageNumber);
    istrcpyc(text + len, number);
  }
  return text;
}

int zpObjGetXRefIdStr(ZPPage* page, char* buffer, size_t size, const ZPRect* bounds) {
  if (buffer && size) buffer[0] = 0;
  if (!page || !page->dict || !buffer || size == 0 || !bounds) return 0;
  ZPObj* annots = probe(page->dict, "Annots", ZPOBJ_ARRAY);
  if (!annots) {
    dvkErrorClear();
    return 0;
  }
  // The annotation whose rectangle is nearest the bounds (sum of the four distances),
  // among those that meet it.
  const ZPRect& box = *bounds;
  // Id 0 means no match, which is why annotations without an id are passed over below.
  uint32_t best = 0;
  double bestDistance = INFINITY;
  ZPArray* list = annots->payload.array;
  for (int32_t i = 0; i < zpArrayGetCount(list); i++) {
    ZPObj* item = &list->items[i];
    // The raw array item is read for its reference, since the object fetched next is the
    // dictionary itself. An annotation stored directly in the array falls back on its dictionary's
    // own id.
    uint32_t id = item->kind == ZPOBJ_REF ? item->payload.ref : 0;
    ZPObj* annot = zpArrayGet(list, i);
    if (!annot || annot->kind != ZPOBJ_DICT) continue;
    if (!id) id = annot->payload.dict->id;
    ZPObj* rect = probe(annot->payload.dict, "Rect", ZPOBJ_ARRAY);
    float r[4];
    if (!rect || zpObjGetArrayCount(rect) < 4) continue;
    bool ok = true;
    // One missing or non-numeric coordinate rules the annotation out; r is used only when all four
    // were filled.
    for (int k = 0; k < 4 && ok; k++) {
      ZPObj* c = zpArrayGet(rect->payload.array, k);
      ok = c && (c->kind == ZPOBJ_INT || c->kind == ZPOBJ_REAL);
      if (ok) r[k] = zpObjGetReal(c);
    }
    if (!ok) continue;
    // A Rect may name any two opposite corners, so the sides are put in order before they are
    // compared.
    float left = fminf(r[0], r[2]), right = fmaxf(r[0], r[2]);
    float bottom = fminf(r[1], r[3]), top = fmaxf(r[1], r[3]);
    // Rectangles that merely touch along an edge still count as meeting.
    if (left > box.right || right < box.left || bottom > box.top || top < box.bottom) continue;
    double distance = fabs(left - box.left) + fabs(right - box.right) + fabs(top - box.top) + fabs(bottom - box.bottom);
    // Strictly less, so the earlier annotation in the array wins a tie. For bounds 0 0 100 50
    // (left, bottom, right, top), a Rect of 2 1 99 50 has distance 2 + 1 + 0 + 1 = 4.
    if (distance < bestDistance && id) {
      bestDistance = distance;
      best = id;
    }
  }
  dvkErrorClear();
  if (!best) return 0;
  snprintf(buffer, size, "%s:%x", "xref", best);
  return 1;
}

// ---- Labels that follow their pages ------------------------------------------------------------

int zpDocGetPageLabelList(ZPDoc* doc, std::vector<ZPPageLabelOf>* out) {
  if (!out) return 0;
  // Emptied before the document is looked at, so a 0 result never leaves old labels in the list.
  out->clear();
  if (!doc || !pageLabels(doc)) {
    dvkErrorClear();
    return 0;
  }
  out->reserve(static_cast<size_t>(zpDocPageMapCount(doc)));
  for (int32_t i = 0; i < zpDocPageMapCount(doc); i++) {
    ZPPageLabelOf label;
    label.style.clear();
    int32_t first = 0;
    if (ZPDict* range = zpDocGetPageLabelDict(doc, i, &first)) {
      if (ZPObj* style = probe(range, "S", ZPOBJ_NAME)) label.style = zpNameGetStr(style->payload.name);
      ZPObj* start = probe(range, "St", ZPOBJ_INT);
      // The same count and clamp as in zpPageLabelGetStr, so the stored number is the one the page
      // shows.
      int64_t number = static_cast<int64_t>(start ? start->payload.i : 1) + i - first;
      label.number = static_cast<int32_t>(number > INT32_MAX ? INT32_MAX : number < INT32_MIN ? INT32_MIN : number);
      ZPObj* prefix = probe(range, "P", ZPOBJ_STRING);
      if (prefix && prefix->payload.str) {
        label.hasPrefix = true;
        // The raw bytes are taken by length, not converted to text: a UTF-16 prefix contains zero
        // bytes and has to return unchanged through zpDocSetPageLabelList.
        label.prefix.assign(reinterpret_cast<const char*>(prefix->payload.str->bytes), prefix->payload.str->length);
      }
    }
    out->push_back(std::move(label));
  }
  dvkErrorClear();
  return 1;
}

ZPPageLabelOf zpPageLabelOfNumber(int32_t pageNumber) {
  ZPPageLabelOf label;
  // A run of such labels with rising numbers, say 5, 6, 7, is folded into one range by
  // zpDocSetPageLabelList.
  label.style = "D";
  label.number = pageNumber;
  return label;
}

// Builds a complete new tree and hangs it in the catalog as the last step, so a failure while
// building leaves the document's present labels in place.
int zpDocSetPageLabelList(ZPDoc* doc, const std::vector<ZPPageLabelOf>& labels) {
  if (!doc) return 0;
  ZPDict* catalog = zpDocGetCatalog(doc);
  if (!catalog) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // A range needs a page to start at: a document without pages keeps what it has.
  if (labels.empty()) return 0;
  // A page continues the range of the page before it when it shows the next number in the same
  // style with the same prefix (or, without a style, the same prefix).
  auto continues = [](const ZPPageLabelOf& before, const ZPPageLabelOf& page) {
    if (before.style != page.style || before.hasPrefix != page.hasPrefix || before.prefix != page.prefix) return false;
    // Without a style the number is not shown and does not split a range. The INT32_MAX test keeps
    // the addition from overflowing.
    return page.style.empty() || (before.number < INT32_MAX && page.number == before.number + 1);
  };
  std::vector<int32_t> starts;
  // Labels i, ii, iii, 1, 2 give starts 0 and 3, hence two ranges and four array entries.
  for (size_t i = 0; i < labels.size(); i++)
    if (i == 0 || !continues(labels[i - 1], labels[i])) starts.push_back(static_cast<int32_t>(i));
  // The array holds a key and a value for each range, and twice the count must still fit its
  // 32-bit size.
  if (starts.size() > static_cast<size_t>(INT32_MAX / 2)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "Too many page label ranges");
    return DVK_ERR_OUT_OF_RANGE;
  }
  ZPArray* nums = zpArrayCreateInPool(doc, static_cast<int32_t>(2 * starts.size()), zpDocFile(doc)->pool);
  if (!nums) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPObj value{};
  for (size_t k = 0; k < starts.size(); k++) {
    const ZPPageLabelOf& label = labels[static_cast<size_t>(starts[k])];
    ZPDict* range = zpDictCreate(doc);
    if (!range) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    int rc = 0;
    if (!label.style.empty()) {
      rc = zpDictPutName(range, "S", label.style.c_str());
      // St is left out for 1, the value readers assume when it is absent.
      if (!rc && label.number != 1)
        rc = zpDictPutInt(range, "St", label.number > 0 ? label.number : 1);
    }
    if (!rc && label.hasPrefix) {
      ZPString* text = zpStringCreate(zpDocFile(doc)->pool, label.prefix.data(), label.prefix.size());
      rc = text ? zpDictPutString(range, "P", text) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    // Keys go to even places and their dictionaries to the odd place after. The starts were
    // collected in page order, which gives the ascending keys a number tree needs.
    if (!rc) rc = zpArraySet(nums, static_cast<int32_t>(2 * k), zpObjSetInt(starts[k], &value));
    if (!rc) rc = zpArraySet(nums, static_cast<int32_t>(2 * k + 1), zpObjSetDict(range, &value));
    if (rc) return rc;
  }
  ZPDict* tree = zpDictCreate(doc);
  if (!tree) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = zpDictPutArray(tree, "Nums", nums);
  if (!rc) rc = zpDictPutDict(catalog, "PageLabels", tree);
  if (!rc) dvkErrorClear();
  return rc;
}
