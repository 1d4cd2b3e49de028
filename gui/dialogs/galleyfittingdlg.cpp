// The text fitting dialog.
#include "gui/dialogs/galleyfittingdlg.h"

#include <cmath>
#include <cstdlib>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "gui/controls/messagebox.h"
#include "gui/dialogs/textspacingdlg.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "platform/gui/profile.h"
#include "text/zptline.h"

namespace {

// One profile key of the settings: a switch or whole number, a scale factor kept times 1000, or a
// spacing kept as its magnitude with a separate sign key.
struct Key {
  const char* name;
  int32_t ZPAutofitSettings::*whole;
  float ZPAutofitSettings::*real;
  const char* signName;
  // Given in the setting's own units, before any scaling: 0.7 is looked up as 700, and -35 as
  // magnitude 35 with sign 1.
  double fallback;
};

// Loading and saving both walk this one table, so a row added here is read and written alike. Each
// row sets either whole or real, and a sign key goes only with a whole field. The names are what
// the profile holds: renaming one makes its stored value fall back to the default.
constexpr Key kKeys[] = {
    {"shrinkEnable", &ZPAutofitSettings::doShrink, nullptr, nullptr, 0},
    {"shrinkDoFonts", &ZPAutofitSettings::shrinkFonts, nullptr, nullptr, 0},
    {"shrinkDoLeading", &ZPAutofitSettings::shrinkLeading, nullptr, nullptr, 0},
    {"stretchEnable", &ZPAutofitSettings::doStretch, nullptr, nullptr, 0},
    {"stretchDoFonts", &ZPAutofitSettings::stretchFonts, nullptr, nullptr, 0},
    {"stretchDoLeading", &ZPAutofitSettings::stretchLeading, nullptr, nullptr, 0},
    {"minFontSize", nullptr, &ZPAutofitSettings::minFontSize, nullptr, 0.7},
    {"maxFontSize", nullptr, &ZPAutofitSettings::maxFontSize, nullptr, 1.3},
    {"onlyFitIfOverset", &ZPAutofitSettings::onlyFitIfOverSet, nullptr, nullptr, 1},
    {"alignment", &ZPAutofitSettings::alignment, nullptr, nullptr, 'T'},
    {"doLeading", &ZPAutofitSettings::doLeading, nullptr, nullptr, 1},
    {"doParaSpace", &ZPAutofitSettings::doParaSpace, nullptr, nullptr, 0},
    {"minParaSpace", nullptr, &ZPAutofitSettings::minParaSpace, nullptr, 0},
    {"maxParaSpace", nullptr, &ZPAutofitSettings::maxParaSpace, nullptr, 10},
    {"doFontSize", &ZPAutofitSettings::doFontSize, nullptr, nullptr, 0},
    {"doCharSpace", &ZPAutofitSettings::doCharSpace, nullptr, nullptr, 1},
    {"minCharSpace", &ZPAutofitSettings::minCharSpace, nullptr, "minCharIsNegative", -35},
    {"maxCharSpace", &ZPAutofitSettings::maxCharSpace, nullptr, "maxCharIsNegative", 50},
    {"doWordSpace", &ZPAutofitSettings::doWordSpace, nullptr, nullptr, 1},
    {"minWordSpace", &ZPAutofitSettings::minWordSpace, nullptr, "minWordIsNegative", 0},
    {"maxWordSpace", &ZPAutofitSettings::maxWordSpace, nullptr, "maxWordIsNegative", 200},
    {"minLeading", nullptr, &ZPAutofitSettings::minLeading, nullptr, 0.6},
    {"maxLeading", nullptr, &ZPAutofitSettings::maxLeading, nullptr, 2.0},
};

// The check boxes' labels and the switches they show (the two letter-spacing boxes show none).
struct BoxRow {
  const char* label;
  // Null for a box that has no setting; ShowSettings and OnBoxChanged both skip such rows.
  int32_t ZPAutofitSettings::*field;
};
// Indexed by CGalleyFittingSimple::Box, so the rows must stay in the order of that enumeration.
constexpr BoxRow kBoxes[CGalleyFittingSimple::BOX_COUNT] = {
    {"Try to shrink to fit", &ZPAutofitSettings::doShrink},
    {"Reduce font size by:", &ZPAutofitSettings::shrinkFonts},
    {"Reduce line spacing", &ZPAutofitSettings::shrinkLeading},
    {"Reduce letter spacing", nullptr},
    {"Try to stretch to fit", &ZPAutofitSettings::doStretch},
    {"Increase font size", &ZPAutofitSettings::stretchFonts},
    {"Increase line spacing", &ZPAutofitSettings::stretchLeading},
    {"Increase letter spacing", nullptr},
};

}  // namespace

// ---- Rules

