// Pattern fills moving with their paths: a transformed path's tiling or shading pattern is placed
// where the path went, in the saved file as an independent reader draws it, and a pattern that
// anything else draws too is copied for the path rather than changed under the others.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "content/content_testutil.h"
#include "content/zpgroup.h"
#include "content/zppagestream.h"
#include "content/zppath.h"
#include "content/zppattern.h"
#include "content/zpvisual_transform.h"
#include "pdf/zpfarray.h"
#include "pdf/zpserialise.h"

namespace {

// A 10 x 10 cell with a 5 x 5 black square in its corner: a move that is no multiple of 10 shows.
const char* const kTiling =
    "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 /Resources << >> "
    "/Length 11 >>\nstream\n0 0 5 5 re f\nendstream";
// Black to white across x = 0 .. 50.
const char* const kShading =
    "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 50 0] "
    "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >>";

struct Picture {
  int width = 0, height = 0;
  std::string bytes;
  size_t offset = 0;
  // Page coordinates at 72 dpi, y upwards.
  int at(int x, int y) const {
    return static_cast<unsigned char>(bytes[offset + static_cast<size_t>(height - 1 - y) * width + x]);
  }
};

class PatternFollow : public ContentFileTest {
 protected:
  ZPVisual* nth(int n) {
    ZPVisual* v = page->head->next;
    for (int i = 0; v && i < n; i++) v = v->next;
    return v;
  }
  static ZPColour& fillOf(ZPVisual* v) { return reinterpret_cast<ZPPath*>(v)->fillColour; }

