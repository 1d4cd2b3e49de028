// Character images: one character of a real file's font drawn alone into a grey PNG picture
// ("tvtool char-image") and judged against pdftoppm's render of a page that shows the same
// character at the same size; the cell scale of each kind of font program ("tvtool char-scale");
// the glyph record and padding the pictures are made from; failures. Pages are made at test time by
// charimage_pages.py (reportlab, pdflatex and hand-written Type 3 fonts).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "content/zpvisual.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "fonts/zpstoredfont.h"
#include "pdf/zpfdict.h"
#include "pdf_testutil.h"
#include "platform/tempfiles.h"
#include "render/ripcharimage.h"
#include "render/ripglyph.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tool_testutil.h"
#include "tools/text_fixtures.h"
#include "fonts/zpdocfonts.h"

namespace {

// One file of the producer: the font's resource name, the code shown and its size.
struct Shown {
  std::string font;
  int code = 0;
  std::string size;
};

class CharImagePages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempDir;
    made_ = run(std::string(textfixtures::kPython) + " " + q(testFile("render/charimage_pages.py")) + " " +
                q(folder_->file("")));
    std::istringstream lines(readFile(folder_->file("manifest.txt")));
    std::string name;
    Shown s;
    while (lines >> name >> s.font >> s.code >> s.size) shown_[name] = s;
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
    shown_.clear();
  }
  void SetUp() override { ASSERT_EQ(made_.status, 0) << made_.out; }

  static std::string file(const std::string& name) { return folder_->file(name + ".pdf"); }
  static const Shown& shown(const std::string& name) { return shown_[name]; }
  static ToolRun charImage(const std::string& name, const std::string& code, const std::string& out) {
    const Shown& s = shown_[name];
    return tvtool("char-image " + q(file(name)) + " 1 " + q(s.font) + " " + code + " " + q(out) + " --size " + s.size);
  }
  static ToolRun charScale(const std::string& name, const std::string& cell) {
    return tvtool("char-scale " + q(file(name)) + " 1 " + q(shown_[name].font) + " " + cell);
  }

  static TempDir* folder_;
  static ToolRun made_;
  static std::map<std::string, Shown> shown_;
};

TempDir* CharImagePages::folder_ = nullptr;
ToolRun CharImagePages::made_;
std::map<std::string, Shown> CharImagePages::shown_;

// What charimage_judge.py says of two pictures.
struct Judged {
  int width = 0, height = 0;
  std::string mode;
  int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
  int peerX0 = -1, peerY0 = -1, peerX1 = -1, peerY1 = -1;
  double match = 0;
};

bool judge(const std::string& ours, const std::string& peer, Judged* j, std::string* why) {
  ToolRun r = run(std::string(textfixtures::kPython) + " " + q(testFile("render/charimage_judge.py")) + " " + q(ours) +
                  " " + q(peer));
  std::istringstream in(r.out);
  in.imbue(std::locale::classic());
  std::string ourWord, peerWord, peerMode, matchWord;
  int peerW = 0, peerH = 0;
  if (r.status != 0 || !(in >> ourWord >> j->width >> j->height >> j->mode >> j->x0 >> j->y0 >> j->x1 >> j->y1) ||
      !(in >> peerWord >> peerW >> peerH >> peerMode >> j->peerX0 >> j->peerY0 >> j->peerX1 >> j->peerY1) ||
      !(in >> matchWord >> j->match)) {
    *why = "charimage_judge.py: " + r.out;
    return false;
  }
  return true;
}

