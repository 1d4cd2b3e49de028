// Preflight: text boxes with overset text, and those whose text auto-fit scaled by more than a
// tenth, are found with their page, object and location; pages and portfolio members outside the
// run's scope are left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/content_testutil.h"
#include "document/zpdoccollection.h"
#include "text/zpflightcheck.h"
#include "pdf/zpfdict.h"
#include "runtime/utils.h"
#include "text/zpstyle.h"
#include "text/zptlgalley.h"

namespace {

// Loads small PDFs, plants text boxes with chosen line and auto-fit state on the page, runs
// zpDocFlightCheck and compares its findings with that state. A null result stands for a run that
// found nothing; any other result belongs to the test, which releases it with zpFlightCheckFree.
// The callbacks write into a shared Calls record, so the scope of a run can be read from which
// pages were visited and in what order. The portfolio test does without the fixture and works on
// files in a temporary directory.
class FlightCheckTest : public ContentFileTest {
 protected:
  // Slot 0 serves a box that fits, slot 1 an overset one. Galleys keep pointers into this vector,
  // so it must not be resized, and a second box with the same flag would take over the first one's
  // line.
  std::vector<ZPTLine> lines = std::vector<ZPTLine>(2);

  // A text box on the page, its one line holding characters; overset when the line did not fit.
  ZPTextGalley* addGalley(bool overset) {
    auto* galley = reinterpret_cast<ZPTextGalley*>(zpVisualCreate(page->visPool, ZPVISUAL_TEXT_GALLEY, nullptr));
    galley->group.kind = ZPGROUP_TEXT;
    galley->group.header.quad = ZPQuad{{{10, 10}, {60, 10}, {60, 40}, {10, 40}}};
    ZPTLine& line = lines[overset ? 1 : 0];
    line.galley = galley;
    line.count = 1;
    line.fitFailed = overset ? 1 : 0;
    // Box and line point at each other: line.galley is set above, firstLine here.
    galley->firstLine = &line;
    zpPageAddVisual(page, &galley->group.header);
    return galley;
  }
};

struct Calls {
  std::vector<std::string> seen;
};

// Joins name and zero-based page index, so "before" on page 0 is recorded as "before0".
void note(Calls* calls, const char* what, int32_t page) { calls->seen.push_back(what + std::to_string(page)); }

}  // namespace

TEST_F(FlightCheckTest, APageWithoutTextBoxesHasNoFindings) {
  ASSERT_NE(loadContent("0 0 50 50 re f BT /F1 12 Tf (x) Tj ET"), nullptr);
  // Drops any error left by loading, so that the zero code below shows the null result means no
  // findings and not a failed run.
  dvkErrorClear();
  EXPECT_EQ(zpDocFlightCheck(doc, 1, nullptr), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  // A null check gives -1, which a caller can tell from a count of zero.
  EXPECT_EQ(zpFlightCheckGetKindCount(nullptr, ZPFLIGHT_OVERSET), -1);
  EXPECT_EQ(zpFlightCheckGetItem(nullptr, 0), nullptr);
}

TEST_F(FlightCheckTest, OversetTextIsFoundWithTheWayBackToItsBox) {
  ASSERT_NE(loadContent("0 0 5 5 re f"), nullptr);
  ZPTextGalley* fits = addGalley(false);
  ZPTextGalley* overset = addGalley(true);
  // Moves this box away from the first one, which keeps the default corners from addGalley.
  overset->group.header.quad = ZPQuad{{{20, 50}, {80, 50}, {80, 90}, {20, 90}}};
  (void)fits;
  ZPFlightCheck* check = zpDocFlightCheck(doc, 1, nullptr);
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->skipImageChecks, 1);
  ASSERT_EQ(zpFlightCheckGetCount(check), 1);
  EXPECT_EQ(zpFlightCheckGetKindCount(check, ZPFLIGHT_OVERSET), 1);
  EXPECT_EQ(zpFlightCheckGetKindCount(check, ZPFLIGHT_AUTOFIT), 0);
  EXPECT_EQ(zpFlightCheckGetItem(check, 1), nullptr);
  const ZPFlightCheckItem* item = zpFlightCheckGetItem(check, 0);
  EXPECT_EQ(item->doc, doc);
  EXPECT_EQ(item->pageIndex, 0);
  // The box was created as ZPVISUAL_TEXT_GALLEY, but the finding reports the general group type;
  // groupKind is what marks it as a text box.
  EXPECT_EQ(item->visualType, ZPVISUAL_GROUP);
  EXPECT_EQ(item->groupKind, ZPGROUP_TEXT);
  EXPECT_EQ(item->objectId, overset->group.header.id);
  char id[8];
  dvkBase62(id, overset->group.header.id);
  // The expected location is computed from the id, because the test does not choose that number
  // itself.
  EXPECT_EQ(std::string(item->location), std::string("A-") + id);
  EXPECT_STREQ(zpFlightCheckItemGetText(item), "Overset text");
  // The way back leads to the overset box, not the first box of the page.
  EXPECT_EQ(zpPageFindFlightCheckObject(page, item), &overset->group.header);
  // Boxes without auto-fit scaling are judged too: the run is complete.
  EXPECT_EQ(check->status, 0) << check->statusMessage;
  zpFlightCheckFree(check);
}