  // The page saved and drawn by pdftoppm.
  Picture saveAndDraw(const std::string& name) {
    Picture p;
    std::string out = dir.file(name + ".pdf");
    EXPECT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    ToolRun check = run("qpdf --check " + q(out));
    EXPECT_EQ(check.status, 0) << check.out;
    return draw(out, name);
  }
  Picture draw(const std::string& pdf, const std::string& name) {
    Picture p;
    std::string stem = dir.file(name);
    EXPECT_EQ(run("pdftoppm -r 72 -gray -singlefile " + q(pdf) + " " + q(stem)).status, 0);
    p.bytes = readFile(stem + ".pgm");
    int maxValue = 0, consumed = 0;
    EXPECT_EQ(sscanf(p.bytes.c_str(), "P5 %d %d %d%n", &p.width, &p.height, &maxValue, &consumed), 3);
    p.offset = static_cast<size_t>(consumed) + 1;
    return p;
  }
  // Pixels of the box (inset by 2) in after that differ from before at the point (dx, dy) back.
  static int differing(const Picture& before, const Picture& after, ZPRect box, int dx, int dy) {
    int n = 0;
    for (int y = static_cast<int>(box.bottom) + 2; y < static_cast<int>(box.top) - 2; y++)
      for (int x = static_cast<int>(box.left) + 2; x < static_cast<int>(box.right) - 2; x++)
        if (std::abs(after.at(x, y) - before.at(x - dx, y - dy)) > 24) n++;
    return n;
  }
  void skipWithoutTools() {
    for (const char* tool : {"pdftoppm", "qpdf"})
      if (!have(tool)) GTEST_SKIP() << tool << " is needed";
  }
};

TEST_F(PatternFollow, MovedAndTurnedPatternFillsAreDrawnWhereTheirPathsWent) {
  skipWithoutTools();
  struct Case {
    const char* name;
    const char* pattern;
  };
  for (const Case& c : {Case{"tiling", kTiling}, Case{"shading", nullptr}}) {
    SCOPED_TRACE(c.name);
    const std::string body = c.pattern ? c.pattern : kShading;
    ASSERT_NE(loadContent("/Pattern cs /P scn 20 20 50 50 re f", "0 0 200 100", "<< /Pattern << /P 5 0 R >> >>",
                          {body}),
              nullptr);
    const Picture before = draw(contentFile(), std::string(c.name) + "-before");
    ZPVisual* path = nth(0);
    ZPDict* own = c.pattern ? zpStreamGetDict(fillOf(path).patternStream) : fillOf(path).patternDict;
    ZPMatrix move{1, 0, 0, 1, 83, 7};
    ASSERT_EQ(zpVisualTransform(page, path, &move, 1), 0) << dvkErrorGetMessage();
    // Nothing else draws the pattern: it is changed where it is.
    EXPECT_EQ(c.pattern ? zpStreamGetDict(fillOf(path).patternStream) : fillOf(path).patternDict, own);
    const Picture after = saveAndDraw(std::string(c.name) + "-moved");
    EXPECT_EQ(differing(before, after, ZPRect{77, 103, 27, 153}, 83, 7), 0);

    // A half turn about the square's centre turns the pattern's placement with it.
    ZPMatrix turn;
    ZPPoint centre{128, 52};
    zpMatrixMakeRotation(&turn, dvkDegToRad(180), &centre);
    ASSERT_EQ(zpVisualTransform(page, path, &turn, 1), 0) << dvkErrorGetMessage();
    float six[6];
    ASSERT_EQ(zpArrayGetMatrix(six, zpDictGet(own, "Matrix", ZPOBJ_ARRAY)->payload.array), 0);
    const float expected[6] = {-1, 0, 0, -1, 173, 97};
    for (int i = 0; i < 6; i++) EXPECT_NEAR(six[i], expected[i], 1e-4) << i;
    if (c.pattern) continue;
    // Each point of the turned shading shows what its mirror point showed.
    const Picture turned = saveAndDraw(std::string(c.name) + "-turned");
    int off = 0;
    for (int y = 30; y < 74; y++)
      for (int x = 106; x < 150; x++)
        if (std::abs(turned.at(x, y) - after.at(255 - x, 103 - y)) > 24) off++;
    EXPECT_EQ(off, 0);
  }
}

TEST_F(PatternFollow, APatternDrawnByAnythingElseIsCopiedForTheMovedPath) {
  skipWithoutTools();
  struct Case {
    const char* name;
    std::string content;
    std::string resources;
  };
  const Case cases[] = {
      {"two paths", "/Pattern cs /P scn 0 0 50 50 re f /Pattern cs /P scn 100 0 50 50 re f 0 g 0 60 5 5 re f",
       "<< /Pattern << /P 5 0 R >> >>"},
      {"two names", "/Pattern cs /P scn 0 0 50 50 re f /Pattern cs /Q scn 100 0 50 50 re f 0 g 0 60 5 5 re f",
       "<< /Pattern << /P 5 0 R /Q 5 0 R >> >>"},
      {"two names in a category object", "/Pattern cs /P scn 0 0 50 50 re f /Pattern cs /Q scn 100 0 50 50 re f 0 g 0 60 5 5 re f",
       "<< /Pattern 6 0 R >>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(loadContent(c.content, "0 0 200 100", c.resources, {kTiling, "<< /P 5 0 R /Q 5 0 R >>"}), nullptr);
    const Picture before = draw(contentFile(), "before");
    ZPVisual* moved = nth(0);
    ZPVisual* other = nth(1);
    ZPStream* shared = fillOf(moved).patternStream;
    ZPMatrix move{1, 0, 0, 1, 3, 4};
    ASSERT_EQ(zpVisualTransform(page, moved, &move, 1), 0) << dvkErrorGetMessage();
    ASSERT_NE(fillOf(moved).patternStream, shared);
    EXPECT_NE(fillOf(moved).patternName, fillOf(other).patternName);
    // The shared pattern keeps its (absent) Matrix.
    EXPECT_EQ(zpDictProbe(zpStreamGetDict(shared), "Matrix"), nullptr);
    const Picture after = saveAndDraw("after");
    EXPECT_EQ(differing(before, after, ZPRect{54, 3, 4, 53}, 3, 4), 0) << "the moved path";
    EXPECT_EQ(differing(before, after, ZPRect{50, 100, 0, 150}, 0, 0), 0) << "the other path";
    // Moving again changes the path's own copy without another one.
    ZPStream* copy = fillOf(moved).patternStream;
    ASSERT_EQ(zpVisualTransform(page, moved, &move, 1), 0) << dvkErrorGetMessage();
    EXPECT_EQ(fillOf(moved).patternStream, copy);
  }
}

TEST_F(PatternFollow, APatternThatAnotherPageOrFormReachesIsCopied) {
  skipWithoutTools();
  const std::string content = "/Pattern cs /P scn 0 0 50 50 re f";
  std::string path = dir.file("two.pdf");
  writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 100 100] "
                           "/Resources << /Pattern << /P 6 0 R >> >> >>",
                           "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
                           "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                           kTiling}));
  doc = zpDocOpen(path.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr) << dvkErrorGetMessage();
  ZPVisual* first = zpPageGetVisList(page, &status);
  ASSERT_NE(first, nullptr);
  ZPStream* shared = fillOf(first).patternStream;
  ZPMatrix move{1, 0, 0, 1, 3, 0};
  ASSERT_EQ(zpVisualTransform(page, first, &move, 1), 0) << dvkErrorGetMessage();
  EXPECT_NE(fillOf(first).patternStream, shared);
  EXPECT_EQ(zpDictProbe(zpStreamGetDict(shared), "Matrix"), nullptr);
  close();
  // A form that names the page's Pattern category may draw the pattern wherever it is used.
  ASSERT_NE(loadContent(content, "0 0 100 100", "<< /Pattern 6 0 R /XObject << /F 7 0 R >> >>",
                        {kTiling, "<< /P 5 0 R >>",
                         "<< /Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources << /Pattern 6 0 R >> "
                         "/Length 33 >>\nstream\n/Pattern cs /P scn 0 0 50 50 re f\nendstream"}),
            nullptr);
  first = nth(0);
  shared = fillOf(first).patternStream;
  ASSERT_EQ(zpVisualTransform(page, first, &move, 1), 0) << dvkErrorGetMessage();
  EXPECT_NE(fillOf(first).patternStream, shared);
  EXPECT_EQ(zpDictProbe(zpStreamGetDict(shared), "Matrix"), nullptr);
}

// A page drawing a form at half size, placed by its Matrix too, whose square is filled with the
// tiling pattern; and the form's path.
class FormPattern : public PatternFollow {
 protected:
  void SetUp() override {
    const std::string form = "/Pattern cs /P scn 0 0 100 100 re f";
    ASSERT_NE(loadContent("q 0.5 0 0 0.5 20 10 cm /F Do Q", "0 0 200 100", "<< /XObject << /F 6 0 R >> >>",
                          {kTiling, "<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Matrix [1 0 0 1 10 0] "
                                    "/Resources << /Pattern << /P 5 0 R >> >> /Length " +
                                        std::to_string(form.size()) + " >>\nstream\n" + form + "\nendstream"}),
              nullptr);
    for (ZPVisual* v = page->head->next; v && !path; v = zpVisualWalkNext(v))
      if (v->type == ZPVISUAL_PATH && fillOf(v).kind == ZP_CS_PATTERN) path = v;
    ASSERT_NE(path, nullptr);
    ASSERT_NE(zpVisualGetParentForm(path), nullptr);
  }
  ZPVisual* path = nullptr;
  // Where the square is drawn on the page.
  const ZPRect square{60, 25, 10, 75};
};

// Dissolved, the form's shapes are drawn from the page: the form's whole placement (its Matrix in
// the CTM at its Do) moves onto their patterns, which show what they showed inside the form.
TEST_F(FormPattern, ADissolvedFormsShapesKeepTheirPatternsWhereTheFormDrewThem) {
  skipWithoutTools();
  const Picture before = draw(contentFile(), "before");
  ASSERT_EQ(zpVisualUngroupForms(page, path), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpVisualGetParentForm(path), nullptr);
  ASSERT_EQ(zpPageStreamModify(page), 0) << dvkErrorGetMessage();
  EXPECT_EQ(differing(before, saveAndDraw("dissolved"), square, 0, 0), 0);
}

// A changed form written into the page paints with a copy of its pattern placed by the form; the
// form keeps the original, and a second write names the same copy.
TEST_F(FormPattern, AFormWrittenIntoThePagePaintsWithOneCopyPlacedByTheForm) {
  skipWithoutTools();
  const Picture before = draw(contentFile(), "before");
  ZPStream* original = fillOf(path).patternStream;
  reinterpret_cast<ZPFormGroup*>(zpVisualGetParentForm(path))->modified = 1;
  ASSERT_EQ(zpPageStreamModify(page), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpPageStreamModify(page), 0) << dvkErrorGetMessage();
  EXPECT_EQ(fillOf(path).patternStream, original);
  EXPECT_EQ(zpDictProbe(zpStreamGetDict(original), "Matrix"), nullptr);
  ZPDict* patterns = zpDictProbeDict(page->resources, "Pattern");
  ASSERT_NE(patterns, nullptr);
  int named = 0;
  for (ZPDictEntry* e = zpDictFirstEntry(patterns); e; e = zpDictNextEntry(e)) named++;
  EXPECT_EQ(named, 1);
  EXPECT_EQ(differing(before, saveAndDraw("inline"), square, 0, 0), 0);
}

TEST_F(PatternFollow, ABrokenPatternStopsTheMoveBeforeAnythingChanges) {
  ASSERT_NE(loadContent("/Pattern cs /P scn 0 0 50 50 re f", "0 0 200 100", "<< /Pattern << /P 5 0 R >> >>",
                        {"<< /Shading << /ShadingType 2 >> >>"}),
            nullptr);
  ZPVisual* path = nth(0);
  ZPMatrix move{1, 0, 0, 1, 3, 0};
  EXPECT_EQ(zpVisualTransform(page, path, &move, 1), DVK_ERR_NOT_AVAILABLE);
  EXPECT_NEAR(path->bbox.left, 0, 1e-3);
  EXPECT_EQ(zpDictProbe(fillOf(path).patternDict, "Matrix"), nullptr);
}

}  // namespace
