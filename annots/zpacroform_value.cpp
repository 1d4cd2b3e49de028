// Field values, names and properties: each setter writes the PDF objects and keeps the record in
// step; those that change what the appearance shows mark the record dirty.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "annots/zpacroform.h"
#include "annots/zpacroform_internal.h"
#include "annots/zpannot_internal.h"
#include "annots/zpfannot_edit.h"
#include "annots/zpradiostate.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"

namespace {

// Page numbers count from 0 and the message from 1, so a failure for pageNum 0 reads "Page 1 is
// not loaded". The setters call this before their first write, so a page that is not loaded leaves
// the widget as it was.
int markPage(ZPDoc* doc, int32_t pageNum) {
  ZPPage* page = zpDocGetLoadedPage(doc, pageNum);
  if (!page) return ZPFIELD_ERR(DVK_ERR_NOT_READY, "Page %d is not loaded", int(pageNum) + 1);
  zpPageSetEdited(page);
  return 0;
}

// Creates and attaches MK on first use. Null means that creating or attaching it failed, and
// callers turn that into an error code.
ZPDict* ensureMK(ZPDoc* doc, ZPDict* widget) {
  if (ZPDict* mk = zpDictProbeDict(widget, "MK")) return mk;
  ZPDict* mk = zpDictCreate(doc);
  if (!mk || zpDictPutDict(widget, "MK", mk)) return nullptr;
  return mk;
}

// Shared by the background and border setters: key picks the MK entry and triple is the record's
// copy of that colour. A null triple comes only with a null record, which the first check turns
// away before triple is touched.
int setMKColour(ZPDoc* doc, ZPAcroForm* r, const int32_t* colour, int32_t pageNum, const char* key, int32_t* triple) {
  if (!doc || !r || !r->widget) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpAcroFormSetColour");
  // A null colour means none: the entry goes from MK and the record's triple becomes -1, -1, -1.
  // Without an MK there is nothing to remove, so the page need not be loaded and the record is not
  // made dirty.
  if (!colour) {
    ZPDict* mk = zpDictProbeDict(r->widget, "MK");
    if (mk) {
      if (int rc = markPage(doc, pageNum)) return rc;
      zpDictRemove(mk, zpNameIntern(key));
      r->dirty = 1;
    }
    for (int k = 0; k < 3; k++) triple[k] = -1;
    return 0;
  }
  // Must come before ensureMK, or a page that is not loaded would leave a new, empty MK behind.
  if (int rc = markPage(doc, pageNum)) return rc;
  ZPDict* mk = ensureMK(doc, r->widget);
  ZPArray* a = mk ? zpAnnotNewArray(doc, 3) : nullptr;
  if (!a) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPObj item;
  for (int k = 0; k < 3; k++) {
    // Components come in as 0 to 255 and MK holds reals from 0 to 1. Values outside are clamped
    // first: 300 is written as 1.0, -5 as 0.0, and 128 as about 0.502.
    const int32_t c = colour[k] < 0 ? 0 : colour[k] > 255 ? 255 : colour[k];
    if (int rc = zpArraySet(a, k, zpObjSetReal(float(c) / 255.0f, &item))) return rc;
  }
  if (int rc = zpDictPutArray(mk, key, a)) return rc;
  for (int k = 0; k < 3; k++) triple[k] = colour[k];
  r->dirty = 1;
  return 0;
}

// The other records of the radio group on the record's page whose widgets are the field's kids.
std::vector<ZPAcroForm*> groupRecords(ZPDoc* doc, ZPAcroForm* r, int* status) {
  // An empty result has two meanings, a button with no siblings on the page or a page that is not
  // loaded. Only status tells them apart, so the caller has to read it after using the list.
  std::vector<ZPAcroForm*> out;
  *status = 0;
  int32_t count = 0;
  int32_t* ids = zpFieldLoadSiblingsArray(r, &count);
  if (!ids || !count) return out;
  ZPPage* page = zpDocGetLoadedPage(doc, int32_t(r->pageNum));
  if (!page) {
    *status = ZPFIELD_ERR(DVK_ERR_NOT_READY, "Page %d is not loaded", int(r->pageNum) + 1);
    return out;
  }
  for (ZPAcroForm* o = zpPageGetFieldList(page); o; o = o->next) {
    if (o == r || !zpAcroFormIsRadio(o)) continue;
    // Siblings are matched by object id. An id of 0 is refused as a match, so records without an
    // id are not taken for one another.
    const int32_t id = int32_t(zpAcroFormGetWidgetID(o));
    for (int32_t i = 0; i < count; i++)
      if (id && ids[i] == id) out.push_back(o);
  }
  return out;
}

}  // namespace

