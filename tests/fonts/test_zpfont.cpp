// Font objects: the load steps (widths, descriptor, bounding box, matrix), whole loads, type texts,
// style tests, blank glyphs, definefont and freeing a document's fonts.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include "document/doc_testutil.h"
#include "fonts/font_testutil.h"
#include "fonts/zpecnames.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontname.h"
#include "fonts/zpstdmetrics.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "fonts/zpdocfonts.h"

namespace {

// Feeds small dictionaries written in PDF syntax to the font code and checks the records that come
// out. A step test builds a bare record with record() and calls one load step on it, so it must
// itself set any state an earlier step would have left. A whole-load test goes through
// zpFontLoadFromDict and then reads the list at zpDocFonts(m.doc)->fonts, where loaded fonts are
// found again by their dictionary. Loops number their labels so that each case works on a
// dictionary of its own. The definefont tests run through a parse context instead.
class FontLoad : public MemDocTest {
 protected:
  // A zero-filled record over a font dictionary written in PDF syntax, as the loader starts one.
  ZPFont* record(const std::string& label, const std::string& text) {
    m.define(label, text);
    ZPFont* font = zeroFontRecord(m.doc, m.dict(label));
    const char* subtype = nullptr;
    ZPObj* s = zpDictProbe(font->dict, "Subtype");
    // The kind is checked before payload.name is read, because the payload is only a name for a
    // name object. A Subtype that is absent or not a name leaves subtype null, and both
    // comparisons are skipped. TrueType and Type0 also match neither line, so their kind stays as
    // zeroFontRecord made it.
    if (s && s->kind == ZPOBJ_NAME) subtype = zpNameGetStr(s->payload.name);
    if (subtype && !strcmp(subtype, "Type1")) font->kind = ZPFONT_KIND_TYPE1;
    if (subtype && !strcmp(subtype, "Type3")) font->kind = ZPFONT_KIND_TYPE3;
    return font;
  }
  // Turns the found flag into a value that can be compared: -1 means the code has no entry, which
  // keeps it apart from a real width of 0.
  float width(const ZPFont* font, int code) {
    int found = 0;
    float w = zpFontGetTableWidth(font, code, &found);
    return found ? w : -1;
  }
};

TEST_F(FontLoad, WidthsArrayBecomesTheWidthTable) {
  ZPFont* font = record("f", "<< /Type /Font /Subtype /TrueType /BaseFont /Foo /FirstChar 32 /LastChar 34 "
                             "/Widths [250 333.5 500] >>");
  // Starts at -1 so that the check for 0 proves the call wrote the flag.
  int noWidths = -1;
  ASSERT_EQ(zpFontLoadWidths(m.doc, font, &noWidths), 0);
  EXPECT_EQ(noWidths, 0);
  EXPECT_EQ(font->widthCount, 3);
  EXPECT_EQ(font->firstChar, 32);
  EXPECT_EQ(font->lastChar, 34);
  EXPECT_EQ(width(font, 32), 250);
  // Array items are matched to codes by position: item 1 belongs to 32 + 1 = 33, and its fraction
  // is kept.
  EXPECT_FLOAT_EQ(width(font, 33), 333.5f);
  EXPECT_EQ(width(font, 34), 500);
  EXPECT_EQ(width(font, 35), -1);
  EXPECT_EQ(width(font, 31), -1);
  // Each table entry also carries its code, so index 1 of a table that starts at 32 says 33.
  EXPECT_EQ(font->widths[1].code, 33);
}

// Broken ranges keep only the codes the dictionary really gives, or fall back to metrics; the
// table never reaches past its entries.
TEST_F(FontLoad, BrokenWidthRangesAreBounded) {
  // first and last are the range expected after trimming, not the one in the dictionary. With
  // FirstChar -3 the first three items belong to codes -3 to -1 and are dropped, leaving 0 to 2.
  // With FirstChar 250 and eight items, six reach code 255 and the last two are dropped. Two items
  // from 32 end at 33, whatever LastChar claims. Where no usable code is left, Helvetica's table
  // of 251 - 32 + 1 = 220 entries is used.
  struct Case {
    const char* entries;
    int count, first, last;
    bool builtin;
  } cases[] = {
      {"/FirstChar 40 /LastChar 30 /Widths [1 2 3]", 220, 32, 251, true},   // reversed: Helvetica
      {"/FirstChar 32 /LastChar 200 /Widths [7 8]", 2, 32, 33, false},      // short array
      {"/FirstChar -3 /LastChar 2 /Widths [1 2 3 4 5 6]", 3, 0, 2, false},  // below 0
      {"/FirstChar 250 /LastChar 2000000000 /Widths [1 2 3 4 5 6 7 8]", 6, 250, 255, false},
      {"/FirstChar 300 /LastChar 400 /Widths [1 2]", 220, 32, 251, true},   // no simple-font codes
      {"/FirstChar 32 /LastChar 33 /Widths []", 220, 32, 251, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    ZPFont* font = record("f" + std::to_string(n++),
                          std::string("<< /Subtype /TrueType /BaseFont /Helvetica ") + c.entries + " >>");
    int noWidths = 0;
    ASSERT_EQ(zpFontLoadWidths(m.doc, font, &noWidths), 0) << c.entries;
    EXPECT_EQ(font->widthCount, c.count) << c.entries;
    EXPECT_EQ(font->firstChar, c.first) << c.entries;
    EXPECT_EQ(font->lastChar, c.last) << c.entries;
    EXPECT_EQ((font->kind & ZPFONT_KIND_BUILTIN) != 0, c.builtin) << c.entries;
    EXPECT_EQ(noWidths, c.builtin ? 1 : 0) << c.entries;
    // Holds for trimmed arrays and for borrowed metrics alike. Code that indexes the table by code
    // minus firstChar stays inside it only while this is true.
    EXPECT_EQ(font->lastChar - font->firstChar + 1, font->widthCount) << c.entries;
  }
}

TEST_F(FontLoad, WidthsWithoutIntegerFirstCharFail) {
  ZPFont* font = record("f", "<< /Subtype /TrueType /BaseFont /Foo /LastChar 34 /Widths [1 2 3] >>");
  int noWidths = 0;
  // A missing FirstChar is an error, unlike the reversed or empty ranges above, which return 0 and
  // fall back to metrics. No half-built table may stay in the record.
  EXPECT_EQ(zpFontLoadWidths(m.doc, font, &noWidths), DVK_ERR_MISSING_KEY);
  EXPECT_EQ(font->widths, nullptr);
  ZPFont* real = record("g", "<< /Subtype /TrueType /BaseFont /Foo /FirstChar 1.5 /LastChar 34 /Widths [1] >>");
  // A real number is refused rather than cut to 1, and the error differs from that of a missing
  // key.
  EXPECT_EQ(zpFontLoadWidths(m.doc, real, &noWidths), DVK_ERR_TYPE_CHECK);
}

TEST_F(FontLoad, FontsWithoutWidthsBorrowMetrics) {
  ZPFont* times = record("t", "<< /Subtype /Type1 /BaseFont /Times-Roman >>");
  int noWidths = 0;
  ASSERT_EQ(zpFontLoadWidths(m.doc, times, &noWidths), 0);
  EXPECT_EQ(noWidths, 1);
  EXPECT_TRUE(times->kind & ZPFONT_KIND_BUILTIN);
  EXPECT_EQ(times->defaultWidth, 250);
  // Times-Roman is itself one of the standard names, so nothing was substituted. Arial,Bold below
  // has to be mapped to another font's metrics and sets the flag to 1.
  EXPECT_EQ(times->metricsSubstituted, 0);
  EXPECT_EQ(width(times, 65), 722);

  ZPFont* arial = record("a", "<< /Subtype /TrueType /BaseFont /Arial,Bold >>");
  ASSERT_EQ(zpFontLoadWidths(m.doc, arial, &noWidths), 0);
  EXPECT_EQ(arial->metricsSubstituted, 1);
  // Compares pointers, not values: the font refers to the shared built-in table. That table is not
  // the font's own, so it must not be changed or freed through the font.
  EXPECT_EQ(arial->widths, zpBuiltinMetricsGetWidths("Helvetica-Bold"));

  ZPFont* courier = record("c", "<< /Subtype /Type1 /BaseFont /CourierNew-Italic >>");
  ASSERT_EQ(zpFontLoadWidths(m.doc, courier, &noWidths), 0);
  // The style part of the name is mapped as well as the family: Italic becomes Oblique, the word
  // the Courier metrics use.
  EXPECT_EQ(courier->widths, zpBuiltinMetricsGetWidths("Courier-Oblique"));
}

TEST_F(FontLoad, DescriptorValues) {
  ZPFont* font = record("f", "<< /Subtype /TrueType /BaseFont /Foo /FontDescriptor << /Flags 96 "
                             "/ItalicAngle -12.7 /MissingWidth 333 >> >>");
  EXPECT_EQ(zpFontLoadDescriptor(font), 0);
  EXPECT_EQ(font->descriptorFlags, 96u);
  // The fraction is cut toward zero, so -12.7 gives -12 and not -13.
  EXPECT_EQ(font->italicAngle, -12);
  EXPECT_EQ(font->missingWidth, 333);

  ZPFont* noFlags = record("g", "<< /Subtype /TrueType /FontDescriptor << /ItalicAngle 0 >> >>");
  // A descriptor without Flags makes the step fail, even though its ItalicAngle is valid.
  EXPECT_NE(zpFontLoadDescriptor(noFlags), 0);
  ZPFont* badAngle = record("h", "<< /Subtype /TrueType /FontDescriptor << /Flags 4 /ItalicAngle /X >> >>");
  EXPECT_EQ(zpFontLoadDescriptor(badAngle), DVK_ERR_TYPE_CHECK);
  // Flags are stored before the angle is read, so they stay in the record although the step fails
  // on the angle.
  EXPECT_EQ(badAngle->descriptorFlags, 4u);

  // Fonts on built-in metrics take the standard values.
  ZPFont* standard = record("s", "<< /Subtype /Type1 /BaseFont /Times-BoldItalic >>");
  // Set by hand here because the widths step, which sets this bit when it borrows metrics, was not
  // run. In a load the bit has to be in place before the descriptor step, or the standard values
  // are not chosen.
  standard->kind |= ZPFONT_KIND_BUILTIN;
  EXPECT_EQ(zpFontLoadDescriptor(standard), 0);
  // In PDF descriptor flags this is force-bold (0x40000), italic (0x40), nonsymbolic (0x20) and
  // serif (0x2). The slant of Times-BoldItalic shows only here, as the angle stays 0.
  EXPECT_EQ(standard->descriptorFlags, 0x40062u);
  EXPECT_EQ(standard->italicAngle, 0);
  EXPECT_EQ(standard->missingWidth, 250);
}

TEST_F(FontLoad, BoundingBoxRules) {
  // A FontBBox lists left, bottom, right, top, while box is top, left, bottom, right: [-50 -200
  // 1100 950] becomes {950, -50, -200, 1100}. A bottom above the baseline is not kept, so 100
  // turns into -250. A zero, short or non-numeric array gives the default {784, 0, -216, 1000},
  // which is 1000 high. Descent -300 alone keeps that height by lowering the top: 700 + 300 =
  // 1000. The descriptor's box serves when the font dictionary has none.
  struct Case {
    const char* entries;
    ZPRect box;  // top, left, bottom, right
  } cases[] = {
      {"/FontBBox [0 100 1000 900]", {900, 0, -250, 1000}},
      {"/FontBBox [-50 -200 1100 950]", {950, -50, -200, 1100}},
      {"/FontBBox [0 0 0 0]", {784, 0, -216, 1000}},
      {"/Descent -300", {700, 0, -300, 1000}},
      {"/FontDescriptor << /FontBBox [-10 -20 30 40] >>", {40, -10, -20, 30}},
      {"/FontBBox [1 2]", {784, 0, -216, 1000}},
      {"/FontBBox [/a /b /c /d]", {784, 0, -216, 1000}},
  };
  int n = 0;
  for (const Case& c : cases) {
    ZPFont* font = record("f" + std::to_string(n++), std::string("<< /Subtype /TrueType ") + c.entries + " >>");
    zpFontLoadBBox(font);
    EXPECT_EQ(font->bbox.top, c.box.top) << c.entries;
    EXPECT_EQ(font->bbox.left, c.box.left) << c.entries;
    EXPECT_EQ(font->bbox.bottom, c.box.bottom) << c.entries;
    EXPECT_EQ(font->bbox.right, c.box.right) << c.entries;
  }
}

TEST_F(FontLoad, FontMatrix) {
  ZPFont* type3 = record("t3", "<< /Subtype /Type3 >>");
  zpFontLoadMatrix(type3);
  // Without a FontMatrix a Type 3 font gets the identity, while a Type 1 font below gets the usual
  // thousandth of a unit.
  EXPECT_EQ(type3->matrix.a, 1);
  EXPECT_EQ(type3->matrix.d, 1);
  ZPFont* type1 = record("t1", "<< /Subtype /Type1 >>");
  zpFontLoadMatrix(type1);
  EXPECT_FLOAT_EQ(type1->matrix.a, 0.001f);
  EXPECT_FLOAT_EQ(type1->matrix.d, 0.001f);
  EXPECT_EQ(type1->matrix.b, 0);
  ZPFont* given = record("g", "<< /Subtype /Type3 /FontMatrix [0.01 0 0 0.02 5 6] >>");
  zpFontLoadMatrix(given);
  EXPECT_FLOAT_EQ(given->matrix.a, 0.01f);
  EXPECT_FLOAT_EQ(given->matrix.d, 0.02f);
  EXPECT_FLOAT_EQ(given->matrix.e, 5);
  ZPMatrix out{};
  zpFontGetMatrix(given, given->dict, &out);
  EXPECT_FLOAT_EQ(out.e, 5);  // the dictionary's own FontMatrix replaces it
  // The dictionary t3 has no FontMatrix, so the font's own scale of 0.01 is used, but its offset
  // is not: e is 5 in the record and 0 in the result.
  zpFontGetMatrix(given, m.dict("t3"), &out);
  EXPECT_FLOAT_EQ(out.a, 0.01f);
  EXPECT_EQ(out.e, 0);
  // A stray seventh item does not cost a Type 3 font its scale (the identity would draw it
  // a thousand times too large).
  ZPFont* seven = record("s", "<< /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0 7] >>");
  // Extra items are ignored and the first six are used. Too few items are treated differently: the
  // whole matrix is dropped.
  zpFontLoadMatrix(seven);
  EXPECT_FLOAT_EQ(seven->matrix.a, 0.001f);
  EXPECT_FLOAT_EQ(seven->matrix.d, 0.001f);
}

// A FontMatrix that is not six finite numbers is dropped: the load keeps its default and a
// dictionary's matrix keeps the font's own, with no error left behind.
TEST_F(FontLoad, MalformedFontMatrixIsDropped) {
  struct Case {
    const char* matrix;
    int patchIndex;  // -1: none; otherwise the item set to NaN (the scanner cannot write one)
  } cases[] = {
      {"[0.01 0 0 0.01 0]", -1},     {"[0.01 0 /x 0.01 0 0]", -1},
      {"(0.01 0 0 0.01 0 0)", -1},   {"[0.01 0 0 0.01 0 0]", 0},    {"[0.01 0 0 0.01 0 0]", 3},
      {"null", -1},
  };
  // Scale and offset are all unlike the defaults, so the checks on out can tell this font's values
  // from the Type 1 default of 0.001 and can see that the offset of 7 is left out.
  ZPFont* own = record("own", "<< /Subtype /Type3 /FontMatrix [0.5 0 0 0.25 7 8] >>");
  zpFontLoadMatrix(own);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.matrix) + " patch " + std::to_string(c.patchIndex));
    ZPFont* font = record("m" + std::to_string(n++), std::string("<< /Subtype /Type1 /FontMatrix ") + c.matrix + " >>");
    // Items 0 and 3 are the two scales, a and d. The NaN goes into the parsed array before the
    // load, so the load step meets it as an ordinary real number.
    if (c.patchIndex >= 0) {
      ZPObj v;
      ASSERT_EQ(zpArraySet(zpDictProbe(font->dict, "FontMatrix")->payload.array, c.patchIndex,
                           zpObjSetReal(NAN, &v)), 0);
    }
    // Drops any error left by the set-up or an earlier case, so the zero checked below speaks for
    // the matrix calls alone.
    dvkErrorClear();
    zpFontLoadMatrix(font);
    EXPECT_FLOAT_EQ(font->matrix.a, 0.001f);
    EXPECT_FLOAT_EQ(font->matrix.d, 0.001f);
    EXPECT_EQ(font->matrix.c, 0);
    EXPECT_EQ(dvkErrorGetCode(), 0);
    // Filled with nines so that the zeros expected in c and e prove those fields were written.
    ZPMatrix out{9, 9, 9, 9, 9, 9};
    zpFontGetMatrix(own, font->dict, &out);
    EXPECT_EQ(out.a, 0.5f);
    EXPECT_EQ(out.d, 0.25f);
    EXPECT_EQ(out.c, 0);
    EXPECT_EQ(out.e, 0);
    EXPECT_EQ(dvkErrorGetCode(), 0);
  }
}

