// tvtool translate, trans-export and trans-import against the tests' own translation service: what
// the service receives (the language, the key in its header, whole paragraphs in chunks of at least
// 2048 bytes), the saved document judged by pdftotext (upper-cased by the service), pdftotext
// -bbox (every word inside its paragraph's column), pdffonts (a Japanese answer drawn in an
// embedded font that has its characters) and qpdf --check; the key kept from a redirection, a
// stalled service, an error of the service; the translation XML judged by xmllint and read back,
// its character markup, and the flight check of trans-check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include "edit/reportlab_testutil.h"
#include "tool_testutil.h"
#include "translate_server_testutil.h"

namespace {

// Seven paragraphs of about 500 bytes each in one column (x 72..340), Helvetica 10 on a Letter page.
const char* kBody =
    "c.setFont('Helvetica', 10)\n"
    "words = 'the harbour lights shone over the water while the boats came home and the old wall kept the "
    "waves away from the quiet town by the sea'.split()\n"
    "y = 740\n"
    "for p in range(7):\n"
    "    text = ' '.join(words[(p + i) % len(words)] for i in range(90))\n"
    "    line = ''\n"
    "    for w in text.split():\n"
    "        if c.stringWidth(line + ' ' + w, 'Helvetica', 10) > 268:\n"
    "            c.drawString(72, y, line.strip()); y -= 12; line = ''\n"
    "        line += ' ' + w\n"
    "    c.drawString(72, y, line.strip()); y -= 20\n";

std::string squeeze(const std::string& text) {
  std::string out;
  for (char c : text)
    if (!isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

std::string upper(std::string text) {
  for (char& c : text) c = char(toupper(static_cast<unsigned char>(c)));
  return text;
}

// The largest right edge of the words pdftotext -bbox gives.
double rightmostWord(const std::string& file) {
  ToolRun r = runStdout("pdftotext -q -bbox " + q(file) + " - 2>/dev/null");
  std::regex word(R"re(<word xMin="[0-9.]+" yMin="[0-9.]+" xMax="([0-9.]+)")re");
  double right = 0;
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), word); it != std::sregex_iterator(); ++it)
    right = std::max(right, std::stod((*it)[1]));
  return right;
}

struct ToolTranslate : ::testing::Test {
  ScopedEnv noProxy{"no_proxy", "*"};
  ScopedEnv noProxyUpper{"NO_PROXY", "*"};
  TempDir dir;
  TranslateServer server;
  std::string in, key;

  void SetUp() override {
    ASSERT_NE(server.port, 0) << "the translation server did not start";
    in = reportlabtest::pdf(dir, "harbour.pdf", kBody);
    ASSERT_FALSE(in.empty()) << "reportlab did not make the document";
    key = dir.file("key");
    writeFile(key, "k3y-not-for-logs\n");
  }
  ToolRun translate(const std::string& out, const std::string& mode, const std::string& extra = "") {
    return tvtool("translate " + q(in) + " " + q(out) + " --service " + server.base(mode) + " --key-file " + q(key) +
                  " " + extra + " 2>&1");
  }
};

TEST_F(ToolTranslate, WholeParagraphsGoToTheServiceAndComeBackReflowed) {
  const std::string out = dir.file("upper.pdf");
  ToolRun r = translate(out, "upper", "--to de");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("page 1: 7 paragraphs"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("k3y"), std::string::npos);
  const auto requests = server.requests();
  ASSERT_GE(requests.size(), 2u);
  std::regex body(R"re("body": "(.*)"\}$)re");
  for (size_t i = 0; i < requests.size(); i++) {
    EXPECT_NE(requests[i].find("to=de&textType=html"), std::string::npos) << requests[i];
    EXPECT_NE(requests[i].find("\"key\": \"k3y-not-for-logs\""), std::string::npos);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(requests[i], m, body));
    const std::string text = m[1];
    // Whole paragraphs: each chunk opens and closes its paragraph elements.
    EXPECT_EQ(std::count(text.begin(), text.end(), '<') % 2, 0);
    if (i + 1 < requests.size()) EXPECT_GE(text.size(), 2048u);
  }
  const std::vector<std::string> before = pdfPageTexts(in), after = pdfPageTexts(out);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(squeeze(after[0]), squeeze(upper(before[0])));
  // Upper case is wider: the paragraphs reflow and stay inside their column.
  EXPECT_LE(rightmostWord(out), rightmostWord(in) + 1.0);
  EXPECT_EQ(run("qpdf --check " + q(out) + " >/dev/null 2>&1").status, 0);
}

