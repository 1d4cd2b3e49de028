// The main frame: the multi-document parent window with its menus, tool bars, panes and status bar,
// and the command map every command of the program goes through.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <wx/aui/aui.h>
#include <wx/aui/tabmdi.h>

#include "gui/annots/colourbuttons.h"
#include "gui/controls/cmdroute.h"
#include "gui/controls/singleinstance.h"
#include "gui/shell/customise.h"
#include "gui/shell/fontexamples.h"
#include "gui/shell/framebars.h"
#include "gui/shell/mainfrm_translate_online.h"
#include "gui/shell/presetstack.h"
#include "gui/view/signatureimages.h"
#include "gui/view/viewhost.h"
#include "platform/gui/cmdtarget.h"

class CComparisonView;  // the comparison view (gui/view/comparisonview.h)
class COEMChildFrame;
class COcrEngine;  // text recognition and scanning (gui/features/ui/ocrengine.h)
class COrvaloUnekDoc;
class COrvaloUnekView;
struct ColourValue;  // colour find-and-replace
struct CompareOptions;  // the Compare Files dialog's options (gui/dialogs/comparefilesdlg.h)
struct DVKCompareJob;   // a comparison run (analysis/dvkcompare.h)
struct ZPDifference;
struct CommandState;  // the command rules' record (gui/controls/commandenabling.h)
struct DocStatusFacts;  // the status panes' facts (gui/shell/statusbar.h)
class CLinkDialog;
class CFindRepDialog;  // the find bar (gui/text/findrepdialog.h)
class CFindRepAnnotDlg;     // find in comments (gui/text/findrepannots.h)
class CFindRepBookmarkDlg;  // find in bookmarks
class CMainStatusBar;
class CRibbonBar;   // the ribbon (gui/shell/ribbonbar.h)
class CZoomSlider;  // the ribbon's zoom slider (gui/shell/zoomslider.h)
class FontDlg;             // the font browser (gui/dialogs/fontdlg.h)
class wxAuiToolBar;
class wxComboBox;
class wxMenu;
class wxTextCtrl;
struct ZPGState;
struct ZPSelect;

// What the frame shows, for the tests' state dump and the window tests.
struct FrameBarState {
  wxString name;       // "StdBar", ...
  wxString caption;    // "Standard", ...
  bool top = true;     // docked at the top, else the bottom
  int row = 0;         // row at its site, from the outer edge
  int position = 0;    // place in the row, from the left
  bool shown = false;
  std::vector<unsigned> commands;  // the buttons' command ids, separators left out
};
struct FramePaneState {
  wxString name;
  wxString caption;
  bool shown = false;
};

// Ids the frame handles itself, outside the command map (like the MDI client's window list); a
// block that no command uses, below the stand-ins of CommandToWxId.
constexpr unsigned ID_FRAME_WINDOW_FIRST = 0x6F00;  // Window menu entries: activate window i
constexpr unsigned ID_FRAME_WINDOW_LAST = ID_FRAME_WINDOW_FIRST + 49;
constexpr unsigned ID_FRAME_BAR_FIRST = 0x6F40;  // View > Toolbars entries: show or hide bar i
constexpr unsigned ID_FRAME_BAR_LAST = ID_FRAME_BAR_FIRST + 31;
constexpr unsigned ID_FRAME_PANE_FIRST = 0x6F60;  // View > Panes entries: show or hide pane i
constexpr unsigned ID_FRAME_PANE_LAST = ID_FRAME_PANE_FIRST + 15;
constexpr unsigned ID_FRAME_RECENT_FIRST = 0x6F70;  // File > Recent Files entries: open file i
constexpr unsigned ID_FRAME_RECENT_LAST = ID_FRAME_RECENT_FIRST + 8;
constexpr unsigned ID_FRAME_RIBBONMENU_FIRST = 0x6F80;  // the ribbon's menu buttons: open menu i
constexpr unsigned ID_FRAME_RIBBONMENU_LAST = ID_FRAME_RIBBONMENU_FIRST + 31;
constexpr unsigned ID_FRAME_RIBBONCOLOUR_FIRST = 0x6FA0;  // entry i of a ribbon colour or box menu
constexpr unsigned ID_FRAME_RIBBONCOLOUR_LAST = ID_FRAME_RIBBONCOLOUR_FIRST + 95;

