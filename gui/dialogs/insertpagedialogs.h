// The dialogs of inserting, replacing and placing pages. Inserting pages of a file or blank pages
// are page range dialogs that insert through the view on OK; replacing and placing are plain forms
// whose fields the view reads and carries out (COrvaloUnekView::ReplacePagesFromFile ...).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <wx/arrstr.h>

#include "gui/dialogs/pagedialogs.h"
#include "platform/gui/dialog.h"

class COrvaloUnekView;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxSizer;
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

// Pages of another PDF file, or a picture that becomes a page of its own, go in after or before the
// first page, the last page or a given page of the view's document ("Insert Document"). The range
// is the file's; OK inserts through the view (COrvaloUnekView::InsertPages, InsertImagePage).
class InsertPagesDialog : public PageRangeDialog {
 public:
  // sourcePath (8 bits) has sourceCount pages; a picture is one page.
  InsertPagesDialog(wxWindow* parent, COrvaloUnekView* view, const std::string& sourcePath, int32_t sourceCount,
                    bool picture = false);
  int DoModal() override;

  // After a good reading: the 0-based page the new pages go after or before.
  int32_t Position() const { return m_nPosition; }
  bool Before() const { return m_nPlacement == 1; }

 protected:
  // The blank-page dialog's start: no file and no range.
  InsertPagesDialog(wxWindow* parent, COrvaloUnekView* view, const wxString& title);
  bool ReadFields() override;
  void Apply() override;
  // Where the dialog's window placement is kept.
  virtual const char* PlacementName() const { return "InsertPagesDialog"; }

  int32_t m_nTargetCount = 0;

 private:
  std::string m_sourcePath;
  bool m_bPicture = false;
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

// Blank pages after or before the first, the last or a given page of the view's document: of the
// current page's size, of a standard size in portrait or landscape, or of a width and height in a
// unit ("Insert New Page"). The choices persist in the profile section "InsertNewPageDialog" (the
// orientation in "NewDocumentDialog", shared with the new document); the count always opens at 1.
class InsertNewPageDialog : public InsertPagesDialog {
 public:
  InsertNewPageDialog(wxWindow* parent, COrvaloUnekView* view);

  // After a good reading: how many pages, and their size in points (-1 by -1: the current page's).
  int32_t Count() const { return m_nPages; }
  float Width() const { return m_fWidth; }
  float Height() const { return m_fHeight; }

  wxTextCtrl* GetCountEdit() const { return m_pCount; }
  wxRadioButton* GetCurrentSizeRadio() const { return m_pCurrentSize; }
  wxRadioButton* GetStandardRadio() const { return m_pStandard; }
  wxRadioButton* GetCustomRadio() const { return m_pCustom; }
  wxChoice* GetSizeChoice() const { return m_pSize; }
  wxRadioButton* GetPortraitRadio() const { return m_pPortrait; }
  wxRadioButton* GetLandscapeRadio() const { return m_pLandscape; }
  wxTextCtrl* GetWidthEdit() const { return m_pWidth; }
  wxTextCtrl* GetHeightEdit() const { return m_pHeight; }
  wxChoice* GetUnitChoice() const { return m_pUnits; }

  // What the user's clicks do: the size radios' enabling, a standard size chosen, the unit changed,
  // a width or height edit left (a value below 0.01 becomes 0.01, with a message).
  void OnCurrentSize();
  void OnStandardSize();
  void OnCustomSize();
  void OnSizeChosen();
  void OnUnitChanged();
  void OnSizeEditLeft(wxTextCtrl* edit);

 protected:
  bool ReadFields() override;
  void Apply() override;
  const char* PlacementName() const override { return "InsertNewPageDialog"; }

 private:
  void FillFromProfile();
  void WriteSizeEdits(double width, double height);
  // A size edit for OK: empty gives -1; false after saying why.
  bool ReadSizeEdit(wxTextCtrl* edit, const char* name, double* out);

  int m_nUnit = 0;
  int32_t m_nPages = 1;
  float m_fWidth = -1;
  float m_fHeight = -1;
  wxTextCtrl* m_pCount = nullptr;
  wxRadioButton* m_pCurrentSize = nullptr;
  wxRadioButton* m_pStandard = nullptr;
  wxRadioButton* m_pCustom = nullptr;
  wxChoice* m_pSize = nullptr;
  wxRadioButton* m_pPortrait = nullptr;
  wxRadioButton* m_pLandscape = nullptr;
  wxTextCtrl* m_pWidth = nullptr;
  wxTextCtrl* m_pHeight = nullptr;
  wxChoice* m_pUnits = nullptr;
};

// Which page (1-based) of a PDF file of several pages is placed on the current page.
class PlacePageDialog : public PageFormDialog {
 public:
  PlacePageDialog(wxWindow* parent, int32_t sourceCount);
  int32_t SourcePage() const { return static_cast<int32_t>(Number(0)); }
};