TEST_F(ToolTranslate, AJapaneseAnswerIsDrawnInAFontThatHasItsCharacters) {
  const std::string out = dir.file("ja.pdf");
  ToolRun r = translate(out, "ja", "--to ja --pages 1");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string text = pdfPageTexts(out)[0];
  EXPECT_NE(text.find("これは翻訳された日本語の文です。"), std::string::npos) << text;
  EXPECT_EQ(text.find("harbour"), std::string::npos);
  ToolRun fonts = runStdout("pdffonts " + q(out));
  // A family made for Japanese, of the kind of the Helvetica it replaces.
  std::regex cjk(R"re(\+Noto Sans CJK JP +CID.* yes +yes +yes)re");
  EXPECT_TRUE(std::regex_search(fonts.out, cjk)) << fonts.out;
  EXPECT_EQ(run("qpdf --check " + q(out) + " >/dev/null 2>&1").status, 0);
}

TEST_F(ToolTranslate, FailuresOfTheServiceEndTheRunWithTheirErrors) {
  TranslateServer other;
  ASSERT_NE(other.port, 0);
  struct Case {
    std::string mode, extra, message;
  } cases[] = {
      {"redirect/" + std::to_string(other.port) + "/upper", "", "redirected the request to another address"},
      {"stall", "--timeout 1", "error 60: The translation service did not answer in time"},
      {"error", "", "error 11: The subscription key is not valid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string out = dir.file("failed.pdf");
    ToolRun r = translate(out, c.mode, "--to de " + c.extra);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("k3y"), std::string::npos);
    EXPECT_FALSE(exists(out));
  }
  for (const std::string& request : other.requests()) EXPECT_EQ(request.find("k3y"), std::string::npos);
  // http to another machine would carry the key in the clear: refused, nothing sent.
  ToolRun r = tvtool("translate " + q(in) + " " + q(dir.file("x.pdf")) +
                     " --service http://192.0.2.1/ --key-file " + q(key) + " --to de 2>&1");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("https"), std::string::npos) << r.out;
  ToolRun usage = tvtool("translate " + q(in) + " " + q(dir.file("x.pdf")) + " --key-file " + q(key) + " --to de 2>&1");
  EXPECT_EQ(usage.status, 2) << usage.out;
}

