/*
 * Lets the user describe a character format, for a search or for a replacement, and keeps the
 * choice as plain values in the dialog object. Build creates the controls once; each DoModal runs
 * Load, which refills them from the document, the selection or the kept values, and
 * TransferDataFromWindow writes them back on OK. The base class handles font, size and colours,
 * and calls three virtual hooks that the replace dialog fills in. m_pApplyStyle joins the two:
 * only the replace dialog creates it, and the base takes a null pointer as "style on".
 */
#include "gui/text/repformatdlg.h"

#include <algorithm>
#include <string>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "edit/zptlselect_attribs.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontname.h"
#include "gui/annots/colourexchange.h"
#include "gui/annots/colourbuttons.h"
#include "gui/annots/colourpicker.h"
#include "gui/dialogs/galleyfittingdlg.h"
#include "gui/text/custfontcombobox.h"
#include "gui/text/findrepformat.h"
#include "gui/text/findrepfontsizedlg.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "gui/view/viewhost.h"
#include "pdf/zpsettings.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"
#include "text/zptlselect.h"

namespace {

constexpr const char* kSection = "Replace Format";
// The first entry only holds the place of the no-value label, which Load writes over it. Entry 0
// therefore means "no size", just as entry 0 of the font list means "no font".
const char* const kSizes[] = {"#", "2", "4", "6", "8", "9", "10", "12", "14", "16", "18", "20", "24", "28", "32", "36", "48", "72"};

// A colour button shows a value's RGB bytes, or no colour.
void showOn(CColourButton* button, const ColourValue& value) {
  uint8_t rgb[3] = {255, 255, 255};
  const bool none = !value.IsComponents();
  if (!none) value.GetRGBBytes(rgb);
  button->SetColour(RGB(rgb[0], rgb[1], rgb[2]), none);
}

}  // namespace

// ---- Find Format ---------------------------------------------------------------------------------

CFindRepFormatDialog::CFindRepFormatDialog(bool findMode, wxWindow* parent, ViewHost* frame)
    : m_pHost(frame), m_bFindMode(findMode) {
  m_fill.Init(COLOUR_SPACE_RGB, COLOUR_KIND_COMPONENTS, 0, 0, 0);
  m_stroke.Init(COLOUR_SPACE_RGB, COLOUR_KIND_NONE);
  m_noValue = findMode ? "Any" : "Unchanged";
  Create(parent, wxID_ANY, findMode ? "Find Format" : "Replace Format");
  // A virtual call made in this constructor would reach the empty AddReplaceControls of the base.
  // Only the find dialog is built here; the replace dialog calls Build from its own constructor.
  if (findMode) Build();
}

COrvaloUnekView* CFindRepFormatDialog::View() const {
  // Gives null unless the view has both its document and a PDF, so callers need a single null
  // test.
  COrvaloUnekView* view = m_pHost ? m_pHost->ActiveView() : nullptr;
  return view && view->GetDocument() && view->GetPdfDoc() ? view : nullptr;
}

