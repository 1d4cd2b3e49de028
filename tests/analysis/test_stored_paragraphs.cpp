// Text boxes this editor saved, opened again and prepared for editing: the paragraphs that their
// saved paragraph marks end stay paragraphs, however evenly their lines stand, while the file's
// layout stamp says the layout data is trusted. Judged through the engine (the paragraphs of the
// prepared box) and by pdftotext, qpdf and pdftoppm on the files saved again.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "analysis/dvkpage.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "document/zpprivdict.h"
#include "edit/dvkbeginedit.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "text/zptlchars.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "editdoc_testutil.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "raster_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// A page with a line of text above where the boxes go, so that what else the page shows is seen.
std::string headedPage(TempDir& dir) {
  const std::string content = "BT /F1 10 Tf 20 380 Td (Header line) Tj ET";
  const std::string path = dir.file("page.pdf");
  writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 4 0 R "
                           "/Resources << /Font << /F1 5 0 R >> >> >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  return path;
}

struct Opened : OpenedEditDoc {
  using OpenedEditDoc::OpenedEditDoc;
  // The text of each paragraph of the prepared page's box that holds needle ("" when none).
  std::vector<std::string> paragraphsOf(const std::string& needle) {
    for (ZPTextGalley* g = page ? zpPageGetGalleyList(page->corePage) : nullptr; g; g = g->nextGalley) {
      std::vector<std::string> paras(1);
      for (ZPTLine* l = zpTLGetFirstLine(g->firstLine); l; l = l->next) {
        for (int32_t i = 0; i < l->count; i++) {
          const ichar u = zpTLGetUnichar(l, i);
          if (u == ZPTL_BLANK) paras.back() += ' ';
          else if (!zpTLIsControlChar(l, i)) paras.back() += static_cast<char>(u < 128 ? u : '?');
        }
        if (zpTLIsParaEnd(l)) paras.emplace_back();
      }
      if (paras.back().empty()) paras.pop_back();
      for (const std::string& p : paras)
        if (p.find(needle) != std::string::npos) return paras;
    }
    return {};
  }
  // Saves the prepared page again as the editor does, with its layout data; 0 or the error.
  int saveAs(const std::string& out) {
    const int32_t pallex = zpSetAddPallexInfo(1);
    zpPageSetEdited(page->corePage);
    int rc = zpSerialiseRewritePage(page->corePage, 0);
    if (!rc) rc = zpDocAddChangeInfo(doc->doc);
    if (!rc) rc = zpSerialise(out.c_str(), doc->doc, 0, 0, 0, 0, 0, nullptr, 0);
    zpSetAddPallexInfo(pallex);
    return rc;
  }
};

// The lines pdftotext -layout reads from the file, each trimmed, blank ones left out.
std::vector<std::string> layoutLines(const std::string& pdf) {
  std::istringstream in(runStdout("pdftotext -layout " + q(pdf) + " - 2>/dev/null").out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    const size_t start = line.find_first_not_of(" \f"), end = line.find_last_not_of(" \f");
    if (start != std::string::npos) lines.push_back(line.substr(start, end - start + 1));
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += "[" + l + "]";
  return s;
}

const std::vector<std::string> kTyped = {
    "A first paragraph long enough to wrap over more than one line of its box.",
    "Second paragraph here.",
    "Third one.",
};

}  // namespace

