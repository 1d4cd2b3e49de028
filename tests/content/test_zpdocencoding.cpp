// PDFDocEncoding: text strings to 16-bit text, units back to codes, and character arrays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "content/zpdocencoding.h"
#include "pdf/zpd.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "pdf_testutil.h"

namespace {
class DocEncodingTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  void SetUp() override { ASSERT_EQ(zpd.status, 0); }

  std::u16string decode(const std::string& bytes) {
    ichar* text = zpICharFromPDFDoc(bytes.data(), bytes.size());
    std::u16string out = text ? std::u16string(text) : u"(null)";
    std::free(text);
    return out;
  }
};
}  // namespace

TEST_F(DocEncodingTest, DocEncodingDecodesTextStrings) {
  EXPECT_EQ(decode("\x80" "A"), u"\u2022A");
  EXPECT_EQ(decode(std::string("\xFE\xFF\x00\x41", 4)), u"A");
  EXPECT_EQ(decode("\x18\x1F\xA0\xE9"), u"\u02D8\u02DC\u20AC\u00E9");
  EXPECT_EQ(decode(""), u"");

  EXPECT_EQ(zpUnicodeToPDFDoc(0x20AC), 0xA0);
  EXPECT_EQ(zpUnicodeToPDFDoc(0x2022), 0x80);
  EXPECT_EQ(zpUnicodeToPDFDoc(0x0041), -1);  // stands for itself

  // An entry may hold several units, or none.
  ASSERT_NE(zpSetPDFDocToUnicode(0x41, "00660069"), nullptr);
  EXPECT_EQ(decode("AB"), u"fiB");
  ASSERT_NE(zpSetPDFDocToUnicode(0x42, ""), nullptr);
  EXPECT_EQ(decode("AB"), u"fi");
  EXPECT_EQ(zpSetPDFDocToUnicode(0x43, "12"), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(zpSetPDFDocToUnicode(0x43, "00G1"), nullptr);
  EXPECT_EQ(zpSetPDFDocToUnicode(256, "0041"), nullptr);
  EXPECT_EQ(zpSetPDFDocToUnicode(0x43, "00410042004300440045"), nullptr);  // five units

  // Characters: an entry of several units gives as many characters, the rest of each copied; an
  // empty entry drops its character.
  ZPCharArray* chars = zpCharArrayCreate(nullptr, 4, "test");
  ASSERT_NE(chars, nullptr);
  const uint16_t codes[4] = {0x41, 0x42, 0x80, 0x43};
  for (int i = 0; i < 4; i++) {
    chars->chars[i].code = codes[i];
    chars->chars[i].unicode = codes[i];
    chars->chars[i].data[0] = static_cast<uint8_t>(10 + i);
  }
  ZPCharArray* out = zpCharArrayFromPDFDoc(chars);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->count, 4u);
  const uint16_t want[4] = {0x66, 0x69, 0x2022, 0x43};
  const uint8_t data[4] = {10, 10, 12, 13};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(out->chars[i].code, want[i]) << i;
    EXPECT_EQ(out->chars[i].unicode, want[i]) << i;
    EXPECT_EQ(out->chars[i].data[0], data[i]) << i;
  }
  std::free(out);
  std::free(chars);
  EXPECT_EQ(zpCharArrayFromPDFDoc(nullptr), nullptr);

  // A fresh table forgets the changes.
  ASSERT_EQ(zpInitPDFDocToUnicode(), 0);
  EXPECT_EQ(decode("AB"), u"AB");
  zpTermPDFDocToUnicode();
  EXPECT_EQ(zpPDFDocToUnicodeEntry(0x80), nullptr);
  EXPECT_EQ(decode("\x80"), u"\u0080");
}
