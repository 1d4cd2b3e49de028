// "Find & Replace In Files": one search or one replacement over a list of PDF files, one file after
// another, each opened without a window. The list shows every file with its status, the counters
// under it sum the outcome; a replacement writes only the files it changed, to the processed folder
// of "Setup Folders" or over the source, and copies a failing file into the error folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/string.h>

#include "gui/text/findrepdialog.h"

class CDravikListCtrl;
class CFileOptions;
struct DVKBatchOptions;
class wxListEvent;

// ---- Rules (no display) ----------------------------------------------------------------------------

// The list's columns.
enum BatchColumn : int {
  BATCH_COL_NAME = 0,
  BATCH_COL_STATUS = 1,
  BATCH_COL_COMMENTS = 2,
  BATCH_COL_SOURCE = 3,  // hidden: the source file's full path
  BATCH_COL_WRITTEN = 4, // hidden: the file that was written (output or error copy)
};

extern const char* const kBatchNotProcessed;
extern const char* const kBatchProcessing;
extern const char* const kBatchProcessed;
extern const char* const kBatchError;
extern const char* const kBatchFailed;

// The part of a path after its last '/' or '\'.
wxString BatchFileName(const wxString& path);
// Where a replacement writes the file: folder/name, or the source itself without a folder.
wxString BatchOutputPath(const wxString& processedFolder, const wxString& source);
// Where a failing file is copied (empty without an error folder).
wxString BatchErrorPath(const wxString& errorFolder, const wxString& source);
// Whether a name found in a folder walk joins the batch: "*.pdf" in any case, not hidden.
bool BatchTakesName(const std::string& name);
// The PDF files of the folder and all its subfolders, depth first; hidden files and folders are
// skipped, and so are links to folders (a link could lead back into the walk).
void BatchFolderFiles(const std::string& folder, std::vector<std::string>* out);
// The pages of every file a run searches, from the dialog's range: 0-based first and last (-1: the
// file's last page) and the even/odd restriction of DVKBatchOptions.
void BatchPageRange(const FindSearchRange& range, int32_t* first, int32_t* last, int32_t* oddEven);
// A file step's result counts as success: 0, or 34 (a missing key).
bool BatchResultIsSuccess(int code);
// The text colour of a row of that status.
wxColour BatchStatusColour(const wxString& status);

// The counters under the list.
struct BatchCounters {
  int total = 0, processed = 0, failed = 0, errors = 0, unprocessed = 0;
  // A row of that status leaves the list.
  void RemoveRow(const wxString& status);
};

// The question asked after a file failed.
wxString BatchStopQuestion(const wxString& message);

// ---- The dialog ------------------------------------------------------------------------------------

class CFindRepFileDialog : public CFindRepDialog {
 public:
  CFindRepFileDialog();
  ~CFindRepFileDialog() override;
  // The window, hidden, a child of the frame for the frame's life.
  bool Create(ViewHost* frame);
  // The frame's command: the dialog shown in its replace layout.
  void Prepare();

  // The list.
  void AddFile(const wxString& path);
  void AddFolderFiles(const wxString& folder);
  void DeleteSelected();
  void DeleteAll();
  void OnAddFiles();
  void OnAddFolder();
  void OnDeleteAll();
  void OnView();

  // The runs: Find All lists every match in the Find Results window; Replace All asks Setup Folders
  // first. Pressed during a run, either button stops it.
  void OnFindAll();
  void OnReplaceAll();
  // The replacement with the folders given (what a confirmed Setup Folders leaves).
  void RunReplace(const wxString& processedFolder, const wxString& errorFolder);

  void ResultsShown(bool shown) override;
  void SetIgnoreErrors(bool on);
  // Searches the addresses of hyperlinks instead of the page text.
  void SetHyperlinks(bool on);
  CDravikListCtrl* GetFileList() const { return m_pList; }
  const BatchCounters& GetCounters() const { return m_counters; }
  CFileOptions* GetFolders() const { return m_pFolders; }

 protected:
  bool IsBatchRun() override { return true; }

 private:
  void ProcessFiles();
  // The search options of a file step: the find text (kept by the caller), the option boxes and the
  // range.
  DVKBatchOptions BatchOptions(const std::u16string& findText);
  int FindInFile();
  int ReplaceInFile(const wxString& processedFolder, const wxString& errorFolder);
  void MoveToErrorFolder(const wxString& errorFolder);
  void ResetStatuses();
  void UpdateCounters();
  void UpdateListButtons();
  void EnableFileControls(bool on);
  void SetRowStatus(long row, const wxString& status, const wxString& comment);
  bool OptionChecked(const char* label) const;
  void GivePrivateInfoBack();
  static int FindProgress(const char* message, int32_t page, void* dialog);
  void OnClose(class wxCloseEvent& event);
  void OnListKey(class wxListEvent& event);

  CFileOptions* m_pFolders = nullptr;
  CDravikListCtrl* m_pList = nullptr;
  wxCheckBox* m_pIgnoreErrors = nullptr;
  wxCheckBox* m_pHyperlinks = nullptr;
  wxButton* m_pRunFind = nullptr;
  wxButton* m_pRunReplace = nullptr;
  wxButton* m_pResults = nullptr;
  wxButton* m_pAdd = nullptr;
  wxButton* m_pAddFolder = nullptr;
  wxButton* m_pDelete = nullptr;
  wxButton* m_pDeleteAll = nullptr;
  wxButton* m_pViewBtn = nullptr;
  wxButton* m_pHelpBtn = nullptr;
  wxStaticText* m_pCounterText[4] = {};
  BatchCounters m_counters;
  int m_nMode = 0;  // 0 find, 1 replace
  bool m_bRunning = false;
  wxString m_currentPath;
  wxString m_currentMember;  // the portfolio member being searched (empty for a plain file)
  int32_t m_nOccurrences = 0;
  wxString m_writtenPath;  // the column-4 text of the current file
  wxString m_lastError;
  wxString m_processedFolder, m_errorFolder;
  int m_nPrivateInfo = 1;  // the add-private-info setting before the dialog was shown
  bool m_bPrivateInfoTaken = false;
};

// The frame's in-files dialog, made hidden the first time it is asked for; null without a frame.
CFindRepFileDialog* GetFindRepFileDialog(ViewHost* frame, bool create = true);
