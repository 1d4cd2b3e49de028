// The Resize Pages dialog.
#include "gui/dialogs/resizepagedialog.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "gui/controls/buttonst.h"
#include "gui/controls/messagebox.h"
#include "gui/dialogs/pagechoice.h"
#include "gui/dialogs/pagesizefields.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pageunits.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"

namespace {

// Lets the user pick a new page size, checks it against the chosen pages and hands it to the view.
// The constructor builds the controls, binds their events and fills them from the profile; the
// handlers then keep the edits, the unit and the lock in step through m_fWidth, m_fHeight and
// m_nUnit. Sizes pass through points when the unit changes or a page is checked. ReadFields must
// succeed before Apply, because it stores the unit, size and content choice that Apply sends.
constexpr const char* kSection = "ResizePageDialog";
constexpr int kUnitCount = UNIT_PICAS + 1;

// The page units' combo texts: percent, then the size fields' units (inches ... picas).
wxString unitText(int unit) { return unit == UNIT_PERCENT ? wxString("percent") : wxString(SizeUnitName(unit - 1)); }

// A whole number as "%d", any other as "%.2f" (a point before the decimals in every language); -1
// an empty edit.
wxString sizeText(float value) {
  if (value == -1) return wxString();
  const double whole = std::round(value);
  // The tolerance hides float noise left by unit conversions: 612.0003 shows as 612, while 8.5
  // shows as 8.50.
  if (std::fabs(value - whole) < 0.0005) return wxString::Format("%d", int(whole));
  return TwoDecimals(value);
}

// The edit as a number, without a test: empty -1, otherwise what a decimal conversion reads.
float leniently(const wxTextCtrl* edit) {
  const std::string text = edit->GetValue().Strip(wxString::both).utf8_string();
  // strtod reads as far as it can and nothing is reported here: "12x" gives 12 and "abc" gives 0.
  // Callers that need a verdict use ReadSizeEdits.
  return text.empty() ? -1.0f : float(std::strtod(text.c_str(), nullptr));
}

}  // namespace

ResizePageDialog::ResizePageDialog(wxWindow* parent, COrvaloUnekView* view, ZPDoc* pdf)
    : PageRangeDialog(parent, view, "Resize Pages", RANGE_ALL), m_pdf(pdf) {
  // If the page count is still 0, the document's own count is used, and this must come before
  // ProposedPages reads m_nPageCount.
  if (pdf && GetPageCount() == 0) SetRangePageCount(zpDocPageMapCount(pdf));
  const auto [first, last] = ProposedPages(m_nCurrent, m_nPageCount);
  SetRange(first + 1, last + 1);
  wxSizer* sizer = GetSizer();
  sizer->Add(new wxStaticText(this, wxID_ANY, "New Size"), 0, wxLEFT | wxTOP, 6);
  // Made in tab order; each radio group in one run.
  m_pStandard = new wxRadioButton(this, wxID_ANY, "&Standard:", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_pCustom = new wxRadioButton(this, wxID_ANY, "&Custom:");
  m_pSize = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, StandardPageSizeNames());
  m_pPortrait = new wxRadioButton(this, wxID_ANY, "P&ortrait", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_pLandscape = new wxRadioButton(this, wxID_ANY, "&Landscape");
  auto* widthLabel = new wxStaticText(this, wxID_ANY, "&Width:");
  m_pWidth = new wxTextCtrl(this, wxID_ANY);
  auto* heightLabel = new wxStaticText(this, wxID_ANY, "&Height:");
  m_pHeight = new wxTextCtrl(this, wxID_ANY);
  m_pLock = new CButtonST;
  m_pLock->Create(this, wxID_ANY);
  m_pLock->SetTooltipText("Keep the width and height in proportion");
  auto* unitsLabel = new wxStaticText(this, wxID_ANY, "&Units:");
  wxArrayString units;
  for (int i = 0; i < kUnitCount; i++) units.Add(unitText(i));
  m_pUnits = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, units);
  m_pContents = new wxCheckBox(this, wxID_ANY, "&Apply to page contents");
  auto* standard = new wxBoxSizer(wxHORIZONTAL);
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pStandard, m_pSize, m_pPortrait, m_pLandscape})
    standard->Add(w, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  sizer->Add(standard);
  auto* custom = new wxBoxSizer(wxHORIZONTAL);
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pCustom, widthLabel, m_pWidth, heightLabel, m_pHeight, m_pLock,
                                                      unitsLabel, m_pUnits})
    custom->Add(w, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  sizer->Add(custom);
  sizer->Add(m_pContents, 0, wxALL, 4);
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  help->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowHelpTopic("Resize"); });
  sizer->Add(help, 0, wxALL, 4);
  Finish();

  m_pStandard->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnStandard(); });
  m_pCustom->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnCustom(); });
  m_pSize->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnSizeChosen(); });
  m_pPortrait->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnSizeChosen(); });
  m_pLandscape->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnSizeChosen(); });
  m_pUnits->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnUnitChanged(); });
  m_pLock->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnLock(); });
  m_pWidth->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnWidthChanged(); });
  m_pHeight->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnHeightChanged(); });
  for (wxTextCtrl* edit : {m_pWidth, m_pHeight})
    edit->Bind(wxEVT_KILL_FOCUS, [this, edit](wxFocusEvent& event) {
      OnSizeEditLeft(edit);
      event.Skip();
    });
  FillFromProfile();
}