// The value is written to the dictionary that already supplies V to the widget, or to the terminal
// field when there is none. Writing it to the widget instead would hide an inherited V rather than
// change it. A null text is stored as an empty string.
int zpAcroFormSetText(ZPDoc* doc, ZPAcroForm* r, const ichar* text) {
  if (!doc || !r) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpAcroFormSetText");
  if (r->kind != ZPFIELD_TEXT) return ZPFIELD_ERR(DVK_ERR_TYPE_CHECK, "Only a text field takes a text value");
  ZPDict* at = zpFieldFindInheritable(r->widget, "V");
  ZPDict* target = at ? at : zpAcroFormGetTerminalField(r);
  if (int rc = zpFieldPutText(doc, target, "V", text ? text : u"")) return rc;
  // The record's copy is read back from the dictionary, so it holds what was really stored. The
  // old value is freed only once the new one exists; if reading back fails, the record keeps its
  // old text although V has changed.
  ichar* value = zpAnnotTextOf(zpDictProbe(target, "V"));
  if (!value) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  free(r->value);
  r->value = value;
  r->dirty = 1;
  zpDocSetModified(doc);
  return 0;
}

// Fields that are not buttons, and push buttons, have no on or off state: the call succeeds and
// changes nothing.
int zpAcroFormSetChecked(ZPDoc* doc, ZPAcroForm* r, int on) {
  if (!doc || !r) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpAcroFormSetChecked");
  if (r->kind != ZPFIELD_BUTTON || (r->flags & ZPFIELD_PUSHBUTTON)) return 0;
  ZPName* state = on ? r->onState : r->offState;
  if (!state) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpAcroFormSetChecked");
  // AS selects which appearance of this widget is shown, while V is the value of the field.
  if (int rc = zpDictPutName(r->widget, "AS", zpNameGetStr(state))) return rc;
  // V is overwritten where the widget finds it, on itself or above. A field that has no V is not
  // given one here.
  ZPDict* v = zpFieldFindInheritable(r->widget, "V");
  if (v) {
    if (int rc = zpDictPutName(v, "V", zpNameGetStr(state))) return rc;
  }
  r->state = state;
  zpDocSetModified(doc);
  return 0;
}

const char* zpAcroFormGetRadioStateName(ZPAcroForm* r) { return r && r->onState ? zpNameGetStr(r->onState) : nullptr; }

