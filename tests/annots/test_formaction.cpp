// Form actions: what a reset covers and the values it restores, hide chains, submit formats and
// data, the import beside the document, the actions built and read back through a save, and the
// field lists of the button pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "annot_testutil.h"
#include "annots/zpacroform.h"
#include "annots/zpformaction.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpserialise.h"
#include "pdf/zpstring.h"
#include "runtime/ichar.h"

namespace {

// The tests run form actions from a push button on a one-page form and compare the outcome in two
// places: the PDF dictionaries, read by object number, and the page's field records, which cache
// values and a dirty mark. openWith builds the document around the action given to it,
// zpPageReadFields fills the records, and byObject or byName finds the record to act on. Opening
// again replaces doc and page, so records have to be looked up anew after it.
class FormActionTest : public AnnotPageTest {
 protected:
  // 6 text a (V x, DV da), 7 text b (V y, no DV), 8 a push button whose action is 13, 9 the field
  // grp with the text kid 10 city (V z, DV dz), 11 a list box (V [a], DV [p u]), 12 a radio group
  // (V /L, DV /M) of the widgets 15 (states M Off) and 16 (states L Off).
  std::string openWith(const std::string& action, const std::string& fruitDV = "[(p) (u)]") {
    const std::string kid = "/Subtype /Widget /Parent 12 0 R /P 3 0 R ";
    // The strings become objects 5 to 16 in order, so adding one in the middle breaks the
    // references after it. Objects 9 and 12 are fields without a widget: they stand in Fields but
    // not in the page's annotations. The list box has the multi-select flag, 2097152, because its
    // default names two options.
    return open("[6 0 R 7 0 R 8 0 R 10 0 R 11 0 R 15 0 R 16 0 R]",
                {"<< /Fields [6 0 R 7 0 R 8 0 R 9 0 R 11 0 R 12 0 R] /DA (/Helv 0 Tf 0 g) >>",
                 "<< /FT /Tx /T (a) /V (x) /DV (da) /F 6 /P 3 0 R /Subtype /Widget /Rect [10 250 100 270] >>",
                 "<< /FT /Tx /T (b) /V (y) /F 4 /P 3 0 R /Subtype /Widget /Rect [10 220 100 240] >>",
                 "<< /FT /Btn /Ff 65536 /T (btn) /P 3 0 R /Subtype /Widget /Rect [10 190 100 210] /A 13 0 R "
                 "/AP << /N 14 0 R >> >>",
                 "<< /T (grp) /Kids [10 0 R] >>",
                 "<< /FT /Tx /T (city) /V (z) /DV (dz) /Parent 9 0 R /P 3 0 R /Subtype /Widget "
                 "/Rect [10 160 100 180] >>",
                 "<< /FT /Ch /Ff 2097152 /T (fruit) /Opt [[(a) (Apple)] [(p) (Pear)] [(u) (Plum)]] /V [(a)] /I [0] "
                 "/DV " + fruitDV + " /P 3 0 R /Subtype /Widget /Rect [10 100 100 150] >>",
                 "<< /FT /Btn /Ff 49152 /T (size) /V /L /DV /M /Kids [15 0 R 16 0 R] >>",
                 action,
                 form("/BBox [0 0 90 20]", "0 0 1 rg 0 0 90 20 re f"),
                 "<< " + kid + "/Rect [10 60 30 80] /AS /Off /AP << /N << /M 14 0 R /Off 14 0 R >> >> >>",
                 "<< " + kid + "/Rect [40 60 60 80] /AS /L /AP << /N << /L 14 0 R /Off 14 0 R >> >> >>"},
                "/AcroForm 5 0 R");
  }

  // Finds a record by its widget's object number. A field that is no widget, such as 9 or 12, has
  // no record and gives null.
  ZPAcroForm* byObject(int number) {
    for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = zpAcroFormGetNext(r))
      if (zpRefNumber(zpAcroFormGetWidgetID(r)) == uint32_t(number)) return r;
    return nullptr;
  }

