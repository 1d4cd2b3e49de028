#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "content/zpcontentstate.h"
#include "content/zpdocencoding.h"
#include "content/zplayer.h"
#include "content/zpmarked.h"
#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "document/zppage.h"
#include "document/zptag.h"
#include "pdf/zpstring.h"
#include "document/zpdoc.h"
#include "pdf/zpd.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpoptable.h"
#include "pdf/zpparsecontext.h"
#include "pdf/setup/zpsetup.h"
#include "testutil.h"
#include "document/zpdoc_state.h"

namespace {
class MarkedTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  void SetUp() override { ASSERT_EQ(zpdInit(), 0); }
  void TearDown() override { zpdTerm(); }
};
}  // namespace

TEST_F(MarkedTest, DocEncodingTableHoldsTheBytesThatDifferFromLatin1) {
  ichar** table = zpGetDocEncodingTable();
  ASSERT_NE(table, nullptr);
  const std::pair<int, char16_t> cases[] = {
      {0x18, 0x02D8}, {0x1A, 0x02C6}, {0x1F, 0x02DC}, {0x80, 0x2022}, {0x8A, 0x2212},
      {0x93, 0xFB01}, {0x9E, 0x017E}, {0xA0, 0x20AC},
  };
  for (const auto& [code, unicode] : cases) {
    ASSERT_NE(table[code], nullptr) << code;
    EXPECT_EQ(std::u16string(table[code]), std::u16string(1, unicode)) << code;
    EXPECT_EQ(zpPDFDocToUnicodeEntry(code), table[code]);
  }
  int filled = 0;
  for (int code = 0; code < ZP_DOC_ENCODING_SLOTS; code++) filled += table[code] != nullptr;
  EXPECT_EQ(filled, 8 + 31 + 1);
  for (int code : {0x17, 0x41, 0x9F, 0xA1, 0xFF}) EXPECT_EQ(table[code], nullptr) << code;
  EXPECT_EQ(zpPDFDocToUnicodeEntry(256), nullptr);
  EXPECT_EQ(zpPDFDocToUnicodeEntry(-1), nullptr);

  // Filling again replaces the texts without leaking them (checked under the sanitizers).
  ASSERT_EQ(zpDocEncodingInit(), 0);
  EXPECT_EQ(std::u16string(table[0x80]), u"\u2022");
  zpDocEncodingFree();
  EXPECT_EQ(table[0x80], nullptr);
}

TEST(Marked, DocEncodingNeedsAContext) {
  ScopedGlobal global;
  EXPECT_NE(zpDocEncodingInit(), 0);
  zpDocEncodingFree();
  EXPECT_EQ(zpPDFDocToUnicodeEntry(0x80), nullptr);
}

TEST_F(MarkedTest, BooleanLiteralsPushTheirValues) {
  ZPDoc* doc = zpDocCreate();
  ASSERT_NE(doc, nullptr);
  ZPParseContext* context = doc->file.parseContext;
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(zpFindOperator("true"), zpfTrue);
  EXPECT_EQ(zpFindOperator("false"), zpfFalse);
  ASSERT_EQ(zpfTrue(context, nullptr), 0);
  ASSERT_EQ(zpfFalse(context, nullptr), 0);
  ASSERT_EQ(zpParseContextCount(context), 2);
  ZPObj* top = zpParseContextPop(context);
  EXPECT_EQ(top->kind, ZPOBJ_BOOL);
  EXPECT_EQ(top->payload.i, 0);
  top = zpParseContextPop(context);
  EXPECT_EQ(top->kind, ZPOBJ_BOOL);
  EXPECT_EQ(top->payload.i, 1);
  zpDocClose(doc);
}