// The picture of each kind of font program: grey, the glyph's ink exactly 200 pixels inside every
// edge, as large as pdftoppm draws it (a couple of pixels either way), the same way up, and on the
// baseline pdftoppm puts it on (its pages show the character at y = 100 of 300, so that the origin
// lies between pixel rows 199 and 200; the pdflatex page places its own).
TEST_F(CharImagePages, PicturesMatchTheGlyphAsPdftoppmDrawsIt) {
  const struct {
    const char* name;
    bool originAt100;
  } cases[] = {{"helvetica", true}, {"truetype", true}, {"type1", false}, {"type3-box", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string ours = dir.file("ours.png"), peer = dir.file("peer.png");
    ToolRun r = charImage(c.name, std::to_string(shown(c.name).code), ours);
    ASSERT_EQ(r.status, 0) << r.out;
    int glyphW = 0, glyphH = 0, baseline = 0;
    ASSERT_EQ(sscanf(r.out.c_str(), "glyph %d x %d pixels, baseline %d", &glyphW, &glyphH, &baseline), 3) << r.out;
    ToolRun p = run("pdftoppm -r 72 -gray -png -singlefile " + q(file(c.name)) + " " + q(dir.file("peer")));
    ASSERT_EQ(p.status, 0) << p.out;
    Judged j;
    std::string why;
    ASSERT_TRUE(judge(ours, peer, &j, &why)) << why;
    EXPECT_EQ(j.mode, "L");
    EXPECT_EQ(j.x0, RIP_CHAR_PAD);
    EXPECT_EQ(j.y0, RIP_CHAR_PAD);
    EXPECT_EQ(j.width - 1 - j.x1, RIP_CHAR_PAD);
    EXPECT_EQ(j.height - 1 - j.y1, RIP_CHAR_PAD);
    EXPECT_NEAR(j.x1 - j.x0, j.peerX1 - j.peerX0, 2);
    EXPECT_NEAR(j.y1 - j.y0, j.peerY1 - j.peerY0, 2);
    EXPECT_GE(j.match, 0.85);
    // The grey glyph the tool reports is the picture's glyph, give or take its lightest edge.
    EXPECT_NEAR(glyphW, j.x1 - j.x0 + 1, 1);
    EXPECT_NEAR(glyphH, j.y1 - j.y0 + 1, 1);
    if (c.originAt100) {
      EXPECT_NEAR(baseline, 199 - j.peerY1, 1);
    }
  }
}

// The cell scale by program kind: TrueType always 45 whatever the cell; a Type 3 font by its
// characters' pictures at size 1 (the box glyph covers one pixel there: 0.7 of the cell height),
// 1 when its glyphs draw nothing; Type 1 by its FontBBox ([-33 -250 945 749] for the pdflatex
// font: 0.8 of the cell, baseline 0.25 of the scale) and, for Helvetica, which is given none, by
// the installed program's box.
TEST_F(CharImagePages, CellScaleFollowsTheKindOfProgram) {
  const struct {
    const char* name;
    const char* cell;
    double scale;
    int baseline;  // -1: not judged
  } cases[] = {
      {"truetype", "100 100", 45, -1}, {"truetype", "20 300", 45, -1}, {"type3-empty", "100 100", 1, 0},
      {"type3-box", "100 60", 42, -1}, {"type3-box", "100 100", 70, 0}, {"type1", "100 100", 80, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.cell);
    ToolRun r = charScale(c.name, c.cell);
    ASSERT_EQ(r.status, 0) << r.out;
    double scale = 0;
    int baseline = 0;
    ASSERT_EQ(sscanf(r.out.c_str(), "scale %lf baseline %d", &scale, &baseline), 2) << r.out;
    EXPECT_NEAR(scale, c.scale, 0.01);
    if (c.baseline >= 0) {
      EXPECT_EQ(baseline, c.baseline);
    }
  }
  ToolRun r = charScale("helvetica", "100 100");
  double scale = 0;
  int baseline = 0;
  ASSERT_EQ(sscanf(r.out.c_str(), "scale %lf baseline %d", &scale, &baseline), 2) << r.out;
  EXPECT_GT(scale, 40);
  EXPECT_LE(scale, 80);
  EXPECT_GT(baseline, 0);
}

// Failures are errors with their code and leave no picture: a glyph that draws nothing, a code
// without glyph procedure, a font the page does not have, a Type 3 font without procedures; bad
// arguments are usage errors.
TEST_F(CharImagePages, FailuresLeaveNoPicture) {
  TempDir dir;
  const std::string out = dir.file("out.png");
  const struct {
    const char* name;
    const char* font;  // null: the file's own
    const char* code;
    int status;
    const char* says;
  } cases[] = {
      {"type3-empty", nullptr, "97", 1, "error 3:"},
      {"type3-box", nullptr, "0x41", 1, "error 3:"},
      {"type3-box", "F9", "97", 1, "error 3:"},
      {"type3-box", nullptr, "0xZZ", 2, "CODE"},
      {"type3-box", nullptr, "65536", 2, "CODE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.code);
    const std::string font = c.font ? c.font : shown(c.name).font;
    ToolRun r = tvtool("char-image " + q(file(c.name)) + " 1 " + font + " " + c.code + " " + q(out));
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  ToolRun r = tvtool("char-image " + q(file("type3-box")) + " 1 F1 97 " + q(out) + " --size 0");
  EXPECT_EQ(r.status, 2) << r.out;
  // A Type 3 font without CharProcs has no program: no picture, and scale 0.
  const std::string content = "BT /F1 100 Tf 100 100 Td (a) Tj ET";
  const std::string pdf = makePdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 5 0 R >> >> "
       "/Contents 4 0 R >>",
       "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
       "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
       "/Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [500] >>"});
  writeFile(dir.file("noprocs.pdf"), pdf);
  r = tvtool("char-image " + q(dir.file("noprocs.pdf")) + " 1 F1 97 " + q(out));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("error 3: character image: the font has no program"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(out));
  r = tvtool("char-scale " + q(dir.file("noprocs.pdf")) + " 1 F1 100 100");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "scale 0 baseline 0\n");
}

