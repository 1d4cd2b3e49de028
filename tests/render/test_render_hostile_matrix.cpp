// Forms and patterns whose /Matrix is hostile: the page still renders, whole and in bands, and a
// malformed matrix drops its form (the form fails) or its pattern (the fill fails) instead of
// painting with garbage geometry.
#include <gtest/gtest.h>
#include <string>
#include "document/doc_testutil.h"
#include "render/page_run_testutil.h"
#include "runtime/diag.h"

namespace {

class HostileMatrixPage : public RawPageTest {
 protected:
  int count(const std::string& rows, const char* colour) {
    int n = 0;
    for (int y = 0; y < 40; y++)
      for (int x = 0; x < 40; x++) n += colourAt(rows, x, y) == colour;
    return n;
  }
};

struct MatrixCase {
  const char* name;
  const char* matrix;  // the entry's value as the file writes it
  bool sound;          // the form paints its square and the pattern tiles
};

const MatrixCase kCases[] = {
    {"plain", "[1 0 0 1 0 0]", true},
    {"indirect", "@M", true},
    {"huge", "[300000000000000000000000000000000000000 0 0 1 0 0]", true},
    {"flat", "[0 0 0 0 0 0]", true},
    {"five numbers", "[1 0 0 1 0]", false},
    {"a stray seventh item", "[1 0 0 1 0 0 0]", true},
    {"a name", "[1 0 /x 1 0 0]", false},
    {"not an array", "5", false},
};

TEST_F(HostileMatrixPage, AFormWithAMalformedMatrixIsLeftOutAndTheRestOfThePageDraws) {
  for (const MatrixCase& c : kCases) {
    SCOPED_TRACE(c.name);
    MemDoc doc;
    d = &doc;
    d->define("M", "[1 0 0 1 0 0]", ZPOBJ_ARRAY);
    ZPStream* form = d->stream("F", "0 0 1 rg 0 0 10 10 re f");
    form->dict = d->value(std::string("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Matrix ") + c.matrix + " >>",
                          ZPOBJ_DICT)
                     .payload.dict;
    ASSERT_EQ(d->definePages(1, "/MediaBox [0 0 40 40] /Contents @c /Resources << /XObject << /F @F >> >>"), 0);
    d->stream("c", "/F Do 1 0 0 rg 20 20 10 10 re f");
    std::string rows = renderBoth();
    EXPECT_EQ(count(rows, "red"), 100);  // what follows the form is drawn either way
    int blue = count(rows, "blue");
    if (std::string(c.name) == "plain" || std::string(c.name) == "indirect") {
      EXPECT_EQ(blue, 100);
    }
    if (!c.sound || std::string(c.name) == "flat") {
      EXPECT_EQ(blue, 0);
    }
    d = &m;
  }
}

TEST_F(HostileMatrixPage, APatternWithAMalformedMatrixFailsItsFillWithoutACrash) {
  for (const MatrixCase& c : kCases) {
    SCOPED_TRACE(c.name);
    MemDoc doc;
    d = &doc;
    d->define("M", "[1 0 0 1 0 0]", ZPOBJ_ARRAY);
    ZPStream* cell = d->stream("P", "0 0 1 rg 0 0 4 4 re f");
    cell->dict = d->value(std::string("<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4 4] "
                                      "/XStep 4 /YStep 4 /Matrix ") +
                              c.matrix + " >>",
                          ZPOBJ_DICT)
                     .payload.dict;
    ASSERT_EQ(d->definePages(1, "/MediaBox [0 0 40 40] /Contents @c /Resources << /Pattern << /P @P >> >>"), 0);
    d->stream("c", "/Pattern cs /P scn 0 0 40 40 re f");
    std::string rows;
    dvkErrorClear();
    int rc = render(&rows);
    if (c.sound) {
      EXPECT_EQ(rc, 0) << dvkErrorGetMessage();
      if (std::string(c.name) == "plain" || std::string(c.name) == "indirect") {
        EXPECT_EQ(count(rows, "blue"), 1600);
      }
    } else {
      EXPECT_NE(rc, 0);
      EXPECT_NE(std::string(dvkErrorGetMessage()).find("pattern matrix"), std::string::npos) << dvkErrorGetMessage();
    }
    d = &m;
  }
}

}  // namespace
