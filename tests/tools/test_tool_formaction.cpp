// tvtool form-action on forms made at test time (reportlab, pdflatex hyperref), judged by qpdf's
// view of the fields and by pdftoppm's pictures; and the fields of pages copied into a form, as
// qpdf and form-fields read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "pdf_bytes_testutil.h"
#include "render/render_testutil.h"
#include "tool_testutil.h"

namespace {

// The qpdf line of the field (see formfields_qpdf.py), the first of its widgets; "" when none.
std::string lineOf(const std::vector<std::string>& lines, const std::string& name) {
  for (const std::string& line : lines)
    if (line.rfind(name + "\t", 0) == 0) return line;
  return "";
}

// qpdf --json's annotation flags of the field's first widget; -1 when not found.
int annotFlags(const TempDir& dir, const std::string& file, const std::string& name) {
  const std::string script = dir.file("flags.py");
  writeFile(script,
            "import json, sys\n"
            "d = json.load(open(sys.argv[1]))\n"
            "for f in d.get('acroform', {}).get('fields', []):\n"
            "    if f['fullname'] == sys.argv[2]:\n"
            "        print(f['annotation']['annotationflags']); break\n");
  const std::string json = dir.file("flags.json");
  if (runStdout("qpdf --json " + q(file) + " > " + q(json) + " 2>/dev/null").status > 3) return -1;
  const std::string out = runStdout("/usr/bin/python3 " + q(script) + " " + q(json) + " " + q(name)).out;
  return out.empty() ? -1 : std::atoi(out.c_str());
}

void expectValid(const std::string& file) {
  ToolRun check = run("qpdf --check " + q(file));
  EXPECT_EQ(check.status, 0) << check.out;
}

// Each field goes back to its default one after another: a text to its DV, a check box without
// DV and a radio group without DV Off, a combo box to its DV.
TEST(FormActionTool, ResetSetsEachFieldBackToItsDefault) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  RENDER_FIXTURE_FILE_OF(form, "tools/annot_producers.py", "annot-fixtures", "reportlab-form");
  TempDir dir;
  std::string file = dir.file("set.pdf");
  ToolRun set = tvtool("form-set " + q(form) + " " + q(file) + " name=Changed tick=Off choice=b pick=One");
  ASSERT_EQ(set.status, 0) << set.out;
  // Each field reset gets an appearance of its value.
  const struct {
    const char* field;
    const char* line;
    const char* printed;
  } cases[] = {
      {"name", "name\tTx\t0\t\"Filled text\"\t1\t20 200 220 224\t-", "appearance: name written\n"},
      {"tick", "tick\tBtn\t2\t-\t1\t20 150 40 170\t/Off", ""},
      {"choice", "choice\tBtn\t49154\t-\t1\t60 150 80 170\t/Off", ""},
      {"pick", "pick\tCh\t131072\t\"Two\"\t1\t20 100 140 120\t-", "appearance: pick written\n"},
  };
  int step = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const std::string out = dir.file("reset" + std::to_string(++step) + ".pdf");
    ToolRun r = tvtool("form-action " + q(file) + " " + q(out) + " " + c.field + " reset");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(std::string("reset: ") + c.field + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.printed), std::string::npos) << r.out;
    expectValid(out);
    EXPECT_EQ(lineOf(qpdfFormLines(dir, out), c.field), c.line);
    file = out;
  }
  // The radio group's other button is Off as well, and nothing else changed on the way.
  const std::vector<std::string> lines = qpdfFormLines(dir, file);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "choice\tBtn\t49154\t-\t1\t90 150 110 170\t/Off"), lines.end())
      << testing::PrintToString(lines);
  EXPECT_EQ(lines.size(), 5u);
  // Fields that are not there, and actions that are not these, are usage errors.
  EXPECT_EQ(tvtool("form-action " + q(form) + " " + q(dir.file("no.pdf")) + " nofield reset").status, 2);
  EXPECT_EQ(tvtool("form-action " + q(form) + " " + q(dir.file("no.pdf")) + " name submit").status, 2);
  EXPECT_FALSE(exists(dir.file("no.pdf")));
}

