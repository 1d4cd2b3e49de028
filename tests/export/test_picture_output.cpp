// Picture output of the export: the output size under each size mode, the picture macros on a
// page written here, the picture file names (which a PDF's OPI names and image names never turn
// into a path outside the output folder, nor into markup), and the naming tables of a run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/dvkanalyse.h"
#include "analysis/dvkdisplay.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvkdocpages.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkpicstyle.h"
#include "analysis/dvkproforma.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "annots/dvkannot.h"
#include "annots/zparticle.h"
#include "document/dvkdoc.h"
#include "export/dvkexportprefs.h"
#include "content/zpimage.h"
#include "export/dvkimageextract.h"
#include "export/dvknozzle.h"
#include "export/dvkpagehits.h"
#include "export/dvkoutput.h"
#include "export/dvkpicnaming.h"
#include "export/dvkpicoutput.h"
#include "export/dvkpicturemacros.h"
#include "export/dvkstyle.h"
#include "fonts/dvkcharmap.h"
#include "macros/dvkschemescan.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// Checks picture sizing, file naming, picture macros, image extraction and the search for boxes
// and beads under a point. The plain tests call these functions directly on records filled in by
// hand. The fixture tests work on the one-page PDF of picturePage(): SetUp opens and analyses it,
// picture() picks an image by its pixel width, expand() runs a macro template on that image and
// written() writes the page as HTML. Within a test the runway collects the names of the pictures
// written and the style keeps its picture settings, so the order of the statements matters. Many
// expected numbers follow from the sizes and positions in picturePage().
std::string utf8(const ichar* text) {
  if (!text) return "(null)";
  char* s = istrtoUTF8Alloc(text);
  std::string out = s ? s : "";
  free(s);
  return out;
}

// A picture item of w x h pixels placed over a box of pw x ph points (no image: the box gives
// the placement).
DVKImage regionPicture(int32_t w, int32_t h, float pw, float ph) {
  // Everything not set here stays zero, so the box starts at 0,0 and its right and top edges equal
  // its width and height in points. The page is null too; a caller that renders the region sets
  // hdr.page itself.
  DVKImage p{};
  p.hdr.kind = DITEM_PICTURE;
  p.pixelWidth = w;
  p.pixelHeight = h;
  p.region = ZPRect{};
  p.region.top = ph;
  p.region.right = pw;
  return p;
}

TEST(PictureOutputSize, EachSizeModeGivesItsWidthHeightAndResolution) {
  // The picture is 1600 x 1200 pixels on as many points, which is 72 pixels an inch. The
  // resolution follows the output width: 800 pixels across the same 1600 points give 36, and a
  // fixed 144 gives 1600 * 144 / 72 = 3200 pixels.
  struct Case {
    int32_t mode;
    float v1, v2;
    int32_t width, height, resolution;
  } cases[] = {
      {0, 0, 0, 1600, 1200, 72},       // native
      {2, 800, 0, 800, 600, 36},       // fit within 800 wide
      {2, 3200, 0, 1600, 1200, 72},    // never larger than the picture
      {3, 50, 0, 800, 600, 36},        // percentages: one value serves both
      {1, 0, 300, 400, 300, 18},       // pixel size: the missing side keeps the proportions
      {4, 144, 0, 3200, 2400, 144},    // fixed resolution
      {1, -5, 0, 0, 0, 0},             // a size out of range leaves the outputs alone
      {4, 1e9, 0, 0, 0, 0},
  };
  DVKPicStyle* ps = dvkPicStyleCreate();
  ASSERT_NE(ps, nullptr);
  DVKImage picture = regionPicture(1600, 1200, 1600, 1200);
  for (const Case& c : cases) {
    dvkPicStyleSetResolution(ps, c.v1, c.v2, c.mode);
    // Set to zero again for each case, so the rows with zero results show that the call left the
    // outputs untouched.
    int32_t w = 0, h = 0, r = 0;
    dvkPicStyleComputeSize(ps, &picture, &w, &h, &r);
    EXPECT_EQ(w, c.width) << "mode " << c.mode << " " << c.v1 << "x" << c.v2;
    EXPECT_EQ(h, c.height) << "mode " << c.mode;
    EXPECT_EQ(r, c.resolution) << "mode " << c.mode;
  }
  // The box is 10 points wide but 0 high, so no vertical resolution can be worked out. The outputs
  // start at 7 and must still add up to 21.
  DVKImage flat = regionPicture(10, 10, 10, 0);
  int32_t w = 7, h = 7, r = 7;
  dvkPicStyleComputeSize(ps, &flat, &w, &h, &r);
  EXPECT_EQ(w + h + r, 21) << "a picture placed without height is left alone";
  dvkPicStyleFree(ps);
}

