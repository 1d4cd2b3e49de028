// The in-place text editor's life cycle, its rules, the reflow after every change, the repaint of
// the lines a change touched, and the view's entry points into it (texteditor.h).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>

#include <wx/defs.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "analysis/dvkpage.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "text/zptlselect.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/messagebox.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pallexselectrect.h"
#include "gui/text/texttoolbar.h"
#include "gui/view/teclipboard_format.h"
#include "gui/view/texteditor.h"
#include "gui/view/viewhost.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/quad.h"
#include "text/zptlcaretreflow.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptline.h"
#include "text/zptline_caret.h"
#include "text/zptlreflow.h"
#include "platform/gui/refresh.h"

// ---- Rules ------------------------------------------------------------------------------------

bool CaretBlinkDue(uint32_t now, uint32_t last) { return uint32_t(now - last) >= 250; }

// A lastDoubleClick of 0 stands for no double click yet. The unsigned subtraction stays right when
// the 32-bit clock wraps: with lastDoubleClick 0xFFFFFF00 and now 0x64 the difference is 356 ms,
// which is within the 500.
bool IsClickAfterDoubleClick(bool shift, bool hasAnchor, uint32_t now, uint32_t lastDoubleClick) {
  return !shift && hasAnchor && lastDoubleClick != 0 && uint32_t(now - lastDoubleClick) <= 500;
}

// False when the block already covers the box, wholly (to a tolerance of 0.1) or over more than
// 70% of the box's area. For a box of 100 by 20, an overlap of 80 by 20 gives 1600 against a limit
// of 1400, so no frame; 60 by 20 gives 1200 and the frame may show. Both rectangles are normalised
// as copies, since the comparisons need left <= right and bottom <= top.
bool HoverBoxMayShowFrame(const ZPRect& box, const ZPRect& block) {
  ZPRect b = box, k = block;
  dvkRectNormalise(&b);
  dvkRectNormalise(&k);
  constexpr float kTolerance = 0.1f;
  // Within the block (y up: top is the larger value).
  if (b.left >= k.left - kTolerance && b.right <= k.right + kTolerance && b.bottom >= k.bottom - kTolerance &&
      b.top <= k.top + kTolerance)
    return false;
  const double area = double(b.right - b.left) * double(b.top - b.bottom);
  const double w = std::min(b.right, k.right) - std::max(b.left, k.left);
  const double h = std::min(b.top, k.top) - std::max(b.bottom, k.bottom);
  // Both extents have to be tested by themselves: a box lying diagonally away from the block has w
  // and h negative, and their product would pass for a large overlap.
  if (area > 0 && w > 0 && h > 0 && w * h > 0.7 * area) return false;
  return true;
}

// A height outside the two special cases leaves the factor alone. Below 25 the factor is scaled so
// that the caret would reach 25: height 10 at factor 1.5 gives 1.5 * 25 / 10 = 3.75. A height of
// exactly 0 takes the last return, which keeps it out of the division; a negative one leaves at
// once.
LegibleZoomStep NextLegibleZoom(double caretHeight, double factor, bool firstStep) {
  if (caretHeight < 0) return {0, factor};
  if (firstStep && caretHeight > 50) return {2, 0};
  if (caretHeight > 0 && caretHeight < 25) return {3, factor * 25 / caretHeight};
  return {0, factor};
}

// Gives the character to insert, or 0 for a key that types nothing. Return becomes the text's own
// codes: 10 ends the paragraph, 13 (with Shift) only breaks the line.
uint32_t TypedCharacter(uint32_t ch, bool shift) {
  if (ch == TE_VK_RETURN) return shift ? 13 : 10;
  if (ch == 9 || ch == 10) return ch;
  // Other control characters (Esc among them) and the delete character are not text.
  if (ch < 32 || ch == 127) return 0;
  // Values past the end of Unicode and lone surrogate halves are not characters, so they are
  // refused as well.
  if (ch > 0x10FFFF || (ch >= 0xD800 && ch < 0xE000)) return 0;
  return ch;
}

