// The change log dialog.
#include "gui/controls/changelogdlg.h"

#include <cstdlib>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "document/zpdoc.h"
#include "document/zpprivdict.h"
#include "gui/controls/messagebox.h"
#include "pdf/zpfarray.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

namespace {

// The English text stands in both when the load fails and when the loaded string is empty, so a
// caption is not left blank by an empty resource.
wxString text(unsigned id, const char* english) {
  wxString s;
  return LoadString(id, s) && !s.empty() ? s : wxString::FromUTF8(english);
}

// An info entry as text, empty when missing.
wxString infoText(ZPDoc* doc, const char* key, bool utf8InUnits) {
  // The returned string is this function's to free; by then its text has been made into a
  // wxString.
  ichar* value = zpDocGetInfoString(doc, key);
  if (!value) return {};
  wxString out;
  if (utf8InUnits) {
    // The writer stores the name's UTF-8 bytes one to a unit.
    ichar* decoded = utf8inWideToistrAlloc(value);
    // If the decoding gives null, the stored units are shown undecoded; freeing a null pointer
    // afterwards does nothing.
    out = WxStringFromIstr(decoded ? decoded : value);
    free(decoded);
  } else {
    out = WxStringFromIstr(value);
  }
  free(value);
  return out;
}

}  // namespace

// Walks the list backwards: with three records the indexes run 2, 1, 0. A null document takes the
// same way out as one that has no list. Callers get finished strings and need keep nothing of the
// list.
std::vector<ChangeLogRow> ChangeLogRows(ZPDoc* doc) {
  std::vector<ChangeLogRow> rows;
  ZPArray* list = doc ? zpDocGetChangeLog(doc) : nullptr;
  if (!list) {
    rows.push_back({text(344, "Never edited by \"TaveloPDF\""), {}, {}});
    return rows;
  }
  // One buffer serves all three getters, so each text has to become a wxString before the next
  // call is handed the same buffer.
  char buffer[ZPDOC_CHANGE_TEXT_SIZE];
  for (int32_t i = zpArrayGetCount(list) - 1; i >= 0; i--) {
    ChangeLogRow row;
    row.date = wxString::FromUTF8(zpDocGetChangeDate(buffer, list, i));
    row.user = wxString::FromUTF8(zpDocGetChangeUser(buffer, list, i));
    row.pages = wxString::FromUTF8(zpDocGetChangePagesText(buffer, list, i));
    rows.push_back(row);
  }
  dvkErrorClear();
  return rows;
}

// The name alone decides whether there is a text, so the version and platform are read only after
// it was found. Each way out past the first read clears the error state, since a missing entry is
// an ordinary case here.
wxString ChangeLogEditorText(ZPDoc* doc) {
  if (!doc) return {};
  const wxString name = infoText(doc, "DVKAppName", true);
  if (name.empty()) {
    dvkErrorClear();
    return {};
  }
  const wxString version = infoText(doc, "DVKAppVersion", false);
  const wxString platform = infoText(doc, "DVKAppPlatform", false);
  dvkErrorClear();
  return name + " " + version + ", " + platform;
}

CChangeLog::CChangeLog(ZPDoc* doc, wxWindow* parent)
    : CBCGPDialogStyled(parent, wxID_ANY, "Change Log"), m_pDoc(doc) {
  const int gap = FromDIP(8);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(new wxStaticText(this, wxID_ANY, "Date, user name and pages changed using \"TaveloPDF\" 2 or later"), 0,
              wxALL, gap);
  m_pList = new CBCGPListCtrlStyled(this, 1207, wxDefaultPosition, wxDefaultSize,
                                    wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);
  // Widths are given in device-independent pixels; the same three numbers return in the minimum
  // size below, so change them together.
  auto scaled = [this](int width) { return FromDIP(width); };
  m_pList->InsertColumn(0, text(342, "Date"), wxLIST_FORMAT_RIGHT, scaled(160));
  m_pList->InsertColumn(1, text(343, "UserName"), wxLIST_FORMAT_CENTRE, scaled(100));
  m_pList->InsertColumn(2, text(150, "Pages"), wxLIST_FORMAT_CENTRE, scaled(80));
  for (const ChangeLogRow& row : ChangeLogRows(doc)) {
    // Inserting at the current count appends, which keeps the order of the rows. The index that
    // comes back addresses the other two columns.
    const long item = m_pList->InsertItem(m_pList->GetItemCount(), row.date);
    m_pList->SetItem(item, 1, row.user);
    m_pList->SetItem(item, 2, row.pages);
  }
  // The columns take 160 + 100 + 80 = 340 units, and 24 more are left beside them.
  m_pList->SetMinSize(wxSize(scaled(160) + scaled(100) + scaled(80) + FromDIP(24), FromDIP(180)));
  column->Add(m_pList, 1, wxLEFT | wxRIGHT | wxEXPAND, gap);

  auto* editorRow = new wxBoxSizer(wxHORIZONTAL);
  m_pEditorLabel = new wxStaticText(this, 1520, "Last modified using:");
  m_pEditor = new wxTextCtrl(this, 1635, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
  editorRow->Add(m_pEditorLabel, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, gap);
  editorRow->Add(m_pEditor, 1, wxALIGN_CENTRE_VERTICAL);
  column->Add(editorRow, 0, wxALL | wxEXPAND, gap);
  const wxString editor = ChangeLogEditorText(doc);
  // ChangeValue, unlike SetValue, sends no text event.
  m_pEditor->ChangeValue(editor);
  // Label and field are hidden before the sizer is fitted, because a sizer leaves hidden windows
  // out of its size; hiding them later would keep an empty row.
  m_pEditorLabel->Show(!editor.empty());
  m_pEditor->Show(!editor.empty());

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  buttons->Add(ok, 0, wxRIGHT, gap);
  buttons->Add(new wxButton(this, wxID_HELP, "&Help"));
  column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
  SetSizerAndFit(column);
  // There is no Cancel button, so Escape is made to act as OK.
  SetEscapeId(wxID_OK);

  // The list only shows: no row stays selected.
  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
    // State 0 with both flags as the mask clears them. That is a deselection, so this handler is
    // not entered again by its own call.
    m_pList->SetItemState(e.GetIndex(), 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnHelp(); }, wxID_HELP);
  ApplyVisualManagerStyle();
  CentreOnParent();
}

// The text goes through the error state: it is set, shown as the current message, then cleared so
// that it does not linger as a pending error.
void CChangeLog::OnHelp() {
  dvkErrorNotInVersion("Change Log help (topic \"ChangeLog\")");
  ShowMessageUtf8(dvkErrorGetMessage());
  dvkErrorClear();
}
