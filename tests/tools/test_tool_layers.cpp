// tvtool layers and layer-rename: the layers pane's tree of a hand-written layered file, and a
// rename that qpdf reads back from the saved file (as a UTF-16 text string when it needs one).
#include <gtest/gtest.h>

#include <string>

#include "layers_testutil.h"
#include "tool_testutil.h"

namespace {

struct ToolLayers : ::testing::Test {
  TempDir dir;
  std::string in = dir.file("layers.pdf");
  void SetUp() override { writeFile(in, layeredPdf()); }
};

TEST_F(ToolLayers, TheTreeShowsLabelsNestingAndStates) {
  ToolRun r = tvtool("layers " + q(in));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "label Map\n  on Roads\n    on Rivers\n    off Towns\n");
  // A file without layers lists nothing.
  const std::string plain = dir.file("plain.pdf");
  writeFile(plain, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"}));
  r = tvtool("layers " + q(plain));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

TEST_F(ToolLayers, ARenameIsSavedAndWrongNamesAreRefused) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is needed";
  const std::string out = dir.file("renamed.pdf");
  ToolRun r = tvtool("layer-rename " + q(in) + " " + q(out) + " Rivers 'Flüsse'");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  const std::string json = run("qpdf --json=2 --json-key=qpdf " + q(out)).out;
  EXPECT_NE(json.find("\"/Name\": \"u:Flüsse\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"/Name\": \"u:Roads\""), std::string::npos) << json;
  EXPECT_EQ(json.find("Rivers"), std::string::npos);
  EXPECT_EQ(json.find("/State"), std::string::npos) << "the in-memory switches are never written";

  for (const char* names : {"Nowhere X", "Rivers ''"}) {
    const std::string refused = dir.file("refused.pdf");
    EXPECT_EQ(tvtool("layer-rename " + q(in) + " " + q(refused) + " " + names).status, 2) << names;
    EXPECT_FALSE(exists(refused)) << names;
  }
}

}  // namespace
