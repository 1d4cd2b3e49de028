// Fonts of the machine for fonts that are not embedded: names to Debian font files through the
// alias table and fontconfig, the faces of collections, and the errors of a machine without them.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "document/doc_testutil.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontsubst.h"
#include "fonts/zprawfont.h"
#include "pdf/zpsettings.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

// Turns font names, single characters and descriptor flags into installed font files, and checks
// the file, the face and the error that come back. Look-ups by name mostly run as rows of a table
// through expectCases, which judges each row by return code, base name and a path check. The
// FontSubst tests work on bare look-ups under a config file and an alias table that a test may
// replace; these settings outlive a single call, so the fixture resets them afterwards. The
// FontSubstDoc tests go one step further and load the chosen files as programs into an in-memory
// document.
std::string baseName(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// One missing folder is enough for false. Only the folders are looked at, so a folder that exists
// but lacks a font file makes a test fail instead of skip.
bool debianFontsInstalled() {
  for (const char* folder : {"/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/opentype/urw-base35",
                             "/usr/share/fonts/type1/urw-base35", "/usr/share/fonts/opentype/noto",
                             "/usr/share/fonts/truetype/dejavu"})
    if (!exists(folder)) return false;
  return true;
}

// The members are built in the order they stand, the global state before the zpd one, and
// destroyed in reverse after TearDown, so the resets there still run with both alive.
class FontSubst : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  void SetUp() override {
    // Checked before the fonts, so that a failed start counts as a failure even on a machine where
    // the test would be skipped.
    ASSERT_EQ(zpd.status, 0);
    if (!debianFontsInstalled()) GTEST_SKIP() << "the Debian fonts (Liberation, URW base 35, Noto CJK, DejaVu) are not installed";
  }
  // gtest runs this also after a skip or a failed assertion. Without the two resets, the next test
  // in the process would look up names in a temporary folder that is gone.
  void TearDown() override {
    zpFontSubstSetConfigFile(nullptr);
    zpFontSubstSetAliasFile(nullptr);
  }
};

// One look-up and its expected result. The flags are those of a font descriptor, for example 2 |
// 64 = 66 for Serif and Italic, and 0 where the name alone must decide.
struct Case {
  const char* name;
  int mode;
  uint32_t flags;
  const char* file;  // basename; nullptr: nothing fits
};

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this function: the
// remaining rows are not tried, while the calling test carries on after the call.
void expectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    ZPFontSubstFile found;
    int status = zpFontSubstFindFile(c.name, c.mode, c.flags, 0, &found);
    if (!c.file) {
      // One row has a null name; gtest prints a null C string as "(null)", so the message still
      // works there.
      EXPECT_EQ(status, DVK_ERR_DOES_NOT_EXIST) << c.name << " mode " << c.mode << " gave " << found.path;
      continue;
    }
    ASSERT_EQ(status, 0) << c.name << " mode " << c.mode;
    EXPECT_EQ(baseName(found.path), c.file) << c.name << " mode " << c.mode;
    // The base name alone would also match a copy of the font in some other folder, so the whole
    // path has to pass as a Debian one too.
    EXPECT_TRUE(zpFontSubstIsDebianFontPath(found.path)) << found.path;
  }
}

