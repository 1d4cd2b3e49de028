// Regular expressions of find and replace (see dvkregex.h).
#define PCRE2_CODE_UNIT_WIDTH 8
#include "edit/dvkregex.h"

#include <pcre2.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

// A user's pattern runs against text of one paragraph or one address: these bounds stop a pattern
// that backtracks without end long before a person would notice, and keep its recursion off the
// machine's stack limit.
constexpr uint32_t kMatchLimit = 1000000;
constexpr uint32_t kDepthLimit = 10000;
constexpr PCRE2_SIZE kHeapLimitKiB = 20 * 1024;

// UTF-8 of 16-bit text, with the 16-bit offset of every byte (and of the end) so that match offsets
// can be given back in the caller's units. Unpaired surrogates become U+FFFD, which takes as many
// 16-bit units as the surrogate did.
struct Utf8 {
  std::string bytes;
  std::vector<int32_t> unitOf;  // byte offset -> 16-bit offset; size bytes + 1
};

void put(Utf8* out, uint32_t c, int32_t unit) {
  char b[4];
  int n;
  if (c < 0x80) {
    b[0] = static_cast<char>(c);
    n = 1;
  } else if (c < 0x800) {
    b[0] = static_cast<char>(0xC0 | (c >> 6));
    b[1] = static_cast<char>(0x80 | (c & 0x3F));
    n = 2;
  } else if (c < 0x10000) {
    b[0] = static_cast<char>(0xE0 | (c >> 12));
    b[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    b[2] = static_cast<char>(0x80 | (c & 0x3F));
    n = 3;
  } else {
    b[0] = static_cast<char>(0xF0 | (c >> 18));
    b[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    b[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    b[3] = static_cast<char>(0x80 | (c & 0x3F));
    n = 4;
  }
  out->bytes.append(b, n);
  for (int i = 0; i < n; i++) out->unitOf.push_back(unit);
}

Utf8 toUtf8(const ichar* text, int32_t length) {
  Utf8 out;
  out.bytes.reserve(static_cast<size_t>(length) + 8);
  out.unitOf.reserve(static_cast<size_t>(length) + 9);
  for (int32_t i = 0; i < length;) {
    uint32_t c = text[i];
    int32_t at = i++;
    if (c >= 0xD800 && c <= 0xDBFF && i < length && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    else if (c >= 0xD800 && c <= 0xDFFF)
      c = 0xFFFD;
    put(&out, c, at);
  }
  out.unitOf.push_back(length);
  return out;
}

// 16-bit text of well-formed UTF-8 (PCRE2 checks its subject and gives back whole characters).
std::u16string toUtf16(const char* bytes, size_t size) {
  std::u16string out;
  out.reserve(size);
  for (size_t i = 0; i < size;) {
    auto b = static_cast<unsigned char>(bytes[i]);
    uint32_t c;
    size_t n;
    if (b < 0x80) { c = b; n = 1; }
    else if (b < 0xE0) { c = b & 0x1F; n = 2; }
    else if (b < 0xF0) { c = b & 0x0F; n = 3; }
    else { c = b & 0x07; n = 4; }
    if (i + n > size) break;
    for (size_t k = 1; k < n; k++) c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    i += n;
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

ichar* dupText(const std::u16string& text) {
  auto* out = static_cast<ichar*>(dvkMalloc(sizeof(ichar) * (text.size() + 1), "dvkRegexReplace"));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "dvkRegexReplace");
    return nullptr;
  }
  memcpy(out, text.data(), sizeof(ichar) * text.size());
  out[text.size()] = 0;
  return out;
}

int32_t unitLength(const ichar* text, int32_t length) {
  if (length >= 0) return length;
  size_t n = 0;
  while (text[n]) n++;
  return static_cast<int32_t>(n);
}

// The code of a failed match, recorded.
int matchError(int rc) {
  if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
      rc == PCRE2_ERROR_NOMEMORY) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "Regular expression too complex for the text");
    return DVK_ERR_LIMIT_CHECK;
  }
  PCRE2_UCHAR message[256];
  pcre2_get_error_message(rc, message, sizeof message);
  DVKERR(DVK_ERR_BAD_EXPRESSION, "Regular expression failed: %s", reinterpret_cast<char*>(message));
  return DVK_ERR_BAD_EXPRESSION;
}

}  // namespace

struct DVKRegex {
  pcre2_code* code;
  pcre2_match_context* context;
  pcre2_match_data* data;
};

DVKRegex* dvkRegexCompile(const ichar* pattern, uint32_t options) {
  if (!pattern) {
    DVKERR(DVK_ERR_MISSING_ARGS, "dvkRegexCompile: no pattern");
    return nullptr;
  }
  Utf8 utf8 = toUtf8(pattern, unitLength(pattern, -1));
  uint32_t flags = PCRE2_UTF | PCRE2_UCP;
  if (options & DVK_REGEX_CASELESS) flags |= PCRE2_CASELESS;
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8.bytes.data()), utf8.bytes.size(), flags,
                                   &error, &offset, nullptr);
  if (!code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    const int32_t at = offset < utf8.unitOf.size() ? utf8.unitOf[offset] : 0;
    DVKERR(DVK_ERR_BAD_EXPRESSION, "Invalid regular expression at %d: %s", at, reinterpret_cast<char*>(message));
    return nullptr;
  }
  auto* regex = static_cast<DVKRegex*>(dvkCalloc(sizeof(DVKRegex), "dvkRegexCompile"));
  pcre2_match_context* context = regex ? pcre2_match_context_create(nullptr) : nullptr;
  pcre2_match_data* data = context ? pcre2_match_data_create_from_pattern(code, nullptr) : nullptr;
  if (!data) {
    if (context) pcre2_match_context_free(context);
    pcre2_code_free(code);
    free(regex);
    DVKERR(DVK_ERR_NO_MEMORY, "dvkRegexCompile");
    return nullptr;
  }
  pcre2_set_match_limit(context, kMatchLimit);
  pcre2_set_depth_limit(context, kDepthLimit);
  pcre2_set_heap_limit(context, static_cast<uint32_t>(kHeapLimitKiB));
  regex->code = code;
  regex->context = context;
  regex->data = data;
  return regex;
}

