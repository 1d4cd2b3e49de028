// The page view's right-click menus in the real program, driven by xdotool on the program's display:
// with the Hand tool a right click on a page made at test time opens the hand menu, whose last item
// makes the web address written in the page's text a link; Ctrl+S saves it, and pdfinfo lists the
// link on its page.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gui/shell/xdo_testutil.h"
#include "pdf_bytes_testutil.h"

namespace {

// One page with a line of text that holds a web address.
std::string textFile() {
  const std::string content = "BT /F1 14 Tf 60 600 Td (Visit https://xdo.example.org/menus for more.) Tj ET";
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
      "/Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  });
}

TEST(XdoViewMenus, TheHandMenuLinksTheWebAddressOfThePageAndCtrlSSavesIt) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("pdfinfo")) GTEST_SKIP() << "pdfinfo is needed";
  WindowUser user;
  const std::string file = user.dir.file("text.pdf");
  writeFile(file, textFile());
  // The save asks for the author's name when the profile has none.
  run("mkdir -p " + q(user.home + "/.config/TaveloPDF"));
  writeFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini", "[GeneralInfo]\nUserName=Ada Lovelace\n");
  std::optional<Child> window;
  window.emplace(startWindow(user, {file}, {"TAVELO_TEST_VIEW_COMMANDS=3155"}));
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 0", 90))
      << readFile(state);
  // Below the text, where no object is.
  const std::string at = screenPointOnPage(state, 0, 0.5, 0.6);
  ASSERT_FALSE(at.empty());
  ASSERT_EQ(xdo(state, "mousemove " + at + " sleep 0.3 click 3 sleep 1 key Up sleep 0.2 key Return sleep 0.5").status, 0);
  ASSERT_TRUE(waitForState(state, "s['document']['modified']", 60)) << readFile(state);
  // The menu took the keyboard; a click on the page (where no link is) gives it back.
  ASSERT_TRUE(clickCanvasForKeys(state)) << readFile(state);
  ASSERT_TRUE(saveWithCtrlS(state, at)) << readFile(state);
  window.reset();
  const ToolRun urls = run("pdfinfo -url " + q(file));
  EXPECT_NE(urls.out.find("   1  Annotation    https://xdo.example.org/menus"), std::string::npos) << urls.out;
  if (have("qpdf")) EXPECT_EQ(run("qpdf --check " + q(file)).status, 0);
}

}  // namespace
