// tvtool annotate: one annotation of each kind created with its appearance and saved, judged by
// qpdf (the file and the dictionary) and pdftoppm (the appearance drawn inside the rectangle); and
// a page whose annotations store no appearance, drawn by tvtool render and given appearances that
// keep a colourless annotation colourless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_bytes_testutil.h"
#include "raster_testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// A 300 x 300 page with a small grey square at (10, 10) and the given Annots (none for "").
std::string pagePdf(const std::string& annots = "", const std::vector<std::string>& extra = {}) {
  const std::string content = "0.6 g 10 10 20 20 re f";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R" +
          (annots.empty() ? std::string() : " /Annots " + annots) + " >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return makePdf(objects);
}

std::string judge(const std::string& args) {
  return run(std::string(kPython) + " " + q(testFile("tools/annotate_judge.py")) + " " + args).out;
}

std::string annotLines(const TempDir& dir, const std::string& pdf) {
  std::string json = dir.file("annots.json");
  if (run("qpdf --json " + q(pdf) + " > " + q(json)).status != 0) return "qpdf failed";
  return judge("annots " + q(json));
}

// The dark pixels of page 1 drawn by pdftoppm at 72 dpi inside the rectangle and outside it (the
// page's own grey square counted out).
std::pair<int, int> inkOf(const TempDir& dir, const std::string& pdf, const std::string& rect) {
  std::string base = dir.file("page");
  run("pdftoppm -q -r 72 -f 1 -l 1 -singlefile " + q(pdf) + " " + q(base));
  int inside = -1, outside = -1;
  sscanf(judge("ink " + q(base + ".ppm") + " " + rect).c_str(), "inside %d outside %d", &inside, &outside);
  return {inside, outside - 400};
}

// The rectangle tvtool annotate prints for a stamp ("stamp: NAME rect L B R T"), as "L,B,R,T" and
// as qpdf's "[L B R T]".
bool stampRect(const std::string& out, std::string* rect, std::string* text) {
  size_t at = out.find(" rect ");
  float l = 0, b = 0, r = 0, t = 0;
  if (out.find("stamp: ") == std::string::npos || at == std::string::npos ||
      sscanf(out.c_str() + at, " rect %f %f %f %f", &l, &b, &r, &t) != 4)
    return false;
  char buffer[128];
  snprintf(buffer, sizeof buffer, "%g,%g,%g,%g", l, b, r, t);
  *rect = buffer;
  snprintf(buffer, sizeof buffer, "[%g %g %g %g]", l, b, r, t);
  *text = buffer;
  return true;
}

int colourIn(const std::string& picture, const std::string& rect, const std::string& rgb) {
  int n = -1;
  sscanf(judge("colour " + q(picture) + " " + rect + " " + rgb).c_str(), "colour %d", &n);
  return n;
}

bool tools() { return have("qpdf") && have("pdftoppm") && run(std::string(kPython) + " -c 'import PIL'").status == 0; }