// Style is accepted after a comma, after a hyphen and with PS or MT around it, and a subset prefix
// such as "ABCDEF+" changes nothing. Arial leads to Liberation Sans but Helvetica to Nimbus Sans,
// so the two families must not be merged in the alias table. For the .ttc rows only the file is
// compared: MS-Mincho and SimSun share one, and their faces are told apart in
// CjkNamesTakeTheFaceOfTheirLanguage.
TEST_F(FontSubst, StandardAndWindowsNamesGiveTheirDebianFonts) {
  expectCases({
      {"Arial", ZPFONTSUBST_EXACT, 0, "LiberationSans-Regular.ttf"},
      {"Arial,Bold", ZPFONTSUBST_EXACT, 0, "LiberationSans-Bold.ttf"},
      {"Arial-BoldItalicMT", ZPFONTSUBST_EXACT, 0, "LiberationSans-BoldItalic.ttf"},
      {"ABCDEF+Arial-ItalicMT", ZPFONTSUBST_EXACT, 0, "LiberationSans-Italic.ttf"},
      {"TimesNewRoman", ZPFONTSUBST_EXACT, 0, "LiberationSerif-Regular.ttf"},
      {"TimesNewRomanPS-BoldItalicMT", ZPFONTSUBST_EXACT, 0, "LiberationSerif-BoldItalic.ttf"},
      {"Times New Roman,Bold", ZPFONTSUBST_EXACT, 0, "LiberationSerif-Bold.ttf"},
      {"Times-Roman", ZPFONTSUBST_EXACT, 0, "NimbusRoman-Regular.otf"},
      {"Times-BoldItalic", ZPFONTSUBST_EXACT, 0, "NimbusRoman-BoldItalic.otf"},
      {"Helvetica", ZPFONTSUBST_EXACT, 0, "NimbusSans-Regular.otf"},
      {"Helvetica-Oblique", ZPFONTSUBST_EXACT, 0, "NimbusSans-Italic.otf"},
      {"Helvetica-Bold", ZPFONTSUBST_EXACT, 0, "NimbusSans-Bold.otf"},
      {"Courier", ZPFONTSUBST_EXACT, 0, "NimbusMonoPS-Regular.otf"},
      {"Courier-BoldOblique", ZPFONTSUBST_EXACT, 0, "NimbusMonoPS-BoldItalic.otf"},
      {"CourierNewPSMT", ZPFONTSUBST_EXACT, 0, "LiberationMono-Regular.ttf"},
      {"Symbol", ZPFONTSUBST_EXACT, 0, "StandardSymbolsPS.otf"},
      {"ZapfDingbats", ZPFONTSUBST_EXACT, 0, "D050000L.otf"},
      {"MS-Mincho", ZPFONTSUBST_EXACT, 0, "NotoSerifCJK-Regular.ttc"},
      {"SimSun", ZPFONTSUBST_EXACT, 0, "NotoSerifCJK-Regular.ttc"},
      {"SimHei", ZPFONTSUBST_EXACT, 0, "NotoSansCJK-Regular.ttc"},
      {"MS Gothic", ZPFONTSUBST_EXACT, 0, "NotoSansCJK-Regular.ttc"},
      {"MS-Gothic,Bold", ZPFONTSUBST_EXACT, 0, "NotoSansCJK-Bold.ttc"},
      // The Debian fonts by their own names.
      {"LiberationSerif-Italic", ZPFONTSUBST_EXACT, 0, "LiberationSerif-Italic.ttf"},
      {"DejaVuSansMono-Bold", ZPFONTSUBST_EXACT, 0, "DejaVuSansMono-Bold.ttf"},
      {"NotoSansCJKjp-Regular", ZPFONTSUBST_EXACT, 0, "NotoSansCJK-Regular.ttc"},
  });
}

// The same name is put through several modes to pin down where they part. "Frutiger-Bold" finds
// nothing in three of them, and only ZPFONTSUBST_BUILTIN_X answers, taking Bold from the name and
// the sans family for flags 0. With the bare name "Frutiger" the style comes from the flags
// instead: 2 | 64 gives the italic Roman, 32 | 0x40000 the bold Sans.
TEST_F(FontSubst, ExactGuessAndBuiltinModesDiffer) {
  expectCases({
      // Unknown names: nothing installed fits; the built-in font by descriptor always answers.
      {"Frutiger-Bold", ZPFONTSUBST_EXACT, 0, nullptr},
      {"Frutiger-Bold", ZPFONTSUBST_GUESS, 0, nullptr},
      {"Frutiger-Bold", ZPFONTSUBST_BUILTIN, 0, nullptr},
      {"Frutiger-Bold", ZPFONTSUBST_BUILTIN_X, 0, "NimbusSans-Bold.t1"},
      {"Frutiger", ZPFONTSUBST_BUILTIN_X, 2 | 64, "NimbusRoman-Italic.t1"},  // Serif, Italic
      {"Frutiger", ZPFONTSUBST_BUILTIN_X, 1, "NimbusMonoPS-Regular.t1"},     // FixedPitch
      {"Frutiger", ZPFONTSUBST_BUILTIN_X, 32 | 0x40000, "NimbusSans-Bold.t1"},  // Nonsymbolic, ForceBold
      {"Garamond-Roman", ZPFONTSUBST_BUILTIN_X, 0, "NimbusRoman-Regular.t1"},
      {"ITC-Dingbats2", ZPFONTSUBST_BUILTIN_X, 0, "D050000L.t1"},
      // A known family followed by more than style words: only a guess.
      {"HelveticaNeue-Light", ZPFONTSUBST_EXACT, 0, nullptr},
      {"HelveticaNeue-Light", ZPFONTSUBST_GUESS, 0, "NimbusSans-Regular.otf"},
      {"ArialUnicodeMS-Bold", ZPFONTSUBST_GUESS, 0, "LiberationSans-Bold.ttf"},
      // A name inside installed families: the shortest.
      {"Nimbus", ZPFONTSUBST_GUESS, 0, "NimbusSans-Regular.otf"},
      // Built-in disc fonts are the URW Type 1 files, chosen by name.
      {"Helvetica-BoldOblique", ZPFONTSUBST_BUILTIN, 0, "NimbusSans-BoldItalic.t1"},
      {"Times-Italic", ZPFONTSUBST_BUILTIN, 0, "NimbusRoman-Italic.t1"},
      {"Arial", ZPFONTSUBST_BUILTIN, 0, nullptr},
      // Style words alone and names of two characters are no names.
      {"Bold", ZPFONTSUBST_GUESS, 0, nullptr},
      {"BoldItalic", ZPFONTSUBST_EXACT, 0, nullptr},
      {"Ar", ZPFONTSUBST_GUESS, 0, nullptr},
      {"", ZPFONTSUBST_GUESS, 0, nullptr},
      {nullptr, ZPFONTSUBST_EXACT, 0, nullptr},
  });
}

