// tvtool links against pdfinfo -url on a pdflatex file (hyperref links to web and mail addresses and
// to pages), and --make turning the addresses written in the text into links that pdfinfo then lists
// on their pages, in a file qpdf finds sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tool_files_fixture.h"
#include "tool_testutil.h"

namespace {

ToolFiles& files() { return toolFiles("tools/links_producers.py"); }

using PageUrls = std::vector<std::pair<int, std::string>>;

// pdfinfo -url: "Page  Type  URL" and one line a link: page, "Annotation", the address.
PageUrls pdfinfoUrls(const std::string& file) {
  ToolRun r = run("pdfinfo -url " + q(file));
  EXPECT_EQ(r.status, 0) << r.out;
  PageUrls urls;
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    int page = 0;
    std::string type, url;
    if (words >> page >> type >> url && type == "Annotation") urls.emplace_back(page, url);
  }
  return urls;
}

struct Listing {
  PageUrls uris;                              // "page P: link [...] -> uri X"
  std::vector<std::pair<int, int>> pageLinks;  // "-> page N": from, to
  std::vector<std::string> linkedTexts, unlinkedTexts;
  std::string out;
};

Listing listing(const std::string& args) {
  Listing l;
  ToolRun r = tvtool("links " + args);
  EXPECT_EQ(r.status, 0) << r.out;
  l.out = r.out;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("page ", 0) != 0) continue;
    const int page = std::atoi(line.c_str() + 5);
    const std::string rest = line.substr(line.find(": ") + 2);
    if (rest.rfind("link ", 0) == 0) {
      const std::string target = rest.substr(rest.find(" -> ") + 4);
      if (target.rfind("uri ", 0) == 0) l.uris.emplace_back(page, target.substr(4));
      if (target.rfind("page ", 0) == 0) l.pageLinks.emplace_back(page, std::atoi(target.c_str() + 5));
    } else if (rest.rfind("text ", 0) == 0) {
      const std::string address = rest.substr(5, rest.find(' ', 5) - 5);
      (rest.size() >= 8 && rest.compare(rest.size() - 8, 8, "unlinked") == 0 ? l.unlinkedTexts : l.linkedTexts)
          .push_back(address);
    }
  }
  return l;
}

TEST(LinksTool, ListsTheAddressesPdfinfoListsAndTheReferencesPages) {
  if (!have("pdfinfo")) GTEST_SKIP() << "pdfinfo is not installed";
  const std::string file = files().path("hyperlinks.pdf");
  if (!exists(file)) GTEST_SKIP() << "pdflatex made no file: " << files().make().out;
  const Listing l = listing(q(file));
  EXPECT_EQ(l.uris, pdfinfoUrls(file)) << l.out;
  // The references go between the two sections' pages.
  EXPECT_EQ(l.pageLinks, (std::vector<std::pair<int, int>>{{1, 2}, {2, 1}})) << l.out;
  // The text: the two \url addresses under their links, the two written ones under none.
  EXPECT_EQ(l.linkedTexts, (std::vector<std::string>{"https://example.org/a/b?x=1", "http://second.example.org/"}));
  EXPECT_EQ(l.unlinkedTexts, (std::vector<std::string>{"http://plain.example.org/path", "www.tavelo.example.com/docs"}));
  // One page alone.
  const Listing two = listing(q(file) + " 2");
  EXPECT_EQ(two.uris, (PageUrls{{2, "http://second.example.org/"}}));
}

TEST(LinksTool, MakeLinksTheWrittenAddressesOnTheirPages) {
  if (!have("pdfinfo") || !have("qpdf")) GTEST_SKIP() << "pdfinfo and qpdf are needed";
  const std::string file = files().path("hyperlinks.pdf");
  if (!exists(file)) GTEST_SKIP() << "pdflatex made no file: " << files().make().out;
  TempDir dir;
  const std::string out = dir.file("made.pdf");
  const Listing made = listing(q(file) + " --make " + q(out));
  EXPECT_NE(made.out.find("made: 2"), std::string::npos) << made.out;
  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;
  PageUrls want = pdfinfoUrls(file);
  want.emplace_back(1, "http://plain.example.org/path");
  want.emplace_back(1, "http://www.tavelo.example.com/docs");
  PageUrls got = pdfinfoUrls(out);
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
  // Read again, every address is linked, and making links again makes none.
  const Listing again = listing(q(out) + " --make " + q(dir.file("again.pdf")));
  EXPECT_TRUE(again.unlinkedTexts.empty()) << again.out;
  EXPECT_EQ(again.linkedTexts.size(), 4u) << again.out;
  EXPECT_NE(again.out.find("made: 0"), std::string::npos) << again.out;
}

}  // namespace
