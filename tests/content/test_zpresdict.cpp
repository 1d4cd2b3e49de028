#include <gtest/gtest.h>

#include <string>

#include "content/zpform.h"
#include "content/zpresdict.h"
#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "runtime/dvkchainbuff.h"
#include "content/zpdisplaylist.h"

namespace {

class ResDictTest : public MemDocTest {
 protected:
  DVKChain* pool = dvkChainCreate(4096);
  ~ResDictTest() override { dvkChainFree(pool); }

  ZPDict* resources(const std::string& text) {
    ZPObj v = m.value(text, ZPOBJ_DICT);
    return v.payload.dict;
  }
  static ZPObj ref(uint32_t r) {
    ZPObj v;
    zpObjSetRef(r, &v);
    return v;
  }
  static std::string add(ZPDict* res, ZPDoc* doc, const ZPObj& value, const char* category, DVKChain* pool,
                         int32_t key = 0) {
    ZPName* name = zpResDictAddTmpResource(res, doc, &value, category, pool, key);
    return name ? zpNameGetStr(name) : "(null)";
  }
  static int64_t counter(ZPDict* res) {
    ZPDictEntry* e = zpDictFind(res, zpNameIntern("tmpResCounter"));
    return e ? e->value.payload.i : -1;
  }
  static bool hasMap(ZPDict* res) { return zpDictFind(res, zpNameIntern("tmpResMap")) != nullptr; }
};

TEST_F(ResDictTest, LookupByNameAndByValue) {
  m.define("font", "<< /Type /Font >>");
  ZPDict* res = resources("<< /Font << /F1 @font /F2 << /Type /Font /Name /Direct >> >> /ExtGState << /G0 5 >> >>");
  ZPObj* hit = zpResDictLookup(res, "Font", "F1");
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->kind, ZPOBJ_REF);