TEST_F(ToolTranslate, TranslationXmlPassesXmllintAndReadsBack) {
  const std::string xml = dir.file("stories.xml");
  ToolRun r = tvtool("trans-export " + q(in) + " " + q(xml) + " 2>&1");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("xmllint --noout " + q(xml)).status, 0);
  std::string text = readFile(xml);
  EXPECT_EQ(text.rfind("\xEF\xBB\xBF<?xml", 0), 0u);
  std::regex para(R"re(\n<p id='(\d+)'[^>]*><span style='font-size: 10.0pt;'>([^<]*)</span></p>)re");
  std::vector<std::string> ids;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), para); it != std::sregex_iterator(); ++it)
    ids.push_back((*it)[1]);
  ASSERT_EQ(ids.size(), 7u) << text;
  // One paragraph translated by hand, with a character the XML must escape and an emoji.
  const std::string translated = "<?xml version='1.0'?><DOC><STORY><p id='" + ids[0] +
                                 "'>Fish &amp; chips \xF0\x9F\x90\x9F by the sea</p><p id='99999'>nowhere</p></STORY></DOC>";
  writeFile(dir.file("back.xml"), translated);
  const std::string out = dir.file("back.pdf");
  r = tvtool("trans-import " + q(in) + " " + q(dir.file("back.xml")) + " " + q(out) + " 2>&1");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("imported: 1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("not found: 1"), std::string::npos) << r.out;
  const std::string page = pdfPageTexts(out)[0];
  EXPECT_NE(page.find("Fish & chips"), std::string::npos) << page;
  EXPECT_NE(page.find("by the sea"), std::string::npos) << page;
  EXPECT_EQ(run("qpdf --check " + q(out) + " >/dev/null 2>&1").status, 0);

  // A Japanese translation that may not change fonts: Helvetica lacks its characters, so the flight
  // check stops the import before anything changes.
  writeFile(dir.file("ja.xml"), "<DOC><STORY><p id='" + ids[1] + "'>\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E</p></STORY></DOC>");
  r = tvtool("trans-import " + q(in) + " " + q(dir.file("ja.xml")) + " " + q(dir.file("ja.pdf")) + " --no-substitute 2>&1");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("error 46: Font problems detected"), std::string::npos) << r.out;
  EXPECT_FALSE(exists(dir.file("ja.pdf")));
  // The flight check names the characters; with substitution the font gives way to one that has them.
  r = tvtool("trans-check " + q(in) + " " + q(dir.file("ja.xml")) + " 2>&1");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "font 'Helvetica' bold 0 italic 0: 3 missing U+65E5 U+672C U+8A9E\n");
  r = tvtool("trans-import " + q(in) + " " + q(dir.file("ja.xml")) + " " + q(dir.file("ja.pdf")) + " 2>&1");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("substituted: 'Helvetica' -> 'Noto Sans[^']*' missing 3\n"))) << r.out;
  EXPECT_NE(pdfPageTexts(dir.file("ja.pdf"))[0].find("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"), std::string::npos);
}

TEST_F(ToolTranslate, BoldAndItalicRunsGoOutAsMarkupAndComeBackFormatted) {
  const std::string styled = reportlabtest::pdf(dir, "styled.pdf",
                                                "t = c.beginText(72, 700)\n"
                                                "t.setFont('Helvetica', 12); t.textOut('A plain start with ')\n"
                                                "t.setFont('Helvetica-Bold', 12); t.textOut('bold words')\n"
                                                "t.setFont('Helvetica', 12); t.textOut(' and then ')\n"
                                                "t.setFont('Helvetica-Oblique', 12); t.textOut('italic ones')\n"
                                                "t.setFont('Helvetica', 12); t.textLine(' at the end.')\n"
                                                "c.drawText(t)\n");
  ASSERT_FALSE(styled.empty());
  auto paragraph = [&](const std::string& file) {
    const std::string xml = dir.file("styled.xml");
    ToolRun r = tvtool("trans-export " + q(file) + " " + q(xml) + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    std::smatch m;
    const std::string text = readFile(xml);
    return std::regex_search(text, m, std::regex("<p id='\\d+'[^>]*>(.*)</p>")) ? std::string(m[1]) : text;
  };
  // One bold and one italic run, each opened once and closed once; white space changes nothing.
  EXPECT_EQ(paragraph(styled), "<span style='font-size: 12.0pt;'>A plain start with <strong>bold words </strong>and "
                               "then <em>italic ones </em>at the end.</span>");
  const std::string out = dir.file("styled-up.pdf");
  in = styled;
  ToolRun r = translate(out, "upper", "--to de");
  ASSERT_EQ(r.status, 0) << r.out;
  // The longer text was fitted into its box: the size is what the fitting left.
  EXPECT_EQ(std::regex_replace(paragraph(out), std::regex("font-size: [0-9.]+pt"), "font-size: N"),
            "<span style='font-size: N;'>A PLAIN START WITH <strong>BOLD WORDS </strong>AND "
            "THEN <em>ITALIC ONES </em>AT THE END.</span>");
  EXPECT_EQ(run("qpdf --check " + q(out) + " >/dev/null 2>&1").status, 0);

  // Bold and italic runs are checked in the family's members of those styles, each on its own.
  writeFile(dir.file("styled-de.xml"), "<DOC><STORY><p id='1'>Klar <strong>fett</strong> und <em>schr&#xe4;g</em> "
                                       "&#x65e5;</p></STORY></DOC>");
  r = tvtool("trans-check " + q(styled) + " " + q(dir.file("styled-de.xml")) + " 2>&1");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "font 'Helvetica' bold 0 italic 0: 1 missing U+65E5\n"
            "font 'Helvetica-Bold' bold 1 italic 0: 0 missing\n"
            "font 'Helvetica-Oblique' bold 0 italic 1: 0 missing\n");
}

