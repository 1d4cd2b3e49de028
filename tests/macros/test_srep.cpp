/*
 * Exercises the bracket macro engine on its own, with small targets whose output is easy to
 * predict. The fixture registers those targets in a fixed order, and its expand helper returns the
 * text or a two-digit error code. Tests compare whole expansions for syntax, capacity, output
 * mapping, nesting and name lookup. The call counter is shared between the fixture and the COUNT
 * target, which lets tests tell how often a macro really ran.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fonts/dvkcharmap.h"
#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "testutil.h"

namespace {

// Test families. ECHO writes its arguments joined by '|' (plain: "E"); ARGS needs arguments;
// PLAIN takes none; LT writes "<" (buffered); RAW writes its arguments unbuffered; COUNT counts
// its calls and writes the count; any name of N's writes "n".
struct Calls {
  int count = 0;
  // When set, the first COUNT target no longer matches, and the name falls to the one registered
  // after it.
  bool refuse = false;
};

int writeText(ichar** pos, ichar* end, const std::u16string& text) {
  // Equality fails too, because one unit must stay free for the terminator: with 3 units left, two
  // characters fit and three do not. On failure nothing is written and *pos does not move.
  if (static_cast<int64_t>(text.size()) >= end - *pos) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_BUFFER_TOO_SMALL, "%s", "");
    return DVK_ERR_BUFFER_TOO_SMALL;
  }
  for (char16_t c : text) *(*pos)++ = c;
  return 0;
}
std::u16string joined(int32_t argc, ichar** argv) {
  std::u16string out;
  // The separator goes before every argument but the first, so an empty first argument still
  // shows: '' and b give "|b".
  for (int32_t i = 0; i < argc; i++) out += (i ? u"|" : u"") + std::u16string(argv[i]);
  return out;
}

int matchEcho(const ichar* n, void*) { return istrcmpc(n, "ECHO") == 0; }
int matchArgs(const ichar* n, void*) { return istrcmpc(n, "ARGS") == 0; }
int matchPlain(const ichar* n, void*) { return istrcmpc(n, "PLAIN") == 0; }
int matchLt(const ichar* n, void*) { return istrcmpc(n, "LT") == 0; }
int matchRaw(const ichar* n, void*) { return istrcmpc(n, "RAW") == 0; }
int matchCount(const ichar* n, void* u) { return istrcmpc(n, "COUNT") == 0 && !static_cast<Calls*>(u)->refuse; }
int matchCountAlso(const ichar* n, void*) { return istrcmpc(n, "COUNT") == 0; }
// Looks at the first two units only, so names of any length match. An empty or one-unit name fails
// at its terminator, before anything past it is read.
int matchN(const ichar* n, void*) { return n[0] == u'N' && n[1] == u'N'; }
int plainE(ichar** p, ichar* e, void*) { return writeText(p, e, u"E"); }
int plainLt(ichar** p, ichar* e, void*) { return writeText(p, e, u"<"); }
int plainN(ichar** p, ichar* e, void*) { return writeText(p, e, u"n"); }
int plainOther(ichar** p, ichar* e, void*) { return writeText(p, e, u"other"); }
int plainCount(ichar** p, ichar* e, void* u) {
  auto* calls = static_cast<Calls*>(u);
  calls->count++;
  // The last digit alone is written, so each call adds exactly one unit however high the count
  // goes.
  return writeText(p, e, std::u16string(1, static_cast<char16_t>(u'0' + calls->count % 10)));
}
int argsJoin(ichar** p, ichar* e, int32_t argc, ichar** argv, void*) { return writeText(p, e, joined(argc, argv)); }

class SrepTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  Srep* engine = nullptr;
  DVKOutputMap* map = nullptr;
  Calls calls;
  // A null function pointer means the target lacks that form: ARGS without arguments gives error
  // 10, and PLAIN with one gives error 7.
  void add(DVKMacroMatchFn m, DVKMacroPlainFn p, DVKMacroArgsFn a, int buffered, void* user = nullptr) {
    DVKMacroTarget* t = CreatTarget(m, p, a, user);
    ASSERT_NE(t, nullptr);
    t->buffered = buffered;
    // The user data is the address of a fixture member, not a heap block, so the engine must not
    // free it.
    t->freeUserData = 0;
    ASSERT_EQ(srepAddTarget(engine, t), 0);
  }
  void SetUp() override {
    engine = srepCreate();
    ASSERT_NE(engine, nullptr);
    add(matchEcho, plainE, argsJoin, 1);
    add(matchArgs, nullptr, argsJoin, 1);
    add(matchPlain, plainE, nullptr, 1);
    add(matchLt, plainLt, nullptr, 1);
    add(matchRaw, plainE, argsJoin, 0);
    add(matchCount, plainCount, nullptr, 0, &calls);
    // Has to come after the counting target: both match COUNT, and the earlier one is served as
    // long as it accepts the name.
    add(matchCountAlso, plainOther, nullptr, 0);
    add(matchN, plainN, nullptr, 1);
    map = dvkOutputMapCreate();
    ASSERT_EQ(dvkOutputMapSetEntry(map, u'<', u"&lt;"), 0);
  }
  void TearDown() override {
    srepFree(engine);
    dvkOutputMapFree(map);
  }
  // The expansion, or "error N".
  std::u16string expand(const std::u16string& text, int64_t capacity = 2048, DVKOutputMap* with = nullptr) {
    // The '#' filling makes a missing terminator visible; a zeroed buffer would pass the check
    // below by itself.
    std::vector<ichar> out(static_cast<size_t>(capacity) + 1, u'#');
    // Goes in as the capacity and comes back as the number of units written, without the
    // terminator.
    int64_t length = capacity;
    int rc = srepExpand(engine, out.data(), &length, text.c_str(), with);
    // Always two digits, so code 7 reads "error 07" and code 12 "error 12".
    if (rc) return u"error " + std::u16string(1, static_cast<char16_t>(u'0' + rc / 10)) +
                    std::u16string(1, static_cast<char16_t>(u'0' + rc % 10));
    EXPECT_EQ(out[static_cast<size_t>(length)], 0);
    return std::u16string(out.data(), static_cast<size_t>(length));
  }
};

TEST_F(SrepTest, TheGrammarOfBracketsQuotesAndEscapes) {
  // 100 units is the longest name accepted; the case with one more "y" gives error 12.
  const std::u16string name100 = u"NN" + std::u16string(98, u'x');
  // Some rules the cases fix: a nested macro's output is split again at its blanks, so the inner
  // quotes of 'p q' do not keep it together and ECHO gets two arguments. An empty last argument is
  // dropped. Nine arguments are the limit, and a blank after the ninth already counts as too many.
  // TODAY is not added by the fixture, yet it fails on its arguments and not as unknown, so the
  // engine brings it itself.
  struct Case {
    std::u16string text, want;
  } cases[] = {
      {u"plain text", u"plain text"},
      {u"a[[b", u"a[b"},
      {u"x]y", u"x]y"},
      {u"[ ECHO]", u"E"},
      {u"[ECHO ]", u"E"},
      {u"[ECHO a ]", u"a"},
      {u"[ECHO a '']", u"a"},
      {u"[ECHO '' b]", u"|b"},
      {u"[ECHO 'p q']", u"p q"},
      {u"[ECHO \"a\\\"b\"]", u"a\\\"b"},
      {u"[ECHO a\\ b]", u"a\\ b"},
      {u"[ECHO [ECHO 'p q']]", u"p|q"},
      {u"[ECHO [[x]", u"[x"},
      {u"[ECHO [ECHO a b] c]", u"a|b|c"},
      {u"[ECHO\t1 2 3 4 5 6 7 8 9]", u"1|2|3|4|5|6|7|8|9"},
      {u"[ECHO 1 2 3 4 5 6 7 8 9 10]", u"error 07"},
      {u"[ECHO 1 2 3 4 5 6 7 8 9 ]", u"error 07"},
      {u"[" + name100 + u"]", u"n"},
      {u"[" + name100 + u"y]", u"error 12"},
      {u"abc[", u"error 02"},
      {u"[   ", u"error 02"},
      {u"[ECHO a", u"error 02"},
      {u"[ECHO 'a]", u"error 08"},
      {u"[WHAT]", u"error 09"},
      {u"[ARGS]", u"error 10"},
      {u"[PLAIN x]", u"error 07"},
      {u"[TODAY a b]", u"error 07"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand(c.text), c.want) << std::string(c.text.begin(), c.text.end());
}

TEST_F(SrepTest, TheBufferHoldsItsCapacityLessOne) {
  // Capacity N: N-1 units and the terminator fit; one more unit gives code 1, length unchanged.
  for (const char16_t* text : {u"abcd", u"[ECHO a]b[[c"}) {
    // Five units hold four characters and the terminator. "[ECHO a]b[[c" is longer as a template
    // but expands to "ab[c", so only the output counts.
    std::vector<ichar> out(5, u'#');
    int64_t length = 5;
    EXPECT_EQ(srepExpand(engine, out.data(), &length, text, nullptr), 0);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(std::u16string(out.data()), text[0] == u'[' ? u"ab[c" : u"abcd");
  }
  std::vector<ichar> out(5, u'#');
  // The stated capacity decides, not the real size of the vector, which has five units.
  int64_t length = 4;
  EXPECT_EQ(srepExpand(engine, out.data(), &length, u"abcd", nullptr), DVK_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 4);
  // A capacity of 1 has room for the terminator alone: empty text succeeds and a single character
  // fails.
  length = 1;
  EXPECT_EQ(srepExpand(engine, out.data(), &length, u"", nullptr), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(out[0], 0);
  length = 1;
  EXPECT_EQ(srepExpand(engine, out.data(), &length, u"a", nullptr), DVK_ERR_BUFFER_TOO_SMALL);
}

TEST_F(SrepTest, MacroOutputIsMappedOnceWhereverItLies) {
  struct Case {
    const char16_t* text;
    const char16_t* want;
  } cases[] = {
      {u"<[LT]", u"<&lt;"},           // template text as it is, macro output mapped
      {u"[RAW [LT]]", u"&lt;"},       // inside an unbuffered macro's argument: mapped too
      {u"[ECHO [LT]]", u"&lt;"},      // inside a buffered one: mapped once, by it
      {u"[RAW < [LT]]", u"<|&lt;"},   // an argument's own text stays template text
      {u"[RAW [ECHO [LT]]]", u"&lt;"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand(c.text, 64, map), c.want);
}

TEST_F(SrepTest, AnExpansionRunsEachMacroOnceWhateverTheRoom) {
  std::u16string text;
  for (int i = 0; i < 40; i++) text += u"[COUNT]..";
  int64_t length = 0;
  // The result needs 120 units, so a limit of 15 ends the expansion partway.
  ichar* small = srepExpandAlloc(engine, text.c_str(), nullptr, 15, &length);
  EXPECT_EQ(small, nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_BUFFER_TOO_SMALL);
  // The failed run may already have called COUNT, and those calls must not enter the total below.
  calls.count = 0;
  ichar* out = srepExpandAlloc(engine, text.c_str(), nullptr, 1 << 20, &length);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(length, 120);
  // The buffer may grow on the way, but 40 macros mean 40 calls: growing must not start the
  // expansion over, or the digits would skip ahead as well.
  EXPECT_EQ(calls.count, 40);
  EXPECT_EQ(std::u16string(out).substr(0, 9), u"1..2..3..");
  free(out);
}

TEST_F(SrepTest, TheHotListServesANameUntilItsTargetRefusesIt) {
  EXPECT_EQ(expand(u"[COUNT]"), u"1");
  // The first use puts the name at the head of the hot list, where the next lookup finds it.
  ASSERT_NE(engine->hot, nullptr);
  EXPECT_EQ(std::u16string(engine->hot->name), u"COUNT");
  calls.refuse = true;
  // The remembered target has to be asked again before it is used. It now refuses, so the search
  // goes on to the later target, and the count stays at 1.
  EXPECT_EQ(expand(u"[COUNT]"), u"other");
  EXPECT_EQ(calls.count, 1);
}

TEST_F(SrepTest, TheHundredAndFiftiethTargetIsRefused) {
  while (engine->targetCount < SREP_MAX_TARGETS - 1) add(matchEcho, plainE, nullptr, 1);
  // The list already holds SREP_MAX_TARGETS - 1 targets, which is as many as the engine takes.
  DVKMacroTarget* extra = CreatTarget(matchEcho, plainE, nullptr, nullptr);
  EXPECT_EQ(srepAddTarget(engine, extra), DVK_ERR_NO_MEMORY);
  EXPECT_STREQ(dvkErrorGetMessage(), "Too many macros defined");
  // The engine does not take over a target it refused, so the test still owns it.
  free(extra);
}

TEST_F(SrepTest, SchemeScanResolvesNamesAndWritesNothing) {
  srepSetSchemeScan(engine, 1);
  int64_t length = 0;
  // A null buffer of length 0 is allowed here because a scan writes nothing. Names are looked up,
  // but the macro functions are not called, which the count of 0 shows.
  EXPECT_EQ(srepExpand(engine, nullptr, &length, u"text [COUNT] [ECHO [LT]]", nullptr), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(calls.count, 0);
  EXPECT_EQ(srepExpand(engine, nullptr, &length, u"[WHAT]", nullptr), DVK_ERR_UNKNOWN_MACRO);
  EXPECT_STREQ(dvkErrorGetMessage(), "Unknown macro encountered: WHAT");
}

TEST_F(SrepTest, NestingWritesTheCounterPlusItsArgument) {
  int32_t level = 3;
  DVKMacroTarget* nesting = addNestingMacro(&level);
  ASSERT_NE(nesting, nullptr);
  ASSERT_EQ(srepAddTarget(engine, nesting), 0);
  // The counter is 3, so the plain form writes 3 as "03", and an argument of 2 gives 3 + 2, "05".
  EXPECT_EQ(expand(u"[NESTING]"), u"03");
  EXPECT_EQ(expand(u"[NESTING 2]"), u"05");
  EXPECT_EQ(expand(u"[NESTING 1 2]"), u"error 12");
}

TEST_F(SrepTest, DeepNestingIsRefusedNotRecursedInto) {
  std::u16string text;
  for (int i = 0; i < 5000; i++) text += u"[ECHO ";
  // The brackets are balanced, so the depth itself is what gets refused, with an error and not by
  // running out of stack.
  EXPECT_EQ(expand(text + std::u16string(5000, u']')), u"error 12");
  // Brackets pair up from the left: 3000 of them make 1500 literal ones, and the last opens a
  // macro that never closes. A long run of brackets is therefore not deep nesting.
  EXPECT_EQ(expand(std::u16string(3001, u'[') + u"x"), u"error 02");
}

}  // namespace
