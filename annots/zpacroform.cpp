// Form-field records: making, freeing and listing them, their accessors, the inherited entries of
// field dictionaries and the document's AcroForm (see zpacroform.h).
#include "annots/zpacroform.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "annots/zpacroform_internal.h"
#include "annots/zpannot_internal.h"
#include "annots/zpfielddisplay.h"
#include "annots/zppageannots.h"
#include "content/zpdocencoding.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfile.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"
#include "text/zpdoclayout.h"

// ---- Shared helpers ----------------------------------------------------------------------------

ZPDict* zpFieldParent(ZPDict* dict) {
  ZPObj* parent = dict ? zpDictProbe(dict, "Parent") : nullptr;
  return parent && parent->kind == ZPOBJ_DICT ? parent->payload.dict : nullptr;
}

ZPObj* zpFieldOwn(ZPDict* dict, const char* key) { return dict ? zpDictProbe(dict, key) : nullptr; }

ZPString* zpFieldTextString(ZPDoc* doc, const ichar* text) {
  if (!doc) return nullptr;
  size_t n = istrlen(text);
  bool plain = true;
  for (size_t i = 0; i < n && plain; i++)
    plain = (text[i] >= 0x20 && text[i] < 0x7F) || text[i] == '\t' || text[i] == '\n' || text[i] == '\r';
  DVKChain* pool = zpDocFile(doc)->pool;
  if (!plain) return zpStringCreateFromIChar(pool, text, n);
  ZPString* s = zpStringCreate(pool, nullptr, n);
  if (!s) return nullptr;
  for (size_t i = 0; i < n; i++) s->bytes[i] = static_cast<char>(text[i]);
  return s;
}

ZPString* zpFieldTextStringUTF8(ZPDoc* doc, const char* utf8) {
  ichar* text = utf8toistrAlloc(utf8 ? utf8 : "");
  if (!text) return nullptr;
  ZPString* s = zpFieldTextString(doc, text);
  free(text);
  return s;
}

int zpFieldPutText(ZPDoc* doc, ZPDict* dict, const char* key, const ichar* text) {
  if (!doc || !dict) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpFieldPutText");
  ZPString* s = zpFieldTextString(doc, text ? text : u"");
  if (!s) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return zpDictPutString(dict, key, s);
}

// ---- Records and lists -------------------------------------------------------------------------

ZPAcroForm* zpAcroFormCreate() {
  auto* r = static_cast<ZPAcroForm*>(dvkCalloc(sizeof(ZPAcroForm), "zpAcroFormCreate"));
  if (!r) {
    DVKERR(DVK_ERR_NO_MEMORY, "zpAcroFormCreate");
    return nullptr;
  }
  r->actionKind = -1;
  r->selected = -1;
  for (int i = 0; i < 3; i++) r->background[i] = r->borderColour[i] = -1;
  r->hAlign = 'L';
  r->vAlign = 'M';
  return r;
}

void zpAcroFormFree(ZPPage* page, ZPAcroForm* record) {
  if (!record) return;
  // The appearance's text lines live in its pool, which goes before the page: their buffers go now
  // and the page forgets them.
  if (record->appearance) zpVisListFreeTextLines(page, record->appearance);
  free(record->name);
  free(record->value);
  zpFreeTextList(record->optionTexts, record->optionCount);
  zpFreeTextList(record->optionValues, record->optionCount);
  free(record->selectedIndexes);
  free(record->linkAddress);
  free(record->siblings);
  dvkChainFree(record->pool);
  free(record);
}

void zpAcroFormFreeList(ZPPage* page, ZPAcroForm* first) {
  while (first) {
    ZPAcroForm* next = first->next;
    zpAcroFormFree(page, first);
    first = next;
  }
}

ZPAcroForm* zpAcroFormAppend(ZPAcroForm* record, ZPAcroForm* tail) {
  if (!record) return tail;
  while (tail && tail->next) tail = tail->next;
  if (tail) tail->next = record;
  record->next = nullptr;
  return record;
}

int zpAcroFormListHasWidget(ZPAcroForm* first, ZPDict* widget) {
  for (ZPAcroForm* r = first; r; r = r->next)
    if (r->widget == widget) return 1;
  return 0;
}

