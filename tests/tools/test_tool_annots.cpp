// tvtool annots against qpdf on files of pdflatex (hyperref links), LibreOffice (comments and a
// form), mutool run scripts (markup) and hand-written ones (every common kind), and on hostile
// Annots arrays; pdflatex's links all lead to a page, and their addresses are pdfinfo's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "render/render_testutil.h"
#include "tool_files_fixture.h"
#include "tool_testutil.h"

namespace {

ToolFiles& files() { return toolFiles("tools/annots_producers.py"); }

// One line of tvtool annots or of annots_qpdf.py: page, kind, rectangle (none when absent) and a
// link's target.
struct Entry {
  int page = 0;
  std::string kind;
  bool hasRect = false;
  double rect[4] = {};
  std::string target;
};

std::vector<Entry> parse(const std::string& out) {
  std::vector<Entry> entries;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    Entry e;
    size_t colon = line.find(": ");
    if (line.rfind("page ", 0) != 0 || colon == std::string::npos) {
      ADD_FAILURE() << "not an annotation line: " << line;
      continue;
    }
    e.page = std::atoi(line.c_str() + 5);
    std::string rest = line.substr(colon + 2);
    if (rest.rfind("entry ", 0) == 0) {
      e.kind = "(no dictionary)";
      entries.push_back(e);
      continue;
    }
    e.kind = rest.substr(0, rest.find(' '));
    size_t open = rest.find('['), close = rest.find(']');
    std::istringstream numbers(rest.substr(open + 1, close - open - 1));
    e.hasRect = static_cast<bool>(numbers >> e.rect[0] >> e.rect[1] >> e.rect[2] >> e.rect[3]);
    size_t arrow = rest.rfind(" -> ");
    if (e.kind == "Link" && arrow != std::string::npos) e.target = rest.substr(arrow + 4);
    entries.push_back(e);
  }
  return entries;
}

void expectSame(const std::vector<Entry>& ours, const std::vector<Entry>& qpdf) {
  ASSERT_EQ(ours.size(), qpdf.size());
  for (size_t i = 0; i < ours.size(); i++) {
    SCOPED_TRACE("annotation " + std::to_string(i + 1));
    EXPECT_EQ(ours[i].page, qpdf[i].page);
    EXPECT_EQ(ours[i].kind, qpdf[i].kind);
    EXPECT_EQ(ours[i].hasRect, qpdf[i].hasRect);
    for (int k = 0; k < 4 && ours[i].hasRect && qpdf[i].hasRect; k++) EXPECT_NEAR(ours[i].rect[k], qpdf[i].rect[k], 0.01);
    EXPECT_EQ(ours[i].target, qpdf[i].target);
  }
}

TEST(AnnotsTool, ListsWhatQpdfReadsPageByPage) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  TempDir dir;
  const std::string judge = testFile("tools/annots_qpdf.py");
  int judged = 0;
  for (const char* name : {"hyperref.pdf", "comments.pdf", "handmade.pdf"}) {
    SCOPED_TRACE(name);
    const std::string file = files().path(name);
    if (!exists(file)) {
      std::cerr << name << " was not made: " << files().make().out << "\n";
      continue;
    }
    ToolRun ours = tvtool("annots " + q(file));
    ASSERT_EQ(ours.status, 0) << ours.out;
    const std::string qpdf = pythonOnQpdfJson(dir, name, judge, file);
    const std::vector<Entry> theirs = parse(qpdf);
    ASSERT_FALSE(theirs.empty()) << qpdf;
    expectSame(parse(ours.out), theirs);
    // One page alone lists that page's lines.
    const int last = theirs.back().page;
    std::vector<Entry> lastPage;
    for (const Entry& e : theirs)
      if (e.page == last) lastPage.push_back(e);
    ToolRun one = tvtool("annots " + q(file) + " " + std::to_string(last));
    ASSERT_EQ(one.status, 0) << one.out;
    expectSame(parse(one.out), lastPage);
    judged++;
  }
  // The hand-written file is made without outside producers.
  EXPECT_GE(judged, 1);
}

