// tvtool redact-image on hand-made pages (tools/redact_image_files.py: a 40 x 20 image in RGB,
// 1-bit and 4-bit grey, with an inverting Decode, Indexed, JPEG, with a soft mask, inline, turned,
// and on two pages): after the save the images pdfimages extracts hold the redaction colour under
// the boxes and their old pixels elsewhere, an image drawn twice or on two pages shows the burn
// only in the use under a box and the old image object stays only while a use draws it, the rest
// of the page draws as before, qpdf --check passes, and an image whose data
// cannot be decoded fails the save without a file written.
#include <gtest/gtest.h>

#include <string>

#include "tool_files_fixture.h"
#include "tool_testutil.h"

namespace {

ToolFiles& redactFiles() { return toolFiles("tools/redact_image_files.py", "make"); }

std::string script(const std::string& args) {
  return run("/usr/bin/python3 " + q(testFile("tools/redact_image_files.py")) + " " + args).out;
}

// The 10 x 10 pixels at columns 10 to 19 and rows 0 to 9 of the image, in page units.
const char kBox[] = " --rect 45,225,70,250";

class ToolRedactImage : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"qpdf", "pdfimages", "pdftoppm"})
      if (!have(tool)) GTEST_SKIP() << tool << " is needed";
    ASSERT_EQ(redactFiles().make().status, 0) << redactFiles().make().out;
  }
  std::string in(const char* name) { return redactFiles().path(name); }
  TempDir work;
};

TEST_F(ToolRedactImage, ThePixelsUnderTheBoxTakeTheColourInEachKindOfImage) {
  struct Case {
    const char* file;
    const char* pixels;  // the image's pixels under the box: columns and rows from the top left
    const char* colour;  // as pdfimages and pdftoppm show the burnt pixels
    int tolerance;       // of the other pixels
    const char* areas;   // where pdftoppm shows them (pdftotext's top-left coordinates)
    const char* more = "";    // boxes besides kBox
    int burnt = 100;          // pixels
    int images = 1;           // placements burnt
  } cases[] = {
      // Drawn twice: the box is over the first use alone, which gets a burnt copy of the image;
      // the second use keeps the image as it was.
      {"rgb.pdf", "10,0,20,10/-", "255,0,0", 0, "45,50,70,75"},
      // A second box over the second use, on pixels beside the first box's: each use is burnt
      // with its own box alone.
      {"rgb.pdf", "10,0,20,10/0,0,10,10", "255,0,0", 0, "45,50,70,75 250,200,275,225", " --rect 250,75,275,100",
       200, 2},
      // A box on each of two pages that draw the image: each page's use takes its own box.
      {"pages.pdf", "10,0,20,10/0,0,10,10", "255,0,0", 0, "45,50,70,75", " --rect 2:20,225,45,250", 200, 2},
      {"grey1.pdf", "10,0,20,10", "0,0,0", 0, "45,50,70,75"},
      // Red is a third of the way up for four bits of grey.
      {"grey4.pdf", "10,0,20,10", "85,85,85", 0, "45,50,70,75"},
      // The samples are written with the inverting Decode applied, and without it.
      {"decode.pdf", "10,0,20,10", "255,0,0", 0, "45,50,70,75"},
      // The palette's own red.
      {"indexed.pdf", "10,0,20,10", "255,0,0", 0, "45,50,70,75"},
      // Decoded and written back deflated: the other pixels keep their decoded values (within the
      // rounding of two JPEG decoders).
      {"jpeg.pdf", "10,0,20,10", "255,0,0", 2, "45,50,70,75"},
      // The soft mask turns opaque under the box.
      {"smask.pdf", "10,0,20,10", "255,0,0", 0, "45,50,70,75"},
      {"inline.pdf", "10,0,20,10", "255,0,0", 0, "45,50,70,75"},
      // The box lies across the image's rows: 20 columns of 5 rows.
      {"turned.pdf", "20,5,40,10", "255,0,0", 0, "45,50,70,75"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + c.more);
    const std::string out = work.file(std::string("out-") + std::to_string(&c - cases) + c.file);
    ToolRun r = tvtool("redact-image " + q(in(c.file)) + " " + q(out) + " 1" + kBox + c.more + " --colour 255,0,0");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string said = std::string("marked: ") + (*c.more ? "2" : "1") + "\nburnt: " + std::to_string(c.images) + " images, " +
                             std::to_string(c.burnt) + " pixels\n";
    EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
    ToolRun check = run("qpdf --check " + q(out));
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(script("judge " + q(in(c.file)) + " " + q(out) + " " + c.pixels + " " + c.colour + " " +
                     std::to_string(c.tolerance)),
              "ok\n");
    // Away from the burnt pixels the page draws as before (a JPEG's own pixels may differ by its
    // rounding); the box itself has left the page.
    if (c.tolerance == 0) {
      EXPECT_EQ(script("drawn " + q(in(c.file)) + " " + q(out) + " " + c.colour + " " + c.areas), "ok\n");
    }
    EXPECT_EQ(run("qpdf --qdf --object-streams=disable " + q(out) + " - | grep -a -c Redact").out, "0\n");
  }
}

