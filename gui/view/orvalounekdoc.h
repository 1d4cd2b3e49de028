// The document object of one document window: it opens a file through the engine (with the
// password dialog and a progress window), owns the editor document and so the PDF document, keeps
// the password that opened it for as long as it is open, and takes everything down on close.
//
// States: Empty (nothing loaded), Loaded (m_loadState 1, the editor document set), Closing (from
// OnCloseDocument on, and after a failed first load). Only a Loaded document answers the accessors.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <wx/docview.h>
#include <wx/timer.h>

#include "platform/gui/cmdtarget.h"
#include "runtime/dvktypes.h"

struct DVKBuffer;
struct DVKDoc;
struct Runway;
struct ZPDoc;
class COrvaloUnekView;

class COrvaloUnekDoc : public wxDocument, public CCmdTarget {
 public:
  COrvaloUnekDoc();
  ~COrvaloUnekDoc() override;

  // The editor document and its PDF document; null unless the document is loaded.
  DVKDoc* GetEditorDoc() const;
  ZPDoc* GetPdfDoc() const;
  // The first view of the document that is a page view; null when none.
  COrvaloUnekView* GetPageView() const;
  // The page count of the editor document as the views know it (0 when nothing is loaded).
  int GetPageCount() const { return m_loadState == 1 ? m_pageCount : 0; }
  // Stores n; a changed count drops the view's page layout.
  void SetPageCount(int n);
  // The file the loaded document came from (UTF-8, empty when nothing is loaded) and the password
  // that opened it (empty: none); the view's renderer opens its own copy of the file with them.
  std::string GetLoadedPath() const;
  const std::string& GetOpenPassword() const { return m_openPassword; }

  bool IsLoaded() const { return m_loadState == 1; }
  // Set while the document closes and after a failed first load; such a document is never the
  // frame's document.
  bool IsClosing() const { return m_closing != 0; }
  void SetClosing(bool closing) { m_closing = closing ? 1 : 0; }
  void MarkClosing() { m_closing = 1; }

  void SetModifiedFlag(bool modified = true) { Modify(modified); }
  // Also notes a change for autosave, which writes a document only after a change since the last
  // autosave.
  void Modify(bool modified) override;
  // The file path in UTF-8, empty for a document never saved.
  std::string GetPathName() const;
  // The recent-file list gets the path only when asked, when it is not the blank-document
  // template, not a print job, the file exists and "Show Recent Files" is on.
  void SetPathName(const std::string& path, bool addToRecentFiles = true);

  // Navigation history (page and zoom); empty until pages can be shown.
  int HistoryBack();
  int HistoryForward();
  int AddHistory();

  // ---- Opening and loading (orvalounekdoc_load.cpp)
  bool OnOpenDocument(const wxString& path) override;
  bool OnNewDocument() override;
  // A new document from the blank-document template: 1 when made, 0 when not (shown).
  int CreateBlankDocument(float width, float height, int count);
  // Loads a PDF file: 0 or the engine's code (DVK_ERR_OPEN_FAILED when the file does not exist,
  // DVK_ERR_PASSWORD when the user cancelled the password, DVK_ERR_CANCEL when Stop was pressed).
  int LoadFile(const std::string& path);
  // The load under a progress window; the load itself with the password loop.
  int loadPDFutf8(const char* utf8Path);
  int _loadPDFutf8(const char* utf8Path);

