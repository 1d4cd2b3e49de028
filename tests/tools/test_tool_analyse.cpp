// Page layout analysis (tvtool analyse --json, tvtool text --reading-order) judged by independent
// readers on files made at test time by pdflatex, Ghostscript and LibreOffice
// (tools/analysis_producers.py, measured by tools/analysis_metrics.py): its words against
// pdftotext -raw, its lines against pdftotext -bbox-layout, its paragraphs against mutool's blocks,
// and its reading order against the texts the files were made from. The files are checked too, so
// that a fixture which does not show what it is for cannot pass a broken analysis.
// While the analysis answers "not available in this version", its tests skip with that message.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tool_files_fixture.h"
#include "tool_testutil.h"

namespace {

const char kPython[] = "/usr/bin/python3";

std::string metricsScript() { return q(testFile("tools/analysis_metrics.py")); }

struct CorpusFile {
  std::string name, path, source, expected;
  int pages = 0;
  std::vector<std::string> tags;
  std::vector<int> singleColumnPages;
  bool tagged(const std::string& tag) const {
    for (const std::string& t : tags)
      if (t == tag) return true;
    return false;
  }
};

std::vector<std::string> split(const std::string& s, char by) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string part; std::getline(in, part, by);)
    if (!part.empty()) out.push_back(part);
  return out;
}

// The words of a text, white space of any kind between them.
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The text without the marks pdftotext puts around right-to-left words (U+202A..U+202E).
std::string withoutDirectionMarks(std::string s) {
  for (const char* mark : {"\u202a", "\u202b", "\u202c", "\u202d", "\u202e"})
    for (size_t at = s.find(mark); at != std::string::npos; at = s.find(mark)) s.erase(at, 3);
  return s;
}

int count(const std::vector<std::string>& words, const std::string& word) {
  int n = 0;
  for (const std::string& w : words) n += w == word;
  return n;
}

// A number of the metrics' JSON at the top level ("key": 0.95); -2 when it is null or absent.
double metric(const std::string& json, const std::string& key) {
  std::smatch m;
  std::regex pattern("\"" + key + "\": (-?[0-9.]+(?:e-?[0-9]+)?)");
  return std::regex_search(json, m, pattern) ? std::stod(m[1]) : -2;
}

// The metrics' JSON shortened for a failure message (the page figures come first and are long).
std::string summary(const std::string& json) {
  size_t end = json.find("}]");
  return end == std::string::npos || json.size() < 3000 ? json : json.substr(end + 2);
}

// What tvtool analyse made of a file: the JSON's path, or why there is none (skip: the analysis is
// not in this build; error: it failed).
struct Analysis {
  std::string json, skip, error;
};

// Why a tvtool run ended without the analysis because this build lacks it (empty when it did not):
// the "not available in this version" error, or a usage error naming the command or option lacking.
std::string notInThisBuild(const ToolRun& r, const std::string& lacking) {
  if (r.status == 1 && r.out.find("not available in this version") != std::string::npos) return r.out;
  if (r.status == 2 && r.out.find(lacking) != std::string::npos) return "not in this tvtool: " + r.out;
  return "";
}

// The corpus, made once per run of this program into a folder removed at its end, and the
// analyses of its files, each made once.
class AnalysisCorpus : public ::testing::Test {
 protected:
  static void TearDownTestSuite() {
    analyses().clear();
    folder().drop();
  }

