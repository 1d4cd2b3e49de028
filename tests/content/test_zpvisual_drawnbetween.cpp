// What lies drawn between two characters in display-list order: line building keeps clip text
// apart when a picture was painted between its characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/content_testutil.h"
#include "content/zpvisual.h"
#include "runtime/diag.h"

namespace {

const char* kResources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

class DrawnBetween : public ContentFileTest {
 protected:
  std::vector<ZPVisual*> texts;
  ZPVisual* painted = nullptr;  // the only path that is not a clip

  void load(const std::string& middle) {
    const std::string content = "BT /F1 12 Tf 10 80 Td (A) Tj ET\n" + middle + "\nBT /F1 12 Tf 10 20 Td (B) Tj ET\n";
    ASSERT_NE(loadContent(content, "0 0 100 100", kResources), nullptr) << dvkErrorGetMessage();
    texts.clear();
    painted = nullptr;
    for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v)) {
      if (zpVisualGetType(v) == ZPVISUAL_TEXT) texts.push_back(v);
      if (zpVisualGetType(v) == ZPVISUAL_PATH && !zpVisualIsClipPath(v)) painted = v;
    }
    ASSERT_GE(texts.size(), 2u);
  }
};

TEST_F(DrawnBetween, OnlyAPaintedShapeInsideTheBoxCounts) {
  const ZPRect everywhere{100, 0, 0, 100};  // top, left, bottom, right
  const ZPRect corner{100, 90, 90, 100};
  struct Row {
    const char* middle;
    const ZPRect* box;
    bool found;
  } rows[] = {
      {"20 40 30 20 re f", &everywhere, true},
      {"20 40 30 20 re S", nullptr, true},
      {"20 40 30 20 re f", &corner, false},
      {"20 40 30 20 re n", &everywhere, false},        // unpainted
      {"q 20 40 30 20 re W n Q", &everywhere, false},  // a clip only
      {"", &everywhere, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.middle);
    load(r.middle);
    ZPVisual* first = texts.front();
    ZPVisual* last = texts.back();
    ZPVisual* found = zpVisualDrawnBetween(r.box, first, last);
    EXPECT_EQ(found != nullptr, r.found);
    if (r.found) {
      EXPECT_EQ(found, painted);
    }
    // Walking back from the earlier character never meets the later one.
    EXPECT_EQ(zpVisualDrawnBetween(r.box, last, first), nullptr);
  }
  EXPECT_EQ(zpVisualDrawnBetween(nullptr, nullptr, texts.back()), nullptr);
}

}  // namespace