// A character no font of its family has is looked for in every installed font; the face found
// has its glyph. Control characters and a character no installed font has find nothing.
TEST_F(FontSubst, ACharacterFindsAnInstalledFontThatHasIt) {
  // The last three rows must find nothing: 0xE000 is the first private use character, 0x10 a
  // control character, and 0x110000 lies one past the last Unicode code point, 0x10FFFF.
  struct CharCase {
    uint32_t ch;
    bool found;
  } cases[] = {{0x2603, true}, {0x4E2D, true}, {0x41, true}, {0xE000, false}, {0x10, false}, {0x110000, false}};
  for (const CharCase& c : cases) {
    ZPFontSubstFile found;
    int status = zpFontSubstFindFileForChar(c.ch, &found);
    if (!c.found) {
      EXPECT_EQ(status, DVK_ERR_DOES_NOT_EXIST) << std::hex << c.ch << " gave " << found.path;
      continue;
    }
    ASSERT_EQ(status, 0) << std::hex << c.ch;
    EXPECT_TRUE(zpFontSubstIsDebianFontPath(found.path)) << found.path;
    // Nine characters of ":charset=", at most eight hex digits and the final zero make 18 bytes,
    // so 32 always hold the pattern.
    char charset[32];
    snprintf(charset, sizeof charset, ":charset=%x", c.ch);
    // fc-list serves as an independent witness: it prints the files of the fonts that cover the
    // character, for 0x2603 with the pattern ":charset=2603", and the engine's choice has to be
    // among them. Which of them it is stays open.
    ToolRun check = run("fc-list " + q(charset) + " file");
    EXPECT_NE(check.out.find(found.path), std::string::npos) << std::hex << c.ch << ": " << found.path << " lacks it";
  }
  EXPECT_EQ(zpFontSubstFindFileForChar(0x2603, nullptr), DVK_ERR_INVALID_ARG);

  // tvtool answers as the engine does, by code or by the character itself.
  ZPFontSubstFile snowman;
  // The engine's own answer is taken as the expected one, because the font that has the snowman
  // depends on what the machine has installed.
  ASSERT_EQ(zpFontSubstFindFileForChar(0x2603, &snowman), 0);
  for (const char* asked : {"U+2603", "\u2603"}) {
    ToolRun r = tvtool(std::string("font-for-char ") + asked);
    EXPECT_EQ(r.status, 0) << r.out;
    // The tabs on both sides make the path match as a whole field, not as part of a longer path.
    EXPECT_NE(r.out.find(std::string("\t") + snowman.path + "\t"), std::string::npos) << r.out;
  }
  ToolRun none = tvtool("font-for-char U+E000");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.out.find("error 15: no installed font has U+E000"), std::string::npos) << none.out;
}

