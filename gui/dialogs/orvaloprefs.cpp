/*
 * Builds the export preference sheet and its four pages, and moves values between their controls
 * and one shared AppPrefs record. OnInitDialog fills a page from that record, the update methods
 * then enable, disable or change the controls that depend on one another, and OnOK writes the
 * controls back. The General and Text pages reach each other through the sheet and trust the other
 * page's controls only once its m_bShown is set. Setting a check box, radio button or list from
 * code sends no wxWidgets event, so the update methods are called directly after such changes
 * where other controls depend on them. ForceEpubExportSettings works on the record alone, without
 * the sheet.
 */
#include "gui/dialogs/orvaloprefs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "gui/controls/appprefs.h"
#include "gui/controls/filewindows.h"
#include "gui/controls/orvalounekgui.h"
#include "gui/view/dravikwinutils.h"
#include "platform/gui/profile.h"

namespace {

constexpr const char* kSheetSection = "OrvaloPrefs";
// The order must match OrvaloPrefsPageIndex and the AddPages call in the sheet's constructor, or a
// caption would stand over the wrong page.
const char* const kPageCaptions[EXPORT_PAGE_COUNT] = {"General", "Text", "Image", "HTML"};
// The picture formats the General page lists.
const int kListedImageFormats[] = {0, 1, 2, 3, 5};
// The record's renderRez holds the position in this list, not the resolution: 2 means "150".
// Inserting or reordering entries would change what stored settings mean, and the count 9 is
// repeated where the list is built and where the stored value is checked.
const char* const kRez[] = {"72", "100", "150", "300", "400", "600", "720", "800", "1200"};
// Item n stands for scale mode n + 1, so "Max. image size" (item 1) is mode 2. UpdateSizeUnits
// also relies on "Scale image" being item 2.
const char* const kSizeKinds[] = {"Set image size", "Max. image size", "Scale image"};
// Item n is stored as renderDepth n + 1, so "RGB" (item 3) is stored as 4.
const char* const kDepths[] = {"Bitmap", "Dithered", "Greyscale", "RGB", "CMYK"};
constexpr int kUtf8Encoding = 33;
// Shown when the record holds no page break text at all (null); a stored empty text stays empty.
constexpr const char* kDefaultPageBreak = "-------";

// Turns a check box into the 0 or 1 the record keeps; a null box counts as unchecked. A disabled
// box still reports its mark.
int Box(const wxCheckBox* box) { return box && box->GetValue() ? 1 : 0; }

// With the default value of -1 the mark is left alone and only the enabling changes; 0 clears it
// and any positive value sets it.
void EnableAndSet(wxCheckBox* box, bool enable, int value = -1) {
  box->Enable(enable);
  if (value >= 0) box->SetValue(value != 0);
}

wxArrayString Items(const char* const* texts, size_t count) {
  wxArrayString items;
  for (size_t i = 0; i < count; i++) items.Add(texts[i]);
  return items;
}

// The record's text fields may be null, which reads as an empty string.
wxString FromIstr(const ichar* text) { return text ? wxStringFromIstr(text) : wxString(); }

// The record owns its text fields: the old one is released with free, so it must be null or come
// from a malloc-style allocation. The field is replaced by a newly allocated copy, so pointers
// taken from it earlier are dead after this.
void ReplaceIstr(ichar*& field, const wxString& text) {
  std::free(field);
  field = istrFromWxStringAlloc(text);
}

// The same ownership as ReplaceIstr, for fields kept as UTF-8. The converted buffer is temporary
// and lives only until the end of the strdup statement, so the field needs its own copy.
void ReplaceText(char*& field, const wxString& text) {
  std::free(field);
  field = strdup(text.utf8_str());
}

// The name shown for a header or footer file: after the last folder separator, "None" without one.
wxString FileLabel(const wxString& path) {
  if (path.empty()) return "None";
  // Both kinds of separator are searched from the end and the later one wins; wxNOT_FOUND is -1,
  // so a missing one loses to a found one. For "C:\web\top.html" the last separator is at 6 and
  // the label is the text from 7 on, "top.html".
  const int at = std::max(path.Find('/', true), path.Find('\\', true));
  return at == wxNOT_FOUND ? path : path.Mid(size_t(at) + 1);
}

}  // namespace

// ---- Page base ------------------------------------------------------------------------------------

COrvaloPrefsPage::COrvaloPrefsPage(wxWindow* parent, COrvaloPrefsSheet& sheet) : CPrefsPage(parent), m_sheet(sheet) {}

// The pages keep no record of their own; reads and writes go straight to the one the sheet was
// given.
AppPrefs* COrvaloPrefsPage::Prefs() const { return m_sheet.Prefs(); }

// ---- General --------------------------------------------------------------------------------------

