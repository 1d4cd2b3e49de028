// tvtool trace against mutool trace: for every page, the numbers of path fills, strokes, clips,
// images, image masks and shadings agree, on small hand-written pages and on pages that
// independent producers (Ghostscript, reportlab, cairo through rsvg-convert and its Python binding,
// pdflatex) make at test time; and the trace's own lines say what was drawn, in order.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_testutil.h"
#include "tool_testutil.h"

namespace {

// The events whose counts are compared, in this order.
const std::array<const char*, 6> kEvents = {"fill_path",  "stroke_path",     "clip_path",
                                            "fill_image", "fill_image_mask", "fill_shade"};

using PageCounts = std::array<int, 6>;

// The index found here is the slot in a PageCounts, so the order of kEvents fixes the meaning of
// each slot. Both readers use it, for tvtool's line words and for mutool's element names, which
// works because the two spell these events alike. Any other word, such as begin_group or
// fill_text, gives -1 and is left out of the counts.
int eventIndex(const std::string& word) {
  for (size_t i = 0; i < kEvents.size(); i++)
    if (word == kEvents[i]) return static_cast<int>(i);
  return -1;
}

// Text for failure messages: zero counts are left out, so {2, 0, 1, 0, 0, 0} reads "fill_path=2
// clip_path=1" and a page without events reads "(nothing)". The separating space is added once s
// holds something.
std::string describe(const PageCounts& c) {
  std::string s;
  for (size_t i = 0; i < kEvents.size(); i++)
    if (c[i]) s += std::string(s.empty() ? "" : " ") + kEvents[i] + "=" + std::to_string(c[i]);
  return s.empty() ? "(nothing)" : s;
}

// Per page, the events tvtool trace prints (first word of each line after the page header).
std::vector<PageCounts> ourCounts(const std::string& file, std::string* text = nullptr) {
  // Messages on stderr are dropped, so a warning cannot be taken for a line of the trace.
  ToolRun r = runStdout(taveloBinDir() + "/tvtool trace " + q(file) + " 2>/dev/null");
  // An EXPECT, because gtest's ASSERT macros return without a value and this function returns one.
  // After a failed run the parsing goes on with whatever was printed.
  EXPECT_EQ(r.status, 0) << file;
  if (text) *text = r.out;
  std::vector<PageCounts> pages;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word;
    // Extraction skips leading spaces, so the indented glyph lines under a text event give the
    // word "g", which is not counted. A blank line leaves the word empty and is not counted
    // either.
    words >> word;
    if (word == "page") {
      // The empty braces make six zero counts. A page that draws nothing still gets its entry,
      // which keeps later pages at the same index in both traces.
      pages.push_back({});
    } else if (int i = eventIndex(word); i >= 0 && !pages.empty()) {
      // The test for a page above is needed because back() on an empty vector is undefined; an
      // event before the first page header is passed over.
      pages.back()[i]++;
    }
  }
  return pages;
}

// Per page, mutool's events read from its XML by element name. What a soft mask draws into its
// mask and what a tiling pattern's cell holds are not painted on the page itself: our page list
// keeps a mask or a pattern as a property of what it paints, so events inside <clip_mask>, <mask>
// and <tile> are not counted.
std::vector<PageCounts> mutoolCounts(const std::string& file) {
  ToolRun r = runStdout("mutool trace " + q(file) + " 2>/dev/null");
  EXPECT_EQ(r.status, 0) << file;
  std::vector<PageCounts> pages;
  // Depth of open mask and tile elements. A counter rather than a flag, since one may sit inside
  // another and the end of the inner one must not switch counting back on.
  int inside = 0;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    size_t at = line.find_first_not_of(' ');
    // Blank lines and lines that do not begin with a tag hold no element name. When '<' is the
    // last character, line[at + 1] below reads the string's terminating null, which is allowed.
    if (at == std::string::npos || line[at] != '<') continue;
    bool closing = line[at + 1] == '/';
    size_t start = at + (closing ? 2 : 1);
    size_t end = line.find_first_of(" />", start);
    std::string name = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    bool selfClosing = line.find("/>") != std::string::npos;
    if (name == "clip_mask" || name == "mask" || name == "tile") {
      // A self-closing element has no end tag to follow it, so it must leave the depth alone;
      // counting it as opened would hide the remaining events of the page.
      if (closing) inside--;
      else if (!selfClosing) inside++;
      continue;
    }
    // An event written with a start and an end tag must count once: the start tag counts, the end
    // tag stops here. The mask and tile elements are handled before this, since their end tags
    // matter.
    if (closing) continue;
    if (name == "page") {
      pages.push_back({});
      // Each page starts at depth zero, so an element left open on one page cannot hide the events
      // of the next.
      inside = 0;
    } else if (int i = eventIndex(name); i >= 0 && !pages.empty() && inside == 0) {
      pages.back()[i]++;
    }
  }
  return pages;
}

