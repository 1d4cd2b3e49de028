// tvtool export judged on real files made at test time (LibreOffice Writer: headings and lists, two
// columns, tables; pdflatex: one and two columns with hyphenation), through an HTML configuration
// written here: xmllint and tidy find no fault in what it writes, the words keep what pdftotext
// reads off the page in its order, a tiny expansion buffer writes the same bytes as a large one,
// headings land in the largest font band and table cells in table markup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testutil.h"
#include "produced_files_testutil.h"
#include "tool_testutil.h"

namespace {

// The producers of tests/tools/analysis_producers.py that make the files.
const char* const kProducers[] = {"lo-report", "lo-twocol", "lo-tables", "latex-onecol", "latex-twocol"};

// The test HTML configuration (tests/export/html_export.cfg, which the export benchmark writes
// with too) with the smallest buffer the run context grows from.
std::string config(const std::string& buffer) {
  std::string text = readFile(testFile("export/html_export.cfg"));
  text.replace(text.find("@BUFFER@"), 8, buffer);
  return text;
}

// A word as the comparison takes it: hyphens and soft hyphens left out, so a word joined at a line
// end compares with the halves pdftotext joins below.
std::string bare(std::string w) {
  for (size_t at; (at = w.find("\xc2\xad")) != std::string::npos;) w.erase(at, 2);
  w.erase(std::remove(w.begin(), w.end(), '-'), w.end());
  return w;
}

// pdftotext -raw's words in content order, a word broken by a hyphen at a line end joined again.
std::vector<std::string> pdfWords(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream lines(text);
  std::string carry;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    for (size_t i = 0; i < words.size(); i++) {
      std::string w = carry + words[i];
      carry.clear();
      if (i + 1 == words.size() && w.size() > 1 && w.back() == '-') {
        carry = w.substr(0, w.size() - 1);
        continue;
      }
      if (!bare(w).empty()) out.push_back(bare(w));
    }
  }
  if (!carry.empty()) out.push_back(bare(carry));
  return out;
}

// The words of the HTML's body: its tags are white space, its entities their characters.
std::vector<std::string> htmlWords(std::string html) {
  const size_t body = html.find("<body>");
  if (body != std::string::npos) html.erase(0, body);
  html = std::regex_replace(html, std::regex("<[^>]*>"), " ");
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", " "}, {"&amp;", "&"}};
  for (const auto& [entity, text] : entities)
    for (size_t at; (at = html.find(entity)) != std::string::npos;) html.replace(at, std::string(entity).size(), text);
  std::vector<std::string> out;
  std::istringstream in(html);
  for (std::string w; in >> w;)
    if (!bare(w).empty()) out.push_back(bare(w));
  return out;
}

// The length of the longest common subsequence of a and b.
size_t lcs(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<uint32_t> row(b.size() + 1, 0), next(b.size() + 1, 0);
  for (const std::string& x : a) {
    for (size_t j = 0; j < b.size(); j++) next[j + 1] = x == b[j] ? row[j] + 1 : std::max(next[j], row[j + 1]);
    std::swap(row, next);
  }
  return row[b.size()];
}

class ExportFiles : public ProducedFilesTest<ExportFiles> {
 protected:
  static void SetUpTestSuite() {
    writeFile(dir().file("html.cfg"), config("4096"));
    writeFile(dir().file("html16.cfg"), config("16"));
    MakeProduced(kProducers);
  }
};

TEST_F(ExportFiles, HtmlIsWellFormedAndKeepsTheWordsInOrder) {
  if (!have("tidy") || !have("xmllint") || !have("pdftotext")) GTEST_SKIP() << "tidy, xmllint or pdftotext missing";
  ASSERT_TRUE(why().empty()) << why();
  for (const char* name : kProducers) {
    SCOPED_TRACE(name);
    const std::string in = pdf(name), out = dir().file(std::string(name) + ".html");
    ToolRun e = tvtool("export " + q(in) + " " + q(out) + " --config " + q(dir().file("html.cfg")));
    ASSERT_EQ(e.status, 0) << e.out;
    ToolRun xml = run("xmllint --html --noout " + q(out));
    EXPECT_EQ(xml.status, 0) << xml.out;
    EXPECT_EQ(xml.out, "");
    ToolRun tidy = run("tidy -e -q " + q(out));
    EXPECT_EQ(tidy.status, 0) << tidy.out;
    EXPECT_EQ(tidy.out, "");
    ToolRun text = runStdout("pdftotext -raw -enc UTF-8 " + q(in) + " -");
    ASSERT_EQ(text.status, 0);
    const std::vector<std::string> reference = pdfWords(text.out), exported = htmlWords(readFile(out));
    ASSERT_GT(reference.size(), 100u);
    const double kept = static_cast<double>(lcs(reference, exported)) / static_cast<double>(reference.size());
    EXPECT_GE(kept, 0.97) << reference.size() << " words read, " << exported.size() << " exported";
    // A buffer of 16 characters expands every text in one go as a large one does.
    const std::string small = dir().file(std::string(name) + ".16.html");
    ToolRun e16 = tvtool("export " + q(in) + " " + q(small) + " --config " + q(dir().file("html16.cfg")));
    ASSERT_EQ(e16.status, 0) << e16.out;
    EXPECT_TRUE(readFile(small) == readFile(out)) << "MinBuffSize 16 wrote other bytes";
  }
  // The report's headings are set larger than its body: they are written in the largest band.
  const std::string report = readFile(dir().file("lo-report.html"));
  size_t large = 0;
  for (size_t at = report.find("<p><span class=\"large\">"); at != std::string::npos;
       at = report.find("<p><span class=\"large\">", at + 1))
    large++;
  EXPECT_GE(large, 5u) << report.substr(0, 3000);
}