class CMainFrame : public wxAuiMDIParentFrame, public CCmdTarget, public ViewHost {
 public:
  // Builds the members only; LoadFrame makes the window.
  CMainFrame();
  ~CMainFrame() override;

  // Creates the window with its bars, panes, status bar and dialogs, hidden; false when any step
  // fails (the frame then has no window and start-up fails).
  bool LoadFrame();
  // The set-up the start-up sequence runs once the frame exists: -1 on failure, 1 on the first run
  // of this installation (the bars are then at their defaults), 0 otherwise.
  int InitialSetup();
  // Until the start-up sequence has placed the frame, ActivateFrame keeps it hidden.
  void SetStartupShown() { m_bStartupShown = 1; }
  void ActivateFrame(bool show = true);
  // Showing a frame whose window is not made yet makes it first (a start-up that skipped LoadFrame
  // still gets a whole frame, or none: false).
  bool Show(bool show = true) override;

  // Routing: the active child's view and document, then this frame's map, then the application's.
  bool OnCmdMsg(unsigned id, unsigned code, CCmdUI* ui) override;
  // The frame's own command map, in row order.
  static std::span<const CmdMapEntry<CMainFrame>> GetMessageMap();
  // The command the frame is running (0 none), for messages that name it.
  unsigned GetRunningCommand() const { return m_nRunningCommand; }

  // Bars (classic mode). Each creating operation gives false when the bar cannot be made.
  bool CreateMenuBar(bool dockable = true);
  bool CreateStatusBar();
  CMainStatusBar* GetMainStatusBar() const { return m_wndStatusBar; }
  // The indicator set and the security and signature panes for the active document.
  void UpdateDocStatusPanes();
  bool CreateAlignBar();
  bool CreateTransBar();
  bool CreateCompareBar();
  bool CreateEditBar();
  bool CreateNavBar();
  bool CreateRuler();
  bool CreateTextFormatBar();
  bool CreateBulletBar();
  bool CreateDrawBar();
  bool CreateStdBar();
  bool CreateRedactBar();
  bool CreateAnnotBar();
  bool CreateFormBar();
  bool CreatePagesBar();
  // The bar of a layout-list name ("MenuBar", "StdBar", ...), null when it does not exist.
  wxWindow* FindBarByName(const std::string& name) const;
  // Docks the bars as the three layout lists say (rows at the top, rows at the bottom, hidden).
  void ApplyBarLayout(std::string_view topRows, std::string_view bottomRows, std::string_view hiddenBars);
  // Shows or hides a docking pane or bar by name; false when there is none.
  bool ShowBarOrPane(const std::string& name, bool show) override;

  // Document comparison (mainfrm_compare.cpp). Each gives 0 or the error it showed.
  // Compares two files in a mode (options of the Compare Files dialog) and shows the result beside
  // the active document (the second file in the comparison view, the differences in their pane);
  // identical files say so.
  int ComparePDFs(const std::string& path1, const std::string& path2, const CompareOptions& options);
  // Opens the first file (or takes its open document) and shows the second beside it.
  int CompareSideBySide(const std::string& path1, const std::string& path2);
  // Shows path beside the view's document, compared by text (the differences pane lists them).
  int CompareWithFile(COrvaloUnekView* view, const std::string& path) override;
  // Attaches the comparison to the view's document and shows it: comparisonPath in the comparison
  // view, pictures (appearance mode; may be empty) its difference document, differences (text
  // mode; taken over) and result kept with it. kind: COMPARE_LAYOUT_SIDE_BY_SIDE or _ABOVE_BELOW.
  int OpenAndCompare(COrvaloUnekView* view, const std::string& comparisonPath, const std::string& pictures, int mode,
                     std::vector<ZPDifference>* differences, const DVKCompareJob* result, int kind);
  // The split of the view's window: opened with the comparison view in the second pane, closed
  // (the page view fills the window again), and what it is (COMPARE_LAYOUT_*).
  CComparisonView* OpenComparisonSplit(COrvaloUnekView* view, int kind);
  void CloseComparison(COrvaloUnekView* view);
  void CloseActiveComparison();
  int GetComparisonSplit(COrvaloUnekView* view) const;
  // The PDF document of the active view for a comparison, after offering to save it when modified.
  COrvaloUnekDoc* GetDocForCompare();

