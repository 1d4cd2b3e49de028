// Look-up list pairs and the replace list built on them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/lookup.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"
#include "runtime/replace.h"
#include "testutil.h"

namespace {

// A list as the macro engine keeps it: dvkMalloc'd record and entries.
DVKLookup* makeList(std::vector<std::u16string> lines, char16_t separator) {
  auto* list = static_cast<DVKLookup*>(dvkCalloc(sizeof(DVKLookup), "test"));
  list->count = static_cast<int32_t>(lines.size());
  list->separator = separator;
  list->entries = static_cast<ichar**>(dvkCalloc(lines.size() * sizeof(ichar*) + 1, "test"));
  for (size_t i = 0; i < lines.size(); i++) list->entries[i] = istrdup(lines[i].c_str());
  return list;
}

struct Lookup : ::testing::Test {
  ScopedGlobal global;
  void SetUp() override { dvkErrorClear(); }
};

TEST_F(Lookup, GetPairSplitsAtTheSeparator) {
  DVKLookup* list = makeList({u"New York:NY", u"Paris", u":empty source", u"a:b:c"}, u':');
  ichar *source = nullptr, *target = nullptr;
  ASSERT_EQ(dvkLookupGetPair(list, 0, &source, &target), 0);
  EXPECT_EQ(std::u16string(source), u"New York");
  EXPECT_EQ(std::u16string(target), u"NY");
  free(source);
  free(target);
  ASSERT_EQ(dvkLookupGetPair(list, 1, &source, &target), 0);
  EXPECT_EQ(std::u16string(source), u"Paris");
  EXPECT_EQ(target, nullptr);
  free(source);
  ASSERT_EQ(dvkLookupGetPair(list, 2, &source, &target), 0);
  EXPECT_EQ(std::u16string(source), u"");
  EXPECT_EQ(std::u16string(target), u"empty source");
  free(source);
  free(target);
  ASSERT_EQ(dvkLookupGetPair(list, 3, &source, &target), 0);
  EXPECT_EQ(std::u16string(target), u"b:c");  // split at the first separator
  free(source);
  free(target);

  EXPECT_EQ(dvkLookupGetPair(list, 4, &source, &target), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(dvkLookupGetPair(list, -1, &source, &target), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(dvkLookupGetPair(nullptr, 0, &source, &target), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(dvkErrorGetCode(), 0);  // an index outside the list is not recorded
  EXPECT_EQ(dvkLookupGetPair(list, 0, nullptr, &target), DVK_ERR_INVALID_ARG);

  dvkMallocFailAfter(2);  // the target's copy fails; the source is not leaked
  EXPECT_EQ(dvkLookupGetPair(list, 0, &source, &target), DVK_ERR_NO_MEMORY);
  dvkMallocFailAfter(0);
  EXPECT_EQ(source, nullptr);
  EXPECT_EQ(target, nullptr);
  lookupFree(list);
  lookupFree(nullptr);
}

TEST_F(Lookup, ReplaceListAppliesPairsInOrder) {
  DVKLookup* list = makeList({u"cat@dog", u"DOG@wolf", u"", u"bird", u"sun@moon"}, u'@');
  ichar* r = istrReplaceList(u"The Cat saw the sun and a bird.", list);
  ASSERT_NE(r, nullptr);
  // cat -> dog, then every dog -> wolf; the empty and target-less entries change nothing.
  EXPECT_EQ(std::u16string(r), u"The wolf saw the moon and a bird.");
  free(r);

  const ichar* input = u"unchanged";
  r = istrReplaceList(input, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r, input);  // always a new text for the caller
  EXPECT_EQ(std::u16string(r), u"unchanged");
  free(r);
  EXPECT_EQ(istrReplaceList(nullptr, list), nullptr);

  dvkMallocFailAfter(3);
  EXPECT_EQ(istrReplaceList(u"cat", list), nullptr);
  dvkMallocFailAfter(0);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_MEMORY);
  lookupFree(list);
}

}  // namespace
