// Style dictionaries: Parent chains (and damaged ones), the name tables, matching, the document's
// named styles by kind, numbered paragraph styles, derivation, galley geometry, registration from
// page content, and the named styles' round trip through a real save and reopen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "document/doc_testutil.h"
#include "document/zpdoc_state.h"
#include "document/zpprivdict.h"
#include "document/zptag.h"
#include "fonts/zpfont.h"
#include "pdf/zpfarray.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf_bytes_testutil.h"
#include "runtime/zpmatrix.h"
#include "text/zpstyle.h"
#include "tool_testutil.h"
#include "text/zpdoclayout.h"

namespace {

class StyleTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  MemDoc m;
  void SetUp() override { ensureStopOperators(); }
  void TearDown() override { dvkErrorClear(); }
  void setPrivate(const std::string& text) {
    ZPObj v = m.value(text, ZPOBJ_DICT);
    zpDictPut(m.doc->catalog, zpNameIntern("Pallex"), &v);
  }
  void setInfoModDate(const char* date) {
    zpDictSetString(zpDocGetInfoDict(m.doc)->payload.dict, "ModDate", date);
  }
  ZPDict* dict(const std::string& text) { return m.value(text, ZPOBJ_DICT).payload.dict; }
  ZPName* name(const char* text) { return zpNameIntern(text); }
  // The kind's array of named styles, made empty first.
  ZPArray* kind(const char* text) { return zpDocGetNamedStyles(m.doc, name(text)); }
  std::string nameOf(ZPDict* style) {
    ZPName* n = zpStyleGetName(style, "Name");
    return n ? n->text : "";
  }
};

TEST_F(StyleTest, KeysAreFoundThroughTheParentChainWithTheirKinds) {
  m.define("grand",
           "<< /FontSize 12 /Indent 3.5 /TextIndent 18 /FontName /Helvetica /CalloutName (Note 1) /Type /Para >>");
  m.define("parent", "<< /Parent @grand /SpaceAfter 4 >>");
  ZPDict* child = dict("<< /Parent @parent /SpaceAfter 6 /Font /NotAPointer >>");
  ZPDict* holder = nullptr;
  ZPObj* size = zpStyleLookup(child, name("FontSize"), &holder);
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(holder, m.dict("grand"));
  EXPECT_EQ(zpStyleGetInt(child, "FontSize"), 12);
  EXPECT_FLOAT_EQ(zpStyleGetReal(child, "FontSize"), 12.0f);  // an integer read as a real
  EXPECT_FLOAT_EQ(zpStyleGetReal(child, "Indent"), 3.5f);
  EXPECT_EQ(zpStyleGetInt(child, "Indent"), 0);              // a real is no integer
  EXPECT_FLOAT_EQ(zpStyleGetFirstIndent(child), 18.0f);
  EXPECT_FLOAT_EQ(zpStyleGetFirstIndent(nullptr), 0.0f);
  EXPECT_EQ(zpStyleGetIntDef(child, "SpaceAfter", -1), 6);   // the nearest holder wins
  EXPECT_EQ(zpStyleGetIntDef(child, "Missing", -1), -1);
  EXPECT_STREQ(zpStyleGetName(child, "FontName")->text, "Helvetica");
  EXPECT_EQ(zpStyleGetName(child, "Indent"), nullptr);
  char* callout = zpStyleGetStr(child, "CalloutName");
  ASSERT_NE(callout, nullptr);
  EXPECT_STREQ(callout, "Note 1");
  free(callout);
  EXPECT_EQ(zpStyleGetStr(child, "FontName"), nullptr);
  // Own entries only: the Type of a paragraph's dict is not its style's.
  EXPECT_EQ(zpStyleGetType(child), nullptr);
  EXPECT_EQ(zpStyleGetParent(child), m.dict("parent"));
  EXPECT_TRUE(zpStyleHasParent(child));
  EXPECT_EQ(zpStyleGetParent(m.dict("grand")), nullptr);
  // A Font entry that is no live object is not taken for one, and nothing is loaded without leave.
  EXPECT_EQ(zpStyleGetFontX(child, 0), nullptr);
  EXPECT_EQ(zpStyleGetObj(nullptr, "FontSize"), nullptr);
}

