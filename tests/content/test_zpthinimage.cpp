// Joining thin image strips: one-row strips and stacked tiles of one picture become a chain under
// their first image; strips of other colours or under other clips stay apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/zpimage.h"
#include "content/zpthinimage.h"
#include "content_testutil.h"
#include "pdf/zpsettings.h"

namespace {

// An inline grey image of w x h samples drawn at (x, y) scaled to sw x sh.
std::string image(float x, float y, int w, int h, float sw, float sh, const std::string& space = "/G") {
  int comps = space == "/RGB" ? 3 : 1;
  char cm[128];
  snprintf(cm, sizeof cm, "q %g 0 0 %g %g %g cm ", sw, sh, x, y);
  return std::string(cm) + "BI /W " + std::to_string(w) + " /H " + std::to_string(h) + " /BPC 8 /CS " + space +
         " ID " + std::string(static_cast<size_t>(w * h * comps), '\x01') + " EI Q\n";
}

// A one-row strip 10 samples wide at height y.
std::string strip(float y, const std::string& space = "/G") { return image(0, y, 10, 1, 10, 1, space); }

class ThinImage : public ContentFileTest {
 protected:
  // The page's top-level visuals after joining.
  std::vector<ZPVisual*> join(const std::string& content) {
    ZPVisual* first = loadContent(content, "0 0 400 400");
    EXPECT_EQ(status, 0) << dvkErrorGetMessage();
    EXPECT_EQ(CombineThinImages(page), 0) << dvkErrorGetMessage();
    std::vector<ZPVisual*> out;
    for (ZPVisual* v = first ? page->head->next : nullptr; v; v = v->next) out.push_back(v);
    return out;
  }

  // The bottoms of the images chained after head, in chain order.
  static std::vector<float> chain(ZPVisual* head) {
    std::vector<float> out;
    for (ZPVisual* s = zpImageGetNextStrip(head); s && out.size() < 100; s = zpImageGetNextStrip(s))
      out.push_back(reinterpret_cast<ZPImageVisual*>(s)->header.bbox.bottom);
    return out;
  }
};

}  // namespace

TEST_F(ThinImage, OneRowStripsJoinInTwoPassesAndTheRestHeadTheirOwnChain) {
  std::string content;
  for (int i = 0; i < 10; i++) content += strip(static_cast<float>(i));  // S1 at 0 ... S10 at 9
  std::vector<ZPVisual*> list = join(content);
  ASSERT_EQ(list.size(), 2u);
  // The first pass takes S2, S4, ... (each follower passed over), the second S3 and S7; S5 heads
  // the chain of what is left.
  EXPECT_EQ(chain(list[0]), (std::vector<float>{1, 3, 5, 7, 9, 2, 6}));
  EXPECT_EQ(chain(list[1]), (std::vector<float>{8}));
  EXPECT_FLOAT_EQ(list[1]->bbox.bottom, 4);

  ZPImage* head = zpVisualGetImage(list[0]);
  EXPECT_EQ(head->savedHeight, 1u);
  EXPECT_EQ(head->savedWidth, 10u);
  EXPECT_EQ(head->height, 10u);  // the rounded height of the chain's box
  EXPECT_EQ(head->width, 10u);
  EXPECT_FLOAT_EQ(list[0]->bbox.top, 10);
  EXPECT_FLOAT_EQ(reinterpret_cast<ZPImageVisual*>(list[0])->savedBox.top, 1);
  EXPECT_EQ(zpImageIsChained(list[0]), 1);
  // The chain is measured by its box: 10 samples over 10 units is 72 pixels per inch.
  float ppiX = 0, ppiY = 0;
  EXPECT_EQ(zpImageGetResolution(page, list[0], &ppiX, &ppiY, nullptr, nullptr), 0);
  EXPECT_FLOAT_EQ(ppiX, 72);
  EXPECT_FLOAT_EQ(ppiY, 72);
}