void CFindRepFormatDialog::Build() {
  // m_pFont doubles as the "already built" mark, since Load calls Build at each opening.
  if (m_pFont) return;
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(3, FromDIP(4), FromDIP(6));
  m_pLabels[0] = new wxStaticText(this, wxID_ANY, "F&ont:");
  m_pFont = new wxComboBox(this, wxID_ANY, "", wxDefaultPosition, wxSize(FromDIP(220), -1), 0, nullptr, wxCB_READONLY);
  m_pFont->SetToolTip("Choose the Font Style...");
  grid->Add(m_pLabels[0], 0, wxALIGN_CENTRE_VERTICAL);
  grid->Add(m_pFont, 1, wxEXPAND);
  grid->AddSpacer(0);
  m_pLabels[1] = new wxStaticText(this, wxID_ANY, m_bFindMode ? "&Size:" : "Si&ze:");
  m_pSize = new wxComboBox(this, wxID_ANY, "", wxDefaultPosition, wxSize(FromDIP(90), -1));
  for (const char* size : kSizes) m_pSize->Append(size);
  m_pSize->SetToolTip("Choose the Font Size...");
  grid->Add(m_pLabels[1], 0, wxALIGN_CENTRE_VERTICAL);
  grid->Add(m_pSize, 0);
  grid->AddSpacer(0);
  m_pLabels[2] = new wxStaticText(this, wxID_ANY, m_bFindMode ? "Colour:" : "&Colour:");
  m_pFillCheck = new wxCheckBox(this, wxID_ANY, "&Fill");
  m_pFillCheck->SetToolTip("Enables Fill Colour window...");
  m_pFillButton = new CColourButton(this, wxID_ANY, FromDIP(wxSize(38, 24)));
  m_pFillButton->SetToolTip("Change fill, line colour and line width of text or shapes\nObject fill/line colour");
  m_pStrokeCheck = new wxCheckBox(this, wxID_ANY, "Stro&ke");
  m_pStrokeCheck->SetToolTip("Enables Stroke Colour window...");
  m_pStrokeButton = new CColourButton(this, wxID_ANY, FromDIP(wxSize(38, 24)));
  auto* colours = new wxBoxSizer(wxHORIZONTAL);
  colours->Add(m_pFillCheck, 0, wxALIGN_CENTRE_VERTICAL);
  colours->Add(m_pFillButton, 0, wxLEFT | wxRIGHT, FromDIP(4));
  colours->Add(m_pStrokeCheck, 0, wxALIGN_CENTRE_VERTICAL | wxLEFT, FromDIP(8));
  colours->Add(m_pStrokeButton, 0, wxLEFT, FromDIP(4));
  grid->Add(m_pLabels[2], 0, wxALIGN_CENTRE_VERTICAL);
  grid->Add(colours, 0);
  grid->AddSpacer(0);
  sizer->Add(grid, 0, wxALL | wxEXPAND, FromDIP(8));
  // Has to run before the event bindings below, because it sets m_pApplyStyle in the replace
  // dialog. In the find dialog it adds nothing and the pointer stays null.
  AddReplaceControls(this, sizer);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK, m_bFindMode ? "&OK" : "OK");
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  buttons->Add(ok, 0, wxALL, FromDIP(3));
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, FromDIP(3));
  buttons->Add(help, 0, wxALL, FromDIP(3));
  ok->SetDefault();
  sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, FromDIP(5));
  SetSizerAndFit(sizer);

  m_pFillButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PickColour(false); });
  m_pStrokeButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PickColour(true); });
  m_pFillCheck->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { EnableStyleControls(); });
  m_pStrokeCheck->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { EnableStyleControls(); });
  if (m_pApplyStyle) m_pApplyStyle->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { EnableStyleControls(); });
  help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowHelpTopic(m_bFindMode ? "FindFormat" : "ReplaceFormat"); });
}

void CFindRepFormatDialog::EnableStyleControls() {
  // The find dialog has no "Apply Style" box, so its style controls are on. A colour button needs
  // its own tick as well: with the style on and Fill unticked, the Fill box can be used but its
  // button cannot.
  const bool on = !m_pApplyStyle || m_pApplyStyle->GetValue();
  for (wxWindow* w : {static_cast<wxWindow*>(m_pFont), static_cast<wxWindow*>(m_pSize),
                      static_cast<wxWindow*>(m_pFillCheck), static_cast<wxWindow*>(m_pStrokeCheck)})
    w->Enable(on);
  for (wxStaticText* label : m_pLabels) label->Enable(on);
  m_pFillButton->Enable(on && m_pFillCheck->GetValue());
  m_pStrokeButton->Enable(on && m_pStrokeCheck->GetValue());
}

void CFindRepFormatDialog::UpdateColourButtons() {
  showOn(m_pFillButton, m_fill);
  showOn(m_pStrokeButton, m_stroke);
}

void CFindRepFormatDialog::PickColour(bool stroke) {
  CColourPickerLineWidth picker(View(), m_stroke, m_fill, false, false);
  picker.ChooseActive(!stroke);
  if (picker.DoModal() != IDOK) return;
  // The picker is given both colours, but only the one whose button was pressed is taken back. A
  // change made to the other one in the picker is dropped.
  if (stroke) m_stroke = picker.GetLineValue();
  else m_fill = picker.GetFillValue();
  UpdateColourButtons();
}

