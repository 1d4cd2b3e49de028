// A document's form data in and out through its field records.
#include "annots/zpformextract.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "annots/zpacroform.h"
#include "annots/zpacroform_internal.h"
#include "annots/zpannot_internal.h"
#include "annots/zpformdata.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"

namespace {

std::string taken(char* utf8) {
  std::string out = utf8 ? utf8 : "";
  free(utf8);
  return out;
}

// The record's entry name; *own tells whether it is the widget's own T.
std::string entryName(ZPAcroForm* r, bool* own) {
  ZPObj* t = zpFieldOwn(r->widget, "T");
  *own = t && t->kind == ZPOBJ_STRING;
  return *own ? taken(zpAnnotUTF8Of(t)) : taken(zpFieldGetInheritedName(r->widget));
}

// The record's full name (its field's T and its ancestors' joined by '.'), which tells nested
// fields of one partial name apart; the entry name of what is exported.
std::string fullEntryName(ZPAcroForm* r, bool* own) {
  std::string partial = entryName(r, own);
  char* full = zpFieldGetFullName(r->widget);
  return full ? taken(full) : partial;
}

// Copies the name into the entry, cut to whole UTF-8 characters within 511 bytes.
void putName(ZPFormValue& e, const std::string& name) {
  size_t n = name.size() < ZP_FORMVALUE_NAME_SIZE - 1 ? name.size() : ZP_FORMVALUE_NAME_SIZE - 1;
  if (n < name.size())
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) n--;
  memcpy(e.name, name.data(), n);
  e.name[n] = 0;
}

char* utf8Copy(const char* text) {
  char* out = static_cast<char*>(dvkMalloc(strlen(text) + 1, "zpPageExtractFormToFDF FormVals"));
  if (out) strcpy(out, text);
  else DVKERR(DVK_ERR_NO_MEMORY, "zpPageExtractFormToFDF FormVals");
  return out;
}

char* utf8Of(const ichar* text) {
  if (!text) return utf8Copy("");
  char* out = istrtoUTF8Alloc(text);
  if (!out) DVKERR(DVK_ERR_NO_MEMORY, "zpPageExtractFormToFDF FormVals");
  return out;
}

bool isPushButton(ZPAcroForm* r) {
  return r->kind == ZPFIELD_LINK_BUTTON || r->kind == ZPFIELD_ICON_BUTTON ||
         (r->kind == ZPFIELD_BUTTON && (r->flags & ZPFIELD_PUSHBUTTON) && !(r->flags & ZPFIELD_RADIO));
}

bool taken(ZPAcroForm* r, int32_t exclude, const ZPFormFieldSet* listed, int32_t includeButtons) {
  if (listed) return (zpFormFieldSetHas(listed, r) != 0) != (exclude != 0);
  return exclude && (includeButtons || !isPushButton(r));
}

