// tvtool form-fields against qpdf's acroform section on forms of reportlab, pdflatex (hyperref) and
// LibreOffice Writer; form-set's values read back by qpdf; hostile field trees; page deletion and
// form-remove judged by qpdf.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_bytes_testutil.h"
#include "render/render_testutil.h"
#include "tool_testutil.h"

namespace {

// One widget: "NAME\tTYPE\tFLAGS\tVALUE\tPAGE\tL B R T\tSTATE", as formfields_qpdf.py prints it.
struct Widget {
  std::vector<std::string> cells;
  double rect[4] = {};
  bool hasRect = false;
};

Widget widgetOf(const std::string& line) {
  Widget w;
  std::istringstream cells(line);
  for (std::string cell; std::getline(cells, cell, '\t');) w.cells.push_back(cell);
  if (w.cells.size() == 7) {
    std::istringstream numbers(w.cells[5]);
    w.hasRect = static_cast<bool>(numbers >> w.rect[0] >> w.rect[1] >> w.rect[2] >> w.rect[3]);
  }
  return w;
}

// tvtool form-fields' blocks as widget lines, sorted.
std::vector<std::string> oursAsLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  std::string head;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("field \"", 0) == 0) {
      // field "NAME" type T flags F value V
      const size_t nameEnd = line.find("\" type ");
      const size_t type = nameEnd + 7, flags = line.find(" flags ", type), value = line.find(" value ", flags + 7);
      head = line.substr(7, nameEnd - 7) + "\t" + line.substr(type, flags - type) + "\t" +
             line.substr(flags + 7, value - flags - 7) + "\t" + line.substr(value + 7);
    } else if (line.rfind("  widget page ", 0) == 0) {
      // widget page P [L B R T] on ON state S
      std::string rest = line.substr(14);
      const std::string page = rest.substr(0, rest.find(' '));
      const size_t open = rest.find('['), close = rest.find(']');
      const std::string box = rest.substr(open + 1, close - open - 1);
      std::string state = rest.substr(rest.rfind(" state ") + 7);
      if (state != "-") state = "/" + state;
      lines.push_back(head + "\t" + page + "\t" + box + "\t" + state);
    }
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

void expectSameWidgets(const std::vector<std::string>& ours, const std::vector<std::string>& theirs) {
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t i = 0; i < ours.size(); i++) {
    SCOPED_TRACE(theirs[i]);
    Widget a = widgetOf(ours[i]), b = widgetOf(theirs[i]);
    ASSERT_EQ(a.cells.size(), 7u) << ours[i];
    ASSERT_EQ(b.cells.size(), 7u);
    for (int c : {0, 1, 2, 4, 6}) EXPECT_EQ(a.cells[size_t(c)], b.cells[size_t(c)]) << "column " << c;
    if (b.cells[3] != "(unreadable)") EXPECT_EQ(a.cells[3], b.cells[3]);
    ASSERT_EQ(a.hasRect, b.hasRect);
    for (int k = 0; k < 4 && a.hasRect; k++) EXPECT_NEAR(a.rect[k], b.rect[k], 0.01);
  }
}

struct Producer {
  const char* script;
  const char* cache;
  const char* name;
};
const Producer kProducers[] = {{"tools/annot_producers.py", "annot-fixtures", "reportlab-form"},
                               {"tools/annot_producers.py", "annot-fixtures", "libreoffice-form"},
                               {"tools/form_producers.py", "form-fixtures", "hyperref-form"}};

