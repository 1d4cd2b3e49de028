// The pages of the form-field properties sheet (widgetprefssheet.h). Each reads the field when it
// is made and applies its changes in OnOK; the sheet calls OnOK only for pages that were shown.
//
// Every step that changed the field marks the document modified, also when a later step of the
// same page fails: what was applied stays applied, and the document must say so.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "annots/zpformaction.h"
#include "gui/annots/widgetprefsrules.h"
#include "gui/annots/widgetprefssheet.h"

class CColourButton;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxListCtrl;
class wxStaticText;
class wxTextCtrl;

// The message a failing setter shows, with the engine's last error.
extern const char* const kWidgetPrefsFailure;

class CWidgetPrefsPage : public wxPanel {
 public:
  CWidgetPrefsPage(wxWindow* parent, const WidgetPrefsContext& context, WidgetPrefsPageKind kind);
  WidgetPrefsPageKind Kind() const { return m_kind; }
  virtual void OnOK() = 0;
  bool m_bShown = false;

 protected:
  // The failure message of a setter; the engine's error stays as it was.
  void ReportFailure();
  // The document is marked modified once per apply that changed something.
  void MarkModified();
  // The field's look no longer follows its appearance stream: rebuilt when the page is saved.
  void MarkAppearanceStale();
  // The field's page (0-based): the page its setters mark edited.
  int32_t PageNum() const;
  int FieldType() const;
  uint32_t FieldFlags() const;

  const WidgetPrefsContext& m_ctx;
  WidgetPrefsPageKind m_kind;
};

class CWidgetPrefsGeneral : public CWidgetPrefsPage {
 public:
  CWidgetPrefsGeneral(wxWindow* parent, const WidgetPrefsContext& context);
  void OnOK() override;

  wxTextCtrl* GetNameEdit() const { return m_pName; }
  wxTextCtrl* GetTooltipEdit() const { return m_pTooltip; }
  wxChoice* GetVisibility() const { return m_pVisibility; }
  wxCheckBox* GetReadOnly() const { return m_pReadOnly; }
  wxCheckBox* GetRequired() const { return m_pRequired; }
  wxComboBox* GetGroup() const { return m_pGroup; }  // shown for radio buttons only

 private:
  bool IsRadio() const;
  wxTextCtrl* m_pName = nullptr;
  wxTextCtrl* m_pTooltip = nullptr;
  wxChoice* m_pVisibility = nullptr;
  wxCheckBox* m_pReadOnly = nullptr;
  wxCheckBox* m_pRequired = nullptr;
  wxStaticText* m_pGroupLabel = nullptr;
  wxComboBox* m_pGroup = nullptr;
  std::string m_initialName, m_initialTooltip, m_initialGroup;
  int m_nInitialVisibility = 0;
};

class CWidgetPrefsAppear : public CWidgetPrefsPage {
 public:
  CWidgetPrefsAppear(wxWindow* parent, const WidgetPrefsContext& context);
  void OnOK() override;

  // The colour a button shows (what its colour dialog chose), red, green and blue 0..255.
  void SetFillColour(const int rgb[3]);
  void SetLineColour(const int rgb[3]);
  void SetTextColour(const int rgb[3]);
  const int* GetFillColour() const { return m_fill; }
  const int* GetLineColour() const { return m_line; }
  const int* GetTextColour() const { return m_text; }
  wxCheckBox* GetFillBox() const { return m_pFillBox; }
  wxCheckBox* GetLineBox() const { return m_pLineBox; }
  CColourButton* GetFillButton() const { return m_pFillButton; }
  CColourButton* GetLineButton() const { return m_pLineButton; }
  CColourButton* GetTextButton() const { return m_pTextButton; }
  wxChoice* GetThickness() const { return m_pThickness; }
  wxChoice* GetFontSize() const { return m_pFontSize; }
  wxChoice* GetFont() const { return m_pFont; }
  // Keeps the colour buttons and the thickness list as the two boxes say.
  void SyncBoxes();

 private:
  void ShowButtonColour(CColourButton* button, const int rgb[3]);
  void ChooseColour(int which);
  bool m_bTextShown = false;  // the field's kind has text (push buttons, text and choice fields)
  bool m_bDisabled = false;   // a signature: nothing loaded, nothing applied
  bool m_bHadFill = false, m_bHadLine = false;
  int m_fill0[3] = {255, 255, 255}, m_fill[3] = {255, 255, 255};
  int m_line0[3] = {0, 0, 0}, m_line[3] = {0, 0, 0};
  int m_text0[3] = {0, 0, 0}, m_text[3] = {0, 0, 0};
  int m_nWidth0 = 0, m_nClass0 = 0, m_nSize0 = 0;
  wxCheckBox* m_pFillBox = nullptr;
  wxCheckBox* m_pLineBox = nullptr;
  CColourButton* m_pFillButton = nullptr;
  CColourButton* m_pLineButton = nullptr;
  CColourButton* m_pTextButton = nullptr;
  wxStaticText* m_pThicknessLabel = nullptr;
  wxChoice* m_pThickness = nullptr;
  wxChoice* m_pFontSize = nullptr;
  wxChoice* m_pFont = nullptr;
};

class CWidgetPrefsButtonOptions : public CWidgetPrefsPage {
 public:
  CWidgetPrefsButtonOptions(wxWindow* parent, const WidgetPrefsContext& context);
  void OnOK() override;
  wxTextCtrl* GetLabelEdit() const { return m_pLabel; }