TEST_F(StyleTest, LayoutAttributesOfALinkedStructureElementEndTheChain) {
  ZPObj element = m.value("<< /S /P /A << /O /Layout /TextAlign /Center /SpaceAfter 9 >> >>", ZPOBJ_DICT);
  ZPDict* props = dict("<< /MCID 0 /SpaceAfter 2 >>");
  ZPObj link{};
  link.kind = ZPOBJ_OPERATOR;
  link.payload.p = element.payload.dict;
  zpDictPut(props, name("StructDef"), &link);
  ZPDict* holder = nullptr;
  EXPECT_STREQ(zpStyleGetName(props, "TextAlign")->text, "Center");
  zpStyleLookup(props, name("TextAlign"), &holder);
  EXPECT_EQ(holder, element.payload.dict);
  EXPECT_EQ(zpStyleGetInt(props, "SpaceAfter"), 2);  // the dict's own entry comes first
}

// Parent chains read from a file may loop or run on; a look-up stops, records the fault and gives
// nothing, and the typed getters give their defaults.
TEST_F(StyleTest, CircularOrEndlessParentChainsStopWithAnError) {
  m.define("a", "<< /Parent @b /X 1 >>");
  m.define("b", "<< /Parent @a >>");
  m.define("self", "<< /Parent @self >>");
  for (int i = 0; i < 40; i++) m.define("c" + std::to_string(i), "<< /Parent @c" + std::to_string(i + 1) + " >>");
  m.define("c40", "<< /Deep 7 >>");
  m.define("d0", "<< /Parent @d1 >>");
  for (int i = 1; i < ZPSTYLE_MAX_DEPTH - 1; i++)
    m.define("d" + std::to_string(i), "<< /Parent @d" + std::to_string(i + 1) + " >>");
  m.define("d" + std::to_string(ZPSTYLE_MAX_DEPTH - 1), "<< /Deep 8 >>");

  struct Case {
    const char* start;
    const char* key;
    int32_t expected;
    int error;
  };
  for (const Case& c : {Case{"a", "X", 1, 0}, Case{"a", "Missing", -1, DVK_ERR_LIMIT_CHECK},
                        Case{"b", "Missing", -1, DVK_ERR_LIMIT_CHECK}, Case{"self", "Missing", -1, DVK_ERR_LIMIT_CHECK},
                        Case{"c0", "Deep", -1, DVK_ERR_LIMIT_CHECK}, Case{"d0", "Deep", 8, 0}}) {
    dvkErrorClear();
    EXPECT_EQ(zpStyleGetIntDef(m.dict(c.start), c.key, -1), c.expected) << c.start << " " << c.key;
    EXPECT_EQ(dvkErrorGetCode(), c.error) << c.start << " " << c.key;
  }
  // Matching and naming walk one level only and are not disturbed by the loop.
  EXPECT_FALSE(zpStyleSameName(m.dict("a"), m.dict("b")));
  EXPECT_NE(zpStyleDeriveChild(m.dict("a")), nullptr);
}

TEST_F(StyleTest, AlignmentAndControlNameTables) {
  struct Case {
    const char* name;
    uint8_t code;
    const char* css;
  };
  for (const Case& c : {Case{"Start", 'L', "left"}, Case{"Center", 'C', "center"}, Case{"End", 'R', "right"},
                        Case{"Justify", 'F', "justify"}, Case{"JustifyAll", 'A', "justifyAll"},
                        Case{"JustifyRight", 'f', "justifyRight"}}) {
    EXPECT_EQ(zpStyleAlignFromName(name(c.name)), c.code) << c.name;
    EXPECT_STREQ(zpStyleAlignToName(c.code), c.name);
    EXPECT_STREQ(zpStyleAlignToCssName(c.code), c.css);
  }
  EXPECT_EQ(zpStyleAlignFromName(nullptr), 'L');
  EXPECT_EQ(zpStyleAlignFromName(name("Auto")), 0);
  EXPECT_STREQ(zpStyleAlignToName('x'), "Start");
  EXPECT_STREQ(zpStyleAlignToName(0), "Start");
  EXPECT_STREQ(zpStyleAlignToCssName('x'), "left");
  EXPECT_STREQ(zpStyleControlName(1), "DeletePara");
  EXPECT_STREQ(zpStyleControlName(0), "None");
  EXPECT_STREQ(zpStyleControlName(7), "None");
  EXPECT_TRUE(zpStyleIsDeletePara(name("DeletePara")));
  EXPECT_FALSE(zpStyleIsDeletePara(name("None")));
  EXPECT_FALSE(zpStyleIsDeletePara(nullptr));
}

