// tvtool text includes what the appearances of a page's visible annotations and form fields show,
// as pdftotext -raw does: free text, a stamp and filled fields, on the pages of
// tests/tools/annot_producers.py; hidden annotations show nothing.
#include <gtest/gtest.h>

#include <string>

#include "render/render_testutil.h"
#include "tool_testutil.h"

namespace {

std::string ours(const std::string& file, int page) {
  ToolRun r = runStdout(taveloBinDir() + "/tvtool text " + q(file) + " " + std::to_string(page) + " 2>/dev/null");
  EXPECT_EQ(r.status, 0) << r.out;
  return r.out;
}

std::string pdftotext(const std::string& file, int page) {
  std::string p = std::to_string(page);
  ToolRun r = runStdout("pdftotext -q -raw -enc UTF-8 -f " + p + " -l " + p + " " + q(file) + " - 2>/dev/null");
  EXPECT_EQ(r.status, 0) << file;
  if (!r.out.empty() && r.out.back() == '\f') r.out.pop_back();
  return r.out;
}

TEST(ToolAnnotText, AppearanceTextIsReadAsPdftotextReadsIt) {
  RENDER_FIXTURE_FILE_OF(hand, "tools/annot_producers.py", "annot-fixtures", "hand-written");
  RENDER_FIXTURE_FILE_OF(form, "tools/annot_producers.py", "annot-fixtures", "reportlab-form");
  EXPECT_EQ(ours(hand, 1), "Annotations\nFree text\nDRAFT\n");
  EXPECT_EQ(ours(hand, 1), pdftotext(hand, 1));
  // Hidden, NoView and layers that are off leave the page's own text.
  EXPECT_EQ(ours(hand, 2), "Annotations\n");
  EXPECT_EQ(ours(form, 1), "Form\nFilled text\nTwo\n");
  EXPECT_EQ(ours(form, 1), pdftotext(form, 1));
}

}  // namespace