  // A missing category is no error; a missing name is error 15 naming both.
  dvkErrorClear();
  EXPECT_EQ(zpResDictLookup(res, "XObject", "Im1"), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  EXPECT_EQ(zpResDictLookup(res, "Font", "F9"), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_STREQ(dvkErrorGetMessage(), "No such Font 'F9' in resource");

  // By value: an equal value, or a reference to the object of a dictionary.
  ZPObj five;
  EXPECT_STREQ(zpResDictFindName(res, "ExtGState", zpObjSetInt(5, &five)), "G0");
  ZPObj font;
  EXPECT_STREQ(zpResDictFindName(res, "Font", zpObjSetDict(m.dict("font"), &font)), "F1");
  ZPObj r = ref(m.ref("font"));
  EXPECT_STREQ(zpResDictFindName(res, "Font", &r), "F1");
  EXPECT_EQ(zpResDictFindName(res, "Font", zpObjSetInt(7, &five)), nullptr);
  EXPECT_EQ(zpResDictFindName(res, "Shading", &r), nullptr);
}

TEST_F(ResDictTest, NamesAreNewPerValueAndCategoryAndSkipListedOnes) {
  ZPDict* res = resources("<< /XObject << /XObject0 1 /XObject1 2 >> >>");
  ZPObj a = ref(zpRefPack(40, 0)), b = ref(zpRefPack(41, 0));
  EXPECT_EQ(add(res, m.doc, a, "XObject", pool), "XObject2");
  EXPECT_EQ(counter(res), 3);
  // The same value in the same category keeps its name; another category gives another name.
  EXPECT_EQ(add(res, m.doc, a, "XObject", pool), "XObject2");
  EXPECT_EQ(add(res, m.doc, b, "XObject", pool), "XObject3");
  EXPECT_EQ(add(res, m.doc, a, "Font", pool), "Font4");
  // A category that was missing now exists (empty until the flush).
  EXPECT_NE(zpDictProbeDict(res, "Font"), nullptr);
  // Page keys: "%s%d-%d".
  ZPDict* keyed = resources("<< >>");
  EXPECT_EQ(add(keyed, m.doc, a, "Font", pool, 4), "Font4-0");
  EXPECT_EQ(add(keyed, m.doc, b, "Font", pool, 4), "Font4-1");
  ZPDict* plain = resources("<< >>");
  EXPECT_EQ(add(plain, m.doc, a, "Font", pool, 0), "Font0");

  // The map is searched by value.
  EXPECT_STREQ(zpNameGetStr(zpResDictFindTmpResource(res, &b, "XObject")), "XObject3");
  EXPECT_EQ(zpResDictFindTmpResource(res, &b, "Font"), nullptr);
}

TEST_F(ResDictTest, EqualReferencesOfTwoDocumentsGetTwoNames) {
  MemDoc other;
  ZPDict* res = resources("<< >>");
  ZPObj same = ref(zpRefPack(12, 0));
  std::string mine = add(res, m.doc, same, "XObject", pool);
  std::string theirs = add(res, other.doc, same, "XObject", pool);
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(add(res, other.doc, same, "XObject", pool), theirs);
}

TEST_F(ResDictTest, FlushStoresValuesImportsOtherDocumentsAndDropsTheMap) {
  MemDoc other;
  other.define("img", "<< /Type /XObject /Tag /FromOther >>");
  m.define("mine", "<< /Type /Font >>");
  ZPDict* res = resources("<< /Font << /F0 1 >> >>");
  ZPObj mine = ref(m.ref("mine"));
  ZPObj theirs = ref(other.ref("img"));
  ZPObj direct = other.value("[/Indexed /DeviceRGB 1 <000000FFFFFF>]", ZPOBJ_ARRAY);
  ZPObj number;
  zpObjSetInt(7, &number);
  std::string fontName = add(res, m.doc, mine, "Font", pool);
  std::string imageName = add(res, other.doc, theirs, "XObject", pool);
  std::string spaceName = add(res, other.doc, direct, "ColorSpace", pool);
  std::string numberName = add(res, other.doc, number, "ExtGState", pool);

  ASSERT_EQ(zpResDictTmpResFlush(res), 0) << dvkErrorGetMessage();
  EXPECT_FALSE(hasMap(res));
  EXPECT_EQ(zpDictFind(res, zpNameIntern("tmpResCounter")), nullptr);
  // Same document: stored as it was.
  ZPObj* f = zpResDictLookup(res, "Font", fontName.c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->kind, ZPOBJ_REF);
  EXPECT_EQ(f->payload.ref, m.ref("mine"));
  // Another document's object: a reference to its copy in this document.
  ZPObj* x = zpResDictLookup(res, "XObject", imageName.c_str());
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(x->kind, ZPOBJ_REF);
  ZPDict* copied = zpDocGetDict(m.doc, x);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->doc, m.doc);
  EXPECT_STREQ(zpNameGetStr(zpDictGet(copied, "Tag", ZPOBJ_NAME)->payload.name), "FromOther");
  // A direct array becomes an object of this document; a number stays a number.
  ZPObj* cs = zpResDictLookup(res, "ColorSpace", spaceName.c_str());
  ASSERT_NE(cs, nullptr);
  ASSERT_EQ(cs->kind, ZPOBJ_REF);
  ZPObj* array = zpDocGetObj(m.doc, cs->payload.ref);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->kind, ZPOBJ_ARRAY);
  ZPObj* n = zpResDictLookup(res, "ExtGState", numberName.c_str());
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->kind, ZPOBJ_INT);
  // Flushing again (no map) does nothing.
  EXPECT_EQ(zpResDictTmpResFlush(res), 0);
}

TEST_F(ResDictTest, FailedFlushKeepsTheMapAndMalformedPrivateEntriesAreIgnored) {
  MemDoc other;
  ZPDict* res = resources("<< >>");
  ZPObj missing = ref(zpRefPack(900, 0));
  ASSERT_NE(add(res, other.doc, missing, "XObject", pool), "(null)");
  EXPECT_NE(zpResDictTmpResFlush(res), 0);
  EXPECT_TRUE(hasMap(res));

  // Entries of those names read from a file are no map: nothing is flushed, no name is reused.
  ZPDict* fromFile = resources("<< /XObject << /XObject0 1 >> /tmpResMap 99 /tmpResCounter -5 >>");
  EXPECT_EQ(zpResDictGetTmpMap(fromFile), nullptr);
  EXPECT_EQ(add(fromFile, m.doc, missing, "XObject", pool), "XObject1");
}