TEST_F(ThinImage, StripsOfOtherColoursOrUnderOtherClipsStayApart) {
  struct Case {
    const char* name;
    std::string middle;
    size_t listed;  // top-level visuals after joining
  } cases[] = {
      {"a colour strip between grey ones", strip(1, "/RGB"), 2},
      {"a strip under a clip", "q 0 0 100 1.5 re W n " + strip(1) + "Q\n", 2},
      {"an Indexed strip over RGB joins RGB", strip(1, "[/I /RGB 1 <ff000000ff00>]"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool rgb = std::string(c.name).find("RGB") != std::string::npos;
    std::string outer = rgb ? "/RGB" : "/G";
    std::vector<ZPVisual*> list = join(strip(0, outer) + c.middle + strip(2, outer));
    ASSERT_EQ(list.size(), c.listed);
    // The outer strips join each other in every case; the middle one only when it fits.
    std::vector<float> joined = chain(list[0]);
    if (c.listed == 1) EXPECT_EQ(joined, (std::vector<float>{1, 2}));
    else EXPECT_EQ(joined, (std::vector<float>{2}));
  }
}

TEST_F(ThinImage, StackedTilesJoinWhenTheirEdgesMeet) {
  struct Case {
    const char* name;
    float firstTop, secondBottom;
    bool joined;
  } cases[] = {
      {"edge to edge", 10, 10, true},
      {"edges that round to one number", 10.3f, 9.8f, true},
      {"a gap of one unit", 10, 11, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ZPVisual*> list =
        join(image(0, 0, 8, 4, 20, c.firstTop) + image(0, c.secondBottom, 8, 6, 20, 10) + "0 0 1 1 re f\n");
    ASSERT_EQ(list.size(), c.joined ? 2u : 3u);
    ZPImage* head = zpVisualGetImage(list[0]);
    if (c.joined) {
      EXPECT_EQ(head->height, 10u);  // 4 + 6 rows
      EXPECT_EQ(head->savedHeight, 4u);
      EXPECT_EQ(head->width, 8u);
      EXPECT_FLOAT_EQ(list[0]->bbox.top, c.secondBottom + 10);
    } else {
      EXPECT_EQ(zpImageGetNextStrip(list[0]), nullptr);
      EXPECT_EQ(head->height, 4u);
    }
  }
}

TEST_F(ThinImage, APageAboveTheComplexityLimitIsLeftAsItIs) {
  int32_t before = zpGetComplexityLimit();
  zpSetComplexityLimit(2);
  std::vector<ZPVisual*> list = join(strip(0) + strip(1) + strip(2));
  zpSetComplexityLimit(before);
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(zpImageGetNextStrip(list[0]), nullptr);
}

TEST(ThinImageGeometry, StackedAndNearBoxes) {
  ZPRect a{10, 0, 0, 10};  // top, left, bottom, right
  ZPRect above{20.4f, 0, 9.6f, 10}, far{30, 0, 21, 10}, right{10, 80, 0, 90}, corner{-50, 60, -60, 70};
  EXPECT_EQ(zpRectsStacked(&a, &above), 1);
  EXPECT_EQ(zpRectsStacked(&a, &far), 0);
  EXPECT_EQ(zpRectsNear(&a, &far, 10), 0);  // 11 apart along y
  EXPECT_EQ(zpRectsNear(&a, &far, 11), 1);
  EXPECT_EQ(zpRectsNear(&a, &right, 72), 1);  // 70 apart along x
  EXPECT_EQ(zpRectsNear(&a, &corner, 72), 1);  // corners 50 x 50 apart: about 70.7
  EXPECT_EQ(zpRectsNear(&a, &corner, 70), 0);
}

TEST_F(ThinImage, TheSearchForStripsEndsAThousandVisualsPastTheLastJoin) {
  std::string paths;
  for (int i = 0; i < 1100; i++) paths += "300 300 1 1 re f\n";
  std::vector<ZPVisual*> near = join(strip(0) + std::string(paths, 0, 17 * 1000) + strip(1));
  ASSERT_EQ(near.size(), 1001u);
  EXPECT_EQ(chain(near[0]), (std::vector<float>{1}));
  std::vector<ZPVisual*> far = join(strip(0) + paths + strip(1));
  ASSERT_EQ(far.size(), 1102u);
  EXPECT_EQ(zpImageGetNextStrip(far[0]), nullptr);
}

TEST_F(ThinImage, AChainWiderThanAnyRecordHoldsKeepsTheWidestSize) {
  // Two strips placed 1e10 units wide: the joined width is held at the record's largest.
  std::vector<ZPVisual*> list = join(image(0, 0, 10, 1, 1e10f, 1) + image(0, 1, 10, 1, 1e10f, 1));
  ASSERT_EQ(list.size(), 1u);
  ZPImage* head = zpVisualGetImage(list[0]);
  EXPECT_EQ(head->width, UINT32_MAX);
  EXPECT_EQ(head->height, 2u);
}
