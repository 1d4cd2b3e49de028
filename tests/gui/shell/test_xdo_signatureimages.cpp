// Hand-written signature images in the real program, on an A4 page and a PNG made at test time:
// Edit > Signature > Define... makes "Scan" from Scan.png (the name the dialog proposes); inserting
// it, turning it a quarter and moving it aside, then inserting it again places the second copy
// already turned, and its text file holds the turn with two decimals; the saved file is judged by
// qpdf and pdftoppm. In a second session Delete... removes both of its files and the menu's list.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "gui/shell/xdo_testutil.h"
#include "raster_testutil.h"

namespace {

// "count left bottom right top" of the blue pixels of page 1 at 36 dpi (points = pixels x 2).
std::string bluePixels(const TempDir& dir, const std::string& pdf) {
  const std::string base = dir.file("blue");
  if (run("pdftoppm -r 36 -f 1 -l 1 -singlefile " + q(pdf) + " " + q(base)).status != 0) return "pdftoppm failed";
  const std::string script = dir.file("blue.py");
  writeFile(script,
            "import sys\n"
            "d = open(sys.argv[1], 'rb').read().split(b'\\n', 3)\n"
            "w, h = map(int, d[1].split()); p = d[3]\n"
            "xs, ys = [], []\n"
            "for y in range(h):\n"
            "    for x in range(w):\n"
            "        r, g, b = p[3 * (w * y + x): 3 * (w * y + x) + 3]\n"
            "        if r < 60 and g < 60 and b > 200: xs.append(x); ys.append(y)\n"
            "print('%d %d %d %d %d' % (len(xs), min(xs) * 2, (h - max(ys) - 1) * 2, (max(xs) + 1) * 2, (h - min(ys)) * 2)"
            " if xs else 'none')\n");
  return run("/usr/bin/python3 " + q(script) + " " + q(base + ".ppm")).out;
}

bool makeA4Page(const std::string& path) {
  return run("gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -o " + q(path) +
             " -c '<</PageSize [595 842]>> setpagedevice showpage'").status == 0 && exists(path);
}

TEST(XdoSignatureImages, ADefinedImageIsInsertedTwiceKeepingItsTurnAndDeletedWithBothFiles) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("qpdf") || !have("pdftoppm") || !have("gs")) GTEST_SKIP() << "qpdf, poppler-utils and ghostscript are needed";
  WindowUser user;
  const std::string file = user.dir.file("page.pdf"), picture = user.dir.file("Scan.png");
  ASSERT_TRUE(makeA4Page(file));
  ASSERT_TRUE(writeSolidPng(picture, 120, 40, 0, 0, 255));
  // The author name in the profile: a save asks for it otherwise.
  run("mkdir -p " + q(user.home + "/.config/TaveloPDF"));
  writeFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini", "[GeneralInfo]\nUserName=Ada Lovelace\n");
  const std::string folder = user.home + "/.local/share/TaveloPDF/signatures";
  const std::string state = user.statePath();
  const auto why = [&] { return readFile(state) + readFile(user.dir.file("window.log")); };

  {
    // Define (the chooser takes the picture, the name dialog its proposal), insert, turn by 90
    // degrees, move aside, insert again, save.
    std::optional<Child> window;
    window.emplace(startWindow(user, {file},
                               {"TAVELO_TEST_KEYS=Cmd=4132,Cmd=15000,Cmd=3021,Drag=0.5:0.5:0.15:0.5,Cmd=15000,Cmd=57603",
                                "TAVELO_TEST_ANSWERS=file=" + picture + ";ok;form=90"}));
    ASSERT_TRUE(waitForState(state, "s['driver'] == 'keys done' and not s['document']['modified']", 180)) << why();
    EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
    const std::string dialogs = readFile(user.state + "/dialogs.json");
    EXPECT_NE(dialogs.find("\"Select file to use as the signature\""), std::string::npos) << dialogs;
    EXPECT_NE(dialogs.find("\"Signature Name\""), std::string::npos) << dialogs;
    window.reset();
  }
  ASSERT_TRUE(exists(folder + "/Scan.pdf")) << why();
  EXPECT_EQ(run("qpdf --check " + q(folder + "/Scan.pdf")).status, 0);
  // The label is the image's ModDate; the turn is kept with two decimals.
  std::istringstream lines(readFile(folder + "/Scan.txt"));
  std::string label, a, b, c, d;
  std::getline(lines, label);
  std::getline(lines, a), std::getline(lines, b), std::getline(lines, c), std::getline(lines, d);
  EXPECT_EQ(label.rfind("D:", 0), 0u) << label;
  EXPECT_EQ(a, "0.00");
  EXPECT_TRUE((b == "1.00" && c == "-1.00") || (b == "-1.00" && c == "1.00")) << b << " " << c;
  EXPECT_EQ(d, "0.00");

  const ToolRun check = run("qpdf --check " + q(file));
  EXPECT_EQ(check.status, 0) << check.out;
  const std::string marks = run("qpdf --qdf --object-streams=disable " + q(file) + " - | grep -a -c '/Signature'").out;
  EXPECT_EQ(std::atoi(marks.c_str()), 2) << marks;
  // Both copies stand upright (the picture, fitted to the template's width, is 595 by 198 points
  // lying down): side by side, each as tall as the picture is wide, none on top of the other.
  std::istringstream blue(bluePixels(user.dir, file));
  long count = 0;
  int left = 0, bottom = 0, right = 0, top = 0;
  ASSERT_TRUE(blue >> count >> left >> bottom >> right >> top) << bluePixels(user.dir, file);
  EXPECT_NEAR(top - bottom, 595, 8);
  EXPECT_LT(right - left, 595 - 100);
  EXPECT_GT(right - left, 2 * 198 - 8);
  EXPECT_NEAR(double(count), 2.0 * (595 / 2.0) * (198.3 / 2.0), 2.0 * 297 * 99 * 0.06);

  // The second session writes a state and dialog record of its own.
  run("rm -f " + q(user.state) + "/*");
  {
    // Delete... takes the image's row.
    std::optional<Child> window;
    window.emplace(startWindow(user, {file}, {"TAVELO_TEST_KEYS=Cmd=4784", "TAVELO_TEST_ANSWERS=form=@Scan"}));
    ASSERT_TRUE(waitForState(state, "s['driver'] == 'keys done'", 120)) << why();
    const std::string dialogs = readFile(user.state + "/dialogs.json");
    EXPECT_NE(dialogs.find("\"Delete Signatures\""), std::string::npos) << dialogs;
    EXPECT_NE(dialogs.find("\"Scan\""), std::string::npos) << dialogs;
    window.reset();
  }
  EXPECT_FALSE(exists(folder + "/Scan.pdf"));
  EXPECT_FALSE(exists(folder + "/Scan.txt"));
}

}  // namespace
