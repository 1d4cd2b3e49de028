// The page renderer off the main thread: pages drawn from the worker's own document agree with
// pdftoppm (small standard-font text too); part of a page to a pixel size; a newer request of a view
// supersedes its older ones; the cache and the loaded pages stay within the visible pages and their
// two neighbours; a password opens an encrypted file; a file that is no PDF, or a page that is not
// there, is answered with an error.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "gui/view/render_testutil.h"
#include "render/render_testutil.h"
#include "runtime/global.h"
#include "tools/text_fixtures.h"

using namespace viewtest;

namespace {

class RenderThread : public ::testing::Test {
 public:
  ScopedGlobal global;
  TempDir dir;
  Answers answers;
  int views = 0;  // the tests' views are only keys

  std::string file(const std::vector<PageSpec>& pages, const std::string& name = "doc.pdf") {
    std::string path = dir.file(name);
    writeFile(path, pagesPdf(pages));
    return path;
  }
  std::unique_ptr<PageRenderThread> renderer(const std::string& path, const std::string& password = "") {
    return std::make_unique<PageRenderThread>(global.global, path, password, answers.callback());
  }
};

// Page 1 of a file drawn by the worker at 100 % against pdftoppm -r 72.
rendertest::Agreement agreement(RenderThread& t, const std::string& path, const std::string& name) {
  auto r = t.renderer(path);
  int view = 0;
  r->Render(&view, wholePage(0));
  std::vector<PageRenderResult> got = t.answers.wait(1);
  rendertest::Agreement a;
  if (got.size() != 1 || got[0].status != 0 || !got[0].picture) {
    a.error = got.empty() ? "no answer" : "status " + std::to_string(got[0].status) + ": " + got[0].message;
    return a;
  }
  std::string ours = t.dir.file(name + "_ours.ppm"), peer = t.dir.file(name + "_peer.png");
  if (!writePpm(*got[0].picture, ours)) a.error = "cannot write " + ours;
  ToolRun p = rendertest::renderPoppler(path, 1, 72, peer);
  if (p.status != 0) a.error = "pdftoppm: " + p.out;
  return a.error.empty() ? rendertest::compare(ours, peer) : a;
}

}  // namespace

TEST_F(RenderThread, TextPageAgreesWithPdftoppm) {
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  const textfixtures::File& made = textfixtures::file("reportlab-ttf", 2);
  if (!made.missing.empty()) GTEST_SKIP() << made.missing;
  ASSERT_TRUE(made.failed.empty()) << made.failed;
  rendertest::Agreement a = agreement(*this, made.path, "text");
  EXPECT_TRUE(rendertest::meetsBounds(a)) << a;
}

// Small text of the standard fonts, as a page view shows a page at a reduced zoom: smoothed in grey
// like pdftoppm's (subpixel smoothing would colour and thin every stem).
TEST_F(RenderThread, SmallStandardFontTextAgreesWithPdftoppm) {
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  const std::string script = dir.file("text.py"), path = dir.file("dense.pdf");
  writeFile(script,
            "import sys\n"
            "from reportlab.pdfgen import canvas\n"
            "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
            "c.setFont('Times-Roman', 13)\n"
            "for line in range(40):\n"
            "    c.drawString(72, 700 - line * 15, 'Sphinx of black quartz judge my vow while five boxing wizards jump')\n"
            "c.showPage()\n"
            "c.save()\n");
  ToolRun made = run(std::string(textfixtures::kPython) + " " + q(script) + " " + q(path));
  if (made.status != 0 && made.out.find("ModuleNotFoundError") != std::string::npos) GTEST_SKIP() << made.out;
  ASSERT_EQ(made.status, 0) << made.out;
  auto r = renderer(path);
  int view = 0;
  r->Render(&view, wholePage(0, 0.7));
  std::vector<PageRenderResult> got = answers.wait(1);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].status, 0) << got[0].message;
  const std::string ours = dir.file("ours.ppm"), peer = dir.file("peer.png");
  ASSERT_TRUE(writePpm(*got[0].picture, ours));
  ASSERT_EQ(run("pdftoppm -r 50.4 -f 1 -l 1 -singlefile -png " + q(path) + " " + q(dir.file("peer"))).status, 0);
  rendertest::Agreement a = rendertest::compare(ours, peer);
  ASSERT_TRUE(a.error.empty()) << a;
  EXPECT_GE(a.within, 0.98) << a;
}

