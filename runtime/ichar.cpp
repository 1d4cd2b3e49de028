// 16-bit engine text: character classes, conversions, file output, basic functions and snippets.
#include "runtime/ichar.h"

#include <initializer_list>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/global.h"

// ---------------------------------------------------------------------------------------------
// Character classes

namespace {
// ASCII is answered here: most documents then never load ICU (runtime/libicu.cpp).
bool isAscii(int c) { return c >= 0 && c < 0x80; }
}  // namespace

// ASCII letters are settled by plain comparisons; ICU is asked only from 0x80 up, or for a
// negative value. The result is 0 or 1.
int icharIsAlpha(int c) {
  if (isAscii(c)) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return u_isalpha(c) ? 1 : 0;
}
int icharIsDigit(int c) {
  if (isAscii(c)) return c >= '0' && c <= '9';
  return u_isdigit(c) ? 1 : 0;
}
int icharIsAlnum(int c) { return icharIsAlpha(c) || icharIsDigit(c); }
// A letter without case is its own upper and lower form, so icharIsUpper and icharIsLower both
// return 1 for it, as with Hebrew alef (0x05D0). They are not opposites of each other.
int icharIsUpper(int c) { return icharIsAlpha(c) && icharToUpper(c) == c; }
int icharIsLower(int c) { return icharIsAlpha(c) && icharToLower(c) == c; }

// Wider than ICU's white space: the whole range 0x80 to 0xA0, the zero-width units 0x200B to
// 0x200D and the private unit 0xE001 count too. istrCollapseSpaces and istrEndsPhrase depend on
// this set.
int icharIsSpace(int c) {
  if (c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20) return 1;
  if ((c >= 0x80 && c <= 0xA0) || (c >= 0x2000 && c <= 0x200D) || c == 0xE001) return 1;
  // The remaining ASCII values must be answered here, before the ICU call, so that ordinary
  // letters never reach u_isspace.
  if (isAscii(c)) return c == 0x0B || c == 0x0C || (c >= 0x1C && c <= 0x1F);
  return u_isspace(c) ? 1 : 0;
}

// Defined by exclusion, so control units such as 0x01 and symbols count as punctuation as well.
int icharIsPunct(int c) { return !icharIsSpace(c) && !icharIsAlnum(c); }
int icharIsHyphen(int c) { return c == 0x2D || c == 0xAD || (c >= 0x2010 && c <= 0x2015); }
int icharIsApostrophe(int c) { return c == 0x27 || c == 0xB4 || c == 0x2019 || c == 0x2032; }

// Tests fixed ranges instead of a Unicode direction property, so no ICU call is made.
int icharIsRTL(int c) {
  return (c >= 0x0590 && c <= 0x07FF) || (c >= 0x0840 && c <= 0x0900) || (c >= 0xFB50 && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0xFFF0 && c <= 0xFFFE);
}

// Covers ranges, not letters: digits and ASCII punctuation from 0x20 on also give 1, for instance
// '5' (0x35).
int icharIsLatin(int c) { return (c >= 0x20 && c <= 0x24F) || (c >= 0x1E02 && c <= 0x1EF3); }
int icharIsDiacritic(ichar c) { return u_hasBinaryProperty(c, UCHAR_DIACRITIC) ? 1 : 0; }
// u_charMirror returns its argument when there is no mirror form, so a different result means that
// one exists, as '(' gives ')'.
int icharIsMirrored(ichar c) { return u_charMirror(c) != static_cast<UChar32>(c); }
int icharToLower(int c) {
  if (isAscii(c)) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  return u_tolower(c);
}
// One character maps to one character. A letter whose capital form needs two, such as sharp s
// (0xDF), comes back unchanged.
int icharToUpper(int c) {
  if (isAscii(c)) return c >= 'a' && c <= 'z' ? c - 32 : c;
  return u_toupper(c);
}

// ---------------------------------------------------------------------------------------------
// Escape convention and converter

namespace {

// A private copy of the thread's escape settings. The initial values, flags 2 with empty
// sequences, apply when no thread record can be had.
struct Escape {
  int flags = 2;
  std::string start;
  std::string end;
};

// The thread's record when it exists already (never creates one).
DVKThreadLocal* existingLocal() {
  // Used by istrCloseConverter: a thread that has no record has no converter to close, and asking
  // must not create one.
  DVKGlobal* global = dvkGlobalGet();
  if (!global || !global->lock) return nullptr;
  return static_cast<DVKThreadLocal*>(dvkLockGetThreadData(global->lock));
}

// The thread's record for a change; NULL with the error recorded.
DVKThreadLocal* localForChange(int* code) {
  // *code is written only on failure, so callers start it at 0 and look at it only when the result
  // is NULL.
  if (!dvkGlobalGet()) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "No global context for the text convention");
    *code = DVK_ERR_NOT_AVAILABLE;
    return nullptr;
  }
  DVKThreadLocal* local = dvkGlobalGetLocal();
  if (!local) *code = DVK_ERR_NO_MEMORY;
  return local;
}

Escape currentEscape() {
  Escape e;
  DVKThreadLocal* local = dvkGlobalGetLocal();
  if (!local) return e;
  e.flags = local->flags;
  // strnlen is bounded by the array size, so the copy stays inside the field even if it holds no
  // terminator.
  e.start.assign(local->escapeStart, strnlen(local->escapeStart, sizeof local->escapeStart));
  e.end.assign(local->escapeEnd, strnlen(local->escapeEnd, sizeof local->escapeEnd));
  return e;
}

bool isHigh(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Appends the escape of the character at p; returns the units it stands for. Decimal escapes carry
// one unit each (as RTF wants); hexadecimal ones carry a surrogate pair as one code point.
int appendEscape(std::string& out, const Escape& e, const ichar* p) {
  // Sixteen bytes are ample: the longest decimal form is "-32768" and the longest hexadecimal one
  // is "10ffff".
  char number[16];
  int used = 1;
  if (e.flags & DVK_THREADLOCAL_ESCAPE_DECIMAL) {
    // The unit is printed as a signed 16-bit number: 0x20AC gives 8364, while 0xF0B7 gives 61623 -
    // 65536 = -3913. Only p[0] is read here, so the text needs no terminator in decimal mode.
    snprintf(number, sizeof number, "%d", static_cast<int>(static_cast<int16_t>(p[0])));
  } else {
    uint32_t value = p[0];
    // p[1] may be read because p[0] is not zero and the text is terminated. The pair D83D DE00
    // gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as "1f600"; a lone surrogate is written as
    // its own value.
    if (isHigh(p[0]) && isLow(p[1])) {
      value = 0x10000 + ((p[0] - 0xD800u) << 10) + (p[1] - 0xDC00u);
      used = 2;
    }
    snprintf(number, sizeof number, "%04x", value);
  }
  out += e.start;
  out += number;
  out += e.end;
  return used;
}

// Both pointers are cleared after release, so a second call does nothing. Text returned by
// istrFromEncoding lives in convBuffer and ends its life here.
void closeConverter(DVKThreadLocal* local) {
  if (local->converter) ucnv_close(static_cast<UConverter*>(local->converter));
  local->converter = nullptr;
  free(local->convBuffer);
  local->convBuffer = nullptr;
}

}  // namespace

