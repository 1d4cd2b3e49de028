// The tokenizer.
#include "pdf/zpscan.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "pdf/zpfarray.h"
#include "pdf/zpfile.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpoptable.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/gstr.h"

namespace {

// Strings read straight from an encrypted file are decrypted with the key of the object being
// read; the encryption dictionary itself, and objects inside object streams (no "obj" header,
// so no number), are stored in clear.
int decryptFileString(ZPParseContext* ctx, ZPString* string) {
  ZPDoc* doc = ctx->doc;
  if (!zpDocFileEncrypted(doc) || ctx->objNum <= 0) return 0;
  uint32_t number = static_cast<uint32_t>(ctx->objNum);
  uint32_t generation = static_cast<uint32_t>(ctx->objGen);
  if (zpDocFile(doc)->xref && zpDocFile(doc)->xref->encryptRef == zpRefPack(number, generation)) return 0;
  const ZPFileHooks* hooks = zpDocFileHooks(doc);
  return hooks->decryptString ? hooks->decryptString(doc, string, number, generation) : 0;
}

bool isWhite(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

int hexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Byte classes the scanner takes in runs (pdf/zpfilefeed.h, zpFeedScan): the blanks before a token
// (white space and the control bytes, which neither delimit nor join; NUL ends the data in a
// CMap), what a comment runs over to its line end, the letters of a word that only a delimiter or
// blank ends (a '-' may end a number, so it is looked at on its own), the bytes of a literal string
// and of a name that stand for themselves.
struct SkipTables {
  uint8_t blank[256];
  uint8_t blankInCMap[256];
  uint8_t comment[256];
  uint8_t letter[256];
  uint8_t stringByte[256];
  uint8_t nameByte[256];
  uint8_t wordEnd[256];  // what ends a word and is left to be read next: white space and delimiters but ')'
  uint8_t nameEnd[256];  // what ends a name and is left to be read next
};
constexpr SkipTables makeSkipTables() {
  SkipTables t{};
  for (int c = 0; c < 256; ++c) {
    t.blank[c] = c < 32 || c == ' ';
    t.blankInCMap[c] = c != 0 && t.blank[c];
    t.comment[c] = c != '\n' && c != '\r';
    bool delimiter = c == '%' || c == '(' || c == ')' || c == '/' || c == '<' || c == '>' || c == '[' ||
                     c == ']' || c == '{' || c == '}';
    t.letter[c] = c > ' ' && !delimiter && c != '-' && c != 0x80;
    t.stringByte[c] = c != '\\' && c != '(' && c != ')';
    t.nameByte[c] = !delimiter && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '#';
    bool white = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    t.wordEnd[c] = white || (delimiter && c != ')');
    t.nameEnd[c] = white || delimiter;
  }
  return t;
}
constexpr SkipTables kSkip = makeSkipTables();

bool isNameDelimiter(int c) {
  switch (c) {
    case ' ': case '\t': case '\n': case '\r':
    case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}':
      return true;
    default:
      return false;
  }
}

// The placeholder of an unterminated literal string, always in parentheses.
size_t badString(char* buffer) {
  const char* text = zpGStrTr("(bad string)");
  size_t n = std::strlen(text);
  if (n > 200) n = 200;
  if (n >= 2 && text[0] == '(' && text[n - 1] == ')') {
    std::memcpy(buffer, text, n);
  } else {
    buffer[0] = '(';
    std::memcpy(buffer + 1, text, n);
    buffer[n + 1] = ')';
    n += 2;
  }
  buffer[n] = 0;
  return n;
}

// Literal string after its '(' (already stored at buffer[0]) and the n - 1 plain bytes after it
// that are stored too, one level deep; returns the token length.
size_t readLiteralString(ZPFeed* feed, char* buffer, size_t max, size_t n = 1) {
  int depth = 1;
  for (;;) {
    if (n < max) n += static_cast<size_t>(zpFeedScan(feed, kSkip.stringByte, buffer + n, static_cast<int64_t>(max - n)));
    if (n >= max) return badString(buffer);
    int c = zpFeedGetc(feed);
    if (c == -1) return badString(buffer);
    if (c == '\\') {
      int e = zpScanReadEscape(feed);
      if (e == -2) return badString(buffer);
      if (e >= 0) buffer[n++] = static_cast<char>(e);
      continue;
    }
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) {
        buffer[n++] = ')';
        buffer[n] = 0;
        return n;
      }
    }
    buffer[n++] = static_cast<char>(c);
  }
}

