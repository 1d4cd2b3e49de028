// The in-place text editor's mouse and keys: a press places the caret in the text block under it
// (the view prepares the page's text blocks first), a drag or Shift extends the selection, double
// and triple clicks select the word and the line (a double click after a double click the
// paragraph), the arrow, Home and End keys move the caret, and the editing commands move it by
// words and to the ends of the block.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <wx/utils.h>

#include "analysis/dvkpage.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "content/zpguides.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "text/zptlselect.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pallexselectrect.h"
#include "gui/view/texteditor.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "runtime/quad.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptline_caret.h"
#include "content/zpdoccontent.h"
#include "text/zppagegalleys.h"

namespace {
constexpr int32_t kMaxLines = 10000000;

bool sameChain(ZPTLine* a, ZPTLine* b) { return a && b && zpTLGetFirstLine(a) == zpTLGetFirstLine(b); }
}  // namespace

bool CTextEditor::ToOwnOrientation(int32_t onPage, ZPPoint* point) {
  COrvaloUnekDoc* doc = View()->GetDocument();
  DVKDoc* analysis = doc ? doc->GetEditorDoc() : nullptr;
  if (!analysis) return false;
  // The engine's lines are in the page's own orientation.
  DVKQuadSpace space;
  dvkDocGetPageQuadSpace(&space, analysis, onPage);
  dvkQuadSpaceRotatePoint(&space, point);
  return true;
}

bool CTextEditor::PagePointAt(ViewPoint client, int32_t* onPage, ZPPoint* point) {
  COrvaloUnekViewLayout& layout = View()->GetLayout();
  *onPage = layout.ScreenToPagePoint(layout.ClientToView(client), point);
  return *onPage >= 0 && ToOwnOrientation(*onPage, point);
}

bool CTextEditor::PagePointOn(int32_t onPage, ViewPoint client, ZPPoint* point) {
  COrvaloUnekViewLayout& layout = View()->GetLayout();
  return layout.ScreenToPagePointOn(onPage, layout.ClientToView(client), point) == 0 && ToOwnOrientation(onPage, point);
}

ZPTLine* CTextEditor::FindTextLineAt(ZPPage* onPage, ZPPoint pagePoint) {
  return zpPageFindTextLineAt(onPage, &pagePoint, 2.0f, textPlus);
}