// Needs a filled font list, because entry 0 is read as the no-value label; Load appends that label
// before it calls this. With no selection, or no common font, the font list goes to entry 0.
void CFindRepFormatDialog::ShowSelectionFormat(ZPTLSelect* selection) {
  float size = 0;
  ZPFont* font = selection ? zpTLSelectGetCommonFontSize(selection, &size) : nullptr;
  dvkErrorClear();
  int at = 0;
  if (font) {
    // The list's entry of the same name as font names compare (subset prefix, punctuation and
    // spaces aside).
    char name[100] = "";
    zpFontGetName(font, name, sizeof name);
    std::vector<std::string> names;
    // The names are copied in list order, label included, so the index that FontEntryForName
    // returns is also the index in the control.
    for (unsigned i = 0; i < m_pFont->GetCount(); i++) names.push_back(m_pFont->GetString(i).utf8_string());
    names[0].clear();  // the no-value label is no font
    const int found = name[0] ? FontEntryForName(names, name) : -1;
    // Leaves out -1 for no match as well as 0, the label's own place.
    if (found > 0) at = found;
  }
  m_pFont->SetSelection(at);
  if (size > 0) {
    const wxString text = SelectionSizeText(size);
    const int entry = m_pSize->FindString(text, true);
    // A size that is in the list is selected as an entry; another one, such as 11, is put in the
    // edit field as text.
    if (entry != wxNOT_FOUND) m_pSize->SetSelection(entry);
    else m_pSize->SetValue(text);
  } else {
    m_pSize->SetSelection(0);
  }
}

void CFindRepFormatDialog::Load() {
  Build();
  COrvaloUnekView* view = View();
  ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
  // The fonts: the document's, and for a replacement the installed ones too.
  m_pFont->Clear();
  m_pFont->Append(m_noValue);
  for (const std::string& name : DocumentFontNames(pdf)) m_pFont->Append(wxString::FromUTF8(name));
  // A search can only find fonts the document has, so the installed ones are offered for a
  // replacement alone, and only when system fonts are allowed.
  if (!m_bFindMode && pdf && !zpGetNoSystemFonts()) {
    int32_t count = 0;
    ZPFontListEntry* installed = InstalledFontList(pdf, &count);
    // A null list ends the loop at once. Entries without a name are passed over, and so are names
    // already in the list, which keeps a font that is both in the document and installed from
    // showing twice.
    for (int32_t i = 0; installed && i < count; i++)
      if (installed[i].name[0] && m_pFont->FindString(wxString::FromUTF8(installed[i].name), true) == wxNOT_FOUND)
        m_pFont->Append(wxString::FromUTF8(installed[i].name));
  }
  dvkErrorClear();
  // Turns the placeholder at the top of the sizes into "Any" or "Unchanged", the text that
  // TransferDataFromWindow passes to SizeFromBox as the label for no size.
  m_pSize->SetString(0, m_noValue);
  m_pFont->SetSelection(wxNOT_FOUND);
  m_pSize->SetSelection(wxNOT_FOUND);
  m_pSize->SetValue("");
  bool shown = false;
  if (m_bInitFromSelection && view) {
    CTextEditor* editor = view->FindTextEditor();
    if (editor && editor->Cursor().Selection()) {
      ShowSelectionFormat(editor->Cursor().Selection());
      shown = true;
    }
  }
  if (!shown) {
    // A font kept from an earlier opening may be missing from the list now, for example after a
    // change of document. The list then falls back to the no-value entry.
    const int at = m_fontName.empty() ? 0 : m_pFont->FindString(m_fontName, true);
    m_pFont->SetSelection(at == wxNOT_FOUND ? 0 : at);
    if (m_fSize > 0) m_pSize->SetValue(StoredSizeText(m_fSize));
    else m_pSize->SetSelection(0);
  }
  // The colours of the selection or of the tools, when they were never taken or the selection is
  // to be shown; a replacement keeps its colours after its first opening.
  if ((!m_bColoursTaken || m_bInitFromSelection) && (m_bFindMode || m_bFirstOpening)) {
    if (view) {
      ColourValue fill, line;
      float width = 0;
      std::string fillName, lineName;
      int32_t stroked = 0;
      // When the view has no colours to give, the kept ones stay. The two ticks are cleared either
      // way, so a colour taken from the page is used only after the user ticks it.
      if (GetCurrentColours(view, &fill, &line, &width, &fillName, &lineName, &stroked)) {
        m_fill = fill;
        m_stroke = line;
      }
      m_pFillCheck->SetValue(false);
      m_pStrokeCheck->SetValue(false);
    } else if (!m_bColoursTaken) {
      m_pFillCheck->SetValue(false);
      m_pStrokeCheck->SetValue(false);
    }
    m_bColoursTaken = true;
  }
  // On later openings of the replace dialog the ticks come from the last OK, which undoes ticks
  // changed before a Cancel. The value -1 means there was no OK yet, and the boxes are left as
  // they are.
  if (!m_bFindMode && !m_bFirstOpening) {
    if (m_nFill != -1) m_pFillCheck->SetValue(m_nFill != 0);
    if (m_nStroke != -1) m_pStrokeCheck->SetValue(m_nStroke != 0);
  }
  if (m_pApplyStyle) m_pApplyStyle->SetValue(GetProfileInt(kSection, "Use Style", 0) != 0);
  LoadReplaceControls();
  UpdateColourButtons();
  // Comes after all the boxes are set, because it reads their ticks to decide what to enable.
  EnableStyleControls();
  m_bFirstOpening = false;
}

