// tvtool form-add of each kind on forms of reportlab and LibreOffice Writer and on a file without a
// form, judged by qpdf (the field and its default name, the form's own default resources kept, no
// widget without its parent); form-paste of radio buttons and text fields; what form-add refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_bytes_testutil.h"
#include "render/render_testutil.h"
#include "tool_testutil.h"

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The widget lines of one field: FULLNAME, WIDGET, AS, STATES.
std::vector<std::vector<std::string>> widgetsOf(const TempDir& dir, const std::string& file, const std::string& name) {
  std::vector<std::vector<std::string>> out;
  for (const std::string& line : linesOf(qpdfFormFacts(dir, "widgets", file))) {
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, '\t');) cells.push_back(cell);
    if (cells.size() == 4 && cells[0] == name) out.push_back(cells);
  }
  return out;
}

// A page (or two) with a form whose text field and radio button carry appearance streams.
std::string handWrittenForm(int pages) {
  const std::string ap = "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 8 >>\nstream\n0 0 1 rg\n\nendstream";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>",
      std::string("<< /Type /Pages /Kids [3 0 R") + (pages > 1 ? " 11 0 R" : "") + "] /Count " + std::to_string(pages) + " >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Annots [6 0 R 8 0 R] >>",
      "<< /Length 0 >>\nstream\n\nendstream",
      "<< /Fields [6 0 R 7 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 10 0 R >> >> >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (t) /V (hi) /DA (/Helv 10 Tf 0 g) /Rect [20 200 120 220] /P 3 0 R "
      "/AP << /N 9 0 R >> >>",
      "<< /FT /Btn /Ff 49152 /T (g) /V /a /Kids [8 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 7 0 R /Rect [20 100 40 120] /P 3 0 R /AS /a "
      "/AP << /N << /a 9 0 R /Off 9 0 R >> >> >>",
      ap,
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  if (pages > 1) objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R >>");
  return makePdf(objects);
}

struct Kind {
  const char* word;
  const char* name;  // the default name of the first such field on page 1
};
const Kind kKinds[] = {{"text", "Text-1-1"},   {"check", "Check Box-1-1"}, {"radio", "Group-1-1"},
                       {"combo", "Combo-1-1"}, {"list", "List Box-1-1"},   {"button", "Button-1-1"},
                       {"signature", "Signature-1-1"}};

TEST(FormAddTool, EachKindOnEachForm) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  TempDir dir;
  std::vector<std::pair<std::string, std::string>> forms;
  for (const char* producer : {"reportlab-form", "libreoffice-form"}) {
    const textfixtures::File& made = rendertest::producedFileOf("tools/annot_producers.py", "annot-fixtures", producer);
    if (!made.missing.empty()) {
      std::cerr << producer << ": " << made.missing << "\n";
      continue;
    }
    ASSERT_TRUE(made.failed.empty()) << made.failed;
    forms.emplace_back(producer, made.path);
  }
  const std::string bare = dir.file("bare.pdf");
  writeFile(bare, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>"}));
  forms.emplace_back("no form", bare);
  for (const auto& [producer, in] : forms) {
    const std::vector<std::string> before = linesOf(qpdfFormFacts(dir, "dr", in));
    for (const Kind& kind : kKinds) {
      SCOPED_TRACE(producer + " " + kind.word);
      const std::string out = dir.file(producer + "-" + kind.word + ".pdf");
      const bool named = std::string(kind.word) == "combo";
      const std::string name = named ? "Grüße (x)" : kind.name;
      ToolRun r = tvtool("form-add " + q(in) + " " + q(out) + " 1 " + kind.word + " 150,20,210,40" +
                         (named ? " --name " + q(name) : ""));
      ASSERT_EQ(r.status, 0) << r.out;
      EXPECT_NE(r.out.find("added: " + std::string(kind.word) + " " + quoted(name)), std::string::npos) << r.out;
      EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
      EXPECT_EQ(widgetsOf(dir, out, name).size(), 1u) << qpdfFormFacts(dir, "widgets", out);
      EXPECT_EQ(qpdfFormFacts(dir, "parents", out), "0\n");
      // The form's own resources stay as they were; only the font of a check box's or radio
      // button's DA may join.
      const std::vector<std::string> after = linesOf(qpdfFormFacts(dir, "dr", out));
      for (const std::string& line : before)
        EXPECT_NE(std::find(after.begin(), after.end(), line), after.end()) << line;
      if (!before.empty())
        for (const std::string& line : after) {
          if (std::find(before.begin(), before.end(), line) != before.end()) continue;
          EXPECT_TRUE((std::string(kind.word) == "check" || std::string(kind.word) == "radio") &&
                        line.rfind("/Font/ZaDb\t", 0) == 0)
                << line;
        }
      ToolRun fields = tvtool("form-fields " + q(out));
      EXPECT_NE(fields.out.find("field " + quoted(name)), std::string::npos) << fields.out;
    }
  }
}