// In the engine: a character picture is drawn outside the document's glyph cache, while a glyph map
// asked for is kept there like a page's; the picture is a registered temporary ".png" file; missing
// or unusable arguments give NULL with the error.
TEST_F(CharImagePages, PicturesStayOutOfTheGlyphCacheAndArgumentsAreChecked) {
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  ZPDoc* doc = zpDocOpen(file("truetype").c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ZPDict* fonts = zpDictProbeDict(zpPageGetResources(page), "Font");
  ZPFont* font = zpFontLoadFromDict(doc, zpDictProbeDict(fonts, shown("truetype").font.c_str()), nullptr);
  ASSERT_NE(font, nullptr) << dvkErrorGetMessage();
  const int code = shown("truetype").code;

  char* path = ripGetCharacterImage(page, font, code, 40, 0);
  ASSERT_NE(path, nullptr) << dvkErrorGetMessage();
  const std::string name = path;
  EXPECT_EQ(name.substr(name.size() - 4), ".png");
  EXPECT_TRUE(std::filesystem::exists(name));
  EXPECT_EQ(platTempFileForget(path), 1);
  unlink(path);
  free(path);
  ZPStoredFonts* lookup = zpDocGetFontLookup(doc);
  EXPECT_TRUE(!lookup || lookup->glyphCount == 0);

  int32_t w = 0, h = 0, baseline = 0;
  uint8_t* map = ripGetCharacterBitmap(page, font, code, 40, 0, &w, &h, &baseline);
  ASSERT_NE(map, nullptr) << dvkErrorGetMessage();
  free(map);
  lookup = zpDocGetFontLookup(doc);
  ASSERT_NE(lookup, nullptr);
  EXPECT_EQ(lookup->glyphCount, 1);
  // "g" at 40 points: about 18 x 30 pixels, reaching 8 or 9 below its baseline.
  EXPECT_NEAR(w, 18, 2);
  EXPECT_NEAR(h, 30, 2);
  EXPECT_NEAR(baseline, -8, 1);

  const struct {
    ZPPage* page;
    ZPFont* font;
    int32_t code;
    float size;
  } bad[] = {{nullptr, font, code, 40}, {page, nullptr, code, 40}, {page, font, -1, 40},
             {page, font, 0x10000, 40}, {page, font, code, 0},   {page, font, code, 1001}};
  for (const auto& b : bad) {
    dvkErrorClear();
    EXPECT_EQ(ripGetCharacterBitmap(b.page, b.font, b.code, b.size, 0, &w, &h, nullptr), nullptr);
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);
  }
  ZPRect box{};
  EXPECT_EQ(ripGetCharactersBox(page, nullptr, 1, &box), DVK_ERR_INVALID_ARG);
  zpPageRelease(page);
  zpDocClose(doc);
}