CPallexPrefsPage5::CPallexPrefsPage5(wxWindow* parent, COrvaloPrefsSheet& sheet) : COrvaloPrefsPage(parent, sheet) {
  wxSizer* column = GetSizer();
  m_pTextOutput = AddCheck(column, "&Text Output");
  auto* textRow = new wxBoxSizer(wxHORIZONTAL);
  m_pTextFormatLabel = new wxStaticText(this, wxID_ANY, "F&ormat:");
  m_pTextFormat = new wxChoice(this, wxID_ANY);
  // Each entry carries its format code as client data, so the code does not depend on the entry's
  // position. The pointer is only a number in disguise and is never followed or freed.
  for (int code = 0; code < EXPORT_TEXT_FORMAT_COUNT; code++)
    m_pTextFormat->Append(GetTextFormatName(code), reinterpret_cast<void*>(intptr_t(code)));
  textRow->Add(m_pTextFormatLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, FromDIP(6));
  textRow->Add(m_pTextFormat, 1);
  column->Add(textRow, 0, wxEXPAND | wxALL, FromDIP(3));
  m_pRightToLeft = AddCheck(column, "&Right-to-left reading order");
  m_pImageOutput = AddCheck(column, "&Image Output");
  auto* imageRow = new wxBoxSizer(wxHORIZONTAL);
  m_pImageFormatLabel = new wxStaticText(this, wxID_ANY, "For&mat:");
  m_pImageFormat = new wxChoice(this, wxID_ANY);
  // The listed codes skip 4, so positions and codes part ways at the end: item 4 is code 5. No
  // code is attached to the entries, so OnOK finds it again from the name.
  for (int code : kListedImageFormats) m_pImageFormat->Append(GetImageFormatName(code));
  imageRow->Add(m_pImageFormatLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, FromDIP(6));
  imageRow->Add(m_pImageFormat, 1);
  column->Add(imageRow, 0, wxEXPAND | wxALL, FromDIP(3));
  m_pRenderPage = AddCheck(column, "&Convert each page into an image");
  m_pImageSubfolder = AddCheck(column, "&Place images in sub-folders");
  // These handlers run for the user's clicks only; OnInitDialog calls the update methods itself
  // after filling the controls.
  m_pTextFormat->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { UpdateImageOptionsForFormat(TextFormatCode()); });
  m_pTextOutput->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateTextControls(); });
  m_pImageOutput->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateImageControls(); });
  m_pRenderPage->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateImageControls(); });
}

// Undoes the cast made when the list was filled. Without a selection the result is 0, which is
// also a valid format code, so callers cannot tell the two apart.
int CPallexPrefsPage5::TextFormatCode() const {
  const int item = m_pTextFormat->GetSelection();
  return item == wxNOT_FOUND ? 0 : int(reinterpret_cast<intptr_t>(m_pTextFormat->GetClientData(unsigned(item))));
}

void CPallexPrefsPage5::OnInitDialog() {
  const AppPrefs* prefs = Prefs();
  m_pTextOutput->SetValue(prefs->outputText != 0);
  // A stored format that no entry carries leaves this at 0, so the first entry is shown and OnOK
  // then stores its code.
  int item = 0;
  for (unsigned i = 0; i < m_pTextFormat->GetCount(); i++)
    if (int(reinterpret_cast<intptr_t>(m_pTextFormat->GetClientData(i))) == prefs->outputFormat) item = int(i);
  m_pTextFormat->SetSelection(item);
  m_pRightToLeft->SetValue(prefs->rightToLeft != 0);
  m_pImageOutput->SetValue(prefs->outputImages != 0);
  // SetStringSelection reports false when the name is not in the list; the first format then
  // stands in for it.
  if (!m_pImageFormat->SetStringSelection(GetImageFormatName(prefs->imageFormat))) m_pImageFormat->SetSelection(0);
  m_pRenderPage->SetValue(prefs->renderPage != 0);
  m_pImageSubfolder->SetValue(prefs->imageSubfolder != 0);
  // The text pass must come first: if the record asks for both text and page pictures, it clears
  // the page picture mark, and the image pass then works from the corrected mark.
  UpdateTextControls();
  UpdateImageControls();
}

// Three cases: a word processor format switches off all the image choices, an EPUB format leaves
// only the picture format open, and other formats open everything. Marks cleared here do not come
// back when the user returns to another format; only the enabling does.
void CPallexPrefsPage5::UpdateImageOptionsForFormat(int code) {
  if (isWordProcessorFormat(code)) {
    m_pImageFormatLabel->Disable();
    m_pImageFormat->Disable();
    EnableAndSet(m_pImageSubfolder, false, 0);
    EnableAndSet(m_pRenderPage, false, 0);
  } else if (isEpubFormat(code)) {
    EnableAndSet(m_pImageSubfolder, false, 0);
    EnableAndSet(m_pRenderPage, false, 0);
    m_pImageFormatLabel->Enable();
    m_pImageFormat->Enable();
  } else {
    m_pImageFormatLabel->Enable();
    m_pImageFormat->Enable();
    m_pImageSubfolder->Enable();
    m_pRenderPage->Enable();
  }
}