// Sets how units that do not fit in 8 bits are written on this thread. A NULL sequence counts as
// an empty one.
int istrSetEscape(int flags, const char* start, const char* end) {
  int code = 0;
  DVKThreadLocal* local = localForChange(&code);
  if (!local) return code;
  if (!start) start = "";
  if (!end) end = "";
  local->flags = flags;
  // Using >= keeps one byte of the array for the terminator that strcpy writes.
  if (strlen(start) >= sizeof local->escapeStart) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "Escape start sequence too long");
    return DVK_ERR_BUFFER_TOO_SMALL;
  }
  strcpy(local->escapeStart, start);
  local->escapeStartLength = static_cast<int64_t>(strlen(start));
  if (strlen(end) >= sizeof local->escapeEnd) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "Escape start sequence too long");
    return DVK_ERR_BUFFER_TOO_SMALL;
  }
  strcpy(local->escapeEnd, end);
  local->escapeEndLength = static_cast<int64_t>(strlen(end));
  return 0;
}

// No buffer sizes are passed: start and end must each have room for the stored sequence and its
// terminator. Each of the three pointers may be NULL to skip that value.
int istrGetEscape(int* flags, char* start, char* end) {
  Escape e = currentEscape();
  if (flags) *flags = e.flags;
  if (start) memcpy(start, e.start.c_str(), e.start.size() + 1);
  if (end) memcpy(end, e.end.c_str(), e.end.size() + 1);
  return 0;
}

// ICU calls this for characters that the target encoding cannot hold; istrSetConverter installs
// it. The escape settings are read on each call, so a later istrSetEscape takes effect without
// opening the converter again.
void istrEscapeCallback(const void* /*context*/, UConverterFromUnicodeArgs* args, const UChar* codeUnits,
                        int32_t length, UChar32 codePoint, UConverterCallbackReason reason,
                        UErrorCode* err) {
  // ICU also calls back on reset, close and clone, when there is no character to write.
  if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
  Escape e = currentEscape();
  std::string out;
  if (e.flags & DVK_THREADLOCAL_ESCAPE_DECIMAL) {
    // A surrogate pair arrives with length 2 and becomes two decimal escapes, while the
    // hexadecimal branch writes the single code point ICU has already joined.
    for (int32_t i = 0; i < length; i++) appendEscape(out, e, reinterpret_cast<const ichar*>(codeUnits + i));
  } else {
    char number[16];
    snprintf(number, sizeof number, "%04x", static_cast<unsigned>(codePoint));
    out = e.start + number + e.end;
  }
  *err = U_ZERO_ERROR;
  // The error must be cleared before this call, since ICU functions return at once when handed a
  // failure code. Clearing it also lets the conversion go on after the escape.
  ucnv_cbFromUWriteBytes(args, out.data(), static_cast<int32_t>(out.size()), 0, err);
}

// Replaces the thread's converter. The old one is closed first, so after a failure the thread has
// none and istrfputs falls back to the escape convention. A NULL or empty name just closes it.
int istrSetConverter(const char* encoding) {
  int code = 0;
  DVKThreadLocal* local = localForChange(&code);
  if (!local) return code;
  closeConverter(local);
  if (!encoding || !*encoding) return 0;
  UErrorCode err = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(encoding, &err);
  // A warning still gives a working converter: ICU warns of ambiguous aliases for everyday names
  // such as "windows-1252" and "Shift-JIS".
  if (U_FAILURE(err) || !converter) {
    if (converter) ucnv_close(converter);
    // When ICU cannot open this name, the built-in encoder takes over: the flag makes byConvention
    // choose toUtf8, and the escape sequences are emptied.
    if (strcmp(encoding, "UTF8") == 0) {
      local->flags = DVK_THREADLOCAL_UTF8;
      local->escapeStart[0] = 0;
      local->escapeStartLength = 0;
      local->escapeEnd[0] = 0;
      local->escapeEndLength = 0;
      return 0;
    }
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "Encoding converter '%s' ICU_ERRCODE %d", encoding, static_cast<int>(err));
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  if (!local->convBuffer) {
    // Room for the 65535 units that istrFromEncoding accepts plus their terminator; the two
    // numbers must change together.
    local->convBuffer = static_cast<ichar*>(dvkMalloc(65536 * sizeof(ichar), "ICU Conv buffer"));
    if (!local->convBuffer) {
      ucnv_close(converter);
      return DVK_ERR_NO_MEMORY;
    }
  }
  err = U_ZERO_ERROR;
  // Without this callback ICU would put its own substitution character in place of what the
  // encoding lacks. The three null pointers mean no context and no interest in the previous
  // callback.
  ucnv_setFromUCallBack(converter, istrEscapeCallback, nullptr, nullptr, nullptr, &err);
  if (U_FAILURE(err)) {
    ucnv_close(converter);
    DVKERR(DVK_ERR_SYSTEM, "Error setting encoding callback, ICU_ERRCODE %d", static_cast<int>(err));
    return DVK_ERR_SYSTEM;
  }
  // The converter is stored only once it is fully set up, so the failure paths above can close it
  // without leaving a dangling pointer in the record.
  local->converter = converter;
  return 0;
}

void istrCloseConverter() {
  DVKThreadLocal* local = existingLocal();
  if (local) closeConverter(local);
}

