// Free-text annotations edited through a galley: the text of a stored appearance replaced, a new
// appearance made from the default appearance, what each refuses, and that the page's own content
// counts no edit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "analysis/dvkpage.h"
#include "annots/zpfannot.h"
#include "content/zpcolour.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/dvkbeginedit.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "content/zptextvisual.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "text/zptext.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// A page with a line of its own text and the annotation as object 6 (its extra objects from 7).
std::string pagePdf(const std::string& annot, const std::string& extra = "") {
  // The stream's /Length is taken from this string's size, so the page text can be changed without
  // correcting a number by hand.
  const std::string content = "BT /F1 12 Tf 72 700 Td (Body of the page) Tj ET";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> "
      "/Annots [6 0 R] >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>", annot};
  // The extra object lands as number 7, the one kTypewriter's /AP points at. Left empty, the file
  // ends at object 6, which suits annotations that have no stored appearance.
  if (!extra.empty()) objects.push_back(extra);
  return makePdf(objects);
}

// A form XObject whose /Helv is object 5, the page's own Helvetica, so it works only inside a file
// built by pagePdf. Content that shows text must select its font as /Helv.
std::string appearance(const std::string& content) {
  return "<< /Type /XObject /Subtype /Form /BBox [0 0 200 60] /Resources << /Font << /Helv 5 0 R >> >> /Length " +
         std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// Its normal appearance is object 7, so pagePdf must be given an appearance as its second
// argument. /DA and /RC agree with the old words in size, colour and text, which lets a test see
// which of them an edit changed.
const char* kTypewriter =
    "<< /Type /Annot /Subtype /FreeText /Rect [100 400 300 460] /DA (/Helv 10 Tf 0 0 1 rg) /Contents (Old words) "
    "/RC (<p>Old words</p>) /AP << /N 7 0 R >> >>";

// Opens the file and holds its first page and that page's first annotation. The destructor body
// runs before the members are destroyed, so the document and runway are released while the global
// state and the temporary directory still exist.
struct FreeTextDoc {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  Runway* runway = runwayCreate(nullptr);
  DVKDoc* doc = nullptr;
  DVKPage* page = nullptr;
  ZPAnnot* annot = nullptr;
  // A step that fails leaves its pointer and the later ones null instead of stopping the test,
  // which is why each test asserts annot before using it.
  explicit FreeTextDoc(const std::string& bytes) {
    std::string pdf = dir.file("in.pdf");
    writeFile(pdf, bytes);
    doc = dvkDocOpen(runway, pdf.c_str(), 0);
    if (doc) page = dvkDocGetPage(doc, 0);
    if (page && page->corePage) annot = zpPageGetAnnotList(page->corePage);
  }
  ~FreeTextDoc() {
    // The page goes before its document, the statistics before the document they are looked up by,
    // and the runway last because the document was opened on it.
    if (page) dvkPageFree(page);
    if (doc) {
      statsFree(doc);
      dvkDocFree(doc);
    }
    runwayFree(runway);
  }
  ZPPage* core() const { return page ? page->corePage : nullptr; }
};

// The characters an appearance list shows (marks and breaks left out), and the first one.
std::u16string shownText(ZPVisual* list, ZPVisual** first = nullptr) {
  std::u16string out;
  // The count bounds the walk, so a list linked back into itself fails a comparison instead of
  // hanging the test.
  int32_t guard = 0;
  for (ZPVisual* v = list; v && guard < 100000; v = zpVisualWalkNext(v), guard++) {
    if (zpVisualGetType(v) != ZPVISUAL_TEXT) continue;
    ichar* text = zpTextGetUnicodeStr(v);
    for (const ichar* p = text; p && *p; p++)
      if (*p >= 32) out += *p;
    free(text);
    // Set once, at the visual that gave the first kept character; text visuals holding only
    // control characters before it are passed over. The caller's pointer must start as null.
    if (first && !*first && !out.empty()) *first = v;
  }
  return out;
}

TEST(DvkFreeText, NullArgumentsAreRecorded) {
  FreeTextDoc d(pagePdf(kTypewriter, appearance("BT /Helv 10 Tf 2 40 Td (Old words) Tj ET")));
  ASSERT_NE(d.annot, nullptr);
  // Braced initialisers are evaluated left to right, so the message checked below is the one
  // standing after the sixth call.
  const int results[] = {dvkFreeTextSetString(nullptr, d.annot, u"x"), dvkFreeTextSetString(d.page, nullptr, u"x"),
                         dvkFreeTextSetString(d.page, d.annot, nullptr), dvkFreeTextCreateGalley(nullptr, d.annot, u"x"),
                         dvkFreeTextCreateGalley(d.page, d.annot, nullptr),
                         dvkFreeTextRebuildPage(d.page, d.core(), nullptr)};
  for (int rc : results) EXPECT_EQ(rc, DVK_ERR_DOES_NOT_EXIST);
  EXPECT_STREQ(dvkErrorGetMessage(), "Unable to update free text string due to NULL arguments");
}

TEST(DvkFreeText, SetStringReplacesTheAppearanceText) {
  FreeTextDoc d(pagePdf(kTypewriter, appearance("/Tx BMC BT /Helv 10 Tf 0 0 1 rg 2 40 Td (Old words) Tj ET EMC")));
  ASSERT_NE(d.annot, nullptr);
  ASSERT_EQ(dvkFreeTextSetString(d.page, d.annot, u"Brand new words"), 0) << dvkErrorGetMessage();
  ZPVisual* first = nullptr;
  // The whole string is compared, so any leftover of the old words would fail as well.
  EXPECT_EQ(shownText(d.annot->normal.list, &first), u"Brand new words");
  ASSERT_NE(first, nullptr);
  // In the old text's size and colour, filled.
  EXPECT_NEAR(zpTextGetFontSize(first), 10, 0.01);
  ZPText* t = zpVisualAsText(first);
  float rgb[3] = {};
  // Index 2 is blue, the component that the appearance's 0 0 1 rg sets to 1.
  zpColourGetRGB(nullptr, rgb, &t->fillColour);
  EXPECT_FLOAT_EQ(rgb[2], 1);
  EXPECT_EQ(zpTextGetRenderMode(first), 0);
  // The rich text still said "Old words", so it must not outlive the replacement.
  EXPECT_EQ(zpDictProbe(d.annot->dict, "RC"), nullptr);
  // The visit to the page's display list is no edit of the page.
  EXPECT_EQ(d.core()->editCount, 0u);
}

TEST(DvkFreeText, AppearanceWithoutTextIsRefusedAndThePageKeepsNoTrace) {
  FreeTextDoc d(pagePdf(kTypewriter, appearance("0 0 1 rg 0 0 200 60 re f")));
  ASSERT_NE(d.annot, nullptr);
  // The filled rectangle did load as an appearance, so the refusal below comes from its lack of
  // text and not from an empty list.
  ASSERT_NE(d.annot->normal.list, nullptr);
  EXPECT_EQ(dvkFreeTextSetString(d.page, d.annot, u"x"), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_STREQ(dvkErrorGetMessage(), "Unable to find matching galley for Free Text annot");
  // After the refusal the page's last visual must not be a group whose first child is the
  // annotation's list, or page and annotation would both reach the same visuals.
  EXPECT_FALSE(zpVisualIsGroup(zpPageGetLastVisual(d.core())) &&
               zpGroupGetFirstChild(zpPageGetLastVisual(d.core())) == d.annot->normal.list);
  EXPECT_EQ(d.core()->editCount, 0u);
}

TEST(DvkFreeText, CreateGalleyLaysTheTextOutFromTheDefaultAppearance) {
  FreeTextDoc d(pagePdf("<< /Type /Annot /Subtype /FreeText /Rect [100 400 300 460] /DA (/Helvetica 9.7 Tf 1 0 0 rg) >>"));
  ASSERT_NE(d.annot, nullptr);
  ASSERT_EQ(dvkFreeTextCreateGalley(d.page, d.annot, u"From the default appearance"), 0) << dvkErrorGetMessage();
  ZPVisual* first = nullptr;
  EXPECT_EQ(shownText(d.annot->normal.list, &first), u"From the default appearance");
  ASSERT_NE(first, nullptr);
  // The size 9.7 in /DA comes out as 9: the fraction is dropped, where rounding would give 10.
  EXPECT_NEAR(zpTextGetFontSize(first), 9, 0.01);
  float rgb[3] = {};
  zpColourGetRGB(nullptr, rgb, &zpVisualAsText(first)->fillColour);
  EXPECT_FLOAT_EQ(rgb[0], 1);
  EXPECT_FLOAT_EQ(rgb[1], 0);
  EXPECT_EQ(d.core()->editCount, 0u);

  // Without /DA there is no font, size or colour to lay the text out with, so the call is refused.
  FreeTextDoc none(pagePdf("<< /Type /Annot /Subtype /FreeText /Rect [100 400 300 460] >>"));
  ASSERT_NE(none.annot, nullptr);
  EXPECT_EQ(dvkFreeTextCreateGalley(none.page, none.annot, u"x"), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_STREQ(dvkErrorGetMessage(), "No /DA for freetext annot");
}

}  // namespace

namespace {

// A rectangle from a hostile file is refused before a galley is filled with lines down to its
// bottom.
TEST(DvkFreeText, RectanglesNoGalleyCanFillAreRefused) {
  // In turn: sides far too long in both directions, a rectangle with no area, and one of ordinary
  // height that is 20000 wide.
  for (const char* rect : {"-1e30 -1e30 1e30 1e30", "10 10 10 10", "0 0 20000 100"}) {
    SCOPED_TRACE(rect);
    FreeTextDoc d(pagePdf(std::string("<< /Type /Annot /Subtype /FreeText /Rect [") + rect +
                          "] /DA (/Helvetica 12 Tf 0 g) >>"));
    ASSERT_NE(d.annot, nullptr);
    EXPECT_EQ(dvkFreeTextCreateGalley(d.page, d.annot, u"x"), DVK_ERR_INVALID_ARG);
    // This annotation has no stored appearance either, yet the error is the one for the rectangle,
    // not the DVK_ERR_DOES_NOT_EXIST that an appearance without text gives.
    EXPECT_EQ(dvkFreeTextSetString(d.page, d.annot, u"x"), DVK_ERR_INVALID_ARG);
    EXPECT_EQ(d.core()->editCount, 0u);
  }
}

}  // namespace