ZPAcroForm* zpPageGetFieldList(ZPPage* page) {
  if (!page) return nullptr;
  ZPPageAnnots* part = zpPageAnnots(page);
  if (!part) {
    dvkErrorClear();
    return nullptr;
  }
  if (!part->fields && !part->fieldsRead) {
    if (zpPageReadFields(page)) dvkErrorClear();
  }
  return part->fields;
}

ZPAcroForm** zpPageGetAcroFormArray(ZPPage* page, int32_t* count) {
  if (count) *count = 0;
  int32_t n = 0;
  for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = r->next) n++;
  if (!n) return nullptr;
  auto** out = static_cast<ZPAcroForm**>(dvkMalloc(sizeof(ZPAcroForm*) * size_t(n), "zpPageGetAcroFormArray"));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "zpPageGetAcroFormArray");
    return nullptr;
  }
  int32_t i = 0;
  for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = r->next) out[i++] = r;
  if (count) *count = n;
  return out;
}

ZPAcroForm* zpPageFindFieldByWidget(ZPPage* page, ZPDict* widget) {
  for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = r->next)
    if (r->widget == widget) return r;
  return nullptr;
}

int zpAcroFormCanTakeFocus(ZPAcroForm* record) {
  if (!record) return 0;
  if (record->kind == ZPFIELD_BUTTON || record->kind == ZPFIELD_CHOICE) return 1;
  return record->kind == ZPFIELD_TEXT && !(record->flags & ZPFIELD_READONLY) ? 1 : 0;
}

ZPAcroForm* zpPageGetNextFocusField(ZPPage* page, ZPAcroForm* record, int backwards) {
  std::vector<ZPAcroForm*> ring;
  for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = r->next) ring.push_back(r);
  if (ring.empty()) return nullptr;
  size_t at = ring.size();
  for (size_t i = 0; i < ring.size(); i++)
    if (ring[i] == record) at = i;
  if (at == ring.size()) return record;
  const size_t n = ring.size();
  for (size_t step = 1; step < n; step++) {
    ZPAcroForm* r = ring[backwards ? (at + n - step) % n : (at + step) % n];
    if (zpAcroFormCanTakeFocus(r)) return r;
  }
  return record;
}

ZPAcroForm* zpPageGetNextTextField(ZPPage* page, ZPAcroForm* record) {
  std::vector<ZPAcroForm*> ring;
  for (ZPAcroForm* r = zpPageGetFieldList(page); r && ring.size() < ZPFIELD_MAX_NODES; r = r->next) ring.push_back(r);
  const size_t n = ring.size();
  size_t at = n;
  for (size_t i = 0; i < n; i++)
    if (ring[i] == record) at = i;
  for (size_t step = 1; step <= n; step++) {
    ZPAcroForm* r = at == n ? ring[step - 1] : ring[(at + step) % n];
    if (zpAcroFormIsEditableText(r) && !zpAcroFormIsHidden(r)) return r;
  }
  return nullptr;
}

// ---- The document's form ---------------------------------------------------------------------

ZPDict* zpDocGetAcroForm(ZPDoc* doc) {
  ZPDict* catalog = doc ? zpDocGetCatalog(doc) : nullptr;
  return catalog ? zpDictProbeDict(catalog, "AcroForm") : nullptr;
}

ZPArray* zpDocGetFieldsArray(ZPDoc* doc) {
  ZPObj* fields = zpFieldOwn(zpDocGetAcroForm(doc), "Fields");
  return fields && fields->kind == ZPOBJ_ARRAY ? fields->payload.array : nullptr;
}

int zpDocHasFields(ZPDoc* doc) { return zpArrayGetCount(zpDocGetFieldsArray(doc)) > 0 ? 1 : 0; }

int zpDocHasXFA(ZPDoc* doc) {
  ZPObj* xfa = zpFieldOwn(zpDocGetAcroForm(doc), "XFA");
  return xfa && xfa->kind == ZPOBJ_ARRAY ? 1 : 0;
}

void zpDocRemoveXFA(ZPDoc* doc) {
  ZPDict* form = zpDocGetAcroForm(doc);
  if (form && zpDictProbe(form, "XFA")) {
    zpDictRemove(form, zpNameIntern("XFA"));
    zpDocSetModified(doc);
  }
}

int zpDocSetWidgetAppearanceMode(ZPDoc* doc, int on) { return zpDocSetBuildingAppearances(doc, on); }
int zpDocGetWidgetAppearanceMode(ZPDoc* doc) { return zpDocIsBuildingAppearances(doc); }

