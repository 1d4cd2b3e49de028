// Creating interactive form fields: see zpformcreate.h.
#include "annots/zpformcreate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "annots/zpacroform.h"
#include "annots/zpacroform_internal.h"
#include "annots/zpcheckbox.h"
#include "annots/zpfannot_edit.h"
#include "annots/zppageannots.h"
#include "annots/zpwidgetappear.h"
#include "document/zpdoc.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "fonts/zpglyphnames.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpstring.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/realnum.h"
#include "runtime/ichar.h"

// ---- The all-or-nothing scope -------------------------------------------------------------------

struct ZPFieldCreation::State {
  // Doubles as the switch between undoing and keeping: commit() sets it to null, and the
  // destructor undoes the work while it is not null.
  ZPDoc* doc;
  // The object table as it was: its length and its free entries. What the steps (and the
  // appearance builders they call) number anew is at or past the length or in a free entry.
  int32_t tableCount;
  // Numbers below tableCount that had no reference when the scope opened. One that has a reference
  // when the undoing runs was filled meanwhile and is freed with the rest.
  std::vector<int32_t> freeEntries;
  std::vector<uint32_t> objects;
  // Keys whose dictionaries lacked them before. Undoing can only remove a key, as no earlier value
  // is stored here, so a caller that may replace an existing value has to test for the key first.
  std::vector<std::pair<ZPDict*, ZPName*>> keys;
  std::vector<std::pair<ZPArray*, int32_t>> arrays;  // the count before the first append
  std::vector<std::pair<ZPPage*, ZPAcroForm*>> records;
  // The scope that was open on this thread when this one began. The scopes form a stack, and the
  // destructor makes this one current again.
  State* outer;
};

namespace {

// The innermost open scope of the thread. The zpFieldCreation... functions note their work here
// and do nothing while it is null, so the same helpers also serve callers that open no scope; what
// those do is then not undone.
thread_local ZPFieldCreation::State* tCreation = nullptr;

// Walks the links and not the records, so the head of the list and a later record are taken out by
// the same assignment. The next pointer is cleared before the record is freed, so it no longer
// leads into the page's list. A page without an annotation part, or a record that is not in the
// list, leaves everything as it is.
void unlinkRecord(ZPPage* page, ZPAcroForm* record) {
  ZPPageAnnots* part = page ? page->annotsPart : nullptr;
  if (!part) return;
  for (ZPAcroForm** link = &part->fields; *link; link = &(*link)->next)
    if (*link == record) {
      *link = record->next;
      record->next = nullptr;
      zpAcroFormFree(page, record);
      return;
    }
}

}  // namespace

ZPFieldCreation::ZPFieldCreation(ZPDoc* doc) : state(new State{doc, zpXRefGetCount(doc), {}, {}, {}, {}, {}, tCreation}) {
  // Entry 0 is left out because it is the head of the free list in a PDF cross-reference table and
  // does not hold an object.
  for (int32_t i = 1; i < state->tableCount; i++)
    if (!zpXRefGetRef(doc, i)) state->freeEntries.push_back(i);
  tCreation = state;
}

ZPFieldCreation::~ZPFieldCreation() {
  // The scope is taken off the stack before anything is undone, so that calls made by the undoing
  // cannot add to the lists being walked.
  tCreation = state->outer;
  if (!state->doc) {
    delete state;
    return;
  }
  // The error that ended the creation is the caller's, whatever the undoing meets.
  const int code = dvkErrorGetCode();
  const std::string message = code ? dvkErrorGetMessage() : "";
  // Undone newest first, so that an array appended to twice ends at its first count.
  for (auto it = state->records.rbegin(); it != state->records.rend(); ++it) unlinkRecord(it->first, it->second);
  // Takes entries off the end until the noted count is reached: an array noted at 3 that now holds
  // 5 loses index 4, then index 3. A failed delete ends the loop for that array, since its count
  // would not fall and the loop would not end.
  for (auto it = state->arrays.rbegin(); it != state->arrays.rend(); ++it)
    while (zpArrayGetCount(it->first) > it->second)
      if (zpArrayDelete(it->first, zpArrayGetCount(it->first) - 1)) break;
  for (auto it = state->keys.rbegin(); it != state->keys.rend(); ++it) zpDictRemove(it->first, it->second);
  // Collects the new objects from three sources: those reported by number, formerly free entries
  // that are filled now, and entries past the old table length. An object can turn up in more than
  // one of them, so the list is sorted and made unique before the objects are freed.
  std::vector<uint32_t> made = state->objects;
  for (int32_t i : state->freeEntries)
    if (i < zpXRefGetCount(state->doc))
      if (uint32_t ref = zpXRefGetRef(state->doc, i)) made.push_back(ref);
  for (int32_t i = state->tableCount; i < zpXRefGetCount(state->doc); i++)
    if (uint32_t ref = zpXRefGetRef(state->doc, i)) made.push_back(ref);
  std::sort(made.begin(), made.end());
  made.erase(std::unique(made.begin(), made.end()), made.end());
  for (uint32_t ref : made) {
    if (!zpXRefIsUsed(state->doc, ref)) continue;
    // A failed delete is cleared and the loop goes on, so one object that resists does not keep
    // the others from being undone.
    if (zpXRefDeleteObj(state->doc, ref)) dvkErrorClear();
    zpDocFreeObj(state->doc, ref);
  }
  dvkErrorClear();
  // The saved message goes through "%s" because it may contain percent signs, which would
  // otherwise be read as format directives.
  if (code) DVKERR(code, "%s", message.c_str());
  delete state;
}

// Has to come after the last step that can fail. It only drops the document pointer; the scope
// stays current, and its state allocated, until the destructor runs.
void ZPFieldCreation::commit() { state->doc = nullptr; }

void zpFieldCreationMadeObject(uint32_t ref) {
  if (tCreation && ref) tCreation->objects.push_back(ref);
}

// To be called once the key has been put into a dictionary that did not have it. The key is stored
// as an interned name, so the caller's string need not outlive the call.
void zpFieldCreationAddedKey(ZPDict* dict, const char* key) {
  if (tCreation && dict) tCreation->keys.push_back({dict, zpNameIntern(key)});
}

// To be called directly after a successful append, because the earlier count is worked out as the
// present count less one. An array that grew from 3 to 4 entries is noted with 3; later appends to
// it find it in the list and leave that 3 alone.
void zpFieldCreationAppended(ZPArray* array) {
  if (!tCreation || !array) return;
  for (const auto& a : tCreation->arrays)
    if (a.first == array) return;
  tCreation->arrays.push_back({array, zpArrayGetCount(array) - 1});
}

// The record has to be linked into the page's list for the undoing to find it: unlinkRecord
// searches that list and frees the record only when it meets it there.
void zpFieldCreationAddedRecord(ZPPage* page, ZPAcroForm* record) {
  if (tCreation && record) tCreation->records.push_back({page, record});
}