// Padding: 200 white pixels on every side, the old map copied at (200, 200); the old map comes back
// when there is nothing to pad.
TEST(CharImageMaps, PadBytemapSurroundsTheMapWithWhite) {
  uint8_t map[6] = {1, 2, 3, 4, 5, 6};  // 2 rows of 3
  int32_t h = 2, w = 3;
  uint8_t* padded = ripPadBytemap(map, &h, &w);
  ASSERT_NE(padded, map);
  ASSERT_EQ(h, 402);
  ASSERT_EQ(w, 403);
  EXPECT_EQ(padded[0], 255);
  EXPECT_EQ(padded[199 * 403 + 200], 255);
  EXPECT_EQ(padded[200 * 403 + 199], 255);
  EXPECT_EQ(padded[200 * 403 + 200], 1);
  EXPECT_EQ(padded[200 * 403 + 202], 3);
  EXPECT_EQ(padded[201 * 403 + 200], 4);
  EXPECT_EQ(padded[201 * 403 + 203], 255);
  EXPECT_EQ(padded[202 * 403 + 200], 255);
  EXPECT_EQ(padded[401 * 403 + 402], 255);
  free(padded);
  int32_t zero = 0;
  w = 3;
  EXPECT_EQ(ripPadBytemap(map, &zero, &w), map);
  EXPECT_EQ(zero, 0);
  EXPECT_EQ(ripPadBytemap(nullptr, &h, &w), nullptr);
}

// The glyph record keeps maps cut to their ink, the baseline moved with the rows cut below; a one-bit
// map stays one bit (bits repacked from the new first column); a map without ink leaves none.
TEST(CharImageMaps, GlyphRecordKeepsMapsCutToTheirInk) {
  ScopedGlobal global;
  RipCharGlyph record{};
  // Grey, 4 x 3, row 0 lowest: ink at columns 1-2 of rows 1-2.
  const uint8_t grey[12] = {255, 255, 255, 255, 255, 0, 200, 255, 255, 100, 255, 255};
  RipGlyphMapView view{grey, 4, 3, 4, 0, -5, RIP_GLYPH_MAP_GREY};
  ASSERT_EQ(ripCharGlyphKeep(&record, &view), 0);
  ASSERT_NE(record.map8, nullptr);
  EXPECT_EQ(record.width8, 2);
  EXPECT_EQ(record.height8, 2);
  EXPECT_EQ(record.baseline8, -4);
  const uint8_t expected[4] = {0, 200, 100, 255};
  for (int i = 0; i < 4; i++) EXPECT_EQ(record.map8[i], expected[i]) << i;
  // One bit, 10 x 2 with a row stride of 3: ink at x 3 and 9 of row 1 only.
  const uint8_t bits[6] = {0, 0, 0, 0x10, 0x40, 0};
  RipGlyphMapView oneBit{bits, 10, 2, 3, 0, 2, RIP_GLYPH_MAP_ONE_BIT};
  ASSERT_EQ(ripCharGlyphKeep(&record, &oneBit), 0);
  ASSERT_NE(record.map1, nullptr);
  EXPECT_EQ(record.width1, 7);
  EXPECT_EQ(record.height1, 1);
  EXPECT_EQ(record.baseline1, 3);
  EXPECT_EQ(record.map1[0], 0x82);
  ASSERT_NE(record.map8, nullptr);  // the other kind stays
  const uint8_t blank[4] = {255, 255, 255, 255};
  RipGlyphMapView none{blank, 2, 2, 2, 0, 0, RIP_GLYPH_MAP_GREY};
  ASSERT_EQ(ripCharGlyphKeep(&record, &none), 0);
  EXPECT_EQ(record.map8, nullptr);
  EXPECT_EQ(record.width8, 0);
  ripCharGlyphFreeMaps(&record);
  EXPECT_EQ(record.map1, nullptr);
}

}  // namespace