// Works in three passes: gather the group's widgets, check that one of them knows the name, then
// write AS, V and the page records. As the check comes before the first write, an unknown name
// leaves the group untouched.
int zpAcroFormSetRadioChoice(ZPDoc* doc, ZPAcroForm* r, const char* name) {
  if (!doc || !r || !name) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpAcroFormSetRadioChoice");
  if (!zpAcroFormIsRadio(r) && (r->kind != ZPFIELD_BUTTON || (r->flags & ZPFIELD_PUSHBUTTON)))
    return ZPFIELD_ERR(DVK_ERR_TYPE_CHECK, "Only a check box or radio button takes a state");
  // The group's widgets: the kids of the field (the widget alone when it is its own field).
  ZPDict* field = zpAcroFormGetTerminalField(r);
  std::vector<ZPDict*> widgets;
  ZPObj* kids = zpDictProbe(field, "Kids");
  if (kids && kids->kind == ZPOBJ_ARRAY) {
    // The count is capped so that an oversized Kids array cannot make the walk unbounded. Kids
    // that cannot be read are skipped and their error cleared.
    for (int32_t i = 0, n = std::min<int32_t>(zpArrayGetCount(kids->payload.array), ZPFIELD_MAX_NODES); i < n; i++) {
      ZPObj* kid = zpArrayGet(kids->payload.array, i);
      if (kid && kid->kind == ZPOBJ_DICT) widgets.push_back(kid->payload.dict);
      else if (!kid) dvkErrorClear();
    }
  } else {
    widgets.push_back(r->widget);
  }
  const bool off = strcmp(name, "Off") == 0;
  // A widget's on state is the first key of its AP/N other than Off.
  auto onStateOf = [](ZPDict* w) -> const char* {
    // With N holding Off and Yes this gives "Yes". It gives null when the widget has no AP, no N
    // dictionary or nothing but Off in it; such a widget matches no name and is set to Off below.
    ZPDict* ap = zpDictProbeDict(w, "AP");
    ZPDict* n = ap ? zpDictProbeDict(ap, "N") : nullptr;
    for (ZPDictEntry* e = n ? zpDictFirstEntry(n) : nullptr; e; e = zpDictNextEntry(e))
      if (strcmp(e->key, "Off") != 0) return e->key;
    return nullptr;
  };
  // "Off" needs no matching button: it is accepted at once, and the loop below then turns the
  // whole group off, since onStateOf never returns "Off".
  bool found = off;
  for (ZPDict* w : widgets) {
    const char* on = onStateOf(w);
    found = found || (on && strcmp(on, name) == 0);
  }
  if (!found) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "No button of the group has the state %s", name);
  // Buttons that share an on state light up together: for on states A, B, B and the name B, the AS
  // entries become Off, B, B.
  for (ZPDict* w : widgets) {
    const char* on = onStateOf(w);
    if (int rc = zpDictPutName(w, "AS", on && strcmp(on, name) == 0 ? name : "Off")) return rc;
  }
  if (int rc = zpDictPutName(field, "V", name)) return rc;
  // The records of the page's widgets follow.
  ZPName* chosen = zpNameIntern(name);
  // The group's widgets may lie on several pages, so the records of all loaded pages are searched.
  // Records are tied to widgets by dictionary address, and states are compared as interned names,
  // by pointer.
  for (int32_t p = 0, pages = zpDocGetPageCount(doc); p < pages; p++) {
    ZPPage* page = zpDocGetLoadedPage(doc, p);
    for (ZPAcroForm* o = page ? zpPageGetFieldList(page) : nullptr; o; o = o->next)
      for (ZPDict* w : widgets)
        if (o->widget == w) o->state = o->onState == chosen ? o->onState : o->offState;
  }
  zpDocSetModified(doc);
  return 0;
}

// The old name is freed before the new one is copied, so name must not point into r->name. A null
// name gives an empty string; if memory runs out, r->name is left null.
int zpAcroFormsetNewName(ZPAcroForm* r, const char* name) {
  if (!r) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpAcroFormsetNewName");
  free(r->name);
  r->name = nullptr;
  const size_t n = name ? strlen(name) : 0;
  r->name = static_cast<char*>(dvkMalloc(n + 10, "zpAcroFormsetNewName"));
  if (!r->name) return ZPFIELD_ERR(DVK_ERR_NO_MEMORY, "zpAcroFormsetNewName");
  if (n) memcpy(r->name, name, n);
  r->name[n] = 0;
  return 0;
}

// Renames the key in one sub-entry of AP, taking the old name from r->onState. It must therefore
// run before the caller replaces r->onState.
int zpAcroFormRenameState(ZPDoc* doc, ZPAcroForm* r, const char* which, ZPDict* ap, const char* name) {
  (void)doc;
  if (!r || !ap || !which || !name || !r->onState) return 0;
  // An absent sub-entry is no error: the probe's error is cleared and the result is 0. This lets
  // the caller ask for D without first checking that the widget has one.
  ZPObj* sub = zpDictProbe(ap, which);
  dvkErrorClear();
  ZPDict* states = !sub ? nullptr
                   : sub->kind == ZPOBJ_DICT ? sub->payload.dict
                   : sub->kind == ZPOBJ_STREAM && sub->payload.stream ? sub->payload.stream->dict
                                                                      : nullptr;
  return states ? zpStateDictRename(states, zpNameGetStr(r->onState), name) : 0;
}