TEST(PictureFileNames, ANameFromTheDocumentIsOnePlainFileName) {
  // Unsuitable characters become one underscore each and the length is kept. A dot is replaced
  // only at the start: ../../etc/passwd turns into _._.._etc_passwd, where the later dots stay
  // because the slashes between them are gone. Control characters and bytes that are not valid
  // UTF-8 are replaced one by one, and an empty name becomes the word picture.
  const std::pair<std::string, std::string> cases[] = {
      {"p0001-00.png", "p0001-00.png"},
      {"../../etc/passwd", "_._.._etc_passwd"},
      {"/abs/x.png", "_abs_x.png"},
      {"a\\b:c*?\"<>|.png", "a_b_c______.png"},
      {".hidden", "_hidden"},
      {"..", "_."},
      {"", "picture"},
      {std::string("bad\x01\x7f") + ".png", "bad__.png"},
      {"\xff\xfe.png", "__.png"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(dvkPicSafeFileName(in), out) << in;
  // A name of 304 bytes is cut to 200 in front of its extension, so the file type survives the
  // cut.
  const std::string longName = std::string(300, 'x') + ".png";
  const std::string cut = dvkPicSafeFileName(longName);
  EXPECT_EQ(cut.size(), 200u);
  EXPECT_EQ(cut.substr(cut.size() - 4), ".png");
  // This name has 199 single bytes and two characters of two bytes. A cut at 200 would split the
  // first of these, so the result stops at 199.
  EXPECT_EQ(dvkPicSafeFileName(std::string(199, 'a') + "\xc3\xa9\xc3\xa9").size(), 199u) << "cut at a whole character";
}

TEST(PictureNaming, TypesFormatsAndResolutions) {
  EXPECT_STREQ(orvaloPictureExtension(0), ".jpg");
  EXPECT_STREQ(orvaloPictureExtension(3), ".tif");
  EXPECT_STREQ(orvaloPictureExtension(5), ".png");
  // A type number outside the table gives an empty extension, while an unknown output format
  // further down falls back to .txt.
  EXPECT_STREQ(orvaloPictureExtension(9), "");
  EXPECT_STREQ(orvaloPictureMimeWord(6), "") << "EPS has no MIME word";
  EXPECT_STREQ(orvaloPictureMimeWord(4), "bmp");
  EXPECT_EQ(orvaloPictureTypeFlags(1), 0x1041u);
  EXPECT_EQ(orvaloPictureTypeFlags(-1), 0u);
  EXPECT_STREQ(orvaloOutputExtension(3), ".html");
  EXPECT_STREQ(orvaloOutputExtension(6), ".epub");
  EXPECT_STREQ(orvaloOutputExtension(8), ".doc");
  EXPECT_STREQ(orvaloOutputExtension(42), ".txt");
  // The argument is an index into a table of resolutions, not a resolution: 3 stands for 300 and 8
  // for 1200. Index 99 is outside the table and gives the same 72 as index 0.
  EXPECT_EQ(renderResolutionDpi(3), 300);
  EXPECT_EQ(renderResolutionDpi(8), 1200);
  EXPECT_EQ(renderResolutionDpi(0), 72);
  EXPECT_EQ(renderResolutionDpi(99), 72);
  DVKExportPrefs prefs{};
  // Format 7 together with outputText selects the RTF case. The replacement shows only in the
  // returned flags; the preference itself must still read 4 afterwards. With type 1 the result is
  // the plain flag value 0x1041 checked above.
  prefs.outputFormat = 7;
  prefs.outputText = 1;
  prefs.imageFormat = 4;
  EXPECT_EQ(orvaloPictureColourFormat(&prefs), 0x10u) << "RTF embeds PNG in place of BMP";
  EXPECT_EQ(prefs.imageFormat, 4);
  prefs.imageFormat = 1;
  EXPECT_EQ(orvaloPictureColourFormat(&prefs), 0x1041u);
}

TEST(PictureNaming, FolderAndTemplateOfARun) {
  TempDir dir;
  DVKExportPrefs prefs{};
  // The same preferences are changed step by step through this test, so each call also sees the
  // settings made before it.
  prefs.outputFormat = 1;
  std::string folder, name;
  ASSERT_EQ(orvaloPictureFileName(&prefs, (dir.path + "/").c_str(), &folder, &name), 0);
  EXPECT_EQ(folder, dir.path) << "no doubled separator";
  EXPECT_EQ(name, "[FTRUNC [HTTP_SAFE [CLEAN_FILENAME]][PAGENUM]-[PIC_NUM]][PIC_EXT]");
  // The subfolder is created by the call, not merely named. With opiNames the usual template
  // becomes the quoted argument of OPINAME, the name used for a picture that has no OPI name.
  prefs.imageSubfolder = 1;
  prefs.opiNames = 1;
  ASSERT_EQ(orvaloPictureFileName(&prefs, dir.path.c_str(), &folder, &name), 0);
  EXPECT_EQ(folder, dir.path + "/images");
  EXPECT_TRUE(exists(folder));
  EXPECT_EQ(name, "[HTTP_SAFE [OPINAME '[FTRUNC [HTTP_SAFE [CLEAN_FILENAME]][PAGENUM]-[PIC_NUM]]']][PIC_EXT]");
  prefs.outputFormat = 5;
  ASSERT_EQ(orvaloPictureFileName(&prefs, dir.path.c_str(), &folder, &name), 0);
  EXPECT_EQ(folder, dir.path + "/OPS/images");
  // The subfolder and OPI switches are still on here, yet this format ignores both: the folder has
  // no images part and the template starts with _T_.
  prefs.outputFormat = 7;
  prefs.outputText = 1;
  ASSERT_EQ(orvaloPictureFileName(&prefs, dir.path.c_str(), &folder, &name), 0);
  EXPECT_EQ(folder, dir.path) << "the RTF family keeps its pictures beside the text";
  EXPECT_EQ(name, "[FTRUNC _T_[PAGENUM]-[PIC_NUM][PIC_EXT]]");
  // The preferences still choose the folder itself, so a plain file of that name stands where a
  // directory is needed and the call reports a write failure.
  writeFile(dir.file("plain"), "x");
  EXPECT_EQ(orvaloPictureFileName(&prefs, dir.file("plain").c_str(), &folder, &name), DVK_ERR_WRITE_FAILED);
}

// Length counts the data alone. The line break before endstream is left out, as PDF expects, so
// binary image data keeps its exact size.
std::string stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// One page with a 300 x 150 grey image placed at 72 x 36 points, and a second 4 x 4 one; the
// first carries an OPI dictionary whose file name climbs out of its folder and holds markup.
std::string picturePage() {
  // The objects are numbered by their place in the list, so the references in the text must follow
  // any change of order; Im1 is object 5, which the IMAGE_XID test expects. Its 300 x 150 pixels
  // on 72 x 36 points make 300 pixels an inch both ways. The image covers x 20 to 92 and y 200 to
  // 236, and the caption line starts just below it at y 188.
  const std::string opi = "/OPI << /2.0 << /Type /OPI /Version 2.0 /F (../../up/<b>\"x\".tif) >> >>";
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R"
                  " /Resources << /XObject << /Im1 5 0 R /Im2 6 0 R >> /Font << /F1 7 0 R >> >> >>",
                  stream("", "q 72 0 0 36 20 200 cm /Im1 Do Q q 40 0 0 40 200 40 cm /Im2 Do Q"
                             " BT /F1 9 Tf 20 188 Td (Figure 1: a grey field) Tj ET"),
                  stream("/Type /XObject /Subtype /Image /Width 300 /Height 150 /ColorSpace /DeviceGray"
                         " /BitsPerComponent 8 " + opi,
                         std::string(300 * 150, '\x80')),
                  stream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB"
                         " /BitsPerComponent 8",
                         std::string(4 * 4 * 3, '\x20')),
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

// Gives each test a freshly opened and analysed copy of the picture page. The two scoped members
// are declared first, so they are constructed before the other members and destroyed after them,
// once TearDown has released the document and the runway.
class PictureMacros : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  Runway* runway = nullptr;
  DVKDoc* doc = nullptr;
  DVKOutputMap* map = nullptr;
  DVKStyle* style = nullptr;
  DVKPage* page = nullptr;

  void SetUp() override {
    const std::string path = dir.file("pictures.pdf");
    writeFile(path, picturePage());
    runway = runwayCreate(nullptr);
    ASSERT_NE(runway, nullptr);
    doc = dvkDocOpen(runway, path.c_str(), 0);
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    // Adds the Illustrations bit and keeps the document's other features. Without that bit a
    // rendered region writes no file, as the region test shows by clearing it again.
    dvkDocSetFeatures(doc, doc->features | DVK_FEATURE_ILLUSTRATIONS, doc->xfeatures);
    map = dvkOutputMapCreate();
    style = dvkStyleCreate();
    ASSERT_TRUE(map && style);
    dvkStyleSetOutputMap(style, map);
    runwaySetDoc(runway, doc);
    // Statistics are gathered and reordered before the page is fetched and analysed. Page numbers
    // start at 0, so this is the document's single page.
    ASSERT_EQ(statsGatherPage(doc, 0), 0) << dvkErrorGetMessage();
    statsReorder(doc);
    page = dvkDocGetPage(doc, 0);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(dvkPageAnalyse(page), 0) << dvkErrorGetMessage();
  }
  // Releases in the reverse of the order of use: the page before its document, the style before
  // the output map it refers to, the statistics while the document still exists, and the runway
  // last. GoogleTest also runs this after a SetUp that failed, so page and doc may still be null
  // here.
  void TearDown() override {
    if (page) dvkPageFree(page);
    dvkStyleFree(style);
    dvkOutputMapFree(map);
    if (doc) {
      statsFree(doc);
      dvkDocFree(doc);
    }
    runwayFree(runway);
  }
  // The page's picture of w pixels across.
  DVKImage* picture(int32_t width) {
    // The two images differ in width, 300 and 4 pixels, so the width is enough to tell them apart.
    // Any other width gives null, which the callers assert against.
    for (DVKImage* p = page->images; p; p = p->nextImage)
      if (p->pixelWidth == width) return p;
    return nullptr;
  }
  // The template expanded for the picture; "error N: MESSAGE" when it fails.
  std::string expand(DVKImage* p, const char* text) {
    int64_t length = 0;
    ichar* out = dvkDitemExpandText(&p->hdr, style, text, &length);
    // The error code and message are read only when no text came back. Tests of failures then
    // compare just the start of this string and do not depend on the wording of the message.
    std::string s = out ? utf8(out) : "error " + std::to_string(dvkErrorGetCode()) + ": " +
                                          (dvkErrorGetMessage() ? dvkErrorGetMessage() : "");
    free(out);
    return s;
  }
  // The page written through the style into HTML markup.
  std::string written() {
    // The memory nozzle catches the page's output while it is the runway's current one. Its markup
    // kind is set before the push, since the escaping test relies on the text being written as
    // HTML, and it is popped again so that later calls do not write into it.
    DVKNozzle* memory = dvkMemNozzleCreate(runway);
    dvkNozzleSetMarkup(memory, DVK_NOZZLE_MARKUP_HTML);
    EXPECT_EQ(runwayPushNozzle(runway, memory), 0);
    int32_t length = 0;
    ichar* text = dvkPageExpandStyle(page, style, &length);
    std::string out = text ? utf8(text) : "error: " + std::string(dvkErrorGetMessage() ? dvkErrorGetMessage() : "");
    free(text);
    runwayPopNozzle(runway);
    return out;
  }
};

TEST_F(PictureMacros, NumbersResolutionSizesAndBytes) {
  // The first image has one byte a pixel: 300 a line, and 300 * 150 = 45000 in all. The second has
  // three: 4 * 3 = 12 a line and 48 in all.
  DVKImage* big = picture(300);
  DVKImage* small = picture(4);
  ASSERT_TRUE(big && small);
  EXPECT_EQ(expand(big, "[PIC_REZ]"), "300x300");
  EXPECT_EQ(expand(big, "[PIX_WIDTH]x[PIX_HEIGHT] [PIC_DEPTH] [PIC_SPACE]"), "300x150 8 DeviceGray");
  EXPECT_EQ(expand(small, "[PIX_WIDTH]x[PIX_HEIGHT] [PIC_SPACE]"), "4x4 DeviceRGB") << "each picture its own size";
  EXPECT_EQ(expand(big, "[BYTES_PER_LINE] [NUM_BYTES]"), "300 45000");
  EXPECT_EQ(expand(small, "[BYTES_PER_LINE] [NUM_BYTES]"), "12 48");
  EXPECT_EQ(expand(big, "[PIC_EXT]"), ".png") << "a style without picture style writes PNG";
  // Two format flags are set at once to see which wins. 0x10 is the PNG flag, and the JPEG flag
  // beside it takes precedence.
  dvkPicStyleSetFlags(dvkStyleGetPicStyle(style), 0x11);
  EXPECT_EQ(expand(big, "[PIC_EXT]"), ".jpg") << "JPEG before PNG";
  // The index is overwritten to check that the number is padded to two digits, then put back,
  // because the page still owns this picture.
  const int32_t saved = big->index;
  big->index = 0;
  EXPECT_EQ(expand(big, "[PIC_NUM]"), "00");
  big->index = 12;
  EXPECT_EQ(expand(big, "[PIC_NUM]"), "12");
  big->index = saved;
  // The second image carries no OPI dictionary, so the macro returns its argument.
  EXPECT_EQ(expand(small, "[OPINAME none]"), "none");
  // Either picture may have been counted first, so both orders are accepted, but the two numbers
  // must be 01 and 02.
  const std::string counts = expand(big, "[PIC_COUNT]") + expand(small, "[PIC_COUNT]");
  EXPECT_TRUE(counts == "0102" || counts == "0201") << "the document's running numbers: " << counts;
  EXPECT_EQ(expand(big, "[PICLAYER]|[PICLAYERVIS]"), "|1");
  EXPECT_EQ(expand(big, "[CAPTION inside]"), "") << "a picture without captions";
}

TEST_F(PictureMacros, ArgumentAndScopeErrors) {
  DVKImage* big = picture(300);
  ASSERT_NE(big, nullptr);
  // Searching backwards from position 0 can match only at the start, so these lines test a prefix.
  // An unknown side gives 24 and a second side gives 7, while OPINAME with two arguments and OPI
  // with none both give 12.
  EXPECT_EQ(expand(big, "[CAPTION middle]").rfind("error 24", 0), 0u);
  EXPECT_EQ(expand(big, "[CAPTION left right]").rfind("error 7", 0), 0u);
  EXPECT_EQ(expand(big, "[OPINAME a b]").rfind("error 12", 0), 0u);
  EXPECT_EQ(expand(big, "[OPI]").rfind("error 12", 0), 0u);
  // Outside a picture the picture macros are out of scope.
  int32_t length = 0;
  // This expands against the page instead of a picture, so there is no picture for the macro to
  // read. The call returns null with the scope error.
  ichar* out = dvkPageExpandMacrosC(page, style, "[PIC_DEPTH]", &length);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NOT_IN_SCOPE);
  free(out);
}

