// Typed dictionary attributes: a private dictionary names its type under "DravikTypeName", and the
// Attributes section of the product configuration (an XML tree) lists for each type its keys, the
// kind of value of each, a display name, a default and, for enumerated keys, the allowed values.
// Read into an attribute array, edited as text, written back into the dictionary.
//
// The XML form: the caller passes the element that holds the type elements and their tag name;
// each type element has "name"; each child is a key element whose tag is the kind ("Boolean",
// "Name", "String", "Integer", "Float" or "Enum") with "key" and "name" attributes and the default
// as its text; an "Enum" has "type" (one of the other kinds) and "Value" children, each with "name",
// optionally "selected", and the value as text.
#pragma once
#include <cstdint>
#include "pdf/zpfobject.h"

struct EZXml;
struct ZPDict;
struct ZPDoc;

struct ZPDictAttribEnum {
  uint8_t kind;       // ZPOBJ_NAME .. ZPOBJ_REAL
  ZPObj value;        // interned name, string record of the document, integer (booleans too) or real
  char* displayName;  // owned
  int32_t selected;
};

struct ZPDictAttrib {
  char* key;          // owned
  char* value;        // owned: the value as the user edits it
  uint8_t kind;       // ZPOBJ_NAME 2, STRING 3, BOOL 4, INT 5, REAL 6 (or the kind stored); 0: empty entry
  char* displayName;  // owned
  int32_t enumCount;
  ZPDictAttribEnum* enums;  // owned
};

// One entry per key element of the dictionary's type (typeName, else the dictionary's
// "DravikTypeName", else the first type element). NULL without a new error when typeName names no
// type; NULL with the error otherwise. defaultText fills values the description leaves open.
ZPDictAttrib* zpDictGetAttribsArray(ZPDoc* doc, ZPDict* dict, int32_t* outCount, EZXml* xml, const char* typeTag,
                                    const char* typeName, const char* defaultText);
// Fills entry index from one key element. 0 or the error code.
int addKeyValueToDictAttribs(ZPDictAttrib* array, ZPDoc* doc, ZPDict* dict, EZXml* keyElement, int32_t index,
                             const char* defaultText);
// Writes the array into dict (nothing without keyInParent); enters dict under keyInParent in parent
// when parent has none there; records typeName when given. 0 or the first error code.
int zpDictSetAttribsArray(ZPDoc* doc, ZPDict* dict, ZPDictAttrib* array, int32_t count, const char* keyInParent,
                          ZPDict* parent, const char* typeName);
// A new dictionary of the document with the defaults of the first type element; NULL on failure.
ZPDict* zpDravikDictCreateFromXML(ZPDoc* doc, const char* typeTag, EZXml* xml, const char* defaultText);
// The type names (texts of the XML tree; the array is the caller's, free()), with the position of
// the dictionary's own type in outIndex (0 when none). A single type element gives its tag name.
const char** zpDictAttribsGetValidTypes(const char* typeTag, EZXml* xml, ZPDict* dict, int32_t* outCount,
                                        int32_t* outIndex);

const char* zpDictAttribsGetKey(ZPDictAttrib* array, int32_t index);
const char* zpDictAttribsGetName(ZPDictAttrib* array, int32_t index);
uint8_t zpDictAttribsGetType(ZPDictAttrib* array, int32_t index);
int32_t zpDictAttribsGetEnumCount(ZPDictAttrib* array, int32_t index);
const char* zpDictAttribsGetEnumName(ZPDictAttrib* array, int32_t index, int32_t enumerator);
// The enumerator's value as text: "%d" for booleans and integers, a real's digits, a string's bytes
// (up to 511), a name's text. Into a buffer of 512 bytes; returns it.
char* zpDictAttribsEnumValueText(const ZPDictAttribEnum* enumerator, char* buffer);
// Without enumerators the value text; with them the display name of the first enumerator whose
// value equals it, else the value text. "" for a missing entry.
const char* zpDictAttribsGetDisplayValue(ZPDictAttrib* array, int32_t index);

// Whether text suits the entry as a typed value: empty always; an integer an optional sign and
// digits within 32 bits; a real a finite number; a boolean "True" or "False"; other kinds any text.
int zpDictAttribsValueFits(ZPDictAttrib* array, int32_t index, const char* text);
int zpDictAttribsSetValue(ZPDictAttrib* array, const char* value, int32_t index);
// The value becomes that of the enumerator with the display name. 0, or DVK_ERR_OUT_OF_RANGE when
// no enumerator has it.
int zpDictAttribsSelectEnum(ZPDictAttrib* array, const char* displayName, int32_t index);
int zpDictAttribsSetKey(ZPDictAttrib* array, const char* key, int32_t index);
int zpDictAttribsSetName(ZPDictAttrib* array, const char* name, int32_t index);
int zpDictAttribsSetEnumName(ZPDictAttrib* array, const char* name, int32_t index, int32_t enumerator);
// A copy of text (tag "zpDictAttribsAddString"); NULL (error 4) when memory runs out.
char* zpDictAttribsAddString(const char* text);
void zpDictAttribsFree(ZPDictAttrib* array, int32_t count);

// The product configuration installed in the program's data folder; the root of its tree
// (ezxml_free_tree) or NULL with the error. Its "Attributes" element holds the kinds of attributes.
constexpr const char* ZP_PRODUCT_DEFINITIONS_FILE = "product.xml";
EZXml* zpLoadProductDefinitions();
EZXml* zpProductAttributes(EZXml* root);