// The old pixels are gone from the file when nothing draws the old object any more, and stay only
// for a use that no box covers.
TEST_F(ToolRedactImage, TheOldImageObjectStaysOnlyWhileAnUnmarkedUseDrawsIt) {
  struct Case {
    const char* file;
    const char* more;
    const char* objects;  // image objects in the saved file
  } cases[] = {
      {"grey1.pdf", "", "1\n"},
      {"rgb.pdf", "", "2\n"},
      {"rgb.pdf", " --rect 250,75,275,100", "2\n"},
      {"pages.pdf", "", "2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + c.more);
    const std::string out = work.file(std::string("kept-") + std::to_string(&c - cases) + c.file);
    ASSERT_EQ(tvtool("redact-image " + q(in(c.file)) + " " + q(out) + " 1" + kBox + c.more).status, 0);
    EXPECT_EQ(run("qpdf --qdf --object-streams=disable " + q(out) + " - | grep -a -c '/Subtype /Image'").out,
              c.objects);
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  }
}

TEST_F(ToolRedactImage, AnImageThatCannotBeBurntFailsTheSaveAndNothingIsWritten) {
  const std::string out = work.file("out.pdf");
  ToolRun r = tvtool("redact-image " + q(in("unknown.pdf")) + " " + q(out) + " 1" + kBox);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("error 17: The redaction cannot be burnt into image (I): its data is in a filter this "
                       "version cannot decode"),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(exists(out));
  // Saved over itself, the file stays as it was.
  const std::string copy = work.file("copy.pdf");
  writeFile(copy, readFile(in("unknown.pdf")));
  EXPECT_EQ(tvtool("redact-image " + q(copy) + " " + q(copy) + " 1" + kBox).status, 1);
  EXPECT_EQ(readFile(copy), readFile(in("unknown.pdf")));
}

TEST_F(ToolRedactImage, ABoxOverNoImageOrBadArgumentsAreRefused) {
  const std::string out = work.file("out.pdf");
  struct Case {
    std::string args;
    int status;
    const char* message;
  } cases[] = {
      {" --rect 200,10,250,40", 1, "the box must be drawn over an image"},
      {"", 2, "--rect is needed"},
      {" --rect 70,225,45,250", 2, "is not [P:]X0,Y0,X1,Y1"},
      {" --rect 3:45,225,70,250", 2, "page 3 is past the last page"},
      {std::string(kBox) + " --colour 255,0", 2, "is not R,G,B from 0 to 255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ToolRun r = tvtool("redact-image " + q(in("rgb.pdf")) + " " + q(out) + " 1" + c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_FALSE(exists(out));
  }
}

}  // namespace
