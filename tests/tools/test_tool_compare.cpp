// tvtool compare: pages drawn and compared pixel by pixel (judged by ImageMagick's compare -metric AE
// on tvtool render's pictures of the same pages), the average over the pages compared, the
// comparison document written only when something differs, and the text comparison finding a
// changed word's paragraph on its page, whatever the breaks of the paragraph's lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "tool_testutil.h"

namespace {

// pages pages of two lines; page `changed` (1-based, 0 for none) says "quack" for "quick".
std::string makeFile(const TempDir& dir, const std::string& name, int pages, int changed) {
  // The script lies beside the PDF under the PDF's name plus ".py", so files made in one folder
  // keep separate scripts. The path goes unescaped into a single-quoted Python string, so it must
  // hold no quote or backslash.
  const std::string out = dir.file(name);
  const std::string script = dir.file(name + ".py");
  // The pages count from 1 (p + 1), so changed = 0 matches no page and gives the unchanged file.
  writeFile(script, "from reportlab.pdfgen import canvas\n"
                    "c = canvas.Canvas('" + out + "')\n"
                    "for p in range(" + std::to_string(pages) + "):\n"
                    "    c.setFont('Helvetica', 14)\n"
                    "    c.drawString(72, 720, 'Page %d: the %s brown fox' % (p + 1, 'quack' if p + 1 == " +
                    std::to_string(changed) + " else 'quick'))\n"
                    "    c.drawString(72, 700, 'A second line stays the same')\n"
                    "    c.showPage()\n"
                    "c.save()\n");
  ToolRun r = run("/usr/bin/python3 " + q(script));
  // EXPECT, since gtest's ASSERT macros return no value and cannot stand in a function that
  // returns a string. The path comes back even when Python failed, with the failure already
  // recorded.
  EXPECT_EQ(r.status, 0) << r.out;
  return out;
}

// Gives the number in the first group of the pattern's first match, so the pattern must have a
// group. Without a match it gives -1, a value no count or percentage has.
double field(const std::string& text, const std::string& pattern) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(pattern))) return -1;
  return std::atof(m[1].str().c_str());
}

TEST(CompareTool, AFileAgainstItselfDiffersNowhereAndWritesNothing) {
  TempDir dir;
  const std::string a = makeFile(dir, "a.pdf", 2, 0);
  ToolRun r = tvtool("compare " + q(a) + " " + q(a) + " " + q(dir.file("out.pdf")));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("average: 0.0000% over 2 pages"), std::string::npos) << r.out;
  EXPECT_FALSE(exists(dir.file("out.pdf")));
}

TEST(CompareTool, AChangedWordIsFoundOnItsPageAsImageMagickCountsItsPixels) {
  TempDir dir;
  const std::string a = makeFile(dir, "a.pdf", 3, 0);
  const std::string b = makeFile(dir, "b.pdf", 5, 2);  // two pages more: 3 are compared
  const std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("compare " + q(a) + " " + q(b) + " " + q(out));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("page 1: 0.0000% (0 of"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("page 3: 0.0000% (0 of"), std::string::npos) << r.out;
  // Page 2's line reads "P% (N of": this pattern takes N, the next one P. Pages 1 and 3 add 0 to
  // the sum, so the average must be P / 3, and the 0.0002 leaves room for the rounding of the
  // printed numbers.
  const double ours = field(r.out, "page 2: [0-9.]+% \\(([0-9]+) of");
  const double percent = field(r.out, "page 2: ([0-9.]+)%");
  ASSERT_GT(ours, 0) << r.out;
  // The average is over the three pages compared.
  EXPECT_NEAR(field(r.out, "average: ([0-9.]+)% over 3 pages"), percent / 3, 0.0002) << r.out;

  // A pixel count grows with the resolution, so both pictures need the resolution the comparison
  // itself draws at; at another --dpi the counts would not agree to 1%.
  ASSERT_EQ(tvtool("render " + q(a) + " 2 " + q(dir.file("a2.png")) + " --dpi 150").status, 0);
  ASSERT_EQ(tvtool("render " + q(b) + " 2 " + q(dir.file("b2.png")) + " --dpi 150").status, 0);
  // ImageMagick writes the metric to standard error and exits with 1 when the pictures differ, so
  // the status is not checked and the number is read from the start of the captured output.
  ToolRun ae = run("compare -metric AE " + q(dir.file("a2.png")) + " " + q(dir.file("b2.png")) + " null:");
  const double theirs = std::atof(ae.out.c_str());
  ASSERT_GT(theirs, 0) << ae.out;
  EXPECT_NEAR(ours, theirs, theirs * 0.01) << r.out << ae.out;

  // The comparison document: one page a compared page, the differences drawn red on page 2.
  ASSERT_EQ(run("qpdf --check " + q(out)).status, 0);
  EXPECT_EQ(qpdfPages(out), 3);
  // pdftoppm pads the page number to the width of the page count, so the name d-2.png holds for up
  // to 9 pages. The expression makes red pixels 1 and others 0; the mean times the area is then
  // the number of red pixels.
  ToolRun red = run("pdftoppm -r 20 -f 2 -l 2 -png " + q(out) + " " + q(dir.file("d")) + " && convert " +
                    q(dir.file("d-2.png")) + " -fx '(r>0.9&&g<0.2&&b<0.2)?1:0' -format '%[fx:mean*w*h]' info:");
  EXPECT_GT(std::atof(red.out.c_str()), 0) << red.out;
}

