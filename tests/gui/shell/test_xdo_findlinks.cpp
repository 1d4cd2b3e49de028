// Find & Replace Hyperlinks in the real program, driven by xdotool as a user's keyboard and
// pointer drive it, on pages made at test time: the hyperlink command opens the dialog in its
// replace layout, the find and replacement texts typed there and Replace All rewrite the three
// matching link addresses (qpdf's JSON of the saved file has the new URIs, the link that did not
// match keeps its own).
#include <gtest/gtest.h>

#include <string>

#include "gui/shell/xdo_testutil.h"

namespace {

// Three pages, each with a web link to old.example, and on page 2 one to another host; every page
// has a line of text.
bool makeLinksPdf(const TempDir& dir, const std::string& path) {
  const std::string script = dir.file("make_links.py");
  writeFile(script,
            "import sys\n"
            "from reportlab.pdfgen import canvas\n"
            "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
            "for p in range(1, 4):\n"
            "    c.setFont('Helvetica', 14)\n"
            "    c.drawString(72, 700, 'Links of page %d' % p)\n"
            "    c.linkURL('http://old.example/page%d' % p, (72, 600, 300, 630), relative=0)\n"
            "    if p == 2: c.linkURL('http://other.net/x', (72, 500, 300, 530), relative=0)\n"
            "    c.showPage()\n"
            "c.save()\n");
  return run("/usr/bin/python3 " + q(script) + " " + q(path)).status == 0 && exists(path);
}

// The URIs of the file's link actions, page by page, as qpdf's JSON has them.
std::string urisOf(const TempDir& dir, const std::string& pdf) {
  const std::string script = dir.file("uris.py");
  writeFile(script,
            "import json, subprocess, sys\n"
            "d = json.loads(subprocess.run(['qpdf', '--json', sys.argv[1]], capture_output=True).stdout)\n"
            "o = d['qpdf'][1]\n"
            "get = lambda r: o.get('obj:' + r, {}).get('value', {}) if isinstance(r, str) else r\n"
            "for p in d['pages']:\n"
            "    for a in get(get(p['object']).get('/Annots', [])):\n"
            "        print(get(get(a).get('/A', {})).get('/URI', '')[2:])\n");
  return run("/usr/bin/python3 " + q(script) + " " + q(pdf)).out;
}

// The visible window of the program whose caption matches the pattern; empty when none shows.
std::string windowNamed(const std::string& state, const std::string& pattern) {
  const ToolRun r = xdo(state, "search --sync --onlyvisible --name " + q(pattern));
  return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : "";
}

}  // namespace

TEST(XdoFindLinks, ReplaceAllRewritesTheThreeMatchingLinkAddresses) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is needed";
  TempDir dir;
  const std::string pdf = dir.file("links.pdf");
  if (!makeLinksPdf(dir, pdf)) GTEST_SKIP() << "reportlab is not installed";
  ASSERT_EQ(urisOf(dir, pdf), "http://old.example/page1\nhttp://old.example/page2\nhttp://other.net/x\n"
                              "http://old.example/page3\n");
  WindowUser user;
  const std::string file = user.dir.file("links.pdf");
  run("cp " + q(pdf) + " " + q(file));
  Child window = startWindow(user, {file}, {"TAVELO_TEST_VIEW_COMMANDS=3155,40013", "TAVELO_TEST_ANSWERS=form=Ada Lovelace"});
  const std::string state = user.statePath();
  const std::string why = "\n" + readFile(user.dir.file("window.log"));
  ASSERT_TRUE(waitForState(state, kViewSettled, 90)) << readFile(state) << why;
  const std::string dialog = windowNamed(state, "^Find and Replace in Hyperlinks$");
  ASSERT_FALSE(dialog.empty()) << readFile(state) << readFile(user.dir.file("window.log"));
  // The pointer over the dialog takes the keys there; the find field has the focus.
  ASSERT_EQ(xdo(state, "mousemove --window " + dialog + " 60 14 sleep 0.3").status, 0);
  ASSERT_EQ(xdo(state, "type --delay 60 old.example").status, 0);
  ASSERT_EQ(xdo(state, "key Tab sleep 0.3 type --delay 60 new.example").status, 0);
  ASSERT_EQ(xdo(state, "sleep 0.3 key alt+p").status, 0);
  ASSERT_TRUE(waitForState(state, "any('Replaced 3 occurrences' in m for m in s['messages'])", 60))
      << readFile(state) << readFile(user.dir.file("window.log"));
  // The page takes the keys for the save: a click on it above the dialog, which stands in the
  // middle of the frame.
  const std::string top = screenPointOnPage(state, 0, 0.5, 0.05);
  ASSERT_EQ(xdo(state, "mousemove " + top + " click 1").status, 0);
  ASSERT_TRUE(waitForState(state, "s['view']['focus']", 30)) << readFile(state);
  ASSERT_TRUE(saveWithCtrlS(state, top)) << readFile(state);
  EXPECT_EQ(run("qpdf --check " + q(file)).status, 0);
  EXPECT_EQ(urisOf(dir, file), "http://new.example/page1\nhttp://new.example/page2\nhttp://other.net/x\n"
                               "http://new.example/page3\n");
}