// The result belongs to the thread: the next call overwrites it, and istrSetConverter or
// istrCloseConverter releases it, so callers must copy what they keep and must not free it. NULL
// means no converter, bad input, a failed conversion or an empty result.
ichar* istrFromEncoding(const char* bytes, int64_t length) {
  DVKThreadLocal* local = dvkGlobalGetLocal();
  if (!local || !local->converter || !local->convBuffer || !bytes || length <= 0) return nullptr;
  if (length > INT32_MAX) length = INT32_MAX;
  UConverter* converter = static_cast<UConverter*>(local->converter);
  ucnv_resetToUnicode(converter);
  UErrorCode err = U_ZERO_ERROR;
  // One unit stays free for the terminator; a longer result is cut off.
  int32_t n = ucnv_toUChars(converter, local->convBuffer, 65535, bytes, static_cast<int32_t>(length), &err);
  if (U_FAILURE(err) && err != U_BUFFER_OVERFLOW_ERROR) return nullptr;
  // On overflow ICU reports the full length needed, say 70000, rather than the number of units
  // stored, so the count has to be brought back to what the buffer holds.
  if (n > 65535) n = 65535;
  if (n <= 0) return nullptr;
  local->convBuffer[n] = 0;
  return local->convBuffer;
}

// ---------------------------------------------------------------------------------------------
// 8-bit conversions

namespace {

// The 8-bit form of a text by the escape convention.
std::string to8bit(const ichar* text, const Escape& e) {
  std::string out;
  for (const ichar* p = text; *p;) {
    // Units 0x80 to 0xFF also pass as one byte each, so the plain part of the output is Latin-1.
    if (*p < 256) {
      out += static_cast<char>(*p++);
    } else {
      p += appendEscape(out, e, p);
    }
  }
  return out;
}

// Decodes 8-bit input (or UTF-16 after a byte-order mark) into out (NULL: count only).
size_t decode8(const char* text, size_t n, ichar* out) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(text);
  // A C string is readable only up to its first zero byte, whatever byte order mark it starts with.
  if (n == SIZE_MAX) n = strlen(text);
  size_t k = 0;
  // A single byte is taken as it is, even a zero, so this case returns 1 where a longer input
  // starting with zero returns 0.
  if (n == 1) {
    if (out) out[k] = b[0];
    k++;
  } else if (n >= 2 && b[0] != 0 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE))) {
    bool big = b[0] == 0xFE;
    // Starts after the byte-order mark and needs two whole bytes for each unit, so an odd last
    // byte is ignored. FE FF 20 AC gives the one unit 0x20AC.
    for (size_t i = 2; i + 1 < n; i += 2) {
      ichar u = big ? static_cast<ichar>(b[i] << 8 | b[i + 1]) : static_cast<ichar>(b[i + 1] << 8 | b[i]);
      if (u == 0) break;
      if (out) out[k] = u;
      k++;
    }
  } else {
    for (size_t i = 0; i < n && b[i]; i++) {
      if (out) out[k] = b[i];
      k++;
    }
  }
  if (out) out[k] = 0;
  return k;
}

}  // namespace

// A NULL text gives an empty string. The buffer ends with a terminator on each path that gets past
// the size check.
int istrtoc(char* buffer, size_t size, const ichar* text) {
  if (!buffer || size == 0) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "istrtoc");
    return DVK_ERR_BUFFER_TOO_SMALL;
  }
  size_t pos = 0;
  if (text) {
    Escape e = currentEscape();
    std::string escape;
    for (const ichar* p = text; *p;) {
      if (*p < 256) {
        if (pos + 1 >= size) break;
        buffer[pos++] = static_cast<char>(*p++);
        continue;
      }
      escape.clear();
      int used = appendEscape(escape, e, p);
      // An escape is written whole or not at all: half a sequence would be read back as ordinary
      // text. The comparison keeps one byte for the terminator, and on failure the buffer holds
      // what came before the escape.
      if (pos + escape.size() >= size) {
        buffer[pos] = 0;
        DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "istrtoc");
        return DVK_ERR_BUFFER_TOO_SMALL;
      }
      memcpy(buffer + pos, escape.data(), escape.size());
      pos += escape.size();
      p += used;
    }
  }
  buffer[pos] = 0;
  return 0;
}

// The terminator is not counted, unlike in istrUTF8Size and utf8CharCount.
size_t istrtocLength(const ichar* text) {
  if (!text) return 0;
  return to8bit(text, currentEscape()).size();
}

char* istrtocAlloc(const ichar* text) {
  if (!text) return nullptr;
  std::string s = to8bit(text, currentEscape());
  char* out = static_cast<char*>(dvkMalloc(s.size() + 2, "istrtocAlloc"));
  if (!out) return nullptr;
  memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

// There is no size argument, so the buffer must hold strlen(text) + 1 units.
size_t istrcpyc(ichar* buffer, const char* text) {
  if (!buffer) return 0;
  if (!text) {
    buffer[0] = 0;
    return 0;
  }
  return decode8(text, SIZE_MAX, buffer);
}

// Reads at most n bytes, and 8-bit input of two or more bytes ends early at a zero. The buffer
// needs n + 1 units.
size_t istrncpyc(ichar* buffer, const char* bytes, size_t n) {
  if (!buffer) return 0;
  if (!bytes) n = 0;
  if (n == 0) {
    buffer[0] = 0;
    return 0;
  }
  return decode8(bytes, n, buffer);
}

ichar* istrFromC(const char* text) {
  if (!text) return nullptr;
  // The same decoder runs twice, first to count and then to write, so the allocation cannot
  // disagree with the output.
  size_t n = decode8(text, SIZE_MAX, nullptr);
  ichar* out = static_cast<ichar*>(dvkMalloc((n + 1) * sizeof(ichar), "istrdupc"));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "istrFromC");
    return nullptr;
  }
  decode8(text, SIZE_MAX, out);
  return out;
}

// ---------------------------------------------------------------------------------------------
// UTF-8