void LoadGalleyFittingOptions(ZPAutofitSettings* s) {
  // A null record is ignored and the profile is not read.
  if (!s) return;
  *s = ZPAutofitSettings{};
  for (const Key& k : kKeys) {
    if (k.real) {
      // The default is scaled like a stored value, so a missing key and a saved default give the
      // same factor: 1.3 becomes 1300 and comes back as 1.3.
      const int stored = GetProfileInt(kGalleyFittingSection, k.name, int(std::lround(k.fallback * 1000)));
      s->*k.real = float(stored / 1000.0);
    } else if (k.signName) {
      const int magnitude = GetProfileInt(kGalleyFittingSection, k.name, std::abs(int(k.fallback)));
      const bool negative = GetProfileInt(kGalleyFittingSection, k.signName, k.fallback < 0 ? 1 : 0) != 0;
      // The sign key alone decides the sign. A magnitude stored as -35 with sign 0 loads as 35,
      // and with sign 1 as -35.
      s->*k.whole = negative ? -std::abs(magnitude) : std::abs(magnitude);
    } else {
      s->*k.whole = GetProfileInt(kGalleyFittingSection, k.name, int(k.fallback));
    }
  }
}

void SaveGalleyFittingOptions(const ZPAutofitSettings& s) {
  for (const Key& k : kKeys) {
    if (k.real) {
      // Rounded: truncating would store 0.7 as 699 and lose a thousandth at every save.
      WriteProfileInt(kGalleyFittingSection, k.name, int(std::lround(double(s.*k.real) * 1000)));
    } else if (k.signName) {
      WriteProfileInt(kGalleyFittingSection, k.name, std::abs(s.*k.whole));
      // Zero is written with sign 0, so it loads as plain zero.
      WriteProfileInt(kGalleyFittingSection, k.signName, s.*k.whole < 0 ? 1 : 0);
    } else {
      WriteProfileInt(kGalleyFittingSection, k.name, s.*k.whole);
    }
  }
}

// Rounds twice, first to a whole percent and then to the nearest ten. A scale of 0.84 gives 16,
// then (16 + 5) / 10 * 10 = 20; 0.7 gives 30.
int FittingReductionPercent(float minFontScale) {
  const int percent = int(std::lround(100.0 * (1.0 - double(minFontScale))));
  return (percent + 5) / 10 * 10;
}

// Matches the list built in the constructor, where entry 2 reads "30": 1 - (0.2 + 0.1) = 0.7.
float FittingScaleOfEntry(int index) { return float(1.0 - (index / 10.0 + 0.1)); }

// Works from the settings alone and touches no control, so OnBoxChanged must copy the boxes into
// the settings before it asks.
FittingEnables FittingEnabling(const ZPAutofitSettings& s) {
  FittingEnables e{};
  e.reduceFonts = e.reduceLeading = s.doShrink != 0;
  e.increaseFonts = e.increaseLeading = s.doStretch != 0;
  // The list follows its own box, also while that box is disabled.
  e.percentList = s.shrinkFonts != 0;
  // The letter-spacing boxes have no setting of their own and simply repeat the shrink and stretch
  // switches.
  e.reduceLetterChecked = s.doShrink != 0;
  e.increaseLetterChecked = s.doStretch != 0;
  return e;
}

void GalleyFittingSettingsOf(ZPTextGalley* box, ZPAutofitSettings* s) {
  zpGalleyGetAutofit(s, box);
  // Only the minimum is tested, and both limits are then replaced together.
  if (s->minFontSize < 0) {
    s->minFontSize = 0.7f;
    s->maxFontSize = 1.3f;
  }
}

// ---- The dialog

