// tvtool edit: scripts of object-editing steps on real files made at test time (a ghostscript
// drawing, a LibreOffice page of text and a picture), judged by qpdf, pdftoppm, mutool and
// pdftotext: moved pages show the original moved, a script followed by as many undos draws as the
// original, and the clipboard file holds the copied objects only.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tool_files_fixture.h"
#include "tool_testutil.h"

namespace {

const char kPython[] = "/usr/bin/python3";

// The percentage of pixels of page 1 of original that agree with saved (moved by dx right and dy up
// when given) as the renderer draws them; -1 when a page could not be drawn.
// near: a pixel also agrees with an original pixel that many pixels away.
double agreement(const std::string& original, const std::string& saved, const char* renderer = "pdftoppm",
                 int dx = 0, int dy = 0, int near = 0) {
  ToolRun r = run(std::string(kPython) + " " + q(testFile("tools/edit_script_compare.py")) + " " + q(original) + " " +
                  q(saved) + " --renderer " + renderer + " --shift " + std::to_string(dx) + " " + std::to_string(dy) +
                  " --near " + std::to_string(near));
  std::smatch m;
  if (r.status != 0 || !std::regex_search(r.out, m, std::regex(R"(agree: ([0-9.]+))"))) {
    ADD_FAILURE() << r.out;
    return -1;
  }
  return std::stod(m[1]);
}

class ToolEdit : public ::testing::Test {
 protected:
  // The files, made once for the suite; "" when a producer is missing.
  static std::string file(const char* name) { return toolFiles("tools/edit_script_producers.py").file(name); }
  static void TearDownTestSuite() { toolFiles("tools/edit_script_producers.py").drop(); }

  TempDir dir;

