// The "Missing Characters" dialog (missingcharsdlg.h).
#include "gui/text/missingcharsdlg.h"

#include <cstdlib>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "content/zpvisual.h"
#include "document/zppage.h"
#include "edit/zptlstyledinsert.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontsearch.h"
#include "fonts/zpsysfonts.h"
#include "gui/text/custfontcombobox.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpsettings.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"
#include "text/zptline.h"

namespace {

// The profile section for both the remembered font and the window's position.
constexpr const char* kSection = "MissingCharsDialog";
constexpr const char* kLastFontKey = "LastFontUsed";

}  // namespace

int MissingCharsInitialEntry(const std::vector<std::string>& names, const std::string& candidate,
                             bool documentHasFonts) {
  // Nothing is preselected without document fonts. Choosing an installed font loads it into the
  // document, so that waits until the user picks one.
  if (!documentHasFonts) return -1;
  // Names {"A", "B", "B"} with candidate "B" give 1, the first match; candidate "C" falls back to
  // 0.
  if (!candidate.empty() && candidate != "EditControl")
    for (size_t i = 0; i < names.size(); i++)
      if (names[i] == candidate) return int(i);
  return names.empty() ? -1 : 0;
}

MissingCharsDlg::MissingCharsDlg(wxWindow* parent, COrvaloUnekView* view, CTextEditor* editor,
                                 const ZPTLSelect* selection, const wxString& fontName, ZPFont* font, int noIgnore)
    : CDialog(parent, wxID_ANY, "Missing Characters"),
      m_view(view),
      m_editor(editor),
      m_fontName(fontName),
      m_candidate(fontName),
      m_chosenFont(font),
      m_noIgnore(noIgnore) {
  if (selection) {
    // The struct is copied, so the caller's may go away, but the line it points to must outlive
    // the dialog.
    m_selection = *selection;
    m_hasSelection = true;
  }
  // The view's document; an editor's text without a view (tests) names it through its page.
  m_pdf = m_view ? m_view->GetPdfDoc() : nullptr;
  if (!m_pdf && selection && selection->line && selection->line->page) m_pdf = selection->line->page->doc;
  const wxString remembered = GetProfileString(kSection, kLastFontKey);
  // The font remembered from the last OK is preferred to the one that lacks the characters; the
  // message still names the latter.
  if (!remembered.empty()) m_candidate = remembered;

  auto* top = new wxBoxSizer(wxVERTICAL);
  m_message = new wxStaticText(this, wxID_ANY, "This font does not contain all the characters needed.");
  if (!m_fontName.empty())
    m_message->SetLabel(wxString::Format("The font \"%s\" does not contain all the characters needed.", m_fontName));
  top->Add(m_message, 0, wxALL, 8);
  top->Add(new wxStaticText(this, wxID_ANY, "Please try choosing a different font from the menu below:"), 0,
           wxLEFT | wxRIGHT, 8);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "Alternative:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  m_fontList = new CCustFontComboBox(this, wxID_ANY, false);
  row->Add(m_fontList, 1, wxEXPAND);
  top->Add(row, 0, wxEXPAND | wxALL, 8);
  m_warning = new wxStaticText(this, wxID_ANY, "This font lacks the required characters");
  m_warning->SetForegroundColour(wxColour(255, 0, 0));
  m_warning->Hide();
  top->Add(m_warning, 0, wxLEFT | wxRIGHT, 8);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_ignore = new wxButton(this, wxID_IGNORE, "Ignore");
  m_ok = new wxButton(this, wxID_OK, "OK");
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
  m_ok->SetDefault();
  buttons->Add(m_ignore, 0, wxRIGHT, 6);
  buttons->AddStretchSpacer();
  buttons->Add(m_ok, 0, wxRIGHT, 6);
  buttons->Add(cancel, 0);
  top->Add(buttons, 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(top);

  // These handlers do not skip the event, so the base dialog does not close by itself and each
  // answer goes through Finish.
  m_ignore->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnIgnore(); });
  m_ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
  cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });
  // Escape and the window's close box cancel as the button does.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
  m_fontList->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { CheckCurrentEntry(); });

  if (m_noIgnore) m_ignore->Disable();
  FillFontList();
  // Needs FillFontList first, which sets both the names and the document flag. SelectEntry then
  // checks the entry, so the OK button and the warning must already exist.
  const int entry = MissingCharsInitialEntry(m_names, m_candidate.utf8_string(), m_documentHasFonts);
  SelectEntry(entry);
  m_fontList->SetToolTip("The fonts of this document and the installed fonts");
}