// Three paragraphs typed into a new box, their lines evenly spaced as the layout sets them: the
// page prepared again from the saved file, saved, and prepared once more holds the three, the
// wrapped first one whole; typing into it reflows only its first paragraph, and what was saved
// again draws as before.
TEST(StoredParagraphs, TypedParagraphsComeBackWhenThePageIsPreparedAgain) {
  TempDir dir;
  const std::string page = headedPage(dir), typed = dir.file("typed.pdf"), again = dir.file("again.pdf"),
                    script = dir.file("script.txt");
  writeFile(script, "new-text-box 1 50 100 250 300 --size 12\ntype " + kTyped[0] + "\\n" + kTyped[1] + "\\n" +
                        kTyped[2] + "\n");
  const ToolRun made = tvtool("edit " + q(page) + " " + q(typed) + " --script " + q(script));
  ASSERT_EQ(made.status, 0) << made.out;
  ASSERT_NE(tvtool("styles " + q(typed)).out.find("layout stamp: current"), std::string::npos);

  {
    Opened o(typed);
    ASSERT_NE(o.page, nullptr) << dvkErrorGetMessage();
    ASSERT_EQ(dvkPageBeginEdit(o.page, nullptr), 0) << dvkErrorGetMessage();
    EXPECT_EQ(o.paragraphsOf("Second"), kTyped);
    ASSERT_EQ(o.saveAs(again), 0) << dvkErrorGetMessage();
  }
  {
    Opened o(again);
    ASSERT_NE(o.page, nullptr) << dvkErrorGetMessage();
    ASSERT_EQ(dvkPageBeginEdit(o.page, nullptr), 0) << dvkErrorGetMessage();
    EXPECT_EQ(o.paragraphsOf("Second"), kTyped) << "prepared a second time";
  }
  EXPECT_EQ(run("qpdf --check " + q(again)).status, 0);
  const double apart = differingShare(renderPdftoppm(dir, typed, 1, "typed"), renderPdftoppm(dir, again, 1, "again"));
  EXPECT_EQ(apart, 0.0);

  // A letter typed before the first word reflows that paragraph; the others keep their own lines.
  const std::string x = dir.file("x.pdf");
  const ToolRun t = tvtool("type " + q(again) + " " + q(x) + " 1 --at 51,291 --text Z");
  ASSERT_EQ(t.status, 0) << t.out;
  EXPECT_EQ(run("qpdf --check " + q(x)).status, 0);
  const std::vector<std::string> lines = layoutLines(x);
  ASSERT_GE(lines.size(), 5u) << joined(lines);
  EXPECT_EQ(lines[0], "Header line");
  EXPECT_EQ(lines[1].rfind("ZA first paragraph", 0), 0u) << joined(lines);
  EXPECT_EQ(lines[lines.size() - 2], kTyped[1]) << joined(lines);
  EXPECT_EQ(lines.back(), kTyped[2]) << joined(lines);
}

// tvtool flow --layout-data saves with the layout stamp: the box's stored settings and paragraphs
// are trusted when the file is opened again, and the page prepared and saved draws as flowed.
TEST(StoredParagraphs, FlowWithLayoutDataComesBackAsWritten) {
  TempDir dir;
  const std::string page = headedPage(dir), text = dir.file("paras.txt"), plain = dir.file("plain.pdf"),
                    flowed = dir.file("flowed.pdf"), again = dir.file("again.pdf");
  writeFile(text, "Alpha beta gamma\n\nDelta next words\n");
  const std::string args = " 1 --box 72,100,250,200 --text " + q(text) + " --font Times-Roman --size 12";
  ToolRun r = tvtool("flow " + q(page) + " " + q(plain) + args);
  ASSERT_EQ(r.status, 0) << r.out;
  r = tvtool("flow " + q(page) + " " + q(flowed) + args + " --layout-data");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("paragraphs: 2"), std::string::npos) << r.out;
  EXPECT_NE(tvtool("styles " + q(plain)).out.find("layout stamp: not current"), std::string::npos);
  EXPECT_NE(tvtool("styles " + q(flowed)).out.find("layout stamp: current"), std::string::npos);
  EXPECT_EQ(run("qpdf --check " + q(flowed)).status, 0);

  Opened o(flowed);
  ASSERT_NE(o.page, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(dvkPageBeginEdit(o.page, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(o.paragraphsOf("Alpha"), (std::vector<std::string>{"Alpha beta gamma", "Delta next words"}));
  ASSERT_EQ(o.saveAs(again), 0) << dvkErrorGetMessage();
  EXPECT_EQ(run("qpdf --check " + q(again)).status, 0);
  EXPECT_EQ(layoutLines(again), (std::vector<std::string>{"Header line", "Alpha beta gamma", "Delta next words"}));
  EXPECT_EQ(differingShare(renderPdftoppm(dir, flowed, 1, "flowed"), renderPdftoppm(dir, again, 1, "again")), 0.0);
}
