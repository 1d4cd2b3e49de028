// tvtool parsed-annots: the records a page's markup annotations parse into, on the hand-written
// annotation pages of tests/tools/annot_producers.py.
#include <gtest/gtest.h>

#include <string>

#include "render/render_testutil.h"
#include "tool_testutil.h"

namespace {

TEST(ToolParsedAnnots, ListsTheMarkupAnnotationsWithTheirAppearances) {
  RENDER_FIXTURE_FILE_OF(file, "tools/annot_producers.py", "annot-fixtures", "hand-written");
  ToolRun r = tvtool("parsed-annots " + q(file) + " 1");
  ASSERT_EQ(r.status, 0) << r.out;
  // The link and the widget have no records; the others in Annots order, the appearance boxes
  // relative to their rectangles (the turned one upright in its 40 x 80 rectangle).
  EXPECT_EQ(r.out,
            "page 1: Square rect=[30 300 230 350] flags=4 colour=0.8,0,0 opacity=1 appearance=[0 0 200 50]\n"
            "page 1: FreeText rect=[30 240 190 280] flags=4 colour=none opacity=1 appearance=[0 0 160 40]\n"
            "page 1: Highlight rect=[60 280 200 300] flags=4 colour=1,1,0 opacity=1 appearance=[0 0 140 20]\n"
            "page 1: Ink rect=[250 270 330 330] flags=4 colour=none opacity=1 appearance=[0 0 80 60]\n"
            "page 1: Stamp rect=[220 200 340 240] flags=4 colour=none opacity=1 appearance=[0 0 120 40]\n"
            "page 1: Text rect=[150 190 170 210] flags=4 colour=none opacity=1 appearance=[150 190 169 210]\n"
            "page 1: Square rect=[120 80 160 160] flags=4 colour=none opacity=1 appearance=[0 0 40 80]\n");
  ToolRun bare = tvtool("parsed-annots " + q(file) + " 3");
  EXPECT_EQ(bare.status, 0);
  EXPECT_EQ(bare.out, "");
  EXPECT_EQ(tvtool("parsed-annots " + q(file) + " 9").status, 2);
}

}  // namespace
