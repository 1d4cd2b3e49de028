// The engine's rich-text reader: small hand-written RTF read into text and format runs, and damaged
// or hostile RTF read to an error or partial text within the reader's bounds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "edit/zprtfread.h"
#include "edit/zpstyledchar.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

namespace {

// Feeds RTF strings to zpRTFParseRuns and checks the UTF-16 text and the format runs it returns.
// describe() writes a run as a short string, runsOf() does so for a whole result, and
// expectCovering() checks that the runs tile the text. utf8() copies the converted text into a
// string and frees the converter's buffer, giving an empty string for a null result. The later
// tests use damaged and oversized input, where the result code and the text kept both count.
std::string utf8(const std::u16string& text) {
  char* converted = istrtoUTF8Alloc(text.c_str());
  std::string out = converted ? converted : "";
  free(converted);
  return out;
}

// A run as "TEXT" and the fields that differ from plain 12-point text of no font, left aligned.
std::string describe(const ZPRTFText& read, const ZPRTFRun& run) {
  // first and last are both part of the run, hence the + 1: a run from 2 to 5 has four units. The
  // indices count UTF-16 units, so a surrogate pair takes two.
  std::string out = "\"" + utf8(read.text.substr(size_t(run.first), size_t(run.last - run.first + 1))) + "\"";
  // The order of this table is the order of the names in the description, so bold italic text
  // reads "b i" whichever control came first.
  static const std::pair<uint16_t, const char*> kFlags[] = {
      {ZP_STYLED_BOLD, "b"},         {ZP_STYLED_ITALIC, "i"},         {ZP_STYLED_STRIKE, "strike"},
      {ZP_STYLED_SUBSCRIPT, "sub"},  {ZP_STYLED_SUPERSCRIPT, "super"}, {ZP_STYLED_UNDERLINE, "ul"},
      {ZP_STYLED_ROMAN, "roman"}};
  for (const auto& [bit, name] : kFlags)
    if (run.flags & bit) out += std::string(" ") + name;
  if (run.sizeHalfPoints != 24) out += " fs" + std::to_string(run.sizeHalfPoints);
  if (run.riseHalfPoints) out += " up" + std::to_string(run.riseHalfPoints);
  // Automatic colour is told apart from black by hasColour, not by the value. The buffer has room
  // for the space, the #, eight hex digits and the terminator.
  if (run.hasColour) {
    char colour[16];
    snprintf(colour, sizeof colour, " #%06X", unsigned(run.colour));
    out += colour;
  }
  if (!run.font.empty()) out += " f=" + run.font;
  // Shown as the number of the alignment: centred text gives q2, right-aligned q4 and justified
  // q8.
  if (run.alignment != ZP_STYLED_ALIGN_LEFT) out += " q" + std::to_string(run.alignment);
  if (run.leftIndentTwips) out += " li" + std::to_string(run.leftIndentTwips);
  if (run.rightIndentTwips) out += " ri" + std::to_string(run.rightIndentTwips);
  if (run.firstIndentTwips) out += " fi" + std::to_string(run.firstIndentTwips);
  return out;
}

std::vector<std::string> runsOf(const ZPRTFText& read) {
  std::vector<std::string> out;
  for (const ZPRTFRun& run : read.runs) out.push_back(describe(read, run));
  return out;
}

// The runs cover the text, in order, without gaps or overlaps.
void expectCovering(const ZPRTFText& read) {
  // The first index not yet covered. An empty text passes only with no runs at all, and the
  // comparison after the loop catches text left over behind the last run.
  int32_t next = 0;
  for (const ZPRTFRun& run : read.runs) {
    EXPECT_EQ(run.first, next);
    EXPECT_GE(run.last, run.first);
    next = run.last + 1;
  }
  EXPECT_EQ(size_t(next), read.text.size());
}

struct Case {
  const char* name;
  std::string rtf;
  std::vector<std::string> runs;
};

TEST(RTFReader, ReadsTextAndFormatsOfSnippets) {
  // Only font 0 is of the roman family. Font 2 carries an alternative name in a nested group,
  // which must not become part of "Cyr", and no font 9 is declared, so text set in it has no font.
  const std::string fonts = R"({\fonttbl{\f0\froman\fcharset0 Times New Roman;}{\f1\fswiss\fcharset0 Arial;})"
                            R"({\f2\fnil\fcharset204 Cyr{\*\falt Other};}})";
  const Case cases[] = {
      {"bold and italic runs", R"({\rtf1 a {\b bold}\i  it\i0  \b\i both\plain  plain})",
       {"\"a \"", "\"bold\" b", "\" it\" i", "\" \"", "\"both\" b i", "\" plain\""}},
      {"toggles with parameters", R"({\rtf1\b1 x\b0 y\ul u\ulnone n\ul1 v\ul0 w\strike s\strike0\sub 2\super 3\nosupersub .})",
       {"\"x\" b", "\"y\"", "\"u\" ul", "\"n\"", "\"v\" ul", "\"w\"", "\"s\" strike", "\"2\" sub", "\"3\" super",
        "\".\""}},
      {"sizes and rises in half-points", R"({\rtf1\fs48 big\fs20\up6 hi\dn4 lo\up0 x})",
       {"\"big\" fs48", "\"hi\" fs20 up6", "\"lo\" fs20 up-4", "\"x\" fs20"}},
      {"font table: faces, roman family, default font", R"({\rtf1\deff1)" + fonts + R"(a\f0 b\f2 c\f9 d})",
       {"\"a\" f=Arial", "\"b\" roman f=Times New Roman", "\"c\" f=Cyr", "\"d\""}},
      {"colour table: index 0 and a missing one are automatic",
       R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green128\blue255;}\cf1 r\cf2 b\cf0 a\cf7 m})",
       {"\"r\" #FF0000", "\"b\" #0080FF", "\"am\""}},
      {"\\'hh in the code page of the font and of the document",
       R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0 Arial;}{\f1\fcharset204 Cyr;}}caf\'e9 \'80{\f1 \'c4\'e0}})",
       {"\"café €\" f=Arial", "\"Да\" f=Cyr"}},
      {"\\u with \\uc skipping its stand-ins, and surrogate pairs",
       R"({\rtf1 \u8364?\uc2\u233\'e9x|\uc0\u-10179\u-8704 {\uc2\u20013\'d6\'d0}\u98 z})",
       {"\"€é|\xF0\x9F\x98\x80中bz\""}},
      {"surrogates without their pairs", R"({\rtf1\uc0\u-10179 a\u-8704 b\u-10179})",
       {"\"\xEF\xBF\xBD" "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\""}},
      {"paragraph ends take alignment and indents",
       R"({\rtf1\pard\qc\li720\ri360\fi-240 c\par\pard\qr r\par\qj j\par\pard l\line x\tab y\par})",
       {"\"c\n\" q2 li720 ri360 fi-240", "\"r\n\" q4", "\"j\n\" q8", "\"l\rx\ty\n\""}},
      {"nested groups restore the state around them", R"({\rtf1\b a{\i b{\b0\fs30 c}d}e{\pard\qc x\par}f\par})",
       {"\"a\" b", "\"b\" b i", "\"c\" i fs30", "\"d\" b i", "\"e\" b", "\"x\n\" b q2", "\"f\n\" b"}},
      {"skipped destinations",
       "{\\rtf1{\\info{\\title T}{\\author A}}{\\stylesheet{\\s0 Normal;}}{\\*\\generator G;}"
       "{\\pict\\pngblip\\bin4 }}{}\\bin2 }}}{\\header H}{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt link}}"
       " {\\*\\unknown {\\b x}} {\\v hidden}visible}",
       {"\"link  visible\""}},
      {"escapes and special characters",
       "{\\rtf1 \\{\\}\\\\ a\\~b\\-c\\_d\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet\r\n"
       "e\\\nf\\cell g\\row}",
       {"\"{}\\ a\xC2\xA0" "b\xC2\xAD" "c\xE2\x80\x91" "d\xE2\x80\x94\xE2\x80\x93\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C"
        "\xE2\x80\x9D\xE2\x80\xA2" "e\nf\tg\n\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZPRTFText read;
    ASSERT_EQ(zpRTFParseRuns(c.rtf.data(), c.rtf.size(), &read), 0) << dvkErrorGetMessage();
    EXPECT_EQ(runsOf(read), c.runs);
    expectCovering(read);
  }
}