int zpDocSetNeedAppearances(ZPDoc* doc, int on) {
  ZPDict* form = zpDocGetAcroForm(doc);
  if (!form) return ZPFIELD_ERR(DVK_ERR_NO_SUCH_OBJECT, "The document has no interactive form");
  ZPObj* now = zpFieldOwn(form, "NeedAppearances");
  if (now && now->kind == ZPOBJ_BOOL && (zpObjGetBool(now) != 0) == (on != 0)) return 0;
  int rc = zpDictPutBool(form, "NeedAppearances", on ? 1 : 0);
  if (!rc) zpDocSetModified(doc);
  return rc;
}

// ---- Inherited entries ---------------------------------------------------------------------------

ZPDict* zpFieldFindInheritable(ZPDict* dict, const char* key) {
  return zpFieldWalkUp(dict, [&](ZPDict* d) { return zpDictProbe(d, key) != nullptr; });
}

ZPObj* zpFieldGetInherited(ZPDict* dict, const char* key, int kind) {
  ZPObj* found = nullptr;
  zpFieldWalkUp(dict, [&](ZPDict* d) {
    ZPObj* v = zpDictProbe(d, key);
    if (v && v->kind == kind) found = v;
    return found != nullptr;
  });
  return found;
}

uint8_t zpFieldGetType(ZPDict* dict) {
  ZPObj* ft = zpFieldGetInherited(dict, "FT", ZPOBJ_NAME);
  if (zpAnnotNameIs(ft, "Btn")) return ZPFIELD_BUTTON;
  if (zpAnnotNameIs(ft, "Tx")) return ZPFIELD_TEXT;
  if (zpAnnotNameIs(ft, "Ch")) return ZPFIELD_CHOICE;
  if (zpAnnotNameIs(ft, "Sig")) return ZPFIELD_SIGNATURE;
  return ZPFIELD_NONE;
}

uint32_t zpFieldGetFlags(ZPDict* dict) {
  ZPObj* ff = zpFieldGetInherited(dict, "Ff", ZPOBJ_INT);
  return ff ? static_cast<uint32_t>(ff->payload.i) : 0;
}

uint32_t zpFieldGetPageID(ZPDict* dict) {
  uint32_t id = 0;
  zpFieldWalkUp(dict, [&](ZPDict* d) {
    ZPName* key = zpNameFind("P");
    ZPDictEntry* e = key ? zpDictFind(d, key) : nullptr;
    if (e && e->value.kind == ZPOBJ_REF) id = e->value.payload.ref;
    return id != 0;
  });
  return id;
}

ichar* zpFieldGetValueString(ZPDict* dict) { return zpAnnotTextOf(zpFieldGetInherited(dict, "V", ZPOBJ_STRING)); }

ichar* zpFieldGetButtonCaption(ZPDict* dict) {
  ZPObj* v = zpFieldGetInherited(dict, "V", ZPOBJ_STRING);
  if (v && v->payload.str && v->payload.str->length) return zpAnnotTextOf(v);
  ZPDict* mk = dict ? zpDictProbeDict(dict, "MK") : nullptr;
  return mk ? zpAnnotTextOf(zpDictProbe(mk, "CA")) : nullptr;
}

const char* zpFieldGetDA(ZPDict* dict) {
  thread_local std::string da;
  ZPObj* v = zpFieldGetInherited(dict, "DA", ZPOBJ_STRING);
  if (!v || !v->payload.str) return nullptr;
  da.assign(v->payload.str->bytes, size_t(v->payload.str->length));
  da = da.c_str();  // a NUL inside ends the text
  return da.c_str();
}

int32_t zpFieldGetTopIndex(ZPDict* dict) {
  ZPObj* v = zpFieldGetInherited(dict, "TI", ZPOBJ_INT);
  return v ? zpObjGetInt(v) : 0;
}

uint32_t zpFieldGetMaxLen(ZPDict* dict) {
  ZPObj* v = zpFieldGetInherited(dict, "MaxLen", ZPOBJ_INT);
  return v && v->payload.i > 0 ? static_cast<uint32_t>(std::min<int64_t>(v->payload.i, INT32_MAX)) : 0;
}

