/*
 * Lets the user choose how colour, greyscale and monochrome images are resampled and turns the
 * choices into a ResampleOptions. SetTarget comes first, then DoModal, which fills the controls
 * from the stored settings. ReadOptions checks the controls and builds m_options; ApplyToPages
 * stores the settings, ends the dialog and hands the options to the view. With m_bApplyNow set,
 * OnOK goes straight to ApplyToPages. Otherwise OnOK reads the options, lends the dialog to the
 * document for the length of a save, and reports success only if the dialog was ended during it.
 */
#include "gui/dialogs/downsampleimgdlg.h"

#include <algorithm>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/valtext.h>

#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/unekcommandlineinfo.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"

namespace {

const char* const kSection = "Downsample dialog";
constexpr unsigned kStringBadRange = 2534;  // "Please enter a valid page range"
// This and the following tables are indexed by kind in the order colour, greyscale, monochrome,
// the same index the control arrays use. The tables with two entries stop before monochrome, which
// has no JPEG quality.
const char* const kKindKeys[3] = {"initDownsampleCol", "initDownsampleGrey", "initDownsampleMono"};
const char* const kLimitKeys[3] = {"initResampleColCheck", "initResampleGreyCheck", "initResampleMonoCheck"};
const char* const kDpiKeys[3] = {"initDPIFromCol", "initDPIFromGrey", "initDPIFromMono"};
const char* const kQualityKeys[2] = {"initColJpegQuality", "initGreyJpegQuality"};
const char* const kCompressionKeys[3] = {"initColourComp", "initGreyComp", "initMonoComp"};
const char* const kKindLabels[3] = {"Colour Images", "Greyscale Images", "Monochrome Images"};
const char* const kQualityMessages[2] = {"The colour JPEG quality must contain a value between 1 and 100%",
                                         "The greyscale JPEG quality must contain a value between 1 and 100%"};

// A stored 0 counts as no value.
int positiveOr(const char* key, int fallback) {
  const int value = GetProfileInt(kSection, key, fallback);
  return value != 0 ? value : fallback;
}

wxTextCtrl* digitsEdit(wxWindow* parent, const wxString& value) {
  // The validator lets only digits be typed, so no minus sign gets in. An empty edit or a number
  // that is too large is still possible, so ranges are checked when the options are read.
  return new wxTextCtrl(parent, wxID_ANY, value, wxDefaultPosition, wxSize(parent->FromDIP(56), -1), wxTE_RIGHT,
                        wxTextValidator(wxFILTER_DIGITS));
}

wxString decimal(int value) { return wxString::Format("%d", value); }

// A list without a selection reports -1, which is taken as entry 0, "Unchanged".
int selectionOf(const wxChoice* list) { return std::max(list->GetSelection(), 0); }

void showHelp() { ShowHelpTopic("Resampling"); }

}  // namespace

DownsampleSettings LoadDownsampleSettings() {
  DownsampleSettings s;
  // The radio is stored as 0 for the current page, 1 for all pages and 2 for a typed range. With
  // nothing stored yet, all pages are chosen and each kind is on and limited to 72 DPI, with its
  // format unchanged.
  s.pageRangeRadio = GetProfileInt(kSection, "initPageRangeRadio", 1);
  s.from = GetProfileInt(kSection, "initFrom", 1);
  s.to = GetProfileInt(kSection, "initTo", 1);
  s.toGrey = GetProfileInt(kSection, "initGrey", 0);
  // "initCrop" holds the state of the check box for hidden image data; SaveDownsampleSettings
  // writes it under the same key.
  s.removeHidden = GetProfileInt(kSection, "initCrop", 0);
  for (int k = 0; k < 3; k++) {
    s.kind[k] = GetProfileInt(kSection, kKindKeys[k], 1);
    s.limit[k] = GetProfileInt(kSection, kLimitKeys[k], 1);
    s.dpi[k] = positiveOr(kDpiKeys[k], 72);
    s.compression[k] = GetProfileInt(kSection, kCompressionKeys[k], 0);
  }
  for (int k = 0; k < 2; k++) s.quality[k] = positiveOr(kQualityKeys[k], 75);
  return s;
}

