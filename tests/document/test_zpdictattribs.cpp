// Typed dictionary attributes: an XML description read into an attribute array with the values a
// dictionary holds, edited as text, checked by kind and written back; new dictionaries get the
// defaults; the installed product configuration describes every kind the window edits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "doc_testutil.h"
#include "document/zpdictattribs.h"
#include "runtime/xml.h"

namespace {

const char kDefinitions[] = R"(<Attributes>
  <ImageAttributes name="Photo">
    <String key="Caption" name="Caption">untitled</String>
    <Float key="Scale" name="Scale">1.5</Float>
    <Boolean key="Print" name="Print">1</Boolean>
    <Enum key="Rank" name="Rank" type="Integer">
      <Value name="One">1</Value>
      <Value name="Two" selected="">2</Value>
    </Enum>
    <Name key="Role" name="Role">Ignored</Name>
    <Enum key="Shown" name="Shown" type="Boolean">
      <Value name="Yes">1</Value>
      <Value name="No" selected="">0</Value>
    </Enum>
    <String key="Caption2" name="Second caption">b</String>
  </ImageAttributes>
  <ImageAttributes name="Drawing">
    <Integer key="Layers" name="Layers">3</Integer>
  </ImageAttributes>
  <PageAttributes>
    <String key="A" name="First">a</String>
    <String key="B" name="Second">b</String>
  </PageAttributes>
</Attributes>)";

class DictAttribsTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  MemDoc m;
  std::string text = kDefinitions;
  EZXml* xml = ezxml_parse_str(text.data(), text.size());
  ZPDictAttrib* attribs = nullptr;
  int32_t count = 0;

  ~DictAttribsTest() override {
    zpDictAttribsFree(attribs, count);
    ezxml_free_tree(xml);
  }

  void read(ZPDict* dict, const char* type = nullptr) {
    zpDictAttribsFree(attribs, count);
    attribs = zpDictGetAttribsArray(m.doc, dict, &count, xml, "ImageAttributes", type, "dflt");
  }

  ZPDict* dictOf(const char* pdfText) { return m.value(pdfText, ZPOBJ_DICT).payload.dict; }

  int32_t row(const char* key) {
    for (int32_t i = 0; i < count; i++)
      if (zpDictAttribsGetKey(attribs, i) && std::string(zpDictAttribsGetKey(attribs, i)) == key) return i;
    return -1;
  }

  std::string value(const char* key) { return attribs[row(key)].value ? attribs[row(key)].value : "<null>"; }
};

}  // namespace