  static ToolFiles& folder() { return toolFiles("tools/analysis_producers.py", "--corpus"); }
  static std::map<std::string, Analysis>& analyses() {
    static std::map<std::string, Analysis> made;
    return made;
  }
  struct Corpus {
    std::vector<CorpusFile> files;
    std::map<std::string, std::string> missing, failed;
    std::string error;
  };
  static Corpus& corpus() {
    static Corpus c;
    if (folder().ran()) return c;
    c = Corpus();
    const std::string dir = folder().folder();
    ToolRun r = folder().make();
    if (r.status != 0 && r.status != 77 && r.status != 1) c.error = "the producers did not run: " + r.out;
    std::istringstream lines(readFile(dir + "/corpus.tsv"));
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> f;
      std::istringstream fields(line);
      for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
      if (f.size() >= 3 && f[0] == "missing") c.missing[f[1]] = f[2];
      if (f.size() >= 3 && f[0] == "failed") c.failed[f[1]] = f[2];
      if (f.size() < 3 || f[0] != "file") continue;
      CorpusFile file;
      file.name = f[1];
      file.path = dir + "/" + f[1] + ".pdf";
      file.pages = std::stoi(f[2]);
      if (f.size() > 3) file.tags = split(f[3], ',');
      if (f.size() > 4)
        for (const std::string& n : split(f[4], ',')) file.singleColumnPages.push_back(std::stoi(n));
      if (exists(dir + "/" + f[1] + ".txt")) file.source = dir + "/" + f[1] + ".txt";
      if (exists(dir + "/" + f[1] + ".json")) file.expected = dir + "/" + f[1] + ".json";
      c.files.push_back(file);
    }
    if (c.files.empty() && c.error.empty()) c.error = "the producers made no file: " + r.out;
    return c;
  }

  // The corpus's file of that producer; the test skips when its producer is not installed.
  static const CorpusFile* file(const std::string& name) {
    for (const CorpusFile& f : corpus().files)
      if (f.name == name) return &f;
    return nullptr;
  }

  // tvtool analyse FILE --json, kept beside the file.
  static const Analysis& analyse(const CorpusFile& f) {
    auto found = analyses().find(f.name);
    if (found != analyses().end()) return found->second;
    Analysis a;
    std::string json = folder().path(f.name + ".analysis.json"), err = folder().path(f.name + ".analysis.err");
    ToolRun r = runStdout(taveloBinDir() + "/tvtool analyse " + q(f.path) + " --json > " + q(json) + " 2> " + q(err));
    r.out = readFile(err);
    a.skip = notInThisBuild(r, "unknown command 'analyse'");
    if (a.skip.empty() && r.status != 0)
      a.error = "tvtool analyse " + f.name + " ended with status " + std::to_string(r.status) + ": " + r.out;
    if (a.skip.empty() && a.error.empty()) a.json = json;
    return analyses().emplace(f.name, a).first->second;
  }

  // analysis_metrics.py on the file and its analysis; the JSON it printed (empty on failure).
  static std::string measure(const CorpusFile& f, const std::string& json, const std::string& options = "") {
    ToolRun r = runStdout(std::string(kPython) + " " + metricsScript() + " " + q(f.path) + " " + q(json) + " " + options);
    EXPECT_EQ(r.status, 0) << "analysis_metrics.py on " << f.name;
    return r.status == 0 ? r.out : "";
  }
};

// The named corpus file into a const CorpusFile& var: the test skips when its producer is not
// installed and fails when the producers failed.
#define CORPUS_FILE(var, name)                                                                          \
  ASSERT_TRUE(corpus().error.empty()) << corpus().error;                                                \
  ASSERT_EQ(corpus().failed.count(name), 0u) << corpus().failed[name];                                  \
  if (corpus().missing.count(name)) GTEST_SKIP() << corpus().missing[name];                             \
  ASSERT_NE(file(name), nullptr) << name << " is not in the corpus";                                    \
  const CorpusFile& var = *file(name)