void SaveDownsampleSettings(const DownsampleSettings& s) {
  // Keys and array sizes must match LoadDownsampleSettings. Values are written unchecked: loading
  // replaces a zero DPI or quality, and OnInitDialog fits the page numbers and format entries to
  // what the dialog can show.
  WriteProfileInt(kSection, "initPageRangeRadio", s.pageRangeRadio);
  WriteProfileInt(kSection, "initFrom", s.from);
  WriteProfileInt(kSection, "initTo", s.to);
  WriteProfileInt(kSection, "initGrey", s.toGrey);
  WriteProfileInt(kSection, "initCrop", s.removeHidden);
  for (int k = 0; k < 3; k++) {
    WriteProfileInt(kSection, kKindKeys[k], s.kind[k]);
    WriteProfileInt(kSection, kLimitKeys[k], s.limit[k]);
    WriteProfileInt(kSection, kDpiKeys[k], s.dpi[k]);
    WriteProfileInt(kSection, kCompressionKeys[k], s.compression[k]);
  }
  for (int k = 0; k < 2; k++) WriteProfileInt(kSection, kQualityKeys[k], s.quality[k]);
}

// ---- DownsampleImgDlg ----------------------------------------------------------------------------

DownsampleImgDlg::DownsampleImgDlg() : CBCGPDialogStyled(nullptr, wxID_ANY, "Resample Images") {
  auto* column = new wxBoxSizer(wxVERTICAL);
  // The template's order: colour, monochrome, greyscale.
  BuildKindGroup(column, RESAMPLE_KIND_COLOUR);
  // Creation order sets both the layout and the tab order. The arrays are filled by kind, so this
  // order has no effect on the code that loops over them.
  BuildKindGroup(column, RESAMPLE_KIND_MONO);
  BuildKindGroup(column, RESAMPLE_KIND_GREY);
  BuildRangeGroup(column);
  m_pRemoveHidden = new wxCheckBox(this, wxID_ANY, "Remove all hidden (clipped) image data");
  column->Add(m_pRemoveHidden, 0, wxALL, FromDIP(6));
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, FromDIP(6));
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxRIGHT, FromDIP(6));
  buttons->Add(new wxButton(this, wxID_HELP, "&Help"));
  column->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(6));
  SetSizerAndFit(column);

  // Command events travel from the controls up to the dialog, so one handler of each sort serves
  // all the check boxes, lists and radio buttons.
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateEnabling(); });
  Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { UpdateEnabling(); });
  Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateEnabling(); });
  // Typing into a range edit chooses the range.
  for (wxTextCtrl* edit : {m_pFirst, m_pLast})
    edit->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
      // A document with one page has this radio disabled and keeps its current page choice.
      // SetValue sends no event, so UpdateEnabling has to be called by hand.
      if (m_pRadio[2]->IsEnabled() && !m_pRadio[2]->GetValue()) {
        m_pRadio[2]->SetValue(true);
        UpdateEnabling();
      }
      // The edit needs the focus event for its own work, such as showing the caret.
      e.Skip();
    });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { showHelp(); }, wxID_HELP);
  // The window's close box takes the same way as Cancel, so m_bEnded is set there too.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
}

