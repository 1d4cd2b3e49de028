#include <gtest/gtest.h>
#include <zlib.h>

#include <cfloat>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/interp_harness.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpflate.h"
#include "pdf/zpoptable.h"
#include "pdf/zpscan.h"
#include "runtime/diag.h"
#include "pdf_testutil.h"
#include "pdf/interp_testutil.h"
#include "testutil.h"

namespace {

// Every value as a short text: I:int R:real N:name S:bytes H:hex-bytes O:operator U:unknown.
std::string describe(const ZPObj& v) {
  char buf[64];
  switch (v.kind) {
    case ZPOBJ_INT:
      return "I:" + std::to_string(v.payload.i);
    case ZPOBJ_REAL: {
      auto r = std::to_chars(buf, buf + sizeof(buf), v.payload.f);
      return "R:" + std::string(buf, r.ptr);
    }
    case ZPOBJ_NAME:
      return std::string("N:") + zpNameGetStr(v.payload.name);
    case ZPOBJ_STRING:
      return std::string(v.payload.str->hex ? "H:" : "S:") + std::string(v.payload.str->bytes, v.payload.str->length);
    case ZPOBJ_OPERATOR: {
      const char* name = zpOperatorName(v.payload.op);
      return std::string("O:") + (name ? name : "?");
    }
    case ZPOBJ_UNKNOWN:
      return std::string("U:") + v.payload.text;
    default:
      return "K:" + std::to_string(v.kind);
  }
}

class ScanTest : public InterpTest {
 protected:
  // The tokens of a text, one description each; "ERR:n" stands where a token could not be made.
  std::vector<std::string> tokens(std::string_view text, int limit = 100) {
    return tokensOf(InterpHarness::feedOf(text), limit);
  }
  // The same, the memory feed showing the scanner no buffer: every token read a byte at a time.
  std::vector<std::string> byteTokens(std::string_view text, int limit) {
    ZPFeed* feed = InterpHarness::feedOf(text);
    if (!feed) return {"no feed"};
    feed->window = nullptr;
    return tokensOf(feed, limit);
  }
  // The same, read from the text deflated, through the Flate feed.
  std::vector<std::string> inflatedTokens(std::string_view text, int limit) {
    uLongf size = compressBound(text.size());
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
              text.size(), 6);
    packed.resize(size);
    // The Flate feed does not own the feed it reads: that one is freed here, after it.
    ZPFeed* source = InterpHarness::feedOf(packed);
    ZPFeed* feed = source ? zpFlateFeedCreateParams(source, static_cast<int64_t>(size), nullptr) : nullptr;
    if (!feed || zpFeedReset(feed) != 0) {
      if (feed) zpFeedFree(feed);
      if (source) zpFeedFree(source);
      return {"no feed"};
    }
    std::vector<std::string> out = tokensOf(feed, limit);
    zpFeedFree(source);
    return out;
  }
  std::vector<std::string> tokensOf(ZPFeed* feed, int limit) {
    std::vector<std::string> out;
    dvkErrorClear();
    ZPObj v;
    for (int guard = 0; guard < limit; ++guard) {
      if (!zpScanToken(h.ctx, feed, &v)) {
        if (dvkErrorGetCode()) out.push_back("ERR:" + std::to_string(dvkErrorGetCode()));
        break;
      }
      out.push_back(describe(v));
    }
    zpFeedFree(feed);
    return out;
  }
};

using V = std::vector<std::string>;

}  // namespace

