// Complex-script shaping: the glyphs of a run over a FreeType face, judged against HarfBuzz's own
// command-line shaper (hb-shape) on the same Noto font and text.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "content/content_testutil.h"
#include "content/zptextvisual.h"
#include "pdf/zpsettings.h"
#include "text/zpshaping.h"
#include "text/zptext.h"
#include "text/zptextcluster.h"
#include "text/zptline.h"
#include "text/zptlgalley.h"
#include "fonts/zpsysfonts.h"
#include "tool_testutil.h"

namespace {

const std::string kNoto = "/usr/share/fonts/truetype/noto/";

struct Face {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  explicit Face(const std::string& path) {
    if (FT_Init_FreeType(&lib) == 0) FT_New_Face(lib, path.c_str(), 0, &face);
  }
  ~Face() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
};

struct Expected {
  uint32_t g, cl;
  int dx, dy, ax, ay;
};

std::string unicodes(const std::u16string& text) {
  std::string out;
  char item[16];
  for (char16_t c : text) {
    snprintf(item, sizeof item, "%sU+%04X", out.empty() ? "" : ",", static_cast<unsigned>(c));
    out += item;
  }
  return out;
}

// What hb-shape gives for the units [first, first + count) of text, the rest given as context.
std::vector<Expected> hbShape(const std::string& font, const std::u16string& text, size_t first, size_t count) {
  std::string command = "hb-shape --output-format=json --no-glyph-names --unicodes=" +
                        unicodes(text.substr(first, count));
  if (first > 0) command += " --unicodes-before=" + unicodes(text.substr(0, first));
  if (first + count < text.size()) command += " --unicodes-after=" + unicodes(text.substr(first + count));
  command += " '" + font + "'";
  ToolRun r = runStdout(command);
  EXPECT_EQ(r.status, 0) << command;
  std::vector<Expected> out;
  static const std::regex item(
      R"(\{"g":(\d+),"cl":(\d+),"dx":(-?\d+),"dy":(-?\d+),"ax":(-?\d+),"ay":(-?\d+)\})");
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), item); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    out.push_back({uint32_t(std::stoul(m[1])), uint32_t(std::stoul(m[2])), std::stoi(m[3]), std::stoi(m[4]),
                   std::stoi(m[5]), std::stoi(m[6])});
  }
  EXPECT_FALSE(out.empty()) << command << "\n" << r.out;
  return out;
}

std::string faceFile(const std::string& name) {
  std::string path = kNoto + name;
  return access(path.c_str(), R_OK) == 0 ? path : std::string();
}

}  // namespace

