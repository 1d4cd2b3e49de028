// tvtool form-data and form-import on forms of reportlab and pdflatex (hyperref): the FDF is read
// by qpdf, the XFDF is well-formed for xmllint, and importing either into the unfilled form gives
// the fields form-set gave.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pdf_bytes_testutil.h"
#include "render/render_testutil.h"
#include "tool_testutil.h"

namespace {

// The first three members go to producedFileOf to obtain the unfilled form; values is what
// form-set then writes into it.
struct Case {
  const char* script;
  const char* cache;
  const char* name;
  // Goes into the shell command without q(), so an argument holding spaces, & or < needs its own
  // single quotes here.
  const char* values;  // form-set's NAME=VALUE arguments, already quoted
};

// The second form names fruit twice to choose two options of one list box, Apple by its text and u
// by its export value, so the exported data must carry several values for one field.
const Case kCases[] = {
    {"tools/annot_producers.py", "annot-fixtures", "reportlab-form", "'name=Grüße (x) & <y>' tick=Off choice=b pick=One"},
    {"tools/form_producers.py", "form-fixtures", "hyperref-form",
     "who='Bob & Co' agree=Off colour=Blue fruit=Apple fruit=u 'notes=two words'"},
};

TEST(FormDataTool, ExportedDataImportedIntoTheUnfilledFormGivesTheValuesFormSetGave) {
  if (!have("qpdf") || !have("xmllint")) GTEST_SKIP() << "qpdf or xmllint is not installed";
  // Counts the forms that got through the whole round trip; at zero the test reports a skip
  // instead of passing without having compared anything.
  int judged = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const textfixtures::File& made = rendertest::producedFileOf(c.script, c.cache, c.name);
    // A producer that isn't installed only drops its own case, while one that ran and failed ends
    // the test.
    if (!made.missing.empty()) {
      std::cerr << c.name << ": " << made.missing << "\n";
      continue;
    }
    ASSERT_TRUE(made.failed.empty()) << made.failed;
    const std::string filled = dir.file("filled.pdf");
    ToolRun set = tvtool("form-set " + q(made.path) + " " + q(filled) + " " + c.values);
    ASSERT_EQ(set.status, 0) << set.out;

    const std::string fdf = dir.file("data.fdf"), xfdf = dir.file("data.xfdf"), query = dir.file("data.txt");
    // The output's extension picks the format. The .txt data is only checked for being non-empty
    // and is not imported below.
    for (const std::string& out : {fdf, xfdf, query}) {
      ToolRun r = tvtool("form-data " + q(filled) + " " + q(out));
      ASSERT_EQ(r.status, 0) << r.out;
    }
    ToolRun json = run("qpdf --json=2 " + q(fdf));
    // qpdf exits with 3 when it read the file but had warnings, which is accepted for an FDF.
    EXPECT_TRUE(json.status == 0 || json.status == 3) << json.out;
    EXPECT_NE(json.out.find("\"/Fields\""), std::string::npos) << json.out;
    ToolRun lint = run("xmllint --noout " + q(xfdf));
    EXPECT_EQ(lint.status, 0) << lint.out;
    EXPECT_FALSE(readFile(query).empty());

    const ToolRun want = tvtool("form-fields " + q(filled));
    ASSERT_EQ(want.status, 0) << want.out;
    const std::vector<std::string> wantQpdf = qpdfFormLines(dir, filled);
    // Each import starts from the unfilled form, not from filled.pdf, so values that match must
    // have come through the data file.
    for (const std::string& data : {fdf, xfdf}) {
      SCOPED_TRACE(data);
      const std::string imported = dir.file("imported.pdf");
      ToolRun r = tvtool("form-import " + q(made.path) + " " + q(data) + " " + q(imported));
      ASSERT_EQ(r.status, 0) << r.out;
      EXPECT_NE(r.out.find("fields set: "), std::string::npos) << r.out;
      EXPECT_EQ(run("qpdf --check " + q(imported)).status, 0);
      // The whole listing is compared as text, so flags, rectangles and states must match as well
      // as values.
      EXPECT_EQ(tvtool("form-fields " + q(imported)).out, want.out);
      EXPECT_EQ(qpdfFormLines(dir, imported), wantQpdf);
    }
    judged++;
  }
  if (!judged) GTEST_SKIP() << "no form producer is installed";
}

TEST(FormDataTool, RefusesUnknownFormatsAndReportsUnreadableData) {
  TempDir dir;
  const std::string pdf = dir.file("blank.pdf");
  writeFile(pdf, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"}));
  // An unknown extension is a usage error, status 2; the unreadable data below has a known
  // extension and fails with status 1 instead.
  EXPECT_EQ(tvtool("form-data " + q(pdf) + " " + q(dir.file("out.csv"))).status, 2);
  // A document without fields gives the bare FDF.
  const std::string fdf = dir.file("out.fdf");
  ASSERT_EQ(tvtool("form-data " + q(pdf) + " " + q(fdf)).status, 0);
  EXPECT_EQ(readFile(fdf).find("/Fields"), std::string::npos) << readFile(fdf);
  writeFile(dir.file("bad.fdf"), "not form data");
  ToolRun r = tvtool("form-import " + q(pdf) + " " + q(dir.file("bad.fdf")) + " " + q(dir.file("o.pdf")));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("error "), std::string::npos) << r.out;
}

}  // namespace