// The markup of a mutool run script (with a Popup of a Text note, and a page of hidden ones) and a
// LibreOffice form's widgets, made by tests/tools/annot_producers.py.
TEST(AnnotsTool, ListsOutsideProducersMarkupAndWidgetsAsQpdfReadsThem) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  TempDir dir;
  const std::string judge = testFile("tools/annots_qpdf.py");
  int judged = 0;
  for (const char* producer : {"mutool-markup", "libreoffice-form"}) {
    SCOPED_TRACE(producer);
    const textfixtures::File& made = rendertest::producedFileOf("tools/annot_producers.py", "annot-fixtures", producer);
    if (!made.missing.empty()) {
      std::cerr << producer << ": " << made.missing << "\n";
      continue;
    }
    ASSERT_TRUE(made.failed.empty()) << made.failed;
    ToolRun ours = tvtool("annots " + q(made.path));
    ASSERT_EQ(ours.status, 0) << ours.out;
    const std::string qpdf = pythonOnQpdfJson(dir, producer, judge, made.path);
    const std::vector<Entry> theirs = parse(qpdf);
    // Eleven kinds and a Popup on each of two pages; six widgets.
    EXPECT_GE(theirs.size(), 6u) << qpdf;
    expectSame(parse(ours.out), theirs);
    judged++;
  }
  if (!judged) GTEST_SKIP() << "neither mutool nor LibreOffice is installed";
}

// Every link of pdflatex's file that goes to a place (the table of contents, references, a
// footnote: named destinations) leads to the page qpdf finds for it, and its web and mail links are
// the addresses pdfinfo -url lists, page by page.
TEST(AnnotsTool, PdflatexLinksLeadToPagesAndAddressesArePdfinfos) {
  if (!have("qpdf") || !have("pdfinfo")) GTEST_SKIP() << "qpdf or pdfinfo is not installed";
  const std::string file = files().path("hyperref.pdf");
  if (!exists(file)) GTEST_SKIP() << "hyperref.pdf was not made: " << files().make().out;
  TempDir dir;
  ToolRun ours = tvtool("annots " + q(file));
  ASSERT_EQ(ours.status, 0) << ours.out;
  const std::vector<Entry> entries = parse(ours.out),
                           theirs = parse(pythonOnQpdfJson(dir, "hyperref", testFile("tools/annots_qpdf.py"), file));
  ASSERT_EQ(entries.size(), theirs.size());
  int pages = 0;
  std::string addresses;
  for (size_t i = 0; i < entries.size(); i++) {
    const Entry& e = entries[i];
    ASSERT_EQ(e.kind, "Link");
    if (e.target.rfind("uri ", 0) == 0) {
      addresses += std::to_string(e.page) + " " + e.target.substr(4) + "\n";
      continue;
    }
    EXPECT_EQ(theirs[i].target.rfind("page ", 0), 0u) << "qpdf finds no page for link " << i + 1;
    EXPECT_EQ(e.target, theirs[i].target) << "link " << i + 1;
    pages++;
  }
  EXPECT_GE(pages, 6);
  // pdfinfo -url: a heading line, then "PAGE Annotation URL" per link.
  std::string listed;
  std::istringstream lines(run("pdfinfo -url " + q(file)).out);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string page, type, url;
    if (words >> page >> type >> url && type == "Annotation") listed += page + " " + url + "\n";
  }
  EXPECT_EQ(addresses, listed);
  EXPECT_NE(listed.find("https://example.org/b?x=1&y=2"), std::string::npos) << listed;
}

