// Gridded text judged against pdftotext -layout on tabular pages made at test time (LibreOffice's
// ruled and unruled tables, pdflatex's tabular): the rows pdftotext lays out as three or more
// columns come out of tvtool gridded with the same cells, each cell standing in its own column.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "produced_files_testutil.h"
#include "tool_testutil.h"

namespace {

struct Field {
  size_t start, end;  // characters of the line, end excluded
  std::string text;
};

// The fields of a line: texts apart by two or more blanks (a line read as UTF-8 characters).
std::vector<Field> fieldsOf(const std::string& line) {
  std::vector<Field> out;
  std::vector<std::string> chars;
  for (size_t i = 0; i < line.size();) {
    size_t n = 1;
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c >= 0xF0) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
    chars.push_back(line.substr(i, n));
    i += n;
  }
  size_t i = 0;
  while (i < chars.size()) {
    while (i < chars.size() && chars[i] == " ") i++;
    if (i == chars.size()) break;
    Field f{i, i, ""};
    size_t j = i;
    while (j < chars.size() && !(chars[j] == " " && (j + 1 == chars.size() || chars[j + 1] == " "))) f.text += chars[j++];
    f.end = j;
    out.push_back(f);
    i = j;
  }
  return out;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::string key(const std::vector<Field>& fields) {
  std::string k;
  for (const Field& f : fields) k += f.text + "|";
  return k;
}

// The rows pdftotext lays out in three or more columns, in tables of consecutive rows with the same
// number of columns.
std::vector<std::vector<std::vector<Field>>> tablesOf(const std::string& layout) {
  std::vector<std::vector<std::vector<Field>>> tables;
  std::vector<std::vector<Field>> current;
  for (const std::string& line : linesOf(layout)) {
    std::vector<Field> f = fieldsOf(line);
    if (f.size() >= 3 && (current.empty() || current.front().size() == f.size())) {
      current.push_back(f);
      continue;
    }
    if (current.size() >= 3) tables.push_back(current);
    current.clear();
    if (f.size() >= 3) current.push_back(f);
  }
  if (current.size() >= 3) tables.push_back(current);
  return tables;
}

class GriddedText : public ProducedFilesTest<GriddedText> {
 protected:
  static void SetUpTestSuite() {
    static const char* const kProducers[] = {"lo-tables", "latex-tabular"};
    MakeProduced(kProducers);
  }
};

TEST_F(GriddedText, TableColumnsLineUpAsPdftotextLaysThemOut) {
  if (!have("pdftotext")) GTEST_SKIP() << "pdftotext missing";
  struct Page {
    const char* file;
    int page;
  } pages[] = {{"lo-tables", 1}, {"lo-tables", 2}, {"latex-tabular", 1}};
  size_t rows = 0, aligned = 0;
  for (const Page& p : pages) {
    const std::string pdf = GriddedText::pdf(p.file);
    ASSERT_FALSE(pdf.empty()) << p.file << " was not made";
    SCOPED_TRACE(std::string(p.file) + " page " + std::to_string(p.page));
    const std::string n = std::to_string(p.page);
    ToolRun layout = runStdout("pdftotext -layout -enc UTF-8 -f " + n + " -l " + n + " " + q(pdf) + " -");
    ASSERT_EQ(layout.status, 0);
    ToolRun grid = tvtool("gridded " + q(pdf) + " " + n);
    ASSERT_EQ(grid.status, 0) << grid.out;
    // Our rows by their cells' texts.
    std::map<std::string, std::vector<Field>> ours;
    for (const std::string& line : linesOf(grid.out)) {
      std::vector<Field> f = fieldsOf(line);
      if (!f.empty()) ours.emplace(key(f), f);
    }
    const auto tables = tablesOf(layout.out);
    ASSERT_FALSE(tables.empty()) << layout.out;
    for (const auto& table : tables) {
      // Our cells of the table's rows; a row we do not have counts as not aligned.
      std::vector<const std::vector<Field>*> found;
      for (const auto& row : table) {
        auto it = ours.find(key(row));
        found.push_back(it == ours.end() ? nullptr : &it->second);
      }
      const size_t columns = table.front().size();
      std::vector<size_t> lastEnd(columns, 0), firstStart(columns, SIZE_MAX);
      for (const auto* f : found)
        for (size_t j = 0; f && j < columns; j++) {
          lastEnd[j] = std::max(lastEnd[j], (*f)[j].end);
          firstStart[j] = std::min(firstStart[j], (*f)[j].start);
        }
      // A row is aligned when each of its cells starts right of the whole column before it and ends
      // left of the whole column after it.
      for (size_t r = 0; r < table.size(); r++) {
        rows++;
        const auto* f = found[r];
        bool ok = f != nullptr;
        for (size_t j = 0; ok && j < columns; j++) {
          if (j > 0 && (*f)[j].start <= lastEnd[j - 1]) ok = false;
          if (j + 1 < columns && (*f)[j].end >= firstStart[j + 1]) ok = false;
        }
        aligned += ok;
        EXPECT_TRUE(ok) << key(table[r]) << "\n" << grid.out;
      }
    }
  }
  EXPECT_GE(rows, 20u);
  EXPECT_GE(aligned * 100, rows * 95) << aligned << " of " << rows << " rows aligned";
}

TEST_F(GriddedText, PagesWithoutTextAndPagesPastTheEnd) {
  if (!have("gs")) GTEST_SKIP() << "gs missing";
  const std::string blank = dir().file("blank.pdf");
  ASSERT_EQ(ghostscriptPdf(blank, "%!PS\nshowpage\n").status, 0);
  ToolRun empty = tvtool("gridded " + q(blank) + " 1");
  EXPECT_EQ(empty.status, 0) << empty.out;
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(tvtool("gridded " + q(blank) + " 2").status, 2);
  EXPECT_EQ(tvtool("gridded " + q(blank) + " 0").status, 2);
  EXPECT_EQ(tvtool("gridded " + q(dir().file("none.pdf")) + " 1").status, 1);
}

}  // namespace

namespace {

// The text export that keeps the layout writes each page as its gridded text.
TEST_F(GriddedText, TheTextExportKeepingTheLayoutWritesTheGrid) {
  const std::string pdf = GriddedText::pdf("lo-tables");
  ASSERT_FALSE(pdf.empty());
  TempDir out;
  ToolRun e = tvtool("export " + q(pdf) + " " + q(out.path) + " --format text --retain-layout --pages 2");
  ASSERT_EQ(e.status, 0) << e.out;
  const std::string text = readFile(out.file("lo-tables.txt"));
  ToolRun grid = tvtool("gridded " + q(pdf) + " 2");
  ASSERT_EQ(grid.status, 0);
  size_t rows = 0;
  for (const std::string& line : linesOf(grid.out)) {
    if (fieldsOf(line).size() < 6) continue;
    rows++;
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  EXPECT_EQ(rows, 10u) << grid.out;
}

}  // namespace