TEST_F(ScanTest, LiteralStrings) {
  struct Case {
    std::string in;
    V out;
  } cases[] = {
      {"(a(b)c)", {"S:a(b)c"}},
      {"(a\\)b)", {"S:a)b"}},
      {"(\\101)", {"S:A"}},
      {"(ab\\\ncd)(ab\\\r\ncd)(ab\\\rcd)", {"S:abcd", "S:abcd", "S:abcd"}},
      {"(\\n\\r\\t\\b\\f\\\\\\q)", {"S:\n\r\t\b\f\\q"}},
      {"(\\0053)", {std::string("S:\005") + "3"}},
      {"(\\999)", {"S:\x91"}},  // 8 and 9 weigh as octal digits; the low 8 bits of 657
      {std::string("(a\nb\0c)", 8), {std::string("S:a\nb\0c", 7)}},
      {"()", {"S:"}},
      {"x(y)", {"U:x", "S:y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(tokens(c.in), c.out) << c.in;
}

TEST_F(ScanTest, UnterminatedLiteralStringBecomesThePlaceholder) {
  for (const char* in : {"(abc", "((a)", "(abc\\", "(abc\\1"}) {
    EXPECT_EQ(tokens(in), V{"S:bad string"}) << in;
  }
  // Longer than the token buffer: the placeholder too, never an overflow.
  std::string big = "(" + std::string(ZP_TOKEN_MAX + 10, 'x') + ")";
  V t = tokens(big);
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t[0], "S:bad string");
}

TEST_F(ScanTest, HexStrings) {
  struct Case {
    std::string in;
    V out;
  } cases[] = {
      {"<48 65 6C>", {"H:Hel"}},
      {"<48\n65\t6c>", {"H:Hel"}},
      {"<>", {"H:"}},
      {"< >", {"H:"}},
      {"<ABC>", {"H:\xab\xc0"}},  // an odd count: the last digit is the high half of a byte
      {"<< >> <<>>", {"O:<<", "O:>>", "O:<<", "O:>>"}},
  };
  for (const auto& c : cases) EXPECT_EQ(tokens(c.in), c.out) << c.in;
  for (const char* in : {"<4", "<", "<48 65", "1 <"}) {
    V t = tokens(in);
    ASSERT_FALSE(t.empty()) << in;
    EXPECT_EQ(t.back(), "ERR:12") << in;
  }
  EXPECT_EQ(tokens("<4").size(), 1u);
}

TEST_F(ScanTest, Names) {
  struct Case {
    std::string in;
    V out;
  } cases[] = {
      {"/A#20B", {"N:A B"}},
      {"/", {"N:"}},
      {"/a/b", {"N:a", "N:b"}},
      {"/a(b)", {"N:a", "S:b"}},
      {"/a[1]", {"N:a", "O:[", "I:1", "O:]"}},
      {"/a%c\n/b", {"N:a", "N:b"}},
      {"/a#2", {"N:a#2"}},
      {"/a#zz", {"N:a#zz"}},
      {"/a#4", {"N:a#4"}},
      {"/a#41#42", {"N:aAB"}},
  };
  for (const auto& c : cases) EXPECT_EQ(tokens(c.in), c.out) << c.in;

  std::string ok = "/" + std::string(ZPNAME_MAX, 'n');
  EXPECT_EQ(tokens(ok), V{"N:" + std::string(ZPNAME_MAX, 'n')});
  EXPECT_EQ(tokens(ok + "n"), V{"ERR:12"});
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Name too long"), std::string::npos);
}

TEST_F(ScanTest, Numbers) {
  struct Case {
    std::string in;
    V out;
  } cases[] = {
      {"12-3", {"I:12", "I:-3"}},
      {"+ -", {"I:0", "I:0"}},
      {"+17 -0", {"I:17", "I:0"}},
      // Integers are 64-bit; beyond that they read as reals.
      {"2147483648 4294967297 -9999999999", {"I:2147483648", "I:4294967297", "I:-9999999999"}},
      {"9223372036854775807 -9223372036854775808", {"I:9223372036854775807", "I:-9223372036854775808"}},
      {"9223372036854775808 -9223372036854775809", {"R:9.223372e+18", "R:-9.223372e+18"}},
      {"1" + std::string(400, '0'), {"R:3.4028235e+38"}},
      {"1.5 .5 -.5 3. +2.25", {"R:1.5", "R:0.5", "R:-0.5", "R:3", "R:2.25"}},
      {"1.5E+10 2e-5 1E+5 -2.5e+1", {"R:1.5e+10", "R:2e-05", "R:1e+05", "R:-25"}},
      {"1.5-2", {"R:1.5", "I:-2"}},
      {"1E5 1.0E5 1.2.3", {"U:1E5", "U:1.0E5", "U:1.2.3"}},
      {"1E+99 -1E+99 1E-99", {"R:3.4028235e+38", "R:-3.4028235e+38", "R:0"}},
      {"1\f2 3\v4", {"I:12", "I:34"}},  // form feed and vertical tab neither delimit nor join
      {"--5", {"U:--5"}},
  };
  for (const auto& c : cases) EXPECT_EQ(tokens(c.in), c.out) << c.in;
}

// A real is its decimal value rounded to a double, then to a float, however many digits it has:
// the short ones take a quicker path that must round the same (ties, leading zeros, 2^53, 22 places).
TEST_F(ScanTest, RealsRoundAsTheirDecimalValueDoes) {
  std::vector<std::string> texts = {
      "0.1", "0.2", "0.3", "-0.7", "1.", ".000001", "0.0000000000000000000001", "0.00000000000000000000001",
      "9007199254740992.", "9007199254740993.", "900719925474099.3", "1234567890123456.7", "0.1234567890123456",
      "0.12345678901234567", "3.4028235", "16777217.", "16777216.5", "0.333333343267440796", "-0.", "-0.0",
      "340282346638528859811704183484516925440.0", "0.000000000000000000000000000000000000000000001401298464",
      "5.000000000000000000000000000000000000000001", "123.456", "-98.7654321", "0.5000000298023224",
  };
  // Random reals of every length up to 18 digits, the dot anywhere.
  uint64_t seed = 88172645463325252u;
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  for (int i = 0; i < 4000; ++i) {
    int length = 1 + static_cast<int>(next() % 18);
    std::string digits;
    for (int k = 0; k < length; ++k) digits += static_cast<char>('0' + next() % 10);
    digits.insert(next() % (digits.size() + 1), ".");
    texts.push_back((next() & 1 ? "-" : "") + digits);
  }
  std::string content;
  for (const auto& t : texts) content += t + " ";
  V got = tokens(content, static_cast<int>(texts.size()) + 1);
  ASSERT_EQ(got.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string& t = texts[i];
    std::string body = t[0] == '-' ? t.substr(1) : t;
    double d = 0;
    std::from_chars(body.data(), body.data() + body.size(), d, std::chars_format::fixed);
    float f = static_cast<float>(d > FLT_MAX ? double(FLT_MAX) : d);
    ZPObj expected;
    zpObjSetReal(t[0] == '-' ? -f : f, &expected);
    EXPECT_EQ(got[i], describe(expected)) << t;
  }
}

TEST_F(ScanTest, CommentsOperatorsAndControlBytes) {
  struct Case {
    std::string in;
    V out;
  } cases[] = {
      {"%comment\r\nexch", {"O:exch"}},
      {"1%c\n2", {"I:1", "I:2"}},
      {"%only", {}},
      {"[]{}", {"O:[", "O:]", "O:{", "O:}"}},
      // A keyword merged with digits is still the keyword (no real: a real needs a digit before E).
      {"eq1 exch e+5 E-1", {"O:eq", "O:exch", "U:e+5", "U:E-1"}},
      {std::string("ab\0cd", 5), {"U:abcd"}},
      {"\x80\x01\x02\x03\x04\x05" "12", {"I:12"}},  // a PFB segment header
      {">x", {"U:>x"}},
      {"   \t\r\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(tokens(c.in), c.out) << c.in;
}

TEST_F(ScanTest, EmbeddedCMapModeEndsTokensAtNul) {
  h.ctx->cmapMode = 1;
  EXPECT_EQ(tokens(std::string("ab\0cd", 5)), (V{"U:ab", "U:cd"}));
  EXPECT_EQ(tokens(std::string("\0 12", 4)), V{});
  h.ctx->cmapMode = 0;
}

TEST_F(ScanTest, OverLongTokenIsCutAndGoesOn) {
  std::string digits(ZP_TOKEN_MAX + 5, '1');
  ZPFeed* feed = InterpHarness::feedOf(digits);
  int64_t len = 0;
  ASSERT_NE(zpScanReadToken(h.ctx, feed, &len), nullptr);
  EXPECT_EQ(len, ZP_TOKEN_MAX);
  char* rest = zpScanReadToken(h.ctx, feed, &len);
  ASSERT_NE(rest, nullptr);
  EXPECT_STREQ(rest, "11111");
  EXPECT_EQ(zpScanReadToken(h.ctx, feed, &len), nullptr);
  EXPECT_EQ(len, 0);
  zpFeedFree(feed);
}

TEST_F(ScanTest, ProcedureDepthFollowsTheBraces) {
  h.ctx->procDepth = 1;  // as the '{' handler leaves it
  tokens("{ { } ");
  EXPECT_EQ(h.ctx->procDepth, 2);
  h.ctx->procDepth = 0;
  tokens("{");  // the tokenizer itself never raises it from 0
  EXPECT_EQ(h.ctx->procDepth, 0);
}

TEST_F(ScanTest, LookupFindsOperatorsThenTheDictionaryStackThenUnknown) {
  ZPDict* dict = zpDictCreateInPool(h.doc, h.pool);
  ASSERT_NE(dict, nullptr);
  ZPObj seven;
  ASSERT_EQ(zpDictPut(dict, zpNameIntern("seven"), zpObjSetInt(7, &seven)), 0);
  ZPArray* arr = zpArrayCreateInPool(h.doc, 2, h.pool);
  ASSERT_NE(arr, nullptr);
  ZPObj proc{};
  proc.kind = ZPOBJ_PROC;
  proc.payload.array = arr;
  arr->execPos = 2;
  ASSERT_EQ(zpDictPut(dict, zpNameIntern("myproc"), &proc), 0);
  // A key that shadows nothing but an operator of the table: the table comes first.
  ASSERT_EQ(zpDictPut(dict, zpNameIntern("exch"), &seven), 0);
  ASSERT_EQ(zpParseContextDictPush(h.ctx, dict), 0);

  EXPECT_EQ(tokens("seven exch neverSeenWord"), (V{"I:7", "O:exch", "U:neverSeenWord"}));
  ZPObj v;
  ASSERT_EQ(zpScanLookupToken(h.ctx, "myproc", &v), 0);
  EXPECT_EQ(v.kind, ZPOBJ_PROC);
  EXPECT_EQ(arr->execPos, 0);  // a procedure found there runs from its first item
  // Unknown words are not interned: junk of damaged files stays out of the name table.
  EXPECT_EQ(zpNameFind("neverSeenWord"), nullptr);
  std::string longWord(300, 'w');
  ASSERT_EQ(zpScanLookupToken(h.ctx, longWord.c_str(), &v), 0);
  EXPECT_EQ(v.kind, ZPOBJ_UNKNOWN);
  EXPECT_EQ(std::string(v.payload.text), longWord);
  zpParseContextDictPop(h.ctx);
}

// The memory and Flate feeds show the scanner their buffers, from which it reads runs of blanks,
// words, names and strings at once; without a buffer it reads a byte at a time. The tokens are the
// same either way, wherever a run meets the end of the inflated buffer or a byte pushed back.
TEST_F(ScanTest, RunsReadFromAnInflatedBufferGiveTheSameTokens) {
  const std::string pieces[] = {
      "(a\\)b(c)d) ", "/Na#20me/Other", "abc-1 ", "%comment\r\n", "1.5 -.5 ", "<41 42>", "[/A 1]",
      std::string("ab\0cd ", 6), "\x80\x01\x02\x03\x04\x05" "12 ", "exch{dup}", "   \t\n", "q Q ",
      std::string(300, 'w') + " ", "(" + std::string(700, 'x') + ")",
      // Where the buffered reading hands a word back to the byte reader: a '-' after a digit ends
      // the word, a ')' and a control byte do not, and a lone '-' is a word of its own.
      "1-2 ", "abc)d ", "a\x01" "b ", "- ", "-x-y ", "/N(s)/M)", "(plain)(a(b)c)'",
      // Brackets and dictionary marks, run together, split by blanks, and halves of marks.
      "<</A[1[2]]>>", "[[]]", "< <", "> >", ">x ", "<>", "<<>>", "]]>>",
  };
  std::string text;
  // A megabyte of pieces and runs of spaces of changing lengths: the buffer ends some sixty times,
  // in the middle of pieces of every kind.
  for (int i = 0; text.size() < (1 << 20); i++) text += pieces[i % std::size(pieces)] + std::string(i % 7, ' ');
  std::vector<std::string> direct = byteTokens(text, 1000000);
  EXPECT_GT(direct.size(), 15000u);
  EXPECT_EQ(tokens(text, 1000000), direct);
  EXPECT_EQ(inflatedTokens(text, 1000000), direct);
}
