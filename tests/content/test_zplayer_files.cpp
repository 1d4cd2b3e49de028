// Layers against an independent reader: the rectangles of a layered page that the layer code reports
// hidden are exactly those pdftoppm leaves unpainted, and switching a layer changes the answer.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "content/zplayer.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "document/zppage.h"
#include "tool_testutil.h"

namespace {

// A grey picture read from a binary PGM file; empty when the file is not one.
struct Grey {
  int width = 0, height = 0;
  std::string pixels;
  int at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return -1;
    return static_cast<unsigned char>(pixels[static_cast<size_t>(y) * width + x]);
  }
};

Grey readPgm(const std::string& bytes) {
  Grey g;
  std::istringstream in(bytes);
  std::string magic;
  int maxValue = 0;
  in >> magic >> g.width >> g.height >> maxValue;
  if (magic != "P5" || maxValue != 255 || g.width <= 0 || g.height <= 0) return Grey{};
  in.get();
  g.pixels.resize(static_cast<size_t>(g.width) * g.height);
  in.read(g.pixels.data(), static_cast<std::streamsize>(g.pixels.size()));
  return in ? g : Grey{};
}

// A 300 x 200 page with one black 20 x 20 rectangle per case, each drawn in the layers its content
// names; forms 20 and 21 carry OC themselves. Groups: A on, B off (BaseState OFF, not in ON), C on,
// D off (OFF), E and F on (nested in B and in A); memberships M1 (A B AnyOn, on), M2 (B C AllOff,
// off), M3 (A C AllOn, on), M4 (visibility expression And A Not-B, on).
struct Rect {
  const char* content;  // drawn around the "re f"
  bool visible;         // as the default configuration reads
};

const std::vector<Rect> kRects = {
    {"%", true},                                   // no layer
    {"/OC /A BDC % EMC", true},
    {"/OC /B BDC % EMC", false},
    {"/OC /C BDC % EMC", true},
    {"/OC /D BDC % EMC", false},
    {"/OC /M1 BDC % EMC", true},
    {"/OC /M2 BDC % EMC", false},
    {"/OC /M3 BDC % EMC", true},
    {"/OC /M4 BDC % EMC", true},
    {"/OC /B BDC /OC /E BDC % EMC EMC", false},   // E is on, inside B which is off
    {"/OC /A BDC /OC /F BDC % EMC EMC", true},
    {"/OC /A BDC /OC /M2 BDC % EMC EMC", false},  // a membership inside a group
    {"/OC /Missing BDC % EMC", true},              // a layer that is not there draws
    {"/Span << /MCID 0 >> BDC % EMC", true},      // a mark that is no layer
};

}  // namespace