TEST(CompareTool, TheTextComparisonNamesTheChangedWordsParagraphOnItsPage) {
  TempDir dir;
  const std::string a = makeFile(dir, "a.pdf", 3, 0);
  const std::string b = makeFile(dir, "b.pdf", 3, 2);
  const std::string out = dir.file("out.txt");
  ToolRun r = tvtool("compare " + q(a) + " " + q(b) + " " + q(out) + " --text");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string report = readFile(out);
  EXPECT_NE(report.find("page 2 "), std::string::npos) << report;
  // 14+1 is a start counted from 0 and a length: in "Page 2: the quack" the "a" is character 14,
  // and it alone differs from "quick". The page's two lines are joined by a space into one
  // paragraph, so the unchanged line is quoted too.
  EXPECT_NE(report.find("changed ranges 14+1: Page 2: the quack brown fox A second line stays the same\n"), std::string::npos) << report;
  // The space after the number keeps "page 1 " from matching a page 10, and the small p keeps the
  // search off the quoted "Page 2:".
  EXPECT_EQ(report.find("page 1 "), std::string::npos) << report;
  EXPECT_EQ(report.find("page 3 "), std::string::npos) << report;
  EXPECT_NE(r.out.find("differences: 1 over 3 pages"), std::string::npos) << r.out;
}

// One page of flowing paragraphs set in a frame of the width (reportlab's platypus wraps them).
std::string makeParagraphs(const TempDir& dir, const std::string& name, int width, const std::string& word,
                           bool third, bool note = false) {
  // The width moves the line breaks and leaves the words alone. The note at (400, 100) lies
  // outside the frame, which starts at y 400 and ends at x 272 or 352 for the widths used here, so
  // it is no part of the flowing text.
  const std::string out = dir.file(name);
  const std::string script = dir.file(name + ".py");
  writeFile(script, "from reportlab.pdfgen import canvas\n"
                    "from reportlab.platypus import Paragraph, Frame\n"
                    "from reportlab.lib.styles import ParagraphStyle\n"
                    "c = canvas.Canvas('" + out + "')\n"
                    "st = ParagraphStyle('b', fontName='Helvetica', fontSize=12, leading=15)\n"
                    "paras = [Paragraph('The " + word + " brown fox jumps over the lazy dog and runs far away into "
                    "the deep woods.', st), Paragraph('A second paragraph stays the same over here.', st)]\n" +
                    (third ? "paras.append(Paragraph('A third paragraph only here.', st))\n" : "") +
                    "Frame(72, 400, " + std::to_string(width) + ", 300).addFromList(paras, c)\n" +
                    (note ? "c.setFont('Helvetica', 10)\nc.drawString(400, 100, 'A note of its own')\n" : "") +
                    "c.showPage()\n"
                    "c.save()\n");
  ToolRun r = run("/usr/bin/python3 " + q(script));
  EXPECT_EQ(r.status, 0) << r.out;
  return out;
}

