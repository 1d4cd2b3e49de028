// The in-place text editor's typing and deleting: characters go in at the caret (in place of a
// selection), Backspace and Delete take one character or the selection away, every change is one
// undo group and ends with the reflow of the edited block. A run of typed characters is checked for
// characters its font cannot show once typing pauses (500 ms) or the caret moves.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <wx/utils.h>

#include "document/zppage.h"
#include "edit/zpcharedit.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "edit/zptlmissing.h"
#include "edit/zptlselect.h"
#include "fonts/zpfont.h"
#include "gui/controls/messagebox.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"

namespace {

constexpr const char* kNoEditing = "The permissions set for this document do not allow editing";
constexpr const char* kNoEditingSecurity =
    "The permissions set for this document do not allow editing.\nChoose Document->Security... to modify the "
    "permissions.";

int workMode() {
  ViewHost* host = ViewHost::Get();
  return host ? host->WorkMode() : 2;
}

// The undo group of one change, closed on every way out.
class UndoGroup {
 public:
  UndoGroup(ZPSelect* select, const char16_t* label, int mode) : m_select(select) {
    if (m_select && zpSelectUndoBeginMarkIChar(m_select, label, mode) != 0) m_select = nullptr;
  }
  ~UndoGroup() {
    if (m_select) zpSelectUndoEndMark(m_select);
  }
  UndoGroup(const UndoGroup&) = delete;
  UndoGroup& operator=(const UndoGroup&) = delete;

 private:
  ZPSelect* m_select;
};

}  // namespace

int CTextEditor::OnChar(uint32_t ch) {
  if (ch == TE_VK_ESCAPE || !caretLine) return 0;
  if (workMode() != 2) return 0;
  if (!view->HasPermission(VIEW_PERM_MODIFY) && !view->HasPermission(VIEW_PERM_FILL_FORMS)) {
    ShowMessageUtf8(kNoEditing);
    return 0;
  }
  if (ch == TE_VK_BACK) {
    DeleteBack();
    return 1;
  }
  const uint32_t c = TypedCharacter(ch, extend != 0 || wxGetKeyState(WXK_SHIFT));
  if (c == 0) return 0;
  insertChar(c);
  UpdateUI();
  return 1;
}

void CTextEditor::insertChar(uint32_t ch) {
  if (!view->HasPermission(VIEW_PERM_MODIFY)) {
    AfxMessageBox(wxString::FromUTF8(kNoEditingSecurity), MB_OK | MB_ICONSTOP);
    return;
  }
  const bool opensRun = !typingRunOpen;
  if (opensRun) {
    runLine = caretLine;
    runIndex = caretIndex;
    runChar = nullptr;
    typingRunOpen = 1;
  }
  auto* text = static_cast<ichar*>(dvkMalloc(3 * sizeof(ichar), "insertChar"));
  if (!text) {
    dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    ShowLastError();
    return;
  }
  if (ch >= 0x10000) {
    text[0] = ichar(0xD800 + ((ch - 0x10000) >> 10));
    text[1] = ichar(0xDC00 + ((ch - 0x10000) & 0x3FF));
    text[2] = 0;
  } else {
    text[0] = ichar(ch);
    text[1] = 0;
  }
  InsertText(text, nullptr);
  StartTimer(TE_TIMER_TYPING, 500);
}

int CTextEditor::InsertText(ichar* text, ZPStyledChar* chars) {
  if (!view->HasPermission(VIEW_PERM_MODIFY)) {
    AfxMessageBox(wxString::FromUTF8(kNoEditingSecurity), MB_OK | MB_ICONSTOP);
    free(text);
    free(chars);
    return 0;
  }
  if (caretIndex < 0 || !caretLine) {
    free(text);
    free(chars);
    return 0;
  }
  if (chars) {
    // Styled records (pasted rich text) are inserted with their attributes by the engine's styled
    // insertion, which this version lacks.
    free(text);
    free(chars);
    dvkErrorNotInVersion("zpTLInsertStyledChars");
    ShowLastError();
    return 0;
  }
  UndoGroup group(Select(), u"edit", view->GetMouseMode());
  HideCaretMark();
  EraseFrameMarks(0);
  if (anchorLine && !(anchorLine == caretLine && anchorIndex == caretIndex)) DeleteSelectedText();
  ClearSelection();
  const int32_t at = std::clamp(caretIndex, int32_t{0}, caretLine->count);
  const int32_t count = zpTLInsertString(caretLine, at, text, nullptr, 0, nullptr, nullptr);
  free(text);
  if (count < 0) {
    ShowLastError();
  } else {
    // The first typed character of a run is where its check starts.
    if (typingRunOpen && !runChar && at < caretLine->count) runChar = caretLine->chars[at];
    caretIndex = at + count;
  }
  if (int rc = ReflowAndAlign(2)) {
    (void)rc;
    ShowLastError();
  }
  EnsureCaretVisible();
  DrawFrameMarks(1);
  ShowCaretMark();
  return 0;
}

void CTextEditor::DeleteBack() {
  if (anchorLine && !(anchorLine == caretLine && anchorIndex == caretIndex)) {
    DeleteForward();
    return;
  }
  if (!view->HasPermission(VIEW_PERM_MODIFY)) {
    AfxMessageBox(wxString::FromUTF8(kNoEditingSecurity), MB_OK | MB_ICONSTOP);
    return;
  }
  if (!caretLine) return;
  HideCaretMark();
  ZPTLine* line = caretLine;
  int32_t index = std::max(caretIndex, int32_t{0});
  if (!zpTLGotoPrevChar(&line, &index)) {
    // The start of the chain: nothing before the caret.
    ShowCaretMark();
    return;
  }
  // Over a soft hyphen to the character before it.
  if (zpTLIsSoftHyphen(line, index)) zpTLGotoPrevChar(&line, &index);
  caretLine = line;
  caretIndex = index;
  DeleteForward();
}