TEST(LayerFiles, HiddenRectanglesAreThoseAnIndependentReaderLeavesOut) {
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm missing";
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  ensureStopOperators();
  TempDir dir;

  // Content: one rectangle per case along rows of 10; then the two forms.
  std::string content;
  std::vector<ZPRect> boxes;
  auto place = [&](size_t i) {
    float x = 10 + 28 * static_cast<float>(i % 10), y = 160 - 40 * static_cast<float>(i / 10);
    boxes.push_back(ZPRect{y + 20, x, y, x + 20});
    return std::to_string(x) + " " + std::to_string(y) + " 20 20 re f";
  };
  for (size_t i = 0; i < kRects.size(); i++) {
    std::string text = kRects[i].content;
    text.replace(text.find('%'), 1, place(i));
    content += text + "\n";
  }
  std::vector<Rect> cases = kRects;
  // Form 20 is on layer B (off); form 21 on membership M1 (on); both draw at the origin and are placed
  // by cm.
  for (const char* form : {"/Fb", "/Fm"}) {
    place(cases.size());
    ZPRect box = boxes.back();
    content += "q 1 0 0 1 " + std::to_string(box.left) + " " + std::to_string(box.bottom) + " cm " + form + " Do Q\n";
    cases.push_back({form, std::string(form) == "/Fm"});
  }

  std::vector<std::string> objects = {
      /* 1 */ "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R] "
              "/D << /BaseState /OFF /ON [5 0 R 7 0 R 8 0 R 9 0 R 10 0 R] /OFF [8 0 R] "
              "/Order [5 0 R 6 0 R [7 0 R 8 0 R]] >> >> >>",
      /* 2 */ "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      /* 3 */ "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources "
              "<< /Properties << /A 5 0 R /B 6 0 R /C 7 0 R /D 8 0 R /E 9 0 R /F 10 0 R /M1 11 0 R "
              "/M2 12 0 R /M3 13 0 R /M4 14 0 R >> /XObject << /Fb 20 0 R /Fm 21 0 R >> >> >>",
      /* 4 */ "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
      /* 5 */ "<< /Type /OCG /Name (A) >>",
      /* 6 */ "<< /Type /OCG /Name (B) >>",
      /* 7 */ "<< /Type /OCG /Name (C) >>",
      /* 8 */ "<< /Type /OCG /Name (D) >>",
      /* 9 */ "<< /Type /OCG /Name (E) >>",
      /* 10 */ "<< /Type /OCG /Name (F) >>",
      /* 11 */ "<< /Type /OCMD /OCGs [5 0 R 6 0 R] /P /AnyOn >>",
      /* 12 */ "<< /Type /OCMD /OCGs [6 0 R 7 0 R] /P /AllOff >>",
      /* 13 */ "<< /Type /OCMD /OCGs [5 0 R 7 0 R] /P /AllOn >>",
      /* 14 */ "<< /Type /OCMD /OCGs [6 0 R] /VE [/And 5 0 R [/Not 6 0 R]] >>",
  };
  for (int n = 15; n < 20; n++) objects.push_back("<< /Filler " + std::to_string(n) + " >>");
  const std::string formBody = "0 0 20 20 re f";
  for (const char* oc : {"6 0 R", "11 0 R"})
    objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /OC " + std::string(oc) +
                      " /Length " + std::to_string(formBody.size()) + " >>\nstream\n" + formBody + "\nendstream");
  std::string path = dir.file("layers.pdf");
  writeFile(path, makePdf(objects));

  // The independent reader's picture: a rectangle is drawn when its centre is dark.
  std::string prefix = dir.file("page");
  ASSERT_EQ(run("pdftoppm -r 72 -gray -singlefile " + q(path) + " " + q(prefix)).status, 0);
  Grey picture = readPgm(readFile(prefix + ".pgm"));
  ASSERT_EQ(picture.width, 300);
  ASSERT_EQ(picture.height, 200);
  std::vector<bool> drawn;
  for (const ZPRect& box : boxes) {
    int x = static_cast<int>((box.left + box.right) / 2), y = 200 - static_cast<int>((box.top + box.bottom) / 2);
    drawn.push_back(picture.at(x, y) < 128);
  }
  for (size_t i = 0; i < cases.size(); i++) EXPECT_EQ(drawn[i], cases[i].visible) << cases[i].content;

  // Ours: every filled path of the display list, found by its box, hidden or not by its layer.
  ZPDoc* doc = zpDocOpen(path.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  std::map<size_t, ZPVisual*> paths;
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
    if (v->type != ZPVISUAL_PATH || !zpVisualIsFilled(v)) continue;
    for (size_t i = 0; i < boxes.size(); i++)
      if (std::abs(v->bbox.left - boxes[i].left) < 1 && std::abs(v->bbox.bottom - boxes[i].bottom) < 1) paths[i] = v;
  }
  ASSERT_EQ(paths.size(), cases.size());
  for (size_t i = 0; i < cases.size(); i++)
    EXPECT_EQ(zpLayerIsVisible(page, paths[i]->ocMembership) != 0, drawn[i]) << cases[i].content;

  // Switching B on shows what B alone hid, and hides what needed B off.
  ZPDict* b = zpDictProbeDict(zpDictProbeDict(page->resources, "Properties"), "B");
  ASSERT_NE(b, nullptr);
  zpLayerSetState(b, 1);
  EXPECT_TRUE(zpLayerIsVisible(page, paths[2]->ocMembership));   // B
  EXPECT_TRUE(zpLayerIsVisible(page, paths[9]->ocMembership));   // E inside B
  EXPECT_FALSE(zpLayerIsVisible(page, paths[8]->ocMembership));  // And A, Not B
  EXPECT_TRUE(zpLayerIsVisible(page, paths[cases.size() - 2]->ocMembership));  // form on B
  zpLayerSetState(b, 0);
  EXPECT_FALSE(zpLayerIsVisible(page, paths[2]->ocMembership));
  zpPageRelease(page);
  zpDocClose(doc);
}