 private:
  wxTextCtrl* m_pLabel = nullptr;
};

class CWidgetPrefsRadioOptions : public CWidgetPrefsPage {
 public:
  CWidgetPrefsRadioOptions(wxWindow* parent, const WidgetPrefsContext& context);
  void OnOK() override;
  wxChoice* GetStyle() const { return m_pStyle; }

 private:
  wxChoice* m_pStyle = nullptr;
  std::string m_initialCaption;
};

class CWidgetPrefsTextOptions : public CWidgetPrefsPage {
 public:
  CWidgetPrefsTextOptions(wxWindow* parent, const WidgetPrefsContext& context);
  void OnOK() override;
  // A click on a box as the user makes it: the box takes the state and the others follow.
  void ClickBox(WidgetTextBox box, bool checked);
  const WidgetTextBoxes& GetBoxes() const { return m_boxes; }
  wxChoice* GetAlignment() const { return m_pAlign; }
  wxTextCtrl* GetDefaultEdit() const { return m_pDefault; }
  wxTextCtrl* GetLimitEdit() const { return m_pLimit; }
  wxCheckBox* GetBox(WidgetTextBox box) const { return m_pBoxes[box]; }

 private:
  void ShowBoxes();
  WidgetTextBoxes m_boxes;
  wxChoice* m_pAlign = nullptr;
  wxTextCtrl* m_pDefault = nullptr;
  wxTextCtrl* m_pLimit = nullptr;
  wxCheckBox* m_pBoxes[WTB_COUNT] = {};
};

class CWidgetPrefsComboOptions : public CWidgetPrefsPage {
 public:
  CWidgetPrefsComboOptions(wxWindow* parent, const WidgetPrefsContext& context);
  void OnOK() override;

  // The buttons' handlers, as a press runs them.
  void OnAdd();
  void OnDelete();
  void OnUp();
  void OnDown();
  void OnSet();
  // Selects the row alone (-1: none) as a click does.
  void SelectRow(long row);
  // The rows as label and export value.
  std::vector<std::pair<std::u16string, std::u16string>> GetRows() const;

  wxTextCtrl* GetLabelEdit() const { return m_pLabel; }
  wxTextCtrl* GetExportEdit() const { return m_pExport; }
  wxTextCtrl* GetDefaultEdit() const { return m_pDefault; }
  wxButton* GetAddButton() const { return m_pAdd; }
  wxButton* GetSetButton() const { return m_pSet; }
  wxButton* GetUpButton() const { return m_pUp; }
  wxButton* GetDownButton() const { return m_pDown; }
  wxButton* GetDeleteButton() const { return m_pDelete; }
  wxListCtrl* GetList() const { return m_pList; }
  wxCheckBox* GetSortBox() const { return m_pSort; }
  wxCheckBox* GetCustomBox() const { return m_pCustom; }
  wxCheckBox* GetMultiBox() const { return m_pMulti; }
  wxCheckBox* GetSpellBox() const { return m_pSpell; }

 private:
  void InsertItem(long at, const wxString& label, const wxString& value);
  long FindLabel(const wxString& label) const;
  long FirstSelected() const;
  void MoveRow(long from, long to);
  void UpdateListButtons();
  void UpdateAddButton();
  void UpdateSetButton();
  void OnRowSelected();

  wxTextCtrl* m_pLabel = nullptr;
  wxTextCtrl* m_pExport = nullptr;
  wxTextCtrl* m_pDefault = nullptr;
  wxButton* m_pAdd = nullptr;
  wxButton* m_pUp = nullptr;
  wxButton* m_pDown = nullptr;
  wxButton* m_pDelete = nullptr;
  wxButton* m_pSet = nullptr;
  wxListCtrl* m_pList = nullptr;
  wxCheckBox* m_pSort = nullptr;
  wxCheckBox* m_pCustom = nullptr;
  wxCheckBox* m_pMulti = nullptr;
  wxCheckBox* m_pSpell = nullptr;
};

class CWidgetPrefsAction : public CWidgetPrefsPage {
 public:
  CWidgetPrefsAction(wxWindow* parent, const WidgetPrefsContext& context);
  void OnOK() override;

  // "Properties..." of the selected entry.
  void OnProperties();
  void EditSubmitOptions();
  void EditResetOptions();
  void ChooseImportFile();
  // The entry selected (WIDGET_ACTION_*), and selecting one as the list does.
  int GetEntry() const;
  void SelectEntry(int entry);
  wxChoice* GetList() const { return m_pList; }
  wxButton* GetPropertiesButton() const { return m_pProperties; }
  // The page's state: what OK gives the button.
  const std::vector<ZPFieldListEntry>& GetResetList() const { return m_reset; }
  bool HasResetList() const { return m_bResetRead; }
  const std::string& GetImportFile() const { return m_importFile; }
  void SetImportFile(const std::string& name) { m_importFile = name; }

 private:
  wxChoice* m_pList = nullptr;
  wxButton* m_pProperties = nullptr;
  int32_t m_nKind = 0;  // the widget's action kind when the page opened
  bool m_bUnchangedEntry = false;
  bool m_bResetRead = false, m_bSubmitRead = false;
  std::vector<ZPFieldListEntry> m_reset, m_submit;
  std::string m_submitURL;
  int32_t m_nSubmitFormat = 0;  // 0 until the submit options were confirmed
  std::string m_importFile;
};