TEST_F(FontLoad, UnnamedFontsAreNamedPerDocument) {
  m.define("a", "<< /Subtype /TrueType >>");
  // The name is both returned and stored under Name in the dictionary, so a later look at the same
  // dictionary finds it without asking again. Numbering starts at 0.
  ZPObj* first = zpFontDictNameUnnamed(m.dict("a"));
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(zpNameGetStr(first->payload.name), "UnnamedFont_0");
  ZPObj* stored = zpDictProbe(m.dict("a"), "Name");
  ASSERT_NE(stored, nullptr);
  EXPECT_STREQ(zpNameGetStr(stored->payload.name), "UnnamedFont_0");
}

TEST_F(FontLoad, MissingSubtypeLoadsNothing) {
  m.define("f", "<< /Type /Font /BaseFont /Helvetica >>");
  EXPECT_EQ(zpFontLoadFromDict(m.doc, m.dict("f"), nullptr), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_MISSING_KEY);
  // The failure must not leave a record in the list, where a later search could find it.
  EXPECT_EQ(zpDocFonts(m.doc)->fonts, nullptr);
}

// ---- Type texts, embedded and ToUnicode --------------------------------------------------------

TEST_F(FontLoad, TypeTextsEmbeddingAndToUnicode) {
  // The order of these calls matters: m.streams is indexed by position below, so ff3 is 2, ot is 3
  // and cid0c is 4. A stream added in between would shift the Subtype onto the wrong one.
  m.stream("ff", "x");
  m.stream("ff2", "x");
  m.stream("ff3", "x");
  zpDictPutName(m.streams[2]->dict, "Subtype", "Type1C");
  m.stream("ot", "x");
  zpDictPutName(m.streams[3]->dict, "Subtype", "OpenType");
  m.stream("cid0c", "x");
  zpDictPutName(m.streams[4]->dict, "Subtype", "CIDFontType0C");
  m.stream("tu", "x");
  // A Type0 font is judged by its first descendant, so an empty or non-array DescendantFonts gives
  // "unknown". The file type follows the Subtype even when nothing is embedded: plain Helvetica
  // still gives ZPFONT_FILE_TYPE1. The OpenType case is the reverse, embedded but with
  // ZPFONT_FILE_NONE, so the file type cannot answer whether a font is embedded. A Type 3 font
  // counts as embedded because its glyphs are its own CharProcs.
  struct Case {
    const char* text;
    const char* type;
    int embedded, toUnicode, fileType;
  } cases[] = {
      {"<< /Subtype /Type1 /BaseFont /Helvetica >>", "Type 1", 0, 0, ZPFONT_FILE_TYPE1},
      {"<< /Subtype /Type1 /BaseFont /X /FontDescriptor << /FontFile @ff >> >>", "Type 1", 1, 0, ZPFONT_FILE_TYPE1},
      {"<< /Subtype /Type1 /BaseFont /X /FontDescriptor << /FontFile3 @ff3 >> /ToUnicode @tu >>", "Type 1C", 1, 1,
       ZPFONT_FILE_TYPE1C},
      {"<< /Subtype /Type1 /BaseFont /X /FontDescriptor << /FontFile3 @ot >> >>", "Type 1C (OT)", 1, 0, ZPFONT_FILE_NONE},
      {"<< /Subtype /TrueType /BaseFont /X /FontDescriptor << /FontFile2 @ff2 >> >>", "TrueType", 1, 0,
       ZPFONT_FILE_TRUETYPE},
      {"<< /Subtype /TrueType /BaseFont /Arial >>", "TrueType", 0, 0, ZPFONT_FILE_TRUETYPE},
      {"<< /Subtype /Type3 /CharProcs << >> /FontMatrix [1 0 0 1 0 0] >>", "Type 3", 1, 0, ZPFONT_FILE_TYPE3},
      {"<< /Subtype /Type0 /BaseFont /X /DescendantFonts [<< /Subtype /CIDFontType0 /FontDescriptor "
       "<< /FontFile3 @cid0c >> >>] /ToUnicode @tu >>",
       "CID Type 0C", 1, 1, ZPFONT_FILE_CIDTYPE0},
      {"<< /Subtype /Type0 /BaseFont /X /DescendantFonts [<< /Subtype /CIDFontType0 >>] >>", "CID Type 0", 0, 0,
       ZPFONT_FILE_CIDTYPE0},
      {"<< /Subtype /Type0 /BaseFont /X /DescendantFonts [<< /Subtype /CIDFontType2 /FontDescriptor "
       "<< /FontFile2 @ff2 >> >>] >>",
       "CID TrueType", 1, 0, ZPFONT_FILE_CIDTYPE2},
      {"<< /Subtype /Type0 /BaseFont /X /DescendantFonts [] >>", "unknown", 0, 0, ZPFONT_FILE_NONE},
      {"<< /Subtype /Type0 /BaseFont /X /DescendantFonts 7 >>", "unknown", 0, 0, ZPFONT_FILE_NONE},
      {"<< /Subtype /Bogus /BaseFont /X >>", "unknown", 0, 0, ZPFONT_FILE_NONE},
      {"<< /BaseFont /X >>", "unknown", 0, 0, ZPFONT_FILE_NONE},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string label = "d" + std::to_string(n++);
    m.define(label, c.text);
    ZPDict* dict = m.dict(label);
    ASSERT_NE(dict, nullptr) << c.text;
    EXPECT_STREQ(zpFontDictGetTypeText(dict), c.type) << c.text;
    EXPECT_EQ(zpFontDictIsEmbedded(dict), c.embedded) << c.text;
    EXPECT_EQ(zpFontDictHasToUnicode(dict), c.toUnicode) << c.text;
    EXPECT_EQ(zpFontDictGetFileType(dict), c.fileType) << c.text;
  }
}

