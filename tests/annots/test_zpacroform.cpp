// Form-field records: reading the field tree and the page's widgets, what a record caches, choice
// options and selections, and the value and property setters, on small hand-written forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "annot_testutil.h"
#include "annots/zpacroform.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpstring.h"
#include "runtime/ichar.h"

namespace {

class AcroFormTest : public AnnotPageTest {
 protected:
  // Objects from 5 on; the catalog names the form of object 5.
  void openForm(const std::string& annots, const std::vector<std::string>& extra) {
    open(annots, extra, "/AcroForm 5 0 R");
  }

  std::vector<ZPAcroForm*> list() {
    std::vector<ZPAcroForm*> out;
    for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = zpAcroFormGetNext(r)) out.push_back(r);
    return out;
  }

  static std::string utf8(const ichar* text) {
    char* u = text ? istrtoUTF8Alloc(text) : nullptr;
    std::string out = u ? u : "";
    free(u);
    return out;
  }

  // The bytes of a string entry.
  static std::string bytesOf(ZPDict* dict, const char* key) {
    ZPObj* v = zpDictProbe(dict, key);
    return v && v->kind == ZPOBJ_STRING ? std::string(v->payload.str->bytes, v->payload.str->length) : "(none)";
  }

  static std::string nameOf(ZPDict* dict, const char* key) {
    ZPObj* v = zpDictProbe(dict, key);
    return v && v->kind == ZPOBJ_NAME ? zpNameGetStr(v->payload.name) : "(none)";
  }
};

