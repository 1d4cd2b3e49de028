/*
 * Lets the user build an ordered list of files and runs a batch over it, either joining them into
 * one PDF or passing them to header and footer stamping. The base dialog keeps its data in the
 * list rows themselves, and the subclasses decide which files are accepted and what OK does. A
 * batch runs on the GUI thread between BeginBatch and EndBatch, while progress callbacks move the
 * selection and let window events through. Because of those events, handlers check m_bBusy, and
 * Cancel or Escape only leaves a request that the next cancel poll reports.
 */
#include "gui/dialogs/multifiledlg.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "content/pictures/zpdocjoin.h"
#include "document/zpdoc.h"
#include "document/zpdocapi.h"
#include "gui/controls/filewindows.h"
#include "gui/controls/messagebox.h"
#include "gui/dialogs/headerfooterdlg.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/view/viewhost.h"
#include "pdf/zpd.h"
#include "pdf/zpserialise.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"

namespace {

// AddFile's answer for a file that needs a password. Callers gather these paths and show them in
// one message at the end instead of one message per file.
constexpr int kEncrypted = 59;
// The path column is zero pixels wide and holds each row's full path. RowPaths and the duplicate
// test read it back, so any code that rebuilds a row must carry this cell along.
enum { COL_NAME = 0, COL_PAGES = 1, COL_RANGE = 2, COL_PATH = 3 };

// The length test comes first, so the pointer to the tail cannot start before the text does.
bool endsWithNoCase(const std::string& text, const char* tail) {
  const size_t n = strlen(tail);
  return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, tail) == 0;
}

std::string baseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "x.pdf" gives ".", "/x.pdf" gives "/" and "/a/x.pdf" gives "/a", so the answer is usable as a
// folder in each case.
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

// Returns one range per count, which UpdateTotals relies on when it indexes by row. Counts 3, 2
// and 4 give "1-3", "4-5" and "6-9". A negative count adds nothing, and the 64-bit total keeps
// large sums from overflowing.
std::vector<std::string> MultiFileRanges(const std::vector<int32_t>& pageCounts) {
  std::vector<std::string> ranges;
  int64_t total = 0;
  for (int32_t count : pageCounts) {
    const int64_t first = total + 1;
    total += std::max(count, 0);
    ranges.push_back(std::to_string(first) + "-" + std::to_string(total));
  }
  return ranges;
}

int MultiFileProgressRow(int percent, int rows) {
  if (rows <= 0) return -1;
  int row = static_cast<int>(static_cast<float>(std::clamp(percent, 0, 100)) * static_cast<float>(rows) / 100.0f + 0.5f);
  return row >= rows ? rows - 1 : row;
}

bool SameFolderPath(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  namespace fs = std::filesystem;
  std::error_code error;
  auto normal = [&](const std::string& path) {
    // Resolves links in the part of the path that exists, so two spellings of one folder compare
    // equal. If that fails, the absolute path is tidied as text only.
    fs::path resolved = fs::weakly_canonical(fs::absolute(fs::path(path), error), error);
    if (error) resolved = fs::absolute(fs::path(path), error).lexically_normal();
    // Normalising can keep a trailing slash, so the loop below cuts "/a/b/" to "/a/b" and leaves
    // the root its single slash.
    std::string text = resolved.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
  };
  return normal(a) == normal(b);
}

// The wildcard forms take every name, even one without a dot. "*.pdf" is compared as the ending
// ".pdf" without regard to case, and a filter that does not start with "*." must equal the name
// exactly.
bool MultiFileMatchesFilter(const std::string& name, const std::string& filter) {
  if (filter.empty() || filter == "*.*" || filter == "*") return true;
  if (filter.rfind("*.", 0) != 0) return name == filter;
  return endsWithNoCase(name, filter.c_str() + 1);
}

// "out" becomes "out.pdf", while "OUT.PDF" stays as it is.
std::string JoinOutputPath(const std::string& chosen) {
  return endsWithNoCase(chosen, ".pdf") ? chosen : chosen + ".pdf";
}

// Judges by the ending alone; the file is not opened here.
bool JoinTakesPicture(const std::string& name) {
  for (const char* ext : {".jpg", ".png", ".jpeg", ".tif", ".tiff", ".bmp"})
    if (endsWithNoCase(name, ext)) return true;
  return false;
}