// Applies the Text Output mark to the rest of the page. It is also called by the Text page when
// its options change, so it must not call back into that page's update methods.
void CPallexPrefsPage5::UpdateTextControls() {
  const bool text = m_pTextOutput->GetValue();
  m_pTextFormat->Enable(text);
  m_pTextFormatLabel->Enable(text);
  m_pRightToLeft->Enable(text);
  if (text) {
    // Text and a picture of the whole page exclude each other, so choosing text drops the picture.
    m_pRenderPage->SetValue(false);
    UpdateImageOptionsForFormat(TextFormatCode());
    // Right-to-left is not offered while the Text page keeps the layout. That page's box means
    // something only after the page has been shown and filled; before that it is ignored.
    CPallexPrefsPage6* textPage = m_sheet.Text();
    if (textPage && textPage->m_bShown && textPage->m_pRetainLayout->GetValue()) m_pRightToLeft->Disable();
  } else {
    // At least one output stays on.
    m_pImageOutput->SetValue(true);
    // The format's limits on these controls apply only together with text output, so they are
    // lifted here, including any that an earlier word processor or EPUB choice had set.
    m_pImageOutput->Enable();
    m_pImageFormatLabel->Enable();
    m_pImageFormat->Enable();
    m_pRenderPage->Enable();
    m_pImageSubfolder->Enable();
    m_pRightToLeft->Disable();
  }
}

void CPallexPrefsPage5::UpdateImageControls() {
  const bool images = m_pImageOutput->GetValue();
  const bool pageImage = m_pRenderPage->GetValue();
  m_pImageFormat->Enable(images);
  m_pImageFormatLabel->Enable(images);
  m_pRenderPage->Enable(images);
  m_pImageSubfolder->Enable(images);
  if (!images) {
    m_pTextOutput->SetValue(true);
    UpdateTextControls();
  }
  const int code = TextFormatCode();
  if (pageImage) {
    // A picture of the page takes the place of its text.
    m_pTextOutput->SetValue(false);
    m_pTextFormat->Disable();
    m_pTextFormatLabel->Disable();
    EnableAndSet(m_pRightToLeft, false, 0);
  } else if (m_pTextOutput->GetValue()) {
    // With text on, its controls are opened first and the limits of the chosen format are applied
    // after them.
    m_pTextOutput->Enable();
    m_pTextFormat->Enable();
    m_pTextFormatLabel->Enable();
    m_pRightToLeft->Enable();
    // The enabling at the top of this method looked at Image Output alone, so the format's limits
    // must be applied again. A word processor format closes the picture format list too; an EPUB
    // format closes only the page picture and sub-folder boxes.
    if (isWordProcessorFormat(code)) {
      m_pImageFormat->Disable();
      m_pImageFormatLabel->Disable();
    }
    if (isWordProcessorFormat(code) || isEpubFormat(code)) {
      m_pRenderPage->Disable();
      m_pImageSubfolder->Disable();
    }
  } else {
    m_pTextFormat->Disable();
    m_pTextFormatLabel->Disable();
    EnableAndSet(m_pRightToLeft, false, 0);
  }
}

// Stores marks as they stand, whether or not their controls are enabled.
void CPallexPrefsPage5::OnOK() {
  AppPrefs* prefs = Prefs();
  prefs->outputText = Box(m_pTextOutput);
  prefs->outputFormat = TextFormatCode();
  prefs->rightToLeft = Box(m_pRightToLeft);
  prefs->outputImages = Box(m_pImageOutput);
  // The list holds names only, so the code is looked up from the chosen name, the reverse of what
  // OnInitDialog does.
  prefs->imageFormat = GetImageFormatCode(m_pImageFormat->GetStringSelection().utf8_str());
  prefs->renderPage = Box(m_pRenderPage);
  prefs->imageSubfolder = Box(m_pImageSubfolder);
}

// ---- Text -----------------------------------------------------------------------------------------

CPallexPrefsPage6::CPallexPrefsPage6(wxWindow* parent, COrvaloPrefsSheet& sheet) : COrvaloPrefsPage(parent, sheet) {
  wxSizer* column = GetSizer();
  m_pCaptions = AddCheck(column, "Identify i&mage captions");
  m_pRetainLayout = AddCheck(column, "&Try to preserve layout");
  m_pVectorText = AddCheck(column, "&Render text in vector artwork");
  m_pSpeechMarks = AddCheck(column, "Recognise \"&speech marks\"");
  m_pLineBreaks = AddCheck(column, "Preserve &line breaks");
  m_pDehyphenate = AddCheck(column, "&De-hyphenate words");
  m_pFilePerPage = AddCheck(column, "&Create file for every page/article");
  m_pHyperlinks = AddCheck(column, "&Hyperlinks");
  m_pBookmarks = AddCheck(column, "&Bookmarks");
  auto* breaks = new wxBoxSizer(wxHORIZONTAL);
  m_pPageBreaks = new wxCheckBox(this, wxID_ANY, "&Page breaks:");
  m_pPageBreakText = new wxTextCtrl(this, wxID_ANY);
  breaks->Add(m_pPageBreaks, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
  breaks->Add(m_pPageBreakText, 1);
  column->Add(breaks, 0, wxEXPAND | wxALL, FromDIP(3));
  m_pUtf8 = AddCheck(column, "&Use UTF-8 encoding");
  // Only these three boxes decide whether other controls on the page are enabled, so the rest need
  // no handler.
  for (wxCheckBox* box : {m_pRetainLayout, m_pPageBreaks, m_pLineBreaks})
    box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateOptionControls(); });
}

