// New form fields: the entries each kind writes, default names, default appearances that keep the
// form's own fonts, creation that leaves nothing behind when it fails, the step before a save, and
// moving radio buttons between groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "annots/annot_testutil.h"
#include "annots/zpacroform.h"
#include "annots/zpacroform_internal.h"
#include "annots/zpacroform_remove.h"
#include "annots/zpformcreate.h"
#include "annots/zppageannots.h"
#include "annots/zpwidgetpaste.h"
#include "document/zpdocapi.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpserialise.h"
#include "pdf/zpxref.h"

namespace {

class FormCreateTest : public AnnotPageTest {
 protected:
  ZPWidgetPrefs prefs;
  void SetUp() override {
    AnnotPageTest::SetUp();
    zpWidgetPrefsInit(&prefs);
  }

  static std::string bytes(ZPObj* v) {
    size_t n = 0;
    const char* b = v && v->kind == ZPOBJ_STRING ? zpObjGetString(v, &n) : nullptr;
    return b ? std::string(b, n) : std::string("(none)");
  }
  static std::string nameOf(ZPObj* v) { return v && v->kind == ZPOBJ_NAME ? zpNameGetStr(v->payload.name) : "(none)"; }
  static int32_t intOf(ZPDict* d, const char* key) {
    ZPObj* v = zpDictProbe(d, key);
    return v && v->kind == ZPOBJ_INT ? zpObjGetInt(v) : -999;
  }
  static std::vector<float> numbers(ZPObj* v) {
    std::vector<float> out;
    for (int32_t i = 0, n = v && v->kind == ZPOBJ_ARRAY ? zpArrayGetCount(v->payload.array) : 0; i < n; i++)
      out.push_back(zpObjGetReal(zpArrayGet(v->payload.array, i)));
    return out;
  }
  // The raw items of an array entry (references unresolved).
  static std::vector<ZPObj> items(ZPDict* d, const char* key) {
    ZPObj* v = d ? zpDictProbe(d, key) : nullptr;
    std::vector<ZPObj> out;
    if (v && v->kind == ZPOBJ_ARRAY)
      for (int32_t i = 0; i < zpArrayGetCount(v->payload.array); i++) out.push_back(v->payload.array->items[i]);
    return out;
  }
  static int countRef(const std::vector<ZPObj>& list, ZPDict* d) {
    int n = 0;
    for (const ZPObj& o : list) n += o.kind == ZPOBJ_REF && o.payload.ref == zpDictGetID(d);
    return n;
  }
  int objectsInUse() {
    int n = 0;
    for (int32_t i = 0; i < zpXRefGetCount(doc); i++) {
      uint32_t ref = zpXRefGetRef(doc, i);
      n += ref && zpXRefIsUsed(doc, ref);
    }
    return n;
  }
  std::set<std::string> fontNames() {
    ZPDict* dr = zpDictProbeDict(zpDocGetAcroForm(doc), "DR");
    ZPDict* fonts = dr ? zpDictProbeDict(dr, "Font") : nullptr;
    std::set<std::string> out;
    for (ZPDictEntry* e = fonts ? zpDictFirstEntry(fonts) : nullptr; e; e = zpDictNextEntry(e)) out.insert(e->key);
    return out;
  }
  uint32_t fontRef(const char* name) {
    ZPDict* fonts = zpDictProbeDict(zpDictProbeDict(zpDocGetAcroForm(doc), "DR"), "Font");
    ZPDictEntry* e = fonts ? zpDictFind(fonts, zpNameIntern(name)) : nullptr;
    return e && e->value.kind == ZPOBJ_REF ? e->value.payload.ref : 0;
  }
  size_t records() {
    size_t n = 0;
    for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = r->next) n++;
    return n;
  }
  static constexpr ZPRect kRect{130, 100, 100, 160};  // top, left, bottom, right
};

