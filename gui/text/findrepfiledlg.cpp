/*
 * Runs one find or one replacement over a list of PDF files, reusing the find dialog's text
 * fields, option boxes and page range as criteria. The list control is the store: each row carries
 * the file's status, comment, source path and written path, and the counters are kept in step with
 * those rows. Both run buttons reset the statuses, mark the dialog busy and enter ProcessFiles,
 * which takes the rows in order and hands each file to FindInFile or ReplaceInFile. Window events
 * are let through during the engine's progress reports, so a press on Stop arrives while the loop
 * is still on the stack and only sets m_bStop. Prepare takes over the engine's private information
 * setting, which must be given back however the dialog goes away.
 */
#include "gui/text/findrepfiledlg.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "export/dvkbatchfile.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/colouredlists.h"
#include "gui/controls/filewindows.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/themecolours.h"
#include "gui/text/findresults.h"
#include "gui/text/setupfoldersdlg.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "gui/view/viewhost.h"
#include "pdf/zpsettings.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

// These texts are the row's state as well as its label: the status column is read back and
// compared with them to colour a row, to reset it and to correct the counters when it is deleted.
const char* const kBatchNotProcessed = "Not Processed";
const char* const kBatchProcessing = "Processing...";
const char* const kBatchProcessed = "Processed";
const char* const kBatchError = "Error";
const char* const kBatchFailed = "Failed!";

namespace {

constexpr const char* kSection = "FindRepFile";
// Only the last folder added is kept under this section; the check boxes are stored under
// kSection.
constexpr const char* kDialogSection = "FindReplaceFileDialog";
constexpr const char* kWindowName = "FindReplaceFileDialog";
const char* const kFindAllLabel = "&Find All";
const char* const kReplaceAllLabel = "Re&place All";
// A run button that carries this label acts as the stop button, so the label is what tells a
// second press from a first one.
const char* const kStopLabel = "&Stop";

wxString activeDocumentPath(ViewHost* frame) {
  // The result is empty without a frame, an active view or a document, so a caller that compares
  // paths to block a run tests for that first.
  COrvaloUnekView* view = frame ? frame->ActiveView() : nullptr;
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  return doc ? wxString::FromUTF8(doc->GetPathName()) : wxString();
}

}  // namespace

// ---- Rules -------------------------------------------------------------------------------------------

wxString BatchFileName(const wxString& path) {
  // Both kinds of separator count: "/in/a.pdf" gives "a.pdf", and a name without a separator comes
  // back whole.
  const size_t cut = path.find_last_of("/\\");
  return cut == wxString::npos ? path : path.Mid(cut + 1);
}

wxString BatchOutputPath(const wxString& processedFolder, const wxString& source) {
  // No processed folder means that the file is replaced in place. With "/out", the source
  // "/in/a.pdf" gives "/out/a.pdf", and a trailing slash on the folder is not doubled.
  if (processedFolder.empty()) return source;
  wxString folder = processedFolder;
  if (!folder.EndsWith("/")) folder += "/";
  return folder + BatchFileName(source);
}

wxString BatchErrorPath(const wxString& errorFolder, const wxString& source) {
  // Unlike the processed folder, an empty error folder does not fall back to the source: it gives
  // an empty path, meaning no copy.
  return errorFolder.empty() ? wxString() : BatchOutputPath(errorFolder, source);
}

bool BatchTakesName(const std::string& name) {
  // The leading dot rules out hidden files, and with them a file named just ".pdf". The length
  // test keeps the substr below within the name.
  if (name.size() < 4 || name[0] == '.') return false;
  std::string tail = name.substr(name.size() - 4);
  // The extension is compared without regard to case, so "A.PDF" is taken. The cast is needed
  // because tolower is undefined for negative char values, which bytes of UTF-8 names can be.
  for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".pdf";
}

void BatchFolderFiles(const std::string& folder, std::vector<std::string>* out) {
  namespace fs = std::filesystem;
  // With the error code overloads nothing throws here: a folder that cannot be opened adds
  // nothing, and an error midway ends that folder but keeps the files already found. The order is
  // the one the file system gives, not sorted.
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code kind;
    // Links are tested first because is_directory and is_regular_file follow them. A link back to
    // a parent folder would otherwise make the recursion below run in circles.
    if (it->is_symlink(kind)) {
      // A link to a file joins like the file; a link to a folder is not walked.
      if (it->is_regular_file(kind) && BatchTakesName(name)) out->push_back(it->path().string());
      continue;
    }
    if (it->is_directory(kind)) {
      BatchFolderFiles(it->path().string(), out);
    } else if (it->is_regular_file(kind) && BatchTakesName(name)) {
      out->push_back(it->path().string());
    }
  }
}

