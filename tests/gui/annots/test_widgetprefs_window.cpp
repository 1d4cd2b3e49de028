// The form-field properties sheet on a display, answered through the dialog hooks, on a form made
// at test time by reportlab (tests/gui/annots/widgetprefs_form.py) and on hand-written fields: what
// each page writes into the fields (judged by qpdf's JSON of the saved file), when the document is
// marked modified, and the field chooser of reset actions.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "annots/annot_testutil.h"
#include "annots/zpacroform.h"
#include "annots/zpformaction.h"
#include "annots/zpformcreate.h"
#include "gui/annots/colourbuttons.h"
#include "gui/annots/widgetprefspages.h"
#include "gui/annots/widgetprefssheet.h"
#include "gui/dialogs/resetoptions.h"
#include "gui/gui_testutil.h"
#include "pdf/zpserialise.h"
#include "platform/gui/profile.h"

namespace {

constexpr const char* kInner = "TAVELO_TEST_WIDGETPREFS_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_annots_tests");

class Sheet : public AnnotPageTest {
 public:
  using AnnotPageTest::dir;
  using AnnotPageTest::doc;
  using AnnotPageTest::open;
  using AnnotPageTest::page;
  int modified = 0;
  int messages = 0;
  ScopedDialogHooks hooks;

  void SetUp() override {
    AnnotPageTest::SetUp();
    SetMessageBoxHook([this](const wxString&, unsigned) {
      messages++;
      return IDOK;
    });
  }

  // The reportlab form, opened with its page.
  void openForm() {
    close();
    const std::string path = dir.file("form.pdf");
    ToolRun r = run("/usr/bin/python3 " + q(testFile("gui/annots/widgetprefs_form.py")) + " " + q(path));
    ASSERT_EQ(r.status, 0) << r.out;
    doc = zpDocOpen(path.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    page = zpDocGetPage(doc, 0);
    ASSERT_NE(page, nullptr) << dvkErrorGetMessage();
  }

  ZPAcroForm* field(const char* fullName, int nth = 0) {
    for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = zpAcroFormGetNext(r)) {
      char* n = zpFieldGetFullName(r->widget);
      const bool match = n && !std::strcmp(n, fullName);
      free(n);
      if (match && nth-- == 0) return r;
    }
    ADD_FAILURE() << "no field " << fullName;
    return nullptr;
  }

  WidgetPrefsContext context(ZPAcroForm* f) {
    WidgetPrefsContext c;
    c.doc = doc;
    c.field = f;
    c.markModified = [this] { modified++; };
    return c;
  }

  // Runs the sheet of the field; edit sets its controls as a user would, then OK (or Cancel).
  int runSheet(ZPAcroForm* f, const std::function<void(CWidgetPrefsSheet&)>& edit, int answer = IDOK) {
    SetModalHook([&](CDialog& dialog) {
      if (auto* sheet = dynamic_cast<CWidgetPrefsSheet*>(&dialog)) edit(*sheet);
      return answer;
    });
    CWidgetPrefsSheet sheet(nullptr, context(f));
    const int rc = sheet.DoModal();
    SetModalHook(nullptr);
    return rc;
  }

  // qpdf's view of the saved document: "NAME\tKEY\tVALUE" lines.
  std::string saveAndRead() {
    const std::string out = dir.file("saved.pdf");
    EXPECT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    ToolRun check = run("qpdf --check " + q(out));
    EXPECT_EQ(check.status, 0) << check.out;
    return pythonOnQpdfJson(dir, "sheet", testFile("gui/annots/widgetprefs_qpdf.py"), out);
  }
};

// ---- The property-sheet edits -------------------------------------------------------------