TEST_F(StyleTest, MatchingComparesSettingsNotNames) {
  ZPDict* reference = dict("<< /Name /Bullet1 /Type /Bullet /FontName /Arial-BoldMT /FontSize 11.5 /Char (o) >>");
  struct Case {
    const char* dict;
    bool matches;
  };
  for (const Case& c : {Case{"<< /FontSize 12.4 /Name /Other >>", true},
                        Case{"<< /FontName /ABCDEF+arial-boldmt /Char (o) >>", true},
                        Case{"<< /FontSize 12.6 >>", false}, Case{"<< /Char (x) >>", false},
                        Case{"<< /Indent 2.0 >>", false},  // the reference lacks it
                        Case{"<< /Type /Bullet /Parent 99 0 R >>", true}}) {
    EXPECT_EQ(zpStyleMatches(reference, dict(c.dict)), c.matches ? 1 : 0) << c.dict;
  }
  ZPArray* bullets = kind("Bullet");
  ASSERT_NE(bullets, nullptr);
  ASSERT_EQ(zpDocAddNamedStyle(name("Bullet"), reference), 0);
  EXPECT_EQ(zpDocFindBulletStyle(m.doc, dict("<< /FontSize 12 /Char (o) >>")), reference);
  EXPECT_EQ(zpDocFindBulletStyle(m.doc, dict("<< /Char (*) >>")), nullptr);

  ZPDict* named = dict("<< /Name /PStyle1 >>");
  m.define("style", "<< /Name /PStyle1 >>");
  EXPECT_TRUE(zpStyleSameName(named, dict("<< /Parent @style /FontSize 3 >>")));
  EXPECT_FALSE(zpStyleSameName(named, dict("<< /Name /PStyle2 >>")));
  EXPECT_FALSE(zpStyleSameName(dict("<< >>"), dict("<< >>")));
}