// Fills the entry of one record; false when the record gives none (its error recorded when it
// failed, *failed set).
bool fillEntry(ZPAcroForm* r, ZPFormValue& e, const ZPFormValue* previous, bool* failed) {
  bool own = false;
  std::string name = fullEntryName(r, &own);
  const char* value = nullptr;
  std::string text;
  auto nameOf = [](const ZPName* n) { return n ? zpNameGetStr(n) : ""; };
  switch (r->kind) {
    case ZPFIELD_BUTTON:
      if (zpAcroFormIsRadio(r)) {
        ZPDict* field = zpAcroFormGetTerminalField(r);
        ZPDict* named = zpFieldFindInheritable(field, "T");
        if (field && field != r->acroForm && named) {
          char* full = zpFieldGetFullName(field);
          name = full ? taken(full) : taken(zpFieldGetInheritedName(field));
          ZPObj* v = zpFieldOwn(field, "V");
          text = v && v->kind == ZPOBJ_NAME ? zpNameGetStr(v->payload.name) : nameOf(r->offState);
        } else {
          text = nameOf(r->state);
        }
        // The group's buttons follow each other: the first gives the group's entry.
        if (previous && name == previous->name) return false;
      } else if (isPushButton(r)) {
        text = "";
      } else {
        text = nameOf(r->state);
      }
      value = text.c_str();
      e.valueKind = ZP_FORMVALUE_BUTTON;
      break;
    case ZPFIELD_TEXT:
      e.valueKind = ZP_FORMVALUE_TEXT;
      e.value = utf8Of(r->value);
      break;
    case ZPFIELD_CHOICE: {
      if (!r->optionCount || !r->optionTexts || !r->optionValues) return false;
      e.valueKind = ZP_FORMVALUE_CHOICE;
      const bool inRange = r->selected >= 0 && r->selected < r->optionCount;
      if (r->flags & ZPFIELD_COMBO) {
        // An editable combo box's own text is its value; no value stays no value rather than
        // becoming the first option.
        if (inRange) {
          e.value = utf8Of(r->optionTexts[r->selected]);
        } else {
          ichar* v = zpFieldGetValueString(r->widget);
          e.value = utf8Of(v);
          free(v);
        }
      } else if (inRange) {
        e.value = utf8Of(r->optionValues[r->selected]);
      } else if ((r->flags & ZPFIELD_MULTISELECT) && r->selectedCount > 0 && r->selectedIndexes) {
        e.values = static_cast<char**>(dvkCalloc(sizeof(char*) * size_t(r->selectedCount), "Listbox extract"));
        if (!e.values) {
          DVKERR(DVK_ERR_NO_MEMORY, "Listbox extract");
          *failed = true;
          return false;
        }
        for (int32_t i = 0; i < r->selectedCount; i++) {
          const int32_t at = r->selectedIndexes[i];
          e.values[i] = utf8Of(at >= 0 && at < r->optionCount ? r->optionValues[at] : nullptr);
          if (!e.values[i]) {
            *failed = true;
            return false;
          }
          e.valueCount = i + 1;
        }
      } else {
        value = "";
      }
      break;
    }
    default: return false;
  }
  if (value) e.value = utf8Copy(value);
  if (!e.value && !e.values) {
    *failed = true;
    return false;
  }
  putName(e, name);
  return true;
}

// A text of the value object as UTF-8: a name's text or a string's; false for other kinds.
bool valueText(const ZPObj* v, std::string* out) {
  if (v && v->kind == ZPOBJ_NAME) {
    *out = zpNameGetStr(v->payload.name);
    return true;
  }
  if (v && v->kind == ZPOBJ_STRING) {
    char* text = zpAnnotUTF8Of(v);
    if (!text) return false;
    *out = taken(text);
    return true;
  }
  return false;
}

// The dictionary that holds the field's V (that of zpAcroFormSetValue).
ZPDict* valueHolder(ZPAcroForm* r) {
  ZPDict* held = zpFieldFindInheritable(r->widget, "V");
  return held ? held : zpAcroFormGetTerminalField(r);
}

bool sameName(const ZPObj* v, const char* text) {
  return v && v->kind == ZPOBJ_NAME && strcmp(zpNameGetStr(v->payload.name), text) == 0;
}

// Whether writing the value would change nothing: a text or choice field whose V already has
// that text (no V counting as empty), a check box whose V and AS already have that state.
bool alreadyHolds(ZPAcroForm* r, const ZPObj* v) {
  ZPObj* now = zpDictProbe(valueHolder(r), "V");
  if (v->kind == ZPOBJ_STRING && (r->kind == ZPFIELD_TEXT || r->kind == ZPFIELD_CHOICE)) {
    if (now && now->kind != ZPOBJ_STRING) return false;
    std::string was, text;
    if (now && !valueText(now, &was)) return false;
    return valueText(v, &text) && was == text;
  }
  if (v->kind == ZPOBJ_NAME && r->kind == ZPFIELD_BUTTON) {
    const char* text = zpNameGetStr(v->payload.name);
    return sameName(now, text) && sameName(zpFieldOwn(r->widget, "AS"), text);
  }
  return false;
}