// The field tree and the Annots give one record per widget; nothing of Fields is deleted.
TEST_F(AcroFormTest, ReadsTreeAndAnnotsOncePerWidgetAndKeepsFieldsWithoutPage) {
  openForm("[6 0 R 7 0 R 9 0 R 10 0 R]",
           {"<< /Fields [6 0 R 8 0 R 11 0 R] /DA (/Helv 0 Tf 0 g) >>",
            // 6: a text field with its widget, listed in Fields and Annots.
            "<< /FT /Tx /T (name) /V (Ann) /P 3 0 R /Subtype /Widget /Rect [10 10 110 30] >>",
            // 7: a widget of field 8, which carries no P: found through Annots.
            "<< /Subtype /Widget /Parent 8 0 R /Rect [10 40 30 60] /AS /On /AP << /N << /On 12 0 R /Off 12 0 R >> >> >>",
            "<< /FT /Btn /T (tick) /V /On /Kids [7 0 R] >>",
            // 9: a widget without Parent, only in Annots: the AcroForm is its field.
            "<< /Subtype /Widget /FT /Tx /Rect [200 10 100 40] >>",
            // 10: not a widget.
            "<< /Subtype /Square /Rect [0 0 5 5] >>",
            // 11: a field whose page was deleted (P null): passed over, kept in Fields.
            "<< /FT /Tx /T (gone) /P null /Subtype /Widget /Rect [0 0 5 5] >>",
            form("/BBox [0 0 20 20]", "0 0 20 20 re f")});
  std::vector<ZPAcroForm*> records = list();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(zpAcroFormGetType(records[0]), ZPFIELD_TEXT);
  EXPECT_STREQ(zpAcroFormGetName(records[0]), "name");
  EXPECT_EQ(utf8(zpAcroFormGetValue(records[0])), "Ann");
  // Annots are walked from the last: 9, then 7.
  EXPECT_EQ(zpAcroFormGetFieldDict(records[1]), zpDocGetAcroForm(doc));
  EXPECT_FLOAT_EQ(zpAcroFormGetRect(records[1])->left, 100);
  EXPECT_FLOAT_EQ(zpAcroFormGetRect(records[1])->top, 40);
  EXPECT_EQ(zpAcroFormGetType(records[2]), ZPFIELD_BUTTON);
  EXPECT_EQ(zpAcroFormGetFieldDict(records[2]), zpDictProbeDict(records[2]->widget, "Parent"));
  EXPECT_EQ(zpNameGetStr(records[2]->onState), std::string("On"));
  EXPECT_TRUE(zpAcroFormIsOn(records[2]));
  char* full = zpFieldGetFullName(zpAcroFormGetTerminalField(records[2]));
  EXPECT_STREQ(full, "tick");
  free(full);
  EXPECT_EQ(zpArrayGetCount(zpDocGetFieldsArray(doc)), 3);
  EXPECT_TRUE(zpDocHasFields(doc));
  // Fields that no page shows stay readable.
  int32_t count = 0;
  ZPDict** unplaced = zpDocGetUnplacedWidgets(doc, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(bytesOf(unplaced[0], "T"), "gone");
  free(unplaced);
}

// What a record caches from DA, MK and the button states; the focus ring passes over what cannot
// take focus.
TEST_F(AcroFormTest, CachesDefaultAppearanceColoursStatesAndFocusOrder) {
  openForm("[6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R]",
           {"<< /Fields [] >>",
            "<< /FT /Tx /DA (/Helv 0 Tf 1 0 0 rg) /Rect [0 0 100 20] /Subtype /Widget /MK << /BG [] /BC [1 0 0] >> /BS << /W 3 >> >>",
            "<< /FT /Tx /Ff 4096 /DA (/Helv 0 Tf) /Rect [0 30 100 80] /Subtype /Widget /MK << /BG [0 0 1] /BC [0.5] >> /BS << /W 2 >> >>",
            "<< /FT /Tx /Ff 1 /DA (/Helv 12 Tf) /Rect [0 90 100 90.5] /Subtype /Widget >>",
            "<< /FT /Btn /Rect [0 100 10 110] /Subtype /Widget >>",
            "<< /FT /Btn /Ff 65536 /TU (www.example.org/form) /Rect [0 120 10 130] /Subtype /Widget >>",
            "<< /FT /Sig /Rect [0 140 10 150] /Subtype /Widget >>"});
  std::vector<ZPAcroForm*> r = list();
  ASSERT_EQ(r.size(), 6u);
  // Annots are read from the last; put them in file order.
  std::reverse(r.begin(), r.end());
  EXPECT_EQ(zpAcroFormGetFontSize(r[0]), 16);
  EXPECT_STREQ(r[0]->fontResource, "Helv");
  EXPECT_EQ(r[0]->textColour[0], 255);
  // An empty BG: white, and the rest of MK (and BS) is not read.
  EXPECT_EQ(r[0]->background[0], 255);
  EXPECT_EQ(r[0]->borderColour[0], 0);
  EXPECT_EQ(zpAcroFormGetBorderWidth(r[0]), 0);
  EXPECT_EQ(zpAcroFormGetFontSize(r[1]), 10);
  EXPECT_EQ(r[1]->background[2], 255);
  EXPECT_EQ(r[1]->borderColour[0], 128);
  EXPECT_EQ(zpAcroFormGetBorderWidth(r[1]), 2);
  EXPECT_EQ(zpAcroFormGetBorderClass(r[1]), 2);
  int32_t h = 0, v = 0;
  zpAcroFormGetAlignment(r[1], &h, &v);
  EXPECT_EQ(v, 'T');
  EXPECT_EQ(zpAcroFormGetFontSize(r[2]), 12);
  EXPECT_EQ(zpNameGetStr(r[3]->onState), std::string("Yes"));
  EXPECT_FALSE(zpAcroFormIsOn(r[3]));
  EXPECT_EQ(zpAcroFormGetType(r[4]), ZPFIELD_LINK_BUTTON);
  EXPECT_STREQ(zpAcroFormGetLinkAddress(r[4]), "www.example.org/form");
  EXPECT_EQ(zpAcroFormGetType(r[5]), ZPFIELD_SIGNATURE);
  // The list runs r[5] to r[0]. From its last record forwards: the first focusable one from the
  // start, the signature and the link button passed over; then the read-only text field is.
  EXPECT_EQ(zpPageGetNextFocusField(page, r[0], 0), r[3]);
  EXPECT_EQ(zpPageGetNextFocusField(page, r[3], 0), r[1]);
  EXPECT_EQ(zpPageGetNextFocusField(page, r[1], 0), r[0]);
  EXPECT_EQ(zpPageGetNextFocusField(page, r[3], 1), r[0]);
}

TEST_F(AcroFormTest, HostileTreesEndWithinTheLimit) {
  // Kids that hold their own field, and Parent chains that loop.
  openForm("[7 0 R]", {"<< /Fields [6 0 R 6 0 R] >>", "<< /FT /Tx /T (a) /P 3 0 R /Kids [6 0 R 7 0 R] >>",
                        "<< /Parent 8 0 R /P 3 0 R /Subtype /Widget /Rect [0 0 5 5] >>",
                        "<< /T (b) /Parent 7 0 R /FT /Tx >>"});
  std::vector<ZPAcroForm*> records = list();
  ASSERT_EQ(records.size(), 1u);
  char* full = zpFieldGetFullName(records[0]->widget);
  EXPECT_STREQ(full, "b");
  free(full);
  // A Fields array past the limit: the read stops with the limit's error and keeps what it read.
  std::string fields = "[6 0 R ";
  for (int i = 0; i < ZPFIELD_MAX_NODES + 10; i++) fields += "<</P 3 0 R>>";
  fields += "]";
  openForm("", {"<< /Fields " + fields + " >>", "<< /FT /Tx /T (first) /P 3 0 R /Subtype /Widget /Rect [0 0 5 5] >>"});
  EXPECT_EQ(zpPageReadFields(page), DVK_ERR_LIMIT_CHECK);
  dvkErrorClear();
  ASSERT_EQ(list().size(), 1u);
  EXPECT_STREQ(zpAcroFormGetName(list()[0]), "first");
}

TEST_F(AcroFormTest, ChoiceOptionsAndSelections) {
  const std::string opt = "/Opt [(Apples) [(b) (Bananas)] 7 [(c) (Cherries) (x)]]";
  openForm("[6 0 R 7 0 R 8 0 R 9 0 R 10 0 R]",
           {"<< /Fields [] >>",
            "<< /FT /Ch " + opt + " /V (b) /Rect [0 0 50 50] /Subtype /Widget >>",
            "<< /FT /Ch " + opt + " /V (Bananas) /I [2] /Rect [0 60 50 110] /Subtype /Widget >>",
            "<< /FT /Ch /Ff 2097152 " + opt + " /V [(Apples) (b)] /Rect [0 120 50 170] /Subtype /Widget >>",
            "<< /FT /Ch /Ff 2097152 " + opt + " /Rect [0 180 50 230] /Subtype /Widget >>",
            "<< /FT /Ch /Ff 131072 " + opt + " /V (c) /Rect [0 240 50 260] /Subtype /Widget >>"});
  std::vector<ZPAcroForm*> r = list();
  ASSERT_EQ(r.size(), 5u);
  std::reverse(r.begin(), r.end());
  int32_t n = 0;
  ichar** texts = zpAcroFormGetOptionTexts(r[0], &n);
  ichar** values = zpAcroFormGetOptionValues(r[0], nullptr);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(utf8(texts[0]), "Apples");
  EXPECT_EQ(utf8(values[0]), "Apples");
  EXPECT_EQ(utf8(texts[1]), "Bananas");
  EXPECT_EQ(utf8(values[1]), "b");
  EXPECT_EQ(utf8(texts[2]), "Cherries");
  EXPECT_EQ(r[0]->selected, 1);
  EXPECT_EQ(r[1]->selected, 2);  // V names no export value: I decides
  int32_t count = 0;
  int32_t* picked = zpAcroFormGetSelectedIndexes(r[2], &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(picked[0], 0);
  EXPECT_EQ(picked[1], 1);
  EXPECT_EQ(r[2]->selected, -1);
  char* exported = zpAcroFormGetExportValue(r[0], u"Bananas");
  EXPECT_STREQ(exported, "b");
  free(exported);

  // Several texts: I in order, V the export values; a text of no option stands for index 0.
  const ichar* three[] = {u"Cherries", u"Bananas", u"Nothing"};
  zpAcroFormSetSelectedIndexes(doc, r[3], three, 3);
  ZPObj* i = zpDictProbe(r[3]->widget, "I");
  ASSERT_TRUE(i && i->kind == ZPOBJ_ARRAY);
  ASSERT_EQ(zpArrayGetCount(i->payload.array), 3);
  EXPECT_EQ(zpObjGetInt(zpArrayGet(i->payload.array, 0)), 0);
  EXPECT_EQ(zpObjGetInt(zpArrayGet(i->payload.array, 2)), 2);
  ZPObj* v = zpDictProbe(r[3]->widget, "V");
  ASSERT_TRUE(v && v->kind == ZPOBJ_ARRAY);
  EXPECT_EQ(std::string(zpArrayGet(v->payload.array, 0)->payload.str->bytes, 1), "c");
  EXPECT_EQ(std::string(zpArrayGet(v->payload.array, 1)->payload.str->bytes, 1), "b");
  EXPECT_EQ(r[3]->selectedCount, 3);
  EXPECT_TRUE(zpAcroFormIsDirty(r[3]));
  // No selection leaves no index behind.
  zpAcroFormSetSelectedIndexes(doc, r[3], nullptr, 0);
  EXPECT_EQ(zpDictProbe(r[3]->widget, "I"), nullptr);
  EXPECT_EQ(zpDictProbe(r[3]->widget, "V"), nullptr);
  EXPECT_EQ(r[3]->selectedCount, 0);
  EXPECT_EQ(r[3]->selected, -1);
  // One text on a combo box: V its export value, selected its index.
  const ichar* one[] = {u"Bananas"};
  zpAcroFormSetSelectedIndexes(doc, r[4], one, 1);
  EXPECT_EQ(bytesOf(r[4]->widget, "V"), "b");
  EXPECT_EQ(r[4]->selected, 1);

  // The same options again change nothing; none remove Opt, also without a change.
  int32_t changed = 1;
  const ichar* pairs[] = {u"Apples", u"Apples", u"Bananas", u"b", u"Cherries", u"c"};
  EXPECT_EQ(zpFieldSetOptions(doc, r[0], pairs, 3, &changed), 0);
  EXPECT_EQ(changed, 0);
  const ichar* other[] = {u"Grüße", u"g"};
  EXPECT_EQ(zpFieldSetOptions(doc, r[0], other, 1, &changed), 0);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(r[0]->optionCount, 1);
  EXPECT_EQ(zpFieldSetOptions(doc, r[0], nullptr, 0, &changed), 0);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(zpDictProbe(r[0]->widget, "Opt"), nullptr);
  EXPECT_EQ(r[0]->optionCount, 0);
}

TEST_F(AcroFormTest, TextValuesAreTextStringsAndPropertiesReportChanges) {
  openForm("[6 0 R]", {"<< /Fields [6 0 R] >>",
                       "<< /FT /Tx /T (t) /P 3 0 R /Subtype /Widget /Rect [0 0 100 20] /DA (/Helv 10 Tf 0 g) >>"});
  std::vector<ZPAcroForm*> r = list();
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(zpAcroFormSetText(doc, r[0], u"Grüße (x) \\ & <y>"), 0);
  const std::string v = bytesOf(r[0]->widget, "V");
  ASSERT_GE(v.size(), 2u);
  EXPECT_EQ(v.substr(0, 2), "\xFE\xFF");  // UTF-16BE with its mark, never raw UTF-8
  EXPECT_EQ(utf8(zpAcroFormGetValue(r[0])), "Grüße (x) \\ & <y>");
  EXPECT_TRUE(zpAcroFormIsDirty(r[0]));
  ASSERT_EQ(zpAcroFormSetText(doc, r[0], u"plain"), 0);
  EXPECT_EQ(bytesOf(r[0]->widget, "V"), "plain");

  struct Step {
    const char* what;
    int (*set)(ZPDoc*, ZPAcroForm*, int32_t*);
  };
  const Step steps[] = {
      {"tooltip", [](ZPDoc* d, ZPAcroForm* f, int32_t* c) { return zpAcroFormSetTooltip(d, f, "Tip", c); }},
      {"default value", [](ZPDoc* d, ZPAcroForm* f, int32_t* c) { return zpAcroFormSetDefaultValue(d, f, "dv", c); }},
      {"annotation flags", [](ZPDoc*, ZPAcroForm* f, int32_t* c) { return zpAcroFormSetAnnotFlags(f, 4, c); }},
      {"flags", [](ZPDoc*, ZPAcroForm* f, int32_t* c) { return zpAcroFormSetReadOnlyRequired(f, 1, 1, c); }},
      {"rename", [](ZPDoc* d, ZPAcroForm* f, int32_t* c) { return zpAcroFormRename(d, f, "renamed", c); }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    int32_t changed = 0;
    EXPECT_EQ(s.set(doc, r[0], &changed), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(s.set(doc, r[0], &changed), 0);
    EXPECT_EQ(changed, 0);
  }
  EXPECT_EQ(r[0]->flags, ZPFIELD_READONLY | ZPFIELD_REQUIRED);
  EXPECT_EQ(bytesOf(r[0]->widget, "T"), "renamed");
  int32_t changed = 0;
  EXPECT_EQ(zpAcroFormSetCaption(doc, r[0], "x", &changed), DVK_ERR_TYPE_CHECK);
  dvkErrorClear();
  ASSERT_EQ(zpFieldWriteDA(doc, r[0]->widget, "F 1", 9, 1, 0.5f, 0), 0);
  EXPECT_EQ(bytesOf(r[0]->widget, "DA"), "/F#201 9 Tf 1.000 0.500 0.000 rg ");
}

// A radio group of two buttons under one field: choosing, and renaming an on state.
TEST_F(AcroFormTest, RadioStatesFollowChoicesAndRenames) {
  const std::string ap = "/AP << /N << /%s 9 0 R /Off 9 0 R >> /D << /%s 9 0 R /Off 9 0 R >> >>";
  auto widget = [&](const char* state, const char* as, int x) {
    char text[512];
    snprintf(text, sizeof text, ap.c_str(), state, state);
    return "<< /Subtype /Widget /Parent 6 0 R /P 3 0 R /AS /" + std::string(as) + " /Rect [" + std::to_string(x) +
           " 0 " + std::to_string(x + 10) + " 10] " + text + " >>";
  };
  openForm("[7 0 R 8 0 R]", {"<< /Fields [6 0 R] >>", "<< /FT /Btn /Ff 49152 /T (r) /V /a /P 3 0 R /Kids [7 0 R 8 0 R] >>",
                             widget("a", "a", 0), widget("b", "Off", 20), form("/BBox [0 0 10 10]", "0 0 10 10 re f")});
  std::vector<ZPAcroForm*> r = list();
  ASSERT_EQ(r.size(), 2u);
  ZPDict* field = zpDocGetPageDict(doc, 0) ? zpAcroFormGetFieldDict(r[0]) : nullptr;
  ASSERT_TRUE(zpAcroFormIsRadio(r[0]));
  EXPECT_TRUE(zpAcroFormIsOn(r[0]));
  ASSERT_EQ(zpAcroFormSetRadioChoice(doc, r[0], "b"), 0);
  EXPECT_EQ(nameOf(field, "V"), "b");
  EXPECT_EQ(nameOf(r[0]->widget, "AS"), "Off");
  EXPECT_EQ(nameOf(r[1]->widget, "AS"), "b");
  EXPECT_TRUE(zpAcroFormIsOn(r[1]));
  EXPECT_FALSE(zpAcroFormIsOn(r[0]));
  EXPECT_EQ(zpAcroFormSetRadioChoice(doc, r[0], "zz"), DVK_ERR_INVALID_ARG);
  dvkErrorClear();

  // The name of another button of the group is refused; its own name changes nothing.
  int32_t changed = 1;
  EXPECT_EQ(zpAcroFormRename(doc, r[1], "a", &changed), 74);
  dvkErrorClear();
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(zpAcroFormRename(doc, r[1], "b", &changed), 0);
  EXPECT_EQ(changed, 0);
  // Renaming the button that is on renames its appearances, AS and the field's V with it.
  ASSERT_EQ(zpAcroFormRename(doc, r[1], "yes", &changed), 0);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(nameOf(r[1]->widget, "AS"), "yes");
  EXPECT_EQ(nameOf(field, "V"), "yes");
  ZPDict* n = zpDictProbeDict(zpDictProbeDict(r[1]->widget, "AP"), "N");
  EXPECT_NE(zpDictProbe(n, "yes"), nullptr);
  EXPECT_EQ(zpDictProbe(n, "b"), nullptr);
  EXPECT_TRUE(zpAcroFormIsOn(r[1]));
  int32_t groups = 0;
  ichar** names = zpPageGetAcroFormRadioGroups(page, &groups);
  ASSERT_EQ(groups, 1);
  EXPECT_EQ(utf8(names[0]), "r");
  zpFreeTextList(names, groups);
}

// A field's new font adds a resource to the form's DR; the fonts the form has stay as they were.
TEST_F(AcroFormTest, SettingAFontAddsToTheFormsResourcesAndNeverReplacesThem) {
  openForm("[6 0 R]", {"<< /Fields [6 0 R] /DR << /Font << /Helv 7 0 R >> >> >>",
                       "<< /FT /Tx /T (t) /P 3 0 R /Subtype /Widget /Rect [0 0 100 20] /DA (/Helv 10 Tf 0 g) >>",
                       "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Name /Helv >>"});
  std::vector<ZPAcroForm*> r = list();
  ASSERT_EQ(r.size(), 1u);
  ZPDict* fonts = zpDictProbeDict(zpDictProbeDict(zpDocGetAcroForm(doc), "DR"), "Font");
  ZPDict* own = zpDictProbeDict(fonts, "Helv");
  const int32_t red[3] = {255, 0, 0};
  ASSERT_EQ(zpAcroFormSetFont(doc, r[0], 12, red, "Helv", "Helvetica", 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpDictProbeDict(fonts, "Helv"), own);
  EXPECT_EQ(nameOf(own, "BaseFont"), "Times-Roman");
  EXPECT_EQ(bytesOf(r[0]->widget, "DA"), "/Helv 12 Tf 1.000 0.000 0.000 rg ");
  ASSERT_EQ(zpAcroFormSetFont(doc, r[0], 9, red, "HeBo", "Helvetica-Bold", 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(nameOf(zpDictProbeDict(fonts, "HeBo"), "BaseFont"), "Helvetica-Bold");
  EXPECT_EQ(zpDictProbeDict(fonts, "Helv"), own);
  EXPECT_EQ(zpDictGetCount(fonts), 2);
  EXPECT_NE(r[0]->font, nullptr);
  EXPECT_EQ(zpAcroFormGetFontSize(r[0]), 9);
  EXPECT_TRUE(zpAcroFormIsDirty(r[0]));
}

}  // namespace
