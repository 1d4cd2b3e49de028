#include "gui/annots/widgetprefssheet.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "annots/zpacroform.h"
#include "gui/annots/annotwidget.h"
#include "gui/annots/colourbuttons.h"
#include "document/zppage.h"
#include "gui/annots/widgetprefspages.h"
#include "gui/controls/messagebox.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"
#include "runtime/jsontext.h"

namespace {
constexpr const char* kSection = "WidgetPrefs";

bool isRadio(uint32_t flags) { return flags & ZPFIELD_RADIO; }
bool isPush(uint32_t flags) { return (flags & ZPFIELD_PUSHBUTTON) && !isRadio(flags); }

// The field type the sheet goes by: the field's FT through its Parent chain.
int fieldTypeOf(const WidgetPrefsContext& c) {
  return c.field ? zpFieldGetType(c.field->widget) : 0;
}
}  // namespace

std::vector<WidgetPrefsPageKind> WidgetPrefsPagesFor(int type, uint32_t flags) {
  switch (type) {
    case ZPFIELD_BUTTON:
      if (isPush(flags)) return {WPP_GENERAL, WPP_APPEAR, WPP_BUTTON_OPTIONS, WPP_ACTION};
      return {WPP_GENERAL, WPP_APPEAR, WPP_RADIO_OPTIONS};
    case ZPFIELD_TEXT: return {WPP_GENERAL, WPP_APPEAR, WPP_TEXT_OPTIONS};
    case ZPFIELD_CHOICE: return {WPP_GENERAL, WPP_APPEAR, WPP_COMBO_OPTIONS};
    case ZPFIELD_SIGNATURE: return {WPP_GENERAL, WPP_APPEAR};
    default: return {};
  }
}

const char* WidgetPrefsTitleFor(int type, uint32_t flags) {
  switch (type) {
    case ZPFIELD_BUTTON:
      if (isRadio(flags)) return "Radio Field Properties";
      return isPush(flags) ? "Button Field Properties" : "Checkbox Field Properties";
    case ZPFIELD_TEXT: return "Text Field Properties";
    case ZPFIELD_CHOICE: return (flags & ZPFIELD_COMBO) ? "Combo box Field Properties" : "List box Field Properties";
    case ZPFIELD_SIGNATURE: return "Signature Field Properties";
    default: return "Field Preferences";
  }
}

CWidgetPrefsSheet::CWidgetPrefsSheet(wxWindow* parent, WidgetPrefsContext context)
    : CBCGPPropertySheetStyled(parent, wxID_ANY, "Field Preferences", wxDefaultPosition, wxDefaultSize,
                               wxCAPTION | wxRESIZE_BORDER),
      m_context(std::move(context)) {
  const int type = fieldTypeOf(m_context);
  const uint32_t flags = m_context.field ? m_context.field->flags : 0;
  wxNotebook* book = GetBookCtrl();
  for (WidgetPrefsPageKind kind : WidgetPrefsPagesFor(type, flags)) {
    CWidgetPrefsPage* page = nullptr;
    const char* caption = "Options";
    switch (kind) {
      case WPP_GENERAL: page = new CWidgetPrefsGeneral(book, m_context); caption = "General"; break;
      case WPP_APPEAR: page = new CWidgetPrefsAppear(book, m_context); caption = "Appearance"; break;
      case WPP_TEXT_OPTIONS: page = new CWidgetPrefsTextOptions(book, m_context); break;
      case WPP_COMBO_OPTIONS: page = new CWidgetPrefsComboOptions(book, m_context); break;
      case WPP_BUTTON_OPTIONS: page = new CWidgetPrefsButtonOptions(book, m_context); break;
      case WPP_RADIO_OPTIONS: page = new CWidgetPrefsRadioOptions(book, m_context); break;
      case WPP_ACTION: page = new CWidgetPrefsAction(book, m_context); caption = "Action"; break;
    }
    AddPage(page, caption);
    m_pages.push_back(page);
  }
  SetTitle(WidgetPrefsTitleFor(type, flags));
  LayoutSheet();
  if (auto* ok = dynamic_cast<wxButton*>(FindWindow(wxID_OK))) ok->SetLabel("OK");
  if (auto* cancel = dynamic_cast<wxButton*>(FindWindow(wxID_CANCEL))) cancel->SetLabel("Cancel");
  Bind(wxEVT_BUTTON, &CWidgetPrefsSheet::OnOK, this, wxID_OK);
  book->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
    OnPageChanged(event.GetSelection());
    event.Skip();
    StateChanged();
  });
  // The pages' controls tell the tests' state what they now hold.
  const auto changed = [this](wxCommandEvent& event) {
    event.Skip();
    StateChanged();
  };
  Bind(wxEVT_TEXT, changed);
  Bind(wxEVT_CHOICE, changed);
  Bind(wxEVT_CHECKBOX, changed);
  // The page last shown opens again; one beyond this sheet's pages leaves the first.
  const int last = GetProfileInt(kSection, "LastPane", 0);
  if (!ShowPage(last)) ShowPage(0);
}

