// The Appearance page: fill, border colour and width, and the text's size, colour and font.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <cmath>
#include <cstring>

#include "annots/zpacroform.h"
#include "gui/annots/colourbuttons.h"
#include "gui/annots/widgetprefspages.h"
#include "gui/view/viewhost.h"
#include "platform/gui/profile.h"

namespace {
// Shows the field's appearance in controls, lets the user edit working copies of it, and writes
// back the differences on OK. The constructor stores each value twice, as the working copy and as
// the starting value whose name ends in 0, and OnOK compares the two to decide which setters to
// call. The colour dialogs touch only the working copies and the buttons that show them. OnOK
// works through fill, border and text in that order, stops at the first failure, and also saves
// the settings in the profile section named here.
constexpr const char* kSection = "WidgetPrefs";

// A null pointer or a negative component means no colour, so -1,-1,-1 is none while 0,0,0 is
// black.
bool hasColour(const int32_t* c) { return c && c[0] >= 0 && c[1] >= 0 && c[2] >= 0; }
void copy(int* to, const int* from) {
  for (int k = 0; k < 3; k++) to[k] = from[k];
}
bool same(const int* a, const int* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }
void writeColour(const char* r, const char* g, const char* b, const int* c) {
  WriteProfileInt(kSection, r, c[0]);
  WriteProfileInt(kSection, g, c[1]);
  WriteProfileInt(kSection, b, c[2]);
}
}  // namespace

