// The export commands' own services: the articles counted as starting on a page (the walk stops at
// a thread without beads), the forbidden export of a document that may not be copied or of none,
// and the names of the export formats and render resolutions.
#include <gtest/gtest.h>

#include <string>

#include "annots/zparticle.h"
#include "document/doc_testutil.h"
#include "gui/shell/orvalounek_export.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"

namespace {

TEST(ExportCommands, ArticlesStartingOnAPageAreCountedUpToAThreadWithoutBeads) {
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  MemDoc doc;
  ASSERT_EQ(doc.definePages(3, "/MediaBox [0 0 612 792]"), 0);
  const ZPRect r{700, 72, 600, 300};
  // Threads starting on pages 1, 1 and 2 (0-based 0, 0, 1); the second also has a bead on page 3.
  for (int32_t first : {0, 0, 1}) {
    ZPDict* thread = zpDocAddThread(doc.doc);
    ASSERT_NE(thread, nullptr);
    ASSERT_NE(zpThreadInsertBead(doc.doc, thread, nullptr, first, &r), nullptr);
    if (first == 0 && zpDocGetThreadIndex(doc.doc, thread) == 1) ASSERT_NE(zpThreadInsertBead(doc.doc, thread, nullptr, 2, &r), nullptr);
  }
  EXPECT_EQ(CountArticlesStartingOnPage(doc.doc, 0), 2);
  EXPECT_EQ(CountArticlesStartingOnPage(doc.doc, 1), 1);
  EXPECT_EQ(CountArticlesStartingOnPage(doc.doc, 2), 0);  // a later bead is no start
  EXPECT_EQ(CountArticlesStartingOnPage(nullptr, 0), 0);
  // A thread without beads ends the walk: the thread after it is not counted.
  ASSERT_NE(zpDocAddThread(doc.doc), nullptr);
  ZPDict* last = zpDocAddThread(doc.doc);
  ASSERT_NE(zpThreadInsertBead(doc.doc, last, nullptr, 1, &r), nullptr);
  EXPECT_EQ(CountArticlesStartingOnPage(doc.doc, 1), 1);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  // Without an active document nothing may be exported; a document that may be copied may.
  EXPECT_TRUE(IsExportForbidden(nullptr));
  EXPECT_FALSE(IsExportForbidden(doc.doc));
}

TEST(ExportCommands, FormatNamesAndResolutions) {
  const char* names[] = {"Plain Text", "Simple HTML", "HTML 3",         "HTML 4",  "HTML 4 - CSS", "Epub",
                         "Epub - CSS", "RTF",         "Microsoft Word", "Scrivon", "Palm Doc"};
  for (int32_t code = 0; code < 11; code++) EXPECT_EQ(GetExportFormatName(code), names[code]) << code;
  EXPECT_EQ(GetExportFormatName(11), "");
  EXPECT_EQ(GetExportFormatName(-1), "");
  EXPECT_STREQ(RenderResolutionText(0), "72");
  EXPECT_STREQ(RenderResolutionText(2), "150");
  EXPECT_STREQ(RenderResolutionText(8), "1200");
  EXPECT_STREQ(RenderResolutionText(9), "");
}

}  // namespace