int CFindRepFormatDialog::DoModal() {
  Load();
  return CBCGPDialogStyled::DoModal();
}

bool CFindRepFormatDialog::TransferDataFromWindow() {
  // With the style off, the results below all say "no value": an empty font name, size 0, and 0
  // for fill and stroke. The two colours themselves are kept.
  const bool style = !m_pApplyStyle || m_pApplyStyle->GetValue();
  if (m_pApplyStyle) WriteProfileInt(kSection, "Use Style", style ? 1 : 0);
  const wxString font = m_pFont->GetValue();
  m_fontName = style && font != m_noValue ? font : wxString();
  m_fSize = style ? SizeFromBox(m_pSize->GetValue(), m_noValue) : 0;
  m_nFill = style && m_pFillCheck->GetValue() ? 1 : 0;
  m_nStroke = style && m_pStrokeCheck->GetValue() ? 1 : 0;
  StoreReplaceControls();
  return true;
}

// ---- Replace Format ------------------------------------------------------------------------------

CRepFormatDialog::CRepFormatDialog(wxWindow* parent, ViewHost* frame) : CFindRepFormatDialog(false, parent, frame) {
  // By now the object is a CRepFormatDialog, so the AddReplaceControls call inside Build reaches
  // the override below.
  Build();
  LoadReplaceControls();
}