  // What the frame shows now.
  std::vector<wxString> GetMenuTitles() const;
  std::vector<FrameBarState> GetBarStates() const;
  std::vector<FramePaneState> GetPaneStates() const;
  std::vector<wxString> GetStatusTexts() const;
  // The titles of the open document windows, in tab order.
  std::vector<wxString> GetWindowTitles() const;
  wxAuiManager& GetAuiManager() { return m_mgr; }

  // Document windows. The preset window when one is set, else the active child; asked with that
  // same window, another child (the one that becomes active when it closes), null when none.
  COEMChildFrame* GetActiveMdiWindow(COEMChildFrame* asked = nullptr);
  // The window after this one in tab order; null after the last or for a window not of this frame.
  COEMChildFrame* GetNextMdiWindow(COEMChildFrame* window);
  // The preset view of the window, else its active view.
  COrvaloUnekView* GetMdiWindowView(COEMChildFrame* window);
  // True when the active document exists, has finished loading and has its PDF document.
  bool IsActiveDocLoaded();
  // The active document's file path; false (text empty) without one.
  bool GetDocPath(wxString& text);
  // -1 without a view.
  int GetActiveMouseMode();
  // Rebuilds the Window menu's list of open windows (and the ribbon's, when there is one).
  void UpdateWindowList();
  // After the active document window changed or closed: the window list, the title, and without
  // a document the page box, zoom box and status panes emptied.
  void OnActiveWindowChanged();
  // Makes window i of the tab order the active one; false when there is none.
  bool ActivateMdiWindow(size_t index);

  // Preset active window or view (see SetResetPresetActiveMdiWindowOrView).
  CPresetStack<COEMChildFrame, COrvaloUnekView>& PresetStack() { return m_presetStack; }
  int GetPresetDepth() const { return m_presetStack.Depth(); }

  // Accelerators: loads table id (1001 the normal one); false when there is no such table.
  bool ReloadAccelTable(int id);
  int GetAccelTableId() const { return m_nAccelTable; }
  void SetAccelTableId(int id) { m_nAccelTable = id; }
  // The view's switch of tables (ViewHost); the window's own setter stays reachable.
  int SetAcceleratorTable(int id) override;
  using wxWindow::SetAcceleratorTable;

  // The document's user settings (false without a document).
  bool GetUserConfigFlag(const char* name) override;
  bool NoSystemFonts() { return GetUserConfigFlag("NoSystemFonts"); }
  bool RestrictColours() { return GetUserConfigFlag("RestrictColours"); }
  bool LockTopLeft() { return GetUserConfigFlag("LockTopLeft"); }
  bool LockLeft() { return GetUserConfigFlag("LockLeft"); }
  bool NoTextResize() { return GetUserConfigFlag("NoTextResize"); }
  bool PreserveAspectRatio() { return GetUserConfigFlag("PreserveAspectRatio"); }
  bool FlightCheckDocs() { return GetUserConfigFlag("FlightCheckDocs"); }
  bool ApprovalRequired() { return GetUserConfigFlag("ApprovalRequired"); }

  // The attributes given to newly drawn objects, and those the border commands give.
  ZPGState* GetDrawingAttributes() { return m_pDrawAttributes; }
  ZPGState* GetBorderAttributes() { return m_pBorderAttributes; }
  ZPGState* GetViewDrawingAttributes() override { return m_pDrawAttributes; }
  // The custom line dash and line width of the selected objects: the dialog preset with the
  // selection's own, what it confirms applied when it differs.
  void RunLineDashDialog();
  void RunLineWidthDialog();
  // Resample images (mainfrm_commands_images.cpp): the "Resample Images" dialog over the active
  // view, for its selected images (selection set) or for a page range; and its save form, which
  // saves the active document under a new name with every page's images resampled.
  void RunDownsampleDialog(bool selection);
  void RunReducedSizeSaveDialog();
  // Files into one new PDF, and Bates numbers across files (mainfrm_join.cpp, mainfrm_bates.cpp):
  // the batch dialogs, preset with files dropped on the window; a joined file the user asks for is
  // opened, Bates numbering opens nothing.
  void OnJoinPDFs(wxWindow* parent, const std::vector<std::string>& files);
  void OnAddBatesNumbering(wxWindow* parent);
  // Files into one new portfolio (mainfrm_portfolio.cpp): the portfolio dialog, preset with files
  // dropped on the window; the new portfolio is opened when the user asks for it.
  void OnCreateCollection(wxWindow* parent, const std::vector<std::string>& files);