void ResizePageDialog::FillFromProfile() {
  m_bInitialising = true;
  const int unit = GetProfileInt(kSection, "initUnitIndex", UNIT_PERCENT);
  m_nUnit = unit >= 0 && unit < kUnitCount ? unit : UNIT_PERCENT;
  m_pUnits->SetSelection(m_nUnit);
  // Sizes are kept as whole hundredths: 10000 is 100.00 and 850 is 8.50. An edit saved empty is
  // -100, which becomes -1 and shows empty again.
  m_fWidth = GetProfileInt(kSection, "initWidth", 10000) / 100.0f;
  m_fHeight = GetProfileInt(kSection, "initHeight", 10000) / 100.0f;
  SetSizeEdits(m_fWidth, m_fHeight, 0);
  // Restored before the mode is chosen below, because OnStandard switches the lock off; the stored
  // lock therefore survives only in custom mode.
  m_bConstrain = GetProfileInt(kSection, "initConstrain", 1) != 0;
  ShowLock();
  m_pContents->SetValue(GetProfileInt(kSection, "initPageContents", 1) != 0);
  (GetProfileInt(kSection, "initPortrait", 1) != 0 ? m_pPortrait : m_pLandscape)->SetValue(true);
  const int index = GetProfileInt(kSection, "initSizeIndex", DefaultSizeIndexForUser());
  m_pSize->SetSelection(index >= 0 && index < kStandardPageSizeCount ? index : kSizeUSLetter);
  // The first opening is a custom size of 100 percent: OK then changes nothing.
  if (GetProfileInt(kSection, "initCustomSize", 1) != 0) OnCustom();
  else OnStandard();
  m_bInitialising = false;
}

void ResizePageDialog::SetSizeEdits(float width, float height, int which) {
  // Makes OnWidthChanged and OnHeightChanged ignore text written by the program. It is a plain
  // flag, not a counter: it is off when this returns, whatever it was before.
  m_bSettingText = true;
  // The side being typed in is left alone so that the caret and the half-typed number stay. Only
  // -1 empties it regardless of which.
  if (which != 1 || width == -1) m_pWidth->ChangeValue(sizeText(which == 1 ? -1 : width));
  if (which != 2 || height == -1) m_pHeight->ChangeValue(sizeText(which == 2 ? -1 : height));
  m_bSettingText = false;
}

void ResizePageDialog::ShowLock() { m_pLock->SetLabel(m_bConstrain ? "Locked" : "Unlocked"); }

void ResizePageDialog::OnStandard() {
  m_pStandard->SetValue(true);
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pSize, m_pPortrait, m_pLandscape}) w->Enable();
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pUnits, m_pWidth, m_pHeight}) w->Disable();
  m_pLock->Enable(false);
  // A paper size fixes both sides, so the lock is dropped. OnCustom does not bring it back: the
  // user has to lock again.
  m_bConstrain = false;
  ShowLock();
}

void ResizePageDialog::OnCustom() {
  m_pCustom->SetValue(true);
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pSize, m_pPortrait, m_pLandscape}) w->Disable();
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pUnits, m_pWidth, m_pHeight}) w->Enable();
  m_pLock->Enable(true);
}

