// What the page view and its document, and the dialogs and panes the frame opens, ask of the window
// and the application that hold them. The main frame implements ViewHost, and the application
// object derives from ViewAppState; the view and the layers of dialogs reach both through this
// header only, so they include nothing of the frame or the application.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

class CDialog;
struct DisplayMetrics;
class COrvaloUnekDoc;
class COrvaloUnekView;
class wxFileHistory;
class wxWindow;
struct ZPDict;
struct ZPGState;
struct DVKAnnot;
struct ZPRect;
struct zpDigitalSig;

class ViewHost {
 public:
  // The frame that holds the document windows: from the end of its creation to the start of its
  // destruction (the last one made, when there are several); null otherwise.
  static ViewHost* Get();

  // Push (true) or pop (false) a preset view: until the pop, the frame's look-ups answer for the
  // view's window. Pushing null pushes a record and changes nothing. Pushes nest.
  virtual void PresetView(COrvaloUnekView* view, bool push) = 0;
  // The view of the active (or preset) document window; null without one.
  virtual COrvaloUnekView* ActiveView() = 0;
  // Queues a command to the frame, handled after the caller has returned.
  virtual void PostCommand(unsigned id) = 0;
  // Runs the frame's last tool command again; false when it remembers none.
  virtual bool RerunMouseTool() { return false; }
  // Selects the first tool of a mouse mode, as its tool command would; nothing for a mode without one.
  virtual void SetMouseToolForMode(int /*mode*/) {}
  // 0 viewing, 1 commenting, 2 editing.
  virtual int WorkMode() const = 0;
  // The frame's window: the parent of the dialogs and panes that work for it.
  virtual wxWindow* HostWindow() = 0;
  // Runs a command of the frame now (as its menu would); false when nothing handled it.
  virtual bool RunCommand(unsigned /*id*/) { return false; }
  // Whether the frame's command may run now, as its menu item shows it; false without a frame.
  virtual bool IsCommandEnabled(unsigned /*id*/) { return false; }
  // The first and last page (0-based) selected in the shown thumbnail pane: false with both -1 when
  // the pane is hidden or nothing is selected. The page dialogs propose it as their range.
  virtual bool GetThumbnailSelection(int32_t& first, int32_t& last) {
    first = last = -1;
    return false;
  }
  // The panes a document's page mode asks for (outlines, thumbnails, layers) and the comments pane.
  // hide true hides the pane when it is shown; false shows it when it is hidden, the comments
  // filled from the active document first and the thumbnails through their command, so that they
  // load. The pane's visibility before, or whether the show worked; false without a frame.
  virtual bool ShowBookmarksPane(bool /*hide*/) { return false; }
  virtual bool ShowCommentsPane(bool /*hide*/) { return false; }
  virtual bool ShowLayersPane(bool /*hide*/) { return false; }
  virtual bool ShowThumbnailsPane(bool /*hide*/) { return false; }
  // Opens a PDF file the view has just written (extracted pages, a split part) in a new instance
  // of the program. 0 or the error code (recorded).
  // Without a frame that can: "not available in this version".
  virtual int OpenWrittenFile(const std::string& path);
  // Shows the file at path (UTF-8) beside the view's document, compared by text. 0 or the error
  // code (shown). Without a frame that can: "not available in this version".
  virtual int CompareWithFile(COrvaloUnekView* view, const std::string& path);
  // A switch of the user's configuration ("NoSystemFonts", "LockLeft" ...); false without a frame.
  virtual bool GetUserConfigFlag(const char* /*name*/) { return false; }

  // The status bar's text service (see CMainStatusBar::ShowStatusText): 1 when the text was shown.
  virtual int ShowStatusText(const wxString& text) = 0;
  // The text last shown; null without a status bar.
  virtual const wxString* LastStatusText() = 0;
  // The product's name (empty when unknown) and the store of dialog places (under the names that
  // the dialogs give), for the view's own dialogs.
  virtual wxString ProductName() const { return wxString(); }
  virtual void SaveWindowPlace(const wxString& /*name*/, wxWindow* /*window*/) {}

