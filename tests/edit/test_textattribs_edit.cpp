// Character attributes read from saved page content reach the characters of the text lines that
// beginning an edit builds, and a field's dict is found from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/dvkpage.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "analysis/runway.h"
#include "content/zptextvisual.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "text/zpstyle.h"
#include "text/zptext.h"
#include "text/zptlfield.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "tool_testutil.h"

namespace {

// The content stream is walked by hand-set attribute points: the PDF is written, opened and put
// into edit, then the text of every built line is flattened into one string, so a single
// comparison checks letters, order and attributes together.
TEST(TextAttribsEdit, CharactersOfTheBuiltLinesCarryTheirAttributesAndFields) {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  // Saved layout data (the private ModDate is the Info one) with a Field style of id 7.
  const std::string content =
      "BT /F1 12 Tf 72 700 Td /DravikObject << /Type /TextAttribs /FID 7 /SoftHyphen 1 >> DP (Ab) Tj "
      "/TextAttribsEnd MP (cd) Tj /DravikObject << /Type /TextAttribs /SuperScript 1 >> DP (ef) Tj ET";
  const std::string path = dir.file("saved.pdf");
  // Objects are numbered by their place in this list, so adding one in the middle shifts each "n 0
  // R" below it. The 7 in FIDArray is the field's ID, matched by /FID 7 in the content; the 7 in
  // "7 0 R" is an object number and only happens to be equal.
  writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R /Pallex << /ModDate (D:20260101) "
                           "/NamedStyles << /Field [7 0 R] >> >> >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 4 0 R "
                           "/Resources << /Font << /F1 5 0 R >> >> /FIDArray [7] >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                           "<< /ModDate (D:20260101) >>",
                           "<< /Type /Field /ID 7 /CalloutName (Signer) >>"},
                          "", "1 0 R", "%PDF-1.6\n", "/Info 6 0 R"));
  Runway* runway = runwayCreate(nullptr);
  DVKDoc* doc = dvkDocOpen(runway, path.c_str(), 0);
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  DVKPage* page = dvkDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(dvkPageBeginEdit(page, nullptr), 0) << dvkErrorGetMessage();

  // Each character of the lines: its letter, FID, SoftHyphen and SuperScript.
  std::string seen;
  // Both loops share this counter, so a list that runs in a ring ends in a failed comparison
  // instead of a hang.
  int32_t guard = 0;
  // The galley check stops at the first line that belongs to another galley, so a line chain
  // running on through several galleys is not read twice.
  for (ZPTextGalley* g = zpPageGetGalleyList(page->corePage); g && guard++ < 100; g = g->nextGalley)
    for (ZPTLine* l = g->firstLine; l && l->galley == g && guard++ < 1000; l = l->next)
      for (int32_t i = 0; i < l->count; i++) {
        ZPText* t = zpVisualAsText(l->chars[i]);
        const uint16_t code = t && t->chars && t->chars->count ? t->chars->chars[0].code : 0;
        // Drops code 0, given above to anything without a character, as well as spaces and
        // paragraph marks; past this point t is not null.
        if (code < 'A' || code > 'z') continue;
        seen += char(code);
        seen += "(" + std::to_string(zpTextGetFID(l->chars[i])) + "," +
                std::to_string(zpStyleGetInt(t->textAttribs, "SoftHyphen")) + "," +
                std::to_string(zpStyleGetInt(t->textAttribs, "SuperScript")) + ")";
        if (code == 'A') {
          ZPDict* field = zpTextGetFieldDict(l->chars[i]);
          ASSERT_NE(field, nullptr);
          char* name = zpStyleGetStr(field, "CalloutName");
          EXPECT_STREQ(name, "Signer");
          free(name);
        }
      }
  // An attribute point holds until the next one: "Ab" has FID 7 and SoftHyphen 1, the end mark
  // returns "cd" to FID -1 and zeros, and "ef" gets SuperScript alone.
  EXPECT_EQ(seen, "A(7,1,0)b(7,1,0)c(-1,0,0)d(-1,0,0)e(-1,0,1)f(-1,0,1)");

  // The undo steps are flushed while the document that owns the selection still exists; the rest
  // is freed in reverse order of creation.
  zpSelectUndoFlush(zpDocGetSelect(dvkDocGetZPDoc(doc)));
  dvkPageFree(page);
  dvkDocFree(doc);
  runwayFree(runway);
}

}  // namespace
