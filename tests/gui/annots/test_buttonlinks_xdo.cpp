// Push buttons that carry link actions, on a four-page form written at test time: a press follows
// the button's GoTo (explicit or named destination) as a link does, hands an http, https or mailto
// address of a URI action to the desktop (a recording xdg-open first on PATH) and refuses any other
// scheme. Buttons with a window, an icon button (no window: its link is worked out at the press)
// and a button without an appearance (a link button) each follow theirs in the real program,
// driven by xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "annots/zpacroform.h"
#include "document/zpdoc.h"
#include "document/zpdocapi.h"
#include "document/zpdoccollection.h"
#include "document/zppage.h"
#include "gui/annots/widgetfield.h"
#include "gui/shell/xdo_testutil.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// Writes the form (argv: path) with its cross-reference table. Page 1: web, mail, script and
// page3 buttons; page 3: chapter (the named destination "chapter4"); page 4: an icon button to
// page 2; page 2: a button without an appearance to page 1, and launch (a file beside the form).
const char* kMakeForm =
    "import sys\n"
    "look = b'0.8 g 0 0 100 24 re f 0 G 0.5 0.5 99 23 re S'\n"
    "def button(num, name, page, y, action, extra=b' /AP << /N 8 0 R >>'):\n"
    "    return num, (('<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (%s) /Rect [100 %d 200 %d] '\n"
    "            '/DA (/Helv 12 Tf 0 g) /F 4 /P %d 0 R /MK << /CA (%s) /BG [0.8 0.8 0.8] /BC [0 0 0]%s >>'\n"
    "            % (name, y, y + 24, page, name, ' /I 8 0 R' if name == 'icon' else '')).encode() + extra +\n"
    "            (' /A %s >>' % action).encode())\n"
    "buttons = [\n"
    "    button(10, 'web', 3, 680, '<< /S /URI /URI (https://example.org/a?b=1&c=2) >>'),\n"
    "    button(11, 'mail', 3, 640, '<< /S /URI /URI (mailto:ada@example.org) >>'),\n"
    "    button(12, 'script', 3, 600, '<< /S /URI /URI (javascript:alert\\\\(\"http://example.org\"\\\\)) >>'),\n"
    "    button(13, 'page3', 3, 560, '<< /S /GoTo /D [5 0 R /Fit] >>'),\n"
    "    button(14, 'chapter', 5, 680, '<< /S /GoTo /D (chapter4) >>'),\n"
    "    button(15, 'icon', 6, 680, '<< /S /GoTo /D [4 0 R /Fit] >>'),\n"
    "    button(16, 'bare', 4, 680, '<< /S /GoTo /D [3 0 R /Fit] >>', b''),\n"
    "]\n"
    "annots = {3: [10, 11, 12, 13], 4: [16], 5: [14], 6: [15]}\n"
    "ref = lambda ns: ' '.join('%d 0 R' % n for n in ns)\n"
    "objs = {\n"
    "    1: ('<< /Type /Catalog /Pages 2 0 R /Names << /Dests 9 0 R >> /AcroForm << /Fields [%s] '\n"
    "        '/DR << /Font << /Helv 7 0 R >> >> /DA (/Helv 12 Tf 0 g) >> >>' % ref(range(10, 17))).encode(),\n"
    "    2: b'<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>',\n"
    "    7: b'<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>',\n"
    "    8: b'<< /Type /XObject /Subtype /Form /BBox [0 0 100 24] /Length %d >>\\nstream\\n' % len(look) + look +\n"
    "       b'\\nendstream',\n"
    "    9: b'<< /Names [(chapter4) [6 0 R /Fit]] >>',\n"
    "}\n"
    "for p in range(3, 7):\n"
    "    objs[p] = ('<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [%s] '\n"
    "               '/Resources << /Font << /Helv 7 0 R >> >> >>' % ref(annots[p])).encode()\n"
    "for n, o in buttons: objs[n] = o\n"
    "out = bytearray(b'%PDF-1.6\\n')\n"
    "offsets = {}\n"
    "for n in sorted(objs):\n"
    "    offsets[n] = len(out); out += b'%d 0 obj\\n' % n + objs[n] + b'\\nendobj\\n'\n"
    "size = max(objs) + 1\n"
    "xref = len(out)\n"
    "out += b'xref\\n0 %d\\n0000000000 65535 f \\n' % size\n"
    "for n in range(1, size):\n"
    "    out += b'%010d 00000 n \\n' % offsets[n] if n in offsets else b'0000000000 65535 f \\n'\n"
    "out += b'trailer\\n<< /Size %d /Root 1 0 R >>\\nstartxref\\n%d\\n%%%%EOF\\n' % (size, xref)\n"
    "open(sys.argv[1], 'wb').write(out)\n";