  // The navigation bar's page box and the status bar's size panes.
  virtual bool PageBoxHasFocus() const = 0;
  virtual void SetPageBoxText(const wxString& text) = 0;
  virtual void UpdateSizeIndicators() = 0;
  // Shows or hides a docking pane or bar by name; false when there is none.
  virtual bool ShowBarOrPane(const std::string& name, bool show) = 0;
  // The window of a docking pane by name; null when there is none.
  virtual wxWindow* FindPaneWindow(const char* name) = 0;

  // A new document window (a tab of the frame) titled title, with view as its active view; null
  // when it cannot be made.
  virtual wxWindow* NewDocumentWindow(COrvaloUnekView* view, const wxString& title) = 0;
  // The view is going away without a document window: the frame's preset stack forgets it.
  virtual void ForgetPresetView(COrvaloUnekView* view) = 0;
  // Whether a document window other than window is open.
  virtual bool HasOtherDocumentWindow(wxWindow* window) = 0;

  // The document's fonts changed (pages or objects came in): the font browser's lists are read again.
  virtual void RefreshFontLists() {}

  // The attributes for newly drawn objects and for borders go back to their defaults (after a save).
  virtual void ResetDrawAttributes() = 0;
  // The attributes given to newly drawn shapes (the frame's record); null without a frame.
  virtual ZPGState* GetViewDrawingAttributes() { return nullptr; }

  // The frame's modeless link properties dialog: whether it is shown; shows it for a link item of
  // the view (null: a new link over the view rectangle of the two corners), 0 or the error (shown
  // to the user); the entry chosen in its type list (1 for the first, 0 none); and a view going
  // away, which the dialog forgets.
  virtual bool IsLinkDialogVisible() { return false; }
  virtual int ShowLinkDialog(COrvaloUnekView* view, DVKAnnot* link, int x1, int y1, int x2, int y2);
  virtual int GetLinkDialogType() { return 0; }
  virtual void ForgetLinkDialogView(COrvaloUnekView*) {}
  // Makes table id the frame's accelerator table (1001 the normal one, 1003 while a tool on the page
  // takes the keys: objects selected, a crop frame); the previous id, 0 without a frame.
  virtual int SetAcceleratorTable(int) { return 0; }

  // The frame's page-crop dialog (mode 1: crop to a rectangle) for a view, with the rectangle (the
  // page's own coordinates) as preset or none; true when it was confirmed. Without a frame the
  // error is "not available in this version".
  virtual bool ShowCropDialog(COrvaloUnekView* view, int mode, const ZPRect* rect);

  // The frame's colour buttons show a fill and a line colour (RGB components 0 to 255, -1 for none;
  // a null array leaves that button as it is). Without a frame there are no buttons to show them.
  virtual void ShowColourButtons(const int* /*fill*/, const int* /*line*/) {}
  // The frame's colour buttons show the colours of the page view's selection.
  virtual void RefreshSelectionColours() {}
  // The frame's "Area Attributes" dialog over an information area's dictionary, for the view's
  // document: true when OK wrote the values. Without a frame the error is "not available".
  virtual bool EditAreaAttributes(COrvaloUnekView* view, ZPDict* dict);

  // The stamp the stamp tool places: the standard stamp's index (0 "Approved" to 22 "Rejected", -1
  // when a user stamp is chosen) and the user stamp's index (-1 when a standard one is chosen).
  // Without a frame it is "Approved".
  virtual int GetStampIndex() const { return 0; }
  virtual int GetUserStampIndex() const { return -1; }
  // The stamp the stamp tool places next (the stamp dialog's choice); without a frame there is no
  // stamp tool to keep it.
  virtual void SetStampIndex(int /*standard*/, int /*user*/) {}

  // The frame's commands for files dropped together (UTF-8 paths): a new portfolio of them (its
  // dialog lists them), the first one opened with the second shown beside it, and the two compared
  // into a comparison document. 0, or the error code; the command shows its own failures. Without a
  // frame: "not available in this version".
  virtual int CreatePortfolioFromFiles(const std::vector<std::string>& files);
  virtual int CompareFilesSideBySide(const std::string& first, const std::string& second);
  virtual int CompareFilesForDifferences(const std::string& first, const std::string& second);

  // The frame's comments pane (gui/annots/annotview.h); null while the frame has none.
  virtual class CAnnotView* GetAnnotListPane() { return nullptr; }