TEST_F(PictureMacros, DocumentTextIsEscapedForTheMarkupAndFileNamesStayInTheFolder) {
  DVKImage* big = picture(300);
  ASSERT_NE(big, nullptr);
  // The start markup uses the OPI file name twice, shortened by OPINAME and in full by OPI F, so
  // both ways for document text to reach an attribute are covered.
  ASSERT_EQ(dvkStyleSetSectionMarkup(runway, style, DVK_SECTION_PIC, "<img alt=\"[OPINAME none]\" title=\"[OPI F]\">", ""),
            0);
  const std::string html = written();
  // OPINAME has dropped the folders, leaving just the last part of the path, with its angle
  // brackets and quotes written as entities. The two checks after it make sure that no raw form
  // appears anywhere in the page.
  EXPECT_NE(html.find("alt=\"&lt;b&gt;&quot;x&quot;.tif\""), std::string::npos) << html;
  EXPECT_EQ(html.find("<b>"), std::string::npos) << html;
  EXPECT_EQ(html.find("\"x\""), std::string::npos) << html;

  const std::string out = dir.file("out");
  ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
  char path[4096];
  // The template adds a climbing folder of its own to the document's name. It is expanded first
  // and cleaned as a whole: the leading dot, the slash, both angle brackets and both quotes each
  // become an underscore, so the file lands directly in the output folder.
  ASSERT_EQ(dvkPicWriteFile(big, style, out.c_str(), "../[OPINAME none].png", path, sizeof path), 0)
      << dvkErrorGetMessage();
  EXPECT_EQ(std::string(path), out + "/_.__b__x_.tif.png") << "the OPI name's folders dropped, the rest one name";
  EXPECT_TRUE(exists(path));
  int32_t count = 0;
  // The runway records the bare file name as written, without the folder.
  const char* names = runwayGetImageNames(runway, &count);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(names, "_.__b__x_.tif.png");
  if (have("pngcheck")) EXPECT_EQ(run("pngcheck " + q(path)).status, 0);

  // With only this flag set the writer returns error 19 instead of writing a picture.
  dvkPicStyleSetFlags(dvkStyleGetPicStyle(style), 0x2);
  EXPECT_EQ(dvkPicWriteFile(big, style, out.c_str(), "x.eps", path, sizeof path), 19);
}