// The analysis of a corpus file into a std::string var (its JSON's path), or the test skips while
// the analysis is not in this build.
#define ANALYSIS_OF(var, corpusFile)                                      \
  const Analysis& var##Made = analyse(corpusFile);                        \
  if (!var##Made.skip.empty()) GTEST_SKIP() << var##Made.skip;            \
  ASSERT_TRUE(var##Made.error.empty()) << var##Made.error;                \
  const std::string var = var##Made.json

// The whole corpus, for the tests that go over all of it: they fail when a producer failed and
// skip when one is not installed.
#define WHOLE_CORPUS()                                                                              \
  ASSERT_TRUE(corpus().error.empty()) << corpus().error;                                            \
  for (const auto& [name, why] : corpus().failed) ADD_FAILURE() << name << ": " << why;            \
  if (HasFailure()) return;                                                                        \
  if (!corpus().missing.empty())                                                                   \
    GTEST_SKIP() << corpus().missing.begin()->first << ": " << corpus().missing.begin()->second

// The files a loop could not analyse because this build lacks the analysis, or part of it: the
// others are judged, then the test skips (a failure already recorded stands).
struct Unanalysed {
  std::string names, why;
  void note(const std::string& name, const std::string& message) {
    names += (names.empty() ? "" : ", ") + name;
    if (why.empty()) why = message;
  }
};

// In a loop over files: the analysis's JSON into var, or on to the next file (noted in
// unanalysed when the analysis is not in this build, a failure when it failed).
#define ANALYSIS_OR_NEXT(var, corpusFile, unanalysed)                                        \
  const Analysis& var##Made = analyse(corpusFile);                                           \
  if (!var##Made.skip.empty()) {                                                             \
    unanalysed.note(corpusFile.name, var##Made.skip);                                        \
    continue;                                                                                \
  }                                                                                          \
  if (!var##Made.error.empty()) {                                                            \
    ADD_FAILURE() << var##Made.error;                                                        \
    continue;                                                                                \
  }                                                                                          \
  const std::string var = var##Made.json

#define SKIP_IF_UNANALYSED(unanalysed) \
  if (!unanalysed.names.empty()) GTEST_SKIP() << "not analysed: " << unanalysed.names << ": " << unanalysed.why

// ---- The files themselves -------------------------------------------------------------------------

TEST_F(AnalysisCorpus, ProducersMakeTwentyOneValidFilesOfFiveHundredPages) {
  WHOLE_CORPUS();
  int pages = 0, wordFiles = 0;
  for (const CorpusFile& f : corpus().files) {
    pages += f.pages;
    wordFiles += !f.tagged("fakebold");
    EXPECT_EQ(run("qpdf --check " + q(f.path) + " >/dev/null").status, 0) << f.name;
    EXPECT_EQ(qpdfPages(f.path), f.pages) << f.name;
  }
  // Twenty files whose words pdftotext -raw reads as drawn (fake bold's it reads three times).
  EXPECT_GE(wordFiles, 20);
  EXPECT_GE(pages, 500);
  CORPUS_FILE(bench, "latex-bench");
  EXPECT_EQ(bench.pages, 200);
  for (int n = 1; n <= 5; n++) {
    CORPUS_FILE(known, "latex-known-" + std::to_string(n));
    EXPECT_FALSE(known.source.empty()) << known.name;
  }
}

// pdftotext's own reading, in the analysis's JSON, must score full marks on the measures: that
// holds the sources beside the files, the JSON reader and the measures to the files as made.
TEST_F(AnalysisCorpus, MeasuresGiveFullMarksToPdftotextsOwnReading) {
  WHOLE_CORPUS();
  for (const CorpusFile& f : corpus().files) {
    // The large files take long and add nothing here; pdftotext's words of right-to-left text
    // come in the order shown, which the right-to-left test measures against; its reading by
    // layout drops the repeated glyphs of fake bold that its raw reading keeps.
    if (f.tagged("bench") || f.name == "gs-mixed" || f.tagged("rtl") || f.tagged("fakebold")) continue;
    std::string json = folder().path(f.name + ".reference.json");
    ASSERT_EQ(runStdout(std::string(kPython) + " " + metricsScript() + " --reference " + q(f.path) + " > " + q(json)).status, 0)
        << f.name;
    std::string out = measure(f, json, "--measures words,lines" + (f.source.empty() ? "" : " --source " + q(f.source)));
    EXPECT_GE(metric(out, "wordCoverage"), 0.99) << f.name << ": " << summary(out);
    EXPECT_NE(out.find("\"linePagesOff\": []"), std::string::npos) << f.name << ": " << summary(out);
    if (f.source.empty()) continue;
    EXPECT_GE(metric(out, "kendallTau"), 0.99) << f.name << ": " << summary(out);
    EXPECT_GE(metric(out, "sourceWordsMatched"), 0.99) << f.name << ": " << summary(out);
  }
}

TEST_F(AnalysisCorpus, RowByRowFixtureIsDrawnAcrossTheColumnsAndReadDownThem) {
  CORPUS_FILE(f, "gs-rowbyrow");
  std::vector<std::string> columns = split(readFile(f.source), '\n');
  ASSERT_EQ(columns.size(), 2u);
  std::vector<std::string> left = wordsOf(columns[0]), right = wordsOf(columns[1]);
  // pdftotext's reading by layout gives the left column, then the right.
  EXPECT_EQ(wordsOf(runStdout("pdftotext -q " + q(f.path) + " -").out), wordsOf(columns[0] + " " + columns[1]));
  // In content order the first line runs from the left column into the right.
  std::string raw = runStdout("pdftotext -q -raw " + q(f.path) + " -").out;
  std::vector<std::string> first = wordsOf(raw.substr(0, raw.find('\n')));
  auto at = std::find(first.begin() + 1, first.end(), right.front());
  ASSERT_NE(at, first.end()) << raw.substr(0, 200);
  EXPECT_TRUE(std::equal(first.begin(), at, left.begin())) << raw.substr(0, 200);
  EXPECT_TRUE(std::equal(at, first.end(), right.begin())) << raw.substr(0, 200);
}

TEST_F(AnalysisCorpus, FakeBoldFixtureDrawsEachHeadingWordThreeTimes) {
  CORPUS_FILE(f, "gs-fakebold");
  std::vector<std::string> raw = wordsOf(runStdout("pdftotext -q -raw " + q(f.path) + " -").out);
  std::string expected = readFile(f.expected);
  std::regex entry(R"re("text": "([^"]+)",\s*"bold": (true|false))re");
  // How often each word is drawn: three times as bold, once as plain (a word may stand twice).
  std::map<std::string, int> draws;
  for (std::sregex_iterator it(expected.begin(), expected.end(), entry), end; it != end; ++it)
    draws[(*it)[1]] += (*it)[2] == "true" ? 3 : 1;
  EXPECT_GE(draws.size(), 10u);
  for (const auto& [word, times] : draws) EXPECT_EQ(count(raw, word), times) << word;
}

TEST_F(AnalysisCorpus, TableFixturesHoldTheirCellsRuledAndUnruled) {
  CORPUS_FILE(f, "lo-tables");
  std::string expected = readFile(f.expected);
  std::regex cells(R"re("cells": \[((?:\s*\[[^\]]*\],?)+)\s*\])re");
  std::sregex_iterator it(expected.begin(), expected.end(), cells), end;
  for (int page = 1; page <= 2; page++, ++it) {
    ASSERT_NE(it, end) << expected;
    std::string text = runStdout("pdftotext -q -layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                                 q(f.path) + " -")
                           .out;
    std::string body = (*it)[1];
    std::regex cell(R"re("([^"]*)")re");
    int n = 0;
    for (std::sregex_iterator c(body.begin(), body.end(), cell); c != end; ++c, ++n)
      EXPECT_NE(text.find((*c)[1]), std::string::npos) << "page " << page << ": " << (*c)[1];
    EXPECT_EQ(n, page == 1 ? 4 * 3 : 10 * 6);
    // The ruled table's borders are paths; the unruled page draws none.
    std::string trace = runStdout("mutool draw -q -F trace -o - " + q(f.path) + " " + std::to_string(page) + " 2>/dev/null").out;
    int paths = 0;
    for (const char* drawn : {"<fill_path", "<stroke_path"})
      for (size_t at = trace.find(drawn); at != std::string::npos; at = trace.find(drawn, at + 1)) paths++;
    if (page == 1)
      EXPECT_GE(paths, 8);
    else
      EXPECT_EQ(paths, 0);
  }
}

TEST_F(AnalysisCorpus, RightToLeftFixtureMapsItsGlyphsToTheTypedWords) {
  CORPUS_FILE(f, "lo-rtl");
  std::vector<std::string> raw = wordsOf(withoutDirectionMarks(runStdout("pdftotext -q -raw " + q(f.path) + " -").out));
  std::vector<std::string> source = wordsOf(readFile(f.source));
  ASSERT_GT(source.size(), 60u);
  for (const std::string& w : source) EXPECT_EQ(count(raw, w), count(source, w)) << w;
}

// ---- The analysis against the readers ------------------------------------------------------------

TEST_F(AnalysisCorpus, WordsCoverPdftotextsTokens) {
  WHOLE_CORPUS();
  Unanalysed unanalysed;
  size_t files = 0;
  for (const CorpusFile& f : corpus().files) {
    // pdftotext -raw keeps each of fake bold's three draws, which the analysis rightly reads as one.
    if (f.tagged("fakebold")) continue;
    ANALYSIS_OR_NEXT(json, f, unanalysed);
    std::string out = measure(f, json, "--measures words");
    EXPECT_GE(metric(out, "wordCoverage"), 0.98) << f.name << ": " << summary(out);
    files++;
  }
  SKIP_IF_UNANALYSED(unanalysed);
  EXPECT_GE(files, 20u);
}

// pdftotext makes a line of each section number and raised footnote mark beside its text; the
// measure counts its lines as rows, as a reader sees them.
TEST_F(AnalysisCorpus, LinesMatchPdftotextOnFiftySingleColumnPages) {
  WHOLE_CORPUS();
  Unanalysed unanalysed;
  size_t pages = 0;
  for (const CorpusFile& f : corpus().files) {
    if (f.singleColumnPages.empty() || pages >= 50) continue;
    ANALYSIS_OR_NEXT(json, f, unanalysed);
    std::string list;
    for (size_t i = 0; i < f.singleColumnPages.size() && pages < 50; i++, pages++)
      list += (list.empty() ? "" : ",") + std::to_string(f.singleColumnPages[i]);
    std::string out = measure(f, json, "--measures lines --pages " + list + " --line-tolerance 0.05");
    EXPECT_NE(out.find("\"linePagesOff\": []"), std::string::npos) << f.name << ": " << summary(out);
  }
  SKIP_IF_UNANALYSED(unanalysed);
  EXPECT_EQ(pages, 50u);
}

TEST_F(AnalysisCorpus, ParagraphsMatchMutoolsBlocks) {
  WHOLE_CORPUS();
  Unanalysed unanalysed;
  int files = 0;
  for (const CorpusFile& f : corpus().files) {
    if (!f.tagged("paragraphs")) continue;
    ANALYSIS_OR_NEXT(json, f, unanalysed);
    std::string out = measure(f, json, "--measures paragraphs");
    double difference = metric(out, "paragraphDifference");
    EXPECT_TRUE(difference >= 0 && difference <= 0.10) << f.name << ": " << summary(out);
    files++;
  }
  SKIP_IF_UNANALYSED(unanalysed);
  // The ghostscript and LibreOffice files: one and several columns, a side bar, headings, lists,
  // footnotes and captions.
  EXPECT_GE(files, 5);
}

TEST_F(AnalysisCorpus, TwoColumnDocumentsReadInTheirSourcesOrder) {
  Unanalysed unanalysed;
  for (int n = 1; n <= 5; n++) {
    CORPUS_FILE(f, "latex-known-" + std::to_string(n));
    ANALYSIS_OR_NEXT(json, f, unanalysed);
    std::string out = measure(f, json, "--measures none --source " + q(f.source));
    EXPECT_GE(metric(out, "kendallTau"), 0.98) << f.name << ": " << summary(out);
    EXPECT_GE(metric(out, "sourceWordsMatched"), 0.98) << f.name << ": " << summary(out);
  }
  SKIP_IF_UNANALYSED(unanalysed);
}

TEST_F(AnalysisCorpus, RowByRowPageReadsTheLeftColumnThenTheRight) {
  CORPUS_FILE(f, "gs-rowbyrow");
  ToolRun r = tvtool("text " + q(f.path) + " --reading-order");
  std::string skip = notInThisBuild(r, "--reading-order");
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<std::string> ours = wordsOf(r.out), theirs = wordsOf(runStdout("pdftotext -q " + q(f.path) + " -").out);
  EXPECT_EQ(ours, theirs);
  EXPECT_EQ(ours, wordsOf(readFile(f.source)));
}

TEST_F(AnalysisCorpus, RightToLeftWordsComeInTheirTypedOrderAndNoneIsLost) {
  CORPUS_FILE(f, "lo-rtl");
  ANALYSIS_OF(json, f);
  std::string out = measure(f, json, "--measures none --source " + q(f.source));
  EXPECT_EQ(metric(out, "kendallTau"), 1.0) << summary(out);
  EXPECT_EQ(metric(out, "sourceWordsMatched"), 1.0) << summary(out);
}

TEST_F(AnalysisCorpus, FakeBoldGivesSingleBoldWords) {
  CORPUS_FILE(f, "gs-fakebold");
  ANALYSIS_OF(json, f);
  std::string out = measure(f, json, "--measures none --expected " + q(f.expected));
  EXPECT_NE(out.find("\"expectedProblems\": []"), std::string::npos) << summary(out);
}

// Every page of every file, one tvtool process a file: the run the sanitizer build makes.
TEST_F(AnalysisCorpus, AnalysesEveryPageOfTheCorpus) {
  WHOLE_CORPUS();
  Unanalysed unanalysed;
  int pages = 0;
  std::regex page(R"re("page":\s*[0-9]+)re");
  for (const CorpusFile& f : corpus().files) {
    ANALYSIS_OR_NEXT(json, f, unanalysed);
    std::string text = readFile(json);
    EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), page), std::sregex_iterator()), f.pages)
        << f.name;
    pages += f.pages;
  }
  SKIP_IF_UNANALYSED(unanalysed);
  EXPECT_GE(pages, 500);
}

// ---- The measures -------------------------------------------------------------------------------

TEST(AnalysisMetrics, MeasuresAreRightOnMadeUpInputs) {
  ToolRun r = run(std::string(kPython) + " " + metricsScript() + " --self-test");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("self-test: 0 failures"), std::string::npos) << r.out;
}

}  // namespace