bool BatesTakesName(const std::string& name) {
  std::string lower = name;
  // tolower is defined only for values of unsigned char (and EOF), so bytes of UTF-8 names must
  // not reach it as negative numbers.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
  const size_t at = lower.find(".pdf");
  // The first ".pdf" in the name must also be its end: "A.PDF" passes and "a.pdf.pdf" does not.
  return at != std::string::npos && at + 4 == lower.size();
}

// ---- The dialog -----------------------------------------------------------------------------------

CMultiFileDialog::CMultiFileDialog(wxWindow* parent, const std::vector<std::string>& files)
    : CDialog(parent, wxID_ANY, "Join Files", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_fileArgs(files) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* body = new wxBoxSizer(wxHORIZONTAL);
  m_list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(460, 240), wxLC_REPORT);
  body->Add(m_list, 1, wxEXPAND | wxALL, 5);
  auto* side = new wxBoxSizer(wxVERTICAL);
  // Makes a side button and ties it to a member function, adding it to the column in call order,
  // which is also the tab order.
  auto button = [&](const wxString& label, void (CMultiFileDialog::*handler)()) {
    auto* b = new wxButton(this, wxID_ANY, label);
    b->Bind(wxEVT_BUTTON, [this, handler](wxCommandEvent&) { (this->*handler)(); });
    side->Add(b, 0, wxEXPAND | wxBOTTOM, 4);
    return b;
  };
  m_add = button("&Add Files...", &CMultiFileDialog::OnAdd);
  m_addFolder = button("Add Fol&der...", &CMultiFileDialog::OnAddFolder);
  m_up = button("&Up", &CMultiFileDialog::OnUp);
  m_down = button("Do&wn", &CMultiFileDialog::OnDown);
  m_delete = button("Dele&te", &CMultiFileDialog::OnDelete);
  m_help = new wxButton(this, wxID_HELP, "&Help");
  side->Add(m_help, 0, wxEXPAND | wxBOTTOM, 4);
  body->Add(side, 0, wxALL, 5);
  top->Add(body, 1, wxEXPAND);
  auto* totals = new wxBoxSizer(wxHORIZONTAL);
  totals->Add(new wxStaticText(this, wxID_ANY, "Files:"), 0, wxRIGHT, 4);
  m_files = new wxStaticText(this, wxID_ANY, "0", wxDefaultPosition, wxSize(60, -1));
  totals->Add(m_files, 0, wxRIGHT, 12);
  totals->Add(new wxStaticText(this, wxID_ANY, "Pages:"), 0, wxRIGHT, 4);
  m_pages = new wxStaticText(this, wxID_ANY, "0", wxDefaultPosition, wxSize(60, -1));
  totals->Add(m_pages);
  top->Add(totals, 0, wxALL, 5);
  m_progress1 = new wxStaticText(this, wxID_ANY, "");
  m_progress2 = new wxStaticText(this, wxID_ANY, "");
  m_gauge = new wxGauge(this, wxID_ANY, 100);
  top->Add(m_progress1, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
  top->Add(m_progress2, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
  top->Add(m_gauge, 0, wxEXPAND | wxALL, 5);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  m_ok = new wxButton(this, wxID_OK, "&Join");
  m_ok->SetDefault();
  auto* cancel = new wxButton(this, wxID_CANCEL, "&Cancel");
  buttons->Add(m_ok, 0, wxRIGHT, 5);
  buttons->Add(cancel);
  top->Add(buttons, 0, wxEXPAND | wxALL, 5);
  SetSizerAndFit(top);

  m_list->InsertColumn(COL_NAME, "Name", wxLIST_FORMAT_LEFT, 260);
  m_list->InsertColumn(COL_PAGES, "Pages", wxLIST_FORMAT_CENTRE, FromDIP(50));
  m_list->InsertColumn(COL_RANGE, "", wxLIST_FORMAT_CENTRE, FromDIP(80));
  m_list->InsertColumn(COL_PATH, "UnProcessedPathName", wxLIST_FORMAT_CENTRE, 0);
  m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateButtons(); });
  m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateButtons(); });
  // Keeps the user from dragging the hidden path column into view.
  m_list->Bind(wxEVT_LIST_COL_DRAGGING, [](wxListEvent& event) {
    if (event.GetColumn() == COL_PATH) event.Veto();
  });
  // Other keys are skipped onward so that the list keeps its own keyboard navigation. During a
  // batch Delete is passed on too, and no row is removed.
  m_list->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    if (!m_bBusy && (event.GetKeyCode() == WXK_DELETE || event.GetKeyCode() == WXK_BACK)) OnDelete();
    else event.Skip();
  });
  // The event is not skipped, so the default handling of wxID_OK does not close the dialog. OnOK
  // of the subclass decides whether and when it ends.
  m_ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (!m_bBusy) OnOK();
  });
  cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancelButton(); });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    // The batch is still on the call stack and uses this dialog through its callbacks, so closing
    // has to wait until it is over.
    if (m_bBusy) {
      event.Veto();
      return;
    }
    if (ViewHost::Get()) ViewHost::Get()->SaveWindowPlace(m_strPositionKey, this);
    EndModal(wxID_CANCEL);
  });
  Bind(wxEVT_CHAR_HOOK, &CMultiFileDialog::OnCharHook, this);
}