namespace {

// Raises the error and returns the same code, so that a check can raise and return in one
// statement.
int fail(int code, const char* message) {
  DVKERR(code, "%s", message);
  return code;
}

// A new indirect dictionary, undone with the creation.
ZPDict* newObject(ZPDoc* doc) {
  ZPDict* dict = zpDictCreateIndirect(doc);
  if (!dict) {
    dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return nullptr;
  }
  // Noted as soon as it has a number, so that a failure while the caller is still filling the
  // dictionary undoes the object too.
  zpFieldCreationMadeObject(zpDictGetID(dict));
  return dict;
}

// The dictionary's own dictionary under key (references resolved), made direct when missing.
ZPDict* ownDict(ZPDoc* doc, ZPDict* dict, const char* key, int* rc) {
  *rc = 0;
  if (ZPDict* d = zpDictProbeDict(dict, key)) return d;
  dvkErrorClear();
  ZPDict* d = zpDictCreate(doc);
  if (!d) {
    *rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return nullptr;
  }
  if ((*rc = zpDictPutDict(dict, key, d)) != 0) return nullptr;
  zpFieldCreationAddedKey(dict, key);
  return d;
}

// Returns the array under the key, or puts a new empty one there when the key is missing or holds
// something else. A null result comes with a nonzero *rc, which callers pass on.
ZPArray* ownArray(ZPDoc* doc, ZPDict* dict, const char* key, int* rc) {
  *rc = 0;
  ZPObj* v = zpDictProbe(dict, key);
  if (v && v->kind == ZPOBJ_ARRAY) return v->payload.array;
  dvkErrorClear();
  ZPArray* a = zpArrayCreateInPool(doc, 0, zpDocFile(doc)->pool);
  if (!a) {
    *rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return nullptr;
  }
  if ((*rc = zpDictPutArray(dict, key, a)) != 0) return nullptr;
  // A key is noted for removal only if it was absent. Where a value of another kind was replaced,
  // the key stays after an undo and only the entries appended through appendRef are taken off
  // again.
  if (!v) zpFieldCreationAddedKey(dict, key);
  return a;
}

int appendRef(ZPArray* array, uint32_t ref) {
  ZPObj v;
  int rc = zpArrayAppend(array, zpObjSetRef(ref, &v));
  if (!rc) zpFieldCreationAppended(array);
  return rc;
}

// Whether the array holds a reference to ref, or the dictionary itself.
bool arrayHolds(ZPArray* array, uint32_t ref, const ZPDict* dict) {
  // Compares the stored items without resolving references, so no object is loaded for the search.
  // A reference matches by number and a direct dictionary by its address. A ref of 0 means "no
  // number" and does not match any reference.
  for (int32_t i = 0, n = zpArrayGetCount(array); i < n; i++) {
    const ZPObj& raw = array->items[i];
    if (raw.kind == ZPOBJ_REF && ref && raw.payload.ref == ref) return true;
    if (raw.kind == ZPOBJ_DICT && raw.payload.dict == dict) return true;
  }
  return false;
}

// Builds a fresh array and replaces whatever the key held. Nothing is noted for undoing here, so
// within a creation the dictionary should itself be new or part of a new object.
int putReals(ZPDoc* doc, ZPDict* dict, const char* key, const float* values, int n) {
  ZPArray* a = zpArrayCreateInPool(doc, 0, zpDocFile(doc)->pool);
  if (!a) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (int i = 0; i < n; i++) {
    ZPObj v;
    if (int rc = zpArrayAppend(a, zpObjSetReal(values[i], &v))) return rc;
  }
  return zpDictPutArray(dict, key, a);
}

// Scales components from 0..255 to the 0..1 that PDF colours use: 255 gives 1.0 and 51 gives 0.2.
// Values outside are clamped first, so a -1 that stands for "no colour" would come out as 0;
// callers test rgb[0] for -1 before they call.
int putColour(ZPDoc* doc, ZPDict* dict, const char* key, const int32_t* rgb) {
  float c[3];
  for (int k = 0; k < 3; k++) c[k] = float(std::clamp(rgb[k], 0, 255)) / 255.0f;
  return putReals(doc, dict, key, c, 3);
}

int putText(ZPDoc* doc, ZPDict* dict, const char* key, const char* utf8) {
  ZPString* s = zpFieldTextStringUTF8(doc, utf8);
  if (!s) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return zpDictPutString(dict, key, s);
}

// A DA or other byte string as it is (ASCII).
int putBytes(ZPDoc* doc, ZPDict* dict, const char* key, const std::string& bytes) {
  ZPString* s = zpStringCreate(zpDocFile(doc)->pool, bytes.data(), bytes.size());
  if (!s) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return zpDictPutString(dict, key, s);
}

// Both 0 and -1 count as "not given" in the settings, so the MaxLen, read-only and required
// settings take effect only with another value.
bool set(int32_t flag) { return flag != 0 && flag != -1; }

const char* ftOf(uint32_t kind) {
  switch (kind) {
    case ZPNEWFIELD_BUTTON:
    case ZPNEWFIELD_CHECKBOX:
    case ZPNEWFIELD_RADIO: return "Btn";
    case ZPNEWFIELD_COMBO:
    case ZPNEWFIELD_LISTBOX: return "Ch";
    case ZPNEWFIELD_SIGNATURE: return "Sig";
    default: return "Tx";
  }
}

bool isCheck(uint32_t kind) { return kind == ZPNEWFIELD_CHECKBOX || kind == ZPNEWFIELD_RADIO; }

// A text field's kind as the table treats it: unknown kinds are text fields.
uint32_t normalKind(uint32_t kind) {
  switch (kind) {
    case ZPNEWFIELD_BUTTON:
    case ZPNEWFIELD_TEXT:
    case ZPNEWFIELD_COMBO:
    case ZPNEWFIELD_SIGNATURE:
    case ZPNEWFIELD_CHECKBOX:
    case ZPNEWFIELD_RADIO:
    case ZPNEWFIELD_LISTBOX: return kind;
    default: return ZPNEWFIELD_TEXT;
  }
}

// The T of a dictionary as UTF-8 ("" without one).
std::string nameOf(ZPDict* dict) {
  // A missing T is an ordinary case here, so the error the probe may have left is cleared and does
  // not reach the caller as a failure.
  ZPObj* t = dict ? zpDictProbe(dict, "T") : nullptr;
  if (!t) dvkErrorClear();
  char* utf8 = t && t->kind == ZPOBJ_STRING ? zpFieldTextToUTF8(t) : nullptr;
  std::string out = utf8 ? utf8 : "";
  free(utf8);
  return out;
}

// The names the top level of the form's Fields and the page's records use.
std::unordered_set<std::string> namesInUse(ZPPage* page) {
  // The page's records are searched as well as Fields because a new widget enters Fields only in
  // zpDocAddNewFieldsToAcroForm. Without them, two text fields added before a save could get the
  // same default name. Dictionaries without a T add an empty string, which cannot equal a default
  // name.
  std::unordered_set<std::string> names;
  if (ZPArray* fields = zpDocGetFieldsArray(page->doc)) {
    for (int32_t i = 0, n = zpArrayGetCount(fields); i < n; i++) {
      ZPObj* item = zpArrayGet(fields, i);
      if (!item) dvkErrorClear();
      if (item && item->kind == ZPOBJ_DICT) names.insert(nameOf(item->payload.dict));
    }
  }
  for (ZPAcroForm* r = page->annotsPart ? page->annotsPart->fields : nullptr; r; r = r->next) {
    names.insert(nameOf(r->field));
    names.insert(nameOf(r->widget));
  }
  return names;
}

// The base font of a resource name the settings give without one.
const char* baseFontFor(const char* resource) {
  if (!strcmp(resource, "Helv")) return "Helvetica";
  if (!strcmp(resource, "ZaDb")) return "ZapfDingbats";
  if (!strcmp(resource, "Cour")) return "Courier";
  if (!strcmp(resource, "TiRo")) return "Times-Roman";
  return resource;
}

// The document's PDFDocEncoding encoding dictionary: the DR's, else a new one entered there.
int pdfDocEncoding(ZPDoc* doc, ZPDict* dr, uint32_t* ref) {
  *ref = 0;
  int rc = 0;
  ZPDict* encodings = ownDict(doc, dr, "Encoding", &rc);
  if (!encodings) return rc;
  ZPName* key = zpNameIntern("PDFDocEncoding");
  // An entry that is a reference is reused, so fonts added one after another share one encoding
  // object. Anything else under the key is replaced by a reference to the new object.
  ZPDictEntry* e = zpDictFind(encodings, key);
  if (e && e->value.kind == ZPOBJ_REF) {
    *ref = e->value.payload.ref;
    return 0;
  }
  // The PDFDocEncoding glyphs that differ from StandardEncoding, one run per stretch of codes.
  ZPDict* encoding = newObject(doc);
  ZPArray* differences = encoding ? zpArrayCreateInPool(doc, 0, zpDocFile(doc)->pool) : nullptr;
  if (!differences) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The code at which the current run would go on. A number is written only when the code differs
  // from it, as Differences counts upwards by itself: if codes 24, 25 and 30 are to be entered,
  // the array becomes 24, name, name, 30, name. The -1 makes the first entry start with a number.
  int32_t next = -1;
  for (int code = 1; code < 256; code++) {
    const char* pdf = zpPdfDocGlyphName(code);
    const char* standard = zpEncodingGlyphName(code, 0);
    // Leaves out codes without a name, codes that both encodings name alike, and codes named
    // .notdef. Code 173 is exempt from the last test, and whatever its name it is entered as
    // .notdef below.
    if (!pdf || (standard && !strcmp(pdf, standard)) || (!strcmp(pdf, ".notdef") && code != 173)) continue;
    ZPObj v;
    if (code != next && (rc = zpArrayAppend(differences, zpObjSetInt(code, &v))) != 0) return rc;
    if ((rc = zpArrayAppend(differences, zpObjSetName(code == 173 ? ".notdef" : pdf, &v))) != 0) return rc;
    next = code + 1;
  }
  if ((rc = zpDictPutName(encoding, "Type", "Encoding")) != 0 || (rc = zpDictPutArray(encoding, "Differences", differences)))
    return rc;
  if ((rc = zpDictPutRef(encodings, "PDFDocEncoding", zpDictGetID(encoding))) != 0) return rc;
  if (!e) zpFieldCreationAddedKey(encodings, "PDFDocEncoding");
  *ref = zpDictGetID(encoding);
  return 0;
}

// Gets the font dictionary behind an entry of the Font resources, following a reference when there
// is one. A broken reference or a value that is no dictionary gives null without an error, so a
// search over the form's fonts can go on past it.
ZPDict* fontOf(ZPDict* fonts, ZPDictEntry* e) {
  ZPObj* v = zpDictEntryGetObj(e);
  if (v && v->kind == ZPOBJ_REF) v = zpDocGetObj(zpDictGetDoc(fonts), v->payload.ref);
  dvkErrorClear();
  return v && v->kind == ZPOBJ_DICT ? v->payload.dict : nullptr;
}

// The whole name has to match, so an embedded subset such as ABCDEF+Helvetica does not count as
// Helvetica.
bool fontIs(ZPDict* font, const char* baseFont) {
  ZPObj* base = font ? zpDictProbe(font, "BaseFont") : nullptr;
  dvkErrorClear();
  return base && base->kind == ZPOBJ_NAME && !strcmp(zpNameGetStr(base->payload.name), baseFont);
}

// A resource name of the DR's fonts that is a PDF name of regular characters.
bool plainName(const char* name) {
  // These names are written into DA strings without escaping, so a space, a delimiter or a "#"
  // would change how the string is read. The limit of 120 bytes also lets a name and its
  // terminator fit the 128-byte buffers in zpWidgetSetDefaultAppearance.
  if (!name || !*name || strlen(name) > 120) return false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++)
    if (*p <= 0x20 || *p >= 0x7F || strchr("#()<>[]{}/%", *p)) return false;
  return true;
}

