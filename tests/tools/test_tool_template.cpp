// A template made from a ghostscript file at test time: its fields tagged and saved by tvtool
// tag-fields, read back from the file by tvtool fields, and filled from the file by tvtool
// fill-template; pdftoppm, pdftotext and qpdf judge the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tool_testutil.h"

namespace {

const char kTemplate[] =
    "<< /PageSize [600 800] >> setpagedevice\n"
    "/Helvetica findfont 12 scalefont setfont\n"
    "72 700 moveto (Signed by [Signer] in [Place] on [When] ok) show\n"
    "72 650 moveto (Other text stays) show showpage\n"
    "/Helvetica findfont 12 scalefont setfont\n"
    "72 700 moveto (Page two keeps [Signer] here) show showpage\n";

// The page texts with line ends read as spaces: a longer field text wraps in its box.
std::vector<std::string> flatTexts(const std::string& file) {
  std::vector<std::string> pages = pdfPageTexts(file);
  for (std::string& p : pages) std::replace(p.begin(), p.end(), '\n', ' ');
  return pages;
}

// The pages as pdftoppm draws them at 50 and at 150 dpi (glyphs fall on other subpixels).
std::vector<std::string> drawn(const TempDir& dir, const std::string& file, const std::string& name) {
  std::vector<std::string> pictures;
  for (const char* dpi : {"50", "150"}) {
    const std::string prefix = dir.file(name + dpi);
    if (run(std::string("pdftoppm -r ") + dpi + " " + q(file) + " " + q(prefix)).status != 0) return {};
    pictures.push_back(readFile(prefix + "-1.ppm"));
    pictures.push_back(readFile(prefix + "-2.ppm"));
  }
  return pictures;
}

TEST(ToolTemplate, FieldsSavedWithTheTextAreReadBackAndFilledFromTheFile) {
  if (!have("gs")) GTEST_SKIP() << "ghostscript is not installed";
  TempDir dir;
  const std::string source = dir.file("source.pdf");
  ASSERT_EQ(ghostscriptPdf(source, kTemplate).status, 0);

  const std::string tagged = dir.file("tagged.pdf");
  ToolRun r = tvtool("tag-fields " + q(source) + " " + q(tagged) + " '[Signer]=Signer' '[Place]=Place' '[When]=When'");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "field: 1 Signer page 1\nfield: 2 Place page 1\nfield: 3 When page 1\nsaved: " + tagged + "\n");
  EXPECT_EQ(run("qpdf --check " + q(tagged)).status, 0);

  // Opened again and edited, each field is found by the id its page lists, on the characters
  // that carry it, with its callout name.
  r = tvtool("fields " + q(tagged));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "page 1 field 1 Signer: [Signer]\npage 1 field 2 Place: [Place]\npage 1 field 3 When: [When]\n"
            "fields: 3\n");

  // The attribute blocks are marked content only: the page with them draws as the same page
  // written without them, and so does the page without any.
  const std::string plain = dir.file("plain.pdf");
  r = tvtool("edit-open " + q(source) + " " + q(plain));
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> withFields = drawn(dir, tagged, "tagged");
  ASSERT_EQ(withFields.size(), 4u);
  EXPECT_FALSE(withFields[0].empty());
  EXPECT_TRUE(withFields == drawn(dir, plain, "plain"));

  // Filled from the file: the fields given a text take it, the other text stays, and the second
  // page is not filled.
  const std::string filled = dir.file("filled.pdf");
  r = tvtool("fill-template " + q(tagged) + " " + q(filled) + " 'Signer=Ada Lovelace' When=today");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> pages = flatTexts(filled);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NE(pages[0].find("Signed by Ada Lovelace in [Place] on today ok"), std::string::npos) << pages[0];
  EXPECT_NE(pages[0].find("Other text stays"), std::string::npos) << pages[0];
  EXPECT_EQ(pages[1], flatTexts(source)[1]);
  EXPECT_EQ(run("qpdf --check " + q(filled)).status, 0);
  // The field left unfilled is still one in the filled copy.
  r = tvtool("fields " + q(filled));
  EXPECT_NE(r.out.find("page 1 field 2 Place: [Place]\n"), std::string::npos) << r.out;
}

TEST(ToolTemplate, TagFieldsRefusesTextItCannotFind) {
  if (!have("gs")) GTEST_SKIP() << "ghostscript is not installed";
  TempDir dir;
  const std::string source = dir.file("source.pdf");
  ASSERT_EQ(ghostscriptPdf(source, kTemplate).status, 0);
  const std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("tag-fields " + q(source) + " " + q(out) + " '[Nobody]=Who'");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("'[Nobody]' is not in the text"), std::string::npos) << r.out;
  EXPECT_FALSE(exists(out));
  EXPECT_EQ(tvtool("tag-fields " + q(source) + " " + q(out) + " NoName").status, 2);
}

}  // namespace
