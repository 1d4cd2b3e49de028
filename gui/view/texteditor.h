// The in-place text editor of the page view: while the view is in the Text edit (10) or Text Plus
// (11) mode it owns the caret, the text selection and the marks of the text block being edited (the
// frames of the block's galley boxes, the frames of the other text boxes, the caret, the selection
// highlight, the run-around outline and the Text Plus marching frame). It never copies text: it
// keeps positions (text line, character index) into the engine's lines and asks the engine for
// geometry, selections and edits. An edit makes the caret character the document's edit character,
// changes and reflows the block, and finds that character again.
//
// Nothing is drawn outside the paint handler: "showing" and "hiding" a mark change the state the
// paint draws (PaintMarks) and ask for the areas concerned to be painted again; the shown flags
// stay those of a mark drawn by inversion, so the rules read as if each draw toggled the screen.
//
// One editor per view, made on first use (COrvaloUnekView::GetTextEditor) and kept for the view's
// life. Its parts of one concern are classes of their own, held privately and reached through
// methods: the caret, the anchor and the selection (tetextcursor.h), the analysis pages it holds
// (teheldpages.h), the caret mark and its blink (tecaretmark.h), the selection highlight
// (teselectionmark.h), the clicks after a double click (teclicks.h), the timers (tetimers.h), the
// typing run (tetypingrun.h), the caret across an undo (teundocaret.h), the Text Plus marching
// frame (telinkframe.h) and the keystroke times of test runs (tekeystrokes.h). The rest of its
// state is private too.

#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "edit/zpstyledchar.h"
#include "text/zptyping.h"
#include "text/zptlselect.h"
#include "gui/view/bandtracker.h"
#include "gui/view/orvalounekview_private.h"
#include "gui/view/tecaretmark.h"
#include "gui/view/teclicks.h"
#include "gui/view/teheldpages.h"
#include "gui/view/teselectionmark.h"
#include "gui/view/tetextcursor.h"
#include "gui/view/tekeystrokes.h"
#include "gui/view/telinkframe.h"
#include "gui/view/tetimers.h"
#include "gui/view/tetypingrun.h"
#include "gui/view/teundocaret.h"
#include "runtime/quad.h"
#include "runtime/zpmatrix.h"

class COrvaloUnekView;
class CUnekTextRect;
class TextToolBar;
class wxDC;
struct DVKPage;
struct EZXml;
struct ZPColour;
struct ZPDoc;
struct ZPFont;
struct ZPPage;
struct ZPSelect;
struct ZPTextGalley;
struct ZPTLCopy;
struct ZPTLine;
struct ZPVisual;

// Timers of the editor on the view's window (fixed ids).
enum : int {
  TE_TIMER_LINK_FRAME = 550461,  // Text Plus marching frame, 100 ms, repeating
  TE_TIMER_TYPING = 550462,      // end of a typing run, 500 ms
  TE_TIMER_HOLD = 550463,        // press-and-hold on text, 400 ms
};

// Accelerator tables of the main frame: the common one and the in-place editing one.
enum : int {
  TE_ACCEL_COMMON = 1001,
  TE_ACCEL_EDITING = 1002,
};

// Virtual-key codes the editor's key handlers take.
enum : int {
  TE_VK_BACK = 8,
  TE_VK_TAB = 9,
  TE_VK_RETURN = 13,
  TE_VK_SHIFT = 16,
  TE_VK_CONTROL = 17,
  TE_VK_ESCAPE = 27,
  TE_VK_END = 35,
  TE_VK_HOME = 36,
  TE_VK_LEFT = 37,
  TE_VK_UP = 38,
  TE_VK_RIGHT = 39,
  TE_VK_DOWN = 40,
  TE_VK_DELETE = 46,
};

// Mouse flags of the press handlers.
enum : int {
  TE_MK_SHIFT = 4,
  TE_MK_CONTROL = 8,
};

// One galley box of the edited chain as its frame mark last placed it (allocation tag "GalleyRec").
struct GalleyRec {
  ZPVisual* group;  // the box's text group visual
  ZPRect box;       // its bounding rectangle in page space
};