TEST_F(RenderThread, ImagePageAgreesWithPdftoppm) {
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  RENDER_FIXTURE_FILE(images, "images");
  // The first page holds a JPEG picture; the worker draws page 1 only, so the page is copied out.
  std::string page = dir.file("image.pdf");
  ASSERT_EQ(run("qpdf --empty --pages " + q(images) + " 1 -- " + q(page)).status, 0);
  rendertest::Agreement a = agreement(*this, page, "image");
  EXPECT_TRUE(rendertest::meetsBounds(a)) << a;
}

// A part of the page to a pixel size is the same as that part of the whole page; turned, it is the
// whole page's turned part.
TEST_F(RenderThread, PageAreaIsThatPartOfTheWholePage) {
  auto r = renderer(file({{"1 0 0 rg 10 10 30 20 re f 0 0 1 rg 60 50 30 25 re f", 100, 80}}));
  PageRenderRequest right;
  right.useArea = true;
  right.area = ZPRect{80, 50, 0, 100};  // the right half, in points (top, left, bottom, right)
  right.width = 50;
  right.height = 80;
  PageRenderRequest turned = right;
  turned.rotation = 270;
  turned.width = 80;
  turned.height = 50;
  r->Render(&views, {wholePage(0), right, turned});
  std::vector<PageRenderResult> got = answers.wait(3);
  ASSERT_EQ(got.size(), 3u);
  for (const PageRenderResult& g : got) ASSERT_EQ(g.status, 0) << g.message;
  const OCPicture& whole = *got[0].picture;
  OCPicture half;
  ASSERT_EQ(half.Create(50, 80), 0);
  half.Draw(whole, -50, 0);
  EXPECT_EQ(sameShare(*got[1].picture, half), 1.0);
  EXPECT_EQ(half.RGBAt(20, 10), 0x0000FFu);
  OCPicture halfTurned;
  ASSERT_EQ(half.Rotated(270, &halfTurned), 0);
  EXPECT_EQ(sameShare(*got[2].picture, halfTurned), 1.0);
}

// A page of many small fills, slow to draw at a high zoom.
static std::string heavyContent() {
  std::string heavy;
  for (int i = 0; i < 60000; i++) heavy += std::to_string(i % 97) + " " + std::to_string(i % 89) + " 2 2 re f\n";
  return heavy;
}

// A page's own /Rotate and the view's turn add up: the page turned by /Rotate 90 is the upright
// page turned by the view, and turning it back by 270 gives the upright page.
TEST_F(RenderThread, PageRotateAndViewTurnAddUp) {
  const char* content = "1 0 0 rg 0 60 20 20 re f 0 0 1 rg 80 0 20 10 re f";
  auto r = renderer(file({{content, 100, 80, 0}, {content, 100, 80, 90}}));
  r->Render(&views, {wholePage(0), wholePage(0, 1, 90), wholePage(1), wholePage(1, 1, 270)});
  std::vector<PageRenderResult> got = answers.wait(4);
  ASSERT_EQ(got.size(), 4u);
  for (const PageRenderResult& g : got) ASSERT_EQ(g.status, 0) << g.message;
  const OCPicture& upright = *got[0].picture;
  EXPECT_EQ(upright.RGBAt(5, 5), 0xFF0000u);
  EXPECT_EQ(upright.RGBAt(95, 75), 0x0000FFu);
  EXPECT_EQ(sameShare(*got[1].picture, *got[2].picture), 1.0);
  EXPECT_EQ(got[2].picture->Width(), 80);
  EXPECT_EQ(sameShare(*got[3].picture, upright), 1.0);
}