void CPallexPrefsPage6::OnInitDialog() {
  const AppPrefs* prefs = Prefs();
  m_pCaptions->SetValue(prefs->includeCaptions != 0);
  m_pRetainLayout->SetValue(prefs->retainLayout != 0);
  m_pVectorText->SetValue(prefs->ignoreText != 0);
  m_pSpeechMarks->SetValue(prefs->interpretAsBook != 0);
  m_pLineBreaks->SetValue(prefs->preserveLineBreaks != 0);
  m_pDehyphenate->SetValue(prefs->dehyphenation != 0);
  m_pFilePerPage->SetValue(prefs->filePerPage != 0);
  m_pHyperlinks->SetValue(prefs->hyperlinks != 0);
  m_pBookmarks->SetValue(prefs->bookmarks != 0);
  m_pPageBreaks->SetValue(prefs->pageBreaks != 0);
  m_pPageBreakText->SetValue(prefs->pageBreakText ? FromIstr(prefs->pageBreakText) : wxString(kDefaultPageBreak));
  // Any other stored encoding shows as an unchecked box, and OnOK then writes -1 for it.
  m_pUtf8->SetValue(prefs->characterEncoding == kUtf8Encoding);
  // The enabling has to be worked out from the values just filled in, by the same two passes that
  // run whenever the page is shown.
  OnSetActive();
}

// The General page's format decides what this page offers: worked out whenever the page shows.
void CPallexPrefsPage6::OnSetActive() {
  // Keeps the passes below from starting again if this method is entered while they run.
  if (m_bUpdating) return;
  m_bUpdating = true;
  // The format pass goes first because it may clear the layout mark, which the option pass reads
  // to decide what else is enabled.
  UpdateFormatControls();
  UpdateOptionControls();
  m_bUpdating = false;
}

void CPallexPrefsPage6::UpdateFormatControls() {
  CPallexPrefsPage5* general = m_sheet.General();
  // Until the General page has been shown its controls are unfilled and would give format 0, so
  // the stored format is used instead. The page picture mark follows the same rule.
  const int code = general && general->m_bShown ? general->TextFormatCode() : Prefs()->outputFormat;
  const bool pageImage = general && general->m_bShown ? general->m_pRenderPage->GetValue() : Prefs()->renderPage != 0;
  // Opens everything the EPUB case may have closed, so that a change to another format frees these
  // boxes. Their marks stay as EPUB left them.
  for (wxCheckBox* box : {m_pRetainLayout, m_pFilePerPage, m_pBookmarks, m_pUtf8}) box->Enable();
  // EPUB fixes four choices: no kept layout, no file per page, bookmarks on and UTF-8 on. The
  // boxes are closed with those marks, which OnOK then stores.
  if (isEpubFormat(code)) {
    EnableAndSet(m_pRetainLayout, false, 0);
    EnableAndSet(m_pFilePerPage, false, 0);
    EnableAndSet(m_pBookmarks, false, 1);
    EnableAndSet(m_pUtf8, false, 1);
  } else if (code == 10) {
    m_pRetainLayout->Disable();  // PalmDoc keeps no layout
  } else {
    m_pRetainLayout->Enable();
  }
  // Comes after the format cases because those may have just enabled the box; the caller's limit
  // overrides the format.
  if (m_sheet.m_bNoLayout) m_pRetainLayout->Disable();
  if (pageImage) m_pVectorText->Disable();
}