TEST(AnnotateTool, EachKindIsSavedListedAndDrawnInsideItsRectangle) {
  if (!tools()) GTEST_SKIP() << "qpdf, pdftoppm or python3-pil is not installed";
  TempDir dir;
  const std::string in = dir.file("in.pdf");
  writeFile(in, pagePdf());
  const std::string quad = "quads=[50 120 150 120 50 60 150 60]";
  struct Row {
    std::string kind, options, quads;
    bool appearance;  // an AP is written and drawn inside the rectangle
  } rows[] = {
      {"Square", "", "quads=none", true},      {"Circle", "", "quads=none", true},
      {"Line", "", "quads=none", true},        {"Ink", "", "quads=none", true},
      {"Polygon", "", "quads=none", true},     {"Highlight", "", quad, true},
      {"Underline", "", quad, true},           {"StrikeOut", "", quad, true},
      {"Squiggly", "", quad, true},            {"Caret", "", "quads=none", true},
      {"Stamp", "", "quads=none", true},       {"Text", "--contents 'Voilà'", "quads=none", false},
      {"Link", "--uri example.org", "quads=none", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    const std::string out = dir.file(row.kind + ".pdf");
    ToolRun r = tvtool("annotate " + q(in) + " " + q(out) + " 1 " + row.kind + " 50,60,150,120 --colour 1,0,0 " +
                       row.options);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    // A stamp takes its artwork's size below the rectangle's upper-left corner.
    std::string rect = "50,60,150,120", rectText = "[50 60 150 120]";
    if (row.kind == "Stamp") {
      ASSERT_TRUE(stampRect(r.out, &rect, &rectText)) << r.out;
    }
    EXPECT_EQ(annotLines(dir, out), row.kind + " rect=" + rectText + " " + row.quads + " colour=[1 0 0] ap=" +
                                        (row.appearance ? "yes" : "no") + "\n");
    auto [inside, outside] = inkOf(dir, out, rect);
    // A Text note is drawn by the reader from its icon; a link is no drawing.
    if (row.kind == "Link") continue;
    EXPECT_GT(inside, 60);
    if (row.appearance) {
      EXPECT_EQ(outside, 0);
    }
  }
}

TEST(AnnotateTool, AnnotationsWithoutAppearancesAreDrawnAndKeptAsTheFileGaveThem) {
  if (!tools()) GTEST_SKIP() << "qpdf, pdftoppm or python3-pil is not installed";
  TempDir dir;
  const std::string in = dir.file("bare.pdf");
  struct Bare {
    std::string body, rect;
  } bare[] = {
      {"/Subtype /Circle /Rect [40 200 100 260] /C [0 0 1]", "40,200,100,260"},
      {"/Subtype /Ink /Rect [120 200 180 260] /InkList [[122 202 150 258 178 202]]", "120,200,180,260"},
      {"/Subtype /Line /Rect [200 200 260 260] /L [202 202 258 258] /C [0.3]", "200,200,260,260"},
      {"/Subtype /Polygon /Rect [40 120 100 180] /Vertices [42 122 70 178 98 122]", "40,120,100,180"},
      {"/Subtype /Square /Rect [120 120 180 180] /C [0 0.5 0 0]", "120,120,180,180"},
      {"/Subtype /Highlight /Rect [200 120 260 140] /QuadPoints [200 140 260 140 200 120 260 120]",
       "200,120,260,140"},
  };
  std::vector<std::string> extra;
  for (const Bare& b : bare) extra.push_back("<< /Type /Annot " + b.body + " >>");
  writeFile(in, pagePdf("[5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R]", extra));

  // Our renderer draws each inside its rectangle.
  const std::string png = dir.file("ours.png");
  ToolRun drawn = tvtool("render " + q(in) + " 1 " + q(png));
  ASSERT_EQ(drawn.status, 0) << drawn.out;
  for (const Bare& b : bare) {
    std::string ink = judge("ink " + q(png) + " " + b.rect);
    int inside = -1;
    sscanf(ink.c_str(), "inside %d", &inside);
    EXPECT_GT(inside, 20) << b.body;
  }

  // Adding an annotation writes its appearance and changes none of the others: they are saved as
  // the file had them (grey and CMYK colours included).
  const std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("annotate " + q(in) + " " + q(out) + " 1 Caret 10,270,30,290");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  EXPECT_EQ(annotLines(dir, out),
            "Circle rect=[40 200 100 260] quads=none colour=[0 0 1] ap=no\n"
            "Ink rect=[120 200 180 260] quads=none colour=none ap=no\n"
            "Line rect=[200 200 260 260] quads=none colour=[0.3] ap=no\n"
            "Polygon rect=[40 120 100 180] quads=none colour=none ap=no\n"
            "Square rect=[120 120 180 180] quads=none colour=[0 0.5 0 0] ap=no\n"
            "Highlight rect=[200 120 260 140] quads=[200 140 260 140 200 120 260 120] colour=none ap=no\n"
            "Caret rect=[10 270 30 290] quads=none colour=none ap=yes\n");
  // Moving the colourless highlight moves its rectangle and points and gives it no colour; its
  // appearance is still drawn from its geometry (written appearances keep a colourless record
  // colourless: the writer's own tests).
  const std::string moved = dir.file("moved.pdf");
  ToolRun e = tvtool("annot-edit " + q(in) + " " + q(moved) + " 1 6 move 5 0");
  ASSERT_EQ(e.status, 0) << e.out;
  EXPECT_EQ(run("qpdf --check " + q(moved)).status, 0);
  std::string lines = annotLines(dir, moved);
  EXPECT_NE(lines.find("Highlight rect=[205 120 265 140] quads=[205 140 265 140 205 120 265 120] colour=none ap=no"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("Circle rect=[40 200 100 260] quads=none colour=[0 0 1] ap=no"), std::string::npos) << lines;
  const std::string movedPng = dir.file("moved.png");
  ASSERT_EQ(tvtool("render " + q(moved) + " 1 " + q(movedPng)).status, 0);
  std::string ink = judge("ink " + q(movedPng) + " 205,120,265,140");
  int inside = -1;
  sscanf(ink.c_str(), "inside %d", &inside);
  EXPECT_GT(inside, 20) << ink;
  // The page's own content is not rewritten by adding an annotation.
  EXPECT_NE(readFile(out).find("0.6 g 10 10 20 20 re f"), std::string::npos);
}

TEST(AnnotateTool, StampsAndTextNotesShowOurArtwork) {
  if (!tools()) GTEST_SKIP() << "qpdf, pdftoppm or python3-pil is not installed";
  TempDir dir;
  const std::string in = dir.file("in.pdf");
  writeFile(in, pagePdf());
  // The written appearance is our artwork: other readers draw it inside the fitted rectangle.
  for (const char* name : {"Approved", "Void", "NotForPublicRelease"}) {
    SCOPED_TRACE(name);
    const std::string out = dir.file(std::string(name) + ".pdf");
    // Numbers are written locale-free: one of them under a German locale.
    const std::string locale = std::string(name) == "Void" ? "LC_ALL=de_DE.UTF-8 " : "";
    ToolRun r = run(locale + taveloBinDir() + "/tvtool annotate " + q(in) + " " + q(out) +
                    " 1 Stamp 20,250,280,290 --name " + name);
    ASSERT_EQ(r.status, 0) << r.out;
    std::string rect, text;
    ASSERT_TRUE(stampRect(r.out, &rect, &text)) << r.out;
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    EXPECT_EQ(annotLines(dir, out), "Stamp rect=" + text + " quads=none colour=none ap=yes\n");
    auto [inside, outside] = inkOf(dir, out, rect);
    EXPECT_GT(inside, 150);
    EXPECT_EQ(outside, 0);
    if (have("mutool")) {
      EXPECT_EQ(run("mutool draw -q -o " + q(dir.file("m.png")) + " " + q(out) + " 1").status, 0);
    }
  }
  // A Text note in blue: readers draw the icon named; ours draws our icon in the note's colour.
  const std::string note = dir.file("note.pdf");
  ToolRun r = tvtool("annotate " + q(in) + " " + q(note) + " 1 Text 50,60,150,120 --icon Comment --colour 0,0,1");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(note)).status, 0);
  EXPECT_GT(inkOf(dir, note, "50,60,150,120").first, 20);
  const std::string png = dir.file("note.png");
  ASSERT_EQ(tvtool("render " + q(note) + " 1 " + q(png)).status, 0);
  EXPECT_GT(colourIn(png, "50,60,150,120", "0,0,255"), 40);
  EXPECT_EQ(colourIn(png, "50,60,150,120", "255,255,0"), 0);

  // Stamps and notes that store no appearance are drawn from the artwork by our renderer, on a
  // turned page too; an unknown stamp name shows the Confidential stamp.
  for (int rotate : {0, 90}) {
    SCOPED_TRACE(rotate);
    const std::string bare = dir.file("bare.pdf");
    const std::string content = "0.6 g 10 10 20 20 re f";
    writeFile(bare, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Rotate " + std::to_string(rotate) +
                                 " /Contents 4 0 R /Annots [5 0 R 6 0 R 7 0 R] >>",
                             "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                             "<< /Type /Annot /Subtype /Stamp /Name /SBDraft /Rect [40 150 160 270] >>",
                             "<< /Type /Annot /Subtype /Stamp /Name /Urgent /Rect [170 150 290 270] >>",
                             "<< /Type /Annot /Subtype /Text /Name /Key /C [0 0 1] /Rect [40 40 80 80] >>"}));
    const std::string drawn = dir.file("bare.png");
    ToolRun d = tvtool("render " + q(bare) + " 1 " + q(drawn));
    ASSERT_EQ(d.status, 0) << d.out;
    // In the picture, a page turned a quarter clockwise puts page point (x, y) at (y, x).
    auto place = [rotate](const char* upright, const char* turned) { return std::string(rotate ? turned : upright); };
    int draft = -1, urgent = -1;
    sscanf(judge("ink " + q(drawn) + " " + place("40,150,160,270", "150,140,270,260")).c_str(), "inside %d", &draft);
    sscanf(judge("ink " + q(drawn) + " " + place("170,150,290,270", "150,10,270,130")).c_str(), "inside %d", &urgent);
    EXPECT_GT(draft, 100);
    EXPECT_GT(urgent, 100);
    // The note stays upright on the turned page, turned about its upper-left corner.
    EXPECT_GT(colourIn(drawn, place("40,40,80,80", "60,200,140,280"), "0,0,255"), 20);
  }
  // Names select artwork from the fixed lists only.
  for (const char* args : {"Stamp 1,1,20,20 --name ../Draft", "Stamp 1,1,20,20 --name draft",
                           "Square 1,1,20,20 --name Draft", "Text 1,1,20,20 --icon Star",
                           "Stamp 1,1,20,20 --icon Note"})
    EXPECT_EQ(tvtool("annotate " + q(in) + " " + q(dir.file("bad.pdf")) + " 1 " + args).status, 2) << args;
}