// Compares both traces page by page; returns the number of pages compared.
size_t expectSameCounts(const std::string& file, const std::string& label) {
  // Kept for the failure message: the counts say that two pages differ, the trace shows where.
  std::string text;
  std::vector<PageCounts> ours = ourCounts(file, &text);
  std::vector<PageCounts> theirs = mutoolCounts(file);
  EXPECT_EQ(ours.size(), theirs.size()) << label;
  // When the numbers of pages differ, that has been reported above, and the pages both traces have
  // are still compared; the double bound keeps both indexes in range.
  for (size_t p = 0; p < ours.size() && p < theirs.size(); p++)
    EXPECT_EQ(ours[p], theirs[p]) << label << " page " << p + 1 << ": ours " << describe(ours[p]) << ", mutool "
                                  << describe(theirs[p]) << "\n"
                                  << text;
  // Callers compare this with the number of pages they made. Without that check two empty traces
  // would agree and the test would pass without comparing anything.
  return theirs.size();
}

// A one-page PDF of 200 x 200 with the content and resources; extra objects are numbered from 5.
std::string onePage(const std::string& content, const std::string& resources = "<< >>",
                    const std::vector<std::string>& extra = {}) {
  // The position in this list is the object number the references rely on: catalog 1, page tree 2,
  // page 3, content 4. An object put in before the end would shift the numbers, and "5 0 R" in the
  // callers' resources would point elsewhere.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + resources + " /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return makePdf(objects);
}

// The caller gives the dictionary's entries without the angle brackets and without a Length, which
// is worked out here. size() counts bytes, zero bytes included, so binary data is measured right;
// the line break before endstream is not part of the length.
std::string streamObject(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Runs from red at x = 0 to blue at x = 200, the full width of the pages onePage makes. It is a
// complete dictionary, so it serves both as an object of its own and written straight into a
// pattern's Shading entry.
const char kAxial[] =
    "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Function << /FunctionType 2 /Domain [0 1] "
    "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>";

// gtest builds a new fixture for each test, so every test has its own directory and file names may
// repeat between tests. A skip in SetUp also keeps the test's body from running, including tests
// that read tvtool's lines alone.
struct TraceTest : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    if (!have("mutool")) GTEST_SKIP() << "mutool is not installed";
  }
};

// The Python that has the Debian modules (a python3 earlier on the PATH may lack them).
const char kPython[] = "/usr/bin/python3";

// Asks the same interpreter that later runs the scripts; another python3 could have other modules.
// The name goes into a quoted shell command as it is, so it must be a plain module name.
bool havePythonModule(const char* module) {
  return runStdout(std::string(kPython) + " -c 'import " + module + "' >/dev/null 2>&1").status == 0;
}

}  // namespace

