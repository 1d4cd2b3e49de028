// Stored text boxes opened again: a box saved with auto-fit scaling and overset text keeps its
// text scale, its fitting settings and its overset flag when its page is prepared for editing, and
// again when the page is prepared a second time; the problem report finds both.
#include <gtest/gtest.h>

#include <string>

#include "analysis/dvkpage.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "analysis/dvkproblemreport.h"
#include "document/zpdoc.h"
#include "text/zpflightcheck.h"
#include "document/zppage.h"
#include "document/zpprivdict.h"
#include "edit/dvkbeginedit.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "text/zpstyle.h"
#include "text/zptlautofit.h"
#include "text/zptlgalley.h"
#include "editdoc_testutil.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

struct Opened : OpenedEditDoc {
  using OpenedEditDoc::OpenedEditDoc;
  ZPTextGalley* box() { return page ? zpPageGetGalleyList(page->corePage) : nullptr; }
};

// What the stored dict of the page's box says.
struct Stored {
  double scale = 0;
  int32_t shrinkFonts = 0;
  bool overset = false;
  int32_t change = 0;
};

Stored storedOf(ZPTextGalley* box) {
  Stored s;
  ZPDict* attribs = box ? zpGalleyGetAttribs(&box->group.header) : nullptr;
  if (!attribs) return s;
  s.scale = zpGalleyGetTextScale(box);
  s.shrinkFonts = zpStyleGetInt(attribs, "ShrinkFonts");
  s.overset = zpGalleyGetOversetFlag(box) != 0;
  zpGalleyGetAutofitChange(box, 0.1, &s.change);
  dvkErrorClear();
  return s;
}

// A page of one box whose stored dict says it was shrunk to 80% by auto-fit and left text overset,
// saved with the layout data an editor trusts when it opens the file again.
std::string savedFittedBox(TempDir& dir) {
  const std::string content = "BT /F1 12 Tf 72 700 Td (A first line of plain words) Tj 0 -14 Td (and a second line) Tj ET";
  const std::string in = dir.file("in.pdf"), out = dir.file("saved.pdf");
  writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                         "/Resources << /Font << /F1 5 0 R >> >> >>",
                         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  Opened o(in);
  EXPECT_NE(o.page, nullptr);
  if (!o.page || dvkPageBeginEdit(o.page, nullptr) != 0 || !o.box()) return "";
  ZPTextGalley* box = o.box();
  ZPDict* attribs = zpGalleyGetAttribs(&box->group.header);
  EXPECT_NE(attribs, nullptr);
  if (!attribs) return "";
  box->textScale = 0.8;
  EXPECT_EQ(zpStyleSetInt(attribs, "DoShrink", 1), 0);
  EXPECT_EQ(zpStyleSetInt(attribs, "ShrinkFonts", 1), 0);
  EXPECT_EQ(zpGalleySetOversetFlag(box, 1), 0);
  const int32_t pallex = zpSetAddPallexInfo(1);
  ZPPage* core = o.page->corePage;
  zpPageSetEdited(core);
  EXPECT_EQ(zpSerialiseRewritePage(core, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpDocAddChangeInfo(o.doc->doc), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpSerialise(out.c_str(), o.doc->doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  zpSetAddPallexInfo(pallex);
  return out;
}

}  // namespace

TEST(StoredBoxSettings, SurvivePreparingThePageAgain) {
  TempDir dir;
  const std::string saved = savedFittedBox(dir);
  ASSERT_FALSE(saved.empty());
  Opened o(saved);
  ASSERT_NE(o.page, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(dvkPageBeginEdit(o.page, nullptr), 0) << dvkErrorGetMessage();
  ZPTextGalley* box = o.box();
  ASSERT_NE(box, nullptr);
  const uint32_t id = box->galleyId;
  const Stored first = storedOf(box);
  EXPECT_NEAR(first.scale, 0.8, 1e-4);
  EXPECT_EQ(first.shrinkFonts, 1);
  EXPECT_TRUE(first.overset);
  EXPECT_EQ(first.change, 20);

  // A change that did not go through the lines: the page is built again from its content.
  zpPageSetEdited(o.page->corePage);
  ASSERT_EQ(dvkPageBeginEdit(o.page, nullptr), 0) << dvkErrorGetMessage();
  box = o.box();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->galleyId, id) << "the box built again is the stored one";
  const Stored again = storedOf(box);
  EXPECT_NEAR(again.scale, first.scale, 1e-4);
  EXPECT_EQ(again.shrinkFonts, 1);
  EXPECT_TRUE(again.overset);
  EXPECT_EQ(again.change, first.change);
}

// The page of an overset box says so, and the problem report of the reopened file (which prepares
// the pages that say so) reports its overset text and the scale auto-fit gave it.
TEST(StoredBoxSettings, ProblemReportOfTheReopenedFileFindsThem) {
  TempDir dir;
  const std::string saved = savedFittedBox(dir);
  ASSERT_FALSE(saved.empty());
  Opened o(saved);
  ASSERT_NE(o.doc, nullptr) << dvkErrorGetMessage();
  ZPFlightCheck* findings = nullptr;
  ASSERT_EQ(dvkDocProblemReport(o.doc, &findings), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpFlightCheckGetKindCount(findings, ZPFLIGHT_OVERSET), 1);
  EXPECT_EQ(zpFlightCheckGetKindCount(findings, ZPFLIGHT_AUTOFIT), 1);
  zpFlightCheckFree(findings);
}


// A page saved by tvtool flow whose box is overset says so in its own dictionary, which is what
// tells the problem report to prepare it.
TEST(StoredBoxSettings, AnOversetBoxMarksItsPageOverset) {
  TempDir dir;
  const std::string in = dir.file("in.pdf"), text = dir.file("text.txt"), out = dir.file("out.pdf");
  writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}));
  std::string words;
  for (int i = 0; i < 30; i++) words += "harbour lights shine over the quiet water tonight ";
  writeFile(text, words);
  const ToolRun r = tvtool("flow " + q(in) + " " + q(out) + " 1 --box 72,600,150,60 --text " + q(text));
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_NE(r.out.find("overset: yes"), std::string::npos) << r.out;
  // "page 1: N 0 R" names the page object.
  const ToolRun pages = run("qpdf --show-pages " + q(out));
  const size_t colon = pages.out.find(": ");
  ASSERT_NE(colon, std::string::npos) << pages.out;
  const int object = std::stoi(pages.out.substr(colon + 2));
  const ToolRun page = run("qpdf --show-object=" + std::to_string(object) + " " + q(out));
  EXPECT_NE(page.out.find("/Overset true"), std::string::npos) << page.out;
}