namespace {

// Bytes for the character at p (1 to 4); *used gets the units it takes (2 for a valid pair).
int utf8At(const ichar* p, char* out, int* used) {
  uint32_t u = p[0];
  *used = 1;
  if (u < 0x80) {
    if (out) out[0] = static_cast<char>(u);
    return 1;
  }
  if (u < 0x800) {
    if (out) {
      out[0] = static_cast<char>(0xC0 | (u >> 6));
      out[1] = static_cast<char>(0x80 | (u & 0x3F));
    }
    return 2;
  }
  // The pair D83D DE00 becomes 0x1F600 and is written as F0 9F 98 80. A surrogate without its
  // partner falls through to the three-byte form, so 0xD800 gives ED A0 80.
  if (isHigh(u) && isLow(p[1])) {
    uint32_t cp = 0x10000 + ((u - 0xD800) << 10) + (p[1] - 0xDC00u);
    *used = 2;
    if (out) {
      out[0] = static_cast<char>(0xF0 | (cp >> 18));
      out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return 4;
  }
  if (out) {
    out[0] = static_cast<char>(0xE0 | (u >> 12));
    out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (u & 0x3F));
  }
  return 3;
}

size_t utf8Bytes(const ichar* text) {
  size_t n = 0;
  int used;
  for (const ichar* p = text; *p; p += used) n += static_cast<size_t>(utf8At(p, nullptr, &used));
  return n;
}

std::string toUtf8(const ichar* text) {
  std::string out;
  char bytes[4];
  int used;
  for (const ichar* p = text; *p; p += used) out.append(bytes, static_cast<size_t>(utf8At(p, bytes, &used)));
  return out;
}

// One sequence of a terminated text. Never reads past the terminator: a continuation byte is
// checked before the next one is read, and the terminator is never a continuation byte. Encoded
// surrogates (ED A0-BF xx) are accepted so that the encoder's lone surrogates come back.
uint32_t decodeUtf8(const unsigned char* s, int* length) {
  unsigned c = s[0];
  if (c == 0) {
    *length = 0;
    return 0;
  }
  if (c < 0x80) {
    *length = 1;
    return c;
  }
  int need;
  uint32_t cp;
  // Limits for the first continuation byte. E0 and F0 raise the lower limit to refuse overlong
  // forms, and F4 lowers the upper one to stay within 0x10FFFF. Lead bytes C0, C1 and F5 upwards
  // are refused outright.
  unsigned lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    *length = 1;
    return 0xFFFD;
  }
  for (int i = 1; i <= need; i++) {
    unsigned b = s[i];
    // The offending byte is left out of *length and is decoded again as a new start. For E2 82 41
    // the length is 2, so the result is 0xFFFD followed by 'A'.
    if (b < lo || b > hi) {
      *length = i;
      return 0xFFFD;
    }
    cp = cp << 6 | (b & 0x3F);
    // Only the first continuation byte has special limits; the others may take the full range.
    lo = 0x80;
    hi = 0xBF;
  }
  *length = need + 1;
  return cp;
}

// Decodes into out (NULL: count only); returns the units.
size_t utf8Decode(const char* utf8, ichar* out) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(utf8);
  size_t k = 0;
  int length;
  for (;;) {
    uint32_t cp = decodeUtf8(s, &length);
    if (length == 0) break;
    s += length;
    // Code points above 0xFFFF need two units: 0x1F600 less 0x10000 is 0xF600, which splits into
    // D83D and DE00.
    if (cp > 0xFFFF) {
      if (out) {
        out[k] = static_cast<ichar>(0xD800 + ((cp - 0x10000) >> 10));
        out[k + 1] = static_cast<ichar>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      }
      k += 2;
    } else {
      if (out) out[k] = static_cast<ichar>(cp);
      k++;
    }
  }
  if (out) out[k] = 0;
  return k;
}

// The caller owns the result. The tag is only handed on to dvkMalloc, so that each public function
// allocates under its own label.
ichar* utf8Alloc(const char* utf8, const char* tag) {
  if (!utf8) return nullptr;
  size_t n = utf8Decode(utf8, nullptr);
  ichar* out = static_cast<ichar*>(dvkMalloc((n + 1) * sizeof(ichar), tag));
  if (!out) return nullptr;
  utf8Decode(utf8, out);
  return out;
}

}  // namespace

size_t istrUTF8Size(const ichar* text) { return text ? utf8Bytes(text) + 1 : 0; }

char* istrtoUTF8Alloc(const ichar* text) {
  if (!text) return nullptr;
  size_t size = istrUTF8Size(text);
  char* out = static_cast<char*>(dvkMalloc(size, "istrtoUTF8Alloc"));
  if (!out) return nullptr;
  istrtoUTF8(out, size, text);
  return out;
}

// Writes whole characters only and always leaves room for the terminator. With size 4, 'a'
// followed by 0x20AC would need 1 + 3 + 1 = 5 bytes, so the output is "a" and the result 1. The
// count leaves the terminator out.
size_t istrtoUTF8(char* buffer, size_t size, const ichar* text) {
  if (!buffer || size == 0) return 0;
  size_t pos = 0;
  char bytes[4];
  int used;
  for (const ichar* p = text; p && *p; p += used) {
    size_t n = static_cast<size_t>(utf8At(p, bytes, &used));
    if (pos + n + 1 > size) break;
    memcpy(buffer + pos, bytes, n);
    pos += n;
  }
  buffer[pos] = 0;
  return pos;
}

// The buffer must hold 100 bytes, so up to 99 bytes of text fit.
int istrtoUTF8Short(const ichar* text, char* buffer) {
  if (!buffer) return -1;
  buffer[0] = 0;
  if (!text) return -1;
  size_t n = istrtoUTF8(buffer, 100, text);
  // istrtoUTF8 does not report truncation, so its count is compared with the full size. On -1 from
  // here the buffer still holds the shortened text.
  return n + 1 == istrUTF8Size(text) ? static_cast<int>(n) : -1;
}

// Treats the input as Latin-1, where each byte from 0x80 up takes two bytes in UTF-8.
size_t cUTF8Length(const char* text) {
  size_t n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; p++) n += *p < 0x80 ? 1 : 2;
  return n;
}

size_t ctoUTF8Size(const char* text) { return text ? cUTF8Length(text) + 1 : 0; }

// The buffer must hold ctoUTF8Size(text) bytes. The byte 0xE9 is written as C3 A9.
size_t ctoUTF8(char* buffer, const char* text) {
  if (!buffer) return 0;
  size_t k = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; p++) {
    if (*p < 0x80) {
      buffer[k++] = static_cast<char>(*p);
    } else {
      buffer[k++] = static_cast<char>(0xC0 | (*p >> 6));
      buffer[k++] = static_cast<char>(0x80 | (*p & 0x3F));
    }
  }
  buffer[k] = 0;
  return k;
}

char* ctoUTF8Alloc(const char* text) {
  if (!text) return nullptr;
  char* out = static_cast<char*>(dvkMalloc(ctoUTF8Size(text), "istrtoUTF8Alloc"));
  if (!out) return nullptr;
  ctoUTF8(out, text);
  return out;
}

