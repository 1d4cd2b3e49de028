// The in-place text editor's text-block structure operations: redacting the selection, a background
// behind the edited box, rebuilding a box from the characters drawn in it, preparing a table box,
// and showing a found range as the selection.
//
// A rebuild takes the boxes it replaces off the page whole (they keep their lines) and builds the
// new box from copies of their drawn characters, with the rest of the page set aside; so the undo
// records of the page's other lines stay good, and undoing the step puts the old boxes back.
#include "gui/view/testructure.h"

#include <cstdlib>
#include <memory>

#include <wx/utils.h>

#include "analysis/dvkpage.h"
#include "content/zpvisual.h"
#include "edit/dvkrebuild.h"
#include "content/zpcolour.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zppage.h"
#include "edit/zpgather.h"
#include "edit/zpredact.h"
#include "edit/zpselect.h"
#include "edit/zpselect_border.h"
#include "edit/zpselectundo.h"
#include "text/zptlselect.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/orvalounekgui.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/tespecial.h"
#include "gui/view/texteditor.h"
#include "gui/view/teundo.h"
#include "pdf/zpsettings.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"

namespace {


void markModified(CTextEditor* editor) {
  if (COrvaloUnekDoc* doc = editor->View() ? editor->View()->GetDocument() : nullptr) doc->SetModifiedFlag(true);
}

// The edited box's text group; null without a caret line.
ZPVisual* editedGroup(const CTextEditor* editor) {
  ZPTextGalley* box = editor->Cursor().CaretLine() ? editor->Cursor().CaretLine()->galley : nullptr;
  return box ? &box->group.header : nullptr;
}

// The analysis page of a page index, held while it is used.
struct AnalysedPage {
  DVKPage* page = nullptr;
  AnalysedPage(COrvaloUnekDoc* document, int32_t index) {
    DVKDoc* analysis = document ? document->GetEditorDoc() : nullptr;
    if (analysis && index >= 0) page = dvkDocGetPage(analysis, index);
  }
  ~AnalysedPage() {
    if (page) dvkPageFree(page);
  }
  AnalysedPage(const AnalysedPage&) = delete;
  AnalysedPage& operator=(const AnalysedPage&) = delete;
};

// A rebuilt or table box is analysed afresh: without split lines or collapsed spaces.
void clearRebuildFeatures(DVKDoc* analysis) {
  if (!analysis) return;
  uint32_t features = 0, xfeatures = 0;
  dvkDocGetFeatures(analysis, &features, &xfeatures);
  dvkDocSetFeatures(analysis, features & ~uint32_t(DVK_FEATURE_COLLAPSE_SPACES | DVK_FEATURE_SPLIT_LINES), xfeatures);
}

}  // namespace

RedactColour RedactColourAt(int index) {
  // A stored index beyond the list still hides what it covers.
  if (index < 0 || index > REDACT_COLOUR_WHITE) index = REDACT_COLOUR_BLACK;
  const ChangeColour& c = appPrefsChangeColour(index);
  return {c.red, c.green, c.blue};
}

void CTextEditor::Redact() {
  if (!View() || !View()->GetPdfDoc() || !m_cursor.CaretLine()) return;
  ZPTLSelect* range = EditorSelectedRange(*this);
  if (!range) return;
  std::unique_ptr<ZPTLSelect, decltype(&free)> owned(range, &free);
  if (!View()->HasPermission(VIEW_PERM_MODIFY)) return;
  ZPSelect* select = Select();
  int rc = 0;
  {
    TEUndoGroup group(select, u"Redact", View()->GetMouseMode());
    m_cursor.Deselect();
    HideCaretMark();
    EraseFrameMarks(0);
    wxBusyCursor busy;
    AppPrefs* prefs = GetAppPrefs();
    const RedactColour colour = RedactColourAt(prefs ? prefs->redactColour : 0);
    zpSetRedactCol(colour.red, colour.green, colour.blue);
    zpSetRedactLabel(prefs ? prefs->redactLabel : nullptr);
    // The text is recorded as well, so that every save replaces it where it appears elsewhere.
    std::unique_ptr<ichar, decltype(&free)> text(zpTLSelectGetText(range), &free);
    rc = zpTLSelectRedact(select, range);
    if (!rc && text) rc = zpSelectUndoSaveRedaction(select, text.get(), 1, 0);
    if (rc) {
      ShowLastError();
      zpSelectUndoDiscardOpenGroup(select);
      group.Close();
    }
  }
  // The caret stays before the first redacted character.
  ZPTLine* start = nullptr;
  int32_t startIndex = 0;
  if (!rc && zpTLSelectGetStart(range, &start, &startIndex) && start) {
    m_cursor.PlaceCaret(start, startIndex);
  }
  ClearSelection();
  if (ZPVisual* group = editedGroup(this)) View()->InvalidateTextBlock(group);
  DrawFrameMarks(1);
  ShowCaretMark();
  if (!rc) {
    // The page is written again from its display list at the next save.
    if (m_cursor.CaretLine() && m_cursor.CaretLine()->page) zpPageSetEdited(m_cursor.CaretLine()->page);
    markModified(this);
  }
}