  // ---- Saving (orvalounekdoc_save.cpp)
  // The checks before a save, then the save: path empty (or replace with an untitled document)
  // asks for a file name first. True when the document was saved.
  bool DoSave(const std::string& path, bool replace = true);
  // The questions before a save: the author name when the profile has none, a stronger user
  // password for a 128-bit encryption, the portfolio members to save. False when one is cancelled.
  bool CheckBeforeSave(ZPDoc* pdf);
  // Writes the document to path: beside the target first, so the file there is replaced only by
  // a complete new one; a save over the document's own file keeps the old one as its backup. The
  // written file is then opened in place of the edited document. True when written; otherwise
  // the reason was shown and the document and the file are as they were.
  bool OnSaveDocument(const wxString& path) override;
  // Writes the current content to path as a normal save would, and nothing else: the document
  // keeps its own path and modified state (a copy to attach to a message). 0 or the engine's code;
  // DVK_ERR_CANCEL after telling the user why it could not be made.
  int SaveCopyTo(const std::string& path);
  // Serialises the editor document to path (the engine's save); 0 or the engine's code.
  static int SaveEditorDocToFile(const char* path, DVKDoc* doc, int templateFlag);
  // After a reload: page count, then the view's page, zoom and tools as they were.
  void RestoreViewAfterReload(int page, double zoom, int zoomKind, int mode);
  // Title and path after a load or save ("Untitled N" for a template).
  void UpdateTitle();
  // Shows member index of the window's portfolio in the window; 0 or the error code (recorded).
  int OpenCollectionMember(int32_t index);
  // Just opened, a portfolio shows its initial member (its Collection's D, else the first); should
  // that member not open, its own pages, with the reason shown. False when the document is no
  // portfolio (or a member is being switched to) and nothing was shown.
  bool OpenInitialCollectionMember();
  // Shows member index of the portfolio in the window, or with index -1 the portfolio itself; the
  // PDF documents stay open (orvalounekdoc_portfolio.cpp). 0 or the error code (recorded).
  int ShowPortfolioDocument(ZPDoc* portfolio, int32_t index);
  void MakeUntitled();
  // Save (nothing to do for an unchanged document that has a file) and Save As.
  void OnFileSave();
  void OnFileSaveAs();
  // Asks whether to save a modified document (Save, Don't Save, Cancel); true when the document
  // may close. The answer is kept in m_canClose.
  bool SaveModified();

  // ---- Autosave and recovery (orvalounekdoc_autosave.cpp)
  // Writes a modified document to its autosave file once the interval has passed since the last
  // check; before that, starts the view's timer for the rest. Returns false.
  bool Autosave();
  void TouchAutosaveClock();

  // ---- Editor document
  void ReleaseEditorDoc(bool force);
  int CreateEditorDoc(ZPDoc* pdf);
  int RebuildEditorDoc();

  // ---- Closing (orvalounekdoc_close.cpp)
  bool OnCloseDocument() override;
  // Asks before a modified document is closed (SaveModified).
  bool OnSaveModified() override;
  // keep 0: close or reload; keep 1: the PDF documents stay open (portfolio switch). Whether it
  // closed.
  bool CloseContents(bool keep);
  void FreeEditorDoc(bool keep);

  // ---- Engine set-up (orvalounekdoc_engine.cpp)
  // Once per run: the export run context, the engine settings from the preferences, colour and
  // fonts. 0 or the engine's code.
  static int InitEngine();
  int InitFonts();

  // The document's own command map (searched after the view's, before the frame's); this form
  // binds nothing, so every command passes on.
  static std::span<const CmdMapEntry<COrvaloUnekDoc>> GetMessageMap();
  bool OnCmdMsg(unsigned id, unsigned code, CCmdUI* ui) override;

  // Members as the document's design names them.
  int32_t m_autosaveUndoMark = 0;
  int64_t m_autosaveTime = 0;
  int32_t m_loadState = 0;
  int32_t m_closing = 0;
  int32_t m_canClose = 1;
  uint8_t m_askBeforeSignedEdit = 1;
  uint8_t m_resetInfoOnLoad = 0;
  std::string m_jobBasePath;
  int32_t m_saveAsTemplate = 0;
  int32_t m_wasTemplate = 0;
  int32_t m_invisibleTextWarnings = 0;
  int32_t m_switchingMember = 0;
  ZPDoc* m_adoptPdfDoc = nullptr;
  int32_t m_fromPrinterJob = 0;
  // A change since the last autosave (the undo depth alone misses changes made without undo).
  bool m_changedSinceAutosave = false;
  // Save with reduced size: while set, the save has this open dialog resample the pages first and
  // then forgets it.
  class ResampleSaveDialog* m_resampleDialog = nullptr;