// Counts 16-bit units and the terminator, so it is the buffer size for utf8toistr; a character
// above 0xFFFF counts twice.
size_t utf8CharCount(const char* utf8) { return utf8 ? utf8Decode(utf8, nullptr) + 1 : 0; }

size_t utf8toistr(ichar* buffer, const char* utf8) {
  if (!buffer) return 0;
  if (!utf8) {
    buffer[0] = 0;
    return 0;
  }
  return utf8Decode(utf8, buffer);
}

ichar* utf8toistrAlloc(const char* utf8) { return utf8Alloc(utf8, "utf8toistrAlloc"); }
size_t utf8towchar(ichar* buffer, const char* utf8) { return utf8toistr(buffer, utf8); }
ichar* utf8towcharAlloc(const char* utf8) { return utf8Alloc(utf8, "utf8towcharAlloc"); }

// Handles text in which each unit carries one UTF-8 byte: the units 0xC3 0xA9 become the single
// unit 0xE9. The upper half of each unit is dropped before decoding.
ichar* utf8inWideToistrAlloc(const ichar* text) {
  if (!text) return nullptr;
  std::string bytes;
  for (const ichar* p = text; *p; p++) bytes += static_cast<char>(*p & 0xFF);
  return utf8Alloc(bytes.c_str(), "utf8inWideToistrAlloc");
}

// Needs four bytes: up to three for one unit plus the terminator. The zero after the unit is there
// because utf8At looks at the next unit when it meets a high surrogate.
int ichartoUTF8(ichar unit, char* buffer) {
  if (!buffer) return 0;
  const ichar one[2] = {unit, 0};
  int used;
  int n = utf8At(one, buffer, &used);
  buffer[n] = 0;
  return n;
}

int ichartoUTF8Length(ichar unit) { return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3; }

// For walking through a text: add *length to the pointer and stop when it is 0, which also happens
// for NULL bytes.
int32_t utf8toichar(const char* bytes, int* length) {
  int n = 0;
  uint32_t cp = bytes ? decodeUtf8(reinterpret_cast<const unsigned char*>(bytes), &n) : 0;
  if (length) *length = n;
  return static_cast<int32_t>(cp);
}

// ---------------------------------------------------------------------------------------------
// File output

namespace {

// A missing file is an error even when there is nothing to write. Otherwise the result is the
// number of bytes written, not units.
int64_t writeAll(const std::string& bytes, FILE* file) {
  if (!file) {
    DVKERR(DVK_ERR_WRITE_FAILED, "%s", strerror(EBADF));
    return -1;
  }
  if (bytes.empty()) return 0;
  // Cleared first so that an old errno is not reported as the cause; if fwrite sets none, EIO
  // stands in.
  errno = 0;
  if (fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    DVKERR(DVK_ERR_WRITE_FAILED, "%s", strerror(errno ? errno : EIO));
    return -1;
  }
  return static_cast<int64_t>(bytes.size());
}

// The bytes of units through the thread's converter (UTF-8 without one); false on an ICU failure.
bool convertOut(const ichar* units, size_t n, std::string& out) {
  DVKThreadLocal* local = dvkGlobalGetLocal();
  UConverter* converter = local ? static_cast<UConverter*>(local->converter) : nullptr;
  if (!converter) {
    // toUtf8 runs to a zero unit, which a counted range need not have; the copy supplies it.
    std::u16string copy(units, n);
    out = toUtf8(copy.c_str());
    return true;
  }
  // Each call is a conversion of its own, reset here and flushed at the end. Both halves of a
  // surrogate pair must therefore come in the same call to be joined.
  ucnv_resetFromUnicode(converter);
  const UChar* source = units;
  const UChar* sourceEnd = units + n;
  char chunk[4096];
  for (;;) {
    char* target = chunk;
    // The error code must be fresh on each turn, because ICU does nothing when it is handed the
    // overflow left by the turn before.
    UErrorCode err = U_ZERO_ERROR;
    ucnv_fromUnicode(converter, &target, chunk + sizeof chunk, &source, sourceEnd, nullptr, true, &err);
    // The bytes are kept before the error is looked at: an overflow only means that the chunk is
    // full, and source already points to where the next turn goes on.
    out.append(chunk, static_cast<size_t>(target - chunk));
    if (err == U_BUFFER_OVERFLOW_ERROR) continue;
    if (U_FAILURE(err)) {
      DVKERR(DVK_ERR_WRITE_FAILED, "Encoding conversion failed, ICU_ERRCODE %d", static_cast<int>(err));
      return false;
    }
    return true;
  }
}

// The bytes istrfputs writes for the units by the convention (without a converter).
std::string byConvention(const ichar* text, const Escape& e) {
  if (e.flags & DVK_THREADLOCAL_UTF8) return toUtf8(text);
  if (e.flags & DVK_THREADLOCAL_UTF16LE) {
    std::string out;
    for (const ichar* p = text; *p; p++) {
      out += static_cast<char>(*p & 0xFF);
      out += static_cast<char>(*p >> 8);
    }
    return out;
  }
  return to8bit(text, e);
}

bool hasConverter() {
  DVKThreadLocal* local = dvkGlobalGetLocal();
  return local && local->converter;
}

}  // namespace

// With a converter set, the output is in that converter's encoding; UTF-8 is written only without
// one.
int64_t istrfputsUTF8(const ichar* text, FILE* file) {
  std::string out;
  if (text && !convertOut(text, istrlen(text), out)) return -1;
  return writeAll(out, file);
}

int istrfputcUTF8(ichar unit, FILE* file) {
  std::string out;
  if (!convertOut(&unit, 1, out)) return -1;
  return static_cast<int>(writeAll(out, file));
}

int ichartoUTF8File(ichar unit, FILE* file) {
  char bytes[4];
  int n = ichartoUTF8(unit, bytes);
  return static_cast<int>(writeAll(std::string(bytes, static_cast<size_t>(n)), file));
}

// An open converter takes precedence over the flags and escape sequences, which then matter only
// for characters it cannot encode.
int64_t istrfputs(const ichar* text, FILE* file) {
  if (hasConverter()) return istrfputsUTF8(text, file);
  return writeAll(text ? byConvention(text, currentEscape()) : std::string(), file);
}

int istrfputc(ichar unit, FILE* file) {
  if (hasConverter()) return istrfputcUTF8(unit, file);
  Escape e = currentEscape();
  if (e.flags & DVK_THREADLOCAL_UTF8) return ichartoUTF8File(unit, file);
  const ichar one[2] = {unit, 0};
  std::string out;
  if (e.flags & DVK_THREADLOCAL_UTF16LE) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  } else if (unit == 0) {
    out += '\0';
  } else {
    out = to8bit(one, e);
  }
  return static_cast<int>(writeAll(out, file));
}