// Turns the dialog's range, counted from 1, into page indexes counted from 0: pages 3 to 5 become
// 2 to 4. A start below 1 becomes page 0, and an end before the start shrinks the range to its
// first page. Scopes other than a page range keep 0 and -1.
void BatchPageRange(const FindSearchRange& range, int32_t* first, int32_t* last, int32_t* oddEven) {
  *first = 0;
  *last = -1;
  *oddEven = 0;
  // A file in the background has no selection, story or current page: those scopes search it whole.
  if (range.kind == SEARCH_PAGE_RANGE) {
    *first = std::max(0, range.from - 1);
    *last = std::max(*first, range.to - 1);
  }
  // The restriction to odd or even pages holds only for these three scopes; for the others it
  // stays 0 even when the range carries one. Even pages give 1 and odd pages 2.
  if (range.kind == SEARCH_DOCUMENT || range.kind == SEARCH_PORTFOLIO || range.kind == SEARCH_PAGE_RANGE)
    *oddEven = range.oddEven == RESTRICT_EVEN ? 1 : range.oddEven == RESTRICT_ODD ? 2 : 0;
}

// A missing key counts as processed, so such a file neither raises the stop question nor shows an
// error.
bool BatchResultIsSuccess(int code) { return code == 0 || code == DVK_ERR_MISSING_KEY; }

wxColour BatchStatusColour(const wxString& status) {
  if (status == kBatchProcessed) return wxColour(0, 139, 0);
  if (status == kBatchFailed || status == kBatchError) return wxColour(255, 0, 0);
  return *wxBLACK;
}

// A row with an error or a failure is counted twice, under its own counter and as unprocessed, so
// both go down. With 5 rows, 3 processed, 1 in error and 1 waiting, unprocessed is 2; removing the
// one in error leaves total 4, errors 0 and unprocessed 1.
void BatchCounters::RemoveRow(const wxString& status) {
  total = std::max(0, total - 1);
  if (status == kBatchProcessed) {
    processed--;
  } else if (status == kBatchFailed) {
    failed--;
    unprocessed--;
  } else {
    unprocessed--;
    if (status == kBatchError) errors--;
  }
}

wxString BatchStopQuestion(const wxString& message) {
  return wxString::Format("Error:\n%s\n\nDo you wish to stop the entire process?", message);
}

// ---- The dialog --------------------------------------------------------------------------------------

CFindRepFileDialog::CFindRepFileDialog() {
  m_section = kSection;
  m_bManyFiles = true;
}

// Covers a dialog destroyed without having been closed or hidden first; a second call does
// nothing.
CFindRepFileDialog::~CFindRepFileDialog() { GivePrivateInfoBack(); }