uint16_t TypedCharFlags(bool bold, bool italic, bool strike, bool subscript, bool superscript, bool underline) {
  return uint16_t((bold ? ZP_STYLED_BOLD : 0) | (italic ? ZP_STYLED_ITALIC : 0) | (strike ? ZP_STYLED_STRIKE : 0) |
                  (subscript ? ZP_STYLED_SUBSCRIPT : 0) | (superscript ? ZP_STYLED_SUPERSCRIPT : 0) |
                  (underline ? ZP_STYLED_UNDERLINE : 0));
}

// The index of the last character, not the place after it: 5 characters give 4, and an empty line
// gives 0.
int32_t CaretIndexAtLineEnd(int32_t count) { return count > 0 ? count - 1 : 0; }

int32_t CaretIndexOnOtherLine(int32_t index, int32_t count) {
  // The upper bound is 0 for an empty line, never -1, because std::clamp needs a lower bound no
  // greater than the upper one. Index 12 on a line of 5 characters becomes 4.
  return std::clamp(index, int32_t{0}, count > 0 ? count - 1 : 0);
}

// Keypad keys share the code of their main-keyboard twins, so callers test one code for each
// action. 0 means the key has no editing code here.
int TEVirtualKey(int wxKey) {
  switch (wxKey) {
    case WXK_BACK: return TE_VK_BACK;
    case WXK_TAB: return TE_VK_TAB;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: return TE_VK_RETURN;
    case WXK_SHIFT: return TE_VK_SHIFT;
    case WXK_CONTROL: return TE_VK_CONTROL;
    case WXK_ESCAPE: return TE_VK_ESCAPE;
    case WXK_END:
    case WXK_NUMPAD_END: return TE_VK_END;
    case WXK_HOME:
    case WXK_NUMPAD_HOME: return TE_VK_HOME;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT: return TE_VK_LEFT;
    case WXK_UP:
    case WXK_NUMPAD_UP: return TE_VK_UP;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT: return TE_VK_RIGHT;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN: return TE_VK_DOWN;
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE: return TE_VK_DELETE;
    default: return 0;
  }
}

// ---- Life cycle -------------------------------------------------------------------------------

namespace {
// The lines of the chain that hold characters.
int32_t countLines(ZPTLine* line) {
  int32_t n = 0, guard = 0;
  // The guard ends the walk even if the chain's links form a loop. Empty lines are passed over
  // without being counted.
  for (ZPTLine* l = zpTLGetFirstLine(line); l && guard < 10000000; l = l->next, guard++) n += l->count > 0;
  return n;
}

// Cut to 32 bits, the count wraps after about 49.7 days, so two readings may only be compared by
// their unsigned difference, as the click rule above does.
uint32_t monotonicMs() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
}  // namespace

CTextEditor::CTextEditor(COrvaloUnekView* owner) : BandTracker(owner, -1) {
  // (The preferences keep no colour of their own for invisible characters: the engine's stays.)
  options = TEPreferredOptions();
}

CTextEditor::~CTextEditor() {
  m_timers.StopAll();
  ForgetDocument();
}

ZPEditOptions TEPreferredOptions() {
  ZPEditOptions options;
  // Without preferences the options keep their default values.
  if (const AppPrefs* prefs = GetAppPrefs()) options.smartQuotes = prefs->smartQuotes != 0;
  return options;
}

ZPEditOptions TEViewOptions(const COrvaloUnekView* view) {
  // Looks the editor up with FindTextEditor, not GetTextEditor, which would create one just to
  // read its options.
  const CTextEditor* editor = view ? view->FindTextEditor() : nullptr;
  return editor ? editor->Options() : TEPreferredOptions();
}

void TextEditorDeleter::operator()(CTextEditor* editor) const { delete editor; }

CTextEditor* COrvaloUnekView::GetTextEditor() {
  // The editor is made at the first request and the same one is returned from then on, for as long
  // as the view keeps it.
  if (!m_pTextEditor) m_pTextEditor.reset(new CTextEditor(this));
  return m_pTextEditor.get();
}

TextToolBar* CTextEditor::ToolBar() const { return HostTextToolBar(); }

uint32_t CTextEditor::Now() const { return monotonicMs(); }

ZPDoc* CTextEditor::Pdf() const { return View() ? View()->GetPdfDoc() : nullptr; }

