// Pasting widgets and moving radio buttons between groups: see zpwidgetpaste.h.
#include "annots/zpwidgetpaste.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "annots/zpacroform.h"
#include "annots/zpacroform_internal.h"
#include "annots/zpformcreate.h"
#include "annots/zppageannots.h"
#include "annots/zpradiostate.h"
#include "document/zpdoc.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpstring.h"
#include "pdf/zputils.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"

namespace {

// Appearance streams larger than this are not copied (a hostile file's stream could be any size).
constexpr int64_t kMaxAppearanceBytes = int64_t(64) << 20;
// AP holds state dictionaries one level down; deeper nesting is not an appearance.
constexpr int kMaxAppearanceDepth = 4;

// Posts the error and hands the code back, so that a check can report and leave in one return
// statement.
int fail(int code, const char* message) {
  DVKERR(code, "%s", message);
  return code;
}

// Follows one reference and passes a direct value through. A NULL result also clears the error
// state: callers take an absent object as an ordinary case, and a leftover error would otherwise
// turn up later as the code of dvkErrorCodeOr.
ZPObj* resolved(ZPDoc* doc, ZPObj* v) {
  if (v && v->kind == ZPOBJ_REF) v = zpDocGetObj(doc, v->payload.ref);
  if (!v) dvkErrorClear();
  return v;
}

// A new indirect stream holding the decoded data of stream under a copy of its dictionary.
int copyStream(ZPDoc* doc, ZPStream* stream, uint32_t* ref) {
  *ref = 0;
  std::vector<uint8_t> bytes;
  uint8_t buffer[1 << 14];
  // Reading must begin at the start of the data, wherever an earlier reader left the stream; it is
  // reset again afterwards for the next one.
  if (int rc = zpStreamReset(stream)) return rc;
  for (;;) {
    int64_t n = zpStreamRead(stream, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
    // Checked after each block, so the buffer can pass 64 MiB by less than one 16 KiB block before
    // the copy is refused. The size counted is that of the decoded data, which the stream's own
    // Length would not tell.
    if (int64_t(bytes.size()) > kMaxAppearanceBytes) {
      zpStreamReset(stream);
      return fail(DVK_ERR_LIMIT_CHECK, "The appearance stream is too large to copy");
    }
  }
  zpStreamReset(stream);
  dvkErrorClear();
  ZPDict* dict = zpDictCreate(doc);
  if (!dict) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (ZPDict* old = zpStreamGetDict(stream))
    for (ZPDictEntry* e = zpDictFirstEntry(old); e; e = zpDictNextEntry(e)) {
      // These keys are not carried over. Filter, DecodeParms and Length describe the old encoded
      // bytes, while the copy holds decoded data that is then packed with FlateDecode; with the
      // old Filter kept, a reader would undo the wrong encoding.
      static const char* const kDropped[] = {"Filter", "DecodeParms", "Length", "DL", "F", "FFilter", "FDecodeParms",
                                             "DVUID"};
      bool dropped = false;
      for (const char* k : kDropped) dropped = dropped || !strcmp(e->key, k);
      if (!dropped)
        if (int rc = zpDictPut(dict, zpNameFind(e->key), &e->value)) return rc;
    }
  ZPString* data = zpStringCreate(nullptr, bytes.data(), bytes.size());
  if (!data) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!zpStreamCreateFromData(doc, dict, data, "FlateDecode", ref)) return dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
  zpFieldCreationMadeObject(*ref);
  return 0;
}

// A new direct dictionary with the copies of the dictionary's streams and dictionaries.
int copyLevel(ZPDoc* doc, ZPDict* from, int depth, std::set<ZPDict*>& seen, ZPDict** out) {
  *out = nullptr;
  ZPDict* to = zpDictCreate(doc);
  if (!to) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Only streams and dictionaries reach the copy; entries of other kinds and references that lead
  // nowhere are left out. With AP at depth 0, dictionaries down to depth 3 are copied. The seen
  // set is shared by the whole walk, so a dictionary that refers back to one above it ends there
  // instead of recursing.
  for (ZPDictEntry* e = zpDictFirstEntry(from); e; e = zpDictNextEntry(e)) {
    ZPObj* v = resolved(doc, zpDictEntryGetObj(e));
    if (!v) continue;
    int rc = 0;
    if (v->kind == ZPOBJ_STREAM && v->payload.stream) {
      uint32_t ref = 0;
      if (!(rc = copyStream(doc, v->payload.stream, &ref))) rc = zpDictPutRef(to, e->key, ref);
    } else if (v->kind == ZPOBJ_DICT && depth + 1 < kMaxAppearanceDepth && seen.insert(v->payload.dict).second) {
      ZPDict* sub = nullptr;
      if (!(rc = copyLevel(doc, v->payload.dict, depth + 1, seen, &sub))) rc = zpDictPutDict(to, e->key, sub);
    }
    if (rc) return rc;
  }
  *out = to;
  return 0;
}

// What a widget leaving its field keeps of it as its own entries.
int inheritFromField(ZPDict* copy, ZPDict* original, bool radio) {
  // A radio button still lives under a group after the paste, so it takes over just its text look;
  // any other widget becomes a field itself and needs type, flags, options and value of its own.
  static const char* const kField[] = {"FT", "Ff", "DA", "Q", "MaxLen", "Opt", "V", "DV"};
  static const char* const kRadio[] = {"DA", "Q"};
  const char* const* keys = radio ? kRadio : kField;
  const size_t n = radio ? std::size(kRadio) : std::size(kField);
  for (size_t i = 0; i < n; i++) {
    // An entry the copy has already wins over the field's, as it does for inheritance.
    if (zpDictFind(copy, zpNameIntern(keys[i]))) continue;
    ZPDict* at = zpFieldFindInheritable(original, keys[i]);
    ZPObj* v = at ? zpDictProbe(at, keys[i]) : nullptr;
    if (!v) {
      dvkErrorClear();
      continue;
    }
    ZPObj value;
    // The value is copied for the copy's document, so that the new field and the old one do not
    // share arrays or dictionaries.
    if (int rc = zpObjDeepCopy(zpDictGetDoc(copy), v, &value)) return rc;
    if (int rc = zpDictPut(copy, zpNameIntern(keys[i]), &value)) return rc;
  }
  return 0;
}

void removeKeys(ZPDict* dict, std::initializer_list<const char*> keys) {
  for (const char* k : keys) zpDictRemove(dict, zpNameIntern(k));
}

// The on-state names the kids of the group use, but the widget's own.
std::set<std::string> siblingStates(ZPDoc* doc, ZPDict* group, ZPDict* widget) {
  std::set<std::string> names;
  ZPObj* kids = group ? zpDictProbe(group, "Kids") : nullptr;
  if (!kids || kids->kind != ZPOBJ_ARRAY) {
    dvkErrorClear();
    return names;
  }
  // A kid is left out by its dictionary, not by its name: the widget may already be listed in
  // Kids, and its own name must not count as taken. ZPFIELD_MAX_NODES bounds the walk over a very
  // long Kids array.
  for (int32_t i = 0, n = zpArrayGetCount(kids->payload.array); i < n && i < ZPFIELD_MAX_NODES; i++) {
    ZPObj* kid = resolved(doc, zpArrayGet(kids->payload.array, i));
    if (!kid || kid->kind != ZPOBJ_DICT || kid->payload.dict == widget) continue;
    ZPDict* ap = zpDictProbeDict(kid->payload.dict, "AP");
    ZPDict* normal = ap ? zpDictProbeDict(ap, "N") : nullptr;
    dvkErrorClear();
    for (ZPDictEntry* e = normal ? zpDictFirstEntry(normal) : nullptr; e; e = zpDictNextEntry(e))
      if (strcmp(e->key, "Off") != 0) names.insert(e->key);
  }
  return names;
}

}  // namespace