TEST_F(FontLoad, NamesOfFonts) {
  ZPFont* a = record("a", "<< /Subtype /TrueType /BaseFont /ABCDEF+Arial-BoldMT >>");
  ZPFont* b = record("b", "<< /Subtype /TrueType /BaseFont /Arial-BoldMT >>");
  ZPFont* c = record("c", "<< /Subtype /TrueType /Name /F1 >>");
  ZPFont* none = record("n", "<< /Subtype /TrueType >>");
  char name[64];
  EXPECT_EQ(zpFontGetName(a, name, sizeof name), strlen("ABCDEF+Arial-BoldMT"));
  EXPECT_STREQ(name, "ABCDEF+Arial-BoldMT");
  // BaseFont is absent here, so Name is used instead. With neither, the length is 0 and the buffer
  // holds an empty string or is not checked further.
  EXPECT_EQ(zpFontGetName(c, name, sizeof name), 2u);
  EXPECT_STREQ(name, "F1");
  EXPECT_EQ(zpFontGetName(none, name, sizeof name), 0u);
  // The size includes the terminator, so a size of 6 leaves room for five characters, and the
  // length returned is what was written, not the full length.
  EXPECT_EQ(zpFontGetName(a, name, 6), 5u);  // cut to the buffer
  EXPECT_STREQ(name, "ABCDE");
  // The subset tag "ABCDEF+" does not count, so both are Arial-BoldMT. Zero means equal here, as
  // with strcmp, while zpFontNamesMatch below answers 1 for the same pair. A font with no name at
  // all compares as different.
  EXPECT_EQ(zpFontCompareNames(a, b), 0);
  EXPECT_EQ(zpFontCompareNames(a, c), 1);
  EXPECT_EQ(zpFontCompareNames(a, none), 1);
  EXPECT_EQ(zpFontNamesMatch(a, b), 1);
  // A 300-byte BaseFont keeps 127 characters.
  ZPFont* longName = record("l", "<< /Subtype /TrueType /BaseFont /" + std::string(250, 'Q') + " >>");
  char big[512];
  EXPECT_EQ(zpFontGetName(longName, big, sizeof big), 127u);
}

