// The dialogs of text recognition and scanning: the language and PDF style every recognition asks
// for (COCRDlg), the Recognise Text dialog with its page range (COCRPDFDlg), the progress dialog a
// recognition run executes in (COCRProgDialog), and the two scanner dialogs.
#pragma once
#include <string>
#include <vector>

#include <wx/string.h>

#include "gui/controls/progressdialog.h"
#include "gui/controls/styledwrappers.h"

class COcrEngine;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxRadioButton;
class wxSizer;
class wxTextCtrl;

// The English name of the user-interface language for the default recognition language;
// "English" without preferences or a matching row.
std::string GetOcrDefaultLanguage();

class COCRDlg : public CBCGPDialogStyled {
 public:
  // The window with the language and style boxes (and the hidden resolution box when asked).
  COCRDlg(const wxString& title, const wxString& defaultLanguage, bool resolutionBox, wxWindow* parent);
  // Loads the stored choices (profile "OCRDlg") into the boxes.
  virtual bool OnInitDialog();
  int DoModal() override;
  // The boxes into the members, validated; the choices are stored.
  bool TransferDataFromWindow() override;
  // The name at the language index; the first name when it is out of range.
  const char* GetLanguageName() const;

  wxChoice* GetLanguageBox() const { return m_pLanguage; }
  wxChoice* GetStyleBox() const { return m_pStyle; }

  int m_nLanguage = -1;
  int m_nPdfStyle = 0;
  int m_nResolution = 9999;
  wxString m_strDefaultLanguage;

 protected:
  // Where subclasses add their controls, above the language box.
  wxSizer* m_pTop = nullptr;
  wxSizer* m_pColumn = nullptr;
  void FinishLayout(const char* helpTopic);
  void EnableRecognitionBoxes(bool enable);

 private:
  bool m_bResolutionBox = false;
  wxChoice* m_pLanguage = nullptr;
  wxChoice* m_pStyle = nullptr;
  wxComboBox* m_pResolution = nullptr;
  std::vector<wxWindow*> m_recognition;
};

// "Recognise Text (OCR)": the range of pages besides the language and style.
class COCRPDFDlg : public COCRDlg {
 public:
  // currentPage is 1-based.
  COCRPDFDlg(int currentPage, int pageCount, const wxString& defaultLanguage, wxWindow* parent);
  bool OnInitDialog() override;
  // The range is validated to 1..page count only when "&Page:" is chosen.
  bool TransferDataFromWindow() override;

  wxRadioButton* GetRangeButton(int range) const { return m_pRange[range]; }
  wxTextCtrl* GetFromEdit() const { return m_pFrom; }
  wxTextCtrl* GetToEdit() const { return m_pTo; }

  int m_nPageCount = 0;
  int m_nRange = 1;  // 0 current page, 1 all pages, 2 page range
  int m_nFrom = 1;
  int m_nTo = 1;

 private:
  wxRadioButton* m_pRange[3] = {};
  wxTextCtrl* m_pFrom = nullptr;
  wxTextCtrl* m_pTo = nullptr;
};

// The progress dialog of a recognition run: the run is the controller's, on the dialog's own
// progress object; Stop, Escape, Backspace and Delete end it with 31 at its next cancel test.
class COCRProgDialog : public CProgressDialog {
 public:
  COCRProgDialog(COcrEngine* engine, wxWindow* parent);
  ~COCRProgDialog() override;
  void Run(void* data) override;
  void OnStop() override;
  // "Processing Page:" shows number.
  void ShowPage(int number);
  // A key pressed in the dialog: while running, Backspace, Escape and Delete stop the run and are
  // taken (true); other keys, and any key when idle, go on.
  bool HandleKey(int keyCode);

  wxString m_strTitle;
  int m_bStopRequested = 0;
  bool m_bRunning = false;
  COcrEngine* m_pEngine = nullptr;
  struct DVKProgress* m_pProgress = nullptr;
};

// "Create PDF From Scanner": the device, its source and whether text is recognised.
class CCreateFromScannerDlg : public COCRDlg {
 public:
  CCreateFromScannerDlg(const std::vector<std::string>& devices, int defaultDevice, const wxString& defaultLanguage,
                        wxWindow* parent, const wxString& title = "Create PDF From Scanner",
                        const char* helpTopic = "CreatinganewPDF");
  bool OnInitDialog() override;
  bool TransferDataFromWindow() override;

  wxChoice* GetDeviceBox() const { return m_pDevice; }
  wxChoice* GetSourceBox() const { return m_pSource; }
  wxCheckBox* GetRecogniseBox() const { return m_pRecognise; }

  int m_nDevice = 0;
  int m_nSource = 0;  // 0 flatbed, 1 feeder, 2 auto
  int m_bRecognise = 1;
  int m_nDefaultDevice = 0;

 protected:
  wxChoice* m_pDevice = nullptr;
  wxChoice* m_pSource = nullptr;
  wxCheckBox* m_pRecognise = nullptr;
};

// "Insert From Scanner": where the scanned pages go besides the scan's choices.
class CInsertFromScannerDlg : public CCreateFromScannerDlg {
 public:
  // currentPage is 0-based.
  CInsertFromScannerDlg(const std::vector<std::string>& devices, int defaultDevice, const wxString& defaultLanguage,
                        int currentPage, int pageCount, wxWindow* parent);
  bool OnInitDialog() override;
  bool TransferDataFromWindow() override;
  // The page after which the first scanned page goes (-1: before the first page).
  int InsertAfter() const;

  wxRadioButton* GetPositionButton(int position) const { return m_pPosition[position]; }
  wxChoice* GetPlacementBox() const { return m_pPlacement; }
  wxTextCtrl* GetPageEdit() const { return m_pPage; }

  int m_nPageCount = 0;
  int m_nPage = 1;
  int m_nPosition = 1;   // 0 first page, 1 last page, 2 page
  int m_nPlacement = 0;  // 0 after, 1 before

 private:
  wxRadioButton* m_pPosition[3] = {};
  wxChoice* m_pPlacement = nullptr;
  wxTextCtrl* m_pPage = nullptr;
};