void CTextEditor::AddBackground(const ZPColour* colour) {
  ZPVisual* group = editedGroup(this);
  if (!View() || !group || !m_cursor.CaretLine()->page) return;
  ZPColour asRGB{};
  if (colour) zpColourToRGB(&asRGB, colour);
  const bool white = !colour || (asRGB.count >= 3 && asRGB.components[0] + asRGB.components[1] + asRGB.components[2] > 1.5f);
  TEUndoGroup undo(Select(), u"add Background", 0);
  ZPVisual* border = zpPageAddBorderBackground(m_cursor.CaretLine()->page, group, nullptr, ZP_BORDER_KIND_BACKGROUND,
                                               white ? 1 : 0, 1);
  if (!border) {
    ShowLastError();
    return;
  }
  // Colours other than black and white are given to the background that was made.
  if (colour && asRGB.count >= 3)
    if (ZPColour* fill = zpVisualGetBackgroundColour(border))
      zpColourSetRGB(fill, asRGB.components[0], asRGB.components[1], asRGB.components[2]);
  // The background lies on the box's own area: the box's repaint covers it.
  View()->InvalidateTextBlock(group);
  zpPageSetEdited(m_cursor.CaretLine()->page);
  markModified(this);
}

void CTextEditor::RemoveBackground() {
  ZPVisual* group = editedGroup(this);
  if (!View() || !group || !m_cursor.CaretLine()->page) return;
  ZPVisual* now = zpPageRemoveBorderBackground(m_cursor.CaretLine()->page, group, ZP_BORDER_KIND_BACKGROUND);
  if (!now) return;
  View()->InvalidateTextBlock(group);
  zpPageSetEdited(m_cursor.CaretLine()->page);
  markModified(this);
}

void CTextEditor::SelectAnchorToCaret() {
  if (!View() || !m_cursor.CaretLine() || !m_cursor.AnchorLine()) return;
  const int32_t onPage = zpTLGetPageNum(m_cursor.CaretLine());
  if (onPage >= 0 && onPage != View()->GetCurPageNum()) View()->GoToPageNum(onPage + 1);
  ZPTLine* line = m_cursor.CaretLine();
  int32_t index = m_cursor.CaretIndex();
  ZPTLSelect* range = zpTLGotoPrevChar(&line, &index)
                          ? zpTLSelectRange(m_cursor.AnchorLine(), m_cursor.AnchorIndex(), line, index)
                          : nullptr;
  if (!range) {
    AfxMessageBox(wxString(), MB_OK | MB_ICONSTOP);
    return;
  }
  m_cursor.Select(*range);
  free(range);
}

void CTextEditor::RebuildTextBox(const ZPRect& rect) {
  if (!View() || !View()->GetPdfDoc() || View()->GetCurPageNum() < 0) return;
  if (m_cursor.CaretLine()) {
    // The block edited so far is left as it is.
    HideCaretMark();
    EraseFrameMarks(0);
    FreeFrameMarks();
    ClearSelection();
    zpTLHideInvisibles(m_cursor.CaretLine());
  }
  ZPTLine* before = m_cursor.CaretLine();
  {
    TEUndoGroup group(Select(), u"Rebuild Text Box", View()->GetMouseMode());
    SetPage(View()->GetCurPageNum());
    SetBandRect(rect);
    if (CreateTextBox(1) != 0) ShowLastError();
    // Too narrow a rectangle, or no font: no box, and nothing to rebuild.
    if (!m_cursor.CaretLine() || m_cursor.CaretLine() == before) {
      if (m_cursor.CaretLine()) zpTLShowInvisibles(m_cursor.CaretLine());
      DrawFrameMarks(1);
      ShowCaretMark();
      return;
    }
    // The new box takes in the characters drawn across it and becomes a box of them.
    RebuildFromVisuals();
    if (m_cursor.CaretLine() && m_cursor.CaretLine()->galley) {
      if (zpGalleySetAttrStamp(m_cursor.CaretLine()->galley, "MarkForExport", 1) != 0) ShowLastError();
      markModified(this);
    }
  }
  View()->RedrawAll();
  // Outside the text modes (the Object tool's rectangle) nothing stays edited.
  if (!View()->IsTextEditActive()) EndEditing();
}

