// 16-bit engine text ("istr"): character classes, conversions to and from 8-bit, UTF-8 and
// code pages, basic string functions, snippets, and searching, case changes and text tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <unicode/ucnv_err.h>
#include "runtime/dvktypes.h"

struct DVKChain;

// ---------------------------------------------------------------------------------------------
// Character classes. A character is a code point passed as an integer (in practice one unit).
// Results are 1 or 0.
int icharIsAlpha(int c);
int icharIsDigit(int c);
int icharIsAlnum(int c);
// A letter that equals its own upper (lower) case form; a letter without case is both.
int icharIsUpper(int c);
int icharIsLower(int c);
// Tab, LF, CR, space, U+0080-U+00A0, U+2000-U+200D, the blank marker U+E001, or Unicode white space.
int icharIsSpace(int c);
// Neither white space nor a letter or digit.
int icharIsPunct(int c);
int icharIsHyphen(int c);
int icharIsApostrophe(int c);
int icharIsRTL(int c);
int icharIsLatin(int c);
int icharIsDiacritic(ichar c);
int icharIsMirrored(ichar c);
// Simple (one-to-one) case mappings; characters without one come back unchanged.
int icharToLower(int c);
int icharToUpper(int c);

// ---------------------------------------------------------------------------------------------
// Escape convention for 8-bit output and the per-thread code-page converter.
// Flags: 8 = escapes in decimal (signed 16-bit value of each unit), otherwise "%04x" hexadecimal
// (a surrogate pair as one code point); 0x10 = file output in UTF-8; 0x20 = raw UTF-16LE output.
// Without a global context the defaults hold: flags 2 and empty escape texts.

// 0, or DVK_ERR_BUFFER_TOO_SMALL "Escape start sequence too long" when a text has 20 characters or
// more.
int istrSetEscape(int flags, const char* start, const char* end);
// Copies the convention; start and end need 20 bytes; any argument may be NULL. Returns 0.
int istrGetEscape(int* flags, char* start, char* end);
// Opens the thread's ICU converter by name (an empty or NULL name just closes it). 0,
// DVK_ERR_NO_SUCH_OBJECT when ICU cannot open it (the name "UTF8" then switches to UTF-8 output),
// DVK_ERR_SYSTEM when the callback fails.
int istrSetConverter(const char* encoding);
// ICU from-Unicode callback that writes unconvertible characters as escapes.
void istrEscapeCallback(const void* context, UConverterFromUnicodeArgs* args, const UChar* codeUnits,
                        int32_t length, UChar32 codePoint, UConverterCallbackReason reason,
                        UErrorCode* err);
void istrCloseConverter();
// Bytes in the converter's encoding to text in the thread's conversion buffer (valid until the
// thread's next conversion, at most 65,535 units); NULL without a converter or when nothing results.
ichar* istrFromEncoding(const char* bytes, int64_t length);

// ---------------------------------------------------------------------------------------------
// Conversions. The "Alloc" forms return dvkMalloc memory (free with free()); NULL for NULL input.

// Units below 256 as bytes, others as escapes, into size bytes (always terminated when size > 0).
// Plain characters that do not fit are cut off; an escape that does not fit gives
// DVK_ERR_BUFFER_TOO_SMALL and 1.
int istrtoc(char* buffer, size_t size, const ichar* text);
// Bytes istrtoc needs, without the terminator.
size_t istrtocLength(const ichar* text);
char* istrtocAlloc(const ichar* text);
// 8-bit text to units (FE FF: UTF-16BE, FF FE: UTF-16LE, else byte by byte); terminated; returns
// the units written. The C-string forms end at the first zero byte (UTF-16 text with zero bytes
// needs the counted form); UTF-16 input ends at a zero unit, or after n bytes; an odd last byte is no unit.
size_t istrcpyc(ichar* buffer, const char* text);
size_t istrncpyc(ichar* buffer, const char* bytes, size_t n);
ichar* istrFromC(const char* text);

// UTF-8: 1 to 3 bytes per unit; a valid surrogate pair is one 4-byte sequence, a lone surrogate
// three bytes. Decoding checks its input: a malformed or cut-off sequence becomes U+FFFD, a 4-byte
// sequence becomes a surrogate pair, and a 3-byte encoded surrogate (as written here) its unit.