std::string shortReal(double x) {
  char text[32];
  return dvkFixedToChars(text, sizeof text, x, 3) ? std::string(text) : std::string("0");
}

}  // namespace

// ---- Settings and names --------------------------------------------------------------------------

void zpWidgetPrefsInit(ZPWidgetPrefs* p) {
  if (!p) return;
  // Zero is a real default for the fields not set below: the text colour is black, and read-only,
  // required and the length limit are off. With Helv at 12 points this makes fresh settings the
  // "standard" case of zpWidgetSetDefaultAppearance.
  memset(p, 0, sizeof *p);
  // A first component of -1 stands for "no colour given"; the later code tests only component 0.
  for (int k = 0; k < 3; k++) p->background[k] = p->borderColour[k] = -1;
  p->borderWidth = -1;
  snprintf(p->fontResource, sizeof p->fontResource, "Helv");
  snprintf(p->baseFont, sizeof p->baseFont, "Helvetica");
  p->fontSize = 12;
  p->annotFlags = 4;  // Print
  p->alignment = -1;
  p->textFlags = -1;
  p->choiceFlags = -1;
}

// These words also begin the default field names, and most of them pass through the translation
// lookup, so a default name can depend on the user interface language. Code should not recognise a
// field's kind by its name.
const char* GetFieldTypeName(uint32_t kind) {
  switch (normalKind(kind)) {
    case ZPNEWFIELD_BUTTON: return zpGStrTr("Button");
    case ZPNEWFIELD_COMBO: return zpGStrTr("Combo");
    case ZPNEWFIELD_SIGNATURE: return "Signature";
    case ZPNEWFIELD_CHECKBOX: return zpGStrTr("Check Box");
    case ZPNEWFIELD_RADIO: return zpGStrTr("Group");
    case ZPNEWFIELD_LISTBOX: return zpGStrTr("List Box");
    default: return zpGStrTr("Text");
  }
}

// Builds names of the form word-page-counter, with pages counted from 1: the first text field on
// the page with index 2 is "Text-3-1" when the word is not translated. The result is allocated
// with malloc and the caller frees it; null means an error has been raised.
char* zpPageGetDefaultFieldName(ZPPage* page, uint32_t kind) {
  if (!page || !page->doc) {
    fail(DVK_ERR_MISSING_ARGS, "zpPageGetDefaultFieldName: no page");
    return nullptr;
  }
  const std::string word = GetFieldTypeName(kind);
  const std::string prefix = word + "-" + std::to_string(page->index + 1) + "-";
  // Each name in use rules out one counter at most, so a free one is found within their count.
  const std::unordered_set<std::string> used = namesInUse(page);
  for (size_t n = 1; n <= used.size() + 1; n++) {
    std::string candidate = prefix + std::to_string(n);
    if (used.count(candidate)) continue;
    char* out = static_cast<char*>(malloc(candidate.size() + 1));
    if (!out) {
      fail(DVK_ERR_NO_MEMORY, "zpPageGetDefaultFieldName");
      return nullptr;
    }
    memcpy(out, candidate.c_str(), candidate.size() + 1);
    return out;
  }
  fail(DVK_ERR_LIMIT_CHECK, "No free default field name");
  return nullptr;
}