TEST_F(FontLoad, TypeAndSourceTexts) {
  ZPFont* font = record("f", "<< /Subtype /Type0 /BaseFont /X /DescendantFonts [<< /Subtype /CIDFontType0 >>] >>");
  EXPECT_EQ(zpFontGetTypeStr(font), nullptr);  // no program loaded
  int dummy = 0;
  // The type text needs only a non-null program pointer for this font; the local it points to is
  // never a real program.
  font->rawFont = reinterpret_cast<ZPRawFont*>(&dummy);
  char* type = zpFontGetTypeStr(font);
  ASSERT_NE(type, nullptr);
  EXPECT_STREQ(type, "Type1\t(CID)");
  // Type and source texts are allocated for each call and belong to the caller, who releases them
  // with free.
  free(type);
  char* source = zpFontGetSourceStr(font);
  EXPECT_STREQ(source, "Embedded Font");
  free(source);
  // The source text is worked out again from the dictionary on each call, so adding this key
  // changes the answer at once.
  zpDictPutInt(font->dict, "OffDisc", 1);
  source = zpFontGetSourceStr(font);
  EXPECT_STREQ(source, "System Font");
  free(source);
  // Cleared so the record does not keep pointing at a local variable that ends with the test.
  font->rawFont = nullptr;
}

// ---- Style tests ---------------------------------------------------------------------------------

