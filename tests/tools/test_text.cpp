// tvtool text against pdftotext -raw, and the glyphs of tvtool trace against mutool trace: on files
// that independent producers make at test time (Latin, CJK and symbol text, embedded and standard
// fonts, Type 0 fonts on predefined CMaps) the text of every page is the same after collapsing
// white space, and every glyph is there with the same origin within half a point. Small
// hand-written pages pin down lines, word gaps and pages; broken fonts give text or an error, never
// a crash or a hang.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_testutil.h"
#include "text_fixtures.h"
#include "tool_testutil.h"

namespace {

// The length of the white-space character at text[i] (ASCII white space, the no-break space,
// the typographic spaces U+2000 to U+200A and the ideographic space), 0 for anything else: a CID
// font's half-width space reads as U+2002 in Adobe's tables and as U+00A0 in others.
size_t whiteSpaceAt(const std::string& text, size_t i) {
  auto b = [&](size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
  if (b(0) == ' ' || b(0) == '\n' || b(0) == '\r' || b(0) == '\t' || b(0) == '\f' || b(0) == '\v') return 1;
  if (b(0) == 0xc2 && b(1) == 0xa0) return 2;
  if (b(0) == 0xe2 && b(1) == 0x80 && b(2) >= 0x80 && b(2) <= 0x8a) return 3;
  if (b(0) == 0xe3 && b(1) == 0x80 && b(2) == 0x80) return 3;
  return 0;
}

// Runs of white space as one blank, none at either end.
std::string collapse(const std::string& text) {
  std::string out;
  bool blank = false;
  for (size_t i = 0; i < text.size();) {
    if (size_t n = whiteSpaceAt(text, i)) {
      blank = !out.empty();
      i += n;
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += text[i++];
  }
  return out;
}

// The pages of a text split at form feeds; a form feed that ends the text ends its last page.
std::vector<std::string> splitPages(const std::string& text) {
  std::vector<std::string> pages;
  size_t start = 0;
  for (size_t end; (end = text.find('\f', start)) != std::string::npos; start = end + 1)
    pages.push_back(text.substr(start, end - start));
  if (start < text.size() || pages.empty()) pages.push_back(text.substr(start));
  return pages;
}

std::vector<std::string> ourPages(const std::string& file, int* status = nullptr) {
  ToolRun r = runStdout(taveloBinDir() + "/tvtool text " + q(file) + " 2>/dev/null");
  if (status) *status = r.status;
  return splitPages(r.out);
}

std::vector<std::string> pdftotextPages(const std::string& file) {
  ToolRun r = runStdout("pdftotext -q -raw -enc UTF-8 " + q(file) + " - 2>/dev/null");
  EXPECT_EQ(r.status, 0) << file;
  std::vector<std::string> pages = splitPages(r.out);
  // pdftotext ends every page with a form feed, so the split leaves an empty piece after the last.
  if (pages.size() > 1 && pages.back().empty()) pages.pop_back();
  return pages;
}

void expectSameText(const std::string& file, const std::string& label) {
  int status = -1;
  std::vector<std::string> ours = ourPages(file, &status);
  std::vector<std::string> theirs = pdftotextPages(file);
  EXPECT_EQ(status, 0) << label << ": " << tvtool("text " + q(file)).out;
  ASSERT_EQ(ours.size(), theirs.size()) << label;
  for (size_t p = 0; p < ours.size(); p++)
    EXPECT_EQ(collapse(ours[p]), collapse(theirs[p])) << label << " page " << p + 1;
}

// One glyph: its Unicode as "U+0041" (several joined by commas) and its origin.
struct Glyph {
  std::string unicode;
  double x = 0, y = 0;
  std::string mutoolX, mutoolY;  // the position as mutool wrote it
};

// Per page, the glyph lines of tvtool trace.
std::vector<std::vector<Glyph>> ourGlyphs(const std::string& file, std::string* text = nullptr) {
  ToolRun r = runStdout(taveloBinDir() + "/tvtool trace " + q(file) + " 2>/dev/null");
  EXPECT_EQ(r.status, 0) << file;
  if (text) *text = r.out;
  std::vector<std::vector<Glyph>> pages;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "page") {
      pages.emplace_back();
    } else if (word == "g" && !pages.empty()) {
      Glyph g;
      for (std::string field; words >> field;) {
        if (field.rfind("unicode=", 0) == 0) g.unicode = field.substr(8);
        if (field.rfind("x=", 0) == 0) g.x = strtod(field.c_str() + 2, nullptr);
        if (field.rfind("y=", 0) == 0) g.y = strtod(field.c_str() + 2, nullptr);
      }
      pages.back().push_back(g);
    }
  }
  return pages;
}

// The value of an XML attribute, entities decoded.
std::string attribute(const std::string& line, const std::string& name) {
  size_t at = line.find(" " + name + "=\"");
  if (at == std::string::npos) return "";
  at += name.size() + 3;
  size_t end = line.find('"', at);
  std::string raw = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
  std::string out;
  for (size_t i = 0; i < raw.size(); i++) {
    if (raw[i] != '&') {
      out += raw[i];
      continue;
    }
    size_t semi = raw.find(';', i);
    if (semi == std::string::npos) break;
    std::string entity = raw.substr(i + 1, semi - i - 1);
    i = semi;
    uint32_t cp = 0;
    if (entity == "amp") cp = '&';
    else if (entity == "lt") cp = '<';
    else if (entity == "gt") cp = '>';
    else if (entity == "quot") cp = '"';
    else if (entity == "apos") cp = '\'';
    else if (entity.size() > 2 && entity[0] == '#' && entity[1] == 'x') cp = static_cast<uint32_t>(strtoul(entity.c_str() + 2, nullptr, 16));
    else if (entity.size() > 1 && entity[0] == '#') cp = static_cast<uint32_t>(strtoul(entity.c_str() + 1, nullptr, 10));
    char buffer[8];
    int n = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    if (n == 1) buffer[0] = static_cast<char>(cp);
    else {
      static const unsigned char lead[] = {0, 0, 0xc0, 0xe0, 0xf0};
      for (int k = n - 1; k > 0; k--, cp >>= 6) buffer[k] = static_cast<char>(0x80 | (cp & 0x3f));
      buffer[0] = static_cast<char>(lead[n] | cp);
    }
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

// UTF-8 text as "U+0041", several joined by commas.
std::string codePoints(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    int n = b < 0x80 ? 1 : b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc0 ? 2 : 1;
    uint32_t cp = n == 1 ? b : b & (0x7f >> n);
    for (int k = 1; k < n && i + k < utf8.size(); k++) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3f);
    i += static_cast<size_t>(n);
    char buffer[16];
    snprintf(buffer, sizeof buffer, "%sU+%04X", out.empty() ? "" : ",", cp);
    out += buffer;
  }
  return out.empty() ? "none" : out;
}

// Per page, the <g> elements of mutool trace's text events.
std::vector<std::vector<Glyph>> mutoolGlyphs(const std::string& file) {
  ToolRun r = runStdout("mutool trace " + q(file) + " 2>/dev/null");
  EXPECT_EQ(r.status, 0) << file;
  std::vector<std::vector<Glyph>> pages;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos) continue;
    if (line.compare(at, 6, "<page ") == 0) {
      pages.emplace_back();
    } else if (line.compare(at, 3, "<g ") == 0 && !pages.empty()) {
      // mutool gives each further letter of a ligature an entry of its own, without a glyph or an
      // advance, at the ligature's origin: it belongs to the glyph before.
      bool continuation = line.find(" glyph=\"") == std::string::npos && attribute(line, "adv") == "0" &&
                          !pages.back().empty() && attribute(line, "x") == pages.back().back().mutoolX &&
                          attribute(line, "y") == pages.back().back().mutoolY;
      if (continuation) {
        pages.back().back().unicode += "," + codePoints(attribute(line, "unicode"));
        continue;
      }
      Glyph g;
      g.mutoolX = attribute(line, "x");
      g.mutoolY = attribute(line, "y");
      g.unicode = codePoints(attribute(line, "unicode"));
      g.x = strtod(attribute(line, "x").c_str(), nullptr);
      g.y = strtod(attribute(line, "y").c_str(), nullptr);
      pages.back().push_back(g);
    }
  }
  return pages;
}