TEST_F(StyleTest, NamedStylesAreFiledAndFoundByKind) {
  EXPECT_EQ(zpDocGetNamedStyles(m.doc, nullptr), nullptr);
  ASSERT_NE(kind("Field"), nullptr);
  EXPECT_EQ(kind("Field")->count, 0);
  // A direct style goes in as itself, an indirect one as its reference.
  ZPDict* direct = dict("<< /Type /Field /ID 4 /Name /Field1 >>");
  ZPObj* indirect = m.define("f2", "<< /Type /Field /ID 9 /Name /Field2 >>");
  ASSERT_EQ(zpDocAddNamedStyle(name("Field"), direct), 0);
  ASSERT_EQ(zpDocAddNamedStyle(name("Field"), indirect->payload.dict), 0);
  ZPArray* fields = kind("Field");
  ASSERT_EQ(fields->count, 2);
  EXPECT_EQ(fields->items[0].kind, ZPOBJ_DICT);
  EXPECT_EQ(fields->items[1].kind, ZPOBJ_REF);
  EXPECT_EQ(zpDocNextStyleNumber(m.doc, "Field"), 10);  // largest ID plus 1
  ZPDict* made = zpDocNewNamedStyle(m.doc, name("Field"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(nameOf(made), "Field10");
  EXPECT_STREQ(zpStyleGetType(made)->text, "Field");
  EXPECT_NE(made->id, 0u);
  EXPECT_EQ(fields->count, 2);  // not registered

  // Without IDs the count decides; an unknown kind starts at 1; no document or kind gives -1.
  zpDocAddNamedStyle(name("Bullet"), dict("<< /Name /Bullet1 >>"));
  EXPECT_EQ(zpDocNextStyleNumber(m.doc, "Bullet"), 2);
  EXPECT_EQ(zpDocNextStyleNumber(m.doc, "Nothing"), 1);
  EXPECT_EQ(zpDocNextStyleNumber(nullptr, "Bullet"), -1);
  EXPECT_EQ(zpDocNextStyleNumber(m.doc, nullptr), -1);

  // Look-ups go from the last style to the first and read own entries only.
  ZPDict* later = dict("<< /Type /Field /ID 4 /Name /Later >>");
  zpDocAddNamedStyle(name("Field"), later);
  ZPObj four;
  zpObjSetInt(4, &four);
  EXPECT_EQ(zpDocFindNamedStyle(m.doc, "Field", "ID", &four), later);
  zpDocAddNamedStyle(name("Field"), dict("<< /Parent @f2 >>"));
  ZPObj nine;
  zpObjSetInt(9, &nine);
  EXPECT_EQ(zpDocFindNamedStyle(m.doc, "Field", "ID", &nine), indirect->payload.dict);
  std::string order;
  int stopped = zpDocEnumNamedStyles(m.doc, "Field", [](ZPDict* style, void* user) {
    ZPName* n = zpStyleGetName(style, "Name");
    *static_cast<std::string*>(user) += std::string(n ? n->text : "-") + ",";
    return n && strcmp(n->text, "Later") == 0 ? 5 : 0;
  }, &order);
  EXPECT_EQ(stopped, 5);
  EXPECT_EQ(order, "Field2,Later,");  // the last inherits Field2's Name

  // Galley dicts by the magnitude of an id.
  zpDocAddNamedStyle(name("Galley"), dict("<< /Type /Galley /ID 6 >>"));
  ASSERT_NE(zpDocGetGalleyDict(m.doc, -6), nullptr);
  EXPECT_EQ(zpDocGetGalleyDict(m.doc, 6), zpDocGetGalleyDict(m.doc, -6));
  EXPECT_EQ(zpDocGetGalleyDict(m.doc, 0), nullptr);
  EXPECT_EQ(zpDocGetGalleyDict(m.doc, 5), nullptr);
}

TEST_F(StyleTest, ParagraphStylesAreSharedPerFontAndSizeAndNumberedPastTakenNames) {
  ZPFont font{};
  ZPFont other{};
  // Styles numbered 1 and 2 exist already (as read from a file): a new one is number 3.
  zpDocAddNamedStyle(name("Para"), dict("<< /Type /Para /Name /PStyle1 /FontSize 30 >>"));
  zpDocAddNamedStyle(name("Para"), dict("<< /Type /Para /Name /PStyle2 /FontSize 30 >>"));
  ZPDict* twelve = zpDocGetParaStyle(m.doc, &font, 12.0f);
  ASSERT_NE(twelve, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(nameOf(twelve), "PStyle3");
  EXPECT_STREQ(zpStyleGetName(twelve, "LeadingMode")->text, "Auto");
  EXPECT_FLOAT_EQ(zpStyleGetReal(twelve, "Leading"), 1.2f);
  EXPECT_EQ(zpStyleGetFontX(twelve, 0), &font);
  EXPECT_EQ(kind("Para")->count, 3);

  EXPECT_EQ(zpDocGetParaStyle(m.doc, &font, 12.0004f), twelve);
  ZPDict* bigger = zpDocGetParaStyle(m.doc, &font, 12.001f);
  EXPECT_NE(bigger, twelve);
  EXPECT_EQ(nameOf(bigger), "PStyle4");
  EXPECT_NE(zpDocGetParaStyle(m.doc, &other, 12.0f), twelve);
  // A paragraph's own dict (it has a Parent) is never taken for the style.
  ZPDict* own = dict("<< /Type /Para /Name /Own /FontSize 20 >>");
  zpStyleSetFont(own, &font);
  zpDictPutDict(own, "Parent", twelve);
  zpDocAddNamedStyle(name("Para"), own);
  EXPECT_NE(zpDocGetParaStyle(m.doc, &font, 20.0f), own);

  // A style read from the file knows its font by name only: the font of that name takes it (and
  // keeps it), so reopening a document does not make its styles again.
  ZPDict* read = dict("<< /Type /Para /Name /PStyle9 /FontName /Helvetica /FontSize 11 >>");
  zpDocAddNamedStyle(name("Para"), read);
  ZPFont* helvetica = zpFontLoadFromDict(m.doc, dict("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"), nullptr);
  ASSERT_NE(helvetica, nullptr) << dvkErrorGetMessage();
  EXPECT_NE(zpDocGetParaStyle(m.doc, &other, 11.0f), read);
  EXPECT_EQ(zpDocGetParaStyle(m.doc, helvetica, 11.0f), read);
  EXPECT_EQ(zpStyleGetFontX(read, 0), helvetica);
}

TEST_F(StyleTest, DerivedDictsHangFromTheirStyleAndAreListed) {
  m.define("pstyle", "<< /Type /Para /Name /PStyle1 /FontSize 10 >>");
  ZPDict* style = m.dict("pstyle");
  int32_t paras = zpDocGetAnonDictCount(m.doc);

  ZPDict* fromStyle = zpStyleDeriveFromPara(style);
  ASSERT_NE(fromStyle, nullptr);
  EXPECT_EQ(zpStyleGetParent(fromStyle), style);
  EXPECT_EQ(zpDictGetCount(fromStyle), 1);
  EXPECT_EQ(zpDocGetAnonDictCount(m.doc), paras + 1);

  // A paragraph's own dict is copied, so the copy shares its Parent and its settings.
  ZPDict* own = dict("<< /Type /Para /Parent @pstyle /SpaceAfter 4 >>");
  ZPDict* fromOwn = zpStyleDeriveFromPara(own);
  ASSERT_NE(fromOwn, nullptr);
  EXPECT_NE(fromOwn, own);
  EXPECT_EQ(zpStyleGetParent(fromOwn), style);
  EXPECT_EQ(zpStyleGetInt(fromOwn, "SpaceAfter"), 4);

  // Character dicts: one without Parent gets a child, one with a Parent is its own derivation.
  ZPDict* chars = dict("<< /Type /TextAttribs /Underline 1 >>");
  ZPDict* child = zpStyleDeriveFromPara(chars);
  EXPECT_EQ(zpStyleGetParent(child), chars);
  EXPECT_EQ(zpStyleDeriveFromPara(child), child);

  // A child keeps its own keys over a new derivation of its style.
  ZPDict* derived = zpStyleDeriveChild(dict("<< /Parent @pstyle /FontSize 14 /Tabs [1 2] >>"));
  ASSERT_NE(derived, nullptr);
  EXPECT_EQ(zpStyleGetParent(derived), style);
  EXPECT_EQ(zpStyleGetInt(derived, "FontSize"), 14);
  EXPECT_NE(zpStyleGetObj(derived, "Tabs"), nullptr);
  EXPECT_EQ(zpStyleGetParent(zpStyleDeriveChild(style)), style);
}

TEST_F(StyleTest, GalleyGeometryIsTransformedOncePerPass) {
  zpDocAddNamedStyle(name("Galley"),
                     dict("<< /Type /Galley /ID 3 /BBox [0 0 10 20] /Quad [0 0 10 0 10 20 0 20] >>"));
  zpDocAddNamedStyle(name("Galley"), dict("<< /Type /Galley /ID 4 /BBox [0 0 10] /Quad [0 0 10 0 10 20 0 20] >>"));
  ZPMatrix shift{1, 0, 0, 1, 100, 50};
  auto item = [](ZPDict* d, const char* key, int i) {
    return zpObjGetReal(zpArrayGet(zpDictGet(d, key, ZPOBJ_ARRAY)->payload.array, i));
  };
  ZPDict* galley = zpDocGetGalleyDict(m.doc, 3);
  ASSERT_EQ(zpDocTransformGalleyDict(m.doc, 3, &shift), 0);
  ASSERT_EQ(zpDocTransformGalleyDict(m.doc, -3, &shift), 0);  // the same pass: once only
  EXPECT_FLOAT_EQ(item(galley, "BBox", 0), 100);
  EXPECT_FLOAT_EQ(item(galley, "BBox", 3), 70);
  EXPECT_FLOAT_EQ(item(galley, "Quad", 4), 110);
  EXPECT_FLOAT_EQ(item(galley, "Quad", 7), 70);
  zpDocAdvanceTransformPass(m.doc);
  ASSERT_EQ(zpDocTransformGalleyDict(m.doc, 3, &shift), 0);
  EXPECT_FLOAT_EQ(item(galley, "BBox", 0), 200);
  // A box that cannot be read is left as it is, without a stamp.
  ZPDict* broken = zpDocGetGalleyDict(m.doc, 4);
  EXPECT_EQ(zpDocTransformGalleyDict(m.doc, 4, &shift), 0);
  EXPECT_FLOAT_EQ(item(broken, "Quad", 0), 0);
  EXPECT_EQ(zpDictProbe(broken, "ModCount"), nullptr);
  EXPECT_EQ(zpDocTransformGalleyDict(m.doc, 0, &shift), 0);
}

TEST_F(StyleTest, PropertyDictsOfPageContentAreFiledByType) {
  ASSERT_EQ(m.definePages(4, "/Resources << /Para << /PS1 @ps1 >> >>"), 0);
  m.define("ps1", "<< /Type /Para /Name /PS1 /FontSize 9 >>");
  ZPPage* page3 = zpDocGetPage(m.doc, 2);
  ZPPage* page1 = zpDocGetPage(m.doc, 0);
  ASSERT_TRUE(page1 && page3);
  ZPParseContext* on1 = zpParseContextCreate(m.doc, page1, m.doc->file.pool);
  ZPParseContext* on3 = zpParseContextCreate(m.doc, page3, m.doc->file.pool);
  zpDocText(m.doc)->maxGalleyId = 5;

  ZPDict* first = dict("<< /Type /Galley /ID 5 /NextID 6 /NextPg 3 /PrevPg 9 >>");
  ASSERT_EQ(zpStyleRegister(on1, first), 0);
  EXPECT_EQ(zpStyleGetInt(first, "Pg"), 0);
  EXPECT_EQ(on1->textGalleyId, 5);
  EXPECT_EQ(zpDictProbe(first, "NextPg"), zpDocGetObj(m.doc, static_cast<uint32_t>(m.doc->pageRefs[3])));
  EXPECT_EQ(zpStyleGetIntDef(first, "PrevPg", -1), 0);  // no page 9

  // The same id met on page 3 is a copy: it gets a new id and leaves the chain.
  ZPDict* copy = dict("<< /Type /Galley /ID 5 /NextID 6 /PrevID 4 >>");
  ASSERT_EQ(zpStyleRegister(on3, copy), 0);
  EXPECT_EQ(zpStyleGetInt(copy, "ID"), 6);
  EXPECT_EQ(zpStyleGetInt(copy, "Pg"), 2);
  EXPECT_EQ(zpStyleGetObj(copy, "NextID"), nullptr);
  EXPECT_EQ(zpStyleGetObj(copy, "PrevID"), nullptr);
  EXPECT_EQ(zpDocText(m.doc)->maxGalleyId, 6);
  // Met again on its own page it keeps its id.
  ZPDict* again = dict("<< /Type /Galley /ID 5 /NextID 6 >>");
  ASSERT_EQ(zpStyleRegister(on1, again), 0);
  EXPECT_EQ(zpStyleGetInt(again, "ID"), 5);
  EXPECT_EQ(kind("Galley")->count, 3);
  // A file whose MaxGID leaves no fresh id: the copy is refused rather than the count wrapping.
  zpDocText(m.doc)->maxGalleyId = INT32_MAX;
  EXPECT_EQ(zpStyleRegister(on3, dict("<< /Type /Galley /ID 5 >>")), DVK_ERR_LIMIT_CHECK);
  EXPECT_EQ(zpDocText(m.doc)->maxGalleyId, INT32_MAX);
  zpDocText(m.doc)->maxGalleyId = 6;

  // A paragraph mark names its style from the page resources, once however often it is met.
  ASSERT_EQ(zpStyleRegister(on1, dict("<< /Type /Para /Name /PS1 >>")), 0);
  ASSERT_EQ(zpStyleRegister(on3, dict("<< /Type /Para /Name /PS1 >>")), 0);
  ASSERT_EQ(zpStyleRegister(on1, dict("<< /Type /Para /Name /Unknown >>")), 0);
  ASSERT_EQ(kind("Para")->count, 1);
  EXPECT_EQ(nameOf(zpArrayGet(kind("Para"), 0)->payload.dict), "PS1");
  // A paragraph's own dict becomes the current one, loses EditCount and joins the list.
  int32_t paras = zpDocGetAnonDictCount(m.doc);
  ZPDict* own = dict("<< /Type /Para /Parent @ps1 /EditCount 3 >>");
  ASSERT_EQ(zpStyleRegisterPara(on1, own), 0);
  EXPECT_EQ(on1->textParaStyle, own);
  EXPECT_EQ(zpDictProbe(own, "EditCount"), nullptr);
  EXPECT_EQ(zpDocGetAnonDictCount(m.doc), paras + 1);
  EXPECT_EQ(zpStyleRegisterParent(on1, own), 0);
  EXPECT_EQ(kind("Para")->count, 1);  // its parent is filed already

  ZPDict* attribs = dict("<< /Type /TextAttribs /Underline 1 >>");
  ASSERT_EQ(zpStyleRegister(on1, attribs), 0);
  EXPECT_EQ(on1->textAttribs, attribs);
  ASSERT_EQ(zpStyleRegister(on1, dict("<< /Type /Callout /N 1 >>")), 0);
  EXPECT_EQ(kind("Callout")->count, 1);
  ASSERT_EQ(zpStyleRegister(on1, dict("<< /N 1 >>")), 0);  // no Type: nothing

  // A paragraph mark without a name makes the layout data untrustworthy.
  zpDocChanges(m.doc)->structureValid = 1;
  EXPECT_EQ(zpStyleRegister(on1, dict("<< /Type /Para >>")), DVK_ERR_NO_SUCH_OBJECT);
  EXPECT_STREQ(dvkErrorGetMessage(), "Name for para");
  EXPECT_EQ(zpDocStructureIsValid(m.doc), 0);

  zpParseContextFree(on1);
  zpParseContextFree(on3);
  zpPageRelease(page1);
  zpPageRelease(page3);
}

TEST_F(StyleTest, LayoutStampNeedsEqualModDates) {
  EXPECT_EQ(zpDocEditorStructureValid(m.doc), 0);  // no private dictionary
  setPrivate("<< /ModDate (D:20240101) >>");
  EXPECT_EQ(zpDocLayoutStampIsCurrent(m.doc), 0);  // Info has none
  setInfoModDate("D:20240102");
  EXPECT_EQ(zpDocLayoutStampIsCurrent(m.doc), 0);
  setInfoModDate("D:20240101");
  EXPECT_EQ(zpDocLayoutStampIsCurrent(m.doc), 1);
  EXPECT_EQ(zpDocEditorStructureValid(m.doc), 1);
}

TEST_F(StyleTest, NamedStylesAreTakenFromThePrivateDictionary) {
  zpDocLoadNamedStyles(m.doc);
  ASSERT_NE(zpDocText(m.doc)->namedStyles, nullptr);
  EXPECT_EQ(zpDictGetCount(zpDocText(m.doc)->namedStyles), 0);
  setPrivate("<< /NamedStyles << /Para [] /Galley [<< /ID 7 >> << /ID 12 >> 5] >> >>");
  zpDocText(m.doc)->maxGalleyId = 9;
  zpDocLoadNamedStyles(m.doc);
  ASSERT_NE(zpDocText(m.doc)->namedStyles, nullptr);
  EXPECT_NE(zpDictGet(zpDocText(m.doc)->namedStyles, "Para", ZPOBJ_ARRAY), nullptr);
  EXPECT_EQ(zpDocText(m.doc)->maxGalleyId, 12);
  EXPECT_EQ(zpDictGet(zpDocText(m.doc)->namedStyles, "Galley", ZPOBJ_ARRAY)->payload.array->count, 0);
}

// The named styles go into the private dictionary of a real save (without the galley array, which
// page content carries) and come back at the next open, with a layout stamp that is current.
TEST_F(StyleTest, NamedStylesSurviveASaveAndReopen) {
  TempDir dir;
  std::string in = dir.file("in.pdf");
  writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R /Pallex << /MaxGID 3 /NamedStyles << /Para [4 0 R] "
                         "/Galley [<< /Type /Galley /ID 8 >>] >> >> >>",
                         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
                         "<< /Type /Para /Name /PStyle1 /FontSize 11 /TextAlign /Center >>"}));
  ZPDoc* doc = zpDocOpen(in.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpDocText(doc)->maxGalleyId, 8);  // the old-form galley array raises MaxGID
  EXPECT_EQ(zpDocStructureIsValid(doc), 0);  // no stamp in the file
  ZPDict* bullet = zpDocNewNamedStyle(doc, zpNameIntern("Bullet"));
  ASSERT_NE(bullet, nullptr);
  zpStyleSetStr(bullet, "Char", "o");
  zpStyleSetInternal(bullet, "Font", bullet);  // a live pointer is never written
  ASSERT_EQ(zpDocAddNamedStyle(zpNameIntern("Bullet"), bullet), 0);
  ZPArray* liveGalleys = zpDocGetNamedStyles(doc, zpNameIntern("Galley"));
  zpDocAddNamedStyle(zpNameIntern("Galley"), zpDictCreate(doc));
  std::string out = dir.file("out.pdf");
  int32_t pallex = zpSetAddPallexInfo(1);  // the program's default: its private information is added
  ASSERT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(liveGalleys->count, 1);  // the document's own array is untouched by the save
  zpDocClose(doc);
  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;

  ZPDoc* again = zpDocOpen(out.c_str());
  ASSERT_NE(again, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpDocStructureIsValid(again), 1);
  EXPECT_EQ(zpDocText(again)->maxGalleyId, 8);
  EXPECT_EQ(zpDictProbe(zpDocText(again)->namedStyles, "Galley"), nullptr);
  ZPObj center;
  ZPDict* para = zpDocFindNamedStyle(again, "Para", "Name", zpObjSetName("PStyle1", &center));
  ASSERT_NE(para, nullptr);
  EXPECT_EQ(zpStyleAlignFromName(zpStyleGetName(para, "TextAlign")), 'C');
  ZPObj bulletName;
  ZPDict* saved = zpDocFindNamedStyle(again, "Bullet", "Name", zpObjSetName("Bullet1", &bulletName));
  ASSERT_NE(saved, nullptr);
  char* text = zpStyleGetStr(saved, "Char");
  EXPECT_STREQ(text, "o");
  free(text);
  EXPECT_EQ(zpStyleGetObj(saved, "Font"), nullptr);
  // Saved without the program's private information, the layout data is no longer vouched for.
  zpSetAddPallexInfo(0);
  std::string plain = dir.file("plain.pdf");
  ASSERT_EQ(zpSerialise(plain.c_str(), again, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  zpSetAddPallexInfo(pallex);
  zpDocClose(again);
  ZPDoc* third = zpDocOpen(plain.c_str());
  ASSERT_NE(third, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpDocStructureIsValid(third), 0);
  zpDocClose(third);
}

TEST_F(StyleTest, AStyleFiledAfterASaveSurvivesTheNextPruningSave) {
  // The program's saves prune what nothing reaches: a style filed after the first save must be
  // reached from the private dictionary at the second.
  TempDir dir;
  const std::string in = dir.file("in.pdf");
  writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"}));
  ZPDoc* doc = zpDocOpen(in.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  const uint8_t optimise = zpSetOptimise(1);
  const int32_t pallex = zpSetAddPallexInfo(1);
  auto file = [&](int32_t id) {
    ZPDict* field = zpDictCreateIndirect(doc);
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(zpDictPutName(field, "Type", "Field"), 0);
    ASSERT_EQ(zpDictPutInt(field, "ID", id), 0);
    ASSERT_EQ(zpDocAddNamedStyle(zpNameIntern("Field"), field), 0);
  };
  file(1);
  const std::string first = dir.file("first.pdf"), second = dir.file("second.pdf");
  ASSERT_EQ(zpSerialise(first.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  file(2);
  // A kind whose first style comes after a save (the window's page snapshots are saves too):
  // its new array must be reached as well.
  ZPDict* bullet = zpDictCreateIndirect(doc);
  ASSERT_NE(bullet, nullptr);
  ASSERT_EQ(zpDictPutInt(bullet, "ID", 7), 0);
  ASSERT_EQ(zpDocAddNamedStyle(zpNameIntern("Bullet"), bullet), 0);
  ASSERT_EQ(zpSerialise(second.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  zpSetOptimise(optimise);
  zpSetAddPallexInfo(pallex);
  zpDocClose(doc);
  ZPDoc* again = zpDocOpen(second.c_str());
  ASSERT_NE(again, nullptr) << dvkErrorGetMessage();
  for (int32_t id : {1, 2}) {
    ZPObj value;
    EXPECT_NE(zpDocFindNamedStyle(again, "Field", "ID", zpObjSetInt(id, &value)), nullptr) << id;
  }
  ZPObj seven;
  EXPECT_NE(zpDocFindNamedStyle(again, "Bullet", "ID", zpObjSetInt(7, &seven)), nullptr);
  zpDocClose(again);
}

}  // namespace
