// 8-bit texts, numbers, sorting, paths, wildcards and Base64.
#include "runtime/utils.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"

namespace {

inline unsigned char latin1Lower(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<unsigned char>(c + 32);
  return c;
}

inline unsigned char latin1Upper(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<unsigned char>(c - 32);
  return c;
}

inline int byteLower(char c) { return icharToLower(static_cast<unsigned char>(c)); }

inline bool isSep(int c) { return c == '/' || c == '\\'; }

}  // namespace

// ---- 8-bit texts ----------------------------------------------------------------------------

size_t dvkStrcpy(char* dst, const char* src) {
  if (!dst || !src) return 0;
  return dvkStrncpy(dst, src, strlen(src));
}

size_t dvkStrncpy(char* dst, const char* src, size_t n) {
  if (!dst || !src) return 0;
  size_t i = 0;
  while (i < n && src[i]) {
    dst[i] = src[i];
    i++;
  }
  dst[i] = 0;
  return i;
}

char* dvkStrdup(const char* text) {
  if (!text) return nullptr;
  size_t n = strlen(text) + 1;
  char* copy = static_cast<char*>(dvkMalloc(n, "dvkStrdup"));
  if (!copy) {
    DVKERR(DVK_ERR_NO_MEMORY, "No memory for string dup");
    return nullptr;
  }
  memcpy(copy, text, n);
  return copy;
}

int dvkStricmp(const char* a, const char* b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  // ASCII folding whatever the process locale, like the C locale's comparison.
  for (;; a++, b++) {
    int ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca += 32;
    if (cb >= 'A' && cb <= 'Z') cb += 32;
    if (ca != cb) return ca - cb;
    if (!ca) return 0;
  }
}

int dvkStrnicmp(const char* a, const char* b, size_t n) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  for (size_t i = 0; i < n; i++) {
    int ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (icharToLower(ca) != icharToLower(cb)) return ca - cb;
    if (!ca) return 0;
  }
  return 0;
}

char* dvkStristr(const char* text, const char* find) {
  if (!text || !find) return nullptr;
  if (!*find) return const_cast<char*>(text);
  for (const char* t = text; *t; t++) {
    size_t i = 0;
    while (find[i] && t[i] && byteLower(t[i]) == byteLower(find[i])) i++;
    if (!find[i]) return const_cast<char*>(t);
    if (!t[i]) break;
  }
  return nullptr;
}

int64_t dvkStrFindNoCaseOffset(const char* pattern, const char* text) {
  if (!pattern || !text) return -1;
  size_t plen = strlen(pattern);
  if (plen == 0) return 0;
  size_t m = 0;
  for (size_t i = 0; text[i]; i++) {
    if (byteLower(text[i]) == byteLower(pattern[m])) {
      if (++m == plen) return static_cast<int64_t>(i + 1 - plen);
    } else {
      m = 0;
    }
  }
  return -1;
}

char* dvkStrToLower(char* text) {
  if (!text) return nullptr;
  for (char* p = text; *p; p++) *p = static_cast<char>(latin1Lower(static_cast<unsigned char>(*p)));
  return text;
}

char* dvkStrToUpper(char* text) {
  if (!text) return nullptr;
  for (char* p = text; *p; p++) *p = static_cast<char>(latin1Upper(static_cast<unsigned char>(*p)));
  return text;
}

size_t dvkStrcpyLower(char* dst, const char* src) {
  if (!dst || !src) return 0;
  size_t i = 0;
  for (; src[i]; i++) dst[i] = static_cast<char>(latin1Lower(static_cast<unsigned char>(src[i])));
  dst[i] = 0;
  return i;
}

char* dvkRemoveSpaces(char* text) {
  if (!text) return nullptr;
  char* out = text;
  for (const char* p = text; *p; p++)
    if (*p != ' ') *out++ = *p;
  *out = 0;
  return text;
}

ichar* istrRemoveSpaces(ichar* text) {
  if (!text) return nullptr;
  ichar* out = text;
  for (const ichar* p = text; *p; p++)
    if (!icharIsSpace(*p)) *out++ = *p;
  *out = 0;
  return text;
}

char* dvkSpacesToUnderscores(char* text) {
  if (!text) return nullptr;
  for (char* p = text; *p; p++)
    if (*p == ' ') *p = '_';
  return text;
}

ichar* istrCapitaliseWords(ichar* text) {
  if (!text) return nullptr;
  bool start = true;
  for (ichar* p = text; *p; p++) {
    if (start) *p = static_cast<ichar>(icharToUpper(*p));
    start = icharIsSpace(*p) != 0;
  }
  return text;
}