void CTextEditor::DeleteForward() {
  if (!view->HasPermission(VIEW_PERM_MODIFY)) {
    AfxMessageBox(wxString::FromUTF8(kNoEditingSecurity), MB_OK | MB_ICONSTOP);
    return;
  }
  if (!caretLine) return;
  UndoGroup group(Select(), u"delete", view->GetMouseMode());
  if (anchorLine && !(anchorLine == caretLine && anchorIndex == caretIndex)) {
    HideCaretMark();
    EraseFrameMarks(0);
    DeleteSelectedText();
    if (ReflowAndAlign(2) != 0) ShowLastError();
    DrawFrameMarks(1);
    ShowCaretMark();
    return;
  }
  HideCaretMark();
  ZPTLine* line = caretLine;
  int32_t index = std::max(caretIndex, int32_t{0});
  // At a line's end the character is the next line's first.
  if (index >= line->count) {
    ZPTLine* next = line->next;
    while (next && next->count == 0) next = next->next;
    if (!next) {
      ShowCaretMark();
      return;
    }
    line = next;
    index = 0;
  }
  if (zpTLIsSoftHyphen(line, index) && index + 1 < line->count) index++;
  zpTLSaveChainSnapShots(line);
  if (zpTLDeleteChar(line, index) != 0) {
    ShowLastError();
  } else {
    caretLine = line;
    caretIndex = std::min(index, line->count);
    if (ReflowAndAlign(2) != 0) ShowLastError();
  }
  ShowCaretMark();
}

void CTextEditor::DeleteSelection() {
  UndoGroup group(Select(), u"delete", view->GetMouseMode());
  DeleteSelectedText();
  HideCaretMark();
  EraseFrameMarks(0);
  if (ReflowAndAlign(2) != 0) ShowLastError();
  DrawFrameMarks(1);
  ShowCaretMark();
}

void CTextEditor::DeleteSelectedText() {
  if (!anchorLine || !caretLine) return;
  ZPTLSelect* range = zpTLSelectBetween(anchorLine, anchorIndex, caretLine, caretIndex);
  selection = nullptr;
  HideCaretMark();
  EraseFrameMarks(0);
  if (!range) {
    ClearSelection();
    return;
  }
  ZPTLine* start = nullptr;
  int32_t startIndex = 0;
  zpTLSelectGetStart(range, &start, &startIndex);
  ZPTextGalley* box = start ? start->galley : caretLine->galley;
  // The character after the range is where the caret stands afterwards, wherever the lines go.
  ZPTLine* after = nullptr;
  int32_t afterIndex = 0;
  zpTLSelectGetEnd(range, &after, &afterIndex);
  if (after) zpTLGetCharForEdit(after, afterIndex);
  if (zpTLSelectDelete(range) != 0) ShowLastError();
  free(range);
  anchorLine = nullptr;
  ZPTLine* first = zpTLGetFirstLine(box ? zpGalleyGetFirstLine(box) : caretLine);
  int32_t found = 0;
  if (ZPTLine* at = zpTLFindEditChar(first, &found)) {
    caretLine = at;
    caretIndex = found;
  } else {
    caretLine = first;
    caretIndex = 0;
  }
  zpTLFixPosition(&caretLine, &caretIndex);
  ClearSelection();
  DrawFrameMarks(1);
  ShowCaretMark();
}

int CTextEditor::CheckTypedRun() {
  typingRunOpen = 0;
  if (typingTimer) KillTimer(TE_TIMER_TYPING);
  if (!caretLine || !runChar) return 1;
  int32_t runAt = 0;
  ZPTLine* line = zpTLFindCharLine(caretLine, runChar, &runAt);
  runChar = nullptr;
  if (!line) return 1;
  runLine = line;
  runIndex = runAt;
  ZPTLSelect* run = zpTLSelectBetween(line, runAt, caretLine, caretIndex);
  if (!run) return 1;
  ichar missing = 0;
  const int has = zpTLSelectHasMissingChars(run, &missing);
  if (!has) {
    free(run);
    return 1;
  }
  selectionRecord = *run;
  free(run);
  // The dialog that offers a substitute font comes with the text formatting windows; until then
  // the user is told which character the font cannot show.
  char name[256] = "";
  if (ZPFont* font = zpTLGetFontAt(line, runAt, nullptr, nullptr)) zpFontGetName(font, name, sizeof name);
  const wxString message = wxString::Format(
      "Missing Characters\n\nThe font %s cannot show the character U+%04X that was typed.", wxString::FromUTF8(name),
      unsigned(missing));
  AfxMessageBox(message, MB_OK | MB_ICONWARNING);
  selection = nullptr;
  extend = 0;
  return 0;
}

int CTextEditor::CheckTypedRunInSelection(ZPTLSelect* sel) {
  if (!sel) return 1;
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!zpTLSelectGetStart(sel, &line, &index) || !line || index >= line->count) return 1;
  runChar = line->chars[index];
  ZPTLSelect* kept = selection;
  selection = nullptr;
  const int result = CheckTypedRun();
  selection = kept;
  return result;
}