ZPSelect* CTextEditor::Select() const {
  ZPDoc* pdf = Pdf();
  return pdf ? zpDocGetSelect(pdf) : nullptr;
}

int CTextEditor::BeginEditing() {
  framesPage = -1;
  if (ViewHost* host = ViewHost::Get()) host->SetAcceleratorTable(TE_ACCEL_EDITING);
  editingStarted = 1;
  // A caret left on a line that no longer stands on a page is dropped before the block below walks
  // that line's chain.
  if (m_cursor.CaretLine() && !zpTLIsOnPage(m_cursor.CaretLine())) m_cursor.DropCaret();
  // Whether a paragraph of one line wraps when it grows, or its box widens.
  if (const AppPrefs* prefs = GetAppPrefs()) zpSetWrapSingleLineParas(prefs->wrapSingleLineParas);
  if (m_cursor.CaretLine()) {
    zpTLShowInvisibles(m_cursor.CaretLine());
    // Showing the invisible characters changes the look of the whole chain, not just of lines
    // marked as changed, so all of it is repainted.
    InvalidateChain(m_cursor.CaretLine(), true);
    ShowRuler();
    RelinkText();
  }
  FixTextOnBegin();
  return editingStarted;
}

void CTextEditor::EndEditing() {
  if (ViewHost* host = ViewHost::Get()) host->SetAcceleratorTable(TE_ACCEL_COMMON);
  m_timers.StopAll();
  HideCaretMark();
  EraseFrameMarks(0);
  ClearSelection();
  // This has to come before the position is cleared below, since the caret's line is the way into
  // the chain whose invisible characters go and which is repainted.
  if (m_cursor.CaretLine()) {
    zpTLHideInvisibles(m_cursor.CaretLine());
    InvalidateChain(m_cursor.CaretLine(), true);
  }
  FreeFrameMarks();
  EraseAllTextFrames();
  StopLinkFrame();
  if (dragCreating) CancelDragCreate();
  // A link begun from a box's port ends with the block.
  View()->SetLinkDragging(false);
  linkTarget = nullptr;
  ClearPosition();
  m_cursor.PlaceCaret(nullptr, -1);
  m_typingRun.Close();
  editingStarted = 0;
  // The page goes last, when the caret and the link target no longer name lines or boxes on it.
  ReleaseEditedPage(false);
}

void CTextEditor::ForgetDocument() {
  // The lines belong to the document about to go: nothing of them is touched. The analysis pages
  // held are given back while the document is still there (the view calls this before it goes).
  m_timers.StopAll();
  m_cursor.Forget();
  // The line pointer kept for comparison is reset too; otherwise a line of the next document at
  // the same address could pass for the old selection in IsSelectionUnchanged.
  lastSelection = ZPTLSelect{nullptr, nullptr, nullptr, 0};
  framesShown = 0;
  m_caret.Hide();
  m_selectionMark.Clear();
  // The frame marks name boxes of the document going: they go without touching them.
  for (CUnekTextRect* mark : frameMarks) {
    // The mark's box is given up with free() and the pointer cleared before the delete, so the
    // mark's destructor finds no box to work on.
    free(mark->galley);
    mark->galley = nullptr;
    delete mark;
  }
  frameMarks.clear();
  pageFrames.clear();
  pageFramesShown = false;
  m_linkFrame.Forget();
  m_typingRun.Forget();
  m_undoCaret.Forget();
  editingStarted = 0;
  linkTarget = nullptr;
  // The copied characters live on the held pages: they go first.
  TEReleaseCopiedText(this);
  m_pages.FreeAll();
}

void CTextEditor::ReleaseEditedPage(bool always) { m_pages.ReleaseEdited(always); }

void CTextEditor::HoldPage(DVKPage* page) { m_pages.Hold(page); }

// Lets go of the copied characters and frame marks while the document stays open. The caret and
// the held pages are not touched, unlike in ForgetDocument.
void CTextEditor::ReleaseEditData() {
  if (!View() || !View()->GetPdfDoc()) return;
  TEReleaseCopiedText(this);
  FreeFrameMarks();
  pageFrames.clear();
}

// ---- Timers -----------------------------------------------------------------------------------