constexpr const char* kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// Each kind's widget: the entries of the table, and a radio button's group.
TEST_F(FormCreateTest, EachKindWritesItsEntries) {
  struct Case {
    uint32_t kind;
    const char* ft;
    int32_t ff;  // -999: no Ff
    int32_t f;
    bool defaultColours;
    const char* name;  // T; NULL for a radio button (its group's name)
    bool needsFieldAppearance;  // built by the field-appearance builder
  } cases[] = {
      {ZPNEWFIELD_COMBO, "Ch", 131072 | 1, 4, true, "Combo-1-1", true},
      {ZPNEWFIELD_LISTBOX, "Ch", -999, 4, false, "List Box-1-1", true},
      {ZPNEWFIELD_SIGNATURE, "Sig", -999, 132, false, "Signature-1-1", false},
      {ZPNEWFIELD_CHECKBOX, "Btn", -999, 4, true, "Check Box-1-1", false},
      {ZPNEWFIELD_RADIO, "Btn", 32768, 4, true, nullptr, false},
      {ZPNEWFIELD_TEXT, "Tx", -999, 4, false, "Text-1-1", true},
      {42, "Tx", -999, 4, false, "Text-1-1", true},
      {ZPNEWFIELD_BUTTON, "Btn", 65536, 4, true, "Button-1-1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    open("[]", {});
    zpWidgetPrefsInit(&prefs);
    if (c.kind == ZPNEWFIELD_COMBO) prefs.readOnly = 1;
    if (c.kind == ZPNEWFIELD_LISTBOX) {
      prefs.readOnly = -1;  // -1 is "not set"
      for (int k = 0; k < 3; k++) prefs.background[k] = k == 0 ? 255 : 0;
    }
    if (c.kind == ZPNEWFIELD_CHECKBOX || c.kind == ZPNEWFIELD_SIGNATURE) prefs.borderWidth = 2;
    const int before = objectsInUse();
    dvkErrorClear();
    ZPAcroForm* r = zpPageAddWidget(page, &prefs, c.kind, &kRect, 0, 0, nullptr);
    ASSERT_NE(r, nullptr) << dvkErrorGetMessage();
    EXPECT_GT(objectsInUse(), before);
    // Text fields, choice fields and push buttons have their normal appearance from the start.
    if (c.needsFieldAppearance) { EXPECT_NE(zpDictProbe(zpDictProbeDict(r->widget, "AP"), "N"), nullptr); }
    EXPECT_EQ(r->newWidget, 1u);
    EXPECT_TRUE(zpPageHoldsNewWidgets(page));
    EXPECT_EQ(zpPageGetFieldList(page), r);
    ZPDict* w = r->widget;
    EXPECT_NE(zpDictGetID(w), 0u);
    EXPECT_EQ(nameOf(zpDictProbe(w, "FT")), c.ft);
    EXPECT_EQ(intOf(w, "Ff"), c.ff);
    EXPECT_EQ(intOf(w, "F"), c.f);
    EXPECT_EQ(nameOf(zpDictProbe(w, "Subtype")), "Widget");
    EXPECT_EQ(nameOf(zpDictProbe(w, "Type")), "Annot");
    EXPECT_EQ(numbers(zpDictProbe(w, "Rect")), (std::vector<float>{100, 100, 160, 130}));
    ZPDictEntry* p = zpDictFind(w, zpNameIntern("P"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->value.kind, ZPOBJ_REF);
    EXPECT_EQ(p->value.payload.ref, zpDictGetID(page->dict));
    ZPDict* mk = zpDictProbeDict(w, "MK");
    ASSERT_NE(mk, nullptr);
    if (c.kind == ZPNEWFIELD_SIGNATURE) {
      EXPECT_EQ(zpDictGetCount(mk), 0);
      EXPECT_EQ(zpDictProbe(w, "BS"), nullptr);
    } else if (c.defaultColours) {
      EXPECT_EQ(numbers(zpDictProbe(mk, "BG")), std::vector<float>{0.76f});
      EXPECT_EQ(numbers(zpDictProbe(mk, "BC")), std::vector<float>{0});
    } else if (c.kind == ZPNEWFIELD_LISTBOX) {
      // A chosen colour is written as it is; only text fields go without the grey and black.
      EXPECT_EQ(numbers(zpDictProbe(mk, "BG")), (std::vector<float>{1, 0, 0}));
      EXPECT_EQ(numbers(zpDictProbe(mk, "BC")), std::vector<float>{0});
    } else {
      EXPECT_EQ(zpDictProbe(mk, "BG"), nullptr);
      EXPECT_EQ(zpDictProbe(mk, "BC"), nullptr);
    }
    if (c.kind == ZPNEWFIELD_CHECKBOX) { EXPECT_EQ(intOf(zpDictProbeDict(w, "BS"), "W"), 2); }
    if (c.kind == ZPNEWFIELD_BUTTON) { EXPECT_EQ(bytes(zpDictProbe(mk, "CA")), "Button"); }
    if (c.name) {
      EXPECT_EQ(bytes(zpDictProbe(w, "T")), c.name);
      EXPECT_EQ(zpDictProbe(w, "Parent"), nullptr);
    } else {
      EXPECT_EQ(zpDictProbe(w, "T"), nullptr);
      ZPDict* group = zpFieldParent(w);
      ASSERT_NE(group, nullptr);
      EXPECT_EQ(r->field, group);
      EXPECT_EQ(bytes(zpDictProbe(group, "T")), "Group-1-1");
      EXPECT_EQ(intOf(group, "Ff"), 49152);
      EXPECT_EQ(bytes(zpDictProbe(group, "DA")), "/ZaDb 0 Tf 0 g");
      EXPECT_EQ(countRef(items(group, "Kids"), w), 1);
    }
    if (c.kind == ZPNEWFIELD_CHECKBOX || c.kind == ZPNEWFIELD_RADIO) {
      EXPECT_EQ(bytes(zpDictProbe(w, "DA")), "/ZaDb 0 Tf 0 g");
      EXPECT_EQ(fontNames().count("ZaDb"), 1u);
      // The on state the builder gave is the record's.
      ASSERT_NE(r->onState, nullptr);
      EXPECT_EQ(nameOf(zpDictProbe(w, "AS")), "Off");
      EXPECT_NE(zpDictProbe(zpDictProbeDict(zpDictProbeDict(w, "AP"), "N"), zpNameGetStr(r->onState)), nullptr);
    }
    // Nothing stands in Annots or Fields before the step that a save runs.
    EXPECT_TRUE(items(page->dict, "Annots").empty());
    EXPECT_TRUE(items(zpDocGetAcroForm(doc), "Fields").empty());
  }
}

// Default names skip what the form's top level and the page's records use; a radio button's group
// and a second radio button drawn with the first selected share one name.
TEST_F(FormCreateTest, DefaultNamesSkipNamesInUse) {
  open("[6 0 R]",
       {"<< /Fields [6 0 R 7 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 8 0 R >> >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (Combo-1-1) /Rect [0 0 10 10] /P 3 0 R >>",
        "<< /FT /Ch /T (Combo-1-2) >>", kHelvetica},
       "/AcroForm 5 0 R");
  char* name = zpPageGetDefaultFieldName(page, ZPNEWFIELD_COMBO);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "Combo-1-3");
  free(name);
  ZPAcroForm* a = zpPageAddWidget(page, &prefs, ZPNEWFIELD_RADIO, &kRect, 0, 0, nullptr);
  ASSERT_NE(a, nullptr) << dvkErrorGetMessage();
  // The new group's record counts: the next group is Group-1-2.
  name = zpPageGetDefaultFieldName(page, ZPNEWFIELD_RADIO);
  EXPECT_STREQ(name, "Group-1-2");
  free(name);
  const ZPRect other{130, 200, 100, 230};
  ZPAcroForm* b = zpPageAddWidget(page, &prefs, ZPNEWFIELD_RADIO, &other, 0, 0, a);
  ASSERT_NE(b, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(b->field, a->field);
  EXPECT_EQ(items(a->field, "Kids").size(), 2u);
  ASSERT_TRUE(a->onState && b->onState);
  EXPECT_STRNE(zpNameGetStr(a->onState), zpNameGetStr(b->onState));
  // A radio button selected on no page of this one's, or something that is no radio button,
  // starts a new group.
  ZPAcroForm* c = zpPageAddWidget(page, &prefs, ZPNEWFIELD_RADIO, &other, 0, 0, zpPageGetFieldList(page));
  ASSERT_NE(c, nullptr) << dvkErrorGetMessage();
  EXPECT_NE(c->field, a->field);
  EXPECT_EQ(bytes(zpDictProbe(c->field, "T")), "Group-1-2");
}

// DA and the DR fonts it names: the form's DA for the standard settings, the form's own font
// under its own name where it is the font asked for, and a font of the form's never replaced.
TEST_F(FormCreateTest, DefaultAppearanceKeepsTheFormsOwnFonts) {
  struct Case {
    const char* form;  // object 5
    const char* font;  // object 6
    int32_t size;
    int32_t colour[3];
    const char* da;
    std::set<std::string> fonts;
  } cases[] = {
      {"<< /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 6 0 R >> >> >>", kHelvetica, 12, {0, 0, 0}, "/Helv 0 Tf 0 g", {"Helv"}},
      {"<< /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 6 0 R >> >> >>", kHelvetica, 11, {0, 0, 0}, "/Helv 11 Tf 0 0 0 rg ", {"Helv"}},
      {"<< /DR << /Font << /Helv 6 0 R >> >> >>", "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>", 11, {0, 0, 0},
       "/Helv1 11 Tf 0 0 0 rg ", {"Helv", "Helv1"}},
      {"<< /DR << /Font << /He 6 0 R >> >> >>", kHelvetica, 12, {0, 0, 0}, "/He 12 Tf 0 g", {"He"}},
      {"<< >>", kHelvetica, 12, {0, 0, 0}, "/Helv 12 Tf 0 g", {"Helv"}},
      {"<< >>", kHelvetica, 10, {255, 128, 0}, "/Helv 10 Tf 1 0.502 0 rg ", {"Helv"}},
  };
  const std::string old = setlocale(LC_ALL, nullptr);
  setlocale(LC_ALL, "de_DE.UTF-8") || setlocale(LC_ALL, "de_DE.utf8");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.da);
    open("[]", {c.form, c.font}, "/AcroForm 5 0 R");
    const uint32_t own = fontRef(c.fonts.count("He") ? "He" : "Helv");
    prefs.fontSize = c.size;
    for (int k = 0; k < 3; k++) prefs.textColour[k] = c.colour[k];
    ZPDict* w = zpDictCreate(doc);
    ASSERT_EQ(zpWidgetSetDefaultAppearance(page, w, zpDocGetAcroForm(doc), &prefs, ZPNEWFIELD_COMBO, &kRect, nullptr), 0)
        << dvkErrorGetMessage();
    EXPECT_EQ(bytes(zpDictProbe(w, "DA")), c.da);
    EXPECT_EQ(fontNames(), c.fonts);
    if (own) { EXPECT_EQ(fontRef(c.fonts.count("He") ? "He" : "Helv"), own); }
    if (std::string(c.form) == "<< >>") {
      // The default resources: Helvetica with the PDFDocEncoding differences.
      ZPDict* dr = zpDictProbeDict(zpDocGetAcroForm(doc), "DR");
      ZPDict* encoding = zpDictProbeDict(zpDictProbeDict(dr, "Encoding"), "PDFDocEncoding");
      ASSERT_NE(encoding, nullptr);
      std::vector<ZPObj> diff = items(encoding, "Differences");
      ASSERT_GT(diff.size(), 100u);
      EXPECT_EQ(diff[0].kind, ZPOBJ_INT);
      EXPECT_EQ(zpObjGetInt(&diff[0]), 24);
      EXPECT_EQ(nameOf(zpDictProbe(zpDictProbeDict(zpDictProbeDict(dr, "Font"), "Helv"), "BaseFont")), "Helvetica");
    }
  }
  setlocale(LC_ALL, old.c_str());
}

