// Tables found on ordinary pages (no table box from the user), judged on files made at test time
// by LibreOffice and Ghostscript (tools/analysis_producers.py): the tables a word processor wrote
// come out with their rows, columns and cell texts (tools/analysis_metrics.py --expected), and
// pages of text columns come out with none.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tool_testutil.h"

namespace {

const char kPython[] = "/usr/bin/python3";

// One producer's file in dir, its path; skips (77: producer not installed) through the empty string.
std::string produce(const TempDir& dir, const std::string& producer, std::string* skip) {
  const std::string out = dir.file(producer + ".pdf");
  ToolRun r = run(std::string(kPython) + " " + q(testFile("tools/analysis_producers.py")) + " " + producer + " " +
                  q(out));
  if (r.status == 77) *skip = r.out;
  else EXPECT_EQ(r.status, 0) << producer << ": " << r.out;
  return r.status == 0 ? out : "";
}

// tvtool analyse FILE --json into a file beside it; its path, or empty after a failure.
std::string analyse(const TempDir& dir, const std::string& file, const std::string& name) {
  const std::string json = dir.file(name + ".analysis.json"), err = dir.file(name + ".analysis.err");
  ToolRun r = runStdout(taveloBinDir() + "/tvtool analyse " + q(file) + " --json > " + q(json) + " 2> " + q(err));
  EXPECT_EQ(r.status, 0) << "tvtool analyse " << name << ": " << readFile(err);
  return r.status == 0 ? json : "";
}

TEST(AnalysisTablesCorpus, TablesGiveTheirRowsColumnsAndCellTexts) {
  TempDir dir;
  std::string skip;
  const std::string pdf = produce(dir, "lo-tables", &skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_FALSE(pdf.empty());
  const std::string json = analyse(dir, pdf, "lo-tables");
  ASSERT_FALSE(json.empty());
  ToolRun r = runStdout(std::string(kPython) + " " + q(testFile("tools/analysis_metrics.py")) + " " + q(pdf) + " " +
                        q(json) + " --measures none --expected " + q(dir.file("lo-tables.json")));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\"expectedProblems\": []"), std::string::npos) << r.out;
}

// Two columns drawn row by row, a headline over three columns, a main column with notes beside it:
// lines side by side are no table.
TEST(AnalysisTablesCorpus, PagesOfTextColumnsHaveNoTables) {
  TempDir dir;
  for (const char* producer : {"gs-rowbyrow", "gs-threecol", "gs-sidebar"}) {
    std::string skip;
    const std::string pdf = produce(dir, producer, &skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_FALSE(pdf.empty()) << producer;
    const std::string json = analyse(dir, pdf, producer);
    ASSERT_FALSE(json.empty()) << producer;
    const std::string text = readFile(json);
    ASSERT_NE(text.find("\"tables\""), std::string::npos) << producer << ": no tables field";
    std::regex someTable(R"re("tables":\s*\[\s*\{)re");
    EXPECT_FALSE(std::regex_search(text, someTable)) << producer << " has a table";
  }
}

}  // namespace
