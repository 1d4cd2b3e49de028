// Form actions read, run and built (see zpformaction.h).
#include "annots/zpformaction.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "annots/zpacroform.h"
#include "annots/zpacroform_internal.h"
#include "annots/zpannot_internal.h"
#include "annots/zpformdata.h"
#include "annots/zpformextract.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpstring.h"
#include "platform/tempfiles.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"

namespace {

// An action chain longer than this (Next) is damaged or hostile.
constexpr int kMaxChain = 256;

// Takes over a malloc'ed string and frees it after copying. Null becomes "", so callers cannot
// tell a missing text from an empty one afterwards.
std::string taken(char* utf8) {
  std::string out = utf8 ? utf8 : "";
  free(utf8);
  return out;
}

// The inherited flag depends only on whether the widget itself holds a T of string kind. An empty
// string there still counts as the record's own name, and the field chain is then not consulted.
std::string ownName(ZPAcroForm* r, bool* inherited) {
  ZPObj* t = zpFieldOwn(r->widget, "T");
  *inherited = !(t && t->kind == ZPOBJ_STRING);
  return *inherited ? taken(zpFieldGetInheritedName(r->widget)) : taken(zpAnnotUTF8Of(t));
}

std::string fullName(ZPAcroForm* r) { return taken(zpFieldGetFullName(r->widget)); }

// A plain button counts only with the push button flag set and the radio flag clear, so check
// boxes and radio buttons stay in the reset lists and are reset.
bool isPushButton(ZPAcroForm* r) {
  return r->kind == ZPFIELD_LINK_BUTTON || r->kind == ZPFIELD_ICON_BUTTON ||
         (r->kind == ZPFIELD_BUTTON && (r->flags & ZPFIELD_PUSHBUTTON) && !(r->flags & ZPFIELD_RADIO));
}

// Copies at most 511 bytes and always ends the name with a zero byte. When the name is cut, the
// cut moves back while the first dropped byte is a UTF-8 continuation byte. With 510 ASCII letters
// and then the two bytes C3 A9, n starts at 511, name[511] is A9, so n becomes 510 and the whole
// character is dropped.
void putName(ZPFieldListEntry& e, const std::string& name) {
  size_t n = std::min(name.size(), size_t(ZPFIELDLIST_NAME_SIZE - 1));
  if (n < name.size())
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) n--;
  memcpy(e.name, name.data(), n);
  e.name[n] = 0;
}

// Hands the entries over as one dvkMalloc block that the caller frees. NULL means either no
// entries, with no error recorded, or no memory, with one. The count is written only on success,
// so callers set it to 0 beforehand.
ZPFieldListEntry* listOf(const std::vector<ZPFieldListEntry>& entries, int32_t* count, const char* tag) {
  if (entries.empty()) return nullptr;
  auto* out = static_cast<ZPFieldListEntry*>(dvkMalloc(sizeof(ZPFieldListEntry) * entries.size(), tag));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", tag);
    return nullptr;
  }
  std::copy(entries.begin(), entries.end(), out);
  if (count) *count = int32_t(entries.size());
  return out;
}

// The action of the record when it is of the kind; NULL.
ZPDict* actionOfKind(ZPAcroForm* r, int32_t kind) {
  if (!r || zpAcroFormGetActionType(r) != kind) return nullptr;
  return zpAcroFormGetActionDict(r);
}

// A missing Flags entry, or one that is not an integer, reads as 0, meaning no bit is set. Since
// bit 1 is the exclude bit, such an action's Fields array lists the fields to include.
uint32_t actionFlags(ZPDict* action) {
  ZPObj* flags = zpFieldOwn(action, "Flags");
  return flags && flags->kind == ZPOBJ_INT ? static_cast<uint32_t>(flags->payload.i) : 0;
}

// The string of a file specification: a string itself, or a dictionary's F (else UF).
ZPObj* fileSpecString(ZPDict* action) {
  ZPObj* f = zpFieldOwn(action, "F");
  // A string F is returned even when it is empty, whereas inside a dictionary an empty F is passed
  // over in favour of UF.
  if (f && f->kind == ZPOBJ_STRING) return f;
  if (!f || f->kind != ZPOBJ_DICT) return nullptr;
  for (const char* key : {"F", "UF"}) {
    ZPObj* s = zpDictProbe(f->payload.dict, key);
    if (s && s->kind == ZPOBJ_STRING && s->payload.str && s->payload.str->length) return s;
  }
  return nullptr;
}