int CTextEditor::OnLButtonDown(int flags, ViewPoint client) {
  if (View()->GetCurPageNum() < 0) return 0;
  // The release asks for the keys of its press (a Ctrl+click in the mark-for-export mode); the hold
  // timer, when it is armed below, hands on the same press.
  heldFlags = flags;
  // A press while characters were being typed only checks them for missing characters.
  if (m_typingRun.IsOpen()) {
    CheckTypedRun();
    return 1;
  }
  int32_t page = -1;
  ZPPoint point{0, 0};
  if (!PagePointAt(client, &page, &point)) return 0;
  COrvaloUnekDoc* doc = View()->GetDocument();
  DVKPage* analysed = dvkDocGetPage(doc->GetEditorDoc(), page);
  if (!analysed) return 0;
  // The view turns the page's text into text blocks (once per page).
  if (View()->ReflowTextBlock(analysed, nullptr, 0) != 0 || !analysed->corePage) {
    dvkPageFree(analysed);
    return 0;
  }
  activity = 1;
  {
    // A box dragged out from here starts at the press.
    const ViewPoint v = View()->GetLayout().ClientToView(client);
    lastMouseX = v.x;
    lastMouseY = v.y;
  }
  // A press on a frame mark of the edited block moves or resizes the box, or (its overset square)
  // starts a link to a new box.
  if (BeginFrameMarkDrag(client)) {
    dvkPageFree(analysed);
    const ViewPoint v = View()->GetLayout().ClientToView(client);
    lastMouseX = v.x;
    lastMouseY = v.y;
    return 1;
  }
  const bool shift = (flags & TE_MK_SHIFT) != 0;
  extend = shift ? 1 : 0;
  const uint32_t now = Now();
  if (m_clicks.TakeClickAfterDoubleClick(shift, m_cursor.AnchorLine() != nullptr, now)) {
    dvkPageFree(analysed);
    ClearSelection();
    SelectLine();
    UpdateUI();
    return 1;
  }
  HideCaretMark();
  ZPTLine* line = FindTextLineAt(analysed->corePage, point);
  if (!sameChain(line, m_cursor.CaretLine())) {
    // Leaving the old block: its marks and invisible characters go.
    EraseFrameMarks(1);
    FreeFrameMarks();
    ClearSelection();
    if (m_cursor.CaretLine()) {
      zpTLHideInvisibles(m_cursor.CaretLine());
      InvalidateChain(m_cursor.CaretLine(), true);
    }
    HoldPage(analysed);
    if (!line) {
      m_cursor.PlaceCaret(nullptr, -1);
      ClearTextToolBar();
      if (ViewHost* host = ViewHost::Get()) host->SetAcceleratorTable(TE_ACCEL_COMMON);
      if (!textPlus) return 0;
    }
    if (textPlus) {
      const int rc = TextPlusPress(page, client, &line, flags);
      if (rc >= 0) return rc;
    }
    m_cursor.PlaceCaret(line, -1);
    BeginEditing();
  } else {
    HoldPage(analysed);
  }
  if (line->count == 0) {
    m_cursor.DropCaret();
    return 0;
  }
  if (!shift) {
    ClearSelection();
  } else if (!m_cursor.AnchorLine() && m_cursor.CaretIndex() >= 0) {
    SetAnchorToCaret();
  }
  HideSelection();
  m_cursor.PlaceCaret(line, zpTLGetCaretIndexAt(line, point.x, point.y));
  if (!shift) {
    SetAnchorToCaret();
    View()->BeginMouseTracking(false);
  }
  DrawFrameMarks(1);
  ShowSelection();
  ShowCaretMark();
  UpdateUI();
  if (!editingStarted) return BeginEditing();
  // Held still on the text, the press goes to the Object tool (OnHoldTimer).
  m_timers.Start(TE_TIMER_HOLD, 400);
  heldFlags = flags;
  heldPoint = client;
  return 1;
}

int CTextEditor::OnMouseMove(ViewPoint client) {
  if (View()->GetCurPageNum() < 0) return 0;
  if (m_timers.Running(TE_TIMER_HOLD)) m_timers.Kill(TE_TIMER_HOLD);
  // A new box dragged out where no block is edited (or from a link port).
  const bool linking = View()->IsLinkDragging() && linkTarget;
  if (!dragCreating && !DraggedFrameMark() && ((!m_cursor.CaretLine() && !textPlus) || linking)) {
    // The band starts where the button went down.
    ZPPoint shown{0, 0};
    COrvaloUnekViewLayout& layout = View()->GetLayout();
    const int32_t onPage = layout.ScreenToPagePoint(ViewPoint{lastMouseX, lastMouseY}, &shown);
    ZPDoc* pdf = Pdf();
    if (onPage < 0 || !pdf || !zpDocGetLoadedPage(pdf, onPage)) return 0;
    zpDocSnapPoint(pdf, onPage, &shown);
    dragCreating = 1;
    SetPage(onPage);
    StartBand(shown, 1);
    View()->BeginMouseTracking(false);
  }
  if (dragCreating) {
    ZPPoint shown{0, 0};
    COrvaloUnekViewLayout& layout = View()->GetLayout();
    if (layout.ScreenToPagePointOn(GetPage(), layout.ClientToView(client), &shown) != 0) return 0;
    if (std::fabs(shown.x - GetBandRect().right) >= 5e-4f || std::fabs(shown.y - GetBandRect().bottom) >= 5e-4f)
      TrackBand(shown, true);
    return 0;
  }
  if (CUnekTextRect* mark = DraggedFrameMark()) {
    DragFrameMark(mark, client);
    return 0;
  }
  if (!m_cursor.CaretLine() || m_cursor.CaretIndex() < 0 || !View()->IsMouseTracking()) return 0;
  ZPPoint point{0, 0};
  const int32_t page = zpTLGetPageNum(m_cursor.CaretLine());
  if (!PagePointOn(page, client, &point)) return 0;
  ZPTLine* line = zpTLFindLineAt(m_cursor.CaretLine(), m_cursor.CaretLine()->page, point.x, point.y);
  if (!line) return 0;
  const int32_t index = zpTLGetCaretIndexAt(line, point.x, point.y);
  if (!m_cursor.AnchorLine()) SetAnchorToCaret();
  if (line != m_cursor.CaretLine() || index != m_cursor.CaretIndex()) {
    HideCaretMark();
    HideSelection();
    m_cursor.PlaceCaret(line, index);
    ShowSelection();
    ShowCaretMark();
  }
  UpdateUI();
  return 0;
}

