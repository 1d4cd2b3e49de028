// What a PDF/A mode declares and the XMP texts of PDF dates and Info texts.
#include <gtest/gtest.h>

#include <string>

#include "pdf/save/zppdfa.h"

namespace {

TEST(PdfaPart, ModesDeclareTheirPartAndConformance) {
  struct Case {
    int32_t mode, part;
    char conformance;
  };
  for (const Case& c : {Case{1, 1, 'B'}, Case{4, 2, 'B'}, Case{5, 2, 'U'}, Case{7, 3, 'B'}, Case{8, 3, 'U'},
                        Case{9, 1, 'B'}}) {
    int32_t part = 0;
    char conformance = 0;
    zpPDFAGetPart(c.mode, &part, &conformance);
    EXPECT_EQ(part, c.part) << c.mode;
    EXPECT_EQ(conformance, c.conformance) << c.mode;
  }
}

TEST(PdfaXmp, DatesBecomeXmpDatesAndAZoneIsAddedWhereNoneIsGiven) {
  struct Case {
    const char* pdf;
    const char* xmp;
    const char* fixed;  // what Info gets back ("" when it stays)
  };
  const Case cases[] = {
      {"D:20240101120000", "2024-01-01T12:00:00Z", "D:20240101120000Z"},
      {"D:20240101120000Z", "2024-01-01T12:00:00Z", ""},
      {"D:20240101120000+01'30'", "2024-01-01T12:00:00+01:30", ""},
      {"D:20240101120000-05'", "2024-01-01T12:00:00-05:00", ""},
      {"D:2024", "2024-01-01T00:00:00Z", "D:2024Z"},
  };
  for (const Case& c : cases) {
    std::string fixed;
    EXPECT_EQ(zpPDFAXMPDate(c.pdf, &fixed), c.xmp) << c.pdf;
    EXPECT_EQ(fixed, c.fixed) << c.pdf;
  }
  // A date that cannot be read, or with both signs, is replaced by the current one.
  for (const char* bad : {"yesterday", "D:20241301", "D:20240101120000+01-02"}) {
    std::string fixed;
    const std::string xmp = zpPDFAXMPDate(bad, &fixed);
    EXPECT_EQ(fixed.rfind("D:", 0), 0u) << bad;
    EXPECT_EQ(xmp.size(), 20u) << bad << " " << xmp;
    EXPECT_EQ(xmp.back(), 'Z') << bad;
  }
}

TEST(PdfaXmp, EveryReservedCharacterIsEscaped) {
  EXPECT_EQ(zpPDFAEscapeXML("A < B & C > \"d\" 'e'"), "A &lt; B &amp; C &gt; &quot;d&quot; &apos;e&apos;");
  EXPECT_EQ(zpPDFAEscapeXML("plain \xC3\xA9"), "plain \xC3\xA9");
}

}  // namespace