// What a submit action covers (see the header of zpformextract.h for exclude and the list).
struct Coverage {
  // These defaults mean "every field": exclude nothing from the whole set. An action without a
  // usable Fields array is returned with them, whatever its Flags say.
  int32_t exclude = 1;
  const ZPObj* list = nullptr;
  int32_t count = 0;
};

// The list borrows the items of the action's own array, so the result must be used before that
// array is changed. An empty array keeps its exclude bit but gives a null list: with the bit set
// it covers every field, with it clear none.
Coverage coverageOf(ZPDict* action) {
  Coverage c;
  ZPObj* fields = zpFieldOwn(action, "Fields");
  if (!fields || fields->kind != ZPOBJ_ARRAY || !fields->payload.array) return c;  // every field
  c.exclude = (actionFlags(action) & ZPACTION_EXCLUDE) ? 1 : 0;
  // The raw items: references name widgets by their objects.
  c.list = fields->payload.array->items;
  c.count = fields->payload.array->count;
  if (c.count <= 0) c.list = nullptr;
  return c;
}

// The folder part of a path (through its last '/'), "" when it has none.
std::string folderOf(const char* path) {
  const char* slash = path ? strrchr(path, '/') : nullptr;
  return slash ? std::string(path, size_t(slash - path + 1)) : std::string();
}

// The file an import action names, as a path beside (or below) the document; "" when the name is
// absolute, climbs out of the document's folder or the document has no folder.
std::string importPath(ZPDoc* doc, const std::string& name) {
  // The check works on the text of the name alone. Backslashes become slashes first, so that
  // "..\x.fdf" is seen as climbing just like "../x.fdf". For a document at /docs/form.pdf,
  // "sub/x.fdf" gives /docs/sub/x.fdf.
  std::string relative = name;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  if (relative.empty() || relative[0] == '/' || relative.find('\0') != std::string::npos) return "";
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    // Only a whole path segment equal to ".." is refused; a name such as "a..b.fdf" passes. The
    // last segment ends at the end of the string, which moves start past the size and stops the
    // loop.
    if (relative.compare(start, end - start, "..") == 0) return "";
    start = end + 1;
  }
  const std::string folder = folderOf(zpDocGetPath(doc));
  if (folder.empty()) return "";
  return folder + relative;
}

// Percent-encodes what a URL may not hold as it is: bytes outside printable ASCII, and space.
std::string urlBytes(const char* url) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(url); *p; p++) {
    if (*p > 0x20 && *p < 0x7F) {
      out += char(*p);
    } else {
      out += '%';
      out += kHex[*p >> 4];
      out += kHex[*p & 15];
    }
  }
  return out;
}

// A new indirect file specification dictionary: Type Filespec (or FS URL) and F.
ZPDict* newFileSpec(ZPDoc* doc, bool url, const char* text, int* rc) {
  ZPDict* spec = zpDictCreateIndirect(doc);
  if (!spec) {
    *rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return nullptr;
  }
  ZPString* s = nullptr;
  if (url) {
    const std::string bytes = urlBytes(text);
    s = zpAnnotNewBytes(doc, bytes.data(), bytes.size());
  } else {
    s = zpFieldTextStringUTF8(doc, text);
  }
  if (!s) {
    *rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return nullptr;
  }
  *rc = url ? zpDictPutName(spec, "FS", "URL") : zpDictPutName(spec, "Type", "Filespec");
  if (!*rc) *rc = zpDictPutString(spec, "F", s);
  return *rc ? nullptr : spec;
}

// Makes the action dictionary with S; NULL with *rc.
ZPDict* newAction(ZPDoc* doc, const char* kind, int* rc) {
  ZPDict* action = zpDictCreateIndirect(doc);
  if (!action) {
    *rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return nullptr;
  }
  *rc = zpDictPutName(action, "S", kind);
  return *rc ? nullptr : action;
}

// Puts the action into the widget as its A and into the record.
int install(ZPDoc* doc, ZPAcroForm* r, ZPDict* action, int32_t kind) {
  if (int rc = zpDictPutRef(r->widget, "A", zpDictGetID(action))) return rc;
  r->action = action;
  r->actionKind = kind;
  zpDocSetModified(doc);
  return 0;
}

