// Field values written as objects, as form actions and form data imports give them, and the
// record's cached value read again afterwards.
#include <cstdlib>
#include <vector>

#include "annots/zpacroform.h"
#include "annots/zpacroform_internal.h"
#include "annots/zpannot_internal.h"
#include "document/zpdocapi.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"

namespace {

int32_t optionIndex(ZPAcroForm* r, const ichar* text) {
  for (int32_t i = 0; r->optionValues && text && i < r->optionCount; i++)
    if (r->optionValues[i] && istrcmp(r->optionValues[i], text) == 0) return i;
  return -1;
}

// The value as an object of this document: numbers, booleans and names as they are (names are
// process-wide), strings written again as text strings, arrays of those copied. Nested arrays,
// dictionaries and streams are refused.
int copyValue(ZPDoc* doc, const ZPObj* value, ZPObj* out, int depth = 0) {
  switch (value->kind) {
    case ZPOBJ_NULL:
    case ZPOBJ_BOOL:
    case ZPOBJ_INT:
    case ZPOBJ_REAL:
    case ZPOBJ_NAME:
      *out = *value;
      return 0;
    case ZPOBJ_STRING: {
      ichar* text = zpAnnotTextOf(value);
      ZPString* s = text ? zpFieldTextString(doc, text) : nullptr;
      free(text);
      if (!s) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      zpObjSetString(s, out);
      return 0;
    }
    case ZPOBJ_ARRAY: {
      if (depth > 0) break;
      ZPArray* from = value->payload.array;
      const int32_t n = zpArrayGetCount(from);
      ZPArray* a = zpAnnotNewArray(doc, 0);
      if (!a) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      for (int32_t i = 0; i < n; i++) {
        ZPObj* item = zpArrayGet(from, i);
        if (!item) return dvkErrorCodeOr(DVK_ERR_TYPE_CHECK);
        ZPObj copy;
        if (int rc = copyValue(doc, item, &copy, depth + 1)) return rc;
        if (int rc = zpArrayAppend(a, &copy)) return rc;
      }
      zpObjSetArray(a, out);
      return 0;
    }
    default: break;
  }
  return ZPFIELD_ERR(DVK_ERR_TYPE_CHECK, "Unexpected value type in form values array");
}

// Whether the widget has an appearance for the state: its normal appearance names states and this
// is one of them, or it has a single appearance (or none), which shows whatever AS says.
bool showsState(ZPDict* widget, const ZPName* state) {
  ZPDict* ap = zpDictProbeDict(widget, "AP");
  ZPObj* n = ap ? zpDictProbe(ap, "N") : nullptr;
  if (!n || n->kind != ZPOBJ_DICT) return true;
  return state && zpDictFind(n->payload.dict, state) != nullptr;
}

bool namesStates(ZPDict* widget) {
  ZPDict* ap = zpDictProbeDict(widget, "AP");
  ZPObj* n = ap ? zpDictProbe(ap, "N") : nullptr;
  return n && n->kind == ZPOBJ_DICT;
}

}  // namespace

