// Finding known words and phrases of a look-up list read from a file in a text.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/lookup.h"
#include "testutil.h"

namespace {

struct LookupFind : ::testing::Test {
  ScopedGlobal global;
  TempDir dir;
  DVKLookup* load(const std::string& text) {
    const std::string path = dir.file("list.txt");
    std::ofstream(path, std::ios::binary) << text;
    return lookupLoad(path.c_str());
  }
  // The target found and the matched span as "target@start+length", or "-".
  static std::string find(const DVKLookup* list, const char16_t* text, int best = 0) {
    const ichar* start = nullptr;
    const ichar* end = nullptr;
    const ichar* target = lookupFind(reinterpret_cast<const ichar*>(text), list, best, &start, &end);
    if (!target) return "-";
    char* t = istrtocAlloc(target);
    std::string out = std::string(t) + "@" + std::to_string(start - reinterpret_cast<const ichar*>(text)) + "+" +
                      std::to_string(end - start);
    free(t);
    return out;
  }
};

TEST_F(LookupFind, WordStartsCaseAndPlurals) {
  DVKLookup* list = load("Paris:FR\nnew york:NY\n\nBerlin\n");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 3);
  const struct {
    const char16_t* text;
    const char* want;
  } cases[] = {
      {u"visit new york today", "NY@6+8"},
      {u"New Yorks", "NY@0+8"},
      {u"New Yorker", "-"},
      {u"New York, then Paris", "NY@0+8"},
      {u"see (Paris)", "FR@5+5"},
      {u"(Paris)", "-"},  // a parenthesis is skipped after blanks only
      {u"in Berlin.", "Berlin@3+6"},  // an entry without a target is its own
      {u"Parisian", "-"},
      {u"Pari", "FR@0+4"},  // the source is the plural of the text
      {u"x", "-"},
      {u"", "-"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find(list, c.text), c.want) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
  EXPECT_EQ(find(nullptr, u"Paris"), "-");
  lookupFree(list);
}

TEST_F(LookupFind, BestModePrefersCapitalsAndSlashesJoinWords) {
  DVKLookup* list = load("smith:Mr Smith\njones:Ms Jones\n");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(find(list, u"smith met Jones and JONES", 0), "Mr Smith@0+5");
  EXPECT_EQ(find(list, u"smith met Jones and JONES", 1), "Ms Jones@20+5");
  EXPECT_EQ(find(list, u"smith/jones", 0), "Mr Smith@0+5");  // '/' ends a word here
  lookupFree(list);
  list = load("a/b:AB\nsmith:S\n");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(find(list, u"smith/jones"), "-");  // a source with '/' makes it part of a word
  EXPECT_EQ(find(list, u"see a/b now"), "AB@4+3");
  lookupFree(list);
}

}  // namespace
