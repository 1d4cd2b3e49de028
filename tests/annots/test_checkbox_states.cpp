// On-state names of check boxes and radio buttons: a widget's own, the first free made name in a
// group, and renaming a state throughout a widget's appearance dictionaries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "annot_testutil.h"
#include "annots/zpacroform.h"
#include "annots/zpradiostate.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"

namespace {

class CheckBoxStatesTest : public AnnotPageTest {
 protected:
  ZPDict* object(int number) {
    ZPObj* v = zpDocLoadObj(doc, zpRefPack(uint32_t(number), 0), nullptr);
    return v && v->kind == ZPOBJ_DICT ? v->payload.dict : nullptr;
  }

  static std::string take(char* text) {
    std::string out = text ? text : "(null)";
    free(text);
    return out;
  }

  static std::vector<std::string> keys(ZPDict* dict) {
    std::vector<std::string> out;
    for (ZPDictEntry* e = dict ? zpDictFirstEntry(dict) : nullptr; e; e = zpDictNextEntry(e)) out.push_back(e->key);
    return out;
  }
};

using Keys = std::vector<std::string>;

// The default name is the first key of AP N that is not off in any case; "Yes" without one.
TEST_F(CheckBoxStatesTest, DefaultNameIsFirstNonOffKeyElseYes) {
  open("[]", {form("/BBox [0 0 10 10]", ""),
              "<< /AP << /N << /OFF 5 0 R /Zed 5 0 R /On 5 0 R >> >> >>",  // 6: keys in order OFF On Zed
              "<< /AP << /N << /off 5 0 R >> >> >>",                          // 7: only an off state
              "<< /AP << /D << /On 5 0 R >> >> >>",                           // 8: no N
              "<< /Subtype /Widget >>",                                       // 9: no AP
              "<< /AP << /N 5 0 R >> >>"});                                   // 10: N is a stream
  EXPECT_EQ(take(zpWidgetGetDefaultName(object(6))), "On");
  for (int n : {7, 8, 9, 10}) EXPECT_EQ(take(zpWidgetGetDefaultName(object(n))), "Yes") << n;
  EXPECT_EQ(take(zpWidgetGetDefaultName(nullptr)), "Yes");
}

// A new name skips the numbers whose name a kid of the group has as a stream in its AP N; a name
// held by a non-stream value or under D does not count.
TEST_F(CheckBoxStatesTest, NewStateNameIsFirstChoiceNumberNoKidUses) {
  open("[]", {form("/BBox [0 0 10 10]", ""),
              "<< /FT /Btn /Kids [7 0 R 8 0 R 9 0 R] >>",                                  // 6: parent
              "<< /Parent 6 0 R /AP << /N << /Off 5 0 R /Choice1 5 0 R >> >> >>",           // 7
              "<< /Parent 6 0 R /AP << /N << /Choice2 5 0 R /Choice3 (x) >> /D << /Choice3 5 0 R >> >> >>",
              "<< /Parent 6 0 R >>",                                                       // 9: no AP
              "<< /Subtype /Widget >>",                                                    // 10: no parent
              "<< /FT /Btn >>",                                                            // 11: no kids
              "<< /Parent 11 0 R >>"});
  EXPECT_EQ(take(zpRadioGetNewStateName(doc, object(9))), "Choice3");
  EXPECT_EQ(take(zpRadioGetNewStateName(doc, object(10))), "Choice1");
  EXPECT_EQ(take(zpRadioGetNewStateName(doc, object(12))), "Choice1");
}

// Renaming reaches N, D and deeper dictionaries of AP, references resolved, leaves other keys and
// stream dictionaries alone, and survives a dictionary that refers to itself.
TEST_F(CheckBoxStatesTest, RenameMovesTheStateInEveryAppearanceDictionary) {
  open("[]", {form("/BBox [0 0 10 10] /Yes 1", ""),
              "<< /AP << /N << /Yes 5 0 R /Off 5 0 R >> /D 7 0 R /R << /Deep << /Yes 5 0 R >> >> >> >>",
              "<< /Yes 5 0 R /Self 7 0 R >>"});
  ZPDict* widget = object(6);
  ASSERT_EQ(zpWidgetRenameState(widget, "Yes", "Choice4"), 0);
  ZPDict* ap = zpDictProbeDict(widget, "AP");
  EXPECT_EQ(keys(zpDictProbeDict(ap, "N")), (Keys{"Choice4", "Off"}));
  EXPECT_EQ(keys(object(7)), (Keys{"Choice4", "Self"}));
  EXPECT_EQ(keys(zpDictProbeDict(zpDictProbeDict(ap, "R"), "Deep")), (Keys{"Choice4"}));
  ZPObj* stream = zpDocLoadObj(doc, zpRefPack(5, 0), nullptr);
  ASSERT_TRUE(stream && stream->kind == ZPOBJ_STREAM);
  EXPECT_NE(zpDictProbe(stream->payload.stream->dict, "Yes"), nullptr);
  // Nothing to rename is no error; a missing name is.
  EXPECT_EQ(zpWidgetRenameState(object(7), "Yes", "No"), 0);
  EXPECT_NE(zpWidgetRenameState(widget, "Yes", nullptr), 0);
}

}  // namespace
