// The built-in disc fonts: the fonts.dir table, the scoring of names and descriptors against it,
// the names the chosen programs take, and the table the generator makes from the URW files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/doc_testutil.h"
#include "fonts/zpbuiltinfonts.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontsubst.h"
#include "fonts/zprawfont.h"
#include "pdf/zpfdict.h"
#include "platform/folders.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// Tests the built-in fonts in three steps: reading a fonts.dir table, choosing an entry for a name
// or descriptor, and loading the chosen program into a document. The plain tests feed short tables
// as text through Table, which writes them to a folder of its own and loads them from there. The
// BuiltinDoc tests use the default table or the installed URW folder with an in-memory document
// and are skipped without those files. The last test makes the table anew with the generator and
// compares it with the committed one.
const char kUrw[] = "/usr/share/fonts/type1/urw-base35";

// A table of the lines given (the count line first), read from a folder of its own.
struct Table {
  TempDir dir;
  ZPBuiltinFonts table{};
  int status = 0;
  // A failed load is kept in status and not reported here, so that the tests of damaged tables can
  // compare the error.
  explicit Table(const std::string& text) {
    writeFile(dir.file("fonts.dir"), text);
    status = zpBuiltinFontsLoad(&table, dir.path.c_str());
  }
  ~Table() { zpBuiltinFontsFreeEntries(&table); }
  // Copies the name into a local array before matching, so it has to be shorter than 128
  // characters. A null result becomes an empty string, which lets "nothing fits" stand in a case
  // table. The descriptor counts only when x is true.
  std::string match(const char* name, ZPDict* descriptor = nullptr, bool x = false) {
    char text[128];
    strcpy(text, name);
    int32_t index = -1;
    const char* file = x ? nameMatchesX(nullptr, &table, text, descriptor, nullptr, &index)
                         : nameMatches(nullptr, &table, text, nullptr, &index);
    return file ? file : "";
  }
};

// The count line must agree with the lines after it. Each line is a file name and an X font name
// whose first fields are foundry, family, weight, slant and set width; slant "r" is upright and
// "o" oblique.
const char kFourHelveticas[] =
    "6\n"
    "NimbusSans-Regular.t1 -urw-helvetica-medium-r-normal--0-0-0-0-p-0-iso8859-1\n"
    "NimbusSans-Italic.t1 -urw-helvetica-medium-o-normal--0-0-0-0-p-0-iso8859-1\n"
    "NimbusSans-Bold.t1 -urw-helvetica-bold-r-normal--0-0-0-0-p-0-iso8859-1\n"
    "NimbusSans-BoldItalic.t1 -urw-helvetica-bold-o-normal--0-0-0-0-p-0-iso8859-1\n"
    "NimbusRoman-Regular.t1 -urw-times-medium-r-normal--0-0-0-0-p-0-iso8859-1\n"
    "NimbusMonoPS-Regular.t1 -urw-courier-medium-r-normal--0-0-0-0-m-0-iso8859-1\n";

TEST(BuiltinFonts, TheTableReadsFileFamilyWeightSlantAndSetWidth) {
  ScopedGlobal global;
  Table t(kFourHelveticas);
  ASSERT_EQ(t.status, 0) << dvkErrorGetMessage();
  ASSERT_EQ(t.table.count, 6);
  // Entry 3 is the fourth line, the bold oblique one, where weight and slant both differ from the
  // plain first line.
  const ZPBuiltinFontEntry& e = t.table.entries[3];
  // The file name holds a "-" of its own: it runs to the white space.
  EXPECT_STREQ(e.fileName, "NimbusSans-BoldItalic.t1");
  EXPECT_STREQ(e.family, "helvetica");
  EXPECT_STREQ(e.weight, "bold");
  EXPECT_STREQ(e.setWidth, "normal");
  EXPECT_EQ(e.slanted, 1);
  EXPECT_EQ(t.table.entries[0].slanted, 0);
}