// Applies one entry to the record; *wrote tells whether anything was written. 0 or the error.
int applyEntry(ZPDoc* doc, ZPPage* page, ZPAcroForm* r, bool own, const ZPFormValue& e, bool* wrote) {
  *wrote = false;
  const ZPObj* v = e.importValue;
  if (!v) return 0;
  ZPObj converted;
  const bool checkBox = r->kind == ZPFIELD_BUTTON && !isPushButton(r) && !zpAcroFormIsRadio(r);
  if (own && !zpAcroFormIsRadio(r)) {
    std::string text;
    if (checkBox && v->kind == ZPOBJ_STRING && valueText(v, &text)) {
      v = zpObjSetName(text.c_str(), &converted);
    } else if (r->kind == ZPFIELD_CHOICE && v->kind == ZPOBJ_STRING) {
      ichar* shown = zpAnnotTextOf(v);
      char* exported = shown ? zpAcroFormGetExportValue(r, shown) : nullptr;
      free(shown);
      if (exported) {
        ZPString* s = zpFieldTextStringUTF8(doc, exported);
        free(exported);
        if (!s) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        v = zpObjSetString(s, &converted);
      }
    }
    // A button state is a name; a list box's array holds indexes or export values.
    if (r->kind == ZPFIELD_BUTTON && v->kind != ZPOBJ_NAME) return 0;
    if (r->kind == ZPFIELD_CHOICE && v->kind == ZPOBJ_ARRAY && !(r->flags & ZPFIELD_COMBO)) {
      ZPObj* first = zpArrayGetCount(v->payload.array) ? zpArrayGet(v->payload.array, 0) : nullptr;
      if (!first) dvkErrorClear();
      if (!first || (first->kind != ZPOBJ_INT && first->kind != ZPOBJ_STRING)) return 0;
    }
    if (alreadyHolds(r, v)) return 0;
    if (int rc = zpAcroFormSetValue(doc, r, v, 0)) return rc;
    *wrote = true;
    return zpAcroFormRefreshValue(page, r);
  }
  std::string text;
  if (!valueText(v, &text)) return 0;
  ZPName* chosen = zpNameIntern(text.c_str());
  const bool on = r->onState && chosen == r->onState;
  // Nothing to write when the field has that value and the button already shows it (a widget
  // without AS shows its field's V).
  ZPObj* as = zpFieldOwn(r->widget, "AS");
  const bool showsOn = as && as->kind == ZPOBJ_NAME ? as->payload.name == r->onState : r->state == r->onState;
  if (sameName(zpDictProbe(valueHolder(r), "V"), text.c_str()) && showsOn == on) return 0;
  const ZPName* shown = on ? r->onState : r->offState;
  ZPObj state;
  zpObjSetName(shown ? zpNameGetStr(shown) : "Off", &state);
  if (int rc = zpAcroFormSetValue(doc, r, &state, 0)) return rc;
  // The field's value is the imported state, whichever of its buttons shows it; a button state is
  // a name whether the data file gave a name or a string.
  if (int rc = zpDictPutName(valueHolder(r), "V", text.c_str())) return rc;
  *wrote = true;
  return zpAcroFormRefreshValue(page, r);
}

}  // namespace

struct ZPFormFieldSet {
  std::unordered_set<std::string> names;
  std::unordered_set<uint32_t> widgets;  // object numbers
};

ZPFormFieldSet* zpFormFieldSetCreate(const ZPObj* list, int32_t count) {
  auto* set = new (std::nothrow) ZPFormFieldSet;
  if (!set) {
    DVKERR(DVK_ERR_NO_MEMORY, "zpFormFieldSetCreate");
    return nullptr;
  }
  try {
    for (int32_t i = 0; list && i < count; i++) {
      const ZPObj& item = list[i];
      std::string text;
      if (item.kind == ZPOBJ_STRING && valueText(&item, &text)) set->names.insert(text);
      else if (item.kind == ZPOBJ_REF) set->widgets.insert(zpRefNumber(item.payload.ref));
    }
  } catch (const std::bad_alloc&) {
    delete set;
    DVKERR(DVK_ERR_NO_MEMORY, "zpFormFieldSetCreate");
    return nullptr;
  }
  return set;
}