TEST_F(PictureMacros, APictureBelowTheSmallestSizeWritesNoMarkup) {
  ASSERT_EQ(dvkStyleSetSectionMarkup(runway, style, DVK_SECTION_PIC, "<img w=\"[PIX_WIDTH]\">", ""), 0);
  DVKPicStyle* ps = dvkPicStyleForOutput(style);
  ASSERT_NE(ps, nullptr);
  // The limit lies between the two widths: the 4 pixel image falls below 5 and loses its whole
  // markup, and the 300 pixel image keeps it.
  ps->minWidth = 5;
  const std::string html = written();
  EXPECT_NE(html.find("<img w=\"300\">"), std::string::npos) << html;
  EXPECT_EQ(html.find("<img w=\"4\">"), std::string::npos) << html;
}

}  // namespace

namespace {

TEST(PageHits, TheSmallestBoxOfItsKindUnderThePointOnItsPage) {
  ZPRect big{}, small{}, other{};
  big.top = 500;
  big.right = 500;
  small.bottom = 100;
  small.top = 200;
  small.left = 100;
  small.right = 200;
  // The crop box has the same rectangle as the small area box, so only the kind and the page tell
  // them apart.
  other = small;
  // The last two arguments are the first and last page, counted from 0 and both included: the big
  // box is on pages 0 to 4, the small one on page 2 alone and the crop box on page 0 alone.
  DVKAnnot* a = dvkAnnotNew("Dravik Area Box", &big, 0, 4);
  DVKAnnot* b = dvkAnnotNew("Dravik Area Box", &small, 2, 2);
  DVKAnnot* c = dvkAnnotNew("Dravik Crop Box", &other, 0, 0);
  ASSERT_TRUE(a && b && c);
  // The search walks the next links from the annotation it is given, so the three are chained by
  // hand with the big box at the head.
  a->next = b;
  b->next = c;
  ZPRect found{};
  EXPECT_EQ(dvkAnnotFindAtPoint(a, 150, 150, 2, "Dravik Area Box", &found), b) << "the smaller of two";
  EXPECT_EQ(found.right, 200);
  EXPECT_EQ(dvkAnnotFindAtPoint(a, 150, 150, 1, "Dravik Area Box", nullptr), a) << "the small box is on page 3 only";
  // On page 0 the big area box and the crop box both hold the point. With no kind asked for, the
  // smaller crop box wins.
  EXPECT_EQ(dvkAnnotFindAtPoint(a, 150, 150, 0, nullptr, nullptr), c) << "any kind";
  EXPECT_EQ(dvkAnnotFindAtPoint(a, 600, 150, 0, nullptr, nullptr), nullptr);
  // Page 7 lies past the last page of the big box, so the point alone is not enough for a hit.
  EXPECT_EQ(dvkAnnotFindAtPoint(a, 150, 150, 7, nullptr, nullptr), nullptr);
  EXPECT_EQ(dvkAnnotFindCropBox(a, 0), c);
  EXPECT_EQ(dvkAnnotFindCropBox(a, 1), nullptr);
  // The boxes are linked from the first one, so the whole chain is released through its head and
  // not one by one.
  dvkAnnotListFree(a);
}

}  // namespace