// ---- Pages -------------------------------------------------------------------------------------

class ResDictPageTest : public ResDictTest {
 protected:
  ZPPage* take(int n) {
    ZPPage* page = zpDocGetPage(m.doc, n);
    EXPECT_NE(page, nullptr) << dvkErrorGetMessage();
    return page;
  }
};

TEST_F(ResDictPageTest, SharedResourcesAreMadePrivate) {
  m.define("shared", "<< /XObject << /X1 @x >> /Font << /F1 @x >> >>");
  m.define("x", "<< /Type /XObject >>");
  m.define("root", "<< /Type /Pages /Kids [@a @b @c] /Count 3 >>");
  m.define("a", "<< /Type /Page /Parent @root /Resources @shared >>");
  m.define("b", "<< /Type /Page /Parent @root /Resources @shared >>");
  m.define("c", "<< /Type /Page /Parent @root /Resources << /Font << /F1 @x >> >> >>");
  ASSERT_EQ(m.loadPages("root"), 0);
  ZPPage* a = take(0);
  ZPPage* c = take(2);
  EXPECT_FALSE(zpPageResourcesArePrivate(a, nullptr));
  EXPECT_TRUE(zpPageResourcesArePrivate(c, nullptr));
  EXPECT_TRUE(zpPageResourcesArePrivate(c, "Font"));
  EXPECT_FALSE(zpPageResourcesArePrivate(c, "XObject"));

  ASSERT_EQ(zpPageMakeResourcesPrivate(a), 0) << dvkErrorGetMessage();
  EXPECT_TRUE(zpPageResourcesArePrivate(a, nullptr));
  EXPECT_NE(zpPageGetResources(a), m.dict("shared"));
  EXPECT_EQ(zpDictProbeDict(a->dict, "Resources"), zpPageGetResources(a));
  // The XObject dictionary is a copy too, so names added to it do not reach the other page.
  ZPDict* xobjects = zpDictProbeDict(zpPageGetResources(a), "XObject");
  ASSERT_NE(xobjects, nullptr);
  EXPECT_NE(xobjects, zpDictProbeDict(m.dict("shared"), "XObject"));
  EXPECT_NE(zpPageFindResource(a, "XObject", "X1"), nullptr);
  // Already private: nothing changes.
  ZPDict* before = zpPageGetResources(a);
  EXPECT_EQ(zpPageMakeResourcesPrivate(a), 0);
  EXPECT_EQ(zpPageGetResources(a), before);
  zpPageRelease(a);
  zpPageRelease(c);
}