// The records of the page a hide target names.
void hideTargets(ZPPage* page, const ZPObj* target, std::vector<ZPAcroForm*>& out, int depth = 0) {
  if (!target) return;
  if (target->kind == ZPOBJ_ARRAY && depth == 0) {
    for (int32_t i = 0, n = zpArrayGetCount(target->payload.array); i < n; i++) {
      ZPObj* item = zpArrayGet(target->payload.array, i);
      // An item that cannot be had is skipped, and its error is dropped so that the remaining
      // targets are still handled.
      if (!item) dvkErrorClear();
      hideTargets(page, item, out, depth + 1);
    }
    return;
  }
  if (target->kind == ZPOBJ_DICT) {
    // Dictionaries are compared by identity along each widget's chain of parents, so naming a
    // parent field reaches the records of all its widgets on this page.
    ZPDict* d = target->payload.dict;
    for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = r->next)
      if (zpFieldWalkUp(r->widget, [&](ZPDict* up) { return up == d; })) out.push_back(r);
    return;
  }
  if (target->kind == ZPOBJ_STRING) {
    const std::string name = taken(zpAnnotUTF8Of(target));
    const size_t before = out.size();
    for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = r->next)
      if (fullName(r) == name) out.push_back(r);
    // The looser match by own name runs only when this string matched no full name, and gives one
    // record at most. A target "city" therefore finds a field whose full name is "address.city"
    // only if no field on the page is fully named "city".
    if (out.size() == before)
      if (ZPAcroForm* r = zpPageFindFieldByName(page, name.c_str())) out.push_back(r);
  }
}

}  // namespace

// ---- Running actions -------------------------------------------------------------------------

int zpExtractFormToFile(ZPDoc* doc, ZPAcroForm* r, const char* path, int32_t format) {
  // The kind of the action is not checked here: any action dictionary is accepted, and one without
  // a Fields array covers every field.
  if (!doc || !r) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpExtractFormToFile");
  ZPDict* action = zpAcroFormGetActionDict(r);
  if (!action) return ZPFIELD_ERR(DVK_ERR_DOES_NOT_EXIST, "No Action dict in form for zpExtractFormToFile");
  const Coverage c = coverageOf(action);
  return zpDocExtractFormToFile(doc, path, format, c.exclude, c.list, c.count, 1);
}

char* zpAcroFormExtractSubmitToTempFile(ZPDoc* doc, ZPAcroForm* r, int32_t format) {
  if (!doc || !r) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpAcroFormExtractSubmitToTempFile");
    return nullptr;
  }
  // Formats other than FDF and XFDF are written as query text, hence the .txt suffix for both the
  // HTML and the PDF number.
  const char* suffix = format == ZPSUBMIT_FDF ? ".fdf" : format == ZPSUBMIT_XFDF ? ".xfdf" : ".txt";
  char path[4096];
  if (int e = platTempFileCreate(suffix, path, sizeof path, nullptr)) {
    DVKERR(DVK_ERR_CREATE_FAILED, "Cannot create a temporary file: %s", strerror(e));
    return nullptr;
  }
  // The file is registered with the document before it is filled, so its removal at closing is
  // already arranged when the data is written. If either step fails, the file is deleted at once
  // and dropped from the platform's list.
  int rc = zpDocAddTempFile(doc, path);
  if (!rc) rc = zpExtractFormToFile(doc, r, path, format);
  if (rc) {
    remove(path);
    platTempFileForget(path);
    return nullptr;
  }
  char* out = static_cast<char*>(dvkMalloc(strlen(path) + 1, "zpAcroFormExtractSubmitToTempFile"));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "zpAcroFormExtractSubmitToTempFile");
    return nullptr;
  }
  memcpy(out, path, strlen(path) + 1);
  return out;
}

char* zpAcroFormGetSubmitQuery(ZPDoc* doc, ZPAcroForm* r) {
  ZPDict* action = doc && r ? zpAcroFormGetActionDict(r) : nullptr;
  if (!action) return nullptr;
  const Coverage c = coverageOf(action);
  return zpDocExtractFormToQuery(doc, c.exclude, c.list, c.count);
}