int zpFormFieldSetHas(const ZPFormFieldSet* set, ZPAcroForm* r) {
  if (!set || !r) return 0;
  const uint32_t widget = zpRefNumber(zpAcroFormGetWidgetID(r));
  if (widget && set->widgets.count(widget)) return 1;
  if (set->names.empty()) return 0;
  // Fields lists name fields by their full names; lists of partial names are read as well.
  bool own = false;
  return set->names.count(fullEntryName(r, &own)) || set->names.count(entryName(r, &own)) ? 1 : 0;
}

void zpFormFieldSetFree(ZPFormFieldSet* set) { delete set; }

int zpFormFieldListed(ZPAcroForm* r, const ZPObj* list, int32_t count) {
  if (!r || !list || count <= 0) return 0;
  ZPFormFieldSet* set = zpFormFieldSetCreate(list, count);
  const int listed = zpFormFieldSetHas(set, r);
  zpFormFieldSetFree(set);
  return listed;
}

int zpFormValuesCollect(ZPPage* page, int32_t exclude, const ZPObj* list, int32_t count, int32_t includeButtons,
                        ZPFormValue** entries, int32_t* entryCount) {
  if (!entries || !entryCount) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpFormValuesCollect");
  *entries = nullptr;
  *entryCount = 0;
  int32_t records = 0;
  for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = r->next) records++;
  if (!records) return 0;
  auto* out = static_cast<ZPFormValue*>(dvkCalloc(sizeof(ZPFormValue) * size_t(records), "zpPageExtractFormToFDF FormVals"));
  if (!out) return ZPFIELD_ERR(DVK_ERR_NO_MEMORY, "zpPageExtractFormToFDF FormVals");
  // The list is looked up once per record: a set of its names and widgets.
  ZPFormFieldSet* listed = list && count > 0 ? zpFormFieldSetCreate(list, count) : nullptr;
  if (list && count > 0 && !listed) {
    free(out);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  struct Freed {
    ZPFormFieldSet* set;
    ~Freed() { zpFormFieldSetFree(set); }
  } freed{listed};
  int32_t n = 0;
  bool failed = false;
  for (ZPAcroForm* r = zpPageGetFieldList(page); r && n < records; r = r->next) {
    if (!taken(r, exclude, listed, includeButtons)) continue;
    ZPFormValue& e = out[n];
    if (fillEntry(r, e, n ? &out[n - 1] : nullptr, &failed)) {
      n++;
      continue;
    }
    // An entry not kept leaves its slot empty for the next record.
    free(e.value);
    for (int32_t i = 0; i < e.valueCount; i++) free(e.values[i]);
    free(e.values);
    memset(&e, 0, sizeof e);
    if (failed) {
      zpFormValuesFree(out, n);
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
  }
  if (!n) {
    free(out);
    return 0;
  }
  *entries = out;
  *entryCount = n;
  return 0;
}

char* zpDoctExtractFormToFDF(ZPDoc* doc, int32_t format, int32_t exclude, const ZPObj* list, int32_t count,
                             int32_t includeButtons) {
  if (!doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "Document invalid for Extract Form");
    return nullptr;
  }
  const char* path = zpDocGetPath(doc);
  std::string base(path ? strlen(path) + 1 : 1, '\0');
  if (path) dvkPathBaseName(base.data(), path);
  ZPFormDataWriter* writer = zpFormDataBegin(format, base.c_str());
  if (!writer) return nullptr;
  for (int32_t p = 0, pages = zpDocGetPageCount(doc); p < pages; p++) {
    ZPPage* page = zpDocGetPage(doc, p);
    if (!page) {
      zpFormDataAbandon(writer);
      dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
      return nullptr;
    }
    // A field tree past the limit gives what was read of it.
    if (zpPageReadFields(page)) dvkErrorClear();
    ZPFormValue* entries = nullptr;
    int32_t n = 0;
    int rc = zpFormValuesCollect(page, exclude, list, count, includeButtons, &entries, &n);
    if (!rc && n) rc = zpFormDataAdd(writer, entries, n);
    zpFormValuesFree(entries, n);
    zpPageRelease(page);
    if (rc) {
      zpFormDataAbandon(writer);
      return nullptr;
    }
  }
  return zpFormDataEnd(writer);
}