CWidgetPrefsAppear::CWidgetPrefsAppear(wxWindow* parent, const WidgetPrefsContext& context)
    : CWidgetPrefsPage(parent, context, WPP_APPEAR) {
  auto* borders = new wxStaticBoxSizer(wxVERTICAL, this, "Borders and Colors");
  wxWindow* bb = borders->GetStaticBox();
  auto* bgrid = new wxFlexGridSizer(2, FromDIP(6), FromDIP(8));
  m_pFillBox = new wxCheckBox(bb, wxID_ANY, "Fill Colour:");
  m_pFillButton = new CColourButton(bb, wxID_ANY, FromDIP(wxSize(48, 26)));
  m_pLineBox = new wxCheckBox(bb, wxID_ANY, "Line Colour:");
  m_pLineButton = new CColourButton(bb, wxID_ANY, FromDIP(wxSize(48, 26)));
  m_pThicknessLabel = new wxStaticText(bb, wxID_ANY, "Line &Thickness:");
  m_pThickness = new wxChoice(bb, wxID_ANY);
  for (const char* t : {"Thin", "Medium", "Thick"}) m_pThickness->Append(t);
  bgrid->Add(m_pFillBox, 0, wxALIGN_CENTER_VERTICAL);
  bgrid->Add(m_pFillButton);
  bgrid->Add(m_pLineBox, 0, wxALIGN_CENTER_VERTICAL);
  bgrid->Add(m_pLineButton);
  bgrid->Add(m_pThicknessLabel, 0, wxALIGN_CENTER_VERTICAL);
  bgrid->Add(m_pThickness);
  borders->Add(bgrid, 0, wxALL, FromDIP(6));

  auto* text = new wxStaticBoxSizer(wxVERTICAL, this, "Text");
  wxWindow* tb = text->GetStaticBox();
  auto* tgrid = new wxFlexGridSizer(2, FromDIP(6), FromDIP(8));
  auto* sizeLabel = new wxStaticText(tb, wxID_ANY, "Font Size:");
  m_pFontSize = new wxChoice(tb, wxID_ANY);
  // The entries follow the table's order, so OnOK can use the selected position directly as an
  // index into the table.
  for (int s : kWidgetFontSizes) m_pFontSize->Append(wxString::Format("%d", s));
  auto* colourLabel = new wxStaticText(tb, wxID_ANY, "Text &Colour:");
  m_pTextButton = new CColourButton(tb, wxID_ANY, FromDIP(wxSize(48, 26)));
  auto* fontLabel = new wxStaticText(tb, wxID_ANY, "Font:");
  m_pFont = new wxChoice(tb, wxID_ANY);
  for (const char* f : kWidgetFontNames) m_pFont->Append(f);
  tgrid->Add(sizeLabel, 0, wxALIGN_CENTER_VERTICAL);
  tgrid->Add(m_pFontSize);
  tgrid->Add(colourLabel, 0, wxALIGN_CENTER_VERTICAL);
  tgrid->Add(m_pTextButton);
  tgrid->Add(fontLabel, 0, wxALIGN_CENTER_VERTICAL);
  tgrid->Add(m_pFont);
  text->Add(tgrid, 0, wxALL, FromDIP(6));

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(borders, 0, wxEXPAND | wxALL, FromDIP(8));
  column->Add(text, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
  SetSizer(column);

  m_pFillBox->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { SyncBoxes(); });
  m_pLineBox->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { SyncBoxes(); });
  m_pFillButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseColour(0); });
  m_pLineButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseColour(1); });
  m_pTextButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseColour(2); });

  ZPAcroForm* f = m_ctx.field;
  const int type = FieldType();
  // A button field is a push button only if its radio flag is clear; this decides below whether
  // the text controls apply.
  const bool push = (FieldFlags() & ZPFIELD_PUSHBUTTON) && !(FieldFlags() & ZPFIELD_RADIO);
  // Without a field, or with a type other than button, text or choice, the page is shown greyed
  // out.
  m_bDisabled = !f || !(type == ZPFIELD_BUTTON || type == ZPFIELD_TEXT || type == ZPFIELD_CHOICE);
  // The field's present font isn't looked up: the list starts at its first entry, which OnOK takes
  // as keeping the font.
  m_pFont->SetSelection(0);
  if (m_bDisabled) {
    for (wxWindow* w : {(wxWindow*)m_pFillBox, (wxWindow*)m_pFillButton, (wxWindow*)m_pLineBox,
                        (wxWindow*)m_pLineButton, (wxWindow*)m_pThicknessLabel, (wxWindow*)m_pThickness,
                        (wxWindow*)sizeLabel, (wxWindow*)m_pFontSize, (wxWindow*)colourLabel,
                        (wxWindow*)m_pTextButton, (wxWindow*)fontLabel, (wxWindow*)m_pFont})
      w->Disable();
    // Leaves before anything is read from the field; SyncBoxes and OnOK test the same flag, so the
    // starting values are never used on a disabled page.
    return;
  }
  // Push buttons, text fields and choice fields have text to style; for other buttons the text
  // controls are disabled and OnOK skips the text part.
  m_bTextShown = type != ZPFIELD_BUTTON || push;
  if (m_bTextShown) {
    const int32_t* tc = zpAcroFormGetTextColour(f);
    if (hasColour(tc)) {
      // Both copies get the same value, so an untouched colour compares as equal in OnOK.
      for (int k = 0; k < 3; k++) m_text0[k] = m_text[k] = tc[k];
    }
    m_nSize0 = zpAcroFormGetFontSize(f);
    m_pFontSize->SetSelection(WidgetFontSizeEntry(m_nSize0));
  } else {
    for (wxWindow* w : {(wxWindow*)sizeLabel, (wxWindow*)m_pFontSize, (wxWindow*)colourLabel,
                        (wxWindow*)m_pTextButton, (wxWindow*)fontLabel, (wxWindow*)m_pFont})
      w->Disable();
  }
  const int32_t* bg = zpAcroFormGetBackgroundColour(f);
  m_bHadFill = hasColour(bg);
  if (m_bHadFill)
    for (int k = 0; k < 3; k++) m_fill0[k] = m_fill[k] = bg[k];
  m_pFillBox->SetValue(m_bHadFill);
  const float width = zpAcroFormGetBorderWidth(f);
  // The width is cut to a whole number, 1.5 becoming 1. A value that isn't finite is replaced by
  // 0, because converting it to int would be undefined.
  m_nWidth0 = std::isfinite(width) ? int(width) : 0;
  m_nClass0 = zpAcroFormGetBorderClass(f);
  m_pThickness->SetSelection(WidgetThicknessEntry(m_nClass0));
  const int32_t* bc = zpAcroFormGetBorderColour(f);
  m_bHadLine = hasColour(bc);
  if (m_bHadLine)
    for (int k = 0; k < 3; k++) m_line0[k] = m_line[k] = bc[k];
  m_pLineBox->SetValue(m_bHadLine);
  // Setting a check box from code sends no event, so the controls that depend on the boxes are
  // brought into line here.
  SyncBoxes();
  ShowButtonColour(m_pFillButton, m_fill);
  ShowButtonColour(m_pLineButton, m_line);
  ShowButtonColour(m_pTextButton, m_text);
}

