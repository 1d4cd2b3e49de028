// File nozzles in an encoding, markup escaping at the nozzle, and output maps sent to nozzles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "export/dvknozzle.h"
#include "fonts/dvkcharmap.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "tool_testutil.h"

namespace {

// ScopedGlobal is declared ahead of the directory, so it is set up first and torn down last,
// around whatever a test writes into the directory.
class NozzleTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  TempDir dir;

  // What a file nozzle in the encoding writes for the text.
  std::string written(const char* encoding, const std::u16string& text, const char* start = "&#x",
                      const char* end = ";", int decimal = 0) {
    // Each call goes to the same out.txt, so the cases of a loop compare right because a new file
    // nozzle starts the file afresh instead of adding to it.
    std::string path = dir.file("out.txt");
    DVKNozzle* nozzle = dvkFileNozzleCreate(path.c_str());
    EXPECT_NE(nozzle, nullptr);
    // The check has to return a value, and the fatal ASSERT macros of GoogleTest work only in
    // functions returning void.
    if (!nozzle) return "";
    EXPECT_EQ(dvkFileNozzleSetEncoding(nozzle, encoding, start, end, decimal), 0);
    // The result counts UTF-16 units of the source, not bytes in the file: a, U+4E2D and b return
    // 3 although ten bytes are written.
    EXPECT_EQ(nozzle->writeText(nozzle, text.c_str()), static_cast<int64_t>(text.size()));
    // The file is read after the close, so bytes still buffered in the nozzle cannot be missed.
    nozzle->close(nozzle);
    return readFile(path);
  }
};

TEST_F(NozzleTest, AFileNozzleWritesWhatIconvWritesForTheSameText) {
  if (!have("iconv")) GTEST_SKIP() << "iconv is not installed";
  const std::u16string text = u"Příliš žluťoučký kůň úpěl ďábelské ódy; Łódź, Szczecin ÄÖ ß\n";
  char* utf8 = istrtoUTF8Alloc(text.c_str());
  writeFile(dir.file("in.txt"), utf8);
  free(utf8);
  ToolRun reference = runStdout("iconv -f UTF-8 -t ISO-8859-2 " + q(dir.file("in.txt")));
  ASSERT_EQ(reference.status, 0);
  EXPECT_EQ(written("ISO-8859-2", text), reference.out);
}

TEST_F(NozzleTest, CharactersOutsideTheEncodingBecomeTheirEscape) {
  // The number of a character is put between start and end, in lower-case hexadecimal or, with
  // decimal set, in base ten: U+20AC gives 8364.
  struct Case {
    const char16_t* text;
    const char* start;
    const char* end;
    int decimal;
    std::string bytes;
  } cases[] = {
      {u"a\u4E2Db", "&#x", ";", 0, "a&#x4e2d;b"},
      {u"\u20AC", "&#", ";", 1, "&#8364;"},
      {u"x\U0001F600y", "[", "]", 0, "x[1f600]y"},  // a surrogate pair is one character
      {u"\u0105\u00E9", "&#x", ";", 0, "\xB1\xE9"},  // both in ISO-8859-2
  };
  for (const Case& c : cases) EXPECT_EQ(written("ISO-8859-2", c.text, c.start, c.end, c.decimal), c.bytes) << c.bytes;
}

TEST_F(NozzleTest, TheCharMapReplacesBeforeTheEncodingEscapes) {
  DVKOutputMap* map = dvkOutputMapCreate();
  ASSERT_EQ(dvkOutputMapSetEntry(map, 0x2014, u"&mdash;"), 0);
  std::string path = dir.file("mapped.txt");
  DVKNozzle* nozzle = dvkFileNozzleCreate(path.c_str());
  ASSERT_NE(nozzle, nullptr);
  ASSERT_EQ(dvkFileNozzleSetEncoding(nozzle, "ISO-8859-2", "&#x", ";", 0), 0);
  // U+0141 has the byte A3 in the encoding, U+2014 is taken by the map, and U+2013 is in neither
  // and becomes an escape. The ampersand of the map's text comes through as it is.
  ASSERT_EQ(dvkOutputMapApplyToNozzle(map, nozzle, u"\u0141\u2014\u2013"), 0);
  EXPECT_EQ(nozzle->total, 7);       // the replacement as a text
  EXPECT_EQ(nozzle->characters, 2);  // the others one at a time
  nozzle->close(nozzle);
  dvkOutputMapFree(map);
  EXPECT_EQ(readFile(path), "\xA3&mdash;&#x2013;");
}

