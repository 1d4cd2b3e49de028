// The header and footer dialog: six boxes (left, centre and right of the header and the footer)
// whose texts, with their field codes, are stamped on every page of a list of files; the buttons
// that put field codes into the box last used, the format options of the code under the caret, and
// the summaries of the margins, the font and the pages that open their own dialogs. Every setting
// is kept in the profile section "HeaderFooterDlg".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

#include "document/dvkheaderitem.h"
#include "gui/controls/colourvalue.h"
#include "platform/gui/dialog.h"

class CColourButton;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxHyperlinkCtrl;
class wxTextCtrl;

// ---- The rules, without a window ------------------------------------------------------------------
constexpr int kHeaderDateFormatCount = 15;
constexpr int kHeaderPageFormatCount = 5;
// The strftime form of a date format index; the first for an index outside the table.
const char* HeaderDateFormat(int index);
// The index-th page-number format ("%d", "%d of %d", "%d/%d", "Page %d", "Page %d of %d"); empty
// when there is none.
wxString GetPageNumberFormat(int index);

// Everything the dialog keeps between runs.
struct HeaderFooterSettings {
  float margins[4] = {10, 10, 10, 10};  // top, left, bottom, right, points
  wxString fontName = "Arial";
  float fontSize = 12;
  int hasFill = 1, fillSpace = 2, fillChannels = 3;
  float fill[4] = {0, 0, 0, 0};
  int hasStroke = 0, strokeSpace = 2, strokeChannels = 3;
  float stroke[4] = {0, 0, 0, 0};
  int pageRange = 0, fromPage = 1, toPage = 1, evenOdd = 0;
  int startPage = 1, pageIndex = 0, dateIndex = 0;
  wxString prefix, suffix;
  int numDigits = 6, startNumber = 1;
  wxString boxes[6];
};
// The profile's values, each that indexes a table or counts digits or channels brought into its
// range, so that a damaged profile never reaches past a table.
HeaderFooterSettings ReadHeaderFooterSettings();
void WriteHeaderFooterSettings(const HeaderFooterSettings& settings);
void ClampHeaderFooterSettings(HeaderFooterSettings* settings);

// The field code the selection from..to of text stands in (1 "[BATES]", 2 "[PAGENUM]", 3
// "[DATE]"), or 0: with no selection the code whose first occurrence holds the caret, with one the
// only code found in the selected text.
int FieldAtSelection(const wxString& text, long from, long to);
// The box text after inserting code at the selection (an existing code is selected instead), and
// the new selection.
struct FieldInsertion {
  wxString text;
  long from, to;
};
FieldInsertion InsertFieldText(const wxString& text, long from, long to, const wxString& code);

// The summary lines: "top = 0.35 cm, bottom = ..." in the unit of index (0 in ... 4 picas),
// "Arial, 12.0 pts", "All pages" / "Pages 3 - 5, even pages only".
wxString MarginsSummary(const float margins[4], int unit);
wxString FontSummary(const wxString& name, float size);
wxString PageRangeSummary(int pageRange, int from, int to, int evenOdd);

// The stamping items of the non-empty boxes, in box order, the page range in the first; their
// texts are new heap texts (free each with zpHeaderFooterSettingsFree). fill and stroke are the
// colour records the items point at (null for none).
std::vector<DVKHeaderItem> HeaderFooterItems(const HeaderFooterSettings& settings, ZPColour* fill, ZPColour* stroke);

// ---- The dialog -----------------------------------------------------------------------------------
class HeaderFooterDlg : public CDialog {
 public:
  explicit HeaderFooterDlg(wxWindow* parent);
  ~HeaderFooterDlg() override;
  // The files to stamp and the folder the stamped files go to.
  void SetJob(const std::vector<std::string>& files, const std::string& outFolder);
  // Runs the dialog; on OK stamps the files. m_nResult: 31 when nothing was done, else the
  // stamping's code (0 success).
  int DoModal() override;

  void InsertField(int box, const wxString& code);
  void UpdateOptionsButton(int box);
  int m_nResult = 31;
  // The files the stamping could not do, "PATH: MESSAGE" each, for the opener to show.
  std::vector<std::string> m_failures;
  int m_nStamped = 0;

 private:
  void OnOptions();
  void OnMarginsLink();
  void OnFontLink();
  void OnRangeLink();
  void UpdateLinks();
  int Stamp();

  HeaderFooterSettings m_settings;
  std::vector<std::string> m_files;
  std::string m_outFolder;
  wxTextCtrl* m_boxes[6] = {};
  wxButton* m_options = nullptr;
  wxHyperlinkCtrl* m_marginsLink = nullptr;
  wxHyperlinkCtrl* m_fontLink = nullptr;
  wxHyperlinkCtrl* m_rangeLink = nullptr;
  int m_nActiveBox = 0;
  ZPColour* m_fillColour = nullptr;
  ZPColour* m_strokeColour = nullptr;
};

// ---- The option dialogs ---------------------------------------------------------------------------
// A small form of labelled fields, OK and Cancel; numbers that do not read keep their last value.
class HeaderOptionForm : public CDialog {
 public:
  HeaderOptionForm(wxWindow* parent, const wxString& title);

