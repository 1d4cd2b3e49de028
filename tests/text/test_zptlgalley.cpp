#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "document/doc_testutil.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptlreflow.h"

namespace {

// The layout engine's galley work is still to come: each entry point says so, naming itself,
// instead of answering as if the work were done.
TEST(GalleyLayout, EntryPointsSayTheyAreNotAvailableYet) {
  ScopedGlobal global;
  struct Case {
    const char* name;
    std::function<int()> call;
  } cases[] = {
      {"zpTLFinishNewLines", [] { return zpTLFinishNewLines(nullptr); }},
      {"zpTLCreateTabs", [] { return zpTLCreateTabs(nullptr); }},
      {"zpTLDetectLists", [] { return zpTLDetectLists(nullptr); }},
      {"zpPageReflowGalleys", [] { return zpPageReflowGalleys(nullptr); }},
      {"zpTLReflow", [] { return zpTLReflow(nullptr, 0, nullptr); }},
      {"zpTextSplitAtBlanks", [] { return zpTextSplitAtBlanks(nullptr, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dvkErrorClear();
    EXPECT_EQ(c.call(), DVK_ERR_NOT_IN_VERSION);
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NOT_IN_VERSION);
    EXPECT_NE(std::strstr(dvkErrorGetMessage(), c.name), nullptr) << dvkErrorGetMessage();
  }
}

}  // namespace
