// The field tag of the real program, driven by xdotool as a user's keyboard drives it, on a page
// made at test time: a word chosen with the Text edit tool, tagged as a field with Ctrl+Alt+B and
// saved with Ctrl+S, is written with its field's settings (qpdf's QDF form of the file names the
// field), and field replacement fills it.
#include <gtest/gtest.h>

#include <string>

#include "gui/shell/xdo_testutil.h"

namespace {

// One line "Alpha beta gamma" near the top of the page.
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

}  // namespace

TEST(XdoFieldTag, ATaggedWordSavedWithCtrlSKeepsItsFieldAndFieldReplacementFillsIt) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("qpdf") || !have("pdftotext")) GTEST_SKIP() << "qpdf and poppler-utils are needed";
  TempDir dir;
  const std::string pdf = dir.file("words.pdf");
  if (!makeWordsPdf(dir, pdf)) GTEST_SKIP() << "reportlab is not installed";
  WindowUser user;
  const std::string file = user.dir.file("words.pdf");
  run("cp " + q(pdf) + " " + q(file));
  // The Text edit tool, and a double click on "Alpha" selects the word.
  Child window = startWindow(user, {file},
                             {"TAVELO_TEST_KEYS=Cmd=3166,DClick=0.165:0.105",
                              "TAVELO_TEST_ANSWERS=form=Greeting;form=Ada Lovelace"});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  ASSERT_TRUE(waitForState(state, "s['driver'] == 'keys done' and s['textEditor'] and "
                                  "s['textEditor']['selection'] == 'Alpha'", 90))
      << readFile(state) << readFile(log);
  const std::string over = screenPointOnPage(state, 0, 0.5, 0.5);
  ASSERT_EQ(xdo(state, "mousemove " + over + " sleep 0.3 key ctrl+alt+b").status, 0);
  ASSERT_TRUE(waitForState(state, "s['document']['modified']", 60)) << readFile(state) << readFile(log);
  ASSERT_TRUE(saveWithCtrlS(state, over)) << readFile(state) << readFile(log);
  const std::string dialogs = readFile(user.state + "/dialogs.json");
  EXPECT_NE(dialogs.find("Tag (for field replacement)"), std::string::npos) << dialogs;
  EXPECT_EQ(run("qpdf --check " + q(file)).status, 0);

  // The saved file's named styles hold the field with its name, not a reference to nothing.
  const std::string qdf = dir.file("qdf.pdf");
  ASSERT_LE(run("qpdf --qdf --object-streams=disable " + q(file) + " " + q(qdf)).status, 3);
  const std::string text = readFile(qdf);
  EXPECT_NE(text.find("/CalloutName (Greeting)"), std::string::npos)
      << text.substr(std::min(text.size(), text.find("/NamedStyles")), 400) << readFile(log)
      << readFile(user.state + "/dialogs.json");
  EXPECT_EQ(text.find("/Field [\n    null"), std::string::npos);
  EXPECT_EQ(text.find("/Field [ null"), std::string::npos);
  const std::string fields = tvtool("fields " + q(file)).out;
  EXPECT_NE(fields.find("Greeting: Alpha"), std::string::npos) << fields;
  const std::string filled = dir.file("filled.pdf");
  const ToolRun fill = tvtool("fill-template " + q(file) + " " + q(filled) + " Greeting=Hello");
  ASSERT_EQ(fill.status, 0) << fill.out;
  const std::string words = run("pdftotext " + q(filled) + " -").out;
  EXPECT_NE(words.find("Hello beta gamma"), std::string::npos) << words;
  EXPECT_EQ(words.find("Alpha"), std::string::npos) << words;
}
