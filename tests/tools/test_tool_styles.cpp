// tvtool's named styles against an outside reader: the listing shows each style with the keys it
// inherits, a Parent loop in the file is listed without hanging, and a style set and saved lands in
// the private dictionary of a file that qpdf accepts, with a layout stamp that is current.
#include <gtest/gtest.h>

#include <string>

#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

namespace {

struct ToolStyles : ::testing::Test {
  TempDir dir;
  std::string in = dir.file("in.pdf");
  void SetUp() override {
    if (!have("qpdf")) GTEST_SKIP() << "qpdf is needed";
    // Para style 4 derives from 5; the two Bullet styles 6 and 7 name each other as Parent.
    writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R /Pallex << /MaxGID 4 /NamedStyles << /Para [4 0 R] "
                           "/Bullet [6 0 R 7 0 R] >> >> >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
                           "<< /Type /Para /Name /PStyle1 /Parent 5 0 R /FontSize 11 >>",
                           "<< /Type /Para /Name /Base /FontSize 10 /Leading 1.2 >>",
                           "<< /Type /Bullet /Name /Bullet1 /Parent 7 0 R /Char (o) >>",
                           "<< /Type /Bullet /Name /Bullet2 /Parent 6 0 R >>"}));
  }
  // The saved file's objects as text (qpdf's QDF form).
  std::string qdf(const std::string& pdf) {
    std::string out = dir.file("qdf.pdf");
    ToolRun r = run("qpdf --qdf --object-streams=disable " + q(pdf) + " " + q(out));
    EXPECT_EQ(r.status, 0) << r.out;
    return readFile(out);
  }
};

}  // namespace

TEST_F(ToolStyles, ListingShowsInheritedKeysAndSurvivesAParentLoop) {
  ToolRun r = tvtool("styles " + q(in));
  ASSERT_EQ(r.status, 0) << r.out;
  for (const char* line : {"layout stamp: not current", "Para: 1", "Bullet: 2", "/FontSize 11", "/Leading 1.2",
                           "  Bullet1: /Char (o) /Name /Bullet1 /Type /Bullet"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
  EXPECT_EQ(r.out.find("/FontSize 10"), std::string::npos) << r.out;  // overridden by the nearer holder
}

TEST_F(ToolStyles, ASetStyleIsSavedIntoThePrivateDictionary) {
  std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("set-style " + q(in) + " " + q(out) + " Para PStyle1 TextAlign /Center");
  ASSERT_EQ(r.status, 0) << r.out;
  std::string twice = dir.file("twice.pdf");
  r = tvtool("set-style " + q(out) + " " + q(twice) + " Bullet Dash Indent 4.5");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("new style: Bullet Dash"), std::string::npos) << r.out;
  ToolRun check = run("qpdf --check " + q(twice));
  EXPECT_EQ(check.status, 0) << check.out;
  std::string text = qdf(twice);
  for (const char* entry : {"/NamedStyles", "/MaxGID 4", "/TextAlign /Center", "/Name /Dash", "/Indent 4.5"})
    EXPECT_NE(text.find(entry), std::string::npos) << entry;

  r = tvtool("styles " + q(twice));
  ASSERT_EQ(r.status, 0) << r.out;
  for (const char* line : {"layout stamp: current", "Bullet: 3", "/TextAlign /Center", "/Leading 1.2"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
}

TEST_F(ToolStyles, KeysThatNameTheStyleAreRefused) {
  std::string out = dir.file("out.pdf");
  for (const char* args : {"Para PStyle1 Parent /Base", "Para PStyle1 Name /Other", "Para Bad/Name Key 1"}) {
    ToolRun r = tvtool("set-style " + q(in) + " " + q(out) + " " + args);
    EXPECT_EQ(r.status, 2) << args << ": " << r.out;
  }
  EXPECT_FALSE(exists(out));
}