// Renames what the button is called when on, and carries the new name to each place that refers to
// it: the keys in AP, then the widget's AS and the field's V if the button is on now.
int zpAcroFormSetOnStateName(ZPDoc* doc, ZPAcroForm* r, const char* name, int32_t* changed) {
  if (changed) *changed = 0;
  if (!doc || !r || !name || !*name) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpAcroFormSetOnStateName");
  if (r->onState && strcmp(zpNameGetStr(r->onState), name) == 0) return 0;
  // Off is reserved for the unselected appearance; as an on state it would make the two
  // indistinguishable.
  if (strcmp(name, "Off") == 0) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "Off names the off state");
  int status = 0;
  // Two buttons of a group with the same on state would be selected together, so a name already
  // used by a sibling is refused. This happens before anything is written.
  for (ZPAcroForm* o : groupRecords(doc, r, &status)) {
    const char* other = zpAcroFormGetRadioStateName(o);
    if (other && strcmp(other, name) == 0) return ZPFIELD_ERR(74, "A radio button in this group already has the name %s\n", name);
  }
  // Checked after the loop because groupRecords returns an empty list on failure, which would
  // otherwise pass for a group without a clash.
  if (status) return status;
  ZPDict* ap = zpDictProbeDict(r->widget, "AP");
  if (ap) {
    // Taken now because r->onState is replaced below, after which the comparison would no longer
    // tell whether the button was on.
    const bool wasOn = r->state && r->state == r->onState;
    if (int rc = zpAcroFormRenameState(doc, r, "N", ap, name)) return rc;
    if (int rc = zpAcroFormRenameState(doc, r, "D", ap, name)) return rc;
    ZPName* old = r->onState;
    r->onState = zpNameIntern(name);
    // The state shown and the field's value follow the new name.
    if (wasOn) {
      ZPObj* as = zpFieldOwn(r->widget, "AS");
      if (as && as->kind == ZPOBJ_NAME && as->payload.name != r->offState) {
        if (int rc = zpDictPutName(r->widget, "AS", name)) return rc;
      }
      // V follows only if it held this button's old name. Renaming "1" to "Yes" turns a V of "1"
      // into "Yes", but a V that names another button's state stays.
      ZPObj* v = zpFieldGetInherited(r->widget, "V", ZPOBJ_NAME);
      if (v && v->payload.name == old) {
        ZPDict* at = zpFieldFindInheritable(r->widget, "V");
        if (int rc = zpDictPutName(at, "V", name)) return rc;
      }
      r->state = r->onState;
    }
  }
  if (changed) *changed = 1;
  zpDocSetModified(doc);
  return 0;
}

// For a radio button the name is that of its on state, not the T entry, so the call is handed on.
// For other fields T is written on the widget itself.
int zpAcroFormRename(ZPDoc* doc, ZPAcroForm* r, const char* name, int32_t* changed) {
  if (changed) *changed = 0;
  if (!doc || !r || !name) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpAcroFormRename");
  if (zpAcroFormIsRadio(r)) return zpAcroFormSetOnStateName(doc, r, name, changed);
  if (r->name && strcmp(r->name, name) == 0) return 0;
  ZPString* s = zpFieldTextStringUTF8(doc, name);
  if (!s) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (int rc = zpDictPutString(r->widget, "T", s)) return rc;
  // The record's name is made from the string just stored, not from the argument.
  // zpAcroFormsetNewName takes its own copy, so the temporary bytes are freed here whether or not
  // it succeeds.
  char* bytes = zpString2char(s);
  int rc = bytes ? zpAcroFormsetNewName(r, bytes) : ZPFIELD_ERR(DVK_ERR_NO_MEMORY, "zpAcroFormsetNewName");
  free(bytes);
  if (rc) return rc;
  if (changed) *changed = 1;
  zpDocSetModified(doc);
  return 0;
}

