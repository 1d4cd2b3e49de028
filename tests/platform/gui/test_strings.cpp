// String tables: the built-in English, language tables from the data folder, the generator.
#include <gtest/gtest.h>

#include <string>

#include "platform/gui/strings.h"
#include "tool_testutil.h"

namespace {
// A language folder of the test's own; back to English and the data folder afterwards.
struct ScopedLanguages {
  TempDir dir;
  ScopedLanguages() { SetStringFolder(wxString::FromUTF8(dir.path)); }
  // The body runs before dir is destroyed, so the language and folder are switched back while the
  // temporary folder still exists.
  ~ScopedLanguages() {
    SetStringLanguage("eng");
    SetStringFolder(wxString());
  }
};
}  // namespace

TEST(Strings, EnglishIsBuiltIn) {
  // Holds only if tests that ran earlier in the process put the language back, as ScopedLanguages
  // does.
  ASSERT_EQ(GetStringLanguage(), "eng");
  wxString text;
  EXPECT_TRUE(LoadString(2118, text));
  EXPECT_EQ(text, "Operation cancelled");
  EXPECT_FALSE(LoadString(2087, text));  // code 0 has no text
  // text still held "Operation cancelled" from the first load, so a failed load must clear it.
  EXPECT_TRUE(text.empty());
  // The id is above 2147483647, so it also covers ids that do not fit a signed int.
  EXPECT_FALSE(LoadString(4000000000u, text));
  EXPECT_EQ(LoadString(4000000000u), "");
}

TEST(Strings, ErrorTextsOfCodes) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {{0, ""},
               {1, "Out of memory"},
               {17, "Invalid image"},
               {29, "Mismatch"},
               {31, "Operation cancelled"},
               {36, "Macro parsing"},
               {37, "Undefined error: 37"},
               {69, "Undefined error: 69"},
               {-1, "Undefined error: -1"}};
  // A code's text has the string id 2087 + code: 31 gives 2118, "Operation cancelled".
  for (const Case& c : cases) EXPECT_EQ(LoadErrorText(c.code), c.text) << c.code;
}

TEST(Strings, LanguageTableReplacesEnglishWhereItHasTexts) {
  ScopedLanguages langs;
  // The e of the Czech word is written \x65 because a plain e after \xa1 would be read as another
  // hex digit of that escape.
  writeFile(langs.dir.file("ui-csy.txt"),
            "# Czech\n"
            "\n"
            "2118\tOperace zru\xc5\xa1\x65na\r\n"     // CRLF lines are read too
            "2088\tDva\\n\\\"\\t\\\\\n"               // escapes
            "2118\tduplicate: the first counts\n"
            "abc\tnot an id\n"
            "2089 no tab\n"
            "2090\tbad escape \\q\n"
            "2091\tbad UTF-8 \xff\n"
            "99999999999\ttoo large\n"
            "2092\t\n");                              // an empty text is a text
  ASSERT_TRUE(SetStringLanguage("csy"));
  EXPECT_EQ(GetStringLanguage(), "csy");
  EXPECT_EQ(LoadString(2118), wxString::FromUTF8("Operace zru\xc5\xa1\x65na"));
  // The file holds backslash sequences, not the characters themselves; loading turns them into a
  // line break, a quote, a tab and one backslash.
  EXPECT_EQ(LoadString(2088), "Dva\n\"\t\\");
  // Malformed lines are skipped; English fills the gap.
  EXPECT_EQ(LoadString(2089), "Badly formed expression");
  EXPECT_EQ(LoadString(2090), "No such object");
  EXPECT_EQ(LoadString(2091), "Out of memory");
  // Starts non-empty so that the check below proves the load stored the empty text; the true
  // result tells it from an id without a text.
  wxString text = "x";
  EXPECT_TRUE(LoadString(2092, text));
  EXPECT_EQ(text, "");
  // Error texts come from the language table too: 2087 + 31 = 2118.
  EXPECT_EQ(LoadErrorText(31), wxString::FromUTF8("Operace zru\xc5\xa1\x65na"));
  ASSERT_TRUE(SetStringLanguage("en"));
  EXPECT_EQ(LoadString(2118), "Operation cancelled");
}

TEST(Strings, MissingOrUnsafeLanguagesLeaveTheLanguageAsItWas) {
  ScopedLanguages langs;
  writeFile(langs.dir.file("ui-deu.txt"), "2088\tKein Speicher\n");
  writeFile(langs.dir.file("ui-../x.txt"), "2088\toutside\n");
  ASSERT_TRUE(SetStringLanguage("deu"));
  // "fra" is well formed but has no file; the others fail by a separator, a dot or their length.
  for (const char* code : {"fra", "../x", "a/b", "deu.txt", "toolongcode"}) {
    EXPECT_FALSE(SetStringLanguage(code)) << code;
    EXPECT_EQ(GetStringLanguage(), "deu") << code;
  }
  // The German texts must stay loaded as well, not just the language's name.
  EXPECT_EQ(LoadString(2088), "Kein Speicher");
}

TEST(StringsGenerator, BuildsSortedTableAndRefusesDuplicatesAndMalformedLines) {
  TempDir dir;
  const std::string gen = "python3 " + q(taveloSourceDataDir() + "/../tools/gen_ui_strings.py");
  writeFile(dir.file("b.txt"), "# comment\n20\tTwo \\\"q\\\" \\n\n");
  writeFile(dir.file("a.txt"), "10\tOne \xc3\xa9?\n");
  // The file with id 20 is passed before the one with id 10, so the order checked below comes from
  // sorting, not from the input.
  ToolRun ok = run(gen + " " + q(dir.file("out.inc")) + " " + q(dir.file("b.txt")) + " " + q(dir.file("a.txt")));
  ASSERT_EQ(ok.status, 0) << ok.out;
  std::string inc = readFile(dir.file("out.inc"));
  // Bytes outside ASCII and the question mark come out as three-digit octal escapes: \xc3\xa9
  // becomes \303\251 and ? becomes \077.
  size_t one = inc.find("{10u, \"One \\303\\251\\077\"}");
  size_t two = inc.find("{20u, \"Two \\\"q\\\" \\012\"}");
  EXPECT_NE(one, std::string::npos) << inc;
  EXPECT_NE(two, std::string::npos) << inc;
  EXPECT_LT(one, two);

  writeFile(dir.file("c.txt"), "7\tfirst\n\n20\tagain\n");
  ToolRun dup = run(gen + " " + q(dir.file("dup.inc")) + " " + q(dir.file("b.txt")) + " " + q(dir.file("c.txt")));
  EXPECT_EQ(dup.status, 1);
  EXPECT_NE(dup.out.find("duplicate string id 20"), std::string::npos) << dup.out;
  EXPECT_NE(dup.out.find("b.txt:2"), std::string::npos) << dup.out;
  EXPECT_NE(dup.out.find("c.txt:3"), std::string::npos) << dup.out;
  EXPECT_FALSE(exists(dir.file("dup.inc")));

  // A space instead of the tab, then an unknown escape: the generator stops at lines that the
  // loading of a language table skips.
  for (const char* bad : {"12 text\n", "12\tbad \\q\n"}) {
    writeFile(dir.file("bad.txt"), bad);
    ToolRun r = run(gen + " " + q(dir.file("bad.inc")) + " " + q(dir.file("bad.txt")));
    EXPECT_EQ(r.status, 1) << bad;
    EXPECT_NE(r.out.find("bad.txt:1"), std::string::npos) << r.out;
  }
}
