// Images and forms written back as content operators: hand-written pages are read, their image and
// form visuals written, and the written content read again with the same resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "content/zpcontentstate.h"
#include "content/zpgroup.h"
#include "content/zpgstate.h"
#include "content/zpimage.h"
#include "content/zpimagetofile.h"
#include "content_testutil.h"

namespace {

// Loads small hand-written pages, writes their image and form visuals back as operators, and loads
// that text again to compare the two results. The fixture drives this: images() copies what a load
// produced into plain values, write() runs the writers over the visuals, and roundTrip() chains
// load, snapshot, write, reload and second snapshot. Writing uses the page held by the fixture, so
// a load has to come first. The same resource dictionary serves both loads, which lets names in
// the written text resolve to the same objects.
struct Placed {
  uint8_t type;
  uint8_t spaceKind;
  uint8_t components;
  uint32_t width, height;
  ZPMatrix matrix;
  std::string samples;
  std::string name;
};

// Objects 5 and later of every file: an ICC profile stream, a grey image and a form.
const std::vector<std::string> kExtraObjects = {
    "<< /N 3 /Alternate /DeviceRGB /Length 0 >>\nstream\n\nendstream",
    "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray /Length 4 "
    ">>\nstream\n\x01\x40\x80\xff\nendstream",
    "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 14 >>\nstream\n0 0 10 10 re f\nendstream",
};
// The object numbers follow the order of kExtraObjects, whose first entry is object 5: the profile
// is 5, the image 6 and the form 7. Reordering or inserting entries there means renumbering here.
const char* kResources =
    "<< /ColorSpace << /CS0 [/ICCBased 5 0 R] >> /XObject << /Im1 6 0 R /Fm1 7 0 R >> >>";

class ImageWriteTest : public ContentFileTest {
 protected:
  // A file of the page with the content; its path.
  std::string pdfWith(const std::string& content, const std::string& name) {
    std::string path = dir.file(name);
    writeFile(path, onePagePdf(content, "0 0 200 200", kResources, kExtraObjects));
    return path;
  }

  ZPVisual* load(const std::string& content) { return loadContent(content, "0 0 200 200", kResources, kExtraObjects); }

  std::vector<Placed> images(ZPVisual* first) {
    std::vector<Placed> out;
    // The walk also enters forms, so images nested in a form would be listed too, in walk order.
    for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
      if (!zpVisualIsImage(v)) continue;
      auto* iv = reinterpret_cast<ZPImageVisual*>(v);
      const ZPImageDetails* d = iv->image.details;
      Placed p{v->type, 0, 0, iv->image.width, iv->image.height, iv->image.matrix, "", ""};
      // Without details the kind and component count stay 0 and the samples empty, while size and
      // matrix are still recorded.
      if (d) {
        p.spaceKind = d->colourSpace.kind;
        p.components = d->colourSpace.count;
        if (d->data) p.samples.assign(reinterpret_cast<const char*>(d->data), d->dataLength);
      }
      if (iv->resourceName) p.name = zpNameGetStr(iv->resourceName);
      out.push_back(p);
    }
    return out;
  }

  // The page's images and forms written by their writers.
  std::string write(ZPVisual* first, int* rc) {
    // Both writers are handed the page's graphics state, so it is initialised and its depth zeroed
    // before the first visual, instead of carrying over what loading left there.
    zpContentStateInitGState(page);
    page->run->gstateDepth = 0;
    std::string path = dir.file("written.txt");
    FILE* file = fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    // On this path rc is left untouched. Callers start it at -1, so their check for 0 fails here
    // as well.
    if (!file) return "";
    *rc = 0;
    // The loop ends at the first writer error, yet the file is still closed and the partial text
    // returned. Visuals that are neither images nor forms, such as paths, produce no output.
    for (ZPVisual* v = first; v && *rc == 0;) {
      if (zpVisualIsImage(v)) {
        *rc = zpImageWrite(page, v, file, &page->run->gstate, nullptr);
      } else if (zpVisualIsFormGroup(v)) {
        *rc = zpFormWriteDo(page, v, file, &page->run->gstate, 1, nullptr);
        v = v->next;  // the form's own content stays in its stream
        continue;
      }
      // Moves on to the next visual in walk order, which can lie inside a group; the form branch
      // steps to its sibling instead.
      v = zpVisualWalkNext(v);
    }
    fclose(file);
    return readFile(path);
  }

