// Free-text annotation support: what a default appearance string gives (sizes, colours, missing or
// hostile strings that must leave the page alone), the font of the stored appearance, putting the
// appearance on the page, and writing an edited list back with Contents, DS, RC and IT.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "annots/annot_testutil.h"
#include "annots/zpannot_freetext.h"
#include "annots/zpfannot.h"
#include "content/zpcolour.h"
#include "content/zpcontentstate.h"
#include "content/zpvisual.h"
#include "fonts/zpfont.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpstring.h"
#include "runtime/ichar.h"

namespace {

// The default rectangle is 200 wide (220 - 20) and 60 high (80 - 20). The write-back test expects
// exactly these numbers in the BBox of the new stream, so changing the default means changing them
// too.
std::string freeText(const std::string& entries, const std::string& rect = "20 20 220 80") {
  return "<< /Type /Annot /Subtype /FreeText /Rect [" + rect + "] " + entries + " >>";
}

// Nothing is escaped here: text holding unbalanced parentheses or backslashes must be escaped by
// the caller, as the hostile strings are.
std::string pdfString(const std::string& text) { return "(" + text + ")"; }

// A missing key and a value that is not a string both give "(none)", so the result can be compared
// without a null check. The converted text belongs to the caller and is freed once copied.
std::u16string textOf(ZPDict* dict, const char* key) {
  ZPObj* value = zpDictProbe(dict, key);
  ichar* text = value && value->kind == ZPOBJ_STRING ? zpString2ichar(value->payload.str) : nullptr;
  std::u16string out = text ? text : u"(none)";
  free(text);
  return out;
}

// Object numbers follow from the order of the arguments: the annotation is object 5 (kFirstExtra)
// and the entries of `more` are 6, 7, 8 and so on. The references written into the dictionaries
// below rely on this.
class FreeTextTest : public AnnotPageTest {
 protected:
  // The appearance of a typewriter note: Helv in a Font resource named by AP/N.
  static std::string typewriterForm() {
    // The font is referenced as object 7, so a test using this form passes it first in `more` and
    // kHelvetica second.
    return form("/BBox [0 0 200 60] /Resources << /Font << /Helv 7 0 R >> >>",
                "/Tx BMC BT /Helv 10 Tf 0 0 1 rg 2 40 Td (Old words) Tj ET EMC");
  }

