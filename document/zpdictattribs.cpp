// Typed dictionary attributes read from and written to a dictionary by the product's description.
#include "document/zpdictattribs.h"

#include <cerrno>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "document/zpdocapi.h"
#include "pdf/zpfdict.h"
#include "platform/folders.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/xml.h"

namespace {

// Records the error; its code.
int fail(int code, const char* what) {
  // The text goes in as an argument of "%s", so a percent sign in it is not taken as a format.
  DVKERR(code, "%s", what);
  return code;
}

// Written by zpDictSetAttribsArray and read back by zpDictGetAttribsArray and
// zpDictAttribsGetValidTypes, which heed the entry only when its value is a name object.
constexpr const char* kTypeKey = "DravikTypeName";
// In bytes, without the terminator: the text buffers of this code are kTextMax + 1 = 512 bytes.
constexpr size_t kTextMax = 511;

// The match is exact, case included. "Enum" gives 0 like an unknown tag, so callers test for it
// themselves and then pass its "type" attribute through here.
uint8_t kindOfTag(const char* tag) {
  if (!tag) return 0;
  if (!strcmp(tag, "Boolean")) return ZPOBJ_BOOL;
  if (!strcmp(tag, "Name")) return ZPOBJ_NAME;
  if (!strcmp(tag, "String")) return ZPOBJ_STRING;
  if (!strcmp(tag, "Integer")) return ZPOBJ_INT;
  if (!strcmp(tag, "Float")) return ZPOBJ_REAL;
  return 0;
}

// The integer of a value text: leading blanks, a sign and digits; 0 for none, clamped to 32 bits.
int64_t integerOf(const char* text);

// A boolean default as the user sees it: "True" or a non-zero number is true. The description may
// give either form, and the value shown must be the value a new dictionary gets.
bool booleanOf(const char* text) { return text && (!strcmp(text, "True") || integerOf(text) != 0); }

// Parsing stops at the first character that is no digit: "12 pt" gives 12 and "abc" gives 0.
// "3000000000" is clamped to 2147483647, so the callers' casts to int32_t lose nothing.
int64_t integerOf(const char* text) {
  if (!text) return 0;
  while (*text == ' ' || *text == '\t') text++;
  // std::from_chars takes a minus sign but refuses a plus.
  if (*text == '+') text++;
  int64_t value = 0;
  std::from_chars(text, text + strlen(text), value);
  return std::clamp<int64_t>(value, INT32_MIN, INT32_MAX);
}

// A real of a value text, locale-free; 0 for none or a value no real holds.
float realOf(const char* text) {
  if (!text) return 0;
  while (*text == ' ' || *text == '\t') text++;
  if (*text == '+') text++;
  double value = 0;
  std::from_chars(text, text + strlen(text), value);
  // std::from_chars also accepts "inf" and "nan", and a double beyond the float range must not
  // reach the cast below. The limit lies just under the largest float, about 3.4028e38.
  if (!std::isfinite(value) || std::fabs(value) > 3.4e38) return 0;
  return static_cast<float>(value);
}

// "%f" of a real without the process locale's decimal comma.
std::string realText(double value) {
  // Wide enough for the largest float: 3.4e38 takes 39 digits, a point, six decimals and perhaps a
  // sign, 47 characters. std::to_chars writes no terminator, hence the string built from the two
  // pointers. 1.5 becomes "1.500000".
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0.000000");
}

// A text string of the document from UTF-8: plain bytes for ASCII, else UTF-16BE with its mark.
ZPString* textString(ZPDoc* doc, const char* utf8) { return zpStringCreateFromUTF8(zpDocFile(doc)->pool, utf8); }

// A string's text for editing: its UTF-8 form when its bytes are at most 511, else "".
std::string stringText(const ZPObj* value) {
  const ZPString* s = value->payload.str;
  // The limit counts stored bytes, not characters: 300 characters in UTF-16BE with the mark are
  // 602 bytes and give "".
  if (!s || s->length > kTextMax) return std::string();
  char* utf8 = zpObjGetUTF8(value);
  std::string out = utf8 ? utf8 : "";
  free(utf8);
  return out;
}

// Puts an own copy of text into an owned slot; NULL text empties the slot and succeeds. The slot
// must hold NULL or a block for free(), so new entries have to be zeroed before their first use
// here.
int replaceText(char** slot, const char* text) {
  char* copy = nullptr;
  if (text && !(copy = zpDictAttribsAddString(text))) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The old text goes only once the copy exists: a failed allocation leaves the slot as it was,
  // and text may point into the old value.
  free(*slot);
  *slot = copy;
  return 0;
}

// The elements of a type element in the reading order: name group by name group, in order of
// first appearance, all elements of each name.
template <typename Fn>
void forKeyElements(EZXml* type, Fn fn) {
  // child leads to the first element, sibling to the next tag name and next to the following
  // element of the same tag. Children Integer a, Name b, Integer c are visited as a, c, b. A NULL
  // type visits nothing.
  for (EZXml* group = type ? type->child : nullptr; group; group = group->sibling)
    for (EZXml* e = group; e; e = e->next) fn(e);
}

// The first element of that tag with the name wins; elements without a "name" attribute are passed
// over.
EZXml* findType(EZXml* xml, const char* tag, const char* name) {
  for (EZXml* e = ezxml_child_named(xml, tag); e; e = e->next) {
    const char* own = ezxml_attribute(e, "name");
    if (own && !strcmp(own, name)) return e;
  }
  return nullptr;
}

// The enumerator's value from its text, converted to kind.
int enumValue(ZPDoc* doc, uint8_t kind, const char* text, ZPObj* out) {
  *out = ZPObj{};
  switch (kind) {
    case ZPOBJ_NAME:
      if (!zpObjSetName(text, out)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      return 0;
    case ZPOBJ_STRING: {
      ZPString* s = textString(doc, text);
      if (!s) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      zpObjSetString(s, out);
      return 0;
    }
    // A boolean choice is kept as an integer, so its own kind no longer tells that it is one. Code
    // that needs to know must look at the kind of the entry, as zpDictAttribsGetDisplayValue and
    // zpDictAttribsSelectEnum do.
    case ZPOBJ_BOOL:
    case ZPOBJ_INT:
      out->kind = ZPOBJ_INT;
      out->payload.i = integerOf(text);
      return 0;
    // Reals end here: the caller has already refused kind 0.
    default:
      out->kind = ZPOBJ_REAL;
      out->payload.f = realOf(text);
      return 0;
  }
}

// Fills the entry from a value stored in the dictionary.
int fromValue(ZPDictAttrib* entry, const char* key, const char* displayName, const ZPObj* value) {
  std::string text;
  switch (value->kind) {
    case ZPOBJ_NAME: text = zpNameGetStr(value->payload.name); break;
    case ZPOBJ_STRING: text = stringText(value); break;
    case ZPOBJ_BOOL: text = value->payload.i == 1 ? "True" : "False"; break;
    case ZPOBJ_INT: text = std::to_string(value->payload.i); break;
    case ZPOBJ_REAL: text = realText(value->payload.f); break;
    default: {
      char buffer[1024];
      text = zpObjSprint(value, buffer);
    }
  }
  // The entry takes the kind found in the dictionary, not the one described. A "Float" key that
  // holds the integer 3 becomes an integer entry with the text "3", and zpDictSetAttribsArray
  // writes it back as an integer.
  entry->kind = value->kind;
  if (int rc = replaceText(&entry->key, key)) return rc;
  if (int rc = replaceText(&entry->displayName, displayName)) return rc;
  return replaceText(&entry->value, text.c_str());
}

}  // namespace

char* zpDictAttribsAddString(const char* text) {
  // replaceText tests for NULL text before it calls, so a NULL result there can only mean that
  // memory ran out.
  if (!text) return nullptr;
  size_t n = strlen(text) + 1;
  auto* copy = static_cast<char*>(dvkMalloc(n, "zpDictAttribsAddString"));
  if (copy) memcpy(copy, text, n);
  return copy;
}

// Works in this order: the kind from the tag, the choices of an "Enum", then the value, from dict
// if it has a suitable one, else from the description. The entry must be zeroed beforehand, and
// index must lie within the array, whose length is not known here. After an error the entry may be
// partly filled; zpDictAttribsFree copes with that.
int addKeyValueToDictAttribs(ZPDictAttrib* array, ZPDoc* doc, ZPDict* dict, EZXml* element, int32_t index,
                             const char* defaultText) {
  if (!array || !doc || !element || index < 0) return fail(DVK_ERR_MISSING_ARGS, "addKeyValueToDictAttribs");
  ZPDictAttrib* entry = &array[index];
  const char* key = ezxml_attribute(element, "key");
  const char* displayName = ezxml_attribute(element, "name");
  // An empty key is refused, while the display name may be empty but has to be there.
  if (!key || !*key || !displayName) return fail(DVK_ERR_PARSING, "addKeyValueToDictAttribs");
  uint8_t kind = kindOfTag(element->name);
  EZXml* values = nullptr;
  if (!kind && element->name && !strcmp(element->name, "Enum")) {
    const char* type = ezxml_attribute(element, "type");
    if (!type) return fail(DVK_ERR_PARSING, "addKeyValueToDictAttribs");
    if (!(kind = kindOfTag(type))) return fail(DVK_ERR_TYPE_CHECK, "addKeyValueToDictAttribs");
    values = ezxml_child_named(element, "Value");
    if (!values) return fail(DVK_ERR_PARSING, "addKeyValueToDictAttribs");
    int32_t n = 0;
    for (EZXml* v = values; v; v = v->next) n++;
    entry->enums = static_cast<ZPDictAttribEnum*>(dvkMalloc(sizeof(ZPDictAttribEnum) * n, "Enumerator"));
    if (!entry->enums) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    memset(entry->enums, 0, sizeof(ZPDictAttribEnum) * n);
    // Set before the choices are filled, over zeroed memory: if one of them fails below,
    // zpDictAttribsFree still releases the names copied so far and meets NULL for the rest.
    entry->enumCount = n;
    int32_t i = 0;
    for (EZXml* v = values; v; v = v->next, i++) {
      ZPDictAttribEnum& e = entry->enums[i];
      const char* name = ezxml_attribute(v, "name");
      if (!name) return fail(DVK_ERR_PARSING, "addKeyValueToDictAttribs");
      e.kind = kind;
      if (int rc = enumValue(doc, kind, v->text, &e.value)) return rc;
      if (int rc = replaceText(&e.displayName, name)) return rc;
      // The presence of the attribute decides, not its text: selected="0" marks the choice too.
      e.selected = ezxml_attribute(v, "selected") ? 1 : 0;
    }
  } else if (!kind) {
    // The entry stays zeroed and 0 is returned, so one unknown tag does not stop the whole array.
    // zpDictSetAttribsArray later skips the entry because it has no key.
    DVKLOG("Unknown key type in xml file");
    return 0;
  }
  // A stored value of the entry's kind (an integer for a real too) is what the user edits.
  ZPObj* stored = dict ? zpDictProbe(dict, key) : nullptr;
  // A value of another kind, such as a string under an "Integer" key, is passed over and the
  // default is shown. An enumerated entry may return here as well and keeps the choices read
  // above.
  if (stored && (stored->kind == kind || (kind == ZPOBJ_REAL && stored->kind == ZPOBJ_INT)))
    return fromValue(entry, key, displayName, stored);
  entry->kind = kind;
  if (int rc = replaceText(&entry->key, key)) return rc;
  if (int rc = replaceText(&entry->displayName, displayName)) return rc;
  if (!entry->enumCount) {
    // The element's own text comes first and defaultText fills in when it is empty. A name entry
    // takes defaultText even when the element has text. If that is NULL, the value stays NULL.
    const char* text = element->text && *element->text && kind != ZPOBJ_NAME ? element->text : defaultText;
    if (kind == ZPOBJ_BOOL && text) text = booleanOf(text) ? "True" : "False";
    return replaceText(&entry->value, text);
  }
  // The loop runs to the end, so of several marked choices the last one counts. With none marked
  // the value stays NULL.
  const char* selected = nullptr;
  for (EZXml* v = values; v; v = v->next)
    if (ezxml_attribute(v, "selected")) selected = v->text;
  if (kind == ZPOBJ_BOOL && selected) selected = booleanOf(selected) ? "True" : "False";
  return replaceText(&entry->value, selected);
}

ZPDictAttrib* zpDictGetAttribsArray(ZPDoc* doc, ZPDict* dict, int32_t* outCount, EZXml* xml, const char* typeTag,
                                    const char* typeName, const char* defaultText) {
  if (outCount) *outCount = 0;
  if (!doc || !dict || !xml || !typeTag) {
    DVKERR(DVK_ERR_MISSING_ARGS, "zpDictGetAttribsArray");
    return nullptr;
  }
  // Declared outside the block because typeName may point into it until the type has been found.
  std::string stored;
  if (!typeName) {
    ZPObj* own = zpDictProbe(dict, kTypeKey);
    if (own && own->kind == ZPOBJ_NAME) stored = zpNameGetStr(own->payload.name);
    if (!stored.empty()) typeName = stored.c_str();
  }
  EZXml* type = nullptr;
  if (typeName) {
    // A type the description does not have: nothing to show, and nothing failed.
    if (!(type = findType(xml, typeTag, typeName))) return nullptr;
  } else if (!(type = ezxml_child_named(xml, typeTag))) {
    DVKERR(DVK_ERR_PARSING, "zpDictGetAttribsArray");
    return nullptr;
  }
  int32_t count = 0;
  // Counting and filling use the same walk, so j cannot run past the allocated entries.
  forKeyElements(type, [&](EZXml*) { count++; });
  // Room for at least one entry: a type without keys gives a valid array with count 0, as NULL
  // stands for an unknown type or a failure.
  auto* array = static_cast<ZPDictAttrib*>(dvkMalloc(sizeof(ZPDictAttrib) * (count ? count : 1), "zpDictGetAttribsArray"));
  if (!array) return nullptr;
  // addKeyValueToDictAttribs and zpDictAttribsFree both rely on zeroed entries.
  memset(array, 0, sizeof(ZPDictAttrib) * (count ? count : 1));
  int32_t j = 0;
  int rc = 0;
  forKeyElements(type, [&](EZXml* e) {
    // After the first error the remaining elements are walked but not read, and rc keeps that
    // error.
    if (!rc) rc = addKeyValueToDictAttribs(array, doc, dict, e, j++, defaultText);
  });
  if (rc) {
    zpDictAttribsFree(array, count);
    return nullptr;
  }
  if (outCount) *outCount = count;
  return array;
}

int zpDictSetAttribsArray(ZPDoc* doc, ZPDict* dict, ZPDictAttrib* array, int32_t count, const char* keyInParent,
                          ZPDict* parent, const char* typeName) {
  // Tested before the other arguments: without a key the call succeeds and writes nothing,
  // whatever else is missing.
  if (!keyInParent) return 0;
  if (!doc || !dict || (!array && count > 0)) return fail(DVK_ERR_MISSING_ARGS, "zpDictSetAttribsArray");
  // dict is entered before it is filled, so it stays in parent if a later write fails. When parent
  // already has a dictionary under the key, that one is left in place and the values still go into
  // dict.
  if (parent && !zpDictProbeDict(parent, keyInParent))
    if (int rc = zpDictPutDict(parent, keyInParent, dict)) return rc;
  if (typeName)
    if (int rc = zpDictPutName(dict, kTypeKey, typeName)) return rc;
  for (int32_t i = 0; i < count; i++) {
    const ZPDictAttrib& a = array[i];
    // Relies on the kinds from ZPOBJ_NAME to ZPOBJ_REAL being consecutive, 2 to 6. Empty entries
    // and stored kinds outside that range are not written back, so what dict holds for them is
    // untouched.
    if (!a.key || a.kind < ZPOBJ_NAME || a.kind > ZPOBJ_REAL) continue;
    const char* text = a.value ? a.value : "";
    int rc = 0;
    switch (a.kind) {
      case ZPOBJ_NAME:
        // An empty name cannot be written as one: the entry goes.
        if (!*text) zpDictRemove(dict, zpNameIntern(a.key));
        else rc = zpDictPutName(dict, a.key, text);
        break;
      case ZPOBJ_STRING: {
        ZPString* s = textString(doc, text);
        rc = s ? zpDictPutString(dict, a.key, s) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        break;
      }
      // Exactly "True" stores true and other text stores false, "1" included. That is why the code
      // that fills or selects values turns booleans into "True" or "False" first.
      case ZPOBJ_BOOL: rc = zpDictPutBool(dict, a.key, strcmp(text, "True") == 0); break;
      case ZPOBJ_INT: rc = zpDictPutInt(dict, a.key, static_cast<int32_t>(integerOf(text))); break;
      default: rc = zpDictPutReal(dict, a.key, realOf(text)); break;
    }
    // Entries written before the failing one remain in dict.
    if (rc) return rc;
  }
  return 0;
}

ZPDict* zpDravikDictCreateFromXML(ZPDoc* doc, const char* typeTag, EZXml* xml, const char* defaultText) {
  if (!doc || !typeTag || !xml) {
    DVKERR(DVK_ERR_MISSING_ARGS, "zpDravikDictCreateFromXML");
    return nullptr;
  }
  EZXml* type = ezxml_child_named(xml, typeTag);
  if (!type) {
    DVKERR(DVK_ERR_PARSING, "zpDravikDictCreateFromXML");
    return nullptr;
  }
  ZPDict* dict = zpDictCreate(doc);
  if (!dict) return nullptr;
  // The first element of each tag name only.
  for (EZXml* e = type->child; e; e = e->sibling) {
    const char* key = ezxml_attribute(e, "key");
    if (!key || !*key) {
      DVKERR(DVK_ERR_PARSING, "zpDravikDictCreateFromXML");
      return nullptr;
    }
    const char* text = e->text ? e->text : "";
    uint8_t kind = kindOfTag(e->name);
    if (e->name && !strcmp(e->name, "Enum")) {
      const char* typeText = ezxml_attribute(e, "type");
      const char* selected = nullptr;
      // Stops at the first marked choice; a marked one without text counts as "".
      for (EZXml* v = ezxml_child_named(e, "Value"); v && !selected; v = v->next)
        if (ezxml_attribute(v, "selected")) selected = v->text ? v->text : "";
      // Unlike the attribute array, which can show an empty value, a new dictionary needs a marked
      // choice for an enumerated key.
      if (!typeText || !selected) {
        DVKERR(DVK_ERR_PARSING, "zpDravikDictCreateFromXML");
        return nullptr;
      }
      text = selected;
      kind = kindOfTag(typeText);
    }
    int rc = 0;
    switch (kind) {
      case ZPOBJ_BOOL: rc = zpDictPutBool(dict, key, booleanOf(text)); break;
      case ZPOBJ_NAME: {
        // The element's text comes before defaultText. When both are empty the key is left out,
        // since there is no empty name to write.
        const char* name = *text ? text : defaultText;
        if (name && *name) rc = zpDictPutName(dict, key, name);
        break;
      }
      case ZPOBJ_STRING: {
        ZPString* s = textString(doc, text);
        rc = s ? zpDictPutString(dict, key, s) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        break;
      }
      case ZPOBJ_INT: rc = zpDictPutInt(dict, key, static_cast<int32_t>(integerOf(text))); break;
      case ZPOBJ_REAL: rc = zpDictPutReal(dict, key, realOf(text)); break;
      // A tag kindOfTag does not know, or an "Enum" with such a type, hands over a zeroed object
      // of kind 0.
      default: {
        ZPObj none{};
        rc = zpDictPutKey(dict, key, &none);
      }
    }
    if (rc) return nullptr;
  }
  return dict;
}

const char** zpDictAttribsGetValidTypes(const char* typeTag, EZXml* xml, ZPDict* dict, int32_t* outCount,
                                        int32_t* outIndex) {
  if (outCount) *outCount = 0;
  if (outIndex) *outIndex = 0;
  int32_t count = 0;
  EZXml* first = xml && typeTag ? ezxml_child_named(xml, typeTag) : nullptr;
  for (EZXml* e = first; e; e = e->next) count++;
  // A NULL xml or typeTag also ends here, as it leaves the count at 0.
  if (!count) {
    DVKERR(DVK_ERR_INVALID_DATA, "%s", zpGStrTr("Your product.xml file has an invalid/missing Attributes dictionary section"));
    return nullptr;
  }
  auto** list = static_cast<const char**>(dvkMalloc(sizeof(char*) * count, "zpDictAttribsGetValidTypes"));
  if (!list) return nullptr;
  // A single type element needs no "name" attribute; from two on, each must have one that is not
  // empty, or the call fails.
  if (count == 1) {
    list[0] = first->name;
  } else {
    int32_t i = 0;
    for (EZXml* e = first; e; e = e->next) {
      const char* name = ezxml_attribute(e, "name");
      if (!name || !*name) {
        free(list);
        DVKERR(DVK_ERR_PARSING, "%s", zpGStrTr("'name' attribute missing from XML tag"));
        return nullptr;
      }
      list[i++] = name;
    }
  }
  ZPObj* own = dict ? zpDictProbe(dict, kTypeKey) : nullptr;
  // Without a match outIndex keeps the 0 set at the start, which is also the position of the first
  // type. A caller who must tell the two apart has to compare the names.
  if (own && own->kind == ZPOBJ_NAME && outIndex)
    for (int32_t i = 0; i < count; i++)
      if (!strcmp(list[i], zpNameGetStr(own->payload.name))) *outIndex = i;
  if (outCount) *outCount = count;
  return list;
}

// This and the following accessors test the array but not the index: the array does not carry its
// length, so the caller keeps index within the count from zpDictGetAttribsArray. The texts
// returned belong to the entry and last until it is changed or freed.
const char* zpDictAttribsGetKey(ZPDictAttrib* array, int32_t index) { return array ? array[index].key : nullptr; }
const char* zpDictAttribsGetName(ZPDictAttrib* array, int32_t index) {
  return array ? array[index].displayName : nullptr;
}
uint8_t zpDictAttribsGetType(ZPDictAttrib* array, int32_t index) { return array ? array[index].kind : 0; }
int32_t zpDictAttribsGetEnumCount(ZPDictAttrib* array, int32_t index) { return array ? array[index].enumCount : 0; }

const char* zpDictAttribsGetEnumName(ZPDictAttrib* array, int32_t index, int32_t enumerator) {
  if (!array || enumerator < 0 || enumerator >= array[index].enumCount) return nullptr;
  return array[index].enums[enumerator].displayName;
}

char* zpDictAttribsEnumValueText(const ZPDictAttribEnum* e, char* buffer) {
  // Done first, so a NULL enumerator or a kind without a case below gives "".
  buffer[0] = 0;
  if (!e) return buffer;
  std::string text;
  switch (e->value.kind) {
    case ZPOBJ_NAME: text = zpNameGetStr(e->value.payload.name); break;
    case ZPOBJ_STRING: text = stringText(&e->value); break;
    case ZPOBJ_INT: text = std::to_string(e->value.payload.i); break;
    case ZPOBJ_REAL: text = realText(e->value.payload.f); break;
    default: break;
  }
  // The bound matters for strings: UTF-8 can be longer than the stored bytes. 250 characters of
  // two bytes each pass the limit of stringText, yet may take 750 bytes here.
  snprintf(buffer, kTextMax + 1, "%s", text.c_str());
  return buffer;
}

// Choices are compared by the kind of their value rather than as plain text, because one number
// can be written in several ways.
const char* zpDictAttribsGetDisplayValue(ZPDictAttrib* array, int32_t index) {
  if (!array) return "";
  ZPDictAttrib& a = array[index];
  const char* value = a.value ? a.value : "";
  for (int32_t i = 0; i < a.enumCount; i++) {
    const ZPDictAttribEnum& e = a.enums[i];
    char buffer[kTextMax + 1];
    bool same = false;
    switch (e.value.kind) {
      case ZPOBJ_NAME: same = !strcmp(zpNameGetStr(e.value.payload.name), value); break;
      case ZPOBJ_STRING: {
        std::string text = stringText(&e.value);
        same = strncmp(value, text.c_str(), text.size()) == 0;
        break;
      }
      case ZPOBJ_INT:
        // A boolean's value text is "True" or "False"; its choices hold 1 and 0.
        same = a.kind == ZPOBJ_BOOL ? booleanOf(value) == (e.value.payload.i != 0) : integerOf(value) == e.value.payload.i;
        break;
      // Both sides went through realOf, so the value "0.5" finds a choice written as "0.500000".
      case ZPOBJ_REAL: same = realOf(value) == e.value.payload.f; break;
      default: same = !strcmp(zpDictAttribsEnumValueText(&e, buffer), value);
    }
    // A match without a display name does not end the search.
    if (same && e.displayName) return e.displayName;
  }
  return value;
}

int zpDictAttribsSetValue(ZPDictAttrib* array, const char* value, int32_t index) {
  // Any text is taken here, fitting or not; a caller with typed input asks zpDictAttribsValueFits
  // first.
  if (!array) return fail(DVK_ERR_MISSING_ARGS, "zpDictAttribsSetValue");
  // NULL is stored as "", not as a missing value.
  return replaceText(&array[index].value, value ? value : "");
}

int zpDictAttribsSelectEnum(ZPDictAttrib* array, const char* displayName, int32_t index) {
  if (!array || !displayName) return fail(DVK_ERR_MISSING_ARGS, "zpDictAttribsSelectEnum");
  ZPDictAttrib& a = array[index];
  // The first choice with the display name wins. An entry without choices falls through to
  // DVK_ERR_OUT_OF_RANGE, and its value is unchanged.
  for (int32_t i = 0; i < a.enumCount; i++) {
    if (!a.enums[i].displayName || strcmp(a.enums[i].displayName, displayName) != 0) continue;
    char buffer[kTextMax + 1];
    // zpDictAttribsEnumValueText would give "1" for a true choice, which zpDictSetAttribsArray
    // would store as false; hence the words.
    if (a.kind == ZPOBJ_BOOL) return replaceText(&a.value, a.enums[i].value.payload.i ? "True" : "False");
    return replaceText(&a.value, zpDictAttribsEnumValueText(&a.enums[i], buffer));
  }
  return fail(DVK_ERR_OUT_OF_RANGE, "zpDictAttribsSelectEnum");
}

int zpDictAttribsSetKey(ZPDictAttrib* array, const char* key, int32_t index) {
  if (!array) return fail(DVK_ERR_MISSING_ARGS, "zpDictAttribsSetKey");
  // A NULL key clears it, and zpDictSetAttribsArray then skips the entry.
  return replaceText(&array[index].key, key);
}

int zpDictAttribsSetName(ZPDictAttrib* array, const char* name, int32_t index) {
  if (!array) return fail(DVK_ERR_MISSING_ARGS, "zpDictAttribsSetName");
  return replaceText(&array[index].displayName, name);
}

int zpDictAttribsSetEnumName(ZPDictAttrib* array, const char* name, int32_t index, int32_t enumerator) {
  if (!array || enumerator < 0 || enumerator >= array[index].enumCount)
    return fail(DVK_ERR_MISSING_ARGS, "zpDictAttribsSetEnumName");
  // Changes the label alone: the value behind it stays, and zpDictAttribsSelectEnum finds the
  // choice by the new name from then on.
  return replaceText(&array[index].enums[enumerator].displayName, name);
}

namespace {

// An optional sign and at least one digit, nothing else, within 32 bits.
bool isInteger32(const char* text) {
  const char* p = text;
  // The sign is stepped over, so what is parsed below is the magnitude.
  if (*p == '+' || *p == '-') p++;
  // A sign with nothing after it is no number.
  if (!*p) return false;
  for (const char* d = p; *d; d++)
    if (*d < '0' || *d > '9') return false;
  int64_t value = 0;
  auto result = std::from_chars(p, p + strlen(p), value);
  // The negative side reaches one further: "-2147483648" fits, while "2147483648" does not. More
  // digits than 64 bits can hold are caught by the error code.
  return result.ec == std::errc() && value <= INT32_MAX + int64_t(*text == '-');
}

}  // namespace

int zpDictAttribsValueFits(ZPDictAttrib* array, int32_t index, const char* text) {
  // A missing array counts as fitting too.
  if (!array || !text || !*text) return 1;
  switch (array[index].kind) {
    case ZPOBJ_INT: return isInteger32(text) ? 1 : 0;
    case ZPOBJ_REAL: {
      // Stricter than realOf, which skips blanks and ignores what follows the number: here the
      // whole text must be the number. "1.5" fits, but " 1.5" and "1.5x" do not.
      const char* p = *text == '+' ? text + 1 : text;
      double value = 0;
      auto result = std::from_chars(p, p + strlen(p), value);
      // "1e39" parses as a finite double but is refused by the same limit that realOf applies, so
      // a text accepted here is not turned into 0 for its size on writing.
      return result.ec == std::errc() && !*result.ptr && std::isfinite(value) && std::fabs(value) <= 3.4e38 ? 1 : 0;
    }
    case ZPOBJ_BOOL: return !strcmp(text, "True") || !strcmp(text, "False") ? 1 : 0;
    default: return 1;
  }
}

EZXml* zpLoadProductDefinitions() {
  char folder[512];
  if (int rc = platDataFolder(folder, sizeof folder)) {
    DVKERR(rc, "zpLoadProductDefinitions");
    return nullptr;
  }
  std::string path = std::string(folder) + "/" + ZP_PRODUCT_DEFINITIONS_FILE;
  EZXml* root = ezxml_parse_path(path.c_str());
  // ezxml hands back a tree even after a syntax error and keeps the message in it, so a root alone
  // does not mean success. The message has to be recorded before the tree is freed.
  if (root && *ezxml_error_text(root)) {
    DVKERR(DVK_ERR_PARSING, "%s: %s", path.c_str(), ezxml_error_text(root));
    ezxml_free_tree(root);
    return nullptr;
  }
  return root;
}

// The result is part of the tree of root: keep root for ezxml_free_tree and do not use the element
// after that.
EZXml* zpProductAttributes(EZXml* root) { return root ? ezxml_child_named(root, "Attributes") : nullptr; }

// count must be the one zpDictGetAttribsArray gave with the array. Entries left zeroed by an
// unknown tag or an early failure are fine, as free() accepts NULL.
void zpDictAttribsFree(ZPDictAttrib* array, int32_t count) {
  if (!array) return;
  for (int32_t i = 0; i < count; i++) {
    ZPDictAttrib& a = array[i];
    free(a.key);
    free(a.value);
    free(a.displayName);
    // Of a choice only the display name is freed; its value is a number, an interned name or a
    // string of the document, which the entry does not own.
    for (int32_t e = 0; e < a.enumCount; e++) free(a.enums[e].displayName);
    free(a.enums);
  }
  free(array);
}
