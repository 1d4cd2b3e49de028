/*
 * Checks that a page can use objects of another document under temporary names. Adding or
 * resolving a resource only records a name, in a map kept as an entry of the resource dictionary
 * itself; the flush then copies the object into the page's document, lists it under that name and
 * removes the map. Pages come from an in-memory document and foreign objects from a second one, so
 * the doc pointer of a copied object shows which document owns it. An open form collects names in
 * its own resources, which need a flush of their own.
 */
#include <gtest/gtest.h>

#include <string>

#include "content/zpcolour.h"
#include "content/zpresdict.h"
#include "content/zpvisual.h"
#include "doc_testutil.h"
#include "pdf/zpfarray.h"
#include "content/zpdisplaylist.h"

namespace {

class PageTmpResTest : public MemDocTest {
 protected:
  // The caller hands the page back with zpPageRelease. A failed load is reported here, but the
  // test goes on with the null page.
  ZPPage* take(int n) {
    ZPPage* page = zpDocGetPage(m.doc, n);
    EXPECT_NE(page, nullptr) << dvkErrorGetMessage();
    return page;
  }
  static bool hasMap(ZPDict* res) { return zpDictFind(res, zpNameIntern("tmpResMap")) != nullptr; }
};

TEST_F(PageTmpResTest, ObjectsOfAnotherDocumentAreNamedThenCopiedInByTheFlush) {
  MemDoc source;
  source.define("img", "<< /Type /XObject /Subtype /Image /Width 1 /Mark /Source >>");
  source.define("font", "<< /Type /Font /BaseFont /Helvetica >>");
  m.define("root", "<< /Type /Pages /Kids [@p] /Count 1 >>");
  m.define("p", "<< /Type /Page /Parent @root /Resources << /XObject << /XObject0 @mine >> >> >>");
  m.define("mine", "<< /Type /XObject >>");
  ASSERT_EQ(m.loadPages("root"), 0);
  ZPPage* page = take(0);

  const char* image = zpPageAddTmpResourceRef(page, source.doc, source.ref("img"), "XObject");
  ASSERT_NE(image, nullptr) << dvkErrorGetMessage();
  // XObject0 is already listed in the page's resources, so the new name is XObject1. The font
  // added below becomes Font2, not Font0, because one counter serves both resource types.
  EXPECT_STREQ(image, "XObject1");
  // The same object again keeps its name; found by value as well.
  EXPECT_STREQ(zpPageAddTmpResourceRef(page, source.doc, source.ref("img"), "XObject"), "XObject1");
  ZPName* found = zpPageFindTmpResourceRef(page, source.ref("img"), "XObject");
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(zpNameGetStr(found), "XObject1");
  // The lookup goes by reference and type together, and the font has not been added at all yet.
  EXPECT_EQ(zpPageFindTmpResourceRef(page, source.ref("font"), "XObject"), nullptr);
  ZPObj font;
  ZPName* fontName = zpPageAddTmpResource(page, source.doc, zpObjSetRef(source.ref("font"), &font), "Font");
  ASSERT_NE(fontName, nullptr);
  EXPECT_STREQ(zpNameGetStr(fontName), "Font2");
  // Until the flush the names are not listed.
  EXPECT_EQ(zpPageFindXObject(page, "XObject1"), nullptr);

  ASSERT_EQ(zpPageFlushTmpResources(page), 0) << dvkErrorGetMessage();
  ZPDict* resources = zpDictProbeDict(page->dict, "Resources");
  // The flush works on the page's dictionary in place, so pointers to the resources stay good
  // across it.
  EXPECT_EQ(resources, zpPageGetResources(page));
  EXPECT_FALSE(hasMap(resources));
  ZPObj* copied = zpPageFindResource(page, "XObject", "XObject1");
  ASSERT_NE(copied, nullptr);
  ASSERT_EQ(copied->kind, ZPOBJ_DICT);
  EXPECT_EQ(copied->payload.dict->doc, m.doc);
  EXPECT_STREQ(zpNameGetStr(zpDictGet(copied->payload.dict, "Mark", ZPOBJ_NAME)->payload.name), "Source");
  EXPECT_NE(zpPageFindFont(page, "Font2"), nullptr);
  zpPageRelease(page);
}

TEST_F(PageTmpResTest, AMapLeftInThePageResourcesIsDroppedWhenThePageIsLoaded) {
  MemDoc source;
  source.define("img", "<< /Type /XObject >>");
  m.define("root", "<< /Type /Pages /Kids [@p] /Count 1 >>");
  m.define("p", "<< /Type /Page /Parent @root /Resources << >> >>");
  ASSERT_EQ(m.loadPages("root"), 0);
  ZPPage* page = take(0);
  ASSERT_NE(zpPageAddTmpResourceRef(page, source.doc, source.ref("img"), "XObject"), nullptr);
  // Kept across the release to show that the reloaded page uses the very same dictionary, so the
  // map must have been taken out of it and not lost with a copy.
  ZPDict* resources = zpPageGetResources(page);
  EXPECT_TRUE(hasMap(resources));
  ASSERT_EQ(zpPageRelease(page), 1);
  page = take(0);
  EXPECT_EQ(zpPageGetResources(page), resources);
  EXPECT_FALSE(hasMap(resources));
  // The counter has to go together with the map; if it stayed, the next name would be XObject1 and
  // not XObject0.
  EXPECT_EQ(zpDictFind(resources, zpNameIntern("tmpResCounter")), nullptr);
  // A fresh map starts its names again from what is listed.
  EXPECT_STREQ(zpPageAddTmpResourceRef(page, source.doc, source.ref("img"), "XObject"), "XObject0");
  ASSERT_EQ(zpPageFlushTmpResources(page), 0);
  zpPageRelease(page);
}

// A colour whose space was defined in resources out of this page's scope (a visual pasted from
// another document) gets a name here; the flush brings the space in.
TEST_F(PageTmpResTest, ColourSpacesAndPatternsFromOutOfScopeResourcesAreMapped) {
  MemDoc source;
  // CS0 is defined here and also in the page below, where it means DeviceRGB. The name alone is
  // therefore ambiguous, and the colour has to carry the resources that define it.
  ZPDict* theirs = source.value("<< /ColorSpace << /CS0 @cs >> /Pattern << /P0 @pat >> >>", ZPOBJ_DICT).payload.dict;
  source.define("cs", "[/ICCBased @icc]", ZPOBJ_ARRAY);
  source.define("icc", "<< /N 3 >>");
  source.define("pat", "<< /PatternType 2 /Shading << /ShadingType 2 >> >>");
  m.define("root", "<< /Type /Pages /Kids [@p] /Count 1 >>");
  m.define("p", "<< /Type /Page /Parent @root /Resources << /ColorSpace << /CS0 /DeviceRGB >> >> >>");
  m.define("form", "<< /Subtype /Form /Resources << >> >>");
  ASSERT_EQ(m.loadPages("root"), 0);
  ZPPage* page = take(0);

  ZPColour colour{};
  colour.kind = 8;
  colour.resources = theirs;
  colour.spaceName = zpNameIntern("CS0");
  ZPName* space = zpPageResolveColourSpace(page, &colour);
  ASSERT_NE(space, nullptr) << dvkErrorGetMessage();
  EXPECT_STREQ(zpNameGetStr(space), "ColorSpace0");
  // Device families need no resource at all.
  colour.spaceName = zpNameIntern("DeviceCMYK");
  // Names are interned, so the unchanged name comes back as the same pointer.
  EXPECT_EQ(zpPageResolveColourSpace(page, &colour), colour.spaceName);
  // A pattern goes into the innermost open form's resources.
  ASSERT_EQ(zpPagePushFormResources(page, m.dict("form")), 0);
  colour.patternName = zpNameIntern("P0");
  ZPName* pattern = zpPageResolvePattern(page, &colour);
  ASSERT_NE(pattern, nullptr) << dvkErrorGetMessage();
  EXPECT_STREQ(zpNameGetStr(pattern), "Pattern0");
  // The page has already used number 0 for ColorSpace0, yet the pattern is Pattern0: the form's
  // dictionary counts for itself. It is flushed directly, since the page flush comes only after
  // the form is popped.
  ZPDict* formResources = zpDictProbeDict(m.dict("form"), "Resources");
  ASSERT_EQ(zpResDictTmpResFlush(formResources), 0) << dvkErrorGetMessage();
  EXPECT_NE(zpResDictLookup(formResources, "Pattern", "Pattern0"), nullptr);
  zpPagePopFormResources(page);
  // A name missing in the defining resources is error 3.
  colour.patternName = zpNameIntern("P9");
  EXPECT_EQ(zpPageResolvePattern(page, &colour), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_SUCH_OBJECT);

  ASSERT_EQ(zpPageFlushTmpResources(page), 0) << dvkErrorGetMessage();
  ZPObj* cs = zpPageFindResource(page, "ColorSpace", "ColorSpace0");
  ASSERT_NE(cs, nullptr);
  ASSERT_EQ(cs->kind, ZPOBJ_ARRAY);
  EXPECT_EQ(cs->payload.array->doc, m.doc);
  zpPageRelease(page);
}

}  // namespace