int zpWidgetSetDefaultName(ZPPage* page, ZPDict* widget, uint32_t kind) {
  if (!page || !widget) return fail(DVK_ERR_MISSING_ARGS, "zpWidgetSetDefaultName");
  // A radio button gets no name of its own: the T stands in its group, where
  // zpPageCreateRadioGroup puts it.
  if (kind == ZPNEWFIELD_RADIO) return 0;
  char* name = zpPageGetDefaultFieldName(page, kind);
  if (!name) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = putText(page->doc, widget, "T", name);
  free(name);
  return rc;
}

// Works out the Ff value but does not write it; initWidget does that. The settings share one set
// of choice flags between combo and list boxes, so the combo bit is forced on for the one and off
// for the other, whatever the settings say.
uint32_t zpWidgetSetFieldFlags(const ZPWidgetPrefs* p, uint32_t kind) {
  uint32_t ff = 0;
  switch (normalKind(kind)) {
    case ZPNEWFIELD_BUTTON: ff = ZPFIELD_PUSHBUTTON; break;
    case ZPNEWFIELD_TEXT: ff = p->textFlags == -1 ? 0 : uint32_t(p->textFlags); break;
    case ZPNEWFIELD_COMBO: ff = (p->choiceFlags == -1 ? 0 : uint32_t(p->choiceFlags)) | ZPFIELD_COMBO; break;
    // Returns at once, so the read-only and required settings have no effect on a signature field.
    case ZPNEWFIELD_SIGNATURE: return 0;
    case ZPNEWFIELD_RADIO: ff = ZPFIELD_RADIO; break;
    case ZPNEWFIELD_LISTBOX: ff = (p->choiceFlags == -1 ? 0 : uint32_t(p->choiceFlags)) & ~uint32_t(ZPFIELD_COMBO); break;
    default: ff = 0; break;
  }
  if (set(p->readOnly)) ff |= ZPFIELD_READONLY;
  if (set(p->required)) ff |= ZPFIELD_REQUIRED;
  return ff;
}

// ---- The form and its resources ------------------------------------------------------------------

ZPDict* zpDocEnsureAcroForm(ZPDoc* doc) {
  ZPDict* catalog = doc ? zpDocGetCatalog(doc) : nullptr;
  if (!catalog) {
    fail(DVK_ERR_NO_SUCH_OBJECT, "The document has no catalog");
    return nullptr;
  }
  if (ZPDict* form = zpDocGetAcroForm(doc)) return form;
  dvkErrorClear();
  ZPDict* form = newObject(doc);
  if (!form) return nullptr;
  // Has to be asked before the put, after which the key is present in any case. A key that was
  // there with an unusable value is not noted as added, so undoing does not remove it.
  const bool had = zpDictProbe(catalog, "AcroForm") != nullptr;
  dvkErrorClear();
  if (zpDictPutRef(catalog, "AcroForm", zpDictGetID(form))) return nullptr;
  if (!had) zpFieldCreationAddedKey(catalog, "AcroForm");
  zpDocSetModified(doc);
  return form;
}

int zpAcroFormCreateDefaultResources(ZPDoc* doc, ZPDict* acroForm) {
  if (!doc || !acroForm) return fail(DVK_ERR_MISSING_ARGS, "zpAcroFormCreateDefaultResources");
  // Default resources that exist are left as they are, even if they have no Helv;
  // zpAcroFormFontResourceFor adds the font that a widget needs.
  if (zpDictProbeDict(acroForm, "DR")) return 0;
  dvkErrorClear();
  int rc = 0;
  if (!ownDict(doc, acroForm, "DR", &rc)) return rc;
  return zpAcroFormAddFontResource(doc, acroForm, "Helv", "Helvetica", 1);
}

// Success means that the name exists, not that it stands for baseFont: a name already in use is
// left alone and reported as 0. A caller that needs a certain font goes through
// zpAcroFormFontResourceFor, which compares the base fonts first.
int zpAcroFormAddFontResource(ZPDoc* doc, ZPDict* acroForm, const char* name, const char* baseFont,
                              int withEncoding) {
  if (!doc || !acroForm || !plainName(name) || !plainName(baseFont))
    return fail(DVK_ERR_INVALID_ARG, "zpAcroFormAddFontResource");
  ZPDict* dr = zpDictProbeDict(acroForm, "DR");
  if (!dr) {
    dvkErrorClear();
    return fail(DVK_ERR_NO_SUCH_OBJECT, "The form has no default resources");
  }
  int rc = 0;
  ZPDict* fonts = ownDict(doc, dr, "Font", &rc);
  if (!fonts) return rc;
  // The form's own fonts stay as they are.
  if (zpDictFind(fonts, zpNameIntern(name))) return 0;
  uint32_t encoding = 0;
  if (withEncoding && (rc = pdfDocEncoding(doc, dr, &encoding)) != 0) return rc;
  ZPDict* font = newObject(doc);
  if (!font) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if ((rc = zpDictPutName(font, "BaseFont", baseFont)) || (rc = zpDictPutName(font, "Name", name)) ||
      (rc = zpDictPutName(font, "Subtype", "Type1")) || (rc = zpDictPutName(font, "Type", "Font")))
    return rc;
  if (encoding && (rc = zpDictPutRef(font, "Encoding", encoding))) return rc;
  if ((rc = zpDictPutRef(fonts, name, zpDictGetID(font))) != 0) return rc;
  zpFieldCreationAddedKey(fonts, name);
  zpDocSetModified(doc);
  return 0;
}