void ResizePageDialog::OnSizeChosen() {
  float width = 0, height = 0;
  // Works in points first and converts for display: portrait US Letter is 612 x 792 points and
  // shows as 8.50 x 11 in inches.
  StandardPageSizePoints(m_pSize->GetSelection(), m_pLandscape->GetValue(), &width, &height);
  // Percent refers to the view's current page.
  ZPPage* page = m_pdf ? zpDocGetPage(m_pdf, m_nCurrent) : nullptr;
  PointsToUnit(page, m_nUnit, &width, &height);
  if (page) zpPageRelease(page);
  m_bSettingText = true;
  WriteSizeEdits(m_pWidth, m_pHeight, width, height);
  m_bSettingText = false;
  m_fWidth = width;
  m_fHeight = height;
  OnStandard();
}

void ResizePageDialog::OnUnitChanged() {
  const int unit = m_pUnits->GetSelection() >= 0 ? m_pUnits->GetSelection() : UNIT_POINTS;
  float width = leniently(m_pWidth), height = leniently(m_pHeight);
  ZPPage* page = m_pdf ? zpDocGetPage(m_pdf, m_nCurrent) : nullptr;
  // The conversions would turn the empty mark -1 into an ordinary number (-1 inch is -72 points),
  // so the values as read are kept to recognise it afterwards.
  const float w = width, h = height;
  // The old unit leads to points and points lead to the new one: 8.5 inches become 612 points,
  // then 51 picas. m_nUnit must keep the old unit until this is done.
  UnitToPoints(page, m_nUnit, &width, &height);
  PointsToUnit(page, unit, &width, &height);
  if (page) zpPageRelease(page);
  m_nUnit = unit;
  m_fWidth = w == -1 ? -1 : width;
  m_fHeight = h == -1 ? -1 : height;
  SetSizeEdits(m_fWidth, m_fHeight, 0);
}

void ResizePageDialog::OnLock() {
  if (m_bConstrain) {
    m_bConstrain = false;
  } else {
    // In percent the two sides become one value: the one typed last.
    if (m_nUnit == UNIT_PERCENT) {
      m_bSettingText = true;
      // With 50 in the width and 80 typed last in the height, both become 80. The members are
      // copied too, because the typing handlers ignore this change.
      if (m_bLastEditedHeight) {
        m_pWidth->ChangeValue(m_pHeight->GetValue());
        m_fWidth = m_fHeight;
      } else {
        m_pHeight->ChangeValue(m_pWidth->GetValue());
        m_fHeight = m_fWidth;
      }
      m_bSettingText = false;
    }
    m_bConstrain = true;
  }
  ShowLock();
}

void ResizePageDialog::OnWidthChanged() {
  if (m_bSettingText) return;
  float width = 0, height = 0;
  // An edit that does not read, an empty width (-1) or one under about 0.01 is ignored, and the
  // members keep the last good pair. The 0.001 absorbs rounding, so a typed 0.01 passes.
  if (!ReadSizeEdits(&width, &height, false) || width + 0.001f < 0.01f) return;
  if (m_bConstrain) {
    if (m_nUnit == UNIT_PERCENT) {
      height = width;
      SetSizeEdits(width, height, 1);
    } else if (m_fWidth > 0 && m_fHeight > 0) {
      // The ratio comes from the unrounded members, not from the edits. From 8.5 x 11, typing 17
      // first gives 1 x 1.294 and then 17 x 22; going by the 1.29 shown would end at 21.93.
      height = width / m_fWidth * m_fHeight;
      SetSizeEdits(width, height, 1);
    }
  }
  m_bLastEditedHeight = false;
  m_fWidth = width;
  m_fHeight = height;
}

void ResizePageDialog::OnHeightChanged() {
  if (m_bSettingText) return;
  float width = 0, height = 0;
  // Only the height has to be usable: an empty width reads as -1, which is replaced when the lock
  // supplies a width and stored as it is otherwise.
  if (!ReadSizeEdits(&width, &height, false) || height + 0.001f < 0.01f) return;
  if (m_bConstrain) {
    if (m_nUnit == UNIT_PERCENT) {
      width = height;
      SetSizeEdits(width, height, 2);
    } else if (m_fWidth > 0 && m_fHeight > 0) {
      width = height / m_fHeight * m_fWidth;
      SetSizeEdits(width, height, 2);
    }
  }
  m_bLastEditedHeight = true;
  m_fWidth = width;
  m_fHeight = height;
}

void ResizePageDialog::OnSizeEditLeft(wxTextCtrl* edit) { CorrectTooSmallSide(edit); }