// Bytes of the UTF-8 form plus 1 (0 for NULL).
size_t istrUTF8Size(const ichar* text);
char* istrtoUTF8Alloc(const ichar* text);
// Whole characters while they fit in size bytes, then the terminator; returns the bytes written.
size_t istrtoUTF8(char* buffer, size_t size, const ichar* text);
// UTF-8 form in a 100-byte buffer; its byte length, or -1 for NULL or when it needs over 99 bytes
// (the buffer then holds the whole characters that fitted).
int istrtoUTF8Short(const ichar* text, char* buffer);
// Latin-1 to UTF-8.
size_t cUTF8Length(const char* text);  // bytes of the UTF-8 form
size_t ctoUTF8Size(const char* text);  // cUTF8Length + 1 (0 for NULL)
size_t ctoUTF8(char* buffer, const char* text);
char* ctoUTF8Alloc(const char* text);
// Units the decoded text needs plus 1 (0 for NULL).
size_t utf8CharCount(const char* utf8);
size_t utf8toistr(ichar* buffer, const char* utf8);
ichar* utf8toistrAlloc(const char* utf8);
// File-name form: the platform's wide characters are the same 16-bit units.
size_t utf8towchar(ichar* buffer, const char* utf8);
ichar* utf8towcharAlloc(const char* utf8);
// The low byte of each unit is one UTF-8 byte.
ichar* utf8inWideToistrAlloc(const ichar* text);
// One unit as 1 to 3 bytes, terminated (buffer of 4 bytes); returns the byte count.
int ichartoUTF8(ichar unit, char* buffer);
int ichartoUTF8Length(ichar unit);
// Decodes one sequence: its code point (above U+FFFF for a 4-byte sequence, U+FFFD when malformed)
// and its byte length (0 at the terminator).
int32_t utf8toichar(const char* bytes, int* length);

// ---------------------------------------------------------------------------------------------
// File output by the thread's convention: through the converter, else UTF-8 (flag 0x10), else raw
// UTF-16LE (0x20), else 8-bit with escapes. Bytes written, or -1 with DVK_ERR_WRITE_FAILED.
int64_t istrfputs(const ichar* text, FILE* file);
int istrfputc(ichar unit, FILE* file);
// Through the thread's converter (UTF-8 when it has none).
int64_t istrfputsUTF8(const ichar* text, FILE* file);
int istrfputcUTF8(ichar unit, FILE* file);
int ichartoUTF8File(ichar unit, FILE* file);

// ---------------------------------------------------------------------------------------------
// Printable forms, in the thread's scratch buffers (valid until the next call on this thread).
// Units 32-126 as they are, U+E000 left out, others as "<%04x>"; at most about 2,000 characters.
const char* istrPrintable(const ichar* text);
const char* istrPrintableN(const ichar* units, int64_t n);
// The printable form of one unit into buffer (7 bytes); returns its length.
int istrPrintableChar(char* buffer, ichar unit);
// Unicode name of a character (at most 99 bytes; empty when it has none).
const char* istrCharName(ichar unit);

// ---------------------------------------------------------------------------------------------
// Basic 16-bit functions.
size_t istrlen(const ichar* text);  // 0 for NULL
size_t istrcpy(ichar* dst, const ichar* src);
// At most n units; terminates only when fewer than n were copied.
size_t istrncpy(ichar* dst, const ichar* src, size_t n);
size_t istrcat(ichar* dst, const ichar* src);
ichar* istrdup(const ichar* text);
ichar* istrdupNoTag(const ichar* text);
// "\\", "\r", "\n" decoded; other backslashes stay.
ichar* istrdupUnescape(const ichar* text);
// An LF inserted after every CR; NULL for an empty text.
ichar* escape015(const ichar* text);
// First unit equal to the character (a negative value is taken as a Latin-1 byte).
ichar* istrchr(const ichar* text, int character);
// The last '.' that is not the first unit; NULL when none.
ichar* istrGetExtension(const ichar* text);
// Differences of the first differing units; 1 when either is NULL.
// 0 for an empty text, and when its last unit (trailing white space and U+E000 markers passed over)
// is a letter or digit, one of # $ & ( * + , - < [ { ~ @, the soft hyphen, or the last of three full
// stops with at least four units before it; else 1 (white space alone closes a phrase).
int istrEndsPhrase(const ichar* text);
int istrcmp(const ichar* a, const ichar* b);
int istrncmp(const ichar* a, const ichar* b, size_t n);
int istricmp(const ichar* a, const ichar* b);
int istrnicmp(const ichar* a, const ichar* b, size_t n);
int istrcmpc(const ichar* text, const char* text8);
int istricmpc(const ichar* text, const char* text8);
int istrnicmpc(const ichar* text, const char* text8, size_t n);
int istrcmpSkipDigits(const ichar* a, const ichar* b);
int istrcmpFirstExact(const ichar* a, const ichar* b);
// In place; return the text.
ichar* istrMap(ichar* text, int (*function)(int));
ichar* istrToLower(ichar* text);
ichar* istrToUpper(ichar* text);
ichar* istrToLowerInPlace(ichar* text);
// In place; return the new length.
size_t istrCollapseSpaces(ichar* text);
size_t istrNormaliseLineEnds(ichar* text);
// Every LF becomes a space; returns how many.
int istrNewlinesToSpaces(ichar* text);
size_t dvkStrlen(const char* text);
int dvkStrStartsWithNoCase(const char* text, const char* prefix);

