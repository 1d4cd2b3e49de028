// The object tool's numbering, given as page points: tvtool tab-order numbers the fields that a
// ghostscript page's words were tagged as, in click order; tvtool name-images names two image
// XObjects of a hand-written page. qpdf reads the saved files back.
#include <gtest/gtest.h>

#include <string>

#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

namespace {

// Three words, one a line, 24 points high, at x 72 and baselines 700, 600 and 500.
const char kWords[] =
    "<< /PageSize [612 792] >> setpagedevice /Helvetica findfont 24 scalefont setfont\n"
    "72 700 moveto (Alpha) show 72 600 moveto (Bravo) show 72 500 moveto (Charlie) show showpage\n";

std::string judged(const TempDir& dir, const std::string& file) {
  return pythonOnQpdfJson(dir, "judge", testFile("tools/numbering_qpdf.py"), file);
}

// A page with two 2x2 grey image XObjects drawn at (100, 600) and (300, 400), 100 points a side.
std::string twoImagesPdf() {
  const std::string content = "q 100 0 0 100 100 600 cm /Im1 Do Q q 100 0 0 100 300 400 cm /Im2 Do Q";
  const std::string image = "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                            "/BitsPerComponent 8 /Length 4 >>\nstream\n\x10\x80\xc0\xff\nendstream";
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                  "/Resources << /XObject << /Im1 5 0 R /Im2 6 0 R >> >> >>",
                  "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream", image,
                  image});
}

TEST(ToolNumbering, FieldsAreNumberedInClickOrderOncePerRunAndRenumberedByTheNextRun) {
  if (!have("gs") || !have("qpdf")) GTEST_SKIP() << "ghostscript or qpdf is not installed";
  TempDir dir;
  const std::string source = dir.file("source.pdf"), tagged = dir.file("tagged.pdf");
  ASSERT_EQ(ghostscriptPdf(source, kWords).status, 0);
  ToolRun r = tvtool("tag-fields " + q(source) + " " + q(tagged) + " Alpha=A Bravo=B Charlie=C");
  ASSERT_EQ(r.status, 0) << r.out;

  // Charlie, Alpha, Alpha again (numbered once), empty paper, Bravo.
  const std::string first = dir.file("first.pdf");
  r = tvtool("tab-order " + q(tagged) + " " + q(first) + " 1 80,507 80,707 90,707 400,300 80,607");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "field 3: 1\nfield 1: 2\nfield 2: 3\nnumbered: 3\nsaved: " + first + "\n");
  EXPECT_EQ(run("qpdf --check " + q(first)).status, 0);
  EXPECT_EQ(judged(dir, first), "field A: 2\nfield B: 3\nfield C: 1\n");

  // A new run takes the old numbers off first: the one field clicked is 1, the others have none.
  const std::string second = dir.file("second.pdf");
  r = tvtool("tab-order " + q(first) + " " + q(second) + " 1 80,607");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(judged(dir, second), "field A: -\nfield B: 1\nfield C: -\n");
}

TEST(ToolNumbering, ImagesAreNamedInPickOrderSkippingNamesTheyHave) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  TempDir dir;
  const std::string source = dir.file("images.pdf"), named = dir.file("named.pdf");
  writeFile(source, twoImagesPdf());
  // The lower image picked first.
  ToolRun r = tvtool("name-images " + q(source) + " " + q(named) + " 1 pic --scale 2 --at 350,450 --at 150,650");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "image 2: pic-0\nimage 1: pic-1\nnamed: 2\nsaved: " + named + "\n");
  EXPECT_EQ(run("qpdf --check " + q(named)).status, 0);
  EXPECT_EQ(judged(dir, named), "image pic-0 scale 2\nimage pic-1 scale 2\n");

  // Named again with the same prefix: both keep their names and take the new scale mode. With
  // another prefix the numbers start from 0 again.
  const std::string again = dir.file("again.pdf");
  r = tvtool("name-images " + q(named) + " " + q(again) + " 1 pic");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "image 1: pic-1\nimage 2: pic-0\nnamed: 0\nsaved: " + again + "\n");
  EXPECT_EQ(judged(dir, again), "image pic-0 scale 1\nimage pic-1 scale 1\n");
  r = tvtool("name-images " + q(named) + " " + q(again) + " 1 photo");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(judged(dir, again), "image photo-0 scale 1\nimage photo-1 scale 1\n");

  // A number an image of the page has is skipped: the upper image named alone takes pic-0, and a
  // later run gives the lower one pic-1.
  const std::string one = dir.file("one.pdf"), both = dir.file("both.pdf");
  ASSERT_EQ(tvtool("name-images " + q(source) + " " + q(one) + " 1 pic --at 150,650").status, 0);
  r = tvtool("name-images " + q(one) + " " + q(both) + " 1 pic");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "image 1: pic-0\nimage 2: pic-1\nnamed: 1\nsaved: " + both + "\n");
}

TEST(ToolNumbering, UsageErrors) {
  TempDir dir;
  const std::string source = dir.file("images.pdf"), out = dir.file("out.pdf");
  writeFile(source, twoImagesPdf());
  for (const std::string& args : {"tab-order " + q(source) + " " + q(out) + " 1 80",
                                 "tab-order " + q(source) + " " + q(out) + " 2 80,80",
                                 "name-images " + q(source) + " " + q(out) + " 1 pic --scale 3",
                                 "name-images " + q(source) + " " + q(out) + " 1 pic --at 5"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(tvtool(args).status, 2);
    EXPECT_FALSE(exists(out));
  }
}

}  // namespace