void expectSameGlyphs(const std::string& file, const std::string& label) {
  std::string text;
  std::vector<std::vector<Glyph>> ours = ourGlyphs(file, &text);
  std::vector<std::vector<Glyph>> theirs = mutoolGlyphs(file);
  ASSERT_EQ(ours.size(), theirs.size()) << label;
  for (size_t p = 0; p < ours.size(); p++) {
    EXPECT_EQ(ours[p].size(), theirs[p].size()) << label << " page " << p + 1 << "\n" << text;
    int reported = 0;
    for (size_t i = 0; i < ours[p].size() && i < theirs[p].size() && reported < 5; i++) {
      const Glyph& a = ours[p][i];
      const Glyph& b = theirs[p][i];
      // Origins only: mutool names the Unicode of some standard-font glyphs (ZapfDingbats) by
      // their codes, so the text is compared with pdftotext's instead.
      bool same = std::fabs(a.x - b.x) <= 0.5 && std::fabs(a.y - b.y) <= 0.5;
      if (!same) reported++;
      EXPECT_TRUE(same) << label << " page " << p + 1 << " glyph " << i << ": ours " << a.unicode << " at (" << a.x
                        << ", " << a.y << "), mutool " << b.unicode << " at (" << b.x << ", " << b.y << ")";
    }
  }
}