TEST(FormFieldsTool, ListsWhatQpdfReadsOfEachProducersForm) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  TempDir dir;
  int judged = 0;
  for (const Producer& p : kProducers) {
    SCOPED_TRACE(p.name);
    const textfixtures::File& made = rendertest::producedFileOf(p.script, p.cache, p.name);
    if (!made.missing.empty()) {
      std::cerr << p.name << ": " << made.missing << "\n";
      continue;
    }
    ASSERT_TRUE(made.failed.empty()) << made.failed;
    ToolRun ours = tvtool("form-fields " + q(made.path));
    ASSERT_EQ(ours.status, 0) << ours.out;
    const std::vector<std::string> theirs = qpdfFormLines(dir, made.path);
    ASSERT_GE(theirs.size(), 4u);
    expectSameWidgets(oursAsLines(ours.out), theirs);
    // Page 1 alone lists the same widgets of page 1.
    ToolRun one = tvtool("form-fields " + q(made.path) + " 1");
    ASSERT_EQ(one.status, 0) << one.out;
    std::vector<std::string> first;
    for (const std::string& line : theirs)
      if (widgetOf(line).cells[4] == "1") first.push_back(line);
    expectSameWidgets(oursAsLines(one.out), first);
    judged++;
  }
  if (!judged) GTEST_SKIP() << "no form producer is installed";
}

// Text with PDF syntax in it, a radio choice and two list choices: qpdf reads the values back, the
// group's V and each widget's AS agree, and each changed field has an appearance of its own (a
// combo box too: asking readers to build one would have them build every field anew).
TEST(FormFieldsTool, SetValuesAreReadBackByQpdf) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  TempDir dir;
  const std::string text = "Grüße (x) \\ & <y>";
  {
    const textfixtures::File& made = rendertest::producedFileOf("tools/annot_producers.py", "annot-fixtures", "reportlab-form");
    if (!made.missing.empty()) GTEST_SKIP() << made.missing;
    const std::string out = dir.file("set.pdf");
    ToolRun r = tvtool("form-set " + q(made.path) + " " + q(out) + " " + q("name=" + text) + " choice=b pick=One");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("appearance: pick written"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("need-appearances"), std::string::npos) << r.out;
    ToolRun check = run("qpdf --check " + q(out));
    EXPECT_EQ(check.status, 0) << check.out;
    const std::vector<std::string> lines = qpdfFormLines(dir, out);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "choice\tBtn\t49154\t/b\t1\t60 150 80 170\t/Off");
    EXPECT_EQ(lines[1], "choice\tBtn\t49154\t/b\t1\t90 150 110 170\t/b");
    EXPECT_EQ(lines[2], "name\tTx\t0\t\"Grüße (x) \\\\ & <y>\"\t1\t20 200 220 224\t-");
    EXPECT_EQ(lines[3], "pick\tCh\t131072\t\"One\"\t1\t20 100 140 120\t-");
    ToolRun need = run("qpdf --json --json-key=acroform " + q(out));
    EXPECT_EQ(need.out.find("\"needappearances\": true"), std::string::npos);
    // Our own reading agrees with qpdf's.
    ToolRun back = tvtool("form-fields " + q(out));
    ASSERT_EQ(back.status, 0) << back.out;
    expectSameWidgets(oursAsLines(back.out), lines);
  }
  const textfixtures::File& latex = rendertest::producedFileOf("tools/form_producers.py", "form-fixtures", "hyperref-form");
  if (!latex.missing.empty()) GTEST_SKIP() << latex.missing;
  const std::string out = dir.file("list.pdf");
  // The list box takes an option by its text and one by its export value.
  ToolRun r = tvtool("form-set " + q(latex.path) + " " + q(out) + " fruit=Apple fruit=u agree=Off");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> lines = qpdfFormLines(dir, out);
  bool fruit = false, agree = false;
  for (const std::string& line : lines) {
    Widget w = widgetOf(line);
    if (w.cells[0] == "fruit") fruit = w.cells[3] == "[\"a\" \"u\"]";
    if (w.cells[0] == "agree") agree = w.cells[3] == "/Off" && w.cells[6] == "/Off";
  }
  EXPECT_TRUE(fruit) << testing::PrintToString(lines);
  EXPECT_TRUE(agree) << testing::PrintToString(lines);
  // Options that are not there, and fields that are not, are refused as usage errors.
  EXPECT_EQ(tvtool("form-set " + q(latex.path) + " " + q(dir.file("no.pdf")) + " fruit=Kiwi").status, 2);
  EXPECT_EQ(tvtool("form-set " + q(latex.path) + " " + q(dir.file("no.pdf")) + " nofield=1").status, 2);
  EXPECT_EQ(tvtool("form-set " + q(latex.path) + " " + q(dir.file("no.pdf")) + " who=a who=b").status, 2);
}

