// A Type 1 program's own encoding from its text. Bounds: the program's bytes as given; every read
// is checked against their end, and a program read here to no answer (for any reason) is left to
// FreeType rather than guessed at.
#include "fonts/zptype1encoding.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "fonts/zpencoding.h"
#include "fonts/zptype1.h"
#include "pdf/zpfobject.h"

namespace {

// Longer glyph names are left to FreeType, which hands back at most 127 bytes of them.
constexpr size_t kMaxGlyphName = 127;

// The character classes by table: they are asked of every byte of the program's text.
enum : uint8_t { kSpace = 1, kDelimiter = 2 };
constexpr std::array<uint8_t, 256> kClass = [] {
  std::array<uint8_t, 256> table{};
  for (char c : {' ', '\t', '\r', '\n', '\f', '\0'}) table[static_cast<uint8_t>(c)] = kSpace | kDelimiter;
  for (char c : {'/', '{', '}', '[', ']', '(', ')', '<', '>', '%'}) table[static_cast<uint8_t>(c)] = kDelimiter;
  return table;
}();
bool isSpace(uint8_t c) { return kClass[c] & kSpace; }
bool isDelimiter(uint8_t c) { return kClass[c] & kDelimiter; }

// PostScript tokens of a text: names keep their slash, a procedure is one token, a string or a
// comment is passed over. Binary data is skipped by the caller (skip()).
class Tokens {
 public:
  Tokens(const uint8_t* text, size_t length) : p_(text), end_(text + length) {}

  // The next token; false at the end or in a token that runs past it.
  bool next(std::string_view* token) {
    for (;;) {
      while (p_ < end_ && isSpace(*p_)) p_++;
      if (p_ >= end_) return false;
      if (*p_ == '%') {
        while (p_ < end_ && *p_ != '\n' && *p_ != '\r') p_++;
        continue;
      }
      break;
    }
    const uint8_t* start = p_;
    if (*p_ == '{') return procedure(token);
    if (*p_ == '(') {
      if (!string()) return false;
      *token = view(start, p_);
      return true;
    }
    if (*p_ == '/') {
      p_++;
      while (p_ < end_ && !isDelimiter(*p_)) p_++;
    } else if (isDelimiter(*p_)) {
      p_++;  // [ ] } < > ) each stand alone
    } else {
      while (p_ < end_ && !isDelimiter(*p_)) p_++;
    }
    *token = view(start, p_);
    return !token->empty();
  }
  // Passes over n bytes; false when fewer are left.
  bool skip(size_t n) {
    if (static_cast<size_t>(end_ - p_) < n) return false;
    p_ += n;
    return true;
  }

 private:
  static std::string_view view(const uint8_t* a, const uint8_t* b) {
    return std::string_view(reinterpret_cast<const char*>(a), static_cast<size_t>(b - a));
  }
  bool procedure(std::string_view* token) {
    const uint8_t* start = p_;
    int depth = 0;
    while (p_ < end_) {
      uint8_t c = *p_;
      if (c == '(') {
        if (!string()) return false;
        continue;
      }
      p_++;
      if (c == '{') depth++;
      else if (c == '}' && --depth == 0) {
        *token = view(start, p_);
        return true;
      }
    }
    return false;
  }
  bool string() {
    int depth = 0;
    while (p_ < end_) {
      uint8_t c = *p_++;
      if (c == '\\') {
        if (p_ < end_) p_++;
      } else if (c == '(') {
        depth++;
      } else if (c == ')' && --depth == 0) {
        return true;
      }
    }
    return false;
  }