// A text field renamed with its font size and border colour set, a check box renamed with another
// check style, and a new push button given a reset action over the fields the chooser leaves ticked.
void RenamesRestylesAndGivesAResetAction(Sheet& t) {
  t.openForm();
  ZPWidgetPrefs prefs;
  zpWidgetPrefsInit(&prefs);
  const ZPRect rect{140, 200, 120, 300};
  ZPAcroForm* button = zpPageAddWidget(t.page, &prefs, ZPNEWFIELD_BUTTON, &rect, 0, 0, nullptr);
  ASSERT_NE(button, nullptr) << dvkErrorGetMessage();

  EXPECT_EQ(t.runSheet(t.field("city"), [](CWidgetPrefsSheet& s) {
    EXPECT_EQ(s.GetTitle(), "Text Field Properties");
    s.GetGeneral()->GetNameEdit()->SetValue("town");
    s.ShowPage(1);
    CWidgetPrefsAppear* a = s.GetAppear();
    a->GetFontSize()->SetSelection(5);  // 14
    a->GetLineBox()->SetValue(true);
    const int red[3] = {255, 0, 0};
    a->SetLineColour(red);
    EXPECT_EQ(a->GetLineButton()->GetColour(), RGB(255, 0, 0));
  }), IDOK);
  EXPECT_GT(t.modified, 0);

  EXPECT_EQ(t.runSheet(t.field("agree"), [](CWidgetPrefsSheet& s) {
    EXPECT_EQ(s.GetTitle(), "Checkbox Field Properties");
    s.ShowPage(0);
    s.GetGeneral()->GetNameEdit()->SetValue("consent");
    s.ShowPage(2);
    EXPECT_EQ(s.GetRadioOptions()->GetStyle()->GetStringSelection(), "Check");
    s.GetRadioOptions()->GetStyle()->SetSelection(2);  // Cross
  }), IDOK);

  // The chooser lists the form's fields once each; "fruit" is unticked.
  std::vector<std::string> rows;
  SetModalHook([&](CDialog& dialog) {
    if (auto* sheet = dynamic_cast<CWidgetPrefsSheet*>(&dialog)) {
      EXPECT_EQ(sheet->GetTitle(), "Button Field Properties");
      EXPECT_EQ(sheet->GetPages().size(), 4u);
      sheet->ShowPage(3);
      sheet->GetAction()->SelectEntry(WIDGET_ACTION_RESET);
      sheet->GetAction()->OnProperties();
      return IDOK;
    }
    auto& reset = dynamic_cast<ResetOptions&>(dialog);
    EXPECT_EQ(reset.GetTitle(), "Reset a Form");
    wxListCtrl* list = reset.GetList();
    for (long r = 0; r < list->GetItemCount(); r++) {
      rows.push_back(std::string(list->GetItemText(r).utf8_str()));
      EXPECT_TRUE(list->IsItemChecked(r));
      if (list->GetItemText(r) == "fruit") list->CheckItem(r, false);
    }
    return IDOK;
  });
  {
    CWidgetPrefsSheet sheet(nullptr, t.context(button));
    EXPECT_EQ(sheet.DoModal(), IDOK);
  }
  SetModalHook(nullptr);
  EXPECT_EQ(rows, (std::vector<std::string>{"colour", "consent", "fruit", "size", "town"}));

  const std::string facts = t.saveAndRead();
  EXPECT_NE(facts.find("town\t/T\t\"u:town\""), std::string::npos) << facts;
  EXPECT_NE(facts.find("town\t/DA\t\"u:/Helv 14 Tf"), std::string::npos) << facts;
  EXPECT_NE(facts.find("\"/BC\": [1, 0, 0]"), std::string::npos) << facts;
  EXPECT_NE(facts.find("consent\t/T\t\"u:consent\""), std::string::npos) << facts;
  EXPECT_NE(facts.find("\"/CA\": \"u:8\""), std::string::npos) << facts;
  EXPECT_EQ(facts.find("city"), std::string::npos) << facts;
  // The reset covers the four fields left ticked, by name.
  EXPECT_NE(facts.find("\"/S\": \"/ResetForm\""), std::string::npos) << facts;
  const size_t fields = facts.find("\"/Fields\": [");
  ASSERT_NE(fields, std::string::npos) << facts;
  const std::string list = facts.substr(fields, facts.find(']', fields) - fields);
  EXPECT_EQ(list.find("fruit"), std::string::npos) << list;
  for (const char* name : {"colour", "consent", "size", "town"}) EXPECT_NE(list.find(name), std::string::npos) << list;
  EXPECT_EQ(t.messages, 0);
}