// ---------------------------------------------------------------------------------------------
// Printable forms

int istrPrintableChar(char* buffer, ichar unit) {
  if (!buffer) return 0;
  if (unit >= 32 && unit <= 126) {
    buffer[0] = static_cast<char>(unit);
    buffer[1] = 0;
    return 1;
  }
  if (unit == 0xE000) {
    buffer[0] = 0;
    return 0;
  }
  return snprintf(buffer, 7, "<%04x>", static_cast<unsigned>(unit));
}

namespace {

// Builds the printable form of n units (unit(i) gives each) in the thread's scratch buffer.
template <typename Get>
const char* printable(int64_t n, Get unit) {
  char* out = dvkGlobalScratch()->printable;
  int pos = 0;
  for (int64_t i = 0; i < n; i++) {
    ichar u = unit(i);
    if (u == 0xE000) continue;
    if (u >= 32 && u <= 126) {
      if (pos >= 2000) break;
      out[pos++] = static_cast<char>(u);
    } else {
      // An escaped unit takes six bytes, so it must start before 1993 to stay under the 2000
      // limit. Plain characters may fill all 2000, with the terminator at index 2000; the scratch
      // array must have at least 2001 bytes.
      if (pos >= 1993) break;
      pos += istrPrintableChar(out + pos, u);
    }
  }
  out[pos] = 0;
  return out;
}

}  // namespace

const char* istrPrintable(const ichar* text) { return istrPrintableN(text, static_cast<int64_t>(istrlen(text))); }

const char* istrPrintableN(const ichar* units, int64_t n) {
  if (!units) n = 0;
  return printable(n, [units](int64_t i) { return units[i]; });
}

const char* icsnippet(const DVKSnippet* snippet) {
  // The count is held to the capacity, so a wrong count cannot lead past the cells. A negative one
  // prints nothing.
  int64_t n = snippet ? snippet->count : 0;
  if (snippet && n > snippet->capacity) n = snippet->capacity;
  return printable(n, [snippet](int64_t i) { return static_cast<ichar>(snippet->cells[i].unicode); });
}

// Uses a different scratch field from istrPrintable, so both results can appear in one message.
const char* istrCharName(ichar unit) {
  char* out = dvkGlobalScratch()->charName;
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = u_charName(unit, U_UNICODE_CHAR_NAME, out, 100, &err);
  // A name of 100 characters or more would leave no room for the terminator; it is given up and an
  // empty string returned, as on an ICU failure.
  if (U_FAILURE(err) || n < 0 || n > 99) n = 0;
  out[n] = 0;
  return out;
}

// ---------------------------------------------------------------------------------------------
// Basic 16-bit functions

size_t istrlen(const ichar* text) {
  if (!text) return 0;
  const ichar* p = text;
  while (*p) p++;
  return static_cast<size_t>(p - text);
}

// The target must have room for src and its terminator. A NULL src makes it empty, and the result
// leaves the terminator out.
size_t istrcpy(ichar* dst, const ichar* src) {
  if (!dst) return 0;
  size_t n = 0;
  if (src)
    while (src[n]) {
      dst[n] = src[n];
      n++;
    }
  dst[n] = 0;
  return n;
}

size_t istrncpy(ichar* dst, const ichar* src, size_t n) {
  if (!dst) return 0;
  size_t i = 0;
  if (src)
    for (; i < n && src[i]; i++) dst[i] = src[i];
  // The terminator is added only if there is room: a result equal to n means that dst is not
  // terminated. The rest of dst is not filled with zeros.
  if (i < n) dst[i] = 0;
  return i;
}

size_t istrcat(ichar* dst, const ichar* src) {
  if (!dst) return 0;
  // Returns the number of units added, not the new total length.
  return istrcpy(dst + istrlen(dst), src);
}

namespace {

ichar* dupTagged(const ichar* text, const char* tag) {
  if (!text) return nullptr;
  size_t n = istrlen(text);
  ichar* out = static_cast<ichar*>(dvkMalloc((n + 1) * sizeof(ichar), tag));
  if (out) memcpy(out, text, (n + 1) * sizeof(ichar));
  return out;
}

}  // namespace

ichar* istrdup(const ichar* text) { return dupTagged(text, "istrdup"); }
ichar* istrdupNoTag(const ichar* text) { return dupTagged(text, ""); }

ichar* istrdupUnescape(const ichar* text) {
  // Unescaping never lengthens a text, so a buffer the size of the original is enough.
  ichar* out = dupTagged(text, "istrdupUnescape");
  if (!out) return nullptr;
  size_t k = 0;
  for (const ichar* p = text; *p; p++) {
    // Both units of a pair are consumed together, so backslash, backslash, 'n' gives a backslash
    // and a plain 'n', not a line feed. A backslash before another letter stays as it is.
    if (p[0] == '\\' && (p[1] == '\\' || p[1] == 'r' || p[1] == 'n')) {
      out[k++] = p[1] == '\\' ? u'\\' : p[1] == 'r' ? u'\r' : u'\n';
      p++;
    } else {
      out[k++] = *p;
    }
  }
  out[k] = 0;
  return out;
}

// Returns a new text with a line feed put after each carriage return. NULL also comes back for an
// empty text, so it does not by itself mean a failed allocation.
ichar* escape015(const ichar* text) {
  if (!text || !*text) return nullptr;
  size_t n = istrlen(text), crs = 0;
  for (size_t i = 0; i < n; i++) crs += text[i] == '\r';
  // For 'a', CR, 'b' this is 3 + 1 + 1 = 5 units, terminator included.
  ichar* out = static_cast<ichar*>(dvkMalloc((n + crs + 1) * sizeof(ichar), "escape015"));
  if (!out) return nullptr;
  size_t k = 0;
  for (size_t i = 0; i < n; i++) {
    out[k++] = text[i];
    if (text[i] == '\r') out[k++] = '\n';
  }
  out[k] = 0;
  return out;
}

ichar* istrchr(const ichar* text, int character) {
  if (!text) return nullptr;
  // Callers pass plain chars too: a negative one stands for its Latin-1 byte.
  ichar wanted = static_cast<ichar>(character < 0 ? character & 0xFF : character);
  // Unlike strchr, a search for zero does not find the terminator.
  if (wanted == 0) return nullptr;
  for (const ichar* p = text; *p; p++)
    if (*p == wanted) return const_cast<ichar*>(p);
  return nullptr;
}