  // Runs the script on in, saving out; the clipboard file goes to the test's own folder.
  ToolRun edit(const std::string& in, const std::string& out, const std::string& script) {
    std::string path = dir.file("script.txt");
    writeFile(path, script);
    return run("XDG_RUNTIME_DIR=" + q(dir.path) + " " + taveloBinDir() + "/tvtool edit " + q(in) + " " + q(out) +
               " --script " + q(path));
  }
};

TEST_F(ToolEdit, BadScriptsAreUsageErrorsNamingTheirLine) {
  std::string in = dir.file("in.pdf");
  ASSERT_EQ(ghostscriptPdf(in, "0 0 1 setrgbcolor 72 72 100 100 rectfill showpage").status, 0);
  struct Case {
    const char* script;
    const char* says;
  } cases[] = {
      {"select-all 1\nwiggle 3\n", "line 2: unknown step 'wiggle'"},
      {"select-all 1\nmove 10\n", "line 2: move takes DX DY"},
      {"select-all x\n", "line 1: PAGE 'x' is not a page number"},
      {"# a comment\n\nmove 1 2\n", "line 3: move needs a selection"},
      {"select-all 1\nalign sideways\n", "line 2: align takes left, right"},
      {"select-all 1\ndistribute d\n", "line 2: distribute takes h or v"},
      {"select-all 1\nrotate 1e9\n", "line 2: '1e9' is not a number"},
      {"select-all 1\nscale 0 1\n", "line 2: scale factors must not be 0"},
      {"select-all 1\ngroup now\n", "line 2: group takes nothing"},
      {"select-all 2\n", "line 1: page 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::string out = dir.file("out.pdf");
    ToolRun r = run(taveloBinDir() + "/tvtool edit " + q(in) + " " + q(out) + " --script " +
                    q((writeFile(dir.file("s.txt"), c.script), dir.file("s.txt"))));
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_FALSE(exists(out));
  }
}

// The whole page moved by (+36, -18) points draws as the original moved 36 pixels right and 18 down.
TEST_F(ToolEdit, SelectAllAndMoveShiftsThePage) {
  for (const char* name : {"gs-drawing.pdf", "lo-picture.pdf"}) {
    SCOPED_TRACE(name);
    std::string in = file(name);
    if (in.empty()) GTEST_SKIP() << "a producer of the test files is not installed";
    std::string out = dir.file("moved.pdf");
    ToolRun r = edit(in, out, "select-all 1\nmove 36 -18\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    EXPECT_GE(agreement(in, out, "pdftoppm", 36, -18), 99.5);
  }
}

// Every kind of step, then as many undos: the page draws as before in both readers, and one undo more
// says nothing is left.
TEST_F(ToolEdit, EveryStepUndoneDrawsTheOriginal) {
  std::string in = file("gs-drawing.pdf");
  if (in.empty()) GTEST_SKIP() << "a producer of the test files is not installed";
  // The red rectangle, the triangle and the circle are the upper objects; the clip step makes the
  // red rectangle (the frontmost path of its selection) clip the circle.
  const std::vector<std::string> steps = {
      "select-all 1",   "move 20 -10",      "rotate 30",     "skew 10",      "scale -1.2 0.8", "align left",
      "distribute h",   "group",            "ungroup",       "select-rect 1 60 330 260 690", "clip",
      "unclip",         "select-all 1",     "front",         "select-rect 1 60 330 260 690", "delete",
  };
  std::string script;
  int changes = 0;
  for (const std::string& s : steps) {
    script += s + "\n";
    if (s.rfind("select", 0) != 0) changes++;
  }
  for (int i = 0; i < changes; i++) script += "undo\n";
  script += "undo\n";
  std::string out = dir.file("undone.pdf");
  ToolRun r = edit(in, out, script);
  ASSERT_EQ(r.status, 0) << r.out;
  // Each step undone names its step; the last undo finds nothing.
  size_t undone = 0;
  for (size_t at = r.out.find("undone: "); at != std::string::npos; at = r.out.find("undone: ", at + 1)) undone++;
  EXPECT_EQ(undone, static_cast<size_t>(changes)) << r.out;
  EXPECT_NE(r.out.find("nothing to undo"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  EXPECT_GE(agreement(in, out, "pdftoppm"), 99.9);
  EXPECT_GE(agreement(in, out, "mutool"), 99.9);
}

// The copied objects make a clipboard file of one page with their text only; pasting it into another
// document gives a file qpdf accepts.
TEST_F(ToolEdit, CopyMakesAClipboardFileOfTheSelectedObjectsThatPastesElsewhere) {
  std::string text = file("lo-picture.pdf");
  std::string drawing = file("gs-drawing.pdf");
  if (text.empty()) GTEST_SKIP() << "a producer of the test files is not installed";
  // Everything above the page's last line of text, whose top pdftotext gives (from the page's top).
  std::string bbox = dir.file("words.html");
  ASSERT_EQ(run("pdftotext -bbox " + q(text) + " " + q(bbox)).status, 0);
  std::string html = readFile(bbox);
  double lastTop = 0;
  std::regex wordTop(R"re(<word xMin="[0-9.]+" yMin="([0-9.]+)")re");
  for (std::sregex_iterator it(html.begin(), html.end(), wordTop), end; it != end; ++it)
    lastTop = std::max(lastTop, std::stod((*it)[1]));
  ASSERT_GT(lastTop, 100);
  int above = static_cast<int>(792 - lastTop) + 1;
  ToolRun r = edit(text, dir.file("copied.pdf"), "select-rect 1 0 " + std::to_string(above) + " 612 792\ncopy\n");
  ASSERT_EQ(r.status, 0) << r.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(selected: (\d+))"))) << r.out;
  EXPECT_GE(std::stoi(m[1]), 50);
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(clipboard: (\S+))"))) << r.out;
  std::string clipboard = m[1];
  EXPECT_EQ(clipboard, dir.file("taveloPDF/pallexClipboard"));
  EXPECT_EQ(run("qpdf --check " + q(clipboard)).status, 0);
  EXPECT_EQ(qpdfPages(clipboard), 1);
  std::vector<std::string> copied = pdfPageTexts(clipboard);
  std::vector<std::string> whole = pdfPageTexts(text);
  ASSERT_EQ(copied.size(), 1u);
  ASSERT_EQ(whole.size(), 1u);
  // Every word copied is on the page; the last line is not copied.
  std::istringstream words(copied[0]);
  int count = 0;
  for (std::string w; words >> w; count++) EXPECT_NE(whole[0].find(w), std::string::npos) << w;
  EXPECT_GT(count, 20);
  std::string lastLine = whole[0].substr(whole[0].rfind('\n', whole[0].find_last_not_of("\n\f ")) + 1);
  lastLine = lastLine.substr(0, lastLine.find_first_of("\n\f"));
  ASSERT_FALSE(lastLine.empty());
  EXPECT_EQ(copied[0].find(lastLine), std::string::npos) << lastLine;
  // Pasted into the drawing, at its place.
  if (drawing.empty()) return;
  std::string pasted = dir.file("pasted.pdf");
  r = edit(drawing, pasted, "paste 1 " + clipboard + "\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(pasted)).status, 0);
  std::vector<std::string> after = pdfPageTexts(pasted);
  ASSERT_EQ(after.size(), 1u);
  std::istringstream first(copied[0]);
  std::string word;
  first >> word;
  EXPECT_NE(after[0].find(word), std::string::npos) << after[0];
}

// Random edits and undos, seeded: every step runs, and undoing them all draws the original again.
// The sanitizer run checks the memory of every record on the way.
TEST_F(ToolEdit, RandomEditsAndUndosEndAsTheOriginal) {
  std::string in = file("gs-drawing.pdf");
  if (in.empty()) GTEST_SKIP() << "a producer of the test files is not installed";
  std::mt19937 rng(20261217);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char* simple[] = {"group", "ungroup", "front", "back", "delete", "undo", "undo", "align left", "align top",
                          "distribute h", "distribute v", "copy"};
  std::string script = "select-all 1\n";
  int steps = 1;
  while (steps < 2000) {
    std::ostringstream s;
    switch (pick(8)) {
      case 0: s << "select-all 1"; break;
      case 1: {
        int x = pick(500), y = pick(700);
        s << "select-rect 1 " << x << " " << y << " " << x + 40 + pick(300) << " " << y + 40 + pick(300);
        break;
      }
      case 2: s << "move " << pick(41) - 20 << " " << pick(41) - 20; break;
      case 3: s << "rotate " << pick(91) - 45; break;
      // Factors near 1 and a flip: undo applies inverse matrices to single-precision coordinates, so
      // long chains of strong scales would drift by more than the readers' pixel.
      case 4: {
        const char* factors[] = {"0.8", "0.9", "1.1", "1.25", "-1"};
        s << "scale " << factors[pick(5)] << " " << factors[pick(4)];
        break;
      }
      case 5: s << "skew " << pick(21) - 10; break;
      default: s << simple[pick(sizeof simple / sizeof simple[0])]; break;
    }
    script += s.str() + "\n";
    steps++;
  }
  for (int i = 0; i < 2000; i++) script += "undo\n";
  std::string out = dir.file("random.pdf");
  ToolRun r = edit(in, out, script);
  ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
  EXPECT_NE(r.out.find("nothing to undo"), std::string::npos);
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  // Undo applies inverse matrices to single-precision coordinates: after hundreds of transforms a
  // point may stand a few thousandths of a point off, which can move an edge or a hairline onto the
  // neighbouring pixel, and no further.
  EXPECT_GE(agreement(in, out, "pdftoppm", 0, 0, 1), 99.9);
}

}  // namespace

// extract writes the selected objects alone as a one-page PDF; a place where no file can be
// written fails the step, and OUT is left unwritten.
TEST_F(ToolEdit, ExtractWritesTheSelectedObjectsAlone) {
  std::string in = dir.file("two.pdf");
  ASSERT_EQ(ghostscriptPdf(in, "1 0 0 setrgbcolor 72 72 100 100 rectfill 0 0 1 setrgbcolor 300 300 100 100 rectfill "
                               "showpage")
                .status,
            0);
  std::string part = dir.file("part.pdf");
  ToolRun r = edit(in, dir.file("out.pdf"), "select-rect 1 60 60 180 180\nextract " + part + "\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("extracted: 1"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(part)).status, 0);
  EXPECT_EQ(qpdfPages(part), 1);
  // pdftoppm at 72 dpi: the red square stays, the blue one is not in the file.
  ASSERT_EQ(run("pdftoppm -q -r 72 -singlefile " + q(part) + " " + q(dir.file("part"))).status, 0);
  const std::string ppm = readFile(dir.file("part.ppm"));
  std::istringstream header(ppm);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  header >> magic >> width >> height >> maxValue;
  ASSERT_EQ(magic, "P6");
  const size_t start = static_cast<size_t>(header.tellg()) + 1;
  auto pixel = [&](int x, int y) {
    const size_t at = start + (static_cast<size_t>(height - y) * width + x) * 3;
    return std::vector<int>{uint8_t(ppm[at]), uint8_t(ppm[at + 1]), uint8_t(ppm[at + 2])};
  };
  EXPECT_EQ(pixel(122, 122), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(pixel(350, 350), (std::vector<int>{255, 255, 255}));

  std::string out = dir.file("nowhere-out.pdf");
  // A file stands where the folder would have to be.
  r = edit(in, out, "select-all 1\nextract " + in + "/part.pdf\n");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_FALSE(exists(out));
}