bool CFindRepFileDialog::Create(ViewHost* frame) {
  if (!CFindRepDialog::Create(frame)) return false;
  SetName(kWindowName);
  // The base's interactive buttons are no part of a run over files.
  for (wxWindow* child : GetChildren())
    if (auto* button = dynamic_cast<wxButton*>(child); button && button != m_pStop) button->Hide();
  m_pReplaceBtn->Disable();

  wxSizer* sizer = GetSizer();
  const int gap = FromDIP(3);
  auto* options = new wxBoxSizer(wxHORIZONTAL);
  m_pIgnoreErrors = new wxCheckBox(this, wxID_ANY, "&Ignore errors");
  m_pIgnoreErrors->SetValue(GetProfileInt(kSection, "Ignore Errors", 0) != 0);
  m_pHyperlinks = new wxCheckBox(this, wxID_ANY, "&Hyperlinks");
  m_pHyperlinks->SetValue(GetProfileInt(kSection, "Hyperlinks", 0) != 0);
  m_pHyperlinks->SetToolTip("Search the addresses of hyperlinks instead of the page text");
  options->Add(m_pHyperlinks, 0, wxALL, gap);
  options->Add(m_pIgnoreErrors, 0, wxALL, gap);
  // The positions 2 to 5 used from here on build on one another: each row goes in directly below
  // the one inserted before it, so a new row in between shifts all that follow.
  sizer->Insert(2, options, 0);

  // The list is also the run's data. Its last two columns have no width and hold the full paths
  // that the name column shortens, and the other methods read them back by column.
  m_pList = new CDravikListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(FromDIP(520), FromDIP(200)), wxLC_REPORT);
  m_pList->InsertColumn(BATCH_COL_NAME, "Name", wxLIST_FORMAT_LEFT, FromDIP(200));
  m_pList->InsertColumn(BATCH_COL_STATUS, "Status", wxLIST_FORMAT_CENTRE, FromDIP(100));
  m_pList->InsertColumn(BATCH_COL_COMMENTS, "Comments", wxLIST_FORMAT_LEFT, FromDIP(200));
  m_pList->InsertColumn(BATCH_COL_SOURCE, "UnProcessedPathName", wxLIST_FORMAT_CENTRE, 0);
  m_pList->InsertColumn(BATCH_COL_WRITTEN, "ProcessedPathName", wxLIST_FORMAT_CENTRE, 0);
  sizer->Insert(3, m_pList, 1, wxEXPAND | wxALL, gap);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_pRunFind = new wxButton(this, wxID_ANY, kFindAllLabel);
  m_pRunReplace = new wxButton(this, wxID_ANY, kReplaceAllLabel);
  m_pResults = new wxButton(this, wxID_ANY, "Sh&ow Results");
  m_pAdd = new wxButton(this, wxID_ANY, "&Add...");
  m_pAddFolder = new wxButton(this, wxID_ANY, "Add Fol&der...");
  m_pDelete = new wxButton(this, wxID_ANY, "Dele&te");
  m_pDeleteAll = new wxButton(this, wxID_ANY, "Delete All...");
  m_pViewBtn = new wxButton(this, wxID_ANY, "&View");
  m_pHelpBtn = new wxButton(this, wxID_ANY, "&Help");
  for (wxButton* b :
       {m_pRunFind, m_pRunReplace, m_pResults, m_pAdd, m_pAddFolder, m_pDelete, m_pDeleteAll, m_pViewBtn, m_pHelpBtn})
    buttons->Add(b, 0, wxALL, FromDIP(2));
  sizer->Insert(4, buttons, 0);

  auto* counters = new wxBoxSizer(wxHORIZONTAL);
  // The order must match the values in UpdateCounters. "Skipped" shows the errors counter, the
  // files passed over after an error, while "Failed" counts the file at which the run was stopped.
  const char* labels[4] = {"Processed:", "Skipped:", "Failed:", "Unprocessed:"};
  for (int i = 0; i < 4; i++) {
    counters->Add(new wxStaticText(this, wxID_ANY, labels[i]), 0, wxALIGN_CENTRE_VERTICAL | wxALL, gap);
    m_pCounterText[i] = new wxStaticText(this, wxID_ANY, "0", wxDefaultPosition, wxSize(FromDIP(40), -1));
    counters->Add(m_pCounterText[i], 0, wxALIGN_CENTRE_VERTICAL | wxALL, gap);
  }
  sizer->Insert(5, counters, 0);
  SetTitle("Find & Replace in Files");
  Layout();
  Fit();

  m_pFolders = new CFileOptions(this);
  // With both folders empty, files are rewritten in place and failing ones are not copied, until
  // the folder dialog fills them in.
  m_pFolders->m_processedFolder.clear();
  m_pFolders->m_errorFolder.clear();

  m_pRunFind->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFindAll(); });
  m_pRunReplace->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReplaceAll(); });
  m_pResults->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (CFindResults* results = GetFindResults(m_pFrame)) {
      results->ShowFileNameColumn(true);
      results->Show(!results->IsShown());
    }
  });
  m_pAdd->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddFiles(); });
  m_pAddFolder->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddFolder(); });
  m_pDelete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteSelected(); });
  m_pDeleteAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteAll(); });
  m_pViewBtn->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnView(); });
  BindHelpTopic(this, m_pHelpBtn, "InFiles");
  m_pIgnoreErrors->Bind(wxEVT_CHECKBOX,
                        [this](wxCommandEvent&) { WriteProfileInt(kSection, "Ignore Errors", m_pIgnoreErrors->GetValue()); });
  m_pHyperlinks->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    WriteProfileInt(kSection, "Hyperlinks", m_pHyperlinks->GetValue());
    // Enabling the controls again also applies the new state of the box to whole words and
    // wildcards.
    EnableFileControls(true);
  });
  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateListButtons(); });
  m_pList->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateListButtons(); });
  m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnView(); });
  m_pList->Bind(wxEVT_LIST_KEY_DOWN, &CFindRepFileDialog::OnListKey, this);
  // The two path columns stay hidden when their divider is dragged.
  m_pList->Bind(wxEVT_LIST_COL_BEGIN_DRAG, [](wxListEvent& e) {
    if (e.GetColumn() >= BATCH_COL_SOURCE) e.Veto();
  });
  // The find text enables the runs (the base's handlers run first).
  FindCombo()->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
    e.Skip();
    CallAfter([this] { UpdateCounters(); });
  });
  Bind(wxEVT_CLOSE_WINDOW, &CFindRepFileDialog::OnClose, this);
  // Escape hides the dialog without closing it: the setting comes back whenever it goes away, or
  // documents saved later would lose their private information too.
  Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
    if (!e.IsShown()) GivePrivateInfoBack();
    e.Skip();
  });
  EnableFileControls(true);
  UpdateCounters();
  UpdateListButtons();
  RestoreDialogPosition(kWindowName, this);
  Hide();
  return true;
}

void CFindRepFileDialog::Prepare() {
  ShowReplaceLayout(false);
  // The layout shows the base's Replace All again; the run's own button stands for it.
  m_pReplaceAll->Hide();
  SetTitle("Find & Replace in Files");
  // Files a run writes carry no private information; closing puts the setting back.
  if (!m_bPrivateInfoTaken) m_nPrivateInfo = zpGetAddPallexInfo();
  m_bPrivateInfoTaken = true;
  // Hiding the dialog gives the setting back, so Prepare has to be called again for each new
  // showing.
  zpSetAddPallexInfo(0);
  UpdateCounters();
  UpdateListButtons();
  Layout();
  Fit();
}