void DownsampleImgDlg::BuildKindGroup(wxSizer* column, int kind) {
  // Fills the slot for kind in each control array. Monochrome gets no quality controls, so later
  // code may touch those for kinds 0 and 1 only; the greyscale conversion box is made once, for
  // colour.
  auto* group = new wxBoxSizer(wxVERTICAL);
  m_pKind[kind] = new wxCheckBox(this, wxID_ANY, kKindLabels[kind]);
  group->Add(m_pKind[kind], 0, wxBOTTOM, FromDIP(4));
  auto* limit = new wxBoxSizer(wxHORIZONTAL);
  m_pLimit[kind] = new wxCheckBox(this, wxID_ANY, "Limit to:");
  m_pDpi[kind] = digitsEdit(this, "72");
  m_pDpiLabel[kind] = new wxStaticText(this, wxID_ANY, "DPI");
  limit->Add(m_pLimit[kind], 0, wxRIGHT | wxALIGN_CENTRE_VERTICAL, FromDIP(4));
  limit->Add(m_pDpi[kind], 0, wxRIGHT | wxALIGN_CENTRE_VERTICAL, FromDIP(4));
  limit->Add(m_pDpiLabel[kind], 0, wxALIGN_CENTRE_VERTICAL);
  group->Add(limit, 0, wxLEFT | wxBOTTOM, FromDIP(12));
  auto* format = new wxBoxSizer(wxHORIZONTAL);
  m_pFormatLabel[kind] = new wxStaticText(this, wxID_ANY, "Format as:");
  wxArrayString entries;
  // An entry's position is what the settings store and what ReadOptions passes on as the
  // compression, so the order matters. "JPEG" must sit at the position RESAMPLE_JPEG, with which
  // the selection is compared.
  entries.Add("Unchanged");
  if (kind == RESAMPLE_KIND_MONO) {
    entries.Add("CCITT Group 3");
    entries.Add("CCITT Group 4");
  } else {
    entries.Add("JPEG");
    entries.Add("ZIP");
  }
  m_pFormat[kind] = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, entries);
  m_pFormat[kind]->SetSelection(0);
  format->Add(m_pFormatLabel[kind], 0, wxRIGHT | wxALIGN_CENTRE_VERTICAL, FromDIP(4));
  format->Add(m_pFormat[kind], 0, wxRIGHT | wxALIGN_CENTRE_VERTICAL, FromDIP(8));
  if (kind != RESAMPLE_KIND_MONO) {
    m_pQualityLabel[kind] = new wxStaticText(this, wxID_ANY, "JPEG quality:");
    m_pQuality[kind] = digitsEdit(this, "75");
    m_pPercent[kind] = new wxStaticText(this, wxID_ANY, "%");
    format->Add(m_pQualityLabel[kind], 0, wxRIGHT | wxALIGN_CENTRE_VERTICAL, FromDIP(4));
    format->Add(m_pQuality[kind], 0, wxRIGHT | wxALIGN_CENTRE_VERTICAL, FromDIP(4));
    format->Add(m_pPercent[kind], 0, wxALIGN_CENTRE_VERTICAL);
  }
  group->Add(format, 0, wxLEFT | wxBOTTOM, FromDIP(12));
  if (kind == RESAMPLE_KIND_COLOUR) {
    m_pToGrey = new wxCheckBox(this, wxID_ANY, "Convert to greyscale");
    group->Add(m_pToGrey, 0, wxLEFT, FromDIP(12));
  }
  column->Add(group, 0, wxEXPAND | wxALL, FromDIP(6));
}

void DownsampleImgDlg::BuildRangeGroup(wxSizer* column) {
  m_pRangeBox = new wxStaticBox(this, wxID_ANY, "Page Range");
  auto* box = new wxStaticBoxSizer(m_pRangeBox, wxVERTICAL);
  // wxRB_GROUP starts a group that the next two radio buttons join, so choosing one clears the
  // others. Their index is the value stored as pageRangeRadio.
  m_pRadio[0] = new wxRadioButton(this, wxID_ANY, "&Current Page", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_pRadio[1] = new wxRadioButton(this, wxID_ANY, "&All Pages");
  box->Add(m_pRadio[0], 0, wxALL, FromDIP(3));
  box->Add(m_pRadio[1], 0, wxALL, FromDIP(3));
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  m_pRadio[2] = new wxRadioButton(this, wxID_ANY, "&Page:");
  m_pFirst = digitsEdit(this, "1");
  m_pTo = new wxStaticText(this, wxID_ANY, "&to");
  m_pLast = digitsEdit(this, "1");
  m_pOf = new wxStaticText(this, wxID_ANY, "of");
  // Placeholder that gives the label the width of four digits at layout; OnInitDialog puts in the
  // real page count.
  m_pCount = new wxStaticText(this, wxID_ANY, "9999");
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pRadio[2], m_pFirst, m_pTo, m_pLast, m_pOf, m_pCount})
    row->Add(w, 0, wxRIGHT | wxALIGN_CENTRE_VERTICAL, FromDIP(4));
  box->Add(row, 0, wxALL, FromDIP(3));
  column->Add(box, 0, wxEXPAND | wxALL, FromDIP(6));
}

