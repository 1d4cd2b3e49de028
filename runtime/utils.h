// String, number, date, path and small system utilities of the engine's common layer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>
#include "runtime/dvktypes.h"

// ---- 8-bit texts -------------------------------------------------------------------------

// Copies src with its terminator (dst needs strlen(src) + 1 bytes); returns the bytes copied, 0 for NULL.
size_t dvkStrcpy(char* dst, const char* src);
// Copies at most n bytes, stops at the source's end and always terminates (dst needs n + 1 bytes).
size_t dvkStrncpy(char* dst, const char* src, size_t n);
// New copy (free with free()); NULL for NULL; DVK_ERR_NO_MEMORY when memory runs out.
char* dvkStrdup(const char* text);
int dvkStricmp(const char* a, const char* b);
// Compares at most n bytes after lower-casing; at the first difference returns the difference of the
// bytes as given.
int dvkStrnicmp(const char* a, const char* b, size_t n);
// First occurrence of find in text ignoring case (Latin-1); NULL when none or either is NULL.
char* dvkStristr(const char* text, const char* find);
// Offset of the first occurrence of pattern in text ignoring case, -1 when none. After a partial match
// fails the search goes on after the mismatching byte (that byte does not start a new match).
int64_t dvkStrFindNoCaseOffset(const char* pattern, const char* text);
// In place, each byte mapped as a Latin-1 character.
char* dvkStrToLower(char* text);
char* dvkStrToUpper(char* text);
// Copies src lower-cased (Latin-1) into dst (strlen(src) + 1 bytes); returns the bytes copied.
size_t dvkStrcpyLower(char* dst, const char* src);
// Removes every ' ' in place; returns text.
char* dvkRemoveSpaces(char* text);
// Removes every white-space unit in place; returns text.
ichar* istrRemoveSpaces(ichar* text);
// Every ' ' becomes '_'; returns text.
char* dvkSpacesToUnderscores(char* text);
// Upper-cases the first unit and every unit after white space; returns text.
ichar* istrCapitaliseWords(ichar* text);
// Position of the first ' ' or of the terminator; NULL for NULL.
const char* dvkSkipToSpace(const char* text);
inline char* dvkSkipToSpace(char* text) { return const_cast<char*>(dvkSkipToSpace(static_cast<const char*>(text))); }
// Position after the first word (up to a ' '), the spaces after it and one '(' after those; NULL for NULL.
const ichar* istrSkipFirstWord(const ichar* text);
inline ichar* istrSkipFirstWord(ichar* text) {
  return const_cast<ichar*>(istrSkipFirstWord(static_cast<const ichar*>(text)));
}
// When the n bytes hold a visible character (33-126), keeps only printable ones (32-126) in place and
// returns the new length; otherwise returns 0.
size_t dvkStripNonPrintable(unsigned char* bytes, size_t n);
// 1 when no byte is above 126; 0 for NULL.
int dvkIsAscii(const char* text);
// Pointers to the consecutive zero-terminated texts of a block (the pointers point into the block; free
// the array with free()); NULL for an empty block. A last text that is not terminated within length is
// left out.
char** makeStringArray(const char* block, size_t length, int32_t* count);
// Sort callback: records with the higher first byte first.
int dvkCompareFirstByteDesc(const void* a, const void* b);

// ---- UTF-8 clean-ups for font names (in place; unchanged when the text is not UTF-8) -------
char* dvkUTF8RemoveSpaces(char* text);
char* dvkUTF8KeepAlnum(char* text);
char* dvkUTF8SkipToAlnum(char* text);
// New copy without trailing control characters (free with free()); NULL for NULL or no memory.
char* dvkUTF8TrimEnd(const char* text);

// ---- Numbers -----------------------------------------------------------------------------
int dvkHexDigitValue(int c);
int dvkIsHexDigit(int c);
// Value of the leading hexadecimal digits (0 when none or NULL).
uint32_t dvkHexToInt(const char* text);
// n in base 62 ("A" is 0, "9" is 61), most significant first; buffer needs 7 bytes. Returns the digits.
int dvkBase62(char* buffer, uint32_t n);
int dvkBase62Name(char* buffer, uint32_t n);
// An optional sign followed by at least one decimal digit and nothing else.
int dvkIsInteger(const char* text);
int dvkIsReal(const char* text);
int dvkIsNumber(const char* text);
float dvkHypot(double a, double b);
uint32_t dvkReadBE32(const uint8_t* bytes);
// Fills n bytes (rounded up to whole 32-bit words) with FF FF FF 00.
void dvkFillWhite32(void* pixels, size_t n);

// ---- Sorting -----------------------------------------------------------------------------
typedef int (*DVKCompareFn)(const void* a, const void* b);
typedef int (*DVKCompareXFn)(const void* a, const void* b, void* context);
// Shell sort, ascending, not stable. Elements above 128 bytes need a scratch block; when that cannot be
// had (DVK_ERR_NO_MEMORY) the array stays unsorted.
void shell_sort(void* array, size_t count, size_t size, DVKCompareFn compare);
void dvkSortX(void* array, size_t count, size_t size, DVKCompareXFn compare, void* context);

// ---- Paths ('/' and '\' both separate) ---------------------------------------------------
// Output buffers need strlen(path) + 1 units; either output may be NULL. The separator goes to neither.
void dvkPathSplit(char* folder, char* name, const char* path);
// Position after the last '\', else after the last '/'; NULL when neither occurs.
const char* dvkPathFileName(const char* path);
void istrPathSplit(ichar* folder, ichar* name, const ichar* path);
// Splits at the last '.' that is not the first character; the extension excludes the point.
void dvkPathSplitExt(char* base, char* extension, const char* name);
void istrPathSplitExt(ichar* base, ichar* extension, const ichar* name);
// The file name without folder and last extension (out needs strlen(path) + 1 bytes).
void dvkPathBaseName(char* out, const char* path);
// In place: shortens the file-name part to what the file system accepts by removing middle characters.
char* dvkPathShortenName(char* path);
// Whole-text wildcard match: '?' one character, '*' any run, '\' escapes, '^' an LF, '$' a CR.
int dvkWildcardMatchC(const char* text, const char* pattern, int ignoreCase);
int istrWildcardMatch(const ichar* text, const ichar* pattern, int ignoreCase);
int istrWildcardMatchCopy(const ichar* text, const ichar* pattern, int ignoreCase);
int istrWildcardMatchAt(const ichar* text, const ichar* pattern, int ignoreCase);

// ---- Base64 ------------------------------------------------------------------------------
// *out receives a new text (free with free()); 0, or DVK_ERR_NO_MEMORY when memory runs out.
int base64_encode(const unsigned char* bytes, size_t n, char** out);
// *out receives a new terminated block and *outLength its byte count; 0, or DVK_ERR_INVALID_DATA
// (malformed), DVK_ERR_BUFFER_TOO_SMALL (no room), DVK_ERR_NO_MEMORY (no memory),
// DVK_ERR_INVALID_ARG (NULL argument).
int base64_decode(const char* text, size_t length, unsigned char** out, size_t* outLength);