// ---- Marking the document modified ----------------------------------------------------------------

// A field with no font resource anywhere: the Appearance page's fill step succeeds, its text step
// fails. What the fill changed stays, and the document is marked modified all the same.
void PartialApplyMarksTheDocument(Sheet& t) {
  t.open("[5 0 R]", {"<< /FT /Tx /T (bare) /V (x) /F 4 /P 3 0 R /Subtype /Widget /Rect [10 250 100 270] >>"},
         "/AcroForm << /Fields [5 0 R] >>");
  ZPAcroForm* f = t.field("bare");
  ASSERT_NE(f, nullptr);
  ASSERT_FALSE(f->fontResource[0]);
  t.runSheet(f, [](CWidgetPrefsSheet& s) {
    s.ShowPage(1);
    CWidgetPrefsAppear* a = s.GetAppear();
    a->GetFillBox()->SetValue(true);
    const int green[3] = {0, 255, 0};
    a->SetFillColour(green);
    a->GetFontSize()->SetSelection(0);  // 6: another size than the field's
  });
  EXPECT_EQ(t.messages, 1);  // the failing text step
  EXPECT_EQ(t.modified, 1);
  EXPECT_EQ(f->background[1], 255);
}

// OK without changes marks nothing and writes nothing, also on a widget that takes its name from
// its field; the visibility alone marks the document and keeps the widget's other flags.
void OnlyChangesMark(Sheet& t) {
  t.open("[6 0 R]", {"<< /FT /Tx /T (person) /Kids [6 0 R] >>",
                     "<< /Parent 5 0 R /V (x) /F 12 /DA (/Helv 10 Tf 0 g) /P 3 0 R /Subtype /Widget "
                     "/Rect [10 250 100 270] >>"},
         "/AcroForm << /Fields [5 0 R] >>");
  ZPAcroForm* f = t.field("person");
  ASSERT_NE(f, nullptr);
  t.runSheet(f, [](CWidgetPrefsSheet& s) {
    EXPECT_EQ(s.GetGeneral()->GetNameEdit()->GetValue(), "person");
    for (int i = 0; i < 3; i++) s.ShowPage(i);
  });
  EXPECT_EQ(t.modified, 0);
  EXPECT_EQ(zpDictProbe(f->widget, "T"), nullptr);

  t.runSheet(f, [](CWidgetPrefsSheet& s) {
    s.ShowPage(0);
    EXPECT_EQ(s.GetGeneral()->GetVisibility()->GetSelection(), WIDGET_VISIBLE);
    s.GetGeneral()->GetVisibility()->SetSelection(WIDGET_HIDDEN);
  });
  EXPECT_EQ(t.modified, 1);
  EXPECT_EQ(zpAcroFormGetAnnotFlags(f), 14u);  // Hidden and Print, NoZoom kept
  EXPECT_EQ(GetProfileInt("WidgetPrefs", "F", -1), 6);
}

// ---- The options pages ----------------------------------------------------------------------------