void dvkRegexFree(DVKRegex* regex) {
  if (!regex) return;
  pcre2_match_data_free(regex->data);
  pcre2_match_context_free(regex->context);
  pcre2_code_free(regex->code);
  free(regex);
}

int dvkRegexSearch(DVKRegex* regex, const ichar* text, int32_t length, int32_t from, int32_t* start,
                   int32_t* end) {
  if (!regex || !text || !start || !end) {
    DVKERR(DVK_ERR_MISSING_ARGS, "dvkRegexSearch");
    return DVK_ERR_MISSING_ARGS;
  }
  length = unitLength(text, length);
  if (from < 0 || from > length) return 0;
  Utf8 utf8 = toUtf8(text, length);
  // The byte where unit `from` begins (a unit inside a surrogate pair moves to the pair's end).
  size_t byte = 0;
  while (byte < utf8.bytes.size() && utf8.unitOf[byte] < from) byte++;
  int rc = pcre2_match(regex->code, reinterpret_cast<PCRE2_SPTR>(utf8.bytes.data()), utf8.bytes.size(), byte, 0,
                       regex->data, regex->context);
  if (rc == PCRE2_ERROR_NOMATCH) {
    dvkErrorClear();
    return 0;
  }
  if (rc < 0) return matchError(rc);
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(regex->data);
  *start = utf8.unitOf[ov[0]];
  *end = utf8.unitOf[ov[1]];
  return 1;
}

ichar* dvkRegexReplace(const ichar* text, const ichar* pattern, const ichar* replacement) {
  return dvkRegexReplaceEx(text, pattern, replacement, 0, nullptr);
}

ichar* dvkRegexReplaceEx(const ichar* text, const ichar* pattern, const ichar* replacement, uint32_t options,
                         int32_t* count) {
  if (count) *count = 0;
  if (!text || !pattern || !replacement) {
    DVKERR(DVK_ERR_MISSING_ARGS, "dvkRegexReplace");
    return nullptr;
  }
  DVKRegex* regex = dvkRegexCompile(pattern, options);
  if (!regex) return nullptr;
  Utf8 subject = toUtf8(text, unitLength(text, -1));
  Utf8 rewrite = toUtf8(replacement, unitLength(replacement, -1));
  const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject.bytes.data());
  const size_t size = subject.bytes.size();
  std::string out;
  out.reserve(size);
  int32_t made = 0;
  size_t at = 0;       // where the next search starts
  size_t copied = 0;   // text before this is in out
  int status = 0;
  while (at <= size) {
    // After an empty match the next one must not be empty at the same place, or the loop would
    // stand still.
    int rc = pcre2_match(regex->code, bytes, size, at, 0, regex->data, regex->context);
    if (rc == PCRE2_ERROR_NOMATCH) break;
    if (rc < 0) {
      status = matchError(rc);
      break;
    }
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(regex->data);
    const uint32_t groups = pcre2_get_ovector_count(regex->data);
    out.append(subject.bytes, copied, ov[0] - copied);
    // The template: \0 to \9 name groups (an unset or absent group gives nothing), \x any other
    // character stands for x.
    const std::string& t = rewrite.bytes;
    for (size_t i = 0; i < t.size(); i++) {
      if (t[i] == '\\' && i + 1 < t.size()) {
        const char next = t[++i];
        if (next >= '0' && next <= '9') {
          const uint32_t g = static_cast<uint32_t>(next - '0');
          if (g < groups && static_cast<int>(g) < rc && ov[2 * g] != PCRE2_UNSET)
            out.append(subject.bytes, ov[2 * g], ov[2 * g + 1] - ov[2 * g]);
        } else {
          out.push_back(next);
        }
      } else {
        out.push_back(t[i]);
      }
    }
    made++;
    copied = ov[1];
    if (ov[1] > ov[0]) {
      at = ov[1];
    } else {
      // An empty match: the character there is kept and the search goes on after it.
      if (ov[1] >= size) break;
      size_t step = 1;
      while (ov[1] + step < size && (static_cast<unsigned char>(subject.bytes[ov[1] + step]) & 0xC0) == 0x80) step++;
      out.append(subject.bytes, ov[1], step);
      copied = ov[1] + step;
      at = copied;
    }
  }
  dvkRegexFree(regex);
  if (status) return nullptr;
  if (!made) {
    dvkErrorClear();
    return nullptr;
  }
  out.append(subject.bytes, copied, std::string::npos);
  if (count) *count = made;
  return dupText(toUtf16(out.data(), out.size()));
}