void CFindRepFileDialog::OnClose(wxCloseEvent& event) {
  // ProcessFiles is still on the stack when a close arrives during a run, so the dialog has to
  // stay. The close becomes a request to stop, and the person closes again once the run is over.
  if (m_bRunning || IsBusy()) {
    m_bStop = 1;
    if (event.CanVeto()) event.Veto();
    return;
  }
  GivePrivateInfoBack();
  SaveWindowPosition(kWindowName, this);
  event.Skip();  // the base hides the window
}

void CFindRepFileDialog::GivePrivateInfoBack() {
  // The flag makes this harmless to repeat, which it needs to be: closing, hiding and destroying
  // the dialog each call it.
  if (m_bPrivateInfoTaken) zpSetAddPallexInfo(m_nPrivateInfo);
  m_bPrivateInfoTaken = false;
}

void CFindRepFileDialog::OnListKey(wxListEvent& event) {
  const int key = event.GetKeyCode();
  // The run addresses files by row number, so no row may go while it lasts. DeleteSelected has no
  // such check itself; it relies on this one and on its button being disabled.
  if (!m_bRunning && (key == WXK_DELETE || key == WXK_BACK)) DeleteSelected();
  else event.Skip();
}

// The label has to match the base's in full, with its ampersand; a label that is not found reads
// as unchecked.
bool CFindRepFileDialog::OptionChecked(const char* label) const {
  // The base keeps its option boxes to itself; they are found by their labels. A run disables them
  // while it goes, so their state is read, not whether they are enabled (the base unchecks whole
  // words where they mean nothing).
  for (wxWindow* child : GetChildren())
    if (auto* box = dynamic_cast<wxCheckBox*>(child); box && box->GetLabel() == label) return box->GetValue();
  return false;
}

void CFindRepFileDialog::ResultsShown(bool shown) {
  if (m_pResults) m_pResults->SetLabel(ShowResultsButtonLabel(shown));
}

void CFindRepFileDialog::SetIgnoreErrors(bool on) {
  m_pIgnoreErrors->SetValue(on);
  WriteProfileInt(kSection, "Ignore Errors", on);
}

void CFindRepFileDialog::SetHyperlinks(bool on) {
  m_pHyperlinks->SetValue(on);
  WriteProfileInt(kSection, "Hyperlinks", on);
  EnableFileControls(true);
}

void CFindRepFileDialog::AddFile(const wxString& path) {
  // A path already listed is not added again. The comparison is of the exact text, so one file
  // reached by two different paths gets two rows.
  for (long row = 0; row < m_pList->GetItemCount(); row++)
    if (m_pList->GetItemText(row, BATCH_COL_SOURCE) == path) return;
  const long row = m_pList->InsertItem(m_pList->GetItemCount(), BatchFileName(path));
  m_pList->SetItem(row, BATCH_COL_SOURCE, path);
  m_pList->SetRowColour(int(row), RefFromColour(*wxBLACK));
  m_pList->EnsureVisible(row);
  // The status cell stays empty until the first run, and RemoveRow treats an empty status as
  // unprocessed, which matches this count.
  m_counters.unprocessed++;
  UpdateCounters();
}

void CFindRepFileDialog::AddFolderFiles(const wxString& folder) {
  std::vector<std::string> files;
  BatchFolderFiles(folder.utf8_string(), &files);
  for (const std::string& f : files) AddFile(wxString::FromUTF8(f));
}

void CFindRepFileDialog::OnAddFiles() {
  CMvFileDialog dialog(true, wxString(), wxString(), wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST, "PDF (*.pdf)|*.pdf", this,
                       "Select PDF files for the batch");
  if (dialog.DoModal() != IDOK) return;
  wxArrayString paths;
  GetChosenPaths(dialog, paths);
  for (const wxString& p : paths) AddFile(p);
  SetFocus();
}

void CFindRepFileDialog::OnAddFolder() {
  // The picker opens at the folder chosen last time, and the profile changes only when a folder is
  // really chosen.
  wxString path = GetProfileString(kDialogSection, "lastFolder", "");
  bool chosen = false;
  PickFolderDialog(this, "Add a folder (and sub-folders) to the batch of files", path, chosen);
  if (chosen) {
    wxBusyCursor wait;
    AddFolderFiles(path);
    WriteProfileString(kDialogSection, "lastFolder", path);
  }
  UpdateListButtons();
}

