// Every image placement of files that other producers made agrees with poppler's pdfimages -list:
// pixel size, bits per component, colour space, component count and resolution.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "content/zpimage.h"
#include "content_testutil.h"

namespace {

// One placement row of pdfimages -list.
struct ListedImage {
  // The page number counts from 1, as pdfimages prints it, so compare() checks it against p + 1.
  int page = 0;
  std::string type;
  int width = 0, height = 0;
  std::string colour;
  int components = 0, bits = 0;
  // These are compared with a tolerance of 1, while the pixel sizes, bits and components must
  // match exactly.
  float ppiX = 0, ppiY = 0;
};

// The placements pdfimages lists (image, stencil and inline rows; soft masks and masks are not
// placements of their own).
std::vector<ListedImage> pdfimagesList(const std::string& file) {
  // The rows stay in the order printed. compare() depends on this, because it pairs rows with
  // placements by position and has no other key.
  ToolRun r = runStdout("pdfimages -list " + q(file));
  std::vector<ListedImage> rows;
  std::istringstream in(r.out);
  std::string line;
  for (int n = 0; std::getline(in, line); n++) {
    if (n < 2) continue;  // the header and its rule
    std::istringstream fields(line);
    ListedImage row;
    // enc, interp and id are read just to step over their columns. object is also looked at,
    // because it tells how many words the object column takes up.
    std::string enc, interp, object, id;
    fields >> row.page >> std::ws;
    std::string num;
    fields >> num >> row.type >> row.width >> row.height >> row.colour >> row.components >> row.bits >> enc >> interp >>
        object;
    // An XObject row has two words here, such as "5 0", and an inline row has the single word
    // "[inline]". Reading a second word for an inline row would swallow the x resolution and shift
    // the rest.
    if (object != "[inline]") fields >> id;  // an XObject's number and generation
    fields >> row.ppiX >> row.ppiY;
    // A row that is too short, or has text where a number belongs, puts the stream in a failed
    // state and is dropped. The columns after the resolutions are not read.
    if (!fields) continue;
    if (row.type == "image" || row.type == "stencil") rows.push_back(row);
  }
  return rows;
}

// pdfimages' name of a colour space.
std::string colourName(const ZPImageDetails* d) {
  // A stencil takes its colour from the graphics state, so it is named before the colour space
  // kind is looked at. If pdfimages calls the same picture an "image", the dash shows up as a
  // mismatch.
  if (d->stencil) return "-";
  switch (d->colourSpace.kind) {
    case ZP_CS_DEVICE_GRAY:
    case ZP_CS_CAL_GRAY: return "gray";
    case ZP_CS_DEVICE_RGB:
    case ZP_CS_CAL_RGB: return "rgb";
    case ZP_CS_DEVICE_CMYK:
    case ZP_CS_CAL_CMYK: return "cmyk";
    case ZP_CS_LAB: return "lab";
    case ZP_CS_ICC_BASED: return "icc";
    case ZP_CS_SEPARATION: return "sep";
    case ZP_CS_DEVICE_N: return "devn";
    case ZP_CS_INDEXED: return "index";
    // A kind without a name above becomes "?", so it fails the comparison visibly instead of
    // passing for another space.
    default: return "?";
  }
}

// Each test makes a PDF in its own way and hands it to compare(). Tests also check the returned
// count, because a file in which both sides find no images would otherwise pass.
class ImageXObjectAgreement : public ContentFileTest {
 protected:
  // Opens the file and compares each page's image placements, in order, with pdfimages'; the
  // number of placements compared.
  size_t compare(const std::string& file) {
    std::vector<ListedImage> listed = pdfimagesList(file);
    close();
    doc = zpDocOpen(file.c_str());
    EXPECT_NE(doc, nullptr) << dvkErrorGetMessage();
    // compare() returns a value, so it can't use ASSERT, which needs a void function. It records
    // the failure with EXPECT and leaves by hand.
    if (!doc) return 0;
    // Position in the list for the whole file. It isn't reset at a new page, since the rows of all
    // pages follow one another.
    size_t next = 0;
    for (int32_t p = 0; p < zpDocGetPageCount(doc); p++) {
      ZPPage* pg = zpDocGetPage(doc, p);
      EXPECT_NE(pg, nullptr);
      if (!pg) continue;
      int32_t count = 0;
      // The last argument 1 takes inline images too, which pdfimages also lists. The array is
      // freed below, and the visuals in it are used before the page is released.
      ZPVisual** images = zpPageGetImageArray(pg, &count, 1);
      for (int32_t i = 0; i < count; i++, next++) {
        SCOPED_TRACE(file + " page " + std::to_string(p + 1) + " image " + std::to_string(i + 1));
        if (next >= listed.size()) {
          ADD_FAILURE() << "more placements than pdfimages lists";
          // This leaves just the inner loop, so the array and the page are still released. next
          // stays equal to listed.size(), so the check after the loops won't notice the surplus;
          // the failure added here reports it.
          break;
        }
        const ListedImage& want = listed[next];
        ZPImage* image = zpVisualGetImage(images[i]);
        // Without the page check, a placement missed on one page could be hidden by a similar one
        // on the next.
        EXPECT_EQ(want.page, p + 1);
        EXPECT_EQ(static_cast<int>(image->width), want.width);
        EXPECT_EQ(static_cast<int>(image->height), want.height);
        EXPECT_EQ(zpImageGetBitsPerComponent(images[i]), want.bits);
        if (want.type == "stencil") {
          EXPECT_EQ(image->details->stencil, 1);
        } else {
          EXPECT_EQ(colourName(image->details), want.colour);
          // A sample of an Indexed image is one palette index, so one component is expected
          // whatever the colour space's count says.
          int components = image->details->colourSpace.kind == ZP_CS_INDEXED ? 1 : image->details->colourSpace.count;
          EXPECT_EQ(components, want.components);
        }
        float ppiX = 0, ppiY = 0, w = 0, h = 0;
        EXPECT_EQ(zpImageGetResolution(pg, images[i], &ppiX, &ppiY, &w, &h), 0) << dvkErrorGetMessage();
        EXPECT_NEAR(ppiX, want.ppiX, 1.0f);
        EXPECT_NEAR(ppiY, want.ppiY, 1.0f);
      }
      free(images);
      zpPageRelease(pg);
    }
    // Catches the opposite case, rows left over when the pages have run out.
    EXPECT_EQ(next, listed.size()) << "pdfimages lists placements we did not find";
    return next;
  }
};

}  // namespace