int zpAcroFormExecuteImportAction(ZPDoc* doc, ZPAcroForm* r, int32_t* changed) {
  if (changed) *changed = 0;
  if (!doc || !r) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpAcroFormExecuteImportAction");
  const std::string name = taken(zpAcroFormGetImportFile(r));
  if (name.empty()) return ZPFIELD_ERR(DVK_ERR_DOES_NOT_EXIST, "File Spec missing for Import Action");
  const std::string path = importPath(doc, name);
  // A refused name and a file that cannot be opened end in the same error. The file is opened only
  // to test that it can be read; the import opens it again by its path.
  FILE* probe = path.empty() ? nullptr : fopen(path.c_str(), "rb");
  if (!probe) return ZPFIELD_ERR(DVK_ERR_DOES_NOT_EXIST, "Cannot open file for Import Action");
  fclose(probe);
  return zpDocImportForm(doc, path.c_str(), changed);
}

int zpAcroFormExecuteResetAction(ZPDoc* doc, ZPAcroForm* r) {
  if (!doc || !r) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpAcroFormExecuteResetAction");
  ZPDict* action = actionOfKind(r, ZPFIELD_ACTION_RESET);
  if (!action) return ZPFIELD_ERR(DVK_ERR_TYPE_CHECK, "Wrong action type for reset action");
  ZPObj* fields = zpFieldOwn(action, "Fields");
  // A missing Fields array and an empty one are kept apart, because without an array every field
  // is reset whatever the exclude bit says.
  const bool hasList = fields && fields->kind == ZPOBJ_ARRAY && fields->payload.array;
  const int32_t count = hasList ? fields->payload.array->count : 0;
  const bool exclude = (actionFlags(action) & ZPACTION_EXCLUDE) != 0;
  // An empty list with the bit clear covers nothing.
  if (hasList && count == 0 && !exclude) return 0;
  // The set exists only for a list with entries. A null set from here on means every field is
  // covered, so a failed creation has to return instead of falling through to that case.
  ZPFormFieldSet* listed = count > 0 ? zpFormFieldSetCreate(fields->payload.array->items, count) : nullptr;
  if (count > 0 && !listed) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Frees the set on every way out of the function, including the returns inside the page loop.
  struct Freed {
    ZPFormFieldSet* set;
    ~Freed() { zpFormFieldSetFree(set); }
  } freed{listed};
  int first = 0;
  for (int32_t p = 0, pages = zpDocGetPageCount(doc); p < pages; p++) {
    ZPPage* page = zpDocGetPage(doc, p);
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    // A failure to read the fields does not end the reset; the records that the page does list are
    // still handled.
    if (zpPageReadFields(page)) dvkErrorClear();
    for (ZPAcroForm* o = zpPageGetFieldList(page); o; o = o->next) {
      // Skips a field when being listed equals the exclude bit: with the bit clear (false) the
      // unlisted ones are skipped, with it set (true) the listed ones.
      if (listed && (zpFormFieldSetHas(listed, o) != 0) == exclude) continue;
      int rc = zpAcroFormResetField(page, o);
      // The first error is kept for the result while the loop goes on to the other fields; only
      // running out of memory leaves the page's loop early.
      if (rc && !first) first = rc;
      if (rc == DVK_ERR_NO_MEMORY) break;
    }
    // Each page obtained in the loop is released here, also when memory ran out, which is why the
    // test for stopping comes after it.
    zpPageRelease(page);
    if (first == DVK_ERR_NO_MEMORY) break;
  }
  return first;
}