std::string streamObject(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A PDF of 300 x 300 pages with the contents, all with the resources; extra objects are numbered
// from 3 + 2 × pages.
std::string pages(const std::vector<std::string>& contents, const std::string& resources,
                  const std::vector<std::string>& extra = {}) {
  std::string kids;
  for (size_t i = 0; i < contents.size(); i++) kids += std::to_string(3 + 2 * i) + " 0 R ";
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                          std::to_string(contents.size()) + " >>"};
  for (size_t i = 0; i < contents.size(); i++) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources " + resources +
                      " /Contents " + std::to_string(4 + 2 * i) + " 0 R >>");
    objects.push_back(streamObject("", contents[i]));
  }
  objects.insert(objects.end(), extra.begin(), extra.end());
  return makePdf(objects);
}

// What tvtool text printed on each stream, and its exit status.
struct SplitRun {
  int status = -1;
  std::string out, err;
};

SplitRun textRun(const TempDir& dir, const std::string& args) {
  std::string errFile = dir.file("stderr.txt");
  ToolRun r = runStdout(taveloBinDir() + "/tvtool text " + args + " 2>" + q(errFile));
  return {r.status, r.out, readFile(errFile)};
}

// One page whose page dictionary and page-tree node hold the extra entries (boxes), with the
// font resource F0, the content and further objects numbered from 6.
std::string onePage(const std::string& pagesExtra, const std::string& pageExtra, const std::string& font,
                    const std::string& content, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 " + pagesExtra + " >>",
      "<< /Type /Page /Parent 2 0 R " + pageExtra + " /Resources << /Font << /F0 5 0 R >> >> /Contents 4 0 R >>",
      streamObject("", content), font};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return makePdf(objects);
}

// A ToUnicode CMap of one-byte codes: ASCII as it is (unless withAscii is false), and the bfchar
// entries.
std::string toUnicode(const std::string& bfchars, int count, bool withAscii = true) {
  return streamObject("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def "
                          "1 begincodespacerange <00> <FF> endcodespacerange " +
                          std::string(withAscii ? "1 beginbfrange <20> <7E> <0020> endbfrange " : "") +
                          std::to_string(count) + " beginbfchar " + bfchars +
                          " endbfchar endcmap CMapName currentdict /CMap defineresource pop end end");
}

const char kHelvetica[] = "<< /Font << /F0 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

class ToolTextProducers : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(ToolTextProducers, TextEqualsPdftotextRaw) {
  TEXT_FIXTURE_FILE(file, GetParam());
  expectSameText(file, GetParam());
}

