// The text editor's clipboard data without a display: the "HTML Format" block and its offsets,
// format names, what a copy offers (checked by xmllint and read back), clipboard HTML to styled
// records (headings, inline styles, blocks, entities), hostile clipboard data, and the rich-text
// format conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "content/zpcolour.h"
#include "edit/test_zptlselect_attribs_fixture.h"
#include "edit/zptlcopy.h"
#include "edit/zptlselect_attribs.h"
#include "text/zptldecorate.h"
#include "gui/view/teclipboard_format.h"
#include "runtime/xml.h"
#include "tool_testutil.h"

namespace {

// ---- "HTML Format" -------------------------------------------------------------------------

TEST(TEClipHTMLFormat, HeaderLinesSitAtTheirOffsetsForEveryLength) {
  // Length 0 makes the fragment empty, and 12345 makes the end offsets five digits long, so both
  // the empty case and the shrinking zero padding are covered.
  for (size_t length : {size_t(0), size_t(1), size_t(100), size_t(12345)}) {
    SCOPED_TRACE(length);
    const std::string fragment(length, 'x');
    const std::string block = TEBuildHTMLFormat(fragment);
    // The 173 is 134 bytes before the fragment, 38 bytes of closing comment and tags after it, and
    // one terminating NUL. This is an ASSERT because the substr calls below need every offset to
    // lie inside the block.
    ASSERT_EQ(block.size(), length + 173);
    EXPECT_EQ(block.back(), '\0');
    // Each entry starts where the one before it ends: 97 + 14 bytes of opening tags is 111, and 23
    // more for the start comment gives 134. The end offsets are padded to eight digits, so length
    // 12345 gives EndHTML 12345 + 172 = 12517, written 00012517. That fixed width keeps the header
    // at 97 bytes for every length.
    const struct {
      size_t at;
      std::string text;
    } lines[] = {
        {0, "Version:0.9\r\n"},
        {13, "StartHTML:00000097\r\n"},
        {33, "EndHTML:" + std::string(8 - std::to_string(length + 172).size(), '0') + std::to_string(length + 172) + "\r\n"},
        {51, "StartFragment:00000134\r\n"},
        {75, "EndFragment:" + std::string(8 - std::to_string(length + 134).size(), '0') + std::to_string(length + 134) +
                 "\r\n"},
        {97, "<html><body>\r\n"},
        {111, "<!--StartFragment -->\r\n"},
        {134, fragment},
        {134 + length, "\r\n<!--EndFragment-->\r\n</body>\r\n</html>"},
    };
    for (const auto& line : lines) EXPECT_EQ(block.substr(line.at, line.text.size()), line.text) << line.at;
    TEHTMLFormatHeader header;
    // The size passed leaves out the NUL. EndHTML therefore equals the size given, which shows
    // that an end offset exactly at the end of the data is accepted.
    ASSERT_TRUE(TEParseHTMLFormatHeader(block.data(), block.size() - 1, &header));
    EXPECT_EQ(header.version, "0.9");
    EXPECT_EQ(header.startHTML, 97);
    EXPECT_EQ(header.endHTML, int64_t(length + 172));
    EXPECT_EQ(header.startFragment, 134);
    EXPECT_EQ(header.endFragment, int64_t(length + 134));
    EXPECT_EQ(TEHTMLFormatFragment(block.data(), block.size() - 1), fragment);
    // The document runs from 97 to length + 172, which is length + 75 bytes, so it includes the
    // html tags and both fragment comments but neither the header nor the NUL.
    EXPECT_EQ(TEHTMLFormatDocument(block.data(), block.size() - 1), block.substr(97, length + 75));
  }
  // The example of a fragment of 100 bytes.
  const std::string block = TEBuildHTMLFormat(std::string(100, 'a'));
  EXPECT_NE(block.find("EndHTML:00000272\r\n"), std::string::npos);
  EXPECT_NE(block.find("EndFragment:00000234\r\n"), std::string::npos);
}

TEST(TEClipHTMLFormat, ParserTakesOtherProgramsHeadersAndRefusesBadOffsets) {
  // Headers as other programs write them: more lines, a source address, no HTML range.
  const std::string body = "<html><body><!--StartFragment--><b>x</b><!--EndFragment--></body></html>";
  const size_t fragmentAt = body.find("<b>");
  // A fixed ten digits lets a header be built first with zeros, only to measure it, and then again
  // with the real offsets without its size changing. Eleven bytes with the NUL fit in the 16.
  auto n10 = [](size_t v) {
    char t[16];
    snprintf(t, sizeof t, "%010zu", v);
    return std::string(t);
  };
  // This string is only a ruler: its size is where the body will start, and that is needed before
  // the offsets inside the header can be written.
  const std::string noRange = "Version:1.0\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:" + n10(0) +
                              "\r\nEndFragment:" + n10(0) + "\r\n";
  // The fragment is "<b>x</b>", 8 bytes long, so its end offset is its start plus 8. Offsets count
  // from the start of the whole block, hence the header size is added to the position in the body.
  const std::string noRangeBlock = "Version:1.0\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:" +
                                   n10(noRange.size() + fragmentAt) + "\r\nEndFragment:" +
                                   n10(noRange.size() + fragmentAt + 8) + "\r\n" + body;
  // This header names no fragment at all, so the parser is expected to accept it and report
  // startFragment as -1. Its lines end in a bare LF, unlike the CR LF of the other headers.
  const std::string source = "Version:0.9\nStartHTML:" + n10(0) + "\nEndHTML:" + n10(0) + "\nSourceURL:http://a.example/x\n";
  const std::string sourceBlock = "Version:0.9\nStartHTML:" + n10(source.size()) + "\nEndHTML:" +
                                  n10(source.size() + body.size()) + "\nSourceURL:http://a.example/x\n" + body;
  const struct {
    const char* name;
    std::string data;
    bool ok;
    int64_t startFragment;
  } cases[] = {
      {"no HTML range", noRangeBlock, true, int64_t(noRange.size() + fragmentAt)},
      {"source address", sourceBlock, true, -1},
      {"not a block", body, false, 0},
      {"letters in an offset", "Version:0.9\r\nStartHTML:00000O97\r\nEndHTML:00000100\r\n" + body, false, 0},
      {"past the end", "Version:0.9\r\nStartHTML:00000050\r\nEndHTML:00099999\r\n" + body, false, 0},
      {"ends before it starts", "Version:0.9\r\nStartHTML:00000090\r\nEndHTML:00000080\r\n" + body, false, 0},
      {"inside the header", "Version:0.9\r\nStartHTML:00000002\r\nEndHTML:00000080\r\n" + body, false, 0},
      {"fragment outside the HTML",
       "Version:0.9\r\nStartHTML:00000095\r\nEndHTML:00000120\r\nStartFragment:00000130\r\nEndFragment:00000140\r\n" +
           body,
       false, 0},
      {"below -1", "Version:0.9\r\nStartHTML:-2\r\nEndHTML:00000080\r\n" + body, false, 0},
      {"one end only", "Version:0.9\r\nStartHTML:-1\r\nEndHTML:00000080\r\n" + body, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TEHTMLFormatHeader header;
    // The marker shows whether the parser wrote to the caller's header: after a refusal it must
    // still be there, so nothing half parsed leaks out.
    header.version = "untouched";
    EXPECT_EQ(TEParseHTMLFormatHeader(c.data.data(), c.data.size(), &header), c.ok);
    if (c.ok) EXPECT_EQ(header.startFragment, c.startFragment);
    else EXPECT_EQ(header.version, "untouched");
  }
  // Without an HTML range the fragment stands for the document.
  EXPECT_EQ(TEHTMLFormatDocument(noRangeBlock.data(), noRangeBlock.size()), "<b>x</b>");
  // With a valid HTML range the document is exactly that range, and the address line in the header
  // does not end up in it.
  EXPECT_EQ(TEHTMLFormatDocument(sourceBlock.data(), sourceBlock.size()), body);
}

TEST(TEClipFormatNames, StandardNamesAndWhatStandsForRichTextOrHTML) {
  // A null name means the function must return null. That holds for 0, for 17 although it lies
  // between two named numbers, and for 49161, which is in the range Windows gives to formats
  // registered by name.
  const struct {
    unsigned format;
    const char* name;
  } standard[] = {{1, "CF_TEXT"}, {13, "CF_UNICODETEXT"}, {16, "CF_LOCALE"}, {17, nullptr}, {18, "CF_MAX"},
                  {128, "CF_OWNERDISPLAY"}, {142, "CF_DSPENHMETAFILE"}, {0, nullptr}, {49161, nullptr}};
  for (const auto& s : standard) {
    const char* got = TEStandardFormatName(s.format);
    if (s.name) EXPECT_STREQ(got, s.name) << s.format;
    else EXPECT_EQ(got, nullptr) << s.format;
  }
  // Near misses matter here: "text/HTML" counts as HTML despite its capitals, while a bare "html"
  // does not. No name in the table is both rich text and HTML.
  const struct {
    const char* name;
    bool rich, html;
  } names[] = {{"Rich Text Format", true, false}, {"text/rtf", true, false}, {"text/richtext", true, false},
               {"application/rtf", true, false},  {"RTF As Text", true, false}, {"HTML Format", false, true},
               {"text/html", false, true},        {"text/HTML", false, true}, {"html", false, false},
               {"text/plain", false, false},      {"UTF8_STRING", false, false}};
  for (const auto& n : names) {
    EXPECT_EQ(TEFormatNameIsRichText(n.name), n.rich) << n.name;
    EXPECT_EQ(TEFormatNameIsHTML(n.name), n.html) << n.name;
  }
  // The lists of names and the two classifiers are kept apart, so a name added to a list must also
  // be recognised by its classifier.
  for (const std::string& n : TERichTextFormatNames()) EXPECT_TRUE(TEFormatNameIsRichText(n)) << n;
  for (const std::string& n : TEHTMLFormatNames()) EXPECT_TRUE(TEFormatNameIsHTML(n)) << n;
}

// ---- Clipboard HTML to styled records ------------------------------------------------------

// One character of the records as text: the character, then b i u s _ ^ for its flags, its size
// and its fill colour when it has one.
std::string describe(const ZPStyledChar& r) {
  std::string out;
  if (r.character == '\n') out = "\\n";
  else if (r.character == '\r') out = "\\r";
  else if (r.character == '\t') out = "\\t";
  else if (r.character < 128) out = char(r.character);
  else out = "U+" + std::to_string(unsigned(r.character));
  // The letters pair up by index with the values below, so both must change together. Flags print
  // in this order whatever the order in the HTML: underline with line-through comes out as "su".
  const char* bits = "bis_^u";
  const uint16_t values[] = {ZP_STYLED_BOLD,      ZP_STYLED_ITALIC,      ZP_STYLED_STRIKE,
                             ZP_STYLED_SUBSCRIPT, ZP_STYLED_SUPERSCRIPT, ZP_STYLED_UNDERLINE};
  std::string flags;
  for (int i = 0; i < 6; i++)
    if (r.flags & values[i]) flags += bits[i];
  if (!flags.empty()) out += "/" + flags;
  char size[32];
  // Rounding to hundredths hides float noise, so 12 × 1.17 prints as 14.04.
  snprintf(size, sizeof size, "%g", std::round(r.size * 100) / 100);
  // The base size 12 is left out to keep the expected strings short; a record without "@" is
  // therefore one of size 12, not one without a size.
  if (r.size != 12) out += std::string("@") + size;
  // A zero kind means the record names no colour. Black that was set explicitly still prints, as
  // #000000.
  if (r.fill.kind) {
    char rgb[16];
    snprintf(rgb, sizeof rgb, "#%06X", zpColourGetRGBValue(nullptr, &r.fill));
    out += rgb;
  }
  return out;
}

std::string describe(const std::vector<ZPStyledChar>& records) {
  std::string out;
  for (const ZPStyledChar& r : records) {
    // The character 0 ends the list, as it does for the code that inserts records.
    if (r.character == 0) break;
    // Records are separated by one space and a space character prints as itself, so a plain space
    // between two letters shows up as three spaces in the expected strings.
    out += (out.empty() ? "" : " ") + describe(r);
  }
  return out;
}

// The null document means no fonts can be looked up, so only characters, flags, sizes and colours
// are compared. "(none)" stands for a refused conversion and differs from an empty list of
// records.
std::string pasted(const std::string& html) {
  std::vector<ZPStyledChar> records;
  if (!TEClipboardHTMLToStyleChars(html.data(), html.size(), nullptr, &records)) return "(none)";
  EXPECT_EQ(records.back().character, 0);
  return describe(records);
}

TEST(TEClipPasteHTML, HeadingsInlineStylesAndBlocks) {
  // A block's line end takes the style around the block, not the block's own: the h2 in a 10pt div
  // gives T at 10 × 1.5 = 15, then a line end at 10, while a 10pt paragraph ends with one at 12.
  // Pixels count as points here, and em and percent scale the parent's size, so 2em and 50% of 10
  // give 20 and 5. Nested blocks that close together give a single line end.
  const struct {
    const char* html;
    const char* records;
  } cases[] = {
      // A heading without size information: bold at the heading's share of the base size 12.
      {"<h1>T</h1>", "T/b@24 \\n"},
      {"<h2>T</h2><h3>U</h3><h6>V</h6>", "T/b@18 \\n U/b@14.04 \\n V/b@8.04 \\n"},
      // A heading with a size of its own keeps it; one inside a sized block scales that.
      {"<h1 style=\"font-size: 30px\">T</h1>", "T/b@30 \\n"},
      {"<div style=\"font-size:10pt\"><h2>T</h2></div>", "T/b@15 \\n@10 \\n"},
      {"<b>B</b><strong>S</strong><i>I</i><em>E</em><u>U</u><s>X</s><sub>2</sub><sup>3</sup>",
       "B/b S/b I/i E/i U/u X/s 2/_ 3/^ \\n"},
      {"<span style=\"font-size:18pt; color:#ff0000; font-weight:bold\">R</span>"
       "<span style=\"font-weight:400;font-style:italic;color:rgb(0, 128, 255)\">N</span>",
       "R/b@18#FF0000 N/i#0080FF \\n"},
      {"<font size=\"5\" color=\"blue\" face=\"Arial\">F</font><font size=\"-1\">G</font>",
       "F@18#0000FF G@9.75 \\n"},
      {"<p style=\"font-size:10pt\">a<span style=\"font-size:2em\">b</span><span style=\"font-size:50%\">c</span></p>",
       "a@10 b@20 c@5 \\n"},
      // Bold switched off inside bold (as word processors wrap their copies), and a decoration.
      {"<b style=\"font-weight:normal\">n<span style=\"text-decoration: underline line-through\">d</span></b>",
       "n d/su \\n"},
      // A run that names no colour has none, whatever the run before had.
      {"<span style=\"color:red\">A</span> B", "A#FF0000   B \\n"},
      // Spaces collapse, also across elements; a space after a line end is left out.
      {"<p>a   b <b> c</b></p><p> d</p>", "a   b   c/b \\n d \\n"},
      {"a<br>b<hr>c", "a \\r b \\n c \\n"},
      {"<ul><li>one</li><li>two</li></ul>", "o n e \\n t w o \\n"},
      {"<table><tr><td>1</td><td>2</td></tr></table>", "1 \\t 2 \\t \\n"},
      {"<div><div>x</div></div>", "x \\n"},
      {"&amp;&lt;&#233;&eacute;&nbsp;x", "& < U+233 U+233 U+160 x \\n"},
      {"<script>var a = 1;</script><style>p {}</style>y", "y \\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(pasted(c.html), c.records) << c.html;
}

TEST(TEClipPasteHTML, ClipboardBytesInTheirForms) {
  const std::string fragment = "<b>x</b>";
  // A whole document, an "HTML Format" block, UTF-16 with either byte order, a UTF-8 mark.
  EXPECT_EQ(pasted("<html><head><title>t</title></head><body>" + fragment + "</body></html>"), "x/b \\n");
  const std::string block = TEBuildHTMLFormat(fragment);
  EXPECT_EQ(pasted(block), "x/b \\n");
  EXPECT_EQ(pasted(TEHTMLDocumentForFragment(fragment)), "x/b \\n");
  // Each string starts with its byte order mark, which is what tells the two forms apart.
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  // The second character lies outside the 16-bit range, so it is stored as the surrogate pair
  // 0xD83D 0xDE00. Each half becomes a record of its own, 55357 and 56832, and both carry the
  // italic.
  const std::u16string wide = u"<i>\u00e9\U0001F600</i>";
  for (char16_t u : wide) {
    le += char(u & 0xFF), le += char(u >> 8);
    be += char(u >> 8), be += char(u & 0xFF);
  }
  EXPECT_EQ(pasted(le), "U+233/i U+55357/i U+56832/i \\n");
  EXPECT_EQ(pasted(be), "U+233/i U+55357/i U+56832/i \\n");
  EXPECT_EQ(pasted("\xEF\xBB\xBF<u>y</u>"), "y/u \\n");
  // Nothing to paste with formatting: no records, the plain text goes in instead.
  EXPECT_EQ(pasted(""), "(none)");
  // An empty paragraph is not the same as no data: it still gives its line end.
  EXPECT_EQ(pasted("<p></p>"), "\\n");
}

TEST(TEClipPasteHTML, PreparedTextFollowsTheBlockRules) {
  std::string xml;
  ASSERT_TRUE(TEPrepareClipboardHTML("<p>a  \t b</p><p>c<br>d</p>", &xml));
  // The line feed goes after the closing tag, which is why it takes the style outside the block.
  // The br becomes a carriage return inside the paragraph, so a line break and a paragraph end
  // stay distinct.
  EXPECT_EQ(xml, "<html><body><p>a b</p>\n<p>c\rd</p>\n</body></html>");
  ASSERT_TRUE(TEPrepareClipboardHTML("plain", &xml));
  // Loose text is wrapped in html and body and closed with a line end as if it were a block.
  EXPECT_EQ(xml, "<html><body>plain\n</body></html>");
}

TEST(TEClipPasteHTML, HostileClipboardDataIsBoundedAndNeverCrashes) {
  std::string deep;
  // This leaves 10000 elements open and never closes them, which tests nesting depth as well as
  // missing end tags.
  for (int i = 0; i < 5000; i++) deep += "<span><b>";
  deep += "x";
  // The two strings with an explicit length hold a NUL byte that a plain literal would be cut at.
  // The one with the byte order mark also has an odd length, leaving half a UTF-16 unit at its
  // end.
  const std::string cases[] = {
      deep,
      "<span style=\"font-size: 1e39pt\">a</span><span style=\"font-size:-5pt\">b</span>"
      "<span style=\"font-size:99999999em\">c</span><span style=\"font-size:nanpx\">d</span>",
      "<span style=\"color: rgb(999,-1,x\">a</span><span style=\";;:;color:#12345z;font-size:\">b</span>",
      "<font size=\"99999999999999999999\" color=\"#\">a</font><font size=\"+\">b</font>",
      "&#0;&#xD800;&#x110000;&#1;\x01\x02 a",
      "<html",
      "<body>",
      "</body><body",
      std::string("\xff\xfe\x00", 3),
      std::string("<p>a\0b</p>", 10),
      "<!DOCTYPE x [<!ENTITY a \"&a;&a;\">]><p>&a;</p>",
      "Version:0.9\r\nStartHTML:00000000\r\nEndHTML:99999999\r\n<p>x</p>",
  };
  for (const std::string& html : cases) {
    std::vector<ZPStyledChar> records;
    // Refusing the data and converting it are both accepted; only a conversion that succeeds has
    // to meet the limits below.
    if (TEClipboardHTMLToStyleChars(html.data(), html.size(), nullptr, &records)) {
      EXPECT_EQ(records.back().character, 0);
      for (const ZPStyledChar& r : records) {
        if (r.character == 0) break;
        // A size that is not a number fails this check too, because both comparisons are then
        // false.
        EXPECT_TRUE(r.size >= 1 && r.size <= 1000) << r.size;
        // Of the control characters only tab, line feed and carriage return may come through, so a
        // reference such as &#1; must not reach the text.
        EXPECT_TRUE(r.character >= 32 || r.character == 9 || r.character == 10 || r.character == 13 ||
                    r.character == 0)
            << int(r.character);
      }
    }
  }
  // Too many characters to paste with formatting: no records.
  const std::string many = "<p>" + std::string(300000, 'x') + "</p>";
  // The same call on short input succeeds, so the 300000 characters alone cause the refusal, and
  // the caller can fall back to plain text.
  std::vector<ZPStyledChar> records;
  EXPECT_FALSE(TEClipboardHTMLToStyleChars(many.data(), many.size(), nullptr, &records));
  // A tree is needed.
  EXPECT_EQ(TEHTMLToStyleChars(nullptr, nullptr, &records), DVK_ERR_SYNTAX);
}

// ---- Rich-text formats ---------------------------------------------------------------------

TEST(TEClipRichText, CharacterAndParagraphFormatsBecomeRecords) {
  TECharFormat c;
  c.effects = TE_CFE_BOLD | TE_CFE_ITALIC | TE_CFE_STRIKEOUT | TE_CFE_SUBSCRIPT | TE_CFE_SUPERSCRIPT | TE_CFE_UNDERLINE;
  // The low bits hold the pitch and must not disturb the test for the roman family.
  c.pitchAndFamily = TE_FF_ROMAN | 0x02;
  // A twip is a twentieth of a point: 240 gives size 12, and the offset of -60 gives a rise of -3.
  c.heightTwips = 240;
  c.offsetTwips = -60;
  c.colourRef = 0x00336699;  // blue 0x33, green 0x66, red 0x99
  ZPStyledChar r{};
  // A stroke colour is planted beforehand to show that the conversion clears it rather than
  // leaving what the record held.
  r.stroke.kind = 2;
  TEConvertCharFormat(&r, c);
  // Six of the seven bits come from the effects. The seventh goes with the roman family: the
  // second conversion, with another family, does not set it.
  EXPECT_EQ(r.flags, 1 | 2 | 4 | 8 | 16 | 32 | 64);
  EXPECT_FLOAT_EQ(r.size, 12);
  EXPECT_FLOAT_EQ(r.rise, -3);
  EXPECT_EQ(r.fill.kind, ZP_CS_DEVICE_RGB);
  EXPECT_EQ(zpColourGetRGBValue(nullptr, &r.fill), 0x996633u);
  EXPECT_EQ(r.stroke.kind, 0);
  EXPECT_EQ(r.font, nullptr);  // no document to look the face up in
  // The same record is used again on purpose, so flags left over from the first conversion would
  // show.
  c.effects = TE_CFE_UNDERLINE;
  c.pitchAndFamily = 0x20;
  TEConvertCharFormat(&r, c);
  EXPECT_EQ(r.flags, ZP_STYLED_UNDERLINE);

  // The alignment code goes into the same flags field that holds bold, italic and the rest in a
  // character record, so a record's flags can only be read knowing which kind it is. Alignments
  // that are not known, here 0 and 7, become left.
  const struct {
    int alignment;
    uint16_t code;
  } alignments[] = {{TE_PFA_LEFT, 1}, {TE_PFA_RIGHT, 4}, {TE_PFA_CENTER, 2}, {TE_PFA_JUSTIFY, 8}, {0, 1}, {7, 1}};
  for (const auto& a : alignments) {
    TEParaFormat p;
    p.alignment = a.alignment;
    // Paragraph measures are twips as well: 720, 360 and -180 become 36, 18 and -9 points.
    p.startIndentTwips = 720;
    p.rightIndentTwips = 360;
    p.offsetTwips = -180;
    ZPStyledChar e{};
    TEConvertParaFormat(&e, p);
    EXPECT_EQ(e.flags, a.code) << a.alignment;
    EXPECT_FLOAT_EQ(e.startIndent, 36);
    EXPECT_FLOAT_EQ(e.endIndent, 18);
    EXPECT_FLOAT_EQ(e.firstLineOffset, -9);
  }
}

// ---- What a copy offers ---------------------------------------------------------------------

class TEClipCopy : public TextAttribsTest {};

TEST_F(TEClipCopy, OffersPlainTextAndStyledHTMLThatReadsBack) {
  if (!have("xmllint")) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  std::vector<ZPTLine*> c = placedChain({"Bold red\n", "plain <&>"});
  ZPFont* bold = named("TestFont-Bold");
  // Characters 0 to 3 are "Bold" and 5 to 7 are "red"; the space at 4 keeps the plain style, so
  // the copy has to open a new run on either side of it.
  for (int i = 0; i < 4; i++) zpVisualAsText(c[0]->chars[i])->font = bold;
  for (int i = 5; i < 8; i++) zpColourSetRGBValue(&zpVisualAsText(c[0]->chars[i])->fillColour, 0xCC0000);
  zpVisualAsText(c[1]->chars[0])->fontSize = 14;
  // The end index is inclusive: 8 is the ">" of "plain <&>", and it is in the copied text below.
  Sel s(zpTLSelectRange(c[0], 0, c[1], 8));
  std::unique_ptr<ZPTLCopy, SelFreer> copy(zpTLCopy(s.get()));
  ASSERT_NE(copy, nullptr);
  TECopyData data;
  ASSERT_TRUE(TEMakeCopyData(copy.get(), doc, &data));
  EXPECT_EQ(data.text, "Bold red\nplain <&>");

  // The document offered as text/html parses cleanly and carries the styles.
  TempDir dir;
  writeFile(dir.file("copy.html"), TEHTMLDocumentForFragment(data.html));
  ToolRun check = run("xmllint --html --noout " + q(dir.file("copy.html")));
  EXPECT_EQ(check.status, 0) << check.out;
  // xmllint can exit with 0 and still print warnings, so the output must be empty too.
  EXPECT_EQ(check.out, "");
  ToolRun bolds = runStdout("xmllint --html --xpath \"string(//span[contains(@style,'font-weight: bold')])\" " +
                            q(dir.file("copy.html")));
  EXPECT_EQ(bolds.out, "Bold\n");
  ToolRun reds = runStdout("xmllint --html --xpath \"string(//span[contains(@style,'color: #CC0000')])\" " +
                           q(dir.file("copy.html")));
  EXPECT_EQ(reds.out, "red\n");

  // Read back as another instance would: the same characters with their styles.
  const std::string block = TEBuildHTMLFormat(data.html);
  // Tidy moves the space after "Bold" out of its span: it keeps the style before it.
  EXPECT_EQ(pasted(block),
            "B/b@10#000000 o/b@10#000000 l/b@10#000000 d/b@10#000000  /b@10#000000 r@10#CC0000 e@10#CC0000 "
            "d@10#CC0000 \\n p@14#000000 l@10#000000 a@10#000000 i@10#000000 n@10#000000  @10#000000 <@10#000000 "
            "&@10#000000 >@10#000000 \\n");
}

TEST_F(TEClipCopy, StyledRecordsGoInWithTheirStyles) {
  ZPTLine* l = placed("ab\n");
  const std::string html = "<h1>T</h1><u>u</u><span style=\"color:#00ff00\">g</span><sup>s</sup>";
  std::vector<ZPStyledChar> records;
  // Here the document is passed, unlike in pasted, since these records are going to be inserted
  // into it.
  ASSERT_TRUE(TEClipboardHTMLToStyleChars(html.data(), html.size(), doc, &records));
  ASSERT_EQ(pasted(html), "T/b@24 \\n u/u g#00FF00 s/^ \\n");
  ZPTLine* endLine = nullptr;
  int32_t endIndex = -1;
  // The six records are T, a line end, u, g, s and the line end that closes the loose text.
  ASSERT_EQ(TEInsertStyledChars(doc, l, 1, records.data(), &endLine, &endIndex), 6) << dvkErrorGetMessage();
  EXPECT_EQ(text(l), u"aT\nugs\nb\n");
  ASSERT_EQ(endLine, l);
  // The returned index is just past the inserted text, 1 + 6 = 7, which is where the old "b" now
  // stands and where a caret belongs.
  EXPECT_EQ(endIndex, 7);
  // The indices follow the text checked above: 1 is T, 3 is u, 4 is g, 5 is s and 7 is the old b.
  auto at = [&](int i) { return zpVisualAsText(l->chars[i]); };
  // The heading is twice the base size of 12, not twice the 10 of the text it is inserted into.
  EXPECT_FLOAT_EQ(at(1)->fontSize, 24);
  EXPECT_TRUE(zpTextIsBold(l->chars[1]));
  EXPECT_FALSE(zpTextIsBold(l->chars[3]));
  EXPECT_TRUE(zpTDIsOn(static_cast<const ZPTextDecoration*>(at(3)->decorations), ZPTD_UNDER));
  EXPECT_FALSE(zpTDIsOn(static_cast<const ZPTextDecoration*>(at(4)->decorations), ZPTD_UNDER));
  EXPECT_EQ(zpColourGetRGBValue(page, &at(4)->fillColour), 0x00FF00u);
  EXPECT_EQ(zpTLCharGetScript(at(5)), 1);
  EXPECT_EQ(zpTLCharGetScript(at(4)), 0);
  // The characters around keep what they had.
  EXPECT_FLOAT_EQ(at(0)->fontSize, 10);
  EXPECT_FLOAT_EQ(at(7)->fontSize, 10);
  // Nothing to insert.
  ZPStyledChar none{};
  // The first record is already the terminator, so the count is 0 and not an error.
  EXPECT_EQ(TEInsertStyledChars(doc, l, 0, &none, &endLine, &endIndex), 0);
}

}  // namespace