// ---- Rules (pure; tests reach them without a display)

// The caret blink of the idle processing: whether a toggle is due at clock now (milliseconds) after
// the last toggle at last (at least 250 ms, unsigned difference).
bool CaretBlinkDue(uint32_t now, uint32_t last);
// A triple click or a double click after a double click: Shift not held, an anchor exists and at
// most 500 ms passed (unsigned tick difference) since the last double click.
bool IsClickAfterDoubleClick(bool shift, bool hasAnchor, uint32_t now, uint32_t lastDoubleClick);
// Text Plus: whether the marching frame may show for a box under the mouse while a block with
// rectangle block is edited: not for a box within the block (tolerance 0.1), nor for one whose
// overlap with the block exceeds 70 per cent of its own area.
bool HoverBoxMayShowFrame(const ZPRect& box, const ZPRect& block);
// The zoom that makes a caret legible, one step: caret height in pixels (-1 none) at zoom factor.
// Returns the next factor to try and the zoom mode (2 fit, 3 explicit), or mode 0 when done.
struct LegibleZoomStep {
  int mode;       // 0 done, 2 the fit mode with factor 0, 3 an explicit factor
  double factor;  // the factor for mode 3
};
LegibleZoomStep NextLegibleZoom(double caretHeight, double factor, bool firstStep);
// The rectangle of a new text box from the rubber band (page points): normalised; unusable when
// narrower than 5 units; with minHeight a box lower than 1.4 font sizes is raised to that height.
ZPRect NewTextBoxRect(const ZPRect& band, float fontSize, bool minHeight, bool* usable);
// Whether a box's frame shows the overset square: lines of it do not fit, or it is the last box of
// a chain whose text runs out of its boxes.
bool TextBoxOverflows(ZPTextGalley* box);
// The font size of a new text box from the "Font Size" preference: 1 to 288, else 12.
float TextBoxFontSize(const char* preference);
// One step of the Text Plus marching frame: whether the frame's pixel at position k along its
// edges (clockwise from the top-left corner) is on for the phase (2 on, 3 off).
bool MarchingFrameDotOn(int32_t k, int32_t phase);
// The character OnChar inserts for a typed code: Enter is a paragraph end (10) unless Shift is held
// (a line break, 13); tab and 10 stay; other control characters, Esc and 0 give 0 (not consumed).
uint32_t TypedCharacter(uint32_t ch, bool shift);
// The character-attribute flags of a new character from the frame's six switches.
uint16_t TypedCharFlags(bool bold, bool italic, bool strike, bool subscript, bool superscript,
                        bool underline);
// The caret index after End on a line of count characters (before its last character; 0 for an
// empty line) and after a vertical move to a line of count characters (index kept, clamped).
int32_t CaretIndexAtLineEnd(int32_t count);
int32_t CaretIndexOnOtherLine(int32_t index, int32_t count);
// The editor's key code (TE_VK_*) of a toolkit key code; 0 for a key the editor does not take.
int TEVirtualKey(int wxKey);

// Apply arguments of the attribute operations (defined with them, teattribs.cpp).
struct TEApplyArgs {
  COrvaloUnekView* view = nullptr;
  ZPDoc* doc = nullptr;  // filled in by ApplyToSelection
  double value = 0, value2 = 0;
  int ivalue = 0;
  const void* pointer = nullptr;  // a font, colour or name the operation takes
  const char16_t* undoLabel = nullptr;  // none: the operation opens its own group
  bool withoutSelection = false;
  bool result = true;
};
class CTextEditor;
// The options a new text editor starts with: the preferences'.
ZPEditOptions TEPreferredOptions();
// What typing into the view's document goes by, for a replacement from a window beside it: its
// editor's options, else the preferences'.
ZPEditOptions TEViewOptions(const COrvaloUnekView* view);
using TEOperation = int (*)(CTextEditor* editor, ZPDoc* doc, ZPTLSelect* selection, TEApplyArgs& args);

