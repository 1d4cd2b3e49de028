#include "gui/dialogs/docfontsdlg.h"

#include <wx/button.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <cstring>

#include "analysis/dvkpage.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "fonts/zpfontname.h"
#include "gui/controls/messagebox.h"
#include "gui/view/helptopic.h"
#include "gui/text/findrepfontdlg.h"
#include "gui/text/custfontcombobox.h"
#include "gui/text/insertchardlg.h"
#include "gui/view/activedoc.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "runtime/diag.h"
#include "runtime/fontname.h"

namespace {

const char* const kHeadings[CDocumentFonts::COLUMN_COUNT] = {"Font Name subset Altered", "Font name", "Type",
                                                             "Actual Font", "Unicode", "No of Glyphs"};
const wxListColumnFormat kAlign[CDocumentFonts::COLUMN_COUNT] = {
    wxLIST_FORMAT_LEFT, wxLIST_FORMAT_LEFT, wxLIST_FORMAT_CENTRE, wxLIST_FORMAT_CENTRE, wxLIST_FORMAT_CENTRE,
    wxLIST_FORMAT_LEFT};

std::string textOr(const char* text) { return text ? text : ""; }

}  // namespace

std::vector<DocFontRow> DocumentFontRows(ZPDoc* pdf, const std::function<void(int, int)>& examining) {
  std::vector<DocFontRow> rows;
  ZPFontListEntry* list = pdf ? zpDocFontListGet(pdf) : nullptr;
  const int32_t count = list ? zpDocFontListCount(pdf) : 0;
  for (int32_t n = 0; n < count; n++) {
    if (examining) examining(n + 1, count);
    DocFontRow row;
    row.name = textOr(zpFontListGetDisplayName(list, n));
    const size_t plus = row.name.find('+');
    row.bareName = plus == std::string::npos ? row.name : row.name.substr(plus + 1);
    row.type = textOr(zpFontListGetTypeStr(list, n));
    row.actual = zpFontListIsEmbedded(list, n) ? "Embedded" : textOr(zpFontListGetFontName(list, n));
    row.unicode = zpFontListHasToUnicode(list, n) ? "Yes" : "";
    row.glyphs = std::to_string(zpFontListGetGlyphCount(list, n));
    rows.push_back(std::move(row));
  }
  // Asking the fonts may record errors of fonts that could not be read; the list shows what it has.
  dvkErrorClear();
  return rows;
}

bool DocFontsReplaceEnabled(long item, long fontCount, bool selected) {
  return item >= 0 && item < fontCount && selected;
}

int DocFontsListWidth(const std::vector<int>& visibleColumnWidths, long fontCount, int scrollBarWidth) {
  int width = 4 + (fontCount > 10 ? scrollBarWidth : 0);
  for (int w : visibleColumnWidths) width += w;
  return width;
}

CDocumentFonts::CDocumentFonts(wxWindow* parent, bool charMapAllowed) : m_bCharMap(charMapAllowed) {
  Create(parent, wxID_ANY, "Document Fonts", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  const int gap = FromDIP(6);
  auto* column = new wxBoxSizer(wxVERTICAL);
  m_pList = new CBCGPListCtrlStyled(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(480, 260)),
                                    wxLC_REPORT | wxLC_SINGLE_SEL);
  column->Add(m_pList, 1, wxALL | wxEXPAND, 2 * gap);
  auto* countRow = new wxBoxSizer(wxHORIZONTAL);
  countRow->Add(new wxStaticText(this, wxID_ANY, "Number of fonts:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  m_pCount = new wxStaticText(this, wxID_ANY, "0");
  countRow->Add(m_pCount, 0, wxALIGN_CENTER_VERTICAL);
  column->Add(countRow, 0, wxLEFT | wxRIGHT, 2 * gap);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  m_pRemap = new wxButton(this, wxID_ANY, "Re&map...");
  m_pReplace = new wxButton(this, wxID_ANY, "&Replace...");
  m_pOK = new wxButton(this, wxID_OK, "OK");
  m_pOK->SetDefault();
  buttons->AddStretchSpacer();
  for (wxButton* button : {help, m_pRemap, m_pReplace, m_pOK}) buttons->Add(button, 0, wxALL, gap / 2);
  column->Add(buttons, 0, wxALL | wxEXPAND, 2 * gap);
  SetSizerAndFit(column);
  help->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowHelpTopic("FontCatalogue"); });
  m_pReplace->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReplace(); });
  m_pRemap->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemap(); });
  m_pOK->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { End(wxID_OK); });
  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) { OnItemChanged(e.GetIndex(), true); });
  m_pList->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent& e) { OnItemChanged(e.GetIndex(), false); });
  // The hidden column stays hidden: dragging its border does nothing.
  m_pList->Bind(wxEVT_LIST_COL_BEGIN_DRAG, [](wxListEvent& e) {
    if (e.GetColumn() == 0) e.Veto();
  });
  ApplyVisualManagerStyle();
}