// Gives the distinct names of the page's radio groups, in record order. The caller owns the array
// and each string in it. Null comes back when the page has no radio buttons or memory runs out,
// with count 0 in both cases.
ichar** zpPageGetAcroFormRadioGroups(ZPPage* page, int32_t* count) {
  if (count) *count = 0;
  int32_t radios = 0;
  for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = r->next) radios += zpAcroFormIsRadio(r);
  if (!radios) return nullptr;
  // The number of buttons is an upper bound for the number of groups: five buttons in two groups
  // get five slots, of which two are filled and count is 2.
  auto** out = static_cast<ichar**>(dvkCalloc(sizeof(ichar*) * size_t(radios), "zpPageGetAcroFormRadioGroups"));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "zpPageGetAcroFormRadioGroups");
    return nullptr;
  }
  int32_t n = 0;
  for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = r->next) {
    if (!zpAcroFormIsRadio(r)) continue;
    char* utf8 = zpFieldGetInheritedName(r->field);
    ichar* name = utf8 ? utf8toistrAlloc(utf8) : nullptr;
    free(utf8);
    // Buttons whose name cannot be had are left out, so count can be 0 even though the array is
    // not null.
    if (!name) continue;
    bool known = false;
    for (int32_t i = 0; i < n && !known; i++) known = istrcmp(out[i], name) == 0;
    if (known) free(name);
    else out[n++] = name;
  }
  if (count) *count = n;
  return out;
}

int zpAcroFormSetDefaultValue(ZPDoc* doc, ZPAcroForm* r, const char* text, int32_t* changed) {
  if (changed) *changed = 0;
  if (!doc || !r) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpAcroFormSetDefaultValue");
  if (r->kind != ZPFIELD_TEXT && r->kind != ZPFIELD_CHOICE)
    return ZPFIELD_ERR(DVK_ERR_TYPE_CHECK, "trying to set Default value string for a non-text field");
  const char* t = text ? text : "";
  ZPString* s = zpFieldTextStringUTF8(doc, t);
  if (!s) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  char* now = zpAcroFormGetDefaultValueBytes(doc, r);
  // The comparison uses the encoded bytes, as DV stores them. A missing and an empty default count
  // as the same, so setting "" on a field without DV writes nothing and leaves changed at 0.
  const bool same = now ? now[0] == 0 ? !*t : s->length == strlen(now) && memcmp(s->bytes, now, s->length) == 0 : !*t;
  free(now);
  if (same) return 0;
  // An empty text deletes the entry instead of storing an empty string.
  if (!*t) zpDictRemove(r->widget, zpNameIntern("DV"));
  else if (int rc = zpDictPutString(r->widget, "DV", s)) return rc;
  if (changed) *changed = 1;
  zpDocSetModified(doc);
  return 0;
}

int zpAcroFormSetCaption(ZPDoc* doc, ZPAcroForm* r, const char* text, int32_t* changed) {
  if (changed) *changed = 0;
  if (!doc || !r) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpAcroFormSetCaption");
  if (r->kind != ZPFIELD_BUTTON) return ZPFIELD_ERR(DVK_ERR_TYPE_CHECK, "trying to set Default value string for a non-button field");
  char* now = r->value ? istrtoUTF8Alloc(r->value) : nullptr;
  const std::string current = now ? std::string(now).substr(0, 99) : std::string();
  free(now);
  const char* t = text ? text : "";
  if (current == t) return 0;
  if (!*t) {
    ZPDict* mk = zpDictProbeDict(r->widget, "MK");
    // Without MK there is no caption to take away, so this ends with changed still 0.
    if (!mk) return 0;
    zpDictRemove(mk, zpNameIntern("CA"));
    free(r->value);
    r->value = nullptr;
  } else {
    ZPDict* mk = ensureMK(doc, r->widget);
    ZPString* s = mk ? zpFieldTextStringUTF8(doc, t) : nullptr;
    if (!s) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (int rc = zpDictPutString(mk, "CA", s)) return rc;
    // The new text is allocated before the old one is freed, so that running out of memory leaves
    // the record with a valid value.
    ichar* value = utf8toistrAlloc(t);
    if (!value) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    free(r->value);
    r->value = value;
    // Only a push button is marked for a new appearance here; for check boxes and radio buttons
    // the entry and the record change alone. Unlike in markPage, a page that is not loaded is no
    // error.
    if ((r->flags & ZPFIELD_PUSHBUTTON) && !(r->flags & ZPFIELD_RADIO)) {
      r->dirty = 1;
      if (ZPPage* page = zpDocGetLoadedPage(doc, int32_t(r->pageNum))) zpPageSetEdited(page);
    }
  }
  if (changed) *changed = 1;
  zpDocSetModified(doc);
  return 0;
}