  // ---- Destinations and the navigation history (orvalounekdoc_links.cpp)
  // Follows a destination: a view of this document (kind 2), a file (3, 5) or a web address (4),
  // the last two through link's target text. A file or program is opened only once the user agreed;
  // outside programs get the target as one argument, never through a shell. With record the new
  // position is added to the history. Returns 0.
  int GoToDestination(const struct ZPViewDest* dest, const struct DocLinkTarget* link, bool record);
  // Adds the view's current position after the current history position (the later ones go).
  void RecordHistoryPosition();
  // Starts the history with the first position (skipped while one is kept); frees it.
  void CreateHistory();
  void DestroyHistory();
  bool CanGoBack() const;
  bool CanGoForward() const;
  // Follows the title's outline item ("bookmark" is the one target type).
  void GoToTopic(const std::string& title, const std::string& targetType);
  // The positions kept, the current one's index among them (0 the oldest, -1 at the start node).
  int GetHistoryCount() const;
  int GetHistoryIndex() const;
  struct DVKHistory* m_history = nullptr;  // owned; null until the first load
  struct DVKHistoryPos* m_historyPos = nullptr;
  // Deletes an editor item (orvalounekdoc_annots.cpp): its annotation leaves the page of the PDF
  // document (the document's own for null), the item leaves the editor document's list and is
  // freed; the document is marked modified. 0 or the error code of the removal.
  int DeleteAnnotItem(struct DVKAnnot* item, ZPDoc* pdf);

 private:
  void WipePassword();
  void ApplyOpenedView();
  // Shows the end of a load in the status bar: "Ready", or that the file was repaired. The bar
  // drops a text that follows another within a quarter of a second, so a quick load would leave
  // "Loading..." standing: the end is offered again once the bar takes it.
  void ShowLoadEnded(bool repaired);
  bool OpenPrintJob(const std::string& path);

  DVKDoc* m_dvkDoc = nullptr;
  mutable ZPDoc* pdDoc = nullptr;
  int32_t m_pageCount = 0;
  std::string m_path;
  std::string m_loadedPath;
  std::string m_openPassword;
  std::unique_ptr<wxTimer> m_loadEndedTimer;  // offers the end of the load again
  bool m_loadEndedRepaired = false;
};

// The profile's author name becomes the name the engine records in what it writes (saves and
// autosaves).
void SetEngineAuthorName();

// ---- Backups, recovery and the autosave clock (orvalounekdoc_autosave.cpp)
// The backup name of path: "FOLDER/NAME backup.EXT". With create, an old backup of that name is
// deleted first; one that cannot be deleted moves the name on to "NAME backup01.EXT" ... 10.
// 0 (result empty without a path), or the code of the last failed deletion.
int MakeBackupName(std::string& result, const char* path, bool create);
// Copies the old file at path to its backup name when "Backup On Save" is on: the backup is made
// new (never through a link or over a file planted there) with the mode of the original. 0 or the
// engine's code; outError receives errno.
int MakeBackupCopy(const char* path, int* outError);
// Offers "NAME (recovered).pdf" in a save chooser and copies the autosave file there, then
// deletes the autosave file. True when copied (recovered holds the path); false with no error
// when the chooser was cancelled, false with the error set when the copy failed.
bool SaveRecoveredAutosave(std::string& recovered, const char* autosavePath, const char* docPath);

// The clock of autosave in whole seconds. The monotonic clock unless replaced (tests); an empty
// function restores it. msPerSecond: how long one of its seconds lasts on the timers (a clock
// that runs fast makes the view's timer wait as much less).
void SetAutosaveClock(std::function<int64_t()> clock, int64_t msPerSecond = 1000);
int64_t AutosaveTimerMs(int64_t clockSeconds);
int64_t AutosaveNow();
int64_t MonotonicSeconds();

// The password dialog of an open, attempt 0, 1, 2 ...: true with the typed text for OK, false for
// Cancel. The active view skips a paint before the dialog and after Cancel.
bool AskDocumentPassword(int attempt, std::u16string& password);

// Trailing characters with codes up to 32 cut off.
std::string TrimOpenPath(const std::string& path);

// The engine's font folders: the CMap and Unicode-font folders, the default font, the last-opened
// file, and the system's fontconfig folders. Returns 0.
int InitFontFolders();
// The system font folders InitFontFolders gives the engine, in order.
std::vector<std::string> SystemFontFolders();
// The export run context of the program (made by InitEngine); null before.
Runway* GetDocRunway();
// Frees the run context at exit, after every document has gone.
void FreeDocumentEngine();

// A link's target as a destination is followed with it: the link's action or annotation
// dictionary (its NewWindow) and its target text, a file path or a web address (UTF-8).
struct DocLinkTarget {
  struct ZPDict* action = nullptr;
  std::string target;
};
// How a link's target text is opened: 0 a PDF file, 1 a web address opened at once, 2 anything
// else (a file or program, or an address of another scheme), opened only on the user's Yes.
int ClassifyLinkTarget(const std::string& target);
// The history's fit kind for a view zoom mode.
int HistoryFitKind(int zoomMode);