TEST_F(ImageXObjectAgreement, GhostscriptImagesOfEveryKind) {
  // Gray, RGB and CMYK samples, an image mask and a 1-bit image, placed at different scales on
  // two pages; the small ones come out as inline images.
  const std::string ps =
      "/s 4 string def "
      "gsave 20 20 translate 48 36 scale 8 6 8 [8 0 0 -6 0 6] {(\\000\\100\\200\\377)} image grestore "
      "gsave 100 20 translate 30 30 scale 10 10 8 [10 0 0 -10 0 10] {(\\377\\000\\000\\000\\377\\000)} false 3 "
      "colorimage grestore "
      "gsave 200 20 translate 40 20 scale 16 8 8 [16 0 0 -8 0 8] {(\\000\\100\\200\\377)} false 4 colorimage "
      "grestore showpage "
      "gsave 20 200 translate 64 64 scale 32 32 true [32 0 0 -32 0 32] {(\\252\\125)} imagemask grestore "
      "gsave 200 200 translate 100 50 scale 40 20 1 [40 0 0 -20 0 20] {(\\360\\017)} image grestore showpage";
  std::string file = dir.file("gs.pdf");
  ASSERT_EQ(ghostscriptPdf(file, ps).status, 0);
  // At least five, one for each image operator in the program. The exact agreement with the list
  // is checked inside compare().
  EXPECT_GE(compare(file), 5u);
}

TEST_F(ImageXObjectAgreement, Img2pdfPicturesAtTheirResolution) {
  if (!have("img2pdf")) GTEST_SKIP() << "img2pdf is not installed";
  std::vector<std::string> pictures;
  // device holds the device name together with its -r option, as both are pasted in after
  // -sDEVICE=.
  struct Picture {
    const char* name;
    const char* device;
  };
  for (Picture p : {Picture{"rgb.png", "png16m -r50"}, Picture{"gray.png", "pnggray -r96"},
                    Picture{"index.png", "png16 -r72"}, Picture{"cmyk.jpg", "jpegcmyk -r150"}}) {
    std::string out = dir.file(p.name);
    // -g fixes the size at 60 x 40 pixels whatever the resolution, so the pictures differ in ppi
    // and not in pixels.
    ASSERT_EQ(ghostscript(std::string("-sDEVICE=") + p.device + " -g60x40", out,
                          "0.2 0.5 0.9 setrgbcolor 5 5 20 10 rectfill showpage")
                  .status,
              0)
        << p.name;
    pictures.push_back(q(out));
  }
  std::string file = dir.file("img2pdf.pdf");
  std::string list;
  for (const std::string& p : pictures) list += " " + p;
  ToolRun r = run("img2pdf -o " + q(file) + list);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(compare(file), pictures.size());
}