TEST_F(FontLoad, StyleTests) {
  // For the multiple-master names the first number decides the weight: 600 is bold and 400 is not,
  // and the second number is 400 in both. Demi and Black count as bold too, and a bare "Bold"
  // needs no family in front of it.
  struct Case {
    const char* name;
    int bold, italic, symbolic;
  } cases[] = {
      {"Helvetica", 0, 0, 0},        {"Helvetica-Bold", 1, 0, 0},   {"Helvetica-Oblique", 0, 1, 0},
      {"Times-BoldItalic", 1, 1, 0}, {"Futura-Demi", 1, 0, 0},      {"Arial-Black", 1, 0, 0},
      {"MyriadMM_600_400", 1, 0, 0}, {"MyriadMM_400_400", 0, 0, 0}, {"Wingdings-Regular", 0, 0, 1},
      {"SymbolMT", 0, 0, 1},         {"ZapfDingbats", 0, 0, 1},     {"Bold", 1, 0, 0},
  };
  for (const Case& c : cases) {
    // A new record for each name, because the style answers are cached in the font. A shared one
    // would go on giving Helvetica's answers.
    ZPFont font{};
    EXPECT_EQ(zpFontIsBold(&font, nullptr, c.name), c.bold) << c.name;
    EXPECT_EQ(zpFontIsItalic(&font, nullptr, c.name), c.italic) << c.name;
    EXPECT_EQ(zpFontNameIsSymbolic(c.name, 0), c.symbolic) << c.name;
    EXPECT_EQ(zpFontIsSymbolFont(&font, c.name), c.symbolic) << c.name;
  }
  // Flags decide before names; answers are cached in the font.
  ZPFont font{};
  // This is the force-bold bit of the PDF descriptor flags. The name "Plain" says nothing about
  // style, so the answer can only come from the flag.
  font.descriptorFlags = 0x40000;
  EXPECT_EQ(zpFontIsBold(&font, &font.descriptorFlags, "Plain"), 1);
  // The flags hold no italic bit and the name gives no hint, so the nonzero angle is what makes
  // this font italic.
  font.italicAngle = -12;
  EXPECT_EQ(zpFontIsItalic(&font, &font.descriptorFlags, "Plain"), 1);
  EXPECT_EQ(font.italicState, 3);
  EXPECT_EQ(zpFontIsItalic(&font, nullptr, "Plain"), 1);  // cached
  EXPECT_EQ(zpFontNameIsSymbolic("Plain", 1), 1);
  font.symbolFlag = 1;
  EXPECT_EQ(zpFontIsSymbolFont(&font, "Plain"), 1);
}

// ---- Blank glyphs --------------------------------------------------------------------------------

TEST_F(FontLoad, BlankGlyphs) {
  ZPFont font{};
  // Zero already means "known to have ink", so a zero-filled record would claim that for each
  // glyph. The table has to be set to unknown before it is used.
  memset(font.blankState, ZPFONT_GLYPH_UNKNOWN, sizeof font.blankState);
  EXPECT_EQ(zpFontGetBlankGlyphState(&font, 65), ZPFONT_GLYPH_UNKNOWN);
  // Unknown is reported as not blank here. A caller that must tell an inked glyph from an
  // undecided one has to ask for the state instead.
  EXPECT_EQ(zpFontIsBlankGlyph(&font, 65), 0);
  EXPECT_EQ(zpFontGetBlankGlyphState(&font, ZPFONT_BLANK_MARKER), 1);
  // A null font gives 0, the answer for an inked glyph, and not the unknown state.
  EXPECT_EQ(zpFontGetBlankGlyphState(nullptr, 65), 0);
  zpFontSetBlankGlyph(&font, 32, 1);
  zpFontSetBlankGlyph(&font, 65, 0);
  EXPECT_EQ(zpFontIsBlankGlyph(&font, 32), 1);
  EXPECT_EQ(zpFontGetBlankGlyphState(&font, 65), 0);
  zpFontSetBlankGlyph(&font, 0x5D0, 1);  // right-to-left: never recorded
  EXPECT_EQ(font.bigBlankCount, 0);
  // Codes this large go into a separate list of fixed size. Of the 300 offered, 0x3000 to 0x30FF
  // fill its 256 places and the rest are dropped without an error.
  for (int i = 0; i < 300; i++) zpFontSetBlankGlyph(&font, 0x3000 + i, 1);
  zpFontSetBlankGlyph(&font, 0x3000, 1);  // once each
  EXPECT_EQ(font.bigBlankCount, ZPFONT_BIG_BLANKS);
  EXPECT_EQ(zpFontIsBlankGlyph(&font, 0x3000 + 255), 1);
  EXPECT_EQ(zpFontIsBlankGlyph(&font, 0x3000 + 256), 0);  // the 257th was dropped
  // A large code that is not in the list already reads as not blank, so an inked one needs no
  // place there.
  zpFontSetBlankGlyph(&font, 0x2000, 0);                  // inked big codes are not kept
  EXPECT_EQ(zpFontIsBlankGlyph(&font, 0x2000), 0);
}

TEST_F(FontLoad, FontPathRecord) {
  ZPFontPath* path = zpFontPathCreate(m.doc, m.doc->file.pool);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->doc, m.doc);
  float origin[2] = {3, 4};
  zpFontPathSetOrigin(path, origin);
  float back[2] = {0, 0};
  zpFontPathGetOrigin(back, path);
  EXPECT_EQ(back[0], 3);
  EXPECT_EQ(back[1], 4);
  // A null path gives a pointer to zeros and not a null pointer, so callers can read the bearing
  // without a test. The path getter below does return null.
  float* bearing = zpFontPathGetSideBearing(nullptr);
  EXPECT_EQ(bearing[0], 0);
  EXPECT_EQ(zpFontPathGetPath(nullptr), nullptr);
  // Starts at -1 to show that the call writes 0 for a null path; the other output pointers may be
  // null.
  int32_t count = -1;
  zpFontPathGetVStems(nullptr, nullptr, &count, nullptr);
  EXPECT_EQ(count, 0);
  free(path);
}

// ---- definefont ----------------------------------------------------------------------------------

class FontDefine : public DocTest {};