  // Title: the frame's own title text, and the window text built from it and the active document.
  void SetAppTitle(const char* utf8Title);
  void OnUpdateFrameTitle(bool addDocument);
  const wxString& GetAppTitle() const { return m_strTitle; }

  // The frame's place in the profile (window name "MainFrame" of the window-position store).
  void SaveFramePosition();
  bool RestoreFramePosition();
  // Without a saved place: centred on the screen it opens on, within that screen's work area.
  void PlaceOnFirstStart();
  // The entries of File > Recent Files, as shown.
  std::vector<wxString> GetRecentMenuTexts() const;

  // Commands that menus and bars never show.
  const std::vector<unsigned>& GetNonPermittedCommands() const { return m_lstNonPermitted; }
  void SetNonPermittedCommands();

  // The navigation bar's page-number box (1680): its text, and whether it has the keyboard focus
  // (the view then leaves the text alone).
  void SetPageBoxText(const wxString& text) override;
  wxString GetPageBoxText() const;
  bool PageBoxHasFocus() const override;
  // An explicit zoom in percent / 100 (1.0 asks for actual size) for the active view.
  void SetZoomPercent(float percent);
  // The selection-size and page-size panes of the status bar.
  void UpdateSizeIndicators() override;
  // The application's preference sheet (app), else the export preferences (the two export
  // flags); true when a sheet was shown and closed.
  // The application's preference sheet (app), else the export's ("Export Format"; the first export
  // flag: the caller cannot keep the layout; the second changes nothing in the sheet); false when
  // the sheet could not be shown.
  bool ShowPreferences(bool app, bool exportFirst, bool exportSecond);
  bool ShowAppPreferences();
  bool ShowExportPreferences(bool exportFirst, bool exportSecond);
  // The navigation bar's zoom box (1678) and page-number box (1680); null before the bar exists.
  wxComboBox* GetZoomBox() const { return m_pZoomBox; }
  wxTextCtrl* GetPageBox() const { return m_pPageBox; }

  // What the page view asks of the frame (see ViewHost).
  void PresetView(COrvaloUnekView* view, bool push) override;
  COrvaloUnekView* ActiveView() override;
  wxWindow* HostWindow() override { return this; }
  bool RunCommand(unsigned id) override;
  int OpenWrittenFile(const std::string& path) override { return ExtractedFileOpener()(path); }
  void PostCommand(unsigned id) override;
  bool RerunMouseTool() override;
  int WorkMode() const override { return m_nWorkMode; }
  int ShowStatusText(const wxString& text) override;
  const wxString* LastStatusText() override;
  wxString ProductName() const override;
  void SaveWindowPlace(const wxString& name, wxWindow* window) override;
  wxWindow* FindPaneWindow(const char* name) override;
  wxWindow* NewDocumentWindow(COrvaloUnekView* view, const wxString& title) override;
  void ForgetPresetView(COrvaloUnekView* view) override;
  void ResetDrawAttributes() override;
  void ShowColourButtons(const int* fill, const int* line) override { ShowColoursInRibbon(fill, line); }
  void RefreshSelectionColours() override { RefreshColourButtons(); }
  bool EditAreaAttributes(COrvaloUnekView* view, ZPDict* dict) override;
  int GetStampIndex() const override { return m_nStampIndex; }
  int GetUserStampIndex() const override { return m_nUserStampIndex; }
  void SetStampIndex(int standard, int user) override {
    m_nStampIndex = standard;
    m_nUserStampIndex = user;
  }
  // The comments pane and the find dialogs of comments and bookmarks (mainfrm_commands_comments.cpp).
  CAnnotView* GetAnnotListPane() override;
  CFindRepAnnotDlg* GetFindRepAnnotDlg(bool create);
  CFindRepBookmarkDlg* GetFindRepBookmarkDlg(bool create);
  bool HasOtherDocumentWindow(wxWindow* window) override;
  // The signatures pane and the status bar's signature verdict (mainfrm_commands_sigpane.cpp).
  void ResetSignaturePane() override;
  void ShowDocumentSignatures(COrvaloUnekDoc* doc) override;
  DocStatusFacts GatherDocStatusFacts();