TEST_F(DictAttribsTest, AnUntypedDictionaryShowsTheFirstTypesDefaults) {
  ASSERT_TRUE(xml && !*ezxml_error_text(xml));
  ZPDict* dict = zpDictCreate(m.doc);
  read(dict);
  ASSERT_NE(attribs, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(count, 7);
  // Name groups in order of first appearance: both String keys come first.
  EXPECT_STREQ(zpDictAttribsGetKey(attribs, 0), "Caption");
  EXPECT_STREQ(zpDictAttribsGetKey(attribs, 1), "Caption2");
  EXPECT_EQ(value("Caption"), "untitled");
  EXPECT_EQ(zpDictAttribsGetType(attribs, row("Scale")), ZPOBJ_REAL);
  EXPECT_EQ(value("Scale"), "1.5");
  // A boolean default shows as the value a new dictionary gets.
  EXPECT_EQ(value("Print"), "True");
  // A name's default is the caller's.
  EXPECT_EQ(value("Role"), "dflt");
  // The selected choice is the value; its label is what the user sees.
  int32_t rank = row("Rank");
  EXPECT_EQ(value("Rank"), "2");
  EXPECT_STREQ(zpDictAttribsGetDisplayValue(attribs, rank), "Two");
  EXPECT_EQ(zpDictAttribsGetEnumCount(attribs, rank), 2);
  EXPECT_STREQ(zpDictAttribsGetEnumName(attribs, rank, 0), "One");
  EXPECT_EQ(zpDictAttribsGetEnumName(attribs, rank, 2), nullptr);
  EXPECT_EQ(zpDictAttribsSelectEnum(attribs, "One", rank), 0);
  EXPECT_EQ(value("Rank"), "1");
  EXPECT_NE(zpDictAttribsSelectEnum(attribs, "Three", rank), 0);
  // Boolean choices hold the value texts booleans have.
  int32_t shown = row("Shown");
  EXPECT_EQ(value("Shown"), "False");
  EXPECT_STREQ(zpDictAttribsGetDisplayValue(attribs, shown), "No");
  EXPECT_EQ(zpDictAttribsSelectEnum(attribs, "Yes", shown), 0);
  EXPECT_EQ(value("Shown"), "True");
  EXPECT_STREQ(zpDictAttribsGetDisplayValue(attribs, shown), "Yes");
  ASSERT_EQ(zpDictSetAttribsArray(m.doc, dict, attribs, count, "ImageAttributes", nullptr, nullptr), 0);
  EXPECT_EQ(zpDictProbe(dict, "Shown")->kind, ZPOBJ_BOOL);
  EXPECT_EQ(zpDictProbe(dict, "Shown")->payload.i, 1);
  // A type the description does not have: nothing, and no new error.
  dvkErrorClear();
  read(dict, "Sculpture");
  EXPECT_EQ(attribs, nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 0);
}

TEST_F(DictAttribsTest, StoredValuesAreReadByKindAndWrittenBack) {
  ZPDict* dict = dictOf("<< /DravikTypeName /Photo /Scale 3 /Print true /Caption (Sunset) /Rank 1 >>");
  read(dict);
  ASSERT_NE(attribs, nullptr) << dvkErrorGetMessage();
  // A real key holding an integer reads as that integer, with its kind.
  EXPECT_EQ(value("Scale"), "3");
  EXPECT_EQ(zpDictAttribsGetType(attribs, row("Scale")), ZPOBJ_INT);
  EXPECT_EQ(value("Print"), "True");
  EXPECT_EQ(value("Caption"), "Sunset");
  EXPECT_STREQ(zpDictAttribsGetDisplayValue(attribs, row("Rank")), "One");

  ASSERT_EQ(zpDictAttribsSetValue(attribs, "true", row("Print")), 0);  // only "True" is true
  ASSERT_EQ(zpDictAttribsSetValue(attribs, "Été", row("Caption")), 0);
  ASSERT_EQ(zpDictAttribsSetValue(attribs, "-12", row("Scale")), 0);
  ASSERT_EQ(zpDictSetAttribsArray(m.doc, dict, attribs, count, "ImageAttributes", nullptr, "Photo"), 0);
  EXPECT_EQ(zpDictProbe(dict, "Print")->kind, ZPOBJ_BOOL);
  EXPECT_EQ(zpDictProbe(dict, "Print")->payload.i, 0);
  EXPECT_EQ(zpDictProbe(dict, "Scale")->payload.i, -12);
  EXPECT_EQ(zpNameGetStr(zpDictProbe(dict, "Role")->payload.name), std::string("dflt"));
  // Text other than ASCII is written as UTF-16BE with its mark, and reads back the same.
  ZPString* caption = zpDictProbe(dict, "Caption")->payload.str;
  ASSERT_GE(caption->length, 2u);
  EXPECT_EQ(static_cast<unsigned char>(caption->bytes[0]), 0xFE);
  read(dict);
  EXPECT_EQ(value("Caption"), "Été");

  // Without a key in the parent nothing is written; with a parent the dictionary is entered there.
  ZPDict* parent = zpDictCreate(m.doc);
  ASSERT_EQ(zpDictSetAttribsArray(m.doc, dict, attribs, count, nullptr, parent, nullptr), 0);
  EXPECT_EQ(zpDictProbeDict(parent, "ImageAttributes"), nullptr);
  ASSERT_EQ(zpDictSetAttribsArray(m.doc, dict, attribs, count, "ImageAttributes", parent, nullptr), 0);
  EXPECT_EQ(zpDictProbeDict(parent, "ImageAttributes"), dict);
}

TEST_F(DictAttribsTest, ValuesAreCheckedByKind) {
  read(zpDictCreate(m.doc));
  ASSERT_NE(attribs, nullptr);
  struct Case {
    const char* key;
    const char* text;
    int fits;
  };
  const Case cases[] = {
      {"Rank", "", 1},        {"Rank", "-", 0},           {"Rank", "+", 0},         {"Rank", "+7", 1},
      {"Rank", "-7", 1},      {"Rank", "7a", 0},          {"Rank", "1.5", 0},       {"Rank", "99999999999", 0},
      {"Scale", "1.5", 1},    {"Scale", "-.5", 1},        {"Scale", "1e99", 0},     {"Scale", "abc", 0},
      {"Scale", "1,5", 0},    {"Print", "True", 1},       {"Print", "yes", 0},      {"Caption", "anything", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(zpDictAttribsValueFits(attribs, row(c.key), c.text), c.fits) << c.key << " " << c.text;
}

TEST_F(DictAttribsTest, NewDictionariesAndTypeLists) {
  // Only the first element of each tag name is read.
  ZPDict* made = zpDravikDictCreateFromXML(m.doc, "PageAttributes", xml, "dflt");
  ASSERT_NE(made, nullptr) << dvkErrorGetMessage();
  EXPECT_NE(zpDictProbe(made, "A"), nullptr);
  EXPECT_EQ(zpDictProbe(made, "B"), nullptr);
  made = zpDravikDictCreateFromXML(m.doc, "ImageAttributes", xml, "dflt");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(zpDictProbe(made, "Print")->payload.i, 1);
  EXPECT_EQ(zpDictProbe(made, "Rank")->payload.i, 2);
  EXPECT_EQ(zpDravikDictCreateFromXML(m.doc, "AreaAttributes", xml, ""), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_PARSING);

  int32_t n = 0, index = -1;
  ZPDict* drawing = dictOf("<< /DravikTypeName /Drawing >>");
  const char** types = zpDictAttribsGetValidTypes("ImageAttributes", xml, drawing, &n, &index);
  ASSERT_EQ(n, 2);
  EXPECT_STREQ(types[0], "Photo");
  EXPECT_EQ(index, 1);
  free(types);
  types = zpDictAttribsGetValidTypes("PageAttributes", xml, nullptr, &n, &index);
  ASSERT_EQ(n, 1);
  EXPECT_STREQ(types[0], "PageAttributes");
  free(types);
  EXPECT_EQ(zpDictAttribsGetValidTypes("AreaAttributes", xml, nullptr, &n, &index), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_DATA);
  EXPECT_EQ(n, 0);
}

TEST_F(DictAttribsTest, BrokenKeyElementsFailTheRead) {
  struct Case {
    const char* element;
    int code;
  };
  const Case cases[] = {
      {R"(<String key="K">x</String>)", DVK_ERR_PARSING},                                  // no label
      {R"(<Enum key="K" name="k"><Value name="a">1</Value></Enum>)", DVK_ERR_PARSING},     // no type
      {R"(<Enum key="K" name="k" type="Colour"><Value name="a">1</Value></Enum>)", DVK_ERR_TYPE_CHECK},
      {R"(<Enum key="K" name="k" type="Name"></Enum>)", DVK_ERR_PARSING},                  // no choices
      {R"(<Enum key="K" name="k" type="Name"><Value>a</Value></Enum>)", DVK_ERR_PARSING},  // choice without label
  };
  for (const Case& c : cases) {
    std::string description = std::string("<Attributes><T name=\"t\">") + c.element + "</T></Attributes>";
    EZXml* tree = ezxml_parse_str(description.data(), description.size());
    int32_t n = -1;
    dvkErrorClear();
    EXPECT_EQ(zpDictGetAttribsArray(m.doc, zpDictCreate(m.doc), &n, tree, "T", nullptr, ""), nullptr) << c.element;
    EXPECT_EQ(dvkErrorGetCode(), c.code) << c.element;
    EXPECT_EQ(n, 0);
    ezxml_free_tree(tree);
  }
  // An unknown kind of key leaves its entry empty and the rest readable.
  std::string description = R"(<Attributes><T name="t"><Colour key="C" name="c"/><String key="S" name="s">v</String></T></Attributes>)";
  EZXml* tree = ezxml_parse_str(description.data(), description.size());
  int32_t n = 0;
  ZPDictAttrib* entries = zpDictGetAttribsArray(m.doc, zpDictCreate(m.doc), &n, tree, "T", nullptr, "");
  ASSERT_NE(entries, nullptr);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(zpDictAttribsGetKey(entries, 0), nullptr);
  EXPECT_STREQ(zpDictAttribsGetKey(entries, 1), "S");
  zpDictAttribsFree(entries, n);
  ezxml_free_tree(tree);
}

TEST_F(DictAttribsTest, TheInstalledConfigurationDescribesEveryKindTheWindowEdits) {
  EZXml* root = zpLoadProductDefinitions();
  ASSERT_NE(root, nullptr) << dvkErrorGetMessage();
  EZXml* section = zpProductAttributes(root);
  ASSERT_NE(section, nullptr);
  for (const char* kind : {"PageAttributes", "AreaAttributes", "GalleyAttributes"}) {
    ZPDict* made = zpDravikDictCreateFromXML(m.doc, kind, section, "");
    ASSERT_NE(made, nullptr) << kind << ": " << dvkErrorGetMessage();
    int32_t n = 0;
    ZPDictAttrib* entries = zpDictGetAttribsArray(m.doc, made, &n, section, kind, nullptr, "");
    ASSERT_NE(entries, nullptr) << kind << ": " << dvkErrorGetMessage();
    EXPECT_GT(n, 0);
    for (int32_t i = 0; i < n; i++) {
      EXPECT_NE(zpDictAttribsGetKey(entries, i), nullptr) << kind << " " << i;
      EXPECT_TRUE(zpDictAttribsValueFits(entries, i, entries[i].value)) << kind << " " << i;
    }
    zpDictAttribsFree(entries, n);
  }
  ezxml_free_tree(root);
}