// The rows of the tables: each row's cells with their text, white space made single.
std::vector<std::vector<std::string>> htmlRows(const std::string& html) {
  std::vector<std::vector<std::string>> rows;
  const std::regex row("<tr>([\\s\\S]*?)</tr>"), cell("<td>([\\s\\S]*?)</td>");
  for (auto r = std::sregex_iterator(html.begin(), html.end(), row); r != std::sregex_iterator(); ++r) {
    const std::string inside = (*r)[1].str();
    std::vector<std::string> cells;
    for (auto c = std::sregex_iterator(inside.begin(), inside.end(), cell); c != std::sregex_iterator(); ++c) {
      std::string text;
      for (const std::string& w : htmlWords("<body>" + (*c)[1].str())) text += (text.empty() ? "" : " ") + w;
      cells.push_back(text);
    }
    rows.push_back(cells);
  }
  return rows;
}

// The rows the producer's description lists: arrays of texts inside "cells".
std::vector<std::vector<std::string>> knownRows(const std::string& json) {
  std::vector<std::vector<std::string>> rows;
  const std::regex row("\\[\\s*(\"[^\"]*\"(?:\\s*,\\s*\"[^\"]*\")*)\\s*\\]"), text("\"([^\"]*)\"");
  for (auto r = std::sregex_iterator(json.begin(), json.end(), row); r != std::sregex_iterator(); ++r) {
    const std::string inside = (*r)[1].str();
    std::vector<std::string> cells;
    for (auto t = std::sregex_iterator(inside.begin(), inside.end(), text); t != std::sregex_iterator(); ++t) {
      std::string words;
      for (const std::string& w : htmlWords("<body>" + (*t)[1].str())) words += (words.empty() ? "" : " ") + w;
      cells.push_back(words);
    }
    rows.push_back(cells);
  }
  return rows;
}

TEST_F(ExportFiles, TableCellsAreWrittenInTableMarkup) {
  const std::string in = pdf("lo-tables");
  ASSERT_FALSE(in.empty()) << why();
  const std::string out = dir().file("tables.html");
  ToolRun e = tvtool("export " + q(in) + " " + q(out) + " --config " + q(dir().file("html.cfg")));
  ASSERT_EQ(e.status, 0) << e.out;
  const std::vector<std::vector<std::string>> exported = htmlRows(readFile(out));
  const std::vector<std::vector<std::string>> known = knownRows(readFile(dir().file("lo-tables.json")));
  ASSERT_GE(known.size(), 14u) << "the producer's description lists both tables";
  // Every row of the ruled table, and nearly every row of the unruled one, is a row of cells with
  // the same texts.
  size_t found = 0;
  for (const auto& row : known) found += std::find(exported.begin(), exported.end(), row) != exported.end();
  for (size_t r = 0; r < 4; r++)
    EXPECT_NE(std::find(exported.begin(), exported.end(), known[r]), exported.end()) << "ruled row " << r << ": " << known[r][0];
  EXPECT_GE(found * 10, known.size() * 9) << found << " of " << known.size() << " rows";
}

TEST_F(ExportFiles, ExportErrorsWriteNothing) {
  const std::string in = pdf("lo-twocol");
  ASSERT_FALSE(in.empty()) << why();
  const std::string out = dir().file("none.html");
  const std::string cfg = " --config " + q(dir().file("html.cfg"));
  struct Case {
    const char* name;
    std::string args;
    int status;
  } cases[] = {
      {"no configuration", q(in) + " " + q(out), 2},
      {"a range that is no range", q(in) + " " + q(out) + cfg + " --pages 3-1", 2},
      {"a range past the last page", q(in) + " " + q(out) + cfg + " --pages 90", 2},
      {"a configuration that is not there", q(in) + " " + q(out) + " --config " + q(dir().file("no.cfg")), 1},
      {"a file that is not there", q(dir().file("no.pdf")) + " " + q(out) + cfg, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun r = tvtool("export " + c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_FALSE(exists(out));
  }
  ToolRun one = tvtool("export " + q(in) + " " + q(out) + cfg + " --pages 1");
  ASSERT_EQ(one.status, 0) << one.out;
  EXPECT_NE(one.out.find("pages: 1"), std::string::npos) << one.out;
  const std::string html = readFile(out);
  EXPECT_EQ(std::count(html.begin(), html.end(), '\n') > 0, true);
  size_t pages = 0;
  for (size_t at = html.find("class=\"page\""); at != std::string::npos; at = html.find("class=\"page\"", at + 1)) pages++;
  EXPECT_EQ(pages, 1u);
}

}  // namespace
