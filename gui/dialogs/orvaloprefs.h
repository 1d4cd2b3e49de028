// The export preference sheet ("Export Format"): General, Text, Image and HTML pages over the
// export settings of the preferences record. The pages follow the application sheet's conventions
// (gui/dialogs/pallexprefs.h): filled when first shown, stored on OK by the pages shown, nothing
// on Cancel. The General and Text pages read each other's choices through the sheet, so that at
// least one output stays on and what a format cannot do is off.
#pragma once
#include <functional>
#include <vector>

#include "gui/dialogs/prefssheet.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;
class COrvaloPrefsSheet;
struct AppPrefs;

enum OrvaloPrefsPageIndex : int {
  EXPORT_PAGE_GENERAL,
  EXPORT_PAGE_TEXT,
  EXPORT_PAGE_IMAGE,
  EXPORT_PAGE_HTML,
  EXPORT_PAGE_COUNT,
};

class COrvaloPrefsPage : public CPrefsPage {
 public:
  COrvaloPrefsPage(wxWindow* parent, COrvaloPrefsSheet& sheet);

 protected:
  AppPrefs* Prefs() const;
  COrvaloPrefsSheet& m_sheet;
};

class CPallexPrefsPage5 : public COrvaloPrefsPage {
 public:
  explicit CPallexPrefsPage5(wxWindow* parent, COrvaloPrefsSheet& sheet);
  void OnInitDialog() override;
  void OnOK() override;
  // The code of the text format chosen (0 when none is).
  int TextFormatCode() const;
  void UpdateImageOptionsForFormat(int code);
  void UpdateTextControls();
  void UpdateImageControls();

  wxCheckBox* m_pTextOutput = nullptr;
  wxStaticText* m_pTextFormatLabel = nullptr;
  wxChoice* m_pTextFormat = nullptr;
  wxCheckBox* m_pRightToLeft = nullptr;
  wxCheckBox* m_pImageOutput = nullptr;
  wxStaticText* m_pImageFormatLabel = nullptr;
  wxChoice* m_pImageFormat = nullptr;
  wxCheckBox* m_pRenderPage = nullptr;
  wxCheckBox* m_pImageSubfolder = nullptr;
};

class CPallexPrefsPage6 : public COrvaloPrefsPage {
 public:
  explicit CPallexPrefsPage6(wxWindow* parent, COrvaloPrefsSheet& sheet);
  void OnInitDialog() override;
  void OnOK() override;
  void OnSetActive() override;
  void UpdateFormatControls();
  void UpdateOptionControls();

  wxCheckBox* m_pCaptions = nullptr;
  wxCheckBox* m_pRetainLayout = nullptr;
  wxCheckBox* m_pVectorText = nullptr;
  wxCheckBox* m_pSpeechMarks = nullptr;
  wxCheckBox* m_pLineBreaks = nullptr;
  wxCheckBox* m_pDehyphenate = nullptr;
  wxCheckBox* m_pFilePerPage = nullptr;
  wxCheckBox* m_pHyperlinks = nullptr;
  wxCheckBox* m_pBookmarks = nullptr;
  wxCheckBox* m_pPageBreaks = nullptr;
  wxTextCtrl* m_pPageBreakText = nullptr;
  wxCheckBox* m_pUtf8 = nullptr;

 private:
  bool m_bUpdating = false;
};

class CPallexPrefsPage7 : public COrvaloPrefsPage {
 public:
  explicit CPallexPrefsPage7(wxWindow* parent, COrvaloPrefsSheet& sheet);
  void OnInitDialog() override;
  void OnOK() override;
  void UpdateScalingControls();
  void UpdateSizeUnits();
  void OnScalingClicked();
  // "Scale Mode" as the controls show it.
  int ScaleMode() const;

  wxCheckBox* m_pIllustrations = nullptr;
  wxCheckBox* m_pOpiNames = nullptr;
  wxCheckBox* m_pScaling = nullptr;
  wxRadioButton* m_pFixedRez = nullptr;
  wxChoice* m_pRez = nullptr;
  wxRadioButton* m_pSized = nullptr;
  wxChoice* m_pSizeKind = nullptr;
  wxStaticText* m_pWidthLabel = nullptr;
  wxTextCtrl* m_pWidth = nullptr;
  wxStaticText* m_pWidthUnit = nullptr;
  wxStaticText* m_pHeightLabel = nullptr;
  wxTextCtrl* m_pHeight = nullptr;
  wxStaticText* m_pHeightUnit = nullptr;
  wxChoice* m_pDepth = nullptr;
};

class CPallexPrefsPage8 : public COrvaloPrefsPage {
 public:
  explicit CPallexPrefsPage8(wxWindow* parent, COrvaloPrefsSheet& sheet);
  void OnInitDialog() override;
  void OnOK() override;
  // Header (true) or footer: the file chooser; true when a file was chosen.
  bool ChooseFile(bool header);
  void UpdateNavigation();

  wxTextCtrl* m_pBackColour = nullptr;
  wxTextCtrl* m_pBackImage = nullptr;
  wxCheckBox* m_pHeader = nullptr;
  wxStaticText* m_pHeaderName = nullptr;
  wxCheckBox* m_pFooter = nullptr;
  wxStaticText* m_pFooterName = nullptr;
  wxCheckBox* m_pNavigation = nullptr;
  wxTextCtrl* m_pLinkPrevious = nullptr;
  wxTextCtrl* m_pLinkFirst = nullptr;
  wxTextCtrl* m_pLinkNext = nullptr;
  std::vector<wxStaticText*> m_linkLabels;
  wxCheckBox* m_pImageBorders = nullptr;
  wxCheckBox* m_pFrames = nullptr;
  wxString m_strHeaderFile, m_strFooterFile;
};

class COrvaloPrefsSheet : public CPrefsSheet {
 public:
  // noLayout: the caller cannot keep the layout, so "Try to preserve layout" stays off.
  COrvaloPrefsSheet(wxWindow* parent, AppPrefs* prefs, bool noLayout);

  AppPrefs* Prefs() const { return m_pPrefs; }
  CPallexPrefsPage5* General() const;
  CPallexPrefsPage6* Text() const;

  bool m_bNoLayout = false;

 private:
  AppPrefs* m_pPrefs;
};

// The settings an EPUB format forces whatever the sheet left (the opener's step after the sheet).
void ForceEpubExportSettings(AppPrefs* prefs);