// Opens the dependent boxes first and then closes those that the layout, the line breaks or the
// format rule out, so the result does not depend on the previous state. Only enabling changes
// here; the marks are kept, and a box that opens again shows its earlier choice.
void CPallexPrefsPage6::UpdateOptionControls() {
  CPallexPrefsPage5* general = m_sheet.General();
  const int code = general && general->m_bShown ? general->TextFormatCode() : Prefs()->outputFormat;
  const bool pageImage = general && general->m_bShown ? general->m_pRenderPage->GetValue() : Prefs()->renderPage != 0;
  const bool layout = m_pRetainLayout->GetValue();
  const bool lineBreaks = m_pLineBreaks->GetValue();
  // For EPUB the box stays closed as UpdateFormatControls left it; opening it here would undo
  // that.
  if (!isEpubFormat(code)) m_pFilePerPage->Enable();
  m_pDehyphenate->Enable();
  m_pCaptions->Enable();
  m_pVectorText->Enable(!pageImage);
  m_pLineBreaks->Enable();
  // A layout mark limits the other options only if the caller is able to keep the layout at all.
  if (layout && !m_sheet.m_bNoLayout) {
    // With the layout kept, format 4 rules out separate files, vector text and de-hyphenation,
    // while formats 0 and 1 rule out de-hyphenation and the line break choice. Captions are closed
    // for every format.
    if (code == 4) {
      m_pFilePerPage->Disable();
      m_pVectorText->Disable();
      m_pDehyphenate->Disable();
    }
    if (code == 0 || code == 1) {
      m_pDehyphenate->Disable();
      m_pLineBreaks->Disable();
    }
    m_pCaptions->Disable();
  }
  // Keeping the line ends and joining words split across them contradict each other. The mark
  // counts even if the layout has closed the line break box.
  if (lineBreaks) m_pDehyphenate->Disable();
  m_pPageBreakText->Enable(m_pPageBreaks->GetValue());
  // The General page's right-to-left box depends on the layout box here, so that page is refreshed
  // too, provided its controls have been filled.
  if (general && general->m_bShown) general->UpdateTextControls();
}

void CPallexPrefsPage6::OnOK() {
  AppPrefs* prefs = Prefs();
  prefs->includeCaptions = Box(m_pCaptions);
  prefs->retainLayout = Box(m_pRetainLayout);
  prefs->ignoreText = Box(m_pVectorText);
  prefs->interpretAsBook = Box(m_pSpeechMarks);
  prefs->preserveLineBreaks = Box(m_pLineBreaks);
  prefs->dehyphenation = Box(m_pDehyphenate);
  prefs->filePerPage = Box(m_pFilePerPage);
  prefs->hyperlinks = Box(m_pHyperlinks);
  prefs->bookmarks = Box(m_pBookmarks);
  prefs->pageBreaks = Box(m_pPageBreaks);
  // The text is stored even when page breaks are off, so it is still there when they are switched
  // on again.
  ReplaceIstr(prefs->pageBreakText, m_pPageBreakText->GetValue());
  prefs->characterEncoding = m_pUtf8->GetValue() ? kUtf8Encoding : -1;
}

// ---- Image ----------------------------------------------------------------------------------------

CPallexPrefsPage7::CPallexPrefsPage7(wxWindow* parent, COrvaloPrefsSheet& sheet) : COrvaloPrefsPage(parent, sheet) {
  wxSizer* column = GetSizer();
  m_pIllustrations = AddCheck(column, "&Auto-identify vector artwork");
  m_pOpiNames = AddCheck(column, "&Use original OPI name if available");
  m_pScaling = AddCheck(column, "Image &Scaling");
  auto* rezRow = new wxBoxSizer(wxHORIZONTAL);
  // wxRB_GROUP starts a group and the next radio button, m_pSized, joins it, so choosing one
  // clears the other.
  m_pFixedRez = new wxRadioButton(this, wxID_ANY, "&Fix image resolution at:", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_pRez = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, Items(kRez, 9));
  rezRow->Add(m_pFixedRez, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, FromDIP(12));
  rezRow->Add(m_pRez, 0);
  rezRow->Add(new wxStaticText(this, wxID_ANY, "dpi"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(4));
  column->Add(rezRow, 0, wxALL, FromDIP(3));
  auto* sizeRow = new wxBoxSizer(wxHORIZONTAL);
  // The radio button has no label of its own; the list beside it says what it does.
  m_pSized = new wxRadioButton(this, wxID_ANY, wxString());
  m_pSizeKind = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, Items(kSizeKinds, 3));
  sizeRow->Add(m_pSized, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, FromDIP(12));
  sizeRow->Add(m_pSizeKind, 0);
  column->Add(sizeRow, 0, wxALL, FromDIP(3));
  // Adds one row and hands its three controls back through the reference parameters, so that the
  // page can enable the row and change its unit later.
  auto addSize = [&](const char* label, wxStaticText*& name, wxTextCtrl*& field, wxStaticText*& unit) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    name = new wxStaticText(this, wxID_ANY, label);
    // The validator lets only digits be typed, which rules out a minus sign or a decimal point,
    // but the field can still be left blank.
    field = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, wxTextValidator(wxFILTER_DIGITS));
    unit = new wxStaticText(this, wxID_ANY, "pixels");
    row->Add(name, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, FromDIP(30));
    row->Add(field, 0);
    row->Add(unit, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(4));
    column->Add(row, 0, wxALL, FromDIP(2));
  };
  addSize("width:", m_pWidthLabel, m_pWidth, m_pWidthUnit);
  addSize("height:", m_pHeightLabel, m_pHeight, m_pHeightUnit);
  auto* depthRow = new wxBoxSizer(wxHORIZONTAL);
  depthRow->Add(new wxStaticText(this, wxID_ANY, "&Colour depth when rendering:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
  m_pDepth = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, Items(kDepths, 5));
  depthRow->Add(m_pDepth, 0);
  column->Add(depthRow, 0, wxALL, FromDIP(3));
  m_pScaling->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnScalingClicked(); });
  m_pFixedRez->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateScalingControls(); });
  m_pSized->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateScalingControls(); });
  // A list taking the focus chooses its radio.
  m_pRez->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    m_pScaling->SetValue(true);
    m_pFixedRez->SetValue(true);
    UpdateScalingControls();
    // Without Skip the list would not get its own focus handling.
    event.Skip();
  });
  m_pSizeKind->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    m_pScaling->SetValue(true);
    m_pSized->SetValue(true);
    UpdateScalingControls();
    event.Skip();
  });
  m_pSizeKind->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { UpdateSizeUnits(); });
}