void DownsampleImgDlg::SetTarget(COrvaloUnekView* view, bool selectedImages) {
  // Both values are read by OnInitDialog, so this must be called before DoModal.
  m_pView = view;
  m_bSelectedImages = selectedImages ? 1 : 0;
}

bool DownsampleImgDlg::OnInitDialog() {
  COrvaloUnekDoc* doc = m_pView ? m_pView->GetDocument() : nullptr;
  // Stays 0 without a view or document, in which case GetPageRange refuses every range.
  m_nPageCount = doc ? doc->GetPageCount() : 0;
  // The view counts pages from 0 and the edits from 1: index 4 is shown as 5, and a negative index
  // is taken as the first page.
  const int32_t current = m_pView ? std::max(m_pView->GetCurPageNum(), 0) : 0;
  m_pFirst->ChangeValue(decimal(current + 1));
  m_pLast->ChangeValue(decimal(current + 1));
  m_pCount->SetLabel(decimal(m_nPageCount));

  const DownsampleSettings s = LoadDownsampleSettings();
  if (m_bSelectedImages || !m_bApplyNow) {
    // The selected images have no pages to choose, and a save with reduced size takes every page.
    m_pRadio[1]->SetValue(true);
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_pRangeBox, m_pRadio[0], m_pRadio[1], m_pRadio[2], m_pFirst,
                                                        m_pTo, m_pLast, m_pOf, m_pCount})
      w->Hide();
    if (m_bSelectedImages) SetTitle("Resample Selected Images");
  } else {
    // A single page forces "Current Page". Otherwise 0 and 2 are kept and any other stored value
    // means all pages, so a stray 7 becomes 1.
    const int radio = m_nPageCount == 1 ? 0 : s.pageRangeRadio == 0 ? 0 : s.pageRangeRadio == 2 ? 2 : 1;
    m_pRadio[radio]->SetValue(true);
    // Fits a range stored for another document to this one: 12 to 20 in a document of 10 pages
    // becomes 1 to 10.
    m_pFirst->ChangeValue(decimal(s.from > m_nPageCount ? 1 : s.from));
    m_pLast->ChangeValue(decimal(std::min(s.to, m_nPageCount)));
  }
  m_pToGrey->SetValue(s.toGrey != 0);
  m_pRemoveHidden->SetValue(s.removeHidden != 0);
  for (int k = 0; k < 3; k++) {
    m_pKind[k]->SetValue(s.kind[k] != 0);
    m_pLimit[k]->SetValue(s.limit[k] != 0);
    m_pDpi[k]->ChangeValue(decimal(s.dpi[k]));
    const int entry = s.compression[k];
    // A stored entry outside the list falls back to 0, "Unchanged".
    m_pFormat[k]->SetSelection(entry >= 0 && entry < int(m_pFormat[k]->GetCount()) ? entry : 0);
  }
  for (int k = 0; k < 2; k++) m_pQuality[k]->ChangeValue(decimal(s.quality[k]));
  UpdateEnabling();
  // Comes after the range controls may have been hidden, since hidden controls take no room and
  // the dialog can then shrink.
  GetSizer()->Fit(this);
  return true;
}

void DownsampleImgDlg::UpdateEnabling() {
  // Every enabled state is worked out afresh from the check boxes, lists, radio buttons and page
  // count, so the order in which the user clicked does not matter. m_nPageCount must be set before
  // the first call.
  for (int k = 0; k < 3; k++) {
    const bool on = m_pKind[k]->GetValue();
    m_pLimit[k]->Enable(on);
    // The DPI edit needs both its kind and its limit switched on; its label follows the kind
    // alone.
    m_pDpi[k]->Enable(on && m_pLimit[k]->GetValue());
    m_pDpiLabel[k]->Enable(on);
    m_pFormatLabel[k]->Enable(on);
    m_pFormat[k]->Enable(on);
    if (k < 2) {
      const bool jpeg = on && m_pFormat[k]->GetSelection() == RESAMPLE_JPEG;
      m_pQualityLabel[k]->Enable(jpeg);
      m_pQuality[k]->Enable(jpeg);
      m_pPercent[k]->Enable(jpeg);
    }
  }
  m_pToGrey->Enable(m_pKind[RESAMPLE_KIND_COLOUR]->GetValue());
  // One page leaves nothing to choose but the current page.
  const bool several = m_nPageCount > 1;
  // "Current Page" is left out of this list because it stays available whatever the page count.
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pRadio[1], m_pRadio[2], m_pTo, m_pOf, m_pCount})
    w->Enable(several);
  m_pFirst->Enable(several && m_pRadio[2]->GetValue());
  m_pLast->Enable(several && m_pRadio[2]->GetValue());
}