char* zpDocExtractFormToQuery(ZPDoc* doc, int32_t exclude, const ZPObj* list, int32_t count) {
  return zpDoctExtractFormToFDF(doc, ZP_FORMDATA_QUERY, exclude, list, count, 1);
}

int zpDocExtractFormToFile(ZPDoc* doc, const char* path, int32_t format, int32_t exclude, const ZPObj* list,
                           int32_t count, int32_t includeButtons) {
  if (!doc) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "Document invalid for Extract Form");
  if (!path || !*path) return ZPFIELD_ERR(DVK_ERR_BAD_FILENAME, "zpDocExtractFormToFile");
  char* text = zpDoctExtractFormToFDF(doc, format, exclude, list, count, includeButtons);
  if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  FILE* file = dvkFOpen(path, "wb");
  if (!file) {
    free(text);
    return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  }
  const size_t n = strlen(text);
  const bool written = fwrite(text, 1, n, file) == n;
  const bool closed = fclose(file) == 0;
  free(text);
  if (!written || !closed) return ZPFIELD_ERR(DVK_ERR_WRITE_FAILED, "'%s': the form data was not written", path);
  return 0;
}

int zpDocImportFormValues(ZPDoc* doc, const ZPFormValue* entries, int32_t count, int32_t* set) {
  if (set) *set = 0;
  if (!doc) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "Document invalid for Importt Form");
  if (!entries || count <= 0) return 0;
  std::vector<bool> used(size_t(count), false);
  // The entries of each name, in file order: a large file is not searched once per record.
  std::unordered_map<std::string, std::vector<int32_t>> named;
  for (int32_t i = 0; i < count; i++) named[entries[i].name].push_back(i);
  int rc = 0;
  for (int32_t p = 0, pages = zpDocGetPageCount(doc); p < pages && !rc; p++) {
    ZPPage* page = zpDocGetPage(doc, p);
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    if (zpPageReadFields(page)) dvkErrorClear();
    for (ZPAcroForm* r = zpPageGetFieldList(page); r && !rc; r = r->next) {
      bool own = false;
      const std::string partial = entryName(r, &own);
      if (partial.empty() && !own) continue;
      // Entries name fields by their full names; a file that names the field by its partial name
      // alone (as this program wrote them before) is read by that when no entry has the full one.
      auto found = named.find(fullEntryName(r, &own));
      if (found == named.end()) found = named.find(partial);
      if (found == named.end()) continue;
      for (int32_t i : found->second) {
        if (rc) break;
        bool wrote = false;
        rc = applyEntry(doc, page, r, own, entries[i], &wrote);
        if (wrote) used[size_t(i)] = true;
      }
    }
    zpPageRelease(page);
  }
  if (set)
    for (bool u : used) *set += u;
  return rc;
}

int zpDocImportForm(ZPDoc* doc, const char* path, int32_t* changed) {
  if (changed) *changed = 0;
  if (!doc) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "Document invalid for Importt Form");
  ZPFormDataFile* file = nullptr;
  ZPFormValue* entries = nullptr;
  int32_t count = 0;
  if (int rc = zpFormImportReadFile(path, &file, &entries, &count)) return rc;
  int32_t set = 0;
  int rc = zpDocImportFormValues(doc, entries, count, &set);
  // What was set before a failure stays set, and counts.
  if (changed) *changed = set > 0;
  zpFormValuesFree(entries, count);
  zpFormDataFileFree(file);
  return rc;
}
