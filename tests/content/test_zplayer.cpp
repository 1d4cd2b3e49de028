// Layers: states, memberships and visibility expressions, parents (with loops), the default
// configuration and the per-page visibility cache.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "content/zplayer.h"
#include "document/doc_testutil.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"
#include "runtime/ichar.h"
#include "content/zpdoccontent.h"

namespace {

class LayerTest : public MemDocTest {
 protected:
  // Groups A, B, C (A and C on, B off once set) and the catalog's OCProperties when given.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MemDocTest::SetUp());
    for (const char* name : {"A", "B", "C"}) m.define(name, std::string("<< /Type /OCG /Name (") + name + ") >>");
    zpDocContent(m.doc)->layerStatesLoaded = 1;  // no configuration: states as set here
  }
  ZPDict* d(const char* label) { return m.dict(label); }
  void setProperties(const std::string& text) {
    ZPObj value = m.value(text, ZPOBJ_DICT);
    zpDictPut(m.doc->catalog, zpNameIntern("OCProperties"), &value);
    zpDocContent(m.doc)->layerStatesLoaded = 0;
  }
  std::u16string name(ZPDict* dict) {
    ichar* text = zpLayerGetName(dict);
    std::u16string out = text ? std::u16string(text) : u"(null)";
    std::free(text);
    return out;
  }
};

}  // namespace

TEST_F(LayerTest, LayerStatesDecideMembershipsByPolicyAndExpression) {
  zpLayerSetState(d("B"), 0);
  EXPECT_TRUE(zpLayerIsOn(d("A")));  // never set: on
  EXPECT_FALSE(zpLayerIsOn(d("B")));
  EXPECT_TRUE(zpLayerIsOn(nullptr));
  EXPECT_TRUE(zpLayerIsOn(m.value("<< /Type /Pattern >>", ZPOBJ_DICT).payload.dict));

  struct Case {
    const char* ocmd;
    bool on;
  } cases[] = {
      {"<< /Type /OCMD /OCGs [@A @B] /P /AnyOn >>", true},
      {"<< /Type /OCMD /OCGs [@A @B] /P /AllOn >>", false},
      {"<< /Type /OCMD /OCGs [@A @B] /P /AnyOff >>", true},
      {"<< /Type /OCMD /OCGs [@A @B] /P /AllOff >>", false},
      {"<< /Type /OCMD /OCGs [@A @B] >>", true},  // AnyOn when P is absent
      {"<< /Type /OCMD /OCGs @B >>", false},
      {"<< /Type /OCMD /OCGs @A /P /AllOff >>", false},
      {"<< /Type /OCMD /OCGs [] /P /AllOn >>", true},
      {"<< /Type /OCMD /OCGs [] /P /AnyOn >>", false},
      {"<< /Type /OCMD /OCGs [@A] /P /Sometimes >>", false},
      {"<< /Type /OCMD >>", true},  // names no group: no effect
      // Visibility expressions take precedence over OCGs.
      {"<< /Type /OCMD /OCGs [@A] /VE [/And @A @B] >>", false},
      {"<< /Type /OCMD /OCGs [@B] /VE [/Or @B [/Not @B]] >>", true},
      {"<< /Type /OCMD /VE [/Not [/And @A [/Or @B @C]]] >>", false},
      // An expression that cannot be read falls back to OCGs.
      {"<< /Type /OCMD /OCGs [@A] /VE [/Xor @B] >>", true},
      {"<< /Type /OCMD /OCGs [@A] /VE [/Not @A @B] >>", true},
      // A membership nested in a membership.
      {"<< /Type /OCMD /OCGs [<< /Type /OCMD /OCGs [@A @B] /P /AllOn >> @B] /P /AllOff >>", true},
  };
  for (const Case& c : cases) {
    ZPDict* ocmd = m.value(c.ocmd, ZPOBJ_DICT).payload.dict;
    EXPECT_EQ(zpLayerIsOn(ocmd) != 0, c.on) << c.ocmd;
    EXPECT_EQ(zpLayerMembershipIsOn(ocmd) != 0, c.on) << c.ocmd;
  }

  // An expression nested past the bound ends and falls back to OCGs.
  std::string deep = "@B";
  for (int i = 0; i < 300; i++) deep = "[/Not " + deep + "]";
  ZPDict* deepOcmd = m.value("<< /Type /OCMD /OCGs [@A] /VE " + deep + " >>", ZPOBJ_DICT).payload.dict;
  EXPECT_TRUE(zpLayerIsOn(deepOcmd));
  EXPECT_EQ(dvkErrorGetCode(), 0);
}