ichar* istrGetExtension(const ichar* text) {
  if (!text || !*text) return nullptr;
  const ichar* dot = nullptr;
  // Starts at the second unit, so a leading dot does not begin an extension: ".profile" gives NULL
  // and "a.tar.gz" gives ".gz". The result points into the text, with the dot.
  for (const ichar* p = text + 1; *p; p++)
    if (*p == '.') dot = p;
  return const_cast<ichar*>(dot);
}

namespace {

int ident(int c) { return c; }

// Compares at most n units, each mapped by f (the first mapped by first).
int compareMapped(const ichar* a, const ichar* b, size_t n, int (*first)(int), int (*rest)(int)) {
  for (size_t i = 0; i < n; i++) {
    int (*f)(int) = i == 0 ? first : rest;
    int ca = f(a[i]), cb = f(b[i]);
    if (ca != cb) return ca - cb;
    // Testing a alone is enough: zero maps only to zero, so b ends at this same unit.
    if (a[i] == 0) return 0;
  }
  return 0;
}

int compare8(const ichar* a, const char* b, size_t n, int (*f)(int)) {
  for (size_t i = 0; i < n; i++) {
    // The cast makes the byte 0xE9 compare equal to the unit 0x00E9; a signed char would turn it
    // negative.
    int ca = f(a[i]), cb = f(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
    if (a[i] == 0) return 0;
  }
  return 0;
}

}  // namespace

// A NULL argument gives 1, even when both are NULL, so the sign of the result is no ordering in
// that case.
int istrcmp(const ichar* a, const ichar* b) { return a && b ? compareMapped(a, b, SIZE_MAX, ident, ident) : 1; }

int istrncmp(const ichar* a, const ichar* b, size_t n) {
  // Comparing no units counts as equal, even for NULL, so this test comes before the NULL check.
  if (n == 0) return 0;
  return a && b ? compareMapped(a, b, n, ident, ident) : 1;
}

int istricmp(const ichar* a, const ichar* b) {
  return a && b ? compareMapped(a, b, SIZE_MAX, icharToLower, icharToLower) : 1;
}

int istrnicmp(const ichar* a, const ichar* b, size_t n) {
  if (n == 0) return 0;
  return a && b ? compareMapped(a, b, n, icharToLower, icharToLower) : 1;
}

int istrcmpc(const ichar* text, const char* text8) { return text && text8 ? compare8(text, text8, SIZE_MAX, ident) : 1; }

int istricmpc(const ichar* text, const char* text8) {
  return text && text8 ? compare8(text, text8, SIZE_MAX, icharToLower) : 1;
}

int istrnicmpc(const ichar* text, const char* text8, size_t n) {
  if (n == 0) return 0;
  return text && text8 ? compare8(text, text8, n, icharToLower) : 1;
}

// Digits are skipped wherever they stand, not only at the end: "F12a" and "Fa" compare equal.
int istrcmpSkipDigits(const ichar* a, const ichar* b) {
  if (!a || !b) return 1;
  for (;;) {
    while (*a && icharIsDigit(*a)) a++;
    while (*b && icharIsDigit(*b)) b++;
    if (*a != *b) return static_cast<int>(*a) - static_cast<int>(*b);
    if (!*a) return 0;
    a++;
    b++;
  }
}

// Only the first unit must match in case: "Abc" equals "ABC" but not "abc".
int istrcmpFirstExact(const ichar* a, const ichar* b) {
  return a && b ? compareMapped(a, b, SIZE_MAX, ident, icharToLower) : 1;
}

// Changes the text in place, one unit for one, so its length stays the same. A result of 0 or
// below leaves the unit alone, since writing a zero would cut the text short.
ichar* istrMap(ichar* text, int (*function)(int)) {
  if (!text || !function) return text;
  for (ichar* p = text; *p; p++) {
    int c = function(*p);
    // A mapping outside the 16-bit range would need a second unit: keep the original.
    if (c > 0 && c <= 0xFFFF) *p = static_cast<ichar>(c);
  }
  return text;
}

ichar* istrToLower(ichar* text) { return istrMap(text, icharToLower); }
ichar* istrToUpper(ichar* text) { return istrMap(text, icharToUpper); }
ichar* istrToLowerInPlace(ichar* text) { return istrMap(text, icharToLower); }

size_t istrCollapseSpaces(ichar* text) {
  if (!text) return 0;
  size_t in = 0, out = 0;
  bool afterCharacter = false;  // a leading run follows no character and stays as it is
  while (text[in]) {
    bool space = icharIsSpace(text[in]);
    if (space && afterCharacter) {
      while (text[in + 1] && icharIsSpace(text[in + 1])) in++;
    }
    afterCharacter = !space;
    text[out++] = text[in++];
  }
  text[out] = 0;
  return out;
}

// Turns CR LF and a lone LF into a single CR, in place; out never gets ahead of in.
size_t istrNormaliseLineEnds(ichar* text) {
  if (!text) return 0;
  size_t in = 0, out = 0;
  while (text[in]) {
    // The pair must be tested before the single line feed. Otherwise the CR would be copied and
    // its LF turned into a second CR.
    if (text[in] == '\r' && text[in + 1] == '\n') {
      text[out++] = '\r';
      in += 2;
    } else if (text[in] == '\n') {
      text[out++] = '\r';
      in++;
    } else {
      text[out++] = text[in++];
    }
  }
  text[out] = 0;
  return out;
}

// Only line feeds are replaced and counted; carriage returns stay.
int istrNewlinesToSpaces(ichar* text) {
  int n = 0;
  for (ichar* p = text; p && *p; p++)
    if (*p == '\n') {
      *p = ' ';
      n++;
    }
  return n;
}

size_t dvkStrlen(const char* text) { return text ? strlen(text) : 0; }

int dvkStrStartsWithNoCase(const char* text, const char* prefix) {
  if (!text || !prefix) return 0;
  for (; *prefix; text++, prefix++) {
    // If text is the shorter one, its terminator differs from the prefix unit and the loop ends
    // before reading beyond it. An empty prefix matches any text.
    if (icharToLower(static_cast<unsigned char>(*text)) != icharToLower(static_cast<unsigned char>(*prefix)))
      return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Snippets

size_t icsnippetSize(int32_t capacity) {
  return sizeof(DVKSnippet) + static_cast<size_t>(capacity > 0 ? capacity : 0) * sizeof(DVKSnippetCell);
}

DVKSnippet* icsnippetCreate(int32_t capacity, DVKChain* chain) {
  if (capacity < 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "icsnippetCreate: capacity %d", static_cast<int>(capacity));
    return nullptr;
  }
  size_t size = icsnippetSize(capacity);
  DVKSnippet* s = static_cast<DVKSnippet*>(dvkChainAlloc(chain, size));
  if (!s) return nullptr;
  // Clearing the block sets count to 0 and the cells to zero; callers set count once they have
  // filled the cells.
  memset(static_cast<void*>(s), 0, size);
  s->capacity = capacity;
  return s;
}

DVKSnippet* icsnippetFromIstr(const ichar* text, DVKChain* chain) {
  if (!text) return nullptr;
  size_t n = istrlen(text);
  // The capacity is a 32-bit number, so the length is checked before the cast below.
  if (n > INT32_MAX) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "icsnippetFromIstr: text too long");
    return nullptr;
  }
  DVKSnippet* s = icsnippetCreate(static_cast<int32_t>(n), chain);
  if (!s) return nullptr;
  // Each unit gets its own cell, so a surrogate pair takes two. No terminator is stored; count
  // alone marks the end.
  for (size_t i = 0; i < n; i++) s->cells[i].code = s->cells[i].unicode = text[i];
  s->count = static_cast<int64_t>(n);
  return s;
}