ZPDict* zpAcroFormGetDR(ZPAcroForm* record, ZPDict* dict) {
  ZPObj* v = zpFieldGetInherited(dict, "DR", ZPOBJ_DICT);
  if (v) return v->payload.dict;
  return record && record->acroForm ? zpDictProbeDict(record->acroForm, "DR") : nullptr;
}

int zpFieldIsRadio(ZPDict* dict) {
  return zpFieldGetType(dict) == ZPFIELD_BUTTON && (zpFieldGetFlags(dict) & ZPFIELD_RADIO) ? 1 : 0;
}

char* zpFieldGetFullName(ZPDict* dict) {
  std::vector<std::string> parts;
  zpFieldWalkUp(dict, [&](ZPDict* d) {
    ZPObj* t = zpDictProbe(d, "T");
    if (t && t->kind == ZPOBJ_STRING) {
      char* utf8 = zpAnnotUTF8Of(t);
      parts.emplace_back(utf8 ? utf8 : "");
      free(utf8);
    }
    return false;
  });
  if (parts.empty()) return nullptr;
  std::string name;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) name += (name.empty() ? "" : ".") + *it;
  char* out = static_cast<char*>(dvkMalloc(name.size() + 1, "zpFieldGetFullName"));
  if (out) memcpy(out, name.c_str(), name.size() + 1);
  return out;
}

char* zpFieldTextToUTF8(const ZPObj* value) { return zpAnnotUTF8Of(value); }

ZPDict* zpFieldGetTerminalField(ZPDict* widget) {
  if (!widget || zpDictProbe(widget, "T")) return widget;
  ZPDict* parent = zpFieldParent(widget);
  return parent ? parent : widget;
}

ZPDict* zpAcroFormGetTerminalField(ZPAcroForm* r) { return r ? zpFieldGetTerminalField(r->widget) : nullptr; }

char* zpFieldGetInheritedName(ZPDict* dict) { return zpAnnotUTF8Of(zpFieldGetInherited(dict, "T", ZPOBJ_STRING)); }

ZPObj* zpFieldGetDefaultValueObj(ZPDict* dict) {
  ZPDict* at = zpFieldFindInheritable(dict, "DV");
  return at ? zpDictProbe(at, "DV") : nullptr;
}

int32_t* zpFieldLoadSiblingsArray(ZPAcroForm* record, int32_t* count) {
  if (count) *count = 0;
  if (!record) return nullptr;
  if (record->siblingCount) {
    if (count) *count = record->siblingCount;
    return record->siblings;
  }
  ZPObj* kids = zpFieldOwn(record->field, "Kids");
  ZPArray* array = kids && kids->kind == ZPOBJ_ARRAY ? kids->payload.array : nullptr;
  std::vector<int32_t> ids;
  const uint32_t own = zpDictGetID(record->widget);
  for (int32_t i = 0, n = zpArrayGetCount(array); i < n; i++) {
    const ZPObj& item = array->items[i];
    uint32_t id = item.kind == ZPOBJ_REF ? item.payload.ref : item.kind == ZPOBJ_DICT ? zpDictGetID(item.payload.dict) : 0;
    ZPDict* kid = item.kind == ZPOBJ_DICT ? item.payload.dict : nullptr;
    if (item.kind == ZPOBJ_REF) {
      ZPObj* resolved = zpArrayGet(array, i);
      kid = resolved && resolved->kind == ZPOBJ_DICT ? resolved->payload.dict : nullptr;
      if (!resolved) dvkErrorClear();
    }
    if (kid == record->widget || (id && id == own)) continue;
    ids.push_back(int32_t(id));
  }
  if (ids.empty()) return nullptr;
  auto* out = static_cast<int32_t*>(dvkMalloc(sizeof(int32_t) * ids.size(), "zpFieldLoadSiblingsArray"));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "zpFieldLoadSiblingsArray");
    return nullptr;
  }
  memcpy(out, ids.data(), sizeof(int32_t) * ids.size());
  free(record->siblings);
  record->siblings = out;
  record->siblingCount = int32_t(ids.size());
  if (count) *count = record->siblingCount;
  return out;
}

void zpFieldFreeSiblingsArray(ZPAcroForm* record) {
  if (!record) return;
  free(record->siblings);
  record->siblings = nullptr;
  record->siblingCount = 0;
}

// ---- Accessors ----------------------------------------------------------------------------------

