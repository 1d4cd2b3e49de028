// The "Add Watermark" dialog: one page of a PDF file (or a picture, made a one-page PDF) placed on every chosen page of the document,
// behind or in front of its content, scaled to fit or not, at an opacity. It stays open while it
// works: the progress line and bar show the page being done, and Stop (or Escape) ends the run
// with the pages done so far watermarked. A page keeps one watermark: an earlier one goes first. A
// run longer than a batch saves the document under a new numbered name after each batch but the
// last, and goes on in the file written there.
// Its settings live in the profile section "Watermark dialog".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/dialog.h"

class COrvaloUnekView;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxGauge;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;
struct ZPDoc;

// The 0-based pages from first to last that a restriction keeps: 0 every page, 1 even page numbers
// only (odd indexes), 2 odd page numbers only (even indexes).
std::vector<int32_t> WatermarkPages(int32_t first, int32_t last, int restriction);
// The pages of a batch for a run over pages: the "Num Batch Pages" preference (150 when it is not
// positive) when the run is longer, else the whole run.
int32_t WatermarkBatchSize(int32_t pages, int32_t preference);
// The percentage at the start of an opacity entry ("50%" 50, "100% - Solid" 100); 100 without one.
int WatermarkOpacityPercent(const wxString& entry);

// What the profile keeps, read with every index clamped to its list and the range to the document.
struct WatermarkSettings {
  int fileSel = -1;
  wxString pageNum = "1";
  wxString pageCount = "1";
  int atBack = 1;
  int fitPage = 0;
  int rangeRadio = 1;  // 0 current page, 1 all pages, 2 the range
  int from = 1, to = 1;
  int evenOdd = 0;
  int opacity = 0;     // entry of the opacity list
};
WatermarkSettings LoadWatermarkSettings(int32_t pageCount, int fileCount);

class WatermarkDialog : public CDialog {
 public:
  explicit WatermarkDialog(wxWindow* parent);
  ~WatermarkDialog() override;
  // The view whose document is watermarked, and the document.
  void SetTarget(COrvaloUnekView* view, COrvaloUnekView* rangeView, ZPDoc* document);
  bool OnInitDialog();
  int DoModal() override;

  void OnBrowse();
  void OnBuiltIn();
  // Checks the fields and watermarks the pages; the dialog ends with OK after a run that was not
  // stopped, and stays open otherwise.
  void OnApply();
  void OnCancel();
  int GetOpacity() const;
  void SetRunning(bool running);
  void EnableOptions(bool enable);
  void SaveSettings();
  // The page count of the file named in the file list (into the hidden page row); a picture is
  // made a one-page PDF in a temporary file first. False, with the engine's message shown, when it
  // is neither a PDF that opens nor a picture.
  bool LoadWatermarkFile();

  wxComboBox* GetFileBox() const { return m_pFile; }
  wxRadioButton* GetBackground() const { return m_pBack; }
  wxRadioButton* GetForeground() const { return m_pFront; }
  wxCheckBox* GetFit() const { return m_pFit; }
  wxChoice* GetOpacityList() const { return m_pOpacity; }
  wxRadioButton* GetCurrentPage() const { return m_pCurrent; }
  wxRadioButton* GetAllPages() const { return m_pAll; }
  wxRadioButton* GetRangePages() const { return m_pRange; }
  wxTextCtrl* GetFromEdit() const { return m_pFrom; }
  wxTextCtrl* GetToEdit() const { return m_pTo; }
  wxChoice* GetRestrictList() const { return m_pRestrict; }
  wxTextCtrl* GetPageEdit() const { return m_pPage; }
  wxButton* GetApplyButton() const { return m_pApply; }
  wxButton* GetStopButton() const { return m_pStop; }
  wxStaticText* GetProgressLine() const { return m_pProgressLine; }
  wxGauge* GetProgressBar() const { return m_pBar; }

  int32_t m_bCancelled = 0;
  int32_t m_nWatermarkPages = -1;
  int32_t m_nDone = 0;  // pages watermarked by the last run
  int32_t m_nSaves = 0;  // batch saves of the last run
  // The PDF made of a picture watermark, or empty; deleted once it has served a run.
  const std::string& GetConvertedFile() const { return m_convertedFile; }

 private:
  void BrowseForFile(const wxString& folder, bool builtIn);
  void ForgetConvertedFile();
  void UpdateRange();
  // The range read from the controls (0-based); false with the reason shown.
  bool GetPageRange(int32_t* first, int32_t* last, int* restriction);
  // The progress line's text; pending input is handled at most every 250 ms. True to stop.
  bool SetProgressText(const wxString& text);

  COrvaloUnekView* m_pView = nullptr;
  ZPDoc* m_pDoc = nullptr;
  std::string m_convertedFile;
  int32_t m_nPageCount = 0;
  int64_t m_lastPump = 0;
  wxComboBox* m_pFile = nullptr;
  wxRadioButton* m_pBack = nullptr;
  wxRadioButton* m_pFront = nullptr;
  wxCheckBox* m_pFit = nullptr;
  wxChoice* m_pOpacity = nullptr;
  wxRadioButton* m_pCurrent = nullptr;
  wxRadioButton* m_pAll = nullptr;
  wxRadioButton* m_pRange = nullptr;
  wxTextCtrl* m_pFrom = nullptr;
  wxTextCtrl* m_pTo = nullptr;
  wxStaticText* m_pOf = nullptr;
  wxChoice* m_pRestrict = nullptr;
  wxTextCtrl* m_pPage = nullptr;
  wxStaticText* m_pPageCountText = nullptr;
  wxStaticText* m_pProgressLine = nullptr;
  wxGauge* m_pBar = nullptr;
  wxButton* m_pApply = nullptr;
  wxButton* m_pStop = nullptr;
  wxButton* m_pClose = nullptr;
  std::vector<wxWindow*> m_options;
  std::vector<wxWindow*> m_idleOnly;
};
