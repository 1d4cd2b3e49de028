// Choice fields: their options, which of them are selected, and writing selections and options.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "annots/zpacroform.h"
#include "annots/zpacroform_internal.h"
#include "annots/zpannot_internal.h"
#include "document/zpdocapi.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfile.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"

namespace {

// A linear search for an exact match, so when two options share a text the first one wins. Null
// entries are passed over, and a null list or null text gives -1, so callers need not check before
// asking.
int32_t indexOf(ichar* const* list, int32_t count, const ichar* text) {
  for (int32_t i = 0; list && text && i < count; i++)
    if (list[i] && istrcmp(list[i], text) == 0) return i;
  return -1;
}

// The dictionary that takes I (and V): the nearest up the chain that has I, else the widget.
ZPDict* selectionTarget(ZPAcroForm* r) {
  ZPDict* at = zpFieldFindInheritable(r->widget, "I");
  return at ? at : r->widget;
}

// V holds export values: a display text stands for its option's export value; a text that is no
// option's is written as given.
const ichar* exportOf(ZPAcroForm* r, const ichar* text) {
  // With a display text "Red" exported as "R", "Red" gives "R", an unlisted "Blue" gives "Blue",
  // and null gives an empty string. The pointer is borrowed from the record or the caller and must
  // not be freed.
  int32_t at = indexOf(r->optionTexts, r->optionCount, text);
  return at >= 0 && r->optionValues && r->optionValues[at] ? r->optionValues[at] : text ? text : u"";
}

ichar* copyText(const ichar* text) {
  ichar* out = istrdup(text ? text : u"");
  if (!out) DVKERR(DVK_ERR_NO_MEMORY, "zpFieldGetOptions");
  return out;
}

}  // namespace

// Null slots are harmless, so half-filled lists can be passed as long as count covers the slots in
// use.
void zpFreeTextList(ichar** texts, int32_t count) {
  if (!texts) return;
  for (int32_t i = 0; i < count; i++) free(texts[i]);
  free(texts);
}

// Splits Opt into two parallel lists. The display texts are returned and belong to the caller. The
// export values go to the record, which frees them later, or are freed here when no record is
// given. Null means no Opt array or no memory.
ichar** zpFieldGetOptions(ZPDict* dict, int32_t* count, ZPAcroForm* record) {
  if (count) *count = 0;
  ZPObj* opt = zpFieldGetInherited(dict, "Opt", ZPOBJ_ARRAY);
  ZPArray* items = opt ? opt->payload.array : nullptr;
  const int32_t n = zpArrayGetCount(items);
  if (!items) return nullptr;
  // The extra slot keeps the allocation non-empty for an empty Opt, which then returns a list with
  // count 0 rather than the null that stands for no Opt.
  auto** texts = static_cast<ichar**>(dvkCalloc(sizeof(ichar*) * size_t(n + 1), "zpFieldGetOptions"));
  auto** values = static_cast<ichar**>(dvkCalloc(sizeof(ichar*) * size_t(n + 1), "zpFieldGetOptions Values"));
  if (!texts || !values) {
    free(texts);
    free(values);
    DVKERR(DVK_ERR_NO_MEMORY, "zpFieldGetOptions");
    return nullptr;
  }
  int32_t kept = 0;
  for (int32_t i = 0; i < n; i++) {
    ZPObj* item = zpArrayGet(items, i);
    ZPObj* shown = nullptr;
    ZPObj* exported = nullptr;
    if (item && item->kind == ZPOBJ_STRING) {
      shown = exported = item;
    } else if (item && item->kind == ZPOBJ_ARRAY) {
      const int32_t m = zpArrayGetCount(item->payload.array);
      if (m >= 1) {
        // A pair is export value first, display text second: [(R) (Red)] gives text "Red" and
        // value "R". A one-element array uses its only element for both.
        shown = zpArrayGet(item->payload.array, m == 1 ? 0 : 1);
        exported = zpArrayGet(item->payload.array, 0);
      }
    }
    if (!item) dvkErrorClear();
    // An entry without a string to show takes no slot. kept moves only for accepted entries, so
    // texts and values stay aligned.
    if (!shown || shown->kind != ZPOBJ_STRING) continue;
    texts[kept] = zpAnnotTextOf(shown);
    values[kept] = exported && exported->kind == ZPOBJ_STRING ? zpAnnotTextOf(exported) : copyText(texts[kept]);
    if (!texts[kept] || !values[kept]) {
      // kept + 1 takes in the current slot, where one of the two strings may exist without the
      // other.
      zpFreeTextList(texts, kept + 1);
      zpFreeTextList(values, kept + 1);
      return nullptr;
    }
    kept++;
  }
  if (record) {
    zpFreeTextList(record->optionValues, record->optionCount);
    record->optionValues = values;
  } else {
    zpFreeTextList(values, kept);
  }
  if (count) *count = kept;
  return texts;
}