CWidgetPrefsSheet::~CWidgetPrefsSheet() { WriteProfileInt(kSection, "LastPane", m_nLastPane); }

CWidgetPrefsPage* CWidgetPrefsSheet::GetPage(WidgetPrefsPageKind kind) const {
  for (CWidgetPrefsPage* p : m_pages)
    if (p->Kind() == kind) return p;
  return nullptr;
}

CWidgetPrefsGeneral* CWidgetPrefsSheet::GetGeneral() const { return dynamic_cast<CWidgetPrefsGeneral*>(GetPage(WPP_GENERAL)); }
CWidgetPrefsAppear* CWidgetPrefsSheet::GetAppear() const { return dynamic_cast<CWidgetPrefsAppear*>(GetPage(WPP_APPEAR)); }
CWidgetPrefsTextOptions* CWidgetPrefsSheet::GetTextOptions() const {
  return dynamic_cast<CWidgetPrefsTextOptions*>(GetPage(WPP_TEXT_OPTIONS));
}
CWidgetPrefsComboOptions* CWidgetPrefsSheet::GetComboOptions() const {
  return dynamic_cast<CWidgetPrefsComboOptions*>(GetPage(WPP_COMBO_OPTIONS));
}
CWidgetPrefsButtonOptions* CWidgetPrefsSheet::GetButtonOptions() const {
  return dynamic_cast<CWidgetPrefsButtonOptions*>(GetPage(WPP_BUTTON_OPTIONS));
}
CWidgetPrefsRadioOptions* CWidgetPrefsSheet::GetRadioOptions() const {
  return dynamic_cast<CWidgetPrefsRadioOptions*>(GetPage(WPP_RADIO_OPTIONS));
}
CWidgetPrefsAction* CWidgetPrefsSheet::GetAction() const { return dynamic_cast<CWidgetPrefsAction*>(GetPage(WPP_ACTION)); }

bool CWidgetPrefsSheet::ShowPage(int index) {
  if (index < 0 || size_t(index) >= m_pages.size()) return false;
  SetActivePage(index);
  OnPageChanged(index);
  return true;
}

void CWidgetPrefsSheet::OnPageChanged(int index) {
  if (index < 0 || size_t(index) >= m_pages.size()) return;
  m_pages[size_t(index)]->m_bShown = true;
  m_nLastPane = index;
}

void CWidgetPrefsSheet::Apply() {
  if (m_bApplied) return;
  m_bApplied = true;
  for (CWidgetPrefsPage* p : m_pages)
    if (p->m_bShown) p->OnOK();
}

void CWidgetPrefsSheet::OnOK(wxCommandEvent&) {
  Apply();
  EndModal(wxID_OK);
}

void CWidgetPrefsSheet::StateChanged() {
  // After the event is done, so that the state holds what it changed.
  CallAfter([] {
    if (ViewAppState* app = GetViewAppState()) app->WriteTestState();
  });
}

int CWidgetPrefsSheet::DoModal() {
  StateChanged();  // runs once the modal loop is up
  const int rc = CBCGPPropertySheetStyled::DoModal();
  StateChanged();
  // A sheet answered without being shown (the test hook) applies as OK would.
  if (rc == IDOK) Apply();
  return rc;
}