// Every shaped run gives the glyph ids and positions HarfBuzz's own shaper gives: Arabic joining
// and ligatures, Hebrew points, Devanagari conjuncts, reordered vowel signs and marks.
TEST(Shaping, RunsMatchHarfBuzzShaper) {
  struct Case {
    const char* font;
    std::u16string text;
    size_t first, count;  // the run inside the text; the rest is context
    int rtl;
  } cases[] = {
      {"NotoSansArabic-Regular.ttf", u"مرحبا بالعالم", 0, 13, 1},
      {"NotoSansArabic-Regular.ttf", u"بِسْمِ ٱللَّهِ", 0, 14, 1},     // marks placed on their bases
      {"NotoSansArabic-Regular.ttf", u"لا (سلام)", 0, 9, 1},            // lam-alef ligature, brackets
      {"NotoSansArabic-Regular.ttf", u"كتب", 1, 1, 1},                  // medial form from its context
      {"NotoSansHebrew-Regular.ttf", u"שָׁלוֹם עוֹלָם", 0, 13, 1},
      {"NotoSansHebrew-Regular.ttf", u"בְּרֵאשִׁית", 0, 11, 1},
      {"NotoSansDevanagari-Regular.ttf", u"नमस्ते दुनिया", 0, 13, 0},
      {"NotoSansDevanagari-Regular.ttf", u"क्षत्रिय हिंदी", 0, 14, 0},  // conjuncts, pre-base i
      {"NotoSansDevanagari-Regular.ttf", u"कि", 1, 1, 0},               // a lone sign: dotted circle
  };
  for (const Case& k : cases) {
    std::string path = faceFile(k.font);
    if (path.empty()) {
      ADD_FAILURE() << k.font << " is not installed (fonts-noto-core)";
      continue;
    }
    SCOPED_TRACE(std::string(k.font) + " " + unicodes(k.text));
    Face f(path);
    ASSERT_NE(f.face, nullptr);
    // What a drawing left on the face (a size and a slanted, doubled transform) changes nothing.
    FT_Matrix slant = {2 << 16, 1 << 15, 0, 2 << 16};
    FT_Set_Char_Size(f.face, 0, 12 * 64, 0, 0);
    FT_Set_Transform(f.face, &slant, nullptr);
    std::vector<Expected> want = hbShape(path, k.text, k.first, k.count);
    std::vector<ZPShapedGlyph> got(64);
    int32_t n = 0;
    int rtl = -1;
    ASSERT_EQ(zpShapeFaceRun(f.face, k.text.data(), int32_t(k.text.size()), int32_t(k.first),
                             int32_t(k.first + k.count - 1), got.data(), int32_t(got.size()), &n, &rtl),
              1);
    EXPECT_EQ(rtl, k.rtl);
    ASSERT_EQ(size_t(n), want.size());
    for (size_t j = 0; j < want.size(); j++) {
      SCOPED_TRACE("glyph " + std::to_string(j));
      EXPECT_EQ(got[j].gid, want[j].g);
      // hb-shape counts clusters from the start of the run's own text.
      EXPECT_EQ(got[j].cluster - k.first, want[j].cl);
      EXPECT_FLOAT_EQ(got[j].xOffset, float(want[j].dx));
      EXPECT_FLOAT_EQ(got[j].yOffset, float(want[j].dy));
      EXPECT_FLOAT_EQ(got[j].xAdvance, float(want[j].ax));
      EXPECT_FLOAT_EQ(got[j].yAdvance, float(want[j].ay));
    }
  }
}

// Latin text is drawn from its codes; a run outside its text or with no face is refused.
TEST(Shaping, LatinAndUnusableRunsAreLeftUnshaped) {
  std::string path = faceFile("NotoSansArabic-Regular.ttf");
  if (path.empty()) GTEST_SKIP() << "no Noto Arabic face";
  Face f(path);
  ASSERT_NE(f.face, nullptr);
  std::vector<ZPShapedGlyph> got(8);
  int32_t n = -1;
  int rtl = -1;
  const std::u16string latin = u"Hello";
  EXPECT_EQ(zpShapeFaceRun(f.face, latin.data(), 5, 0, 4, got.data(), 8, &n, &rtl), 0);
  EXPECT_EQ(n, 0);
  const std::u16string arabic = u"سلام";
  struct Bad {
    FT_Face face;
    int32_t length, first, last;
  } bad[] = {{nullptr, 4, 0, 3}, {f.face, 4, -1, 2}, {f.face, 4, 2, 1}, {f.face, 4, 0, 4}, {f.face, 0, 0, 0}};
  for (const Bad& b : bad) {
    EXPECT_EQ(zpShapeFaceRun(b.face, arabic.data(), b.length, b.first, b.last, got.data(), 8, &n, &rtl), 0);
    EXPECT_EQ(n, 0);
  }
  // More glyphs than room: the count says how many there were, only the room is written.
  std::vector<ZPShapedGlyph> small(2);
  EXPECT_EQ(zpShapeFaceRun(f.face, arabic.data(), 4, 0, 3, small.data(), 2, &n, &rtl), 1);
  EXPECT_EQ(n, 3);  // seen, the lam-alef ligature, meem
}

// Lines of characters in a PDF font made from the Noto Arabic program (CIDFontType2, Identity-H,
// CIDs equal to glyph ids), each character's code the glyph of its letter.
class ShapeLineTest : public ContentFileTest {
 protected:
  virtual const char* fontFile() const { return "NotoSansArabic-Regular.ttf"; }
  virtual std::u16string letters() const { return u"سلامكتب«»ا "; }
  std::string path;
  ZPText* model = nullptr;
  ZPFont* control = nullptr;
  std::vector<ZPTLine*> made;
  Face* face = nullptr;
  uint8_t oldBidi = 0;