int zpAcroFormSetTooltip(ZPDoc* doc, ZPAcroForm* r, const char* text, int32_t* changed) {
  if (changed) *changed = 0;
  if (!doc || !r) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpAcroFormSetTooltip");
  ZPString* s = zpFieldTextStringUTF8(doc, text ? text : "");
  if (!s) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Only the widget's own TU is compared, by length and encoded bytes. A null text counts as empty
  // and is stored as an empty string; the entry is not removed, unlike DV in
  // zpAcroFormSetDefaultValue.
  ZPObj* now = zpFieldOwn(r->widget, "TU");
  if (now && now->kind == ZPOBJ_STRING && now->payload.str->length == s->length &&
      memcmp(now->payload.str->bytes, s->bytes, s->length) == 0)
    return 0;
  if (int rc = zpDictPutString(r->widget, "TU", s)) return rc;
  if (changed) *changed = 1;
  zpDocSetModified(doc);
  return 0;
}

int zpAcroFormSetAnnotFlags(ZPAcroForm* r, uint32_t flags, int32_t* changed) {
  if (changed) *changed = 0;
  if (!r || !r->widget) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpAcroFormSetAnnotFlags");
  // An equal value is skipped only when F is really present. If the entry is missing, it is
  // written even though the getter already reports the same number.
  if (zpAcroFormGetAnnotFlags(r) == flags && zpFieldOwn(r->widget, "F")) return 0;
  if (int rc = zpDictPutInt64(r->widget, "F", int64_t(flags))) return rc;
  if (changed) *changed = 1;
  return 0;
}

int zpAcroFormSetFlags(ZPAcroForm* r, uint32_t flags, int32_t* changed) {
  if (changed) *changed = 0;
  if (!r || !r->widget) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpAcroFormSetFlags");
  if (r->flags == flags) return 0;
  // Ff is changed where the widget inherits it from, so the field keeps one set of flags; only
  // when none is found does the widget get its own. The record follows after the write has
  // succeeded.
  ZPDict* at = zpFieldFindInheritable(r->widget, "Ff");
  if (int rc = zpDictPutInt64(at ? at : r->widget, "Ff", int64_t(flags))) return rc;
  r->flags = flags;
  if (changed) *changed = 1;
  return 0;
}

int zpAcroFormSetReadOnlyRequired(ZPAcroForm* r, int readOnly, int required, int32_t* changed) {
  if (changed) *changed = 0;
  if (!r) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpAcroFormSetReadOnlyRequired");
  // Both bits are cleared first and then set as asked, so the remaining flags pass through
  // unchanged and a 0 argument really switches its bit off.
  uint32_t flags = r->flags & ~(ZPFIELD_READONLY | ZPFIELD_REQUIRED);
  if (readOnly) flags |= ZPFIELD_READONLY;
  if (required) flags |= ZPFIELD_REQUIRED;
  return zpAcroFormSetFlags(r, flags, changed);
}

int zpAcroFormSetMaxLen(ZPAcroForm* r, uint32_t maxLen, int32_t* changed) {
  if (changed) *changed = 0;
  if (!r || !r->widget) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpAcroFormSetMaxLen");
  if (r->maxLen == maxLen) return 0;
  // A maxLen of 0 means no limit and is expressed by the absence of the entry.
  if (maxLen) {
    if (int rc = zpDictPutInt64(r->widget, "MaxLen", int64_t(maxLen))) return rc;
    if (changed) *changed = 1;
  } else {
    zpDictRemove(r->widget, zpNameIntern("MaxLen"));
  }
  r->maxLen = maxLen;
  return 0;
}