// Finds or makes a resource name for baseFont and writes it to out, which may differ from the
// wanted name. If Helv already stands for Courier and F1 for Helvetica, a request for Helv with
// Helvetica gives F1; without such an F1 a new font is entered as Helv1. Callers have to build the
// DA from out and not from wanted.
int zpAcroFormFontResourceFor(ZPDoc* doc, ZPDict* acroForm, const char* wanted, const char* baseFont, char* out,
                              size_t size) {
  if (!doc || !acroForm || !plainName(wanted) || !plainName(baseFont) || !out || size < 2)
    return fail(DVK_ERR_INVALID_ARG, "zpAcroFormFontResourceFor");
  int rc = zpAcroFormCreateDefaultResources(doc, acroForm);
  if (rc) return rc;
  ZPDict* dr = zpDictProbeDict(acroForm, "DR");
  ZPDict* fonts = dr ? ownDict(doc, dr, "Font", &rc) : nullptr;
  if (!fonts) return rc ? rc : dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  // The length is checked first because a name cut short would refer to another resource or to
  // none.
  auto give = [&](const char* name) {
    if (strlen(name) + 1 > size) return fail(DVK_ERR_BUFFER_TOO_SMALL, "zpAcroFormFontResourceFor");
    snprintf(out, size, "%s", name);
    return 0;
  };
  // A font of the form's own is taken as it is, under its own name.
  // Symbolic fonts keep their built-in encoding.
  const int encoded = strcmp(baseFont, "ZapfDingbats") && strcmp(baseFont, "Symbol") ? 1 : 0;
  ZPDictEntry* own = zpDictFind(fonts, zpNameIntern(wanted));
  if (own && fontIs(fontOf(fonts, own), baseFont)) return give(wanted);
  // A font whose name is not plain is passed over even if its base font fits, because the name
  // goes into the DA as it stands.
  for (ZPDictEntry* e = zpDictFirstEntry(fonts); e; e = zpDictNextEntry(e))
    if (plainName(e->key) && fontIs(fontOf(fonts, e), baseFont)) return give(e->key);
  if (!own) {
    if ((rc = zpAcroFormAddFontResource(doc, acroForm, wanted, baseFont, encoded)) != 0) return rc;
    return give(wanted);
  }
  // The name holds another font of the form's: the new font gets a name of its own.
  for (int n = 1; n < 10000; n++) {
    std::string name = std::string(wanted) + std::to_string(n);
    if (zpDictFind(fonts, zpNameIntern(name.c_str()))) continue;
    if ((rc = zpAcroFormAddFontResource(doc, acroForm, name.c_str(), baseFont, encoded)) != 0) return rc;
    return give(name.c_str());
  }
  return fail(DVK_ERR_LIMIT_CHECK, "No free font resource name");
}

// ---- Widgets ---------------------------------------------------------------------------------------

int zpWidgetIsOnPage(ZPDict* widget, ZPPage* page) {
  if (!widget || !page || !page->dict) return 0;
  // An id of 0 means that no page object was found, so it is refused before the comparison;
  // otherwise two missing numbers would count as the same page.
  const uint32_t id = zpFieldGetPageID(widget);
  return id && id == zpDictGetID(page->dict) ? 1 : 0;
}

// The widget needs an object number because Kids and Parent link the two by reference. The group
// carries the name and the field type. After a failure it may be partly built, and clearing that
// away is left to the creation scope the caller has open.
ZPDict* zpPageCreateRadioGroup(ZPDoc* doc, ZPPage* page, ZPDict* widget) {
  if (!doc || !page || !widget || !zpDictGetID(widget)) {
    fail(DVK_ERR_MISSING_ARGS, "zpPageCreateRadioGroup");
    return nullptr;
  }
  ZPDict* parent = newObject(doc);
  if (!parent) return nullptr;
  char* name = zpPageGetDefaultFieldName(page, ZPNEWFIELD_RADIO);
  if (!name) return nullptr;
  int rc = putBytes(doc, parent, "DA", "/ZaDb 0 Tf 0 g");
  if (!rc) rc = zpDictPutName(parent, "FT", "Btn");
  if (!rc) rc = zpDictPutInt(parent, "Ff", int32_t(ZPFIELD_RADIO | 0x4000));
  if (!rc) rc = putText(doc, parent, "T", name);
  free(name);
  ZPArray* kids = rc ? nullptr : zpArrayCreateInPool(doc, 0, zpDocFile(doc)->pool);
  if (!rc && !kids) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!rc) {
    ZPObj v;
    // Appended without a note for the undoing: the array belongs to the new parent object, which
    // is removed as a whole.
    rc = zpArrayAppend(kids, zpObjSetRef(zpDictGetID(widget), &v));
  }
  if (!rc) rc = zpDictPutArray(parent, "Kids", kids);
  if (!rc) rc = zpDictPutRef(widget, "Parent", zpDictGetID(parent));
  return rc ? nullptr : parent;
}

ZPDict* zpRadioGroupAddKid(ZPDoc* doc, ZPDict* widget, ZPDict* existing) {
  if (!doc || !widget || !existing || !zpDictGetID(widget)) {
    fail(DVK_ERR_MISSING_ARGS, "zpRadioGroupAddKid");
    return nullptr;
  }
  ZPDict* parent = zpFieldParent(existing);
  ZPObj* kids = parent ? zpDictProbe(parent, "Kids") : nullptr;
  if (!kids || kids->kind != ZPOBJ_ARRAY) {
    dvkErrorClear();
    fail(DVK_ERR_NO_SUCH_OBJECT, "The radio button has no group to join");
    return nullptr;
  }
  // The search makes a repeated join harmless: a widget that is already among the kids is not
  // entered a second time.
  if (!arrayHolds(kids->payload.array, zpDictGetID(widget), widget) &&
      appendRef(kids->payload.array, zpDictGetID(widget)))
    return nullptr;
  const uint32_t parentRef = zpDictGetID(parent);
  if (!parentRef) {
    fail(DVK_ERR_TYPE_CHECK, "The radio group is not an object of its own");
    return nullptr;
  }
  return zpDictPutRef(widget, "Parent", parentRef) ? nullptr : parent;
}

namespace {

// The widget's entries (zpWidgetInitDict); *parent gets a radio button's group.
int initWidget(ZPPage* page, ZPDict* w, const ZPWidgetPrefs* p, uint32_t kind, const ZPRect* rect,
               ZPAcroForm* selected, ZPDict** parent) {
  ZPDoc* doc = page->doc;
  const bool signature = kind == ZPNEWFIELD_SIGNATURE, text = kind == ZPNEWFIELD_TEXT;
  // A signature field takes fixed flags here and ignores annotFlags from the settings.
  int rc = zpDictPutInt(w, "F", signature ? 132 : p->annotFlags);
  if (!rc) rc = zpDictPutName(w, "FT", ftOf(kind));
  ZPDict* mk = rc ? nullptr : zpDictCreate(doc);
  if (!rc && !mk) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Without colours in the settings, a text field gets neither background nor border, while the
  // other kinds get a grey of 0.76 and a black border. A signature field skips all of this and
  // ends up with an empty MK.
  if (!rc && !signature) {
    const float grey = 0.76f, black = 0;
    if (p->background[0] != -1) rc = putColour(doc, mk, "BG", p->background);
    else if (!text) rc = putReals(doc, mk, "BG", &grey, 1);
    if (!rc && p->borderColour[0] != -1) rc = putColour(doc, mk, "BC", p->borderColour);
    else if (!rc && !text) {
      ZPArray* bc = zpArrayCreateInPool(doc, 0, zpDocFile(doc)->pool);
      ZPObj v;
      rc = bc ? zpArrayAppend(bc, zpObjSetInt(int32_t(black), &v)) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      if (!rc) rc = zpDictPutArray(mk, "BC", bc);
    }
    if (!rc && kind == ZPNEWFIELD_BUTTON) rc = putText(doc, mk, "CA", "Button");
  }
  if (!rc) rc = zpDictPutDict(w, "MK", mk);
  // A width of -1 leaves BS out, and readers then use their default border. Other negative widths
  // are written as 0.
  if (!rc && p->borderWidth != -1 && !signature) {
    ZPDict* bs = zpDictCreate(doc);
    rc = bs ? zpDictPutInt(bs, "W", std::max(p->borderWidth, 0)) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (!rc) rc = zpDictPutDict(w, "BS", bs);
  }
  const uint32_t ff = zpWidgetSetFieldFlags(p, kind);
  // Zero is the default of Ff in PDF, so the key is written only when a flag is set.
  if (!rc && ff) rc = zpDictPutInt(w, "Ff", int32_t(ff));
  if (!rc && text && p->alignment != -1) rc = zpDictPutInt(w, "Q", p->alignment);
  if (!rc && text && set(p->maxLen)) rc = zpDictPutInt(w, "MaxLen", p->maxLen);
  if (!rc && isCheck(kind)) rc = zpDictPutName(w, "AS", "Off");
  if (!rc) rc = zpDictPutName(w, "Subtype", "Widget");
  if (!rc) rc = zpDictPutName(w, "Type", "Annot");
  if (!rc) rc = zpDictPutRef(w, "P", zpDictGetID(page->dict));
  if (!rc) {
    // A PDF rectangle is written as left, bottom, right, top, which is not the order in which
    // zpPageAddWidget checks the sides.
    const float r[4] = {rect->left, rect->bottom, rect->right, rect->top};
    rc = putReals(doc, w, "Rect", r, 4);
  }
  if (rc) return rc;
  if (kind == ZPNEWFIELD_RADIO) {
    // Joins the selected radio button's group when it is one of this page's; else a new group.
    ZPDict* group = nullptr;
    if (selected && selected->widget && zpFieldIsRadio(selected->widget) && zpWidgetIsOnPage(selected->widget, page)) {
      group = zpRadioGroupAddKid(doc, w, selected->widget);
      if (!group) dvkErrorClear();
    }
    if (!group) group = zpPageCreateRadioGroup(doc, page, w);
    if (!group) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    *parent = group;
    return 0;
  }
  return zpWidgetSetDefaultName(page, w, kind);
}

}  // namespace