  // The first record of a page holding the one annotation.
  ZPAnnot* only(const std::string& annotation, const std::vector<std::string>& more = {}) {
    std::vector<std::string> extra = {annotation};
    extra.insert(extra.end(), more.begin(), more.end());
    open(refs(kFirstExtra, 1), extra);
    // If no page could be opened the list stays empty: the count check reports it and null is
    // returned, which callers assert on before using the record.
    std::vector<ZPAnnot*> got = page ? records() : std::vector<ZPAnnot*>{};
    EXPECT_EQ(got.size(), 1u);
    return got.empty() ? nullptr : got[0];
  }
};

const char* kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

TEST_F(FreeTextTest, DefaultAppearanceGivesFontSizeAndColour) {
  // The expected result of one string; `components` also gives the expected component count, 1 for
  // gray, 3 for RGB and 4 for CMYK.
  struct Case {
    const char* da;
    const char* font;  // "" for none
    int32_t size;
    uint8_t kind;
    std::vector<float> components;
  };
  // Sizes of 0, 1.5 and -12 and a string without Tf all end at 8, while 9.7 becomes 9: the
  // fraction is dropped, not rounded. A string that sets no colour gives gray 0, which is black.
  const Case cases[] = {
      {"/Helv 0 Tf 0 g", "Helv", 8, ZP_CS_DEVICE_GRAY, {0}},  // automatic size
      {"/Helv 1.5 Tf", "Helv", 8, ZP_CS_DEVICE_GRAY, {0}},
      {"/Helv 9.7 Tf 1 0 0 rg", "Helv", 9, ZP_CS_DEVICE_RGB, {1, 0, 0}},
      {"/Cour 14 Tf 0 0 0 1 k", "Cour", 14, ZP_CS_DEVICE_CMYK, {0, 0, 0, 1}},
      {"0.5 g", "", 8, ZP_CS_DEVICE_GRAY, {0.5f}},
      {"/Helv 1e30 Tf", "Helv", 10000, ZP_CS_DEVICE_GRAY, {0}},  // past any page: capped
      {"/Helv -12 Tf", "Helv", 8, ZP_CS_DEVICE_GRAY, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.da);
    ZPAnnot* annot = only(freeText("/DA " + pdfString(c.da)));
    ASSERT_NE(annot, nullptr);
    char* font = nullptr;
    int32_t size = 0;
    ZPColour colour{};
    // Success does not promise a font: "0.5 g" returns 0 and leaves the name null. A name that is
    // returned is the caller's to free.
    ASSERT_EQ(zpFreeTextAnnotParseDA(page, annot, &font, &size, &colour), 0) << dvkErrorGetMessage();
    EXPECT_STREQ(font ? font : "", c.font);
    free(font);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(colour.kind, c.kind);
    // The count has to match before the loop, which indexes both arrays by the expected length.
    ASSERT_EQ(colour.count, c.components.size());
    for (size_t i = 0; i < c.components.size(); i++) EXPECT_FLOAT_EQ(colour.components[i], c.components[i]);
  }
}

// A DA that is a name or a number counts as missing, just like no DA at all.
TEST_F(FreeTextTest, MissingDefaultAppearanceIsRecordedAndOutputsAreReset) {
  for (const char* entries : {"", "/DA /Helv", "/DA 12"}) {
    SCOPED_TRACE(entries);
    ZPAnnot* annot = only(freeText(entries));
    ASSERT_NE(annot, nullptr);
    // The outputs start with values the call must replace, so a failure that left them untouched
    // would show. `stale` is a local array, so the old pointer must be overwritten and not freed.
    char stale[] = "stale";
    char* font = stale;
    int32_t size = 99;
    ZPColour colour{};
    colour.kind = ZP_CS_DEVICE_RGB;
    EXPECT_EQ(zpFreeTextAnnotParseDA(page, annot, &font, &size, &colour), DVK_ERR_DOES_NOT_EXIST);
    EXPECT_STREQ(dvkErrorGetMessage(), "No /DA for freetext annot");
    EXPECT_EQ(font, nullptr);
    // -1 says that no size was read; it differs from the 8 given when a DA exists but names no
    // usable size.
    EXPECT_EQ(size, -1);
    EXPECT_EQ(colour.kind, ZP_CS_DEVICE_GRAY);
    EXPECT_EQ(colour.count, 1);
  }
}

// A DA is outside data: whatever it runs, the page's display list, graphics state and stack stay
// as they were.
TEST_F(FreeTextTest, HostileDefaultAppearanceLeavesThePageAlone) {
  // Each string tries to leave something behind: a stroked path, unmatched q or Q, open marked
  // content, shown text, a changed matrix with spare operands, or broken syntax.
  const char* hostile[] = {
      "0 0 m 200 200 l S 1 0 0 rg /Helv 11 Tf",
      "q q q 0 0 1 rg /Helv 5 Tf",
      "Q Q Q 0.2 g",
      "/Tx BMC 0 0 10 10 re f /Helv 9 Tf",
      "BT /Helv 9 Tf (text) Tj ET",
      "1 2 3 4 5 6 cm 7 8 9",
      "{ 1 } loop",
      "/Helv 9 Tf ) (",
  };
  for (const char* da : hostile) {
    SCOPED_TRACE(da);
    std::string escaped;
    // Parentheses get a backslash, otherwise the last string would end the PDF string early and
    // its ") (" would never reach the parser as part of the DA.
    for (const char* p = da; *p; p++) escaped += (*p == '(' || *p == ')') ? std::string("\\") + *p : std::string(1, *p);
    ZPAnnot* annot = only(freeText("/DA " + pdfString(escaped)));
    ASSERT_NE(annot, nullptr);
    int status = 0;
    // The baseline is taken after the page is opened and before the parse, so any difference found
    // below comes from the DA alone.
    ZPVisual* list = zpPageGetVisList(page, &status);
    const int32_t before = zpVisualListCountAll(list);
    const ZPVisual* last = zpPageGetLastVisual(page);
    const int32_t depth = page->run->gstateDepth;
    const uint8_t fillKind = page->run->gstate.fillColour.kind;
    char* font = nullptr;
    int32_t size = 0;
    ZPColour colour{};
    // The status is ignored because some of these strings may well be refused; what counts is the
    // state of the page. The error is cleared so that it does not carry over into the next string.
    zpFreeTextAnnotParseDA(page, annot, &font, &size, &colour);
    free(font);
    dvkErrorClear();
    EXPECT_EQ(zpVisualListCountAll(zpPageGetVisList(page, &status)), before);
    EXPECT_EQ(zpPageGetLastVisual(page), last);
    EXPECT_EQ(page->run->gstateDepth, depth);
    EXPECT_EQ(page->run->gstate.fillColour.kind, fillKind);
  }
}

TEST_F(FreeTextTest, AppearanceFontIsTheFirstFontResource) {
  // FB is written first in the dictionary and is the font the content uses, so getting FA shows
  // that neither the file order nor the Tf operator decides.
  std::string formTwoFonts = form("/BBox [0 0 200 60] /Resources << /Font << /FB 8 0 R /FA 7 0 R >> >>",
                                  "BT /FB 10 Tf (x) Tj ET");
  ZPAnnot* annot = only(freeText("/DA (/FA 10 Tf 0 g) /AP << /N 6 0 R >>"),
                        {formTwoFonts, kHelvetica,
                         "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>"});
  ASSERT_NE(annot, nullptr);
  ZPFont* font = zpFreeTextAnnotGetAPFont(page, annot);
  ASSERT_NE(font, nullptr) << dvkErrorGetMessage();
  // The ID carries the object number above its low ten bits; 7 is kHelvetica, the second entry of
  // `more` after the form at 6.
  EXPECT_EQ(zpDictGetID(font->dict) >> 10, 7u);  // FA comes first in key order

  // Three ways to have no font: no AP at all, an N that is a dictionary and not a stream, and a
  // form whose Font resource is empty.
  for (const std::string& entries : {std::string("/DA (/F 9 Tf)"), std::string("/AP << /N << >> >>"),
                                     std::string("/AP << /N 6 0 R >>")}) {
    SCOPED_TRACE(entries);
    annot = only(freeText(entries), {form("/BBox [0 0 10 10] /Resources << /Font << >> >>", "")});
    ASSERT_NE(annot, nullptr);
    EXPECT_EQ(zpFreeTextAnnotGetAPFont(page, annot), nullptr);
  }
}

TEST_F(FreeTextTest, AppearanceGoesOnThePageAsASelectGroup) {
  ZPAnnot* annot = only(freeText("/DA (/Helv 10 Tf 0 g) /AP << /N 6 0 R >>"), {typewriterForm(), kHelvetica});
  ASSERT_NE(annot, nullptr);
  ASSERT_NE(annot->normal.list, nullptr);
  ZPVisual* group = zpFreeTextAnnotToPage(page, annot);
  ASSERT_NE(group, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpGroupGetKind(group), ZPGROUP_SELECT);
  // The group holds the record's own list, not a copy, so the two share the same visuals.
  EXPECT_EQ(zpGroupGetFirstChild(group), annot->normal.list);
  EXPECT_EQ(zpPageGetLastVisual(page), group);
  zpPageUnlinkVisual(page, group);

  // Without a list there is nothing to group: the call returns null and records the error, even
  // though the AP entry is still in the dictionary.
  annot->normal.list = nullptr;
  EXPECT_EQ(zpFreeTextAnnotToPage(page, annot), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_STREQ(dvkErrorGetMessage(), "No Existing contents stream for Free Text Annot");
}

TEST_F(FreeTextTest, WritingBackReplacesContentsAndDropsRichText) {
  struct Case {
    const char* ds;  // "" for none
    bool keepsDS;
  };
  // The two rows differ in DS alone: an existing one must survive unchanged, and a missing one
  // must be supplied by the write.
  for (const Case& c : {Case{"/DS (font: Arial 10pt; color:#0000FF)", true}, Case{"", false}}) {
    SCOPED_TRACE(c.ds);
    ZPAnnot* annot = only(freeText(std::string("/DA (/Helv 10 Tf 0 0 1 rg) /Contents (Old words) /RC "
                                               "(<body><p>Old words</p></body>) /IT /FreeTextTypeWriter "
                                               "/AP << /N 6 0 R >> ") + c.ds),
                          {typewriterForm(), kHelvetica});
    ASSERT_NE(annot, nullptr);
    ZPVisual* group = zpFreeTextAnnotToPage(page, annot);
    ASSERT_NE(group, nullptr);
    zpPageUnlinkVisual(page, group);
    // Read after the group is unlinked, so that the unlinking cannot be what raises the count.
    const uint32_t edits = page->editCount;
    ASSERT_EQ(zpFreeTextAnnotWriteAppearance(page, group, annot, u"Neue Wörter", nullptr), 0) << dvkErrorGetMessage();
    EXPECT_GT(page->editCount, edits) << "the write counts as an edit of the page";
    EXPECT_EQ(textOf(annot->dict, "Contents"), u"Neue Wörter");
    // The record keeps its own copy of the text, which has to follow the dictionary.
    EXPECT_EQ(annot->contents ? std::u16string(annot->contents) : u"", u"Neue Wörter");
    // RC still held "Old words" and would contradict the new Contents if it stayed.
    EXPECT_EQ(zpDictProbe(annot->dict, "RC"), nullptr);
    EXPECT_EQ(zpDictProbe(annot->dict, "IT"), nullptr);
    if (c.keepsDS)
      EXPECT_EQ(textOf(annot->dict, "DS"), u"font: Arial 10pt; color:#0000FF");
    else
      EXPECT_NE(textOf(annot->dict, "DS"), u"(none)");
    EXPECT_NE(annot->normal.list, nullptr);
    // The flag is clear because the list and the stored stream agree again.
    EXPECT_EQ(annot->normal.changed, 0u);
    // The new stream draws in the rectangle's own space.
    ZPDict* ap = zpDictProbeDict(annot->dict, "AP");
    ZPObj* normal = ap ? zpDictProbe(ap, "N") : nullptr;
    ASSERT_TRUE(normal && normal->kind == ZPOBJ_STREAM);
    ZPObj* bbox = zpDictProbe(normal->payload.stream->dict, "BBox");
    ASSERT_TRUE(bbox && bbox->kind == ZPOBJ_ARRAY);
    float box[4] = {};
    for (int32_t i = 0; i < 4; i++) zpObjGetFiniteNumber(zpArrayGet(bbox->payload.array, i), &box[i]);
    // The box is measured from the rectangle's corner: 220 - 20 = 200 and 80 - 20 = 60. With this
    // box and no Matrix, the form fits the rectangle without scaling.
    EXPECT_FLOAT_EQ(box[2], 200);
    EXPECT_FLOAT_EQ(box[3], 60);
    EXPECT_EQ(zpDictProbe(normal->payload.stream->dict, "Matrix"), nullptr);
  }
}

// The missing group is refused before anything is written: Contents keeps its old text and no AP
// appears.
TEST_F(FreeTextTest, WritingBackWithoutAGroupOrRecordFails) {
  ZPAnnot* annot = only(freeText("/DA (/Helv 10 Tf 0 g) /Contents (Kept)"));
  ASSERT_NE(annot, nullptr);
  EXPECT_EQ(zpFreeTextAnnotWriteAppearance(page, nullptr, annot, u"x", nullptr), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(textOf(annot->dict, "Contents"), u"Kept");
  EXPECT_EQ(zpDictProbe(annot->dict, "AP"), nullptr);
}

}  // namespace