  void SetUp() override {
    path = faceFile(fontFile());
    if (path.empty()) GTEST_SKIP() << "no " << fontFile();
    ASSERT_NO_FATAL_FAILURE(ContentFileTest::SetUp());
    face = new Face(path);
    ASSERT_NE(face->face, nullptr);
    std::string program = readFile(path);
    // Code = CID = glyph; ToUnicode names each letter the tests use.
    std::string chars;
    int n = 0;
    for (char16_t c : letters()) {
      char item[40];
      snprintf(item, sizeof item, "<%04X> <%04X>\n", FT_Get_Char_Index(face->face, c), unsigned(c));
      chars += item;
      n++;
    }
    std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /A def "
                       "1 begincodespacerange <0000> <FFFF> endcodespacerange " + std::to_string(n) +
                       " beginbfchar\n" + chars + "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
    std::string font =
        "<< /Type /Font /Subtype /Type0 /BaseFont /NotoFace /Encoding /Identity-H /ToUnicode 6 0 R"
        " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /NotoFace"
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /CIDToGIDMap /Identity"
        " /DW 500 /FontDescriptor << /Type /FontDescriptor /FontName /NotoFace /Flags 4"
        " /FontBBox [0 -500 1000 1000] /ItalicAngle 0 /Ascent 1000 /Descent -500 /CapHeight 700 /StemV 80"
        " /FontFile2 5 0 R >> >>] >>";
    std::vector<std::string> extra = {
        "<< /Length " + std::to_string(program.size()) + " >>\nstream\n" + program + "\nendstream",
        "<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream"};
    char code[16];
    snprintf(code, sizeof code, "<%04X>", FT_Get_Char_Index(face->face, letters()[0]));
    ZPVisual* first = loadContent(std::string("BT /F1 10 Tf 100 200 Td ") + code + " Tj ET", "0 0 300 300",
                                  "<< /Font << /F1 " + font + " >> >>", extra);
    ASSERT_EQ(status, 0) << dvkErrorGetMessage();
    for (ZPVisual* v = first; v && !model; v = zpVisualWalkNext(v)) model = zpVisualAsText(v);
    ASSERT_NE(model, nullptr);
    control = zpDocCreateControlFont(doc);
    ASSERT_NE(control, nullptr);
    oldBidi = zpSetBidi(1);
  }

  void TearDown() override {
    if (path.empty()) return;
    zpSetBidi(oldBidi);
    for (ZPTLine* l : made) {
      zpTLFreeClusters(l);
      zpTLClearGalleyLines(l);
    }
    delete face;
    ContentFileTest::TearDown();
  }

  // A line of the text in the Arabic font, right to left unless told; '\n' is a paragraph mark.
  ZPTLine* line(const std::u16string& text, bool rtl = true) {
    ZPTLine* l = zpTLCreate(page);
    EXPECT_NE(l, nullptr);
    made.push_back(l);
    for (char16_t c : text) {
      ZPText* t = zpTextCopy(page->visPool, model);
      zpVisualSetNext(&t->header, nullptr);
      zpVisualSetPrev(&t->header, nullptr);
      t->chars->count = 1;
      if (c == u'\n') {
        t->font = control;
        t->chars->chars[0].code = 10;
      } else {
        t->chars->chars[0].code = uint16_t(FT_Get_Char_Index(face->face, c));
        t->direction = rtl ? 1 : 0;
      }
      EXPECT_EQ(zpTLPutCharPtr(l, l->count, &t->header), 0);
    }
    return l;
  }

  static ZPText* at(ZPTLine* l, int i) { return zpVisualAsText(l->chars[i]); }
};

