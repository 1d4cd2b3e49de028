// tvtool rotate, crop and resize record their change as one undo step; with --undo the saved file has the
// /Rotate and boxes of the input again, as qpdf reads them, on the pages that were changed even when
// a page before them was deleted in between.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tool_testutil.h"

namespace {

// Each page's own /Rotate, /CropBox and /MediaBox as qpdf reads them, one line a page.
std::vector<std::string> pageEntries(const std::string& file) {
  const char* script =
      "import json,sys\n"
      "d=json.load(sys.stdin)\n"
      "objs=d['qpdf'][1]\n"
      "for p in d['pages']:\n"
      "  v=objs['obj:'+p['object']]['value']\n"
      "  f=lambda x: '%g'%x if isinstance(x,(int,float)) else str(x)\n"
      "  print(' '.join(k+'='+(' '.join(map(f,v[k])) if isinstance(v[k],list) else f(v[k]))\n"
      "                 for k in ('/Rotate','/CropBox','/MediaBox') if k in v))\n";
  ToolRun r = runStdout("qpdf --json --json-key=pages --json-key=qpdf " + q(file) + " | python3 -c " + q(script));
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(TvtoolUndo, UndoneChangesLeaveTheInputsRotationAndBoxes) {
  TempDir dir;
  // Four 300 x 400 pages: page 2 with a CropBox of its own, page 3 turned to 270.
  std::string made = dir.file("made.pdf");
  std::string in = dir.file("in.pdf");
  ASSERT_EQ(ghostscriptPdf(made, "<</PageSize [300 400]>> setpagedevice showpage "
                                 "[/CropBox [20 20 200 200] /PAGE pdfmark showpage showpage showpage")
                .status,
            0);
  ASSERT_EQ(run("qpdf --rotate=270:3 " + q(made) + " " + q(in)).status, 0);
  const std::vector<std::string> input = pageEntries(in);
  ASSERT_EQ(input.size(), 4u);
  ASSERT_EQ(input[1], "/CropBox=20 20 200 200 /MediaBox=0 0 300 400");
  ASSERT_EQ(input[2], "/Rotate=270 /MediaBox=0 0 300 400");

  auto without = [&](size_t page) {
    std::vector<std::string> lines = input;
    lines.erase(lines.begin() + static_cast<long>(page - 1));
    return lines;
  };
  std::vector<std::string> halved = input;
  halved[0] = "/CropBox=0 0 150 200 /MediaBox=0 0 150 200";  // scaled with its content from the corner
  std::vector<std::string> turned = input;
  turned[2] = "/Rotate=0 /MediaBox=0 0 300 400";  // 270 + 90 wraps round

  struct Case {
    std::string args;
    std::vector<std::string> want;
    const char* undone;  // the pages the undo reports, as printed
  };
  const Case cases[] = {
      {"rotate in.pdf out.pdf 3 90", turned, nullptr},
      {"rotate in.pdf out.pdf 2-3 90 --undo", input, "pages undone: 3 2"},
      {"crop in.pdf out.pdf 2-4 10 10 100 100 --undo", input, "pages undone: 4 3 2"},
      // Page 3 is page 2 once page 1 is gone; its MediaBox and missing CropBox come back.
      {"crop in.pdf out.pdf 3 10 10 100 100 --media --delete 1 --undo", without(1), "pages undone: 2"},
      // A page deleted after its change has nothing to undo; the others are left alone.
      {"crop in.pdf out.pdf 2 10 10 100 100 --delete 2 --undo", without(2), "pages undone:\n"},
      {"resize in.pdf out.pdf 1 0.5 0.5 --content", halved, nullptr},
      // The content scaled with the pages goes back with their boxes.
      {"resize in.pdf out.pdf 1-2 0.5 0.5 --content --undo", input, "pages undone: 2 1"},
      {"resize in.pdf out.pdf 2 2 2 --delete 1 --undo", without(1), "pages undone: 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out = dir.file("out.pdf");
    ToolRun r = run("cd " + q(dir.path) + " && " + taveloBinDir() + "/tvtool " + c.args);
    ASSERT_EQ(r.status, 0) << r.out;
    if (c.undone) {
      EXPECT_NE(r.out.find(c.undone), std::string::npos) << r.out;
    }
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    EXPECT_EQ(pageEntries(out), c.want);
  }
}

}  // namespace

namespace {

// Three pages of a reportlab file: a link on page 1 to page 2, an outline entry for each page, a
// text field on page 2 and one on page 3, pages labelled i, ii, A-5.
const char* kFormWithLinks =
    "import sys\n"
    "from reportlab.pdfgen import canvas\n"
    "from reportlab.pdfbase.pdfdoc import PDFDictionary, PDFName, PDFArray\n"
    "c = canvas.Canvas(sys.argv[1], pagesize=(300, 300))\n"
    "for n in (1, 2, 3):\n"
    "    c.bookmarkPage('p%d' % n)\n"
    "    c.addOutlineEntry('Page %d' % n, 'p%d' % n, level=0)\n"
    "    c.setFont('Helvetica', 20)\n"
    "    c.drawString(40, 240, 'page number %d' % n)\n"
    "    c.rect(40, 40, 60 * n, 60, fill=1)\n"
    "    if n == 1:\n"
    "        c.linkAbsolute('to two', 'p2', (40, 230, 200, 265))\n"
    "    if n > 1:\n"
    "        c.acroForm.textfield(name='field%d' % n, value='value %d' % n, x=120, y=120, width=150, height=30)\n"
    "    c.showPage()\n"
    "c.addPageLabel(0, style='ROMAN_LOWER')\n"
    "c.addPageLabel(2, style='ARABIC', start=5, prefix='A-')\n"
    "c.save()\n";

// Each page as pdftoppm draws it at 36 dpi (the PPM's bytes), one a page.
std::vector<std::string> pagePictures(const TempDir& dir, const std::string& file, const std::string& stem) {
  std::vector<std::string> pictures;
  if (run("pdftoppm -r 36 " + q(file) + " " + q(dir.file(stem))).status != 0) return pictures;
  for (int n = 1; exists(dir.file(stem + "-" + std::to_string(n) + ".ppm")); n++)
    pictures.push_back(readFile(dir.file(stem + "-" + std::to_string(n) + ".ppm")));
  return pictures;
}

TEST(TvtoolUndo, AnUndoneDeletionGivesThePagesBackAsTheyWere) {
  TempDir dir;
  const std::string script = dir.file("make.py");
  writeFile(script, kFormWithLinks);
  const std::string in = dir.file("in.pdf");
  ASSERT_EQ(run("/usr/bin/python3 " + q(script) + " " + q(in)).status, 0);
  auto links = [&](const std::string& file) {
    return pythonOnQpdfJson(dir, "links", testFile("tools/pdf_links_outline.py"), file);
  };
  auto labels = [&](const std::string& file) {
    return runStdout("qpdf --json --json-key=pagelabels " + q(file) + " | /usr/bin/python3 -c " +
                     q("import json,sys\nfor l in json.load(sys.stdin)['pagelabels']: print(l['index'], l['label'])"))
        .out;
  };
  const std::vector<std::string> texts = pdfPageTexts(in);
  ASSERT_EQ(texts.size(), 3u);
  const std::vector<std::string> pictures = pagePictures(dir, in, "in");
  ASSERT_EQ(pictures.size(), 3u);
  const std::vector<std::string> fields = qpdfFormLines(dir, in);
  ASSERT_EQ(fields.size(), 2u);
  const std::string linkLines = links(in);
  ASSERT_NE(linkLines.find("outline 0 Page 2 -> page 2"), std::string::npos) << linkLines;

  struct Case {
    const char* range;
    bool undo;
  };
  // Page 2 alone; pages 1 and 3; pages 2 and 3, whose deletion takes the whole form with them.
  for (const Case& c : {Case{"2", false}, Case{"2", true}, Case{"1,3", true}, Case{"2-3", true}}) {
    SCOPED_TRACE(std::string(c.range) + (c.undo ? " --undo" : ""));
    const std::string out = dir.file("out.pdf");
    ToolRun r = tvtool("delete " + q(in) + " " + q(out) + " " + c.range + (c.undo ? " --undo" : ""));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0) << run("qpdf --check " + q(out)).out;
    if (!c.undo) {
      // The deletion itself: the page, its field and its outline target go.
      EXPECT_EQ(pdfPageTexts(out), (std::vector<std::string>{texts[0], texts[2]}));
      EXPECT_EQ(qpdfFormLines(dir, out).size(), 1u);
      continue;
    }
    EXPECT_NE(r.out.find("pages: 3"), std::string::npos) << r.out;
    EXPECT_EQ(pdfPageTexts(out), texts);
    EXPECT_TRUE(pagePictures(dir, out, "out") == pictures);
    EXPECT_EQ(qpdfFormLines(dir, out), fields);
    EXPECT_EQ(links(out), linkLines);
    EXPECT_EQ(labels(out), labels(in));
  }
}

}  // namespace
