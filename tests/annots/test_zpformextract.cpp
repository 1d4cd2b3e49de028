// A document's form data through its field records: the entries each kind of record gives, the
// Fields lists of actions, and data files applied back through the value setters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "annot_testutil.h"
#include "annots/zpacroform.h"
#include "annots/zpformdata.h"
#include "annots/zpformextract.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfile.h"
#include "pdf/zpfobject.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpstring.h"
#include "runtime/ichar.h"

namespace {

class FormExtractTest : public AnnotPageTest {
 protected:
  // 6 a text field, 7 a radio group of the widgets 8 to 10 (M on), 12 a list box with two of its
  // three options selected, 13 a check box that is off.
  void SetUp() override {
    AnnotPageTest::SetUp();
    const std::string kid = "/Subtype /Widget /Parent 7 0 R /P 3 0 R /Rect [10 10 20 20] ";
    open("[6 0 R 8 0 R 9 0 R 10 0 R 12 0 R 13 0 R]",
         {"<< /Fields [6 0 R 7 0 R 12 0 R 13 0 R] /DA (/Helv 0 Tf 0 g) >>",
          "<< /FT /Tx /T (Last Name) /V (Ann & Co) /P 3 0 R /Subtype /Widget /Rect [10 200 110 220] >>",
          "<< /FT /Btn /Ff 49152 /T (size) /V /M /Kids [8 0 R 9 0 R 10 0 R] >>",
          "<< " + kid + "/AS /Off /AP << /N << /S 11 0 R /Off 11 0 R >> >> >>",
          "<< " + kid + "/AS /M /AP << /N << /M 11 0 R /Off 11 0 R >> >> >>",
          "<< " + kid + "/AS /Off /AP << /N << /L 11 0 R /Off 11 0 R >> >> >>",
          form("/BBox [0 0 10 10]", "0 0 10 10 re f"),
          "<< /FT /Ch /Ff 2097152 /T (fruit) /Opt [[(a) (Apple)] [(p) (Pear)] [(u) (Plum)]] /V [(a) (u)] /I [0 2] "
          "/P 3 0 R /Subtype /Widget /Rect [10 100 110 150] >>",
          "<< /FT /Btn /T (agree) /V /Off /AS /Off /AP << /N << /Yes 11 0 R /Off 11 0 R >> >> /P 3 0 R "
          "/Subtype /Widget /Rect [10 50 20 60] >>"},
         "/AcroForm 5 0 R");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(zpPageReadFields(page), 0);
  }

  ZPAcroForm* record(const char* name) {
    for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = zpAcroFormGetNext(r)) {
      char* n = zpFieldGetInheritedName(r->widget);
      const bool same = n && strcmp(n, name) == 0;
      free(n);
      if (same) return r;
    }
    return nullptr;
  }

  ZPDict* object(int number) {
    for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = zpAcroFormGetNext(r))
      if (zpRefNumber(zpAcroFormGetWidgetID(r)) == uint32_t(number)) return r->widget;
    return nullptr;
  }

  static std::string nameOf(ZPDict* dict, const char* key) {
    ZPObj* v = dict ? zpDictProbe(dict, key) : nullptr;
    return v && v->kind == ZPOBJ_NAME ? zpNameGetStr(v->payload.name) : "(none)";
  }

  // An entry as "NAME=VALUE" or "NAME=[V V]", with its kind.
  static std::string entryText(const ZPFormValue& e) {
    std::string out = std::string(e.name) + "=";
    if (e.values) {
      out += "[";
      for (int32_t i = 0; i < e.valueCount; i++) out += (i ? " " : "") + std::string(e.values[i]);
      out += "]";
    } else {
      out += e.value ? e.value : "(null)";
    }
    return out + " kind " + std::to_string(e.valueKind);
  }

  std::vector<std::string> collect(int32_t exclude, const std::vector<ZPObj>& list, int32_t includeButtons = 0) {
    ZPFormValue* entries = nullptr;
    int32_t n = 0;
    EXPECT_EQ(zpFormValuesCollect(page, exclude, list.empty() ? nullptr : list.data(), int32_t(list.size()),
                                  includeButtons, &entries, &n),
              0);
    std::vector<std::string> out;
    for (int32_t i = 0; i < n; i++) out.push_back(entryText(entries[i]));
    zpFormValuesFree(entries, n);
    return out;
  }
};