void CPallexPrefsPage7::OnInitDialog() {
  const AppPrefs* prefs = Prefs();
  m_pIllustrations->SetValue(prefs->illustrations != 0);
  m_pOpiNames->SetValue(prefs->opiNames != 0);
  // A stored position outside the list shows as the first resolution.
  m_pRez->SetSelection(prefs->renderRez >= 0 && prefs->renderRez < 9 ? prefs->renderRez : 0);
  m_pSizeKind->SetSelection(0);
  // Stored depths run from 1 to 5 and items from 0 to 4, so a stored 2 selects "Dithered".
  // Anything outside that range shows as item 3, "RGB".
  m_pDepth->SetSelection(prefs->renderDepth >= 1 && prefs->renderDepth <= 5 ? prefs->renderDepth - 1 : 3);
  m_pWidth->SetValue(wxString::Format("%d", prefs->xScale));
  m_pHeight->SetValue(wxString::Format("%d", prefs->yScale));
  const int mode = prefs->scaleMode;
  m_pScaling->SetValue(mode != 0);
  // wxRadioButton groups always hold one checked button; with scaling off both are shown unchecked.
  m_pFixedRez->SetValue(false);
  m_pSized->SetValue(false);
  // Modes 1 to 3 are the three kinds of size and 4 is the fixed resolution; mode 3 selects item 2,
  // "Scale image". ScaleMode makes the reverse step.
  if (mode >= 1 && mode <= 3) {
    m_pSized->SetValue(true);
    m_pSizeKind->SetSelection(mode - 1);
  } else if (mode == 4) {
    m_pFixedRez->SetValue(true);
  }
  UpdateScalingControls();
  UpdateSizeUnits();
}

void CPallexPrefsPage7::OnScalingClicked() {
  // When scaling is switched on with neither radio button chosen, the fixed resolution becomes the
  // default; an earlier choice is kept.
  if (m_pScaling->GetValue() && !m_pFixedRez->GetValue() && !m_pSized->GetValue()) m_pFixedRez->SetValue(true);
  UpdateScalingControls();
}

void CPallexPrefsPage7::UpdateScalingControls() {
  const bool scaling = m_pScaling->GetValue();
  const bool sized = scaling && m_pSized->GetValue();
  const bool fixed = scaling && m_pFixedRez->GetValue();
  m_pFixedRez->Enable(scaling);
  m_pSized->Enable(scaling);
  // A list closes only when the other radio button is chosen. With neither chosen both stay open,
  // so either can take the focus and choose its own button.
  m_pRez->Enable(scaling && !sized);
  m_pSizeKind->Enable(scaling && !fixed);
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pWidthLabel, m_pWidth, m_pWidthUnit, m_pHeightLabel, m_pHeight, m_pHeightUnit})
    w->Enable(sized);
}

void CPallexPrefsPage7::UpdateSizeUnits() {
  // Item 2, "Scale image", is measured in percent and the others in pixels. Only the labels
  // change; the numbers typed are not converted.
  const wxString unit = m_pSizeKind->GetSelection() == 2 ? "%" : "pixels";
  m_pWidthUnit->SetLabel(unit);
  m_pHeightUnit->SetLabel(unit);
}

// The mode comes from the marks, whatever is enabled: 0 with scaling off, 4 for the fixed
// resolution, otherwise the size kind plus one. "Set image size" gives 1.
int CPallexPrefsPage7::ScaleMode() const {
  if (!m_pScaling->GetValue()) return 0;
  if (m_pFixedRez->GetValue()) return 4;
  const int item = m_pSizeKind->GetSelection();
  return item == 0 ? 1 : item == 1 ? 2 : 3;
}