TEST_F(LayerTest, LayerVisibilityFollowsParentsAndEndsOnLoops) {
  ZPObj ref{};
  auto setParent = [&](const char* child, const char* parent) {
    zpDictPut(d(child), zpNameIntern("Parent"), zpObjSetRef(m.ref(parent), &ref));
  };
  setParent("A", "B");
  zpLayerSetState(d("B"), 0);
  EXPECT_FALSE(zpLayerIsVisible(d("A")));  // on under a parent that is off
  zpLayerSetState(d("B"), 1);
  zpLayerSetState(d("A"), 0);
  EXPECT_FALSE(zpLayerIsVisible(d("A")));  // off under a parent that is on
  zpLayerSetState(d("A"), 1);
  EXPECT_TRUE(zpLayerIsVisible(d("A")));
  EXPECT_TRUE(zpLayerIsVisible(nullptr));

  // A parent that is the group itself is cut on first use.
  setParent("C", "C");
  EXPECT_EQ(zpLayerGetParent(d("C")), nullptr);
  ZPDictEntry* cut = zpDictFind(d("C"), zpNameFind("Parent"));
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->value.kind, ZPOBJ_NULL);
  EXPECT_TRUE(zpLayerIsVisible(d("C")));

  // A loop of three: the walk ends, and a group of the loop that is off hides the others.
  setParent("B", "C");
  setParent("C", "A");
  EXPECT_TRUE(zpLayerIsVisible(d("A")));
  zpLayerSetState(d("C"), 0);
  EXPECT_FALSE(zpLayerIsVisible(d("A")));
  EXPECT_FALSE(zpLayerIsVisible(d("B")));
  EXPECT_TRUE(zpLayerIsUnder(d("C"), d("A")));
  EXPECT_FALSE(zpLayerIsUnder(nullptr, d("A")));

  ZPDict* ocmd = m.value("<< /Type /OCMD /OCGs [@A @B] >>", ZPOBJ_DICT).payload.dict;
  EXPECT_TRUE(zpLayerMembershipHasGroup(d("B"), ocmd));
  EXPECT_FALSE(zpLayerMembershipHasGroup(d("C"), ocmd));
  EXPECT_TRUE(zpLayerIsUnder(d("B"), ocmd));
}

TEST_F(LayerTest, LayerConfigAppliesBaseStateThenOnThenOff) {
  m.define("D", "<< /Type /OCG /Name (only in OCGs) >>");
  setProperties(
      "<< /OCGs [@A @B @C @D] /D << /BaseState /OFF /ON [@A [@C]] /Order [(Label) @A [@B @C]] >> >>");
  // The configuration is applied on the first question, once.
  EXPECT_TRUE(zpLayerIsOn(d("A")));
  EXPECT_FALSE(zpLayerIsOn(d("B")));
  EXPECT_TRUE(zpLayerIsOn(d("C")));
  EXPECT_FALSE(zpLayerIsOn(d("D")));
  zpLayerSetState(d("B"), 1);
  EXPECT_TRUE(zpLayerIsOn(d("B")));

  setProperties("<< /OCGs [@A @B] /D << /OFF [@A] /ON [@A @B] >> >>");
  EXPECT_EQ(zpDocLoadLayerStates(m.doc), 1);  // OFF is applied last
  EXPECT_FALSE(zpLayerIsOn(d("A")));
  EXPECT_TRUE(zpLayerIsOn(d("B")));

  setProperties("<< /OCGs [@A @B] /D << /BaseState /Unchanged /Order [@A @B] >> >>");
  EXPECT_EQ(zpDocLoadLayerStates(m.doc), 0);
  EXPECT_FALSE(zpLayerIsOn(d("A")));
  ASSERT_NE(zpDocGetLayerOrder(m.doc), nullptr);
  EXPECT_EQ(zpDocSetOrderLayersState(m.doc, 1), 0);
  EXPECT_TRUE(zpLayerIsOn(d("A")));
  EXPECT_EQ(zpDocContent(m.doc)->ocProperties, zpDictProbeDict(m.doc->catalog, "OCProperties"));

  // An Order tree that holds itself is walked once.
  m.define("Loop", "[@A @Loop]", ZPOBJ_ARRAY);
  setProperties("<< /D << /Order @Loop >> >>");
  EXPECT_EQ(zpDocSetOrderLayersState(m.doc, 0), 0);
  EXPECT_FALSE(zpLayerIsOn(d("A")));

  EXPECT_EQ(zpDocRemoveOCProperties(m.doc), 0);
  EXPECT_EQ(zpDocGetLayerConfig(m.doc), nullptr);
  EXPECT_EQ(zpDocLoadLayerStates(m.doc), 0);
}

