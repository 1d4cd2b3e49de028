/*
 * Drives a run context through its public calls and checks the state and error codes they leave
 * behind. The fixture gives its tests a new context and frees it afterwards, while the release
 * tests build their own to check for leaks. Output starts from a document whose runway field leads
 * to the nozzle stack, and only the nozzle on top receives it. The rest covers what a context
 * holds: limits, display chains, crop boxes, word maps, image names and entities. Ownership
 * matters throughout, since several tests hand over items that live on the stack or are freed
 * elsewhere.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "analysis/dvkgalley.h"
#include "annots/dvkannot.h"
#include "document/dvkdoc.h"
#include "export/dvknozzle.h"
#include "export/dvkoutput.h"
#include "export/dvkstyle.h"
#include "fonts/dvkcharmap.h"
#include "analysis/runway.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "macros/zpmacroshooks.h"
#include "analysis/dvkentity.h"
#include "runtime/lookup.h"
#include "runtime/prefsread.h"
#include "runtime/zpmatrix.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// The global member is built before SetUp and destroyed after TearDown, so the context is created
// and freed while the global scope still exists.
class RunwayTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  Runway* runway = nullptr;
  void SetUp() override {
    zpMacrosInstallHooks();
    runway = runwayCreate(nullptr);
    ASSERT_NE(runway, nullptr);
  }
  // Runs even after a failed assertion. A test that frees the context itself must set the pointer
  // to null first, or it would be freed here a second time.
  void TearDown() override { runwayFree(runway); }
};

TEST_F(RunwayTest, LimitsStartFromTheirDefaults) {
  EXPECT_EQ(runwayGetLimit(runway, RUNWAY_LIMIT_MIN_BUFF_SIZE), 4096);
  EXPECT_EQ(runwayGetLimit(runway, RUNWAY_LIMIT_PAGE_COMPLEXITY), 10000);
  EXPECT_EQ(runwayGetLimit(runway, RUNWAY_LIMIT_ANGLE_DIFF), 1);
  EXPECT_EQ(runwayGetLimit(runway, RUNWAY_LIMIT_GALLEY_TOLERANCE), 50);
  // An index without a default reads 0, and so does a limit asked of a null context.
  EXPECT_EQ(runwayGetLimit(runway, 15), 0);
  EXPECT_EQ(runwayGetLimit(nullptr, 13), 0);
  runwaySetLimit(runway, 13, 5);
  runwaySetLimit(runway, 99, 5);  // ignored
  // The value and its loaded flag are kept apart: marking limit 13 leaves the 5 set above
  // untouched.
  runwayMarkLimitLoaded(runway, 13);
  EXPECT_EQ(runwayGetLimit(runway, 13), 5);
  EXPECT_EQ(runway->limitLoaded[13], 1);
  EXPECT_EQ(runway->nozzleTop, -1);
  EXPECT_EQ(runway->textPlusOnly, 0);
  EXPECT_EQ(runway->wordTest, nullptr);
}

TEST_F(RunwayTest, AMissingWordListIsRefused) {
  EXPECT_EQ(runwayCreate("/nonexistent/words.txt"), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OPEN_FAILED);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test and
  // the rest of the message stays free to vary.
  EXPECT_EQ(std::string(dvkErrorGetMessage()).rfind("Wordlist '/nonexistent/words.txt'", 0), 0u);
  // Forces an allocation failure at a different point in each round. Creation may still succeed if
  // it needs fewer allocations than n, so both outcomes are accepted, but a null result must carry
  // the out-of-memory code. The setting returns to 0 before anything else runs.
  for (int n = 1; n <= 4; n++) {
    dvkMallocFailAfter(n);
    Runway* r = runwayCreate(nullptr);
    dvkMallocFailAfter(0);
    if (r) {
      runwayFree(r);
    } else {
      EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_MEMORY) << n;
    }
  }
}

TEST_F(RunwayTest, NozzleStackHoldsForty) {
  for (int i = 0; i < RUNWAY_MAX_NOZZLES; i++) ASSERT_EQ(runwayPushNozzle(runway, dvkMemNozzleCreate(runway)), 0) << i;
  DVKNozzle* extra = dvkMemNozzleCreate(runway);
  EXPECT_EQ(runwayPushNozzle(runway, extra), DVK_ERR_STACK_OVERFLOW);
  EXPECT_STREQ(dvkErrorGetMessage(), "Too many nozzles");
  // The refused push leaves the top where it was. The index starts at -1 for an empty stack, so a
  // full one ends at the maximum minus one.
  EXPECT_EQ(runway->nozzleTop, RUNWAY_MAX_NOZZLES - 1);
  // A refused nozzle still belongs to the caller, and popping the stack would not reach it, so it
  // is closed by hand.
  extra->close(extra);
  runwayPopAllNozzles(runway);
  EXPECT_EQ(runway->nozzleTop, -1);
  EXPECT_EQ(runwayPopNozzle(runway), DVK_ERR_STACK_UNDERFLOW);
  EXPECT_STREQ(dvkErrorGetMessage(), "Nozzle stack");
  // A null context makes push and pop do nothing and return 0, not an overflow or underflow code.
  EXPECT_EQ(runwayPushNozzle(nullptr, nullptr), 0);
  EXPECT_EQ(runwayPopNozzle(nullptr), 0);
}

// The run context is freed below the export, which pushed the nozzles: they are closed all the same.
TEST_F(RunwayTest, FreeingTheRunContextClosesTheNozzlesLeftOnItsStack) {
  // The counter is static because a lambda used as a plain function pointer cannot capture locals.
  // It is set to 0 on entry since its value would survive a repeated run in the same process.
  static int closed;
  closed = 0;
  for (int i = 0; i < 2; i++) {
    DVKNozzle* nozzle = dvkNullNozzleCreate();
    ASSERT_NE(nozzle, nullptr);
    // This takes the place of the nozzle's own close, so it has to free the nozzle as well as
    // count the call.
    nozzle->close = [](DVKNozzle* n) {
      closed++;
      free(n);
    };
    ASSERT_EQ(runwayPushNozzle(runway, nozzle), 0);
  }
  runwayFree(runway);
  // Keeps TearDown from freeing the same context again.
  runway = nullptr;
  EXPECT_EQ(closed, 2);
}

TEST_F(RunwayTest, OutputGoesToTheTopNozzleOnly) {
  DVKDoc doc{};
  doc.runway = runway;
  DVKNozzle* below = dvkMemNozzleCreate(runway);
  DVKNozzle* top = dvkMemNozzleCreate(runway);
  ASSERT_EQ(runwayPushNozzle(runway, below), 0);
  ASSERT_EQ(runwayPushNozzle(runway, top), 0);

  DVKOutputMap* map = dvkOutputMapCreate();
  ASSERT_EQ(dvkOutputMapSetEntry(map, u'<', u"&lt;"), 0);
  ASSERT_EQ(dvkOutputMapSetEntry(map, u'a', u"A"), 0);
  // With the entry for a gone, only the < of the next text is replaced, so a<b comes out as
  // a&lt;b.
  ASSERT_EQ(dvkOutputMapSetEntry(map, u'a', nullptr), 0);  // removed again
  EXPECT_EQ(outputText(&doc, map, u"a<b"), 0);
  EXPECT_EQ(outputToNozzles(&doc, map, u"<", 0), 0);  // unmapped

  int64_t length = 0;
  ichar* text = dvkMemNozzleGetText(top, &length);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"a&lt;b<");
  // Six characters come from the mapped text and one from the unmapped <. The length leaves out
  // the terminator.
  EXPECT_EQ(length, 7);
  free(text);
  // A nozzle that received nothing still returns an allocated empty string, which the caller frees
  // like any other.
  text = dvkMemNozzleGetText(below, &length);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(length, 0);
  free(text);

  // A template's own text is written as it is; macro output is mapped, upper-case mapping before
  // the replacements. Text given as the document's is never read as macros.
  map->caseMode = DVK_OUTPUT_CASE_UPPER;
  ASSERT_EQ(dvkOutputMapSetEntry(map, u'B', u"[b]"), 0);
  DVKStyle* style = dvkStyleCreate();
  dvkStyleSetOutputMap(style, map);
  // The leading b is the template's own and stays as it is. The macro yields ab, which becomes AB,
  // and then the B is replaced by [b], so bA[b] is added. The replacement keeps its small b
  // because the case mapping has already run.
  EXPECT_EQ(outputMacroTextC(&doc, style, "b[TODAY ab]"), 0);
  EXPECT_EQ(runwayGetStyle(runway), style);
  EXPECT_EQ(outputText(&doc, map, u"[TODAY]"), 0);
  text = dvkMemNozzleGetText(top, &length);
  EXPECT_EQ(std::u16string(text), u"a&lt;b<bA[b][TODAY]");
  free(text);
  EXPECT_EQ(outputMacroTextC(&doc, style, ""), 0);

  DVKPicStyle* pic = dvkPicStyleCreate();
  // The 1 hands the picture style over to the style, so pic must not be freed separately. The
  // output map is not handed over and needs its own free below.
  dvkStyleSetPicStyle(style, pic, 1);
  EXPECT_EQ(dvkStyleGetPicStyle(style), pic);
  dvkStyleFree(style);  // frees the picture style it owns
  dvkOutputMapFree(map);
  EXPECT_EQ(dvkMemNozzleGetText(nullptr, &length), nullptr);
  EXPECT_EQ(length, 0);
}

TEST_F(RunwayTest, ANullNozzleSwallowsOutputAndReportsItWritten) {
  DVKDoc doc{};
  doc.runway = runway;
  DVKNozzle* below = dvkMemNozzleCreate(runway);
  DVKNozzle* null = dvkNullNozzleCreate();
  ASSERT_NE(null, nullptr);
  ASSERT_EQ(runwayPushNozzle(runway, below), 0);
  ASSERT_EQ(runwayPushNozzle(runway, null), 0);
  // The run goes on as if the text had been written, and nothing reaches the nozzle below.
  EXPECT_EQ(outputText(&doc, nullptr, u"hello"), 0);
  // The return value is the number of characters taken: 5 for hello, 0 for null text, 1 for a
  // single character. The nozzle's own counters stay at 0 all the same.
  EXPECT_EQ(null->writeText(null, u"hello"), 5);
  EXPECT_EQ(null->writeText(null, nullptr), 0);
  EXPECT_EQ(null->writeChar(null, u'x'), 1);
  EXPECT_EQ(null->characters + null->total, 0);
  // Starts at a value no text can have, so the 0 checked below must have been set by the call.
  int64_t length = -1;
  ichar* text = dvkMemNozzleGetText(below, &length);
  EXPECT_EQ(length, 0);
  free(text);
  runwayPopAllNozzles(runway);
}

TEST_F(RunwayTest, DisplayMarksAreClearedAlongEveryChain) {
  // A galley chain's linked successor is written with its head, so it loses its mark with it.
  DVKGalley linked{};
  linked.hdr.kind = DITEM_GALLEY;
  linked.hdr.written = 1;
  DVKGalley first{};
  first.hdr.kind = DITEM_GALLEY;
  first.hdr.written = 1;
  // The two links differ: next joins a galley to its successor, while hdr.next leads to the
  // following item of the display chain. The linked galley is reachable only through the first of
  // these.
  first.next = &linked;
  DVKItemHeader second{};
  second.kind = DITEM_TABLE;
  second.written = 1;
  first.hdr.next = &second;
  DVKItemHeader other{};
  other.kind = DITEM_PICTURE;
  other.written = 1;
  DVKDItem* chains[] = {&first.hdr, &other};
  ASSERT_EQ(runwayAddDisplayItems(runway, chains, 2), 0);
  // Chains are counted, not items: four items hang on these two heads.
  EXPECT_EQ(runway->displayCount, 2);
  EXPECT_EQ(runway->displayList[1], &other);
  runwayClearDisplayMarks(runway);
  EXPECT_EQ(first.hdr.written + linked.hdr.written + second.written + other.written, 0);
  // The items are locals of this test, so the list drops them before they go out of scope.
  runwayResetDisplayList(runway);
  EXPECT_EQ(runway->displayCount, 0);
  const ichar* layout = nullptr;
  EXPECT_EQ(proformaGetLayout(runway, 1, &layout), DVK_ERR_OUT_OF_RANGE);
}

TEST_F(RunwayTest, JoinedItemListsAreFreedByTheirOwners) {
  ZPRect box{10, 0, 0, 10};
  DVKAnnot* own = dvkAnnotNew(DVK_ANNOT_KIND_LINK, &box, 0, 0);
  // The crop boxes now belong to the context, while own stays with the test. Joining puts a
  // separator without a kind between the two, which marks where one owner's items end.
  runwaySetCropBoxes(runway, dvkAnnotNew(DVK_ANNOT_KIND_CROP_BOX, &box, 0, 3));
  DVKAnnot* joined = dvkAnnotJoinLists(own, runway->cropBoxes);
  ASSERT_EQ(joined, own);
  ASSERT_NE(own->next, nullptr);
  EXPECT_EQ(own->next->kind, nullptr);  // the separator
  EXPECT_EQ(own->next->next, runway->cropBoxes);
  dvkAnnotListFree(joined);  // stops at the separator; the sanitizer build checks the rest
  EXPECT_STREQ(dvkAnnotGetKind(runway->cropBoxes), DVK_ANNOT_KIND_CROP_BOX);

  // Without items of its own the joined list begins with the separator, so freeing it stays clear
  // of the crop boxes. Two empty lists need no separator and give null.
  DVKAnnot* alone = dvkAnnotJoinLists(nullptr, runway->cropBoxes);
  ASSERT_NE(alone, nullptr);
  EXPECT_EQ(alone->kind, nullptr);
  dvkAnnotListFree(alone);
  EXPECT_EQ(dvkAnnotJoinLists(nullptr, nullptr), nullptr);
}

}  // namespace

namespace {

// Puts the required header before the given sections. The caller frees the result. A failed parse
// is only recorded with EXPECT, because the fatal assertions cannot be used in a function that
// returns a value.
DVKPrefs* parseConfig(const std::string& sections) {
  std::string text = "DRAVIK PREFS\nOWNER:PALLEX\nVERSION:100\n\n" + sections;
  DVKPrefs* prefs = nullptr;
  EXPECT_EQ(dvkPrefsParse(&prefs, text.c_str(), nullptr, nullptr, nullptr), 0);
  return prefs;
}

TEST_F(RunwayTest, LimitsLoadFromTheConfigurationAndAbsentOnesKeepTheirDefaults) {
  // Numbers are read leniently: abc gives 0 and still counts as loaded, replacing the default
  // 10000. The blanks before -7x are skipped and its x is dropped. The eleven-digit value is held
  // at the largest 32-bit integer.
  DVKPrefs* prefs = parseConfig(
      "[LIMITS]\nPageComplexity =abc;\nBigGapRatio =  -7x;\nMinBuffSize =99999999999;\n[-- END --]\n");
  runwayLoadLimits(runway, prefs);
  EXPECT_EQ(runwayGetLimit(runway, RUNWAY_LIMIT_PAGE_COMPLEXITY), 0);
  EXPECT_TRUE(runwayIsLimitLoaded(runway, RUNWAY_LIMIT_PAGE_COMPLEXITY));
  EXPECT_EQ(runwayGetLimit(runway, RUNWAY_LIMIT_BIG_GAP_RATIO), -7);
  EXPECT_TRUE(runwayIsBigGapRatioLoaded(runway));
  EXPECT_EQ(runwayGetLimit(runway, RUNWAY_LIMIT_MIN_BUFF_SIZE), INT32_MAX);  // no overflow
  EXPECT_EQ(runwayGetLimit(runway, RUNWAY_LIMIT_GALLEY_TOLERANCE), 50);
  EXPECT_FALSE(runwayIsLimitLoaded(runway, RUNWAY_LIMIT_GALLEY_TOLERANCE));
  dvkPrefsFree(prefs);

  // The saved section reads back into the same limits.
  DVKPrefs* saved = dvkPrefsCreate("PALLEX", 100);
  ASSERT_EQ(runwaySaveLimits(runway, saved), 0);
  Runway* other = runwayCreate(nullptr);
  runwayLoadLimits(other, saved);
  for (int32_t n = 0; n < RUNWAY_LIMIT_COUNT; n++) EXPECT_EQ(runwayGetLimit(other, n), runwayGetLimit(runway, n)) << n;
  runwayFree(other);
  dvkPrefsFree(saved);
}

TEST_F(RunwayTest, ASecondWordMapReplacesTheFirst) {
  TempDir dir;
  writeFile(dir.file("one.txt"), "zebra:Z\napple:A\n");
  writeFile(dir.file("two.txt"), "pear:P\n");
  // An empty path means no word map and succeeds, whereas a named file that is missing is an
  // error.
  EXPECT_EQ(runwayLoadWordMap(runway, ""), 0);
  EXPECT_EQ(runwayLoadWordMap(runway, dir.file("missing.txt").c_str()), DVK_ERR_OPEN_FAILED);
  ASSERT_EQ(runwayLoadWordMap(runway, dir.file("one.txt").c_str()), 0);
  DVKLookup* map = runwayFindWordMap(runway, "WordMap");
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->count, 2);
  EXPECT_EQ(std::u16string(map->entries[0]), u"apple:A");  // sorted by source
  ASSERT_EQ(runwayLoadWordMap(runway, dir.file("two.txt").c_str()), 0);
  // Both files load under the same name, so the count stays at 1. The map is looked up again
  // because the earlier pointer belonged to the replaced one.
  EXPECT_EQ(runway->wordMapCount, 1);
  EXPECT_EQ(std::u16string(runwayFindWordMap(runway, "WordMap")->entries[0]), u"pear:P");
  runwayFreeWordMaps(runway);
  EXPECT_EQ(runwayFindWordMap(runway, "WordMap"), nullptr);
}

TEST_F(RunwayTest, ImageNamesAndTheOutputFolder) {
  int32_t count = -1;
  EXPECT_EQ(runwayGetImageNames(runway, &count), nullptr);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(runwayAddImageName(runway, "a.png"), 0);
  ASSERT_EQ(runwayAddImageName(runway, "b.jpg"), 0);
  const char* names = runwayGetImageNames(runway, &count);
  ASSERT_EQ(count, 2);
  // Names lie one after another, each with its terminator: 5 + 1 + 5 + 1 = 12 bytes. Both strings
  // are built with an explicit length, since otherwise they would end at the first zero.
  EXPECT_EQ(std::string(names, 12), std::string("a.png\0b.jpg\0", 12));
  runwayClearImageNames(runway);
  EXPECT_EQ(runwayGetImageNames(runway, &count), nullptr);

  std::string longPath(700, 'x');
  // A path that is too long is cut without an error, leaving one byte for the terminator.
  EXPECT_EQ(runwaySetOutputFolder(runway, longPath.c_str()), 0);
  EXPECT_EQ(std::string(runwayGetOutputFolder(runway)), std::string(RUNWAY_PATH_SIZE - 1, 'x'));
}

// One run context holding a bit of everything it owns, made and freed. The sanitizer build's
// leak check fails the program on anything left; the test below runs it under valgrind's.
TEST(RunwayRelease, DISABLED_ACycleOfEverythingItOwns) {
  ScopedGlobal global;
  TempDir dir;
  writeFile(dir.file("map.txt"), "a:b\n");
  for (int i = 0; i < 3; i++) {
    Runway* r = runwayCreate(nullptr);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(runwayLoadWordMap(r, dir.file("map.txt").c_str()), 0);
    // The second load covers the release of a replaced map, which a single load would not reach.
    ASSERT_EQ(runwayLoadWordMap(r, dir.file("map.txt").c_str()), 0);
    ASSERT_EQ(runwayAddImageName(r, "picture.png"), 0);
    ZPRect box{0, 0, 100, 100};
    ASSERT_EQ(runwayAddCropBox(r, "1-2", &box), 0);
    // Seven entities exist from the start, at 0 to 6, so the first one added gets at least 7.
    ASSERT_GE(entityAdd(r, "Tagged"), 7);
    ASSERT_EQ(entitySetMarkup(r, 1, "<h1>", "</h1>\n"), 0);
    // Both nozzles stay on the stack on purpose, leaving runwayFree to close them.
    ASSERT_EQ(runwayPushNozzle(r, dvkMemNozzleCreate(r)), 0);
    ASSERT_EQ(runwayPushNozzle(r, dvkNullNozzleCreate()), 0);
    runwayFree(r);
  }
}

TEST(RunwayRelease, FreeingTheRunContextLeavesNothingBehind) {
  if (kSanitizerBuild) GTEST_SKIP() << "the sanitizer build checks the cycle itself";
  if (!have("valgrind")) GTEST_SKIP() << "valgrind is not installed";
  const std::string self = taveloBuildDir() + "/tests/export_tests";
  // Runs this same program under valgrind with the filter set to the disabled cycle alone, which
  // an ordinary run passes over. Leaks of the listed kinds turn the exit status into 9.
  ToolRun r = run("valgrind --leak-check=full --errors-for-leak-kinds=definite,indirect --error-exitcode=9 " +
                  q(self) + " --gtest_also_run_disabled_tests --gtest_filter=RunwayRelease.DISABLED_ACycleOfEverythingItOwns");
  // The summary stands at the end of the output, so only the last 6000 characters are shown.
  EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() > 6000 ? r.out.size() - 6000 : 0);
  EXPECT_NE(r.out.find("definitely lost: 0 bytes"), std::string::npos) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
}

TEST_F(RunwayTest, ClearingEntitiesEmptiesTheirMarkup) {
  ASSERT_EQ(entitySetMarkup(runway, 1, "<h1>", "</h1>"), 0);
  const ichar* start = nullptr;
  const ichar* end = nullptr;
  ASSERT_EQ(entityGetMarkup(runway, 1, &start, &end), 0);
  EXPECT_EQ(std::u16string(start), u"<h1>");
  // Clearing empties the markup but keeps the entities, so index 1 remains valid and the count is
  // still 7. The strings are fetched again and not read through the old pointers.
  ASSERT_EQ(runwayClearEntities(runway), 0);
  ASSERT_EQ(entityGetMarkup(runway, 1, &start, &end), 0);
  EXPECT_EQ(std::u16string(start), u"");
  EXPECT_EQ(std::u16string(end), u"");
  EXPECT_EQ(runwayGetEntityCount(runway), 7);
  EXPECT_EQ(entitySetMarkup(runway, 99, "", ""), DVK_ERR_OUT_OF_RANGE);
}

}  // namespace

namespace {

TEST_F(RunwayTest, TheDisplayListIsWrittenChainByChainUntilAnItemFails) {
  DVKStyle* style = dvkStyleCreate();
  EXPECT_EQ(runwayOutputDisplayList(runway, style), 0);  // an empty list
  DVKItemHeader a{}, b{}, c{}, picture{}, after{};
  for (DVKItemHeader* item : {&a, &b, &c, &after}) item->kind = DITEM_EXTRA;
  picture.kind = DITEM_PICTURE;  // a picture without its page cannot be written
  a.next = &b;
  b.next = &a;  // a chain that loops back ends where it began
  c.written = 1;  // a mark of an earlier pass does not count
  c.next = &picture;
  picture.next = &after;
  // The first chain runs from a to b and stops on meeting a again. The second runs from c through
  // the picture, whose failure keeps the walk from reaching after.
  DVKDItem* chains[] = {&a, &c};
  ASSERT_EQ(runwayAddDisplayItems(runway, chains, 2), 0);
  EXPECT_EQ(runwayOutputDisplayList(runway, style), DVK_ERR_INVALID_ARG);
  // The picture counts among the four: an item is marked even when writing it fails.
  EXPECT_EQ(a.written + b.written + c.written + picture.written, 4);
  EXPECT_EQ(after.written, 0);  // the walk ended at the failure
  runwayResetDisplayList(runway);
  dvkStyleFree(style);
}

}  // namespace