void CPallexPrefsPage7::OnOK() {
  AppPrefs* prefs = Prefs();
  prefs->illustrations = Box(m_pIllustrations);
  prefs->opiNames = Box(m_pOpiNames);
  prefs->renderRez = m_pRez->GetSelection() < 0 ? 0 : m_pRez->GetSelection();
  prefs->scaleMode = ScaleMode();
  // A blank field is stored as 0. Width and height are stored in every mode, even when their
  // fields are closed.
  prefs->xScale = std::atoi(m_pWidth->GetValue().utf8_str());
  prefs->yScale = std::atoi(m_pHeight->GetValue().utf8_str());
  // The 1 is added after the choice of fallback, so a missing selection becomes 3 + 1 = 4, "RGB".
  prefs->renderDepth = (m_pDepth->GetSelection() < 0 ? 3 : m_pDepth->GetSelection()) + 1;
}

// ---- HTML -----------------------------------------------------------------------------------------

CPallexPrefsPage8::CPallexPrefsPage8(wxWindow* parent, COrvaloPrefsSheet& sheet) : COrvaloPrefsPage(parent, sheet) {
  wxSizer* column = GetSizer();
  auto addField = [&](const char* label) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
    auto* field = new wxTextCtrl(this, wxID_ANY);
    row->Add(field, 1);
    column->Add(row, 0, wxEXPAND | wxALL, FromDIP(3));
    return field;
  };
  m_pBackColour = addField("&Colour:");
  m_pBackImage = addField("I&mage:");
  // Builds the row for a header or a footer; the flag tells the two handlers which of the two
  // files they deal with.
  auto addFile = [&](const char* label, wxCheckBox*& box, wxStaticText*& name, bool header) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    box = new wxCheckBox(this, wxID_ANY, label);
    name = new wxStaticText(this, wxID_ANY, "None");
    auto* browse = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    row->Add(box, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
    row->Add(name, 1, wxALIGN_CENTER_VERTICAL);
    row->Add(browse, 0, wxLEFT, FromDIP(4));
    column->Add(row, 0, wxEXPAND | wxALL, FromDIP(3));
    browse->Bind(wxEVT_BUTTON, [this, header](wxCommandEvent&) { ChooseFile(header); });
    // The handler outlives this constructor, so it copies the box pointer, which is already
    // assigned by now. If the user cancels the chooser, ChooseFile returns false and the mark is
    // taken off again.
    box->Bind(wxEVT_CHECKBOX, [this, header, box](wxCommandEvent&) {
      // A header or footer needs its file: checking the box without one asks for it.
      if (box->GetValue() && (header ? m_strHeaderFile : m_strFooterFile).empty()) box->SetValue(ChooseFile(header));
    });
  };
  addFile("&Header:", m_pHeader, m_pHeaderName, true);
  addFile("Foo&ter:", m_pFooter, m_pFooterName, false);
  m_pNavigation = new wxCheckBox(this, wxID_ANY, "Page / Article Na&vigation");
  column->Add(m_pNavigation, 0, wxALL, FromDIP(3));
  auto* links = new wxBoxSizer(wxHORIZONTAL);
  // The loop holds the addresses of the three members, so each new text field is stored in the
  // right one through the pointer.
  for (auto [label, field] : {std::pair<const char*, wxTextCtrl**>{"<< &Previous", &m_pLinkPrevious},
                              {"| &First |", &m_pLinkFirst}, {"&Next >>", &m_pLinkNext}}) {
    auto* part = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxStaticText(this, wxID_ANY, label);
    *field = new wxTextCtrl(this, wxID_ANY);
    part->Add(text, 0);
    part->Add(*field, 0, wxEXPAND);
    links->Add(part, 1, wxLEFT | wxRIGHT, FromDIP(3));
    // The labels are kept so that UpdateNavigation can grey them together with their fields.
    m_linkLabels.push_back(text);
  }
  column->Add(links, 0, wxEXPAND | wxALL, FromDIP(3));
  m_pImageBorders = AddCheck(column, "&Image borders");
  m_pFrames = AddCheck(column, "Frame&s");
  m_pNavigation->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateNavigation(); });
}

void CPallexPrefsPage8::OnInitDialog() {
  const AppPrefs* prefs = Prefs();
  m_pBackColour->SetValue(wxString::FromUTF8(prefs->backgroundColour ? prefs->backgroundColour : ""));
  m_pBackImage->SetValue(wxString::FromUTF8(prefs->backgroundImage ? prefs->backgroundImage : ""));
  // The full paths live in these strings, and the labels show only the file names. OnOK stores the
  // strings, never the labels.
  m_strHeaderFile = wxString::FromUTF8(prefs->pageHeaderFile ? prefs->pageHeaderFile : "");
  m_strFooterFile = wxString::FromUTF8(prefs->pageFooterFile ? prefs->pageFooterFile : "");
  // Setting the mark from code sends no event, so filling the page does not open the file chooser.
  m_pHeader->SetValue(prefs->pageHeader != 0);
  m_pFooter->SetValue(prefs->pageFooter != 0);
  m_pHeaderName->SetLabel(FileLabel(m_strHeaderFile));
  m_pFooterName->SetLabel(FileLabel(m_strFooterFile));
  m_pNavigation->SetValue(prefs->addPageLinks != 0);
  m_pLinkPrevious->SetValue(FromIstr(prefs->linkTextPrevious));
  m_pLinkFirst->SetValue(FromIstr(prefs->linkTextFirst));
  m_pLinkNext->SetValue(FromIstr(prefs->linkTextNext));
  m_pImageBorders->SetValue(prefs->imageBorders != 0);
  m_pFrames->SetValue(prefs->useFrames != 0);
  UpdateNavigation();
}