void TextAndChoiceOptions(Sheet& t) {
  t.openForm();
  ZPAcroForm* city = t.field("city");
  // reportlab gives its text fields a limit of 100; taking it off removes MaxLen and marks the
  // document, and Read Only from the General page stays beside Multi-line.
  t.runSheet(city, [](CWidgetPrefsSheet& s) {
    s.GetGeneral()->GetReadOnly()->SetValue(true);
    s.ShowPage(2);
    CWidgetPrefsTextOptions* o = s.GetTextOptions();
    EXPECT_TRUE(o->GetBox(WTB_LIMIT)->GetValue());
    EXPECT_EQ(o->GetLimitEdit()->GetValue(), "100");
    o->ClickBox(WTB_LIMIT, false);
    EXPECT_TRUE(o->GetLimitEdit()->IsEnabled());
    o->ClickBox(WTB_MULTILINE, true);
    o->GetDefaultEdit()->SetValue("Bergen");
  });
  EXPECT_EQ(t.modified, 2);  // the General page and the Options page
  EXPECT_EQ(city->flags & (ZPFIELD_READONLY | ZPFIELD_MULTILINE), ZPFIELD_READONLY | ZPFIELD_MULTILINE);

  // The list box's items: a label that exists turns Add into Change and changes its export value
  // only; a new item goes last and moves up; the list box gets MultiSelect and never Edit.
  t.runSheet(t.field("fruit"), [](CWidgetPrefsSheet& s) {
    EXPECT_EQ(s.GetTitle(), "List box Field Properties");
    s.ShowPage(2);
    CWidgetPrefsComboOptions* c = s.GetComboOptions();
    EXPECT_EQ(c->GetDefaultEdit()->GetValue(), "Pear");
    EXPECT_FALSE(c->GetCustomBox()->IsShown());
    c->GetLabelEdit()->SetValue("Pear");
    EXPECT_EQ(c->GetAddButton()->GetLabel(), "Change");
    EXPECT_FALSE(c->GetSetButton()->IsEnabled());  // already the default item
    c->GetExportEdit()->SetValue("p");
    c->OnAdd();
    c->GetLabelEdit()->SetValue("Fig");
    EXPECT_EQ(c->GetAddButton()->GetLabel(), "&Add");
    c->GetExportEdit()->SetValue("f");
    c->OnAdd();
    EXPECT_EQ(c->GetList()->GetItemCount(), 4);
    c->SelectRow(3);
    c->OnUp();
    c->SelectRow(0);
    c->OnUp();  // the first row stays
    c->SelectRow(3);
    c->OnDown();  // the last row stays
    c->SelectRow(0);
    c->OnDelete();  // Apple
    c->GetLabelEdit()->SetValue("Fig");
    c->OnSet();
    c->GetMultiBox()->SetValue(true);
    c->GetCustomBox()->SetValue(true);  // hidden: counts as unchecked
  });
  const std::string facts = t.saveAndRead();
  EXPECT_NE(facts.find("fruit\t/Opt\t[[\"u:p\", \"u:Pear\"], [\"u:f\", \"u:Fig\"], [\"u:Plum\", \"u:Plum\"]]"),
            std::string::npos)
      << facts;
  EXPECT_NE(facts.find("fruit\t/DV\t\"u:Fig\""), std::string::npos) << facts;
  EXPECT_NE(facts.find("fruit\t/Ff\t2097152"), std::string::npos) << facts;  // MultiSelect alone
  EXPECT_NE(facts.find("city\t/Ff\t4097"), std::string::npos) << facts;
  EXPECT_EQ(facts.find("city\t/MaxLen"), std::string::npos) << facts;
  EXPECT_NE(facts.find("city\t/DV\t\"u:Bergen\""), std::string::npos) << facts;

  // A radio button shows its group; the style already set writes nothing.
  const int before = t.modified;
  t.runSheet(t.field("size"), [](CWidgetPrefsSheet& s) {
    EXPECT_EQ(s.GetTitle(), "Radio Field Properties");
    EXPECT_TRUE(s.GetGeneral()->GetGroup()->IsShown());
    EXPECT_EQ(s.GetGeneral()->GetGroup()->GetStringSelection(), "size");
    const wxString state = s.GetGeneral()->GetNameEdit()->GetValue();
    EXPECT_TRUE(state == "s" || state == "m") << state;
    s.ShowPage(2);
    EXPECT_EQ(s.GetRadioOptions()->GetStyle()->GetStringSelection(), "Circle");
  });
  EXPECT_EQ(t.modified, before);
  EXPECT_EQ(t.messages, 0);
}

// ---- The Action page ------------------------------------------------------------------------------