// Kids that loop and a Fields array far past the limit end quickly: a recorded error with what was
// read before it, or a read that passes over the loop.
TEST(FormFieldsTool, HostileFieldTreesEndWithARecordedErrorOrARepairedRead) {
  TempDir dir;
  auto pdf = [](const std::string& fields, const std::string& extra) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields " + fields + " >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [5 0 R] >>",
        "<< /FT /Tx /T (loop) /V (ok) /P 3 0 R /Kids [4 0 R 5 0 R] >>",
        "<< /Subtype /Widget /Parent 4 0 R /P 3 0 R /Rect [10 10 60 30] >>"};
    objects.push_back(extra);
    std::string out = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); i++) {
      offsets.push_back(out.size());
      out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
      char line[24];
      snprintf(line, sizeof line, "%010zu 00000 n \n", o);
      out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
  };
  const std::string loop = dir.file("loop.pdf");
  writeFile(loop, pdf("[4 0 R 4 0 R]", "<< >>"));
  ToolRun r = tvtool("form-fields " + q(loop));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("field \"loop\" type Tx flags 0 value \"ok\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("fields: 1"), std::string::npos) << r.out;

  std::string huge = "[4 0 R ";
  for (int i = 0; i < 1000000; i++) huge += "6 0 R ";
  huge += "]";
  const std::string big = dir.file("big.pdf");
  writeFile(big, pdf(huge, "<< /FT /Tx /T (many) /P 3 0 R /Subtype /Widget /Rect [0 0 5 5] >>"));
  ToolRun b = tvtool("form-fields " + q(big) + " 1");
  EXPECT_EQ(b.status, 0) << b.out;
  EXPECT_NE(b.out.find("field \"loop\""), std::string::npos) << b.out;
  EXPECT_NE(b.out.find("error 28"), std::string::npos) << b.out;
}

// A two-page form: a text field "name", a radio group "choice" of two kids and a text field
// "notes", their widgets on the pages given (1 or 2, in that order).
std::string formOnPages(int name, int first, int second, int notes) {
  auto page = [](int n) { return std::to_string(n + 2) + " 0 R"; };
  auto annots = [&](int n) {
    std::string out = "[";
    const int pages[] = {name, first, second, notes};
    const int objects[] = {6, 8, 9, 10};
    for (int i = 0; i < 4; i++)
      if (pages[i] == n) out += std::to_string(objects[i]) + " 0 R ";
    return out + "]";
  };
  return makePdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots " + annots(1) + " >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots " + annots(2) + " >>",
                  "<< /Fields [6 0 R 7 0 R 10 0 R] /DA (/Helv 0 Tf 0 g) >>",
                  "<< /FT /Tx /T (name) /V (Ann) /P " + page(name) + " /Subtype /Widget /Rect [10 10 110 30] >>",
                  "<< /FT /Btn /Ff 49152 /T (choice) /V /a /Kids [8 0 R 9 0 R] >>",
                  "<< /Subtype /Widget /Parent 7 0 R /P " + page(first) + " /Rect [10 40 30 60] /AS /a"
                  " /AP << /N << /a 11 0 R /Off 11 0 R >> >> >>",
                  "<< /Subtype /Widget /Parent 7 0 R /P " + page(second) + " /Rect [40 40 60 60] /AS /Off"
                  " /AP << /N << /b 11 0 R /Off 11 0 R >> >> >>",
                  "<< /FT /Tx /T (notes) /P " + page(notes) + " /Subtype /Widget /Rect [10 80 110 100] >>",
                  "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 0 >>\nstream\n\nendstream"});
}

// How many annotations each page's Annots lists as qpdf reads the file, "N N".
std::string annotsPerPage(const TempDir& dir, const std::string& file) {
  const std::string script = dir.file("annots.py");
  writeFile(script,
            "import json, sys\n"
            "d = json.load(sys.stdin)\n"
            "objs = d['qpdf'][1]\n"
            "val = lambda x: objs['obj:' + x]['value'] if isinstance(x, str) and x.endswith(' R') else x\n"
            "print(' '.join(str(len(val(val(p['object']).get('/Annots', [])))) for p in d['pages']))\n");
  return runStdout("qpdf --json " + q(file) + " 2>/dev/null | /usr/bin/python3 " + q(script)).out;
}