int CTextEditor::OnLButtonUp() {
  View()->EndMouseTracking();
  if (m_timers.Running(TE_TIMER_HOLD)) m_timers.Kill(TE_TIMER_HOLD);
  // A Ctrl+click in the mark-for-export mode makes the block clicked anew from its drawn characters.
  if (const AppPrefs* prefs = GetAppPrefs(); prefs && prefs->markForExport && (heldFlags & TE_MK_CONTROL)) {
    heldFlags = 0;
    CancelDragCreate();
    if (m_cursor.CaretLine()) RebuildFromVisuals();
    return 1;
  }
  if (dragCreating) {
    RemoveBand();
    dragCreating = 0;
    SetTracking(false);
    HideCaretMark();
    EraseFrameMarks(0);
    StopLinkFrame();
    // The box could not be made: the engine's message says why.
    if (CreateTextBox(1) != 0) ShowMessageUtf8(dvkErrorGetMessage());
    DrawFrameMarks(1);
    ShowCaretMark();
    UpdateUI();
    return 1;
  }
  if (CUnekTextRect* mark = DraggedFrameMark()) return EndFrameMarkDrag(mark);
  // A click (no box dragged out) that found no text block: why there was none.
  if (!m_cursor.CaretLine()) ReportNoEditableText();
  // A press and release on one place leave no selection behind.
  if (!m_cursor.SpansText() && !extend) m_cursor.DropAnchor();
  return 0;
}

int CTextEditor::OnLButtonDblClk(int flags, ViewPoint client) {
  activity = 1;
  if (!m_cursor.CaretLine()) return 0;
  ZPPoint point{0, 0};
  if (!PagePointOn(zpTLGetPageNum(m_cursor.CaretLine()), client, &point)) return 0;
  ZPTLine* line = zpTLFindLineAt(m_cursor.CaretLine(), m_cursor.CaretLine()->page, point.x, point.y);
  if (!line) return 0;
  const bool shift = (flags & TE_MK_SHIFT) != 0;
  extend = shift ? 1 : 0;
  const uint32_t now = Now();
  if (m_clicks.TakeClickAfterDoubleClick(shift, m_cursor.AnchorLine() != nullptr, now)) {
    HideCaretMark();
    m_cursor.PlaceCaret(line, zpTLGetCharIndexAt(line, point.x, point.y));
    SelectParagraph();
    UpdateUI();
    return 1;
  }
  HideCaretMark();
  EraseFrameMarks(0);
  ClearSelection();
  m_cursor.PlaceCaret(line, -1);
  if (ZPTLSelect* word = zpTLSelectWordAtPoint(line, point.x, point.y)) {
    SetSelection(word);
    free(word);
  } else {
    m_cursor.PlaceCaret(zpTLGetCaretIndexAt(line, point.x, point.y));
  }
  DrawFrameMarks(1);
  ShowCaretMark();
  UpdateUI();
  m_clicks.DoubleClicked(now);
  return 1;
}

void CTextEditor::ApplyWholeSelection(ZPTLSelect* made) {
  if (!made) return;
  HideCaretMark();
  EraseFrameMarks(0);
  HideSelection();
  SetSelection(made);
  free(made);
  DrawFrameMarks(1);
  ShowCaretMark();
}

void CTextEditor::SelectLine() {
  if (m_cursor.CaretLine()) ApplyWholeSelection(zpTLSelectLine(m_cursor.CaretLine()));
}

void CTextEditor::SelectParagraph() {
  if (m_cursor.CaretLine()) ApplyWholeSelection(zpTLSelectPara(m_cursor.CaretLine()));
}

void CTextEditor::SelectAll() {
  if (!m_cursor.CaretLine()) return;
  ApplyWholeSelection(zpTLSelectStory(m_cursor.CaretLine()));
  EnsureCaretVisible();
  UpdateUI();
}

