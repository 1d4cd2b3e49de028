// HTML-subset text: how the mark-up becomes runs of styled text (through a measuring callback that
// gives every character 10 pixels), the plain text, colour texts and link opening; and the drawing
// itself on a display, in a screenshot.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "gui/controls/screenshot_testutil.h"
#include "gui/controls/xhtmldraw.h"
#include "gui/gui_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {
constexpr COLORREF kText = RGB(1, 2, 3), kBack = RGB(250, 250, 250);

// Each run as "text{flags}": b i u s, v for subscript, ^ for superscript, c= and g= for a text
// colour and background other than the defaults, f= a face, h= a height change.
std::string Describe(const XHtmlRun& r) {
  std::string flags;
  auto hex = [](COLORREF c) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return std::string(text);
  };
  if (r.bold) flags += "b";
  if (r.italic) flags += "i";
  if (r.underline) flags += "u";
  if (r.strikeOut) flags += "s";
  if (r.subscript) flags += "v";
  if (r.superscript) flags += "^";
  if (r.colour != kText) flags += " c=" + hex(r.colour);
  if (r.background != kBack) flags += " g=" + hex(r.background);
  if (!r.face.empty()) flags += " f=" + r.face.utf8_string();
  if (r.heightChange) flags += " h=" + std::to_string(r.heightChange);
  return r.text.utf8_string() + "{" + flags + "}";
}

std::string Layout(const wxString& text, XHTMLDRAWPARAMS& params, bool underlineLinks = false, int* end = nullptr) {
  std::string out;
  const int x = XHtmlLayout(text, params, underlineLinks, kText, kBack, [&](const XHtmlRun& run, int) {
    out += (out.empty() ? "" : " | ") + Describe(run);
    return int(run.text.length()) * 10;
  });
  if (end) *end = x;
  return out;
}
}  // namespace

TEST(XHtmlDraw, MarkupBecomesStyledRuns) {
  struct Case {
    const char* text;
    const char* runs;
  } cases[] = {
      {"<b>bold</b> <I>it</i>", "bold{b} |  {} | it{i}"},  // tags without regard to case
      {"<u><s>x</S></U>y", "x{us} | y{}"},
      {"</B>x<b><b>y</b>z", "x{} | y{b} | z{b}"},  // never below 0; counters nest
      {"&LT;b&gt; &amp;lt; &euro;&nbsp;&copy;", "<b> &lt; \u20AC \u00A9{}"},  // entities are never tags
      {"a<br>b <b>c</b>", "a{} | <br>b <b>c</b>{}"},  // an unknown tag: the rest as written
      {"<big>B</big><small>s</SMALL>n", "B{ h=2} | s{ h=-2} | n{}"},
      {"H<sub>2</sub>O x<sup>2</sup>", "H{} | 2{v} | O x{} | 2{^}"},
      {"<font color=\"red\">r</font><font color=\"#00FF00\">g</font><font color=\"0,0,255\">b</font>",
       "r{ c=FF0000} | g{ c=00FF00} | b{ c=0000FF}"},
      {"<font color=\"#F00\">k</font>", "k{ c=000000}"},  // a three-digit value is black
      {"<font color=\"red\"><font color=\"blue\">in</font>out", "in{ c=0000FF} | out{}"},  // no nesting stack
      {"<font bgcolor=\"yellow\" face=\"Liberation Serif\" size=\"+3\">f</font>",
       "f{ g=FFFF00 f=Liberation Serif h=3}"},
      {"<font weight=bold color=\"red\">w", "w{ c=FF0000}"},  // an unknown word is skipped
      {"<font size=\"999999999999\"><font size=\"999999999\">x", "x{ h=200}"},  // sizes are bounded
      {"<font color=red size=\"2\">q", "q{}"},               // no opening quote ends the reading
      {"<font color=\"red>q", "q{}"},                         // no closing quote: ignored
      {"<font color=\"red\"", " color=\"red\"{}"},           // no '>': only "<FONT" goes
      {"<a>x", ">x{}"},                                       // a link tag without HREF=
      {"<a href=\"http://x\"", " href=\"http://x\"{}"},       // HREF= without '>': "<A" only
  };
  for (const Case& c : cases) {
    XHTMLDRAWPARAMS params;
    EXPECT_EQ(Layout(wxString::FromUTF8(c.text), params), c.runs) << c.text;
    EXPECT_TRUE(params.pszAnchor.empty()) << c.text;
  }
  XHTMLDRAWPARAMS params;
  // The record's start style; FONT colours ignored when asked.
  params.nBold = 1;
  params.bIgnoreColourTag = 1;
  EXPECT_EQ(Layout("<font color=\"red\">a</b>b", params), "a{b} | b{}");
  // Text beyond 1000 characters is not drawn.
  int end = 0;
  Layout(wxString(wxUniChar('a'), 1200), params, false, &end);
  EXPECT_EQ(end, 10000);
}