  // Members the commands use.
  int m_nWorkMode = 2;              // 0 viewing, 1 commenting, 2 editing
  int m_nSelectedSignature = -1;    // current hand-written signature, -1 none
  int m_nStampIndex = 0;            // the stamp tool's standard stamp (0 to 22), -1 for a user stamp
  int m_nUserStampIndex = -1;       // the stamp tool's user stamp, -1 for a standard one
  int m_nLook = 4408;               // application-look command in effect (4402 to 4408)
  int m_nRibbonContext = 0;         // last object kind given to the ribbon's context switch
  bool m_bVRulerAvailable = false;  // the vertical ruler exists

  // ---- Files handed over by a second start and dropped on the frame (mainfrm_drop.cpp)
  // A hand-off of kind 1 with its path (null reads as an empty path): opened now, or queued while
  // another hand-off is being opened; the frame comes forward. False for another kind or without
  // the application.
  bool OnCopyData(unsigned long kind, const wxString* path);
  // Files dropped on the frame (UTF-8 paths): an empty document window takes them through its
  // view and is closed again when no document came of them.
  void OnDropFiles(const std::vector<std::string>& paths);
  // The frame takes dropped files, and the views learn where image attributes are defined.
  void RegisterDropTarget();
  // The drop dialog's choices for several files, handed to the frame's portfolio and comparison
  // commands below.
  // The enabling of a frame command as its update handler gives it (the panes' own bars ask).
  bool IsCommandEnabled(unsigned id) override;
  bool GetThumbnailSelection(int32_t& first, int32_t& last) override;
  bool ShowBookmarksPane(bool hide) override;
  bool ShowCommentsPane(bool hide) override;
  bool ShowLayersPane(bool hide) override;
  bool ShowThumbnailsPane(bool hide) override;
  int CreatePortfolioFromFiles(const std::vector<std::string>& files) override;
  int CompareFilesSideBySide(const std::string& first, const std::string& second) override;
  int CompareFilesForDifferences(const std::string& first, const std::string& second) override;

#define FRAME_COMMAND(name) void name();
#define FRAME_COMMAND_ID(name) void name(unsigned id);
#define FRAME_UPDATE(name) void name(CCmdUI* pCmdUI);
#include "gui/shell/mainfrm_handlers.def"
#undef FRAME_COMMAND
#undef FRAME_COMMAND_ID
#undef FRAME_UPDATE

  // The stamps (mainfrm_commands_stamps.cpp): Tools > Stamps lists the standard stamps (4600 to
  // 4622) and, in its User Stamps menu, the user stamps (20000 and up), which are read again
  // whenever the Tools menu opens. Choosing one makes it the stamp tool's and chooses that tool.
  void AppendStampMenu(wxMenu* tools);
  // Fills the popup that holds the placeholder 20000 with the user stamps of the engine's list,
  // or with "Set source folder..." (command 20000) when it has none. False without the
  // placeholder.
  bool FillStampMenu(wxMenu* popup);
  wxMenu* GetUserStampMenu() const { return m_pUserStampMenu; }

  // The hand-written signature images (mainfrm_signatures.cpp): Edit > Signature defines (4132),
  // deletes (4784) and inserts them (15000 + index); the list is read from the signatures folder on
  // first need and again after each change, and the menu follows it.
  const std::vector<SignatureImage>& GetSignatureImages() override;
  void RefreshSignatureList() override;
  void SetSignatureIndex(int index) override { m_nSelectedSignature = index; }
  bool SelectSignature() override;
  std::string GetCurrentSignaturePath() override { return m_currentSignature.name; }
  void SaveSignaturePlacement(ZPSelect* select) override;
  void AppendSignatureMenu(wxMenu* edit);
  // The classic Edit menu's Font sub-menu: the font list's entries, filled as the menu opens
  // (gui/shell/popupmenus.cpp).
  void AppendFontMenu(wxMenu* edit);
  void FillSignatureMenu();
  // The list read from the folder again (the menus fill from it as they open).
  void ReadSignatureImages();

