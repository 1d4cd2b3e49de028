// The problem report of an editor document: the pages marked as holding overset text are prepared
// for editing before the preflight, the others are left alone, and a stop by the user during the
// preparation is told, never taken for "no problems".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/doc_testutil.h"
#include "document/dvkdoc.h"
#include "analysis/dvkproblemreport.h"
#include "analysis/runway.h"
#include "text/zpflightcheck.h"
#include "runtime/dvkprogress.h"
#include "tool_testutil.h"

namespace {

class ProblemReportTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ScopedEnv data{"XDG_DATA_HOME", dir.file("data").c_str()};
  Runway* runway = nullptr;
  DVKDoc* doc = nullptr;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    runway = runwayCreate(nullptr);
    ASSERT_NE(runway, nullptr);
    const std::string path = dir.file("overset.pdf");
    writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Overset true >>"}));
    doc = dvkDocOpen(runway, path.c_str(), 0);
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  }
  void TearDown() override {
    dvkDocFree(doc);
    runwaySetProgress(runway, nullptr);
    runwayFree(runway);
  }
};

}  // namespace

TEST_F(ProblemReportTest, OversetPagesArePreparedAndEveryPageChecked) {
  ZPFlightCheck* findings = reinterpret_cast<ZPFlightCheck*>(1);
  EXPECT_EQ(dvkDocProblemReport(doc, &findings), 0) << dvkErrorGetMessage();
  // The pages hold no text boxes: nothing to report.
  EXPECT_EQ(findings, nullptr);
  EXPECT_EQ(dvkDocPageIsLoaded(doc, 0), 0);
  EXPECT_EQ(dvkDocPageIsLoaded(doc, 1), 1);  // held, prepared for editing
}

TEST_F(ProblemReportTest, AStoppedPreparationIsToldAndMissingArgumentsRefused) {
  DVKProgress* progress = dvkProgressCreate(2);
  ASSERT_NE(progress, nullptr);
  dvkProgressSetCallbacks(progress, nullptr, nullptr, [](void*) { return 1; }, nullptr, nullptr);
  runwaySetProgress(runway, progress);
  ZPFlightCheck* findings = nullptr;
  EXPECT_EQ(dvkDocProblemReport(doc, &findings), DVK_ERR_CANCEL);
  EXPECT_EQ(findings, nullptr);
  runwaySetProgress(runway, nullptr);
  dvkProgressFree(progress);

  EXPECT_EQ(dvkDocProblemReport(nullptr, &findings), DVK_ERR_MISSING_ARGS);
  EXPECT_EQ(dvkDocProblemReport(doc, nullptr), DVK_ERR_MISSING_ARGS);
}