uint8_t zpAcroFormGetType(ZPAcroForm* r) { return r ? r->kind : 0; }
ZPAcroForm* zpAcroFormGetNext(ZPAcroForm* r) { return r ? r->next : nullptr; }
ZPRect* zpAcroFormGetRect(ZPAcroForm* r) { return r ? &r->rect : nullptr; }
const char* zpAcroFormGetName(ZPAcroForm* r) { return r ? r->name : nullptr; }
const ichar* zpAcroFormGetValue(ZPAcroForm* r) { return r ? r->value : nullptr; }
uint32_t zpAcroFormGetPageNum(ZPAcroForm* r) { return r ? r->pageNum : 0; }
ZPDict* zpAcroFormGetWidgetDict(ZPAcroForm* r) { return r ? r->widget : nullptr; }
ZPDict* zpAcroFormGetFieldDict(ZPAcroForm* r) { return r ? r->field : nullptr; }
uint32_t zpAcroFormGetWidgetID(ZPAcroForm* r) { return r ? zpDictGetID(r->widget) : 0; }
ichar* zpAcroFormGetTooltip(ZPAcroForm* r) { return r ? zpAnnotTextOf(zpFieldOwn(r->widget, "TU")) : nullptr; }
char* zpAcroFormGetTooltipUTF8(ZPAcroForm* r) { return r ? zpAnnotUTF8Of(zpFieldOwn(r->widget, "TU")) : nullptr; }

uint32_t zpAcroFormGetAnnotFlags(ZPAcroForm* r) {
  ZPObj* f = r ? zpFieldOwn(r->widget, "F") : nullptr;
  return f && f->kind == ZPOBJ_INT ? static_cast<uint32_t>(f->payload.i) : 0;
}

int zpAcroFormIsHidden(ZPAcroForm* r) {
  return zpAcroFormGetAnnotFlags(r) & (ZPANNOTFLAG_HIDDEN | ZPANNOTFLAG_NOVIEW) ? 1 : 0;
}

const int32_t* zpAcroFormGetTextColour(ZPAcroForm* r) { return r ? r->textColour : nullptr; }
const int32_t* zpAcroFormGetBackgroundColour(ZPAcroForm* r) { return r && r->background[0] != -1 ? r->background : nullptr; }
const int32_t* zpAcroFormGetBorderColour(ZPAcroForm* r) { return r && r->borderColour[0] != -1 ? r->borderColour : nullptr; }
float zpAcroFormGetBorderWidth(ZPAcroForm* r) { return r ? r->borderWidth : 0; }

int zpAcroFormGetBorderClass(ZPAcroForm* r) {
  float w = zpAcroFormGetBorderWidth(r);
  return w < 1 ? 0 : w < 2.5f ? 2 : 3;
}

int32_t zpAcroFormGetFontSize(ZPAcroForm* r) { return r ? r->fontSize : 0; }
const char* zpAcroFormGetFontFamily(ZPAcroForm* r) { return r ? r->fontFamily : nullptr; }
uint32_t zpAcroFormGetStoredMaxLen(ZPAcroForm* r) { return r ? r->maxLen : 0; }
uint32_t zpAcroFormGetMaxLen(ZPAcroForm* r) { return r && r->kind == ZPFIELD_TEXT ? r->maxLen : 0; }

void zpAcroFormGetAlignment(ZPAcroForm* r, int32_t* h, int32_t* v) {
  if (h) *h = r ? r->hAlign : 'L';
  if (v) *v = r ? r->vAlign : 'M';
}

ichar** zpAcroFormGetOptionTexts(ZPAcroForm* r, int32_t* count) {
  if (count) *count = r ? r->optionCount : 0;
  return r ? r->optionTexts : nullptr;
}

ichar** zpAcroFormGetOptionValues(ZPAcroForm* r, int32_t* count) {
  if (count) *count = r ? r->optionCount : 0;
  return r ? r->optionValues : nullptr;
}

int32_t* zpAcroFormGetSelectedIndexes(ZPAcroForm* r, int32_t* count) {
  if (count) *count = r ? r->selectedCount : 0;
  return r ? r->selectedIndexes : nullptr;
}

