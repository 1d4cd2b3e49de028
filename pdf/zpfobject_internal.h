// Helpers shared by the value modules (objects, dictionaries, arrays, copying). Not for other
// subsystems: use the public headers.
#pragma once
#include <cstddef>
#include "pdf/zpfobject.h"

// The name whose text a dictionary key points to (keys are the texts of interned names).
inline ZPName* zpValueNameFromKey(const char* key) {
  return key ? reinterpret_cast<ZPName*>(const_cast<char*>(key) - offsetof(ZPName, text)) : nullptr;
}

// Interned names the value layer uses all the time; interned once per process.
ZPName* zpValueNameDVUID();
ZPName* zpValueNameDVUIDProtect();
ZPName* zpValueNameType();

// Copies a value that lives outside the document's main pool into it, so that a dictionary or
// array of the main pool never points into a page's pool: direct dictionaries, arrays and strings
// become new records in the main pool, everything else (references included) stays as it is.
int zpValueCopyToDoc(ZPDoc* doc, const ZPObj* source, ZPObj* out);

// Deepest nesting of direct dictionaries and arrays that copying, merging and printing follow.
enum { ZP_VALUE_MAX_DEPTH = 256 };

// Records an error whose English message goes through the message table.
void zpValueErrorT(int code, const char* english);