TEST(XHtmlDraw, LinksRecordTheirAddressAndExtent) {
  XHTMLDRAWPARAMS params;
  params.rcDraw = wxRect(100, 5, 500, 20);
  EXPECT_EQ(Layout("see <a href=\"http://x.org/\">here</A> now", params, true),
            "see {} | here{u c=0000FF} |  now{}");
  EXPECT_EQ(params.pszAnchor, "http://x.org/");
  EXPECT_EQ(params.rcAnchor.x, 140);
  EXPECT_EQ(params.rcAnchor.GetRight() + 1, 180);
  EXPECT_EQ(params.bLinkDone, 1);
  EXPECT_EQ(params.bLinkUnderlined, 1);

  // Two links: the record describes the second; without underlining links are only coloured.
  XHTMLDRAWPARAMS two;
  two.rcDraw = params.rcDraw;
  two.crAnchorText = RGB(0, 128, 0);
  EXPECT_EQ(Layout("<a href=one>1</a>-<a HREF=\"two&amp;x\">22</a></a>", two),
            "1{ c=008000} | -{} | 22{ c=008000}");
  EXPECT_EQ(two.pszAnchor, "two&x");
  EXPECT_EQ(two.rcAnchor.x, 120);
  EXPECT_EQ(two.rcAnchor.GetRight() + 1, 140);
  EXPECT_EQ(two.bLinkUnderlined, 0);

  // The outputs are reset by each layout: a text without a link leaves none behind.
  EXPECT_EQ(Layout("plain", two), "plain{}");
  EXPECT_TRUE(two.pszAnchor.empty());
  EXPECT_EQ(two.bLinkDone, 0);
  EXPECT_EQ(two.rcAnchor, two.rcDraw);
}

TEST(XHtmlDraw, PlainTextAndItsBuffer) {
  const std::pair<const char*, const char*> cases[] = {
      {"<b>Map</b> &amp; <i>key</i>", "Map & key"},
      {"a < b", "a  b"},  // a '<' without '>' is dropped alone
      {"x &lt;b&gt; y", "x <b> y"},
      {"&bull;&cent;&deg;&frac12;&frac14;&iquest;&micro;&middot;&para;&plusmn;&pound;&quot;&reg;&sect;&sup1;&sup2;&times;&trade;",
       "\u2022\u00A2\u00B0\u00BD\u00BC\u00BF\u00B5\u00B7\u00B6\u00B1\u00A3\"\u00AE\u00A7\u00B9\u00B2\u00D7\u2122"},
      {"no mark-up at all", "no mark-up at all"},
      {"\x01" "A&amp;", " A&"},  // a stray marker character shows as a space
  };
  for (const auto& [text, plain] : cases) EXPECT_EQ(CXHtmlDraw::GetPlainText(wxString::FromUTF8(text)).utf8_string(), plain) << text;

  char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(CXHtmlDraw::GetPlainText("<b>abcdef</b>", buffer, 4), 6u);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  EXPECT_EQ(CXHtmlDraw::GetPlainText("<b>abcdef</b>", nullptr, 0), 6u);
  // A character outside the basic plane is never cut in half.
  EXPECT_EQ(CXHtmlDraw::GetPlainText(wxString::FromUTF8("ab\xF0\x9F\x98\x80"), buffer, 4), 4u);
  EXPECT_EQ(std::u16string(buffer), u"ab");
}