void ActionEntries(Sheet& t) {
  t.open("[5 0 R 6 0 R 7 0 R]",
         {"<< /FT /Btn /Ff 65536 /T (js) /P 3 0 R /Subtype /Widget /Rect [10 250 100 270] "
          "/A << /S /JavaScript /JS (app.alert(1)) >> >>",
          "<< /FT /Btn /Ff 65536 /T (hide) /P 3 0 R /Subtype /Widget /Rect [10 200 100 220] "
          "/A << /S /Hide /T (js) >> >>",
          "<< /FT /Btn /Ff 65536 /T (plain) /P 3 0 R /Subtype /Widget /Rect [10 150 100 170] >>"},
         "/AcroForm << /Fields [5 0 R 6 0 R 7 0 R] >>");
  // JavaScript shows "Unchanged" and stays.
  t.runSheet(t.field("js"), [](CWidgetPrefsSheet& s) {
    s.ShowPage(3);
    EXPECT_EQ(s.GetAction()->GetEntry(), WIDGET_ACTION_UNCHANGED);
    EXPECT_FALSE(s.GetAction()->GetPropertiesButton()->IsEnabled());
  });
  EXPECT_EQ(zpAcroFormGetActionType(t.field("js")), ZPFIELD_ACTION_JAVASCRIPT);
  // Hide shows "None", and OK removes it.
  t.runSheet(t.field("hide"), [](CWidgetPrefsSheet& s) {
    s.ShowPage(3);
    EXPECT_EQ(s.GetAction()->GetEntry(), WIDGET_ACTION_NONE);
  });
  EXPECT_EQ(zpDictProbe(t.field("hide")->widget, "A"), nullptr);
  EXPECT_EQ(t.modified, 1);
  // Submit chosen without its options confirmed changes nothing; an import with its file does.
  t.runSheet(t.field("plain"), [](CWidgetPrefsSheet& s) {
    s.ShowPage(3);
    s.GetAction()->SelectEntry(WIDGET_ACTION_SUBMIT);
    EXPECT_TRUE(s.GetAction()->GetPropertiesButton()->IsEnabled());
  });
  EXPECT_EQ(zpAcroFormGetActionType(t.field("plain")), ZPFIELD_ACTION_NONE);
  EXPECT_EQ(t.modified, 1);
  t.runSheet(t.field("plain"), [](CWidgetPrefsSheet& s) {
    s.ShowPage(3);
    s.GetAction()->SelectEntry(WIDGET_ACTION_IMPORT);
    s.GetAction()->SetImportFile("data.fdf");
  });
  char* file = zpAcroFormGetImportFile(t.field("plain"));
  EXPECT_STREQ(file, "data.fdf");
  free(file);
  EXPECT_EQ(t.modified, 2);
}

// ---- The field chooser and the sheet's pages ------------------------------------------------------