int32_t zpAcroFormGetTopIndex(ZPAcroForm* r) { return r ? r->topIndex : 0; }
int zpAcroFormIsOn(ZPAcroForm* r) { return r && r->state && r->state == r->onState ? 1 : 0; }
int zpAcroFormIsRadio(ZPAcroForm* r) { return r && r->kind == ZPFIELD_BUTTON && (r->flags & ZPFIELD_RADIO) ? 1 : 0; }
int zpAcroFormIsEditableText(ZPAcroForm* r) { return r && r->kind == ZPFIELD_TEXT && !(r->flags & ZPFIELD_READONLY) ? 1 : 0; }
int zpAcroFormIsDirty(ZPAcroForm* r) { return r ? int(r->dirty) : 0; }
const char* zpAcroFormGetLinkAddress(ZPAcroForm* r) { return r ? r->linkAddress : nullptr; }

ZPDict* zpAcroFormGetActionDict(ZPAcroForm* r) {
  if (!r) return nullptr;
  if (!r->action) {
    r->action = zpDictProbeDict(r->widget, "A");
    if (!r->action) r->actionKind = ZPFIELD_ACTION_NONE;
  }
  return r->action;
}

int32_t zpAcroFormGetActionType(ZPAcroForm* r) {
  if (!r) return ZPFIELD_ACTION_NONE;
  if (r->actionKind != -1) return r->actionKind;
  ZPDict* a = zpAcroFormGetActionDict(r);
  ZPObj* s = a ? zpDictProbe(a, "S") : nullptr;
  static const struct {
    const char* name;
    int32_t kind;
  } kinds[] = {{"SubmitForm", ZPFIELD_ACTION_SUBMIT},
               {"ResetForm", ZPFIELD_ACTION_RESET},
               {"ImportData", ZPFIELD_ACTION_IMPORT},
               {"Hide", ZPFIELD_ACTION_HIDE},
               {"JavaScript", ZPFIELD_ACTION_JAVASCRIPT}};
  int32_t kind = ZPFIELD_ACTION_NONE;
  if (s && s->kind == ZPOBJ_NAME) {
    kind = ZPFIELD_ACTION_OTHER;
    for (const auto& k : kinds)
      if (zpAnnotNameIs(s, k.name)) kind = k.kind;
  }
  r->actionKind = kind;
  return kind;
}

ZPVisual* zpAcroFormGetAppearance(ZPAcroForm* r, ZPRect* bbox, DVKChain** pool) {
  if (!r) return nullptr;
  if (bbox) *bbox = r->bbox;
  if (pool) *pool = r->pool;
  return r->appearance;
}

void zpAcroFormForgetAppearance(ZPAcroForm* r) {
  if (r) r->appearance = nullptr;
}

ZPObj* zpAcroFormGetDefaultValueObj(ZPDoc* doc, ZPAcroForm* r) {
  (void)doc;  // the look-up resolves references through the field's own document
  if (!r || (r->kind != ZPFIELD_TEXT && r->kind != ZPFIELD_CHOICE)) return nullptr;
  return zpFieldGetDefaultValueObj(r->widget);
}

ichar* zpAcroFormGetDefaultValue(ZPDoc* doc, ZPAcroForm* r) { return zpAnnotTextOf(zpAcroFormGetDefaultValueObj(doc, r)); }

char* zpAcroFormGetDefaultValueBytes(ZPDoc* doc, ZPAcroForm* r) {
  ZPObj* v = zpAcroFormGetDefaultValueObj(doc, r);
  return v && v->kind == ZPOBJ_STRING ? zpString2char(v->payload.str) : nullptr;
}

ZPRect* zpAcroFormSetRect(ZPDoc* doc, ZPAcroForm* r, const ZPRect* rect) {
  if (!doc || !r || !r->widget || !rect) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpAcroFormSetRect");
    return nullptr;
  }
  const float v[4] = {rect->left, rect->bottom, rect->right, rect->top};
  for (float x : v)
    if (!std::isfinite(x)) {
      DVKERR(DVK_ERR_INVALID_ARG, "zpAcroFormSetRect");
      return nullptr;
    }
  ZPArray* array = zpAnnotNewArray(doc, 4);
  if (!array) {
    dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return nullptr;
  }
  ZPObj item;
  for (int i = 0; i < 4; i++)
    if (zpArraySet(array, i, zpObjSetReal(v[i], &item))) return nullptr;
  if (zpDictPutArray(r->widget, "Rect", array)) return nullptr;
  r->rect = *rect;
  zpDocSetModified(doc);
  return &r->rect;
}