bool DownsampleImgDlg::GetPageRange(int32_t* first, int32_t* last) {
  if (m_pRadio[2]->GetValue()) {
    *first = WtoiText(m_pFirst->GetValue());
    *last = WtoiText(m_pLast->GetValue());
  } else if (m_pRadio[0]->GetValue()) {
    *first = *last = (m_pView ? std::max(m_pView->GetCurPageNum(), 0) : 0) + 1;
  } else {
    *first = 1;
    *last = m_nPageCount;
  }
  // Page numbers count from 1 and last is included. With 10 pages, 3 to 2, 0 to 5 and 8 to 12 are
  // all refused. With no pages even "All Pages" fails, since it gives 1 to 0.
  if (*first >= 1 && *first <= *last && *last <= m_nPageCount) return true;
  DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "Page Range");
  AfxMessageBox(LoadString(kStringBadRange), MB_OK);
  return false;
}

bool DownsampleImgDlg::ReadOptions() {
  int32_t first = 1, last = m_nPageCount;
  // For selected images and for a save the range controls are hidden, so the range stays at its
  // starting value, page 1 to the last page.
  if (!m_bSelectedImages && m_bApplyNow && !GetPageRange(&first, &last)) return false;
  // Zeroed first, so a kind that is switched off keeps 0 for its resolution, compression and
  // quality. m_options and m_pages are not touched until every check has passed, so a refusal
  // leaves the previous ones whole.
  ResampleOptions o{};
  // These tables map a kind's index to the separately named fields of the options, so that one
  // loop can fill them all.
  int32_t* res[3][2] = {{&o.colourResX, &o.colourResY}, {&o.greyResX, &o.greyResY}, {&o.monoResX, &o.monoResY}};
  int32_t* compression[3] = {&o.colourCompression, &o.greyCompression, &o.monoCompression};
  int32_t* quality[2] = {&o.colourQuality, &o.greyQuality};
  for (int k = 0; k < 3; k++) {
    if (!m_pKind[k]->GetValue()) continue;
    // One number serves both directions: 150 sets the horizontal and the vertical resolution to
    // 150. Without the limit both stay 0.
    if (m_pLimit[k]->GetValue()) *res[k][0] = *res[k][1] = std::max(WtoiText(m_pDpi[k]->GetValue()), 0);
    *compression[k] = selectionOf(m_pFormat[k]);
    if (k < 2 && *compression[k] == RESAMPLE_JPEG) {
      const int q = WtoiText(m_pQuality[k]->GetValue());
      // Checked only for a kind that is on and set to JPEG, so a bad number in a disabled edit
      // does not block OK. 1 and 100 pass; 0 and 101 are refused.
      if (q < 1 || q > 100) {
        AfxMessageBox(kQualityMessages[k], MB_OK);
        return false;
      }
      *quality[k] = q;
    }
  }
  // Both boxes are asked, because switching off the colour kind disables the conversion box but
  // leaves its tick in place.
  o.colourToGrey = m_pKind[RESAMPLE_KIND_COLOUR]->GetValue() && m_pToGrey->GetValue();
  // The options take page indexes from 0, so the range 2 to 4 is stored as 1, 2, 3. For selected
  // images the list stays empty.
  m_pages.clear();
  if (!m_bSelectedImages)
    for (int32_t n = first; n <= last; n++) m_pages.push_back(n - 1);
  // Points into m_pages, a member and not a local, so it stays valid after this method returns.
  // Changing m_pages while m_options is in use would leave it dangling.
  o.pages = m_pages.empty() ? nullptr : m_pages.data();
  o.pageCount = int32_t(m_pages.size());
  o.selectedImages = m_bSelectedImages;
  o.removeHidden = m_pRemoveHidden->GetValue();
  m_options = o;
  return true;
}

