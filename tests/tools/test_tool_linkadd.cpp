// tvtool link-add: the links and export boxes of the link properties dialog written into a
// producer's file, judged by qpdf: the action, its target kept as given, the box's range, options
// and label, the border and the rectangle.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

namespace {

// The Link annotations of a page (from 1) as qpdf reads them, one line each:
// "S TARGET END FLAGS IID BORDER NEWWINDOW [L B R T]", '-' for what is absent; a GoTo's target is
// the page (from 1) its destination shows.
std::string linksOf(const TempDir& dir, const std::string& pdf, int page) {
  const std::string py = dir.file("links.py");
  writeFile(py,
            "import json, subprocess, sys\n"
            "j = json.loads(subprocess.run(['qpdf', '--json=2', sys.argv[1]], capture_output=True).stdout)\n"
            "objs = j['qpdf'][1]\n"
            "pages = [p['object'] for p in j['pages']]\n"
            "def get(v):\n"
            "    return objs['obj:' + v]['value'] if isinstance(v, str) and v.endswith(' R') else v\n"
            "def text(v):\n"
            "    if v is None: return '-'\n"
            "    if isinstance(v, str) and v[:2] in ('u:', 'b:'): return v[2:]\n"
            "    return str(v)\n"
            "for a in get(get(pages[int(sys.argv[2]) - 1]).get('/Annots', [])):\n"
            "    a = get(a)\n"
            "    if a.get('/Subtype') != '/Link': continue\n"
            "    act = get(a.get('/A', {}))\n"
            "    target = act.get('/URI', act.get('/F'))\n"
            "    if '/D' in act: target = pages.index(get(act['/D'])[0]) + 1\n"
            "    print(text(act.get('/S')), text(target), text(act.get('/End')), text(act.get('/Flags')),\n"
            "          text(a.get('/IID')), a.get('/Border', [0, 0, 1])[2], text(a.get('/NewWindow')),\n"
            "          '[' + ' '.join('%g' % x for x in a['/Rect']) + ']')\n");
  return run("/usr/bin/python3 " + q(py) + " " + q(pdf) + " " + std::to_string(page)).out;
}

}  // namespace

TEST(ToolLinkAdd, LinksAndBoxesOfTheLinkDialogAsQpdfReadsThem) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  TempDir dir;
  const std::string in = dir.file("in.pdf"), out = dir.file("out.pdf"), py = dir.file("make.py");
  writeFile(py,
            "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1])\n"
            "for i in range(3):\n    c.drawString(100, 700, 'page %d' % i)\n    c.showPage()\nc.save()\n");
  ToolRun made = run("/usr/bin/python3 " + q(py) + " " + q(in));
  if (made.status != 0 && made.out.find("ModuleNotFoundError") != std::string::npos) GTEST_SKIP() << made.out;
  ASSERT_EQ(made.status, 0) << made.out;

  const struct {
    std::string args;  // after IN OUT
    int page;          // the page whose links are read
    std::string links;
  } cases[] = {
      // The address and the file are kept as given: nothing in them is run or quoted away.
      {"1 100,500,300,560 uri \"https://ex.org/?a=1&b='x';\\$(id)|more\"", 1,
       "/URI https://ex.org/?a=1&b='x';$(id)|more - - - 0 - [100 500 300 560]\n"},
      {"1 300,560,100,500 file '/tmp/a b;c.pdf' --open-in 1 --visible", 1,
       "/Launch /tmp/a b;c.pdf - - - 1 True [100 500 300 560]\n"},
      {"2 10,20,30,40 goto 3", 2, "/GoTo 3 - - - 0 - [10 20 30 40]\n"},
      {"2 100,100,300,300 table-box --to-page 3 --label prices --ignore-borders", 2,
       "/Dravik Table Box - 2 1 prices 0 - [100 100 300 300]\n"},
      // A box carries its options (Flags) whatever they are.
      {"3 100,100,300,300 image-box --label fig", 3, "/Dravik Image Box - 1 0 fig 0 - [100 100 300 300]\n"},
      {"1 0,0,612,792 crop-box --to-page 3", 1, "/Dravik Crop Box - 3 0 - 0 - [0 0 612 792]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::remove(out.c_str());
    ToolRun added = tvtool("link-add " + q(in) + " " + q(out) + " " + c.args);
    ASSERT_EQ(added.status, 0) << added.out;
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    EXPECT_EQ(linksOf(dir, out, c.page), c.links);
  }

  // A page past the end fails in the engine; arguments that do not fit are refused before.
  ToolRun past = tvtool("link-add " + q(in) + " " + q(out) + " 4 1,1,5,5 uri x");
  EXPECT_EQ(past.status, 1);
  EXPECT_NE(past.out.find("error 19"), std::string::npos) << past.out;
  for (const char* bad : {"1 1,1,5,5 uri", "1 1,1,5,5 crop-box x", "1 1,1,5 uri x", "1 1,1,1,5 uri x",
                          "1 1,1,5,5 mail x", "1 1,1,5,5 uri x --to-page 2", "1 1,1,5,5 image-box --ignore-borders",
                          "2 1,1,5,5 table-box --to-page 1", "1 1,1,5,5 file x --open-in 3"})
    EXPECT_EQ(tvtool("link-add " + q(in) + " " + q(out) + " " + bad).status, 2) << bad;
}

// The boxes link-add writes read back as the editor's items, with their kinds, pages and labels.
TEST(ToolAnnotItems, BoxesWrittenReadBackAsItems) {
  TempDir dir;
  const std::string in = dir.file("in.pdf"), mid = dir.file("mid.pdf"), out = dir.file("out.pdf");
  writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}));
  ASSERT_EQ(tvtool("link-add " + q(in) + " " + q(mid) + " 2 100,100,300,300 table-box --to-page 3 --label prices").status, 0);
  ASSERT_EQ(tvtool("link-add " + q(mid) + " " + q(out) + " 1 10,20,30,40 goto 3").status, 0);
  const ToolRun listed = tvtool("annotitems " + q(out));
  EXPECT_EQ(listed.status, 0) << listed.out;
  EXPECT_EQ(listed.out,
            "page 1: Link/GoTo pages 1-1 [10 20 30 40]\n"
            "page 2: Dravik Table Box pages 2-3 [100 100 300 300] label \"prices\"\n");
}