// Check boxes and radio buttons get their appearance streams here. The other kinds only get a DA,
// and zpPageAddWidget has the stream built later, once a record exists. The function opens no
// creation scope, so its callers hold one for the case that a step fails halfway.
int zpWidgetSetDefaultAppearance(ZPPage* page, ZPDict* widget, ZPDict* acroForm, const ZPWidgetPrefs* p,
                                 uint32_t kind, const ZPRect* rect, const char* markType) {
  if (!page || !page->doc || !widget || !acroForm || !p || !rect)
    return fail(DVK_ERR_MISSING_ARGS, "zpWidgetSetDefaultAppearance");
  ZPDoc* doc = page->doc;
  int rc = zpAcroFormCreateDefaultResources(doc, acroForm);
  if (rc) return rc;
  if (isCheck(kind)) {
    // The DA's font stands in the DR, for readers that build the appearance from it.
    char zapf[128];
    if ((rc = zpAcroFormFontResourceFor(doc, acroForm, "ZaDb", "ZapfDingbats", zapf, sizeof zapf)) != 0) return rc;
    if ((rc = putBytes(doc, widget, "DA", std::string("/") + zapf + " 0 Tf 0 g")) != 0) return rc;
    const int32_t* background = p->background[0] == -1 ? nullptr : p->background;
    const int32_t* border = p->borderColour[0] == -1 ? nullptr : p->borderColour;
    // Without a border style readers draw a border of width 1.
    const float width = p->borderWidth == -1 ? 1.0f : float(p->borderWidth);
    return zpCheckBoxCreateAppearance(doc, page, widget, rect, acroForm, background, border, width, int32_t(kind),
                                      markType && *markType ? markType : nullptr);
  }
  // Signature fields are filled when they are signed; an unsigned one shows nothing of its own.
  const char* wanted = p->fontResource[0] ? p->fontResource : "Helv";
  // The plain case of Helv, 12 points, black. Only then is the DA of the form taken over, since it
  // would otherwise override a choice made in the settings.
  const bool standard = !strcmp(wanted, "Helv") && p->fontSize == 12 && !p->textColour[0] && !p->textColour[1] &&
                        !p->textColour[2];
  if (standard) {
    // The form's own DA names a font of its own DR.
    ZPObj* da = zpDictProbe(acroForm, "DA");
    dvkErrorClear();
    if (da && da->kind == ZPOBJ_STRING) return zpDictPutString(widget, "DA", da->payload.str);
  }
  const char* base = p->baseFont[0] ? p->baseFont : baseFontFor(wanted);
  char resource[128];
  if ((rc = zpAcroFormFontResourceFor(doc, acroForm, wanted, base, resource, sizeof resource)) != 0) return rc;
  if (standard) return putBytes(doc, widget, "DA", std::string("/") + resource + " 12 Tf 0 g");
  // Font size first, then colour: size 10 with the colour 255, 0, 51 sets the font at 10 and the
  // fill colour to 1, 0 and 0.2. A size of 0 is kept, as in a DA it means that the reader fits the
  // text to the field.
  std::string da = std::string("/") + resource + " " + std::to_string(std::clamp(p->fontSize, 0, 10000)) + " Tf ";
  for (int k = 0; k < 3; k++) da += shortReal(std::clamp(p->textColour[k], 0, 255) / 255.0) + " ";
  da += "rg ";
  return putBytes(doc, widget, "DA", da);
}

// Marks the page so that zpDocAddNewFieldsToAcroForm looks at it. That step takes only records
// whose own newWidget is set, and this function does not set it.
void zpPageAppendNewField(ZPPage* page, ZPAcroForm* record) {
  ZPPageAnnots* part = zpPageAnnots(page);
  if (!part || !record) return;
  if (!part->fields) part->fields = record;
  else zpAcroFormAppend(record, part->fields);
  part->newWidgets = 1;
}

