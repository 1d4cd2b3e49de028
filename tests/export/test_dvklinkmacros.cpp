// Bookmarks and links in exported HTML, judged against mutool's outline and qpdf's annotations of a
// Ghostscript file made here: the bookmark list keeps the outline's titles, levels and pages, links
// lead to their addresses and destination pages, and an address built to break out of its
// attribute (or a script address) adds no link and no script.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/runway.h"
#include "annots/dvksynthbookmark.h"
#include "document/dvkdoc.h"
#include "export/dvkdocoutput.h"
#include "export/dvklinkmacros.h"
#include "export/dvknozzle.h"
#include "export/dvkstyle.h"
#include "fonts/dvkcharmap.h"
#include "pdf_testutil.h"
#include "runtime/ichar.h"
#include "tool_testutil.h"

namespace {

// Each address is tested twice, for the verdict and for the text written into HTML. A refused
// address has to come out as the empty string, and an accepted one with its ampersands escaped.
// Letter case and a tab inside the scheme name must not change the verdict on a script address.
TEST(LinkAddress, OnlySafeAddressesReachMarkup) {
  struct Case {
    const char* address;
    bool safe;
    const char* html;  // as URL writes it into HTML
  } cases[] = {
      {"https://example.com/a?b=1&c=2", true, "https://example.com/a?b=1&amp;c=2"},
      {"mailto:someone@example.com", true, "mailto:someone@example.com"},
      {"page2.html#t3", true, "page2.html#t3"},
      {"javascript:alert(1)", false, ""},
      {"JavaScript:alert(1)", false, ""},
      {"vbscript:msgbox", false, ""},
      {"data:text/html,<script>", false, ""},
      {"http://evil.example/\"><script>alert(1)</script>", false, ""},
      {"http://x/'onmouseover='alert(1)", false, ""},
      {"http://x/ a", false, ""},
      {"java\tscript:alert(1)", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(dvkLinkAddressIsSafe(c.address), c.safe);
    EXPECT_EQ(dvkLinkAddressForMarkup(c.address, DVK_NOZZLE_MARKUP_HTML, false), c.html);
  }
  EXPECT_FALSE(dvkLinkAddressIsSafe(nullptr));
  // RTF_URL writes each backslash as four.
  EXPECT_EQ(dvkLinkAddressForMarkup("file:\\\\a\\b", DVK_NOZZLE_MARKUP_NONE, true), "file:" + std::string(8, '\\') + "a" + std::string(4, '\\') + "b");
}

// Three pages with an outline and four links on the first page. /Count 2 makes the next two titles
// children of Chapter One, which puts the fourth title back on the top level. Each link's /Rect
// spans the baseline of the line shown just before it, so the link covers exactly that text.
// Parentheses inside the addresses are escaped because PostScript strings are delimited by them.
const char kPostScript[] = R"(%!PS
/Times-Roman findfont 14 scalefont setfont
[ /Title (Chapter One) /Count 2 /Page 1 /View [/XYZ 0 792 0] /OUT pdfmark
[ /Title (Section A) /Page 2 /View [/XYZ 0 500 0] /OUT pdfmark
[ /Title (Section B) /Page 2 /View [/XYZ 0 300 0] /OUT pdfmark
[ /Title (Chapter <Two> & more) /Page 3 /View [/Fit] /OUT pdfmark
72 700 moveto (First page: go to page three here.) show
[ /Rect [72 695 300 715] /Border [0 0 0] /Page 3 /View [/Fit] /Subtype /Link /ANN pdfmark
72 650 moveto (A web link to example dot com.) show
[ /Rect [72 645 300 665] /Border [0 0 0] /Action << /S /URI /URI (https://example.com/a?b=1&c=2) >> /Subtype /Link /ANN pdfmark
72 600 moveto (A hostile link right here.) show
[ /Rect [72 595 300 615] /Border [0 0 0] /Action << /S /URI /URI (http://evil.example/"><script>alert\(1\)</script>) >> /Subtype /Link /ANN pdfmark
72 550 moveto (A script link just here.) show
[ /Rect [72 545 300 565] /Border [0 0 0] /Action << /S /URI /URI (javascript:alert\(1\)) >> /Subtype /Link /ANN pdfmark
showpage
72 700 moveto (Second page top text.) show
72 500 moveto (Section A starts here.) show
72 300 moveto (Section B starts here.) show
showpage
72 700 moveto (Third page text.) show
showpage
)";

// The tests' patterns match this markup letter for letter, so the two must change together. A
// value runs to its closing semicolon, and a semicolon that belongs to the value is written with a
// backslash, as in the entry for code 38, the ampersand. Only bookmark entries carry data-page and
// data-level, which is how the patterns tell them from links in the text.
const char kConfig[] = R"(DRAVIK PREFS
OWNER:PALLEX
VERSION:100

[DOCUMENT]
Start =<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>-</title>
</head>
<body>
;
End =</body>
</html>
;
[-- END --]

[PAGE]
Start =<div class="page">
;
End =</div>
;
[-- END --]

[PARA]
Start =<p>;
End =</p>
;
[-- END --]

[BOOKMARKS]
Start =<div class="bookmarks">
;
End =</div>
;
Tree Start =<ul>
;
Tree End =</ul>
;
Entry Start =<li>;
Entry End =</li>
;
Bookmark Entries Nest =true;
[-- END --]

[HYPERLINKS]
Src Start =<a href="#[TARGET]">;
Src End =</a>;
Bookmark Src Start =<a href="#[TARGET]" data-page="[PAGEREF]" data-level="[NESTING]">;
Bookmark Src End =</a>;
Dest Start =<a id="[IFHYPERDEST [HYPERDEST]]">;
Dest End =</a>;
Web Start =<a href="[URL]">;
Web End =</a>;
File Start =<a href="[URL]">;
File End =</a>;
[-- END --]

[CHAR MAP]
38 =&amp\;;
UTF-8 Output =true;
Encoding =UTF-8;
[-- END --]
)";

// One outline entry in the form both sides are brought to before they are compared: level from 0
// for the top, page from 1 where a page is known.
struct Bookmark {
  int level;
  std::string title;
  int page;
  bool operator==(const Bookmark& o) const { return level == o.level && title == o.title && page == o.page; }
};

// GoogleTest prints entries through this operator when two lists differ; without it a failure
// would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Bookmark& b) {
  return out << b.level << " '" << b.title << "' p" << b.page;
}

// The ampersand has to be last in the list. "&amp;lt;" stands for the text "&lt;", and if
// ampersands were restored first, the later step would turn it into "<".
std::string unescapeHtml(std::string s) {
  const std::pair<const char*, const char*> entities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
  for (const auto& [entity, text] : entities)
    for (size_t at; (at = s.find(entity)) != std::string::npos;) s.replace(at, std::string(entity).size(), text);
  return s;
}

// The outline as mutool reads it: a mark, one tab per level, the quoted title, the destination
// with "#page=N".
std::vector<Bookmark> outlineByMutool(const std::string& pdf) {
  // Standard output is taken alone, so that warnings of mutool do not mix with the outline lines.
  ToolRun outline = runStdout("mutool show " + q(pdf) + " outline");
  std::vector<Bookmark> out;
  const std::regex line("^[-+|](\\t+)\"(.*)\"\\t#page=(\\d+)");
  std::istringstream in(outline.out);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    // A top entry has one tab in front of its quoted title, so one is taken off to count levels
    // from 0. Lines that do not fit the pattern, such as entries without a page, are left out;
    // callers check the number of entries to notice that.
    if (std::regex_search(l, m, line)) out.push_back({int(m[1].length()) - 1, m[2].str(), std::stoi(m[3].str())});
  }
  return out;
}

// Every test starts from the PDF made of kPostScript and its HTML export, already in place when
// the body runs. A test that wants another document sets pdf and calls exportHtml again, since the
// checks read whatever pdf and html name at that moment. A skip in SetUp also keeps the body from
// running.
class LinkExport : public ::testing::Test {
 protected:
  TempDir dir;
  std::string pdf, html;
  void SetUp() override {
    if (!have("gs") || !have("mutool") || !have("qpdf") || !have("xmllint")) GTEST_SKIP() << "gs, mutool, qpdf or xmllint missing";
    pdf = dir.file("links.pdf");
    ToolRun made = ghostscriptPdf(pdf, kPostScript);
    ASSERT_EQ(made.status, 0) << made.out;
    writeFile(dir.file("links.cfg"), kConfig);
    exportHtml();
  }
  void exportHtml() {
    html = pdf + ".html";
    ToolRun e = tvtool("export " + q(pdf) + " " + q(html) + " --config " + q(dir.file("links.cfg")));
    ASSERT_EQ(e.status, 0) << e.out;
  }
  // The bookmark list of the HTML equals the outline mutool reads (titles, levels, pages), and each
  // bookmark's anchor stands once, on its page.
  void expectBookmarksAsMutool(size_t count) {
    const std::vector<Bookmark> expected = outlineByMutool(pdf);
    // Fixing the number of entries keeps the comparison from passing with two empty lists, should
    // the output of mutool no longer fit the pattern.
    ASSERT_EQ(expected.size(), count);
    const std::string text = readFile(html);
    // The configured bookmark list holds no div of its own, so the first closing tag after its
    // start ends it.
    const size_t start = text.find("<div class=\"bookmarks\">"), end = text.find("</div>", start);
    ASSERT_NE(start, std::string::npos) << text;
    const std::string list = text.substr(start, end - start);
    // Each entry's level is the depth of the lists around it, and NESTING says the same.
    std::vector<Bookmark> exported;
    // One pattern finds list starts, list ends and entries in document order, which lets a plain
    // counter follow the nesting. Only an entry fills the groups: target, page, level and title.
    const std::regex entry("<ul>|</ul>|<a href=\"#(t\\d+)\" data-page=\"(\\d+)\" data-level=\"(\\d+)\">([^<]*)</a>");
    int depth = 0;
    std::map<std::string, int> pageOfTarget;
    for (auto m = std::sregex_iterator(list.begin(), list.end(), entry); m != std::sregex_iterator(); ++m) {
      const std::string all = (*m)[0].str();
      if (all == "<ul>") depth++;
      else if (all == "</ul>") depth--;
      else {
        // Inside the outermost list depth is 1, so depth - 1 gives level 0 for a top entry, the
        // same counting as outlineByMutool uses.
        exported.push_back({depth - 1, unescapeHtml((*m)[4].str()), std::stoi((*m)[2].str())});
        EXPECT_EQ(std::stoi((*m)[3].str()), depth - 1) << all;
        pageOfTarget[(*m)[1].str()] = std::stoi((*m)[2].str());
      }
    }
    EXPECT_EQ(exported, expected) << list;
    // Every bookmark's anchor stands on its page, once.
    for (const auto& [target, page] : pageOfTarget) {
      const std::string anchor = "<a id=\"" + target + "\">";
      const size_t at = text.find(anchor);
      ASSERT_NE(at, std::string::npos) << target << "\n" << text;
      EXPECT_EQ(pageAt(text, at), page) << target;
      // The search goes on one character after the first match, so any hit is a second anchor of
      // the same name, which would make the link's target ambiguous.
      EXPECT_EQ(text.find(anchor, at + 1), std::string::npos) << target;
    }
  }
  // The page (from 1) whose div holds the position.
  static int pageAt(const std::string& text, size_t at) {
    int page = 0;
    for (size_t p = text.find("<div class=\"page\">"); p != std::string::npos && p < at; p = text.find("<div class=\"page\">", p + 1)) page++;
    return page;
  }
};

TEST_F(LinkExport, BookmarksEqualTheOutlineMutoolReads) {
  expectBookmarksAsMutool(4);
  const std::string text = readFile(html);
  // The sections' anchors stand in front of the text their views show.
  const std::string a = "Section A starts", b = "Section B starts";
  // The closing tag stands directly before the words, so this holds only when the anchor was put
  // right at the start of that line and not merely somewhere on the page.
  EXPECT_NE(text.find("</a>" + a), std::string::npos) << text;
  EXPECT_NE(text.find("</a>" + b), std::string::npos) << text;
}

// The built-in HTML templates write the bookmark list with each sub-list inside its parent's entry
// (<UL> only directly in <LI>), the titles and levels those of the outline; tidy finds no list item
// missing.
TEST_F(LinkExport, BuiltInHtmlTemplatesNestSubListsInsideTheirEntries) {
  std::vector<Bookmark> expected = outlineByMutool(pdf);
  ASSERT_EQ(expected.size(), 4u);
  for (Bookmark& b : expected) b.page = 0;  // the built-in entries carry no page
  for (const char* format : {"html", "html32", "htmlfonts", "htmlcss"}) {
    SCOPED_TRACE(format);
    const std::string folder = dir.file(std::string("built-in-") + format);
    ASSERT_EQ(run("mkdir -p " + q(folder)).status, 0);
    ToolRun e = tvtool("export " + q(pdf) + " " + q(folder) + " --format " + format + " --bookmarks");
    ASSERT_EQ(e.status, 0) << e.out;
    // Given a folder, the export names its file after the PDF, here links.html. Each format gets a
    // folder of its own, so no run can read the result of another.
    const std::string text = readFile(folder + "/links.html");
    std::vector<std::string> open;  // "UL" and "LI" around the place
    std::vector<Bookmark> exported;
    // The built-in templates write their tags in capitals and leave a blank before the > of an
    // entry's link, unlike kConfig. Group 3 takes part only when the match is a link, and that
    // tells links from list tags.
    const std::regex tag(R"re(<(/?)(UL|LI)>|<a href="#t\d+" >([^<]*)</a>)re");
    for (auto m = std::sregex_iterator(text.begin(), text.end(), tag); m != std::sregex_iterator(); ++m) {
      if ((*m)[3].matched) {
        if (open.empty()) continue;  // a link of the text, not an entry
        // Only the open UL tags count for the level. With UL, LI, UL, LI open there are two, so
        // the entry is on level 1.
        exported.push_back({static_cast<int>(std::count(open.begin(), open.end(), "UL")) - 1,
                            unescapeHtml((*m)[3].str()), 0});
        continue;
      }
      const std::string name = (*m)[2].str();
      if ((*m)[1].length() == 0) {
        // A list stands at the top or in an entry; an entry only in a list.
        if (name == "UL") EXPECT_TRUE(open.empty() || open.back() == "LI") << (*m).position() << "\n" << text;
        else EXPECT_TRUE(!open.empty() && open.back() == "UL") << (*m).position() << "\n" << text;
        open.push_back(name);
      } else {
        // Stops the test here, because taking a tag off an empty stack is undefined.
        ASSERT_FALSE(open.empty()) << text;
        EXPECT_EQ(open.back(), name) << text;
        open.pop_back();
      }
    }
    // Anything left on the stack is a list or an entry that was never closed.
    EXPECT_TRUE(open.empty()) << text;
    EXPECT_EQ(exported, expected) << text;
    if (have("tidy")) EXPECT_EQ(run("tidy -e -q " + q(folder + "/links.html")).out.find("missing <li>"), std::string::npos);
  }
}

TEST_F(LinkExport, AHyperrefDocumentKeepsItsOutlineAndLinks) {
  if (!have("pdflatex")) GTEST_SKIP() << "pdflatex missing";
  const std::string tex = dir.file("doc.tex");
  writeFile(tex, R"(\documentclass{article}
\usepackage[colorlinks=true]{hyperref}
\begin{document}
\section{Introduction}\label{intro}
This is text with a link to \href{https://example.org/path?x=1&y=2}{the example site} and more words.
See Section~\ref{results} for results. \clearpage
\subsection{Background}
More text here about the background of the work.
\subsection{Method}
Text about the method, with a mail link \href{mailto:a@example.org}{write to us}.
\clearpage
\section{Results}\label{results}
Results are discussed here. Back to \hyperref[intro]{the introduction}.
\end{document}
)");
  // The first run only writes the section numbers and outline into auxiliary files; the second
  // reads them back, so that references and bookmarks are resolved.
  for (int pass = 0; pass < 2; pass++) {
    ToolRun latex = run("cd " + q(dir.path) + " && pdflatex -interaction=batchmode -halt-on-error doc.tex");
    ASSERT_EQ(latex.status, 0) << latex.out;
  }
  pdf = dir.file("doc.pdf");
  exportHtml();
  // The four entries are Introduction, its subsections Background and Method, and Results. From
  // here pdf and html stand for the LaTeX document, no longer for the PostScript one.
  expectBookmarksAsMutool(4);
  const std::string text = readFile(html);
  ToolRun lint = run("xmllint --html --noout " + q(html));
  EXPECT_EQ(lint.out, "") << text;
  // The web and mail links lead to the addresses qpdf reads; the references to the anchors on the
  // pages of their sections (named destinations resolved).
  ToolRun json = runStdout("qpdf --json " + q(pdf));
  for (const char* uri : {"https://example.org/path?x=1&y=2", "mailto:a@example.org"}) {
    // qpdf marks text strings in its JSON with the prefix u:, which is therefore part of what is
    // searched.
    EXPECT_NE(json.out.find(std::string("\"u:") + uri + "\""), std::string::npos) << uri;
    std::string escaped = uri;
    // The search is for "&y" and not for a bare ampersand: the replacement itself begins with one,
    // and the loop would then never end.
    for (size_t at; (at = escaped.find("&y")) != std::string::npos;) escaped.replace(at, 1, "&amp;");
    EXPECT_NE(text.find("<a href=\"" + escaped + "\">"), std::string::npos) << uri << "\n" << text;
  }
  // The pattern allows nothing between the address and the >, so bookmark entries with their data
  // attributes do not match and only links of the text are collected.
  const std::regex internal("<a href=\"#(t\\d+)\">([^<]*)</a>");
  std::map<std::string, int> pageOfLink;
  for (auto m = std::sregex_iterator(text.begin(), text.end(), internal); m != std::sregex_iterator(); ++m) {
    const size_t anchor = text.find("<a id=\"" + (*m)[1].str() + "\">");
    ASSERT_NE(anchor, std::string::npos) << (*m)[0].str();
    pageOfLink[(*m)[2].str()] = pageAt(text, anchor);
  }
  // The key has a blank after the number because the link's text is exported with it. The two
  // \clearpage commands put Results on page 3. A link that was not found would read as page 0 and
  // fail here.
  EXPECT_EQ(pageOfLink["2 "], 3) << text;                 // Section~\ref{results}
  EXPECT_EQ(pageOfLink["the introduction"], 1) << text;  // \hyperref[intro]
}

// Turning changes how page 1 is shown, while its link rectangles stay in unturned coordinates. The
// link must still enclose the whole sentence, so text and rectangles have to be compared in the
// same coordinates.
TEST_F(LinkExport, LinksOfATurnedPageStillCoverTheirText) {
  const std::string turned = dir.file("turned.pdf");
  ToolRun rotate = run("qpdf --rotate=+90:1 " + q(pdf) + " " + q(turned));
  ASSERT_EQ(rotate.status, 0) << rotate.out;
  pdf = turned;
  exportHtml();
  const std::string text = readFile(html);
  EXPECT_NE(text.find("<a href=\"https://example.com/a?b=1&amp;c=2\">A web link to example dot com.</a>"), std::string::npos) << text;
  EXPECT_NE(text.find("<a href=\"#t3\">First page: go to page three here.</a>"), std::string::npos) << text;
  EXPECT_EQ(text.find("evil.example"), std::string::npos);
}

TEST_F(LinkExport, LinksLeadWhereQpdfSaysAndNoAddressInjectsMarkup) {
  const std::string text = readFile(html);
  ToolRun lint = run("xmllint --html --noout " + q(html));
  EXPECT_EQ(lint.status, 0) << lint.out;
  EXPECT_EQ(lint.out, "") << text;
  // xmllint parses the page as HTML and counts real elements, so a script that came in through an
  // attribute would be found whatever its spelling in the file. The next query does the same for
  // event attributes, whose names begin with "on".
  ToolRun scripts = runStdout("xmllint --html --xpath 'count(//script)' " + q(html) + " 2>/dev/null");
  EXPECT_EQ(scripts.out, "0\n") << text;
  ToolRun handlers = runStdout("xmllint --html --xpath 'count(//@*[starts-with(name(), \"on\")])' " + q(html) + " 2>/dev/null");
  EXPECT_EQ(handlers.out, "0\n") << text;
  // The addresses qpdf reads from the links.
  ToolRun json = runStdout("qpdf --json " + q(pdf));
  ASSERT_EQ(json.status, 0);
  std::vector<std::string> uris;
  // The inner group accepts a backslash together with the character after it, so an escaped quote
  // inside an address does not end the match early. The backslashes are taken off afterwards.
  const std::regex uri("\"/URI\": \"u:((?:[^\"\\\\]|\\\\.)*)\"");
  for (auto m = std::sregex_iterator(json.out.begin(), json.out.end(), uri); m != std::sregex_iterator(); ++m) {
    std::string u = (*m)[1].str();
    u = std::regex_replace(u, std::regex("\\\\(.)"), "$1");
    uris.push_back(u);
  }
  // Four links were made, but the one to page 3 has a destination and no address, so three are
  // left.
  ASSERT_EQ(uris.size(), 3u) << json.out;
  std::set<std::string> hrefs;
  const std::regex href("<a href=\"([^\"]*)\">([^<]*)</a>");
  std::map<std::string, std::string> textOf;
  for (auto m = std::sregex_iterator(text.begin(), text.end(), href); m != std::sregex_iterator(); ++m) {
    // Addresses are unescaped before they are stored, which makes them comparable with the raw
    // ones from qpdf.
    hrefs.insert(unescapeHtml((*m)[1].str()));
    textOf[unescapeHtml((*m)[1].str())] = (*m)[2].str();
  }
  for (const std::string& u : uris) {
    SCOPED_TRACE(u);
    // The expectation is worked out here from the address alone, apart from the code under test.
    // The comparison below works both ways: an accepted address must appear as a link and a
    // refused one must not.
    const bool safe = u.find('"') == std::string::npos && u.rfind("javascript:", 0) != 0;
    EXPECT_EQ(hrefs.count(u) == 1, safe) << text;
  }
  EXPECT_EQ(textOf["https://example.com/a?b=1&c=2"], "A web link to example dot com.");
  // The text of the refused links stays, as plain text.
  EXPECT_NE(text.find("<p>A hostile link right here.</p>"), std::string::npos) << text;
  EXPECT_NE(text.find("<p>A script link just here.</p>"), std::string::npos) << text;
  // Searching the whole file also covers comments, attributes and plain text, where the link
  // checks above would not look.
  EXPECT_EQ(text.find("javascript"), std::string::npos);
  EXPECT_EQ(text.find("evil.example"), std::string::npos);
  // The link inside the document leads to an anchor on the page its destination names (3).
  std::string internal;
  for (const auto& [h, t] : textOf)
    if (t.rfind("First page", 0) == 0) internal = h;
  ASSERT_EQ(internal.rfind("#t", 0), 0u) << text;
  // The # belongs to the reference and not to the anchor's name, so it is dropped before the
  // search.
  const size_t anchor = text.find("<a id=\"" + internal.substr(1) + "\">");
  ASSERT_NE(anchor, std::string::npos) << text;
  EXPECT_EQ(pageAt(text, anchor), 3);
}

}  // namespace

namespace {

// Headings the analysis found, written as the style's bookmark list: nested by rank.
TEST(SyntheticBookmarks, NestByRankInTheStylesMarkup) {
  // Appends headings by hand to a document of two empty pages and exports it, so the result holds
  // nothing but the bookmark list. Both ways of nesting are tried on the same document.
  if (!have("gs")) GTEST_SKIP() << "gs missing";
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  TempDir dir;
  const std::string pdf = dir.file("two.pdf");
  ASSERT_EQ(ghostscriptPdf(pdf, "%!PS\nshowpage\nshowpage\n").status, 0);
  Runway* runway = runwayCreate(nullptr);
  ASSERT_NE(runway, nullptr);
  DVKDoc* doc = dvkDocOpen(runway, pdf.c_str(), 0);
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  // Pages count from 0 here, while PAGEREF writes them from 1 with two digits: page 0 comes out as
  // "01". Levels start at 1. The two headings of level 2 between those of level 1 make one
  // sub-list that spans both pages.
  const struct {
    int32_t page, level;
    const char16_t* title;
    float top;
  } headings[] = {{0, 1, u"Chapter one", 700}, {0, 2, u"Part alpha", 500}, {1, 2, u"Part beta", 700}, {1, 1, u"Chapter <two>", 300}};
  for (const auto& h : headings) {
    const ZPRect box{h.top, 72, h.top - 20, 300};
    ASSERT_EQ(dvkSynthBookmarkAppend(doc, h.page, h.level, reinterpret_cast<const ichar*>(h.title), &box), 0);
  }
  DVKOutputMap* map = dvkOutputMapCreate();
  DVKStyle* style = dvkStyleCreate();
  dvkStyleSetOutputMap(style, map);
  ASSERT_EQ(dvkStyleSetHyperlinkMarkup(style, DVK_LINK_BOOKMARK_TREE, "<ul>", "</ul>", 0), 0);
  ASSERT_EQ(dvkStyleSetHyperlinkMarkup(style, DVK_LINK_BOOKMARK_ENTRY, "<li>", "</li>", 0), 0);
  ASSERT_EQ(dvkStyleSetHyperlinkMarkup(style, DVK_LINK_SOURCE, "<a href=\"#[TARGET]\" p=\"[PAGEREF]\">", "</a>", 0), 0);
  // With 1 the sub-list is written before its parent's closing tag, with 0 after it. The expected
  // strings differ only in where that </li> stands.
  for (int nest : {1, 0}) {
    SCOPED_TRACE(nest);
    style->bookmarkEntriesNest = nest;
    int64_t length = 0;
    ichar* text = dvkDocExportToMemory(doc, style, &length, 1);
    ASSERT_NE(text, nullptr) << dvkErrorGetMessage();
    char* utf8 = istrtoUTF8Alloc(text);
    // The numbers of the targets are cut away, so the comparison does not depend on how they are
    // given out.
    const std::string got = std::regex_replace(utf8, std::regex("#t\\d+"), "#t");
    free(utf8);
    free(text);
    const std::string want =
        nest ? "<ul><li><a href=\"#t\" p=\"01\">Chapter one</a><ul><li><a href=\"#t\" p=\"01\">Part alpha</a></li>"
               "<li><a href=\"#t\" p=\"02\">Part beta</a></li></ul></li><li><a href=\"#t\" p=\"02\">Chapter &lt;two&gt;</a></li></ul>"
             : "<ul><li><a href=\"#t\" p=\"01\">Chapter one</a></li><ul><li><a href=\"#t\" p=\"01\">Part alpha</a></li>"
               "<li><a href=\"#t\" p=\"02\">Part beta</a></li></ul><li><a href=\"#t\" p=\"02\">Chapter &lt;two&gt;</a></li></ul>";
    // The memory sink has no markup of its own: the title's brackets are written as they are.
    std::string plain = want;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}})
      for (size_t at; (at = plain.find(from)) != std::string::npos;) plain.replace(at, from.size(), to);
    EXPECT_EQ(got, plain);
  }
  // The style goes before the map it was given, and the document before the runway it was opened
  // with, so nothing is freed while something still refers to it.
  dvkStyleFree(style);
  dvkOutputMapFree(map);
  dvkDocFree(doc);
  runwayFree(runway);
}

}  // namespace

namespace {

// A heading of two lines leads to its own top left corner, as a heading of one line does.
TEST(SyntheticBookmarks, AHeadingOfTwoLinesLeadsToItsTop) {
  // Page one has a heading of two lines and page two a heading of one, both with their first
  // baseline at y = 700. The two bookmarks must therefore lead to the same corner.
  if (!have("gs") || !have("qpdf")) GTEST_SKIP() << "gs or qpdf missing";
  TempDir dir;
  const std::string in = dir.file("head.pdf"), out = dir.file("out.pdf");
  // The loop writes 31 lines from y = 640 down to 640 - 30 x 13 = 250. That is enough text in a
  // plain small face for the bold 24 point lines to stand out as headings.
  const std::string body =
      "/Times-Roman findfont 11 scalefont setfont\n"
      "0 1 30 { /i exch def 72 640 i 13 mul sub moveto (Body text of the page goes on and on in a plain face.) show } for\n"
      "showpage\n";
  ASSERT_EQ(ghostscriptPdf(in, "%!PS\n/Helvetica-Bold findfont 24 scalefont setfont\n"
                               "72 700 moveto (Heading that runs over) show 72 672 moveto (two whole lines here) show\n" +
                                   body + "/Helvetica-Bold findfont 24 scalefont setfont 72 700 moveto (Second chapter) show\n" + body)
                .status,
            0);
  ToolRun made = tvtool("synth-bookmarks " + q(in) + " " + q(out));
  ASSERT_EQ(made.status, 0) << made.out;
  // Two bookmarks mean that the two lines on the first page were joined into one heading; taken
  // apart they would give three.
  ASSERT_NE(made.out.find("bookmarks: 2"), std::string::npos) << made.out;
  ToolRun json = runStdout("qpdf --json " + q(out));
  ASSERT_EQ(json.status, 0);
  // An /XYZ view lists left, then top, and the two groups take them in that order.
  const std::regex xyz("\"/XYZ\",\\s*([-\\d.]+),\\s*([-\\d.]+)");
  // The outline's destinations, as qpdf lists them apart from the objects.
  const size_t at = json.out.find("\"outlines\"");
  ASSERT_NE(at, std::string::npos) << json.out;
  // It ends where the next key of the top level begins.
  const size_t next = json.out.find("\n  \"", at);
  // Keys of the top level are indented by two blanks and deeper ones by more, so the slice holds
  // the outline alone. Destinations that appear among the PDF's objects would otherwise be counted
  // a second time.
  const std::string outlines = json.out.substr(at, next == std::string::npos ? std::string::npos : next - at);
  std::vector<std::pair<double, double>> views;
  for (auto m = std::sregex_iterator(outlines.begin(), outlines.end(), xyz); m != std::sregex_iterator(); ++m)
    views.emplace_back(std::stod((*m)[1].str()), std::stod((*m)[2].str()));
  ASSERT_EQ(views.size(), 2u) << outlines;
  EXPECT_NEAR(views[0].first, 72, 1);
  EXPECT_NEAR(views[0].first, views[1].first, 0.01);
  EXPECT_NEAR(views[0].second, views[1].second, 0.01);
  // The first line's baseline is at 700, so its top lies above that. A view taken from the second
  // line would start near 672 + 24 = 696 and fail.
  EXPECT_GT(views[0].second, 700);
}

}  // namespace
