// What the two halves of the annotation dictionary module (zpannot.cpp, zpannot_link.cpp) share.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/dvktypes.h"

struct ZPArray;
struct ZPDict;
struct ZPDoc;
struct ZPObj;
struct ZPString;

// Records the code with the translated English message; the code.
int zpAnnotError(int code, const char* english);
// n null items in the document's pool; NULL for a NULL document or when memory runs out.
ZPArray* zpAnnotNewArray(ZPDoc* doc, int32_t n);
// A byte string in the document's pool.
ZPString* zpAnnotNewBytes(ZPDoc* doc, const char* bytes, size_t n);
bool zpAnnotNameIs(const ZPObj* value, const char* text);
// A text string value (PDFDocEncoding or UTF-16BE) as new 16-bit text or UTF-8 (caller frees);
// NULL for anything but a string.
ichar* zpAnnotTextOf(const ZPObj* value);
char* zpAnnotUTF8Of(const ZPObj* value);
// The array stored directly under key (not through a reference, which other objects may share).
ZPArray* zpAnnotDirectArray(ZPDict* dict, const char* key);