// Each kind of record gives its entry; a radio group one, a list box with two selections both.
TEST_F(FormExtractTest, EachRecordGivesTheEntryOfItsKind) {
  const std::vector<std::string> all = collect(1, {});
  EXPECT_EQ(all, (std::vector<std::string>{"Last Name=Ann & Co kind 2", "fruit=[a u] kind 3", "agree=Off kind 1",
                                           "size=M kind 1"}));
  // No list and exclude clear: nothing.
  EXPECT_TRUE(collect(0, {}).empty());
  // A list names fields by name and widgets by reference; exclude takes the others.
  ZPString* agree = zpStringCreate(zpDocFile(doc)->pool, "agree", 5);
  ASSERT_NE(agree, nullptr);
  std::vector<ZPObj> list(2);
  zpObjSetString(agree, &list[0]);
  zpObjSetRef(zpRefPack(6, 0), &list[1]);
  EXPECT_EQ(collect(0, list), (std::vector<std::string>{"Last Name=Ann & Co kind 2", "agree=Off kind 1"}));
  EXPECT_EQ(collect(1, list), (std::vector<std::string>{"fruit=[a u] kind 3", "size=M kind 1"}));

  // The query text holds two pairs for the list box; the document text is the writer's.
  char* query = zpDocExtractFormToQuery(doc, 1, nullptr, 0);
  ASSERT_NE(query, nullptr) << dvkErrorGetMessage();
  EXPECT_NE(strstr(query, "fruit=a&fruit=u"), nullptr) << query;
  EXPECT_NE(strstr(query, "size=M"), nullptr) << query;
  free(query);
  const std::string fdf = dir.file("out.fdf");
  ASSERT_EQ(zpDocExtractFormToFile(doc, fdf.c_str(), ZP_FORMDATA_FDF, 1, nullptr, 0, 0), 0) << dvkErrorGetMessage();
  ZPFormDataFile* file = nullptr;
  ZPFormValue* back = nullptr;
  int32_t n = 0;
  ASSERT_EQ(zpFormImportReadFile(fdf.c_str(), &file, &back, &n), 0) << dvkErrorGetMessage();
  ASSERT_EQ(n, 4);
  EXPECT_EQ(entryText(back[1]), "fruit=[a u] kind 3");
  zpFormValuesFree(back, n);
  zpFormDataFileFree(file);
  EXPECT_EQ(zpDoctExtractFormToFDF(nullptr, 1, 1, nullptr, 0, 0), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);
}