// The translation macros in a configuration of the test's own: positions in units, the file name
// escaped, the alignment word, galley ids and the sentence segments of a paragraph.
TEST_F(ToolTranslate, TranslationMacrosExpandAgainstTheParagraph) {
  const std::string named = dir.file("A&B.pdf");
  ASSERT_EQ(run("cp " + q(reportlabtest::pdf(dir, "ab.pdf",
                                              "c.setFont('Helvetica', 12)\n"
                                              "c.drawString(72, 700, 'First sentence here. Second one follows! J. Smith ends it.')\n")) +
                " " + q(named)).status,
            0);
  const std::string config = dir.file("macros.cfg");
  writeFile(config,
            "DRAVIK PREFS\nOWNER:PALLEX\nVERSION:100\n\n"
            "[DOC MARKUP]\nStart =<DOC f='[FNAME]' n='[PAGECOUNT]'>\n;\nEnd =</DOC>\n;\n[-- END --]\n\n"
            "[STORY MARKUP]\nStart =<STORY g='[GALLEY_IDS]' p='[PAGE]'>[GALLEY_DEFS]\n;\nEnd =</STORY>\n;\n[-- END --]\n\n"
            "[GALLEY_DEFS MARKUP]\nStart =<g id='[GALLEY_ID]' o='[GALLEY_ORDER]' x='[POSX]'/>;\n[-- END --]\n\n"
            "[PARA MARKUP]\nStart =<p id='[FID]' mm='[POSX mm]' tw='[POSX tw]' tw2='[POSX tw 2]' in='[POSX in]' "
            "a='[Align]' l='[LISTLEVEL]' g='[GALLEY_ID]'>[SEGMENTS]|;\nEnd =</p>\n;\n[-- END --]\n\n"
            "[SEGMENTS MARKUP]\nStart =<s a='[HAS_ALPHA]'>;\nEnd =</s>;\n[-- END --]\n\n"
            "[CHAR MAP]\n046 =&amp\\;;\n074 =&lt\\;;\n[-- END --]\n");
  const std::string xml = dir.file("macros.xml");
  ToolRun r = tvtool("trans-export " + q(named) + " " + q(xml) + " --config " + q(config) + " 2>&1");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string text = readFile(xml);
  EXPECT_NE(text.find("<DOC f='A&amp;B.pdf' n='1'>"), std::string::npos) << text;
  EXPECT_NE(text.find("<STORY g='1' p='1'><g id='1' o='0' x='72.00'/>"), std::string::npos) << text;
  EXPECT_NE(text.find("mm='25.40' tw='1440' tw2='2880' in='1.00' a='left' l='0' g='1'>"), std::string::npos) << text;
  EXPECT_NE(text.find("<s a='1'>First sentence here.</s><s a='1'>Second one follows!</s>"
                      "<s a='1'>J. Smith ends it.</s>|"),
            std::string::npos)
      << text;
  // A position macro with an argument that is neither unit nor number fails naming it.
  writeFile(config, readFile(config).replace(readFile(config).find("[POSX in]"), 9, "[POSX feet]"));
  r = tvtool("trans-export " + q(named) + " " + q(xml) + " --config " + q(config) + " 2>&1");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("error 12: Invalid argument: feet"), std::string::npos) << r.out;
}

// The character macros in a configuration of the test's own, over a line of runs that differ in
// one thing each: every run is opened and closed with its section, and the character styles of
// the paragraph are defined once each and used by number.
const char* kRuns =
    "t = c.beginText(72, 700)\n"
    "t.setFont('Helvetica', 12); t.textOut('The harbour ')\n"
    "t.setFont('Helvetica-Bold', 12); t.textOut('Abcdefghijklmnopqrstuvwxyzabcdefghijklmn ')\n"
    "t.setFont('Helvetica', 12); t.setFillColorRGB(1, 0, 0); t.textOut('red ')\n"
    "t.setFillColorRGB(0, 0, 0); t.setFont('Helvetica', 18); t.textOut('large ')\n"
    "t.setFont('Helvetica', 12); t.setRise(3); t.textOut('raised ')\n"
    "t.setRise(0); t.setHorizScale(70); t.textOut('narrow ')\n"
    "t.setHorizScale(100); t.textOut('end.')\n"
    "c.drawText(t)\n"
    "c.drawString(72, 600, 'Visit the office now.')\n"
    "c.linkURL('https://example.org/', (120, 596, 150, 612), relative=0)\n"
    "c.setFont('ZapfDingbats', 12)\n"
    "c.drawString(72, 500, 'abg')\n";