TEST(BuiltinFonts, DamagedTablesGiveTheirErrors) {
  ScopedGlobal global;
  struct Case {
    const char* text;
    int status;
  };
  const Case cases[] = {
      {"0\n", DVK_ERR_UNEXPECTED_FORMAT},
      {"-3\nA.t1 -urw-times-medium-r-normal--0\n", DVK_ERR_UNEXPECTED_FORMAT},
      {"", DVK_ERR_UNEXPECTED_FORMAT},
      // More entries announced than there are lines.
      {"1000000000\nA.t1 -urw-times-medium-r-normal--0\n", DVK_ERR_SYNTAX},
      // Lines of no table form only.
      {"2\nnothing here\n-\n", DVK_ERR_SYNTAX},
  };
  for (const Case& c : cases) {
    dvkErrorClear();
    Table t(c.text);
    // The exact code matters: a count that is missing, zero or negative is an unexpected format,
    // while lines that do not bear out the count are a syntax error.
    EXPECT_EQ(t.status, c.status) << c.text;
    // A failed load must leave no entries, not even those read before the fault: the table
    // announcing 1000000000 has one good line and still ends with 0.
    EXPECT_EQ(t.table.count, 0) << c.text;
  }
  // A folder without a table takes the installed one; without either the path is the message.
  ZPBuiltinFonts none{};
  // Status 0 for a folder that does not exist shows the fallback at work; the count after it shows
  // that the real table was read and not an empty one.
  EXPECT_EQ(zpBuiltinFontsLoad(&none, "/nonexistent-folder"), 0);
  EXPECT_GT(none.count, 30);
  zpBuiltinFontsFreeEntries(&none);
}