// Whether the file, written out by qpdf without object streams, names object 0 (a reference to an
// object that was freed).
bool namesObjectZero(const TempDir& dir, const std::string& file) {
  const std::string qdf = dir.file("plain.pdf");
  run("qpdf --qdf --object-streams=disable " + q(file) + " " + q(qdf));
  return runStdout("grep -ac ' 0 0 R' " + q(qdf)).out != "0\n";
}

// Deleting a page takes its widgets out of the form: qpdf reads no widget of it, the radio group
// keeps its kid on the other page, and deleting the only page with widgets leaves no form.
TEST(FormFieldsTool, DeletingAPageLeavesNoFieldPointingAtIt) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  TempDir dir;
  const std::string in = dir.file("two.pdf"), out = dir.file("one.pdf");
  writeFile(in, formOnPages(1, 1, 2, 2));
  ToolRun r = tvtool("delete " + q(in) + " " + q(out) + " 1");
  ASSERT_EQ(r.status, 0) << r.out;
  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;
  const std::vector<std::string> lines = qpdfFormLines(dir, out);
  ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "choice\tBtn\t49152\t/a\t1\t40 40 60 60\t/Off");
  EXPECT_EQ(lines[1], "notes\tTx\t0\t-\t1\t10 80 110 100\t-");
  ToolRun ours = tvtool("form-fields " + q(out));
  ASSERT_EQ(ours.status, 0) << ours.out;
  EXPECT_EQ(ours.out.find("widget page -"), std::string::npos) << ours.out;
  EXPECT_NE(ours.out.find("fields: 2"), std::string::npos) << ours.out;
  EXPECT_FALSE(namesObjectZero(dir, out));

  writeFile(in, formOnPages(1, 1, 1, 1));
  r = tvtool("delete " + q(in) + " " + q(out) + " 1");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  ToolRun form = run("qpdf --json --json-key=acroform " + q(out));
  EXPECT_NE(form.out.find("\"hasacroform\": false"), std::string::npos) << form.out;
}

// form-remove of a text field and of a radio group: the widgets leave their pages' Annots and the
// field leaves the tree; a name no page shows is the engine's error.
TEST(FormFieldsTool, FormRemoveTakesAFieldAndItsWidgetsOut) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  TempDir dir;
  const std::string in = dir.file("form.pdf"), text = dir.file("text.pdf"), group = dir.file("group.pdf");
  writeFile(in, formOnPages(1, 1, 2, 2));
  ToolRun r = tvtool("form-remove " + q(in) + " " + q(text) + " name");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("removed: widget page 1 [10 10 110 30]"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("removed: field \"name\""), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(text)).status, 0);
  EXPECT_EQ(annotsPerPage(dir, text), "1 2\n");
  std::vector<std::string> lines = qpdfFormLines(dir, text);
  ASSERT_EQ(lines.size(), 3u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[0].rfind("choice\t", 0), 0u);

  r = tvtool("form-remove " + q(text) + " " + q(group) + " choice");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("removed: widget page 2 [40 40 60 60]"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(group)).status, 0);
  EXPECT_EQ(annotsPerPage(dir, group), "0 1\n");
  lines = qpdfFormLines(dir, group);
  ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[0].rfind("notes\t", 0), 0u);
  ToolRun ours = tvtool("form-fields " + q(group));
  EXPECT_NE(ours.out.find("fields: 1"), std::string::npos) << ours.out;
  EXPECT_FALSE(namesObjectZero(dir, text));
  EXPECT_FALSE(namesObjectZero(dir, group));

  ToolRun unknown = tvtool("form-remove " + q(in) + " " + q(dir.file("no.pdf")) + " nofield");
  EXPECT_EQ(unknown.status, 1) << unknown.out;
  EXPECT_NE(unknown.out.find("error 15"), std::string::npos) << unknown.out;
}

}  // namespace
