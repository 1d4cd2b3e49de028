// tvtool highlight-note: a highlight with its note, saved so that qpdf accepts it and mutool finds
// the Popup and its Parent naming each other; and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "annots/popup_testutil.h"
#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

namespace {

// The strings become objects 1, 2 and 3 in the order given, which the references 2 0 R and 3 0 R
// rely on, so a new object belongs at the end.
std::string onePage() {
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>"});
}

TEST(ToolHighlightNote, TheNoteIsAPopupBesideTheHighlightLinkedBothWays) {
  TempDir dir;
  const std::string in = dir.file("in.pdf"), out = dir.file("out.pdf");
  writeFile(in, onePage());
  const ToolRun r = tvtool("highlight-note " + q(in) + " " + q(out) + " 1 20 250 120 262");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("highlight-note: popup 30 52 230 252"), std::string::npos) << r.out;
  if (have("qpdf")) {
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  }
  // Without mutool the test ends here and passes on the tool's own output.
  if (!have("mutool")) return;
  const HighlightPopupLinks links = mutoolHighlightPopup(out);
  EXPECT_TRUE(links.highlightNamesPopup) << links.highlight;
  EXPECT_TRUE(links.popupNamesHighlight) << links.popup;
  EXPECT_NE(links.popup.find("/Rect[30 52 230 252]"), std::string::npos) << links.popup;
}

TEST(ToolHighlightNote, RefusesAnEmptyLineAndAPageThatIsNotThere) {
  TempDir dir;
  const std::string in = dir.file("in.pdf"), out = dir.file("out.pdf");
  writeFile(in, onePage());
  // A line whose right edge 20 lies left of 120 and a coordinate that is no number both give
  // status 2; a page past the end gives 1 and a printed error.
  EXPECT_EQ(tvtool("highlight-note " + q(in) + " " + q(out) + " 1 120 250 20 262").status, 2);
  EXPECT_EQ(tvtool("highlight-note " + q(in) + " " + q(out) + " 1 20 x 120 262").status, 2);
  const ToolRun past = tvtool("highlight-note " + q(in) + " " + q(out) + " 2 20 250 120 262");
  EXPECT_EQ(past.status, 1) << past.out;
  EXPECT_NE(past.out.find("error "), std::string::npos) << past.out;
}

}  // namespace