// A creation that fails part way leaves no object, key, kid or record of it behind.
TEST_F(FormCreateTest, FailedCreationLeavesNothing) {
  open("[]", {});
  const int before = objectsInUse();
  snprintf(prefs.fontResource, sizeof prefs.fontResource, "not a name");
  EXPECT_EQ(zpPageAddWidget(page, &prefs, ZPNEWFIELD_COMBO, &kRect, 0, 0, nullptr), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(zpDictProbe(zpDocGetCatalog(doc), "AcroForm"), nullptr);
  EXPECT_EQ(objectsInUse(), before);
  EXPECT_EQ(records(), 0u);
  EXPECT_FALSE(zpPageHoldsNewWidgets(page));
  const ZPRect empty{100, 100, 100, 160};
  EXPECT_EQ(zpPageAddWidget(page, &prefs, ZPNEWFIELD_COMBO, &empty, 0, 0, nullptr), nullptr);

  // A radio button joining a group whose appearance cannot be built (an unknown check style).
  open("[7 0 R]",
       {"<< /Fields [6 0 R] /DR << /Font << /Helv 8 0 R >> >> >>", "<< /FT /Btn /Ff 49152 /T (g) /Kids [7 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /P 3 0 R /Rect [0 0 10 10] /AS /Off >>", kHelvetica},
       "/AcroForm 5 0 R");
  const int withForm = objectsInUse();
  ZPAcroForm* selected = zpPageGetFieldList(page);
  ASSERT_NE(selected, nullptr);
  zpWidgetPrefsInit(&prefs);
  snprintf(prefs.checkCaption, sizeof prefs.checkCaption, "Z");
  EXPECT_EQ(zpPageAddWidget(page, &prefs, ZPNEWFIELD_RADIO, &kRect, 0, 0, selected), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_TYPE_CHECK);
  EXPECT_EQ(items(selected->field, "Kids").size(), 1u);
  EXPECT_EQ(fontNames(), std::set<std::string>{"Helv"});
  EXPECT_EQ(objectsInUse(), withForm);
  EXPECT_EQ(records(), 1u);
}

// Every save enters the new widgets (once, however often it runs) into Annots and, themselves or
// through their radio group, into Fields; a document without new widgets keeps its form as it is.
TEST_F(FormCreateTest, SavesEnterNewWidgetsOnce) {
  open("[]", {});
  ASSERT_EQ(zpDocAddNewFieldsToAcroForm(doc), 0);
  EXPECT_EQ(zpDictProbe(zpDocGetCatalog(doc), "AcroForm"), nullptr);

  ZPAcroForm* combo = zpPageAddWidget(page, &prefs, ZPNEWFIELD_COMBO, &kRect, 0, 0, nullptr);
  ZPAcroForm* a = combo ? zpPageAddWidget(page, &prefs, ZPNEWFIELD_RADIO, &kRect, 0, 0, nullptr) : nullptr;
  ZPAcroForm* b = a ? zpPageAddWidget(page, &prefs, ZPNEWFIELD_RADIO, &kRect, 0, 0, a) : nullptr;
  ASSERT_NE(b, nullptr) << dvkErrorGetMessage();
  const std::string saved = dir.file("saved.pdf");
  ASSERT_EQ(zpSerialise(saved.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpDocAddNewFieldsToAcroForm(doc), 0);
  ZPDict* form = zpDocGetAcroForm(doc);
  std::vector<ZPObj> annots = items(page->dict, "Annots"), fields = items(form, "Fields");
  EXPECT_EQ(annots.size(), 3u);
  for (ZPAcroForm* r : {combo, a, b}) EXPECT_EQ(countRef(annots, r->widget), 1);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(countRef(fields, combo->widget), 1);
  EXPECT_EQ(countRef(fields, a->field), 1);

  if (!have("qpdf")) return;
  EXPECT_EQ(run("qpdf --check " + q(saved)).status, 0);
  EXPECT_EQ(qpdfFormFacts(dir, "parents", saved), "0\n");
  const std::string widgets = qpdfFormFacts(dir, "widgets", saved);
  EXPECT_NE(widgets.find("Combo-1-1\t"), std::string::npos) << widgets;
  EXPECT_EQ(std::count(widgets.begin(), widgets.end(), '\n'), 3) << widgets;
}

// Moving a radio button: to a group the page does not have fails and changes nothing (no Parent
// to object 0); to a group of the page; to a new group, the emptied one leaving the form.
TEST_F(FormCreateTest, RadioButtonsMoveBetweenGroups) {
  auto button = [](const char* parent, const char* state, int x) {
    return "<< /Type /Annot /Subtype /Widget /Parent " + std::string(parent) + " /P 3 0 R /Rect [" +
           std::to_string(x) + " 0 " + std::to_string(x + 10) + " 10] /AS /Off /AP << /N << /" + state +
           " 10 0 R /Off 10 0 R >> >> >>";
  };
  open("[8 0 R 9 0 R 11 0 R]",
       {"<< /Fields [6 0 R 7 0 R] >>", "<< /FT /Btn /Ff 49152 /T (g1) /Kids [8 0 R] >>",
        "<< /FT /Btn /Ff 49152 /T (g2) /Kids [9 0 R 11 0 R] >>", button("6 0 R", "a", 0), button("7 0 R", "a", 20),
        form("/BBox [0 0 10 10]", ""), button("7 0 R", "b", 40)},
       "/AcroForm 5 0 R");
  ZPAcroForm *w1 = nullptr, *w2 = nullptr;
  for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = r->next) {
    if (zpDictGetID(r->widget) == zpRefPack(8, 0)) w1 = r;
    if (zpDictGetID(r->widget) == zpRefPack(9, 0)) w2 = r;
  }
  ASSERT_TRUE(w1 && w2);
  ZPDict* g1 = w1->field;
  ZPDict* g2 = w2->field;
  EXPECT_EQ(zpAcroFormSetRadioGroup(page, w2, "nope", 0), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_EQ(zpFieldParent(w2->widget), g2);
  EXPECT_EQ(items(g2, "Kids").size(), 2u);
  EXPECT_EQ(zpAcroFormSetRadioGroup(page, w2, "g1", 1), DVK_ERR_INVALID_ARG);

  // g2's "a" joins g1, which has an "a": it takes the first free Choice name.
  ASSERT_EQ(zpAcroFormSetRadioGroup(page, w2, "g1", 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpFieldParent(w2->widget), g1);
  EXPECT_EQ(countRef(items(g1, "Kids"), w2->widget), 1);
  EXPECT_EQ(countRef(items(g2, "Kids"), w2->widget), 0);
  ASSERT_NE(w2->onState, nullptr);
  EXPECT_STREQ(zpNameGetStr(w2->onState), "Choice0");

  // The last button of g1 (w1 and w2 both move) leaves g1 without buttons: g1 leaves Fields.
  ASSERT_EQ(zpAcroFormSetRadioGroup(page, w1, "g3", 1), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpAcroFormSetRadioGroup(page, w2, "g3", 0), 0) << dvkErrorGetMessage();
  ZPDict* g3 = w1->field;
  EXPECT_EQ(bytes(zpDictProbe(g3, "T")), "g3");
  EXPECT_EQ(intOf(g3, "Ff"), 49152);
  std::vector<ZPObj> fields = items(zpDocGetAcroForm(doc), "Fields");
  EXPECT_EQ(countRef(fields, g3), 1);
  EXPECT_EQ(countRef(fields, g1), 0);
  EXPECT_EQ(countRef(fields, g2), 1);
  EXPECT_EQ(items(g3, "Kids").size(), 2u);
  EXPECT_EQ(zpDictProbe(w1->widget, "T"), nullptr);
}

// The button shown on leaves its group: the group's value, which named it, becomes Off; a button
// shown off leaves the value as it was.
TEST_F(FormCreateTest, AMovedButtonThatWasOnLeavesItsOldGroupOff) {
  auto button = [](const char* state, const char* shown, int x) {
    return "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /P 3 0 R /Rect [" + std::to_string(x) + " 0 " +
           std::to_string(x + 10) + " 10] /AS /" + shown + " /AP << /N << /" + state + " 9 0 R /Off 9 0 R >> >> >>";
  };
  for (const bool movingOn : {true, false}) {
    open("[7 0 R 8 0 R]",
         {"<< /Fields [6 0 R] >>", "<< /FT /Btn /Ff 49152 /T (g) /V /a /Kids [7 0 R 8 0 R] >>",
          button("a", "a", 0), button("b", "Off", 20), form("/BBox [0 0 10 10]", "")},
         "/AcroForm 5 0 R");
    ZPAcroForm* moved = nullptr;
    for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = r->next)
      if (zpDictGetID(r->widget) == zpRefPack(movingOn ? 7 : 8, 0)) moved = r;
    ASSERT_NE(moved, nullptr);
    ZPDict* g = moved->field;
    ASSERT_EQ(zpAcroFormSetRadioGroup(page, moved, "h", 1), 0) << dvkErrorGetMessage();
    EXPECT_EQ(nameOf(zpDictProbe(g, "V")), movingOn ? "Off" : "a") << movingOn;
    EXPECT_EQ(nameOf(zpDictProbe(moved->widget, "AS")), "Off") << movingOn;
  }
}

}  // namespace

namespace {

// A property change builds a check box's states again from its record; other kinds are refused.
TEST_F(FormCreateTest, CheckBoxStatesAreBuiltAgainFromTheRecord) {
  open("[]", {});
  ZPAcroForm* box = zpPageAddWidget(page, &prefs, ZPNEWFIELD_CHECKBOX, &kRect, 0, 0, nullptr);
  ZPAcroForm* combo = box ? zpPageAddWidget(page, &prefs, ZPNEWFIELD_COMBO, &kRect, 0, 0, nullptr) : nullptr;
  ASSERT_NE(combo, nullptr) << dvkErrorGetMessage();
  auto onStream = [&]() {
    ZPDict* n = zpDictProbeDict(zpDictProbeDict(box->widget, "AP"), "N");
    ZPDictEntry* e = n && box->onState ? zpDictFind(n, box->onState) : nullptr;
    return e && e->value.kind == ZPOBJ_REF ? e->value.payload.ref : 0u;
  };
  const uint32_t before = onStream();
  ASSERT_NE(before, 0u);
  for (int k = 0; k < 3; k++) box->background[k] = k == 0 ? 255 : 0;
  ASSERT_EQ(updateCheckboxAppearanceStream(page, box), 0) << dvkErrorGetMessage();
  EXPECT_NE(onStream(), 0u);
  EXPECT_NE(onStream(), before);
  EXPECT_EQ(updateCheckboxAppearanceStream(page, combo), DVK_ERR_TYPE_CHECK);
  EXPECT_STREQ(dvkErrorGetMessage(), "vform not checkbox or radio for updateCheckboxAppearanceStream");
}

}  // namespace

namespace {

// A widget taken out of the form comes back under a new number, in Annots, Fields and the list.
TEST_F(FormCreateTest, ARemovedWidgetComesBack) {
  open("[6 0 R]",
       {"<< /Fields [6 0 R] >>", "<< /Type /Annot /Subtype /Widget /FT /Tx /T (t) /Rect [0 0 50 10] /P 3 0 R >>"},
       "/AcroForm 5 0 R");
  ZPAcroForm* r = zpPageGetFieldList(page);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(zpPageDeleteField(page, r, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(records(), 0u);
  EXPECT_FALSE(zpXRefIsUsed(doc, zpRefPack(6, 0)));
  ASSERT_EQ(zpPageInsertWidget(page, r), 0) << dvkErrorGetMessage();
  const uint32_t id = zpDictGetID(r->widget);
  ASSERT_TRUE(zpXRefIsUsed(doc, id));
  ZPObj ref;
  EXPECT_EQ(zpDocGetDict(doc, zpObjSetRef(id, &ref)), r->widget);
  EXPECT_EQ(countRef(items(page->dict, "Annots"), r->widget), 1);
  EXPECT_EQ(countRef(items(zpDocGetAcroForm(doc), "Fields"), r->widget), 1);
  EXPECT_EQ(zpPageGetFieldList(page), r);
  // Putting it back again changes nothing.
  ASSERT_EQ(zpPageInsertWidget(page, r), 0);
  EXPECT_EQ(items(page->dict, "Annots").size(), 1u);
  EXPECT_EQ(records(), 1u);
}

// A radio button taken out of its group comes back into the group's Kids; the last button of a
// group brings the group back into Fields.
TEST_F(FormCreateTest, ARemovedKidComesBackIntoItsField) {
  auto button = [](const char* state, int x) {
    return "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /P 3 0 R /Rect [" + std::to_string(x) + " 0 " +
           std::to_string(x + 10) + " 10] /AS /Off /AP << /N << /" + state + " 9 0 R /Off 9 0 R >> >> >>";
  };
  open("[7 0 R 8 0 R]",
       {"<< /Fields [6 0 R] >>", "<< /FT /Btn /Ff 49152 /T (g) /Kids [7 0 R 8 0 R] >>", button("a", 0), button("b", 20),
        form("/BBox [0 0 10 10]", "")},
       "/AcroForm 5 0 R");
  std::vector<ZPAcroForm*> kids;
  for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = r->next) kids.push_back(r);
  ASSERT_EQ(kids.size(), 2u);
  ZPDict* group = kids[0]->field;
  ASSERT_EQ(zpPageDeleteField(page, kids[0], 0), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpPageInsertWidget(page, kids[0]), 0) << dvkErrorGetMessage();
  EXPECT_EQ(countRef(items(group, "Kids"), kids[0]->widget), 1);
  EXPECT_EQ(zpFieldParent(kids[0]->widget), group);
  EXPECT_EQ(countRef(items(zpDocGetAcroForm(doc), "Fields"), kids[0]->widget), 0);
  // Both out: the group leaves the form; both back, in the order they went, under the group again.
  ASSERT_EQ(zpPageDeleteField(page, kids[1], 0), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpPageDeleteField(page, kids[0], 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(items(zpDocGetAcroForm(doc), "Fields").size(), 0u);
  ASSERT_EQ(zpPageInsertWidget(page, kids[0]), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpPageInsertWidget(page, kids[1]), 0) << dvkErrorGetMessage();
  ZPDict* back = zpFieldParent(kids[0]->widget);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back, zpFieldParent(kids[1]->widget));
  EXPECT_EQ(bytes(zpDictProbe(back, "T")), "g");
  EXPECT_EQ(items(back, "Kids").size(), 2u);
  EXPECT_EQ(countRef(items(zpDocGetAcroForm(doc), "Fields"), back), 1);
  EXPECT_EQ(items(zpDocGetAcroForm(doc), "Fields").size(), 1u);
}

}  // namespace