 protected:
  wxTextCtrl* AddText(const wxString& label, const wxString& value);
  void AddChoice(const wxString& label, const std::vector<wxString>& items, int chosen);
  wxCheckBox* AddCheck(const wxString& label, bool checked);
  // OK and Cancel below the fields; with a help topic "&Help" beside them, and extra buttons first.
  void Finish(const char* helpTopic = nullptr, const std::vector<wxButton*>& extra = {});
  wxString TextOf(size_t i) const;
  int ChoiceOf(size_t i) const;
  bool CheckOf(size_t i) const;
  // A whole number typed into a field: its value when it reads as digits, else fallback.
  static long NumberOr(const wxString& text, long fallback);
  static double DecimalOr(const wxString& text, double fallback);

 private:
  std::vector<wxWindow*> m_texts, m_choices, m_checks;
  wxWindow* m_grid;
};

// "Bates Numbering Options": digits (0-100) and start number, prefix and suffix.
class CBatesOptions : public HeaderOptionForm {
 public:
  CBatesOptions(const wxString& prefix, const wxString& suffix, int digits, int start, wxWindow* parent);
  int DoModal() override;
  wxString m_strPrefix, m_strSuffix;
  int m_nDigits, m_nStart;
};

// "Numbering Options": the page-number format and the number of the first page.
class CPageNumDateFormat : public HeaderOptionForm {
 public:
  CPageNumDateFormat(int dateIndex, int pageIndex, int startNumber, wxWindow* parent);
  int DoModal() override;
  int m_nDateIndex, m_nPageIndex, m_nStartNumber;
};

// "Date Options": the format of a date field.
class CPageDateFormat : public HeaderOptionForm {
 public:
  CPageDateFormat(int dateIndex, wxWindow* parent);
  int DoModal() override;
  int m_nDateIndex;
};

// "Page Range": all pages or first..last (1 <= first <= last), even, odd or both.
class CPageRangeFile : public HeaderOptionForm {
 public:
  CPageRangeFile(int rangeMode, int first, int last, int restriction, wxWindow* parent);
  int DoModal() override;
  // "Invalid page number" and false for a range that is not 1 <= first <= last.
  bool TransferDataFromWindow() override;
  int m_nRangeMode, m_nFirst, m_nLast, m_nRestriction;

 private:
  bool RangeIsValid() const;
};

// "Header/Footer Margins": the four margins in the preferred unit, tied together when asked; Reset
// puts 0 into all four.
class HeaderMargin : public HeaderOptionForm {
 public:
  HeaderMargin(const float margins[4], wxWindow* parent);
  int DoModal() override;
  void OnReset();
  float m_rcMargins[4];
  // While set, a change of one margin is copied into the other three.
  bool m_bTie = false;

 private:
  void CopyFrom(int field);
  wxTextCtrl* m_fields[4] = {};
};

// The sizes the size box lists.
const std::vector<wxString>& HeaderFontSizes();
// A settings colour (space 1 grey, 3 CMYK, else RGB; components 0 to 1) as an RGB colour value
// (components 0 to 255) for a swatch.
ColourValue HeaderSwatchColour(int space, const float components[4]);

// "Header/Footer Font and Color": font, size, and the fill and stroke of the text with a swatch each
// that picks its colour. At least one of fill and stroke stays on: the only one checked cannot be
// cleared.
class HeaderFontColour : public HeaderOptionForm {
 public:
  // fill and stroke: the colours the swatches start with (black when not given).
  HeaderFontColour(const wxString& fontName, float fontSize, bool hasFill, bool hasStroke, wxWindow* parent,
                   const ColourValue* fill = nullptr, const ColourValue* stroke = nullptr);
  int DoModal() override;
  // A swatch pressed: the colour picker on that colour; OK takes its colour (or none).
  void PickColour(bool fill);
  // The check boxes' enabling rules after one was toggled.
  void UpdateChecks();
  wxComboBox* GetFontBox() const { return m_pFont; }
  wxComboBox* GetSizeBox() const { return m_pSize; }
  wxCheckBox* GetFillCheck() const { return m_pFill; }
  wxCheckBox* GetStrokeCheck() const { return m_pStroke; }
  CColourButton* GetSwatch(bool fill) const { return fill ? m_pFillSwatch : m_pStrokeSwatch; }

  wxString m_strFontName;
  float m_fFontSize;
  bool m_bFillChecked, m_bStrokeChecked;
  // The swatches' colours (RGB) and whether the picker gave each a new one.
  ColourValue m_fillColour, m_strokeColour;
  bool m_bFillPicked = false, m_bStrokePicked = false;

 private:
  void PaintSwatches();
  wxComboBox* m_pFont = nullptr;
  wxComboBox* m_pSize = nullptr;
  wxCheckBox* m_pFill = nullptr;
  wxCheckBox* m_pStroke = nullptr;
  CColourButton* m_pFillSwatch = nullptr;
  CColourButton* m_pStrokeSwatch = nullptr;
};
