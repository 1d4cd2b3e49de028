// The batch dialog that joining files and Bates numbering share: a list of files (name, pages, the
// range each takes in the result or "Done", the full path) that the user fills and orders, the
// totals, and the progress display and cancellation of the batch that a subclass runs with the
// dialog open.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

#include "platform/gui/dialog.h"

class wxButton;
class wxGauge;
class wxKeyEvent;
class wxListCtrl;
class wxStaticText;
struct DVKProgress;

// ---- The rules, without a window ------------------------------------------------------------------
// The range of pages each file takes in the whole batch, "%d-%d" from 1, for files of these page
// counts.
std::vector<std::string> MultiFileRanges(const std::vector<int32_t>& pageCounts);
// The row a percentage of the batch marks: percent * rows / 100 rounded, at most the last row; -1
// without rows.
int MultiFileProgressRow(int percent, int rows);
// Whether two folders are the same place: compared as paths (".", "..", doubled and trailing
// separators, links resolved where the folders exist), not as texts.
bool SameFolderPath(const std::string& a, const std::string& b);
// Whether a file name matches a folder wildcard of the form "*.*" or "*.EXT" (case ignored).
bool MultiFileMatchesFilter(const std::string& name, const std::string& filter);

// Cancellation of a running batch: Cancel asks from then on until the batch clears it; an Escape
// pressed during the batch is taken (it reaches no other window) and answers one test.
class BatchCancel {
 public:
  void Clear() { m_requested = m_escape = false; }
  void Request() { m_requested = true; }
  void EscapePressed() { m_escape = true; }
  // Whether the batch should stop now; a pending Escape is used up by the answer.
  bool Test() {
    if (m_requested) return true;
    if (!m_escape) return false;
    m_escape = false;
    return true;
  }

 private:
  bool m_requested = false;
  bool m_escape = false;
};

// ---- The dialog -----------------------------------------------------------------------------------
struct ZPDoc;

class CMultiFileDialog : public CDialog {
 public:
  // files: paths handed in by the caller (dropped on the main window), added when the dialog opens.
  CMultiFileDialog(wxWindow* parent, const std::vector<std::string>& files = {});
  // Shown as the user works with it: the batch runs with the dialog open (OK starts it; a subclass
  // ends the dialog when it is done). IDCANCEL without a window system.
  int DoModal() override;

  // Whether a file may be listed; path may be empty for handed-in files (name is then the path).
  virtual bool IsAcceptedFile(const std::string& name, const std::string& path) = 0;
  virtual void SetDefaultFilter() = 0;

  // 0 when the file was added or was listed already; 59 for an encrypted PDF (refused); the
  // engine's error code otherwise (the user was told).
  int AddFile(const std::string& path);
  // The refused (encrypted) files of the folder and its sub-folders, one per line.
  std::string addSubFolderContents(const std::string& folder);
  void OnDropFilesArg();

  void UpdateButtons();
  void UpdateTotals();
  void EnableControls(bool enable);
  // The paths of the rows, in order.
  std::vector<std::string> RowPaths() const;
  int RowCount() const;

  // The progress object's callbacks, the dialog as user data.
  static void ProgressMessageCallback(void* dialog, int level, const char* text);
  static void ProgressPercentCallback(void* dialog, int percent);
  static int ProgressCancelCallback(void* dialog);
  void ShowProgressRow(int percent);

  const wxString& GetResultPath() const { return m_strResultPath; }

 protected:
  virtual void OnOK() {}
  // The batch protocol of a subclass's OK: a progress object over the rows as the thread's, the
  // controls off. EndBatch undoes it.
  DVKProgress* BeginBatch();
  void EndBatch(DVKProgress* progress);
  // Writes a document the batch made (NULL: its making failed) to output and closes it; the
  // progress shows the save, which writes a complete file before it takes the output's place.
  // 0 or the error code.
  int SaveMadeDocument(ZPDoc* made, const std::string& output, DVKProgress* progress, int rows);
  // Shows the refused files of one operation in one message.
  void ShowRefused(const std::string& refused);
  void SetOkLabel(const wxString& label);
  // The subclass's help: its Help button and F1 open topic.
  void SetHelpTopic(const char* topic);

  wxString m_strResultPath;
  std::vector<std::string> m_fileArgs;
  wxString m_strFolderFilter = "*.*";
  wxString m_strPositionKey = "MultiFileDialog";
  bool m_bShowRanges = false;
  int m_nMinFiles = 2;
  int m_nProgressRow = -1;
  bool m_bBusy = false;
  BatchCancel m_cancel;

 private:
  void OnAdd();
  void OnAddFolder();
  void OnUp();
  void OnDown();
  void OnDelete();
  void OnCancelButton();
  void OnCharHook(wxKeyEvent& event);
  void MoveRow(int from, int to);

  wxListCtrl* m_list = nullptr;
  wxStaticText* m_files = nullptr;
  wxStaticText* m_pages = nullptr;
  wxStaticText* m_progress1 = nullptr;
  wxStaticText* m_progress2 = nullptr;
  wxGauge* m_gauge = nullptr;
  wxButton* m_ok = nullptr;
  wxButton* m_add = nullptr;
  wxButton* m_addFolder = nullptr;
  wxButton* m_up = nullptr;
  wxButton* m_down = nullptr;
  wxButton* m_delete = nullptr;
  wxButton* m_help = nullptr;  // the subclass gives its topic (SetHelpTopic)
  bool m_opened = false;
};

// Joins the listed PDF and picture files into one new PDF, in list order, and offers to open it.
class CJoinFilesDialog : public CMultiFileDialog {
 public:
  CJoinFilesDialog(wxWindow* parent, const std::vector<std::string>& files = {});
  bool IsAcceptedFile(const std::string& name, const std::string& path) override;
  void SetDefaultFilter() override { m_strFolderFilter = "*.*"; }

 protected:
  void OnOK() override;
};

// The join dialog with files listed first (handed in or dropped on the window); the joined file is
// opened as a document when the user asks for it. The path opened, or empty.
std::string RunJoinFilesDialog(wxWindow* parent, const std::vector<std::string>& files);

// The output name of a join: the chosen path, with ".pdf" added unless it ends so (case ignored).
std::string JoinOutputPath(const std::string& chosen);
// Whether a name ends in one of the picture extensions a join takes as a page.
bool JoinTakesPicture(const std::string& name);
// Whether the Bates dialog lists a file of that name: its first ".pdf" (case ignored) ends it.
bool BatesTakesName(const std::string& name);

// Lists the PDF files to number; OK asks for the output folder and hands the files to the header
// and footer dialog, which lays out the stamp and stamps them.
class CBatesFileDialog : public CMultiFileDialog {
 public:
  CBatesFileDialog(wxWindow* parent, const std::vector<std::string>& files = {});
  bool IsAcceptedFile(const std::string& name, const std::string& path) override;
  void SetDefaultFilter() override { m_strFolderFilter = "*.pdf"; }

 protected:
  void OnOK() override;
};
