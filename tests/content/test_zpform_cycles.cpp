// Forms that draw each other: a form reached again while it is being drawn is cut there, and a
// form drawn twice one after the other shows twice, as other readers show them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_testutil.h"
#include "reader_text_testutil.h"
#include "tool_testutil.h"

namespace {

std::string streamObject(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A page whose forms A (object 5) and B (object 6) each write "Hello world" a line lower than the
// form that drew them (so that no two copies overlap) and then run their own content after it.
std::string pageWithForms(const std::string& page, const std::string& a, const std::string& b) {
  const std::string resources = "/Resources << /Font << /F0 4 0 R >> /XObject << /A 5 0 R /B 6 0 R >> >>";
  auto form = [&](const std::string& more) {
    return streamObject("/Type /XObject /Subtype /Form /BBox [0 0 300 300] " + resources,
                        "BT /F0 12 Tf 20 250 Td (Hello world) Tj ET 1 0 0 1 0 -20 cm " + more);
  };
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] " + resources + " /Contents 7 0 R >>",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>", form(a),
                  form(b), streamObject("", page)});
}

TEST(FormCycles, AFormReachedInsideItselfIsCutThere) {
  if (!have("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
  TempDir dir;
  std::string file = dir.file("forms.pdf");
  // The glyphs of one "Hello world", as tvtool trace lists them.
  writeFile(file, pageWithForms("/B Do", "", ""));
  int perCopy = readertext::traceGlyphs(file);
  ASSERT_GT(perCopy, 0);

  struct Case {
    const char* name;
    std::string page, a, b;
    int copies;
  };
  const std::vector<Case> cases = {
      {"A draws itself", "/A Do", "/A Do", "", 1},
      {"A draws B, B draws A", "/A Do", "/B Do", "/A Do", 2},
      {"a cycle entered twice", "/A Do q 1 0 0 1 150 0 cm /A Do Q", "/B Do", "/A Do", 4},
      {"A drawn twice one after the other", "/A Do q 1 0 0 1 150 0 cm /A Do Q", "", "", 2},
      {"A draws B twice", "/A Do", "/B Do q 1 0 0 1 150 0 cm /B Do Q", "", 3},
  };
  for (const Case& c : cases) {
    writeFile(file, pageWithForms(c.page, c.a, c.b));
    int status = -1;
    std::string text = readertext::ours(file, &status);
    EXPECT_EQ(status, 0) << c.name << ": " << tvtool("text " + q(file)).out;
    EXPECT_EQ(readertext::count(text, "Hello world"), c.copies) << c.name << ": " << text;
    EXPECT_EQ(text, readertext::theirs(file)) << c.name;
    EXPECT_EQ(readertext::traceGlyphs(file), c.copies * perCopy) << c.name;
  }
}

}  // namespace