const char* dvkSkipToSpace(const char* text) {
  if (!text) return nullptr;
  while (*text && *text != ' ') text++;
  return text;
}

const ichar* istrSkipFirstWord(const ichar* text) {
  if (!text) return nullptr;
  while (*text && *text != u' ') text++;
  while (*text == u' ') text++;
  if (*text == u'(') text++;
  return text;
}

size_t dvkStripNonPrintable(unsigned char* bytes, size_t n) {
  if (!bytes) return 0;
  bool visible = false;
  for (size_t i = 0; i < n && !visible; i++) visible = bytes[i] >= 33 && bytes[i] <= 126;
  if (!visible) return 0;
  size_t out = 0;
  for (size_t i = 0; i < n; i++)
    if (bytes[i] >= 32 && bytes[i] <= 126) bytes[out++] = bytes[i];
  if (out < n) bytes[out] = 0;
  return out;
}

int dvkIsAscii(const char* text) {
  if (!text) return 0;
  for (; *text; text++)
    if (static_cast<unsigned char>(*text) > 126) return 0;
  return 1;
}

char** makeStringArray(const char* block, size_t length, int32_t* count) {
  if (count) *count = 0;
  if (!block || length == 0) return nullptr;
  std::vector<const char*> texts;
  size_t pos = 0;
  while (pos < length) {
    const void* zero = memchr(block + pos, 0, length - pos);
    if (!zero) break;
    texts.push_back(block + pos);
    pos = static_cast<size_t>(static_cast<const char*>(zero) - block) + 1;
  }
  if (texts.empty() || texts.size() > INT32_MAX) return nullptr;
  auto** array = static_cast<char**>(dvkMalloc((texts.size() + 1) * sizeof(char*), "makeStringArray"));
  if (!array) return nullptr;
  for (size_t i = 0; i < texts.size(); i++) array[i] = const_cast<char*>(texts[i]);
  array[texts.size()] = nullptr;
  if (count) *count = static_cast<int32_t>(texts.size());
  return array;
}

int dvkCompareFirstByteDesc(const void* a, const void* b) {
  return static_cast<int>(*static_cast<const unsigned char*>(b)) - *static_cast<const unsigned char*>(a);
}

// ---- Numbers --------------------------------------------------------------------------------

int dvkHexDigitValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int dvkIsHexDigit(int c) { return dvkHexDigitValue(c) >= 0; }

uint32_t dvkHexToInt(const char* text) {
  uint32_t value = 0;
  if (!text) return 0;
  for (int d; (d = dvkHexDigitValue(static_cast<unsigned char>(*text))) >= 0; text++) value = value * 16 + d;
  return value;
}

int dvkBase62(char* buffer, uint32_t n) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  if (!buffer) return 0;
  char tmp[8];
  int len = 0;
  do {
    tmp[len++] = digits[n % 62];
    n /= 62;
  } while (n);
  for (int i = 0; i < len; i++) buffer[i] = tmp[len - 1 - i];
  buffer[len] = 0;
  return len;
}

int dvkBase62Name(char* buffer, uint32_t n) { return dvkBase62(buffer, n); }

int dvkIsInteger(const char* text) {
  if (!text || !*text) return 0;
  if (*text == '+' || *text == '-') text++;
  // A sign alone (or an exponent of "E-") is no number.
  if (!*text) return 0;
  for (; *text; text++)
    if (*text < '0' || *text > '9') return 0;
  return 1;
}

int dvkIsReal(const char* text) {
  if (!text || !*text) return 0;
  if (*text == '+' || *text == '-') text++;
  int points = 0, digits = 0;
  for (; *text; text++) {
    if (*text >= '0' && *text <= '9')
      digits++;
    else if (*text == '.')
      points++;
    else if (*text == 'E' || *text == 'e')
      return digits > 0 && dvkIsInteger(text + 1);
    else
      return 0;
  }
  return digits > 0 && points == 1;
}

int dvkIsNumber(const char* text) { return dvkIsInteger(text) || dvkIsReal(text); }

float dvkHypot(double a, double b) { return static_cast<float>(std::sqrt(a * a + b * b)); }