// A heavy first page and a light second one: the view's newer request supersedes the older one,
// running or queued, and leaves another view's request alone.
TEST_F(RenderThread, NewerRequestOfAViewSupersedesItsOlderOnes) {
  std::string heavy = heavyContent();
  auto r = renderer(file({{heavy, 100, 100}, {"0 g 0 0 50 50 re f", 100, 100}}));
  int view = 0, other = 0;
  r->Render(&view, wholePage(0, 4));
  // Once the worker holds the heavy page it is drawing it (or has just drawn it).
  for (int i = 0; i < 6000 && r->LoadedPages() == 0; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  r->Render(&other, wholePage(1, 2));
  r->Render(&view, {wholePage(1), wholePage(0, 3)});
  r->Render(&view, wholePage(1));
  std::vector<PageRenderResult> got = answers.wait(4);
  ASSERT_EQ(got.size(), 4u);
  int superseded = 0, drawn = 0;
  for (const PageRenderResult& g : got) {
    SCOPED_TRACE("page " + std::to_string(g.request.page) + " zoom " + std::to_string(g.request.zoom));
    if (g.view == &other) {
      EXPECT_EQ(g.status, 0) << g.message;
      ASSERT_NE(g.picture, nullptr);
      EXPECT_EQ(g.picture->Width(), 200);
    } else if (g.status == 0) {
      // The one drawing of the view: its newest request.
      EXPECT_TRUE(g.request == wholePage(1));
      ASSERT_NE(g.picture, nullptr);
      EXPECT_EQ(g.picture->Width(), 100);
      drawn++;
    } else {
      EXPECT_EQ(g.status, DVK_ERR_CANCEL);
      EXPECT_EQ(g.picture, nullptr);
      superseded++;
    }
  }
  // The heavy page at zoom 4 (running) and at zoom 3 (queued) are superseded; page 2 at 100 %, asked
  // for twice, is drawn once.
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(superseded, 2);
}

// A request the worker is already drawing for the view is not cancelled by a newer list that holds it.
TEST_F(RenderThread, PageStillAskedForIsNotCancelled) {
  // The first page is slow, so that the second list arrives while it is queued or drawn.
  auto r = renderer(file({{heavyContent(), 100, 100}, {"0 g 0 0 50 50 re f", 100, 100}}));
  r->Render(&views, wholePage(0, 3));
  r->Render(&views, {wholePage(0, 3), wholePage(1)});
  std::vector<PageRenderResult> got = answers.wait(2);
  ASSERT_EQ(got.size(), 2u);
  for (const PageRenderResult& g : got) EXPECT_EQ(g.status, 0) << "page " << g.request.page << ": " << g.message;
  EXPECT_EQ(got[0].request.page + got[1].request.page, 1);
}

TEST_F(RenderThread, CacheAndLoadedPagesKeepTheVisiblePagesAndTwoNeighbours) {
  std::vector<PageSpec> pages(12, PageSpec{"0 g 10 10 20 20 re f", 60, 60});
  auto r = renderer(file(pages));
  r->Keep({5, 6});
  EXPECT_EQ(r->KeptPages(), (std::set<int32_t>{4, 5, 6, 7}));
  std::vector<PageRenderRequest> all;
  for (int32_t p = 0; p < 12; p++) all.push_back(wholePage(p));
  r->Render(&views, all);
  std::vector<PageRenderResult> got = answers.wait(12);
  ASSERT_EQ(got.size(), 12u);
  for (const PageRenderResult& g : got) EXPECT_EQ(g.status, 0) << g.message;
  EXPECT_EQ(r->CachedPages(), 4u);
  EXPECT_EQ(r->LoadedPages(), 4u);
  EXPECT_NE(r->Find(4, 1, 0), nullptr);
  EXPECT_NE(r->Find(7, 1, 0), nullptr);
  EXPECT_EQ(r->Find(3, 1, 0), nullptr);
  EXPECT_EQ(r->Find(8, 1, 0), nullptr);
  EXPECT_EQ(r->Find(5, 2, 0), nullptr);   // another zoom
  EXPECT_EQ(r->Find(5, 1, 90), nullptr);  // another turn

  // Scrolled to the first page: the cache and the worker let the others go.
  r->Keep({0});
  EXPECT_EQ(r->CachedPages(), 0u);
  r->Render(&views, wholePage(0));
  got = answers.wait(13);
  ASSERT_EQ(got.size(), 13u);
  EXPECT_EQ(r->CachedPages(), 1u);
  EXPECT_NE(r->Find(0, 1, 0), nullptr);
  EXPECT_EQ(r->LoadedPages(), 1u);  // page 1 is kept but was not asked for
  EXPECT_LE(r->LoadedPages(), r->KeptPages().size());
}

TEST_F(RenderThread, PasswordOpensAnEncryptedFile) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  std::string plain = file({{"1 0 0 rg 0 0 20 20 re f", 40, 40}});
  std::string locked = dir.file("aes256.pdf");
  ASSERT_EQ(run("qpdf --encrypt secret owner 256 -- " + q(plain) + " " + q(locked)).status, 0);
  struct Case {
    const char* password;
    int status;
  } cases[] = {{"secret", 0}, {"wrong", DVK_ERR_MISMATCH}, {"", DVK_ERR_MISMATCH}};
  size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    auto r = renderer(locked, c.password);
    r->Render(&views, wholePage(0));
    std::vector<PageRenderResult> got = answers.wait(++n);
    ASSERT_EQ(got.size(), n);
    EXPECT_EQ(got.back().status, c.status) << got.back().message;
    EXPECT_EQ(got.back().picture != nullptr, c.status == 0);
  }
}