namespace {

TEST_F(PictureMacros, TheBeadUnderThePointOfItsPage) {
  ZPDoc* z = dvkDocGetZPDoc(doc);
  ZPDict* thread = zpDocAddThread(z);
  ASSERT_NE(thread, nullptr);
  // The first bead covers 0 to 100 both ways and the second 150 to 250. The gap between them gives
  // the test a point, 120,120, that is on the page but in neither bead.
  ZPRect one{}, two{};
  one.top = 100;
  one.right = 100;
  two.bottom = 150;
  two.top = 250;
  two.left = 150;
  two.right = 250;
  ZPDict* first = zpThreadInsertBead(z, thread, nullptr, 0, &one);
  ZPDict* second = zpThreadInsertBead(z, thread, nullptr, 0, &two);
  ASSERT_TRUE(first && second);
  ZPRect found{};
  // Beads are compared with zpDictSame rather than by pointer, so the test does not depend on
  // getting the same handle back.
  EXPECT_TRUE(zpDictSame(zpDocFindBeadAtPoint(z, 200, 200, 0, &found), second));
  EXPECT_EQ(found.left, 150);
  EXPECT_TRUE(zpDictSame(zpDocFindBeadAtPoint(z, 50, 50, 0, nullptr), first));
  EXPECT_EQ(zpDocFindBeadAtPoint(z, 120, 120, 0, nullptr), nullptr);
  // The point is the one that hit the first bead on page 0; only the page number differs, so this
  // checks that the page is taken into account.
  EXPECT_EQ(zpDocFindBeadAtPoint(z, 50, 50, 1, nullptr), nullptr);
}

}  // namespace