// Changes the record alone and writes nothing to the PDF. Any q other than 1 or 2 counts as left;
// multiline text starts at the top, a single line sits in the middle.
void zpAcroFormSetAlignment(ZPAcroForm* r, int32_t q, int multiline) {
  if (!r) return;
  r->hAlign = q == 1 ? 'C' : q == 2 ? 'R' : 'L';
  r->vAlign = multiline ? 'T' : 'M';
}

int zpAcroFormSetQuadding(ZPAcroForm* r, int32_t q, int multiline, int32_t* changed) {
  if (changed) *changed = 0;
  if (!r || !r->widget) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpAcroFormSetQuadding");
  // Turns the record's letter back into the number Q uses: 'R' gives 2, so a call with q 2 leaves
  // the dictionary alone. The vertical alignment is still refreshed below, since multiline may
  // have changed.
  const int32_t now = r->hAlign == 'C' ? 1 : r->hAlign == 'R' ? 2 : 0;
  if (q != now) {
    if (int rc = zpDictPutInt(r->widget, "Q", q)) return rc;
    if (changed) *changed = 1;
  }
  zpAcroFormSetAlignment(r, q, multiline);
  return 0;
}

int zpAcroFormSetBackgroundColour(ZPDoc* doc, ZPAcroForm* r, const int32_t* colour, int32_t pageNum) {
  // The array is taken from the record only if there is one; setMKColour reports the null record.
  return setMKColour(doc, r, colour, pageNum, "BG", r ? r->background : nullptr);
}

int zpAcroFormSetBorderColour(ZPDoc* doc, ZPAcroForm* r, const int32_t* colour, int32_t pageNum) {
  return setMKColour(doc, r, colour, pageNum, "BC", r ? r->borderColour : nullptr);
}

int zpAcroFormSetBorderWidth(ZPDoc* doc, ZPAcroForm* r, float width, int32_t pageNum) {
  // -1 is the one negative width allowed and asks for the border style to be removed; otherwise
  // the range is 0 to 1000. Infinity and NaN are refused.
  if (!doc || !r || !r->widget || !(std::isfinite(width) && (width == -1 || (width >= 0 && width <= 1000))))
    return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpAcroFormSetBorderWidth");
  if (int rc = markPage(doc, pageNum)) return rc;
  // -1 and 0 both leave 0 in the record but differ in the PDF: -1 deletes BS, while 0 is written
  // as a width.
  if (width == -1) {
    zpDictRemove(r->widget, zpNameIntern("BS"));
    r->borderWidth = 0;
  } else {
    if (int rc = zpAnnotPutBorderWidth(doc, r->widget, width, 0)) return rc;
    r->borderWidth = width;
  }
  r->dirty = 1;
  return 0;
}

// Builds the default appearance string from its parts: "Helv", size 12 and pure red give "/Helv 12
// Tf 1.000 0.000 0.000 rg ". Colour components are fractions from 0 to 1, not 0 to 255.
int zpFieldWriteDA(ZPDoc* doc, ZPDict* dict, const char* fontResource, int32_t size, float red, float green, float blue) {
  if (!doc || !dict || !fontResource || !*fontResource) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpFieldWriteDA");
  // A resource name goes into the string as a PDF name: characters outside the regular ones are
  // written as #XX.
  std::string da = "/";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(fontResource); *p; p++) {
    // "My Font" becomes "My#20Font". The # itself is escaped too, since a reader would otherwise
    // take it for the start of an escape.
    if (*p > 0x20 && *p < 0x7F && !strchr("#()<>[]{}/%", *p)) {
      da += char(*p);
    } else {
      char esc[4];
      snprintf(esc, sizeof esc, "#%02X", *p);
      da += esc;
    }
  }
  // to_chars ignores the locale, so the decimal sign is always a point as PDF syntax demands.
  // After clamping, three decimals make five characters, well within the buffer: 128/255 comes out
  // as 0.502.
  auto number = [&](double x) {
    char text[32];
    x = std::round(std::clamp(x, 0.0, 1.0) * 1000) / 1000;
    auto end = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, 3).ptr;
    da.append(text, end);
  };
  da += " " + std::to_string(size) + " Tf ";
  number(red);
  da += " ";
  number(green);
  da += " ";
  number(blue);
  da += " rg ";
  ZPString* s = zpAnnotNewBytes(doc, da.data(), da.size());
  if (!s) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return zpDictPutString(dict, "DA", s);
}