class CTextEditor : public BandTracker {
 public:
  explicit CTextEditor(COrvaloUnekView* view);
  ~CTextEditor() override;

  // Where the editor stands in the text: the caret, the selection's anchor and the selection,
  // which the attribute, clipboard and text windows read and place.
  TETextCursor& Cursor() { return m_cursor; }
  const TETextCursor& Cursor() const { return m_cursor; }

  // How this editor types (smart quotes from the preferences); every typing session it opens, and
  // a replacement in its document, types with them.
  ZPEditOptions& Options() { return options; }
  const ZPEditOptions& Options() const { return options; }
  // 1 in Text Plus mode (SetTextPlusMode), else 0.
  int TextPlusMode() const { return textPlus; }
  // A new box is being drawn with the rubber band (1 from the press, 2 once the band moved).
  int DragCreating() const { return dragCreating; }
  // What the last press hit of the frame marks (HitTestFrameMarks), 0 for none.
  int FrameHit() const { return frameHit; }
  // The box the Text Plus marching frame offers to link to; null for none.
  ZPVisual* LinkTarget() const { return linkTarget; }
  // The frames of the edited chain's boxes, and the other boxes' frames on the page.
  const std::vector<CUnekTextRect*>& FrameMarks() const { return frameMarks; }
  const std::vector<ZPVisual*>& PageFrames() const { return pageFrames; }
  bool FramesShown() const { return framesShown != 0; }
  // Whether the block's editing began (BeginEditing), its analysis page, the text the last copy
  // kept, and the analysis pages of earlier blocks held until the document goes.
  bool EditingStarted() const { return editingStarted != 0; }
  const DVKPage* EditedPage() const { return m_pages.Edited(); }
  const ZPTLCopy* CopiedText() const { return copiedText; }
  const std::vector<DVKPage*>& HeldPages() const { return m_pages.Held(); }
  // The ruler drags a tab or an indent: the block reflows once, when the drag ends.
  void SetReflowDeferred(bool deferred) { reflowDeferred = deferred ? 1 : 0; }
  // A frame mark met overflowing text in the box named box (its text group): the overset warning
  // (command 40142) is due; whoever posts it takes the mark.
  void MarkOversetPending(uintptr_t box) {
    oversetPending = 1;
    oversetBox = box;
  }
  // The box marked since the last call (0 none); the mark is cleared.
  uintptr_t TakeOversetPending() {
    const uintptr_t box = oversetPending ? oversetBox : 0;
    oversetPending = 0;
    oversetBox = 0;
    return box;
  }

  // ---- Construction and life cycle (17.120)
  int BeginEditing();
  void EndEditing();
  void ReleaseEditData();
  void ResetFramePage() { framesPage = -1; }
  void FixTextOnBegin();
  void RelinkText();

  // ---- Marks and caret
  void DrawFrameMarks(int withPageFrames);
  void EraseFrameMarks(int kind);
  void FreeFrameMarks();
  void BuildFrameMarks(int32_t onPage);
  void PlaceFrameMark(CUnekTextRect* mark);
  void UpdateFrameMark(CUnekTextRect* mark);
  // The caret quadrilateral in client pixels; false when there is none.
  bool GetCaretQuad(ZPQuad* quad, int* vertical, int* rightToLeft);
  void DrawCaret();
  void ShowCaretMark();
  bool HideCaretMark();
  void ShowSelection();
  void HideSelection();
  void DrawAllTextFrames(int excludeChain);
  void EraseAllTextFrames();
  void DrawGalleyOutline();
  int SetSuspendUpdates(int value);
  bool HasSelection() const { return m_cursor.HasSelection(); }
  bool IsSelectionUnchanged();
  // The idle caret blink (the view calls it from its idle processing); clock in milliseconds.
  void BlinkCaret(uint32_t now);
  // The paint handler: the marks shown (caret, selection, frames, marching frame).
  void PaintMarks(wxDC& dc);