// The glyphs hung on the characters are HarfBuzz's glyphs with its advances; each belongs to the
// character it came from.
TEST_F(ShapeLineTest, LineCarriesTheShapersGlyphs) {
  const std::u16string word = u"كتب";
  ZPTLine* l = line(word + u"\n");
  EXPECT_EQ(zpTLShapeLine(l), 0);
  std::vector<Expected> want = hbShape(path, word, 0, word.size());
  ASSERT_EQ(want.size(), 3u);  // kaf, teh, beh: no ligature here
  for (const Expected& e : want) {
    SCOPED_TRACE("cluster " + std::to_string(e.cl));
    ZPClusterGlyph* g = zpTextGetClusterHead(at(l, int(e.cl)));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(zpClusterCount(g), 1);
    EXPECT_EQ(g->gid, e.g);
    EXPECT_EQ(g->cid, e.g);  // Identity: the CID is the glyph
    EXPECT_FLOAT_EQ(g->xAdvance, float(e.ax));
    EXPECT_EQ(g->flag, 0);
  }
  EXPECT_EQ(zpTextGetClusterHead(at(l, 3)), nullptr);  // the paragraph mark is never shaped
  zpTLFreeParaClusters(l);
  for (int i = 0; i < l->count; i++) EXPECT_EQ(zpTextGetClusterHead(at(l, i)), nullptr);
}

// A lam-alef ligature: the lam carries the ligature, the alef no glyph of its own but the
// invisible zero-width one.
TEST_F(ShapeLineTest, LigatureHangsOnItsFirstCharacter) {
  ZPTLine* l = line(u"لا");
  zpTLShapeLine(l);
  std::vector<Expected> want = hbShape(path, u"لا", 0, 2);
  ASSERT_EQ(want.size(), 1u);
  ZPClusterGlyph* lam = zpTextGetClusterHead(at(l, 0));
  ASSERT_NE(lam, nullptr);
  EXPECT_EQ(lam->gid, want[0].g);
  EXPECT_FLOAT_EQ(lam->xAdvance, float(want[0].ax));
  ZPClusterGlyph* alef = zpTextGetClusterHead(at(l, 1));
  ASSERT_NE(alef, nullptr);
  EXPECT_FALSE(zpClusterIsEmptyMarker(alef));
  EXPECT_EQ(alef->flag, 1);
  EXPECT_FLOAT_EQ(alef->xAdvance, 1);
  EXPECT_EQ(at(l, 1)->charSpacing, 0);
}

// A bracket in right-to-left text is drawn with its mirror image's glyph (the font has no
// parentheses: its guillemets are the brackets here).
TEST_F(ShapeLineTest, BracketInRightToLeftTextGetsItsMirror) {
  ZPTLine* l = line(u"«كتب»");
  zpTLShapeLine(l);
  ZPClusterGlyph* open = zpTextGetClusterHead(at(l, 0));
  ASSERT_NE(open, nullptr);
  uint32_t closeGlyph = FT_Get_Char_Index(face->face, u'»');
  ASSERT_NE(closeGlyph, 0u);
  EXPECT_EQ(open->gid, closeGlyph);
  EXPECT_EQ(open->cid, closeGlyph);
}

// Nothing is shaped with complex scripts off, for Latin text, or for a line whose codes are
// Unicode values.
TEST_F(ShapeLineTest, UnshapedLines) {
  ZPTLine* arabic = line(u"سلام");
  zpSetBidi(0);
  zpTLShapeLine(arabic);
  EXPECT_EQ(zpTextGetClusterHead(at(arabic, 0)), nullptr);
  zpSetBidi(1);
  zpTextSetIsUnicode(&at(arabic, 3)->header, 1);
  at(arabic, 3)->chars->chars[0].code = u'م';
  zpTLShapePara(arabic);
  for (int i = 0; i < arabic->count; i++) EXPECT_EQ(zpTextGetClusterHead(at(arabic, i)), nullptr);
  // Punctuation before the letters does not make a run Latin: the letters' script decides.
  ZPTLine* quoted = line(u"«سلام»");
  zpTLShapeLine(quoted);
  EXPECT_NE(zpTextGetClusterHead(at(quoted, 1)), nullptr);
  // A single blank is never a run of its own.
  ZPTLine* blank = line(u" ");
  EXPECT_EQ(zpTLShapeRun(blank, 0, 0), 0);
  EXPECT_EQ(zpTLShapeRun(blank, 0, 5), 0);
  EXPECT_EQ(zpTLShapeRun(nullptr, 0, 0), 0);
}