TEST_P(ToolTextProducers, GlyphsMatchMutoolTrace) {
  if (!have("mutool")) GTEST_SKIP() << "mutool is not installed";
  TEXT_FIXTURE_FILE(file, GetParam());
  expectSameGlyphs(file, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Producers, ToolTextProducers, ::testing::ValuesIn(textfixtures::producers()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return textfixtures::testName(info.param);
                         });

TEST(ToolText, LinesGapsAndPages) {
  TempDir dir;
  std::string file = dir.file("lines.pdf");
  writeFile(file, pages({// Two runs on one baseline with a gap of an em between them, then a new line.
                         "BT /F0 10 Tf 20 250 Td (one) Tj 25 0 Td (two) Tj 0 -20 Td (three) Tj ET "
                         // A TJ whose kerning opens a word gap, and one whose kerning does not.
                         "BT /F0 10 Tf 20 200 Td [(wide) -600 (gap)] TJ 0 -20 Td [(ke) 30 (rn)] TJ ET",
                         "BT /F0 10 Tf 20 250 Td (second page) Tj ET"},
                        kHelvetica));
  ToolRun all = tvtool("text " + q(file));
  ASSERT_EQ(all.status, 0) << all.out;
  EXPECT_EQ(all.out, "one two\nthree\nwide gap\nkern\n\fsecond page\n");
  ToolRun second = tvtool("text " + q(file) + " 2");
  ASSERT_EQ(second.status, 0) << second.out;
  EXPECT_EQ(second.out, "second page\n");
  expectSameText(file, "hand-written lines");
}

TEST(ToolText, ArgumentsAndErrors) {
  TempDir dir;
  std::string file = dir.file("one.pdf");
  writeFile(file, pages({"BT /F0 10 Tf 20 250 Td (x) Tj ET"}, kHelvetica));
  writeFile(dir.file("damaged.pdf"), pages({"BT /F0 10 Tf 20 250 Td (read) Tj ET foo foo foo foo foo foo foo foo "
                                            "foo foo foo foo"},
                                           kHelvetica));
  struct Case {
    std::string args;
    int status;
    const char* says;
  } cases[] = {
      {"text", 2, "missing FILE"},
      {"text " + q(file) + " 0", 2, "PAGE '0' is not a page number"},
      {"text " + q(file) + " 2", 2, "PAGE '2' is past the last page (1)"},
      {"text " + q(dir.file("missing.pdf")), 1, "error "},
      // What was read comes out, then the page's error.
      {"text " + q(dir.file("damaged.pdf")), 1, "read\n"},
      {"text " + q(dir.file("damaged.pdf")), 1, "page 1: error "},
  };
  for (const Case& c : cases) {
    ToolRun r = tvtool(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
}

// Damaged fonts: the engine gives what it can read, or a recorded error, in bounded time; the
// commands never crash. (A crash or a hang would show as a status other than 0 or 1.)
TEST(ToolText, BrokenFontsNeverCrash) {
  TempDir dir;
  auto type0 = [](const std::string& encoding, const std::string& descendantExtra) {
    return "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding " + encoding +
           " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /CIDSystemInfo << /Registry "
           "(Adobe) /Ordering (Identity) /Supplement 0 >> " +
           descendantExtra + " >>] >>";
  };
  std::string bigCMap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Big def "
                        "1 begincodespacerange <0000> <FFFF> endcodespacerange 1000000 begincidrange\n";
  for (int i = 0; i < 20000; i++) {
    char line[64];
    snprintf(line, sizeof line, "<%04X> <%04X> %d\n", (i * 7) & 0xffff, (i * 7 + 300) & 0xffff, i);
    bigCMap += line;
  }
  bigCMap += "endcidrange endcmap CMapName currentdict /CMap defineresource pop end end";
  std::string overlapping = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Odd def "
                            "2 begincodespacerange <00> <FF> <0000> <FFFF> endcodespacerange "
                            "3 begincidrange <0050> <0010> 5 <0000> <FFFF> 1 <0040> <0060> 9 endcidrange "
                            "endcmap CMapName currentdict /CMap defineresource pop end end";
  std::string badToUnicode = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                             "1 begincodespacerange <00> <FF> endcodespacerange 3 beginbfchar <4G> <00zz> "
                             "<41> <D800DC00DC00> <42> <> endbfchar 2 beginbfrange <43> <20> <0041> "
                             "<00> <FF> [<0041> <0042>] endbfrange endcmap end end";
  struct Case {
    const char* name;
    std::string font;
    std::vector<std::string> extra;  // objects 6 and on
  } cases[] = {
      {"Widths shorter than the range",
       "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 0 /LastChar 65535 /Widths [500] >>", {}},
      {"Widths with names and huge numbers",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 65 /LastChar 67 /Widths [/x 1e38 -1e38] >>",
       {}},
      {"FirstChar beyond LastChar",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 90 /LastChar 65 /Widths [100 200] >>", {}},
      {"Differences with huge codes",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [2147483647 /A -1 /B "
       "65 /C 1e30 /D] >> >>",
       {}},
      {"W array that never ends", type0("/Identity-H", "/W [0 [500 600 700] 1 65535 500 2 [[[[1]]]] 3 4294967295 "
                                                      "9 70000 80000 1]"),
       {}},
      {"W ranges cover every code", type0("/Identity-H", "/W [0 4294967295 500]"), {}},
      {"W array cut off at the end of its object", type0("/Identity-H", "/W 6 0 R"), {"[1 [500 600 700 800 2 3"}},
      {"CMap range over a million codes",
       type0("6 0 R", ""),
       {streamObject("/Type /CMap", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 "
                                    "begincodespacerange <000000> <FFFFFF> endcodespacerange 2 begincidrange "
                                    "<000000> <FFFFFF> 0 <FFFFFF> <000000> 5 endcidrange endcmap end end")}},
      {"CMap with 10^6 entries announced", type0("6 0 R", ""), {streamObject("/Type /CMap", bigCMap)}},
      {"CMap with overlapping and reversed ranges", type0("6 0 R", ""), {streamObject("/Type /CMap", overlapping)}},
      {"ToUnicode with bad hex",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>",
       {streamObject("", badToUnicode)}},
      {"CMap name out of the CMap folder", type0("/..#2F..#2Fetc#2Fpasswd", ""), {}},
      {"Registry and Ordering out of the CMap folder",
       "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [<< /Type /Font "
       "/Subtype /CIDFontType0 /BaseFont /X /CIDSystemInfo << /Registry (../../etc) /Ordering (passwd) "
       "/Supplement 0 >> >>] >>",
       {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F0 5 0 R >> >> /Contents 4 0 R >>",
        streamObject("", "BT /F0 10 Tf 20 250 Td (ABC) Tj <0041004200430044> Tj [(A) -300 <FFFF> 20 (C)] TJ ET"),
        c.font};
    objects.insert(objects.end(), c.extra.begin(), c.extra.end());
    std::string file = dir.file("broken.pdf");
    writeFile(file, makePdf(objects));
    for (const char* command : {"text", "fonts", "trace"}) {
      // timeout ends a run that hangs (status 124).
      ToolRun r = run("timeout 60 " + taveloBinDir() + "/tvtool " + command + " " + q(file));
      EXPECT_TRUE(r.status == 0 || r.status == 1) << c.name << ": tvtool " << command << " ended with status "
                                                  << r.status << "\n"
                                                  << r.out.substr(0, 2000);
      if (r.status == 1) {
        EXPECT_NE(r.out.find("error "), std::string::npos) << c.name << "\n" << r.out;
      }
    }
  }
}

// Ligatures come out as their letters, whether the font names its glyphs ff, fi ... (as pdflatex's
// fonts do) or maps them to U+FB00-FB06 in a ToUnicode CMap.
TEST(ToolText, LigaturesAsLetters) {
  TempDir dir;
  const std::string words = "BT /F0 12 Tf 20 250 Td (o\004ce \002rst a\004ne blu\001 ba\003e \005ux) Tj ET";
  struct Case {
    const char* name;
    std::string content;
    std::string font;
    std::vector<std::string> extra;
    const char* text;
    bool samePdftotext;  // pdftotext keeps what a ToUnicode CMap says
  } cases[] = {
      {"glyph names", words,
       "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /Type /Encoding /BaseEncoding "
       "/WinAnsiEncoding /Differences [1 /ff /fi /fl /ffi /ffl] >> >>",
       {},
       "office first affine bluff bafle fflux\n",
       true},
      {"ToUnicode", words + " BT /F0 12 Tf 20 230 Td (la\006 \007op) Tj ET",
       "<< /Type /Font /Subtype /Type1 /BaseFont /LigatureSans /ToUnicode 6 0 R >>",
       {toUnicode("<01> <FB00> <02> <FB01> <03> <FB02> <04> <FB03> <05> <FB04> <06> <FB05> <07> <FB06>", 7)},
       "office first affine bluff bafle fflux\nlast stop\n",
       false},
  };
  for (const Case& c : cases) {
    std::string file = dir.file("ligatures.pdf");
    writeFile(file, onePage("", "/MediaBox [0 0 300 300]", c.font, c.content, c.extra));
    SplitRun r = textRun(dir, q(file));
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.text) << c.name;
    if (c.samePdftotext) expectSameText(file, c.name);
  }
}

// A ToUnicode CMap that lists a few codes says nothing of the others: they read through the
// font's encoding (its Differences glyph names or its base encoding), as pdftotext reads them,
// even in a run that also shows a listed code; the editor's search finds the words they spell.
TEST(ToolText, CodesAToUnicodeMapLeavesOutReadByTheEncoding) {
  TempDir dir;
  const std::string symbolic =
      "<< /Type /FontDescriptor /FontName /SUBSET+Sans /Flags 4 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
      "/Ascent 700 /Descent -200 /CapHeight 700 /StemV 80 >>";
  struct Case {
    const char* name;
    const char* shown;
    std::string font;
    std::vector<std::string> extra;
    const char* text;
  } cases[] = {
      {"only codes the page does not use", "(Hello)",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /ToUnicode 6 0 R >>",
       {toUnicode("<7A> <0041>", 1, false)}, "Hello\n"},
      {"Differences beside a listed code", "<01020303047A>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /SUBSET+Sans /Encoding << /Type /Encoding /Differences "
       "[1 /H /e /l /o] >> /FontDescriptor 7 0 R /ToUnicode 6 0 R >>",
       {toUnicode("<7A> <0041>", 1, false), symbolic}, "HelloA\n"},
      {"WinAnsi beside a listed code", "(Hello \\226 z)",
       "<< /Type /Font /Subtype /Type1 /BaseFont /SUBSET+Sans /Encoding /WinAnsiEncoding /FontDescriptor 7 0 R "
       "/ToUnicode 6 0 R >>",
       {toUnicode("<7A> <0041>", 1, false), symbolic}, "Hello \u2013 A\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir.file("partial.pdf");
    writeFile(file, onePage("", "/MediaBox [0 0 300 200]", c.font,
                            std::string("BT /F0 24 Tf 20 100 Td ") + c.shown + " Tj ET", c.extra));
    SplitRun r = textRun(dir, q(file) + " 1");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.text);
    expectSameText(file, c.name);
    EXPECT_NE(tvtool("find " + q(file) + " Hello").out.find("matches: 1"), std::string::npos);
  }
}

// Glyphs outside the crop box (the MediaBox without one; either inherited) are left out: a glyph
// stays while its advance touches the box, so a word cut by the edge keeps its first letters.
TEST(ToolText, GlyphsOutsideTheCropBoxAreLeftOut) {
  TempDir dir;
  const char kFont[] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  // Inside, right of and above the box; a word across the right edge, a glyph just inside it,
  // a baseline just under the top, and a glyph that starts left of the box.
  const std::string words = "BT /F0 10 Tf 20 250 Td (inside) Tj 230 0 Td (right) Tj -230 40 Td (above) Tj ET "
                            "BT /F0 10 Tf 20 200 Td (two) Tj ET BT /F0 10 Tf 175 150 Td (halfway) Tj ET "
                            "BT /F0 10 Tf 20 100 Td (ABCD) Tj ET BT /F0 10 Tf 196 120 Td (Wx) Tj ET "
                            "BT /F0 10 Tf 20 276 Td (top) Tj ET BT /F0 10 Tf -4 60 Td (Mleft) Tj ET "
                            "BT /F0 10 Tf 20 -20 Td (below) Tj ET";
  struct Case {
    const char* name;
    std::string pagesExtra, pageExtra, content;
    bool samePdftotext;  // pdftotext -raw cuts at the MediaBox, not at a CropBox
  } cases[] = {
      {"CropBox", "/CropBox [0 0 200 280]", "/MediaBox [0 0 300 300]", words, false},
      {"MediaBox", "/MediaBox [0 0 200 280]", "", words, true},
      {"MediaBox away from the origin", "/MediaBox [50 50 250 330]", "", "1 0 0 1 50 50 cm " + words, true},
  };
  for (const Case& c : cases) {
    std::string file = dir.file("boxes.pdf");
    writeFile(file, onePage(c.pagesExtra, c.pageExtra, kFont, c.content));
    SplitRun r = textRun(dir, q(file));
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "inside\ntwo\nhalfwa\nABCD\nW\ntop\nMleft\n") << c.name;
    if (c.samePdftotext) expectSameText(file, c.name);
  }
}

// Vertical text (Identity-V) reads a column as one line, downwards; the next column, further
// left, is the next line.
TEST(ToolText, VerticalTextByColumns) {
  TempDir dir;
  auto utf16 = [](const std::string& ascii) {
    std::string hex = "<";
    for (char ch : ascii) {
      char b[8];
      snprintf(b, sizeof b, "00%02X", static_cast<unsigned char>(ch));
      hex += b;
    }
    return hex + ">";
  };
  std::string cmap = streamObject("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /V "
                                      "def 1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfrange "
                                      "<0020> <007E> <0020> endbfrange endcmap CMapName currentdict /CMap "
                                      "defineresource pop end end");
  std::string file = dir.file("vertical.pdf");
  writeFile(file,
            onePage("", "/MediaBox [0 0 300 300]",
                    "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-V /ToUnicode 6 0 R "
                    "/DescendantFonts [7 0 R] >>",
                    // Two columns; the second starts a word lower down after a gap.
                    "BT /F0 12 Tf 150 250 Td " + utf16("Hello") + " Tj -20 0 Td " + utf16("world") + " Tj 0 -70 Td " +
                        utf16("again") + " Tj ET",
                    {cmap,
                     "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry (Adobe) "
                     "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R /DW 1000 >>",
                     "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [0 -200 1000 900] "
                     "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >>"}));
  SplitRun r = textRun(dir, q(file));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Hello\nworld again\n");
}

// A page without text (a scan) is named on standard error and the command succeeds; invisible
// text over a picture (a scan's recognised text) is a text layer.
TEST(ToolText, PagesWithoutText) {
  TempDir dir;
  std::string picture = "q 200 0 0 200 50 50 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x01\xfe\xfe\x01 EI Q ";
  std::string file = dir.file("scan.pdf");
  writeFile(file, pages({"BT /F0 10 Tf 20 250 Td (words) Tj ET", picture,
                         picture + "BT 3 Tr /F0 10 Tf 20 250 Td (recognised words) Tj ET", ""},
                        kHelvetica));
  SplitRun all = textRun(dir, q(file));
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.out, "words\n\f\frecognised words\n\f");
  EXPECT_EQ(all.err, "page 2 has no text layer\npage 4 has no text layer\n");
  SplitRun one = textRun(dir, q(file) + " 2");
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out, "");
  EXPECT_EQ(one.err, "page 2 has no text layer\n");
  expectSameText(file, "pages without text");
}

// A protected file opened without its password, or with a wrong one, fails as before and says
// how to give the password.
TEST(ToolText, ProtectedFileSaysHowToGiveThePassword) {
  TempDir dir;
  std::string plain = dir.file("plain.pdf");
  writeFile(plain, pages({"BT /F0 10 Tf 20 250 Td (secret) Tj ET"}, kHelvetica));
  std::vector<std::pair<std::string, std::string>> copies = qpdfEncryptedCopies(dir, plain);
  ASSERT_FALSE(copies.empty());
  for (const auto& [options, file] : copies) {
    for (const char* password : {"", " --password nope"}) {
      SplitRun r = textRun(dir, q(file) + password);
      EXPECT_EQ(r.status, 1) << options << password;
      EXPECT_EQ(r.err.rfind("error 29: ", 0), 0u) << options << password << ": " << r.err;
      EXPECT_NE(r.err.find("--password"), std::string::npos) << options << password << ": " << r.err;
      EXPECT_EQ(r.out, "");
    }
    SplitRun good = textRun(dir, q(file) + " --password user");
    EXPECT_EQ(good.status, 0) << options << ": " << good.err;
    EXPECT_EQ(good.out, "secret\n") << options;
  }
}
