/*
 * Checks the macros a runway expands, both through the library calls and through the command-line
 * tool. The fixture installs the macro hooks before it creates a runway, and its expand helper
 * turns each result into plain text or "error N" so that one comparison covers success and
 * failure. Date tests pin the clock and compare with the system's date command. Further tests
 * cover buffer growth, the Story pro-forma and its scanned grammar, and entity macros.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "analysis/dvkentity.h"
#include "analysis/dvkproforma.h"
#include "analysis/runway.h"
#include "fonts/dvkcharmap.h"
#include "macros/dvkdatemacros.h"
#include "macros/dvkrunwaymacros.h"
#include "macros/dvkschemescan.h"
#include "macros/srep.h"
#include "macros/zpmacroshooks.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// 31 December 2026, 12:00 UTC.
constexpr time_t kNoonNewYearsEve = 1798718400;
// At UTC, tomorrow is 01/01/2027, so a step of one day has to carry day, month and year together.
time_t fixedClock() { return kNoonNewYearsEve; }

class RunwayMacrosTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  Runway* runway = nullptr;
  void SetUp() override {
    zpMacrosInstallHooks();
    runway = runwayCreate(nullptr);
    ASSERT_NE(runway, nullptr) << dvkErrorGetMessage();
    // Tests add their own targets to this engine, so it must exist before they run.
    ASSERT_NE(runwayGetSrep(runway), nullptr);
  }
  void TearDown() override {
    // The clock is not tied to the runway, so a fixed one set by a test would otherwise stay for
    // the tests after it.
    dateMacrosSetClock(nullptr);
    runwayFree(runway);
  }
  // Returns the expansion, or "error N" with the code of the last error when the result is NULL.
  // The reported length must equal the text up to its terminator, and the caller owns the buffer,
  // hence the free.
  std::string expand(const char* text) {
    int64_t length = -1;
    char* out = runwayExpandMacros(runway, text, &length);
    if (!out) return "error " + std::to_string(dvkErrorGetCode());
    std::string result(out);
    EXPECT_EQ(length, static_cast<int64_t>(result.size()));
    free(out);
    return result;
  }
};

std::string dateOutput(time_t when, const char* format) {
  // The '+' marks a format for date, and the quoting keeps a format with blanks, such as "%Y-%m-%d
  // %A", in one shell argument.
  ToolRun run = runStdout("date -d @" + std::to_string(when) + " " + q(std::string("+") + format));
  EXPECT_EQ(run.status, 0);
  while (!run.out.empty() && run.out.back() == '\n') run.out.pop_back();
  return run.out;
}

TEST_F(RunwayMacrosTest, DatesEqualWhatDateWrites) {
  dateMacrosSetClock(fixedClock);
  EXPECT_EQ(expand("[TODAY]"), dateOutput(kNoonNewYearsEve, "%d/%m/%Y"));
  EXPECT_EQ(expand("[TOMORROW]"), dateOutput(kNoonNewYearsEve + 86400, "%d/%m/%Y"));
  EXPECT_EQ(expand("[YESTERDAY]"), dateOutput(kNoonNewYearsEve - 86400, "%d/%m/%Y"));
  // The quotes make a format with a blank one argument; without them it counts as two, which is
  // error 7 below.
  EXPECT_EQ(expand("[TOMORROW '%Y-%m-%d %A']"), dateOutput(kNoonNewYearsEve + 86400, "%Y-%m-%d %A"));
  // A result over 99 bytes writes nothing.
  std::string format;
  // The format is only 60 characters, but with four-digit years it would write 120, so the limit
  // applies to the result and not to the format.
  for (int i = 0; i < 30; i++) format += "%Y";
  EXPECT_EQ(expand(("<[TODAY " + format + "]>").c_str()), "<>");
  EXPECT_EQ(expand("[TODAY %d %m]"), "error 7");
}

// The word-list name is a template too: its macros are expanded before the file is looked for.
TEST_F(RunwayMacrosTest, AWordListNameIsExpandedBeforeItIsLookedFor) {
  dateMacrosSetClock(fixedClock);
  TempDir dir;
  writeFile(dir.file("words-2026.txt"), "example\n");
  Runway* withList = runwayCreate((dir.path + "/words-[TODAY %Y].txt").c_str());
  ASSERT_NE(withList, nullptr) << dvkErrorGetMessage();
  // The runway keeps the expanded path, not the template it was given.
  EXPECT_EQ(std::string(withList->wordListPath), dir.file("words-2026.txt"));
  runwayFree(withList);
  // The message names the expanded file that is missing.
  EXPECT_EQ(runwayCreate((dir.path + "/none-[TODAY %Y].txt").c_str()), nullptr);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("none-2026.txt"), std::string::npos) << dvkErrorGetMessage();
}

TEST_F(RunwayMacrosTest, ASmallFirstBufferGivesTheSameOutputAndRunsMacrosOnce) {
  // The macro writes this counter plus its argument in two digits; with 0 here, [NESTING 2] gives
  // "02".
  int32_t level = 0;
  DVKMacroTarget* nesting = addNestingMacro(&level);
  ASSERT_EQ(srepAddTarget(runwayGetSrep(runway), nesting), 0);
  std::string text;
  for (int i = 0; i < 30; i++) text += "[NESTING " + std::to_string(i) + "]-";
  // The reference run starts with room for all 90 characters (30 times two digits and a dash), so
  // it needs no growth.
  runwaySetLimit(runway, RUNWAY_LIMIT_MIN_BUFF_SIZE, 1 << 16);
  const std::string large = expand(text.c_str());
  // Each of these sizes is too small for 90 characters, and 0 has no room even for a terminator,
  // so the buffer must grow from any start.
  for (int32_t first : {16, 1, 0}) {
    runwaySetLimit(runway, RUNWAY_LIMIT_MIN_BUFF_SIZE, first);
    EXPECT_EQ(expand(text.c_str()), large) << first;
  }
  EXPECT_EQ(large.substr(0, 9), "00-01-02-");
  // More than the largest buffer holds: NULL with length 0.
  runwaySetLimit(runway, RUNWAY_LIMIT_MIN_BUFF_SIZE, 4096);
  const std::string huge(1048576, 'a');
  EXPECT_EQ(expand(huge.c_str()), "error 1");
  // One character fewer fits: 1048575 and the terminator fill exactly 1048576 units.
  EXPECT_EQ(expand(huge.substr(1).c_str()).size(), 1048575u);
}

TEST_F(RunwayMacrosTest, EveryRunwayHasTheStoryProFormaScannedIntoItsGrammar) {
  // Creating the pro-forma again succeeds without adding a second one: the count stays 1, and
  // index 1 is out of range.
  EXPECT_EQ(dvkProFormaCreate(runway), 0);
  EXPECT_EQ(dvkProFormaCreate(runway), 0);
  EXPECT_EQ(runwayGetProFormaCount(runway), 1);
  EXPECT_STREQ(proformaGetName(runway, 0), "Story");
  const ichar* layout = nullptr;
  EXPECT_EQ(proformaGetLayout(runway, 1, &layout), DVK_ERR_OUT_OF_RANGE);
  // Nodes go to the head: the grammar lists the layout from its last entity.
  const char* names[] = {"Photo", "Text", "Byline", "SubHead", "Headline"};
  const int32_t kinds[] = {DVK_SCHEME_ANY, DVK_SCHEME_ANY, DVK_SCHEME_ONCE, DVK_SCHEME_ANY, DVK_SCHEME_ANY};
  int n = 0;
  for (DVKSchemeNode* node = proformaGetEntities(runway, 0); node; node = node->next, n++) {
    // Stops before names[n] and kinds[n] are read past their five entries if the list is longer.
    ASSERT_LT(n, 5);
    EXPECT_STREQ(entityGetName(runway, node->entity), names[n]);
    EXPECT_EQ(node->kind, kinds[n]);
  }
  EXPECT_EQ(n, 5);
  // The scan must switch its mode off again, since in that mode the engine writes no output.
  EXPECT_EQ(runwayIsSchemeScan(runway), 0);

  // A new layout: a prefix names the first entity it begins, marks give the kinds.
  ASSERT_EQ(proformaSetLayout(runway, 0, u"<[Head?]x[Text+][[Photo]"), 0);
  ASSERT_EQ(schemeScan(runway), 0);
  DVKSchemeNode* first = proformaGetEntities(runway, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(entityGetName(runway, first->entity), "Text");
  EXPECT_EQ(first->kind, DVK_SCHEME_SOME);
  ASSERT_NE(first->next, nullptr);
  EXPECT_STREQ(entityGetName(runway, first->next->entity), "Headline");
  EXPECT_EQ(first->next->kind, DVK_SCHEME_OPTIONAL);
  // The scan replaced the earlier list; none of the five default nodes is left behind the new two.
  EXPECT_EQ(first->next->next, nullptr);

  // An unknown macro fails the scan with the pro-forma's name and the engine's message.
  ASSERT_EQ(proformaSetLayout(runway, 0, u"[Text*][Nowhere]"), 0);
  EXPECT_EQ(schemeScan(runway), DVK_ERR_UNKNOWN_MACRO);
  EXPECT_STREQ(dvkErrorGetMessage(), "Scheme failed in 'Story'; Unknown macro encountered: Nowhere\n");
  // A failed scan must also leave scan mode, or later expansions on this runway would write
  // nothing.
  EXPECT_EQ(runwayIsSchemeScan(runway), 0);
  EXPECT_EQ(runwayGetDoc(runway), nullptr);
}

TEST_F(RunwayMacrosTest, AnEntityOfTheStoryWithNothingGatheredWritesNothing) {
  EXPECT_EQ(expand("[Byline]"), "");
  EXPECT_EQ(expand("[Byline x]"), "error 7");
  // The story's layout names no captions.
  EXPECT_EQ(expand("[Caption]"), "error " + std::to_string(DVK_ERR_NOT_IN_SCOPE));
}

TEST(RunwayMacrosTool, ExpandPrintsTheExpansion) {
  TempDir dir;
  const std::string in = dir.path + "/in.pdf";
  ASSERT_EQ(ghostscriptPdf(in, "/Helvetica findfont 20 scalefont setfont 72 700 moveto (Hello) show showpage").status, 0);
  ToolRun run = tvtool("expand " + q(in) + " " + q("a[[b [YESTERDAY %Y] c]"));
  // The tool uses the real clock here, so the checks look only for the century, "20", and not for
  // a full year.
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("a[b 20"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" c]\n"), std::string::npos) << run.out;
  run = tvtool("expand " + q(in) + " '[Nowhere]' --page 1");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Unknown macro encountered: Nowhere"), std::string::npos) << run.out;
  // The PDF has a single showpage and so one page; asking for page 3 exits with 2, while a failed
  // expansion exits with 1.
  EXPECT_EQ(tvtool("expand " + q(in) + " x --page 3").status, 2);
  // A configuration's CHAR MAP maps what the macros write, not the template's own text.
  const std::string config = dir.path + "/map.cfg";
  writeFile(config, "DRAVIK PREFS\nOWNER:PALLEX\nVERSION:100\n\n[CHAR MAP]\n'-' =~;\n[-- END --]\n");
  run = tvtool("expand " + q(in) + " " + q("x-[YESTERDAY %Y-%m]") + " --config " + q(config));
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("x-20"), std::string::npos) << run.out;
  // The search starts at index 2 to pass over the template's own "x-". A result such as x-2026~12
  // has no dash after that, because the macro's dash became '~'.
  EXPECT_EQ(run.out.find("-", 2), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("~"), std::string::npos) << run.out;
  EXPECT_EQ(tvtool("expand " + q(in) + " x --config " + q(dir.path + "/missing.cfg")).status, 1);
}

}  // namespace
