// UTF-8 clean-ups of font names, the replace buffer and Roman numerals for page labels.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/global.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"

// ---- UTF-8 clean-ups ------------------------------------------------------------------------

namespace {

inline bool isControl(ichar c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Runs clean over the 16-bit form of a UTF-8 text and writes the result back in place. Text that is
// not UTF-8 (a Latin-1 name, say) is left as it is.
template <typename Clean>
char* utf8Clean(char* text, Clean clean) {
  if (!text || !*text || !dvkIsValidUTF8(text)) return text;
  ichar* wide = utf8toistrAlloc(text);
  if (!wide) return text;
  clean(wide);
  size_t size = istrUTF8Size(wide);
  if (size <= strlen(text) + 1) istrtoUTF8(text, size, wide);
  free(wide);
  return text;
}

}  // namespace

char* dvkUTF8RemoveSpaces(char* text) {
  return utf8Clean(text, [](ichar* w) { istrRemoveSpaces(w); });
}

char* dvkUTF8KeepAlnum(char* text) {
  return utf8Clean(text, [](ichar* w) {
    ichar* out = w;
    for (const ichar* p = w; *p; p++)
      if (icharIsAlnum(*p)) *out++ = *p;
    *out = 0;
  });
}

char* dvkUTF8SkipToAlnum(char* text) {
  return utf8Clean(text, [](ichar* w) {
    const ichar* p = w;
    while (*p && !icharIsAlnum(*p)) p++;
    memmove(w, p, (istrlen(p) + 1) * sizeof(ichar));
  });
}

char* dvkUTF8TrimEnd(const char* text) {
  if (!text) return nullptr;
  char* copy = static_cast<char*>(dvkMalloc(strlen(text) + 1, "dvkUTF8TrimEnd"));
  if (!copy) return nullptr;
  strcpy(copy, text);
  return utf8Clean(copy, [](ichar* w) {
    size_t len = istrlen(w);
    while (len > 0 && isControl(w[len - 1])) w[--len] = 0;
  });
}

const char* dvkFontDisplayName(const char* name) {
  char* out = dvkGlobalScratch()->fontName;
  const size_t room = sizeof dvkGlobalScratch()->fontName - 1;
  size_t o = 0;
  if (name) {
    auto isUpper = [](char c) { return c >= 'A' && c <= 'Z'; };
    for (size_t i = 0; name[i] && name[i] != ',' && o < room; i++) {
      char c = name[i];
      // A space before a capital that starts a word; none after a space already there.
      if (i > 0 && isUpper(c) && !isUpper(name[i - 1]) && name[i - 1] != '-' && name[i - 1] != ' ') {
        if (o + 1 >= room) break;
        out[o++] = ' ';
      }
      out[o++] = c;
    }
  }
  out[o] = 0;
  return out;
}

const char* dvkFontNameSkipSubset(const char* name) {
  if (!name) return nullptr;
  if (strnlen(name, 7) == 7 && name[6] == '+' && strcmp(name + 6, "+TVEF") != 0) return name + 7;
  return name;
}

// ---- Replace buffer -------------------------------------------------------------------------

ichar* istrReplaceAll(const ichar* text, const ichar* find, const ichar* replacement) {
  if (!text || !find || !*find) return nullptr;
  const size_t len = istrlen(text), findLen = istrlen(find);
  const size_t replLen = replacement ? istrlen(replacement) : 0;
  // Matches never overlap, so len * replLen / findLen (+ rounding) bounds the output.
  if (replLen && len > (SIZE_MAX / sizeof(ichar) - 16) / replLen) {
    DVKERR(DVK_ERR_NO_MEMORY, "Text Search and Replace buffer");
    return nullptr;
  }
  size_t size = len * replLen / findLen + 10;
  if (size < len + 1) size = len + 1;
  auto* result = static_cast<ichar*>(dvkMalloc(size * sizeof(ichar), "Text Search and Replace buffer"));
  if (!result) return nullptr;

  ichar* out = result;
  ichar* matchStart = result;
  size_t m = 0;
  for (size_t i = 0;; i++) {
    if (m == findLen) {
      // No replacement text: the match stays as it is.
      if (replacement) {
        out = matchStart;
        memcpy(out, replacement, replLen * sizeof(ichar));
        out += replLen;
      }
      m = 0;
    }
    ichar c = text[i];
    if (!c) break;
    *out++ = c;
    // A unit that breaks a partial match is not tried as the start of a new one.
    if (icharToLower(c) == icharToLower(find[m])) {
      if (m == 0) matchStart = out - 1;
      m++;
    } else {
      m = 0;
    }
  }
  *out = 0;
  return result;
}

// ---- Roman numerals -------------------------------------------------------------------------

int dvkRomanDigit(char digit, int position, char* out) {
  if (!out) return -1;
  out[0] = 0;
  if (digit < '1' || digit > '9') return 0;  // 0 and a sign write nothing
  int d = digit - '0';
  if (position < 0 || position > 6 || (position == 6 && d >= 5)) return -1;
  static const char table[7][3] = {{'i', 'v', 'x'}, {'x', 'l', 'c'}, {'c', 'd', 'm'}, {'m', 'V', 'X'},
                                   {'X', 'L', 'C'}, {'C', 'D', 'M'}, {'M', 0, 0}};
  char one = table[position][0], five = table[position][1], ten = table[position][2];
  if (position == 3 && d >= 6) one = 'I';
  int n = 0;
  switch (d) {
    case 4:
      if (position == 3 || position == 6) {
        for (int i = 0; i < 4; i++) out[n++] = one;
      } else {
        out[n++] = one;
        out[n++] = five;
      }
      break;
    case 9:
      out[n++] = one;
      out[n++] = ten;
      break;
    default:
      if (d >= 5) out[n++] = five;
      for (int i = 0; i < d % 5; i++) out[n++] = one;
      break;
  }
  out[n] = 0;
  return n;
}

const char* dvkRomanNumeral(int32_t number) {
  char* out = dvkGlobalScratch()->roman;
  out[0] = 0;
  char decimal[16];
  snprintf(decimal, sizeof decimal, "%d", number);
  int digits = 0;
  for (const char* p = decimal; *p; p++)
    if (*p >= '0' && *p <= '9') digits++;
  size_t o = 0;
  for (const char* p = decimal; *p; p++) {
    int position = (*p >= '0' && *p <= '9') ? --digits : digits;
    char letters[8];
    int n = dvkRomanDigit(*p, position, letters);
    if (n < 0) {
      out[0] = 0;  // beyond the letters of the table
      return out;
    }
    memcpy(out + o, letters, static_cast<size_t>(n));
    o += static_cast<size_t>(n);
  }
  out[o] = 0;
  return out;
}