TEST_F(FontDefine, DefinesTheFontInTheBottomDictionary) {
  // The font must land in dictStack[0], not in the current dictionary. One dictionary is made sure
  // of first, and a second is pushed on top of it, because with a single one the bottom and the
  // current dictionary would be the same.
  if (ctx->dictTop < 0) {
    ASSERT_EQ(zpParseContextDictPush(ctx, zpDictCreate(doc)), 0);
  }
  ASSERT_EQ(zpParseContextDictPush(ctx, zpDictCreate(doc)), 0);  // not the bottom one
  ZPDict* bottom = ctx->dictStack[0];
  ASSERT_EQ(exec("/MyFont << /FontType 1 >> definefont"), 0) << dvkErrorGetMessage();
  // definefont leaves the font dictionary on the operand stack as its result. The checks below
  // compare pointers, so the stored entry, the result and fontDefData must all be the same
  // dictionary, not copies.
  ZPObj* top = zpParseContextPop(ctx);
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(top->kind, ZPOBJ_DICT);
  ZPObj* stored = zpDictProbe(bottom, "MyFont");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->payload.dict, top->payload.dict);
  // The context also remembers the name and dictionary of the last definition, and they remain
  // readable after the operator has returned.
  EXPECT_STREQ(zpNameGetStr(static_cast<ZPName*>(ctx->fontDef)), "MyFont");
  EXPECT_EQ(ctx->fontDefData, top->payload.dict);
}

TEST_F(FontDefine, MisuseIsATypeError) {
  EXPECT_EQ(exec("(MyFont) << >> definefont"), DVK_ERR_TYPE_CHECK);
  EXPECT_NE(strstr(dvkErrorGetMessage(), "name expected for 'definefont'"), nullptr);
  // Removes whatever the failed call left behind, so the next case sees only its own operands.
  zpParseContextClear(ctx);
  EXPECT_EQ(exec("/MyFont 5 definefont"), DVK_ERR_TYPE_CHECK);
  EXPECT_NE(strstr(dvkErrorGetMessage(), "dict expected for 'definefont'"), nullptr);
  zpParseContextClear(ctx);
  // With no operands the operator must still fail cleanly; which error it gives is left open.
  EXPECT_NE(exec("definefont"), 0);
}

// ---- Freeing ---------------------------------------------------------------------------------------

TEST_F(FontLoad, FreeingDeletesOnlyRegisteredTemporaryFiles) {
  // The stream is a temporary and is closed at the end of its statement, so the file is complete
  // before the path is returned.
  auto makeFile = [](const std::string& path) {
    std::ofstream(path) << "font";
    return path;
  };
  std::string dir = ::testing::TempDir();
  // The process id keeps test runs that share a temporary directory from touching each other's
  // files.
  std::string temp = makeFile(dir + "/fontrec_temp_" + std::to_string(getpid()));
  std::string kept = makeFile(dir + "/fontrec_kept_" + std::to_string(getpid()));
  std::string installed = makeFile(dir + "/fontrec_installed_" + std::to_string(getpid()));
  // Only two of the three files are registered. A file is deleted when its path is registered and
  // fontFileKept is not set: temp meets both conditions, kept fails the second and installed fails
  // the first.
  ASSERT_EQ(zpDocAddTempFile(m.doc, temp.c_str()), 0);
  ASSERT_EQ(zpDocAddTempFile(m.doc, kept.c_str()), 0);

  ZPFont* a = record("a", "<< /Subtype /TrueType >>");
  ZPFont* b = record("b", "<< /Subtype /TrueType >>");
  ZPFont* c = record("c", "<< /Subtype /TrueType >>");
  // The path must come from the heap, because freeing the font releases it.
  a->fontFilePath = strdup(temp.c_str());
  b->fontFilePath = strdup(kept.c_str());
  b->fontFileKept = 1;
  c->fontFilePath = strdup(installed.c_str());  // a path from a record, never registered
  // zpDocFreeFonts starts at the font it is given and follows next, so the three records are
  // chained by hand.
  a->next = b;
  b->next = c;
  zpDocFreeFonts(m.doc, a);
  EXPECT_NE(access(temp.c_str(), F_OK), 0);
  EXPECT_EQ(access(kept.c_str(), F_OK), 0);
  EXPECT_EQ(access(installed.c_str(), F_OK), 0);
  // The records can still be read here: the call releases what they hold and clears the pointers,
  // but does not take away the records themselves.
  EXPECT_EQ(a->fontFilePath, nullptr);
  EXPECT_EQ(c->fontFilePath, nullptr);
  unlink(kept.c_str());
  unlink(installed.c_str());
}

TEST_F(FontLoad, ClosingTheDocumentFreesItsFonts) {
  std::string path = ::testing::TempDir() + "/fontrec_close_" + std::to_string(getpid());
  std::ofstream(path) << "font";
  // Uses a document of its own, because the test has to close it and the fixture still needs
  // m.doc.
  ZPDoc* doc = zpDocCreate();
  ASSERT_NE(doc, nullptr);
  ZPFont* font = zeroFontRecord(doc, nullptr);
  font->fontFilePath = strdup(path.c_str());  // freed (not deleted) at close: the leak checker sees it
  // Closing finds fonts through this list, so an unlinked record would leak its path.
  zpDocFonts(doc)->fonts = font;
  zpDocClose(doc);
  EXPECT_EQ(access(path.c_str(), F_OK), 0);
  unlink(path.c_str());
}

}  // namespace