bool makeForm(const TempDir& dir, const std::string& path) {
  const std::string maker = dir.file("make.py");
  writeFile(maker, kMakeForm);
  return run("/usr/bin/python3 " + q(maker) + " " + q(path)).status == 0;
}

// ---- The rules, without a window

TEST(ButtonLinkRules, OnlyWebAndMailAddressesReachTheDesktop) {
  const struct {
    const char* stored;
    const char* opened;
  } cases[] = {
      {"https://example.org/a", "https://example.org/a"},
      {"HTTP://example.org", "HTTP://example.org"},
      {"mailto:ada@example.org", "mailto:ada@example.org"},
      {"www.example.org", "http://www.example.org"},
      {"javascript:alert('http://example.org')", ""},
      {"file:///etc/passwd", ""},
      {"ftp://example.org/x", ""},
      {" http://example.org", ""},
      {"", ""},
      {nullptr, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ButtonLinkAddress(c.stored), c.opened) << (c.stored ? c.stored : "null");
  EXPECT_STREQ(PortfolioMemberCaption(2), "Open Image");
  EXPECT_STREQ(PortfolioMemberCaption(3), "Play Media");
  EXPECT_STREQ(PortfolioMemberCaption(1), "Open Media");
}

// Each button's link data as the press follows them: the resolved page of a GoTo (explicit and
// named), the address of a URI; a document outside a portfolio has no member file.
TEST(ButtonLinkRules, ALinkActionGivesItsKindTargetAndResolvedDestination) {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  const std::string path = dir.file("form.pdf");
  ASSERT_TRUE(makeForm(dir, path));
  ZPDoc* pdf = zpDocOpen(path.c_str());
  ASSERT_NE(pdf, nullptr) << dvkErrorGetMessage();
  const struct {
    int page;
    const char* name;
    int kind;
    int targetPage;
    const char* target;
  } cases[] = {
      {0, "web", HIT_LINK_URI, -1, "https://example.org/a?b=1&c=2"},
      {0, "script", HIT_LINK_URI, -1, "javascript:alert(\"http://example.org\")"},
      {0, "page3", HIT_LINK_GOTO, 2, ""},
      {2, "chapter", HIT_LINK_GOTO, 3, ""},
      {3, "icon", HIT_LINK_GOTO, 1, ""},
      {1, "bare", HIT_LINK_GOTO, 0, ""},
  };
  for (const auto& c : cases) {
    ZPPage* page = zpDocGetPage(pdf, c.page);
    ASSERT_NE(page, nullptr);
    ZPAcroForm* found = nullptr;
    for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = zpAcroFormGetNext(r)) {
      char* full = zpFieldGetFullName(r->widget);
      if (full && std::string(full) == c.name) found = r;
      free(full);
    }
    ASSERT_NE(found, nullptr) << c.name;
    const WidgetButtonLink link = PrepareButtonLink(pdf, found);
    EXPECT_EQ(link.memberFile, nullptr) << c.name;
    EXPECT_EQ(link.source.kind, c.kind) << c.name;
    EXPECT_EQ(link.source.target, c.target) << c.name;
    EXPECT_EQ(link.source.targetPage, c.targetPage) << c.name;
    if (c.kind == HIT_LINK_GOTO) {
      EXPECT_EQ(link.dest.destKind, 2) << c.name;
      EXPECT_EQ(link.dest.page, c.targetPage) << c.name;
    }
    zpPageRelease(page);
  }
  EXPECT_EQ(PrepareButtonLink(nullptr, nullptr).source.kind, HIT_LINK_NONE);
  zpDocClose(pdf);
  dvkErrorClear();
}

// A form that is a member of a portfolio: its button's press opens the member's own file, whatever
// its action (the web button's address is not opened).
TEST(ButtonLinkRules, AButtonOfAPortfolioMemberOpensTheMembersFile) {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  const std::string form = dir.file("form.pdf");
  ASSERT_TRUE(makeForm(dir, form));
  const char* paths[] = {form.c_str()};
  ZPDoc* portfolio = zpDocCreateCollection(paths, 1, nullptr);
  ASSERT_NE(portfolio, nullptr) << dvkErrorGetMessage();
  int32_t count = 0;
  ZPExternalFile* files = zpDocGetCollectionFiles(portfolio, &count);
  ASSERT_EQ(count, 1);
  ZPDoc* member = zpDocOpenCollectionFile(portfolio, 0);
  ASSERT_NE(member, nullptr) << dvkErrorGetMessage();
  ZPPage* page = zpDocGetPage(member, 0);
  ASSERT_NE(page, nullptr);
  ZPAcroForm* field = zpPageGetFieldList(page);
  ASSERT_NE(field, nullptr);
  const WidgetButtonLink link = PrepareButtonLink(member, field);
  EXPECT_EQ(link.memberFile, &files[0]);
  EXPECT_EQ(link.source.kind, HIT_LINK_NONE);
  zpPageRelease(page);
  zpDocFreeCollection(portfolio);
  zpDocClose(portfolio);
  dvkErrorClear();
}