TEST_F(TraceTest, LinesFollowDrawingOrder) {
  // A clip that also paints prints its paint first, then the clip; B prints a fill and a stroke;
  // the content of a form sits between begin_group and end_group.
  std::string file = dir.file("order.pdf");
  // B paints the rectangle 20 20 30 40, which spans 20 to 50 by 20 to 60. No width is set, so the
  // default of 1 adds 0.5 on each side: the 19.5 19.5 50.5 60.5 expected below, on the fill's line
  // as well as the stroke's extent.
  writeFile(file, onePage("q 10 10 100 100 re W* f Q 0 0 1 rg 20 20 30 40 re B /F0 Do",
                          "<< /XObject << /F0 5 0 R >> >>",
                          {streamObject("/Type /XObject /Subtype /Form /BBox [0 0 50 50]", "1 1 5 5 re f")}));
  std::string text;
  // Called for its text; the counts are not needed here, since they would say nothing about order.
  ourCounts(file, &text);
  std::vector<std::string> words;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    words.push_back(word);
  }
  // The first fill and clip come from W* f, the next fill and stroke from B. The form's content
  // has no clip operator: the clip_path after begin_group is the form's BBox.
  std::vector<std::string> expected = {"page",       "fill_path", "clip_path", "fill_path", "stroke_path",
                                       "begin_group", "clip_path", "fill_path", "end_group"};
  EXPECT_EQ(words, expected) << text;
  // W* f fills by the nonzero rule and clips by the even-odd one.
  EXPECT_NE(text.find("fill_path winding=nonzero colorspace=DeviceGray color=[0] bbox=[10 10 110 110]\n"
                      "clip_path winding=eofill bbox=[10 10 110 110]\n"),
            std::string::npos)
      << text;
  // Bounds of a stroked path take in half the line width.
  EXPECT_NE(text.find("fill_path winding=nonzero colorspace=DeviceRGB color=[0 0 1] bbox=[19.5 19.5 50.5 60.5]"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("begin_group form=/F0"), std::string::npos) << text;
}

// German writes a decimal comma, so a number formatted by the locale's rules would print as 0,5
// and miss the text searched for.
TEST_F(TraceTest, NumbersIgnoreTheLocale) {
  std::string file = dir.file("locale.pdf");
  // The values are exact in binary, so no rounding blurs the check: 10.25 + 20 gives 30.25 and
  // 10.5 + 20 gives 30.5.
  writeFile(file, onePage("0.5 g 10.25 10.5 20 20 re f"));
  // The command line is written out because the variable has to stand in front of the program's
  // name; it then holds for this one run.
  ToolRun r = runStdout("LC_ALL=de_DE.UTF-8 " + taveloBinDir() + "/tvtool trace " + q(file));
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("color=[0.5] bbox=[10.25 10.5 30.25 30.5]"), std::string::npos) << r.out;
}