// Without a fontResource the record's present font is kept and only size and colour change. With
// one, the form's DR also gets a matching font resource if it lacks it, and the record's font is
// loaded from there.
int zpAcroFormSetFont(ZPDoc* doc, ZPAcroForm* r, int32_t size, const int32_t* colour, const char* fontResource,
                      const char* baseFont, int32_t pageNum) {
  if (!doc || !r || !r->widget || !colour || size < 0 || size > 10000)
    return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpAcroFormSetFont");
  const bool newFont = fontResource && *fontResource;
  // The base font is demanded for any new resource name, before it is known whether the font
  // dictionary has to be built.
  if (newFont && (!baseFont || !*baseFont)) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpAcroFormSetFont without a base font");
  if (int rc = markPage(doc, pageNum)) return rc;
  const char* resource = newFont ? fontResource : r->fontResource;
  if (!*resource) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpAcroFormSetFont without a font");
  int32_t c[3];
  // Clamped once, so that the DA string and the record's textColour agree.
  for (int k = 0; k < 3; k++) c[k] = colour[k] < 0 ? 0 : colour[k] > 255 ? 255 : colour[k];
  if (int rc = zpFieldWriteDA(doc, r->widget, resource, size, float(c[0]) / 255, float(c[1]) / 255, float(c[2]) / 255))
    return rc;
  r->fontSize = size;
  for (int k = 0; k < 3; k++) r->textColour[k] = c[k];
  if (newFont) {
    snprintf(r->fontResource, sizeof r->fontResource, "%s", fontResource);
    snprintf(r->fontFamily, sizeof r->fontFamily, "%s", fontResource);
    ZPDict* form = r->acroForm;
    if (!form) return ZPFIELD_ERR(DVK_ERR_NO_SUCH_OBJECT, "The document has no interactive form");
    // DA names its font by a key in the Font dictionary of the form's DR, so both levels are
    // created when missing; otherwise the name would lead nowhere.
    ZPDict* dr = zpDictProbeDict(form, "DR");
    if (!dr) {
      dr = zpDictCreate(doc);
      if (!dr || zpDictPutDict(form, "DR", dr)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    ZPDict* fonts = zpDictProbeDict(dr, "Font");
    if (!fonts) {
      fonts = zpDictCreate(doc);
      if (!fonts || zpDictPutDict(dr, "Font", fonts)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    ZPDict* font = zpDictProbeDict(fonts, fontResource);
    // A font already registered under this name is used as it is, and baseFont then has no effect.
    if (!font) {
      // The font has to be an indirect object because the Font dictionary refers to it by id
      // below.
      font = zpDictCreateIndirect(doc);
      if (!font) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      // Each step runs only if the one before succeeded, so rc keeps the first error. The
      // reference is put in last, so a half-filled font is never listed in the resources.
      int rc = zpDictPutName(font, "Type", "Font");
      if (!rc) rc = zpDictPutName(font, "Subtype", "Type1");
      if (!rc) rc = zpDictPutName(font, "BaseFont", baseFont);
      if (!rc) rc = zpDictPutName(font, "Name", fontResource);
      if (!rc) rc = zpDictPutName(font, "Encoding", "WinAnsiEncoding");
      if (!rc) rc = zpDictPutRef(fonts, fontResource, zpDictGetID(font));
      if (rc) return rc;
    }
    r->font = zpFontLoad(doc, font, nullptr);
    if (!r->font) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  }
  r->dirty = 1;
  zpDocSetModified(doc);
  return 0;
}
