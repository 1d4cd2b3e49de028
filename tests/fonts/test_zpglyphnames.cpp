/*
 * Checks the glyph name list, the encoding columns and the conversions between names, codes and
 * Unicode values, largely against what fontTools reports. The GlyphNamesTables fixture runs one
 * Python script for the whole suite and files its output by tag; its tests loop over those facts.
 * unicodeOf and nameAt turn the C-style results into values that compare directly. The GlyphNames
 * tests work without that dump, from fixed cases, a second fontTools script or a fresh run of the
 * table generator.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "content/zpdocencoding.h"
#include "fonts/zpglyphnames.h"
#include "tool_testutil.h"

namespace {

// What fontTools says, one fact a line:
//   G name v...   a name of the Adobe Glyph List and its Unicode values (hexadecimal)
//   Z n v         ZapfDingbats glyph a<n>
//   S code name   StandardEncoding;  M code name   Mac OS Roman
//   W code v      cp1252 (v "-" where cp1252 has no character)
//   Y code name   Symbol's AFM;  D code name   ZapfDingbats' AFM
const char* kFontToolsDump = R"PY(
import re
import fontTools.agl as agl
from fontTools.encodings.StandardEncoding import StandardEncoding
from fontTools.encodings.MacRoman import MacRoman
for name, values in agl.LEGACY_AGL2UV.items():
    print("G", name, *["%X" % v for v in values])
for n, ch in enumerate(agl._AGL_ZAPF_DINGBATS):
    if ch != " ":
        print("Z", n, "%X" % ord(ch))
for code in range(256):
    print("S", code, StandardEncoding[code])
    print("M", code, MacRoman[code])
    try:
        print("W", code, "%X" % ord(bytes([code]).decode("cp1252")))
    except UnicodeDecodeError:
        print("W", code, "-")
for tag, path in (("Y", "StandardSymbolsPS.afm"), ("D", "D050000L.afm")):
    for line in open("/usr/share/fonts/type1/urw-base35/" + path, encoding="latin-1"):
        m = re.match(r"C (\d+) ;.*? N (\S+) ;", line)
        if m:
            print(tag, m.group(1), m.group(2))
)PY";

// The count returned can exceed the room given, so it is cut to 16 before it serves as the end of
// the range; a longer sequence would be compared by its first 16 values.
std::vector<uint32_t> unicodeOf(const char* name, int zapf = 0) {
  uint32_t values[16];
  int n = zpGlyphNameToUnicode(name, values, 16, zapf);
  return std::vector<uint32_t>(values, values + std::min(n, 16));
}

// A null result becomes "(null)", since a std::string must not be built from a null pointer. It
// also stays distinct from ".notdef", which is a real entry of a column.
std::string nameAt(int code, int column) {
  const char* name = zpEncodingGlyphName(code, column);
  return name ? name : "(null)";
}

class GlyphNamesTables : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so Python starts once and not for each test.
  static void SetUpTestSuite() {
    ToolRun dump = runStdout("/usr/bin/python3 -c " + q(kFontToolsDump));
    ASSERT_EQ(dump.status, 0) << "python3-fonttools is needed (tools/install-deps.sh installs it)";
    std::istringstream in(dump.out);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string tag;
      words >> tag;
      std::vector<std::string> rest;
      for (std::string w; words >> w;) rest.push_back(w);
      // The tag is taken off first, so fact[0] is the word after it: the line "G A 41" is stored
      // under "G" as {"A", "41"}.
      facts()[tag].push_back(rest);
    }
  }
  // The map lives in a function-local static and is built on first use. A tag the dump lacks reads
  // as an empty list, which the counts asserted for G and Z rule out.
  static std::map<std::string, std::vector<std::vector<std::string>>>& facts() {
    static std::map<std::string, std::vector<std::vector<std::string>>> table;
    return table;
  }
  static uint32_t hex(const std::string& s) { return static_cast<uint32_t>(std::stoul(s, nullptr, 16)); }
};

}  // namespace

TEST_F(GlyphNamesTables, ListIsSortedUniqueAndHasTheKnownIndices) {
  // Strictly ascending neighbours prove both the order and that no name occurs twice. strcmp
  // compares bytes as unsigned, which is why the name that starts with 0xC2 stands after the ASCII
  // ones.
  for (int i = 1; i < ZP_GLYPH_LIST_COUNT; i++)
    ASSERT_LT(strcmp(zpGlyphListGetName(i - 1), zpGlyphListGetName(i)), 0) << i;
  EXPECT_EQ(zpGlyphListGetName(ZP_GLYPH_LIST_COUNT), nullptr);
  EXPECT_EQ(zpGlyphListGetName(-1), nullptr);
  const std::pair<const char*, int> known[] = {{"!", 0},         {".notdef", 11},     {"A", 29},
                                               {"a1", 769},      {"acute", 999},      {"circumflex", 1624},
                                               {"dieresis", 1830}, {"exclam", 2033},  {"quotedbl", 3438},
                                               {"space", 3828},  {"\xC2\xA3", 4538}};
  for (const auto& [name, index] : known) {
    EXPECT_EQ(zpGlyphListIndex(name), index) << name;
    EXPECT_STREQ(zpGlyphListGetName(index), name);
  }
  EXPECT_EQ(zpGlyphListIndex(nullptr), -1);
  // The index look-up wants the exact name. Dropping a suffix such as ".sc" belongs to
  // zpGlyphNameToUnicode.
  EXPECT_EQ(zpGlyphListIndex("Aacute.sc"), -1);
}

TEST_F(GlyphNamesTables, EveryGlyphListNameHasFontToolsUnicode) {
  const auto& names = facts()["G"];
  ASSERT_EQ(names.size(), 4281u);
  int pairs = 0;
  for (const auto& fact : names) {
    const char* name = fact[0].c_str();
    const char* listed = zpGlyphListFind(name);
    // zpGlyphListFind hands back its own argument when the name is not listed, so equal pointers
    // mean a missing name. This compares addresses; the next check compares the text.
    ASSERT_NE(listed, name) << name << " is missing from the list";
    EXPECT_STREQ(listed, name);
    std::vector<uint32_t> expected;
    for (size_t k = 1; k < fact.size(); k++) expected.push_back(hex(fact[k]));
    EXPECT_EQ(unicodeOf(name), expected) << name;
    int index = zpGlyphListIndex(name);
    // A single index-to-value result cannot hold a sequence, so names with several values must
    // give -1 there. Of the 4281 names 4200 have one value, which leaves 81 sequences.
    if (expected.size() == 1) {
      pairs++;
      EXPECT_EQ(zpGlyphListIndexToUnicode(index), static_cast<int32_t>(expected[0])) << name;
      // The reverse look-up gives the first name of the list with the same value.
      uint32_t back = zpUnicodeToGlyphListIndex(expected[0]);
      ASSERT_NE(back, 0xFFFFFFFFu) << name;
      // Several names can share one value, so the way back may land on an earlier name but not on
      // a later one.
      EXPECT_LE(back, static_cast<uint32_t>(index));
      EXPECT_EQ(zpGlyphListIndexToUnicode(static_cast<int>(back)), static_cast<int32_t>(expected[0]));
    } else {
      EXPECT_EQ(zpGlyphListIndexToUnicode(index), -1) << name;
    }
  }
  EXPECT_EQ(pairs, 4200);
  EXPECT_EQ(zpGlyphListIndexToUnicode(ZP_GLYPH_NOTDEF), -1);
  // All bits set is the "no name" answer, as index 0 is a valid entry.
  EXPECT_EQ(zpUnicodeToGlyphListIndex(0x1F600), 0xFFFFFFFFu);
}

TEST_F(GlyphNamesTables, ZapfDingbatsNamesAreListedAndMapOnlyForZapfDingbats) {
  const auto& names = facts()["Z"];
  ASSERT_EQ(names.size(), 201u);
  for (const auto& fact : names) {
    std::string name = "a" + fact[0];
    EXPECT_GE(zpGlyphListIndex(name.c_str()), 0) << name;
    // The last argument of 1 turns on the ZapfDingbats reading of the name; the same kind of name
    // read with 0 gives no value, as a12 shows below.
    EXPECT_EQ(unicodeOf(name.c_str(), 1), std::vector<uint32_t>{hex(fact[1])}) << name;
  }
  // The a<n> numbering has gaps, and a number in a gap must not be listed.
  EXPECT_EQ(zpGlyphListIndex("a80"), -1);
  EXPECT_EQ(zpGlyphListIndex("a113"), -1);
  EXPECT_TRUE(unicodeOf("a12", 0).empty());  // not an Adobe Glyph List name outside ZapfDingbats
}

TEST_F(GlyphNamesTables, StandardAndMacRomanColumnsEqualFontTools) {
  // PDF's MacRomanEncoding lacks the Mac glyphs that came from the Symbol font and the Apple logo,
  // and reads its non-breaking space as "space".
  const std::set<int> macOnly = {0xAD, 0xB0, 0xB2, 0xB3, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBD, 0xC3, 0xC5, 0xC6, 0xD7, 0xF0};
  for (const auto& fact : facts()["S"]) {
    int code = std::stoi(fact[0]);
    EXPECT_EQ(nameAt(code, ZP_ENC_COLUMN_STANDARD), code < 24 ? ".notdef" : fact[1]) << code;
  }
  for (const auto& fact : facts()["M"]) {
    int code = std::stoi(fact[0]);
    // Read from left to right: control codes, 0x7F and the macOnly codes expect ".notdef", 0xCA
    // expects "space", and what remains expects fontTools' own name, for example "eacute" for
    // 0x8E.
    std::string expected = code < 32 || code == 0x7F || macOnly.count(code) ? ".notdef" : code == 0xCA ? "space" : fact[1];
    EXPECT_EQ(nameAt(code, ZP_ENC_COLUMN_MACROMAN), expected) << code;
  }
}

TEST_F(GlyphNamesTables, WinAnsiColumnShowsCp1252WithItsBulletsSpaceAndHyphen) {
  const std::map<int, std::string> notes = {{0x7F, "bullet"}, {0x81, "bullet"}, {0x8D, "bullet"}, {0x8F, "bullet"},
                                            {0x90, "bullet"}, {0x9D, "bullet"}, {0xA0, "space"},  {0xAD, "hyphen"}};
  for (const auto& fact : facts()["W"]) {
    int code = std::stoi(fact[0]);
    std::string name = nameAt(code, ZP_ENC_COLUMN_WINANSI);
    if (code < 32) {
      // The exceptions are tested before the dump is used, because 0x7F, 0xA0 and 0xAD do have
      // cp1252 characters but carry other names in this column.
      EXPECT_EQ(name, ".notdef") << code;
    } else if (notes.count(code)) {
      EXPECT_EQ(name, notes.at(code)) << code;
    } else {
      // Must come before hex(), since std::stoul throws on "-". The five codes cp1252 leaves
      // undefined are all in notes and do not get here.
      ASSERT_NE(fact[1], "-") << code;
      // Compares Unicode values and not spellings, so the column may use any name that stands for
      // the cp1252 character.
      EXPECT_EQ(unicodeOf(name.c_str()), std::vector<uint32_t>{hex(fact[1])}) << code << " " << name;
    }
  }
}

TEST_F(GlyphNamesTables, PdfDocColumnNamesTheCharactersOfTheEnginesPdfDocEncoding) {
  ScopedGlobal global;
  for (int code = 0; code < 256; code++) {
    std::string name = nameAt(code, ZP_ENC_COLUMN_PDFDOC);
    // The column and the direct look-up must agree for the unused codes too. The bound below is 24
    // and not 32 because PDFDocEncoding places accents at 0x18 to 0x1F.
    EXPECT_EQ(name, zpPdfDocGlyphName(code));
    // Below 24 nothing is used; 0x7F, 0x9F and 0xAD are undefined in PDFDocEncoding.
    if (code < 24 || code == 0x7F || code == 0x9F || code == 0xAD) {
      EXPECT_EQ(name, ".notdef") << code;
      continue;
    }
    EXPECT_EQ(unicodeOf(name.c_str()), std::vector<uint32_t>{zpPDFDocByteToUnicode(static_cast<uint8_t>(code))})
        << code << " " << name;
  }
  // Outside 0 to 255 the answer is null, while an unused code inside the range answers ".notdef".
  EXPECT_EQ(zpPdfDocGlyphName(256), nullptr);
  EXPECT_EQ(zpPdfDocGlyphName(-1), nullptr);
}

TEST_F(GlyphNamesTables, BuiltinEncodingsEqualTheAfmFiles) {
  // The second item is the selector passed to the look-up: 0 for Symbol, 1 for ZapfDingbats.
  // Another value, such as 2 below, has no table and gives -1.
  for (const auto& [tag, symbol] : {std::pair<std::string, int>{"Y", 0}, {"D", 1}}) {
    std::map<int, std::string> expected;
    for (const auto& fact : facts()[tag]) {
      int code = std::stoi(fact[0]);
      if (code >= 0 && code <= 255) expected[code] = fact[1];
    }
    // Guards the loop below: with few or no AFM lines read, it would expect -1 nearly everywhere.
    // Glyphs without a code ("C -1") are already left out by the script's pattern.
    ASSERT_GT(expected.size(), 180u) << tag;
    for (int code = 0; code < 256; code++) {
      int glyph = zpBuiltinEncodingGlyphIndex(symbol, code);
      if (!expected.count(code)) {
        // An unused code gives -1 here, not the index of ".notdef".
        EXPECT_EQ(glyph, -1) << tag << code;
      } else {
        ASSERT_GE(glyph, 0) << tag << code;
        EXPECT_EQ(zpGlyphListGetName(glyph), expected[code]) << tag << code;
      }
    }
  }
  EXPECT_EQ(zpBuiltinEncodingGlyphIndex(2, 65), -1);
  EXPECT_EQ(zpBuiltinEncodingGlyphIndex(0, 256), -1);
}

TEST(GlyphNames, NamesParseAsFontToolsReadsThem) {
  // Suffixes, ligatures, uni and u forms, and the forms that are not names of characters.
  const std::vector<std::pair<std::string, int>> names = {
      {"A", 0},           {"Aacute.sc", 0},   {"uni0041", 0},          {"uni00410042", 0}, {"uni0041.alt", 0},
      {"u1F600", 0},      {"u0041", 0},       {"u10FFFF", 0},          {"u110000", 0},     {"uniD800", 0},
      {"uni004", 0},      {"uni00e9", 0},     {"u12", 0},              {"f_i", 0},         {"f_f_l.liga", 0},
      {"uni0041_B", 0},   {"dalethatafpatah", 0}, {"foo_A", 0},        {"_A_", 0},         {".notdef", 0},
      {"a12", 1},         {"a12", 0},         {"a80", 1},              {"Lcommaaccent", 0}, {"", 0},
      {"space.", 0},      {"uniE000", 0},     {"u00D7FF", 0},          {"U0041", 0},       {"uniFFFF0041", 0}};
  // The script prints one line per name in the order of the list, so the two are read in step.
  // "uni00410042" prints "41 42"; "f_f_l.liga" loses its suffix, splits at the underscores and
  // prints "66 66 6C".
  std::string script = "import fontTools.agl as agl\nfor n, z in [";
  for (const auto& [name, zapf] : names) script += "(" + q(name) + "," + std::to_string(zapf) + "),";
  script += "]:\n    print(' '.join('%X' % ord(c) for c in agl.toUnicode(n, bool(z))))\n";
  // The names hold no quote, so the shell-quoted texts are Python strings too.
  ToolRun expected = runStdout("/usr/bin/python3 -c " + q(script));
  ASSERT_EQ(expected.status, 0) << expected.out;
  std::istringstream lines(expected.out);
  for (const auto& [name, zapf] : names) {
    std::string line;
    // A name without a value prints an empty line, which getline still reads as a line; only a
    // script that stopped early fails here.
    ASSERT_TRUE(std::getline(lines, line)) << name;
    std::vector<uint32_t> values;
    std::istringstream words(line);
    for (std::string w; words >> w;) values.push_back(static_cast<uint32_t>(std::stoul(w, nullptr, 16)));
    EXPECT_EQ(unicodeOf(name.c_str(), zapf), values) << name << " zapf " << zapf;
  }
}

TEST(GlyphNames, LongAndNullNamesAreBounded) {
  std::string longName(300, 'A');
  EXPECT_TRUE(unicodeOf(longName.c_str()).empty());
  std::string many;
  for (int i = 0; i < 100; i++) many += "A_";
  uint32_t two[2] = {};
  // The name has 100 parts "A" and an empty one after the last underscore, which adds nothing. A
  // result above the room given tells the caller that values were left out.
  EXPECT_EQ(zpGlyphNameToUnicode(many.c_str(), two, 2, 0), 100);  // counted, two written
  EXPECT_EQ(two[0], 0x41u);
  EXPECT_EQ(two[1], 0x41u);
  EXPECT_EQ(zpGlyphNameToUnicode(nullptr, two, 2, 0), 0);
  EXPECT_EQ(zpGlyphListFind(nullptr), nullptr);
  std::string copy = "Aacute";  // a text of its own, never the list's
  const char* aacute = copy.c_str();
  EXPECT_NE(zpGlyphListFind(aacute), aacute);
  EXPECT_STREQ(zpGlyphListFind(aacute), "Aacute");
  const char* small = "Aacute.sc";
  // The suffix keeps the name from matching, so the caller's own pointer comes back and lives only
  // as long as the caller's text.
  EXPECT_EQ(zpGlyphListFind(small), small);
}

TEST(GlyphNames, EncodingLookupsByCodeAndGlyph) {
  EXPECT_EQ(nameAt(128, ZP_ENC_COLUMN_WINANSI), "Euro");
  EXPECT_EQ(nameAt(39, ZP_ENC_COLUMN_STANDARD), "quoteright");
  EXPECT_EQ(zpEncodingGlyphName(65, 4), nullptr);
  EXPECT_EQ(zpEncodingGlyphName(256, 0), nullptr);
  // The index look-up answers 0 for a bad column, where the name look-up answers null. As 0 is
  // also the index of "!", the number alone does not show a failure.
  EXPECT_EQ(zpEncodingGlyphIndex(65, 4), 0);
  EXPECT_EQ(zpEncodingGlyphIndex(65, 0), zpGlyphListIndex("A"));
  // eacute: WinAnsi 0xE9, MacRoman 0x8E; bullet: Standard 0xB7, MacRoman 0xA5.
  EXPECT_EQ(zpEncodingCodeToMacRoman(0xE9, ZP_ENC_COLUMN_WINANSI), 0x8E);
  // The conversion goes through the glyph name: 0xB7 is "bullet" in the Standard column, and
  // "bullet" is 0xA5 in MacRoman. A code of 0 means there is no counterpart.
  EXPECT_EQ(zpEncodingCodeToMacRoman(0xB7, ZP_ENC_COLUMN_STANDARD), 0xA5);
  EXPECT_EQ(zpEncodingCodeToMacRoman(0x80, ZP_ENC_COLUMN_WINANSI), 0);  // Euro: not in MacRoman
  EXPECT_EQ(zpEncodingCodeToMacRoman(300, 0), 0);
  EXPECT_EQ(zpEncodingCodeOfGlyph("eacute", ZP_ENC_COLUMN_MACROMAN), 0x8E);
  // WinAnsi has "bullet" at several codes, and the lowest wins over the usual 0x95.
  EXPECT_EQ(zpEncodingCodeOfGlyph("bullet", ZP_ENC_COLUMN_WINANSI), 0x7F);  // the first of its codes
  EXPECT_EQ(zpEncodingCodeOfGlyph("Euro", ZP_ENC_COLUMN_PDFDOC), 0xA0);
  EXPECT_EQ(zpEncodingCodeOfGlyph("alpha", ZP_ENC_COLUMN_STANDARD), 0);
  EXPECT_EQ(zpEncodingCodeOfGlyph("A", 4), 0);
}

TEST(GlyphNames, UnicodeToPdfDocBytes) {
  struct Case {
    uint32_t value;
    size_t outSize;
    std::string bytes;
  };
  // A character may become several bytes: 0x2153, one third, gives "1", the fraction slash 0x87
  // and "3". Those three bytes need a size of 4; with 3 nothing is written, not a part. The
  // literal is split because "\x873" would be read as one escape. Accents may fall away, as 0x0101
  // gives "a", but 0x0165 gives nothing.
  const Case cases[] = {
      {0x00E9, 8, "\xE9"}, {0x2014, 8, "\x84"}, {0x2075, 8, "5"},          {0x2153, 8, "1\x87" "3"},
      {0x2153, 3, ""},     {0x2153, 4, "1\x87" "3"}, {0x0101, 8, "a"},     {0x0165, 8, ""},
      {0x007F, 8, ""},     {0x00A0, 8, ""},     {0x2122, 8, "\x92"},       {0x216B, 8, "XII"},
      {0x1E4F, 8, "o"},    {0x01E2, 8, "\xC6"}, {0x10041, 8, "A"},  // taken as 16 bits
      {0x0041, 0, ""},
  };
  for (const Case& c : cases) {
    uint8_t out[8] = {};
    int n = zpUnicodeToPdfDocBytes(c.value, out, c.outSize);
    // The string is built from the returned count, so the length is checked along with the bytes
    // and an expected "" means a count of 0.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)), c.bytes)
        << std::hex << c.value << " size " << c.outSize;
  }
}

TEST(GlyphNames, CommittedTablesAreWhatTheGeneratorWrites) {
  TempDir dir;
  std::string out = dir.path + "/zpglyphtables.cpp";
  std::string root = taveloTestDir() + "/..";
  // The leading :: is needed, as the variable run already hides the function of that name within
  // its own initializer.
  ToolRun run = ::run("/usr/bin/python3 " + q(root + "/tools/gen_glyphtables.py") + " " + q(out));
  ASSERT_EQ(run.status, 0) << run.out;
  std::string written = readFile(out);
  ASSERT_FALSE(written.empty());
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files in full.
  EXPECT_TRUE(written == readFile(root + "/fonts/zpglyphtables.cpp"))
      << "fonts/zpglyphtables.cpp is stale: run tools/gen_glyphtables.py";
}