ZPHideTarget* zpAcroFormExecuteHideAction(ZPPage* page, ZPAcroForm* r, int32_t* count) {
  if (count) *count = 0;
  if (!page || !r) return nullptr;
  std::vector<ZPDict*> chain;
  // The chain is collected and checked in full before any flag is touched, so an action without T
  // makes the call return with nothing changed. A Next that leads back to an action already
  // collected ends the chain, as does the limit of 256 actions.
  for (ZPDict* a = zpAcroFormGetActionDict(r); a && int(chain.size()) < kMaxChain; a = zpDictProbeDict(a, "Next")) {
    if (std::find(chain.begin(), chain.end(), a) != chain.end()) break;
    if (!zpDictProbe(a, "T")) return nullptr;
    chain.push_back(a);
  }
  dvkErrorClear();
  std::vector<ZPHideTarget> found;
  for (ZPDict* a : chain) {
    ZPObj* h = zpDictProbe(a, "H");
    // Only an H that is the boolean false shows the targets; a missing H or one of another type
    // hides them.
    const int hide = h && h->kind == ZPOBJ_BOOL && !h->payload.i ? 0 : 1;
    std::vector<ZPAcroForm*> records;
    hideTargets(page, zpDictProbe(a, "T"), records);
    for (ZPAcroForm* o : records) {
      uint32_t flags = zpAcroFormGetAnnotFlags(o);
      // Hiding adds one bit, but showing removes two.
      flags = hide ? flags | ZPANNOTFLAG_HIDDEN : flags & ~uint32_t(ZPANNOTFLAG_HIDDEN | ZPANNOTFLAG_NOVIEW);
      int32_t changed = 0;
      if (zpAcroFormSetAnnotFlags(o, flags, &changed)) return nullptr;
      if (changed) zpDocSetModified(page->doc);
      // A target is reported even when its flags already had the wanted value; only a real change
      // marks the document as modified. Since actions run in chain order, a record hidden by one
      // and shown by a later one appears twice, and the later entry holds its final state.
      found.push_back({o, hide});
    }
  }
  dvkErrorClear();
  if (found.empty()) return nullptr;
  auto* out = static_cast<ZPHideTarget*>(dvkMalloc(sizeof(ZPHideTarget) * found.size(), "zpAcroFormExecuteHideAction"));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "zpAcroFormExecuteHideAction");
    return nullptr;
  }
  std::copy(found.begin(), found.end(), out);
  if (count) *count = int32_t(found.size());
  return out;
}

// ---- Single fields ---------------------------------------------------------------------------

int zpAcroFormResetField(ZPPage* page, ZPAcroForm* r) {
  if (!page || !page->doc || !r) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpAcroFormResetField");
  // Push buttons and signatures count as success without being touched, so a reset over all fields
  // does not fail on them.
  if (isPushButton(r) || r->kind == ZPFIELD_SIGNATURE) return 0;
  // No value is passed; the last argument asks for the default instead. The record is refreshed
  // only after the stored value was set, since the refresh reads that value back.
  if (int rc = zpAcroFormSetValue(page->doc, r, nullptr, 1)) return rc;
  return zpAcroFormRefreshValue(page, r);
}

// Compares one level of the name, not the full dotted name, so fields under different parents can
// share it; the first in the page's list wins.
ZPAcroForm* zpPageFindFieldByName(ZPPage* page, const char* name) {
  if (!page || !name) return nullptr;
  for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = r->next) {
    bool inherited = false;
    if (ownName(r, &inherited) == name) return r;
  }
  return nullptr;
}

// ---- Field lists -----------------------------------------------------------------------------

ZPFieldListEntry* zpAcroFormGetDocResetWidgetArray(ZPDoc* doc, int32_t* count, int includeButtons) {
  if (count) *count = 0;
  if (!doc) return nullptr;
  std::vector<ZPFieldListEntry> entries;
  for (int32_t p = 0, pages = zpDocGetPageCount(doc); p < pages; p++) {
    ZPPage* page = zpDocGetPage(doc, p);
    // A page that cannot be loaded is left out of the list instead of failing the whole call.
    if (!page) {
      dvkErrorClear();
      continue;
    }
    if (zpPageReadFields(page)) dvkErrorClear();
    for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = r->next) {
      if (!includeButtons && isPushButton(r)) continue;
      ZPFieldListEntry e{};
      bool inherited = false;
      // Called only for the inherited flag; the name it returns is not used.
      ownName(r, &inherited);
      // The full name: a Fields list names nested fields by it.
      putName(e, fullName(r));
      e.widgetRef = zpAcroFormGetWidgetID(r);
      e.inherited = inherited ? 1 : 0;
      entries.push_back(e);
    }
    zpPageRelease(page);
  }
  // The sort must be stable, since records with equal names are to stay in page order. Names are
  // compared as cut to 511 bytes.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const ZPFieldListEntry& a, const ZPFieldListEntry& b) { return strcmp(a.name, b.name) < 0; });
  return listOf(entries, count, "zpAcroFormGetDocResetWidgetArray");
}