// Family, weight and slant are weighed together, so "Helvetica-Bold" must not stop at the regular
// Helvetica entry that comes first in the table. A weight the table lacks, such as Light, falls
// back to the regular file.
TEST(BuiltinFonts, NamesChooseFamilyWeightAndSlant) {
  ScopedGlobal global;
  Table t(kFourHelveticas);
  ASSERT_EQ(t.status, 0);
  struct Case {
    const char* name;
    const char* file;
  };
  const Case cases[] = {
      {"Helvetica-BoldOblique", "NimbusSans-BoldItalic.t1"},
      {"Helvetica-Bold", "NimbusSans-Bold.t1"},
      {"Helvetica-Oblique", "NimbusSans-Italic.t1"},
      {"Helvetica", "NimbusSans-Regular.t1"},
      {"Helvet-Light", "NimbusSans-Regular.t1"},  // five leading characters of the family
      {"Times-Roman", "NimbusRoman-Regular.t1"},
      // A proportional font named Courier still reaches the courier family.
      {"CourierStd", "NimbusMonoPS-Regular.t1"},
      // Four shared characters and no family in the name: nothing.
      {"Helvxtica", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(t.match(c.name), c.file) << c.name;
}

class BuiltinDoc : public MemDocTest {
 protected:
  void SetUp() override {
    MemDocTest::SetUp();
    if (!exists(std::string(kUrw) + "/NimbusSans-Regular.t1")) GTEST_SKIP() << "fonts-urw-base35 is not installed";
  }
  void TearDown() override { zpDocFreeBuiltinFonts(m.doc); }
  ZPFont* font(const std::string& label, const std::string& text) {
    m.define(label, text);
    return zpFontLoadFromDict(m.doc, m.dict(label), nullptr);
  }
  // Reads FontName from the dictionary of the loaded program. A null program, a missing dictionary
  // or entry, or a value that is not a name gives an empty string, so a comparison fails with a
  // message and does not crash.
  static std::string fontName(ZPRawFont* raw) {
    ZPObj* name = raw && raw->programDict ? zpDictProbe(raw->programDict, "FontName") : nullptr;
    return name && name->kind == ZPOBJ_NAME ? zpNameGetStr(name->payload.name) : "";
  }
};

TEST_F(BuiltinDoc, FallbacksWithoutAFamilyGoByDescriptorOrNameWords) {
  ZPBuiltinFonts* table = zpDocBuiltinFonts(m.doc);
  // The table is loaded by hand because this test calls the matcher directly and does not go
  // through the functions that load a program.
  ASSERT_EQ(zpBuiltinFontsLoad(table, zpBuiltinFontsDefaultFolder()), 0) << dvkErrorGetMessage();
  struct Case {
    const char* name;
    const char* descriptor;  // NULL: none
    const char* file;
  };
  // The flags add up from 1 for FixedPitch, 2 for Serif and 32 for Nonsymbolic: 34 gives the
  // Roman, 33 the mono and 32 the sans font. In the fourth row Bold comes from the name and the
  // slant from the angle.
  const Case cases[] = {
      {"Quorvalic", "<< /Flags 34 >>", "NimbusRoman-Regular.t1"},
      {"Quorvalic", "<< /Flags 32 >>", "NimbusSans-Regular.t1"},
      {"Quorvalic", "<< /Flags 33 >>", "NimbusMonoPS-Regular.t1"},
      {"Quorvalic-Bold", "<< /Flags 32 /ItalicAngle -12 >>", "NimbusSans-BoldItalic.t1"},
      {"Quorvalic", "<< /ItalicAngle -12 >>", "NimbusRoman-Regular.t1"},  // ItalicAngle needs Flags
      {"Quorvalic", nullptr, "NimbusSans-Regular.t1"},
      {"QuorvalicRoman", nullptr, "NimbusRoman-Regular.t1"},
      {"ITC-Dingbats", nullptr, "D050000L.t1"},
  };
  int n = 0;
  for (const Case& c : cases) {
    ZPDict* descriptor = nullptr;
    if (c.descriptor) {
      // Each descriptor gets a label of its own, d0, d1 and so on, so no case defines an object
      // again that an earlier one used.
      std::string label = "d" + std::to_string(n++);
      m.define(label, c.descriptor);
      descriptor = m.dict(label);
    }
    char name[64];
    strcpy(name, c.name);
    int32_t index = -1;
    const char* file = nameMatchesX(nullptr, table, name, descriptor, nullptr, &index);
    // Every row has to find a file, even the one with neither a known family nor a descriptor.
    ASSERT_NE(file, nullptr) << c.name;
    EXPECT_STREQ(file, c.file) << c.name << " " << (c.descriptor ? c.descriptor : "");
  }
}

TEST_F(BuiltinDoc, ProgramsAreReadOnceAndNamedAfterTheStandardFont) {
  ZPFont* italic = font("a", "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Italic >>");
  ZPFont* again = font("b", "<< /Type /Font /Subtype /Type1 /BaseFont /TimesItalicStd >>");
  ZPFont* oblique = font("c", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-BoldOblique >>");
  ASSERT_TRUE(italic && again && oblique);
  ZPRawFont* first = zpDocLoadBuiltinFont(m.doc, italic, nullptr, zpBuiltinFontsDefaultFolder());
  ASSERT_NE(first, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(italic->fontFileKept, 2);
  EXPECT_STREQ(strrchr(italic->fontFilePath, '/'), "/NimbusRoman-Italic.t1");
  // The program answers to the standard name, not to the name of the URW file it was read from.
  EXPECT_EQ(fontName(first), "Times-Italic");
  // "TimesItalicStd" is spelt differently but chooses the same file, and the equal pointer shows
  // that the program already loaded is used again.
  EXPECT_EQ(zpDocLoadBuiltinFont(m.doc, again, nullptr, zpBuiltinFontsDefaultFolder()), first);
  ZPRawFont* sans = zpDocLoadBuiltinFont(m.doc, oblique, nullptr, kUrw);
  ASSERT_NE(sans, nullptr) << dvkErrorGetMessage();
  EXPECT_STREQ(strrchr(oblique->fontFilePath, '/'), "/NimbusSans-BoldItalic.t1");
  m.define("descriptor", "<< /Type /FontDescriptor /Flags 32 >>");
  ZPFont* unknown = font("d", "<< /Type /Font /Subtype /TrueType /BaseFont /Zentrabold,Bold >>");
  ASSERT_NE(unknown, nullptr);
  // The font's own dictionary has no descriptor, so it is passed in separately. Flags 32 leads to
  // the sans family and ",Bold" to the weight, hence Helvetica-Bold.
  ZPRawFont* guessed = zpDocLoadBuiltinFontX(m.doc, unknown, m.dict("descriptor"), kUrw);
  ASSERT_NE(guessed, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(fontName(guessed), "Helvetica-Bold");
}

// The committed table is the generator's output for the installed URW files.
TEST(BuiltinFonts, TheCommittedTableIsTheGeneratorsOutput) {
  if (!exists(std::string(kUrw) + "/NimbusSans-Regular.afm")) GTEST_SKIP() << "fonts-urw-base35 is not installed";
  TempDir dir;
  ToolRun r = run("/usr/bin/python3 " + q(testFile("../tools/gen_builtinfonts.py")) + " " + q(kUrw) + " " +
                  q(dir.file("fonts.dir")));
  ASSERT_EQ(r.status, 0) << r.out;
  char data[512];
  ASSERT_EQ(platDataFolder(data, sizeof data), 0);
  // The two files must agree byte for byte, so a change to the generator or to the installed URW
  // files shows up here until the table is generated again.
  EXPECT_EQ(readFile(dir.file("fonts.dir")), readFile(std::string(data) + "/fonts/builtin/fonts.dir"));
}

}  // namespace