TEST_F(LayerTest, LayerNamesAndLabels) {
  EXPECT_EQ(name(d("A")), u"A");
  EXPECT_EQ(name(m.value("<< /Type /OCMD /OCGs [@A] >>", ZPOBJ_DICT).payload.dict), u"OCMD");
  EXPECT_EQ(name(nullptr), u"(null)");
  ASSERT_EQ(zpLayerSetName(d("A"), u"Ebene \u00e4"), 0);
  EXPECT_EQ(name(d("A")), u"Ebene \u00e4");
  ZPObj* stored = zpDictProbe(d("A"), "Name");
  ASSERT_NE(stored, nullptr);
  ASSERT_EQ(stored->kind, ZPOBJ_STRING);
  EXPECT_EQ(static_cast<uint8_t>(stored->payload.str->bytes[0]), 0xFE);  // UTF-16BE
  ASSERT_EQ(zpLayerSetName(d("B"), u"Plain"), 0);
  EXPECT_EQ(std::string(zpDictProbe(d("B"), "Name")->payload.str->bytes, 5), "Plain");
  EXPECT_EQ(zpLayerSetName(d("B"), u""), 0);
  EXPECT_EQ(name(d("B")), u"Plain");

  ZPArray* order = m.value("[(Top) @A]", ZPOBJ_ARRAY).payload.array;
  ichar* label = zpLayerOrderGetLabel(order);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(std::u16string(label), u"Top");
  std::free(label);
  EXPECT_EQ(zpLayerOrderGetLabel(m.value("[@A]", ZPOBJ_ARRAY).payload.array), nullptr);
}

namespace {

class LayerPageTest : public LayerTest {
 protected:
  ZPPage* page = nullptr;
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LayerTest::SetUp());
    page = zpPageCreate(m.doc);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->parseContext, nullptr);
  }
  void TearDown() override {
    if (page) zpPageRelease(page);
  }
};

}  // namespace

TEST_F(LayerPageTest, LayerCacheSeesEverySwitch) {
  // The cache answers repeated questions about one membership; a switch of the layer changes the
  // answer at once, although the membership asked about is the same dictionary.
  EXPECT_TRUE(zpLayerIsVisible(page, d("A")));
  EXPECT_EQ(page->parseContext->ocCacheDict, d("A"));
  zpLayerSetState(d("A"), 0);
  EXPECT_FALSE(zpLayerIsVisible(page, d("A")));
  EXPECT_FALSE(zpLayerIsVisible(page, d("A")));
  zpLayerSetState(d("A"), 1);
  EXPECT_TRUE(zpLayerIsVisible(page, d("A")));

  ZPDict* ocmd = m.value("<< /Type /OCMD /OCGs [@A @B] /P /AllOn >>", ZPOBJ_DICT).payload.dict;
  EXPECT_TRUE(zpLayerIsVisible(page, ocmd));
  zpLayerSetState(d("B"), 0);
  EXPECT_FALSE(zpLayerIsVisible(page, ocmd));
  EXPECT_TRUE(zpLayerIsVisible(page, nullptr));
  EXPECT_NE(zpDocGetLayerStateCounter(m.doc), 0u);
}