int CMultiFileDialog::DoModal() {
  // The first fill waits until here because it calls the virtual IsAcceptedFile and reads
  // m_bShowRanges. Inside the base constructor the subclass's override and settings would not be
  // in place yet. The flag keeps a second DoModal from repeating it.
  if (!m_opened) {
    m_opened = true;
    m_list->SetColumnWidth(COL_NAME, std::max(80, m_list->GetClientSize().x - m_list->GetColumnWidth(COL_PAGES) -
                                                      m_list->GetColumnWidth(COL_RANGE) - 20));
    m_list->SetColumnWidth(COL_PATH, 0);
    // Without ranges this column keeps its blank heading, and its cells are filled only with
    // "Done" as a batch moves along.
    if (m_bShowRanges) {
      wxListItem heading;
      heading.SetText("Range");
      m_list->SetColumn(COL_RANGE, heading);
    }
    OnDropFilesArg();
    UpdateTotals();
    UpdateButtons();
  }
  // The batch runs with the dialog open, so the dialog is shown as it is rather than answered.
  if (!OnGuiThread()) return IDCANCEL;
  return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

int CMultiFileDialog::RowCount() const { return m_list->GetItemCount(); }

// The order of the rows is the order in which the batch takes the files.
std::vector<std::string> CMultiFileDialog::RowPaths() const {
  std::vector<std::string> paths;
  for (long i = 0; i < m_list->GetItemCount(); i++) paths.push_back(m_list->GetItemText(i, COL_PATH).utf8_string());
  return paths;
}

// Returns 0 when the file was added or is already listed, kEncrypted when it needs a password, and
// otherwise an error code after telling the user. Duplicates are found by the exact path text, so
// another spelling of the same path makes a second row.
int CMultiFileDialog::AddFile(const std::string& path) {
  for (long i = 0; i < m_list->GetItemCount(); i++)
    if (m_list->GetItemText(i, COL_PATH).utf8_string() == path) return 0;  // listed already
  // A picture that does not open as a document but is accepted by the subclass keeps this count of
  // one page.
  int pages = 1;
  dvkErrorClear();
  if (ZPDoc* doc = zpDocOpen(path.c_str())) {
    pages = doc->pageCount;
    zpDocClose(doc);
  } else {
    const int code = dvkErrorGetCode();
    // Tested before IsAcceptedFile, so a file that needs a password is reported as such and gets
    // no message of its own here.
    if (code == DVK_ERR_MISMATCH) return kEncrypted;  // needs a password
    if (!IsAcceptedFile(baseName(path), path)) {
      wxString reason = dvkErrorGetMessage();
      AfxMessageBox(wxString::Format("Cannot add document: %s\nReason: %s, %s", wxString::FromUTF8(path),
                                     wxString::FromUTF8(dvkErrorCodeText(code)), reason),
                    MB_OK | MB_ICONEXCLAMATION);
      return code ? code : DVK_ERR_OPEN_FAILED;
    }
    // The file was accepted after all, so the failed open must not be left behind for a later
    // error check to find.
    dvkErrorClear();
  }
  const long row = m_list->InsertItem(m_list->GetItemCount(), wxString::FromUTF8(baseName(path)));
  m_list->SetItem(row, COL_PAGES, wxString::Format("%d", pages));
  m_list->SetItem(row, COL_PATH, wxString::FromUTF8(path));
  m_list->EnsureVisible(row);
  UpdateTotals();
  UpdateButtons();
  return 0;
}

// An empty list shows nothing, so callers can pass on whatever they gathered without testing it
// first.
void CMultiFileDialog::ShowRefused(const std::string& refused) {
  if (refused.empty()) return;
  AfxMessageBox(wxString::Format("Encrypted file\n\n%s\n\nPlease remove the encryption before\ntrying to add this file.",
                                 wxString::FromUTF8(refused)),
                MB_OK | MB_ICONSTOP);
}

// Walks the folder depth first, adds what passes both the filter and IsAcceptedFile, and returns
// the paths that need a password, one per line. The message is left to the caller, so a deep tree
// gives one box and not one per folder.
std::string CMultiFileDialog::addSubFolderContents(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  std::vector<fs::directory_entry> entries;
  // The error_code forms make an unreadable folder end the listing instead of throwing; entries
  // read up to then are still used.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) entries.push_back(*it);
  // Directory iteration has no set order, and row order decides the page order of a join, so the
  // entries are sorted by path.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.path() < b.path(); });
  std::string refused;
  const std::string filter = m_strFolderFilter.utf8_string();
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    // Names starting with a dot are passed over, for files and folders alike.
    if (name.empty() || name[0] == '.') continue;
    const std::string full = entry.path().string();
    // Paths longer than 511 bytes are left out without a message.
    if (full.size() > 511) continue;
    // A link to a folder could lead back into the walk.
    if (entry.is_directory(error) && !entry.is_symlink(error)) {
      std::string inner = addSubFolderContents(full);
      if (!inner.empty()) refused += inner + "\n";
    } else if (entry.is_regular_file(error) && MultiFileMatchesFilter(name, filter) && IsAcceptedFile(name, full)) {
      if (AddFile(full) == kEncrypted) refused += full + "\n";
    }
  }
  return refused;
}