TEST_F(NozzleTest, OpenAndEncodingFailuresAreReported) {
  EXPECT_EQ(dvkFileNozzleCreate(dir.file("no/such/folder/out.txt").c_str()), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OPEN_FAILED);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("No such file or directory"), std::string::npos);
  // A single name of 600 characters has to fail with null as well, not only a missing folder.
  EXPECT_EQ(dvkFileNozzleCreate(std::string(600, 'a').c_str()), nullptr);

  DVKNozzle* nozzle = dvkFileNozzleCreate(dir.file("x").c_str());
  ASSERT_NE(nozzle, nullptr);
  // A refused encoding leaves the nozzle alive: it still takes a file type and has to be closed.
  EXPECT_EQ(dvkFileNozzleSetEncoding(nozzle, "NO-SUCH-ENCODING", "", "", 0), DVK_ERR_NO_SUCH_OBJECT);
  dvkFileNozzleSetFileType(nozzle, "RTF");
  // The three letters are filled up to four with a blank. The cast is valid because this nozzle
  // came from dvkFileNozzleCreate.
  EXPECT_STREQ(reinterpret_cast<DVKFileNozzle*>(nozzle)->fileType, "RTF ");
  EXPECT_STREQ(reinterpret_cast<DVKFileNozzle*>(nozzle)->creator, "DVKD");
  nozzle->close(nozzle);

  DVKNozzle* memory = dvkMemNozzleCreate(nullptr);
  // A memory nozzle has no file to encode, so even a known encoding is refused.
  EXPECT_EQ(dvkFileNozzleSetEncoding(memory, "UTF-8", "", "", 0), DVK_ERR_INVALID_ARG);
  memory->close(memory);

  // Standard output stays open after its nozzle closes.
  DVKNozzle* out = dvkFileNozzleCreate(nullptr);
  ASSERT_NE(out, nullptr);
  out->close(out);
  EXPECT_NE(fflush(stdout), EOF);
}

TEST_F(NozzleTest, EscapedTextIsEscapedOnceForTheNozzlesMarkup) {
  // HTML leaves the apostrophe alone and XML does not; RTF escapes just the braces and the
  // backslash.
  struct Case {
    int32_t markup;
    const char16_t* expected;
  } cases[] = {
      {DVK_NOZZLE_MARKUP_NONE, u"<b>a<b & \"c\" 'd' {\\}"},
      {DVK_NOZZLE_MARKUP_HTML, u"<b>a&lt;b &amp; &quot;c&quot; 'd' {\\}"},
      {DVK_NOZZLE_MARKUP_XML, u"<b>a&lt;b &amp; &quot;c&quot; &apos;d&apos; {\\}"},
      {DVK_NOZZLE_MARKUP_RTF, u"<b>a<b & \"c\" 'd' \\{\\\\\\}"},
  };
  for (const Case& c : cases) {
    DVKNozzle* memory = dvkMemNozzleCreate(nullptr);
    ASSERT_NE(memory, nullptr);
    dvkNozzleSetMarkup(memory, c.markup);
    // The template's own markup is written as it is; what a macro wrote is escaped.
    ASSERT_EQ(memory->writeText(memory, u"<b>"), 3);
    ASSERT_GE(dvkNozzleWriteEscaped(memory, u"a<b & \"c\" 'd' {\\}"), 0);
    int64_t length = 0;
    // The text is a copy the caller frees, and its extent is taken from length.
    ichar* text = dvkMemNozzleGetText(memory, &length);
    EXPECT_EQ(std::u16string(text, static_cast<size_t>(length)), c.expected) << c.markup;
    free(text);
    memory->close(memory);
  }
}

}  // namespace