// A data file sets the fields it names through the setters: a check box from the string Yes, a
// radio group by its state, a list box by export values, text as a text string; unknown names are
// passed over.
TEST_F(FormExtractTest, ImportSetsTheNamedFieldsThroughTheirRecords) {
  const std::string fdf = dir.file("in.fdf");
  writeFile(fdf,
            "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [<< /T (agree) /V (Yes) >> << /T (size) /V /L >> "
            "<< /T (fruit) /V [(p) (u)] >> << /T (Last Name) /V (Gr\\374\\337e \\(x\\)) >> << /T (nope) /V (x) >> "
            "<< /T (size) /Kids [<< /T (x) /V /S >>] >>] >> >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF");
  int32_t changed = 0;
  ASSERT_EQ(zpDocImportForm(doc, fdf.c_str(), &changed), 0) << dvkErrorGetMessage();
  EXPECT_EQ(changed, 1);

  ZPAcroForm* agree = record("agree");
  ASSERT_NE(agree, nullptr);
  EXPECT_EQ(nameOf(agree->widget, "AS"), "Yes");
  EXPECT_EQ(nameOf(agree->widget, "V"), "Yes");
  EXPECT_TRUE(zpAcroFormIsOn(agree));

  ZPDict* group = zpDictProbeDict(object(8), "Parent");
  EXPECT_EQ(nameOf(group, "V"), "L");
  EXPECT_EQ(nameOf(object(8), "AS"), "Off");
  EXPECT_EQ(nameOf(object(9), "AS"), "Off");
  EXPECT_EQ(nameOf(object(10), "AS"), "L");
  // The kids carry no V of their own.
  EXPECT_EQ(nameOf(object(10), "V"), "(none)");

  ZPAcroForm* fruit = record("fruit");
  ASSERT_NE(fruit, nullptr);
  int32_t count = 0;
  int32_t* selected = zpAcroFormGetSelectedIndexes(fruit, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(selected[0], 1);
  EXPECT_EQ(selected[1], 2);
  ZPObj* i = zpDictProbe(fruit->widget, "I");
  ASSERT_TRUE(i && i->kind == ZPOBJ_ARRAY);
  EXPECT_EQ(zpArrayGetCount(i->payload.array), 2);

  ZPAcroForm* text = record("Last Name");
  ASSERT_NE(text, nullptr);
  char* value = istrtoUTF8Alloc(zpAcroFormGetValue(text));
  EXPECT_STREQ(value, "Grüße (x)");
  free(value);
  EXPECT_TRUE(zpAcroFormIsDirty(text));
  // The value went back through the setters' text strings and reads back the same.
  char* stored = zpFieldTextToUTF8(zpDictProbe(text->widget, "V"));
  EXPECT_STREQ(stored, "Grüße (x)");
  free(stored);

  // Exported again, the values are those imported.
  EXPECT_EQ(collect(1, {}), (std::vector<std::string>{"Last Name=Grüße (x) kind 2", "fruit=[p u] kind 3",
                                                      "agree=Yes kind 1", "size=L kind 1"}));
  EXPECT_EQ(zpDocImportForm(doc, dir.file("missing.fdf").c_str(), &changed), DVK_ERR_OPEN_FAILED);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(zpDocImportForm(nullptr, fdf.c_str(), &changed), DVK_ERR_INVALID_ARG);
}

// Values written as objects: a list box's values must be its options, indexes go to I, no value
// removes V and turns a radio button off, a button takes only a name, and a reset writes the
// default value.
TEST_F(FormExtractTest, SetValueWritesListsIndexesAndNoValue) {
  ZPAcroForm* fruit = record("fruit");
  ASSERT_NE(fruit, nullptr);
  ZPArray* values = zpArrayCreateInPool(doc, 0, zpDocFile(doc)->pool);
  ZPObj item;
  zpArrayAppend(values, zpObjSetString(zpStringCreate(zpDocFile(doc)->pool, "a", 1), &item));
  zpArrayAppend(values, zpObjSetString(zpStringCreate(zpDocFile(doc)->pool, "Kiwi", 4), &item));
  ZPObj value;
  zpObjSetArray(values, &value);
  EXPECT_EQ(zpAcroFormSetValue(doc, fruit, &value, 0), DVK_ERR_NO_SUCH_OBJECT);
  zpArrayClear(values);
  zpArrayAppend(values, zpObjSetInt(1, &item));
  ASSERT_EQ(zpAcroFormSetValue(doc, fruit, &value, 0), 0);
  EXPECT_EQ(zpDictProbe(fruit->widget, "V"), nullptr);
  ASSERT_EQ(zpAcroFormRefreshValue(page, fruit), 0);
  EXPECT_EQ(fruit->selected, 1);
  // A single export value rewrites I as well.
  zpObjSetString(zpStringCreate(zpDocFile(doc)->pool, "u", 1), &value);
  ASSERT_EQ(zpAcroFormSetValue(doc, fruit, &value, 0), 0);
  ZPObj* i = zpDictProbe(fruit->widget, "I");
  ASSERT_TRUE(i && i->kind == ZPOBJ_ARRAY && zpArrayGetCount(i->payload.array) == 1);
  ASSERT_EQ(zpAcroFormRefreshValue(page, fruit), 0);
  EXPECT_EQ(fruit->selected, 2);

  ZPAcroForm* radio = nullptr;
  for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = zpAcroFormGetNext(r))
    if (r->widget == object(9)) radio = r;
  ASSERT_NE(radio, nullptr);
  ASSERT_EQ(zpAcroFormSetValue(doc, radio, nullptr, 0), 0);
  EXPECT_EQ(nameOf(object(9), "AS"), "Off");
  EXPECT_EQ(zpDictProbe(zpDictProbeDict(object(9), "Parent"), "V"), nullptr);
  ASSERT_EQ(zpAcroFormRefreshValue(page, radio), 0);
  EXPECT_FALSE(zpAcroFormIsOn(radio));

  // A button's AS is a name: a number is refused and the widget keeps its state.
  ZPAcroForm* agree = record("agree");
  ZPObj number;
  EXPECT_EQ(zpAcroFormSetValue(doc, agree, zpObjSetInt(5, &number), 0), DVK_ERR_TYPE_CHECK);
  EXPECT_EQ(nameOf(agree->widget, "AS"), "Off");

  // No DV: a reset clears the text field.
  ZPAcroForm* text = record("Last Name");
  ASSERT_EQ(zpAcroFormSetValue(doc, text, &value, 1), 0);
  ASSERT_EQ(zpAcroFormRefreshValue(page, text), 0);
  EXPECT_EQ(zpDictProbe(text->widget, "V"), nullptr);
  EXPECT_EQ(zpAcroFormGetValue(text), nullptr);
}

