// The shading of form fields in the real program, switched with its key (Ctrl+Alt+F, "Interactive
// Form Fields") that xdotool presses on the program's display: the screen shows the pale blue
// shade over a field and nothing of it beside the field, and the same key takes it away again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "gui/shell/xdo_testutil.h"
#include "pdf_testutil.h"

namespace {

// The screen's pixel at "X Y" as "R G B".
std::string screenPixel(const TempDir& dir, const std::string& state, const std::string& at) {
  const std::string script = dir.file("pixel.py");
  writeFile(script,
            "import json, os, sys\n"
            "from PIL import ImageGrab\n"
            "s = json.load(open(sys.argv[1]))\n"
            "os.environ['XAUTHORITY'] = s['process']['xauthority']\n"
            "x, y = map(int, sys.argv[2].split())\n"
            "print('%d %d %d' % ImageGrab.grab(xdisplay=s['process']['display']).convert('RGB').getpixel((x, y)))\n");
  return run("/usr/bin/python3 " + q(script) + " " + q(state) + " " + q(at)).out;
}

bool isShade(const std::string& rgb) {
  int r = 0, g = 0, b = 0;
  if (sscanf(rgb.c_str(), "%d %d %d", &r, &g, &b) != 3) return false;
  // RGB (221, 228, 255) at 0.7 over white: (232, 237, 255).
  return std::abs(r - 232) <= 8 && std::abs(g - 237) <= 8 && b >= 247;
}

TEST(XdoFormShading, CtrlAltFShadesTheFieldsAndTakesTheShadeAway) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  WindowUser user;
  const std::string file = user.dir.file("form.pdf");
  // A signature field (it has no window over it) and a text field on a white letter page.
  writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                           "/Annots [6 0 R 7 0 R] >>",
                           "<< /Length 0 >>\nstream\n\nendstream",
                           "<< /Fields [6 0 R 7 0 R] /DA (/Helv 0 Tf 0 g) >>",
                           "<< /FT /Sig /T (sig) /F 4 /P 3 0 R /Subtype /Widget /Rect [100 500 400 600] >>",
                           "<< /FT /Tx /T (name) /F 4 /P 3 0 R /Subtype /Widget /Rect [100 650 300 680] >>"}));
  std::optional<Child> window;
  // The Object tool: a click beside the fields gives the page the keys and selects nothing.
  window.emplace(startWindow(user, {file}, {"TAVELO_TEST_VIEW_COMMANDS=3163"}));
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 12", 90)) << readFile(state);
  const std::string inField = screenPointOnPage(state, 0, 250.0 / 612, (792 - 550) / 792.0);
  const std::string beside = screenPointOnPage(state, 0, 500.0 / 612, (792 - 550) / 792.0);
  ASSERT_FALSE(inField.empty());
  EXPECT_EQ(screenPixel(user.dir, state, inField), "255 255 255\n");

  ASSERT_EQ(xdo(state, "mousemove " + beside + " sleep 0.3 click 1 sleep 0.3 key ctrl+alt+f sleep 0.5").status, 0);
  bool shaded = false;
  for (int i = 0; i < 120 && !shaded; i++, usleep(250000)) shaded = isShade(screenPixel(user.dir, state, inField));
  EXPECT_TRUE(shaded) << screenPixel(user.dir, state, inField);
  EXPECT_EQ(screenPixel(user.dir, state, beside), "255 255 255\n");

  ASSERT_EQ(xdo(state, "mousemove " + beside + " sleep 0.3 click 1 sleep 0.3 key ctrl+alt+f sleep 0.5").status, 0);
  bool white = false;
  for (int i = 0; i < 120 && !white; i++, usleep(250000)) white = screenPixel(user.dir, state, inField) == "255 255 255\n";
  EXPECT_TRUE(white) << screenPixel(user.dir, state, inField);
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
}

}  // namespace