bool CDocumentFonts::OnInitDialog() {
  m_pList->ClearAll();
  for (int c = 0; c < COLUMN_COUNT; c++) m_pList->InsertColumn(c, kHeadings[c], kAlign[c], 0);
  m_pReplace->Disable();
  COrvaloUnekDoc* doc = GetActiveDoc();
  if (ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr) {
    wxBusyCursor wait;
    FillList(pdf);
    FitColumns();
    FitDialog();
  }
  m_pRemap->Show(m_bCharMap);
  m_pReplace->Show();
  Layout();
  return true;
}

void CDocumentFonts::FillList(ZPDoc* pdf) {
  const std::vector<DocFontRow> rows = DocumentFontRows(pdf, [](int n, int count) {
    if (ViewHost* host = ViewHost::Get()) host->ShowStatusText(wxString::Format("Examining font %d of %d", n, count));
  });
  m_nFontCount = long(rows.size());
  m_pCount->SetLabel(wxString::Format("%ld", m_nFontCount));
  for (const DocFontRow& row : rows) {
    const long at = m_pList->InsertItem(m_pList->GetItemCount(), wxString::FromUTF8(row.bareName));
    const std::string* cells[] = {&row.name, &row.type, &row.actual, &row.unicode, &row.glyphs};
    for (int c = 1; c < COLUMN_COUNT; c++) m_pList->SetItem(at, c, wxString::FromUTF8(*cells[c - 1]));
  }
  if (ViewHost* host = ViewHost::Get()) host->ShowStatusText(wxString());
}

void CDocumentFonts::FitColumns() {
  wxWindowUpdateLocker noRedraw(m_pList);
  const int margin = FromDIP(8);
  for (int c = 1; c < COLUMN_COUNT; c++) {
    m_pList->SetColumnWidth(c, wxLIST_AUTOSIZE);
    const int content = m_pList->GetColumnWidth(c);
    m_pList->SetColumnWidth(c, wxLIST_AUTOSIZE_USEHEADER);
    const int header = m_pList->GetColumnWidth(c);
    m_pList->SetColumnWidth(c, std::max(content, header) + margin);
  }
  m_pList->SetColumnWidth(0, 0);
}

void CDocumentFonts::FitDialog() {
  std::vector<int> widths;
  for (int c = 1; c < COLUMN_COUNT; c++) widths.push_back(m_pList->GetColumnWidth(c));
  const int width = DocFontsListWidth(widths, m_nFontCount, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
  m_pList->SetMinSize(wxSize(width, m_pList->GetMinSize().y));
  GetSizer()->SetSizeHints(this);
  Fit();
}

void CDocumentFonts::OnItemChanged(long item, bool selected) {
  m_pReplace->Enable(DocFontsReplaceEnabled(item, m_nFontCount, selected));
}

std::string CDocumentFonts::SelectedColumn(int col) const {
  const long item = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (item < 0) return std::string();
  return m_pList->GetItemText(item, col).utf8_string();
}

void CDocumentFonts::End(int id) {
  if (IsModal()) EndModal(id);
}

void CDocumentFonts::OnReplace() {
  const std::string name = SelectedColumn(1);
  End(wxID_OK);
  ViewHost* frame = ViewHost::Get();
  COrvaloUnekView* view = frame ? frame->ActiveView() : nullptr;
  if (!frame || !view || name.empty()) return;
  {
    wxBusyCursor wait;
    // The current page's text becomes text blocks first, so the replacement finds it as it stands.
    COrvaloUnekDoc* doc = view->GetDocument();
    DVKPage* page = doc && view->GetCurPageNum() >= 0 ? dvkDocGetPage(doc->GetEditorDoc(), view->GetCurPageNum()) : nullptr;
    if (page) {
      if (view->ReflowTextBlock(page, nullptr, 0) != 0) ShowMessageUtf8("", false, true);
      dvkPageFree(page);
    }
    dvkErrorClear();
  }
  char bare[512];
  snprintf(bare, sizeof bare, "%s", name.c_str());
  const char* withoutTag = dvkFontNameSkipSubset(bare);
  auto* dialog = dynamic_cast<FindRepFontDlg*>(wxWindow::FindWindowByName("FindRepFontDialog", frame ? frame->HostWindow() : nullptr));
  if (!dialog) {
    dialog = new FindRepFontDlg;
    if (!dialog->Create(frame)) {
      delete dialog;
      return;
    }
  }
  dialog->ShowForSelection(frame, withoutTag);
  dialog->Show();
  dialog->Raise();
}

void CDocumentFonts::OnRemap() {
  const std::string name = SelectedColumn(1);
  End(wxID_CANCEL);
  // The font remapping dialog, on the font of the row (its list names fonts tidied).
  ViewHost* frame = ViewHost::Get();
  COrvaloUnekView* view = frame ? frame->ActiveView() : nullptr;
  if (!view || !view->GetPdfDoc()) return;
  RunFontEncodingDlg(frame->HostWindow(), view, nullptr, wxString::FromUTF8(TidiedFontName(name)));
}

int CDocumentFonts::DoModal() {
  OnInitDialog();
  return CBCGPDialogStyled::DoModal();
}