void CFindRepFileDialog::DeleteSelected() {
  // Going from the last row up keeps the numbers of the rows still to be visited valid after a
  // deletion.
  for (long row = m_pList->GetItemCount() - 1; row >= 0; row--) {
    if (!(m_pList->GetItemState(row, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED)) continue;
    m_counters.RemoveRow(m_pList->GetItemText(row, BATCH_COL_STATUS));
    m_pList->DeleteItem(row);
  }
  // Colours are set by row number and the rows below a deleted one have moved up, so each
  // remaining row is coloured anew from its status.
  for (long row = 0; row < m_pList->GetItemCount(); row++)
    m_pList->SetRowColour(int(row), RefFromColour(BatchStatusColour(m_pList->GetItemText(row, BATCH_COL_STATUS))));
  UpdateCounters();
  UpdateListButtons();
}

// Asks nothing; the question belongs to OnDeleteAll.
void CFindRepFileDialog::DeleteAll() {
  m_pList->DeleteAllItems();
  m_counters = BatchCounters();
  UpdateCounters();
  UpdateListButtons();
}

void CFindRepFileDialog::OnDeleteAll() {
  if (AfxMessageBox("Remove all files from the list?", MB_OKCANCEL | MB_ICONQUESTION) == IDOK) DeleteAll();
}

void CFindRepFileDialog::OnView() {
  // The focused row is opened, not the selected ones, so with several rows selected a single file
  // opens. The written file comes before the source, so after a replacement into another folder
  // the result is shown.
  const long row = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
  if (row < 0) return;
  wxString path = m_pList->GetItemText(row, BATCH_COL_WRITTEN);
  if (path.empty()) path = m_pList->GetItemText(row, BATCH_COL_SOURCE);
  if (path == activeDocumentPath(m_pFrame)) return;
  if (ViewAppState* app = GetViewAppState()) app->OpenDocumentFile(path);
}

void CFindRepFileDialog::UpdateCounters() {
  // The list decides the total, and an empty list sets all counters back to zero. The null checks
  // allow for a call before the controls exist.
  m_counters.total = m_pList ? m_pList->GetItemCount() : 0;
  if (m_counters.total == 0) {
    m_counters = BatchCounters();
    for (wxButton* b : {m_pRunReplace, m_pRunFind, m_pDeleteAll, m_pResults})
      if (b) b->Disable();
  } else if (!m_bRunning) {
    // Both runs depend on CanSearch alone. CanReplace would also ask for the editing work mode,
    // which concerns the open document and not files on disk. During a run this branch is skipped,
    // so the buttons stay as the run set them.
    UpdateButtons();
    const bool search = CanSearch();
    m_pRunFind->Enable(search);
    m_pRunReplace->Enable(search);
    m_pResults->Enable();
    m_pDeleteAll->Enable();
  }
  const int values[4] = {m_counters.processed, m_counters.errors, m_counters.failed, m_counters.unprocessed};
  for (int i = 0; i < 4; i++) {
    if (!m_pCounterText[i]) continue;
    const wxString text = wxString::Format("%d", values[i]);
    // Labels are set only when the number changes, because this is called after each file and an
    // equal text would be drawn again for nothing.
    if (m_pCounterText[i]->GetLabel() != text) m_pCounterText[i]->SetLabel(text);
  }
}

void CFindRepFileDialog::UpdateListButtons() {
  if (m_bRunning || !m_pList) return;
  const bool selected = m_pList->GetSelectedItemCount() > 0;
  m_pDelete->Enable(selected);
  m_pViewBtn->Enable(selected);
  m_pAdd->Enable();
  m_pAddFolder->Enable();
  m_pDeleteAll->Enable(m_pList->GetItemCount() > 0);
}

void CFindRepFileDialog::EnableFileControls(bool on) {
  for (wxWindow* w :
       std::initializer_list<wxWindow*>{FindCombo(), ReplaceCombo(), m_pIgnoreErrors, m_pHyperlinks, m_pAdd, m_pAddFolder})
    w->Enable(on);
  // Whole words and wildcards mean nothing in a link's address.
  for (wxWindow* child : GetChildren())
    if (auto* box = dynamic_cast<wxCheckBox*>(child);
        box && (box->GetLabel() == "&Whole words" || box->GetLabel() == "&Use wildcards"))
      box->Enable(on && !m_pHyperlinks->GetValue());
  m_pDeleteAll->Enable(on && m_pList->GetItemCount() > 0);
  // Returning here leaves the labels alone, so the "&Stop" that a run has just put on its button
  // survives the disabling; only enabling restores the usual texts. Delete and View are not
  // enabled again below: they wait for the next selection in the list.
  if (!on) {
    m_pDelete->Disable();
    m_pViewBtn->Disable();
    return;
  }
  m_pRunReplace->SetLabel(kReplaceAllLabel);
  m_pRunFind->SetLabel(kFindAllLabel);
}

void CFindRepFileDialog::SetRowStatus(long row, const wxString& status, const wxString& comment) {
  m_pList->SetItem(row, BATCH_COL_STATUS, status);
  m_pList->SetItem(row, BATCH_COL_COMMENTS, comment);
  m_pList->SetRowColour(int(row), RefFromColour(BatchStatusColour(status)));
}

// Results of an earlier run are dropped and all rows count as unprocessed again. This has to come
// before ProcessFiles, which only adds to the counters.
void CFindRepFileDialog::ResetStatuses() {
  wxBusyCursor wait;
  for (long row = 0; row < m_pList->GetItemCount(); row++)
    if (m_pList->GetItemText(row, BATCH_COL_STATUS) != kBatchNotProcessed) SetRowStatus(row, kBatchNotProcessed, "");
  m_counters.processed = m_counters.failed = m_counters.errors = 0;
  m_counters.total = m_pList->GetItemCount();
  m_counters.unprocessed = m_counters.total;
}

void CFindRepFileDialog::OnFindAll() {
  // During a run this same button is the stop button. The press only sets the flag; the engine
  // sees it at its next progress report, through FindProgress.
  if (m_pRunFind->GetLabel() == kStopLabel) {
    m_bStop = 1;
    return;
  }
  if (m_bRunning || !CanSearch()) return;
  m_nMode = 0;
  m_pRunFind->SetLabel(kStopLabel);
  ResetStatuses();
  AddToHistory(FindCombo(), FindCombo()->GetValue());
  UpdateCounters();
  m_bRunning = true;
  SetBusy(true);
  if (CFindResults* results = GetFindResults(m_pFrame)) {
    results->Clear();
    // View finds a row's match again with the options of the run.
    const std::u16string text = IstrFromWxString(FindCombo()->GetValue());
    const DVKBatchOptions options = BatchOptions(text);
    results->SetSearch(FindCombo()->GetValue(), options.matchCase != 0, options.wholeWords != 0,
                       options.wildcards != 0);
    results->ShowFileNameColumn(true);
    results->Show();
  }
  const bool replaceEnabled = m_pRunReplace->IsEnabled();
  EnableFileControls(false);
  m_pRunReplace->Disable();
  ProcessFiles();
  SetBusy(false);
  // The flag has to fall before UpdateCounters, which leaves the buttons alone while a run is
  // marked as going.
  m_bRunning = false;
  UpdateCounters();
  EnableFileControls(true);
  m_pRunReplace->Enable(replaceEnabled);
}

void CFindRepFileDialog::OnReplaceAll() {
  if (m_pRunReplace->GetLabel() == kStopLabel) {
    m_bStop = 1;
    return;
  }
  if (m_bRunning || !CanSearch()) return;
  const wxString active = activeDocumentPath(m_pFrame);
  // The whole list is checked before anything is written, so the run does not get halfway and then
  // meet the document on show.
  for (long row = 0; !active.empty() && row < m_pList->GetItemCount(); row++)
    if (m_pList->GetItemText(row, BATCH_COL_SOURCE) == active) {
      AfxMessageBox("Please close the current PDF before starting.", MB_OK | MB_ICONERROR);
      return;
    }
  if (m_pFolders->DoModal() != IDOK) return;
  RunReplace(m_pFolders->m_processedFolder, m_pFolders->m_errorFolder);
}

void CFindRepFileDialog::RunReplace(const wxString& processedFolder, const wxString& errorFolder) {
  // Asked again here because RunReplace can be entered without OnReplaceAll, and because the
  // folder dialog was open in between.
  if (m_bRunning || !CanSearch()) return;
  m_processedFolder = processedFolder;
  m_errorFolder = errorFolder;
  m_nMode = 1;
  m_pRunReplace->SetLabel(kStopLabel);
  ResetStatuses();
  UpdateCounters();
  m_bRunning = true;
  SetBusy(true);
  // An existing results window is emptied and hidden, but none is created for this. Its rows name
  // a match by page and ordinal, which replacing text can shift.
  if (CFindResults* results = GetFindResults(m_pFrame, false)) {
    results->Clear();
    results->Hide();
  }
  EnableFileControls(false);
  m_pRunFind->Disable();
  m_pResults->Disable();
  m_pRunReplace->Enable();
  ProcessFiles();
  SetBusy(false);
  m_bRunning = false;
  UpdateCounters();
  EnableFileControls(true);
  m_pResults->Enable();
}

// The engine's callback carries the dialog as a plain pointer. A cancel code returned here is what
// ProcessFiles recognises as a stop by the person.
int CFindRepFileDialog::FindProgress(const char* message, int32_t, void* dialog) {
  auto* self = static_cast<CFindRepFileDialog*>(dialog);
  return self->ShowProgress(wxString::FromUTF8(message ? message : "")) ? int(DVK_ERR_CANCEL) : 0;
}

void CFindRepFileDialog::ProcessFiles() {
  m_bStop = 0;
  m_writtenPath.clear();
  if (COrvaloUnekDoc::InitEngine() != 0 || !GetDocRunway()) {
    wxBusyCursor wait;
    // The engine's code text and message follow the text, as every failure is shown.
    ShowMessageUtf8("Unable to start processing", false, true);
    return;
  }
  // Clearing the selection first leaves just the file in work highlighted during the loop.
  for (long row = 0; row < m_pList->GetItemCount(); row++)
    m_pList->SetItemState(row, 0, wxLIST_STATE_SELECTED);
  for (long row = 0; row < m_pList->GetItemCount(); row++) {
    m_pList->EnsureVisible(row);
    m_pList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pList->SetItem(row, BATCH_COL_STATUS, kBatchProcessing);
    // The repaint is forced because control goes straight to the engine, and "Processing..." might
    // not be seen for a short file.
    m_pList->Update();
    m_currentPath = m_pList->GetItemText(row, BATCH_COL_SOURCE);
    m_lastError.clear();
    int rc = 0;
    if (m_nMode == 1) {
      rc = ReplaceInFile(m_processedFolder, m_errorFolder);
    } else {
      rc = FindInFile();
      m_writtenPath = m_currentPath;
    }
    bool stop = false;
    if (BatchResultIsSuccess(rc)) {
      SetRowStatus(row, kBatchProcessed, wxString::Format("%d", m_nOccurrences));
      m_counters.processed++;
    } else {
      // The engine's message is used only when its current code is the one returned; otherwise it
      // may belong to an earlier error. Next comes m_lastError, and with neither the comment reads
      // like "error 12".
      wxString message = rc == dvkErrorGetCode() ? wxString::FromUTF8(dvkErrorGetMessage()) : m_lastError;
      if (message.empty()) message = m_lastError.empty() ? wxString::Format("error %d", rc) : m_lastError;
      SetRowStatus(row, kBatchError, message);
      // Ignoring errors does not cover a stop: the person pressed it, so the question is asked in
      // any case. Answering yes marks the file failed and ends the run.
      if (!m_pIgnoreErrors->GetValue() || rc == DVK_ERR_CANCEL) {
        if (AfxMessageBox(BatchStopQuestion(message), MB_YESNO | MB_ICONQUESTION) == IDYES) {
          SetRowStatus(row, kBatchFailed, message);
          m_counters.failed++;
          stop = true;
        }
      }
      // The run goes on after an error that is ignored or a stop that is taken back. The flag must
      // be cleared here, or the next file would be cancelled at its first report.
      if (!stop) {
        m_counters.errors++;
        m_bStop = 0;
      }
    }
    // Files with an error and failed ones remain in the unprocessed count: after 4 of 10 files,
    // one of them with an error, it reads 10 - 3 = 7.
    m_counters.unprocessed = m_counters.total - m_counters.processed;
    UpdateCounters();
    m_pList->SetItem(row, BATCH_COL_WRITTEN, m_writtenPath);
    m_pList->SetItemState(row, 0, wxLIST_STATE_SELECTED);
    m_currentPath.clear();
    if (stop) break;
  }
  ClearStatus();
  Refresh();
  if (CFindResults* results = GetFindResults(m_pFrame, false); results && m_nMode == 0) results->SearchDone();
}

DVKBatchOptions CFindRepFileDialog::BatchOptions(const std::u16string& findText) {
  DVKBatchOptions options;
  // The options only point into the caller's string, so it must outlive them and must not be
  // changed until the engine call has returned.
  options.findText = reinterpret_cast<const ichar*>(findText.c_str());
  options.matchCase = OptionChecked("Match &case");
  // Whole words and wildcards mean nothing in a link's address.
  options.wholeWords = OptionChecked("&Whole words") && !m_pHyperlinks->GetValue();
  options.wildcards = OptionChecked("&Use wildcards") && !m_pHyperlinks->GetValue();
  options.hyperlinks = m_pHyperlinks->GetValue();
  BatchPageRange(GetRange(), &options.firstPage, &options.lastPage, &options.oddEven);
  options.progress = &CFindRepFileDialog::FindProgress;
  options.user = this;
  if (const AppPrefs* prefs = GetAppPrefs()) options.includeCropped = prefs->includeCroppedText != 0;
  return options;
}

int CFindRepFileDialog::FindInFile() {
  m_nOccurrences = 0;
  const std::u16string text = IstrFromWxString(FindCombo()->GetValue());
  DVKBatchOptions options = BatchOptions(text);
  // A portfolio's hits name the member they were found in.
  m_currentMember.clear();
  // The lambdas capture nothing so that they convert to plain function pointers. This one gets the
  // dialog through options.user, while the hit callback below gets its own Hits record.
  options.memberStarts = [](const char* name, void* user) {
    static_cast<CFindRepFileDialog*>(user)->m_currentMember = wxString::FromUTF8(name ? name : "");
  };
  struct Hits {
    CFindResults* results;
    wxString path, name;
    // A pointer and not a copy, because the member changes while the engine works through a
    // portfolio. A hit is then listed as, for example, "all.pdf : part.pdf".
    const wxString* member;
  } hits{GetFindResults(m_pFrame), m_currentPath, BatchFileName(m_currentPath), &m_currentMember};
  int32_t count = 0;
  const int rc = dvkBatchFindFile(
      GetDocRunway(), m_currentPath.utf8_string().c_str(), &options,
      [](int32_t page, int32_t ordinal, const ichar* context, int32_t link, void* user) {
        auto* h = static_cast<Hits*>(user);
        const wxString name = h->member->empty() ? h->name : h->name + " : " + *h->member;
        // The engine counts pages from 0 and the list shows them from 1.
        return h->results && h->results->AddRow(h->path, name, wxString::Format("%d", page + 1), ordinal,
                                                 WxStringFromIstr(context), link, "-");
      },
      &hits, &count);
  m_currentMember.clear();
  m_nOccurrences = count;
  return rc;
}

void CFindRepFileDialog::MoveToErrorFolder(const wxString& errorFolder) {
  if (errorFolder.empty()) {
    m_writtenPath = m_currentPath;
    return;
  }
  const wxString target = BatchErrorPath(errorFolder, m_currentPath);
  // The copy's result does not change the file's: the error it reports is the one that counts.
  const int code = dvkErrorGetCode();
  const std::string message = dvkErrorGetMessage() ? dvkErrorGetMessage() : "";
  dvkBatchCopyFile(m_currentPath.utf8_string().c_str(), target.utf8_string().c_str(), 0);
  if (code) dvkErrorSet(__FILE__, __LINE__, code, "%s", message.c_str());
  m_writtenPath = target;
}

int CFindRepFileDialog::ReplaceInFile(const wxString& processedFolder, const wxString& errorFolder) {
  m_nOccurrences = 0;
  if (m_currentPath.empty()) {
    DVKERR(DVK_ERR_BAD_FILENAME, "%s", "Bad filename");
    return DVK_ERR_BAD_FILENAME;
  }
  const wxString output = BatchOutputPath(processedFolder, m_currentPath);
  const wxString active = activeDocumentPath(m_pFrame);
  // The output is checked as well as the source, because a file in the processed folder may be the
  // one on show. The check is made per file, as another document can become active while the run
  // lets events through.
  if (!active.empty() && (active == m_currentPath || active == output)) {
    m_writtenPath = m_currentPath;
    DVKERR(DVK_ERR_READ_FAILED, "%s", "Document currently opened");
    return DVK_ERR_READ_FAILED;
  }
  const std::u16string find = IstrFromWxString(FindCombo()->GetValue());
  const std::u16string replacement = IstrFromWxString(ReplaceCombo()->GetValue());
  if (!replacement.empty()) AddToHistory(ReplaceCombo(), ReplaceCombo()->GetValue());
  AddToHistory(FindCombo(), FindCombo()->GetValue());
  DVKBatchOptions options = BatchOptions(find);
  options.replaceText = reinterpret_cast<const ichar*>(replacement.c_str());
  const AppPrefs* prefs = GetAppPrefs();
  // Without a positive preference the window is 150 pages.
  options.windowPages = prefs && prefs->batchPages > 0 ? prefs->batchPages : 150;
  int32_t changes = 0;
  // The files' text is typed into as the editor types.
  const ZPEditOptions editOptions = TEPreferredOptions();
  // The scope lasts until the function returns. It is given the address of editOptions, which is
  // declared first and is therefore destroyed after it.
  ZPTypingScope typing(&editOptions);
  const int rc = dvkBatchReplaceFile(GetDocRunway(), m_currentPath.utf8_string().c_str(), output.utf8_string().c_str(),
                                     &options, &changes);
  m_nOccurrences = changes;
  // Overset text does not keep the file from being written, so the row points to the output. The
  // code is still returned, and the row shows the error with its message.
  if (rc == 0 || rc == DVK_BATCH_ERR_OVERSET) {
    // Written (or, unchanged, left as it was or copied to the processed folder).
    m_writtenPath = output;
    if (rc) m_lastError = wxString::FromUTF8(dvkErrorGetMessage());
    return rc;
  }
  m_lastError = wxString::FromUTF8(dvkErrorGetMessage());
  MoveToErrorFolder(errorFolder);
  return rc;
}

CFindRepFileDialog* GetFindRepFileDialog(ViewHost* frame, bool create) {
  if (!frame) return nullptr;
  // The frame's child windows are the only record of the dialog, so there is one for each frame
  // and no stored pointer to go stale. With create false this is a mere lookup.
  for (wxWindow* child : frame->HostWindow()->GetChildren())
    if (auto* found = dynamic_cast<CFindRepFileDialog*>(child)) return found;
  if (!create) return nullptr;
  auto* dialog = new CFindRepFileDialog();
  if (!dialog->Create(frame)) {
    // A wxWidgets window is taken down with Destroy and not delete, so that events still pending
    // for it do not reach freed memory.
    dialog->Destroy();
    return nullptr;
  }
  return dialog;
}