// Compares the field's value with the export values, not with the display texts, so the record's
// options must be loaded first. No value or no match gives -1.
int32_t zpFieldGetSelectedIndex(ZPDict* dict, ZPAcroForm* record) {
  if (!record) return -1;
  ichar* v = zpFieldGetValueString(dict);
  int32_t at = indexOf(record->optionValues, record->optionCount, v);
  free(v);
  return at;
}

// Reads a selection held as an array. A single choice comes back as the return value; a multiple
// one goes to selectedIndexes and selectedCount with -1 returned, so -1 means "nothing selected"
// only while selectedCount is 0.
int32_t zpFieldGetISelectedIndex(ZPDict* dict, ZPAcroForm* record) {
  if (!record) return -1;
  // The old list goes first, so that the early returns below cannot leave an outdated selection in
  // the record.
  free(record->selectedIndexes);
  record->selectedIndexes = nullptr;
  record->selectedCount = 0;
  ZPArray* array = nullptr;
  zpFieldWalkUp(dict, [&](ZPDict* d) {
    for (const char* key : {"I", "V"}) {
      ZPObj* v = zpDictProbe(d, key);
      if (v && v->kind == ZPOBJ_ARRAY) {
        array = v->payload.array;
        return true;
      }
    }
    return false;
  });
  if (!array) return -1;
  // An integer is already an option index, while a string is an export value to look up. Both
  // failure codes, -1 and -2, are negative, and the code below tests only the sign.
  auto indexOfItem = [&](ZPObj* item) -> int32_t {
    if (item && item->kind == ZPOBJ_INT) return zpObjGetInt(item);
    if (item && item->kind == ZPOBJ_STRING) {
      ichar* text = zpAnnotTextOf(item);
      int32_t at = indexOf(record->optionValues, record->optionCount, text);
      free(text);
      return at;
    }
    if (!item) dvkErrorClear();
    return -2;
  };
  const int32_t n = zpArrayGetCount(array);
  if (n == 1) {
    ZPObj* item = zpArrayGet(array, 0);
    return item && item->kind == ZPOBJ_INT ? zpObjGetInt(item) : -1;
  }
  if (n > 1 && (record->flags & ZPFIELD_MULTISELECT)) {
    auto* indexes = static_cast<int32_t*>(dvkMalloc(sizeof(int32_t) * size_t(n), "zpFieldGetISelectedIndex"));
    if (!indexes) {
      DVKERR(DVK_ERR_NO_MEMORY, "zpFieldGetISelectedIndex");
      return -1;
    }
    for (int32_t i = 0; i < n; i++) {
      int32_t at = indexOfItem(zpArrayGet(array, i));
      indexes[i] = at < 0 ? 0 : at;
    }
    record->selectedIndexes = indexes;
    record->selectedCount = n;
    return -1;
  }
  // What is left is an empty array, or several entries in a field without the multi-select flag.
  // In the second case only the first entry counts: [3 5] gives 3.
  if (n < 1) return -1;
  int32_t at = indexOfItem(zpArrayGet(array, 0));
  return at < 0 ? -1 : at;
}

// Turns a display text into its export value as newly allocated UTF-8, which the caller frees.
// Unlike exportOf, a text that is no option's gives null instead of itself.
char* zpAcroFormGetExportValue(ZPAcroForm* record, const ichar* value) {
  if (!record || !value) return nullptr;
  int32_t at = indexOf(record->optionTexts, record->optionCount, value);
  return at < 0 ? nullptr : istrtoUTF8Alloc(record->optionValues[at]);
}