  const uint8_t* p_;
  const uint8_t* end_;
};

bool integer(std::string_view token, int64_t* out) {
  if (token.empty()) return false;
  const char* first = token.data();
  if (*first == '+') first++;
  auto [end, ec] = std::from_chars(first, token.data() + token.size(), *out);
  return ec == std::errc() && end == token.data() + token.size();
}

bool isName(std::string_view token) { return token.size() > 1 && token[0] == '/'; }
bool isBinaryReader(std::string_view token) { return token == "RD" || token == "-|"; }

// The clear part's /Encoding: *kind ZP_ENC_STANDARD, -1 (another named encoding) or ZP_ENC_OTHER
// with the entries in codes. false when it is not in the form read here.
bool readEncoding(const uint8_t* text, size_t length, int* kind, std::vector<std::string_view>* codes) {
  Tokens in(text, length);
  std::string_view token;
  while (in.next(&token))
    if (token == "/Encoding") break;
  if (token != "/Encoding" || !in.next(&token)) return false;
  if (token == "StandardEncoding") {
    *kind = ZP_ENC_STANDARD;
    return true;
  }
  if (token == "ISOLatin1Encoding" || token == "ExpertEncoding") {
    *kind = -1;
    return true;
  }
  int64_t size = 0;
  if (!integer(token, &size) || size != 256 || !in.next(&token) || token != "array") return false;
  codes->assign(256, std::string_view());
  // "CODE /NAME" pairs up to the def; procedures (the usual filling with .notdef) and the
  // operators around the pairs are passed over.
  std::string_view previous;
  while (in.next(&token)) {
    if (token == "def") {
      *kind = ZP_ENC_OTHER;
      return true;
    }
    int64_t code = 0;
    if (isName(token) && integer(previous, &code)) {
      if (token.size() - 1 > kMaxGlyphName) return false;
      // A code past the array is a program FreeType refuses: it is left to it.
      if (code < 0 || code >= 256) return false;
      (*codes)[static_cast<size_t>(code)] = token.substr(1);
    } else if (token == "/Encoding" || token == "eexec") {
      return false;
    }
    previous = token;
  }
  return false;
}

// The eexec part decrypted (its four random bytes dropped); empty when there is none.
std::vector<uint8_t> decryptedPart(const uint8_t* part, size_t length) {
  size_t at = 0;
  // The white space after the keyword: a binary part never starts with any (nor with four hexadecimal
  // digits, which start a hexadecimal one).
  while (at < length && isSpace(part[at]) && part[at] != 0) at++;
  auto hexValue = [](uint8_t c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  bool hex = length - at >= 4;
  for (size_t i = 0; hex && i < 4; i++) hex = hexValue(part[at + i]) >= 0;
  std::vector<uint8_t> bytes;
  if (hex) {
    bytes.reserve((length - at) / 2);
    int high = -1;
    for (size_t i = at; i < length; i++) {
      int v = hexValue(part[i]);
      if (v < 0) {
        if (isSpace(part[i])) continue;
        break;  // the hexadecimal part ends (the zeros of the trailer follow as text)
      }
      if (high < 0) {
        high = v;
      } else {
        bytes.push_back(static_cast<uint8_t>(high << 4 | v));
        high = -1;
      }
    }
  } else {
    bytes.assign(part + at, part + length);
  }
  if (bytes.size() <= ZPT1_RANDOM_BYTES) return {};
  zpType1Decrypt(bytes.data(), bytes.size(), ZPT1_EEXEC_KEY);
  bytes.erase(bytes.begin(), bytes.begin() + ZPT1_RANDOM_BYTES);
  return bytes;
}

// The glyph names of the CharStrings of the decrypted part; false when they cannot be read to the
// dictionary's end.
bool readGlyphNames(const std::vector<uint8_t>& part, std::unordered_set<std::string_view>* glyphs) {
  Tokens in(part.data(), part.size());
  std::string_view token, previous;
  // Up to the CharStrings, binary data (the Subrs) is passed over.
  bool found = false;
  while (in.next(&token)) {
    int64_t n = 0;
    if (isBinaryReader(token) && integer(previous, &n)) {
      if (n < 0 || !in.skip(static_cast<size_t>(n) + 1)) return false;
    } else if (token == "/CharStrings") {
      found = true;
      break;
    }
    previous = token;
  }
  int64_t count = 0;
  if (!found || !in.next(&token) || !integer(token, &count) || count <= 0) return false;
  for (const char* expected : {"dict", "dup", "begin"})
    if (!in.next(&token) || token != expected) return false;
  // "/NAME LENGTH RD <bytes> ND" up to the end.
  while (in.next(&token)) {
    if (token == "end") return true;
    if (!isName(token)) continue;  // ND, |-, noaccess def ...
    std::string_view name = token.substr(1);
    int64_t n = 0;
    if (name.size() > kMaxGlyphName || !in.next(&token) || !integer(token, &n) || n < 0 || !in.next(&token) ||
        !isBinaryReader(token) || !in.skip(static_cast<size_t>(n) + 1))
      return false;
    if (name == "CharStrings") return false;  // a second dictionary: not the plain form
    glyphs->insert(name);
  }
  return false;
}

const uint8_t* findEexec(const uint8_t* program, size_t length) {
  static const char kEexec[] = "eexec";
  const size_t n = sizeof kEexec - 1;
  for (size_t i = 0; i + n <= length; i++) {
    if (memcmp(program + i, kEexec, n) != 0) continue;
    bool before = i == 0 || isDelimiter(program[i - 1]);
    bool after = i + n == length || isSpace(program[i + n]);
    if (before && after) return program + i;
  }
  return nullptr;
}

}  // namespace

int zpType1OwnEncoding(const uint8_t* program, size_t length, const char** names) {
  if (!program || !names || length < 2 || program[0] == 0x80) return ZP_T1_ENCODING_UNREAD;
  const uint8_t* eexec = findEexec(program, length);
  if (!eexec) return ZP_T1_ENCODING_UNREAD;
  const size_t clear = static_cast<size_t>(eexec - program);
  int kind = ZP_T1_ENCODING_UNREAD;
  std::vector<std::string_view> codes;
  if (!readEncoding(program, clear, &kind, &codes)) return ZP_T1_ENCODING_UNREAD;
  // The rest is read as a reader opening the program reads it: a program whose glyphs cannot be
  // listed, or without .notdef, is not answered for here.
  const size_t afterKeyword = clear + 5;
  std::vector<uint8_t> part = decryptedPart(program + afterKeyword, length - afterKeyword);
  std::unordered_set<std::string_view> glyphs;
  if (part.empty() || !readGlyphNames(part, &glyphs) || !glyphs.count(".notdef")) return ZP_T1_ENCODING_UNREAD;
  if (kind != ZP_ENC_OTHER) return kind;
  for (int code = 0; code < 256; code++) {
    names[code] = nullptr;
    std::string_view name = codes[static_cast<size_t>(code)];
    if (name.empty() || name == ".notdef" || !glyphs.count(name)) continue;
    // Interned: the names of the encoding live as long as the process.
    ZPName* interned = zpNameIntern(std::string(name).c_str());
    names[code] = interned ? zpNameGetStr(interned) : nullptr;
  }
  return ZP_ENC_OTHER;
}