TEST_F(TraceTest, PageArgumentAndErrors) {
  std::string file = dir.file("two.pdf");
  // Two showpage operators make two pages, so below 2 is the last valid page number, and 0 and 3
  // lie just outside the range.
  ASSERT_EQ(ghostscriptPdf(file, "0 0 10 10 rectfill showpage 1 1 5 5 rectfill 2 2 5 5 rectfill showpage").status, 0);
  ToolRun second = tvtool("trace " + q(file) + " 2");
  ASSERT_EQ(second.status, 0) << second.out;
  EXPECT_EQ(second.out.find("page 1 "), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("page 2 "), std::string::npos) << second.out;
  // Status 2 goes with arguments that cannot be used, status 1 with a file that cannot be opened
  // or read to its end.
  struct Case {
    std::string args;
    int status;
    const char* says;
  } cases[] = {
      {"trace " + q(file) + " 0", 2, "PAGE '0' is not a page number"},
      {"trace " + q(file) + " 3", 2, "PAGE '3' is past the last page (2)"},
      {"trace " + q(file) + " 1 2", 2, "unexpected argument '2'"},
      {"trace " + q(dir.file("missing.pdf")), 1, "error "},
      // A page whose content ends in damage: what was read is printed, then the page's error.
      {"trace " + q(dir.file("damaged.pdf")), 1, "fill_path winding=nonzero"},
      {"trace " + q(dir.file("damaged.pdf")), 1, "page 1: error 3: "},
  };
  // The table above holds just the path, so writing the file here, before the loop, is early
  // enough. The rectangle is painted before the run of unknown operators, which is why one file
  // serves both cases: its fill is printed and then the page's error.
  writeFile(dir.file("damaged.pdf"), onePage("10 10 20 20 re f foo foo foo foo foo foo foo foo foo foo foo foo"));
  for (const Case& c : cases) {
    ToolRun r = tvtool(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
}

TEST_F(TraceTest, HandWrittenPagesMatchMutool) {
  // An array rather than a pointer, because the data holds a zero byte: sizeof less one, used
  // below, gives the full length. The first image needs 4 x 1 bytes, and its first two spell EI
  // before a zero byte, which PDF counts as white space, so a reader that looks for EI alone stops
  // two bytes early. The second needs 2 x 3 bytes, written as hex, and the mask 8 bits, one byte.
  static const char kInlineImages[] =
      "q 20 0 0 20 10 10 cm BI /W 4 /H 1 /BPC 8 /CS /G ID \x45\x49\x00\xff EI Q 50 50 5 5 re f "
      "q 20 0 0 20 60 60 cm BI /W 2 /H 1 /BPC 8 /CS /RGB /F /AHx ID\r\nff0000 00ff00> EI Q "
      "q 20 0 0 20 90 90 cm BI /W 8 /H 1 /IM true ID \xaa EI Q 0 0 m 9 9 l S";
  // 2 x 2 samples of 8 bits are 4 bytes. The length is given because the data starts with a zero
  // byte, and a string made from the bare literal would end there and be empty.
  const std::string image = streamObject(
      "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
      std::string("\x00\x80\xff\x40", 4));
  // Eight one-bit samples in one row fill exactly one byte.
  const std::string mask =
      streamObject("/Type /XObject /Subtype /Image /Width 8 /Height 1 /ImageMask true", std::string("\xaa", 1));
  // No expected counts are written down; mutool supplies them, so a new case needs just a name and
  // a page. For the layers page the PDF rules leave two fills: the one on L1 and the one under M,
  // whose AnyOn policy is met by L1. The fill and stroke on L2 and the form on it are off.
  struct Case {
    const char* name;
    std::string pdf;
  } cases[] = {
      {"every paint operator",
       onePage("10 10 20 20 re f 40 40 20 20 re F 70 70 20 20 re f* 10 100 m 50 150 l S 10 10 m 20 20 l s "
               "1 0 0 rg 100 100 30 30 re B 150 150 20 20 re B* 50 50 m 60 60 l 70 50 l b "
               "50 50 m 60 60 l 70 50 l b* 5 5 m 6 6 l n")},
      {"curves, even-odd and nonzero", onePage("10 10 m 50 90 90 90 130 10 c 100 10 150 50 v 20 20 60 60 y h f* "
                                               "0 0 m 100 0 l 100 100 l h 20 20 m 80 20 l 80 80 l h f")},
      {"clips with and without paint",
       onePage("q 10 10 100 100 re W n 20 20 30 30 re f Q q 10 10 100 100 re W* f Q q 10 10 50 50 re W S "
               "20 20 10 10 re f Q q 0 0 50 50 re W B Q q 5 5 20 20 re W n 1 1 m 2 2 l S Q")},
      // Clips that enclose nothing still clip.
      {"empty and single-line clips",
       onePage("q 0 0 0 0 re W n 1 1 5 5 re f Q q 10 10 m 50 50 l h W n 0 0 100 100 re f Q q W n 2 2 3 3 re f Q")},
      {"nested clips", onePage("q 0 0 150 150 re W n q 10 10 100 100 re W* n 20 20 30 30 re f Q 5 5 5 5 re f Q")},
      {"empty paths and zero-size rectangles",
       onePage("10 10 m f 10 10 m S 0 0 0 0 re f 20 20 0 0 re S 30 30 10 0 re f")},
      {"nested forms with BBox",
       onePage("/F0 Do q 1 0 0 1 50 50 cm /F0 Do Q", "<< /XObject << /F0 5 0 R >> >>",
               {streamObject("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /F1 6 0 R >> >>",
                             "0 0 10 10 re f /F1 Do"),
                streamObject("/Type /XObject /Subtype /Form /BBox [0 0 50 50]", "1 1 5 5 re f 0 0 m 9 9 l S")})},
      {"transparency group",
       onePage("/F0 Do", "<< /XObject << /F0 5 0 R >> >>",
               {streamObject("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency >>",
                             "0 0 10 10 re f")})},
      {"images and image masks",
       onePage("q 50 0 0 50 10 10 cm /I0 Do Q q 50 0 0 50 80 80 cm /M0 Do Q q 1 0 0 rg 20 0 0 20 0 150 cm /M0 Do Q",
               "<< /XObject << /I0 5 0 R /M0 6 0 R >> >>", {image, mask})},
      // Inline images: binary data holding "EI" inside, a text filter, a mask, and what follows each.
      {"inline images", onePage(std::string(kInlineImages, sizeof kInlineImages - 1))},
      {"sh with and without a clip",
       onePage("/Sh0 sh q 10 10 50 50 re W n /Sh0 sh Q", "<< /Shading << /Sh0 5 0 R >> >>", {kAxial})},
      {"shading pattern fill",
       onePage("/Pattern cs /P0 scn 10 10 100 100 re f", "<< /Pattern << /P0 5 0 R >> >>",
               {"<< /PatternType 2 /Shading " + std::string(kAxial) + " >>"})},
      {"shading pattern stroke and fill-and-stroke",
       onePage("/Pattern CS /P0 SCN 10 w 10 10 m 100 100 l S /Pattern cs /P0 scn 10 10 50 50 re B",
               "<< /Pattern << /P0 5 0 R >> >>", {"<< /PatternType 2 /Shading " + std::string(kAxial) + " >>"})},
      {"tiling pattern fill",
       onePage("/Pattern cs /P0 scn 10 10 100 100 re f", "<< /Pattern << /P0 5 0 R >> >>",
               {streamObject("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                             "/Resources << >>",
                             "0 0 5 5 re f")})},
      // Visuals on a layer that is off are not drawn, a form on one included. (mutool does not
      // apply a membership dictionary's AllOn policy as other readers do, so none is used here.)
      {"layers on and off",
       makePdf({"<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R] /D << /BaseState /ON "
                "/OFF [6 0 R] >> >> >>",
                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << /Properties "
                "<< /L1 5 0 R /L2 6 0 R /M << /Type /OCMD /OCGs [5 0 R 6 0 R] /P /AnyOn >> >> "
                "/XObject << /F0 7 0 R >> >> >>",
                streamObject("", "/OC /L1 BDC 10 10 20 20 re f EMC /OC /L2 BDC 40 40 20 20 re f 0 0 m 9 9 l S EMC "
                                 "/OC /M BDC 90 90 5 5 re f EMC /F0 Do"),
                "<< /Type /OCG /Name (L1) >>", "<< /Type /OCG /Name (L2) >>",
                streamObject("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /OC 6 0 R", "0 0 10 10 re f")})},
      {"soft mask",
       onePage("/G0 gs 10 10 50 50 re f", "<< /ExtGState << /G0 << /SMask << /S /Luminosity /G 5 0 R >> >> >> >>",
               {streamObject("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency "
                             "/CS /DeviceRGB >>",
                             "1 g 0 0 100 100 re f")})},
  };
  // Each case overwrites the same file, which is fine because both tools have finished with it
  // before the next turn. The name goes into the messages to tell the cases apart.
  for (const Case& c : cases) {
    std::string file = dir.file("hand.pdf");
    writeFile(file, c.pdf);
    EXPECT_EQ(expectSameCounts(file, c.name), 1u) << c.name;
  }
}

TEST_F(TraceTest, GhostscriptPagesMatchMutool) {
  if (!have("gs")) GTEST_SKIP() << "Ghostscript is not installed";
  std::string file = dir.file("gs.pdf");
  // The pieces join into one program, so each ends in a space to keep its last word apart from the
  // next. The sizes must fit the data: 64 x 64 samples of 8 bits take the 4096 bytes of s, and 256
  // x 256 samples of one bit take the 8192 bytes of m. The mod 256 keeps every value within a
  // byte, as put requires.
  const char* postscript =
      // Paths: fill, stroke, even-odd, clips.
      "newpath 10 10 moveto 100 10 lineto 100 100 lineto closepath fill "
      "0 0 1 setrgbcolor 120 120 50 50 rectfill "
      "2 setlinewidth 10 200 moveto 200 250 lineto stroke "
      "newpath 300 300 50 0 360 arc 300 300 20 0 360 arc eofill "
      "gsave newpath 0 0 moveto 200 0 lineto 200 200 lineto closepath clip newpath 50 50 300 300 rectfill grestore "
      "gsave newpath 0 0 moveto 200 0 lineto 200 200 lineto closepath eoclip 0 1 0 setrgbcolor "
      "60 60 30 30 rectfill grestore "
      // An image and an image mask, large enough to be written as image objects.
      "/s 4096 string def 0 1 4095 { s exch dup 7 mul 256 mod put } for "
      "/m 8192 string def 0 1 8191 { m exch dup 3 mul 256 mod put } for "
      "gsave 50 400 translate 100 100 scale 64 64 8 [64 0 0 -64 0 64] {s} image grestore "
      "gsave 250 400 translate 100 100 scale 256 256 true [256 0 0 -256 0 256] {m} imagemask grestore "
      // Small ones, which Ghostscript writes inline.
      "gsave 10 600 translate 20 20 scale 2 2 8 [2 0 0 -2 0 2] <00ff80ff> image grestore "
      "gsave 40 600 translate 20 20 scale 8 2 true [8 0 0 -2 0 2] <aa55> imagemask grestore "
      "showpage "
      // Shadings: shfill, clipped; a shading pattern and a tiling pattern.
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1] "
      "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> shfill "
      "gsave newpath 100 100 moveto 200 100 lineto 150 200 lineto closepath clip << /ShadingType 3 "
      "/ColorSpace /DeviceRGB /Coords [150 150 0 150 150 60] /Function << /FunctionType 2 /Domain [0 1] "
      "/C0 [1 1 0] /C1 [0 0 1] /N 1 >> >> shfill grestore "
      "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
      "/PaintProc { pop 0 0 5 5 rectfill } >> matrix makepattern setpattern 300 500 100 100 rectfill "
      "showpage";
  ASSERT_EQ(ghostscriptPdf(file, postscript).status, 0);
  // One page for each showpage: paths and images on the first, shadings and patterns on the
  // second.
  EXPECT_EQ(expectSameCounts(file, "ghostscript"), 2u);
}

TEST_F(TraceTest, ReportlabPagesMatchMutool) {
  if (!havePythonModule("reportlab") || !havePythonModule("PIL")) GTEST_SKIP() << "python3-reportlab is not installed";
  std::string script = dir.file("rl.py");
  // A raw string ends at the first closing parenthesis followed by a double quote, so the Python
  // in it must not contain that pair.
  writeFile(script, R"(import sys
from reportlab.pdfgen import canvas
from reportlab.lib.colors import red, blue, green
from reportlab.lib.utils import ImageReader
from PIL import Image
c = canvas.Canvas(sys.argv[1], pagesize=(300, 300))
# Paths: rectangles, circles, lines, even-odd and nonzero, fill and stroke, a clip.
c.setFillColor(red); c.rect(10, 10, 50, 50, fill=1, stroke=1)
c.circle(100, 100, 30, fill=1, stroke=0)
c.setStrokeColorCMYK(0, 1, 0, 0); c.setLineWidth(3); c.line(0, 0, 300, 300)
p = c.beginPath(); p.moveTo(150, 10); p.lineTo(290, 10); p.lineTo(220, 140); p.close()
p.moveTo(180, 30); p.lineTo(260, 30); p.lineTo(220, 100); p.close()
c.drawPath(p, fill=1, stroke=0, fillMode=0)
c.drawPath(p, fill=1, stroke=1, fillMode=1)
c.saveState(); q = c.beginPath(); q.rect(20, 150, 100, 100); c.clipPath(q, stroke=0, fill=0)
c.setFillColor(green); c.rect(0, 140, 200, 200, fill=1, stroke=0); c.restoreState()
c.showPage()
# Gradients (sh), one clipped.
c.linearGradient(0, 0, 300, 0, (red, blue))
c.saveState(); q = c.beginPath(); q.circle(150, 150, 60); c.clipPath(q, stroke=0, fill=0)
c.radialGradient(150, 150, 60, (green, blue)); c.restoreState()
c.showPage()
# Nested forms, drawn twice, and an image.
c.beginForm("inner"); c.rect(5, 5, 20, 20, fill=1); c.endForm()
c.beginForm("outer"); c.circle(50, 50, 20, fill=0, stroke=1); c.doForm("inner"); c.endForm()
c.doForm("outer"); c.translate(100, 100); c.doForm("outer")
img = Image.new("RGB", (4, 4), (255, 0, 0)); img.putpixel((1, 1), (0, 0, 255))
c.drawImage(ImageReader(img), 150, 150, 100, 100)
c.showPage()
c.save()
)");
  std::string file = dir.file("rl.pdf");
  // An ASSERT, so that a script that fails ends the test here instead of leading to a second
  // failure about a file that was not made.
  ASSERT_EQ(run(std::string(kPython) + " " + q(script) + " " + q(file)).status, 0);
  // Three showPage calls make the three pages; the save that follows adds no page, since nothing
  // was drawn after the last one.
  EXPECT_EQ(expectSameCounts(file, "reportlab"), 3u);
}

TEST_F(TraceTest, CairoPagesMatchMutool) {
  bool rsvg = have("rsvg-convert"), pycairo = havePythonModule("cairo");
  // The two producers are independent: one is enough to run the test, and each block below checks
  // for its own.
  if (!rsvg && !pycairo) GTEST_SKIP() << "neither librsvg2-bin nor python3-cairo is installed";
  if (rsvg) {
    // A 4 x 4 red PNG, for the SVG's image.
    const char png[] =
        "iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR4nGP4z8AARwzEcQCukw/x0F8jngAAAABJRU5ErkJggg==";
    // The delimiter svg is needed because the text holds url(#c1) followed by a double quote,
    // which would end a plain raw string. The string is cut in two so that the image's data can be
    // put into the href between the halves.
    std::string svg = std::string(R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="300" height="300">
<defs>
<linearGradient id="g1" x1="0" x2="1"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/></linearGradient>
<radialGradient id="g2"><stop offset="0" stop-color="yellow"/><stop offset="1" stop-color="green"/></radialGradient>
<clipPath id="c1"><circle cx="150" cy="150" r="50"/></clipPath>
</defs>
<rect x="10" y="10" width="80" height="40" fill="#f00" stroke="#000" stroke-width="2"/>
<circle cx="200" cy="50" r="30" fill="none" stroke="blue" stroke-width="4"/>
<path d="M10 100 L100 100 L55 180 Z M30 110 L80 110 L55 160 Z" fill="green" fill-rule="evenodd"/>
<rect x="100" y="100" width="100" height="100" fill="purple" clip-path="url(#c1)"/>
<rect x="10" y="200" width="120" height="40" fill="url(#g1)"/>
<circle cx="230" cy="230" r="40" fill="url(#g2)"/>
<g opacity="0.5"><rect x="150" y="20" width="40" height="40" fill="orange"/><rect x="170" y="40" width="40" height="40" fill="teal"/></g>
<image x="250" y="100" width="40" height="40" xlink:href="data:image/png;base64,)svg") +
                      png + R"svg("/>
</svg>
)svg";
    writeFile(dir.file("a.svg"), svg);
    std::string file = dir.file("svg.pdf");
    ASSERT_EQ(run("rsvg-convert -f pdf -o " + q(file) + " " + q(dir.file("a.svg"))).status, 0);
    EXPECT_EQ(expectSameCounts(file, "rsvg-convert"), 1u);
  }
  if (pycairo) {
    std::string script = dir.file("pc.py");
    writeFile(script, R"(import sys, cairo
s = cairo.PDFSurface(sys.argv[1], 200, 200); c = cairo.Context(s)
c.set_source_rgb(1, 0, 0); c.rectangle(10, 10, 50, 50); c.fill()
c.set_source_rgb(0, 0, 1); c.set_line_width(3); c.move_to(0, 0); c.curve_to(50, 100, 100, 0, 200, 200); c.stroke()
g = cairo.LinearGradient(0, 0, 200, 0); g.add_color_stop_rgb(0, 1, 0, 0); g.add_color_stop_rgb(1, 0, 1, 0)
c.set_source(g); c.rectangle(20, 100, 150, 50); c.fill()
c.save(); c.arc(150, 50, 30, 0, 6.283); c.clip(); c.set_source_rgb(0, 1, 1); c.paint(); c.restore()
img = cairo.ImageSurface(cairo.FORMAT_RGB24, 4, 4); ic = cairo.Context(img); ic.set_source_rgb(0, 0, 1); ic.paint()
c.set_source_surface(img, 100, 160); c.paint()
s.show_page()
c.set_source_rgb(0, 0, 0); c.rectangle(5, 5, 10, 10); c.fill()
s.finish()
)");
    std::string file = dir.file("cairo.pdf");
    ASSERT_EQ(run(std::string(kPython) + " " + q(script) + " " + q(file)).status, 0);
    // show_page ends the first page, and finish writes out the second with the small rectangle
    // drawn after it.
    EXPECT_EQ(expectSameCounts(file, "python3-cairo"), 2u);
  }
}