  // The mouse tools (mainfrm_commands_tools.cpp): a tool command's mode for the active page view;
  // a tool whose work this version lacks answers "not available in this version".
  void SetMouseTool(unsigned id);
  // The first tool command of a mode, run as SetMouseTool; nothing for a mode without one.
  void SetMouseToolForMode(int mode) override;
  unsigned m_nLastMouseTool = 0;  // the last tool command that set the view's mode
  // The link properties dialog (mainfrm_commands_tools.cpp).
  bool IsLinkDialogVisible() override;
  int ShowLinkDialog(COrvaloUnekView* view, DVKAnnot* link, int x1, int y1, int x2, int y2) override;
  int GetLinkDialogType() override;
  void ForgetLinkDialogView(COrvaloUnekView* view) override;
  CLinkDialog* GetLinkDialog() const { return m_pLinkDialog; }
  // The text find-and-replace dialog, created hidden with the frame.
  CFindRepDialog* GetFindRepDialog() const { return m_pFindRepDialog; }
  // The page-crop dialog (mainfrm_crop.cpp): the margins dialog in crop mode (1) for the view, the
  // rectangle preset; after OK the view shows the crop. True when the dialog was confirmed.
  bool ShowCropDialog(COrvaloUnekView* view, int mode, const ZPRect* rect) override;
  // The Sign Document dialog for a new signature field (mainfrm_commands_sign.cpp).
  zpDigitalSig* RunSignDialog(COrvaloUnekView* view, std::string* appearanceFile) override;
  // ---- Colours and the object selection's dialogs (mainfrm_commands_objcolour.cpp)
  // The fill, line colour and line width dialog (swatches: start on its swatches page).
  void OnOpenFillPalette(int swatches);
  // The ribbon's colour choice (RGB value 0x00BBGGRR, or none) for the fill or the line of the
  // selection and the drawing attributes.
  virtual void SetSelectionColour(uint32_t rgb, bool none, bool fill);
  // An entry of the document's colour catalogue as fill or line colour.
  virtual void ApplyDocColour(int index, bool fill);
  // The colour button's fill and line colours (RGB 0 to 255, -1 for none; null leaves that half as
  // it is), and those of the current selection.
  void ShowColoursInRibbon(const int fill[3], const int line[3]);
  void RefreshColourButtons();
  const int* GetColourButtonFill() const { return m_colourButton; }
  const int* GetColourButtonLine() const { return m_colourButton + 3; }
  int m_colourButton[6] = {-1, -1, -1, -1, -1, -1};
  // The tool bars' Fill Colour buttons show the fill as a square and the line as a frame.
  void UpdateColourToolButtons();
  const CColourToolbarButton& GetColourToolButton() const { return m_colourTool; }
  CColourToolbarButton m_colourTool;
  // Opens the file of an extracted selection in a new instance; tests put their own opener here.
  static std::function<int(const std::string&)>& ExtractedFileOpener();
  // ---- The document's swatches (mainfrm_commands_swatches.cpp)
  // The active document's colour catalogue as RGB values 0x00BBGGRR and used-by-text flags, in
  // catalogue order (arrays the caller frees with delete[]); the count, 0 without a catalogue.
  virtual int GetDocumentSwatches(int** colours, char** flags);
  // A colour resolved on the document's first page, as 0x00BBGGRR.
  static uint32_t GetDocColourRGB(struct ZPDoc* pdf, const struct ZPColour& colour);
  // ---- Colour find-and-replace (mainfrm_commands_findcol.cpp)
  // The colour dialog over the active view's document: the replacement and the colour to find as
  // the opener chose them (null: taken from the selection), whether the replacement keeps each
  // object's colour space, and whether a line colour was edited. Without editing permission, the
  // permission message instead.
  void RunFindRepColours(const ColourValue* newColour, const ColourValue* oldColour, bool keepSpace, bool lineMode);

  // The font browser (made on first use, a child of the frame) and the font-example worker, started
  // once a run when a document is opened and the frame shows (gui/shell/mainfrm_fonts.cpp).
  FontDlg* GetFontDlg();
  void RefreshFontLists() override;
  void StartFontExamples();

  // The recognition and scanning controller, made on first use; its engine lives with the frame.
  COcrEngine& GetOcrEngine();

  // The user's translation account: its session and the server it holds for
  // (gui/shell/mainfrm_translate_online.cpp).
  TranslateAccount m_translateAccount;
  // Shows the active translated document beside its untranslated original, fetched from the
  // translation account when none is attached yet; called again, closes the split. 0 or the error
  // (shown).
  int CompareWithOriginal(int kind);

 private:
  std::shared_ptr<COcrEngine> m_pOcrEngine;
  FontDlg* m_pFontDlg = nullptr;
  std::unique_ptr<FontExampleWorker> m_pFontExamples;
  bool m_bFontListWait = false;  // the worker is reading the installed fonts: the wait cursor is on