  // The ASSERT macros return from this function only, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop as well. On an early return the output arguments may be only
  // partly filled.
  void roundTrip(const std::string& content, std::vector<Placed>* before, std::vector<Placed>* after,
                 std::string* written) {
    ZPVisual* first = load(content);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(status, 0) << dvkErrorGetMessage();
    *before = images(first);
    int rc = -1;
    *written = write(first, &rc);
    ASSERT_EQ(rc, 0) << dvkErrorGetMessage();
    ZPVisual* again = load(*written);
    ASSERT_NE(again, nullptr) << *written;
    ASSERT_EQ(status, 0) << dvkErrorGetMessage() << "\n" << *written;
    *after = images(again);
  }
};

// Matrix entries pass through decimal text when written, so they are compared within 0.001,
// whereas type and pixel size must match exactly.
void expectSamePlacement(const Placed& a, const Placed& b) {
  EXPECT_EQ(a.type, b.type);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_NEAR(a.matrix.a, b.matrix.a, 1e-3);
  EXPECT_NEAR(a.matrix.b, b.matrix.b, 1e-3);
  EXPECT_NEAR(a.matrix.c, b.matrix.c, 1e-3);
  EXPECT_NEAR(a.matrix.d, b.matrix.d, 1e-3);
  EXPECT_NEAR(a.matrix.e, b.matrix.e, 1e-3);
  EXPECT_NEAR(a.matrix.f, b.matrix.f, 1e-3);
}