std::string section(const std::string& name, const std::string& start, const std::string& end = "") {
  return "[" + name + "]\nStart =" + start + ";\n" + (end.empty() ? "" : "End =" + end + ";\n") + "[-- END --]\n\n";
}

TEST_F(ToolTranslate, CharacterMacrosDescribeEachRunAndItsStyle) {
  const std::string pdf = reportlabtest::pdf(dir, "runs.pdf", kRuns);
  ASSERT_FALSE(pdf.empty());
  const std::string config = dir.file("chars.cfg");
  const std::string head = "DRAVIK PREFS\nOWNER:PALLEX\nVERSION:100\n\n";
  const std::string body =
      section("STORY MARKUP", "<STORY>\n", "</STORY>\n") +
      section("PARA MARKUP", "<p>[CHARSTYLE_DEFS]|", "</p>\n") +
      section("CHARSTYLE_DEFS MARKUP", "{[STYLENUM] [STYLENAME] [COLOUR] [TEXTSCALE] [FONTSIZE][IS_RAW_CHAR]}") +
      section("FONT MARKUP", "<f n='[FONTNAME]' i='[FONTID]' w='[WEIGHT]' s='[FONTSTYLE]'>", "</f>") +
      section("BOLD MARKUP", "<b>", "</b>") + section("FONT SIZE MARKUP", "<z [FONTSIZE]>", "</z>") +
      section("COLOUR", "<c [COLOR]>", "</c>") + section("TEXT RISE MARKUP", "<r [TEXTRISE]>", "</r>") +
      section("TEXT SCALE MARKUP", "<x [TEXTSCALE]>", "</x>") + section("CHARSTYLE_USE MARKUP", "<u [STYLENUM]>", "</u>") +
      section("HREF MARKUP", "<a [HREF]>", "</a>") + section("UNDERLINE MARKUP", "<l [UNDERLINE]>", "</l>") +
      "[CHAR MAP]\n046 =&amp\\;;\n[-- END --]\n";
  writeFile(config, head + section("DOC MARKUP", "<DOC>\n", "</DOC>\n") + body);
  const std::string xml = dir.file("chars.xml");
  ToolRun r = tvtool("trans-export " + q(pdf) + " " + q(xml) + " --config " + q(config) + " 2>&1");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string text = readFile(xml);
  struct Case {
    const char* what;
    std::string want;
  } cases[] = {
      {"one definition per style; a name is the first 29 letters of its word; black writes 0; codes "
       "of a simple font that are their own Unicode values are raw",
       "<p>{0 The 0 100 12.0R}{1 Abcdefghijklmnopqrstuvwxyzabc 0 100 12.0R}{2 red ff0000 100 12.0R}"
       "{3 large 0 100 18.0R}{4 raised 0 100 12.0R}{5 narrow 0 70 12.0R}|"},
      {"font, weight and style; size nested inside", "<f n='Helvetica' i='0' w='normal' s='normal'><z 12.0>The harbour </z></f>"},
      {"a bold font closes the font and opens its own", "<f n='HelveticaBold' i='1' w='bold' s='normal'><b><z 12.0><u 1>Abcdef"},
      {"colour, closed where it ends", "<c ff0000><u 2>red </u></c>"},
      {"a size change closes the size only", "</z><z 18.0><u 3>large </u></z>"},
      {"rise in points", "<r 3.0><u 4>raised </u></r>"},
      {"scale in percent, then back", "<x 70><u 5>narrow </u></x><x 100>end.</x>"},
      {"a link around the characters it covers", "Visit the <a xref:"},
  };
  const std::string raw = std::regex_replace(text, std::regex("israwchars=\"1\""), "R");
  for (const Case& c : cases) EXPECT_NE(raw.find(c.want), std::string::npos) << c.what << "\n" << text;
  // A symbolic font's characters are raw.
  EXPECT_TRUE(std::regex_search(raw, std::regex("<p>\\{0 [^ ]+ 0 100 12.0R\\}\\|<f n='ZapfDingbats'"))) << text;
  // Two characters under one link write the same link: one tag.
  std::smatch link;
  ASSERT_TRUE(std::regex_search(text, link, std::regex("<a (xref:[0-9a-f]+)>(.*?)</a>"))) << text;
  EXPECT_NE(std::string(link[2]).find("office"), std::string::npos) << text;
  EXPECT_EQ(text.find("<a ", text.find("</a>")), std::string::npos) << text;

  // FONTID and FONTNAME need a text (or the font of an import): without one they fail.
  writeFile(config, head + section("DOC MARKUP", "<DOC [FONTID]>\n", "</DOC>\n") + body);
  r = tvtool("trans-export " + q(pdf) + " " + q(xml) + " --config " + q(config) + " 2>&1");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("error 42: Text has no font"), std::string::npos) << r.out;
  writeFile(config, head + section("DOC MARKUP", "<DOC [CA_OFFSET]>\n", "</DOC>\n") + body);
  r = tvtool("trans-export " + q(pdf) + " " + q(xml) + " --config " + q(config) + " 2>&1");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("not available in this version"), std::string::npos) << r.out;
}

