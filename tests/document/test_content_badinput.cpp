// Hostile page content read through a page load: each damaged stream gives a recorded error or a
// repaired list, never a crash or a hang, and what was drawn before the damage stays.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/zpcolour.h"
#include "content/zpfunction.h"
#include "content/zplayer.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpobjarray.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

std::string streamObject(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string repeat(const std::string& unit, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += unit;
  return out;
}

// One painting event of the loaded page: a painted path's paint type and bounds.
struct Painted {
  uint16_t paint;
  float left, bottom, right, top;
};

bool operator==(const Painted& a, const Painted& b) {
  return a.paint == b.paint && a.left == b.left && a.bottom == b.bottom && a.right == b.right && a.top == b.top;
}

std::ostream& operator<<(std::ostream& out, const Painted& p) {
  return out << "{" << p.paint << " [" << p.left << " " << p.bottom << " " << p.right << " " << p.top << "]}";
}

// What a page load gave: its status and the error then recorded, the painted paths in drawing
// order, how many visuals are hidden by their layer, and whether every bound is a finite number.
struct Loaded {
  int status = -1;
  int error = 0;
  std::vector<Painted> painted;
  int hidden = 0;
  bool finite = true;
  std::vector<int> resolved;  // per painted path, what resolving its fill colour returned
  bool deviceColours = true;  // every resolved fill colour is a device colour
};

class ContentBadInput : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;

  void SetUp() override { ASSERT_EQ(zpd.status, 0); }

  // Loads page 1 of a one-page file with the content, resources and catalog entries; extra objects
  // are numbered from 5.
  Loaded load(const std::string& content, const std::string& resources = "<< >>",
              const std::vector<std::string>& extra = {}, const std::string& catalogExtras = "") {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R " + catalogExtras + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + resources + " /Contents 4 0 R >>",
        streamObject("", content)};
    objects.insert(objects.end(), extra.begin(), extra.end());
    std::string file = dir.file("bad.pdf");
    writeFile(file, makePdf(objects));
    Loaded out;
    ZPDoc* doc = zpDocOpen(file.c_str());
    EXPECT_NE(doc, nullptr) << dvkErrorGetMessage();
    if (!doc) return out;
    ZPPage* page = zpDocGetPage(doc, 0);
    EXPECT_NE(page, nullptr);
    if (page) {
      dvkErrorClear();
      ZPVisual* first = zpPageGetVisList(page, &out.status);
      out.error = dvkErrorGetCode();
      for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
        ZPRect box = zpVisualGetBBox(v);
        out.finite = out.finite && std::isfinite(box.left) && std::isfinite(box.right) && std::isfinite(box.top) &&
                     std::isfinite(box.bottom);
        if (zpVisualIsHidden(page, v) || (v->ocMembership && !zpLayerIsVisible(page, v->ocMembership))) out.hidden++;
        if (zpVisualGetType(v) == ZPVISUAL_PATH && zpPathPaints(v)) {
          out.painted.push_back({zpPathGetPaintType(v), box.left, box.bottom, box.right, box.top});
          ZPColour device{};
          out.resolved.push_back(zpColourResolve(page, &device, &reinterpret_cast<ZPPath*>(v)->fillColour, nullptr));
          out.deviceColours = out.deviceColours && device.kind >= ZP_CS_DEVICE_GRAY && device.kind <= ZP_CS_CAL_RGB;
        }
      }
      zpPageRelease(page);
    }
    zpDocClose(doc);
    return out;
  }
};

const Painted kFirst = {ZPPAINT_FILL, 10, 10, 30, 30};  // 10 10 20 20 re f
const Painted kLast = {ZPPAINT_FILL, 40, 40, 45, 45};   // 40 40 5 5 re f

}  // namespace

TEST_F(ContentBadInput, GraphicsStateNestingIsRepaired) {
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      // 1,000 saves never restored: the saves past the stack's 256 are refused, drawing goes on.
      {"q 1000 deep", repeat("q ", 1000) + "10 10 20 20 re f"},
      // More restores than saves: the extra ones are refused.
      {"Q 1000 without q", repeat("Q ", 1000) + "10 10 20 20 re f"},
      // 1,000 saves, a move, 1,000 restores: the state is the page's again.
      {"q and Q 1000 deep", repeat("q ", 1000) + "1 0 0 1 50 50 cm " + repeat("Q ", 1000) + "10 10 20 20 re f"},
  };
  for (const Case& c : cases) {
    Loaded page = load(c.content);
    EXPECT_EQ(page.status, 0) << c.name;
    EXPECT_EQ(page.painted, std::vector<Painted>{kFirst}) << c.name;
  }
}