// Nested fields of one partial name (a.city, b.city) keep their values apart through an export and
// an import in either format and through an FDF hierarchy of Kids; a file that names a nested field
// by its partial name alone is still read.
TEST_F(AnnotPageTest, NestedFieldsOfOnePartialNameRoundTrip) {
  const std::string kid = "/FT /Tx /T (city) /P 3 0 R /Subtype /Widget ";
  open("[7 0 R 9 0 R]",
       {"<< /Fields [6 0 R 8 0 R] >>", "<< /T (a) /Kids [7 0 R] >>",
        "<< " + kid + "/Parent 6 0 R /V (Oslo) /Rect [10 200 100 220] >>", "<< /T (b) /Kids [9 0 R] >>",
        "<< " + kid + "/Parent 8 0 R /V (Rome) /Rect [10 150 100 170] >>"},
       "/AcroForm 5 0 R");
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(zpPageReadFields(page), 0);
  auto value = [&](int number) {
    ZPObj* o = zpDocGetObj(doc, zpRefPack(uint32_t(number), 0));
    char* t = o && o->kind == ZPOBJ_DICT ? zpObjGetUTF8(zpDictProbe(o->payload.dict, "V")) : nullptr;
    std::string out = t ? t : "(none)";
    free(t);
    return out;
  };
  auto setBoth = [&](const char16_t* text) {
    for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = zpAcroFormGetNext(r))
      ASSERT_EQ(zpAcroFormSetText(doc, r, text), 0);
  };
  for (int32_t format : {ZP_FORMDATA_FDF, ZP_FORMDATA_XFDF}) {
    SCOPED_TRACE(format);
    const std::string path = dir.file(format == ZP_FORMDATA_FDF ? "nested.fdf" : "nested.xfdf");
    ASSERT_EQ(zpDocExtractFormToFile(doc, path.c_str(), format, 1, nullptr, 0, 0), 0) << dvkErrorGetMessage();
    const std::string text = readFile(path);
    EXPECT_NE(text.find("a.city"), std::string::npos) << text;
    EXPECT_NE(text.find("b.city"), std::string::npos) << text;
    setBoth(u"changed");
    int32_t changed = 0;
    ASSERT_EQ(zpDocImportForm(doc, path.c_str(), &changed), 0) << dvkErrorGetMessage();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(value(7), "Oslo");
    EXPECT_EQ(value(9), "Rome");
  }
  // Other writers give the hierarchy through Kids (a loop among them is passed over).
  const std::string tree = dir.file("tree.fdf");
  writeFile(tree,
            "%FDF-1.2\n1 0 obj\n<</FDF<</Fields[<</T(a)/Kids[<</T(city)/V(K1)>>]>> 2 0 R]>>>>\nendobj\n"
            "2 0 obj\n<</T(b)/Kids[<</T(city)/V(K2)>> 2 0 R]>>\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n");
  int32_t set = 0;
  ASSERT_EQ(zpDocImportForm(doc, tree.c_str(), &set), 0) << dvkErrorGetMessage();
  EXPECT_EQ(value(7), "K1");
  EXPECT_EQ(value(9), "K2");
  const std::string old = dir.file("partial.fdf");
  writeFile(old, "%FDF-1.2\n1 0 obj\n<</FDF<</Fields[<</T(city)/V(Both)>>]>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n");
  int32_t changed = 0;
  ASSERT_EQ(zpDocImportForm(doc, old.c_str(), &changed), 0) << dvkErrorGetMessage();
  EXPECT_EQ(value(7), "Both");
  EXPECT_EQ(value(9), "Both");
}

}  // namespace
