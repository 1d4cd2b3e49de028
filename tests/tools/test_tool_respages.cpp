// tvtool respages: a font file's pages added as resource pages, extracted again and removed, with
// qpdf and pdftotext judging each file written; wrong command lines are usage errors.
#include <gtest/gtest.h>

#include <string>

#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

namespace {

// Builds one-page PDFs that differ in font and text, then passes them through tvtool's add,
// extract and remove steps. The file with the added page feeds both extraction and removal, and
// the stripped file then serves as the input with nothing to extract. Exit status 1 marks an
// engine error, 2 a wrong command line.
std::string textPage(const std::string& font, const std::string& text) {
  // The text lands unescaped in a PDF literal string, so it must hold no backslash or unbalanced
  // parenthesis. "Shown" gives 36 bytes, the stream's /Length.
  std::string ops = "BT /F1 14 Tf 20 100 Td (" + text + ") Tj ET";
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 200] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(ops.size()) + " >>\nstream\n" + ops + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /" + font + " >>",
  });
}

TEST(ToolResPages, AddExtractAndRemoveGiveFilesQpdfAccepts) {
  for (const char* tool : {"qpdf", "pdftotext"})
    if (!have(tool)) GTEST_SKIP() << tool << " is needed";
  TempDir dir;
  std::string in = dir.file("in.pdf"), fonts = dir.file("fonts.pdf"), added = dir.file("added.pdf");
  std::string extracted = dir.file("extracted.pdf"), removed = dir.file("removed.pdf");
  writeFile(in, textPage("Helvetica", "Shown"));
  writeFile(fonts, textPage("Courier-Oblique", "Hidden"));

  ToolRun r = tvtool("respages " + q(in) + " " + q(added) + " --add " + q(fonts));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("resource pages: 1"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(added)).status, 0);
  EXPECT_EQ(run("qpdf --show-npages " + q(added)).out, "1\n");
  // Only the visible page's text may appear: "Hidden" here would mean the resource page had become
  // an ordinary page.
  EXPECT_EQ(run("pdftotext " + q(added) + " -").out, "Shown\n\n\f");

  r = tvtool("respages " + q(added) + " " + q(extracted) + " --extract");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(extracted)).status, 0);
  EXPECT_EQ(run("pdftotext " + q(extracted) + " -").out, "Hidden\n\n\f");

  r = tvtool("respages " + q(added) + " " + q(removed) + " --remove");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("resource pages: 0"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(removed)).status, 0);
  // Searches the raw bytes, because a leftover font object that no page uses would not show in a
  // reader's output.
  EXPECT_EQ(readFile(removed).find("Courier-Oblique"), std::string::npos);

  // Nothing to extract: the engine's error, and no file.
  r = tvtool("respages " + q(removed) + " " + q(dir.file("none.pdf")) + " --extract");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("error 35: No resource page in document"), std::string::npos) << r.out;
  EXPECT_FALSE(exists(dir.file("none.pdf")));

  // In turn: no action, two actions at once, and --add without its file.
  for (const char* options : {"", "--remove --extract", "--add"}) {
    SCOPED_TRACE(options);
    EXPECT_EQ(tvtool("respages " + q(in) + " " + q(dir.file("x.pdf")) + " " + options).status, 2);
  }
}

}  // namespace