// The text is written to V as given, without a lookup, so the caller supplies the export value
// that belongs to index.
void zpAcroFormSetSelectedIndex(ZPDoc* doc, ZPAcroForm* record, int32_t index, const ichar* text) {
  if (!doc || !record || record->kind != ZPFIELD_CHOICE) return;
  ZPDict* target = selectionTarget(record);
  ZPObj* now = zpDictProbe(target, "I");
  ZPArray* i = now && now->kind == ZPOBJ_ARRAY ? zpAnnotDirectArray(target, "I") : nullptr;
  if (i) zpArrayClear(i);
  else i = zpAnnotNewArray(doc, 0);
  ZPObj item;
  if (!i || zpArrayAppend(i, zpObjSetInt(index, &item)) || zpDictPutArray(target, "I", i)) return;
  if (zpFieldPutText(doc, target, "V", text)) return;
  // The cached selection changes only after both dictionary writes have succeeded. selected and
  // selectedIndexes exclude each other, so the list is dropped.
  record->selected = index;
  free(record->selectedIndexes);
  record->selectedIndexes = nullptr;
  record->selectedCount = 0;
  record->dirty = 1;
  zpDocSetModified(doc);
}

void zpAcroFormSetSelectedIndexes(ZPDoc* doc, ZPAcroForm* record, const ichar* const* texts, int32_t count) {
  if (!doc || !record || record->kind != ZPFIELD_CHOICE || count < 0) return;
  std::vector<int32_t> indexes(size_t(count), 0);
  for (int32_t k = 0; texts && k < count; k++) {
    int32_t at = indexOf(record->optionTexts, record->optionCount, texts[k]);
    indexes[size_t(k)] = at < 0 ? 0 : at;
  }
  // No selection stores no index: I is removed rather than written empty.
  ZPDict* target = selectionTarget(record);
  if (count == 0) {
    zpDictRemove(target, zpNameIntern("I"));
    zpDictRemove(target, zpNameIntern("V"));
  } else {
    // I lists the indexes in increasing order, as readers expect it.
    std::vector<int32_t> sorted = indexes;
    std::sort(sorted.begin(), sorted.end());
    ZPArray* i = zpAnnotNewArray(doc, 0);
    ZPObj item;
    if (!i) return;
    for (int32_t k = 0; k < count; k++)
      if (zpArrayAppend(i, zpObjSetInt(sorted[size_t(k)], &item))) return;
    // One selection stores V as a plain string, the form zpFieldGetSelectedIndex looks up; only
    // several make it an array.
    if (count == 1) {
      if (zpDictPutArray(target, "I", i) || zpFieldPutText(doc, target, "V", exportOf(record, texts ? texts[0] : nullptr)))
        return;
    } else {
      ZPArray* values = zpAnnotNewArray(doc, 0);
      if (!values) return;
      for (int32_t k = 0; k < count; k++) {
        ZPString* s = zpFieldTextString(doc, exportOf(record, texts ? texts[k] : nullptr));
        if (!s || zpArrayAppend(values, zpObjSetString(s, &item))) return;
      }
      if (zpDictPutArray(target, "I", i) || zpDictPutArray(target, "V", values)) return;
      record->valueArray = values;
    }
  }
  int32_t* kept = nullptr;
  if (count > 1) {
    kept = static_cast<int32_t*>(dvkMalloc(sizeof(int32_t) * size_t(count), "zpAcroFormSetSelectedIndexes selected indexes"));
    if (!kept) {
      DVKERR(DVK_ERR_NO_MEMORY, "zpAcroFormSetSelectedIndexes selected indexes");
      return;
    }
    // The record keeps the caller's order, not the sorted order of I.
    memcpy(kept, indexes.data(), sizeof(int32_t) * size_t(count));
  }
  free(record->selectedIndexes);
  record->selectedIndexes = kept;
  record->selectedCount = count > 1 ? count : 0;
  record->selected = count == 1 ? indexes[0] : -1;
  record->dirty = 1;
  zpDocSetModified(doc);
}