TEST_F(MarkedTest, LayersArePushedWithTheirParents) {
  ZPDoc* doc = zpDocCreate();
  ASSERT_NE(doc, nullptr);
  ZPParseContext* context = doc->file.parseContext;
  auto dict = [&](const char* text) {
    ZPObj out{};
    EXPECT_EQ(zpDocEvalString(doc, context, &out, text, ZPOBJ_DICT), 0);
    return out.payload.dict;
  };
  ZPDict* outer = zpDocAddIndirectDict(doc, dict("<< /Type /OCG /Name (A) >>"));
  ZPDict* inner = dict("<< /Type /OCMD >>");
  ZPDict* other = dict("<< /Type /Pattern >>");
  ASSERT_NE(outer, nullptr);
  int32_t top = context->layerTop;

  EXPECT_EQ(zpLayerPush(context, other), 0);
  EXPECT_EQ(zpDictFind(other, zpNameFind("Is_OCG")), nullptr);
  EXPECT_EQ(zpLayerPush(context, outer), 1);
  EXPECT_NE(zpDictFind(outer, zpNameFind("Is_OCG")), nullptr);
  EXPECT_EQ(zpDictFind(outer, zpNameFind("Parent")), nullptr);
  EXPECT_EQ(zpLayerPush(context, inner), 1);
  EXPECT_EQ(context->layerTop, top + 2);
  ZPDictEntry* parent = zpDictFind(inner, zpNameFind("Parent"));
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->value.kind, ZPOBJ_OPERATOR);  // private: never written into the file
  EXPECT_EQ(zpLayerGetParent(inner), outer);
  EXPECT_EQ(zpParseContextGetLayer(context), inner);

  // A layer already on the stack is not pushed again.
  EXPECT_EQ(zpLayerPush(context, outer), 1);
  EXPECT_EQ(context->layerTop, top + 2);

  // The stack holds 100 layers; further ones are taken but not pushed.
  while (context->layerTop + 1 < ZP_LAYERSTACK_SIZE) ASSERT_EQ(zpLayerPush(context, dict("<< /Type /OCG >>")), 1);
  EXPECT_EQ(zpLayerPush(context, dict("<< /Type /OCG >>")), 1);
  EXPECT_EQ(context->layerTop, ZP_LAYERSTACK_SIZE - 1);
  EXPECT_EQ(zpLayerPush(nullptr, outer), 0);
  context->layerTop = -1;
  zpDocClose(doc);
}

// ---- Marked-content operators on a page ------------------------------------------------------

namespace {

// A one-page memory document whose page has Properties resources: layers L1 and L2, a membership
// M of both, a plain dictionary P and an MCID dictionary MC0.
class MarkedContentTest : public MemDocTest {
 protected:
  ZPPage* page = nullptr;
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MemDocTest::SetUp());
    m.define("L1", "<< /Type /OCG /Name (L1) >>");
    m.define("L2", "<< /Type /OCG /Name (L2) >>");
    m.define("M", "<< /Type /OCMD /OCGs [@L1 @L2] /P /AllOn >>");
    ASSERT_EQ(m.definePages(1, "/Resources << /Properties << /L1 @L1 /L2 @L2 /M @M /P << /Kind 3 >> "
                               "/MC0 << /MCID 0 >> >> >>"),
              0);
    ASSERT_EQ(zpDocLoadStructTree(m.doc), 0);
    page = zpDocGetPage(m.doc, 0);
    ASSERT_NE(page, nullptr) << dvkErrorGetMessage();
    ASSERT_NE(page->parseContext, nullptr);
  }
  void TearDown() override {
    if (page) zpPageRelease(page);
  }

  // Runs content tolerantly on the page's context (as page content runs); the status.
  int run(const std::string& text) {
    ZPParseContext* ctx = page->parseContext;
    dvkErrorClear();
    return execText(ctx, text, 1);
  }

  // One letter per top-level visual: D BDC, B BMC, M MP, P DP, E EMC, G group; for a BMC or MP its
  // tag follows in brackets.
  std::string list() {
    std::string out;
    for (ZPVisual* v = page->head->next; v; v = v->next) {
      switch (v->type) {
        case ZPVISUAL_BDC: out += "D"; break;
        case ZPVISUAL_BMC: out += "B"; break;
        case ZPVISUAL_MP: out += "M"; break;
        case ZPVISUAL_DP: out += "P"; break;
        case ZPVISUAL_EMC: out += "E"; break;
        case ZPVISUAL_GROUP: out += "G"; break;
        default: out += "?";
      }
      if ((v->type == ZPVISUAL_BMC || v->type == ZPVISUAL_MP) && v->tag.kind == ZPOBJ_NAME)
        out += std::string("[") + zpNameGetStr(v->tag.payload.name) + "]";
    }
    return out;
  }

  // The top-level BMC visual tagged name.
  ZPVisual* bmc(const char* name) {
    for (ZPVisual* v = page->head->next; v; v = v->next)
      if (v->type == ZPVISUAL_BMC && !strcmp(zpNameGetStr(v->tag.payload.name), name)) return v;
    return nullptr;
  }
};

}  // namespace