// Colour, underline and size written by the installed configuration come back through the import
// as the translation gives them, and go out again the same.
TEST_F(ToolTranslate, ColourUnderlineAndSizeComeBackThroughTheImport) {
  const std::string pdf = reportlabtest::pdf(dir, "runs.pdf", kRuns);
  ASSERT_FALSE(pdf.empty());
  const std::string xml = dir.file("out.xml");
  ToolRun r = tvtool("trans-export " + q(pdf) + " " + q(xml) + " 2>&1");
  ASSERT_EQ(r.status, 0) << r.out;
  std::string text = readFile(xml);
  EXPECT_NE(text.find("</strong><span style='color: #ff0000;'>red </span></span><span style='font-size: 18.0pt;'>large </span>"),
            std::string::npos)
      << text;
  std::smatch id;
  ASSERT_TRUE(std::regex_search(text, id, std::regex("<p id='(\\d+)'[^>]*><span style='font-size: 12.0pt;'>Visit")));
  writeFile(dir.file("back.xml"), "<DOC><STORY><p id='" + std::string(id[1]) +
                                      "'>See the <span style='color: #0000ff;'>blue</span> <u>office</u> "
                                      "<span style='font-size: 16pt;'>soon</span>.</p></STORY></DOC>");
  const std::string out = dir.file("back.pdf");
  r = tvtool("trans-import " + q(pdf) + " " + q(dir.file("back.xml")) + " " + q(out) + " 2>&1");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(pdfPageTexts(out)[0].find("See the blue office soon."), std::string::npos) << pdfPageTexts(out)[0];
  r = tvtool("trans-export " + q(out) + " " + q(xml) + " 2>&1");
  ASSERT_EQ(r.status, 0) << r.out;
  text = readFile(xml);
  // The box was fitted to the larger word: the sizes keep their ratio. White space keeps the colour.
  std::smatch sizes;
  ASSERT_TRUE(std::regex_search(text, sizes,
                                std::regex("<span style='font-size: ([0-9.]+)pt;'>See the <span style='color: #0000ff;'>"
                                           "blue </span><u>office</u> </span><span style='font-size: ([0-9.]+)pt;'>soon<")))
      << text;
  EXPECT_NEAR(std::stod(sizes[2]) / std::stod(sizes[1]), 16.0 / 12.0, 0.03) << text;
  EXPECT_EQ(run("xmllint --noout " + q(xml)).status, 0);
  EXPECT_EQ(run("qpdf --check " + q(out) + " >/dev/null 2>&1").status, 0);
}

}  // namespace