namespace {

// ---- Whole loads ---------------------------------------------------------------------------------

TEST_F(FontLoad, StandardFontLoadsOnceOnBuiltinMetrics) {
  m.define("f", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  ZPFont* font = zpFontLoadFromDict(m.doc, m.dict("f"), nullptr);
  ASSERT_NE(font, nullptr) << dvkErrorGetMessage();
  // Without Widths the load borrows built-in metrics, and the bit is added to the kind. Compare
  // kinds by mask where a font may be on built-in metrics.
  EXPECT_EQ(font->kind, ZPFONT_KIND_TYPE1 | ZPFONT_KIND_BUILTIN);
  EXPECT_EQ(font->descriptorFlags, 32u);
  EXPECT_EQ(font->missingWidth, 250);
  EXPECT_EQ(font->defaultWidth, 250);
  EXPECT_FLOAT_EQ(font->matrix.a, 0.001f);
  // The found pointer may be null when the caller does not need to know whether the code has an
  // entry.
  EXPECT_EQ(zpFontGetTableWidth(font, 65, nullptr), 667);
  ASSERT_NE(font->glyphNames[65], nullptr);
  EXPECT_STREQ(font->glyphNames[65], "A");
  // A whole load marks the glyph states as unknown, which the hand-made record in the blank glyph
  // test has to do for itself.
  EXPECT_EQ(font->blankState[66], ZPFONT_GLYPH_UNKNOWN);
  EXPECT_EQ(zpDocFonts(m.doc)->fonts, font);
  // Loaded fonts are looked up by dictionary first, so a second load returns the existing record.
  // The null next checked below shows that no second one was added.
  EXPECT_EQ(zpFontLoadFromDict(m.doc, m.dict("f"), nullptr), font);  // the same record again
  EXPECT_EQ(zpDocFindFont(m.doc, m.dict("f")), font);
  EXPECT_EQ(font->next, nullptr);
}

TEST_F(FontLoad, MissingWidthDefaultsByKind) {
  // The default applies only when the descriptor gives no MissingWidth: 0 for Type 1 and Type 3,
  // 250 for TrueType. The given 400 replaces the 250.
  struct Case {
    const char* text;
    uint8_t kind;
    int missingWidth;
  } cases[] = {
      {"<< /Subtype /Type1 /BaseFont /X /FirstChar 65 /LastChar 65 /Widths [600] /FontDescriptor << /Flags 32 >> >>",
       ZPFONT_KIND_TYPE1, 0},
      {"<< /Subtype /TrueType /BaseFont /X /FirstChar 65 /LastChar 65 /Widths [600] /FontDescriptor << /Flags 32 >> >>",
       ZPFONT_KIND_OTHER, 250},
      {"<< /Subtype /TrueType /BaseFont /X /FirstChar 65 /LastChar 65 /Widths [600] /FontDescriptor << /Flags 32 "
       "/MissingWidth 400 >> >>",
       ZPFONT_KIND_OTHER, 400},
      {"<< /Subtype /Type3 /FirstChar 65 /LastChar 65 /Widths [1] /FontMatrix [0.01 0 0 0.01 0 0] /CharProcs << >> "
       "/Encoding << /Differences [65 /a] >> >>",
       ZPFONT_KIND_TYPE3, 0},  // a Type 3 glyph without a width advances by none
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string label = "f" + std::to_string(n++);
    m.define(label, c.text);
    ZPFont* font = zpFontLoadFromDict(m.doc, m.dict(label), nullptr);
    ASSERT_NE(font, nullptr) << c.text << ": " << dvkErrorGetMessage();
    EXPECT_EQ(font->kind, c.kind) << c.text;
    EXPECT_EQ(font->missingWidth, c.missingWidth) << c.text;
    // Widths are stored as given and not scaled by the FontMatrix, so the Type 3 font with a
    // matrix of 0.01 still reports 1.
    EXPECT_EQ(zpFontGetTableWidth(font, 65, nullptr), font->kind == ZPFONT_KIND_TYPE3 ? 1 : 600) << c.text;
  }
  // Every load is in the chain, newest first.
  int count = 0;
  for (ZPFont* f = zpDocFonts(m.doc)->fonts; f; f = f->next) count++;
  EXPECT_EQ(count, 4);
}

TEST_F(FontLoad, UnnamedFontsAreCountedPerDocument) {
  m.define("a", "<< /Subtype /TrueType /FirstChar 32 /LastChar 32 /Widths [250] >>");
  m.define("b", "<< /Subtype /TrueType /FirstChar 32 /LastChar 32 /Widths [250] >>");
  ASSERT_NE(zpFontLoadFromDict(m.doc, m.dict("a"), nullptr), nullptr);
  ASSERT_NE(zpFontLoadFromDict(m.doc, m.dict("b"), nullptr), nullptr);
  char name[32];
  // The load writes the made-up name into the dictionary, which is why it can be read from there
  // afterwards. The counter moves on with each unnamed font of the document.
  zpFontDictGetName(m.dict("a"), name, sizeof name);
  EXPECT_STREQ(name, "UnnamedFont_0");
  zpFontDictGetName(m.dict("b"), name, sizeof name);
  EXPECT_STREQ(name, "UnnamedFont_1");
}

TEST_F(FontLoad, FailedLoadsAreNotLinked) {
  m.define("f", "<< /Subtype /TrueType /BaseFont /X /FirstChar /A /LastChar 32 /Widths [250] >>");
  EXPECT_EQ(zpFontLoadFromDict(m.doc, m.dict("f"), nullptr), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_TYPE_CHECK);
  // The load gave up at FirstChar, after work on the font had begun. If the record were in the
  // list, the next load of this dictionary would return it as a finished font.
  EXPECT_EQ(zpDocFonts(m.doc)->fonts, nullptr);
  EXPECT_EQ(zpFontLoadFromDict(m.doc, nullptr, nullptr), nullptr);
  EXPECT_EQ(zpFontLoadFromDict(nullptr, m.dict("f"), nullptr), nullptr);
}

}  // namespace

namespace {

// A Shift-JIS BaseFont naming a font the encoding-names table knows is given in UTF-8; other
// non-ASCII names are copied as they are.
TEST_F(FontLoad, CJKNamesDecodeToKnownFontNames) {
  const char local[] = "\xEF\xBC\xAD\xEF\xBC\xB3\xE6\x98\x8E\xE6\x9C\x9D";  // "ＭＳ明朝" in UTF-8
  const char english[] = "MS-Mincho";
  // Both strings sit in one block, with the pair pointing into it, because the table and its text
  // are handed over together.
  char* block = static_cast<char*>(malloc(sizeof local + sizeof english));
  memcpy(block, local, sizeof local);
  memcpy(block + sizeof local, english, sizeof english);
  // Two pairs are allocated and one is filled. The call below passes no count, so the zeroed
  // second pair is what ends the table.
  auto* table = static_cast<ZPECNamePair*>(calloc(2, sizeof(ZPECNamePair)));
  table[0] = ZPECNamePair{block, block + sizeof local};
  // The table and block are not freed in this test: the setter has them from here on.
  zpSetEncodingNames(table, block);

  // In a PDF name #xx stands for one byte, and the plain l and r are the second bytes of two
  // Shift-JIS characters. The name has a space (#20) that the table's entry lacks, yet it is
  // recognised. The result keeps the space, so it is the decoded BaseFont and not the text from
  // the table.
  m.define("sjis", "<< /Subtype /TrueType /BaseFont /#82l#82r#20#96#BE#92#A9 >>");
  char name[128];
  zpFontDictGetName(m.dict("sjis"), name, sizeof name);
  EXPECT_STREQ(name, "\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D");
  m.define("other", "<< /Subtype /TrueType /BaseFont /#C0#C1Font >>");
  zpFontDictGetName(m.dict("other"), name, sizeof name);
  EXPECT_STREQ(name, "\xC0\xC1" "Font");
  // The names are shared by the whole process, so they are removed again to keep later tests from
  // seeing them.
  zpSetEncodingNames(nullptr, nullptr);
}

}  // namespace

namespace {

TEST_F(FontLoad, ToUnicodeMapIsKeptAndFreedAtClose) {
  m.stream("tu",
           "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def "
           "1 begincodespacerange <00> <FF> endcodespacerange "
           "2 beginbfchar <41> <0042> <20> <0020> endbfchar endcmap CMapName currentdict /CMap defineresource pop end end");
  // Both fonts refer to the same stream, so the close at the end of the test has to cope with two
  // fonts built from one map, without a leak or a double free.
  m.define("f", "<< /Subtype /TrueType /BaseFont /X /FirstChar 32 /LastChar 65 /Widths [250] /ToUnicode @tu >>");
  m.define("g", "<< /Subtype /TrueType /BaseFont /Y /FirstChar 32 /LastChar 65 /Widths [250] /ToUnicode @tu >>");
  ZPFont* font = zpFontLoadFromDict(m.doc, m.dict("f"), nullptr);
  ASSERT_NE(font, nullptr) << dvkErrorGetMessage();
  ASSERT_NE(font->toUnicode, nullptr);
  EXPECT_EQ(zpFontHasUnicodeSource(font), 1);
  ZPFont* other = zpFontLoadFromDict(m.doc, m.dict("g"), nullptr);
  ASSERT_NE(other, nullptr);
  // Closing the document releases both maps, shared or not (the leak checker watches).
}

}  // namespace

namespace {

TEST_F(FontLoad, Type0FontIsFoundThroughItsType0Dictionary) {
  m.define("cid", "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /CIDSystemInfo << /Registry (Adobe) "
                  "/Ordering (Identity) /Supplement 0 >> /DW 1000 /W [3 [500 600]] /FontDescriptor << /Flags 4 >> >>");
  m.define("t0", "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [@cid] >>");
  ZPFont* font = zpFontLoadFromDict(m.doc, m.dict("t0"), nullptr);
  ASSERT_NE(font, nullptr) << dvkErrorGetMessage();
  // The record keeps the outer Type0 dictionary, not the descendant's, and that is the key by
  // which the second load finds it.
  EXPECT_EQ(font->dict, m.dict("t0"));
  // The mask leaves only the CID bits, so other bits in the kind do not affect the check.
  EXPECT_EQ(font->kind & ZPFONT_KIND_CID, ZPFONT_KIND_CIDTYPE2);
  EXPECT_EQ(zpFontLoadFromDict(m.doc, m.dict("t0"), nullptr), font);
  EXPECT_EQ(zpDocFindFont(m.doc, m.dict("cid")), nullptr);  // never found by its descendant
  EXPECT_NE(font->blankState[32], ZPFONT_GLYPH_UNKNOWN);     // the space is decided at load
  // These flags stand in the descendant's descriptor; the Type0 dictionary has none of its own.
  EXPECT_EQ(font->descriptorFlags, 4u);
}

}  // namespace

namespace {

// Damaged dictionaries load with fallbacks or fail with a recorded error; a loaded font's width
// table never claims more entries than it holds.
TEST_F(FontLoad, HostileDictionariesLoadOrFail) {
  const char* cases[] = {
      "<< /Subtype /Type1 /BaseFont /X /FirstChar 0 /LastChar 255 /Widths 5 >>",
      "<< /Subtype /Type1 /BaseFont /X /FirstChar 0 /LastChar 255 /Widths [/a (b) [1] << >>] >>",
      "<< /Subtype /Type1 /BaseFont /X /FirstChar 2147483647 /LastChar -2147483648 /Widths [1] >>",
      "<< /Subtype /Type1 /BaseFont /X /FirstChar 99999999999 /LastChar 99999999999 /Widths [1] >>",
      "<< /Subtype /Type1 /BaseFont /X /FontDescriptor @me /FontBBox [1e38 -1e38 1e38 1e38] >>",
      "<< /Subtype /TrueType /BaseFont /X /FontDescriptor << /Flags -1 /ItalicAngle 1e30 /MissingWidth -5 >> >>",
      "<< /Subtype /TrueType /BaseFont /X /FontMatrix [1 2] /Descent 99999999999 >>",
      "<< /Subtype /Type0 /BaseFont /X /DescendantFonts [@me] >>",
      "<< /Subtype /Type0 /BaseFont /X /Encoding /#2E#2E#2F#2E#2E#2Fetc#2Fpasswd /DescendantFonts [<< /Subtype /CIDFontType0 >>] >>",
      "<< /Subtype /CIDFontType2 /BaseFont /X /W [0 [1 2 3] 5 6] /DW /x >>",
      "<< /Subtype 5 /BaseFont /X >>",
      "<< /Subtype /Type3 /Widths [1 2 3] /FirstChar 0 /LastChar 2 /FontMatrix [0 0 0 0 0 0] >>",
  };
  int n = 0;
  for (const char* text : cases) {
    std::string label = "font" + std::to_string(n++);
    std::string body = text;
    // Puts the dictionary's own label in place of @me, so that it names itself as descriptor or
    // descendant. The loop ends because the new text, such as @font4, does not contain @me; a
    // label starting with "me" would keep it running forever.
    for (size_t at; (at = body.find("@me")) != std::string::npos;) body.replace(at, 3, "@" + label);
    m.define(label, body);
    dvkErrorClear();
    ZPFont* font = zpFontLoadFromDict(m.doc, m.dict(label), nullptr);
    if (!font) {
      // A null result must come with a recorded error. The error is cleared before each load, so
      // it cannot be left over from an earlier case.
      EXPECT_NE(dvkErrorGetCode(), 0) << text;
      continue;
    }
    // An empty table is allowed, and its range is then not checked. Otherwise the range must fit
    // the count exactly and the table must exist.
    EXPECT_TRUE(font->widthCount == 0 || font->lastChar - font->firstChar + 1 == font->widthCount) << text;
    EXPECT_TRUE(font->widthCount == 0 || font->widths != nullptr) << text;
    // Holds even for a FirstChar of 2147483647, so a simple font's range cannot run past the
    // one-byte codes.
    EXPECT_LE(font->lastChar, 255) << text;
  }
}

TEST_F(FontLoad, SymbolicFontsAndTidyNames) {
  ZPFont* wingdings = record("w", "<< /Subtype /TrueType /BaseFont /ABCDEF+Wingdings-Regular >>");
  ZPFont* arial = record("a", "<< /Subtype /TrueType /BaseFont /ABCDEF+Arial-BoldMT >>");
  EXPECT_EQ(zpFontIsSymbolic(wingdings), 1);
  EXPECT_EQ(zpFontIsSymbolic(arial), 0);
  // Depends on the call to zpFontIsSymbolic above, which fills the cached family. The family drops
  // the tag and the style, leaving only Arial.
  EXPECT_STREQ(zpFontGetCachedFamily(arial), "Arial");  // the symbol test tidies the name
  // No size is passed to zpFontGetTidyName, so the caller has to supply a buffer large enough for
  // the name.
  char tidy[512];
  zpFontGetTidyName(arial, tidy);
  // Unlike the family, the tidy name keeps the style: ABCDEF+Arial-BoldMT loses its tag, the
  // hyphen and MT, and becomes ArialBold.
  EXPECT_STREQ(tidy, "ArialBold");
}

}  // namespace