TEST_F(MarkedContentTest, MarkedContentPutsVisualsOnTheirLayers) {
  ASSERT_EQ(run("/OC /L1 BDC /A BMC EMC /OC /L2 BDC /B BMC EMC EMC EMC /C BMC EMC"), 0) << dvkErrorGetMessage();
  // OC marks make no visuals of their own; the others pair up.
  EXPECT_EQ(list(), "B[A]EB[B]EB[C]E");
  EXPECT_EQ(bmc("A")->ocMembership, m.dict("L1"));
  EXPECT_EQ(bmc("B")->ocMembership, m.dict("L2"));
  EXPECT_EQ(bmc("C")->ocMembership, nullptr);
  // The nested layer has the outer one as its parent; the file's layers gain no entry a save
  // would write.
  EXPECT_EQ(zpLayerGetParent(m.dict("L2")), m.dict("L1"));
  for (const char* layer : {"L1", "L2"})
    for (const char* key : {"TagName", "PageNo", "Parent"}) {
      ZPDictEntry* e = zpDictFind(m.dict(layer), zpNameFind(key));
      EXPECT_TRUE(!e || e->value.kind == ZPOBJ_OPERATOR) << layer << " " << key;
    }
  EXPECT_EQ(page->parseContext->layerTop, -1);
  EXPECT_EQ(page->parseContext->tagTop, -1);

  // A membership dictionary is a layer too; the tag catalogue has the tags met.
  ASSERT_EQ(run("/OC /M BDC /D BMC EMC EMC"), 0);
  EXPECT_EQ(bmc("D")->ocMembership, m.dict("M"));
  int32_t count = 0;
  ZPName** names = zpDocGetTagCatalogue(m.doc->tagInfo, &count);
  std::string tags;
  for (int32_t i = 0; i < count; i++) tags += std::string(zpNameGetStr(names[i])) + " ";
  free(names);
  EXPECT_EQ(tags, "A B C D OC ");
}

