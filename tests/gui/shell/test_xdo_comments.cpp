// The comments pane of the real program, used with a pointer and keys that xdotool moves and types
// on the program's display, on a hand-written page with a sticky note, a square and a link: the
// Comments command lists the page's comments (not the link); a click on the square's item selects
// the square on the page; in "Find and Replace in Comments" "a" replaced by "aa" changes every
// comment once and the run ends; Ctrl+S saves, and qpdf reads the new contents from the file.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gui/shell/xdo_testutil.h"
#include "pdf_bytes_testutil.h"

namespace {

std::string commentsFile() {
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [4 0 R 5 0 R 6 0 R 7 0 R] >>",
      "<< /Type /Annot /Subtype /Text /Rect [100 300 120 320] /T (Ann) /Contents (a banana) /C [1 1 0] "
      "/Popup 5 0 R >>",
      "<< /Type /Annot /Subtype /Popup /Rect [150 250 350 390] /Parent 4 0 R >>",
      "<< /Type /Annot /Subtype /Square /Rect [100 100 200 160] /T (Bob) /Contents (square area) /C [0 0 1] >>",
      "<< /Type /Annot /Subtype /Link /Rect [20 20 120 40] /A << /S /URI /URI (https://a.example/) >> >>",
  });
}

// The middle of a rectangle [left, top, right, bottom] (frame pixels) of the state on the screen.
std::string middleOf(const std::string& state, const std::string& rect) {
  return stateQuery(state, "(lambda r: '%d %d' % (s['frame']['x'] + (r[0] + r[2]) // 2, s['frame']['y'] + (r[1] + r[3]) "
                           "// 2))(" + rect + ")");
}

TEST(XdoComments, ThePaneListsSelectsAndReplaceInCommentsChangesEachCommentOnce) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is needed";
  WindowUser user;
  const std::string file = user.dir.file("comments.pdf");
  writeFile(file, commentsFile());
  // The author name a save asks for when none is stored.
  run("mkdir -p " + q(user.home + "/.config/TaveloPDF"));
  writeFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini", "[GeneralInfo]\nUserName=Ada Lovelace\n");
  // The Comments pane.
  std::optional<Child> window(startWindow(user, {file}, {"TAVELO_TEST_VIEW_COMMANDS=4479"}));
  const std::string state = user.statePath();
  auto log = [&] { return readFile(user.dir.file("window.log")); };
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['comments'] and s['comments']['filled']", 90))
      << readFile(state) << log();

  // The page's two comments under their page, types and authors; the link is not listed.
  EXPECT_EQ(stateQuery(state, "sorted(set(i['label'] for i in s['comments']['items'] if i['kind']))"),
            "['Square: square area', 'Text: a banana', 'a banana', 'square area']");

  // A click on the square's item under its page selects the square on the page.
  const std::string item = "[i for i in s['comments']['items'] if i['label'] == 'square area' and i['rect']][0]['rect']";
  const std::string at = middleOf(state, item);
  ASSERT_FALSE(at.empty()) << readFile(state);
  ASSERT_EQ(xdo(state, "mousemove " + at + " sleep 0.3 click 1").status, 0);
  ASSERT_TRUE(waitForState(state, "s['comments']['selectedOnPage'] == 'square area'", 30)) << log();

  // The pane's "Find in comments" opens the dialog; "a" by "aa" in every comment, typed into its
  // fields, then Replace All.
  const std::string findTool = middleOf(state, "s['comments']['tools']['40011']");
  ASSERT_FALSE(findTool.empty()) << readFile(state);
  ASSERT_EQ(xdo(state, "mousemove " + findTool + " sleep 0.3 click 1").status, 0);
  ASSERT_TRUE(waitForState(state, "s['findComments'] and s['findComments']['shown'] and "
                                  "s['findComments']['rects']['replaceAll']", 30)) << readFile(state);
  const std::string find = middleOf(state, "s['findComments']['rects']['find']");
  const std::string replace = middleOf(state, "s['findComments']['rects']['replace']");
  const std::string all = middleOf(state, "s['findComments']['rects']['replaceAll']");
  ASSERT_FALSE(find.empty() || replace.empty() || all.empty()) << readFile(state);
  ASSERT_EQ(xdo(state, "mousemove " + find + " sleep 0.3 click 1 sleep 0.3 type a").status, 0);
  ASSERT_EQ(xdo(state, "mousemove " + replace + " sleep 0.3 click 1 sleep 0.3 type aa").status, 0);
  ASSERT_TRUE(waitForState(state, "s['findComments']['find'] == 'a' and s['findComments']['replace'] == 'aa'", 30))
      << readFile(state);
  ASSERT_EQ(xdo(state, "mousemove " + all + " sleep 0.3 click 1").status, 0);
  ASSERT_TRUE(waitForState(state, "any('Replaced 2 occurrences in annotations' in m for m in s['messages'])", 60))
      << readFile(state) << log();
  EXPECT_EQ(stateQuery(state, "sorted(set(i['label'] for i in s['comments']['items'] if i['kind'] and "
                              "':' not in i['label']))"),
            "['aa baanaanaa', 'squaare aareaa']");

  // The keys go to the page again (a click on an empty place of it), then Ctrl+S.
  const std::string empty = screenPointOnPage(state, 0, 0.8, 0.5);
  ASSERT_EQ(xdo(state, "mousemove " + empty + " sleep 0.3 click 1 sleep 0.3").status, 0);
  ASSERT_TRUE(saveWithCtrlS(state, empty)) << readFile(state) << log();
  window.reset();

  const ToolRun check = run("qpdf --check " + q(file));
  EXPECT_EQ(check.status, 0) << check.out;
  const std::string script = user.dir.file("contents.py");
  writeFile(script,
            "import json, subprocess, sys\n"
            "j = json.loads(subprocess.run(['qpdf', '--json', sys.argv[1]], capture_output=True).stdout)\n"
            "out = []\n"
            "for key, o in j['qpdf'][1].items():\n"
            "    v = o.get('value') if isinstance(o, dict) else None\n"
            "    if isinstance(v, dict) and v.get('/Type') == '/Annot' and '/Contents' in v:\n"
            "        c = v['/Contents']\n"
            "        out.append(v['/Subtype'] + '=' + (c[2:] if c.startswith('u:') else c))\n"
            "print(' '.join(sorted(out)))\n");
  EXPECT_EQ(run("/usr/bin/python3 " + q(script) + " " + q(file)).out, "/Square=squaare aareaa /Text=aa baanaanaa\n");
}

}  // namespace
