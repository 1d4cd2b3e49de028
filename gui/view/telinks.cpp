// The text editor's block structure commands: splitting the edited block's chain into one block per
// paragraph and cutting the chain's blocks apart, each one undo step that returns to Text edit.
#include <string>

#include <wx/utils.h>

#include "document/zpdocapi.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "gui/controls/messagebox.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "platform/gui/strings.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_chain.h"
#include "text/zptline.h"

namespace {

constexpr unsigned kStringSplitBlocks = 412;  // "Split Text Blocks"
constexpr unsigned kStringSplitError = 429;   // "Error splitting text blocks"
constexpr unsigned kStringDisconnect = 607;   // "Disconnect text blocks"

ZPSelect* selectOf(COrvaloUnekView* view) { return view && view->GetPdfDoc() ? zpDocGetSelect(view->GetPdfDoc()) : nullptr; }

bool beginGroup(ZPSelect* select, unsigned labelId) {
  const std::u16string label = LoadString16(labelId);
  return select && zpSelectUndoBeginMarkIChar(select, label.c_str(), MOUSE_MODE_TEXT_EDIT) == 0;
}

}  // namespace

void CTextEditor::SplitTextBlocks() {
  if (!m_cursor.CaretLine()) return;
  ZPSelect* select = selectOf(View());
  if (!select) return;
  wxBusyCursor busy;
  const bool grouped = beginGroup(select, kStringSplitBlocks);
  if (zpTLSplitBlocks(m_cursor.CaretLine()) != 0) ShowMessageId(kStringSplitError, false, true);
  // The split boxes stand alone, or their paragraphs would flow back together at the next reflow.
  DisconnectTextBlocks();
  if (grouped) zpSelectUndoEndMark(select);
  FreeFrameMarks();
  if (m_cursor.CaretLine()) zpTLShowInvisibles(m_cursor.CaretLine());
  if (COrvaloUnekDoc* doc = View()->GetDocument()) doc->SetModifiedFlag(true);
}

void CTextEditor::DisconnectTextBlocks() {
  if (!m_cursor.CaretLine()) return;
  ZPSelect* select = selectOf(View());
  if (!select) return;
  const bool grouped = beginGroup(select, kStringDisconnect);
  ClearSelection();
  HideCaretMark();
  EraseFrameMarks(0);
  FreeFrameMarks();
  const int rc = zpTLGalleyUnlinkAll(m_cursor.CaretLine());
  if (grouped) zpSelectUndoEndMark(select);
  if (rc) ShowLastError();
  if (COrvaloUnekDoc* doc = View()->GetDocument()) doc->SetModifiedFlag(true);
  View()->RedrawEditedPages();
}