TEST(CompareTool, TheTextComparisonGoesByParagraphsWhereverTheirLinesBreak) {
  TempDir dir;
  const std::string a = makeParagraphs(dir, "a.pdf", 200, "quick", false);
  const std::string out = dir.file("out.txt");
  // 6+1 marks the "a" of "quack" in "The quack", character 6 from 0. An added paragraph is
  // reported whole, with "-" for its ranges. The file with the third paragraph is also set wider,
  // so its moved line breaks must add no record.
  struct Case {
    const char* what;
    std::string b;
    std::string expected;  // the report's lines
  } cases[] = {
      {"itself", a, ""},
      {"lines broken elsewhere", makeParagraphs(dir, "wide.pdf", 280, "quick", false), ""},
      {"a changed word", makeParagraphs(dir, "word.pdf", 200, "quack", false),
       "changed ranges 6+1: The quack brown fox jumps over the lazy dog and runs far away into the deep woods.\n"},
      {"a paragraph added", makeParagraphs(dir, "more.pdf", 280, "quick", true),
       "whole ranges -: A third paragraph only here.\n"},
      {"a box added", makeParagraphs(dir, "note.pdf", 200, "quick", false, true),
       "whole ranges -: A note of its own\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRun r = tvtool("compare " + q(a) + " " + q(c.b) + " " + q(out) + " --text");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string report = readFile(out);
    if (c.expected.empty()) {
      EXPECT_EQ(report, "");
      EXPECT_NE(r.out.find("differences: 0 over 1 page"), std::string::npos) << r.out;
      continue;
    }
    // One record, on page 1, for the whole paragraph.
    EXPECT_EQ(report.rfind("page 1 [", 0), 0u) << report;
    // The first line break being the last character means a single line. For an empty report both
    // sides would wrap to the same value, so it is the check for the leading "page 1 [" that
    // catches a missing record.
    EXPECT_EQ(report.find('\n'), report.size() - 1) << report;
    EXPECT_NE(report.find(c.expected), std::string::npos) << report;
  }
}

// One line in Helvetica of the size and fill colour (reportlab's r, g, b) over a grey square.
std::string makeLook(const TempDir& dir, const std::string& name, const std::string& size, const std::string& colour) {
  // Grey is set before the square and the requested colour after it, so these files differ in
  // their text alone. Size and colour go into the script as written: "1, 0, 0" becomes three
  // arguments.
  const std::string out = dir.file(name);
  const std::string script = dir.file(name + ".py");
  writeFile(script, "from reportlab.pdfgen import canvas\n"
                    "c = canvas.Canvas('" + out + "')\n"
                    "c.setFillColorRGB(0.5, 0.5, 0.5)\n"
                    "c.rect(72, 500, 100, 100, fill=1)\n"
                    "c.setFont('Helvetica', " + size + ")\n"
                    "c.setFillColorRGB(" + colour + ")\n"
                    "c.drawString(72, 720, 'The same words in another look')\n"
                    "c.showPage()\n"
                    "c.save()\n");
  ToolRun r = run("/usr/bin/python3 " + q(script));
  EXPECT_EQ(r.status, 0) << r.out;
  return out;
}

TEST(CompareTool, SizesAndColoursDifferUnlessOnlyTheTextCountsAndThePicturesCanLeaveTextOrImagesOut) {
  TempDir dir;
  const std::string a = makeLook(dir, "a.pdf", "14", "0, 0, 0");
  const std::string out = dir.file("out.txt");
  // Text 0.5 larger counts as a difference and 0.05 larger does not, so the first two cases hold
  // the size tolerance between these values.
  struct Case {
    const char* what;
    std::string b;
    // Empty or with a leading space, since it is appended straight after the quoted output path.
    const char* options;
    const char* expected;  // in tvtool's output
  } cases[] = {
      {"size 0.5 larger", makeLook(dir, "big.pdf", "14.5", "0, 0, 0"), " --text", "differences: 1 over 1 page"},
      {"size 0.05 larger", makeLook(dir, "near.pdf", "14.05", "0, 0, 0"), " --text", "differences: 0 over 1 page"},
      {"size, text only", makeLook(dir, "big2.pdf", "14.5", "0, 0, 0"), " --text --text-only",
       "differences: 0 over 1 page"},
      {"red", makeLook(dir, "red.pdf", "14", "1, 0, 0"), " --text", "differences: 1 over 1 page"},
      {"red, text only", makeLook(dir, "red2.pdf", "14", "1, 0, 0"), " --text --text-only",
       "differences: 0 over 1 page"},
      {"red pictures", makeLook(dir, "red3.pdf", "14", "1, 0, 0"), "", "written: "},
      {"red pictures without text", makeLook(dir, "red4.pdf", "14", "1, 0, 0"), " --ignore-text",
       "average: 0.0000% over 1 page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRun r = tvtool("compare " + q(a) + " " + q(c.b) + " " + q(out) + c.options);
    // Status 0 means that the comparison ran, whether or not it found differences.
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out;
  }
  // A picture of another colour: the pages differ, unless their images are left out.
  auto picture = [&](const std::string& name, const std::string& rgb) {
    // PIL takes colours from 0 to 255, unlike the 0 to 1 of makeLook. The caption is the same in
    // both files, so with the images left out nothing may differ.
    const std::string pdf = dir.file(name);
    writeFile(pdf + ".py", "from PIL import Image\nfrom reportlab.pdfgen import canvas\n"
                           "Image.new('RGB', (16, 16), (" + rgb + ")).save('" + pdf + ".png')\n"
                           "c = canvas.Canvas('" + pdf + "')\n"
                           "c.drawImage('" + pdf + ".png', 72, 400, 144, 144)\n"
                           "c.setFont('Helvetica', 14)\nc.drawString(72, 720, 'Under the picture')\n"
                           "c.showPage()\nc.save()\n");
    EXPECT_EQ(run("/usr/bin/python3 " + q(pdf + ".py")).status, 0);
    return pdf;
  };
  const std::string blue = picture("blue.pdf", "0, 0, 255"), green = picture("green.pdf", "0, 255, 0");
  ToolRun drawn = tvtool("compare " + q(blue) + " " + q(green) + " " + q(dir.file("p.pdf")));
  EXPECT_NE(drawn.out.find("written: "), std::string::npos) << drawn.out;
  // The output path is that of the run before, so a file may already stand there; the printed
  // average is what shows that nothing differed.
  ToolRun without = tvtool("compare " + q(blue) + " " + q(green) + " " + q(dir.file("p.pdf")) + " --ignore-images");
  EXPECT_NE(without.out.find("average: 0.0000% over 1 page"), std::string::npos) << without.out;

  // The options of one kind of comparison are refused for the other.
  EXPECT_EQ(tvtool("compare " + q(a) + " " + q(a) + " " + q(out) + " --text-only").status, 2);
  EXPECT_EQ(tvtool("compare " + q(a) + " " + q(a) + " " + q(out) + " --text --ignore-text").status, 2);
}

TEST(CompareTool, AFileThatCannotBeOpenedIsTheRunsError) {
  TempDir dir;
  const std::string a = makeFile(dir, "a.pdf", 1, 0);
  for (const char* mode : {"", " --text"}) {
    ToolRun r = tvtool("compare " + q(a) + " " + q(dir.file("missing.pdf")) + " " + q(dir.file("out.pdf")) + mode);
    // 1 stands for a run that failed on its files, apart from the 2 for options that do not fit
    // together.
    EXPECT_EQ(r.status, 1) << mode << r.out;
    EXPECT_NE(r.out.find("error "), std::string::npos) << mode << r.out;
  }
}

}  // namespace