void MissingCharsDlg::FillFontList() {
  m_names.clear();
  // The document's fonts, the separator, then the installed fonts, each drawn in its own face.
  m_fontList->FillFromView(m_pdf);
  dvkErrorClear();
  m_documentHasFonts = m_fontList->Shape().documentFonts > 0;
  // One name for each list entry, the separator included, so that an index found in m_names is
  // also the index in the list.
  for (unsigned i = 0; i < m_fontList->GetCount(); i++) m_names.emplace_back(m_fontList->GetString(i).utf8_string());
}

void MissingCharsDlg::SelectEntry(int n) {
  m_fontList->SetSelection(n >= 0 && n < int(m_fontList->GetCount()) ? n : wxNOT_FOUND);
  // Setting the selection from code sends no combo box event, so the check is called directly.
  CheckCurrentEntry();
}

ZPFont* MissingCharsDlg::CheckCurrentEntry() {
  // An installed font is loaded into the document when it is chosen; the separator has none.
  ZPFont* font = m_fontList->GetChosenFont();
  bool usable = false;
  if (font) {
    if (m_hasSelection) {
      usable = zpTLSelectCanUseFont(&m_selection, font) != 0;
    } else {
      // Every character of the text blocks the object tool selected.
      int32_t blocks = 0;
      ZPVisual** groups = m_view ? m_view->getSelectedTextBlocks(&blocks) : nullptr;
      // Without a view or selected blocks there is nothing to check against, and the font counts
      // as not usable.
      usable = blocks > 0;
      // Stops at the first block the font cannot show. A block that yields no selection does not
      // count against the font.
      for (int32_t i = 0; i < blocks && usable; i++) {
        ZPTLSelect* whole = zpTLSelectGalley(groups[i]);
        usable = !whole || zpTLSelectCanUseFont(whole, font) != 0;
        free(whole);
      }
      // Frees the array only; the text blocks in it belong to the document.
      free(groups);
    }
  }
  dvkErrorClear();
  m_ok->Enable(usable);
  m_warning->Show(!usable);
  // Showing or hiding the warning changes the room it takes, so the sizer is run again.
  Layout();
  if (!usable) return nullptr;
  // Only a font that passes is stored: after a failing entry, GetChosenFont still returns the last
  // one that passed, or the caller's font.
  m_chosenFont = font;
  return font;
}

void MissingCharsDlg::Finish(int result) {
  // Stored before the modal loop ends, because EndModal tells only OK from Cancel: Ignore also
  // ends with wxID_CANCEL, and DoModal reads the real answer from m_result.
  m_result = result;
  SaveWindowPosition(kSection, this);
  // EndModal may be called only while the dialog is modal; otherwise the result is just kept.
  if (IsModal()) EndModal(result == MISSINGCHARS_OK ? wxID_OK : wxID_CANCEL);
}

void MissingCharsDlg::OnOK() {
  // Checked again because this can be called directly, without the disabled button in the way. The
  // dialog stays open when the font fails, and the name is remembered only after it passes.
  if (!CheckCurrentEntry()) return;
  m_candidate = m_fontList->GetString(unsigned(m_fontList->GetSelection()));
  WriteProfileString(kSection, kLastFontKey, m_candidate);
  Finish(MISSINGCHARS_OK);
}

void MissingCharsDlg::OnIgnore() {
  // The disabled button stops clicks, but not a direct call of this method.
  if (m_noIgnore) return;
  Finish(MISSINGCHARS_IGNORE);
}

void MissingCharsDlg::OnCancel() { Finish(MISSINGCHARS_CANCEL); }

int MissingCharsDlg::DoModal() {
  // Cleared so that a second run does not return the previous answer; 0 is none of the three
  // answers and means that no button handler ran.
  m_result = 0;
  const int answer = CDialog::DoModal();
  if (m_result) return m_result;
  // A hook or a window closed by other means answers through the base: OK only with a usable font.
  return answer == IDOK && CheckCurrentEntry() ? MISSINGCHARS_OK : MISSINGCHARS_CANCEL;
}