void CMultiFileDialog::OnDropFilesArg() {
  std::string refused;
  for (const std::string& path : m_fileArgs) {
    if (wxDirExists(wxString::FromUTF8(path))) {
      refused += addSubFolderContents(path);
    } else if (IsAcceptedFile(path, std::string()) && AddFile(path) == kEncrypted) {
      refused += path + "\n";
    }
  }
  // The arguments are used up here, so a later call adds nothing from them.
  m_fileArgs.clear();
  ShowRefused(refused);
}

void CMultiFileDialog::OnAdd() {
  CMvFileDialog dialog(true, wxString(), wxString(), wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST,
                       "All Files (*.*)|*.*|PDF (*.pdf)|*.pdf", this, "Select PDF files for the batch");
  if (dialog.DoModal() != IDOK) return;
  wxArrayString paths;
  GetChosenPaths(dialog, paths);
  std::string refused;
  // Chosen files go straight to AddFile, whose own open is the test; IsAcceptedFile is asked only
  // if that open fails.
  for (const wxString& path : paths)
    if (AddFile(path.utf8_string()) == kEncrypted) refused += path.utf8_string() + "\n";
  ShowRefused(refused);
  SetFocus();
}

void CMultiFileDialog::OnAddFolder() {
  m_help->Disable();
  wxString folder;
  bool chosen = false;
  PickFolderDialog(this, "Add a folder (and sub-folders) to the batch of files", folder, chosen);
  if (chosen) {
    // The wait cursor covers the whole walk, which opens files one after another to count their
    // pages.
    wxBusyCursor wait;
    ShowRefused(addSubFolderContents(folder.utf8_string()));
  }
  m_help->Enable();
}