TEST_F(TraceTest, PdflatexPagesMatchMutool) {
  if (!have("pdflatex")) GTEST_SKIP() << "pdflatex (texlive-latex-base) is not installed";
  // Rules, literal paths and a clip, and a page of another PDF placed as a form. No text: the text
  // tests compare pdflatex's glyphs.
  ASSERT_EQ(ghostscriptPdf(dir.file("placed.pdf"),
                           "0 0 1 setrgbcolor 10 10 100 100 rectfill 4 setlinewidth 0 0 moveto 200 200 lineto "
                           "stroke showpage")
                .status,
            0);
  // The raw string keeps TeX's backslashes as they are. The empty page style leaves out the page
  // number, which would otherwise put text on the page. The literal's q and Q balance, so its
  // colours and clip do not reach the placed page after it.
  writeFile(dir.file("t.tex"), R"(\documentclass{article}
\usepackage{graphicx}
\pagestyle{empty}
\begin{document}
\noindent\rule{3cm}{1cm}\hspace{1cm}\rule{1cm}{3cm}
\pdfliteral{q 1 0 0 rg 0 0 m 50 0 l 25 40 l h f 0 0 1 RG 2 w 0 0 m 60 60 l S q 0 0 30 30 re W n 0 1 0 rg -10 -10 100 100 re f Q Q}
\includegraphics[width=3cm]{placed.pdf}
\end{document}
)");
  // Run inside the directory, so that placed.pdf, made above, is found by its bare name and t.pdf
  // is written beside it. Batch mode keeps an error in the source from stopping to wait for an
  // answer.
  ASSERT_EQ(run("cd " + q(dir.path) + " && pdflatex -interaction=batchmode -no-shell-escape t.tex").status, 0);
  EXPECT_EQ(expectSameCounts(dir.file("t.pdf"), "pdflatex"), 1u);
}