namespace {

TEST_F(PictureMacros, ExtractWritesOneImageInTheFormatAsked) {
  DVKImage* big = picture(300);
  ASSERT_NE(big, nullptr);
  // The record keeps a bare pointer into the path string, so the string must live until the
  // extract call is over. That is why the paths are named variables and not temporaries.
  auto args = [&](int format, const std::string& path) {
    DVKImageExtractArgs a{};
    a.exportPage = page;
    a.visual = big->visual;
    a.path = path.c_str();
    a.format = format;
    a.title = "Pictures";
    a.comment = "exported";
    return a;
  };
  const std::string png = dir.file("x.png"), bmp = dir.file("x.bmp"), jpg = dir.file("x.jpg");
  // These format numbers are the extractor's own: 2 is PNG and 3 is BMP here, while the export
  // preferences use 5 and 4. Only 0 means JPEG in both.
  DVKImageExtractArgs a = args(2, png);
  ASSERT_EQ(dvkImageExtract(&a), 0) << dvkErrorGetMessage();
  a = args(3, bmp);
  ASSERT_EQ(dvkImageExtract(&a), 0) << dvkErrorGetMessage();
  a = args(0, jpg);
  ASSERT_EQ(dvkImageExtract(&a), 0) << dvkErrorGetMessage();
  if (have("identify")) {
    EXPECT_EQ(run("identify -format '%m %wx%h' " + q(png)).out, "PNG 300x150");
    EXPECT_EQ(run("identify -format '%m %wx%h' " + q(bmp)).out, "BMP3 300x150");
    EXPECT_EQ(run("identify -format '%m %wx%h' " + q(jpg)).out, "JPEG 300x150");
  }
  // The image named by its stream alone, on the page record.
  const auto* shown = reinterpret_cast<const ZPImageVisual*>(big->visual);
  // Here the record names the core page and the image stream, and leaves exportPage and visual
  // null. The stream pointer points into the visual, which must stay alive during the call.
  DVKImageExtractArgs byStream{};
  byStream.page = page->corePage;
  byStream.image = &shown->object;
  const std::string fromStream = dir.file("s.png");
  byStream.path = fromStream.c_str();
  byStream.format = 7;
  ASSERT_EQ(dvkImageExtract(&byStream), 0) << dvkErrorGetMessage();
  EXPECT_TRUE(exists(fromStream));
  // With neither a visual nor an image stream there is nothing to extract. That counts as success,
  // so a caller cannot tell from the result alone that a file was written.
  DVKImageExtractArgs nothing{};
  nothing.exportPage = page;
  const std::string none = dir.file("none.png");
  nothing.path = none.c_str();
  EXPECT_EQ(dvkImageExtract(&nothing), 0);
  EXPECT_FALSE(exists(none)) << "an export page without a visual writes nothing";
}

}  // namespace

namespace {

TEST_F(PictureMacros, ImageMacrosAndRenderedRegions) {
  DVKImage* big = picture(300);
  ASSERT_NE(big, nullptr);
  // The first number is the object number of Im1, the fifth object that picturePage() lists.
  EXPECT_EQ(expand(big, "[IMAGE_XID] [IMAGE_TAG]"), "5 Image");
  EXPECT_EQ(expand(big, "[IMAGE_NUM]").size(), 2u);
  DVKImage region = regionPicture(40, 40, 40, 40);
  // Needed for the rendering below, because the region is not one of the page's own images and has
  // no page until it is given one.
  region.hdr.page = page;
  EXPECT_EQ(expand(&region, "[IMAGE_XID]"), "0") << "a rendered region has no image stream";
  EXPECT_EQ(expand(&region, "[IMAGE_NUM]").rfind("error 25", 0), 0u);
  char path[4096] = "x";
  // The box is exactly the place of Im1 on the page, so the rendering holds nothing but its grey,
  // 0x80 or 128. The pixel size is twice the size in points both ways, 144 for 72 and 72 for 36,
  // which makes 144 pixels an inch.
  region.region.left = 20;
  region.region.right = 92;
  region.region.bottom = 200;
  region.region.top = 236;
  region.pixelWidth = 144;
  region.pixelHeight = 72;
  ASSERT_EQ(dvkPicWriteFile(&region, style, dir.path.c_str(), "region.png", path, sizeof path), 0)
      << dvkErrorGetMessage();
  EXPECT_EQ(std::string(path), dir.file("region.png"));
  if (have("identify")) {
    EXPECT_EQ(run("identify -format '%m %wx%h' " + q(path)).out, "PNG 144x72");
    EXPECT_EQ(run("identify -format '%[fx:round(mean*255)]' " + q(path)).out, "128") << "the grey image it covers";
  }
  dvkDocSetFeatures(doc, doc->features & ~uint32_t(DVK_FEATURE_ILLUSTRATIONS), doc->xfeatures);
  // The call still succeeds, but it empties the path, which held region.png from the write before.
  // An empty path is how a caller learns that no file was made.
  EXPECT_EQ(dvkPicWriteFile(&region, style, dir.path.c_str(), "r.png", path, sizeof path), 0);
  EXPECT_STREQ(path, "") << "without Illustrations a rendered region writes nothing";
  EXPECT_FALSE(exists(dir.file("r.png")));
}

}  // namespace