// The target index counts rows after the removal. Moving row 2 to 3 deletes it, the old row 3
// slides to 2, and the insert at 3 lands behind it. All four cells are copied, including the
// hidden path.
void CMultiFileDialog::MoveRow(int from, int to) {
  wxString cells[4];
  for (int c = 0; c < 4; c++) cells[c] = m_list->GetItemText(from, c);
  m_list->DeleteItem(from);
  const long row = m_list->InsertItem(to, cells[0]);
  for (int c = 1; c < 4; c++) m_list->SetItem(row, c, cells[c]);
  m_list->EnsureVisible(row);
  m_list->SetFocus();
  m_list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  // Page ranges depend on the order of the rows, so they are worked out again.
  UpdateTotals();
}

void CMultiFileDialog::OnUp() {
  // Only the first selected row moves, even when several are selected.
  const long a = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (a > 0) MoveRow(static_cast<int>(a), static_cast<int>(a - 1));
}

void CMultiFileDialog::OnDown() {
  const long a = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (a >= 0 && a + 1 < m_list->GetItemCount()) MoveRow(static_cast<int>(a), static_cast<int>(a + 1));
}

// Deletes the first selected row until none is left, since each deletion shifts the indexes below
// it. With rows 1 and 3 of 0..4 selected, it deletes 1 and then 2, and index 2 now holds the old
// row 4, which becomes the new selection.
void CMultiFileDialog::OnDelete() {
  long last = -1;
  for (long a; (a = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) >= 0;) {
    m_list->DeleteItem(a);
    last = a;
  }
  // When the deleted row was at the end of the list there is no row at that index, and nothing is
  // selected.
  if (last >= 0 && last < m_list->GetItemCount())
    m_list->SetItemState(last, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  UpdateTotals();
  UpdateButtons();
}

void CMultiFileDialog::OnCancelButton() {
  if (m_bBusy) {
    // Ending the dialog now would pull it from under the running batch. The request is picked up
    // by the next ProgressCancelCallback, and the batch unwinds by itself.
    m_cancel.Request();
    return;
  }
  EndModal(wxID_CANCEL);
}

void CMultiFileDialog::OnCharHook(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_ESCAPE && m_bBusy) {
    // Taken here: the Escape stops the batch and does not go on to close the dialog afterwards.
    m_cancel.EscapePressed();
    return;
  }
  event.Skip();
}

// ShowProgressRow changes the selection during a batch, and the selection events lead here. The
// busy branch therefore returns early, or the list buttons would come back to life in mid-batch.
void CMultiFileDialog::UpdateButtons() {
  if (m_bBusy) {
    m_ok->Hide();
    m_ok->Disable();
    return;
  }
  const long selected = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  const int rows = m_list->GetItemCount();
  m_delete->Enable(selected >= 0);
  m_add->Enable();
  m_addFolder->Enable();
  m_ok->Enable(rows >= m_nMinFiles);
  m_ok->Show();
  // The first row cannot go up and the last cannot go down, matching the tests in OnUp and OnDown.
  m_up->Enable(selected > 0);
  m_down->Enable(selected >= 0 && selected + 1 < rows);
}

// Counts are read back from the page cells, and a cell that is not a number counts as 0. For three
// rows of 3, 2 and 4 pages the total shown is 9.
void CMultiFileDialog::UpdateTotals() {
  m_files->SetLabel(wxString::Format("%d", m_list->GetItemCount()));
  std::vector<int32_t> counts;
  long total = 0;
  for (long i = 0; i < m_list->GetItemCount(); i++) {
    long pages = 0;
    if (!m_list->GetItemText(i, COL_PAGES).ToLong(&pages)) pages = 0;
    counts.push_back(static_cast<int32_t>(pages));
    total += pages;
  }
  if (m_bShowRanges) {
    // Writing the ranges also replaces the "Done" marks a batch left in the same column.
    std::vector<std::string> ranges = MultiFileRanges(counts);
    for (long i = 0; i < m_list->GetItemCount(); i++) m_list->SetItem(i, COL_RANGE, ranges[static_cast<size_t>(i)]);
  }
  m_pages->SetLabel(wxString::Format("%ld", total));
  m_progress1->SetLabel("");
}

// Cancel is left out on purpose of the batch: it has to stay usable while the others are disabled.
void CMultiFileDialog::EnableControls(bool enable) {
  for (wxButton* b : {m_add, m_addFolder, m_delete, m_up, m_down, m_help, m_ok}) b->Enable(enable);
}

void CMultiFileDialog::SetHelpTopic(const char* topic) { BindHelpTopic(this, m_help, topic); }