TEST(AnnotsTool, PrintsFlagsContentsAndTargets) {
  const std::string file = files().path("handmade.pdf");
  ASSERT_TRUE(exists(file)) << files().make().out;
  ToolRun r = tvtool("annots " + q(file));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "page 1: Text [100 700 120 720] flags 28 contents \"A note\\nover two lines\"\n"
            "page 1: Popup [130 600 330 700] flags 28\n"
            "page 1: Square [200.5 500.25 300.75 560] flags 4 contents \"\u00c4\u00df\u20ac\"\n"
            "page 1: Highlight [72 400 300 440] flags 4\n"
            "page 1: FreeText [320 300 520 340] flags 4 contents \"Typed (text) here\"\n"
            "page 1: Ink [50 100 150 200] flags 4\n"
            "page 1: Link [72 720 144 734] flags 0 -> page 2\n"
            "page 2: Link [72 60 200 74] flags 0 -> uri https://example.org/handmade\n");
}

TEST(AnnotsTool, HostileAnnotsAreListedOrSkippedNeverACrash) {
  const std::string file = files().path("hostile.pdf");
  ASSERT_TRUE(exists(file)) << files().make().out;
  ToolRun r = tvtool("annots " + q(file));
  ASSERT_EQ(r.status, 0) << r.out;
  // A number past a real's range is the reader's to clamp or refuse; either way the line is there.
  const size_t circle = r.out.find("page 2: Circle [");
  ASSERT_NE(circle, std::string::npos) << r.out;
  r.out.replace(circle, r.out.find('\n', circle) - circle, "page 2: Circle");
  EXPECT_EQ(r.out,
            // Page 1's Annots is a dictionary: no entries.
            "page 2: Square [1 2 3 4] flags 0\n"
            "page 2: entry 2 is not a dictionary\n"
            "page 2: entry 3 is not a dictionary\n"
            "page 2: Square [invalid] flags 0\n"  // three numbers
            "page 2: entry 5 is not a dictionary\n"
            "page 2: Circle\n"
            "page 2: entry 7 is not a dictionary\n"  // an object that is not there
            "page 3: Text [10 10 30 30] flags 0\n"
            "page 3: Popup [40 40 90 90] flags 0\n"
            "page 3: Text [100 100 120 120] flags 0\n"
            "page 3: - [none] flags 0\n"  // the page itself
            "page 3: Link [5 5 50 50] flags 0 -> action -\n"
            "page 4: entry 1 is not a dictionary\n"
            "page 4: Square [1 2 3 4] flags 0\n");
  // Usage: a page that is not a number is refused before the file is read; one past the end fails.
  EXPECT_EQ(tvtool("annots " + q(file) + " 0").status, 2);
  ToolRun past = tvtool("annots " + q(file) + " 5");
  EXPECT_EQ(past.status, 1);
  EXPECT_EQ(past.out.rfind("error 19:", 0), 0u) << past.out;
}

// Copies of the hand-written file with bytes overwritten: the listing goes through or fails with
// the engine's error, and never crashes or hangs.
TEST(AnnotsTool, DamagedCopiesAreListedOrRefused) {
  const std::string file = files().path("handmade.pdf");
  ASSERT_TRUE(exists(file)) << files().make().out;
  const std::string bytes = readFile(file);
  TempDir dir;
  const std::string damaged = dir.file("damaged.pdf");
  for (uint32_t seed = 1; seed <= 12; seed++) {
    std::string copy = bytes;
    uint32_t state = seed * 2654435761u;
    for (int i = 0; i < 16; i++) {
      state = state * 1664525u + 1013904223u;
      copy[state % copy.size()] = "[]<>()/0 9.-R\\nx"[(state >> 24) % 16];
    }
    writeFile(damaged, copy);
    ToolRun r = run("timeout -k 5 120 " + taveloBinDir() + "/tvtool annots " + q(damaged));
    // The sanitizer build's reports end a run with status 1 too: they are no engine error.
    const bool engineError = std::regex_search(r.out, std::regex("(^|\n)error [1-9][0-9]*: ")) &&
                             r.out.find("Sanitizer") == std::string::npos &&
                             r.out.find("runtime error") == std::string::npos;
    EXPECT_TRUE(r.status == 0 || (r.status == 1 && engineError))
        << "seed " << seed << " ended with " << r.status << ": " << r.out;
  }
}

}  // namespace
