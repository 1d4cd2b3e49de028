// The Fill Colour tool button and the colour dialog's Swatches tab in the real program, driven by
// xdotool on a page with three colours (a red box with a green line, a green box, a blue box): the
// button shows the picked box's fill and line, the dialog lists the page's three colours, and the
// blue row chosen for the fill is what the saved file paints the box with (qpdf shows the
// operator, pdftoppm the pixels), while the line and the other boxes stay as they were.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <unistd.h>

#include "gui/shell/xdo_testutil.h"
#include "pdf_testutil.h"

namespace {

// Pure red, green and blue pixels inside a rectangle ("L T R B") of a picture, as "R G B".
std::string countColours(const TempDir& dir, const std::string& picture, const std::string& rect) {
  const std::string script = dir.file("count.py");
  writeFile(script,
            "import sys\n"
            "from PIL import Image\n"
            "im = Image.open(sys.argv[1]).convert('RGB')\n"
            "l, t, r, b = map(int, sys.argv[2].split())\n"
            "n = [0, 0, 0]\n"
            "for y in range(t, b):\n"
            "    for x in range(l, r):\n"
            "        p = im.getpixel((x, y))\n"
            "        for i in range(3):\n"
            "            if p[i] > 200 and all(p[j] < 60 for j in range(3) if j != i): n[i] += 1\n"
            "print('%d %d %d' % tuple(n))\n");
  return run("/usr/bin/python3 " + q(script) + " " + q(picture) + " " + q(rect)).out;
}

// The tool's rectangle on the screen, and the screen as it is now (the frame's own picture may
// be older than what the bar shows).
std::string toolOnScreen(const std::string& state, const char* id) {
  return stateQuery(state, std::string("' '.join(str(s['toolRects']['") + id + "'][i] + (s['frame']['x'] if i % 2 == 0 "
                           "else s['frame']['y'])) for i in range(4))");
}

bool screenshot(const std::string& state, const std::string& path) {
  const std::string display = stateQuery(state, "s['process']['display']");
  const std::string authority = stateQuery(state, "s['process']['xauthority']");
  return run("DISPLAY=" + q(display) + " XAUTHORITY=" + q(authority) + " import -window root png:" + q(path)).status == 0;
}

int field(const std::string& counts, int index) {
  size_t at = 0;
  for (int i = 0; i < index; i++) at = counts.find(' ', at) + 1;
  return std::stoi(counts.substr(at));
}

TEST(XdoColours, TheFillColourButtonShowsTheSelectionAndASwatchRecoloursIt) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "qpdf and poppler-utils are needed";
  if (run("/usr/bin/python3 -c 'import PIL'").status != 0) GTEST_SKIP() << "python3-pil is needed";
  WindowUser user;
  const std::string file = user.dir.file("colours.pdf");
  const std::string content =
      "1 0 0 rg 0 1 0 RG 4 w 100 500 100 80 re B 0 1 0 rg 300 500 100 80 re f 0 0 1 rg 100 300 100 80 re f";
  writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"}));
  // The dialog opens on its Swatches tab, as it was last left; a save asks for no author name.
  run("mkdir -p " + q(user.home + "/.config/TaveloPDF"));
  writeFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini",
            "[GeneralInfo]\nUserName=Ada Lovelace\n[ColourPickerDialog]\nSwatches Open=1\n");
  std::optional<Child> window;
  window.emplace(startWindow(user, {file}, {"TAVELO_TEST_VIEW_COMMANDS=3163", "TAVELO_TEST_ANSWERS=form=@R=0 G=0 B=255"}));
  const std::string state = user.statePath();
  const auto why = [&] { return readFile(state) + readFile(user.dir.file("window.log")); };
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 12", 90)) << why();

  // The red box picked: the button shows a red square in a green frame.
  const std::string box = screenPointOnPage(state, 0, 150.0 / 612, (792 - 540) / 792.0);
  ASSERT_FALSE(box.empty());
  ASSERT_EQ(xdo(state, "mousemove " + box + " sleep 0.3 click 1 sleep 0.8").status, 0);
  ASSERT_TRUE(waitForState(state, "s['viewObjects']['selected'] == 1", 30)) << why();
  const std::string tool = toolOnScreen(state, "1273");
  ASSERT_FALSE(tool.empty()) << why();
  const std::string png = user.dir.file("screen.png");
  std::string counts;
  for (int i = 0; i < 20; i++) {
    ASSERT_TRUE(screenshot(state, png));
    counts = countColours(user.dir, png, tool);
    if (!counts.empty() && field(counts, 0) > 20 && field(counts, 1) > 10) break;
    usleep(300000);
  }
  ASSERT_FALSE(counts.empty());
  EXPECT_GT(field(counts, 0), 20) << counts;
  EXPECT_GT(field(counts, 1), 10) << counts;
  EXPECT_EQ(field(counts, 2), 0) << counts;

  // The button: the dialog lists the page's colours and takes the blue row for the fill.
  const std::string button = stateQuery(state, "'%d %d' % (s['frame']['x'] + (s['toolRects']['1273'][0] + "
                                               "s['toolRects']['1273'][2]) // 2, s['frame']['y'] + "
                                               "(s['toolRects']['1273'][1] + s['toolRects']['1273'][3]) // 2)");
  ASSERT_EQ(xdo(state, "mousemove " + button + " sleep 0.3 click 1 sleep 1").status, 0);
  ASSERT_TRUE(waitForState(state, "len(s['dialogs']) >= 1 and s['document']['modified']", 30)) << why();
  const std::string dialog = readFile(user.state + "/dialogs.json");
  EXPECT_NE(dialog.find("\"R=255 G=0 B=0 \""), std::string::npos) << dialog;
  EXPECT_NE(dialog.find("\"R=0 G=255 B=0 \""), std::string::npos) << dialog;
  EXPECT_NE(dialog.find("\"R=0 G=0 B=255 \""), std::string::npos) << dialog;
  EXPECT_NE(dialog.find("\"No Colour\""), std::string::npos) << dialog;
  EXPECT_NE(dialog.find("\"answer\": \"form\""), std::string::npos) << dialog;
  // The button follows: a blue square, the green frame kept.
  for (int i = 0; i < 20; i++) {
    ASSERT_TRUE(screenshot(state, png));
    counts = countColours(user.dir, png, tool);
    if (!counts.empty() && field(counts, 2) > 20) break;
    usleep(300000);
  }
  EXPECT_GT(field(counts, 2), 20) << counts;
  EXPECT_EQ(field(counts, 0), 0) << counts;
  EXPECT_GT(field(counts, 1), 10) << counts;

  const std::string away = screenPointOnPage(state, 0, 0.8, 0.9);
  ASSERT_TRUE(saveWithCtrlS(state, away)) << why();
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
  window.reset();

  // The dialog closed on its Swatches tab, and opens there next time.
  EXPECT_NE(readFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini").find("Swatches Open=1"), std::string::npos);

  const ToolRun check = run("qpdf --check " + q(file));
  EXPECT_EQ(check.status, 0) << check.out;
  const ToolRun plain = run("qpdf --qdf --object-streams=disable " + q(file) + " -");
  EXPECT_EQ(plain.out.find("1 0 0 rg"), std::string::npos) << plain.out;
  EXPECT_NE(plain.out.find("0 0 1 rg"), std::string::npos) << plain.out;
  // Blue where the red box was, its green line and the other boxes as they were.
  const std::string rendered = user.dir.file("page");
  ASSERT_EQ(run("pdftoppm -r 72 -f 1 -l 1 -singlefile -png " + q(file) + " " + q(rendered)).status, 0);
  const std::string redBoxArea = "105 " + std::to_string(792 - 575) + " 195 " + std::to_string(792 - 505);
  const std::string inBox = countColours(user.dir, rendered + ".png", redBoxArea);
  EXPECT_GT(field(inBox, 2), 5000) << inBox;
  EXPECT_EQ(field(inBox, 0), 0) << inBox;
  const std::string line = countColours(user.dir, rendered + ".png", "96 210 104 290");
  EXPECT_GT(field(line, 1), 200) << line;
  const std::string greenBox = countColours(user.dir, rendered + ".png", "305 217 395 287");
  EXPECT_GT(field(greenBox, 1), 5000) << greenBox;
  const std::string blueOne = countColours(user.dir, rendered + ".png", "105 417 195 487");
  EXPECT_GT(field(blueOne, 2), 5000) << blueOne;
}

}  // namespace
