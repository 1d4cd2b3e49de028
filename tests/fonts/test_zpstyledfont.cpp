// The family member of a font by style: standard fonts find their standard siblings (made once,
// without a program, in the document), a document's own member comes first, and a font the
// machine draws with another family finds that family's member.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "content/content_testutil.h"
#include "document/zpdoc.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontsearch.h"
#include "fonts/zpstyledfont.h"
#include "ftface_testutil.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"

namespace {

TEST(StandardFontSibling, TheTwelveTextFontsNameTheirFamilyAndOtherNamesNone) {
  struct Case {
    const char* name;
    int32_t style;
    const char* sibling;  // nullptr: none
  } cases[] = {
      {"Times-Roman", 2, "Times-Italic"},
      {"Times-Roman", 1, "Times-Bold"},
      {"Times-Italic", 1, "Times-Bold"},  // the style asked for is the whole style
      {"Times-BoldItalic", 0, "Times-Roman"},
      {"Helvetica", 3, "Helvetica-BoldOblique"},
      {"Helvetica-Bold", 2, "Helvetica-Oblique"},
      {"ABCDEF+Courier", 2, "Courier-Oblique"},
      {"Courier-BoldOblique", 1, "Courier-Bold"},
      {"Times", 2, nullptr},
      {"TimesNewRoman", 2, nullptr},
      {"Arial", 1, nullptr},
      {"Symbol", 1, nullptr},
      {"times-roman", 2, nullptr},
      {"", 2, nullptr},
      {nullptr, 2, nullptr},
  };
  for (const Case& c : cases) {
    const char* got = zpStandardFontSiblingName(c.name, c.style);
    if (!c.sibling)
      EXPECT_EQ(got, nullptr) << (c.name ? c.name : "(null)");
    else
      EXPECT_STREQ(got, c.sibling) << c.name << " " << c.style;
  }
}

class StyledFont : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ZPDoc* doc = nullptr;
  ZPFont* times = nullptr;
  ZPFont* timesBold = nullptr;
  ZPFont* arial = nullptr;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    // A page that names Times-Roman, Times-Bold and Arial, none of them embedded.
    std::string path = dir.file("fonts.pdf");
    writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /T 5 0 R "
                             "/B 6 0 R /A 7 0 R >> >> /Contents 4 0 R >>",
                             ftfacetest::stream("", "BT /T 10 Tf 10 10 Td (a) Tj /B 10 Tf (b) Tj /A 10 Tf (c) Tj ET"),
                             type1("Times-Roman"), type1("Times-Bold"), type1("Arial")}));
    doc = zpDocOpen(path.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    times = load(5);
    timesBold = load(6);
    arial = load(7);
    ASSERT_TRUE(times && timesBold && arial) << dvkErrorGetMessage();
  }
  void TearDown() override { zpDocClose(doc); }

  static std::string type1(const char* name) {
    return std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + name + " /Encoding /WinAnsiEncoding >>";
  }
  ZPFont* load(int object) {
    ZPObj ref{};
    ref.kind = ZPOBJ_REF;
    ref.payload.ref = zpRefPack(uint32_t(object), 0);
    ZPDict* dict = zpDocGetDict(doc, &ref);
    return dict ? zpFontLoadFromDict(doc, dict, nullptr) : nullptr;
  }
  static std::string nameOf(ZPFont* font) {
    char name[256] = {};
    zpFontGetName(font, name, sizeof name);
    return name;
  }
};

TEST_F(StyledFont, TimesTakesItsStandardSiblingsTheDocumentsOwnFirst) {
  // The document's own Times-Bold serves bold.
  EXPECT_EQ(zpDocFindStyledFont(doc, times, 1), timesBold);
  // Italic is made once: a standard Times-Italic without a program, the style the look-ups read.
  ZPFont* italic = zpDocFindStyledFont(doc, times, 2);
  ASSERT_NE(italic, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(nameOf(italic), "Times-Italic");
  EXPECT_FALSE(zpFontDictIsEmbedded(italic->dict));
  EXPECT_EQ(zpFontNameGetStyleCode(nullptr, italic) & 3, 2);
  EXPECT_EQ(zpDocFindStyledFont(doc, times, 2), italic);
  EXPECT_EQ(zpDocGetStandardFont(doc, "Times-Italic"), italic);
  // Back to regular from italic, and the document's Times-Roman is the one asked for by name.
  EXPECT_EQ(zpDocFindStyledFont(doc, italic, 0), times);
  EXPECT_EQ(zpDocGetStandardFont(doc, "Times-Roman"), times);
  ZPFont* boldItalic = zpDocFindStyledFont(doc, timesBold, 3);
  ASSERT_NE(boldItalic, nullptr);
  EXPECT_EQ(nameOf(boldItalic), "Times-BoldItalic");
}

TEST_F(StyledFont, OnlyStandardNamesAreMadeAndOthersFindTheFamilyTheMachineDrawsThemWith) {
  for (const char* name : {"Arial", "ABCDEF+Times-Italic", "Symbol", ""}) {
    dvkErrorClear();
    EXPECT_EQ(zpDocGetStandardFont(doc, name), nullptr) << name;
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG) << name;
  }
  // Arial is drawn by Liberation Sans: its italic is that family's.
  ZPFont* italic = zpDocFindStyledFont(doc, arial, 2);
  if (!italic) GTEST_SKIP() << "fonts-liberation2 is not installed";
  EXPECT_NE(nameOf(italic).find("Liberation"), std::string::npos) << nameOf(italic);
  EXPECT_EQ(zpFontNameGetStyleCode(nullptr, italic) & 3, 2) << nameOf(italic);
  EXPECT_EQ(zpDocFindStyledFont(nullptr, arial, 2), nullptr);
  EXPECT_EQ(zpDocFindStyledFont(doc, nullptr, 2), nullptr);
}

}  // namespace