void CPallexPrefsPage8::UpdateNavigation() {
  const bool on = m_pNavigation->GetValue();
  for (wxTextCtrl* field : {m_pLinkPrevious, m_pLinkFirst, m_pLinkNext}) field->Enable(on);
  for (wxStaticText* label : m_linkLabels) label->Enable(on);
}

bool CPallexPrefsPage8::ChooseFile(bool header) {
  // A reference to the page's own string, so the assignment after the dialog updates the stored
  // path directly. Until then a cancel leaves the path, the label and the mark unchanged.
  wxString& path = header ? m_strHeaderFile : m_strFooterFile;
  CMvFileDialog dialog(true, wxString(), path, wxFD_FILE_MUST_EXIST, header ? "Page Header file (*.*)|*.*" : "Page Footer file (*.*)|*.*",
                       this, header ? "Select page header file" : "Select page footer file");
  if (dialog.DoModal() != IDOK) return false;
  const wxString chosen = dialog.GetPathName();
  if (chosen.empty()) return false;
  path = chosen;
  (header ? m_pHeaderName : m_pFooterName)->SetLabel(FileLabel(path));
  (header ? m_pHeader : m_pFooter)->SetValue(true);
  return true;
}

void CPallexPrefsPage8::OnOK() {
  AppPrefs* prefs = Prefs();
  ReplaceText(prefs->backgroundColour, m_pBackColour->GetValue());
  ReplaceText(prefs->backgroundImage, m_pBackImage->GetValue());
  // A header or footer counts as on only with a file behind it; a mark with an empty path is
  // stored as 0.
  prefs->pageHeader = Box(m_pHeader) && !m_strHeaderFile.empty() ? 1 : 0;
  prefs->pageFooter = Box(m_pFooter) && !m_strFooterFile.empty() ? 1 : 0;
  // The path is kept even when the header is off, so it is offered again the next time.
  ReplaceText(prefs->pageHeaderFile, m_strHeaderFile);
  ReplaceText(prefs->pageFooterFile, m_strFooterFile);
  prefs->addPageLinks = Box(m_pNavigation);
  ReplaceIstr(prefs->linkTextPrevious, m_pLinkPrevious->GetValue());
  ReplaceIstr(prefs->linkTextFirst, m_pLinkFirst->GetValue());
  ReplaceIstr(prefs->linkTextNext, m_pLinkNext->GetValue());
  prefs->imageBorders = Box(m_pImageBorders);
  prefs->useFrames = Box(m_pFrames);
}

// ---- The sheet ------------------------------------------------------------------------------------

COrvaloPrefsSheet::COrvaloPrefsSheet(wxWindow* parent, AppPrefs* prefs, bool noLayout)
    : CPrefsSheet(parent, "Export Format", kSheetSection, {std::begin(kPageCaptions), std::end(kPageCaptions)}),
      m_bNoLayout(noLayout),
      m_pPrefs(prefs) {
  wxNotebook* book = GetBookCtrl();
  // The order must follow OrvaloPrefsPageIndex, because General and Text fetch their pages by that
  // index. The pages are created as children of the notebook, which destroys them with itself.
  AddPages({new CPallexPrefsPage5(book, *this), new CPallexPrefsPage6(book, *this), new CPallexPrefsPage7(book, *this),
            new CPallexPrefsPage8(book, *this)});
}

// The cast gives null if the page at this index is missing or of another type, so callers test the
// result before using it.
CPallexPrefsPage5* COrvaloPrefsSheet::General() const { return dynamic_cast<CPallexPrefsPage5*>(GetPage(EXPORT_PAGE_GENERAL)); }
CPallexPrefsPage6* COrvaloPrefsSheet::Text() const { return dynamic_cast<CPallexPrefsPage6*>(GetPage(EXPORT_PAGE_TEXT)); }

// Needed because the Text page sets these values only if it is shown: a user can choose EPUB on
// the General page and press OK with an earlier retainLayout still in the record. A null record or
// another format is left untouched.
void ForceEpubExportSettings(AppPrefs* prefs) {
  if (!prefs || !isEpubFormat(prefs->outputFormat)) return;
  prefs->retainLayout = 0;
  prefs->filePerPage = 0;
  prefs->bookmarks = 1;
}