// hyperref's reset button names no fields: every field goes back to its default (hyperref writes
// an empty DV for its text fields), the button itself is left alone.
TEST(FormActionTool, ResetButtonResetsTheFieldsItsActionCovers) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  RENDER_FIXTURE_FILE_OF(form, "tools/formaction_producers.py", "formaction-fixtures", "hyperref-reset-form");
  TempDir dir;
  const std::string ticked = dir.file("ticked.pdf"), out = dir.file("out.pdf");
  ToolRun set = tvtool("form-set " + q(form) + " " + q(ticked) + " agree=Yes");
  ASSERT_EQ(set.status, 0) << set.out;
  ToolRun r = tvtool("form-action " + q(ticked) + " " + q(out) + " clear reset");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("reset: agree\nreset: town\nreset: who\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("reset: clear"), std::string::npos) << r.out;
  expectValid(out);
  const std::vector<std::string> lines = qpdfFormLines(dir, out);
  for (const char* field : {"who", "town"}) {
    SCOPED_TRACE(field);
    const std::string line = lineOf(lines, field);
    EXPECT_NE(line.find("\tTx\t0\t\"\"\t1\t"), std::string::npos) << line;
  }
  const std::string agree = lineOf(lines, "agree");
  EXPECT_EQ(agree.substr(agree.rfind('\t')), "\t/Off") << agree;
}

// A hidden field is not drawn and a shown one is drawn again; the widget's other flags stay.
TEST(FormActionTool, HideAndShowSetTheWidgetsHiddenFlag) {
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "qpdf or pdftoppm is not installed";
  RENDER_FIXTURE_FILE_OF(form, "tools/formaction_producers.py", "formaction-fixtures", "hyperref-reset-form");
  TempDir dir;
  const std::string hidden = dir.file("hidden.pdf"), shown = dir.file("shown.pdf");
  ToolRun hide = tvtool("form-action " + q(form) + " " + q(hidden) + " who hide");
  ASSERT_EQ(hide.status, 0) << hide.out;
  EXPECT_NE(hide.out.find("hidden: widget page 1 ["), std::string::npos) << hide.out;
  ToolRun show = tvtool("form-action " + q(hidden) + " " + q(shown) + " who show");
  ASSERT_EQ(show.status, 0) << show.out;
  expectValid(hidden);
  expectValid(shown);
  const int before = annotFlags(dir, form, "who");
  ASSERT_GE(before, 0);
  EXPECT_EQ(annotFlags(dir, hidden, "who"), before | 2);
  EXPECT_EQ(annotFlags(dir, shown, "who"), before & ~2 & ~32);
  EXPECT_EQ(annotFlags(dir, hidden, "town"), annotFlags(dir, form, "town"));
  // The field's yellow background, inside its rectangle at 72 dpi.
  const std::vector<std::pair<int, int>> inside = {{300, 131}};
  for (const auto& [file, yellow] : {std::pair{form, true}, {hidden, false}, {shown, true}}) {
    SCOPED_TRACE(file);
    const std::string png = dir.file("page.png");
    ASSERT_EQ(rendertest::renderPoppler(file, 1, 72, png).status, 0);
    const std::vector<rendertest::Rgb> px = rendertest::pixelsAt(png, inside);
    ASSERT_EQ(px.size(), 1u);
    EXPECT_EQ(rendertest::show(px[0]), yellow ? "255 255 0" : "255 255 255");
  }
}

// Widgets of fields on a page copied from a file without a form join the target's form: qpdf
// finds no widget outside it, and form-fields and qpdf list the same fields.
TEST(FormActionTool, CopiedPagesFieldsJoinTheTargetsForm) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  RENDER_FIXTURE_FILE_OF(form, "tools/annot_producers.py", "annot-fixtures", "reportlab-form");
  TempDir dir;
  const std::string loose = dir.file("loose.pdf"), out = dir.file("out.pdf");
  writeFile(loose, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [5 0 R] >>",
                            "<< /T (loose) /FT /Tx /V (v) /Kids [5 0 R] >>",
                            "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /P 3 0 R /Rect [10 10 50 30] >>"}));
  ToolRun r = tvtool("insert " + q(form) + " " + q(out) + " 1 " + q(loose));
  ASSERT_EQ(r.status, 0) << r.out;
  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;  // 3: a widget the form does not reach
  const std::vector<std::string> lines = qpdfFormLines(dir, out);
  EXPECT_EQ(lineOf(lines, "loose"), "loose\tTx\t0\t\"v\"\t1\t10 10 50 30\t-");
  EXPECT_EQ(lines.size(), 6u);
  ToolRun fields = tvtool("form-fields " + q(out));
  ASSERT_EQ(fields.status, 0) << fields.out;
  EXPECT_NE(fields.out.find("fields: 5\n"), std::string::npos) << fields.out;
}

}  // namespace
