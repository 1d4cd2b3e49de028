// The dialogs of inserting, replacing and placing pages: plain forms whose fields are read on OK.
// The view opens them and carries out what they hold (COrvaloUnekView::InsertPagesFromFile ...).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <wx/arrstr.h>

#include "platform/gui/dialog.h"

class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxTextCtrl;
class wxWindow;
struct ZPDoc;

// A dialog of labelled fields in tab order: text fields, a group of radio buttons, check boxes, then
// OK and Cancel. Reading the fields (TransferDataFromWindow) fails on a number that does not parse or
// lies outside its range, and says which.
class PageFormDialog : public CDialog {
 public:
  PageFormDialog(wxWindow* parent, const wxString& title);
  // IDOK only when the fields were read well (an answer given for the dialog may skip the check).
  int DoModal() override;
  bool TransferDataFromWindow() override;
  // Why the last reading failed (empty after a good one).
  const wxString& GetFieldError() const { return m_error; }

 protected:
  wxTextCtrl* AddNumberField(const wxString& label, double value, double low, double high, bool whole);
  // A text that must not be empty (read as typed, surrounding spaces dropped).
  wxTextCtrl* AddTextField(const wxString& label, const wxString& value);
  // One group of radio buttons; the first starts the group. The index of the chosen one is read.
  void AddChoices(const std::vector<wxString>& labels, int chosen);
  wxCheckBox* AddCheck(const wxString& label, bool checked);
  // A drop-down list, its first entry chosen; read by the subclass (CheckForm).
  wxChoice* AddChoiceField(const wxString& label, const wxArrayString& entries);
  // Ends the form: the buttons and the size.
  void FinishForm();
  // Each field's value after a good reading, in the order added; the chosen radio index.
  double Number(size_t field) const { return field < m_values.size() ? m_values[field] : 0; }
  wxString Text(size_t field) const { return field < m_texts.size() ? m_texts[field] : wxString(); }
  int Choice() const { return m_choice; }
  // Further checks after the fields were read (cross-field ranges): false with m_error set.
  virtual bool CheckForm() { return true; }
  wxString m_error;

 private:
  bool refused();
  struct Field {
    wxTextCtrl* ctrl;
    wxString label;
    double low, high;
    bool whole;
    bool text;
  };
  std::vector<Field> m_fields;
  std::vector<double> m_values;
  std::vector<wxString> m_texts;
  std::vector<wxRadioButton*> m_radios;
  int m_choice = 0;
  bool m_read = false;
  wxWindow* m_grid;
};

// Pages first..last (1-based) of a chosen PDF file go before or after a page of the document.
class InsertPagesDialog : public PageFormDialog {
 public:
  InsertPagesDialog(wxWindow* parent, int32_t sourceCount, int32_t targetCount, int32_t currentPage);
  int32_t First() const { return static_cast<int32_t>(Number(0)); }
  int32_t Last() const { return static_cast<int32_t>(Number(1)); }
  int32_t Position() const { return static_cast<int32_t>(Number(2)); }  // 1-based
  bool Before() const { return Choice() == 0; }

 protected:
  bool CheckForm() override;
};

// Pages from..to of the document are replaced by as many pages of a chosen PDF file, from a first
// source page on.
class ReplacePageDialog : public PageFormDialog {
 public:
  ReplacePageDialog(wxWindow* parent, int32_t sourceCount, int32_t targetCount, int32_t currentPage);
  int32_t From() const { return static_cast<int32_t>(Number(0)); }
  int32_t To() const { return static_cast<int32_t>(Number(1)); }
  int32_t SourceFirst() const { return static_cast<int32_t>(Number(2)); }

 protected:
  bool CheckForm() override;

 private:
  int32_t m_sourceCount;
};

// count blank pages before or after a page of the document: of width by height (in unit, UNIT_* of
// gui/view/pageunits.h), or of a standard size in portrait or landscape chosen from "&Size:".
// Counts are bounded (1 to kMaxNewPages) and so are the sides (3 to 14400 points).
class InsertNewPageDialog : public PageFormDialog {
 public:
  InsertNewPageDialog(wxWindow* parent, int unit, float width, float height, int32_t targetCount, int32_t currentPage);
  int32_t Count() const { return static_cast<int32_t>(Number(0)); }
  float Width() const { return static_cast<float>(Number(1)); }
  float Height() const { return static_cast<float>(Number(2)); }
  int32_t Position() const { return static_cast<int32_t>(Number(3)); }
  bool Before() const { return Choice() == 0; }
  int Unit() const { return m_unit; }
  // The size of the new pages in points: the standard size chosen, else width and height.
  void SizeInPoints(float* width, float* height) const;
  wxChoice* GetSizeChoice() const { return m_pSize; }

 protected:
  bool CheckForm() override;

 private:
  int m_unit;
  wxChoice* m_pSize = nullptr;
  int m_nSize = 0;  // 0 the width and height typed; 1 + 2 × standard index (+ 1 for landscape)
};

// Which page (1-based) of a PDF file of several pages is placed on the current page.
class PlacePageDialog : public PageFormDialog {
 public:
  PlacePageDialog(wxWindow* parent, int32_t sourceCount);
  int32_t SourcePage() const { return static_cast<int32_t>(Number(0)); }
};