void CMultiFileDialog::SetOkLabel(const wxString& label) { m_ok->SetLabel(label); }

// Level 0 goes to the first progress line and any other level to the second. The user pointer is
// the dialog that BeginBatch registered.
void CMultiFileDialog::ProgressMessageCallback(void* user, int level, const char* text) {
  auto* dialog = static_cast<CMultiFileDialog*>(user);
  if (!dialog || !text) return;
  (level == 0 ? dialog->m_progress1 : dialog->m_progress2)->SetLabel(wxString::FromUTF8(text));
}

void CMultiFileDialog::ProgressPercentCallback(void* user, int percent) {
  if (auto* dialog = static_cast<CMultiFileDialog*>(user)) dialog->ShowProgressRow(percent);
}

void CMultiFileDialog::ShowProgressRow(int percent) {
  const int rows = m_list->GetItemCount();
  const int row = MultiFileProgressRow(percent, rows);
  // Many percent steps fall on the same row; leaving early spares the list a redraw for each of
  // them.
  if (row < 0 || row == m_nProgressRow) return;
  m_nProgressRow = row;
  m_list->Freeze();
  // The loop covers all rows because progress may jump over several at once, and each one passed
  // still needs its mark.
  for (int i = 0; i < rows; i++) {
    if (i != row) m_list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    if (i < row) m_list->SetItem(i, COL_RANGE, "Done");
  }
  m_list->EnsureVisible(row);
  m_list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_list->Thaw();
  // The batch holds the GUI thread, so the list is repainted now instead of waiting for the event
  // loop.
  m_list->Update();
  // The range is rows + 1, so the gauge does not look full while the last file is in work: with 4
  // rows it reaches 4 of 5.
  m_gauge->SetValue(std::min(row + 1, m_gauge->GetRange()));
}

// A result of 1 asks the running operation to stop. Since events are handled inside this call, any
// handler may run in the middle of a batch and must respect m_bBusy.
int CMultiFileDialog::ProgressCancelCallback(void* user) {
  auto* dialog = static_cast<CMultiFileDialog*>(user);
  if (!dialog) return 0;
  // Pending window events run here, which is how Cancel and Escape reach the dialog mid-batch.
  if (wxTheApp && OnGuiThread()) wxTheApp->Yield(true);
  return dialog->m_cancel.Test() ? 1 : 0;
}

namespace {
void progressMessage(void* user, int level, const char* text) { CMultiFileDialog::ProgressMessageCallback(user, level, text); }
// The two trailing counters are not needed, as the row is derived from the percentage alone.
void progressPercent(void* user, int percent, int64_t, int64_t) { CMultiFileDialog::ProgressPercentCallback(user, percent); }
int progressCancel(void* user) { return CMultiFileDialog::ProgressCancelCallback(user); }
// The user pointer is the dialog, which the progress does not own, so there is nothing to release.
void progressDestroy(void*) {}
}  // namespace

// Each call must be paired with EndBatch on every way out, or the dialog stays busy and cannot be
// closed.
DVKProgress* CMultiFileDialog::BeginBatch() {
  const int rows = m_list->GetItemCount();
  m_gauge->SetRange(rows + 1);
  m_gauge->SetValue(0);
  // An empty list still gets a total of 1, so the progress is not created with a count of zero.
  DVKProgress* progress = dvkProgressCreate(rows > 0 ? rows : 1);
  dvkProgressSetCallbacks(progress, progressMessage, progressPercent, progressCancel, progressDestroy, this);
  // Code further down finds the progress through this thread-local setting, not through a
  // parameter.
  zpSetTLocalProgress(progress);
  // Drops a Cancel or Escape left from an earlier batch, which would otherwise stop this one at
  // its first poll.
  m_cancel.Clear();
  // No row has been shown yet; without the reset, a second batch starting at the row the last one
  // ended on would not redraw it.
  m_nProgressRow = -1;
  dvkProgressSetDone(progress, 0);
  m_progress1->SetLabel("0");
  EnableControls(false);
  m_bBusy = true;
  UpdateButtons();
  return progress;
}