TEST(XHtmlDraw, ColourTexts) {
  struct Case {
    const char* text;
    COLORREF colour;
  } cases[] = {
      {"red", RGB(255, 0, 0)},         {"RED", RGB(255, 0, 0)},       {"#FF0000", RGB(255, 0, 0)},
      {"255,0,0", RGB(255, 0, 0)},     {"1,2", RGB(1, 2, 0)},         {"300, 20 ,3", RGB(300 & 0xFF, 20, 3)},
      {"#F00", 0},                     {"#12345G", RGB(0x12, 0x34, 5)}, {"no such colour", 0},
      {"YellowGreen", RGB(0x8B, 0xCD, 0x32)}, {"aliceblue", RGB(0xF0, 0xF8, 0xFF)},
  };
  for (const Case& c : cases) EXPECT_EQ(CXNamedColors(c.text).GetRGB(), c.colour) << c.text;
  // System colours keep their index and are read from the current theme.
  EXPECT_EQ(CXNamedColors("WindowText").GetValue(), 0x80000000u | COLOR_WINDOWTEXT);
  EXPECT_EQ(CXNamedColors("highlight").GetRGB(), GetThemeColour(COLOR_HIGHLIGHT));
}

TEST(XHtmlDraw, LinksOpenOnlyWhatTheyMay) {
  TempDir dir;
  const std::string bin = dir.file("bin"), log = dir.file("opened.txt");
  run("mkdir -p " + q(bin));
  writeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " + q(log) + "\n");
  run("chmod 755 " + q(bin + "/xdg-open"));
  const char* path = std::getenv("PATH");
  const std::string searched = bin + ":" + (path ? path : "");
  ScopedEnv onPath{"PATH", searched.c_str()};

  CXHtmlDrawLink link;
  EXPECT_FALSE(link.GotoURL("", 0));
  EXPECT_FALSE(link.GotoURL("APP:none", 0));  // no command is registered
  EXPECT_FALSE(link.GotoURL("file:///usr/bin/xterm", 0));
  EXPECT_FALSE(link.GotoURL("/bin/sh", 0));
  EXPECT_TRUE(link.GotoURL("https://example.org/layers", 0));
  EXPECT_EQ(readFile(log), "https://example.org/layers\n");
}

// ---- On a display -------------------------------------------------------------------------------

namespace {

constexpr const char* kInner = "TAVELO_TEST_XHTMLDRAW_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_controls_tests");

// Pixels of rows [top, bottom) and columns [left, right) of the RGB bytes (width wide) close to
// the colour.
int PixelsNear(const std::string& rgb, int width, const wxRect& area, COLORREF colour) {
  int count = 0;
  for (int y = area.y; y < area.GetBottom() + 1; ++y)
    for (int x = area.x; x < area.GetRight() + 1; ++x) {
      const size_t i = (size_t(y) * width + x) * 3;
      if (i + 2 >= rgb.size()) continue;
      if (std::abs((unsigned char)rgb[i] - int(colour & 0xFF)) < 60 && std::abs((unsigned char)rgb[i + 1] - int((colour >> 8) & 0xFF)) < 60 &&
          std::abs((unsigned char)rgb[i + 2] - int((colour >> 16) & 0xFF)) < 60)
        count++;
    }
  return count;
}