TEST(RTFReader, DamagedInputGivesAnErrorOrPartialText) {
  // Goes ten levels past the bound. The "a" in front of the braces is kept, and the "b" behind
  // them is not reached.
  const std::string deep = "{\\rtf1 a" + std::string(size_t(kZPRTFMaxDepth) + 10, '{') + "b";
  const struct {
    const char* name;
    std::string rtf;
    int rc;
    std::string text;  // what is read (before the damage)
  } cases[] = {
      {"not RTF", "hello {\\b world}", DVK_ERR_SYNTAX, ""},
      {"empty", "", DVK_ERR_SYNTAX, ""},
      {"unclosed groups: the text read", "{\\rtf1 a{\\b b{\\i c", 0, "abc"},
      {"extra closing braces end the document", "{\\rtf1 a}}} b{", 0, "a"},
      {"groups nested too deeply", deep, DVK_ERR_LIMIT_CHECK, "a"},
      {"huge numbers are clamped", "{\\rtf1\\fs99999999999999999999 a\\uc99999999999 \\u99999999999 b\\li-9999999999 c\\par}",
       0, "a\xEF\xBF\xBF"},
      {"cut in a control or escape", "{\\rtf1 a\\'e", 0, "a"},
      {"\\bin past the end", "{\\rtf1 a\\bin999999 xyz", 0, "a"},
      {"a backslash last", "{\\rtf1 a\\", 0, "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ZPRTFText read;
    // Checked with EXPECT, so that the text and its runs are looked at after an error too: what
    // was read before the damage must still be whole.
    EXPECT_EQ(zpRTFParseRuns(c.rtf.data(), c.rtf.size(), &read), c.rc);
    EXPECT_EQ(utf8(read.text), c.text);
    expectCovering(read);
  }
  // The clamped numbers stay within what the editor lays out.
  const std::string huge = "{\\rtf1\\fs99999999999999999999\\up-99999999999 a\\li99999999999\\par}";
  ZPRTFText read;
  ASSERT_EQ(zpRTFParseRuns(huge.data(), huge.size(), &read), 0);
  // The indent comes after "a", so the paragraph end is a run of its own that carries it.
  ASSERT_EQ(read.runs.size(), 2u);
  // 2000 half-points are 1000 points, and the 31680 twips below are 22 inches at 1440 to the inch.
  EXPECT_EQ(read.runs[0].sizeHalfPoints, 2000);
  EXPECT_EQ(read.runs[0].riseHalfPoints, -2000);
  EXPECT_EQ(read.runs[1].leftIndentTwips, 31680);
}

TEST(RTFReader, TextAndTablesAreBounded) {
  // More text than the bound: the text up to it, and the error.
  std::string rtf = "{\\rtf1 ";
  rtf.append(kZPRTFMaxChars + 100, 'x');
  rtf += "}";
  // Used again for the parses below, so each has to replace the old result; runs added to those
  // left over would break the counts.
  ZPRTFText read;
  EXPECT_EQ(zpRTFParseRuns(rtf.data(), rtf.size(), &read), DVK_ERR_LIMIT_CHECK);
  EXPECT_EQ(read.text.size(), kZPRTFMaxChars);
  expectCovering(read);
  // A font table with more fonts than the bound, and a face name longer than the bound.
  rtf = "{\\rtf1{\\fonttbl";
  // The numbers 4095 and 4100 below lie on either side of the table's bound, so they have to move
  // with kZPRTFMaxTableEntries.
  for (size_t i = 0; i < kZPRTFMaxTableEntries + 10; i++) rtf += "{\\f" + std::to_string(i) + " F" + std::to_string(i) + ";}";
  rtf += "}\\f1 a\\f4095 b\\f4100 c}";
  ASSERT_EQ(zpRTFParseRuns(rtf.data(), rtf.size(), &read), 0);
  ASSERT_EQ(read.runs.size(), 3u);
  EXPECT_EQ(read.runs[0].font, "F1");
  EXPECT_EQ(read.runs[1].font, "F4095");
  EXPECT_EQ(read.runs[2].font, "");  // past the table's bound
  rtf = "{\\rtf1{\\fonttbl{\\f0 " + std::string(4 * kZPRTFMaxNameBytes, 'N') + ";}}a}";
  ASSERT_EQ(zpRTFParseRuns(rtf.data(), rtf.size(), &read), 0);
  ASSERT_EQ(read.runs.size(), 1u);
  // A long name is cut to the bound, whereas a font past the table's bound is dropped; neither
  // makes the parse fail.
  EXPECT_EQ(read.runs[0].font, std::string(kZPRTFMaxNameBytes, 'N'));
}

}  // namespace
