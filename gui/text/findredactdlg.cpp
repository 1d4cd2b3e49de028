#include "gui/text/findredactdlg.h"
#include "gui/view/helptopic.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "document/zppage.h"
#include "edit/zpreplace.h"
#include "gui/controls/appprefs.h"
#include "gui/dialogs/redactstyledlg.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/testructure.h"
#include "gui/view/texteditor.h"
#include "gui/view/viewhost.h"
#include "pdf/zpsettings.h"
#include "platform/gui/msgbox.h"

namespace {

constexpr const char* kWindowName = "FindRedactDialog";
constexpr const char* kCaption = "Find & Redact Text";
constexpr const char* kRedactAllLabel = "Redact &All";
// The find dialog's own labels of the controls that redaction renames or hides.
constexpr const char* kFindLabel = "Fi&nd:";
constexpr const char* kMatchCaseLabel = "Match &case";

// The dialog's direct child of the class with that label, null when there is none.
template <class Control>
Control* childLabelled(wxWindow* parent, const char* label) {
  for (wxWindow* child : parent->GetChildren())
    if (auto* control = dynamic_cast<Control*>(child); control && control->GetLabel() == label) return control;
  return nullptr;
}

}  // namespace

CFindRedactDialog::CFindRedactDialog() {
  m_section = "FindRedact";
  m_bRedact = 1;
}

bool CFindRedactDialog::Create(ViewHost* frame) {
  if (!CFindRepDialog::Create(frame)) return false;
  SetName(kWindowName);
  SetTitle(kCaption);
  if (wxStaticText* find = childLabelled<wxStaticText>(this, kFindLabel)) find->SetLabel("&Redact:");
  // Redaction ignores case whatever the find dialog was last set to.
  if (wxCheckBox* matchCase = childLabelled<wxCheckBox>(this, kMatchCaseLabel)) {
    matchCase->SetValue(false);
    matchCase->Hide();
  }
  m_pReplaceAll->SetLabel(kRedactAllLabel);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  m_pRedactNext = new wxButton(this, wxID_ANY, "Redact &Next");
  m_pStyle = new wxButton(this, wxID_ANY, "&Style...");
  m_pHelpBtn = new wxButton(this, wxID_HELP, "&Help");
  for (wxButton* b : {m_pRedactNext, m_pStyle, m_pHelpBtn}) row->Add(b, 0, wxALL, FromDIP(2));
  GetSizer()->Add(row, 0, wxALIGN_RIGHT);
  m_pRedactNext->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRedactNext(); });
  m_pStyle->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnStyle(); });
  BindHelpTopic(this, m_pHelpBtn, "FindRedact");
  // Redact Next follows the find text, the work mode and the document's permissions.
  m_pRedactNext->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(!IsBusy() && CanRedact()); });
  m_pStyle->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(!IsBusy()); });
  HideReplaceControls();
  Hide();
  return true;
}

void CFindRedactDialog::HideReplaceControls() {
  // Redaction shows the text to redact, its two options, its buttons and the status line; the find
  // dialog's other controls (replacement, formats, range, find buttons, results) stay hidden, so a
  // redaction always covers the whole document and looks for no format.
  const std::initializer_list<const wxWindow*> kept = {
      FindCombo(), childLabelled<wxStaticText>(this, "&Redact:"), childLabelled<wxCheckBox>(this, "&Whole words"),
      childLabelled<wxCheckBox>(this, "&Use wildcards"), m_pReplaceAll, m_pRedactNext, m_pStyle, m_pHelpBtn,
      m_pStatus, m_pChanges, m_pStop};
  for (wxWindow* child : GetChildren())
    if (std::find(kept.begin(), kept.end(), child) == kept.end() && !child->IsTopLevel()) child->Hide();
  Layout();
  Fit();
}

bool CFindRedactDialog::CanRedact() const { return CanSearch() && CanReplace(); }

void CFindRedactDialog::ShowForRedaction() {
  ShowReplaceLayout(true);
  SetTitle(kCaption);
  if (m_pReplaceAll->GetLabel() != "&Stop") m_pReplaceAll->SetLabel(kRedactAllLabel);
  HideReplaceControls();
}

void CFindRedactDialog::SetBusy(bool busy) {
  CFindRepDialog::SetBusy(busy);
  // The run puts the find dialog's label back on its button; this one redacts.
  if (!busy && m_pReplaceAll && m_pReplaceAll->GetLabel() != kRedactAllLabel) m_pReplaceAll->SetLabel(kRedactAllLabel);
  if (m_pStyle) m_pStyle->Enable(!busy);
  if (m_pRedactNext) m_pRedactNext->Enable(!busy && CanRedact());
}

void CFindRedactDialog::populateReplaceInfo(bool withProgressTicks, bool quiet) {
  CFindRepDialog::populateReplaceInfo(withProgressTicks, quiet);
  if (!m_pReplace) return;
  m_pReplace->redactMode = 1;
  // Redactions take the colour and label of the preferences.
  AppPrefs* prefs = GetAppPrefs();
  const RedactColour colour = RedactColourAt(prefs ? prefs->redactColour : 0);
  zpSetRedactCol(colour.red, colour.green, colour.blue);
  zpSetRedactLabel(prefs ? prefs->redactLabel : nullptr);
}

void CFindRedactDialog::DocumentChanged() {
  CFindRepDialog::DocumentChanged();
  COrvaloUnekView* view = ActivePageView();
  ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
  if (!pdf || !m_pReplace) return;
  // Blanking characters changes no layout, so nothing else marks their pages: a save would write
  // the pages as they were read, the redacted words still in them.
  bool marked = false;
  const int32_t count = zpReplaceInfoChangeCount(m_pReplace);
  for (int32_t i = 0; i < count; i++) {
    const ZPReplaceChange* change = zpReplaceInfoGetChange(m_pReplace, i);
    if (!change || change->kind != ZPREPLACE_CHANGE_TEXT) continue;
    if (ZPPage* page = zpDocGetLoadedPage(pdf, change->pageIndex)) {
      zpPageSetEdited(page);
      marked = true;
    }
  }
  if (marked) view->RedrawEditedPages();
}

void CFindRedactDialog::OnRedactNext() {
  if (IsBusy() || !CanRedact()) return;
  COrvaloUnekView* view = ActivePageView();
  if (!view) return;
  // The match shown is the editor's selection: the editor redacts it as its own Redact does (one
  // undo step, the text recorded for the save). A redacted match matches no more, so the search
  // goes on from the start of its page.
  if (WasFound()) {
    CTextEditor* editor = view->FindTextEditor();
    if (editor && editor->Cursor().Selection()) {
      editor->Redact();
      view->RedrawEditedPages();
      DropFind();
    }
  }
  FindNext();
}

void CFindRedactDialog::OnStyle() {
  SkipActiveViewPaints(1);
  CRedactStyle dialog(GetAppPrefs(), this);
  if (dialog.DoModal() != IDOK) SkipActiveViewPaints(1);
}

CFindRedactDialog* GetFindRedactDialog(ViewHost* frame, bool create) {
  if (!frame) return nullptr;
  if (auto* found = dynamic_cast<CFindRedactDialog*>(wxWindow::FindWindowByName(kWindowName, frame ? frame->HostWindow() : nullptr))) return found;
  if (!create) return nullptr;
  auto* dialog = new CFindRedactDialog;
  if (!dialog->Create(frame)) {
    dialog->Destroy();
    return nullptr;
  }
  return dialog;
}