// An integer text: an optional sign followed only by digits, or a sign alone.
bool isIntegerText(const char* s, size_t n) {
  size_t i = 0;
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  if (i == n) return i > 0;  // a sign alone (the empty text is no integer)
  for (; i < n; ++i) {
    if (!isDigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

// The integer's value; false when it does not fit 64 bits (such a number is read as a real, as
// other readers do). A sign alone is 0.
bool integerValue(const char* s, size_t n, int64_t* out) {
  size_t i = 0;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  uint64_t v = 0;
  constexpr uint64_t kLimit = static_cast<uint64_t>(INT64_MAX) + 1;  // the magnitude of INT64_MIN
  for (; i < n; ++i) {
    uint64_t digit = static_cast<uint64_t>(s[i] - '0');
    if (v > (kLimit - digit) / 10u) return false;
    v = v * 10u + digit;
  }
  if (!negative && v > static_cast<uint64_t>(INT64_MAX)) return false;
  *out = negative ? static_cast<int64_t>(0u - v) : static_cast<int64_t>(v);
  return true;
}

// Is the text a real by the tokenizer's rule? exponentAt receives the index of E/e, or n.
bool isRealText(const char* s, size_t n, size_t* exponentAt) {
  size_t i = 0;
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  int dots = 0;
  int digits = 0;
  for (; i < n; ++i) {
    char c = s[i];
    if (c == '.') {
      ++dots;
    } else if (isDigit(static_cast<unsigned char>(c))) {
      ++digits;
    } else {
      break;
    }
  }
  if (i == n) {
    *exponentAt = n;
    return dots == 1;
  }
  // A digit must come before the E, so that keywords merged with junk (ET0, eq1) stay words.
  if (digits && (s[i] == 'E' || s[i] == 'e') && i + 2 <= n && isIntegerText(s + i + 2, n - i - 2)) {
    *exponentAt = i;
    return true;
  }
  return false;
}

// Decimal value of a real text, rounded to a float; out-of-range values are clamped to the largest
// float, tiny ones become 0.
float realValue(const char* s, size_t n, size_t exponentAt) {
  size_t i = 0;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // The longest prefix of the mantissa that reads as a number (1.2.3 reads as 1.2).
  const char* mBegin = s + i;
  const char* mEnd = s + exponentAt;
  if (exponentAt == n) {
    // Most reals of a content stream have a few digits: as an integer below 2^53 over an exact
    // power of ten, one division rounds them as correctly as the full conversion does.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = mBegin;
    uint64_t digits = 0;
    int count = 0, fraction = 0;
    for (; p < mEnd && isDigit(static_cast<unsigned char>(*p)) && count < 16; ++p, ++count)
      digits = digits * 10 + static_cast<uint64_t>(*p - '0');
    if (p < mEnd && *p == '.') {
      for (++p; p < mEnd && isDigit(static_cast<unsigned char>(*p)) && count < 16; ++p, ++count, ++fraction)
        digits = digits * 10 + static_cast<uint64_t>(*p - '0');
    }
    // Up to sixteen digits, the whole text taken and the integer exact in a double; the rest (a
    // longer number, one with an exponent) takes the full conversion.
    if (count > 0 && p == mEnd && digits <= (uint64_t(1) << 53) && fraction <= 22) {
      double v = double(digits) / kPowers[fraction];
      if (v > FLT_MAX) v = FLT_MAX;
      float f = static_cast<float>(v);
      return negative ? -f : f;
    }
  }
  double v = 0;
  auto r = std::from_chars(mBegin, mEnd, v, std::chars_format::fixed);
  // Digits beyond the double range give the largest float.
  if (r.ec == std::errc::result_out_of_range) return negative ? -FLT_MAX : FLT_MAX;
  if (r.ec != std::errc()) return 0;
  if (exponentAt < n && v != 0) {
    // The byte after E counts when it is a sign or a digit; the rest is an integer text.
    int64_t exponent = 0;
    bool expNegative = false;
    size_t j = exponentAt + 1;
    if (j < n) {
      if (s[j] == '-') expNegative = true;
      else if (isDigit(static_cast<unsigned char>(s[j]))) exponent = s[j] - '0';
      ++j;
    }
    if (j < n && (s[j] == '+' || s[j] == '-')) {
      if (s[j] == '-') expNegative = !expNegative;
      ++j;
    }
    for (; j < n; ++j) {
      if (exponent < 100000) exponent = exponent * 10 + (s[j] - '0');
    }
    if (expNegative) exponent = -exponent;
    // The mantissa's digits with our exponent, read again so that the result is correctly rounded.
    std::string text(mBegin, r.ptr);
    text += 'e';
    text += std::to_string(exponent);
    double scaled = 0;
    auto r2 = std::from_chars(text.data(), text.data() + text.size(), scaled, std::chars_format::scientific);
    if (r2.ec == std::errc::result_out_of_range) scaled = exponent > 0 ? DBL_MAX : 0;
    v = scaled;
  }
  if (v > FLT_MAX) v = FLT_MAX;
  float f = static_cast<float>(v);
  return negative ? -f : f;
}

// How far the reading from the feed's buffer got.
enum class Window { kNone, kPartWord, kPartName, kPartString, kDone };

// The common tokens read straight from the feed's buffer, as the byte-by-byte reader reads them:
// the blanks before a token, then a word (a '-' may lead it) that white space or a delimiter ends,
// or a name without '#'. The byte that ends the token is left unread. kDone with the token of *n
// bytes in buf; kPartWord or kPartName with the *n bytes taken so far (the byte reader goes on from
// them); kNone when nothing of the token was taken (blanks may have been passed over).
Window readFromWindow(ZPFeed* feed, char* buf, size_t max, size_t* n) {
  *n = 0;
  // No feed (a content stream that could not be opened) reads as the end, as the byte reader does.
  if (!feed) return Window::kNone;
  if (feed->pushedBack) {
    if (!kSkip.blank[feed->pushedByte]) return Window::kNone;
    feed->pushedBack = 0;  // a blank before the token, as the blank skip takes it
  }
  int64_t avail = 0;
  const uint8_t* from = zpFeedWindow(feed, &avail);
  if (!from) return Window::kNone;
  const uint8_t* end = from + avail;
  const uint8_t* p = from;
  while (p < end && kSkip.blank[*p]) ++p;
  if (p == end || max < 2) {
    zpFeedPass(feed, p - from);
    return Window::kNone;
  }
  // The array brackets and the dictionary marks, as the byte reader takes them (braces change the
  // procedure depth and are left to it, as are "< <" and a lone '>').
  if (*p == '[' || *p == ']' || ((*p == '<' || *p == '>') && end - p >= 2 && p[1] == *p)) {
    *n = *p == '[' || *p == ']' ? 1 : 2;
    std::memcpy(buf, p, *n);
    zpFeedPass(feed, p + *n - from);
    return Window::kDone;
  }
  const uint8_t* stop = end - p > int64_t(max) ? p + max : end;
  const uint8_t* q = p;
  Window part;
  const uint8_t* ends;
  if (*p == '/') {
    // A name: at most max - 1 bytes after the slash, as zpScanReadName takes them.
    ++q;
    while (q < stop && kSkip.nameByte[*q]) ++q;
    part = Window::kPartName;
    ends = kSkip.nameEnd;
  } else if (*p == '(') {
    // A string of plain bytes: no escape, no parenthesis before its end.
    ++q;
    while (q < stop && kSkip.stringByte[*q]) ++q;
    *n = size_t(q - p);
    std::memcpy(buf, p, *n);
    if (q < end && *q == ')' && *n + 1 < max) {
      buf[(*n)++] = ')';
      zpFeedPass(feed, q + 1 - from);
      return Window::kDone;
    }
    zpFeedPass(feed, q - from);
    return Window::kPartString;
  } else if (kSkip.letter[*p] || *p == '-') {
    ++q;
    while (q < stop && kSkip.letter[*q]) ++q;
    part = Window::kPartWord;
    ends = kSkip.wordEnd;
  } else {
    zpFeedPass(feed, p - from);
    return Window::kNone;
  }
  *n = size_t(q - p);
  std::memcpy(buf, p, *n);
  zpFeedPass(feed, q - from);
  // A word longer than the buffer is cut where the byte reader cuts it.
  if (q < end && ends[*q] && *n < max) return Window::kDone;
  return part;
}

}  // namespace

int zpScanReadEscape(ZPFeed* feed) {
  int c = zpFeedGetc(feed);
  switch (c) {
    case -1:
      return -2;
    case '\r': {
      int next = zpFeedGetc(feed);
      if (next != '\n' && next != -1) zpFeedUngetc(feed, next);
      return -1;
    }
    case '\n':
      return -1;
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    default:
      break;
  }
  if (isDigit(c)) {
    int v = c - '0';
    for (int k = 0; k < 2; ++k) {
      int d = zpFeedGetc(feed);
      if (!isDigit(d)) {
        if (d != -1) zpFeedUngetc(feed, d);
        break;
      }
      v = v * 8 + (d - '0');
    }
    return v & 0xFF;
  }
  return c;  // any other escaped byte, '\\', '(' and ')' among them, stands for itself
}

char* zpScanReadName(ZPFeed* feed, char* pos, char* end) {
  while (pos < end) {
    pos += zpFeedScan(feed, kSkip.nameByte, pos, end - pos);
    if (pos >= end) break;
    int c = zpFeedGetc(feed);
    if (c == -1) break;
    if (isNameDelimiter(c)) {
      zpFeedUngetc(feed, c);
      break;
    }
    if (c == '#') {
      int h1 = zpFeedGetc(feed);
      int v1 = hexValue(h1);
      if (v1 < 0) {
        *pos++ = '#';
        if (h1 != -1) zpFeedUngetc(feed, h1);
        continue;
      }
      int h2 = zpFeedGetc(feed);
      int v2 = hexValue(h2);
      if (v2 < 0) {
        *pos++ = '#';
        if (pos < end) *pos++ = static_cast<char>(h1);
        if (h2 != -1) zpFeedUngetc(feed, h2);
        continue;
      }
      *pos++ = static_cast<char>(v1 * 16 + v2);
      continue;
    }
    *pos++ = static_cast<char>(c);
  }
  return pos;
}

char* zpScanReadToken(ZPParseContext* ctx, ZPFeed* feed, int64_t* length) {
  if (length) *length = 0;
  if (!ctx || !ctx->scratch) return nullptr;
  char* buf = ctx->scratch;
  const size_t max = ZP_TOKEN_MAX;
  size_t n = 0;
  auto finish = [&](size_t len) -> char* {
    buf[len] = 0;
    ctx->currentToken = buf;
    ctx->tokenLength = static_cast<int64_t>(len);
    if (length) *length = static_cast<int64_t>(len);
    return buf;
  };
  const uint8_t* blank = ctx->cmapMode ? kSkip.blankInCMap : kSkip.blank;
  if (!ctx->cmapMode) {
    switch (readFromWindow(feed, buf, max, &n)) {
      case Window::kDone:
        return finish(n);
      case Window::kPartName:
        return finish(static_cast<size_t>(zpScanReadName(feed, buf + n, buf + max) - buf));
      case Window::kPartString:
        return finish(readLiteralString(feed, buf, max, n));
      case Window::kPartWord:
      case Window::kNone:
        break;
    }
  }
  for (;;) {
    if (n >= max) return finish(n);  // cut; the rest is read as the next token
    int c = n ? zpFeedGetc(feed) : zpFeedGetcSkipping(feed, blank);
    if (c == -1) break;
    if (c == 0 && ctx->cmapMode) break;
    if (c < 32 && c != '\t' && c != '\n' && c != '\r') continue;  // control bytes neither delimit nor join
    if (isWhite(c)) {
      if (n) {
        zpFeedUngetc(feed, c);
        return finish(n);
      }
      continue;
    }
    switch (c) {
      case '%':
        if (n) {
          zpFeedUngetc(feed, c);
          return finish(n);
        }
        zpFeedGetcSkipping(feed, kSkip.comment);  // and the line end
        continue;
      case '(':
        if (n) {
          zpFeedUngetc(feed, c);
          return finish(n);
        }
        buf[0] = '(';
        return finish(readLiteralString(feed, buf, max));
      case '/': {
        if (n) {
          zpFeedUngetc(feed, c);
          return finish(n);
        }
        buf[0] = '/';
        char* e = zpScanReadName(feed, buf + 1, buf + max);
        return finish(static_cast<size_t>(e - buf));
      }
      case '<': {
        if (n) {
          zpFeedUngetc(feed, c);
          return finish(n);
        }
        buf[n++] = '<';
        int d;
        do {
          d = zpFeedGetc(feed);
        } while (isWhite(d));
        if (d == '<' || d == '>') {
          buf[n++] = static_cast<char>(d);
          return finish(n);
        }
        while (d != -1 && n < max) {
          if (!isWhite(d)) {
            buf[n++] = static_cast<char>(d);
            if (d == '>') return finish(n);
          }
          d = zpFeedGetc(feed);
        }
        buf[0] = 0;
        ctx->currentToken = buf;
        ctx->tokenLength = 0;
        DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("Unterminated hex string <...>"));
        return nullptr;
      }
      case '>': {
        if (n) {
          zpFeedUngetc(feed, c);
          return finish(n);
        }
        buf[n++] = '>';
        int d = zpFeedGetc(feed);
        if (d == '>') {
          buf[n++] = '>';
          return finish(n);
        }
        if (d != -1) zpFeedUngetc(feed, d);
        continue;
      }
      case '[':
      case ']':
      case '{':
      case '}':
        if (n) {
          zpFeedUngetc(feed, c);
          return finish(n);
        }
        if (c == '}') {
          // A stray brace must not leave the depth below 0, where '{' could no longer start a
          // procedure and its contents would run at once.
          if (ctx->procDepth > 0) --ctx->procDepth;
        } else if (c == '{' && ctx->procDepth >= 1) {
          ++ctx->procDepth;
        }
        buf[n++] = static_cast<char>(c);
        return finish(n);
      case '-':
        if (n && (isDigit(static_cast<unsigned char>(buf[n - 1])) || buf[n - 1] == '.')) {
          zpFeedUngetc(feed, c);
          return finish(n);
        }
        buf[n++] = '-';
        continue;
      case 0x80:
        // The segment header of a PFB font file: the marker and five bytes.
        for (int k = 0; k < 5; ++k) zpFeedGetc(feed);
        continue;
      default:
        buf[n++] = static_cast<char>(c);
        n += static_cast<size_t>(zpFeedScan(feed, kSkip.letter, buf + n, static_cast<int64_t>(max - n)));
        continue;
    }
  }
  if (!n) {
    buf[0] = 0;
    ctx->tokenLength = 0;
    return nullptr;
  }
  return finish(n);
}

int zpScanLookupToken(ZPParseContext* ctx, const char* text, ZPObj* value) {
  if (!ctx || !text || !value) return DVK_ERR_INVALID_ARG;
  ZPOpHandler handler = zpFindOperator(text);
  if (handler) {
    value->kind = ZPOBJ_OPERATOR;
    value->payload.raw = 0;
    value->payload.op = handler;
    return 0;
  }
  // Only a name that is interned already can be a key of a dictionary on the stack; looking it up
  // without interning keeps junk words of damaged files out of the process-wide name table.
  ZPName* name = std::strlen(text) <= ZPNAME_MAX ? zpNameFind(text) : nullptr;
  if (name) {
    ZPObj* found = zpParseContextLookup(ctx, name);
    if (found) {
      *value = *found;
      if (value->kind == ZPOBJ_PROC && value->payload.array) value->payload.array->execPos = 0;
      return 0;
    }
  }
  value->kind = ZPOBJ_UNKNOWN;
  value->payload.raw = 0;
  if (ctx->pool) {
    value->payload.text = dvkChainStrdup(ctx->pool, text);
    if (!value->payload.text) return DVK_ERR_NO_MEMORY;
  } else {
    // Without a pool the text stays in the token buffer, valid until the next token is read.
    value->payload.text = ctx->currentToken;
  }
  return 0;
}

ZPObj* zpScanToken(ZPParseContext* ctx, ZPFeed* feed, ZPObj* value) {
  if (!ctx || !value) return nullptr;
  int64_t len64 = 0;
  char* text = zpScanReadToken(ctx, feed, &len64);
  if (!text) return nullptr;
  size_t n = static_cast<size_t>(len64);
  value->payload.raw = 0;

  if (text[0] == '/') {
    if (n - 1 > ZPNAME_MAX) {
      DVKERR(DVK_ERR_SYNTAX, zpGStrTr("Name too long '%s'"), text);
      return nullptr;
    }
    ZPName* name = zpNameIntern(text + 1);
    if (!name) return nullptr;
    value->kind = ZPOBJ_NAME;
    value->payload.name = name;
    return value;
  }
  if (text[0] == '(' && n >= 2 && text[n - 1] == ')') {
    ZPString* s = zpStringCreate(ctx->pool, text + 1, n - 2);
    if (!s || decryptFileString(ctx, s) != 0) return nullptr;
    value->kind = ZPOBJ_STRING;
    value->payload.str = s;
    return value;
  }
  if (text[0] == '<' && n >= 2 && text[n - 1] == '>' && !(n == 2 && text[1] == '<')) {
    ZPString* s = zpStringCreateFromHex(ctx->pool, text + 1, n - 2);
    if (!s || decryptFileString(ctx, s) != 0) return nullptr;
    value->kind = ZPOBJ_STRING;
    value->payload.str = s;
    return value;
  }
  // Most words are integers of a few digits: read in one pass (eighteen digits cannot overflow).
  if (size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0; n > i && n - i <= 18) {
    int64_t integer = 0;
    size_t j = i;
    for (; j < n && isDigit(static_cast<unsigned char>(text[j])); ++j) integer = integer * 10 + (text[j] - '0');
    if (j == n) {
      value->kind = ZPOBJ_INT;
      value->payload.i = text[0] == '-' ? -integer : integer;
      return value;
    }
  }
  size_t exponentAt = n;
  if (isRealText(text, n, &exponentAt)) {
    value->kind = ZPOBJ_REAL;
    value->payload.f = realValue(text, n, exponentAt);
    return value;
  }
  if (isIntegerText(text, n)) {
    int64_t integer = 0;
    if (integerValue(text, n, &integer)) {
      value->kind = ZPOBJ_INT;
      value->payload.i = integer;
    } else {
      value->kind = ZPOBJ_REAL;
      value->payload.f = realValue(text, n, n);
    }
    return value;
  }
  if (zpScanLookupToken(ctx, text, value)) return nullptr;
  return value;
}