// Takes over the made document and closes it whether or not the save worked, so the caller must
// not use it afterwards. A null document means the making failed, and the recorded error is
// returned, with the open failure as fallback.
int CMultiFileDialog::SaveMadeDocument(ZPDoc* made, const std::string& output, DVKProgress* progress, int rows) {
  dvkProgressSetPosition(progress, 0, rows, rows);
  if (!made) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  dvkProgressMessage(progress, 1, "Saving merged document to '%s'", output.c_str());
  // The save reports through its own progress, not the batch's.
  zpSetTLocalProgress(nullptr);
  const int rc = zpSerialise(output.c_str(), made, 0, 0, 0, 0, 0, nullptr, 0);
  // The batch's progress goes back in place, so that the thread is as the caller left it until
  // EndBatch.
  zpSetTLocalProgress(progress);
  zpDocClose(made);
  return rc;
}

// Takes the dialog out of its busy state in a fixed order and releases the progress, which the
// caller must not touch again.
void CMultiFileDialog::EndBatch(DVKProgress* progress) {
  m_progress1->SetLabel("");
  m_progress2->SetLabel("");
  // The thread must let go of the progress before it is freed, or later work on this thread would
  // report to released memory.
  zpSetTLocalProgress(nullptr);
  free(progress);
  UpdateTotals();
  // Has to come before UpdateButtons, which otherwise takes its busy branch and leaves the OK
  // button hidden. EnableControls first turns everything on, and UpdateButtons then narrows it to
  // the selection and the row count.
  m_bBusy = false;
  EnableControls(true);
  UpdateButtons();
}

// ---- Join -----------------------------------------------------------------------------------------

CJoinFilesDialog::CJoinFilesDialog(wxWindow* parent, const std::vector<std::string>& files)
    : CMultiFileDialog(parent, files) {
  m_bShowRanges = true;
  m_strPositionKey = "JoinFilesDialog";
  SetDefaultFilter();
  SetHelpTopic("JoiningPDFfiles");
}

// A PDF must really open, while a picture is accepted by its ending alone. When no path is given,
// the name is tested in its place.
bool CJoinFilesDialog::IsAcceptedFile(const std::string& name, const std::string& path) {
  const std::string& tested = path.empty() ? name : path;
  if (endsWithNoCase(tested, ".pdf")) {
    dvkErrorClear();
    ZPDoc* doc = zpDocOpen(tested.c_str());
    if (doc) zpDocClose(doc);
    dvkErrorClear();
    return doc != nullptr;
  }
  return JoinTakesPicture(tested);
}