// Gives the widget appearance streams that are its own. zpWidgetWriteAppearance puts new data
// under the number of a stored stream unless another widget of the same page shows it, so a copy
// on a different page would otherwise change along with its original. A widget without AP is no
// error. AP is replaced only after the whole tree has been copied, so a failure leaves the old
// entry in place.
int zpWidgetCopyAppearances(ZPDoc* doc, ZPDict* widget) {
  if (!doc || !widget) return fail(DVK_ERR_MISSING_ARGS, "zpWidgetCopyAppearances");
  ZPObj* ap = resolved(doc, zpDictProbe(widget, "AP"));
  if (!ap || ap->kind != ZPOBJ_DICT) return 0;
  // AP itself counts as seen from the start, so an entry that points back to it is not followed.
  std::set<ZPDict*> seen{ap->payload.dict};
  ZPDict* copy = nullptr;
  if (int rc = copyLevel(doc, ap->payload.dict, 0, seen, &copy)) return rc;
  return zpDictPutDict(widget, "AP", copy);
}

// Moves the widget without changing its size. For a widget from (100, 200) to (160, 220) and a
// target from (0, 0) to (612, 792) the centres are (130, 210) and (306, 396), so dx is 176, dy is
// 186 and the new rectangle runs from (276, 386) to (336, 406).
int zpPageCentreWidget(ZPPage* page, ZPAcroForm* record, const ZPRect* target) {
  if (!page || !page->doc || !record || !target) return fail(DVK_ERR_MISSING_ARGS, "zpPageCentreWidget");
  const ZPRect& w = record->rect;
  const float dx = (target->left + (target->right - target->left) / 2) - (w.left + (w.right - w.left) / 2);
  const float dy = (target->bottom + (target->top - target->bottom) / 2) - (w.bottom + (w.top - w.bottom) / 2);
  const ZPRect moved{w.top + dy, w.left + dx, w.bottom + dy, w.right + dx};
  return zpAcroFormSetRect(page->doc, record, &moved) ? 0 : dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
}