TEST_F(FlightCheckTest, AutoFitScalingBeyondATenthIsFoundWithItsPercentage) {
  ASSERT_NE(loadContent("0 0 5 5 re f"), nullptr);
  ZPTextGalley* galley = addGalley(false);
  // The box's galley attributes, where auto-fit keeps its settings and the scale it gave the text.
  galley->attribs = zpDictCreate(doc);
  ZPDict* attribs = galley->attribs;
  ASSERT_NE(attribs, nullptr);
  // The percentage is the distance from full size: 0.85 gives 15 and 1.25 gives 25, while 0.95 is
  // only 5 away and passes. The change must also go in the direction that is switched on, so 0.85
  // with only StretchFonts set gives nothing.
  const struct {
    float scale;
    int shrink, stretch;
    int32_t percent;  // 0: no finding
  } cases[] = {
      {0.85f, 1, 0, 15},  // shrunk to 85%
      {0.95f, 1, 0, 0},   // within a tenth
      {0.85f, 0, 1, 0},   // a smaller scale while only stretching is on
      {1.25f, 0, 1, 25},  // stretched
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    // All the cases share one dictionary, so every key is written each time; otherwise a switch
    // from the previous case would still be on.
    ASSERT_EQ(zpStyleSetReal(attribs, "TS", c.scale), 0);
    ASSERT_EQ(zpStyleSetInt(attribs, "ShrinkFonts", c.shrink), 0);
    ASSERT_EQ(zpStyleSetInt(attribs, "StretchFonts", c.stretch), 0);
    ZPFlightCheck* check = zpDocFlightCheck(doc, 1, nullptr);
    if (!c.percent) {
      EXPECT_EQ(check, nullptr);
      // Has something to release only when the expectation above has failed, since EXPECT lets the
      // test go on.
      zpFlightCheckFree(check);
      continue;
    }
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->status, 0) << check->statusMessage;
    ASSERT_EQ(zpFlightCheckGetCount(check), 1);
    EXPECT_EQ(zpFlightCheckGetKindCount(check, ZPFLIGHT_AUTOFIT), 1);
    const ZPFlightCheckItem* item = zpFlightCheckGetItem(check, 0);
    EXPECT_EQ(item->value, c.percent);
    EXPECT_EQ(std::string(zpFlightCheckItemGetText(item)), "Auto-fit size change (" + std::to_string(c.percent) + "%)");
    EXPECT_EQ(zpPageFindFlightCheckObject(page, item), &galley->group.header);
    zpFlightCheckFree(check);
  }
}