 public:
  // ---- The ribbon (gui/shell/ribbonbar.cpp, zoomslider.cpp): made in place of the menu bar and
  // the tool bars when the profile chooses it; null in the classic look.
  bool CreateRibbonBar();
  CRibbonBar* GetRibbonBar() const { return m_pRibbon; }
  CZoomSlider* GetZoomSlider() const { return m_pZoomSlider; }
  // The ribbon's contextual tabs follow the active view's selection (the ribbon's idle time).
  void UpdateRibbonContext();
  // The touch mode of the product-variant commands: the ribbon's buttons are larger.
  bool m_bTouchMode = false;
  // Whether this run has the ribbon look: the profile's choice, read on first need and kept for
  // the whole run.
  bool UsesRibbon();
  // The user's own shortcut keys (gui/shell/customise.cpp), read from the profile on first need.
  std::vector<UserKey> m_userKeys;
  bool m_bUserKeysRead = false;
  // The item texts of the last pop-up menu filled as it opened (gui/shell/popupmenus.cpp).
  std::vector<wxString> m_lastPopupTexts;

 private:
  CRibbonBar* m_pRibbon = nullptr;
  CZoomSlider* m_pZoomSlider = nullptr;
  wxMenuBar* m_pClassicMenuBar = nullptr;
  int m_nUseRibbons = -1;  // -1 not read yet  // kept, not shown, in the ribbon look (its menus hold the lists)

  bool OnCreate();
  bool CreateToolBar(const char* name);
  bool CreatePanes();
  void ChooseApplicationLook();
  void BindRouting();
  void OnMenuEvent(wxCommandEvent& event);
  void OnUpdateUIEvent(wxUpdateUIEvent& event);
  void OnWindowMenu(wxCommandEvent& event);
  void OnBarMenu(wxCommandEvent& event);
  void OnUpdateBarMenu(wxUpdateUIEvent& event);
  void OnPaneMenu(wxCommandEvent& event);
  void OnUpdatePaneMenu(wxUpdateUIEvent& event);
  void OnRecentFile(wxCommandEvent& event);
  void OnCloseFrame(wxCloseEvent& event);
  void OnChildChanged(wxAuiNotebookEvent& event);
  // The navigation bar's boxes: made in place of their buttons, their events sent as commands.
  void AddNavigationBoxes(wxAuiToolBar* bar);
  // The boxes made wide enough for their longest texts (the zoom box beside its list's button),
  // once the toolkit knows their look.
  void FitNavigationBoxes();
  // The active page view's canvas takes the keyboard (after the boxes' commands).
  void FocusActiveView();
  // The route of a command now: the active window's view and document, the frame, the application.
  size_t BuildRoute(CmdRouteStop* stops, size_t max);

  wxAuiManager m_mgr;
  CPresetStack<COEMChildFrame, COrvaloUnekView> m_presetStack;
  std::map<std::string, wxWindow*> m_mapBars;     // bar name -> bar window
  std::vector<std::string> m_barOrder;            // bar names in creation order
  std::vector<std::string> m_paneOrder;           // pane names in creation order
  std::map<std::string, wxString> m_captions;     // bar or pane name -> caption
  std::vector<unsigned> m_lstNonPermitted;
  wxMenu* m_pWindowListMenu = nullptr;            // the Window menu
  wxMenu* m_pRecentMenu = nullptr;                // File > Recent Files, kept by the recent-file list
  wxMenu* m_pUserStampMenu = nullptr;             // Tools > Stamps > User Stamps
  wxMenu* m_pSignatureMenu = nullptr;             // Edit > Signature
  std::vector<SignatureImage> m_signatures;       // the signature images, by name
  bool m_bSignaturesLoaded = false;
  // The current image: its name field holds the PDF file's full path (empty: none).
  SignatureImage m_currentSignature;
  size_t m_nWindowMenuFixed = 0;                  // its items before the list of windows
  CMainStatusBar* m_wndStatusBar = nullptr;
  wxWindow* m_pRuler = nullptr;
  wxWindow* m_pVRuler = nullptr;
  CLinkDialog* m_pLinkDialog = nullptr;
  CFindRepDialog* m_pFindRepDialog = nullptr;
  CFindRepAnnotDlg* m_pFindRepAnnots = nullptr;        // a child window of the frame, made on first use
  CFindRepBookmarkDlg* m_pFindRepBookmarks = nullptr;
  ZPGState* m_pDrawAttributes = nullptr;
  ZPGState* m_pBorderAttributes = nullptr;
  int m_nAccelTable = 1001;
  int m_bStartupShown = 0;
  bool m_bCreated = false;
  wxString m_strTitle = "TaveloPDF";
  wxComboBox* m_pZoomBox = nullptr;
  wxTextCtrl* m_pPageBox = nullptr;
  wxString m_strPageBoxText;      // the page box's text while there is no box
  int m_nLastZoomShown = -1;      // the percent last written into the zoom box, -1 none
  unsigned m_nRunningCommand = 0;  // see GetRunningCommand
  CmdMapTarget<CMainFrame> m_selfTarget{*this};
  CHandOffQueue m_handOffs;  // hand-offs waiting while one is being opened
};