bool ResizePageDialog::ReadSizeEdits(float* width, float* height, bool test) {
  // Typing goes through untested: a value that does not read yet is not taken (OK says why).
  const struct {
    wxTextCtrl* edit;
    const char* name;
    float* out;
  } sides[] = {{m_pWidth, "width", width}, {m_pHeight, "height", height}};
  for (const auto& side : sides) {
    const wxString text = side.edit->GetValue().Strip(wxString::both);
    // An empty edit is not an error here; it leaves -1, which ReadFields turns down.
    double value = -1;
    if (!text.empty() && !ReadSizeNumber(text.utf8_string(), &value)) {
      // The width may already have been written when the height fails, so callers must not use
      // either output after false.
      if (!test) return false;
      DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "");
      m_error = wxString::Format("Please insert a numeric character in the '%s' text box", side.name);
      Complain(m_error);
      dvkErrorClear();
      return false;
    }
    *side.out = float(value);
  }
  return true;
}

bool ResizePageDialog::ReadFields() {
  m_error.clear();
  float width = 0, height = 0;
  int unit = m_pUnits->GetSelection() >= 0 ? m_pUnits->GetSelection() : UNIT_POINTS;
  const bool standard = m_pStandard->GetValue();
  if (standard) {
    // The size's own points: the edits show it rounded to two decimals of the unit.
    StandardPageSizePoints(m_pSize->GetSelection(), m_pLandscape->GetValue(), &width, &height);
    unit = UNIT_POINTS;
  } else {
    if (!ReadSizeEdits(&width, &height, true)) return false;
    if (width < 0 || height < 0) {
      m_error = wxString::Format("Please insert a numeric character in the '%s' text box", width < 0 ? "width" : "height");
      Complain(m_error);
      return false;
    }
  }
  // Every page of the run must come out within the sides a page may have (a percentage gives each
  // page its own size).
  for (int32_t index : GetPages()) {
    ZPPage* page = m_pdf ? zpDocGetPage(m_pdf, index) : nullptr;
    // A page that cannot be loaded is passed over with its error cleared; it does not make the
    // reading fail.
    if (!page) {
      dvkErrorClear();
      continue;
    }
    // Fresh copies for each page, since the conversion works in place and a percentage depends on
    // the page: 2000 percent of a 792 point side is 15840 and is refused.
    float w = width, h = height;
    UnitToPoints(page, unit, &w, &h);
    zpPageRelease(page);
    if (!PageSideInBounds(w) || !PageSideInBounds(h)) {
      m_error = wxString::Format("Page %d would be %.0f x %.0f points: each side must lie between 3 and 14400 points",
                                 index + 1, w, h);
      Complain(m_error);
      return false;
    }
  }
  // The members change only after the whole run has been checked, so a refused OK leaves the
  // earlier values for the handlers.
  m_nUnit = unit;
  m_fWidth = width;
  m_fHeight = height;
  m_bContents = m_pContents->GetValue();
  // The edits as they show, for the next opening.
  WriteProfileInt(kSection, "initPageContents", m_bContents ? 1 : 0);
  // The combo's unit is stored, not m_nUnit, which is points after a standard size while the edits
  // still show the combo's unit.
  WriteProfileInt(kSection, "initUnitIndex", m_pUnits->GetSelection() >= 0 ? m_pUnits->GetSelection() : UNIT_POINTS);
  WriteProfileInt(kSection, "initWidth", int(leniently(m_pWidth) * 100));
  WriteProfileInt(kSection, "initHeight", int(leniently(m_pHeight) * 100));
  WriteProfileInt(kSection, "initConstrain", m_bConstrain ? 1 : 0);
  WriteProfileInt(kSection, "initPortrait", m_pLandscape->GetValue() ? 0 : 1);
  WriteProfileInt(kSection, "initSizeIndex", m_pSize->GetSelection() < 0 ? kSizeUSLetter : m_pSize->GetSelection());
  WriteProfileInt(kSection, "initCustomSize", standard ? 0 : 1);
  return true;
}

void ResizePageDialog::Apply() {
  const std::vector<int32_t>& pages = GetPages();
  if (pages.empty()) return;
  // The view gets a first page, counted from 1, and a length, so the chosen pages must be one
  // unbroken run. Pages 3 to 5 go out as 3 and 3.
  m_result = m_pView->ResizePages(m_pdf, m_nUnit, m_fWidth, m_fHeight, pages.front() + 1, int32_t(pages.size()), true,
                                  m_bContents);
}

int ResizePageDialog::DoModal() {
  RestoreDialogPosition(kSection, this);
  const int answer = PageRangeDialog::DoModal();
  SaveWindowPosition(kSection, this);
  return answer;
}