  // ---- Visibility and repainting
  void EnsureCaretVisible();
  void EnsureBlockVisible(ZPTLSelect* sel);
  void EnsureSelectionVisible(ZPTLSelect* sel, int centre);
  void ZoomForLegibleCaret();
  void InvalidateLine(ZPTLine* line, const ZPRect* rect);
  void InvalidateChangedLines(ZPTLine* line);
  void InvalidateChangedLinesAndRunarounds();
  void InvalidateRunaroundLines(int32_t onPage);
  void InvalidatePageGalleys();

  // ---- Tool bar and ruler
  void UpdateUI();
  // The layer (optional-content group) of the selected text, or of the first visible character at
  // the caret without a selection; null when the characters' layers differ or there is none.
  ZPDict* EditedTextLayer();
  void AttachTextToolBar();
  void ClearTextToolBar();
  // The frame's text tool bar the editor drives (one for every view; null without a frame). The
  // ruler above the page is the ruler bar's own: the editor only moves the caret it follows.
  TextToolBar* ToolBar() const;
  void ShowRuler();
  void SetTextPlusMode(int on);

  // ---- Text Plus link frame
  void TrackHover(ViewPoint client);
  void TrackHoverAtCursor();
  void StartLinkFrame(int32_t onPage);
  void StepLinkFrame();
  void StopLinkFrame();
  void KillLinkFrameTimer();

  // ---- Position operations
  void SetSelection(ZPTLSelect* sel);
  void SetAnchorToCaret();
  void ClearSelection();
  void ClearPosition();

  // ---- No editable text under a Text edit click
  void ReportNoEditableText();

  // ---- Mouse, keys and caret movement (17.121)
  int OnLButtonDown(int flags, ViewPoint client);
  int OnMouseMove(ViewPoint client);
  int OnLButtonUp();
  int OnLButtonDblClk(int flags, ViewPoint client);
  void OnHoldTimer();
  void CancelDragCreate();
  int OnKeyDown(int vk);
  int OnKeyUp(int vk);
  void MoveCaretByKey(int vk, int extendSelection);
  void CaretUp();
  void CaretDown();
  void SelectLine();
  void SelectParagraph();
  void SelectAll();
  int HitTestFrameMarks(ViewPoint client);
  int BeginFrameMarkDrag(ViewPoint client);
  void OnScrollDuringDrag(int direction);
  // The frame mark in a move or stretch (null when none), one step of it to a client point, and
  // its end: the box takes the frame's place in one undo step "resize".
  CUnekTextRect* DraggedFrameMark() const;
  void DragFrameMark(CUnekTextRect* mark, ViewPoint client);
  int EndFrameMarkDrag(CUnekTextRect* mark);
  ZPTLine* FindTextLineAt(ZPPage* onPage, ZPPoint pagePoint);
  void CreateTextBoxAt(int32_t onPage, ViewPoint viewPoint, ZPPoint pagePoint, int flags);
  // A press in Text Plus mode on a page: a check box toggles, no box starts one (CreateTextBoxAt);
  // both answer 0 (not consumed). -1 with *line the Text Plus line to place the caret in.
  int TextPlusPress(int32_t onPage, ViewPoint client, ZPTLine** line, int flags);
  int CreateTextBox(int minHeight);
  ZPFont* GetCurrentFont();
  float GetToolbarFontSize();
  ZPTLSelect* FindWordSelection(ZPTLine* line, int32_t index);

  // ---- Typing, deleting and missing characters (17.122)
  int OnChar(uint32_t ch);
  void insertChar(uint32_t ch);
  int InsertText(ichar* text, ZPStyledChar* chars);
  void DeleteBack();
  void DeleteForward();
  void DeleteSelection();
  void DeleteSelectedText();
  void InsertSpecial(uint32_t ch, ZPFont* font);
  void ChangeLetterCase(int mode);
  int CheckTypedRun();
  int CheckTypedRunInSelection(ZPTLSelect* sel);
  bool CanShowChar(uint32_t ch);
  static ZPFont* FindFontForChar(ZPDoc* doc, uint32_t ch, ZPFont* font);