// ---- In the real program

// The screen point of a page point (y up) on the page of that index (0-based), which is shown.
std::string onPage(const std::string& state, int page, double x, double y) {
  const std::string p = std::to_string(page);
  return stateQuery(state, "(lambda r: '%d %d' % (s['frame']['x'] + r[0] + (r[2] - r[0]) * " + std::to_string(x / 612) +
                               ", s['frame']['y'] + r[1] + (r[3] - r[1]) * " + std::to_string((792 - y) / 792) +
                               "))(s['view']['pageRects'][[int(v) for v in s['view']['visiblePages']].index(" + p + ")])");
}

struct Session {
  WindowUser user;
  std::string file, state, args;
  std::optional<Child> window;
  bool start() {
    file = user.dir.file("form.pdf");
    if (!makeForm(user.dir, file)) return false;
    // A desktop opener that writes down each argument it was given, one a line.
    const std::string bin = user.dir.file("bin");
    args = user.dir.file("opened.txt");
    run("mkdir -p " + q(bin));
    writeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> " + q(args) + "\n");
    run("chmod +x " + q(bin + "/xdg-open"));
    const std::string path = "PATH=" + bin + ":" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
    window.emplace(startWindow(user, {file}, {"TAVELO_TEST_VIEW_COMMANDS=3155", path}));
    state = user.statePath();
    return waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 0", 90);
  }
  // Clicks the button at its page point on the page shown.
  bool press(int page, double x, double y) {
    const std::string at = onPage(state, page, x, y);
    return !at.empty() && xdo(state, "mousemove " + at + " sleep 0.3 click 1 sleep 0.6").status == 0;
  }
  bool onPageNow(int page) {
    return waitForState(state, std::string(kViewSettled) + " and s['view']['currentPage'] == " + std::to_string(page), 60);
  }
  std::string opened() { return exists(args) ? readFile(args) : std::string(); }
};

TEST(XdoButtonLinks, PressesFollowGoToAndNamedDestinationsAndOpenOnlyWebAndMailAddresses) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  Session s;
  ASSERT_TRUE(s.start()) << readFile(s.state);
  // A web address goes to the opener as one argument, at once.
  ASSERT_TRUE(s.press(0, 150, 692)) << readFile(s.state);
  for (int i = 0; i < 60 && s.opened().empty(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(s.opened(), "1\nhttps://example.org/a?b=1&c=2\n") << readFile(s.state);
  // So does a mail address.
  ASSERT_TRUE(s.press(0, 150, 652)) << readFile(s.state);
  for (int i = 0; i < 60 && s.opened().find("mailto") == std::string::npos; i++) std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(s.opened(), "1\nhttps://example.org/a?b=1&c=2\n1\nmailto:ada@example.org\n");
  // A script address is refused, though it holds a web address: the status bar says so.
  ASSERT_TRUE(s.press(0, 150, 612)) << readFile(s.state);
  EXPECT_TRUE(waitForState(s.state, "any('not a web or mail address' in t for t in s['status'])", 30)) << readFile(s.state);
  EXPECT_EQ(s.opened(), "1\nhttps://example.org/a?b=1&c=2\n1\nmailto:ada@example.org\n");
  EXPECT_EQ(stateQuery(s.state, "s['view']['currentPage']"), "0");

  // GoTo page 3; there a named destination to page 4; there an icon button (no window) to page 2;
  // there a button without an appearance to page 1.
  ASSERT_TRUE(s.press(0, 150, 572)) << readFile(s.state);
  ASSERT_TRUE(s.onPageNow(2)) << readFile(s.state);
  EXPECT_EQ(stateQuery(s.state, "s['view']['pageBox']"), "3 / 4");
  ASSERT_TRUE(s.press(2, 150, 692)) << readFile(s.state);
  ASSERT_TRUE(s.onPageNow(3)) << readFile(s.state);
  ASSERT_TRUE(s.press(3, 150, 692)) << readFile(s.state);
  ASSERT_TRUE(s.onPageNow(1)) << readFile(s.state);
  ASSERT_TRUE(s.press(1, 150, 692)) << readFile(s.state);
  ASSERT_TRUE(s.onPageNow(0)) << readFile(s.state);
  // Nothing asked, nothing more opened.
  EXPECT_EQ(stateQuery(s.state, "s['messages']"), "[]");
  EXPECT_EQ(s.opened(), "1\nhttps://example.org/a?b=1&c=2\n1\nmailto:ada@example.org\n");
}

}  // namespace