  // The user's hand-written signature images (gui/view/signatureimages.h), kept by the frame:
  // the list, read from the signatures folder on first need; the list read again (after an image
  // was made or deleted); the current image chosen by index (-1 none) and made current, false
  // when its PDF file is missing; the current image's PDF path, empty for none. Without a frame
  // the list is empty and nothing can be made current.
  virtual const std::vector<struct SignatureImage>& GetSignatureImages();
  virtual void RefreshSignatureList() {}
  virtual void SetSignatureIndex(int /*index*/) {}
  virtual bool SelectSignature() { return false; }
  virtual std::string GetCurrentSignaturePath() { return std::string(); }
  // After the Object tool transformed its selection: the new turn and scale of a placed image is
  // kept for its next placement. Without a frame there is no image list to keep it in.
  virtual void SaveSignaturePlacement(struct ZPSelect* /*select*/) {}

  // ---- Signing a new signature field
  // The frame's "Sign Document" dialog over the view: after Sign, the identity that signs (the
  // caller owns it) with the chosen appearance file (empty for none); null when cancelled
  // (DVK_ERR_CANCEL recorded) or when the identity does not open (its error recorded). Without a
  // frame the error is "not available in this version".
  virtual zpDigitalSig* RunSignDialog(COrvaloUnekView* view, std::string* appearanceFile);
  // The frame's signatures pane: emptied when the panes' document goes; shown the signatures of
  // a document (after it was opened, saved or reverted). Without a frame nothing.
  virtual void ResetSignaturePane() {}
  virtual void ShowDocumentSignatures(COrvaloUnekDoc* /*doc*/) {}

  // The document whose contents the frame's panes show (the frame's current document).
  COrvaloUnekDoc* m_pPanesDocument = nullptr;

 protected:
  ViewHost() = default;
  ~ViewHost();
  // The frame says when it holds document windows (see Get).
  void SetHosting(bool hosting);
};

// The document window's side: a window that shows a view forgets it when the view goes away.
class ViewWindow {
 public:
  virtual void ForgetView(COrvaloUnekView* view) = 0;

 protected:
  ~ViewWindow() = default;
};

// What the application asks of the documents it opens, and what it keeps for them. The application
// object derives from this record; without that application (tests) there is none.
struct ViewAppState {
  virtual ~ViewAppState() = default;
  // The recent-file list; null before start-up made it.
  virtual wxFileHistory* GetRecentFileList() const = 0;
  // The screen's resolution and scale tables, measured at start-up.
  virtual const DisplayMetrics& Display() const = 0;
  // Opens a file in a new document window (or brings its window forward); null when it did not open.
  virtual COrvaloUnekDoc* OpenDocumentFile(const wxString& path) = 0;
  // The documents open in the application's windows.
  virtual std::vector<COrvaloUnekDoc*> OpenDocuments() const = 0;
  // Writes the state file a test driver reads (nothing when no driver asked for one).
  virtual void WriteTestState() = 0;

  bool m_bStartupDone = false;
  bool m_bPrintJob = false;  // the document being opened is a print job of the virtual printer
  bool m_bLoadingTemplate = false;  // the blank-document template is being loaded
  wxString m_pszDeferredOpenPath;  // empty: none
  int m_nNewDocWidth = 0, m_nNewDocHeight = 0, m_nNewDocPages = 0;
  int m_nUntitledCount = 0;
  int m_nStartPage = -1;
  int m_nStartCommand = -1;
  int m_nStartViewCommand = -1;
  // The command line's help topic and its target type, followed once the document has opened.
  std::string m_strStartTopic, m_strStartTarget;
  bool m_bCreatingNewDoc = false;  // a new document is being made (it counts as untitled already)
  wxString m_strOpenFolder;  // the folder of the file last chosen in File Open
  wxString m_strGuiLanguageCode = "en";  // the user-interface language
};
// The application's record; null when the application is not ours.
ViewAppState* GetViewAppState();

// The active page view skips its next count paints (around modal dialogs).
void SkipActiveViewPaints(int count);
// Runs a modal dialog over the active view: the view skips a paint before it and one more after
// Cancel (the dialog's window covered the page). The dialog's answer.
int RunModalOverView(CDialog& dialog);