TEST_F(MarkedContentTest, MarkedContentKeepsMarksAndLayersPaired) {
  struct Case {
    const char* content;
    const char* list;
  } cases[] = {
      // A layer that is missing: its BDC is kept and paired with its EMC, so the outer layer stays.
      {"/OC /L1 BDC /OC /Missing BDC EMC /X BMC EMC EMC", "DEB[X]E"},
      // The same layer again inside itself is not pushed twice, and its EMC pops nothing.
      {"/OC /L1 BDC /OC /L1 BDC EMC /X BMC EMC EMC", "B[X]E"},
      // A Properties resource that is no layer: an ordinary BDC mark.
      {"/OC /L1 BDC /OC /P BDC EMC /X BMC EMC EMC", "DEB[X]E"},
      // Stray EMCs are ignored.
      {"EMC /OC /L1 BDC EMC EMC /X BMC", "B[X]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    ASSERT_EQ(zpPageResetVisList(page, 1), 0);
    zpParseContextClearStacks(page->parseContext);
    ASSERT_EQ(run(c.content), 0) << dvkErrorGetMessage();
    EXPECT_EQ(list(), c.list);
    ZPVisual* x = bmc("X");
    ASSERT_NE(x, nullptr);
    bool inside = std::string(c.content).find("/X BMC EMC EMC") != std::string::npos;
    EXPECT_EQ(x->ocMembership, inside ? m.dict("L1") : nullptr);
  }
  EXPECT_EQ(page->parseContext->layerTop, -1);
}

TEST_F(MarkedContentTest, MarkedContentOperatorErrors) {
  ZPParseContext* ctx = page->parseContext;
  struct Case {
    const char* content;
    int rc;
  } cases[] = {
      {"/OC BDC", DVK_ERR_STACK_UNDERFLOW},
      {"1 BMC", DVK_ERR_TYPE_CHECK},
      {"BMC", DVK_ERR_STACK_UNDERFLOW},
      {"/Tag /Missing DP", DVK_ERR_NO_SUCH_OBJECT},
      {"MP", DVK_ERR_STACK_UNDERFLOW},
  };
  for (const Case& c : cases) {
    zpParseContextClear(ctx);
    EXPECT_EQ(execText(ctx, c.content), c.rc) << c.content;
  }
  EXPECT_EQ(page->head->next, nullptr);
  // Marks nested past the tag stack's 1000 entries are refused, and the content goes on.
  std::string deep;
  for (int i = 0; i < 1100; i++) deep += "/T BMC ";
  zpParseContextClearStacks(ctx);
  EXPECT_EQ(run(deep), 0);
  EXPECT_EQ(ctx->tagTop, ZP_TAGSTACK_SIZE - 1);
  zpParseContextClearStacks(ctx);
}

TEST_F(MarkedContentTest, MarkedContentReadsThePrivateMarks) {
  ASSERT_EQ(run("/DravikCID << /CI 7 >> DP /DravikTw << /Tw 2.5 >> DP /DravikFontSize << /v 11 >> DP "
                "/DravikCID << /Other 1 >> DP"),
            0);
  EXPECT_EQ(page->run->currentCharId, 7);
  EXPECT_FLOAT_EQ(page->run->privateWordSpacing, 2.5f);
  EXPECT_FLOAT_EQ(page->parseContext->fontSizeOverride, 11.0f);
  EXPECT_EQ(list(), "P");  // a private mark without its entry stays a DP mark

  // A character-id span and a lock make no marks; what is drawn inside a lock is locked.
  ASSERT_EQ(zpPageResetVisList(page, 1), 0);
  ASSERT_EQ(run("/Span << /CI 3 >> BDC EMC /DravikLock BMC /X BMC EMC EMC /Y BMC EMC"), 0);
  EXPECT_EQ(list(), "B[X]EB[Y]E");
  EXPECT_TRUE(zpVisualIsLocked(bmc("X")));
  EXPECT_FALSE(zpVisualIsLocked(bmc("Y")));

  // A named Properties resource is kept by name with the resources that held it.
  ASSERT_EQ(zpPageResetVisList(page, 1), 0);
  ASSERT_EQ(run("/Span /MC0 BDC EMC /Note /P DP"), 0);
  EXPECT_EQ(list(), "DEP");
  auto* bdc = reinterpret_cast<ZPMarkVisual*>(page->head->next);
  EXPECT_EQ(bdc->properties.kind, ZPOBJ_NAME);
  EXPECT_EQ(bdc->resources, page->resources);
  EXPECT_EQ(reinterpret_cast<ZPMarkVisual*>(page->head->next->next->next)->resources, page->resources);

  // Text markers count only on a page whose editor structure is valid; otherwise named points are
  // passed over altogether.
  ASSERT_EQ(zpPageResetVisList(page, 1), 0);
  zpDocChanges(m.doc)->structureValid = 0;
  ASSERT_EQ(run("/LineBreak MP /Other MP"), 0);
  EXPECT_EQ(list(), "");
  EXPECT_EQ(page->parseContext->textFlags, 0u);
  zpDocChanges(m.doc)->structureValid = 1;
  zpPageSetStructureValid(page, 1);
  ASSERT_EQ(run("/LineBreak MP /Tab MP /Tab MP /RTL MP /Other MP"), 0);
  EXPECT_EQ(page->parseContext->textFlags, ZP_TEXT_LINE_BREAK | ZP_TEXT_TAB | ZP_TEXT_RTL);
  EXPECT_EQ(page->parseContext->textLineCount, 1);
  EXPECT_EQ(page->parseContext->textTabCount, 2);
  EXPECT_EQ(list(), "M[Other]");

  // A DravikGroup mark opens a group around what it holds.
  ASSERT_EQ(zpPageResetVisList(page, 1), 0);
  ASSERT_EQ(run("/DravikGroup << /DravikGroup /Group /Type /Border >> BDC /X BMC EMC EMC /Y BMC EMC"), 0);
  EXPECT_EQ(list(), "GB[Y]E");
  ZPVisual* group = page->head->next;
  EXPECT_EQ(zpGroupGetKind(group), ZPGROUP_BORDER);
  ZPVisual* child = zpGroupGetFirstChild(group);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->type, ZPVISUAL_BMC);
  EXPECT_EQ(page->run->groupTop, -1);
}

