// The font browser of the real program, driven by xdotool on a page made at test time: while the
// font-example worker fills the per-user example folder with pictures, a word chosen in the Text
// edit tool is given Liberation Serif Bold through the text menu's "Fonts..." and "Use Font", and
// the saved file has that font embedded (pdffonts) with the page's text as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include "gui/dialogs/fontfamilies.h"
#include "gui/shell/xdo_testutil.h"

namespace {

const char* const kSerifBold = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf";

// One line "Alpha beta gamma" near the top of the page, in Helvetica (not embedded).
bool makeWordsPdf(const TempDir& dir, const std::string& path) {
  const std::string script = dir.file("make_words.py");
  writeFile(script,
            "import sys\n"
            "from reportlab.pdfgen import canvas\n"
            "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
            "c.setFont('Helvetica', 24)\n"
            "c.drawString(72, 700, 'Alpha beta gamma')\n"
            "c.showPage()\n"
            "c.save()\n");
  return run("/usr/bin/python3 " + q(script) + " " + q(path)).status == 0 && exists(path);
}

// The example pictures below home: the files of the folders named "font-example".
int examplePictures(const std::string& home) {
  int n = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(home, ec); it != std::filesystem::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file() && it->path().parent_path().filename() == "font-example" && it->path().extension() == ".png")
      n++;
  return n;
}

}  // namespace

TEST(XdoFonts, UseFontGivesTheChosenWordTheFontEmbeddedWhileTheWorkerDrawsExamples) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("pdffonts") || !have("pdftotext") || !have("qpdf")) GTEST_SKIP() << "poppler-utils and qpdf are needed";
  if (!exists(kSerifBold)) GTEST_SKIP() << "needs fonts-liberation2 (" << kSerifBold << ")";
  TempDir dir;
  const std::string pdf = dir.file("words.pdf");
  if (!makeWordsPdf(dir, pdf)) GTEST_SKIP() << "reportlab is not installed";
  WindowUser user;
  const std::string file = user.dir.file("words.pdf");
  run("cp " + q(pdf) + " " + q(file));
  run("mkdir -p " + q(user.home + "/.config/TaveloPDF"));
  writeFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini", "[GeneralInfo]\nUserName=Ada Lovelace\n");
  // The browser is answered as a user fills it: the filter, the family row, the variation row.
  std::optional<Child> window;
  window.emplace(startWindow(user, {file},
                             {"TAVELO_TEST_KEYS=Cmd=3166", "TAVELO_TEST_ANSWERS=form=Liberation Serif|@Liberation Serif|@Bold"}));
  const std::string state = user.statePath();
  const auto why = [&] { return readFile(state) + readFile(user.dir.file("window.log")); };
  ASSERT_TRUE(waitForState(state, "s.get('view') and s['view']['fullyDrawn'] and s['driver'] == 'keys done'", 90)) << why();

  // A double click on "Alpha" chooses the word.
  const std::string word = screenPointOnPage(state, 0, 0.165, 0.105);
  ASSERT_FALSE(word.empty());
  ASSERT_EQ(xdo(state, "mousemove " + word + " sleep 0.3 click --repeat 2 --delay 80 1 sleep 0.8").status, 0);
  ASSERT_TRUE(waitForState(state, "s['textEditor'] and s['textEditor']['selection'] == 'Alpha'", 30)) << why();

  // The text menu's "Fonts..." is the third item from its end (Style and Align follow it).
  ASSERT_EQ(xdo(state, "mousemove " + word + " sleep 0.3 click 3 sleep 1 key Up sleep 0.2 key Up sleep 0.2 key Up "
                       "sleep 0.2 key Return sleep 1")
                .status,
            0);
  ASSERT_TRUE(waitForState(state, "s['document']['modified']", 60)) << why() << readFile(user.state + "/dialogs.json");
  const std::string dialogs = readFile(user.state + "/dialogs.json");
  EXPECT_NE(dialogs.find("\"title\": \"Font Browser\""), std::string::npos) << dialogs;
  EXPECT_NE(dialogs.find("\"answer\": \"form\""), std::string::npos) << dialogs;
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");

  // Meanwhile the worker has been drawing the installed fonts' examples.
  int pictures = 0;
  for (int i = 0; i < 120 && (pictures = examplePictures(user.home)) < 3; i++) usleep(250000);
  EXPECT_GE(pictures, 3) << "example pictures in the per-user folder";

  ASSERT_TRUE(clickCanvasForKeys(state)) << why();
  ASSERT_TRUE(saveWithCtrlS(state, screenPointOnPage(state, 0, 0.5, 0.6))) << why();
  window.reset();

  EXPECT_EQ(run("qpdf --check " + q(file)).status, 0);
  const std::string fonts = run("pdffonts " + q(file)).out;
  // One line a font: its name, then type, encoding and "yes" in the embedded column.
  const std::regex embedded("(^|\n)(LiberationSerif-Bold|Liberation Serif Bold|[A-Z]{6}\\+LiberationSerif-Bold) +[^\n]* yes ");
  EXPECT_TRUE(std::regex_search(fonts, embedded)) << fonts;
  // The words stay (the wider bold word may send the last one to a line of its own).
  const std::string text = run("pdftotext " + q(file) + " -").out;
  EXPECT_TRUE(std::regex_search(text, std::regex("Alpha\\s+beta\\s+gamma"))) << text;
}