TEST(AnnotateTool, HostileGeometryAndBadArgumentsNeverCrash) {
  TempDir dir;
  const std::string in = dir.file("hostile.pdf");
  writeFile(in, pagePdf("[5 0 R 6 0 R 7 0 R 8 0 R]",
                        {"<< /Type /Annot /Subtype /Highlight /Rect [0 0 50 50] /QuadPoints [1 2 3 (x) 5 6 7] >>",
                         "<< /Type /Annot /Subtype /Ink /Rect [0 0 50 50] /InkList [[[1 2]] 3 [4]] >>",
                         "<< /Type /Annot /Subtype /Polygon /Rect [0 0 50 50] /Vertices [1e38 -1e38 3 4 5] >>",
                         "<< /Type /Annot /Subtype /Square /Rect [1e30 1e30 -1e30 -1e30] /BS << /W -4 >> >>"}));
  ToolRun r = tvtool("annotate " + q(in) + " " + q(dir.file("out.pdf")) + " 1 Square 10,10,40,40");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(tvtool("render " + q(in) + " 1 " + q(dir.file("h.png"))).status, 0);
  // A FreeText is its text laid out among the hostile annotations; without a text it is a usage error.
  ToolRun freeText = tvtool("annotate " + q(in) + " " + q(dir.file("ft.pdf")) + " 1 FreeText 1,1,20,20 --contents x");
  EXPECT_EQ(freeText.status, 0) << freeText.out;
  EXPECT_EQ(tvtool("annotate " + q(in) + " " + q(dir.file("ft.pdf")) + " 1 FreeText 1,1,20,20").status, 2);
  for (const char* args : {"1 Widget 1,1,20,20", "1 Square 1,1,20", "1 Square a,b,c,d",
                           "1 Square 1,1,1,1", "2 Square 1,1,20,20", "1 Square 1,1,20,20 --colour 2,0,0",
                           "1 Link 1,1,20,20", "1 Link 1,1,20,20 --uri x --page 1", "1 Square 1,1,20,20 --page 1"})
    EXPECT_EQ(tvtool("annotate " + q(in) + " " + q(dir.file("bad.pdf")) + " " + args).status, 2) << args;
}

}  // namespace