// The dialog closes only when the join worked and the user wants the result opened. After a
// cancel, a failure or a No it stays up with its list, ready for another try.
void CJoinFilesDialog::OnOK() {
  const int rows = RowCount();
  CMvFileDialog chooser(false, wxString(), "Merged Document.pdf", wxFD_OVERWRITE_PROMPT, "All Files (*.*)|*.*|PDF (*.pdf)|*.pdf",
                        this, "Save Merged Document As...");
  if (chooser.DoModal() != IDOK) return;
  const std::string output = JoinOutputPath(GetChosenPath(chooser).utf8_string());
  SetFocus();
  DVKProgress* progress = BeginBatch();
  std::vector<std::string> paths = RowPaths();
  std::vector<const char*> texts;
  // These pointers lead into the strings of paths, which must stay unchanged until the join
  // returns.
  for (const std::string& p : paths) texts.push_back(p.c_str());
  int rc = 0;
  {
    wxBusyCursor wait;
    // Without a view host the join is given no drawing attributes.
    ZPGState* drawing = ViewHost::Get() ? ViewHost::Get()->GetViewDrawingAttributes() : nullptr;
    rc = SaveMadeDocument(zpDocJoinFiles(texts.data(), static_cast<int32_t>(texts.size()), nullptr, drawing, 0), output,
                          progress, rows);
  }
  // The message is copied before EndBatch, so nothing done there can replace it.
  const std::string why = rc ? dvkErrorGetMessage() : std::string();
  EndBatch(progress);
  // The user stopped the batch and needs no error message.
  if (rc == DVK_ERR_CANCEL) return;
  // Success is believed only if the file is also there on disk.
  if (rc != 0 || !wxFileExists(wxString::FromUTF8(output))) {
    AfxMessageBox(wxString::FromUTF8(why.empty() ? "The joined document was not written" : why), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (AfxMessageBox("Document creation complete.\nWould you like to open the new document?", MB_YESNO | MB_ICONQUESTION) ==
      IDYES) {
    m_strResultPath = wxString::FromUTF8(output);
    EndModal(wxID_OK);
  }
}

// Returns the path of the joined file only if the user asked to open it, and an empty string
// otherwise, even when a file was written.
std::string RunJoinFilesDialog(wxWindow* parent, const std::vector<std::string>& files) {
  CJoinFilesDialog dialog(parent, files);
  SkipActiveViewPaints(1);
  if (dialog.DoModal() != IDOK) SkipActiveViewPaints(1);
  const std::string result = dialog.GetResultPath().utf8_string();
  if (result.empty()) return result;
  if (ViewAppState* app = GetViewAppState()) app->OpenDocumentFile(wxString::FromUTF8(result));
  return result;
}

// ---- Bates ----------------------------------------------------------------------------------------

CBatesFileDialog::CBatesFileDialog(wxWindow* parent, const std::vector<std::string>& files)
    : CMultiFileDialog(parent, files) {
  m_strPositionKey = "BatesFileDialog";
  // One file is enough to number, so UpdateButtons enables OK from a single row on.
  m_nMinFiles = 1;
  SetDefaultFilter();
  SetTitle("Choose Files for Bates Numbering");
  SetOkLabel("&OK");
  SetHelpTopic("Bates");
}

// The cheap test of the name comes before the open. Unlike the join, this dialog takes no
// pictures.
bool CBatesFileDialog::IsAcceptedFile(const std::string& name, const std::string& path) {
  if (path.empty() || !BatesTakesName(name)) return false;
  dvkErrorClear();
  ZPDoc* doc = zpDocOpen(path.c_str());
  if (doc) zpDocClose(doc);
  dvkErrorClear();
  return doc != nullptr;
}

void CBatesFileDialog::OnOK() {
  const std::vector<std::string> paths = RowPaths();
  if (paths.empty()) return;
  // The folder picker starts in the folder of the first file listed.
  wxString folder = wxString::FromUTF8(folderOf(paths[0]));
  // Asks again until the folder differs from that of every source file or the user agrees to
  // overwrite. Giving up in the picker returns to the dialog with nothing started.
  for (;;) {
    bool chosen = false;
    PickFolderDialog(this, "Select a folder for the saved document/s", folder, chosen);
    if (!chosen) return;
    bool overlaps = false;
    for (const std::string& p : paths) overlaps = overlaps || SameFolderPath(folderOf(p), folder.utf8_string());
    if (!overlaps ||
        AfxMessageBox("Your original files may be overwritten unless you stop and choose a different output "
                      "folder.\n\nOverwrite originals?",
                      MB_YESNO | MB_ICONQUESTION) == IDYES)
      break;
  }
  SetFocus();
  DVKProgress* progress = BeginBatch();
  HeaderFooterDlg dialog(this);
  // The job must be set before the dialog runs, as it names the files to stamp and the folder they
  // are written to.
  dialog.SetJob(paths, folder.utf8_string());
  SkipActiveViewPaints(1);
  if (dialog.DoModal() != IDOK) SkipActiveViewPaints(1);
  // The batch ends before any message appears, so the controls are usable again and the result is
  // read from the stamping dialog, which is still alive.
  EndBatch(progress);
  const int result = dialog.m_nResult;
  if (result == DVK_ERR_CANCEL) {
    // Nothing was done, or the user stopped it.
  } else if (!dialog.m_failures.empty()) {
    // Every file that failed is named, not only the first one's error.
    wxString text = wxString::Format("Processed %d of %zu files. These were not stamped:\n", dialog.m_nStamped, paths.size());
    for (const std::string& failure : dialog.m_failures) text += "\n" + wxString::FromUTF8(failure);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  } else if (result == 0) {
    AfxMessageBox(wxString::Format("Completed.\nProcessed %d files\n", static_cast<int>(paths.size())), MB_OK);
  } else {
    ShowLastError();
  }
  // Unlike the join, this closes the dialog whatever came out, cancelled and failed runs included.
  EndModal(wxID_OK);
}
