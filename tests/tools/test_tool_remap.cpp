// tvtool remap on a reportlab page of an embedded TrueType font and a standard Type 1 font, judged
// by pdftotext, pdffonts, qpdf and pdftoppm: the remapped codes read as the chosen characters, the
// other codes as before, and the page draws the same glyphs; and the command line's errors.
#include <gtest/gtest.h>

#include <string>

#include "tool_testutil.h"

namespace {

class ToolRemap : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string py = dir.file("page.py");
    writeFile(py,
              "import subprocess, sys\n"
              "from reportlab.pdfgen import canvas\n"
              "from reportlab.pdfbase import pdfmetrics\n"
              "from reportlab.pdfbase.ttfonts import TTFont\n"
              "path = subprocess.run(['fc-match', '-f', '%{file}', 'Liberation Sans'], capture_output=True,"
              " text=True).stdout\n"
              "pdfmetrics.registerFont(TTFont('LibSans', path))\n"
              "c = canvas.Canvas(sys.argv[1], pagesize=(300, 200))\n"
              "c.setFont('LibSans', 24)\n"
              "c.drawString(20, 120, 'ABCA')\n"
              "c.setFont('Helvetica', 24)\n"
              "c.drawString(20, 60, 'ABCA')\n"
              "c.save()\n");
    page = dir.file("page.pdf");
    if (run("/usr/bin/python3 " + q(py) + " " + q(page)).status != 0) GTEST_SKIP() << "reportlab is not installed";
  }

  std::string text(const std::string& pdf) { return runStdout("pdftotext " + q(pdf) + " - 2>/dev/null").out; }
  std::string picture(const std::string& pdf, const std::string& name) {
    const std::string base = dir.file(name);
    run("pdftoppm -r 50 -gray -singlefile " + q(pdf) + " " + q(base));
    return readFile(base + ".pgm");
  }

  TempDir dir;
  std::string page;
};

TEST_F(ToolRemap, RemappedCodesReadAsTheirNewCharactersAndDrawTheSameGlyphs) {
  const struct {
    const char* name;
    std::string args;
    std::string text;
  } cases[] = {
      // The TrueType font gets a new ToUnicode map; B becomes a smiling face.
      {"embedded TrueType", "--font LiberationSans --map 66=263A", "A\u263A" "CA\nABCA"},
      // The standard font without a program has none yet: it gets one, and draws no other glyph.
      {"standard Type 1", "--font Helvetica --map 65=5A --map 67=78", "ABCA\nZBxZ"},
  };
  const std::string before = picture(page, "before");
  ASSERT_FALSE(before.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = dir.file("out.pdf");
    ToolRun r = tvtool("remap " + q(page) + " " + q(out) + " " + c.args);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("codes remapped"), std::string::npos) << r.out;
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    EXPECT_EQ(text(out).substr(0, c.text.size()), c.text);
    EXPECT_TRUE(picture(out, "after") == before) << "the page draws the same glyphs";
  }
  ToolRun fonts = runStdout("pdffonts " + q(dir.file("out.pdf")));
  EXPECT_NE(fonts.out.find("Helvetica                            Type 1            WinAnsi          no  no  yes"),
            std::string::npos)
      << fonts.out;
}

TEST_F(ToolRemap, RefusesArgumentsItCannotUse) {
  const std::string out = q(dir.file("out.pdf"));
  const struct {
    std::string args;
    std::string why;
  } cases[] = {
      {"--map 65=5A", "--font"},
      {"--font Helvetica", "--map CODE=HEX is needed"},
      {"--font Helvetica --map 65", "--map '65'"},
      {"--font Helvetica --map 65=0", "--map '65=0'"},
      {"--font Helvetica --map 70000=41", "--map '70000=41'"},
      {"--font Helvetica --map 65=10000", "--map '65=10000'"},
      {"--font Courier --map 65=5A", "no font named Courier"},
  };
  for (const auto& c : cases) {
    ToolRun r = tvtool("remap " + q(page) + " " + out + " " + c.args);
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.why), std::string::npos) << c.args << "\n" << r.out;
  }
}

}  // namespace