void CTextEditor::OnTimer(int id) {
  // Any id other than the typing and hold timers is taken as the link frame's. That timer is
  // stopped from here, at its first tick after the text-plus mode has ended.
  if (id == TE_TIMER_TYPING) {
    CheckTypedRun();
  } else if (id == TE_TIMER_HOLD) {
    OnHoldTimer();
  } else if (textPlus && View() && View()->GetMouseMode() == MOUSE_MODE_TEXT_PLUS) {
    StepLinkFrame();
  } else {
    KillLinkFrameTimer();
  }
}

// ---- Position operations ----------------------------------------------------------------------

void CTextEditor::SetSelection(ZPTLSelect* sel) {
  // A null selection drops only the anchor; the caret stays where it is.
  if (!sel) {
    m_cursor.DropAnchor();
    return;
  }
  ZPTLine* startLine = nullptr;
  int32_t startIndex = 0;
  ZPTLine* endLine = nullptr;
  int32_t endIndex = 0;
  zpTLSelectGetStart(sel, &startLine, &startIndex);
  zpTLSelectGetEnd(sel, &endLine, &endIndex);
  // The anchor goes to the start and the caret to the end, so the selection can be extended from
  // its end. Without an end line the caret joins the anchor at the start.
  m_cursor.PlaceAnchor(startLine, startIndex);
  if (endLine) {
    m_cursor.PlaceCaret(endLine, endIndex);
  } else if (startLine) {
    m_cursor.PlaceCaret(startLine, startIndex);
  }
}

void CTextEditor::SetAnchorToCaret() { m_cursor.AnchorAtCaret(); }

void CTextEditor::ClearSelection() {
  HideSelection();
  m_cursor.ClearSelection();
}

void CTextEditor::ClearPosition() { m_cursor.ClearPosition(); }

// The value is stored as marksEnabled, so 0 suspends the updates and nonzero allows them, the
// reverse of what the name suggests. The former value is returned so that a caller can put it
// back.
int CTextEditor::SetSuspendUpdates(int value) {
  const int old = marksEnabled;
  marksEnabled = value;
  return old;
}

// The comparison also remembers: after a change the first call returns false and the next one
// true, so one change is reported to one caller only. No selection compares as an all-null record.
bool CTextEditor::IsSelectionUnchanged() {
  ZPTLSelect now = m_cursor.Selection() ? *m_cursor.Selection() : ZPTLSelect{nullptr, nullptr, nullptr, 0};
  const bool same = now.line == lastSelection.line && now.start == lastSelection.start && now.end == lastSelection.end &&
                    now.length == lastSelection.length;
  if (!same) lastSelection = now;
  return same;
}

// ---- Reflow and repainting --------------------------------------------------------------------

int CTextEditor::ReflowAndAlign(int mode) {
  // Nothing to do counts as success. A failing reflow returns the engine's code before anything is
  // repainted or the document is marked as modified.
  if (!m_cursor.CaretLine() || reflowDeferred) return 0;
  ZPTLine* line = m_cursor.CaretLine();
  ZPTextGalley* box = line->galley;
  // A change that adds or takes away lines changes the box: its area before and after is drawn.
  const int32_t pageBefore = zpTLGetPageNum(line);
  ZPRect boxBefore{0, 0, 0, 0};
  if (box) zpGroupGetBBox(box, &boxBefore);
  const int32_t linesBefore = countLines(line);
  int rc = 0;
  {
    wxBusyCursor busy;
    const int keepLines = !(GetAppPrefs() && GetAppPrefs()->oversetRemedy);
    // The reflow gets the caret's line and index by address and may move both. Code after this
    // point therefore asks m_cursor for the line again and does not use the local one.
    rc = m_cursor.MoveCaret(
        [&](ZPTLine** line, int32_t* index) { return zpTLReflowAtCaret(line, index, mode, keepLines); });
  }
  if (rc) return rc;
  ZPTLine* first = zpTLGetFirstLine(m_cursor.CaretLine());
  ZPRect boxAfter{0, 0, 0, 0};
  if (box) zpGroupGetBBox(box, &boxAfter);
  // A changed line count or any difference in the box queues its old and new areas, each under its
  // own page. The InvalidateChangedLines call below draws and empties the queue, so the area a
  // shrunken box has left is redrawn as well.
  if (countLines(first) != linesBefore || std::memcmp(&boxBefore, &boxAfter, sizeof boxAfter) != 0) {
    pendingAreas[pageBefore].push_back(boxBefore);
    pendingAreas[zpTLGetPageNum(first)].push_back(boxAfter);
  }
  InvalidateChangedLines(m_cursor.CaretLine());
  if (COrvaloUnekDoc* doc = View()->GetDocument()) doc->SetModifiedFlag(true);
  if (m_cursor.CaretLine()) View()->SyncPageAfterReflow(m_cursor.CaretLine()->page);
  return 0;
}