// Chooses the kind zpDocPasteWidget is called with. That function treats the radio kind apart,
// since such a widget needs a group; link and icon buttons count as buttons, and no record or a
// kind not listed gives a text field.
uint32_t zpAcroFormGetPasteKind(ZPAcroForm* r) {
  if (!r) return ZPNEWFIELD_TEXT;
  switch (zpAcroFormGetType(r)) {
    case ZPFIELD_BUTTON:
      if (r->flags & ZPFIELD_PUSHBUTTON) return ZPNEWFIELD_BUTTON;
      return zpAcroFormIsRadio(r) ? ZPNEWFIELD_RADIO : ZPNEWFIELD_CHECKBOX;
    case ZPFIELD_CHOICE: return (r->flags & ZPFIELD_COMBO) ? ZPNEWFIELD_COMBO : ZPNEWFIELD_LISTBOX;
    case ZPFIELD_SIGNATURE: return ZPNEWFIELD_SIGNATURE;
    case ZPFIELD_LINK_BUTTON:
    case ZPFIELD_ICON_BUTTON: return ZPNEWFIELD_BUTTON;
    default: return ZPNEWFIELD_TEXT;
  }
}

// Builds the copy as a new indirect widget, gives it a parent group or a name, appends a record
// for it to the page's list and centres it. Objects and records are reported to the creation
// object as they are made, and commit comes after the last step that can fail; each earlier return
// leaves without it. The result is the record in the page's list, or NULL with the error posted.
ZPAcroForm* zpDocPasteWidget(ZPDoc* doc, int32_t pageIndex, ZPDict* widget, uint32_t kind, const ZPRect* target) {
  if (!doc || !widget) {
    fail(DVK_ERR_MISSING_ARGS, "Arguments missing for zpDocPasteWidget");
    return nullptr;
  }
  ZPPage* page = zpDocGetLoadedPage(doc, pageIndex);
  if (!page || !page->dict || !zpDictGetID(page->dict)) {
    fail(DVK_ERR_NOT_READY, "The page to paste onto is not loaded");
    return nullptr;
  }
  // The page's existing fields must be read first, because the new record is hung behind the last
  // of them.
  if (zpPageReadFields(page)) return nullptr;
  ZPFieldCreation creation(doc);
  ZPDict* acroForm = zpDocEnsureAcroForm(doc);
  ZPDict* w = acroForm ? zpDictCreateIndirect(doc) : nullptr;
  if (!w) return nullptr;
  zpFieldCreationMadeObject(zpDictGetID(w));
  // The appearances are copied before any state is renamed further down: a rename in AP
  // dictionaries still shared with the original would rename the original's state too.
  if (zpDictDeepCopy(doc, w, widget) || zpDictPutRef(w, "P", zpDictGetID(page->dict)) ||
      zpWidgetCopyAppearances(doc, w))
    return nullptr;
  // The copy is no part of the structure tree, and an annotation name is one annotation's.
  removeKeys(w, {"StructParent", "NM"});
  ZPDict* parent = nullptr;
  if (kind == ZPNEWFIELD_RADIO) {
    // A kid carries neither the group's name nor its value.
    removeKeys(w, {"T", "V"});
    // A copy joins the original's group only on the original's own page. Pasted onto another page,
    // or from a button without a parent, it starts a new group. In both cases AS becomes Off, so
    // the copy does not show as chosen beside the original.
    if (zpWidgetIsOnPage(widget, page) && zpFieldParent(widget)) {
      if (!(parent = zpRadioGroupAddKid(doc, w, widget)) || zpDictPutName(w, "AS", "Off")) return nullptr;
      // The copy's on state is the copied button's: it gets a name of its own in the group.
      char* fresh = zpRadioGetNewStateName(doc, w);
      // The fresh name is looked for among the parent's kids, which is why the copy has to be in
      // the group first. In a group with Choice1 and Choice2, a copy of the second gets Choice3
      // and its Choice2 entries are renamed throughout AP. Equal names need no renaming.
      char* old = fresh ? zpWidgetGetDefaultName(w) : nullptr;
      const int rc = old ? (strcmp(old, fresh) ? zpWidgetRenameState(w, old, fresh) : 0) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      free(fresh);
      free(old);
      if (rc) return nullptr;
    } else {
      if (inheritFromField(w, widget, true)) return nullptr;
      removeKeys(w, {"Parent"});
      if (!(parent = zpPageCreateRadioGroup(doc, page, w)) || zpDictPutName(w, "AS", "Off")) return nullptr;
    }
  } else {
    // A widget of a field with several widgets becomes a field of its own.
    if (zpFieldParent(widget)) {
      // Must come while the original still has its parent to look the values up from; once Parent
      // is removed, the copy can inherit nothing.
      if (inheritFromField(w, widget, false)) return nullptr;
      removeKeys(w, {"Parent"});
    }
    if (zpWidgetSetDefaultName(page, w, kind)) return nullptr;
  }
  ZPPageAnnots* part = zpPageAnnots(page);
  if (!part) return nullptr;
  ZPAcroForm* tail = part->fields;
  while (tail && tail->next) tail = tail->next;
  ZPAcroForm* record = zpPageAddFieldWidget(page, tail, w, parent, acroForm);
  // Getting the old tail back means that no record was added, just as NULL does.
  if (!record || record == tail) {
    if (!dvkErrorGetCode()) fail(DVK_ERR_TYPE_CHECK, "The pasted widget could not be read as a field");
    return nullptr;
  }
  // On a page without fields there was no tail to link the record to, so it becomes the head of
  // the list.
  if (!part->fields) part->fields = record;
  zpFieldCreationAddedRecord(page, record);
  record->newWidget = 1;
  // Without a target the widget goes to the middle of the page's crop box.
  if (zpPageCentreWidget(page, record, target ? target : &page->cropBox)) return nullptr;
  creation.commit();
  zpPageSetEdited(page);
  part->newWidgets = 1;
  zpDocSetModified(doc);
  return record;
}