// Damaged input reaches the view as an error in the answer, never as a crash; a page the engine can
// still read is drawn.
TEST_F(RenderThread, BadFilesAndPagesAreAnsweredWithAnError) {
  struct Case {
    const char* name;
    std::string bytes;
    int32_t page;
    bool drawn;
  } cases[] = {
      {"not a PDF", "this is no PDF file at all\n", 0, false},
      {"empty file", "", 0, false},
      {"page past the end", pagesPdf({{"0 g 0 0 5 5 re f"}}), 3, false},
      {"negative page", pagesPdf({{"0 g 0 0 5 5 re f"}}), -1, false},
      {"no media box", makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 0 0] >>"}),
       0, false},
      // Content that stops in the middle of an operation still gives the page drawn so far.
      {"cut content", pagesPdf({{"1 0 0 rg 0 0 20 20 re f 0 0 1 rg 30 30 20 re"}}), 0, true},
  };
  size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.file(std::string(c.name) + ".pdf");
    writeFile(path, c.bytes);
    auto r = renderer(path);
    r->Render(&views, wholePage(c.page));
    std::vector<PageRenderResult> got = answers.wait(++n);
    ASSERT_EQ(got.size(), n);
    const PageRenderResult& g = got.back();
    EXPECT_EQ(g.status == 0, c.drawn) << g.status << ": " << g.message;
    EXPECT_EQ(g.picture != nullptr, c.drawn);
    if (!c.drawn) {
      EXPECT_FALSE(g.message.empty());
    }
  }
  auto missing = renderer(dir.file("no such file.pdf"));
  missing->Render(&views, wholePage(0));
  std::vector<PageRenderResult> got = answers.wait(++n);
  ASSERT_EQ(got.size(), n);
  EXPECT_NE(got.back().status, 0);
}

// The worker draws with the display switches it is given, in its own engine context and on its own
// document, never with what the thread that made it has; a change drops the pictures of the old
// switches from the cache.
TEST_F(RenderThread, DisplaySwitchesChangeWhatTheWorkerDrawsAndEmptyItsCache) {
  const std::string content =
      "0 0 1 rg 10 40 60 30 re f 0 g BT /F1 20 Tf 10 10 Td /DravikCID << /CI 1 >> DP (Hi) Tj ET";
  const std::string path = dir.file("switched.pdf");
  writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 80] /Resources << /Font << /F1 5 0 R >> >> "
                           "/Contents 4 0 R >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  auto r = renderer(path);
  r->Keep({0});
  int view = 0;
  size_t asked = 0;
  const auto draw = [&](const PageDisplaySwitches& switches) -> std::shared_ptr<const OCPicture> {
    r->SetDisplaySwitches(switches);
    EXPECT_EQ(r->Find(0, 1, 0), nullptr) << "a picture of other switches stayed";
    r->Render(&view, wholePage(0));
    std::vector<PageRenderResult> got = answers.wait(++asked);
    if (got.size() != asked || got.back().status != 0) return nullptr;
    return got.back().picture;
  };
  const auto count = [](const OCPicture& p, uint32_t rgb) {
    int n = 0;
    for (int32_t y = 0; y < p.Height(); y++)
      for (int32_t x = 0; x < p.Width(); x++) n += p.RGBAt(x, y) == rgb;
    return n;
  };
  PageDisplaySwitches off;
  off.showFields = off.showOutlines = off.showInvisibles = off.showChanges = 0;
  off.changeColour = 0xFF0000;
  auto plain = r->Find(0, 1, 0);
  EXPECT_EQ(plain, nullptr);
  plain = draw(off);
  ASSERT_NE(plain, nullptr);
  const int blue = count(*plain, 0x0000FF);
  EXPECT_GT(blue, 1500);
  EXPECT_EQ(count(*plain, 0xFF0000), 0);

  PageDisplaySwitches changes = off;
  changes.showChanges = 100000;
  auto changed = draw(changes);
  ASSERT_NE(changed, nullptr);
  EXPECT_GT(count(*changed, 0xFF0000), 20);
  EXPECT_EQ(r->GetDisplaySwitches(), changes);

  PageDisplaySwitches outlines = off;
  outlines.showOutlines = 1;
  auto outlined = draw(outlines);
  ASSERT_NE(outlined, nullptr);
  EXPECT_LT(count(*outlined, 0x0000FF), blue / 4);

  auto again = draw(off);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(sameShare(*again, *plain), 1.0);
}
