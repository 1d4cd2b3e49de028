#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "document/zpdoc.h"
#include "pdf/zpd.h"
#include "pdf/zpfobject.h"
#include "pdf/zpxref.h"
#include "pdf/zpxref_internal.h"
#include "runtime/diag.h"
#include "pdf_testutil.h"
#include "tool_testutil.h"
#include "testutil.h"

TEST(XRefFile, FreeEntriesOfTheFileAreNeverHandedOutAgain) {
  // Object 4 is free in the file but still named by the catalog: a new object must not take its
  // number, or the stale reference would name the new object.
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  std::string pdf = makePdf({"<< /Type /Catalog /Pages 2 0 R /Extra 4 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>", "null"});
  pdf = withXRefEntry(pdf, 4, "0000000000 00000 f \n");
  TempDir dir;
  std::string path = dir.file("free.pdf");
  writeFile(path, pdf);
  ZPDoc* doc = zpDocOpen(path.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  EXPECT_FALSE(zpXRefIsUsed(doc, zpRefPack(4, 0)));
  uint32_t fresh = zpXRefNewRef(doc);
  EXPECT_NE(zpRefNumber(fresh), 4u);
  EXPECT_FALSE(zpXRefIsUsed(doc, zpRefPack(4, 0)));
  zpDocClose(doc);
}