  // ---- Clipboard (17.123): defined in gui/view/teclipboard.cpp
  void Copy();
  void Cut();
  void Paste();
  bool CanPaste();
  void PutHTMLOnClipboard(const char* htmlUtf8);
  void PasteFromClipboard();
  ichar* GetClipboardText();
  bool ClipboardHasRichText();
  bool ClipboardHasHTML();
  static const char* GetClipboardFormatName(unsigned format);
  ZPStyledChar* getRTFStyleCharsFromClipboard();
  ZPStyledChar* getHTMLStyleCharsFromClipboard();
  int HTMLToStyleChars(EZXml* xmlTree, ZPStyledChar** records);
  char* TidyHTML(const char* html);
  static void ConvertCharFormat(ZPStyledChar* record, const void* charFormat);
  static void ConvertParaFormat(ZPStyledChar* record, const void* paraFormat);

  // ---- Character and paragraph attributes (17.124): defined in gui/view/teattribs.cpp
  int ApplyToSelection(ZPTLSelect* sel, TEOperation operation, TEApplyArgs& args);
  void SetFontSize(float size);
  void SetFontSizeIfChanged(float size);
  void GrowShrinkFont(int grow);
  void SetDecoration(ZPTLSelect* sel, int strike);
  void SetScript(ZPTLSelect* sel, int super);
  void SetFont(ZPFont* font, ZPTLSelect* sel, int typed);
  void ToggleBold(ZPTLSelect* sel);
  void ToggleItalic(ZPTLSelect* sel);
  void SetLineLimits(float left, float right, int which);
  void SetTextRise(ZPTLSelect* sel, float rise);
  void SetLetterSpacing(float spacing);
  void StepLetterSpacing(int grow);
  void SetWordSpacing(float spacing);
  void SetHorizontalScale(ZPTLSelect* sel, float scale);
  void StepLeading(int up);
  void SetLeadingByName(const char* name);
  void SetLeading(const char* modeName, float value);
  void SetParaAttribute(const char* name, float value);
  void SetParaAttributeValue(const char* name, const void* value);
  void SetListType(ZPTLSelect* sel, const char* type);
  void SetIndent(ZPTLSelect* sel, float delta);
  void SetRunaround(int on);
  bool IsRunaroundOn();
  void SetFillColour(const ZPColour* colour, int kind);
  void SetStrokeColour(const ZPColour* colour, int kind);
  void RemoveFillColour();
  void RemoveStrokeColour();
  void SetOutlineWidth(float width);
  void GetSelectionColours(ZPColour* fill, ZPColour* stroke, int* fillState, int* strokeState,
                           float* outlineWidth);
  void MarkForExport();
  static const char16_t* GetAttributeUndoLabel(const char* name);
  static float StepFontSize(int size, int grow);
  ZPTLSelect* GetParagraphSelection(ZPTLine* line, int32_t index, ZPTLSelect** paragraph);
  void OpenFontSizeSearch();
  void OpenFontSearch();

  // ---- Reflow, overset and text-block structure (17.125)
  int ReflowAndAlign(int mode);
  void RebuildTextBox(const ZPRect& rect);
  void RebuildFromVisuals();
  void PrepareTableBox(const ZPRect& rect);
  void AddBackground(const ZPColour* colour);
  void RemoveBackground();
  void SplitTextBlocks();
  void DisconnectTextBlocks();
  void Redact();
  void SelectAnchorToCaret();

  // ---- The editor's own state and helpers
  using ShownCaret = TECaretQuad;
  const TECaretMark& CaretMark() const { return m_caret; }
  // The paint of the boxes' marks: the page frames, the run-around outline, the marching frame
  // and the rubber band of a new box.
  void PaintBoxMarks(wxDC& dc);
  // The client rectangle of the marching frame (hover rectangle on the hover page).
  ViewRect LinkFrameClientRect();
  const TELinkFrame& LinkFrame() const { return m_linkFrame; }
  void RefreshLinkFrame();