CGalleyFittingSimple::CGalleyFittingSimple(COrvaloUnekView* view, wxWindow* parent)
    : CBCGPDialogStyled(parent, wxID_ANY, "Text Fitting"), m_pView(view) {
  zpTLAutofitInit(&m_settings);
  // A box counts as being edited only while text editing is active and the caret stands in a line;
  // the galley is then reached through the first line of that text. Otherwise m_pGalley stays
  // null, which selects the profile's settings here and the view's defaults in Store.
  CTextEditor* editor = view && view->IsTextEditActive() ? view->FindTextEditor() : nullptr;
  ZPTLine* first = editor && editor->Cursor().CaretLine() ? zpTLGetFirstLine(editor->Cursor().CaretLine()) : nullptr;
  m_pGalley = first ? first->galley : nullptr;
  if (m_pGalley)
    GalleyFittingSettingsOf(m_pGalley, &m_settings);
  else
    LoadGalleyFittingOptions(&m_settings);

  const int gap = FromDIP(8);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(new wxStaticText(this, wxID_ANY,
                               "What should be done when there is too much or too little text in a text box?"),
              0, wxALL, gap);
  for (int i = 0; i < BOX_COUNT; i++) {
    m_pBoxes[size_t(i)] = new wxCheckBox(this, wxID_ANY, kBoxes[i].label);
    const bool head = i == SHRINK || i == STRETCH;
    if (i == SHRINK_FONTS) {
      auto* row = new wxBoxSizer(wxHORIZONTAL);
      row->Add(m_pBoxes[size_t(i)], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap / 2);
      m_pPercent = new wxChoice(this, wxID_ANY);
      // Entry i reads 10 * (i + 1). FittingScaleOfEntry computes from the index alone, so a
      // changed step or start must be changed there too.
      for (int p = 10; p <= 90; p += 10) m_pPercent->Append(wxString::Format("%d", p));
      row->Add(m_pPercent, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap / 2);
      row->Add(new wxStaticText(this, wxID_ANY, "%"), 0, wxALIGN_CENTER_VERTICAL);
      column->Add(row, 0, wxLEFT | wxBOTTOM, 3 * gap);
    } else {
      // The boxes under each of the two switches stand indented.
      column->Add(m_pBoxes[size_t(i)], 0, wxLEFT | wxBOTTOM, head ? gap : 3 * gap);
    }
    // These two get no handler because the user cannot change them; OnBoxChanged sets their ticks.
    if (i == SHRINK_LETTERS || i == STRETCH_LETTERS)
      m_pBoxes[size_t(i)]->Disable();
    else
      m_pBoxes[size_t(i)]->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnBoxChanged(); });
  }
  m_pPercent->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnPercentChosen(); });
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  buttons->Add(ok, 0, wxALL, gap / 2);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, gap / 2);
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  help->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowHelpTopic("TextFitting"); });
  buttons->Add(help, 0, wxALL, gap / 2);
  column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, gap);
  SetSizerAndFit(column);
  ApplyVisualManagerStyle();
  // Has to come after the loop, since it uses every box and the percentage list.
  ShowSettings();
  CentreOnParent();
}

void CGalleyFittingSimple::ShowSettings() {
  // SetValue raises no check box event, so OnBoxChanged does not run while only some boxes are
  // filled; it would copy the unfilled ones back over the settings.
  for (int i = 0; i < BOX_COUNT; i++)
    if (kBoxes[i].field) m_pBoxes[size_t(i)]->SetValue(m_settings.*kBoxes[i].field != 0);
  const wxString percent = wxString::Format("%d", FittingReductionPercent(m_settings.minFontSize));
  const int at = m_pPercent->FindString(percent, true);
  // A scale of 1.0 gives "0", which the list lacks, so no entry is selected. The setting itself is
  // left alone: 0.84 shows as 20 and remains 0.84 unless the user picks an entry.
  if (at != wxNOT_FOUND) m_pPercent->SetSelection(at);
  OnBoxChanged();
}

void CGalleyFittingSimple::OnBoxChanged() {
  // All boxes are read on every change, including disabled ones, so switching shrinking off keeps
  // the choices beneath it for when it is switched on again.
  for (int i = 0; i < BOX_COUNT; i++)
    if (kBoxes[i].field) m_settings.*kBoxes[i].field = m_pBoxes[size_t(i)]->GetValue() ? 1 : 0;
  const FittingEnables e = FittingEnabling(m_settings);
  m_pBoxes[SHRINK_FONTS]->Enable(e.reduceFonts);
  m_pBoxes[SHRINK_LEADING]->Enable(e.reduceLeading);
  m_pBoxes[STRETCH_FONTS]->Enable(e.increaseFonts);
  m_pBoxes[STRETCH_LEADING]->Enable(e.increaseLeading);
  m_pBoxes[SHRINK_LETTERS]->SetValue(e.reduceLetterChecked);
  m_pBoxes[STRETCH_LETTERS]->SetValue(e.increaseLetterChecked);
  m_pPercent->Enable(e.percentList);
}

void CGalleyFittingSimple::OnPercentChosen() {
  const int index = m_pPercent->GetSelection();
  // Only the minimum scale changes; the maximum is carried through as it was loaded.
  if (index != wxNOT_FOUND) m_settings.minFontSize = FittingScaleOfEntry(index);
}

// Works on the galley found when the dialog was constructed, so that text box must still exist
// when the dialog closes.
void CGalleyFittingSimple::Store() {
  if (m_pGalley) {
    if (zpGalleyApplyAutofit(&m_settings, m_pGalley) != 0) ShowLastError();
  } else if (m_pView) {
    m_pView->StoreDefaultAutofit(&m_settings);
  }
  // Reached on every path, even when the galley refused the settings, so the next dialog opened
  // without a text box starts from this choice.
  SaveGalleyFittingOptions(m_settings);
}

int CGalleyFittingSimple::DoModal() {
  const int answer = CBCGPDialogStyled::DoModal();
  // Until this point changes live only in m_settings, so Cancel has nothing to undo.
  if (answer == IDOK) Store();
  return answer;
}