void CRepFormatDialog::AddReplaceControls(wxWindow* parent, wxSizer* sizer) {
  auto* group = new wxStaticBoxSizer(wxVERTICAL, parent, "After Replacement:");
  wxWindow* box = group->GetStaticBox();
  auto* grid = new wxFlexGridSizer(2, FromDIP(4), FromDIP(6));
  m_pReflow = new wxChoice(box, wxID_ANY);
  for (const char* s : {"New Text Only", "Containing Line", "Containing Paragraph"}) m_pReflow->Append(s);
  grid->Add(new wxStaticText(box, wxID_ANY, "&Reflow:"), 0, wxALIGN_CENTRE_VERTICAL);
  grid->Add(m_pReflow, 0, wxEXPAND);
  // The two alignment lists share one place; one of them shows at a time.
  m_pAlign = new wxChoice(box, wxID_ANY);
  for (const char* s : {"Auto", "Left", "Centre", "Right", "Full"}) m_pAlign->Append(s);
  // The same word has different indexes in the two lists: "Left" is 1 in the five-entry list and 0
  // in this one. That is why their selections are kept apart, in m_nAlign and m_nAlign3.
  m_pAlign3 = new wxChoice(box, wxID_ANY);
  for (const char* s : {"Left", "Centre", "Right"}) m_pAlign3->Append(s);
  auto* lists = new wxBoxSizer(wxHORIZONTAL);
  lists->Add(m_pAlign, 1);
  lists->Add(m_pAlign3, 1);
  grid->Add(new wxStaticText(box, wxID_ANY, "&Alignment:"), 0, wxALIGN_CENTRE_VERTICAL);
  grid->Add(lists, 0, wxEXPAND);
  group->Add(grid, 0, wxALL | wxEXPAND, FromDIP(4));
  m_pResetSpacing = new wxCheckBox(box, wxID_ANY, "Reset le&tter spacing");
  group->Add(m_pResetSpacing, 0, wxALL, FromDIP(4));
  sizer->Add(group, 0, wxLEFT | wxRIGHT | wxEXPAND, FromDIP(8));
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  m_pApplyStyle = new wxCheckBox(parent, wxID_ANY, "Apply &Style:");
  m_pFit = new wxCheckBox(parent, wxID_ANY, "&Fit text");
  row->Add(m_pApplyStyle, 0, wxALL, FromDIP(4));
  row->Add(m_pFit, 0, wxALL, FromDIP(4));
  sizer->Add(row, 0, wxLEFT | wxRIGHT, FromDIP(8));
  m_pReflow->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { UpdateReflowControls(); });
  m_pFit->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnFitText(); });
}

void CRepFormatDialog::UpdateReflowControls() {
  if (!m_pReflow) return;
  const ReflowControls c = ReflowControlsFor(m_pReflow->GetSelection());
  m_pAlign->Show(c.fiveShown);
  m_pAlign->Enable(c.fiveEnabled);
  m_pAlign3->Show(c.threeShown);
  m_pAlign3->Enable(c.threeEnabled);
  m_pFit->Enable(c.fitEnabled);
  m_pReflow->SetToolTip(c.tip);
  // The two lists share one sizer row, so hiding one and showing the other needs a new layout
  // before the shown one fills the place.
  Layout();
}

void CRepFormatDialog::OnFitText() {
  // Unticking the box opens nothing; only a fresh tick leads to the fitting dialog.
  if (!m_pFit->GetValue()) return;
  COrvaloUnekView* view = View();
  SkipActiveViewPaints(1);
  CGalleyFittingSimple fitting(view, this);
  if (fitting.DoModal() != IDOK) SkipActiveViewPaints(1);
}

void CRepFormatDialog::LoadReplaceControls() {
  m_pReflow->SetSelection(m_nReflow);
  m_pAlign->SetSelection(m_nAlign);
  m_pAlign3->SetSelection(m_nAlign3);
  m_pResetSpacing->SetValue(m_bResetSpacing != 0);
  m_pFit->SetValue(m_bFit != 0);
  // Setting a selection from code sends no choice event, so the controls that depend on the reflow
  // entry are brought in line by hand, after that entry is set.
  UpdateReflowControls();
}

void CRepFormatDialog::StoreReplaceControls() {
  // A list with nothing selected returns -1, which is stored as entry 0.
  m_nReflow = std::max(0, m_pReflow->GetSelection());
  m_nAlign = std::max(0, m_pAlign->GetSelection());
  m_nAlign3 = std::max(0, m_pAlign3->GetSelection());
  m_bResetSpacing = m_pResetSpacing->GetValue() ? 1 : 0;
  // A tick that the current reflow choice has greyed out does not count: ticked but disabled
  // stores 0.
  m_bFit = m_pFit->GetValue() && m_pFit->IsEnabled() ? 1 : 0;
  // Read at OK, so that changes made in the fitting dialog since the tick are included. With
  // m_bFit at 0, m_fitting keeps whatever it held before.
  if (m_bFit) LoadGalleyFittingOptions(&m_fitting);
}