void ResetChooserAndLastPane(Sheet& t) {
  t.openForm();
  auto chooser = [&](const ZPFieldListEntry* current, int32_t count, int32_t exclude,
                     const std::function<void(wxListCtrl*)>& tick, std::vector<std::string>* ticked) {
    SetModalHook([&](CDialog& dialog) {
      wxListCtrl* list = dynamic_cast<ResetOptions&>(dialog).GetList();
      for (long r = 0; r < list->GetItemCount(); r++)
        if (list->IsItemChecked(r)) ticked->push_back(std::string(list->GetItemText(r).utf8_str()));
      if (tick) tick(list);
      return IDOK;
    });
    ZPFieldListEntry* chosen = reinterpret_cast<ZPFieldListEntry*>(1);
    int32_t n = -1;
    EXPECT_EQ(RunResetOptions(t.doc, nullptr, false, current, count, exclude, &chosen, &n), IDOK);
    std::vector<std::string> names;
    for (int32_t i = 0; i < n && chosen; i++) names.push_back(chosen[i].name);
    free(chosen);
    return names;
  };
  // First use: every row ticked (the two radio widgets make one row); OK gives no list.
  std::vector<std::string> ticked;
  EXPECT_TRUE(chooser(nullptr, 0, 0, nullptr, &ticked).empty());
  EXPECT_EQ(ticked, (std::vector<std::string>{"agree", "city", "colour", "fruit", "size"}));
  // An exclude list ticks every other field; unticking all is the same as ticking all.
  ZPFieldListEntry spared{};
  std::strcpy(spared.name, "city");
  ticked.clear();
  EXPECT_TRUE(chooser(&spared, 1, 1, [](wxListCtrl* l) {
    for (long r = 0; r < l->GetItemCount(); r++) l->CheckItem(r, false);
  }, &ticked).empty());
  EXPECT_EQ(ticked, (std::vector<std::string>{"agree", "colour", "fruit", "size"}));
  // A list ticks its fields alone, and a part of the rows is the new list.
  ticked.clear();
  EXPECT_EQ(chooser(&spared, 1, 0, [](wxListCtrl* l) { l->CheckItem(0, true); }, &ticked),
            (std::vector<std::string>{"agree", "city"}));
  EXPECT_EQ(ticked, (std::vector<std::string>{"city"}));

  // The page last shown opens again; one beyond a text field's pages leaves the first.
  WriteProfileInt("WidgetPrefs", "LastPane", 3);
  t.runSheet(t.field("city"), [](CWidgetPrefsSheet& s) { EXPECT_EQ(s.GetActiveIndex(), 0); }, IDCANCEL);
  t.runSheet(t.field("city"), [](CWidgetPrefsSheet& s) { s.ShowPage(2); }, IDCANCEL);
  EXPECT_EQ(GetProfileInt("WidgetPrefs", "LastPane", -1), 2);
  t.runSheet(t.field("colour"), [](CWidgetPrefsSheet& s) { EXPECT_EQ(s.GetActiveIndex(), 2); }, IDCANCEL);
  EXPECT_EQ(t.modified, 0);
}

// ---- Shown for real -------------------------------------------------------------------------------

// The sheet and the field chooser shown on the display: the OK buttons apply, as the hook's OK does.
void ShownSheetAppliesOnOK(Sheet& t) {
  t.openForm();
  ZPAcroForm* f = t.field("colour");
  CWidgetPrefsSheet sheet(nullptr, t.context(f));
  auto press = [](wxWindow* dialog) {
    auto* ok = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_OK));
    ASSERT_NE(ok, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    click.SetEventObject(ok);
    ok->GetEventHandler()->ProcessEvent(click);
  };
  wxTheApp->CallAfter([&] {
    for (size_t i = 0; i < sheet.GetPages().size(); i++) sheet.ShowPage(int(i));
    sheet.GetGeneral()->GetTooltipEdit()->SetValue("Pick one");
    press(&sheet);
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  char* tip = zpAcroFormGetTooltipUTF8(f);
  EXPECT_STREQ(tip, "Pick one");
  free(tip);
  EXPECT_EQ(t.modified, 1);

  ResetOptions chooser(t.doc, f, nullptr, 0, 0, true);
  EXPECT_EQ(chooser.GetTitle(), "Field Selection");
  wxTheApp->CallAfter([&] {
    chooser.GetList()->CheckItem(0, false);
    press(&chooser);
  });
  EXPECT_EQ(chooser.DoModal(), IDOK);
  int32_t n = 0;
  ZPFieldListEntry* list = chooser.GetSelection(&n);
  EXPECT_EQ(n, chooser.GetList()->GetItemCount() - 1);
  free(list);
  EXPECT_EQ(t.messages, 0);
}

}  // namespace

#define SHEET_WINDOW_TEST(name)                                        \
  TEST_F(Sheet, name##UnderXvfb) {                                     \
    if (IsInnerDisplayRun(kInner)) return name(*this);                 \
    ExpectPassesUnderXvfb(kInner, "Sheet." #name "UnderXvfb");         \
  }

SHEET_WINDOW_TEST(RenamesRestylesAndGivesAResetAction)
SHEET_WINDOW_TEST(PartialApplyMarksTheDocument)
SHEET_WINDOW_TEST(OnlyChangesMark)
SHEET_WINDOW_TEST(TextAndChoiceOptions)
SHEET_WINDOW_TEST(ActionEntries)
SHEET_WINDOW_TEST(ResetChooserAndLastPane)
SHEET_WINDOW_TEST(ShownSheetAppliesOnOK)