ZPFieldListEntry* zpAcroFormGetResetWidgetArray(ZPAcroForm* r, int32_t* count, int32_t* exclude, int32_t kind) {
  if (count) *count = 0;
  if (exclude) *exclude = 0;
  ZPDict* action = actionOfKind(r, kind);
  ZPObj* fields = action ? zpFieldOwn(action, "Fields") : nullptr;
  if (!fields || fields->kind != ZPOBJ_ARRAY || !fields->payload.array) return nullptr;
  // Set before the entries are collected, so the caller learns the bit even when the array is
  // empty and the result is NULL.
  if (exclude) *exclude = (actionFlags(action) & ZPACTION_EXCLUDE) ? 1 : 0;
  std::vector<ZPFieldListEntry> entries;
  ZPArray* array = fields->payload.array;
  for (int32_t i = 0; i < array->count; i++) {
    // Reads the stored items directly, so that a reference stays a reference and its number can be
    // reported. An entry has either a name or a widgetRef, the other staying zero; items of other
    // kinds are skipped.
    const ZPObj& item = array->items[i];
    ZPFieldListEntry e{};
    if (item.kind == ZPOBJ_STRING) {
      putName(e, taken(zpAnnotUTF8Of(&item)));
    } else if (item.kind == ZPOBJ_REF) {
      e.widgetRef = item.payload.ref;
    } else {
      continue;
    }
    entries.push_back(e);
  }
  return listOf(entries, count, "zpAcroFormGetResetWidgetArray");
}

ZPFieldListEntry* zpAcroFormGetSubmitFieldList(ZPAcroForm* r, int32_t* count, int32_t* exclude) {
  return zpAcroFormGetResetWidgetArray(r, count, exclude, ZPFIELD_ACTION_SUBMIT);
}

ZPFieldListEntry* zpAcroFormGetResetFieldList(ZPAcroForm* r, int32_t* count, int32_t* exclude) {
  return zpAcroFormGetResetWidgetArray(r, count, exclude, ZPFIELD_ACTION_RESET);
}

// ---- Building actions ------------------------------------------------------------------------

int zpActionSetFields(ZPDoc* doc, ZPDict* action, const ZPFieldListEntry* names, int32_t count) {
  if (!doc || !action) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpActionSetFields");
  ZPArray* fields = zpAnnotNewArray(doc, 0);
  if (!fields) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  const bool listed = names && count > 0;
  // The array is filled completely before it is put into the action, so a failure on one name
  // leaves the action's previous Fields in place.
  for (int32_t i = 0; listed && i < count; i++) {
    ZPString* s = zpFieldTextStringUTF8(doc, names[i].name);
    ZPObj item;
    if (!s) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (int rc = zpArrayAppend(fields, zpObjSetString(s, &item))) return rc;
  }
  if (int rc = zpDictPutArray(action, "Fields", fields)) return rc;
  // Changes the exclude bit alone and keeps the others. Flags of 33 become 32 when names are given
  // and stay 33 without names. A result of 0 is stored by removing the entry, as a missing Flags
  // reads as 0.
  const uint32_t was = actionFlags(action);
  const uint32_t flags = listed ? was & ~uint32_t(ZPACTION_EXCLUDE) : was | ZPACTION_EXCLUDE;
  if (flags) return zpDictPutInt64(action, "Flags", int64_t(flags));
  zpDictRemove(action, zpNameIntern("Flags"));
  return 0;
}

int zpAcroFormAddResetAction(ZPDoc* doc, ZPAcroForm* r, const ZPFieldListEntry* names, int32_t count) {
  if (!doc) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "Document invalid for add Reset Action");
  if (!r || !r->widget) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "Form element invalid for add Reset Action");
  int rc = 0;
  ZPDict* action = newAction(doc, "ResetForm", &rc);
  if (!action) return rc;
  if ((rc = zpActionSetFields(doc, action, names, count))) return rc;
  return install(doc, r, action, ZPFIELD_ACTION_RESET);
}

int zpAcroFormAddImportAction(ZPDoc* doc, ZPAcroForm* r, const char* fileName) {
  if (!doc) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "Document invalid for add Import Action");
  if (!r || !r->widget) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "Form element invalid for add Import Action");
  if (!fileName || !*fileName) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "file name invalid for add Import Action");
  int rc = 0;
  ZPDict* action = newAction(doc, "ImportData", &rc);
  if (!action) return rc;
  ZPDict* spec = newFileSpec(doc, false, fileName, &rc);
  if (!spec) return rc;
  if ((rc = zpDictPutRef(action, "F", zpDictGetID(spec)))) return rc;
  return install(doc, r, action, ZPFIELD_ACTION_IMPORT);
}