namespace {

TEST_F(PictureMacros, ARunWritesThePagesPicturesUnderItsNames) {
  DVKExportPrefs prefs{};
  prefs.outputFormat = 7;  // RTF with text: BMP becomes PNG for the run
  prefs.outputText = 1;
  prefs.imageFormat = 4;
  prefs.renderDepth = 1;
  prefs.jpegQuality = 70;
  // The picture style is built from the preferences before any picture is written, since the
  // writer takes its format, depth and quality from the style.
  ASSERT_EQ(orvaloCreatePicStyle(style, &prefs), 0) << dvkErrorGetMessage();
  DVKPicStyle* ps = dvkStyleGetPicStyle(style);
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->flags, 0x10u);
  EXPECT_EQ(ps->colourFormat, 1);
  EXPECT_EQ(ps->quality, 70);
  // The writer takes an array of pointers, so the page's linked list is copied into a vector
  // first. The pictures stay owned by the page.
  std::vector<DVKImage*> pictures;
  for (DVKImage* p = page->images; p; p = p->nextImage) pictures.push_back(p);
  ASSERT_EQ(pictures.size(), 2u);
  ASSERT_EQ(orvaloWritePictures(&prefs, style, dir.path.c_str(), pictures.data(), 2), 0) << dvkErrorGetMessage();
  EXPECT_EQ(prefs.imageFormat, 4) << "the setting is given back";
  int32_t count = 0;
  const char* names = runwayGetImageNames(runway, &count);
  ASSERT_EQ(count, 2);
  // The names lie one after another, each ended by a zero byte, so the step to the next is the
  // length plus one. The _T_ at the start comes from the template of the RTF family.
  for (int32_t i = 0; i < count; i++, names += strlen(names) + 1) {
    EXPECT_EQ(std::string(names).rfind("_T_", 0), 0u) << names;
    EXPECT_TRUE(exists(dir.file(names))) << names;
  }

  DVKExportPrefs jpeg{};
  jpeg.outputFormat = 1;
  jpeg.imageFormat = 0;
  // Depth 5 would be CMYK, which is kept for TIFF only, so the JPEG run gets colour format 4.
  // Scale mode 4 is the fixed resolution, and renderRez 3 is looked up as 300.
  jpeg.renderDepth = 5;
  jpeg.scaleMode = 4;
  jpeg.renderRez = 3;
  ASSERT_EQ(orvaloCreatePicStyle(style, &jpeg), 0);
  ps = dvkStyleGetPicStyle(style);
  EXPECT_EQ(ps->colourFormat, 4) << "CMYK only in TIFF";
  EXPECT_EQ(ps->resolutionX, 300);
  EXPECT_EQ(ps->mode, 4);
  // Finishing with no TIFF open is a success that does nothing, so a run can call it whatever its
  // picture type.
  EXPECT_EQ(orvaloFinishMultiPageTiff(&jpeg, style, doc, dir.path.c_str()), 0) << "no TIFF of several pages was opened";
}