  ZPDoc* Pdf() const;
  ZPSelect* Select() const;
  // The document goes: every position and held page is let go without touching the lines.
  void ForgetDocument();
  void ReleaseEditedPage(bool always);
  // The analysis page of the block being entered (one reference, which the editor takes over).
  void HoldPage(DVKPage* page);
  bool GetCaretPageQuad(ShownCaret* out);
  // The page under a client point and the point on it in the page's own orientation.
  bool PagePointAt(ViewPoint client, int32_t* page, ZPPoint* point);
  bool PagePointOn(int32_t page, ViewPoint client, ZPPoint* point);
  // A displayed page point turned into the page's own orientation; false without a document.
  bool ToOwnOrientation(int32_t page, ZPPoint* point);
  void ApplyWholeSelection(ZPTLSelect* made);
  void CaretVertical(bool down);
  void MoveCaretBy(int vk);
  // Draws again the lines of the chain that changed (all: every line) and the pending areas.
  void InvalidateChain(ZPTLine* line, bool all);
  // Before an undo: the caret remembered (false when there is none to find again).
  bool RememberCaretForUndo();
  // After an undo: the caret found again (the view's idle processing calls it).
  void RestorePendingCaret();
  void RestoreCaretAt(int32_t page, const ZPPoint& point);
  // A tick of one of the editor's timers.
  void OnTimer(int id);
  TETimers& Timers() { return m_timers; }
  // The typing run open (the typing timer and the missing-characters check end it).
  TETypingRun& TypingRun() { return m_typingRun; }
  const TETypingRun& TypingRun() const { return m_typingRun; }
  // Test runs: the time from each character key to the paint that showed it.
  TEKeystrokeTimes& KeystrokeTimes() { return m_keystrokes; }

  // The clock of the blink and the click rules (milliseconds, monotonic).
  uint32_t Now() const;

 private:
  // The clipboard's file lets go of the copied text (teclipboard.cpp).
  friend void TEReleaseCopiedText(CTextEditor* editor);

  // The block being edited: its reflow and repaint, the text the last copy kept.
  int editingStarted = 0;
  int repaintAllLines = 1;
  uint8_t reflowDeferred = 0;
  ZPTLCopy* copiedText = nullptr;
  ZPTLSelect lastSelection{nullptr, nullptr, nullptr, 0};
  // Areas (page points) to draw again with the next repaint of changed lines.
  std::map<int32_t, std::vector<ZPRect>> pendingAreas;
  ZPEditOptions options;
  int textPlus = 0;
  int oversetPending = 0;
  uintptr_t oversetBox = 0;

  // The frame marks: the edited chain's box frames, the other boxes' frames on the page and the
  // run-around outline, and whether they are shown.
  std::vector<CUnekTextRect*> frameMarks;
  int marksEnabled = 1;
  std::vector<ZPVisual*> pageFrames;
  int framesShown = 0;
  int32_t framesPage = -1;
  // The run-around outline of the edited block is shown with its frames.
  bool outlineShown = false;
  // The other boxes' frames shown ("Show Text Boxes"), and whether the marching frame is drawn.
  bool pageFramesShown = false;

  // The mouse and the keys: a press on a frame mark, a new box's rubber band, the box under the
  // Text Plus hover, a press held on text, a Shift-extended selection, and whether the user acted
  // since the caret last blinked.
  int frameHit = 0;
  int dragCreating = 0;
  ZPVisual* linkTarget = nullptr;
  int heldFlags = 0;
  ViewPoint heldPoint{0, 0};
  uint8_t extend = 0;
  int activity = 1;
  int32_t lastMouseX = 0, lastMouseY = 0;

  TETextCursor m_cursor;
  TEHeldPages m_pages;
  TETimers m_timers{[this](int id) { OnTimer(id); }};
  TECaretMark m_caret;
  TESelectionMark m_selectionMark;
  TEUndoCaret m_undoCaret;
  TELinkFrame m_linkFrame;
  TEClicks m_clicks;
  TETypingRun m_typingRun;
  TEKeystrokeTimes m_keystrokes;
};
