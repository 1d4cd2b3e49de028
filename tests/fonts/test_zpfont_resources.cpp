// The walk over the fonts of a resources dictionary: own fonts, inherited fonts, fonts of forms,
// each font dictionary once, and forms that draw each other.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "document/doc_testutil.h"
#include "document/zpresfonts.h"
#include "pdf/zpobjarray.h"

namespace {

class FontResources : public MemDocTest {
 protected:
  std::vector<std::string> seen;

  static int collect(const char* key, ZPObj* /*value*/, void* user) {
    auto* state = static_cast<ZPFontEnumState*>(user);
    static_cast<FontResources*>(state->user)->seen.push_back(key);
    return 0;
  }

  // A form XObject stream under the label, its dictionary holding the entries.
  void form(const std::string& label, const std::string& entries) {
    ZPStream* s = m.stream(label, "");
    ZPObj resources = m.value("<< " + entries + " >>", ZPOBJ_DICT);
    zpDictPutName(s->dict, "Subtype", "Form");
    zpDictPutDict(s->dict, "Resources", resources.payload.dict);
    zpDictSetID(s->dict, m.ref(label));
  }

  int walk(ZPDict* resources, ZPDict* owner) {
    ZPFontEnumState state{nullptr, this};
    int status = zpResourcesEnumFonts(resources, owner, collect, &state);
    zpDocClearObjStates(m.doc);
    return status;
  }
};

TEST_F(FontResources, OwnFormAndNestedFormFontsOnce) {
  m.define("f1", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  m.define("fonts2", "<< /F2 @f1 >>");
  form("x2", "/Font << /F3 @f1 >>");
  form("x1", "/Font @fonts2 /XObject << /Inner @x2 /Again @x2 /NotAStream 5 /Missing @nothing >>");
  m.define("res", "<< /Font << /F1 @f1 >> /XObject << /X1 @x1 /X1b @x1 >> >>");
  EXPECT_EQ(walk(m.dict("res"), nullptr), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"F1", "F2", "F3"}));
}

TEST_F(FontResources, FormsThatDrawEachOtherEnd) {
  m.define("f1", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  form("a", "/Font << /FA @f1 >> /XObject << /B @b >>");
  form("b", "/Font << /FB @f1 >> /XObject << /A @a /Self @b >>");
  m.define("res", "<< /XObject << /A @a >> >>");
  EXPECT_EQ(walk(m.dict("res"), nullptr), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"FA", "FB"}));
}

TEST_F(FontResources, ResourcesWithoutFontsInheritThroughParents) {
  m.define("fonts", "<< /G1 << /Subtype /Type1 /BaseFont /Courier >> >>");
  m.define("root", "<< /Type /Pages /Resources << /Font @fonts >> /Parent @mid >>");
  m.define("mid", "<< /Type /Pages /Parent @root /Resources << /Font << /G2 5 0 R >> >> >>");  // a loop
  m.define("page", "<< /Type /Page /Parent @mid /Resources @res >>");
  m.define("res", "<< /ProcSet [/PDF] >>");
  EXPECT_EQ(walk(m.dict("res"), m.dict("page")), 0);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"G1", "G2"}));
  seen.clear();
  // With fonts of its own, nothing is inherited.
  m.define("res2", "<< /Font << /Own 1 >> >>");
  EXPECT_EQ(walk(m.dict("res2"), m.dict("page")), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"Own"}));
}

TEST_F(FontResources, CallbackAnswerStopsTheWalk) {
  m.define("res", "<< /Font << /F1 1 /F2 2 /F3 3 >> >>");
  ZPFontEnumState state{nullptr, this};
  int calls = 0;
  state.user = &calls;
  auto stopAtSecond = [](const char*, ZPObj*, void* user) -> int {
    auto* s = static_cast<ZPFontEnumState*>(user);
    EXPECT_NE(s->fontDict, nullptr);
    return ++*static_cast<int*>(s->user) == 2 ? DVK_ERR_CANCEL : 0;
  };
  EXPECT_EQ(zpResourcesEnumFonts(m.dict("res"), nullptr, stopAtSecond, &state), DVK_ERR_CANCEL);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(zpResourcesEnumFonts(nullptr, nullptr, stopAtSecond, &state), DVK_ERR_INVALID_ARG);
}

TEST_F(FontResources, DeeplyNestedFormsAreBounded) {
  m.define("f", "<< /Subtype /Type1 /BaseFont /Helvetica >>");
  const int depth = 200;
  for (int i = depth - 1; i >= 0; i--) {
    std::string next = i + 1 < depth ? "/XObject << /N @x" + std::to_string(i + 1) + " >>" : "";
    form("x" + std::to_string(i), "/Font << /F" + std::to_string(i) + " @f >> " + next);
  }
  m.define("res", "<< /XObject << /N @x0 >> >>");
  EXPECT_EQ(walk(m.dict("res"), nullptr), 0);
  EXPECT_GT(seen.size(), 50u);
  EXPECT_LT(seen.size(), 200u);
}

}  // namespace