// The answer is kept between questions (a page at a time of a long document): every change of who
// holds which resources must show in the next answer.
TEST_F(ResDictPageTest, WhetherResourcesAreSharedFollowsEveryChangeOfThePages) {
  m.define("shared", "<< /Font << >> >>");
  m.define("root", "<< /Type /Pages /Kids [@a @b @c] /Count 3 >>");
  m.define("a", "<< /Type /Page /Parent @root /Resources @shared >>");
  m.define("b", "<< /Type /Page /Parent @root /Resources @shared >>");
  m.define("c", "<< /Type /Page /Parent @root /Resources << >> >>");
  ASSERT_EQ(m.loadPages("root"), 0);
  ZPPage* a = take(0);
  ZPPage* b = take(1);
  ZPPage* c = take(2);
  EXPECT_FALSE(zpPageResourcesArePrivate(b, nullptr));
  ASSERT_EQ(zpPageMakeResourcesPrivate(a), 0) << dvkErrorGetMessage();
  // The other page is now the only one that holds the shared dictionary.
  EXPECT_TRUE(zpPageResourcesArePrivate(b, nullptr));
  EXPECT_TRUE(zpPageResourcesArePrivate(a, nullptr));

  // A page given another page's resources shares them.
  ZPDict* ofA = zpDictProbeDict(a->dict, "Resources");
  ASSERT_EQ(zpDictPutDict(c->dict, "Resources", ofA), 0);
  EXPECT_FALSE(zpPageResourcesArePrivate(a, nullptr));
  EXPECT_FALSE(zpPageResourcesArePrivate(c, nullptr));
  ASSERT_EQ(zpDictPutDict(c->dict, "Resources", zpDictCreate(m.doc)), 0);
  EXPECT_TRUE(zpPageResourcesArePrivate(a, nullptr));
  zpDictRemove(c->dict, zpNameIntern("Resources"));
  EXPECT_FALSE(zpPageResourcesArePrivate(c, nullptr));

  // A form taking the page's resources shares nothing with a page.
  ZPDict* form = zpDictCreate(m.doc);
  ASSERT_EQ(zpDictPutName(form, "Subtype", "Form"), 0);
  ASSERT_EQ(zpDictPutDict(form, "Resources", ofA), 0);
  EXPECT_TRUE(zpPageResourcesArePrivate(a, nullptr));

  // The page object replaced by one that holds the resources of the first page.
  ZPObj value;
  ZPDict* replacement = zpDictCreate(m.doc);
  ASSERT_EQ(zpDictPutName(replacement, "Type", "Page"), 0);
  ASSERT_EQ(zpDictPutDict(replacement, "Resources", ofA), 0);
  uint32_t bRef = m.ref("b");
  zpObjSetDict(replacement, &value);
  ASSERT_EQ(zpDocSetObj(m.doc, zpRefNumber(bRef), zpRefGen(bRef), &value), 0);
  EXPECT_FALSE(zpPageResourcesArePrivate(a, nullptr));
  zpPageRelease(a);
  zpPageRelease(b);
  zpPageRelease(c);
}

TEST_F(ResDictPageTest, ExtGStateNamesGoToTheInnermostOpenFormOrThePage) {
  m.define("root", "<< /Type /Pages /Kids [@p] /Count 1 >>");
  m.define("p", "<< /Type /Page /Parent @root /Resources << /ExtGState << /ExtGState0 @gs >> >> >>");
  m.define("gs", "<< /ca 0.5 >>");
  m.define("form", "<< /Subtype /Form /Resources << >> >>");
  ASSERT_EQ(m.loadPages("root"), 0);
  ZPPage* page = take(0);
  ZPDict* gs = m.value("<< /CA 0.25 >>", ZPOBJ_DICT).payload.dict;
  ZPName* first = zpPageAddExtGStateName(page, gs);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(zpNameGetStr(first), "ExtGState1");
  EXPECT_NE(zpPageFindResource(page, "ExtGState", "ExtGState1"), nullptr);

  ASSERT_EQ(zpPagePushFormResources(page, m.dict("form")), 0);
  EXPECT_TRUE(zpPageResourcesInUse(m.dict("form"), page));
  EXPECT_TRUE(zpPageResourcesInUse(zpDictProbeDict(m.dict("form"), "Resources"), page));
  EXPECT_FALSE(zpPageResourcesInUse(page->resources, page));
  ZPName* inner = zpPageAddExtGStateName(page, gs);
  ASSERT_NE(inner, nullptr);
  EXPECT_STREQ(zpNameGetStr(inner), "ExtGState0");
  ZPDict* where = nullptr;
  EXPECT_NE(zpPageFindResourceIn(page, "ExtGState", "ExtGState0", &where), nullptr);
  EXPECT_EQ(where, zpDictProbeDict(m.dict("form"), "Resources"));
  // The page's look-up by value searches the open form first.
  ZPObj value;
  EXPECT_STREQ(zpPageFindResourceNameOf(page, "ExtGState", zpObjSetDict(gs, &value)), "ExtGState0");
  zpPagePopFormResources(page);
  EXPECT_STREQ(zpPageFindResourceNameOf(page, "ExtGState", &value), "ExtGState1");
  zpPageRelease(page);
}