int RunWidgetPrefsSheet(COrvaloUnekView* view, CAnnotWidget* widget) {
  ZPDoc* doc = view ? view->GetPdfDoc() : nullptr;
  // A widget made from its dictionary alone finds its record among its page's.
  ZPAcroForm* field = widget ? widget->m_pField : nullptr;
  if (!field && widget && doc)
    if (ZPPage* page = zpDocGetLoadedPage(doc, widget->m_nPage)) field = zpPageFindFieldByWidget(page, widget->m_pDict);
  if (!field) {
    DVKERR(DVK_ERR_INVALID_ARG, "RunWidgetPrefsSheet: the widget has no field record");
    ShowLastError();
    return IDCANCEL;
  }
  WidgetPrefsContext context;
  context.doc = doc;
  context.field = field;
  context.view = view;
  context.widget = widget;
  context.markModified = [view] {
    if (COrvaloUnekDoc* doc = view->GetDocument()) doc->SetModifiedFlag(true);
  };
  context.setRadioGroup = [widget](const char* name, bool newGroup) { return widget->SetRadioGroup(name, newGroup); };
  context.submitOptions = RunSubmitOptions;
  CWidgetPrefsSheet sheet(view->GetCanvas(), std::move(context));
  return sheet.DoModal();
}

namespace {
std::string rectJson(const wxRect& r) {
  return "[" + std::to_string(r.GetLeft()) + ", " + std::to_string(r.GetTop()) + ", " + std::to_string(r.GetRight() + 1) +
         ", " + std::to_string(r.GetBottom() + 1) + "]";
}
}  // namespace

std::string WidgetPrefsSheetStateJson(const wxPoint& origin) {
  CWidgetPrefsSheet* sheet = nullptr;
  for (wxWindow* top : wxTopLevelWindows)
    if (auto* s = dynamic_cast<CWidgetPrefsSheet*>(top); s && s->IsShown()) sheet = s;
  if (!sheet) return "null";
  const auto place = [&](wxWindow* window) {
    if (!window || !window->IsShownOnScreen()) return std::string("null");
    return rectJson(wxRect(window->GetScreenPosition() - origin, window->GetSize()));
  };
  std::vector<std::string> controls;
  const auto control = [&](const char* name, wxWindow* window, const std::string& value) {
    if (window && window->IsShownOnScreen())
      controls.push_back(dvkJsonQuote(name) + ": {\"rect\": " + place(window) + ", \"value\": " + value + "}");
  };
  const auto text = [](wxTextCtrl* t) { return dvkJsonQuote(std::string(t->GetValue().utf8_str())); };
  const auto flag = [](wxCheckBox* b) { return std::string(b->GetValue() ? "true" : "false"); };
  if (CWidgetPrefsGeneral* g = sheet->GetGeneral()) control("name", g->GetNameEdit(), text(g->GetNameEdit()));
  if (CWidgetPrefsAppear* a = sheet->GetAppear()) {
    control("fontSize", a->GetFontSize(), std::to_string(a->GetFontSize()->GetSelection()));
    control("lineBox", a->GetLineBox(), flag(a->GetLineBox()));
    const int* c = a->GetLineColour();
    control("lineButton", a->GetLineButton(),
            "[" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + "]");
  }
  if (CWidgetPrefsAction* a = sheet->GetAction()) control("action", a->GetList(), std::to_string(a->GetEntry()));
  control("ok", sheet->FindWindow(wxID_OK), "null");
  // The tabs: where the book's hit test finds each page's tab above the pages.
  wxNotebook* book = sheet->GetBookCtrl();
  std::vector<wxRect> tabs(book->GetPageCount());
  const int strip = book->GetPageCount() ? book->GetPage(0)->GetPosition().y : 0;
  for (int y = 1; y < strip; y += 2)
    for (int x = 1; x < book->GetSize().x; x += 2) {
      const int hit = book->HitTest(wxPoint(x, y));
      if (hit < 0 || size_t(hit) >= tabs.size()) continue;
      tabs[size_t(hit)].Union(wxRect(x, y, 1, 1));
    }
  std::vector<std::string> tabRects;
  for (const wxRect& r : tabs)
    tabRects.push_back(r.IsEmpty() ? "null" : rectJson(wxRect(book->ClientToScreen(r.GetPosition()) - origin, r.GetSize())));
  std::string json = "{\"title\": " + dvkJsonQuote(std::string(sheet->GetTitle().utf8_str())) +
                     ", \"rect\": " + place(sheet) + ", \"page\": " + std::to_string(book->GetSelection()) + ", \"tabs\": [";
  for (size_t i = 0; i < tabRects.size(); i++) json += (i ? ", " : "") + tabRects[i];
  json += "], \"controls\": {";
  for (size_t i = 0; i < controls.size(); i++) json += (i ? ", " : "") + controls[i];
  return json + "}}";
}