TEST_F(ContentBadInput, DamagedOperatorsKeepWhatCameBefore) {
  struct Case {
    const char* name;
    std::string content;
    int status;
    std::vector<Painted> painted;
  } cases[] = {
      // A few unknown operators are passed over.
      {"three unknown operators", "10 10 20 20 re f foo bar baz 40 40 5 5 re f", 0, {kFirst, kLast}},
      // A stream of them ends the run: what came before stays, and the error is recorded.
      {"a run of unknown operators", "10 10 20 20 re f " + repeat("foo ", 20) + "40 40 5 5 re f",
       DVK_ERR_NO_SUCH_OBJECT, {kFirst}},
  };
  for (const Case& c : cases) {
    Loaded page = load(c.content);
    EXPECT_EQ(page.status, c.status) << c.name;
    if (c.status) {
      EXPECT_EQ(page.error, c.status) << c.name;  // recorded, not cleared by the clean-up
    }
    EXPECT_EQ(page.painted, c.painted) << c.name;
  }
  // Operators short of operands fail and are passed over; painting operators with nothing built
  // may leave empty paths between, but the page goes on to its end.
  Loaded page = load("10 10 20 20 re f 5 re f l m 3 c S 40 40 5 5 re f");
  EXPECT_EQ(page.status, 0);
  ASSERT_GE(page.painted.size(), 2u);
  EXPECT_EQ(page.painted.front(), kFirst);
  EXPECT_EQ(page.painted.back(), kLast);
  EXPECT_TRUE(page.finite);
}

TEST_F(ContentBadInput, WildCoordinatesGiveFiniteBounds) {
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"1e38 coordinates", "10 10 20 20 re f 1e38 1e38 m -1e38 1e38 l 1e38 -1e38 1e38 1e38 -1e38 -1e38 c S"},
      {"an infinite matrix", "10 10 20 20 re f q 1e38 0 0 1e38 0 0 cm 1e38 0 0 1e38 0 0 cm 1 1 m 5 5 l 2 2 3 3 c f Q"},
      // The line width scales past every number too: the stroke's bounds stay finite.
      {"a stroke under an infinite matrix", "10 10 20 20 re f q 1e38 0 0 1e38 0 0 cm 1e38 0 0 1e38 0 0 cm 1 1 m 5 5 l S Q"},
      // inf times 0 makes NaN coordinates.
      {"NaN coordinates", "10 10 20 20 re f q 1e38 0 0 1e38 0 0 cm 1e38 0 0 1e38 0 0 cm 0 0 m 0 0 5 5 0 0 c h f Q"},
      {"a huge curve", "10 10 20 20 re f 0 0 m -1e30 1e30 1e30 -1e30 1e30 1e30 c 1e37 1e37 v 3e38 3e38 y S"},
  };
  for (const Case& c : cases) {
    Loaded page = load(c.content);
    EXPECT_EQ(page.status, 0) << c.name;
    ASSERT_FALSE(page.painted.empty()) << c.name;
    EXPECT_EQ(page.painted.front(), kFirst) << c.name;
    EXPECT_TRUE(page.finite) << c.name;
  }
}

TEST_F(ContentBadInput, HugeDashArraysAreRead) {
  // The dashed line is drawn where the solid one is.
  Loaded solid = load("0 0 m 100 100 l S");
  ASSERT_EQ(solid.painted.size(), 1u);
  EXPECT_EQ(solid.painted[0].paint, ZPPAINT_STROKE);
  struct Case {
    const char* name;
    std::string dash;
  } cases[] = {
      {"100,000 entries", "[" + repeat("1 2 ", 50000) + "] 0 d"},
      {"huge values", "[1e38 1e-38] 1e38 d"},
      {"all zero", "[0 0 0] 0 d"},
      {"negative", "[-1 -2] -5 d"},
  };
  for (const Case& c : cases) {
    Loaded page = load(c.dash + " 0 0 m 100 100 l S");
    EXPECT_EQ(page.status, 0) << c.name;
    EXPECT_EQ(page.painted, solid.painted) << c.name;
  }
}