int zpAcroFormSetValue(ZPDoc* doc, ZPAcroForm* r, const ZPObj* value, int isReset) {
  if (!doc || !r || !r->widget) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpAcroFormSetValue");
  if (isReset) value = zpFieldGetDefaultValueObj(r->widget);
  // The field's V lives where readers inherit it from.
  ZPDict* held = zpFieldFindInheritable(r->widget, "V");
  ZPDict* target = held ? held : zpAcroFormGetTerminalField(r);
  const bool button = r->kind == ZPFIELD_BUTTON;
  const ZPName* vKey = zpNameIntern("V");
  const ZPName* iKey = zpNameIntern("I");
  if (!value || value->kind == ZPOBJ_NULL) {
    zpDictRemove(target, vKey);
    // No value selects no option: an I left behind would go on selecting.
    if (r->kind == ZPFIELD_CHOICE) {
      zpDictRemove(target, iKey);
      if (target != r->widget) zpDictRemove(r->widget, iKey);
    }
    if (button) {
      // A widget whose appearance names states needs AS to pick one: it shows Off.
      if (zpAcroFormIsRadio(r) || namesStates(r->widget)) {
        if (int rc = zpDictPutName(r->widget, "AS", "Off")) return rc;
      } else {
        zpDictRemove(r->widget, zpNameIntern("AS"));
      }
    }
  } else if (value->kind != ZPOBJ_ARRAY || r->kind != ZPFIELD_CHOICE || (r->flags & ZPFIELD_COMBO)) {
    // AS can only be a name: a button takes no other value.
    if (button && value->kind != ZPOBJ_NAME)
      return ZPFIELD_ERR(DVK_ERR_TYPE_CHECK, "Unexpected value type in form values array");
    ZPObj copy;
    if (int rc = copyValue(doc, value, &copy)) return rc;
    if (int rc = zpDictPut(target, vKey, &copy)) return rc;
    if (button) {
      // A radio group's value is one button's state: the others show Off.
      ZPObj shown = copy;
      if (!showsState(r->widget, copy.payload.name)) zpObjSetName("Off", &shown);
      if (int rc = zpDictPut(r->widget, zpNameIntern("AS"), &shown)) return rc;
    }
    if (r->kind == ZPFIELD_CHOICE && copy.kind == ZPOBJ_STRING) {
      // I follows V, else it would go on naming the options selected before.
      ichar* text = zpAnnotTextOf(&copy);
      const int32_t at = optionIndex(r, text);
      free(text);
      zpDictRemove(target, iKey);
      if (target != r->widget) zpDictRemove(r->widget, iKey);
      ZPArray* indexes = at >= 0 ? zpAnnotNewArray(doc, 0) : nullptr;
      ZPObj item;
      if (at >= 0 && (!indexes || zpArrayAppend(indexes, zpObjSetInt(at, &item)) || zpDictPutArray(target, "I", indexes)))
        return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
  } else {
    ZPArray* array = value->payload.array;
    const int32_t n = zpArrayGetCount(array);
    ZPObj* first = n ? zpArrayGet(array, 0) : nullptr;
    if (!first) dvkErrorClear();
    if (first && first->kind == ZPOBJ_INT) {
      ZPObj copy;
      if (int rc = copyValue(doc, value, &copy)) return rc;
      if (int rc = zpDictPut(target, iKey, &copy)) return rc;
      zpDictRemove(target, vKey);
    } else if (first && first->kind == ZPOBJ_STRING) {
      ZPArray* indexes = zpAnnotNewArray(doc, 0);
      if (!indexes) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      for (int32_t i = 0; i < n; i++) {
        ZPObj* item = zpArrayGet(array, i);
        if (!item || item->kind != ZPOBJ_STRING)
          return ZPFIELD_ERR(DVK_ERR_TYPE_CHECK, "Unexpected value type in form values array");
        ichar* text = zpAnnotTextOf(item);
        const int32_t at = optionIndex(r, text);
        free(text);
        if (at < 0) return ZPFIELD_ERR(DVK_ERR_NO_SUCH_OBJECT, "Unable to locate matching value in form values array");
        ZPObj index;
        if (int rc = zpArrayAppend(indexes, zpObjSetInt(at, &index))) return rc;
      }
      ZPObj copy;
      if (int rc = copyValue(doc, value, &copy)) return rc;
      if (int rc = zpDictPut(target, vKey, &copy)) return rc;
      if (int rc = zpDictPutArray(target, "I", indexes)) return rc;
      r->valueArray = copy.payload.array;
    } else {
      return 0;
    }
  }
  r->dirty = 1;
  zpDocSetModified(doc);
  return 0;
}

// The record's dictionaries are all it reads; the page is the caller's context.
int zpAcroFormRefreshValue(ZPPage*, ZPAcroForm* r) {
  if (!r || !r->widget) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "zpAcroFormRefreshValue");
  if (r->kind == ZPFIELD_BUTTON && !(r->flags & ZPFIELD_PUSHBUTTON)) {
    zpAcroFormReadStateNames(r);
  } else if (r->kind == ZPFIELD_TEXT) {
    dvkErrorClear();
    ichar* value = zpFieldGetTextValue(r->widget);
    if (!value && dvkErrorGetCode() == DVK_ERR_NO_MEMORY) return DVK_ERR_NO_MEMORY;
    free(r->value);
    r->value = value;
  } else if (r->kind == ZPFIELD_CHOICE) {
    free(r->selectedIndexes);
    r->selectedIndexes = nullptr;
    r->selectedCount = 0;
    r->selected = zpFieldGetSelectedIndex(r->widget, r);
    if (r->selected < 0) r->selected = zpFieldGetISelectedIndex(r->widget, r);
  }
  return 0;
}