void DownsampleImgDlg::SaveSettings() {
  DownsampleSettings s;
  // If neither of the first two is chosen it must be the range, as the three form one group.
  s.pageRangeRadio = m_pRadio[0]->GetValue() ? 0 : m_pRadio[1]->GetValue() ? 1 : 2;
  s.from = WtoiText(m_pFirst->GetValue());
  s.to = WtoiText(m_pLast->GetValue());
  s.toGrey = m_pToGrey->GetValue();
  s.removeHidden = m_pRemoveHidden->GetValue();
  for (int k = 0; k < 3; k++) {
    s.kind[k] = m_pKind[k]->GetValue();
    s.limit[k] = m_pLimit[k]->GetValue();
    s.dpi[k] = WtoiText(m_pDpi[k]->GetValue());
    s.compression[k] = selectionOf(m_pFormat[k]);
  }
  for (int k = 0; k < 2; k++) s.quality[k] = WtoiText(m_pQuality[k]->GetValue());
  SaveDownsampleSettings(s);
}

void DownsampleImgDlg::EndDialog(int id) {
  // Set even when no modal loop is running, because OnOK returns this flag and DoModal tests it.
  m_bEnded = true;
  if (IsModal()) EndModal(id);
}

void DownsampleImgDlg::ApplyToPages() {
  // m_bRead says OnOK has already checked and read the choices for the save, so they are not read
  // again. It is good for one call: clearing it makes the next call read the controls afresh. A
  // refused reading returns here with the dialog still open.
  if (!m_bRead && !ReadOptions()) return;
  m_bRead = false;
  SaveSettings();
  // Ends the modal loop but does not destroy the dialog, so m_options and m_pages are still there
  // for the view to use below.
  EndDialog(wxID_OK);
  if (m_pView) {
    // The busy cursor lasts until the end of this block, so for as long as the resampling runs.
    wxBusyCursor wait;
    m_pView->ResampleImages(&m_options);
  }
}

bool DownsampleImgDlg::OnOK() {
  if (m_bApplyNow) {
    ApplyToPages();
    // Still false when the range or quality was refused, which tells DoModal that OK did not go
    // through.
    return m_bEnded;
  }
  COrvaloUnekDoc* doc = m_pView ? m_pView->GetDocument() : nullptr;
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  // The choices are checked before the file is asked for: the save must not go ahead without them.
  if (!pdf || !ReadOptions()) return false;
  m_bRead = true;
  zpDocMarkAllPagesEdited(pdf);
  doc->SetModifiedFlag(true);
  // The document holds this pointer during DoSave only. It is taken back right afterwards, so a
  // later save cannot reach a dialog that no longer exists.
  doc->m_resampleDialog = this;
  doc->DoSave(std::string(), true);
  // Save As cancelled: the save never reached the dialog, which stays open with its choices.
  doc->m_resampleDialog = nullptr;
  // ApplyToPages clears this itself. If the save did not get that far it has to be dropped here,
  // or a later ApplyToPages would use old choices without reading the controls.
  m_bRead = false;
  return m_bEnded;
}

// Stores no settings, since SaveSettings is reached through ApplyToPages alone.
void DownsampleImgDlg::OnCancel() { EndDialog(wxID_CANCEL); }

int DownsampleImgDlg::DoModal() {
  OnInitDialog();
  // Cleared just before the loop so that it records this showing only: any button sets it through
  // EndDialog, and its answer is then returned unchanged.
  m_bEnded = false;
  const int answer = CBCGPDialogStyled::DoModal();
  if (m_bEnded || answer != IDOK) return answer;
  // A test's hook answered for the shown dialog: its OK does the dialog's work here.
  return OnOK() ? IDOK : IDCANCEL;
}
