// Page operations over three-page files of independent producers (Ghostscript with pdfmarks,
// pdflatex with hyperref, reportlab with a form, LibreOffice), with outlines, named destinations,
// links, open actions and fields whose widgets lie on several pages: every page deleted in turn,
// extracts, moves and joins. Outside programs judge each output: qpdf --check accepts it, qpdf
// counts the pages expected, and pdftotext reads the text of the pages kept, in their order. Where
// the source has a form, an extract or a join lists the fields of every widget it keeps and no
// widget that lies on no page.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tool_testutil.h"
#include "tools/text_fixtures.h"

namespace {

const char kScript[] = "document/pageops_producers.py";

// A producer's file, made once and kept in the build tree.
textfixtures::File producerFile(const std::string& producer) {
  return textfixtures::makeCached(kScript, {kScript, "tools/text_producers.py", "pdf_objects.py"}, "pageops-fixtures", producer,
                                  producer, "");
}

struct Operation {
  std::string name;        // the arguments, IN and OUT standing for the files
  std::vector<int> pages;  // the source pages (from 1) the output shows, in order
  bool form = false;       // whether the output's form is checked
};

// The arguments with the words IN and OUT replaced by the paths, quoted.
std::string withPaths(const std::string& args, const std::string& in, const std::string& out) {
  std::istringstream words(args);
  std::string text;
  for (std::string word; words >> word;)
    text += (text.empty() ? "" : " ") + (word == "IN" ? q(in) : word == "OUT" ? q(out) : word);
  return text;
}

std::vector<Operation> operations() {
  std::vector<Operation> ops;
  for (int n = 1; n <= 3; n++) {
    std::vector<int> kept;
    for (int k = 1; k <= 3; k++)
      if (k != n) kept.push_back(k);
    ops.push_back({"delete IN OUT " + std::to_string(n), kept});
  }
  ops.push_back({"extract IN OUT 2-3", {2, 3}, true});
  ops.push_back({"extract IN OUT 3,1", {3, 1}, true});
  ops.push_back({"extract IN OUT 2", {2}, true});
  ops.push_back({"move IN OUT 3 1", {3, 1, 2}});
  ops.push_back({"move IN OUT 1 4", {2, 3, 1}});
  ops.push_back({"move IN OUT 1-2 4", {3, 1, 2}});
  ops.push_back({"join -o OUT IN IN", {1, 2, 3, 1, 2, 3}, true});
  return ops;
}

// What qpdf_form.py tells of the widgets of a file's form: how many widgets of its pages the form
// does not list, and how many listed widgets lie on no page ("form: none" without a form).
std::string widgetFacts(const TempDir& dir, const std::string& file) {
  std::string facts = pythonOnQpdfJson(dir, "form", testFile("document/qpdf_form.py"), file,
                                       "--json-key=qpdf --json-key=pages");
  size_t at = facts.find("unlisted:");
  return at == std::string::npos ? facts : facts.substr(at);
}

class PageOpsProducers : public ::testing::TestWithParam<const char*> {
 protected:
  TempDir dir;
};

TEST_P(PageOpsProducers, EveryOperationKeepsTheFileValidWithThePagesExpected) {
  for (const char* tool : {"qpdf", "pdftotext", "python3"})
    if (!have(tool)) GTEST_SKIP() << tool << " is needed";
  textfixtures::File made = producerFile(GetParam());
  if (!made.missing.empty()) GTEST_SKIP() << made.missing;
  ASSERT_TRUE(made.failed.empty()) << made.failed;
  const std::string in = dir.file("in.pdf");
  writeFile(in, readFile(made.path));
  std::vector<std::string> texts = pdfPageTexts(in);
  ASSERT_EQ(texts.size(), 3u);
  // A join keeps its first file as it is, with the widgets its form does not list.
  const std::string inputFacts = widgetFacts(dir, in);
  const bool hasForm = inputFacts.rfind("form: none", 0) != 0;

  for (const Operation& op : operations()) {
    SCOPED_TRACE(op.name);
    std::string out = dir.file("out.pdf");
    std::remove(out.c_str());
    ToolRun r = tvtool(withPaths(op.name, in, out));
    ASSERT_EQ(r.status, 0) << r.out;
    ToolRun check = run("qpdf --check " + q(out));
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(qpdfPages(out), static_cast<int>(op.pages.size()));
    std::vector<std::string> expected;
    for (int page : op.pages) expected.push_back(texts[static_cast<size_t>(page - 1)]);
    EXPECT_EQ(pdfPageTexts(out), expected);
    if (op.form && hasForm) {
      EXPECT_EQ(widgetFacts(dir, out), op.name.rfind("join", 0) == 0 ? inputFacts : "unlisted: 0\noffpage: 0\n");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Producers, PageOpsProducers,
                         ::testing::Values("ghostscript", "pdflatex", "reportlab", "libreoffice"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The files of all producers joined in one: each keeps its pages, and the forms of two of them
// become one form listing the fields of both. The first file's fields ask readers to make their
// appearances, which the joined form keeps asking for all fields: a reader may then draw a field's
// value where the source showed its own appearance, so each page's text is only expected to begin
// with that of its source page.
TEST(PageOpsJoin, FilesOfEveryProducerJoinInOrder) {
  for (const char* tool : {"qpdf", "pdftotext", "python3"})
    if (!have(tool)) GTEST_SKIP() << tool << " is needed";
  TempDir dir;
  std::vector<std::string> files, expected;
  std::string args;
  for (const char* producer : {"ghostscript", "pdflatex", "reportlab", "libreoffice"}) {
    textfixtures::File made = producerFile(producer);
    if (!made.missing.empty()) {
      std::printf("%s\n", made.missing.c_str());
      continue;
    }
    ASSERT_TRUE(made.failed.empty()) << made.failed;
    files.push_back(made.path);
    args += " " + q(made.path);
    for (const std::string& text : pdfPageTexts(made.path)) expected.push_back(text);
  }
  if (files.size() < 2) GTEST_SKIP() << "fewer than two producers are installed";
  std::string out = dir.file("all.pdf");
  ToolRun r = tvtool("join -o " + q(out) + args);
  ASSERT_EQ(r.status, 0) << r.out;
  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(qpdfPages(out), static_cast<int>(expected.size()));
  std::vector<std::string> texts = pdfPageTexts(out);
  ASSERT_EQ(texts.size(), expected.size());
  for (size_t i = 0; i < texts.size(); i++) EXPECT_EQ(texts[i].rfind(expected[i], 0), 0u) << texts[i];
  EXPECT_EQ(widgetFacts(dir, out), widgetFacts(dir, files[0]));
  if (files.size() == 4) {
    std::string form = pythonOnQpdfJson(dir, "form", testFile("document/qpdf_form.py"), out,
                                        "--json-key=qpdf --json-key=pages");
    // The fields by name, leaving out the default appearances they bring.
    std::string fields = form.substr(0, form.find('\n'));
    for (size_t at; (at = fields.find('[')) != std::string::npos;) fields.erase(at, fields.find(']', at) + 1 - at);
    EXPECT_EQ(fields, "fields: Name(2) choice(3) comment(1)");
  }
}

}  // namespace