// Moves a radio button into another group: with newGroup zero, the group of that name on this
// page, else a new one made under that name. The order is look-ups and refusals first, then the
// new listing, then removal from the old one, and last the button's own entries and record. The
// button arrives switched off, so the value of the group it joins stays true.
int zpAcroFormSetRadioGroup(ZPPage* page, ZPAcroForm* record, const char* groupName, int newGroup) {
  if (!page || !page->doc || !record || !record->widget || !groupName || !*groupName)
    return fail(DVK_ERR_MISSING_ARGS, "zpAcroFormSetRadioGroup");
  ZPDoc* doc = page->doc;
  ZPDict* w = record->widget;
  const uint32_t id = zpDictGetID(w);
  // Kids arrays will hold the button as a reference, so it needs an object number.
  if (!zpFieldIsRadio(w) || !id) return fail(DVK_ERR_TYPE_CHECK, "zpAcroFormSetRadioGroup: not a radio button");
  ZPDict* acroForm = zpDocGetAcroForm(doc);
  ZPArray* fields = zpDocGetFieldsArray(doc);
  if (!acroForm || !fields) return fail(DVK_ERR_DOES_NOT_EXIST, "The document's form has no fields");
  ZPDict* old = zpFieldParent(w);

  // Where the widget is listed now: its group's Kids, else Fields. Nothing changes unless both the
  // listing and the target group are found.
  ZPArray* listing = nullptr;
  int32_t at = -1;
  // Compares the entries as stored, without loading them: a reference matches by object number, a
  // direct dictionary by identity.
  auto find = [&](ZPArray* array) {
    for (int32_t i = 0, n = zpArrayGetCount(array); i < n; i++) {
      const ZPObj& raw = array->items[i];
      if ((raw.kind == ZPOBJ_REF && raw.payload.ref == id) || (raw.kind == ZPOBJ_DICT && raw.payload.dict == w)) {
        listing = array;
        at = i;
        return;
      }
    }
  };
  if (old) {
    ZPObj* kids = zpDictProbe(old, "Kids");
    if (kids && kids->kind == ZPOBJ_ARRAY) find(kids->payload.array);
    dvkErrorClear();
  }
  if (!listing) find(fields);
  if (!listing) return fail(DVK_ERR_DOES_NOT_EXIST, "The radio button is listed neither in a group nor in the form's fields");

  ZPAcroForm* found = nullptr;
  if (!newGroup) {
    for (ZPAcroForm* r = zpPageGetFieldList(page); r && !found; r = r->next) {
      // The group is recognised through another radio button on this page, so the record itself
      // cannot stand for it, and a group with buttons on other pages only is not found.
      if (r == record || !zpAcroFormIsRadio(r)) continue;
      char* name = zpFieldGetInheritedName(r->field);
      if (name && !strcmp(name, groupName)) found = r;
      free(name);
    }
    if (!found) {
      DVKERR(DVK_ERR_DOES_NOT_EXIST, "The page has no radio group named %s", groupName);
      return DVK_ERR_DOES_NOT_EXIST;
    }
    // The button is in that group already, and nothing has been changed so far.
    if (found->field == old && old) return 0;
  } else {
    // A new group becomes a top-level field, so its name is compared with those of the form's
    // top-level fields, whatever their kind or page.
    for (int32_t i = 0, n = zpArrayGetCount(fields); i < n; i++) {
      ZPObj* item = resolved(doc, zpArrayGet(fields, i));
      char* name = item && item->kind == ZPOBJ_DICT ? zpFieldGetInheritedName(item->payload.dict) : nullptr;
      const bool taken = name && !strcmp(name, groupName);
      free(name);
      if (taken) {
        DVKERR(DVK_ERR_INVALID_ARG, "The form has a field named %s already", groupName);
        return DVK_ERR_INVALID_ARG;
      }
    }
  }

  // The button shown on in its old group: that group's value named it and, once it has gone,
  // names none of the buttons left.
  bool wasOn = false;
  // Taken down now because AS is overwritten below. With AS and the group's V both Choice2 the
  // button was on; two values of Off do not count.
  if (old && old != w) {
    ZPObj* as = zpDictProbe(w, "AS");
    ZPObj* v = zpDictProbe(old, "V");
    dvkErrorClear();
    wasOn = as && v && as->kind == ZPOBJ_NAME && v->kind == ZPOBJ_NAME && as->payload.name == v->payload.name &&
            strcmp(zpNameGetStr(as->payload.name), "Off") != 0;
  }

  ZPFieldCreation creation(doc);
  ZPDict* group = nullptr;
  ZPObj ref;
  zpObjSetRef(id, &ref);
  if (newGroup) {
    group = zpDictCreateIndirect(doc);
    if (!group) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    zpFieldCreationMadeObject(zpDictGetID(group));
    int rc = 0;
    if (old && old != w) {
      // The new group starts with the old one's entries, such as type, flags and text look; T and
      // Kids are then set afresh.
      rc = zpDictCopyEntries(group, old);
      // The old group's value names its own buttons.
      removeKeys(group, {"V", "Kids"});
    } else {
      // Without an old group the button's own entries serve as the pattern, and a missing or
      // mistyped FT or Ff gets a default.
      ZPObj* da = zpDictProbe(w, "DA");
      ZPObj* ft = zpDictProbe(w, "FT");
      ZPObj* ff = zpDictProbe(w, "Ff");
      dvkErrorClear();
      if (da) rc = zpDictPut(group, zpNameIntern("DA"), da);
      if (!rc) rc = ft && ft->kind == ZPOBJ_NAME ? zpDictPut(group, zpNameIntern("FT"), ft) : zpDictPutName(group, "FT", "Btn");
      if (!rc) rc = ff && ff->kind == ZPOBJ_INT ? zpDictPut(group, zpNameIntern("Ff"), ff) : zpDictPutInt(group, "Ff", 49152);
    }
    ZPString* name = rc ? nullptr : zpFieldTextStringUTF8(doc, groupName);
    if (!rc && !name) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (!rc) rc = zpDictPutString(group, "T", name);
    ZPArray* kids = rc ? nullptr : zpArrayCreateInPool(doc, 0, zpDocFile(doc)->pool);
    if (!rc && !kids) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (!rc) rc = zpArrayAppend(kids, &ref);
    if (!rc) rc = zpDictPutArray(group, "Kids", kids);
    ZPObj groupRef;
    // Appended at the end, so the index kept in at stays right even when the button itself is
    // listed in Fields: with the button at 2 of 5 entries, the group becomes entry 5 and entry 2
    // is still the one to delete.
    if (!rc) rc = zpArrayAppend(fields, zpObjSetRef(zpDictGetID(group), &groupRef));
    if (rc) return rc;
    zpFieldCreationAppended(fields);
  } else {
    group = found->field;
    // The button's Parent will be a reference to the group, which needs an object number for it.
    if (!zpDictGetID(group)) return fail(DVK_ERR_TYPE_CHECK, "The radio group is not an object of its own");
    ZPObj* kids = zpDictProbe(group, "Kids");
    dvkErrorClear();
    if (kids && kids->kind == ZPOBJ_ARRAY) {
      if (int rc = zpArrayAppend(kids->payload.array, &ref)) return rc;
      zpFieldCreationAppended(kids->payload.array);
    } else {
      // A button whose field and widget are one dictionary: its widget part moves to a kid.
      ZPDict* split = zpDictCreateIndirect(doc);
      if (!split) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      zpFieldCreationMadeObject(zpDictGetID(split));
      for (const char* key : {"AP", "AS", "P", "Rect", "MK", "Subtype", "F", "BS"}) zpDictMoveEntry(key, group, split);
      ZPArray* array = zpArrayCreateInPool(doc, 0, zpDocFile(doc)->pool);
      ZPObj splitRef;
      zpObjSetRef(zpDictGetID(split), &splitRef);
      int rc = array ? zpDictPutRef(split, "Parent", zpDictGetID(group)) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      if (!rc) rc = zpArrayAppend(array, &splitRef);
      if (!rc) rc = zpArrayAppend(array, &ref);
      if (!rc) rc = zpDictPutArray(group, "Kids", array);
      if (rc) return rc;
      removeKeys(group, {"Type"});
      // The other button's record must follow its widget entries to the kid, or later writes of
      // its appearance would land in the group's dictionary.
      found->widget = split;
      // The page lists widgets, not groups. If the group is object 12 and the kid object 40, the
      // entry for 12 in Annots becomes one for 40, in the same place, so the drawing order stays.
      if (ZPObj* annots = zpDictProbe(page->dict, "Annots"); annots && annots->kind == ZPOBJ_ARRAY)
        for (int32_t i = 0, n = zpArrayGetCount(annots->payload.array); i < n; i++) {
          ZPObj& raw = annots->payload.array->items[i];
          if (raw.kind == ZPOBJ_REF && raw.payload.ref == zpDictGetID(group)) raw = splitRef;
        }
      dvkErrorClear();
    }
  }
  // Out of the old listing; an old group left without buttons leaves the form.
  if (zpArrayDelete(listing, at)) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
  creation.commit();
  if (old && old != w && listing != fields && zpArrayGetCount(listing) == 0) {
    const uint32_t oldId = zpDictGetID(old);
    // Runs from the end, so a deletion does not shift entries still to be looked at.
    for (int32_t i = zpArrayGetCount(fields) - 1; i >= 0; i--) {
      const ZPObj& raw = fields->items[i];
      if ((raw.kind == ZPOBJ_REF && oldId && raw.payload.ref == oldId) || (raw.kind == ZPOBJ_DICT && raw.payload.dict == old))
        if (zpArrayDelete(fields, i)) dvkErrorClear();
    }
  }
  // A group that lost its last button has no value left to correct.
  if (wasOn && zpArrayGetCount(listing) > 0)
    if (int rc = zpDictPutName(old, "V", "Off")) return rc;
  record->field = group;
  if (int rc = zpDictPutRef(w, "Parent", zpDictGetID(group))) return rc;
  // The sibling list was gathered for the old group, so it goes together with its count.
  zpFieldFreeSiblingsArray(record);
  record->siblingCount = 0;
  record->state = record->offState;
  // Name and value belong to the group now; a T left on the kid would make it a field with a name
  // of its own below the group.
  removeKeys(w, {"AS", "V", "T"});
  if (int rc = zpDictPutName(w, "AS", record->offState ? zpNameGetStr(record->offState) : "Off")) return rc;
  // An on state no other button of the group has.
  const std::set<std::string> taken = siblingStates(doc, group, w);
  const char* own = record->onState ? zpNameGetStr(record->onState) : nullptr;
  // Two buttons with the same on state would be chosen together, so only a clash leads to a new
  // name.
  if (own && taken.count(own)) {
    const std::string word = zpGStrTr("Choice");
    // One more candidate than there are taken names, so one is sure to be free. With Choice0 and
    // Choice2 taken, and Choice as the word, n = 0 is skipped and n = 1 gives Choice1.
    for (int n = 0; n <= int(taken.size()); n++) {
      const std::string name = word + std::to_string(n);
      if (taken.count(name)) continue;
      if (int rc = zpAcroFormSetOnStateName(doc, record, name.c_str(), nullptr)) return rc;
      break;
    }
  }
  zpPageSetEdited(page);
  zpDocSetModified(doc);
  return 0;
}