void CWidgetPrefsAppear::SyncBoxes() {
  // On a disabled page the boxes must not switch any control back on.
  if (m_bDisabled) return;
  m_pFillButton->Enable(m_pFillBox->GetValue());
  const bool line = m_pLineBox->GetValue();
  m_pLineButton->Enable(line);
  // Thickness follows the line box because OnOK uses it only when a line is wanted.
  m_pThickness->Enable(line);
  m_pThicknessLabel->Enable(line);
}

void CWidgetPrefsAppear::ShowButtonColour(CColourButton* button, const int rgb[3]) {
  button->SetColour(RGB(unsigned(rgb[0]), unsigned(rgb[1]), unsigned(rgb[2])), false);
}

void CWidgetPrefsAppear::SetFillColour(const int rgb[3]) {
  // The copy comes first, as the button is painted from the member; OnOK later reads that member
  // and not the button.
  copy(m_fill, rgb);
  ShowButtonColour(m_pFillButton, m_fill);
}
void CWidgetPrefsAppear::SetLineColour(const int rgb[3]) {
  copy(m_line, rgb);
  ShowButtonColour(m_pLineButton, m_line);
}
void CWidgetPrefsAppear::SetTextColour(const int rgb[3]) {
  copy(m_text, rgb);
  ShowButtonColour(m_pTextButton, m_text);
}

void CWidgetPrefsAppear::ChooseColour(int which) {
  // 0 is the fill, 1 the line and anything else the text, matching the numbers the constructor
  // gives the three buttons.
  int* current = which == 0 ? m_fill : which == 1 ? m_line : m_text;
  wxColourData data;
  data.SetChooseFull(true);
  data.SetColour(wxColour(current[0], current[1], current[2]));
  wxColourDialog dialog(wxGetTopLevelParent(this), &data);
  // The text colour's dialog carries the fill title, as it always has.
  dialog.SetTitle(which == 1 ? "Choose Line Colour" : "Choose Fill Colour");
  // Cancelling leaves the working copy and its button as they were.
  if (dialog.ShowModal() != wxID_OK) return;
  const wxColour c = dialog.GetColourData().GetColour();
  const int rgb[3] = {c.Red(), c.Green(), c.Blue()};
  if (which == 0) SetFillColour(rgb);
  else if (which == 1) SetLineColour(rgb);
  else SetTextColour(rgb);
  if (ViewAppState* app = GetViewAppState()) app->WriteTestState();
}