// Builds the widget, its field entries and its record under one creation scope, so each return
// before commit() leaves the document as it was. Annots and Fields are not touched here: the
// record is marked as new, and zpDocAddNewFieldsToAcroForm enters it there before a save. Null
// means failure, with the reason in the error state.
ZPAcroForm* zpPageAddWidget(ZPPage* page, const ZPWidgetPrefs* prefs, uint32_t kind, const ZPRect* rect, int, int,
                            ZPAcroForm* selected) {
  if (!page || !page->doc || !page->dict || !prefs || !rect) {
    fail(DVK_ERR_MISSING_ARGS, "Arguments missing for zpPageAddWidget");
    return nullptr;
  }
  // The finite tests are needed beside the comparisons: with a NaN both "<=" tests are false, so
  // such a rectangle would pass.
  if (!std::isfinite(rect->left) || !std::isfinite(rect->right) || !std::isfinite(rect->top) ||
      !std::isfinite(rect->bottom) || rect->right <= rect->left || rect->top <= rect->bottom) {
    fail(DVK_ERR_INVALID_ARG, "A new field needs a rectangle with an area");
    return nullptr;
  }
  // The widget's P entry is a reference to the page, which needs an object number.
  if (!zpDictGetID(page->dict)) {
    fail(DVK_ERR_TYPE_CHECK, "The page is not an object of its own");
    return nullptr;
  }
  kind = normalKind(kind);
  ZPDoc* doc = page->doc;
  // The page's records are read first: a list made here would hide the fields the file has.
  if (zpPageReadFields(page)) return nullptr;
  ZPFieldCreation creation(doc);
  ZPDict* widget = newObject(doc);
  ZPDict* acroForm = widget ? zpDocEnsureAcroForm(doc) : nullptr;
  if (!acroForm) return nullptr;
  ZPDict* parent = nullptr;
  if (initWidget(page, widget, prefs, kind, rect, selected, &parent)) return nullptr;
  // The caption is optional. If none can be had, the error is cleared and the appearance is built
  // with a null mark type, so a missing caption does not stop the creation.
  const char* caption = isCheck(kind) ? zpRadioSetCaption(page, widget, prefs, int(kind)) : nullptr;
  dvkErrorClear();
  if (zpWidgetSetDefaultAppearance(page, widget, acroForm, prefs, kind, rect, caption)) return nullptr;
  ZPPageAnnots* part = zpPageAnnots(page);
  if (!part) return nullptr;
  // The old tail is kept because the call below can hand it back, which is taken to mean that no
  // record was added for the widget.
  ZPAcroForm* tail = part->fields;
  while (tail && tail->next) tail = tail->next;
  ZPAcroForm* record = zpPageAddFieldWidget(page, tail, widget, parent, acroForm);
  if (!record || record == tail) {
    if (!dvkErrorGetCode()) fail(DVK_ERR_TYPE_CHECK, "The new widget could not be read as a field");
    return nullptr;
  }
  if (!part->fields) part->fields = record;
  // Noted before the appearance is built, so that a failure there also takes the record out of the
  // page's list. Otherwise the list would keep a record whose widget object has been freed.
  zpFieldCreationAddedRecord(page, record);
  record->newWidget = 1;
  if (kind == ZPNEWFIELD_BUTTON || kind == ZPNEWFIELD_TEXT) {
    record->kind = uint8_t(kind);
    if (zpAcroFormUpdateAppearance(page, record)) return nullptr;
  } else if (kind == ZPNEWFIELD_COMBO || kind == ZPNEWFIELD_LISTBOX) {
    // A choice field shows its frame from the start: without a stream readers would show nothing
    // where the user drew it.
    if (zpAcroFormUpdateAppearance(page, record)) return nullptr;
  }
  // Everything that can fail is done by now. The marks for an edited page and a changed document
  // follow the commit, so a failed attempt does not set them here.
  creation.commit();
  zpPageSetEdited(page);
  part->newWidgets = 1;
  zpDocSetModified(doc);
  return record;
}

// Rebuilds the streams of an existing check box or radio button from the colours, border and
// caption in its record, using the same code as for a new one. Push buttons are refused, because
// they do not have on and off states.
int updateCheckboxAppearanceStream(ZPPage* page, ZPAcroForm* r) {
  if (!page || !page->doc || !r || !r->widget || r->kind != ZPFIELD_BUTTON || (r->flags & ZPFIELD_PUSHBUTTON))
    return fail(DVK_ERR_TYPE_CHECK, "vform not checkbox or radio for updateCheckboxAppearanceStream");
  ZPFieldCreation creation(page->doc);
  ZPDict* acroForm = zpDocEnsureAcroForm(page->doc);
  if (!acroForm) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPWidgetPrefs prefs;
  zpWidgetPrefsInit(&prefs);
  for (int k = 0; k < 3; k++) {
    prefs.background[k] = r->background[k];
    prefs.borderColour[k] = r->borderColour[k];
  }
  prefs.borderWidth = int32_t(r->borderWidth);
  // The caption is a UTF-8 copy owned here and freed whether or not the call succeeds. Without a
  // value it stays null, and free accepts that.
  char* caption = r->value ? istrtoUTF8Alloc(r->value) : nullptr;
  const uint32_t kind = (r->flags & ZPFIELD_RADIO) ? ZPNEWFIELD_RADIO : ZPNEWFIELD_CHECKBOX;
  int rc = zpWidgetSetDefaultAppearance(page, r->widget, acroForm, &prefs, kind, &r->rect, caption);
  free(caption);
  if (rc) return rc;
  creation.commit();
  // What the record holds of the old streams is renewed only after the commit, so a failure leaves
  // the record as it was.
  zpAcroFormReadStateNames(r);
  zpAcroFormForgetAppearance(r);
  zpPageSetEdited(page);
  return 0;
}

// ---- The step before a save -----------------------------------------------------------------------

int zpDocAddNewFieldsToAcroForm(ZPDoc* doc) {
  // Works in two passes: the first enters new widgets into the Annots of their pages and collects
  // them, the second enters their fields into the form's Fields. The newWidget marks are not
  // cleared, so a second save finds the same records again; the arrayHolds checks keep it from
  // entering them twice.
  if (!doc) return 0;
  std::vector<ZPAcroForm*> collected;
  // An edited page stays loaded, so a page that is not loaded holds no new widget. The page map
  // is read as it stands: the step must not settle a tree the save is to judge.
  for (int32_t i = 0; doc->pages && i < doc->pageCount; i++) {
    ZPPage* page = doc->pages[i];
    ZPPageAnnots* part = page ? page->annotsPart : nullptr;
    if (!part || !part->newWidgets || !page->dict) continue;
    // Fetched only when the first new widget of the page turns up, so a page without one is not
    // given an empty Annots.
    ZPArray* annots = nullptr;
    for (ZPAcroForm* r = part->fields; r; r = r->next) {
      const uint32_t id = r->newWidget ? zpDictGetID(r->widget) : 0;
      if (!id) continue;
      collected.push_back(r);
      int rc = 0;
      if (!annots && !(annots = ownArray(doc, page->dict, "Annots", &rc))) return rc;
      if (!arrayHolds(annots, id, r->widget) && (rc = appendRef(annots, id)) != 0) return rc;
    }
  }
  // Leaves before the form is asked for, so a document without new fields needs no AcroForm.
  if (collected.empty()) return 0;
  ZPDict* form = zpDocGetAcroForm(doc);
  if (!form) return fail(DVK_ERR_NO_SUCH_OBJECT, "AcroForm missing from document");
  int rc = 0;
  ZPArray* fields = ownArray(doc, form, "Fields", &rc);
  if (!fields) return rc;
  for (ZPAcroForm* r : collected) {
    ZPDict* entry = r->widget;
    // For a radio button the group goes into Fields, not the button. Three new buttons of one
    // group lead to a single entry, as the second and third find the group there already.
    if (zpFieldIsRadio(r->widget)) {
      ZPDict* parent = zpFieldParent(r->widget);
      if (parent) entry = parent;
    }
    const uint32_t id = zpDictGetID(entry);
    if (!id || arrayHolds(fields, id, entry)) continue;
    // A kid of a field that stands in the tree already is reached through it.
    if (entry == r->widget && zpFieldParent(r->widget)) continue;
    if ((rc = appendRef(fields, id)) != 0) return rc;
  }
  zpDocSetModified(doc);
  return 0;
}

int zpPageHoldsNewWidgets(ZPPage* page) { return page && page->annotsPart && page->annotsPart->newWidgets ? 1 : 0; }

// ---- Putting widgets back and small entries ----------------------------------------------------------