// The face of a collection is the one of the language asked for: fontTools reads its family.
TEST_F(FontSubst, CjkNamesTakeTheFaceOfTheirLanguage) {
  if (!exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
  struct Cjk {
    const char* name;
    const char* family;
  } cases[] = {
      {"MS-Mincho", "Noto Serif CJK JP"}, {"SimSun", "Noto Serif CJK SC"}, {"MingLiU", "Noto Serif CJK TC"},
      {"Batang", "Noto Serif CJK KR"},    {"MS-PGothic", "Noto Sans CJK JP"}, {"Dotum", "Noto Sans CJK KR"},
  };
  // The script grows by one print line per case and runs once at the end, so Python and fontTools
  // are started a single time for all the names.
  std::string script = "from fontTools.ttLib import TTFont\n";
  for (const Cjk& c : cases) {
    ZPFontSubstFile found;
    ASSERT_EQ(zpFontSubstFindFile(c.name, ZPFONTSUBST_EXACT, 0, 0, &found), 0) << c.name;
    // This is only the family the look-up reports. Whether faceIndex really points at that face is
    // settled by the script, which opens the file at that index.
    EXPECT_STREQ(found.family, c.family);
    // Name ID 1 is the family name in the name table. With lazy=True fontTools reads tables only
    // when they are asked for, which matters for collections this large.
    script += "print(TTFont('" + std::string(found.path) + "', fontNumber=" + std::to_string(found.faceIndex) +
              ", lazy=True)['name'].getDebugName(1))\n";
  }
  TempDir dir;
  writeFile(dir.file("faces.py"), script);
  ToolRun names = runStdout("/usr/bin/python3 " + q(dir.file("faces.py")));
  ASSERT_EQ(names.status, 0) << names.out;
  // The script prints in the order of the cases, so comparing the whole output also catches two
  // languages whose faces are swapped.
  std::string expected;
  for (const Cjk& c : cases) expected += std::string(c.family) + "\n";
  EXPECT_EQ(names.out, expected);
}

TEST_F(FontSubst, MachinesWithoutTheDebianFontsGiveARecordedError) {
  TempDir dir;
  // A folder with a copy of a Debian font: a user's font, which never substitutes.
  ASSERT_EQ(run("cp /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf " + q(dir.file("MyArial.ttf"))).status, 0);
  // Writes a configuration that lists only the given folders, so the machine's other fonts are out
  // of sight, and keeps the cache in the temporary folder as well. The path is the same each time;
  // the setter is called after each write so that the new content is what the next look-up is
  // tested against.
  auto configure = [&](const std::string& folders) {
    writeFile(dir.file("fonts.conf"), "<?xml version=\"1.0\"?>\n<fontconfig>" + folders + "<cachedir>" +
                                          dir.file("cache") + "</cachedir></fontconfig>\n");
    zpFontSubstSetConfigFile(dir.file("fonts.conf").c_str());
  };
  ZPFontSubstFile found;
  configure("<dir>" + dir.path + "</dir>");
  // Cleared first, so that the code read after the look-up can only come from that look-up.
  dvkErrorClear();
  EXPECT_EQ(zpFontSubstFindFile("Arial", ZPFONTSUBST_GUESS, 0, 0, &found), DVK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(zpFontSubstFindFile("Frutiger", ZPFONTSUBST_BUILTIN_X, 0, 0, &found), DVK_ERR_NOT_AVAILABLE);

  // No font folder at all gives the same error as a folder with nothing but a user's font.
  configure("");
  EXPECT_EQ(zpFontSubstFindFile("Arial", ZPFONTSUBST_EXACT, 0, 0, &found), DVK_ERR_NOT_AVAILABLE);

  // With the Debian folder beside it, the Debian file is taken.
  configure("<dir>" + dir.path + "</dir><dir>/usr/share/fonts/truetype/liberation2</dir>");
  ASSERT_EQ(zpFontSubstFindFile("Arial", ZPFONTSUBST_EXACT, 0, 0, &found), 0);
  // The whole path is compared because the folder also holds MyArial.ttf, a copy of this very
  // font, which must not win.
  EXPECT_STREQ(found.path, "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
  // Without URW fonts the descriptor's class falls back to DejaVu, when that is there.
  EXPECT_EQ(zpFontSubstFindFile("Frutiger", ZPFONTSUBST_BUILTIN_X, 0, 0, &found), DVK_ERR_DOES_NOT_EXIST);
  configure("<dir>/usr/share/fonts/truetype/dejavu</dir>");
  // Flag 2 is Serif, which is why DejaVuSerif is expected and not the sans face.
  ASSERT_EQ(zpFontSubstFindFile("Frutiger", ZPFONTSUBST_BUILTIN_X, 2, 0, &found), 0);
  EXPECT_EQ(baseName(found.path), "DejaVuSerif.ttf");

  // The path begins with a Debian folder, but its four ".." climb back to /usr and it ends at
  // /usr/tmp/x.ttf. Comparing the beginning of the path is therefore not enough.
  EXPECT_FALSE(zpFontSubstIsDebianFontPath("/usr/share/fonts/truetype/dejavu/../../../../tmp/x.ttf"));
  EXPECT_FALSE(zpFontSubstIsDebianFontPath("/usr/local/share/fonts/Arial.ttf"));
}

TEST_F(FontSubst, AliasTableErrorsAreRecorded) {
  TempDir dir;
  // A row is name, family and an optional style, parted by "|"; comment lines and empty lines are
  // passed over.
  writeFile(dir.file("good.txt"), "# comment\n\nFrutiger | DejaVu Sans | Bold\n");
  ASSERT_EQ(zpFontSubstSetAliasFile(dir.file("good.txt").c_str()), 0);
  ZPFontSubstFile found;
  ASSERT_EQ(zpFontSubstFindFile("Frutiger-Italic", ZPFONTSUBST_EXACT, 0, 0, &found), 0);
  // The styles of the table and of the name add up: Bold comes from the row and Italic from
  // "Frutiger-Italic", which gives style 3 and the BoldOblique file.
  EXPECT_EQ(baseName(found.path), "DejaVuSans-BoldOblique.ttf");
  EXPECT_EQ(found.style, 3);
  // A table set this way replaces the default one and does not extend it, so Arial, which good.txt
  // lacks, is no longer known.
  EXPECT_EQ(zpFontSubstFindFile("Arial", ZPFONTSUBST_EXACT, 0, 0, &found), DVK_ERR_DOES_NOT_EXIST);

  // The four rows break one rule each: a name without a family, an unknown style word, a field too
  // many, and an empty name.
  for (const char* bad : {"Arial\n", "Arial | Liberation Sans | Wide\n", "Arial | Liberation Sans | Bold | x\n", " | DejaVu Sans\n"}) {
    writeFile(dir.file("bad.txt"), std::string("# fine\n") + bad);
    dvkErrorClear();
    EXPECT_EQ(zpFontSubstSetAliasFile(dir.file("bad.txt").c_str()), DVK_ERR_SYNTAX) << bad;
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_SYNTAX);
    // A table that failed to load stays in force as an error: look-ups report it again and do not
    // quietly go back to the table set before.
    EXPECT_EQ(zpFontSubstFindFile("Arial", ZPFONTSUBST_EXACT, 0, 0, &found), DVK_ERR_SYNTAX) << bad;
  }
  EXPECT_EQ(zpFontSubstSetAliasFile(dir.file("missing.txt").c_str()), DVK_ERR_OPEN_FAILED);
}

// A face of a collection becomes a font file of its own that fontTools reads like the face inside
// the collection; damaged collections give a recorded error.
TEST_F(FontSubst, CollectionFacesBecomeFontFilesOfTheirOwn) {
  const std::string collection = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc";
  TempDir dir;
  int64_t length = 0;
  // The caller owns the returned buffer and releases it with free; the length comes back through
  // the pointer.
  uint8_t* face = zpFontSubstReadFace(collection.c_str(), 2, &length);
  ASSERT_NE(face, nullptr) << dvkErrorGetMessage();
  // The length is passed explicitly because font data contains zero bytes, at which a C string
  // would end.
  writeFile(dir.file("face.otf"), std::string(reinterpret_cast<char*>(face), static_cast<size_t>(length)));
  free(face);
  // Compares face 2 inside the collection with the extracted file by glyph count, advance widths
  // and side bearings, and character map. The family name is printed as it is, so that a wrong
  // face shows up by name.
  writeFile(dir.file("compare.py"),
            "import sys\nfrom fontTools.ttLib import TTFont\n"
            "a = TTFont(sys.argv[1], fontNumber=2); b = TTFont(sys.argv[2])\n"
            "print(b['name'].getDebugName(1), b['maxp'].numGlyphs == a['maxp'].numGlyphs,\n"
            "      b['hmtx'].metrics == a['hmtx'].metrics, b.getBestCmap() == a.getBestCmap())\n");
  ToolRun compared = runStdout("/usr/bin/python3 " + q(dir.file("compare.py")) + " " + q(collection) + " " + q(dir.file("face.otf")));
  ASSERT_EQ(compared.status, 0);
  EXPECT_EQ(compared.out, "Noto Serif CJK SC True True True\n");

  // A plain font file is its own face 0, and has no other.
  face = zpFontSubstReadFace("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &length);
  ASSERT_NE(face, nullptr);
  // The size equals that of the file on disk: nothing is rebuilt or cut away for a font that is
  // not a collection.
  EXPECT_EQ(length, static_cast<int64_t>(readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf").size()));
  free(face);
  dvkErrorClear();
  EXPECT_EQ(zpFontSubstReadFace("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 1, &length), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_DATA);

  // Collections cut short, with a face count past the header, or a table past the end.
  std::string bytes = readFile(collection);
  // Overwrites four bytes in big-endian order, as font files store numbers: for i = 0 the shift is
  // 24, so 0x7FFFFFFF becomes 7F FF FF FF. The four bytes must already exist in the string.
  auto put32 = [](std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  std::string manyFaces = bytes.substr(0, 4096);
  // Bytes 8 to 11 of a collection header hold the number of faces. That many offsets of four bytes
  // would take over 8 GB, a size that no longer fits 32 bits, while the file has 4096 bytes.
  put32(manyFaces, 8, 0x7FFFFFFF);
  std::string farTable = bytes.substr(0, 65536);
  // Bytes 12 to 15 hold the offset of face 0. The casts to uint8_t are needed because char may be
  // signed, and a byte of 0x80 or more would otherwise spread its sign over the higher bits.
  uint32_t first = (uint8_t(bytes[12]) << 24) | (uint8_t(bytes[13]) << 16) | (uint8_t(bytes[14]) << 8) | uint8_t(bytes[15]);
  // A face starts with a 12-byte header followed by its table records, in which the table's offset
  // comes after four bytes of tag and four of checksum. The new value is so near the 32-bit limit
  // that adding a length of 256 or more wraps round to a small number.
  put32(farTable, first + 12 + 8, 0xFFFFFF00);
  // Ten bytes end inside the face count and fourteen inside the first offset, so each cut hits a
  // different read of the header. The remaining rows try the two altered copies, a negative face
  // and an empty file.
  struct Bad {
    std::string name;
    std::string bytes;
    int32_t face;
  } bad[] = {{"short.ttc", bytes.substr(0, 10), 0},  {"header.ttc", bytes.substr(0, 14), 0},
             {"faces.ttc", manyFaces, 5},            {"table.ttc", farTable, 0},
             {"negative.ttc", bytes.substr(0, 4096), -1}, {"empty.ttc", "", 0}};
  for (const Bad& b : bad) {
    writeFile(dir.file(b.name), b.bytes);
    dvkErrorClear();
    EXPECT_EQ(zpFontSubstReadFace(dir.file(b.name).c_str(), b.face, &length), nullptr) << b.name;
    EXPECT_NE(dvkErrorGetCode(), 0) << b.name;
    // A failed read must set the length to 0, so that a caller never pairs a null pointer with the
    // size of an earlier font.
    EXPECT_EQ(length, 0) << b.name;
  }
}

class FontSubstDoc : public MemDocTest {
 protected:
  void SetUp() override {
    MemDocTest::SetUp();
    if (!debianFontsInstalled()) GTEST_SKIP() << "the Debian fonts (Liberation, URW base 35, Noto CJK, DejaVu) are not installed";
  }
  // The built-in fonts are released while the document they were loaded for still exists.
  void TearDown() override { zpDocFreeBuiltinFonts(m.doc); }
  // Reports a failed load but still returns null, since EXPECT does not leave the function; the
  // tests have to check the pointer before they use it.
  ZPFont* font(const std::string& label, const std::string& text) {
    m.define(label, text);
    ZPFont* loaded = zpFontLoadFromDict(m.doc, m.dict(label), nullptr);
    EXPECT_NE(loaded, nullptr) << text << ": " << dvkErrorGetMessage();
    return loaded;
  }
};

// Fonts that are not embedded get the programs of their Debian files: installed files by name,
// the URW Type 1 files as built-in fonts; each file is read once per document.
TEST_F(FontSubstDoc, NonEmbeddedFontsGetTheirDebianPrograms) {
  ZPFont* arial = font("arial", "<< /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold >>");
  ZPFont* arial2 = font("arial2", "<< /Type /Font /Subtype /TrueType /BaseFont /Arial-BoldMT >>");
  ZPFont* helvetica = font("helvetica", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  ZPFont* times = font("times", "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Italic >>");
  ZPFont* unknown = font("unknown", "<< /Type /Font /Subtype /Type1 /BaseFont /Frutiger-Bold >>");
  ASSERT_TRUE(arial && arial2 && helvetica && times && unknown);
  dvkErrorClear();
  ZPRawFont* arialProgram = loadBestGuessFont(m.doc, arial, "Arial,Bold", 1);
  // The error code tells a reader that is not there yet, which skips the test, from a real
  // failure, which the next assertion reports.
  if (!arialProgram && dvkErrorGetCode() == DVK_ERR_NOT_IN_VERSION)
    GTEST_SKIP() << "the raw-font readers are not available yet: " << dvkErrorGetMessage();
  ASSERT_NE(arialProgram, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(arial->rawFont, arialProgram);
  EXPECT_EQ(baseName(arial->fontFilePath), "LiberationSans-Bold.ttf");
  // The value tells the origin of the file: 1 here for an installed font found by name, 2 further
  // down for a built-in one.
  EXPECT_EQ(arial->fontFileKept, 1);
  EXPECT_EQ(arialProgram->borrowed, 1u);
  EXPECT_EQ(arialProgram->kind, ZPRAW_KIND_TRUETYPE);
  // The same file again: the same program.
  EXPECT_EQ(loadBestGuessFont(m.doc, arial2, "Arial-BoldMT", 1), arialProgram);

  ZPRawFont* helveticaProgram = loadBestGuessFont(m.doc, helvetica, "Helvetica", 1);
  ASSERT_NE(helveticaProgram, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(baseName(helvetica->fontFilePath), "NimbusSans-Regular.otf");

  // No name is passed, so the choice has to come from the font itself, whose BaseFont is
  // Times-Italic.
  ZPRawFont* timesProgram = zpDocLoadBuiltinFont(m.doc, times, nullptr, "/usr/share/fonts/type1/urw-base35");
  ASSERT_NE(timesProgram, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(baseName(times->fontFilePath), "NimbusRoman-Italic.t1");
  EXPECT_EQ(times->fontFileKept, 2);
  EXPECT_EQ(timesProgram->kind, ZPRAW_KIND_TYPE1);
  EXPECT_EQ(timesProgram->builtin, 1);

  EXPECT_EQ(loadBestGuessFont(m.doc, unknown, "Frutiger-Bold", 0), nullptr);
  // Flag 2 asks for a serif font and the name "Frutiger-Bold" for a bold one; together they give
  // NimbusRoman-Bold.
  m.define("descriptor", "<< /Type /FontDescriptor /Flags 2 >>");
  ZPRawFont* unknownProgram = zpDocLoadBuiltinFontX(m.doc, unknown, m.dict("descriptor"), "/usr/share/fonts/type1/urw-base35");
  ASSERT_NE(unknownProgram, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(baseName(unknown->fontFilePath), "NimbusRoman-Bold.t1");
}

TEST_F(FontSubstDoc, LookupsWithoutFontsOrFolderGiveNothing) {
  ZPFont* arial = font("arial", "<< /Type /Font /Subtype /TrueType /BaseFont /Arial >>");
  ASSERT_NE(arial, nullptr);
  EXPECT_EQ(zpDocLoadBuiltinFont(m.doc, arial, "Times-Roman", ""), nullptr);
  EXPECT_EQ(zpDocLoadBuiltinFontX(m.doc, arial, nullptr, nullptr), nullptr);
  EXPECT_EQ(loadBestGuessFont(m.doc, arial, "Bold", 0), nullptr);
  EXPECT_EQ(loadBestGuessFont(m.doc, nullptr, "Arial", 0), nullptr);
  // The setting outlives the test, so it is put back right after the call. The check between is an
  // EXPECT, which lets the reset run even when it fails.
  zpSetNoSystemFonts(1);
  EXPECT_EQ(loadBestGuessFont(m.doc, arial, "Arial", 1), nullptr);
  zpSetNoSystemFonts(0);
  // After all these failed look-ups the font must be as it was loaded, with neither a program nor
  // a path left behind.
  EXPECT_EQ(arial->rawFont, nullptr);
  EXPECT_EQ(arial->fontFilePath, nullptr);
}

}  // namespace