void DrawsStyledLines() {
  wxEventLoop loop;
  wxEventLoopActivator active(&loop);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "HTML text", wxPoint(0, 0), wxSize(420, 160));
  auto* panel = new wxPanel(frame);
  panel->SetBackgroundColour(*wxWHITE);
  XHTMLDRAWPARAMS lines[3];
  const char* texts[3] = {"<b>Layers</b> <font color=\"red\">red text here</font>",
                          "<font bgcolor=\"yellow\">highlighted</font> then <a href=\"https://x.org\">a link</a>",
                          "<i>plain italic</i> H<sub>2</sub>O"};
  for (int i = 0; i < 3; ++i) {
    lines[i].crBackground = RGB(255, 255, 255);
    lines[i].crText = RGB(0, 0, 0);
    lines[i].rcDraw = wxRect(10, 10 + 30 * i, 380, 24);
  }
  CXHtmlDraw draw;
  panel->Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
    wxPaintDC dc(panel);
    for (int i = 0; i < 3; ++i) draw.Draw(dc, wxString::FromUTF8(texts[i]), lines[i], true);
  });
  frame->Show();
  ASSERT_TRUE(PumpUntil([&] { return panel->IsShownOnScreen(); }, 5));

  const std::string artefacts = taveloBinDir() + "/../tests/artefacts";
  run("mkdir -p " + q(artefacts));
  const std::string shot = ScreenShot(panel, artefacts + "/xhtmldraw-lines.ppm");
  ASSERT_FALSE(shot.empty()) << "no screenshot";
  const int width = panel->GetClientSize().x;
  // The red run is red, the highlight yellow behind its run only, the link blue and underlined.
  EXPECT_GT(PixelsNear(shot, width, wxRect(10, 10, 380, 24), RGB(255, 0, 0)), 20);
  EXPECT_EQ(PixelsNear(shot, width, wxRect(10, 70, 380, 24), RGB(255, 0, 0)), 0);
  const int highlighted = PixelsNear(shot, width, wxRect(10, 40, 380, 24), RGB(255, 255, 0));
  EXPECT_GT(highlighted, 200);
  EXPECT_LT(highlighted, 24 * 150);
  EXPECT_GT(PixelsNear(shot, width, wxRect(10, 40, 380, 24), RGB(0, 0, 255)), 20);
  EXPECT_EQ(lines[1].pszAnchor, "https://x.org");
  EXPECT_EQ(lines[1].bLinkUnderlined, 1);
  EXPECT_GT(lines[1].rcAnchor.x, 10);
  EXPECT_GT(lines[1].rcAnchor.GetRight(), lines[1].rcAnchor.x);
  EXPECT_GE(lines[1].nRightX, lines[1].rcAnchor.GetRight());
  for (const XHTMLDRAWPARAMS& p : lines) EXPECT_LT(p.nRightX, 390);

  // An empty text draws nothing and leaves the record as it was.
  {
    wxBitmap bitmap(100, 30, 24);
    wxMemoryDC mem(bitmap);
    XHTMLDRAWPARAMS p;
    p.rcDraw = wxRect(0, 0, 100, 30);
    p.nRightX = -7;
    EXPECT_EQ(draw.Draw(mem, "", p, false), 0);
    EXPECT_EQ(p.nRightX, -7);
    EXPECT_EQ(draw.Draw(mem, "x", p, false), 0);
    EXPECT_GT(p.nRightX, 0);
  }

  // An application command reaches its window; a window that has gone is passed over.
  CXHtmlDrawLink link;
  int got = 0;
  long extra = 0;
  panel->Bind(wxEVT_MENU, [&](wxCommandEvent& e) { got = e.GetInt(); extra = e.GetExtraLong(); }, 4711);
  auto* gone = new wxPanel(frame);
  link.m_commands.push_back({gone, 4711, 1, "Show"});
  link.m_commands.push_back({panel, 4711, 2, "show"});
  gone->Destroy();
  EXPECT_TRUE(link.GotoURL("\"APP:\"SHOW\"", 99));
  EXPECT_EQ(got, 2);
  EXPECT_EQ(extra, 99);
  EXPECT_TRUE(link.SetLinkCursor(panel));

  frame->Destroy();
  PumpUntil([] { return false; }, 0.1);
}

}  // namespace

TEST(XHtmlDrawDisplay, DrawsStyledLines) {
  if (!have("import")) GTEST_SKIP() << "ImageMagick's import is needed";
  if (!IsInnerDisplayRun(kInner)) {
    ExpectPassesUnderXvfb(kInner, "XHtmlDrawDisplay.DrawsStyledLines");
    return;
  }
  DrawsStyledLines();
}