class ShapeDevanagariLineTest : public ShapeLineTest {
 protected:
  const char* fontFile() const override { return "NotoSansDevanagari-Regular.ttf"; }
  std::u16string letters() const override { return u"नमस्तेदुनियाकि "; }
};

// Left to right: reading the characters' glyphs in order gives the shaper's glyphs in order, the
// reordered vowel sign and the conjunct included; a virama folded into a conjunct keeps only the
// invisible zero-width glyph.
TEST_F(ShapeDevanagariLineTest, GlyphsInCharacterOrderAreTheShapersGlyphs) {
  for (std::u16string word : {std::u16string(u"नमस्ते"), std::u16string(u"दुनिया"), std::u16string(u"कि")}) {
    SCOPED_TRACE(unicodes(word));
    ZPTLine* l = line(word, false);
    zpTLShapeLine(l);
    std::vector<Expected> want = hbShape(path, word, 0, word.size());
    std::vector<const ZPClusterGlyph*> got;
    for (int i = 0; i < l->count; i++)
      for (const ZPClusterGlyph* g = zpTextGetClusterHead(at(l, i)); g; g = g->next)
        if (!g->flag) got.push_back(g);
        else EXPECT_FLOAT_EQ(g->xAdvance, 1);
    ASSERT_EQ(got.size(), want.size());
    for (size_t j = 0; j < want.size(); j++) {
      EXPECT_EQ(got[j]->gid, want[j].g) << j;
      EXPECT_FLOAT_EQ(got[j]->xAdvance, float(want[j].ax)) << j;
      EXPECT_FLOAT_EQ(got[j]->xOffset, float(want[j].dx)) << j;
    }
  }
}

class ShapeHebrewLineTest : public ShapeLineTest {
 protected:
  const char* fontFile() const override { return "NotoSansHebrew-Regular.ttf"; }
  std::u16string letters() const override { return u"שָׁלוֹםבְּרֵאִית "; }
};

// Right to left with points: every glyph of the shaper, with its advance and offset, hangs on one
// character of its cluster, and every character without one is invisible.
TEST_F(ShapeHebrewLineTest, PointedWordsCarryEveryGlyphOfTheShaper) {
  for (std::u16string word : {std::u16string(u"שָׁלוֹם"), std::u16string(u"בְּרֵאשִׁית")}) {
    SCOPED_TRACE(unicodes(word));
    ZPTLine* l = line(word);
    zpTLShapeLine(l);
    std::vector<Expected> want = hbShape(path, word, 0, word.size());
    std::multiset<std::tuple<uint32_t, float, float, float>> got, expected;
    for (const Expected& e : want) expected.insert({e.g, float(e.ax), float(e.dx), float(e.dy)});
    for (int i = 0; i < l->count; i++) {
      const ZPClusterGlyph* g = zpTextGetClusterHead(at(l, i));
      ASSERT_NE(g, nullptr) << i;
      for (; g; g = g->next)
        if (!g->flag) got.insert({g->gid, g->xAdvance, g->xOffset, g->yOffset});
    }
    EXPECT_EQ(got, expected);
  }
}

// A hostile line: one base letter under thousands of points is one cluster; every character still
// ends with a chain of its own or an invisible glyph, and nothing reads past the line.
TEST_F(ShapeHebrewLineTest, OneLongClusterIsShapedWhole) {
  std::u16string word = u"ש" + std::u16string(3000, u'\u05B8');
  ZPTLine* l = line(word);
  zpTLShapeLine(l);
  int32_t visible = 0;
  for (int i = 0; i < l->count; i++) {
    const ZPClusterGlyph* g = zpTextGetClusterHead(at(l, i));
    ASSERT_NE(g, nullptr) << i;
    EXPECT_FALSE(zpClusterIsEmptyMarker(g)) << i;
    for (; g; g = g->next) visible += g->flag ? 0 : 1;
  }
  EXPECT_EQ(size_t(visible), hbShape(path, word, 0, word.size()).size());
}