// ---- Keys -------------------------------------------------------------------------------------

namespace {
// The next or previous line of the chain that holds characters.
ZPTLine* nonEmptyLine(ZPTLine* line, bool down) {
  int32_t guard = 0;
  for (ZPTLine* l = down ? line->next : line->prev; l && guard < kMaxLines; l = down ? l->next : l->prev, guard++)
    if (l->count > 0) return l;
  return nullptr;
}
}  // namespace

void CTextEditor::CaretDown() { CaretVertical(true); }
void CTextEditor::CaretUp() { CaretVertical(false); }

void CTextEditor::CaretVertical(bool down) {
  if (!m_cursor.CaretLine()) return;
  ZPTLine* to = nonEmptyLine(m_cursor.CaretLine(), down);
  if (!to) return;
  HideCaretMark();
  if (m_cursor.AnchorLine()) HideSelection();
  m_cursor.PlaceCaret(to, CaretIndexOnOtherLine(m_cursor.CaretIndex(), to->count));
  if (m_cursor.AnchorLine()) ShowSelection();
  ShowCaretMark();
}

void CTextEditor::MoveCaretBy(int vk) {
  ZPTLine* line = m_cursor.CaretLine();
  int32_t index = std::max(m_cursor.CaretIndex(), int32_t{0});
  switch (vk) {
    case TE_VK_END:
      index = CaretIndexAtLineEnd(line->count);
      // The position after the last character when it is no paragraph mark or line break.
      if (line->count > 0 && !zpTLIsBreakAt(line, line->count - 1) && !line->next) index = line->count;
      zpTLFixPosition(&line, &index);
      break;
    case TE_VK_HOME:
      index = 0;
      break;
    case TE_VK_LEFT:
      zpTLStepBackward(&line, &index);
      break;
    case TE_VK_RIGHT:
      zpTLStepForward(&line, &index, 0);
      break;
  }
  m_cursor.PlaceCaret(line, index);
}

int CTextEditor::OnKeyDown(int vk) {
  if (vk == TE_VK_CONTROL) {
    StopLinkFrame();
    return 0;
  }
  // Esc in a link drag only ends the link drag.
  if (vk == TE_VK_ESCAPE && View()->IsLinkDragging()) {
    View()->SetLinkDragging(false);
    linkTarget = nullptr;
    View()->SetModeCursor(View()->GetMouseMode());
    return 1;
  }
  if (!m_cursor.CaretLine()) return 0;
  const bool navigation = vk == TE_VK_SHIFT || vk == TE_VK_ESCAPE || vk == TE_VK_END || vk == TE_VK_HOME ||
                          (vk >= TE_VK_LEFT && vk <= TE_VK_DOWN) || vk == TE_VK_DELETE;
  if (navigation && m_typingRun.IsOpen() && CheckTypedRun() == 0) return 1;
  if (vk != TE_VK_SHIFT) activity = 1;
  // Shift as the key's own event had it: under load the key may be handled after Shift is up.
  const bool shift = View()->KeyEventShift() || (vk == TE_VK_SHIFT);
  if (!shift && !m_cursor.SpansText()) m_cursor.DropAnchor();
  switch (vk) {
    case TE_VK_SHIFT:
      if (!m_cursor.AnchorLine()) SetAnchorToCaret();
      extend = 1;
      return 1;
    case TE_VK_ESCAPE:
      View()->ResetMouseMode();
      return 0;
    case TE_VK_END:
    case TE_VK_HOME:
    case TE_VK_LEFT:
    case TE_VK_RIGHT:
      HideCaretMark();
      if (m_cursor.AnchorLine()) HideSelection();
      if (shift || !m_cursor.AnchorLine()) MoveCaretBy(vk);
      if (m_cursor.AnchorLine() && shift) ShowSelection();
      ShowCaretMark();
      break;
    case TE_VK_UP:
      CaretUp();
      break;
    case TE_VK_DOWN:
      CaretDown();
      break;
    case TE_VK_DELETE: {
      ViewHost* host = ViewHost::Get();
      if ((host ? host->WorkMode() : 2) != 2) return 0;
      if (!View()->HasPermission(VIEW_PERM_MODIFY) && !View()->HasPermission(VIEW_PERM_FILL_FORMS)) {
        ShowMessageUtf8("The permissions set for this document do not allow editing");
        return 1;
      }
      DeleteForward();
      return 1;
    }
    default:
      return 0;
  }
  if (!shift && m_cursor.AnchorLine()) {
    // Left and Right collapse a selection to its start or end.
    if (m_cursor.Selection() || m_cursor.AnchorLine()) {
      ZPTLine* l = nullptr;
      int32_t i = 0;
      ZPTLSelect* range = m_cursor.NewRangeToCaret();
      if (range) {
        HideCaretMark();
        if (vk == TE_VK_RIGHT && zpTLSelectGetEnd(range, &l, &i)) m_cursor.PlaceCaret(l, i);
        if (vk == TE_VK_LEFT && zpTLSelectGetStart(range, &l, &i)) m_cursor.PlaceCaret(l, i);
        free(range);
        ShowCaretMark();
      }
    }
    ClearSelection();
  }
  EnsureCaretVisible();
  UpdateUI();
  return 1;
}

