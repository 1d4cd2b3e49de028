// The layers pane's view of a configuration's Order tree: labels holding the rest of their array,
// arrays nesting under the layer before them, entries that are not layers skipped, loops ended; and
// the layer switches carried to another copy of a document (the page renderer's).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/zplayer.h"
#include "document/doc_testutil.h"
#include "runtime/ichar.h"
#include "content/zpdoccontent.h"

namespace {

class LayerOrderTest : public MemDocTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MemDocTest::SetUp());
    for (const char* name : {"A", "B", "C", "D"}) m.define(name, std::string("<< /Type /OCG /Name (") + name + ") >>");
  }
  void setOrder(const std::string& order, const std::string& extra = "") {
    ZPObj value = m.value("<< /OCGs [@A @B @C @D] /D << /Order " + order + " " + extra + " >> >>", ZPOBJ_DICT);
    zpDictPut(m.doc->catalog, zpNameIntern("OCProperties"), &value);
    zpDocContent(m.doc)->layerStatesLoaded = 0;
  }
  // "LEVEL NAME" per item ("LEVEL [LABEL]" for a label), joined by '|'.
  std::string shown() {
    struct Walk {
      std::string text;
    } walk;
    zpLayerOrderShow(zpDocGetLayerOrder(m.doc), nullptr,
                     [](void* parent, ZPDict* layer, const ichar* label, void* user) -> void* {
                       const intptr_t level = reinterpret_cast<intptr_t>(parent);
                       ichar* name = layer ? zpLayerGetName(layer) : nullptr;
                       char* utf8 = istrtoUTF8Alloc(layer ? name : label);
                       std::string& text = static_cast<Walk*>(user)->text;
                       text += (text.empty() ? "" : "|") + std::to_string(level) + " " +
                               (layer ? std::string(utf8) : "[" + std::string(utf8) + "]");
                       free(utf8);
                       free(name);
                       return reinterpret_cast<void*>(level + 1);
                     },
                     &walk);
    return walk.text;
  }
};

}  // namespace

TEST_F(LayerOrderTest, OrderTreesShowAsThePaneNestsThem) {
  struct Case {
    const char* order;
    const char* shown;
  } cases[] = {
      // A label in bold italics holds A, and the array after A holds B and C.
      {"[(Map) @A [@B @C]]", "0 [Map]|1 A|2 B|2 C"},
      {"[[(Map) @A [@B @C]] @D]", "0 [Map]|1 A|2 B|2 C|0 D"},
      // An array that follows no layer goes beside its parent's other items.
      {"[[@B @C] @A [@D]]", "0 B|0 C|0 A|1 D"},
      // Only a string at the head of an array is a label; numbers, names and later strings are skipped.
      {"[@A 5 /Name (late) true [@B (also late)]]", "0 A|1 B"},
      {"[]", ""},
  };
  for (const Case& c : cases) {
    setOrder(c.order);
    EXPECT_EQ(shown(), c.shown) << c.order;
  }
}

TEST_F(LayerOrderTest, AnOrderThatHoldsItselfIsShownOnce) {
  m.define("loop", "[@A @loop [@B @loop]]", ZPOBJ_ARRAY);
  setOrder("@loop");
  EXPECT_EQ(shown(), "0 A|1 B");
  // Nesting deeper than the bound stops there instead of exhausting the stack.
  std::string deep = "@A";
  for (int i = 0; i < 5000; i++) deep = "[@A " + deep + "]";
  setOrder(deep);
  const std::string items = shown();
  EXPECT_LE(std::count(items.begin(), items.end(), '|'), ZPLAYER_MAX_DEPTH + 2);
}

TEST_F(LayerOrderTest, SwitchesCarryToAnotherCopyOfTheDocument) {
  // The configuration turns C off; the user then turns A off and C on.
  setOrder("[@A [@B @C] @D]", "/OFF [@C]");
  EXPECT_EQ(zpDocGetOrderLayerStates(m.doc), (std::vector<uint8_t>{1, 1, 0, 1}));
  zpLayerSetState(m.dict("A"), 0);
  zpLayerSetState(m.dict("C"), 1);
  const std::vector<uint8_t> states = zpDocGetOrderLayerStates(m.doc);
  EXPECT_EQ(states, (std::vector<uint8_t>{0, 1, 1, 1}));

  MemDoc copy;
  for (const char* name : {"A", "B", "C", "D"}) copy.define(name, std::string("<< /Type /OCG /Name (") + name + ") >>");
  ZPObj value = copy.value("<< /OCGs [@A @B @C @D] /D << /Order [@A [@B @C] @D] /OFF [@C] >> >>", ZPOBJ_DICT);
  zpDictPut(copy.doc->catalog, zpNameIntern("OCProperties"), &value);
  ASSERT_EQ(zpDocGetOrderLayerStates(copy.doc), (std::vector<uint8_t>{1, 1, 0, 1}));
  const uint32_t before = zpDocGetLayerStateCounter(copy.doc);
  zpDocSetOrderLayerStates(copy.doc, states);
  EXPECT_EQ(zpDocGetOrderLayerStates(copy.doc), states);
  EXPECT_NE(zpDocGetLayerStateCounter(copy.doc), before) << "pages prepared before count as changed";
  // A shorter list leaves the layers beyond it as they are.
  zpDocSetOrderLayerStates(copy.doc, {1});
  EXPECT_EQ(zpDocGetOrderLayerStates(copy.doc), (std::vector<uint8_t>{1, 1, 1, 1}));
}