void CTextEditor::RebuildFromVisuals() {
  COrvaloUnekDoc* document = View() ? View()->GetDocument() : nullptr;
  if (!document || !View()->GetPdfDoc() || !m_cursor.CaretLine() || !m_cursor.CaretLine()->page ||
      !m_cursor.CaretLine()->galley)
    return;
  std::unique_ptr<ZPTLSelect, decltype(&free)> range(EditorSelectedRange(*this), &free);
  ClearSelection();
  HideCaretMark();
  EraseFrameMarks(0);
  FreeFrameMarks();
  zpTLHideInvisibles(m_cursor.CaretLine());
  ZPPage* core = m_cursor.CaretLine()->page;
  AnalysedPage page(document, zpPageGetIndex(core));
  ZPSelect* select = Select();
  ZPVisual* made = nullptr;
  int rc = 0;
  bool gathered = false;
  {
    TEUndoGroup group(select, u"Rebuild Text Box", 0);
    rc = page.page ? zpSelectUndoRecordTidyParas(select, core) : dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    ZPGatherRun run;
    // The chain as it stands, for undo: the selected characters leave its lines.
    if (!rc && range) rc = zpTLSaveChainSnapShotsForced(m_cursor.CaretLine());
    const int32_t held = zpSelectUndoCountOpenGroup(select);
    if (!rc && range) {
      rc = zpTLSelectGatherVisuals(range.get(), &run);
    } else if (!rc) {
      // Every box and loose character drawn inside or across the edited box.
      ZPRect box = zpVisualGetBBox(&m_cursor.CaretLine()->galley->group.header);
      rc = zpGalleyGatherVisuals(core, &box, &run);
    }
    // A gathering that took nothing off leaves no step behind.
    if (rc && zpSelectUndoCountOpenGroup(select) == held) zpSelectUndoDiscardOpenGroup(select);
    gathered = rc == 0;
    if (gathered) {
      // The edited box has left the page; the run becomes the boxes that stand for it.
      m_cursor.PlaceCaret(nullptr, -1);
      clearRebuildFeatures(document->GetEditorDoc());
      rc = dvkPageRebuildRun(page.page, &run, &made, nullptr);
      // Fonts the build could not shape are reported as when a page is prepared for editing.
      View()->ReportFontProblems(dvkDocGetZPDoc(document->GetEditorDoc()));
    }
  }
  if (gathered) {
    if (ZPTextGalley* box = reinterpret_cast<ZPTextGalley*>(made); box && box->firstLine) {
      m_cursor.PlaceCaret(box->firstLine, 0);
      zpTLShowInvisibles(m_cursor.CaretLine());
    }
    markModified(this);
  } else {
    zpTLShowInvisibles(m_cursor.CaretLine());
  }
  View()->RedrawAll();
  if (rc) ShowLastError();
  DrawFrameMarks(1);
  ShowCaretMark();
  UpdateUI();
}

void CTextEditor::PrepareTableBox(const ZPRect& rect) {
  COrvaloUnekDoc* document = View() ? View()->GetDocument() : nullptr;
  ZPPage* core = View() ? View()->GetCurPage() : nullptr;
  if (!document || !core) return;
  ClearSelection();
  HideCaretMark();
  EraseFrameMarks(0);
  FreeFrameMarks();
  if (m_cursor.CaretLine()) zpTLHideInvisibles(m_cursor.CaretLine());
  ZPGatherRun run;
  if (zpPageGatherVisuals(core, &rect, &run) != 0) {
    ShowLastError();
    if (m_cursor.CaretLine()) zpTLShowInvisibles(m_cursor.CaretLine());
    DrawFrameMarks(1);
    ShowCaretMark();
    return;
  }
  clearRebuildFeatures(document->GetEditorDoc());
  AnalysedPage page(document, zpPageGetIndex(core));
  if (page.page) dvkPageInvalidate(page.page);
  m_cursor.PlaceCaret(nullptr, -1);
  // The boxes taken apart are no longer what the records of earlier steps name.
  zpSelectUndoFlush(Select());
  markModified(this);
  View()->RedrawAll();
  UpdateUI();
}