int CTextEditor::OnKeyUp(int vk) {
  if (m_cursor.CaretLine() && vk == TE_VK_SHIFT) {
    extend = 0;
    return 1;
  }
  return 0;
}

void CTextEditor::MoveCaretByKey(int vk, int extendSelection) {
  if (!m_cursor.CaretLine()) return;
  if (m_typingRun.IsOpen()) CheckTypedRun();
  HideCaretMark();
  if (extendSelection && !m_cursor.AnchorLine()) SetAnchorToCaret();
  if (m_cursor.AnchorLine()) HideSelection();
  extend = uint8_t(extendSelection ? 1 : 0);
  ZPTLine* line = m_cursor.CaretLine();
  int32_t index = std::max(m_cursor.CaretIndex(), int32_t{0});
  switch (vk) {
    case TE_VK_END:
      line = zpTLGetLastLine(m_cursor.CaretLine());
      index = CaretIndexAtLineEnd(line ? line->count : 0);
      zpTLFixPosition(&line, &index);
      break;
    case TE_VK_HOME:
      line = zpTLGetFirstLine(m_cursor.CaretLine());
      index = 0;
      break;
    case TE_VK_LEFT:
      zpTLGotoPrevWord(&line, &index);
      break;
    case TE_VK_RIGHT:
      zpTLGotoNextWord(&line, &index);
      break;
  }
  if (line) {
    m_cursor.PlaceCaret(line, index);
  }
  if (extendSelection) ShowSelection();
  else ClearSelection();
  ShowCaretMark();
  EnsureCaretVisible();
  UpdateUI();
}

void CTextEditor::ReportNoEditableText() {
  if (textPlus) return;
  COrvaloUnekDoc* doc = View()->GetDocument();
  ZPPage* core = View()->GetCurPage();
  if (!doc || !core) return;
  int32_t visible = 0;
  const int32_t count = std::max<int32_t>(zpPageCountText(core, &visible), 0);
  // Boxes built from the page's text count as text: a page whose text reads as boxes (or whose
  // text is all hidden) is no picture of text.
  const bool hasBoxes = zpPageHasGalleys(core) != 0;
  if ((count > 0 || hasBoxes) && visible < count) {
    View()->EndMouseTracking();
    // Said once per document: text hidden under a scan is met on every click of such a page.
    if (doc->m_invisibleTextWarnings == 0 && !zpDocInOCRCorrectionMode(View()->GetPdfDoc()))
      AfxMessageBox(
          "Some of the text on this page is invisible and may be difficult to edit.\n"
          "The page may have been created from a scanned image.\n"
          "Use the OCR Corrections facility on the Pages tab to edit this text.");
    doc->m_invisibleTextWarnings++;
  } else if (count == 0 && !hasBoxes) {
    View()->EndMouseTracking();
    const int answer = AfxMessageBox(
        "There is no editable text on this page. \n"
        "If you can see text it may be a scanned image\n"
        "or text outlines (drawings).\n\n"
        "Would you like to convert to editable text (OCR)?",
        MB_YESNO | MB_ICONQUESTION);
    if (answer == IDYES)
      if (ViewHost* host = ViewHost::Get()) host->PostCommand(ID_DOCUMENT_OCR);
  }
}
