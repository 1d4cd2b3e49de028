// The user interface's texts (LoadString) in the engine's string forms: UTF-8 for printf-style
// formatting and 16-bit text for the engine's istr functions, the short texts of engine error
// codes, and the two numbers of the export's character-set table that the string table holds.
//
// Every buffer is given with its size (in bytes for UTF-8, in units for 16-bit text) and is always
// terminated; a text that does not fit is cut at a character boundary. A call without a buffer
// fills this thread's buffer of its form (1536 bytes, 512 units), which the next such call
// overwrites. A missing text gives an empty one; nothing reports the miss.
#pragma once
#include <cstddef>

#include "runtime/dvktypes.h"

constexpr size_t kStringUtf8BufferSize = 1536;
constexpr size_t kStringIstrBufferSize = 512;

const char* LoadStringUtf8(char* buffer, size_t size, unsigned id);
const char* LoadStringUtf8(unsigned id);  // this thread's buffer
// The numbered texts of the export and of the view's extraction messages start at text 11: index 0
// is "Subject:", index 37 the image extraction failure.
const char* LoadStringUtf8Shifted(char* buffer, size_t size, unsigned index);
const char* LoadStringUtf8Shifted(unsigned index);
const ichar* LoadStringIstr(ichar* buffer, size_t size, unsigned id);
const ichar* LoadStringIstr(unsigned id);
// Text 42: the notice shown when a document's permissions forbid extracting its content.
const ichar* LoadCopyProtectedText(ichar* buffer, size_t size);
// The short text of an engine error code (LoadErrorText): codes 0 to 36 from the string table,
// others "Undefined error: CODE".
const ichar* GetErrorTextWide(ichar* buffer, size_t size, int code);
const char* GetErrorTextUtf8(char* buffer, size_t size, int code);
// The export's default character-set index (text 2165 minus 1: -1, none fixed, in English) and its
// last index (text 2322 minus 1); a translated table may change them.
int GetDefaultOutputEncoding();
int GetLastOutputEncoding();