// memory must have icsnippetSize(snippet->capacity) bytes. Cells beyond the count are not written,
// so they keep whatever the memory held; icsnippetCopy passes a cleared block.
DVKSnippet* icsnippetCopyTo(void* memory, const DVKSnippet* snippet) {
  if (!memory || !snippet) return nullptr;
  DVKSnippet* s = static_cast<DVKSnippet*>(memory);
  int64_t n = snippet->count < 0 ? 0 : snippet->count;
  if (n > snippet->capacity) n = snippet->capacity;
  s->count = n;
  s->capacity = snippet->capacity;
  icsnippetCopyCells(s->cells, snippet->cells, n);
  return s;
}

DVKSnippet* icsnippetCopy(const DVKSnippet* snippet, DVKChain* chain) {
  if (!snippet) return nullptr;
  DVKSnippet* s = icsnippetCreate(snippet->capacity, chain);
  return s ? icsnippetCopyTo(s, snippet) : nullptr;
}

void icsnippetCopyCells(DVKSnippetCell* dst, const DVKSnippetCell* src, int64_t n) {
  if (!dst || !src || n <= 0) return;
  // memmove permits overlapping ranges, so cells can be shifted within one snippet.
  memmove(dst, src, static_cast<size_t>(n) * sizeof(DVKSnippetCell));
}

// Ownership depends on the chain: with one, the text is allocated from it; without one, it comes
// from dvkMalloc and belongs to the caller.
ichar* istrdupcs(const DVKSnippet* snippet, DVKChain* chain) {
  if (!snippet) return nullptr;
  int64_t n = snippet->count < 0 ? 0 : snippet->count;
  if (n > snippet->capacity) n = snippet->capacity;
  size_t size = (static_cast<size_t>(n) + 1) * sizeof(ichar);
  ichar* out = static_cast<ichar*>(chain ? dvkChainAlloc(chain, size) : dvkMalloc(size, "istrdupcs"));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "istrdupcs");
    return nullptr;
  }
  // Takes the cells' code, whereas icsnippet shows their unicode. A zero code becomes a space,
  // since a zero unit would end the text early.
  for (int64_t i = 0; i < n; i++) out[i] = snippet->cells[i].code ? snippet->cells[i].code : u' ';
  out[n] = 0;
  return out;
}

// ---------------------------------------------------------------------------------------------
// Ligature letters for text output

const char* icharLigatureLetters(int unit) {
  // Long s + t reads as plain "st": readers give it so, and a search for "st" should find it.
  static const char* const kLetters[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
  if (unit < 0xFB00 || unit > 0xFB06) return nullptr;
  // The table follows the order of the code points: 0xFB03 has index 3 and gives "ffi". The
  // strings are static and must not be freed.
  return kLetters[unit - 0xFB00];
}

ichar* istrExpandLigatureLetters(const ichar* text) {
  if (!text) return nullptr;
  // Starts at 1 for the terminator. 'o', 0xFB03, 'c', 'e' needs 1 + 1 + 3 + 1 + 1 = 7 units.
  size_t size = 1;
  for (const ichar* p = text; *p; p++) {
    const char* letters = icharLigatureLetters(*p);
    size += letters ? strlen(letters) : 1;
  }
  ichar* out = static_cast<ichar*>(dvkMalloc(size * sizeof(ichar), "istrExpandLigatureLetters"));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "istrExpandLigatureLetters");
    return nullptr;
  }
  size_t k = 0;
  // Must take the same decisions as the counting loop above, or the buffer would not fit the
  // output.
  for (const ichar* p = text; *p; p++) {
    const char* letters = icharLigatureLetters(*p);
    if (!letters) {
      out[k++] = *p;
      continue;
    }
    for (; *letters; letters++) out[k++] = static_cast<ichar>(*letters);
  }
  out[k] = 0;
  return out;
}

// Tells whether the text closes a phrase, judged by its last unit after trailing white space and
// 0xE000 markers are dropped. NULL gives 0, since istrlen returns 0 for it.
int istrEndsPhrase(const ichar* text) {
  size_t n = istrlen(text);
  while (n > 0 && (icharIsSpace(text[n - 1]) || text[n - 1] == 0xE000)) n--;
  if (n == 0) return text && text[0] ? 1 : 0;  // white space alone closes; an empty text does not
  const ichar last = text[n - 1];
  // After a letter, a digit or a soft hyphen the word or sentence may still go on.
  if (icharIsAlnum(last) || last == 0x00AD) return 0;
  for (char c : {'#', '$', '&', '(', '*', '+', ',', '-', '<', '[', '{', '~', '@'})
    if (last == ichar(c)) return 0;
  // An ellipsis after some text leaves the phrase open.
  if (last == u'.' && n >= 5 && text[n - 2] == u'.' && text[n - 3] == u'.') return 0;
  // What remains closes the phrase, such as a single full stop. The ellipsis test needs five
  // units, so "so..." stays open while "a..." ends up here.
  return 1;
}