TEST_F(ImageXObjectAgreement, HandWrittenPlacementsRotatedSharedAndInForms) {
  // One XObject placed twice (once turned a quarter), an Indexed image inside a form, and an
  // inline image in Lab.
  std::string image = "<< /Type /XObject /Subtype /Image /Width 20 /Height 10 /BitsPerComponent 8 /ColorSpace "
                      "/DeviceRGB /Length 600 >>\nstream\n" +
                      std::string(600, '\x80') + "\nendstream";
  // Four samples of 4 bits make 2 bytes a row, so four rows fill the 8 bytes. The data byte 0x01
  // holds the indices 0 and 1, both within the palette's highest index, 1.
  std::string indexed = "<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /BitsPerComponent 4 /ColorSpace "
                        "[/Indexed /DeviceRGB 1 <FF000000FF00>] /Length 8 >>\nstream\n" +
                        std::string(8, '\x01') + "\nendstream";
  // The image is 72 points wide in the form, and the page draws the form at scale 2. Its 4 pixels
  // thus span 144 points, or 2 ppi; leaving out the form's matrix would give 4.
  std::string formContent = "q 72 0 0 72 0 0 cm /Ix Do Q";
  std::string form = "<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /XObject << /Ix 6 0 R >> "
                     ">> /Length " +
                     std::to_string(formContent.size()) + " >>\nstream\n" + formContent + "\nendstream";
  // Im's 20 pixels span 144 points first, which is 10 ppi. Turned, its width runs along (0, 72),
  // which is 20 ppi, so the resolution must come from the vector lengths and not from a and d
  // alone.
  std::string content =
      "q 144 0 0 72 10 10 cm /Im Do Q q 0 72 -36 0 300 10 cm /Im Do Q q 2 0 0 2 100 300 cm /Fm Do Q "
      "q 30 0 0 30 400 400 cm BI /W 3 /H 1 /BPC 8 /CS [/Lab << /WhitePoint [0.9505 1 1.089] >>] ID "
      "\x80\x80\x80\x80\x80\x80\x80\x80\x80 EI Q";
  std::string file = dir.file("hand.pdf");
  // The references follow the order of this list: the content is object 4, then Im is 5, Ix is 6
  // and Fm is 7. Moving an entry means renumbering them.
  writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im 5 0 R "
                           "/Fm 7 0 R >> >> /Contents 4 0 R >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                           image, indexed, form}));
  EXPECT_EQ(compare(file), 4u);
}

TEST_F(ImageXObjectAgreement, ReportlabPicturesWithAndWithoutSoftMasks) {
  // RGB, grey, CMYK and an RGBA picture whose alpha becomes a soft mask; one XObject drawn again
  // on a second page at another size.
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "from reportlab.pdfgen import canvas\n"
      "from reportlab.lib.utils import ImageReader\n"
      "c = canvas.Canvas(sys.argv[1])\n"
      "rgb = Image.new('RGB', (30, 20), (200, 40, 10))\n"
      "c.drawImage(ImageReader(rgb), 10, 10, width=90, height=60)\n"
      "c.drawImage(ImageReader(Image.new('L', (16, 16), 90)), 200, 10, width=16, height=32)\n"
      "c.drawImage(ImageReader(Image.new('CMYK', (12, 8), (0, 128, 255, 10))), 300, 10, width=72, height=48)\n"
      "c.drawImage(ImageReader(Image.new('RGBA', (10, 10), (0, 0, 255, 128))), 10, 300, width=50, height=50, "
      "mask='auto')\n"
      "c.showPage()\n"
      "c.drawImage(ImageReader(rgb), 10, 300, width=30, height=20)\n"
      "c.save()\n";
  std::string py = dir.file("pictures.py"), file = dir.file("reportlab.pdf");
  writeFile(py, script);
  ToolRun r = run("/usr/bin/python3 " + q(py) + " " + q(file));
  // A missing Python module skips the test; any other failure of the script fails it.
  if (r.status != 0 && r.out.find("ModuleNotFoundError") != std::string::npos) GTEST_SKIP() << r.out;
  ASSERT_EQ(r.status, 0) << r.out;
  // Four pictures on the first page and the repeated one on the second. The soft mask made from
  // the alpha is not a placement and isn't counted.
  EXPECT_EQ(compare(file), 5u);
}
