// Bold made by printing a word several times a little apart: one print is kept as bold, the others
// are left out of the words, and the document's page stays as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/dvkparabreaks.h"
#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "document/zppage.h"
#include "pdf/zpsettings.h"
#include "pdf_bytes_testutil.h"
#include "runtime/zpmatrix.h"
#include "text/zptext.h"
#include "tool_testutil.h"
#include "content/zpdisplaylist.h"

namespace {

// /Length counts only the bytes of data. The newline before endstream lies outside it, so "0 0 1 1
// re f\n" gives 13.
std::string stream(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// The references are fixed numbers that follow the order of the list: 1 catalog, 2 page tree, 3
// page, 4 content, 5 font. An object inserted in the middle would shift the later ones and break
// these references.
std::string onePage(const std::string& content) {
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R"
                  " /Resources << /Font << /F1 5 0 R >> >> >>",
                  stream(content), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

// Each word gets its own BT/ET pair, which resets the text matrix, so x and y are page coordinates
// and not offsets from the word before. The text goes in unescaped and must not hold a lone
// parenthesis or a backslash.
std::string word(const char* text, float x, float y) {
  return "BT /F1 12 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + text + ") Tj ET\n";
}

}  // namespace

TEST(BoldDetection, AWordPrintedThreeTimesIsKeptOnceAsBold) {
  struct Case {
    const char* name;
    std::string content;
    bool detect;
    int bold, dropped;
  };
  // The three prints lie within 0.4 points of each other. The separate "plain" must count neither
  // as bold nor as dropped.
  const std::string thrice = word("Heavy", 100, 200) + word("Heavy", 100.2f, 200) + word("Heavy", 100.4f, 200) +
                             word("plain", 100, 150);
  // Each later case breaks one condition of the first: the setting, the number of prints, their
  // being drawn in a row, or their closeness. The rectangle leaves one print before it and two
  // after it, so no three follow each other.
  const Case cases[] = {
      {"three prints 0.2 points apart", thrice, true, 1, 2},
      {"Detect Bold off", thrice, false, 0, 0},
      {"printed twice", word("Heavy", 100, 200) + word("Heavy", 100.2f, 200), true, 0, 0},
      {"a rectangle drawn between the prints",
       word("Heavy", 100, 200) + "0 0 1 1 re f\n" + word("Heavy", 100.2f, 200) + word("Heavy", 100.4f, 200), true, 0, 0},
      {"three prints far apart", word("Heavy", 100, 200) + word("Heavy", 100, 180) + word("Heavy", 100, 160), true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedGlobal global;
    ScopedZpd zpd;
    ASSERT_EQ(zpd.status, 0);
    ensureStopOperators();
    TempDir dir;
    const std::string path = dir.file("bold.pdf");
    writeFile(path, onePage(c.content));
    ZPDoc* doc = zpDocOpen(path.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    ZPPage* page = zpDocGetPage(doc, 0);
    ASSERT_NE(page, nullptr) << dvkErrorGetMessage();
    int status = 0;
    zpPageGetVisList(page, &status);
    ASSERT_EQ(status, 0);
    // The edit count is read after the visual list was built, so only edits made by the detection
    // itself could change it.
    const uint32_t edits = zpPageGetEditCount(page);
    int32_t before = 0;
    // Only the count is wanted here. The array belongs to the caller, while the visuals it points
    // to stay with the page.
    free(zpPageGetVisObjectArray(page, &before));

    // The setter returns the previous value, which is put back straight after the call. The check
    // between them is an EXPECT, so a failure cannot skip the restore and leak the setting into
    // later cases.
    const uint8_t was = zpSetDetectBold(c.detect ? 1 : 0);
    // The result says whether the page has simulated bold, not how many prints were dropped: 1 for
    // the first case, although two are.
    EXPECT_EQ(paraDetectBold(page), c.bold > 0 ? 1 : 0);
    zpSetDetectBold(was);

    int32_t count = 0;
    ZPVisual** visuals = zpPageGetVisObjectArray(page, &count);
    int bold = 0, dropped = 0;
    for (int32_t i = 0; i < count; i++) {
      bold += boldIsSimulated(page, visuals[i]);
      dropped += boldIsDroppedCopy(page, visuals[i]);
      if (visuals[i]->type == ZPVISUAL_TEXT) {
        // The finding is kept apart from the text objects: even the print that counts as bold does
        // not get the fake bold flag.
        EXPECT_FALSE(zpTextIsFakeBold(visuals[i]));
      }
    }
    free(visuals);
    EXPECT_EQ(bold, c.bold);
    EXPECT_EQ(dropped, c.dropped);
    // Reading changed nothing the document would save.
    EXPECT_EQ(count, before);
    EXPECT_EQ(zpPageGetEditCount(page), edits);
    // This needs the page, so it comes before the release. Afterwards a null visual must not match
    // anything.
    boldForget(page);
    EXPECT_EQ(boldIsSimulated(page, nullptr), 0);
    zpPageRelease(page);
    zpDocClose(doc);
  }
}

// Simulated bold printed again: two plain copies follow the bold text, a fiftieth of its size to
// either side along its own baseline, also on turned text.
TEST(BoldDetection, SimulatedBoldIsPrintedAgainBesideItself) {
  struct Case {
    const char* name;
    std::string content;
    float dx, dy;  // the shift of the first copy
  };
  // The type size is 12, so a fiftieth is 0.24. The matrix 0 1 -1 0 runs the baseline up the page,
  // which moves the whole shift from x to y.
  const Case cases[] = {
      {"level text", word("Heavy", 100, 200), 0.24f, 0},
      {"text turned a quarter", "BT /F1 12 Tf 0 1 -1 0 100 200 Tm (Heavy) Tj ET\n", 0, 0.24f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedGlobal global;
    ScopedZpd zpd;
    ASSERT_EQ(zpd.status, 0);
    TempDir dir;
    const std::string path = dir.file("bold.pdf");
    writeFile(path, onePage(c.content + word("plain", 100, 100)));
    ZPDoc* doc = zpDocOpen(path.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    ZPPage* page = zpDocGetPage(doc, 0);
    ASSERT_NE(page, nullptr) << dvkErrorGetMessage();
    int status = 0;
    ZPVisual* heavy = zpPageGetVisList(page, &status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(heavy && heavy->type == ZPVISUAL_TEXT);
    zpTextSetFakeBold(heavy, 1);
    // Taken before the copies are made, as the position from which both shifts are measured.
    const ZPMatrix at = zpTextGetMatrix(heavy);
    ASSERT_EQ(boldMakeCopies(page), 0) << dvkErrorGetMessage();
    int32_t count = 0;
    ZPVisual** visuals = zpPageGetVisObjectArray(page, &count);
    // The bold text, its two copies and "plain" make four. The assertion also guards the indexing
    // below.
    ASSERT_EQ(count, 4);
    EXPECT_EQ(visuals[0], heavy);
    for (int i = 1; i <= 2; i++) {
      ASSERT_EQ(visuals[i]->type, ZPVISUAL_TEXT);
      EXPECT_FALSE(zpTextIsFakeBold(visuals[i]));
      const ZPMatrix m = zpTextGetMatrix(visuals[i]);
      // The first copy moves forward along the baseline and the second back by the same amount:
      // +0.24, then -0.24.
      const float sign = i == 1 ? 1 : -1;
      EXPECT_NEAR(m.e - at.e, sign * c.dx, 1e-3);
      EXPECT_NEAR(m.f - at.f, sign * c.dy, 1e-3);
      EXPECT_FLOAT_EQ(m.a, at.a);
      EXPECT_FLOAT_EQ(m.c, at.c);
    }
    free(visuals);
    zpPageRelease(page);
    zpDocClose(doc);
  }
}