// The one main frame, null before it is created and after it is destroyed.
CMainFrame* GetMainFrame();

// The record the command rules look at (gui/controls/commandenabling.h), filled from the frame, its
// active window, view and document.
CommandState GatherCommandState(CMainFrame& frame);
// What every update handler of the frame does: gather, evaluate the id's rule, apply it.
void UpdateFrameCommand(CMainFrame& frame, CCmdUI* pCmdUI);

// Whether the frame runs with the ribbon: the profile's "Settings"/"UseRibbons" (1 the ribbon, 0
// the classic menus and tool bars, the default), read once: it holds for the whole run.
bool UseRibbons();

// The document and first page view of the frame's active (or preset) window; null without one.
COrvaloUnekDoc* GetFrameDoc(CMainFrame* frame);
COrvaloUnekView* GetFrameView(CMainFrame* frame);
// The main frame's active mouse mode, -1 without a frame or view.
int GetActiveMouseMode();
// Push (true) or pop (false) a preset view: until the pop, the frame's look-ups answer for the
// view's window. Pushing null pushes a record and changes nothing. Pushes nest.
void SetResetPresetActiveMdiWindowOrView(CMainFrame* frame, COrvaloUnekView* view, bool push);
// The zoom presets 3394 actual size, 3395 fit page, 3396 fit width, 4514 fit two pages and 3020
// fit visible, applied to the document's page view; other ids do nothing.
void ApplyZoomPreset(unsigned id, COrvaloUnekDoc* doc);
// The folder File Open starts in: the active document's folder, else the user's last folder, else
// the home folder (never the program's own working folder).
wxString OpenDialogFolder(const wxString& activeDocPath, const wxString& lastFolder);
// The longest texts the zoom box and the page box show, which their widths are made for.
inline constexpr const char* kZoomBoxWidestText = "1600%";
inline constexpr const char* kPageBoxWidestText = "88888 / 88888";
// The zoom box's list, from the largest.
inline constexpr const char* kZoomBoxChoices[] = {"1600%", "800%", "400%", "200%", "100%", "75%", "50%", "25%", "12%"};
// The percent (1 = 100 %) a typed zoom text asks for: its leading number / 100, read the same way
// in every locale; 0 for a text that does not start with a number.
double ParseZoomText(const wxString& text);
// The 1-based page number a typed page-box text asks for: its leading integer, 0 when none.
long ParsePageBoxText(const wxString& text);
// "%d%%" of a displayed percent (1 = 100 %), rounded to the nearest integer.
wxString FormatZoomPercent(double ratio);
// The page that first (3397), previous (3398), next (3399) and last (3400) go to from current of
// count pages; -1 when the command does not move (already there, no page, other ids).
int32_t PageNavigationTarget(unsigned id, int32_t current, int32_t count);
// The text of a size pane: width and height in points in the ruler units of row units (0 inches,
// 1 centimetres, 2 millimetres, 3 points, 4 picas): "%.2f x %.2f abbreviation".
wxString FormatSizeIndicator(double widthPoints, double heightPoints, int units);
// Makes table id the frame's accelerator table; the previous id, 0 without a main frame.
int SetAcceleratorTable(int id);
// Saves the user's keyboard customisation while the normal table is in use.
void SaveKeyboardState();
// Whether the view's tool of a mouse mode exists in this version (Hand, Zoom, Article).
bool MouseToolIsBuilt(int mode);

// The main frame's link dialog for a link of its active view (null: a new link over the view
// corners); 0 without a frame, an active document or view; else CMainFrame::ShowLinkDialog's answer.
int ShowLinkDialogForActiveDoc(DVKAnnot* link, int x1, int y1, int x2, int y2);