void CTextEditor::InvalidateChain(ZPTLine* line, bool all) {
  // Areas waiting in pendingAreas stay queued when there is no line.
  if (!line) return;
  std::map<int32_t, std::vector<ZPRect>> areas;
  int32_t guard = 0;
  for (ZPTLine* l = zpTLGetFirstLine(line); l && guard < 10000000; l = l->next, guard++) {
    const bool changed = zpTLTakeChanged(l) != 0;
    if (!changed && !all) continue;
    ZPRect r{0, 0, 0, 0};
    if (!zpTLGetPageRect(l, &r) || dvkRectIsEmpty(&r)) continue;
    areas[zpTLGetPageNum(l)].push_back(r);
  }
  // A paragraph that lost or gained lines changes its box: the box before and after is drawn too.
  for (auto& [page, rects] : pendingAreas) areas[page].insert(areas[page].end(), rects.begin(), rects.end());
  pendingAreas.clear();
  // Each page is redrawn by one call with its rectangles together, each grown by 2 on every side:
  // one from 10 to 50 becomes 8 to 52.
  for (auto& [page, rects] : areas) {
    for (ZPRect& r : rects) dvkRectGrow(&r, 2, 2);
    View()->RedrawEditedArea(page, rects);
  }
}

void CTextEditor::InvalidateChangedLines(ZPTLine* line) { InvalidateChain(line, false); }

void CTextEditor::InvalidateChangedLinesAndRunarounds() {
  if (marksEnabled) InvalidateChangedLines(m_cursor.CaretLine());
}

// Refreshes the canvas directly for one line, or for the given rectangle on that line's page. It
// leaves the pending areas alone and does nothing for a line without a page rectangle.
void CTextEditor::InvalidateLine(ZPTLine* line, const ZPRect* rect) {
  if (!line) return;
  ZPRect r{0, 0, 0, 0};
  if (rect) r = *rect;
  else if (!zpTLGetPageRect(line, &r)) return;
  const ViewRect c = BandClientRect(View(), zpTLGetPageNum(line), r, 7);
  if (wxWindow* canvas = View()->GetCanvas())
    RefreshArea(canvas, wxRect(c.left, c.top, c.Width() + 3, c.Height()), true);
}

// ---- Tool bar ---------------------------------------------------------------------------------

void CTextEditor::UpdateUI() {
  if (!m_cursor.CaretLine()) {
    ClearTextToolBar();
    return;
  }
  if (!View()) return;
  // The text tool bar shows the attributes at the caret (it refreshes the text spacing palette
  // too); the layers pane shows the text's layer.
  TextToolBar* bar = ToolBar();
  // When no bar can be bound to this view, the view is told of the change directly instead.
  if (bar && bar->BindToView(View()))
    bar->UpdateParaAttributes(m_cursor.Selection(), m_cursor.CaretLine(), m_cursor.CaretIndex());
  else View()->NotifyTextChanged();
  View()->SyncLayersPane();
}