// ---------------------------------------------------------------------------------------------
// Snippets: counted arrays of character cells, from a chain (or caller memory).
struct DVKSnippetCell {
  uint16_t code;     // character code
  uint16_t unicode;  // Unicode value
  uint16_t glyph;    // glyph id, filled by layout and export
  uint16_t flags;
  float advance;
};

struct DVKSnippet {
  int64_t count;
  int32_t capacity;
  DVKSnippetCell cells[];
};

// Bytes a snippet of capacity cells takes.
size_t icsnippetSize(int32_t capacity);
DVKSnippet* icsnippetCreate(int32_t capacity, DVKChain* chain);
DVKSnippet* icsnippetFromIstr(const ichar* text, DVKChain* chain);
DVKSnippet* icsnippetCopy(const DVKSnippet* snippet, DVKChain* chain);
// memory must hold icsnippetSize(snippet->capacity) bytes.
DVKSnippet* icsnippetCopyTo(void* memory, const DVKSnippet* snippet);
void icsnippetCopyCells(DVKSnippetCell* dst, const DVKSnippetCell* src, int64_t n);
// Printable form of the cells' Unicode values (the istrPrintable buffer).
const char* icsnippet(const DVKSnippet* snippet);
// Text of the cells' codes (zero codes as spaces), from the chain, or the heap for a NULL chain.
ichar* istrdupcs(const DVKSnippet* snippet, DVKChain* chain);

// ---------------------------------------------------------------------------------------------
// Search and replace.
ichar* istrstr(const ichar* text, const ichar* find);
ichar* istristr(const ichar* text, const ichar* find);
char* stristr(const char* text, const char* find);
// '?' one character, '*' any run (at the end: to the end of the text), '+' at least one.
// Start of the first match, its end in *end; NULL when none.
ichar* istrWildcardFind(const ichar* text, const ichar* pattern, const ichar** end, int caseSensitive);
// With a replacement: a new text (or NULL), *position just after the replacement. Without one: the
// match itself, *position = units from it to the end. A match that is not a whole word (when asked):
// NULL, *position just after it.
ichar* istrFindReplace(const ichar* text, int64_t start, const ichar* find, const ichar* replacement,
                       int caseSensitive, int wildcard, int wholeWord, int64_t* position);
// A new text with every match replaced, or NULL when nothing was replaced (without a replacement:
// the first match). The caller's text is never freed.
ichar* istrFindReplaceAll(const ichar* text, const ichar* find, const ichar* replacement,
                          int caseSensitive, int wildcard, int wholeWord);

// ---------------------------------------------------------------------------------------------
// Case changes: mode 1 upper, 2 lower, 3 title case. dst may equal src; returns the units written.
int istrChangeCase(ichar* dst, const ichar* src, int mode);
// One piece of a text that arrives in pieces; *state 1: next letter starts a word, 2: in a word.
int istrChangeCaseRun(ichar* dst, const ichar* src, int mode, int* state);

// ---------------------------------------------------------------------------------------------
// Tests.
int istrIsNumberLabel(const ichar* text);
int istrMatchRomanNumeral(const ichar* text);
int istrEndsSentence(const ichar* text);
int istrStartsNotLower(const ichar* text);
int icharIsBulletMark(int unit);

// ---------------------------------------------------------------------------------------------
// Other transformations.
// Expansion of a ligature (bytes taken as Latin-1 units), or NULL.
const char* icharLigatureText(int unit);
ichar* expandLigatures(const ichar* text);
// Character value of an HTML 4 entity name (amp, lt, gt, quot excepted), 0 when unknown.
int dvkHtmlEntityValue(const char* name);
// In place on UTF-8 text; returns the new length.
size_t dvkDecodeHtmlEntities(char* text);
char* escapeHtmlSpaces(const char* text);
// In place; return the new length.
size_t istrUnescapeSpaces(ichar* text);
size_t istrUnescape(ichar* text);
size_t dvkStripControls(char* bytes, size_t length, int removeLF);
size_t istrStripControls(ichar* units, size_t count);
int32_t istrHash(const ichar* text);
// 1 when the terminated bytes are well-formed UTF-8 (no overlong forms, surrogates, values above
// U+10FFFF or cut-off sequences).
int dvkIsValidUTF8(const char* bytes);

// The letters for a typographic ligature U+FB00-FB06 (ff, fi, fl, ffi, ffl, st, st), NULL for any
// other unit. For text output only: the engine keeps the ligature's own value.
const char* icharLigatureLetters(int unit);
// A new text with every U+FB00-FB06 replaced by its letters; NULL for NULL or when memory runs out
// (recorded).
ichar* istrExpandLigatureLetters(const ichar* text);