TEST_F(TraceTest, TextPrintsEachGlyphWithItsUnicodeAndOrigin) {
  // Helvetica without Widths: H is 722 and i 222 thousandths wide. Invisible text is traced as
  // ignore_text and clipping text as clip_text, as mutool names them.
  std::string file = dir.file("text.pdf");
  // The pen moves on through all three strings. From x = 20, H adds 7.22 and i adds 2.22, so the
  // invisible x starts at 29.44; it is 500 thousandths wide and adds 5, so the clipping y starts
  // at 34.44. These are the left edges looked for below.
  writeFile(file, onePage("BT /F0 10 Tf 20 100 Td (Hi) Tj 3 Tr (x) Tj 7 Tr (y) Tj ET",
                          "<< /Font << /F0 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"));
  // Here stderr is joined in, so that a failure shows the tool's own message along with the trace.
  ToolRun r = runStdout(taveloBinDir() + "/tvtool trace " + q(file) + " 2>&1");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("fill_text font=Helvetica size=10 glyphs=2 colorspace=DeviceGray color=[0] bbox=["),
            std::string::npos)
      << r.out;
  // One search for both lines, line breaks included, so the glyphs must follow each other directly
  // and in reading order.
  EXPECT_NE(r.out.find("\n  g unicode=U+0048 x=20 y=100\n  g unicode=U+0069 x=27.22 y=100\n"), std::string::npos)
      << r.out;
  // The box follows the glyph count directly: unlike fill_text, invisible and clipping text print
  // no colour, since nothing is painted with one.
  EXPECT_NE(r.out.find("ignore_text font=Helvetica size=10 glyphs=1 bbox=[29.44 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("clip_text font=Helvetica size=10 glyphs=1 bbox=[34.44 "), std::string::npos) << r.out;
  // The path events are counted as before: text adds none of them.
  EXPECT_EQ(expectSameCounts(file, "text"), 1u);
}