// A multi-page TIFF run (type 3 with renderPage) writes the rendered pages of every call into one
// file, which the finish puts in the run's images folder as the document's name: one TIFF page a
// picture, in its size; nothing else is left in the folder. Outside that mode each rendered
// picture of type 3 is a whole TIFF file of its own.
TEST_F(PictureMacros, RenderedPagesOfAMultiPageTiffRunBecomeOneFile) {
  if (!have("identify")) GTEST_SKIP() << "identify missing";
  DVKExportPrefs prefs{};
  prefs.outputFormat = 1;
  prefs.imageFormat = 3;
  prefs.renderPage = 1;
  prefs.renderDepth = 3;
  prefs.imageSubfolder = 1;
  ASSERT_EQ(orvaloCreatePicStyle(style, &prefs), 0) << dvkErrorGetMessage();
  // The boxes are left empty here because the loop below gives both regions the same rectangle,
  // the place of the grey image. Only their pixel sizes differ, which makes the pages of the TIFF
  // easy to tell apart.
  DVKImage first = regionPicture(144, 72, 0, 0), second = regionPicture(60, 30, 0, 0);
  for (DVKImage* r : {&first, &second}) {
    r->hdr.page = page;
    r->region = ZPRect{236, 20, 200, 92};
  }
  DVKImage* pictures[] = {&first, &second};
  const std::string out = dir.file("multi");
  ASSERT_EQ(run("mkdir -p " + q(out)).status, 0);
  // Two pages of the run, each with its pictures.
  ASSERT_EQ(orvaloWritePictures(&prefs, style, out.c_str(), pictures, 2), 0) << dvkErrorGetMessage();
  // The second call adds one picture to the same file instead of starting a new one. Together the
  // calls give three pages: 144 x 72, 60 x 30 and 144 x 72 again.
  ASSERT_EQ(orvaloWritePictures(&prefs, style, out.c_str(), pictures, 1), 0) << dvkErrorGetMessage();
  // The open image list lives in the picture style between the calls. It must still be there
  // before the finish and be gone after it.
  ASSERT_NE(dvkPicStyleGetImageList(dvkStyleGetPicStyle(style)), nullptr);
  ASSERT_EQ(orvaloFinishMultiPageTiff(&prefs, style, doc, out.c_str()), 0) << dvkErrorGetMessage();
  EXPECT_EQ(dvkPicStyleGetImageList(dvkStyleGetPicStyle(style)), nullptr);
  ToolRun files = runStdout("ls -A " + q(out + "/images"));
  // The first line break being the last character means that exactly one name was listed. The
  // listing includes hidden files, so a working file left behind would show up as well.
  ASSERT_EQ(files.out.find('\n'), files.out.size() - 1) << "one file: " << files.out;
  const std::string name = files.out.substr(0, files.out.size() - 1);
  EXPECT_EQ(name.size() > 4 ? name.substr(name.size() - 4) : "", ".tif") << name;
  EXPECT_NE(name[0], '.') << name;
  const std::string tiff = out + "/images/" + name;
  EXPECT_EQ(runStdout("identify -format '%m %wx%h %[colorspace]\\n' " + q(tiff)).out,
            "TIFF 144x72 Gray\nTIFF 60x30 Gray\nTIFF 144x72 Gray\n");
  // Leaving out the first letter matches the word error with a capital or a small e.
  if (have("tiffinfo")) EXPECT_EQ(run("tiffinfo " + q(tiff)).out.find("rror"), std::string::npos);

  // A file of its own without renderPage, whole.
  prefs.renderPage = 0;
  const std::string single = dir.file("single");
  ASSERT_EQ(run("mkdir -p " + q(single)).status, 0);
  // The style is used again as it stands; clearing renderPage in the preferences is enough to
  // switch back to one file a picture, with no image list opened and no finish call.
  ASSERT_EQ(orvaloWritePictures(&prefs, style, single.c_str(), pictures, 1), 0) << dvkErrorGetMessage();
  EXPECT_EQ(dvkPicStyleGetImageList(dvkStyleGetPicStyle(style)), nullptr);
  ToolRun each = runStdout("cd " + q(single + "/images") + " && for f in *; do identify -format '%wx%h\\n' \"$f\"; done");
  EXPECT_EQ(each.out, "144x72\n") << each.out;
}

}  // namespace

namespace {

TEST_F(PictureMacros, TheSchemeScanNotesTheCaptionEntity) {
  // Both this number and the scheme's id may be 0, so only negative values are taken as failure.
  const int32_t caption = runwayFindEntity(runway, "Caption");
  ASSERT_GE(caption, 0);
  const int32_t id = dvkProFormaCreate(runway);
  ASSERT_GE(id, 0);
  // The layout is set first, the scheme's grammar cleared next and the scan run last; the entities
  // are read only after that.
  ASSERT_EQ(proformaSetLayout(runway, id, u"[CAPTION]"), 0);
  proformaClearGrammar(runway, id);
  ASSERT_EQ(schemeScan(runway), 0) << dvkErrorGetMessage();
  DVKSchemeNode* node = proformaGetEntities(runway, id);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->entity, caption);
  EXPECT_EQ(node->kind, 2);
}

}  // namespace

namespace {

TEST_F(PictureMacros, CaptionWritesTheCaptionsAtTheChosenSides) {
  DVKImage* big = picture(300);
  ASSERT_NE(big, nullptr);
  std::vector<DVKGalley*> galleys = analyseGalleysInOrder(page);
  ASSERT_FALSE(galleys.empty());
  // The caption below the picture, as the caption detection lists it.
  DVKCaptionNode below{galleys.front(), 1.0f, 8, nullptr};
  // The replacement node lives on the stack, so the picture's own list must be put back before the
  // test ends and TearDown frees the page.
  DVKCaptionNode* saved = big->captions;
  big->captions = &below;
  ASSERT_EQ(dvkStyleSetSectionMarkup(runway, style, DVK_SECTION_CAPTION, "<cap>", "</cap>"), 0);
  const std::string all = expand(big, "[CAPTION]");
  EXPECT_NE(all.find("<cap>"), std::string::npos) << all;
  EXPECT_NE(all.find("Figure 1: a grey field"), std::string::npos) << all;
  EXPECT_NE(all.find("</cap>"), std::string::npos) << all;
  EXPECT_EQ(expand(big, "[CAPTION bottom]"), all);
  EXPECT_EQ(expand(big, "[CAPTION top]"), "");
  EXPECT_EQ(galleys.front()->hdr.written, 0) << "the caption is still written in its place on the page";
  big->captions = saved;
}

}  // namespace