int zpDocAddFieldToAcroForm(ZPDoc* doc, ZPAcroForm* record) {
  // Enters a single widget into Fields, making the form if the document has none. It returns 0
  // both when it adds the widget and when there is nothing to add, so the result does not tell the
  // two apart.
  if (!doc || !record || !record->widget) return fail(DVK_ERR_MISSING_ARGS, "zpDocAddFieldToAcroForm");
  ZPDict* form = zpDocGetAcroForm(doc);
  if (!form) {
    dvkErrorClear();
    if (!(form = zpDocEnsureAcroForm(doc))) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (int rc = putBytes(doc, form, "DA", "/Helv 12 Tf 0 g")) return rc;
  }
  int rc = 0;
  ZPArray* fields = ownArray(doc, form, "Fields", &rc);
  if (!fields) return rc;
  ZPDict* parent = zpFieldParent(record->widget);
  // A widget with a parent field is reached through that field's Kids and must not stand in Fields
  // as well. A Parent that points to the form itself counts as having none.
  if (parent && parent != form) return 0;
  const uint32_t id = zpDictGetID(record->widget);
  if (!id || arrayHolds(fields, id, record->widget)) return 0;
  return appendRef(fields, id);
}

namespace {

// A kid widget goes back into its field's Kids. A field that went with its last kid comes back
// first, under a new number (its old one was freed), into Fields when it has no parent of its own.
int putBackIntoField(ZPDoc* doc, ZPAcroForm* record) {
  ZPDict* widget = record->widget;
  ZPDict* parent = record->field;
  // A widget that is its own field, or that has no Parent entry, has no Kids to return to;
  // zpDocAddFieldToAcroForm deals with it afterwards.
  if (!parent || parent == widget || !zpDictFind(widget, zpNameIntern("Parent"))) return 0;
  uint32_t parentId = zpDictGetID(parent);
  const bool gone = !parentId || !zpXRefIsUsed(doc, parentId);
  if (gone) {
    if (!zpDocAddIndirectDict(doc, parent)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    parentId = zpDictGetID(parent);
  }
  // Written again even when the field was never gone, because a field that came back has a new
  // number and the old reference would lead nowhere.
  int rc = zpDictPutRef(widget, "Parent", parentId);
  if (rc) return rc;
  ZPArray* kids = ownArray(doc, parent, "Kids", &rc);
  if (!kids) return rc;
  const uint32_t id = zpDictGetID(widget);
  if (!arrayHolds(kids, id, widget) && (rc = appendRef(kids, id)) != 0) return rc;
  // A field that still existed has kept its place in the tree. One that was brought back under a
  // parent of its own is not entered either; only a top-level field goes on to Fields.
  if (!gone || zpFieldParent(parent)) return 0;
  dvkErrorClear();
  ZPDict* form = zpDocGetAcroForm(doc);
  if (!form) {
    dvkErrorClear();
    if (!(form = zpDocEnsureAcroForm(doc))) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  ZPArray* fields = ownArray(doc, form, "Fields", &rc);
  if (!fields) return rc;
  return arrayHolds(fields, parentId, parent) ? 0 : appendRef(fields, parentId);
}

}  // namespace

// Puts a removed widget back in order of dependence: first its number, which the references in
// Annots, Kids and Fields need, then those arrays, and last the page's list of records. No
// creation scope is opened here, so a failure partway leaves the earlier steps in place unless the
// caller holds one.
int zpPageInsertWidget(ZPPage* page, ZPAcroForm* record) {
  if (!page || !page->doc || !page->dict || !record || !record->widget)
    return fail(DVK_ERR_MISSING_ARGS, "zpPageInsertWidget");
  ZPDoc* doc = page->doc;
  // A removed widget keeps the number its deleted object had: it gets a new one.
  const uint32_t had = zpDictGetID(record->widget);
  if ((!had || !zpXRefIsUsed(doc, had)) && !zpDocAddIndirectDict(doc, record->widget))
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = 0;
  ZPArray* annots = ownArray(doc, page->dict, "Annots", &rc);
  if (!annots) return rc;
  const uint32_t id = zpDictGetID(record->widget);
  if (!arrayHolds(annots, id, record->widget) && (rc = appendRef(annots, id)) != 0) return rc;
  // Has to run before zpDocAddFieldToAcroForm, which looks up the widget's parent to decide
  // whether it belongs in Fields. With a Parent still pointing to a freed number, a kid could be
  // taken for a top-level field.
  if ((rc = putBackIntoField(doc, record)) != 0) return rc;
  if ((rc = zpDocAddFieldToAcroForm(doc, record)) != 0) return rc;
  ZPPageAnnots* part = zpPageAnnots(page);
  if (!part) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The record may still be in the list. Appending it again would link the list into a loop.
  for (ZPAcroForm* r = part->fields; r; r = r->next)
    if (r == record) return 0;
  if (!part->fields) part->fields = record;
  else zpAcroFormAppend(record, part->fields);
  zpPageSetEdited(page);
  return 0;
}

int zpFieldSetDefaultValue(ZPDoc* doc, ZPDict* field, const char* text) {
  if (!doc || !field || !text) return fail(DVK_ERR_MISSING_ARGS, "zpFieldSetDefaultValue");
  return putText(doc, field, "DV", text);
}

// Writes the number as given. Unlike initWidget, which leaves the key out for 0 and -1, this sets
// a limit of 0 when asked to.
int zpFieldSetMaxLen(ZPDict* field, int32_t n) {
  if (!field) return fail(DVK_ERR_MISSING_ARGS, "zpFieldSetMaxLen");
  return zpDictPutInt(field, "MaxLen", n);
}

void zpDictMoveEntry(const char* key, ZPDict* from, ZPDict* to) {
  ZPName* name = key ? zpNameIntern(key) : nullptr;
  ZPDictEntry* e = from && to && name ? zpDictFind(from, name) : nullptr;
  if (!e) return;
  ZPObj value = e->value;
  // The entry leaves the source only after the target has taken it, so a failed put does not lose
  // the value. An entry that is missing in the source leaves both dictionaries unchanged.
  if (!zpDictPut(to, name, &value)) zpDictRemove(from, name);
}

int zpAcroFormIsField(ZPAcroForm* record) { return record && record->kind != ZPFIELD_NONE ? 1 : 0; }

// Makes a direct dictionary with the widget's entries, except DVUID. Values are put as they stand,
// so references in the copy point to the same objects as those in the widget, and a change to such
// an object shows through both. Null means that there was no widget or document, or that an entry
// could not be put.
ZPDict* zpAcroFormCopyWidgetDict(ZPAcroForm* record) {
  ZPDoc* doc = record && record->widget ? zpDictGetDoc(record->widget) : nullptr;
  if (!doc) return nullptr;
  ZPDict* copy = zpDictCreate(doc);
  if (!copy) {
    dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return nullptr;
  }
  for (ZPDictEntry* e = zpDictFirstEntry(record->widget); e; e = zpDictNextEntry(e)) {
    if (!strcmp(e->key, "DVUID")) continue;
    if (zpDictPut(copy, zpNameFind(e->key), &e->value)) return nullptr;
  }
  return copy;
}