int zpAcroFormAddSubmitAction(ZPDoc* doc, ZPAcroForm* r, int32_t format, const char* url,
                              const ZPFieldListEntry* names, int32_t count) {
  if (!doc) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "Document invalid for add Submit Action");
  if (!r || !r->widget) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "Form element invalid for add Submit Action");
  if (!url || !*url) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "url invalid for add Submit Action");
  int rc = 0;
  ZPDict* action = newAction(doc, "SubmitForm", &rc);
  if (!action) return rc;
  if ((rc = zpActionSetFields(doc, action, names, count))) return rc;
  // The format bit is added after the fields were written, because that step stores Flags itself;
  // reading them back keeps its exclude bit. XFDF without names gives 1 + 32 = 33, HTML with names
  // gives 4. FDF has no bit of its own, so with names no Flags entry is written.
  uint32_t flags = actionFlags(action);
  if (format == ZPSUBMIT_XFDF) flags |= ZPACTION_XFDF;
  else if (format == ZPSUBMIT_HTML) flags |= ZPACTION_EXPORT_FORMAT;
  else if (format == ZPSUBMIT_PDF) flags |= ZPACTION_SUBMIT_PDF;
  if (flags && (rc = zpDictPutInt64(action, "Flags", int64_t(flags)))) return rc;
  ZPDict* spec = newFileSpec(doc, true, url, &rc);
  if (!spec) return rc;
  if ((rc = zpDictPutRef(action, "F", zpDictGetID(spec)))) return rc;
  return install(doc, r, action, ZPFIELD_ACTION_SUBMIT);
}

int zpAcroFormRemoveAction(ZPDoc* doc, ZPAcroForm* r) {
  if (!doc) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "Document invalid for Remove Action");
  if (!r || !r->widget) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "Form element invalid for Remove Action");
  if (zpDictProbe(r->widget, "A")) {
    zpDictRemove(r->widget, zpNameIntern("A"));
    zpDocSetModified(doc);
  }
  // Drops any error left by probing for A. The record's action is cleared even when the widget
  // held none, but only a real removal marks the document as modified.
  dvkErrorClear();
  r->action = nullptr;
  r->actionKind = ZPFIELD_ACTION_NONE;
  return 0;
}

// ---- Reading actions -------------------------------------------------------------------------

int32_t zpAcroFormGetSubmitFormat(ZPAcroForm* r) {
  ZPDict* action = actionOfKind(r, ZPFIELD_ACTION_SUBMIT);
  if (!action) return 0;
  const uint32_t flags = actionFlags(action);
  // Several bits may be set at once, so the order of the tests decides: Flags of 36 (32 + 4) read
  // as XFDF, not HTML.
  if (flags & ZPACTION_SUBMIT_PDF) return ZPSUBMIT_PDF;
  if (flags & ZPACTION_XFDF) return ZPSUBMIT_XFDF;
  if (flags & ZPACTION_EXPORT_FORMAT) return ZPSUBMIT_HTML;
  return ZPSUBMIT_FDF;
}

ZPObj* zpAcroFormGetSubmitURLObj(ZPAcroForm* r) {
  ZPDict* action = actionOfKind(r, ZPFIELD_ACTION_SUBMIT);
  return action ? fileSpecString(action) : nullptr;
}

ichar* zpAcroFormGetSubmitURLIchar(ZPAcroForm* r) { return zpAnnotTextOf(zpAcroFormGetSubmitURLObj(r)); }
char* zpAcroFormGetSubmitURLChar(ZPAcroForm* r) { return zpAnnotUTF8Of(zpAcroFormGetSubmitURLObj(r)); }

// The name is returned as the action stores it, not resolved to a path; running the import applies
// the folder rules to it.
char* zpAcroFormGetImportFile(ZPAcroForm* r) {
  ZPDict* action = actionOfKind(r, ZPFIELD_ACTION_IMPORT);
  return action ? zpAnnotUTF8Of(fileSpecString(action)) : nullptr;
}