TEST_F(FlightCheckTest, WithoutAllPagesOnlyLoadedEditedPagesAreChecked) {
  ASSERT_NE(loadContent("0 0 5 5 re f"), nullptr);
  addGalley(true);
  Calls calls;
  // Lambdas without captures convert to plain function pointers, so the record travels through the
  // last field as the user pointer.
  ZPFlightCheckCallbacks callbacks{[](void* u, int32_t p) { note(static_cast<Calls*>(u), "before", p); },
                                   [](void* u, int32_t p) { note(static_cast<Calls*>(u), "second", p); },
                                   [](void* u, int32_t p) { note(static_cast<Calls*>(u), "third", p); }, &calls};
  // Cleared after the box is added: the overset text is there, yet an unedited page is out of
  // scope and not even the first callback runs.
  zpPageClearEdited(page);
  EXPECT_EQ(zpDocFlightCheck(doc, 0, &callbacks), nullptr);
  EXPECT_TRUE(calls.seen.empty());
  zpPageSetEdited(page);
  ZPFlightCheck* check = zpDocFlightCheck(doc, 0, &callbacks);
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(zpFlightCheckGetKindCount(check, ZPFLIGHT_OVERSET), 1);
  // A page the check did not load is not given back, so only the before-page callback runs.
  EXPECT_EQ(calls.seen, (std::vector<std::string>{"before0"}));
  zpFlightCheckFree(check);
  calls.seen.clear();
  check = zpDocFlightCheck(doc, 1, &callbacks);
  // With all pages in scope the other two callbacks run as well, the third field's ahead of the
  // second's.
  EXPECT_EQ(calls.seen, (std::vector<std::string>{"before0", "third0", "second0"}));
  zpFlightCheckFree(check);
}

TEST(FlightCheckText, MessagesByKind) {
  ZPFlightCheckItem item{};
  const std::pair<int32_t, const char*> cases[] = {
      {ZPFLIGHT_NOT_CMYK, "Colour space not CMYK"},
      {ZPFLIGHT_LOW_RESOLUTION, "Low resolution (<300dpi)"},
      {ZPFLIGHT_OVERSET, "Overset text"},
      {ZPFLIGHT_AUTOFIT, "Auto-fit size change (15%)"},
      {7, ""},
  };
  // Set once for all kinds, though only the auto-fit message shows it. The unknown kind 7 must
  // give an empty string, not null.
  item.value = 15;
  for (const auto& [kind, text] : cases) {
    item.kind = kind;
    EXPECT_STREQ(zpFlightCheckItemGetText(&item), text) << kind;
  }
}

TEST(FlightCheckPortfolio, OnlySelectedPdfMembersAreOpenedAndChecked) {
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  ensureStopOperators();
  TempDir dir;
  std::string one = dir.file("one.pdf"), two = dir.file("two.pdf");
  writeFile(one, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"}));
  // The page counts differ on purpose: checking this file alone records page0 and page1, while
  // checking the other too would add another page0.
  writeFile(two, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>"}));
  // These pointers borrow from the two strings, which must stay alive and unchanged while the
  // paths are in use.
  std::vector<const char*> paths = {one.c_str(), two.c_str()};
  ZPDoc* portfolio = zpDocCreateCollection(paths.data(), 2, nullptr);
  ASSERT_NE(portfolio, nullptr) << dvkErrorGetMessage();
  int32_t count = 0;
  ZPExternalFile* files = zpDocGetCollectionFiles(portfolio, &count);
  ASSERT_EQ(count, 2);
  files[0].mark = 0;
  files[1].mark = 1;
  Calls calls;
  ZPFlightCheckCallbacks callbacks{[](void* u, int32_t p) { note(static_cast<Calls*>(u), "page", p); }, nullptr,
                                   nullptr, &calls};
  // The pages are blank, so null is expected and only the recorded calls prove that the selected
  // member was checked.
  EXPECT_EQ(zpDocFlightCheck(portfolio, 1, &callbacks), nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(calls.seen, (std::vector<std::string>{"page0", "page1"}));
  EXPECT_EQ(files[0].doc, nullptr);
  // The member opened by the run stays open afterwards and is reachable through its file entry,
  // while the unmarked one was never opened.
  ASSERT_NE(files[1].doc, nullptr);
  EXPECT_EQ(zpDocGetCollectionParent(files[1].doc), portfolio);
  // Needs the portfolio pointer, so it comes before the portfolio is closed.
  zpDocFreeCollection(portfolio);
  zpDocClose(portfolio);
}