// Inline images in Lab, ICCBased and DeviceN keep their colour space and their samples; filtered
// data comes back as it was read, and an inverted Decode stays applied once.
TEST_F(ImageWriteTest, InlineImagesKeepTheirColourSpaceAndSamples) {
  struct Case {
    const char* content;
    uint8_t kind;
  };
  // The contents are C strings, so no sample may be a zero byte: it would cut the page short. The
  // sample bytes must also fill the stated size: 2 pixels of 3 components at 4 bits are 24 bits,
  // the 3 bytes 12 34 56, and the 18 hex digits decode to 9 bytes for 3 RGB pixels.
  const Case cases[] = {
      {"q 20 0 0 10 5 5 cm BI /W 2 /H 1 /BPC 8 /CS [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 "
       "100] >>] ID \x80\x10\x20\x40\x50\x60 EI Q",
       ZP_CS_LAB},
      {"q 20 0 0 10 5 5 cm BI /W 2 /H 1 /BPC 8 /CS /CS0 ID \x80\x10\x20\x40\x50\x60 EI Q", ZP_CS_ICC_BASED},
      {"q 0 12 -30 0 60 5 cm BI /W 3 /H 1 /BPC 8 /CS [/DeviceN [/Spot] /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
       "/C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>] ID \x10\x80\xf0 EI Q",
       ZP_CS_DEVICE_N},
      {"q 10 0 0 10 5 5 cm BI /W 3 /H 1 /BPC 8 /CS /RGB /F /AHx ID 102030405060708090> EI Q", ZP_CS_DEVICE_RGB},
      {"q 10 0 0 10 5 5 cm BI /W 4 /H 1 /BPC 8 /CS /G /D [1 0] /I true ID \x05\x10\x80\xff EI Q", ZP_CS_DEVICE_GRAY},
      {"q 10 0 0 10 5 5 cm BI /W 2 /H 1 /BPC 4 /CS /RGB /D [0 0.5 1 0 0.2 0.8] ID \x12\x34\x56 EI Q", ZP_CS_DEVICE_RGB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    std::vector<Placed> before, after;
    std::string written;
    ASSERT_NO_FATAL_FAILURE(roundTrip(c.content, &before, &after, &written));
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(after.size(), 1u) << written;
    // The first load is checked against the expected kind too, since two equally wrong loads would
    // otherwise agree.
    EXPECT_EQ(before[0].spaceKind, c.kind);
    EXPECT_EQ(after[0].spaceKind, c.kind) << written;
    EXPECT_EQ(after[0].components, before[0].components);
    // Two empty strings would satisfy the comparison that follows, so the first load must have
    // yielded samples.
    EXPECT_FALSE(before[0].samples.empty());
    EXPECT_EQ(after[0].samples, before[0].samples) << written;
    expectSamePlacement(before[0], after[0]);
    // Data as read keeps its filter.
    EXPECT_EQ(written.find("/F /AHx") != std::string::npos, strstr(c.content, "/F /AHx") != nullptr) << written;
  }
}

// Another reader draws the written images exactly as the originals.
TEST_F(ImageWriteTest, PdftoppmDrawsTheWrittenImagesAsBefore) {
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm missing";
  const std::string content =
      "q 60 0 0 30 5 5 cm BI /W 2 /H 1 /BPC 8 /CS [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 "
      "100] >>] ID \x80\x10\x20\x40\x50\x60 EI Q "
      "q 60 0 0 30 80 5 cm BI /W 2 /H 1 /BPC 8 /CS /CS0 ID \x80\x10\x20\x40\x50\x60 EI Q "
      "q 0 40 -60 0 70 50 cm BI /W 3 /H 1 /BPC 8 /CS [/DeviceN [/Spot] /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
      "/C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>] ID \x10\x80\xf0 EI Q "
      "q 50 0 0 30 80 60 cm BI /W 4 /H 1 /BPC 8 /CS /G /D [1 0] ID \x05\x10\x80\xff EI Q "
      "q 40 0 0 40 140 140 cm /Im1 Do Q";
  std::vector<Placed> before, after;
  std::string written;
  ASSERT_NO_FATAL_FAILURE(roundTrip(content, &before, &after, &written));
  std::string oldPdf = pdfWith(content, "old.pdf"), newPdf = pdfWith(written, "new.pdf");
  // With -singlefile the tool adds no page number, so the output is exactly old.ppm, the name read
  // below.
  ASSERT_EQ(run("pdftoppm -r 72 -singlefile " + q(oldPdf) + " " + q(dir.file("old"))).status, 0);
  ASSERT_EQ(run("pdftoppm -r 72 -singlefile " + q(newPdf) + " " + q(dir.file("new"))).status, 0);
  std::string oldPixels = readFile(dir.file("old.ppm")), newPixels = readFile(dir.file("new.ppm"));
  // The size check also keeps the 20-byte skip below within the string. At 72 dpi the page is 200
  // by 200 pixels, whose PPM header takes 15 bytes, so the skip clears it and loses only a few
  // pixel bytes.
  ASSERT_GT(oldPixels.size(), 100u);
  // The images are drawn: dark samples reach the picture.
  EXPECT_GT(std::count_if(oldPixels.begin() + 20, oldPixels.end(), [](char c) { return static_cast<uint8_t>(c) < 0x40; }),
            100);
  // Comparing through EXPECT_TRUE makes a mismatch print the written operators and not two binary
  // pictures.
  EXPECT_TRUE(oldPixels == newPixels) << written;
  if (have("qpdf")) {
    EXPECT_EQ(run("qpdf --check " + q(newPdf)).status, 0) << written;
  }
}

// An image XObject is invoked by its resource name under its placement matrix, inside q/Q.
TEST_F(ImageWriteTest, ImageXObjectKeepsItsPlacement) {
  std::vector<Placed> before, after;
  std::string written;
  // The second placement is a quarter turn, so its scale sits in b and c; a writer that handled
  // only a and d would fail on it.
  ASSERT_NO_FATAL_FAILURE(roundTrip("q 30 0 0 40 10 20 cm /Im1 Do Q q 0 25 -25 0 120 60 cm /Im1 Do Q", &before,
                                    &after, &written));
  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(after.size(), 2u) << written;
  for (size_t i = 0; i < 2; i++) {
    expectSamePlacement(before[i], after[i]);
    EXPECT_EQ(after[i].name, "Im1");
    EXPECT_EQ(after[i].samples, before[i].samples);
  }
  // The exact text matters here: q starts its own line, and whole numbers are written without a
  // decimal part.
  EXPECT_NE(written.find("\nq\n30 0 0 40 10 20 cm\n/Im1 Do\nQ"), std::string::npos) << written;
}

// A form is invoked by Do under the matrix it was placed with; its content comes back where it was.
TEST_F(ImageWriteTest, FormIsInvokedWhereItWasPlaced) {
  ZPVisual* first = load("q 2 0 0 2 50 60 cm /Fm1 Do Q");
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  ZPVisual* form = nullptr;
  for (ZPVisual* v = first; v && !form; v = zpVisualWalkNext(v))
    if (zpVisualIsFormGroup(v)) form = v;
  ASSERT_NE(form, nullptr);
  // If no path is found inside the form the box stays zero, and the check for a left edge of 50
  // fails.
  ZPRect box{};
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v))
    if (v->type == ZPVISUAL_PATH && zpGroupContains(form, v)) box = v->bbox;
  int rc = -1;
  std::string written = write(first, &rc);
  ASSERT_EQ(rc, 0) << dvkErrorGetMessage();
  EXPECT_NE(written.find("/Fm1 Do"), std::string::npos) << written;
  ZPVisual* again = load(written);
  ASSERT_NE(again, nullptr) << written;
  ZPRect box2{};
  int forms = 0;
  // The written text holds only the form's invocation, so a path found now comes from the form's
  // own stream.
  for (ZPVisual* v = again; v; v = zpVisualWalkNext(v)) {
    if (zpVisualIsFormGroup(v)) forms++;
    if (v->type == ZPVISUAL_PATH) box2 = v->bbox;
  }
  EXPECT_EQ(forms, 1);
  EXPECT_NEAR(box2.left, box.left, 1e-3) << written;
  EXPECT_NEAR(box2.right, box.right, 1e-3);
  EXPECT_NEAR(box2.top, box.top, 1e-3);
  EXPECT_NEAR(box2.bottom, box.bottom, 1e-3);
  // Absolute positions are checked as well, because both loads could share one wrong place. The
  // form's 0 to 10 square, doubled and moved by 50, spans 2*0+50 = 50 to 2*10+50 = 70.
  EXPECT_NEAR(box.left, 50, 1e-3);
  EXPECT_NEAR(box.right, 70, 1e-3);
}

// Writers refuse what they cannot write instead of writing nothing.
TEST_F(ImageWriteTest, MissingArgumentsAreErrors) {
  ZPVisual* first = load("q 30 0 0 40 10 20 cm /Im1 Do Q");
  ASSERT_NE(first, nullptr);
  FILE* file = fopen(dir.file("x.txt").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  EXPECT_NE(zpImageWrite(page, nullptr, file, &page->run->gstate, nullptr), 0);
  EXPECT_NE(zpInlineImageWrite(page, first, file), 0);  // an XObject, not an inline image with samples
  // The visual is an image, so the form writer has to return an error and the name lookup a null
  // pointer.
  EXPECT_NE(zpFormWriteDo(page, first, file, &page->run->gstate, 1, nullptr), 0);
  EXPECT_EQ(zpFormResourceName(page, first), nullptr);
  fclose(file);
}

}  // namespace