// Visuals inside forms use the resources of the innermost form written as a stream of its own.
TEST_F(ResDictPageTest, VisualsUseTheResourcesOfTheirInnermostNonInlineForm) {
  m.define("root", "<< /Type /Pages /Kids [@p] /Count 1 /Resources << /XObject << /Up @up >> >> >>");
  m.define("p", "<< /Type /Page /Parent @root /Resources << /XObject << /Outer @outer /Im @img >> >> >>");
  m.define("img", "<< /Subtype /Image >>");
  ASSERT_EQ(m.loadPages("root"), 0);
  ZPStream* up = m.stream("up", "");
  ZPStream* outer = m.stream("outer", "");
  outer->dict = m.value("<< /Subtype /Form /Group << /S /Transparency >> /Resources << /XObject << /Im @img >> >> >>",
                        ZPOBJ_DICT).payload.dict;
  ZPStream* inner = m.stream("inner", "");
  inner->dict = m.value("<< /Subtype /Form /Resources << /XObject << /Im2 @img >> >> >>", ZPOBJ_DICT).payload.dict;
  ZPPage* page = take(0);

  // outer (a transparency group, its own stream) holds inner (inlined when changed) holds a path.
  ZPVisual* path = zpVisualCreate(page->visPool, ZPVISUAL_PATH, nullptr);
  ZPFormGroup* in = zpGroupCreateFormGroup(page, nullptr, nullptr, 0);
  ZPFormGroup* out = zpGroupCreateFormGroup(page, nullptr, nullptr, 0);
  ASSERT_TRUE(path && in && out);
  in->stream = inner;
  out->stream = outer;
  zpGroupSetFirstChild(&in->group.header, path);
  zpGroupSetFirstChild(&out->group.header, &in->group.header);
  zpPageSetVisList(page, &out->group.header, &out->group.header);

  EXPECT_EQ(zpVisualGetEnclosingForm(path), &in->group.header);
  EXPECT_TRUE(zpFormCanInline(&in->group.header));
  EXPECT_FALSE(zpFormCanInline(&out->group.header));
  ZPDict* outerRes = zpDictProbeDict(outer->dict, "Resources");
  EXPECT_EQ(zpVisualGetResources(page, path), outerRes);

  ZPObj img = ref(m.ref("img"));
  EXPECT_STREQ(zpVisualFindResourceName(page, path, &img, "XObject"), "Im");
  EXPECT_EQ(zpPageFindXObject(page, path, "Outer"), zpPageFindXObject(page, "Outer"));
  EXPECT_EQ(zpPageFindXObject(page, path, "Im2"), nullptr);
  // Past the forms: the page, then the Resources of its ancestors.
  EXPECT_EQ(zpPageFindXObject(page, path, "Up"), up);
  // A top-level visual uses the page's.
  EXPECT_EQ(zpVisualGetResources(page, &out->group.header), page->resources);
  EXPECT_STREQ(zpPageFindResourceNameFor(page, &out->group.header, m.dict("img"), "XObject"), "Im");

  // A form resource entered for the path lands in the outer form's map, keyed by page 1.
  ZPDict* newForm = zpDictCreateIndirect(m.doc);
  ASSERT_EQ(zpPageAddFormResource(page, path, newForm, "XObject"), 0) << dvkErrorGetMessage();
  ZPName* name = zpVisualFindTmpResourceName(page, path, newForm->id, "XObject");
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(zpNameGetStr(name), "XObject1-0");
  EXPECT_STREQ(zpPageFindResourceNameFor(page, path, newForm, "XObject"), "XObject1-0");
  EXPECT_EQ(zpVisualFindTmpResourceName(page, &out->group.header, newForm->id, "XObject"), nullptr);
  EXPECT_EQ(zpFormFlushResources(&out->group.header), 0);
  EXPECT_NE(zpResDictLookup(outerRes, "XObject", "XObject1-0"), nullptr);
  page->head->next = nullptr;
  zpPageRelease(page);
}

}  // namespace