// The layer shared by all selected characters, or that of the character at the caret. Null stands
// both for text on no layer and for a selection of mixed layers.
ZPDict* CTextEditor::EditedTextLayer() {
  if (!m_cursor.CaretLine()) return nullptr;
  if (m_cursor.Selection()) {
    struct Common {
      ZPDict* layer = nullptr;
      // The flag is needed because null is a valid layer of the first character: null followed by
      // a layer must count as mixed, not as a first find.
      bool first = true;
    } common;
    zpTLSelectEnumChars(
        m_cursor.Selection(),
        [](ZPVisual* character, ZPTLine*, int32_t, void* data) {
          auto* c = static_cast<Common*>(data);
          if (c->first) {
            c->layer = character->ocMembership;
            c->first = false;
          } else if (character->ocMembership != c->layer) {
            c->layer = nullptr;
            return 1;  // mixed: no need to look further
          }
          return 0;
        },
        &common);
    // The callback may stop the enumeration early, which is a normal outcome here, so no error is
    // left recorded from it.
    dvkErrorClear();
    return common.layer;
  }
  ZPVisual* character =
      zpTLGetVisibleCharAt(m_cursor.CaretLine(), std::max(m_cursor.CaretIndex(), int32_t{0}), nullptr);
  return character ? character->ocMembership : nullptr;
}

void CTextEditor::ClearTextToolBar() {
  // No text at a caret: the bar shows no paragraph and no pending character format.
  if (TextToolBar* bar = ToolBar()) {
    bar->ClearCharState();
    bar->Clear();
  }
}

// ---- Undo -------------------------------------------------------------------------------------

bool CTextEditor::RememberCaretForUndo() {
  // The earlier remembered caret goes first, so an early return cannot leave an outdated one to be
  // restored.
  m_undoCaret.Forget();
  if (!m_cursor.CaretLine() || m_cursor.CaretLine()->count == 0 || m_cursor.CaretIndex() < 0) return false;
  ZPRect box{0, 0, 0, 0};
  if (!zpTLGetCharBBox(m_cursor.CaretLine(), std::min(m_cursor.CaretIndex(), m_cursor.CaretLine()->count), &box))
    return false;
  const int32_t page = zpTLGetPageNum(m_cursor.CaretLine());
  // The box is as displayed; the lines are searched in the page's own orientation.
  ZPPoint point{box.left, (box.top + box.bottom) / 2};
  ToOwnOrientation(page, &point);
  m_undoCaret.Remember(m_cursor.CaretLine(), m_cursor.CaretIndex(), page, point);
  return page >= 0;
}

void CTextEditor::RestorePendingCaret() {
  int32_t page = -1;
  ZPPoint point{0, 0};
  if (m_undoCaret.TakePending(&page, &point)) RestoreCaretAt(page, point);
}

void CTextEditor::RestoreCaretAt(int32_t onPage, const ZPPoint& point) {
  // The caret is restored only when the page held for editing is the remembered one; otherwise
  // there are no lines to search.
  const DVKPage* edited = m_pages.Edited();
  ZPPage* core = edited && dvkPageGetIndex(edited) == onPage ? edited->corePage : nullptr;
  if (!core) return;
  ZPTLine* line = nullptr;
  int32_t index = 0;
  // The remembered place in the chain is tried first. Only if that fails is the line under the
  // point looked up, and the index then comes from the point too.
  if (!m_undoCaret.FindInChain(core, &line, &index) && (line = FindTextLineAt(core, point)) != nullptr)
    index = zpTLGetCaretIndexAt(line, point.x, point.y);
  if (!line || line->count == 0) return;
  m_cursor.PlaceCaret(line, index);
  DrawFrameMarks(1);
  ShowCaretMark();
}

// Prepares the editor for an undo and returns false on every path, so the caller still has to
// carry out the undo itself. With nothing to undo, the caret and selection stay as they are.
bool COrvaloUnekView::UndoTextEdit() {
  CTextEditor* editor = m_pTextEditor.get();
  if (!IsTextEditActive() || !editor || !editor->Cursor().CaretLine()) return false;
  ZPDoc* pdf = GetPdfDoc();
  if (!pdf || !zpSelectCanUndo(zpDocGetSelect(pdf))) return false;
  // The undone step rebuilds the lines the editor points into: it lets go of them first, the
  // view's undo goes on as for any step, and the idle processing finds the caret again.
  if (editor->TypingRun().IsOpen()) editor->CheckTypedRun();
  // The caret has to be remembered before the calls below clear the position it is read from, and
  // after an open typing run has been dealt with.
  editor->RememberCaretForUndo();
  editor->HideCaretMark();
  editor->EraseFrameMarks(0);
  editor->ClearSelection();
  editor->ClearPosition();
  editor->Cursor().PlaceCaret(-1);
  return false;
}
