/*
 * Builds a Type 3 font by hand in an in-memory document and checks what its glyph procedures turn
 * into. The fixture defines the procedures, the font dictionary and a page that refer to each
 * other by label, then loads the page and the font. The tests look up a procedure by glyph name in
 * the raw font and run it on the page with a matrix and a chain buffer of their own. The resulting
 * visuals lie in that buffer, so it must outlive any read of them. The page's interpreter state is
 * shared by the runs, so several tests check that it comes back unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "content/zpcontentstate.h"
#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "fonts/font_testutil.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "fonts/zpfont.h"
#include "fonts/zprawfont.h"
#include "fonts/zptype3.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpstring.h"
#include "runtime/dvkchainbuff.h"

namespace {

// Lets a unique_ptr own a chain buffer. The visuals drawn into the chain go with it, so no visual
// pointer may be used after its Pool ends.
struct ChainFree {
  void operator()(DVKChain* c) const { dvkChainFree(c); }
};
using Pool = std::unique_ptr<DVKChain, ChainFree>;

// The glyph procedures of the hand-made font, by glyph name.
const std::vector<std::pair<std::string, std::string>> kProcs = {
    {"square", "500 0 d0 100 100 300 300 re f"},
    {"tri", "600 0 0 0 500 500 d1 0 0 m 500 0 l 250 500 l h f"},
    // A 2x2 bitmap glyph, as bitmap fonts draw them.
    {"bitmap", "500 0 0 0 400 400 d1 q 400 0 0 400 0 0 cm BI /IM true /W 2 /H 2 /BPC 1 ID \x90\x60 EI Q"},
    // The procedure draws with an image of the font's own Resources.
    {"stamp", "500 0 d0 q 200 0 0 200 50 50 cm /Im0 Do Q"},
    // The procedure shows text in the font itself.
    {"nested", "500 0 d0 BT /T3 1 Tf (A) Tj ET 0 0 10 10 re f"},
    // Saves the state over and over and never restores it.
    {"unbalanced", "500 0 d0 q q q q q q q q q q 2 0 0 2 0 0 cm 0 0 100 100 re f"},
};

// A page with one Type 3 font in its resources (T3, codes 65.. in kProcs order) and a held page.
class Type3FontTest : public MemDocTest {
 protected:
  // Held from SetUp on and released in TearDown.
  ZPPage* page = nullptr;
  ZPFont* font = nullptr;
  ZPRawFont* raw = nullptr;
  // Set only when loading left the font without a raw font; null means the fixture has nothing of
  // its own to free.
  ZPRawFont* ownRaw = nullptr;

  void SetUp() override {
    // A fatal failure inside the base SetUp returns from that function alone; the macro stops this
    // one too, before it uses the document.
    ASSERT_NO_FATAL_FAILURE(MemDocTest::SetUp());
    // Both strings are filled in kProcs order, so the Differences array starting at 65 gives 65
    // square, 66 tri, 67 bitmap, 68 stamp, 69 nested, 70 unbalanced. Adding or moving a procedure
    // shifts the codes, and LastChar, Widths and the codes in the tests must follow.
    std::string procs, names;
    for (auto& [name, body] : kProcs) {
      m.stream(name, body);
      procs += "/" + name + " @" + name + " ";
      names += "/" + name + " ";
    }
    // The length is explicit because the second pixel is a zero byte, where a plain C string would
    // end. Two by two pixels at 8 bits of gray make the 4 bytes.
    ZPStream* image = m.stream("image", std::string("\xff\x00\x00\xff", 4));
    image->dict = m.value("<< /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray >>",
                          ZPOBJ_DICT).payload.dict;
    m.define("procs", "<< " + procs + ">>");
    // The font names itself as /T3 in its own Resources, which is how the nested procedure can
    // select it. Code 71 gets the name "missing", which has an encoding entry and a width but no
    // procedure.
    m.define("font", "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1000 1000]"
                     " /CharProcs @procs /Encoding << /Type /Encoding /Differences [65 " + names + "/missing] >>"
                     " /FirstChar 65 /LastChar 71 /Widths [500 600 500 500 500 500 500]"
                     " /Resources << /XObject << /Im0 @image >> /Font << /T3 @font >> >> >>");
    ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 600 600] /Resources << /Font << /T3 @font >> >>"), 0);
    page = zpDocGetPage(m.doc, 0);
    ASSERT_NE(page, nullptr);
    font = zpFontLoad(m.doc, m.dict("font"), nullptr);
    ASSERT_NE(font, nullptr) << dvkErrorGetMessage();
    raw = font->rawFont;
    if (!raw) raw = ownRaw = zpType3RawFontCreate(m.doc, font, m.dict("procs"));
    ASSERT_NE(raw, nullptr);
    // Drops messages left by loading, so a message printed by a failing test comes from that test.
    dvkErrorClear();
  }
  void TearDown() override {
    // Detaches the raw font before it is freed, so the font keeps no dangling pointer. The check
    // for font matters because TearDown also runs after a SetUp that stopped early.
    if (font && font->rawFont == ownRaw) font->rawFont = nullptr;
    zpRawFontFree(ownRaw);
    zpPageRelease(page);
  }

  ZPObj* proc(const std::string& name) { return zpDictProbe(zpType3GetCharProcs(raw), name.c_str()); }

  // A one-character text visual of the font (heap).
  ZPText* text(int code) {
    ZPCharArray* chars = zpCharArrayCreate(nullptr, 1, "test chars");
    chars->count = 1;
    // Codes are 16 bits wide, so 300 stays 300 and does not wrap into the single-byte range.
    chars->chars[0].code = static_cast<uint16_t>(code);
    ZPRect box{0, 0, 10, 10};
    return zpTextCreate(font, 10, 0, &box, chars);
  }
};

TEST_F(Type3FontTest, RawFontKeepsTheProceduresNameAndMatrix) {
  EXPECT_EQ(raw->kind, ZPFONT_FILE_TYPE3);
  EXPECT_EQ(raw->filled, 1);
  EXPECT_EQ(raw->uniqueID, -1);
  EXPECT_EQ(zpType3GetCharProcs(raw), m.dict("procs"));
  ZPObj* matrix = zpDictProbe(raw->programDict, "FontMatrix");
  ASSERT_NE(matrix, nullptr);
  ASSERT_EQ(matrix->kind, ZPOBJ_ARRAY);
  // Compares pointers: the program dictionary shares the font's matrix array and does not copy it,
  // so a change made through one is seen through the other.
  EXPECT_EQ(matrix->payload.array, zpDictProbe(m.dict("font"), "FontMatrix")->payload.array);
  EXPECT_EQ(zpType3GetCharProcs(nullptr), nullptr);
  EXPECT_EQ(zpType3RawFontCreate(nullptr, font, m.dict("procs")), nullptr);
  EXPECT_EQ(zpType3RawFontCreate(m.doc, font, nullptr), nullptr);
}

TEST_F(Type3FontTest, ProgramNamesComeFromNameOrACountOverTheProcess) {
  // Makes a raw font from the given entries and returns its FontName. "(none)" means creation was
  // refused, "(no name)" that a program exists without a usable name.
  auto programName = [&](const std::string& entries) -> std::string {
    ZPDict* dict = m.value("<< /Type /Font /Subtype /Type3 " + entries + " /CharProcs @procs >>", ZPOBJ_DICT).payload.dict;
    ZPFont* f = zeroFontRecord(m.doc, dict);
    ZPRawFont* r = zpType3RawFontCreate(m.doc, f, m.dict("procs"));
    if (!r) return "(none)";
    ZPObj* name = zpDictProbe(r->programDict, "FontName");
    // Copied into a std::string before the raw font, and the dictionary reached through it, is
    // freed.
    std::string out = name && name->kind == ZPOBJ_NAME ? zpNameGetStr(name->payload.name) : "(no name)";
    zpRawFontFree(r);
    return out;
  };
  EXPECT_EQ(programName("/Name /Glyphs /FontMatrix [1 0 0 1 0 0]"), "Glyphs");
  std::string first = programName("/FontMatrix [1 0 0 1 0 0]");
  std::string second = programName("/FontMatrix [1 0 0 1 0 0]");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // prefix has 10 characters, hence the + 10 below.
  ASSERT_EQ(first.rfind("Type3Font_", 0), 0u) << first;
  // The counter belongs to the process, so its value depends on what ran earlier. Only the step is
  // fixed: Type3Font_4 would be followed by Type3Font_5.
  EXPECT_EQ(std::atoi(second.c_str() + 10), std::atoi(first.c_str() + 10) + 1);
  // Without a FontMatrix there is no program.
  EXPECT_EQ(programName("/Name /NoMatrix"), "(none)");
  // A FontMatrix that is not an array is refused just like an absent one.
  EXPECT_EQ(programName("/Name /BadMatrix /FontMatrix 5"), "(none)");
}

// Separates two failures: a code whose glyph name has no procedure gives ZPTYPE3_NO_GLYPH, while a
// code with no name at all gives DVK_ERR_DOES_NOT_EXIST. Null arguments give the latter as well.
TEST_F(Type3FontTest, CharHasPathAnswersPerCode) {
  struct Case {
    int code;
    int expected;
  } cases[] = {
      {65, 0},                  // square
      {70, 0},                  // unbalanced
      {71, ZPTYPE3_NO_GLYPH},   // named "missing", not in CharProcs
      {300, 0},                 // beyond the single-byte codes
      {20, DVK_ERR_DOES_NOT_EXIST},  // no glyph name
  };
  for (const Case& c : cases) {
    ZPText* t = text(c.code);
    EXPECT_EQ(zpType3CharHasPath(font, &t->header, raw), c.expected) << c.code;
    zpTextFree(t);
  }
  ZPText* t = text(65);
  EXPECT_EQ(zpType3CharHasPath(nullptr, &t->header, raw), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_EQ(zpType3CharHasPath(font, nullptr, raw), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_EQ(zpType3CharHasPath(font, &t->header, nullptr), DVK_ERR_DOES_NOT_EXIST);
  zpTextFree(t);
}

TEST_F(Type3FontTest, EveryGlyphProcedureRunsIntoVisualsUnderTheMatrix) {
  // The page is parsed on the way when it was not.
  ASSERT_EQ(page->parsed, 0);
  // Maps glyph units straight to the page: the square spans 100 to 400, so it lands at x 101 to
  // 104 and y 201 to 204.
  ZPMatrix glyph{0.01f, 0, 0, 0.01f, 100, 200};
  struct Expect {
    const char* name;
    uint8_t type;   // of the last visual
    int32_t count;  // visuals at the top of the list
  } expects[] = {
      {"square", ZPVISUAL_PATH, 1},   {"tri", ZPVISUAL_PATH, 1},    {"bitmap", ZPVISUAL_INLINE_IMAGE, 1},
      {"stamp", ZPVISUAL_IMAGE, 1},   {"nested", ZPVISUAL_PATH, 2}, {"unbalanced", ZPVISUAL_PATH, 1},
  };
  for (const Expect& e : expects) {
    Pool pool(dvkChainCreate(4096));
    // Taken before the run, since the unbalanced procedure leaves its q operators open. The run
    // itself has to drop those states, or each such glyph would leave the page's stack deeper.
    int32_t depth = page->run->gstateDepth;
    ZPVisual* first = zpType3RunCharProc(page, font, proc(e.name), pool.get(), &glyph, nullptr);
    ASSERT_NE(first, nullptr) << e.name << ": " << dvkErrorGetMessage();
    EXPECT_EQ(page->parsed, 1);
    EXPECT_EQ(page->run->gstateDepth, depth) << e.name;
    EXPECT_EQ(page->run->formResourceTop, -1) << e.name;
    EXPECT_EQ(zpVisualListCount(first), e.count) << e.name;
    ZPVisual* last = first;
    while (zpVisualGetNext(last)) last = zpVisualGetNext(last);
    EXPECT_EQ(last->type, e.type) << e.name;
    // Shows that the visuals were allocated from the caller's chain.
    EXPECT_TRUE(dvkChainContains(pool.get(), first)) << e.name;
    // Every glyph lies in the 1000-unit glyph box under the matrix: within 100..110, 200..210.
    for (ZPVisual* v = first; v; v = zpVisualGetNext(v)) {
      ZPRect box = zpVisualGetBBox(v);
      EXPECT_GE(box.left, 100 - 0.01f) << e.name;
      EXPECT_LE(box.right, 110 + 0.01f) << e.name;
      EXPECT_GE(box.bottom, 200 - 0.01f) << e.name;
      EXPECT_LE(box.top, 210 + 0.01f) << e.name;
    }
  }
  // The self-using procedure's text is in the Type 3 font itself: drawing it is the caller's
  // recursion, not the interpreter's.
  Pool pool(dvkChainCreate(4096));
  ZPVisual* nested = zpType3RunCharProc(page, font, proc("nested"), pool.get(), &glyph, nullptr);
  ASSERT_NE(nested, nullptr);
  ASSERT_EQ(nested->type, ZPVISUAL_TEXT);
  // The procedure reaches the font by its resource name, yet the result is the very record SetUp
  // loaded, which lets a caller detect the recursion by comparing pointers.
  EXPECT_EQ(zpVisualAsText(nested)->font, font);
  EXPECT_EQ(zpVisualListCount(page->head->next), 0);  // the page's own list stays empty
}

TEST_F(Type3FontTest, AGlyphDrawnTwiceGivesTwoIndependentLists) {
  Pool a(dvkChainCreate(4096)), b(dvkChainCreate(4096));
  ZPMatrix one{1, 0, 0, 1, 0, 0}, shifted{1, 0, 0, 1, 50, 0};
  ZPVisual* first = zpType3RunCharProc(page, font, proc("square"), a.get(), &one, nullptr);
  ZPVisual* second = zpType3RunCharProc(page, font, proc("square"), b.get(), &shifted, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(dvkChainContains(a.get(), first));
  EXPECT_TRUE(dvkChainContains(b.get(), second));
  // The rectangle starts at x 100 and stays there under the identity, so the font's 0.001
  // FontMatrix is not applied by the run; a caller has to include it in the matrix. The shift by
  // 50 gives 150.
  EXPECT_NEAR(zpVisualGetBBox(first).left, 100, 0.01);
  EXPECT_NEAR(zpVisualGetBBox(second).left, 150, 0.01);
}

TEST_F(Type3FontTest, BadProceduresAndMatricesGiveNoVisualsOrFiniteOnes) {
  Pool pool(dvkChainCreate(4096));
  ZPMatrix one{1, 0, 0, 1, 0, 0};
  ZPObj notStream{};
  zpObjSetInt(5, &notStream);
  EXPECT_EQ(zpType3RunCharProc(page, font, &notStream, pool.get(), &one, nullptr), nullptr);
  EXPECT_EQ(zpType3RunCharProc(page, font, nullptr, pool.get(), &one, nullptr), nullptr);
  EXPECT_EQ(zpType3RunCharProc(nullptr, font, proc("square"), pool.get(), &one, nullptr), nullptr);
  // The refused calls above must not leave a resource entry behind either.
  EXPECT_EQ(page->run->formResourceTop, -1);
  // Fonts whose FontMatrix is singular or huge still make a program; glyphs drawn under such
  // matrices stay finite or give nothing.
  for (const char* matrix : {"[0 0 0 0 0 0]", "[1e30 0 0 1e30 0 0]", "[1e-30 1e30 -1e30 1e-30 3e38 -3e38]"}) {
    ZPDict* dict = m.value(std::string("<< /Type /Font /Subtype /Type3 /FontMatrix ") + matrix + " /CharProcs @procs >>",
                           ZPOBJ_DICT).payload.dict;
    // Creation looks at the kind of FontMatrix, not at its numbers, so even an all-zero matrix
    // yields a program.
    ZPRawFont* r = zpType3RawFontCreate(m.doc, zeroFontRecord(m.doc, dict), m.dict("procs"));
    ASSERT_NE(r, nullptr) << matrix;
    zpRawFontFree(r);
  }
  // A singular glyph matrix collapses the glyph to a point; a huge one gives finite bounds.
  ZPMatrix singular{0, 0, 0, 0, 0, 0}, huge{1e30f, 0, 0, 1e30f, 0, 0};
  ZPVisual* flat = zpType3RunCharProc(page, font, proc("tri"), pool.get(), &singular, nullptr);
  ASSERT_NE(flat, nullptr);
  // Exact equality holds because a zero matrix sends each point to the origin, with no rounding
  // involved.
  EXPECT_EQ(zpVisualGetBBox(flat).right - zpVisualGetBBox(flat).left, 0);
  EXPECT_EQ(zpVisualGetBBox(flat).top - zpVisualGetBBox(flat).bottom, 0);
  // The triangle's 500 units become about 5e32, still below the float limit of about 3.4e38.
  ZPVisual* big = zpType3RunCharProc(page, font, proc("tri"), pool.get(), &huge, nullptr);
  ASSERT_NE(big, nullptr);
  ZPRect box = zpVisualGetBBox(big);
  for (float edge : {box.left, box.bottom, box.right, box.top}) EXPECT_TRUE(std::isfinite(edge)) << edge;
  EXPECT_EQ(page->run->formResourceTop, -1);
}

}  // namespace