// TI is changed where the field inherits it from, else it is set on the widget. dirty is left
// alone, unlike in the selection setters.
void zpAcroFormSetTopIndex(ZPDoc* doc, ZPAcroForm* record, int32_t index) {
  if (!doc || !record || record->kind != ZPFIELD_CHOICE) return;
  ZPDict* at = zpFieldFindInheritable(record->widget, "TI");
  if (zpDictPutInt(at ? at : record->widget, "TI", index)) return;
  record->topIndex = index;
  zpDocSetModified(doc);
}

// pairs is flat, display text before export value, and count is the number of pairs, so it holds 2
// * count pointers. Null pairs or a count of 0 or less removes the options. changed becomes 1 only
// when a new list has been stored.
int zpFieldSetOptions(ZPDoc* doc, ZPAcroForm* record, const ichar* const* pairs, int32_t count, int32_t* changed) {
  if (changed) *changed = 0;
  if (!doc || !record) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpFieldSetOptions");
  if (!pairs || count <= 0) {
    zpDictRemove(record->widget, zpNameIntern("Opt"));
    zpFreeTextList(record->optionTexts, record->optionCount);
    zpFreeTextList(record->optionValues, record->optionCount);
    record->optionTexts = record->optionValues = nullptr;
    record->optionCount = 0;
    return 0;
  }
  // The comparison is with the record's cached lists, null counting as empty. An identical list
  // returns before anything is written, so the document is not marked modified.
  bool same = count == record->optionCount;
  for (int32_t i = 0; same && i < count; i++)
    same = istrcmp(pairs[2 * i] ? pairs[2 * i] : u"", record->optionTexts[i]) == 0 &&
           istrcmp(pairs[2 * i + 1] ? pairs[2 * i + 1] : u"", record->optionValues[i]) == 0;
  if (same) return 0;
  ZPArray* opt = zpAnnotNewArray(doc, count);
  auto** texts = static_cast<ichar**>(dvkCalloc(sizeof(ichar*) * size_t(count), "zpFieldSetOptions"));
  auto** values = static_cast<ichar**>(dvkCalloc(sizeof(ichar*) * size_t(count), "zpFieldSetOptions"));
  int rc = opt && texts && values ? 0 : ZPFIELD_ERR(DVK_ERR_NO_MEMORY, "zpFieldSetOptions");
  DVKChain* pool = zpDocFile(doc)->pool;
  for (int32_t i = 0; !rc && i < count; i++) {
    const ichar* shown = pairs[2 * i] ? pairs[2 * i] : u"";
    const ichar* exported = pairs[2 * i + 1] ? pairs[2 * i + 1] : u"";
    ZPArray* pair = zpAnnotNewArray(doc, 2);
    ZPString* e = zpStringCreateFromIChar(pool, exported, istrlen(exported));
    ZPString* d = zpStringCreateFromIChar(pool, shown, istrlen(shown));
    // Both copies are stored before the combined check below, so the cleanup finds them whichever
    // allocation failed.
    texts[i] = istrdup(shown);
    values[i] = istrdup(exported);
    ZPObj item;
    if (!pair || !e || !d || !texts[i] || !values[i]) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    // Opt wants the reverse of the order in pairs: {"Red", "R"} is written as [(R) (Red)].
    if (!rc) rc = zpArraySet(pair, 0, zpObjSetString(e, &item));
    if (!rc) rc = zpArraySet(pair, 1, zpObjSetString(d, &item));
    if (!rc) rc = zpArraySet(opt, i, zpObjSetArray(pair, &item));
  }
  // Opt is attached only once it is full; a failure up to here leaves the old options in both the
  // dictionary and the record.
  if (!rc) rc = zpDictPutArray(record->widget, "Opt", opt);
  if (rc) {
    // The full count is freed even after an early stop, which relies on the unfilled slots being
    // null.
    zpFreeTextList(texts, texts ? count : 0);
    zpFreeTextList(values, values ? count : 0);
    return rc;
  }
  // The old lists are freed with the old optionCount, so this has to come before the count is
  // replaced.
  zpFreeTextList(record->optionTexts, record->optionCount);
  zpFreeTextList(record->optionValues, record->optionCount);
  record->optionTexts = texts;
  record->optionValues = values;
  record->optionCount = count;
  if (changed) *changed = 1;
  zpDocSetModified(doc);
  return 0;
}