TEST_F(ContentBadInput, LayerParentLoopsEnd) {
  // The first rectangle is on layer A (object 5), whose Parent entries loop: through A itself, or
  // through B and C. The walk up the parents ends, and a parent that is off still hides A.
  const std::string self = "<< /Type /OCG /Name (A) /Parent 5 0 R >>";
  const std::vector<std::string> three = {"<< /Type /OCG /Name (A) /Parent 6 0 R >>",
                                          "<< /Type /OCG /Name (B) /Parent 7 0 R >>",
                                          "<< /Type /OCG /Name (C) /Parent 5 0 R >>"};
  struct Case {
    const char* name;
    std::vector<std::string> layers;
    const char* off;  // the OFF array of the default configuration
    int hidden;
  } cases[] = {
      {"its own parent, on", {self}, "", 0},
      {"its own parent, off", {self}, "5 0 R", 1},
      {"a loop of three, all on", three, "", 0},
      {"a loop of three, a parent off", three, "6 0 R", 1},
  };
  for (const Case& c : cases) {
    std::string ocgs;
    for (size_t i = 0; i < c.layers.size(); i++) ocgs += std::to_string(5 + i) + " 0 R ";
    Loaded page = load("/OC /L BDC 10 10 20 20 re f EMC 40 40 5 5 re f", "<< /Properties << /L 5 0 R >> >>",
                       c.layers,
                       "/OCProperties << /OCGs [" + ocgs + "] /D << /ON [" + ocgs + "] /OFF [" + c.off + "] >> >>");
    EXPECT_EQ(page.status, 0) << c.name;
    EXPECT_EQ(page.painted, (std::vector<Painted>{kFirst, kLast})) << c.name;
    EXPECT_EQ(page.hidden, c.hidden) << c.name;
  }
}

TEST_F(ContentBadInput, TintFunctionWithTwoGigasamplesIsRefused) {
  // A sampled tint transform that claims 2^31 samples (and one that claims 2^32 over two inputs)
  // over four bytes of data: the colour is refused or repaired, the rectangle is still drawn.
  struct Case {
    const char* name;
    std::string space;
    std::string colour;
  } cases[] = {
      {"one input", "[/Separation /Spot /DeviceRGB 5 0 R]", "0.5 scn"},
      {"two inputs", "[/DeviceN [/A /B] /DeviceRGB 6 0 R]", "0.5 0.5 scn"},
  };
  const std::vector<std::string> functions = {
      streamObject("/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [2147483648] /BitsPerSample 8",
                   std::string("\x10\x20\x30\x40", 4)),
      streamObject("/FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [65536 65536] /BitsPerSample 8",
                   std::string("\x10\x20\x30\x40", 4)),
  };
  for (const Case& c : cases) {
    Loaded page = load("/CS0 cs " + c.colour + " 10 10 20 20 re f 40 40 5 5 re f",
                       "<< /ColorSpace << /CS0 " + c.space + " >> >>", functions);
    EXPECT_EQ(page.status, 0) << c.name;
    EXPECT_EQ(page.painted, (std::vector<Painted>{kFirst, kLast})) << c.name;
    // The colour still resolves to a device colour.
    EXPECT_EQ(page.resolved.size(), 2u) << c.name;
    EXPECT_TRUE(page.deviceColours) << c.name;
  }
  // Both functions are refused with a recorded error, before any table is made.
  ZPDoc* doc = zpDocOpen(dir.file("bad.pdf").c_str());
  ASSERT_NE(doc, nullptr);
  for (uint32_t number : {5u, 6u}) {
    ZPObj* function = zpDocGetObj(doc, zpRefPack(number, 0));
    ASSERT_NE(function, nullptr);
    ASSERT_EQ(function->kind, ZPOBJ_STREAM);
    dvkErrorClear();
    EXPECT_EQ(zpFunctionLoad(doc->file.parseContext, function->payload.stream, nullptr), nullptr) << number;
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_LIMIT_CHECK) << number;
  }
  zpDocClose(doc);
}