void CWidgetPrefsAppear::OnOK() {
  ZPAcroForm* f = m_ctx.field;
  if (m_bDisabled || !f || !m_ctx.doc) return;
  const int32_t page = PageNum();
  bool changed = false;
  // A failing setter ends the apply; what the steps before it changed is marked all the same.
  auto fail = [&] {
    ReportFailure();
    if (changed) MarkModified();
  };
  // Fill.
  const bool fillNow = m_pFillBox->GetValue();
  // Written if the box was newly ticked, even with the colour it started from, or if the colour
  // differs: a field that had 255,255,0 and still has it isn't touched, while 255,255,1 is set.
  if (fillNow && (!m_bHadFill || !same(m_fill, m_fill0))) {
    const int32_t c[3] = {m_fill[0], m_fill[1], m_fill[2]};
    if (zpAcroFormSetBackgroundColour(m_ctx.doc, f, c, page)) return fail();
    changed = true;
    writeColour("BGR", "BGG", "BGB", m_fill);
  } else if (!fillNow && m_bHadFill) {
    // A null colour takes the fill away, and the profile records that as -1 for each component.
    if (zpAcroFormSetBackgroundColour(m_ctx.doc, f, nullptr, page)) return fail();
    changed = true;
    const int none[3] = {-1, -1, -1};
    writeColour("BGR", "BGG", "BGB", none);
  } else {
    writeColour("BGR", "BGG", "BGB", m_fill);
  }
  // Border.
  const bool lineNow = m_pLineBox->GetValue();
  if (!lineNow && m_bHadLine) {
    if (zpAcroFormSetBorderColour(m_ctx.doc, f, nullptr, page)) return fail();
    changed = true;
    const int none[3] = {-1, -1, -1};
    writeColour("BCR", "BCG", "BCB", none);
    // Removing a line takes two calls, one for the colour and one for the width. If the second
    // fails, the colour is already gone, and fail marks the document as modified for it.
    if (zpAcroFormSetBorderWidth(m_ctx.doc, f, -1, page)) return fail();
    WriteProfileInt(kSection, "BS", -1);
  } else if (lineNow) {
    const int entry = m_pThickness->GetSelection() == wxNOT_FOUND ? 0 : m_pThickness->GetSelection();
    // The field's own width is kept unless the thickness was changed or the line is new. A width
    // of 5 whose entry wasn't touched is thus saved as 5 and not replaced by the entry's standard
    // width.
    int width = m_nWidth0;
    // A field without a line always gets its width set, even if the entry matches the class read
    // at the start, so that the new line has a definite thickness.
    if (!m_bHadLine || WidgetThicknessClass(entry) != m_nClass0) {
      width = WidgetThicknessWidth(entry);
      if (zpAcroFormSetBorderWidth(m_ctx.doc, f, float(width), page)) return fail();
      changed = true;
    }
    WriteProfileInt(kSection, "BS", width);
    if (!m_bHadLine || !same(m_line, m_line0)) {
      const int32_t c[3] = {m_line[0], m_line[1], m_line[2]};
      if (zpAcroFormSetBorderColour(m_ctx.doc, f, c, page)) return fail();
      changed = true;
    }
    writeColour("BCR", "BCG", "BCB", m_line);
  }
  // Text.
  if (m_bTextShown) {
    const int sizeEntry = m_pFontSize->GetSelection() == wxNOT_FOUND ? 0 : m_pFontSize->GetSelection();
    const int size = kWidgetFontSizes[sizeEntry];
    // Compared with the field's size mapped to a listed one, since the list can show only those.
    // Against the raw size, a field with an unlisted size would count as changed although the user
    // did nothing.
    const bool sizeChanged = size != WidgetSnapFontSize(m_nSize0);
    const bool colourChanged = !same(m_text, m_text0);
    const int font = m_pFont->GetSelection() == wxNOT_FOUND ? 0 : m_pFont->GetSelection();
    const int32_t c[3] = {m_text[0], m_text[1], m_text[2]};
    bool set = false;
    // The first entry keeps the font, so null names are passed and nothing is written if size and
    // colour are unchanged. One call sets both, so a new colour alone also writes the size shown
    // in the list.
    if (font == 0) {
      if (sizeChanged || colourChanged) {
        if (zpAcroFormSetFont(m_ctx.doc, f, size, c, nullptr, nullptr, page)) return fail();
        set = true;
      }
    } else {
      // A named font is written even if it may equal the present one, as the page never read the
      // field's font to compare.
      if (zpAcroFormSetFont(m_ctx.doc, f, size, c, kWidgetFontNames[font], WidgetFontBaseName(font), page))
        return fail();
      set = true;
      WriteProfileString(kSection, "FontName", kWidgetFontNames[font]);
      WriteProfileString(kSection, "BaseFont", WidgetFontBaseName(font));
    }
    // Adds to what the fill and border steps recorded; a plain assignment would lose their changes
    // when the text is untouched.
    changed |= set;
    // Saved whether or not the field changed, so the profile holds the size and colour last
    // confirmed on this page.
    WriteProfileInt(kSection, "FontSize", size);
    writeColour("FontR", "FontG", "FontB", m_text);
  }
  // One mark covers all the steps, and confirming without any change leaves the document
  // unmodified.
  if (changed) MarkModified();
}