uint32_t dvkReadBE32(const uint8_t* bytes) {
  if (!bytes) return 0;
  return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
         (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
}

void dvkFillWhite32(void* pixels, size_t n) {
  if (!pixels) return;
  static const unsigned char white[4] = {0xFF, 0xFF, 0xFF, 0x00};
  auto* p = static_cast<unsigned char*>(pixels);
  size_t words = n / 4 + (n % 4 ? 1 : 0);
  for (size_t i = 0; i < words; i++) memcpy(p + i * 4, white, 4);
}

// ---- Sorting --------------------------------------------------------------------------------

namespace {

// Shell's method with the gap sequence g -> (5g - 1) / 11 above 4, then 1.
template <typename Compare>
void shellSortPasses(void* array, size_t count, size_t size, Compare compare) {
  if (!array || count < 2 || size == 0) return;
  unsigned char stackBuffer[128];
  unsigned char* tmp = stackBuffer;
  void* heap = nullptr;
  if (size > sizeof stackBuffer) {
    heap = dvkMalloc(size, "shell_sort");
    if (!heap) return;
    tmp = static_cast<unsigned char*>(heap);
  }
  auto* base = static_cast<unsigned char*>(array);
  size_t gap = count;
  while (gap > 1) {
    gap = gap > 4 ? (5 * gap - 1) / 11 : 1;
    for (size_t i = gap; i < count; i++) {
      memcpy(tmp, base + i * size, size);
      size_t j = i;
      while (j >= gap && compare(base + (j - gap) * size, tmp) > 0) {
        memcpy(base + j * size, base + (j - gap) * size, size);
        j -= gap;
      }
      if (j != i) memcpy(base + j * size, tmp, size);
    }
  }
  free(heap);
}

}  // namespace

void shell_sort(void* array, size_t count, size_t size, DVKCompareFn compare) {
  if (!compare) return;
  shellSortPasses(array, count, size, [compare](const void* a, const void* b) { return compare(a, b); });
}

void dvkSortX(void* array, size_t count, size_t size, DVKCompareXFn compare, void* context) {
  if (!compare) return;
  shellSortPasses(array, count, size,
                  [compare, context](const void* a, const void* b) { return compare(a, b, context); });
}

// ---- Paths ----------------------------------------------------------------------------------

namespace {

template <typename Char>
void pathSplit(Char* folder, Char* name, const Char* path) {
  if (!path) {
    if (folder) *folder = 0;
    if (name) *name = 0;
    return;
  }
  const Char* sep = nullptr;
  for (const Char* p = path; *p; p++)
    if (isSep(*p)) sep = p;
  const Char* nameStart = sep ? sep + 1 : path;
  if (folder) {
    size_t n = sep ? static_cast<size_t>(sep - path) : 0;
    memmove(folder, path, n * sizeof(Char));
    folder[n] = 0;
  }
  if (name) {
    size_t n = 0;
    while (nameStart[n]) n++;
    memmove(name, nameStart, (n + 1) * sizeof(Char));
  }
}

template <typename Char>
void pathSplitExt(Char* base, Char* extension, const Char* name) {
  if (!name) {
    if (base) *base = 0;
    if (extension) *extension = 0;
    return;
  }
  // Only a point in the last path element separates an extension.
  const Char* element = name;
  for (const Char* p = name; *p; p++)
    if (isSep(*p)) element = p + 1;
  const Char* dot = nullptr;
  const Char* end = element;
  for (; *end; end++)
    if (*end == '.' && end != element) dot = end;
  size_t baseLen = dot ? static_cast<size_t>(dot - name) : static_cast<size_t>(end - name);
  size_t extLen = dot ? static_cast<size_t>(end - dot - 1) : 0;
  // Write the extension first: base may share memory with name.
  if (extension) {
    if (dot) memmove(extension, dot + 1, extLen * sizeof(Char));
    extension[extLen] = 0;
  }
  if (base) {
    memmove(base, name, baseLen * sizeof(Char));
    base[baseLen] = 0;
  }
}

}  // namespace

void dvkPathSplit(char* folder, char* name, const char* path) { pathSplit(folder, name, path); }

void istrPathSplit(ichar* folder, ichar* name, const ichar* path) { pathSplit(folder, name, path); }

const char* dvkPathFileName(const char* path) {
  if (!path) return nullptr;
  const char* back = strrchr(path, '\\');
  if (back) return back + 1;
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : nullptr;
}

void dvkPathSplitExt(char* base, char* extension, const char* name) { pathSplitExt(base, extension, name); }

void istrPathSplitExt(ichar* base, ichar* extension, const ichar* name) { pathSplitExt(base, extension, name); }

void dvkPathBaseName(char* out, const char* path) {
  if (!out) return;
  if (!path) {
    *out = 0;
    return;
  }
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (isSep(*p)) name = p + 1;
  pathSplitExt(out, static_cast<char*>(nullptr), name);
}

char* dvkPathShortenName(char* path) {
  // The longest file name (one path element) the file systems of this platform accept, in bytes.
  constexpr size_t kNameMax = NAME_MAX;
  if (!path) return nullptr;
  char* name = path;
  for (char* p = path; *p; p++)
    if (isSep(*p)) name = p + 1;
  size_t len = strlen(name);
  while (len > kNameMax) {
    // Remove the whole UTF-8 character at the middle, so the name stays valid UTF-8.
    size_t mid = len / 2;
    while (mid > 0 && (static_cast<unsigned char>(name[mid]) & 0xC0) == 0x80) mid--;
    size_t end = mid + 1;
    while (end < len && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) end++;
    memmove(name + mid, name + end, len - end + 1);
    len -= end - mid;
  }
  return path;
}

// ---- Wildcards ------------------------------------------------------------------------------

namespace {

struct PatternElement {
  enum Kind { End, Literal, Any, Star } kind;
  ichar ch;
  int length;
};

PatternElement patternAt(const ichar* p) {
  switch (*p) {
    case 0: return {PatternElement::End, 0, 0};
    case u'\\':
      if (p[1]) return {PatternElement::Literal, p[1], 2};
      return {PatternElement::Literal, u'\\', 1};
    case u'*': return {PatternElement::Star, 0, 1};
    case u'?': return {PatternElement::Any, 0, 1};
    case u'^': return {PatternElement::Literal, u'\n', 1};
    case u'$': return {PatternElement::Literal, u'\r', 1};
    default: return {PatternElement::Literal, *p, 1};
  }
}

bool elementMatches(const PatternElement& e, ichar c, int ignoreCase) {
  if (e.kind == PatternElement::Any) return true;
  if (e.kind != PatternElement::Literal) return false;
  return c == e.ch || (ignoreCase && icharToLower(c) == icharToLower(e.ch));
}

inline bool isLineEnd(ichar c) { return c == u'\r' || c == u'\n'; }

// Remembers (text position, pattern position) pairs already known to fail, so patterns with many
// stars stay polynomial.
struct WildcardMemo {
  const ichar* text = nullptr;
  const ichar* pattern = nullptr;
  size_t patternLength = 0;
  std::vector<bool> failed;
  bool enabled = false;
};

bool wildcardMatch(const ichar* t, const ichar* p, int ignoreCase, WildcardMemo& memo) {
  for (;;) {
    PatternElement e = patternAt(p);
    if (!*t) {
      while (e.kind == PatternElement::Star) e = patternAt(p += 1);
      return e.kind == PatternElement::End;
    }
    if (e.kind == PatternElement::End) {
      while (isLineEnd(*t)) t++;
      return !*t;
    }
    if (e.kind == PatternElement::Star) {
      const ichar* rest = p + 1;
      while (*rest == u'*') rest++;
      PatternElement next = patternAt(rest);
      if (next.kind == PatternElement::End) return true;
      for (const ichar* s = t; *s; s++) {
        if (!elementMatches(next, *s, ignoreCase)) continue;
        size_t key = 0;
        if (memo.enabled) {
          key = static_cast<size_t>(s - memo.text) * (memo.patternLength + 1) +
                static_cast<size_t>(rest - memo.pattern);
          if (memo.failed[key]) continue;
        }
        if (wildcardMatch(s, rest, ignoreCase, memo)) return true;
        if (memo.enabled) memo.failed[key] = true;
      }
      return false;
    }
    if (elementMatches(e, *t, ignoreCase)) {
      t++;
      p += e.length;
      continue;
    }
    if (isLineEnd(*t)) {
      t++;
      continue;
    }
    return false;
  }
}

}  // namespace

int istrWildcardMatchAt(const ichar* text, const ichar* pattern, int ignoreCase) {
  if (!text || !pattern) return 0;
  WildcardMemo memo;
  memo.text = text;
  memo.pattern = pattern;
  size_t tl = istrlen(text);
  memo.patternLength = istrlen(pattern);
  if (tl > 0 && memo.patternLength > 0 && (tl + 1) <= (size_t{1} << 26) / (memo.patternLength + 1)) {
    memo.failed.assign((tl + 1) * (memo.patternLength + 1), false);
    memo.enabled = true;
  }
  return wildcardMatch(text, pattern, ignoreCase, memo) ? 1 : 0;
}

int istrWildcardMatchCopy(const ichar* text, const ichar* pattern, int ignoreCase) {
  // The matcher reads '^' and '$' as line ends without rewriting the pattern, so no copy is needed.
  return istrWildcardMatchAt(text, pattern, ignoreCase);
}

int istrWildcardMatch(const ichar* text, const ichar* pattern, int ignoreCase) {
  return istrWildcardMatchCopy(text, pattern, ignoreCase);
}

int dvkWildcardMatchC(const char* text, const char* pattern, int ignoreCase) {
  if (!text || !pattern) return 0;
  ichar t[257], p[257];
  istrncpyc(t, text, 256);
  istrncpyc(p, pattern, 256);
  return istrWildcardMatch(t, p, ignoreCase);
}

// ---- Base64 ---------------------------------------------------------------------------------

namespace {
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

int base64_encode(const unsigned char* bytes, size_t n, char** out) {
  if (!out || (!bytes && n)) {
    DVKERR(DVK_ERR_INVALID_ARG, "base64_encode");
    return DVK_ERR_INVALID_ARG;
  }
  *out = nullptr;
  if (n > (SIZE_MAX - 1) / 4 * 3 - 2) {
    DVKERR(DVK_ERR_NO_MEMORY, "unable to decode string");
    return DVK_ERR_NO_MEMORY;
  }
  size_t outLen = (n + 2) / 3 * 4;
  char* text = static_cast<char*>(dvkMalloc(outLen + 1, "base64_encode"));
  if (!text) {
    DVKERR(DVK_ERR_NO_MEMORY, "unable to decode string");
    return DVK_ERR_NO_MEMORY;
  }
  size_t o = 0;
  for (size_t i = 0; i < n; i += 3) {
    uint32_t v = static_cast<uint32_t>(bytes[i]) << 16;
    if (i + 1 < n) v |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (i + 2 < n) v |= bytes[i + 2];
    text[o++] = kBase64[(v >> 18) & 63];
    text[o++] = kBase64[(v >> 12) & 63];
    text[o++] = i + 1 < n ? kBase64[(v >> 6) & 63] : '=';
    text[o++] = i + 2 < n ? kBase64[v & 63] : '=';
  }
  text[o] = 0;
  *out = text;
  return 0;
}

int base64_decode(const char* text, size_t length, unsigned char** out, size_t* outLength) {
  if (out) *out = nullptr;
  if (outLength) *outLength = 0;
  if (!text || !out || !outLength) {
    DVKERR(DVK_ERR_INVALID_ARG, "unable to decode string");
    return DVK_ERR_INVALID_ARG;
  }
  if (length > (SIZE_MAX - 1) / 2) {
    DVKERR(DVK_ERR_NO_MEMORY, "unable to decode string");
    return DVK_ERR_NO_MEMORY;
  }
  size_t capacity = length * 2;
  auto* data = static_cast<unsigned char*>(dvkMalloc(capacity + 1, "base64_decode"));
  if (!data) {
    DVKERR(DVK_ERR_NO_MEMORY, "unable to decode string");
    return DVK_ERR_NO_MEMORY;
  }
  auto fail = [&](int code) {
    free(data);
    DVKERR(code, "unable to decode string");
    return code;
  };
  size_t o = 0;
  uint32_t group = 0;
  int inGroup = 0, pads = 0;
  for (size_t i = 0; i < length; i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '=') {
      if (++pads > 3) return fail(DVK_ERR_INVALID_DATA);
      continue;
    }
    int v = base64Value(c);
    if (v < 0) continue;
    if (pads) return fail(DVK_ERR_INVALID_DATA);
    group = (group << 6) | static_cast<uint32_t>(v);
    if (++inGroup == 4) {
      if (o + 3 > capacity) return fail(DVK_ERR_BUFFER_TOO_SMALL);
      data[o++] = static_cast<unsigned char>(group >> 16);
      data[o++] = static_cast<unsigned char>(group >> 8);
      data[o++] = static_cast<unsigned char>(group);
      group = 0;
      inGroup = 0;
    }
  }
  if (inGroup) {
    // A last group of 2 or 3 characters must be completed by its padding; 1 character holds no byte.
    if (inGroup == 1 || inGroup + pads != 4) return fail(DVK_ERR_INVALID_DATA);
    if (o + static_cast<size_t>(inGroup - 1) > capacity) return fail(DVK_ERR_BUFFER_TOO_SMALL);
    group <<= 6 * (4 - inGroup);
    data[o++] = static_cast<unsigned char>(group >> 16);
    if (inGroup == 3) data[o++] = static_cast<unsigned char>(group >> 8);
  } else if (pads) {
    return fail(DVK_ERR_INVALID_DATA);
  }
  data[o] = 0;
  *out = data;
  *outLength = o;
  return 0;
}