  // Returns the first record of that full name; the two radio buttons share "size". It serves
  // after a save and reopening, where object numbers need not be the old ones.
  ZPAcroForm* byName(const char* name) {
    for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = zpAcroFormGetNext(r))
      if (fullName(r) == name) return r;
    return nullptr;
  }

  std::string fullName(ZPAcroForm* r) {
    // The name is the caller's to free, so it is copied into a string first.
    char* n = zpFieldGetFullName(r->widget);
    std::string out = n ? n : "";
    free(n);
    return out;
  }

  // The full names of the dirty records.
  std::set<std::string> dirty() {
    // A set, so the two radio widgets of one group count once, as "size".
    std::set<std::string> out;
    for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = zpAcroFormGetNext(r))
      if (zpAcroFormIsDirty(r)) out.insert(fullName(r));
    return out;
  }

  // A value as text: (string), /name, [items], "none".
  static std::string text(ZPObj* v) {
    if (!v) return "none";
    if (v->kind == ZPOBJ_NAME) return std::string("/") + zpNameGetStr(v->payload.name);
    if (v->kind == ZPOBJ_INT) return std::to_string(v->payload.i);
    if (v->kind == ZPOBJ_STRING) {
      char* t = zpObjGetUTF8(v);
      std::string out = "(" + std::string(t ? t : "") + ")";
      free(t);
      return out;
    }
    if (v->kind == ZPOBJ_ARRAY) {
      std::string out = "[";
      for (int32_t i = 0; i < zpArrayGetCount(v->payload.array); i++)
        out += (i ? " " : "") + text(zpArrayGet(v->payload.array, i));
      return out + "]";
    }
    // Other kinds give a mark that no expectation uses, so a value of the wrong kind fails the
    // comparison.
    return "?";
  }

  // Reads the document's own object and not the cached record, so it shows what an action really
  // wrote. "none" means a missing key, "no object" a missing dictionary.
  std::string entry(int number, const char* key) {
    ZPObj* o = zpDocGetObj(doc, zpRefPack(uint32_t(number), 0));
    return o && o->kind == ZPOBJ_DICT ? text(zpDictProbe(o->payload.dict, key)) : "no object";
  }
};