TEST(FormAddTool, PastedWidgetsGetTheirOwnNamesStatesAndStreams) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  TempDir dir;
  const std::string in = dir.file("form.pdf");
  writeFile(in, handWrittenForm(2));
  const std::vector<std::vector<std::string>> original = widgetsOf(dir, in, "g");
  ASSERT_EQ(original.size(), 1u);

  // Twice onto the group's page: the group grows by buttons with on states of their own, each with
  // streams of its own.
  const std::string once = dir.file("once.pdf"), twice = dir.file("twice.pdf");
  ASSERT_EQ(tvtool("form-paste " + q(in) + " " + q(once) + " g 1 100,100,120,120").status, 0);
  ToolRun r = tvtool("form-paste " + q(once) + " " + q(twice) + " g 1");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("pasted: radio \"g\" page 1"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(twice)).status, 0);
  const std::vector<std::vector<std::string>> group = widgetsOf(dir, twice, "g");
  ASSERT_EQ(group.size(), 3u);
  std::set<std::string> states, streams;
  for (const auto& w : group) {
    states.insert(w[3].substr(0, w[3].find('=')));
    std::istringstream parts(w[3]);
    for (std::string part; std::getline(parts, part, ',');) streams.insert(part.substr(part.find('=') + 1));
    if (w[1] != original[0][1]) { EXPECT_EQ(w[2], "/Off"); }
  }
  EXPECT_EQ(states.size(), 3u);
  EXPECT_EQ(streams.size(), 5u);  // the original's one stream, two of each copy
  EXPECT_EQ(qpdfFormFacts(dir, "parents", twice), "0\n");

  // Onto another page: a group of its own.
  const std::string other = dir.file("other.pdf");
  ASSERT_EQ(tvtool("form-paste " + q(in) + " " + q(other) + " g 2").status, 0);
  EXPECT_EQ(widgetsOf(dir, other, "g").size(), 1u);
  EXPECT_EQ(widgetsOf(dir, other, "Group-2-1").size(), 1u);

  // A text field: its own name and its own normal appearance.
  const std::string text = dir.file("text.pdf");
  ASSERT_EQ(tvtool("form-paste " + q(in) + " " + q(text) + " t 1 200,200,260,220").status, 0);
  EXPECT_EQ(run("qpdf --check " + q(text)).status, 0);
  const auto copy = widgetsOf(dir, text, "Text-1-1"), source = widgetsOf(dir, text, "t");
  ASSERT_EQ(copy.size(), 1u);
  ASSERT_EQ(source.size(), 1u);
  EXPECT_NE(copy[0][3], "-");
  EXPECT_NE(copy[0][3], source[0][3]);
  ToolRun fields = tvtool("form-fields " + q(text));
  EXPECT_NE(fields.out.find("field \"Text-1-1\" type Tx flags 0 value \"hi\""), std::string::npos) << fields.out;
  // Centred in the target, at its own size.
  EXPECT_NE(fields.out.find("widget page 1 [180 200 280 220]"), std::string::npos) << fields.out;
}

TEST(FormAddTool, RefusesWhatItCannotAdd) {
  TempDir dir;
  const std::string in = dir.file("form.pdf");
  writeFile(in, handWrittenForm(1));
  const std::string out = dir.file("out.pdf");
  struct Case {
    std::string args;
    int status;
  } cases[] = {
      {"1 slider 10,10,50,30", 2},
      {"1 combo 10,10,10,30", 2},
      {"1 combo 10,10,50", 2},
      {"2 combo 10,10,50,30", 2},
      {"1 combo 10,10,50,30 --group g", 2},
      {"1 combo 10,10,50,30 --name t", 2},
      {"1 radio 10,10,30,30 --group nope", 1},
      {"1 radio 10,10,30,30 --group t", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ToolRun r = tvtool("form-add " + q(in) + " " + q(out) + " " + c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_FALSE(exists(out));
  }
  // Joining the group of the page.
  ToolRun r = tvtool("form-add " + q(in) + " " + q(out) + " 1 radio 10,10,30,30 --group g");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("added: radio \"g\" page 1"), std::string::npos) << r.out;
  EXPECT_EQ(tvtool("form-paste " + q(in) + " " + q(out) + " nope 1").status, 1);
}

}  // namespace