TEST_F(MarkedContentTest, MarkedContentOfAFormStaysInside) {
  // The form closes two marks it never opened and leaves one open.
  ZPStream* form = m.stream("Fm", "EMC EMC /OC /L2 BDC /X BMC EMC");
  ASSERT_EQ(zpDictPutName(form->dict, "Subtype", "Form"), 0);
  ZPDict* xobjects = zpDictCreate(m.doc);
  ZPObj ref{};
  zpDictPut(xobjects, zpNameIntern("Fm"), zpObjSetRef(m.ref("Fm"), &ref));
  ASSERT_EQ(zpDictPutDict(page->resources, "XObject", xobjects), 0);

  ASSERT_EQ(run("/OC /L1 BDC /Fm Do /Y BMC EMC EMC /Z BMC EMC"), 0) << dvkErrorGetMessage();
  auto find = [&](const char* name) -> ZPVisual* {
    for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v))
      if (v->type == ZPVISUAL_BMC && !strcmp(zpNameGetStr(v->tag.payload.name), name)) return v;
    return nullptr;
  };
  ASSERT_NE(find("X"), nullptr);
  EXPECT_EQ(find("X")->ocMembership, m.dict("L2"));
  EXPECT_EQ(find("Y")->ocMembership, m.dict("L1"));
  EXPECT_EQ(find("Z")->ocMembership, nullptr);
  EXPECT_EQ(page->parseContext->layerTop, -1);
  EXPECT_EQ(page->parseContext->tagTop, -1);
  EXPECT_EQ(page->parseContext->tagFloor, 0);
}

namespace {
class MarkedStructureTest : public MemDocTest {};
}  // namespace

TEST_F(MarkedStructureTest, MarkedContentLinksMarksToTheirStructureElements) {
  m.define("st", "<< /Type /StructTreeRoot /K @elem /ParentTree << /Nums [0 [@elem]] >> >>");
  m.define("elem", "<< /Type /StructElem /S /Figure /P @st /K 0 >>");
  ZPObj root{};
  zpDictPut(m.doc->catalog, zpNameIntern("StructTreeRoot"), zpObjSetRef(m.ref("st"), &root));
  ASSERT_EQ(m.definePages(1, "/StructParents 0"), 0);
  ASSERT_EQ(zpDocLoadStructTree(m.doc), 0);
  ZPPage* page = zpDocGetPage(m.doc, 0);
  ASSERT_NE(page, nullptr);
  ZPParseContext* ctx = page->parseContext;
  const std::string text = "/Figure << /MCID 0 >> BDC EMC /Figure << /MCID 5 >> BDC EMC";
  EXPECT_EQ(execText(ctx, text, 1), 0);

  auto* linked = reinterpret_cast<ZPMarkVisual*>(page->head->next);
  ASSERT_NE(linked, nullptr);
  ASSERT_EQ(linked->properties.kind, ZPOBJ_DICT);
  EXPECT_EQ(zpTagGetStructDef(linked->properties.payload.dict), m.dict("elem"));
  // An MCID that the tree lacks leaves the mark unlinked, and still paired.
  auto* unlinked = reinterpret_cast<ZPMarkVisual*>(page->head->next->next->next);
  ASSERT_NE(unlinked, nullptr);
  EXPECT_EQ(zpTagGetStructDef(unlinked->properties.payload.dict), nullptr);
  EXPECT_EQ(unlinked->header.next->type, ZPVISUAL_EMC);
  EXPECT_EQ(ctx->tagTop, -1);
  zpPageRelease(page);
}

TEST_F(MarkedContentTest, MarkedContentFromHostileContentEnds) {
  // Layers nested in each other both ways make a Parent loop; 1,000 nested marks fill the stacks.
  std::string content = "/OC /L1 BDC /OC /L2 BDC /A BMC EMC EMC EMC /OC /L2 BDC /OC /L1 BDC /B BMC EMC EMC EMC ";
  for (int i = 0; i < 1000; i++) content += i % 2 ? "/OC /L1 BDC " : "/OC /L2 BDC ";
  content += "/C BMC EMC ";
  for (int i = 0; i < 1200; i++) content += "EMC ";
  content += "/OC /M BDC 0 0 0 BDC /D BMC EMC EMC /OC 5 BDC EMC /OC [/L1] BDC EMC EMC";
  ASSERT_EQ(run(content), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpLayerGetParent(m.dict("L1")), m.dict("L2"));
  EXPECT_EQ(zpLayerGetParent(m.dict("L2")), m.dict("L1"));
  EXPECT_TRUE(zpLayerIsVisible(page, bmc("B")->ocMembership));
  zpLayerSetState(m.dict("L2"), 0);
  EXPECT_FALSE(zpLayerIsVisible(page, bmc("A")->ocMembership));
  EXPECT_FALSE(zpLayerIsVisible(page, bmc("B")->ocMembership));
  EXPECT_FALSE(zpLayerIsVisible(page, bmc("C")->ocMembership));
  EXPECT_EQ(bmc("D")->ocMembership, m.dict("M"));
  EXPECT_EQ(page->parseContext->layerTop, -1);
  EXPECT_EQ(page->parseContext->tagTop, -1);
}