TEST_F(FormActionTest, ResetCoversTheFieldsItsListAndFlagsName) {
  const std::set<std::string> all = {"a", "b", "grp.city", "fruit", "size"};
  // Without Fields the reset covers everything. With Fields, bit 1 of Flags turns the list from
  // the fields to reset into the fields to spare, so an empty list means nothing with Flags 0 and
  // everything with Flags 1.
  const struct {
    const char* action;
    std::set<std::string> reset;
  } cases[] = {
      {"<< /S /ResetForm /Fields [(a)] >>", {"a"}},
      {"<< /S /ResetForm /Flags 1 /Fields [] >>", all},  // every field but the push button
      {"<< /S /ResetForm /Flags 0 /Fields [] >>", {}},
      {"<< /S /ResetForm >>", all},
      {"<< /S /ResetForm /Fields [7 0 R] >>", {"b"}},
      // A reference to a parent field is no widget: its kids are not named by it.
      {"<< /S /ResetForm /Fields [9 0 R] >>", {}},
      {"<< /S /ResetForm /Fields [(grp.city)] >>", {"grp.city"}},
      {"<< /S /ResetForm /Flags 1 /Fields [(a) (fruit)] >>", {"b", "grp.city", "size"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    // A fresh document for each case, because dirty marks from the case before would otherwise
    // show up in the set.
    openWith(c.action);
    ASSERT_EQ(zpPageReadFields(page), 0);
    ASSERT_EQ(zpAcroFormExecuteResetAction(doc, byObject(8)), 0) << dvkErrorGetMessage();
    EXPECT_EQ(dirty(), c.reset);
  }
  openWith("<< /S /SubmitForm >>");
  // A button whose action is of another type is refused, not treated as a reset of everything.
  EXPECT_EQ(zpAcroFormExecuteResetAction(doc, byObject(8)), DVK_ERR_TYPE_CHECK);
}

TEST_F(FormActionTest, ResetRestoresDefaultsAsReadersShowThem) {
  openWith("<< /S /ResetForm >>");
  ASSERT_EQ(zpPageReadFields(page), 0);
  ASSERT_EQ(zpAcroFormExecuteResetAction(doc, byObject(8)), 0) << dvkErrorGetMessage();
  EXPECT_EQ(entry(6, "V"), "(da)");
  // Field b has no DV, so its V is removed and not set to an empty string.
  EXPECT_EQ(entry(7, "V"), "none");
  EXPECT_EQ(entry(10, "V"), "(dz)");
  // A list box's export values select their options by index.
  EXPECT_EQ(entry(11, "V"), "[(p) (u)]");
  EXPECT_EQ(entry(11, "I"), "[1 2]");
  // The group's value is the default; only the button of that state shows on.
  EXPECT_EQ(entry(12, "V"), "/M");
  EXPECT_EQ(entry(15, "AS"), "/M");
  // Widget 16 was on before the reset, so this proves that the old button is switched off as well.
  EXPECT_EQ(entry(16, "AS"), "/Off");
  // The cached values follow.
  char* a = istrtoUTF8Alloc(zpAcroFormGetValue(byObject(6)));
  EXPECT_STREQ(a, "da");
  free(a);
  // A removed value is null in the record too.
  EXPECT_EQ(zpAcroFormGetValue(byObject(7)), nullptr);
  EXPECT_TRUE(zpAcroFormIsOn(byObject(15)));
  EXPECT_FALSE(zpAcroFormIsOn(byObject(16)));

  // A default that is no option fails and writes nothing of it.
  openWith("<< /S /ResetForm >>", "[(p) (k)]");
  ASSERT_EQ(zpPageReadFields(page), 0);
  // The first item, p, is a valid option and k is not. V keeps its old value, so the whole default
  // is checked before anything is written.
  EXPECT_EQ(zpAcroFormResetField(page, byObject(11)), DVK_ERR_NO_SUCH_OBJECT);
  EXPECT_EQ(entry(11, "V"), "[(a)]");
  // A push button holds no value to reset.
  EXPECT_EQ(zpAcroFormResetField(page, byObject(8)), 0);
  EXPECT_FALSE(zpAcroFormIsDirty(byObject(8)));
}

TEST_F(FormActionTest, HideChainsShowAndHideTheirTargetsOnThePage) {
  openWith("<< /S /Hide /T [(a) (b) (grp.city)] /H false /Next << /S /Hide /T 11 0 R >> >>");
  ASSERT_EQ(zpPageReadFields(page), 0);
  int32_t count = 0;
  // The array covers the whole chain, three targets from the first action and one from the second,
  // and the caller frees it.
  ZPHideTarget* targets = zpAcroFormExecuteHideAction(page, byObject(8), &count);
  ASSERT_NE(targets, nullptr);
  ASSERT_EQ(count, 4);
  std::vector<std::string> got;
  // In the result 0 means shown and 1 hidden. The second action has no H, which defaults to true,
  // so fruit is hidden.
  for (int32_t i = 0; i < count; i++) got.push_back(fullName(targets[i].record) + "=" + std::to_string(targets[i].hide));
  free(targets);
  EXPECT_EQ(got, (std::vector<std::string>{"a=0", "b=0", "grp.city=0", "fruit=1"}));
  EXPECT_EQ(entry(6, "F"), "4");  // Hidden cleared, Print kept
  // The list box had no F, so setting Hidden alone gives 2.
  EXPECT_EQ(entry(11, "F"), "2");

  // An action of the chain without T gives nothing and changes nothing.
  openWith("<< /S /Hide /T (a) /Next << /S /Hide >> >>");
  ASSERT_EQ(zpPageReadFields(page), 0);
  // The first action is valid on its own, yet field a keeps its F of 6: a fault further down the
  // chain stops the earlier steps too.
  EXPECT_EQ(zpAcroFormExecuteHideAction(page, byObject(8), &count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(entry(6, "F"), "6");
}

TEST_F(FormActionTest, SubmitGivesItsFormatURLAndTheDataOfTheFieldsItCovers) {
  // The flags are sums of bits: 4 asks for HTML, 32 for XFDF and 256 for PDF. 36 is 32 + 4 and
  // gives XFDF; 292 is 256 + 32 + 4 and gives PDF, so the higher bit wins over the lower ones. No
  // flags mean FDF, and an action that submits nothing gives format 0.
  const struct {
    const char* action;
    int32_t format;
  } formats[] = {{"<< /S /SubmitForm /Flags 36 /F << /FS /URL /F (http://h/x) >> >>", ZPSUBMIT_XFDF},
                 {"<< /S /SubmitForm /Flags 292 /F << /FS /URL /F (http://h/x) >> >>", ZPSUBMIT_PDF},
                 {"<< /S /SubmitForm /Flags 4 /F << /FS /URL /F (http://h/x) >> >>", ZPSUBMIT_HTML},
                 {"<< /S /SubmitForm /F << /FS /URL /F (http://h/x) >> >>", ZPSUBMIT_FDF},
                 {"<< /S /ResetForm >>", 0}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.action);
    openWith(f.action);
    ASSERT_EQ(zpPageReadFields(page), 0);
    EXPECT_EQ(zpAcroFormGetSubmitFormat(byObject(8)), f.format);
    char* url = zpAcroFormGetSubmitURLChar(byObject(8));
    // For the reset action the URL is null, which EXPECT_STREQ compares as such and free accepts.
    EXPECT_STREQ(url, f.format ? "http://h/x" : nullptr);
    free(url);
  }

  // Here F is a plain string, where the cases above use a file specification dictionary.
  openWith("<< /S /SubmitForm /Fields [(a) (grp.city)] /F (http://h/) >>");
  ASSERT_EQ(zpPageReadFields(page), 0);
  char* query = zpAcroFormGetSubmitQuery(doc, byObject(8));
  ASSERT_NE(query, nullptr) << dvkErrorGetMessage();
  EXPECT_STREQ(query, "a=x&grp.city=z");
  free(query);
  char* temp = zpAcroFormExtractSubmitToTempFile(doc, byObject(8), ZPSUBMIT_FDF);
  ASSERT_NE(temp, nullptr) << dvkErrorGetMessage();
  // The file is read while the document is open, since closing the document deletes it. The path
  // is copied because temp is freed next but is needed for the check after close.
  const std::string path = temp, data = readFile(path);
  free(temp);
  // The fields come out flat under their full names: grp.city is one entry, not a kid nested in
  // grp.
  EXPECT_NE(data.find("<</T(a)/V(x)>><</T(grp.city)/V(z)>>"), std::string::npos) << data;
  EXPECT_EQ(data.find("(b)"), std::string::npos) << data;
  close();
  EXPECT_FALSE(exists(path)) << "the temporary file outlives its document";

  openWith("<< /S /ResetForm >>");
  ASSERT_EQ(zpPageReadFields(page), 0);
  // Object 6 is a text field without an action, so there is nothing to submit.
  ZPAcroForm* none = byObject(6);
  EXPECT_EQ(zpExtractFormToFile(doc, none, dir.file("x.fdf").c_str(), ZPSUBMIT_FDF), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_EQ(zpAcroFormGetSubmitQuery(doc, none), nullptr);
}

TEST_F(FormActionTest, ImportReadsOnlyTheFileBesideTheDocument) {
  const struct {
    const char* spec;
    int status;
  } cases[] = {{"<< /Type /Filespec /F (data.fdf) >>", 0},
               {"(data.fdf)", 0},
               {"<< /Type /Filespec /F (missing.fdf) >>", DVK_ERR_DOES_NOT_EXIST},
               {"<< /Type /Filespec /F (../data.fdf) >>", DVK_ERR_DOES_NOT_EXIST},
               {"<< /Type /Filespec >>", DVK_ERR_DOES_NOT_EXIST}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    const std::string pdf = openWith(std::string("<< /S /ImportData /F ") + c.spec + " >>");
    // Written for all cases, so the failing ones fail because of the name they give and not
    // because the folder is empty. It holds a value for field a alone, so a successful import
    // changes one field.
    writeFile(dir.file("data.fdf"),
              "%FDF-1.2\n1 0 obj\n<</FDF<</Fields[<</T(a)/V(imported)>>]>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n");
    ASSERT_EQ(zpPageReadFields(page), 0);
    // Starts at -1 so that the 0 expected after a failure must have been written by the call.
    int32_t changed = -1;
    EXPECT_EQ(zpAcroFormExecuteImportAction(doc, byObject(8), &changed), c.status) << dvkErrorGetMessage();
    EXPECT_EQ(changed, c.status ? 0 : 1);
    EXPECT_EQ(entry(6, "V"), c.status ? "(x)" : "(imported)");
  }
  // An absolute name is refused even when the file is there.
  const std::string absolute = dir.file("data.fdf");
  openWith("<< /S /ImportData /F (" + absolute + ") >>");
  writeFile(absolute, "%FDF-1.2\n1 0 obj\n<</FDF<</Fields[<</T(a)/V(imported)>>]>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n");
  ASSERT_EQ(zpPageReadFields(page), 0);
  int32_t changed = 0;
  // The file exists and is readable under this very name, and field a still keeps its value.
  EXPECT_EQ(zpAcroFormExecuteImportAction(doc, byObject(8), &changed), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_EQ(entry(6, "V"), "(x)");
}

TEST_F(FormActionTest, BuiltActionsReadBackAfterASave) {
  // The button starts with a Hide action, so adding the submit action has to replace it.
  openWith("<< /S /Hide /T (a) >>");
  ASSERT_EQ(zpPageReadFields(page), 0);
  ZPAcroForm* button = byObject(8);
  // Zeroed entries carry no widget reference, so these fields are given by name alone.
  ZPFieldListEntry names[2] = {};
  strcpy(names[0].name, "a");
  strcpy(names[1].name, "grp.city");
  // Bytes of PDF syntax and outside ASCII in the URL, a file name with parentheses.
  const char* url = "http://h/a b(c)\xC3\xBC>";
  ASSERT_EQ(zpAcroFormAddSubmitAction(doc, button, ZPSUBMIT_XFDF, url, names, 2), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpAcroFormGetActionType(button), ZPFIELD_ACTION_SUBMIT);
  ZPAcroForm* other = byObject(6);
  ASSERT_EQ(zpAcroFormAddImportAction(doc, other, "data (1)\\x.fdf"), 0) << dvkErrorGetMessage();
  ZPAcroForm* reset = byObject(7);
  // No list means a reset of the whole form; what is written for it is checked after the save.
  ASSERT_EQ(zpAcroFormAddResetAction(doc, reset, nullptr, 0), 0) << dvkErrorGetMessage();
  const std::string out = dir.file("built.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  // The records button, other and reset belong to the closed document; from here on they are
  // looked up again by name.
  close();
  // qpdf gives a second opinion on the file's syntax, which reading it back with the same library
  // could not.
  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;

  doc = zpDocOpen(out.c_str());
  ASSERT_NE(doc, nullptr);
  page = zpDocGetPage(doc, 0);
  ASSERT_EQ(zpPageReadFields(page), 0);
  button = byName("btn");
  EXPECT_EQ(zpAcroFormGetSubmitFormat(button), ZPSUBMIT_XFDF);
  char* back = zpAcroFormGetSubmitURLChar(button);
  // The space becomes %20 and the two bytes outside ASCII become %C3%BC. The parentheses and the >
  // stay as they are in the URL, so they have to survive as bytes of a PDF string.
  EXPECT_STREQ(back, "http://h/a%20b(c)%C3%BC>");
  free(back);
  int32_t count = 0, exclude = -1;
  ZPFieldListEntry* list = zpAcroFormGetSubmitFieldList(button, &count, &exclude);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(list[0].name, "a");
  EXPECT_STREQ(list[1].name, "grp.city");
  EXPECT_EQ(exclude, 0);
  free(list);
  EXPECT_EQ(zpAcroFormGetResetFieldList(button, &count, &exclude), nullptr);  // not a reset action
  char* file = zpAcroFormGetImportFile(byName("a"));
  // The backslash and the parentheses are special inside a PDF string, so this name comes back
  // whole only if writing and reading agree on the escapes.
  EXPECT_STREQ(file, "data (1)\\x.fdf");
  free(file);
  // A reset of every field: Flags 1 with an empty list.
  ZPDict* action = zpAcroFormGetActionDict(byName("b"));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(text(zpDictProbe(action, "Flags")), "1");
  EXPECT_EQ(text(zpDictProbe(action, "Fields")), "[]");
  // A reset of the whole form has no names to list, so it gives null just like an action of
  // another type. The action dictionary tells the two apart.
  EXPECT_EQ(zpAcroFormGetResetFieldList(byName("b"), &count, &exclude), nullptr);

  ASSERT_EQ(zpAcroFormRemoveAction(doc, button), 0);
  EXPECT_EQ(zpAcroFormGetActionType(button), ZPFIELD_ACTION_NONE);
  // Removing the action deletes the key itself and leaves no empty or null entry.
  EXPECT_EQ(zpDictProbe(button->widget, "A"), nullptr);
  EXPECT_EQ(zpAcroFormAddSubmitAction(doc, button, ZPSUBMIT_FDF, "", nullptr, 0), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(zpAcroFormAddSubmitAction(nullptr, button, ZPSUBMIT_FDF, "http://h/", nullptr, 0), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(zpAcroFormRemoveAction(doc, nullptr), DVK_ERR_INVALID_ARG);
  // The refused calls above, with an empty URL, no document and no record, must not leave a
  // half-built action on the button.
  EXPECT_EQ(zpAcroFormGetActionType(button), ZPFIELD_ACTION_NONE);
}

TEST_F(FormActionTest, FieldListsAndNameLookUps) {
  openWith("<< /S /ResetForm /Fields [(b) 6 0 R 5] >>");
  ASSERT_EQ(zpPageReadFields(page), 0);
  int32_t count = 0;
  ZPFieldListEntry* all = zpAcroFormGetDocResetWidgetArray(doc, &count, 0);
  ASSERT_NE(all, nullptr);
  std::vector<std::string> names;
  for (int32_t i = 0; i < count; i++) names.push_back(std::string(all[i].name) + (all[i].inherited ? "*" : ""));
  // Sorted by name, with one entry for each widget, so size stands twice. The star marks a name
  // taken from the parent; grp.city has a T of its own and gets none. The push button is missing
  // because the last argument is 0.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "fruit", "grp.city", "size*", "size*"}));
  EXPECT_EQ(zpRefNumber(all[0].widgetRef), 6u);
  free(all);
  all = zpAcroFormGetDocResetWidgetArray(doc, &count, 1);
  // With 1 the push button is counted as well: 6 + 1 = 7.
  EXPECT_EQ(count, 7);
  free(all);

  int32_t exclude = -1;
  ZPFieldListEntry* listed = zpAcroFormGetResetFieldList(byObject(8), &count, &exclude);
  ASSERT_EQ(count, 2);  // the integer is passed over
  EXPECT_STREQ(listed[0].name, "b");
  // An item given as a reference keeps it, so the entry leads to the widget without a search by
  // name.
  EXPECT_EQ(zpRefNumber(listed[1].widgetRef), 6u);
  EXPECT_EQ(exclude, 0);
  free(listed);

  // The field's own partial name is enough; its full name is grp.city.
  EXPECT_EQ(zpPageFindFieldByName(page, "city"), byObject(10));
  ZPAcroForm* kid = zpPageFindFieldByName(page, "size");  // a kid without T of its own
  ASSERT_NE(kid, nullptr);
  EXPECT_EQ(fullName(kid), "size");
  EXPECT_EQ(zpPageFindFieldByName(page, "nothing"), nullptr);
}

}  // namespace
