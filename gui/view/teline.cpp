// The in-place text editor's typing and deleting: characters go in at the caret (in place of a
// selection), Backspace and Delete take one character or the selection away, every change is one
// undo group and ends with the reflow of the edited block. A run of typed characters is checked for
// characters its font cannot show once typing pauses (500 ms) or the caret moves.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <wx/app.h>
#include <wx/utils.h>

#include "document/zppage.h"
#include "content/zpvisual.h"
#include "text/zptlchars.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "edit/zptlmissing.h"
#include "text/zptlselect.h"
#include "edit/zpstyledchar.h"
#include "edit/zptlstyledinsert.h"
#include "fonts/zpfont.h"
#include "runtime/fontname.h"
#include "gui/controls/messagebox.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/text/missingcharsdlg.h"
#include "gui/text/texttoolbar.h"
#include "gui/view/texteditor.h"
#include "gui/view/teundo.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "edit/zpcharedit_type.h"
#include "edit/zptlselect_edit.h"

namespace {

constexpr const char* kNoEditing = "The permissions set for this document do not allow editing";
constexpr const char* kNoEditingSecurity =
    "The permissions set for this document do not allow editing.\nChoose Document->Security... to modify the "
    "permissions.";

int workMode() {
  ViewHost* host = ViewHost::Get();
  return host ? host->WorkMode() : 2;
}

// The missing-characters dialog for the characters of sel in typed-text mode (no Ignore), named
// after font; its answer, with the chosen font in *chosen. -1 without the window system, where
// nobody could answer.
int AskForSubstituteFont(CTextEditor* editor, const ZPTLSelect* sel, ZPFont* font, ZPFont** chosen) {
  *chosen = nullptr;
  if (!wxTheApp) return -1;
  char name[256] = "";
  if (font) zpFontGetName(font, name, sizeof name);
  dvkErrorClear();
  wxWindow* parent = editor->View() ? editor->View()->GetCanvas() : nullptr;
  MissingCharsDlg dialog(parent, editor->View(), editor, sel, wxString::FromUTF8(dvkFontNameSkipSubset(name)), nullptr,
                         1);
  const int answer = dialog.DoModal();
  *chosen = dialog.GetChosenFont();
  return answer;
}

}  // namespace

int CTextEditor::OnChar(uint32_t ch) {
  if (ch == TE_VK_ESCAPE || !m_cursor.CaretLine()) return 0;
  if (workMode() != 2) return 0;
  if (!View()->HasPermission(VIEW_PERM_MODIFY) && !View()->HasPermission(VIEW_PERM_FILL_FORMS)) {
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
  if (!View()->HasPermission(VIEW_PERM_MODIFY)) {
    AfxMessageBox(wxString::FromUTF8(kNoEditingSecurity), MB_OK | MB_ICONSTOP);
    return;
  }
  const bool opensRun = !m_typingRun.IsOpen();
  if (opensRun) m_typingRun.Open();
  // Switches changed with no text to change: the character takes them, and the font, size and
  // colours of the text where it goes.
  if (const TextToolBar* bar = ToolBar();
      bar && bar->pendingFormat && bar->view == View() && ch != 10 && ch < 0x10000) {
    auto* records = static_cast<ZPStyledChar*>(dvkMalloc(2 * sizeof(ZPStyledChar), "insertChar"));
    if (!records) {
      dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      ShowLastError();
      return;
    }
    memset(records, 0, 2 * sizeof(ZPStyledChar));
    records[0].character = ichar(ch);
    records[0].flags = bar->TypedFlags();
    InsertText(nullptr, records);
    m_timers.Start(TE_TIMER_TYPING, 500);
    return;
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
  m_timers.Start(TE_TIMER_TYPING, 500);
}

int CTextEditor::InsertText(ichar* text, ZPStyledChar* chars) {
  if (!View()->HasPermission(VIEW_PERM_MODIFY)) {
    AfxMessageBox(wxString::FromUTF8(kNoEditingSecurity), MB_OK | MB_ICONSTOP);
    free(text);
    free(chars);
    return 0;
  }
  if (m_cursor.CaretIndex() < 0 || !m_cursor.CaretLine()) {
    free(text);
    free(chars);
    return 0;
  }
  TEUndoGroup group(Select(), u"edit", View()->GetMouseMode());
  HideCaretMark();
  EraseFrameMarks(0);
  if (m_cursor.SpansText()) DeleteSelectedText();
  ClearSelection();
  ZPTLine* line = m_cursor.CaretLine();
  const int32_t at = std::clamp(m_cursor.CaretIndex(), int32_t{0}, line->count);
  // A box without a character of its own (a new one) gives no font to type in: the editor's current
  // font and size go in, as the text format bar shows them.
  ZPFont* typeFont = nullptr;
  float typeSize = 0;
  if (!chars) {
    ZPFont* here = zpTLGetFontAt(line, at, nullptr, nullptr);
    dvkErrorClear();
    if (!here || zpFontIsSpecial(here)) {
      typeFont = GetCurrentFont();
      if (typeFont) typeSize = GetToolbarFontSize();
    }
  }
  // Styled records (pasted rich text) keep each run's font, size, colours and styles.
  ZPTypingScope typing(&options);
  const int32_t count = chars ? zpTLInsertStyledChars(line, at, chars)
                              : zpTLInsertString(line, at, text, typeFont, typeSize, nullptr, nullptr);
  free(text);
  free(chars);
  const bool altFontUsed = typing.session.altFontUsed != 0;
  ZPVisual* firstNew = nullptr;
  ZPVisual* lastNew = nullptr;
  if (count < 0) {
    ShowLastError();
  } else {
    if (count > 0 && at + count <= line->count) {
      firstNew = line->chars[at];
      lastNew = line->chars[at + count - 1];
    }
    // The first typed character of a run is where its check starts.
    if (m_typingRun.IsOpen() && !m_typingRun.FirstChar()) m_typingRun.SetFirstChar(firstNew);
    m_cursor.PlaceCaret(at + count);
  }
  if (ReflowAndAlign(2) != 0) ShowLastError();
  EnsureCaretVisible();
  // Inserted or pasted text that needed an alternate font: the user may choose another font for
  // it, or take the insertion back. Typing is checked when the run ends instead.
  if (altFontUsed && !m_typingRun.IsOpen() && firstNew && lastNew && m_cursor.CaretLine()) {
    int32_t firstAt = 0, lastAt = 0;
    ZPTLine* firstLine = zpTLFindCharLine(m_cursor.CaretLine(), firstNew, &firstAt);
    ZPTLine* lastLine = firstLine ? zpTLFindCharLine(m_cursor.CaretLine(), lastNew, &lastAt) : nullptr;
    ZPTLSelect* range = lastLine ? zpTLSelectRange(firstLine, firstAt, lastLine, lastAt) : nullptr;
    if (range) {
      m_cursor.KeepRange(*range);
      free(range);
      SetSelection(&m_cursor.KeptRange());
      m_cursor.PlaceCaret(lastLine, lastAt + 1);
      ShowSelection();
      ZPFont* chosen = nullptr;
      const int answer = AskForSubstituteFont(this, &m_cursor.KeptRange(),
                                              zpTLGetFontAt(firstLine, firstAt + 1, nullptr, nullptr), &chosen);
      extend = 0;
      if (answer == MISSINGCHARS_OK && chosen) {
        ZPTLSelect kept = m_cursor.KeptRange();
        SetFont(chosen, &kept, 0);
        if (kept.length <= 1) ClearSelection();
      } else if (answer == MISSINGCHARS_CANCEL) {
        group.Close();
        ClearSelection();
        View()->OnEditUndo();
        return -1;
      }
    }
  } else {
    ClearSelection();
  }
  EnsureCaretVisible();
  DrawFrameMarks(1);
  ShowCaretMark();
  return 0;
}

void CTextEditor::DeleteBack() {
  if (m_cursor.SpansText()) {
    DeleteForward();
    return;
  }
  if (!View()->HasPermission(VIEW_PERM_MODIFY)) {
    AfxMessageBox(wxString::FromUTF8(kNoEditingSecurity), MB_OK | MB_ICONSTOP);
    return;
  }
  if (!m_cursor.CaretLine()) return;
  HideCaretMark();
  ZPTLine* line = m_cursor.CaretLine();
  int32_t index = std::max(m_cursor.CaretIndex(), int32_t{0});
  if (!zpTLGotoPrevChar(&line, &index)) {
    // The start of the chain: nothing before the caret.
    ShowCaretMark();
    return;
  }
  // Over a soft hyphen to the character before it.
  if (zpTLIsSoftHyphen(line, index)) zpTLGotoPrevChar(&line, &index);
  m_cursor.PlaceCaret(line, index);
  DeleteForward();
}

void CTextEditor::DeleteForward() {
  if (!View()->HasPermission(VIEW_PERM_MODIFY)) {
    AfxMessageBox(wxString::FromUTF8(kNoEditingSecurity), MB_OK | MB_ICONSTOP);
    return;
  }
  if (!m_cursor.CaretLine()) return;
  TEUndoGroup group(Select(), u"delete", View()->GetMouseMode());
  if (m_cursor.SpansText()) {
    HideCaretMark();
    EraseFrameMarks(0);
    DeleteSelectedText();
    if (ReflowAndAlign(2) != 0) ShowLastError();
    DrawFrameMarks(1);
    ShowCaretMark();
    return;
  }
  HideCaretMark();
  ZPTLine* line = m_cursor.CaretLine();
  int32_t index = std::max(m_cursor.CaretIndex(), int32_t{0});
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
    m_cursor.PlaceCaret(line, std::min(index, line->count));
    if (ReflowAndAlign(2) != 0) ShowLastError();
  }
  ShowCaretMark();
}

void CTextEditor::DeleteSelection() {
  TEUndoGroup group(Select(), u"delete", View()->GetMouseMode());
  DeleteSelectedText();
  HideCaretMark();
  EraseFrameMarks(0);
  if (ReflowAndAlign(2) != 0) ShowLastError();
  DrawFrameMarks(1);
  ShowCaretMark();
}

void CTextEditor::DeleteSelectedText() {
  if (!m_cursor.AnchorLine() || !m_cursor.CaretLine()) return;
  ZPTLSelect* range = m_cursor.NewRangeToCaret();
  m_cursor.Deselect();
  HideCaretMark();
  EraseFrameMarks(0);
  if (!range) {
    ClearSelection();
    return;
  }
  ZPTLine* start = nullptr;
  int32_t startIndex = 0;
  zpTLSelectGetStart(range, &start, &startIndex);
  ZPTextGalley* box = start ? start->galley : m_cursor.CaretLine()->galley;
  // The character after the range is where the caret stands afterwards, wherever the lines go.
  ZPTLine* after = nullptr;
  int32_t afterIndex = 0;
  zpTLSelectGetEnd(range, &after, &afterIndex);
  if (after) zpTLGetCharForEdit(after, afterIndex);
  if (zpTLSelectDelete(range) != 0) ShowLastError();
  free(range);
  m_cursor.DropAnchor();
  ZPTLine* first = zpTLGetFirstLine(box ? zpGalleyGetFirstLine(box) : m_cursor.CaretLine());
  int32_t found = 0;
  if (ZPTLine* at = zpTLFindEditChar(first, &found)) {
    m_cursor.PlaceCaret(at, found);
  } else {
    m_cursor.PlaceCaret(first, 0);
  }
  m_cursor.MoveCaret(zpTLFixPosition);
  ClearSelection();
  DrawFrameMarks(1);
  ShowCaretMark();
}

int CTextEditor::CheckTypedRun() {
  m_typingRun.Close();
  if (m_timers.Running(TE_TIMER_TYPING)) m_timers.Kill(TE_TIMER_TYPING);
  if (!m_cursor.CaretLine() || !m_typingRun.FirstChar()) return 1;
  int32_t runAt = 0;
  ZPTLine* line = zpTLFindCharLine(m_cursor.CaretLine(), m_typingRun.TakeFirstChar(), &runAt);
  if (!line) return 1;
  ZPTLSelect* run = zpTLSelectBetween(line, runAt, m_cursor.CaretLine(), m_cursor.CaretIndex());
  if (!run) return 1;
  ichar missing = 0;
  const int has = zpTLSelectHasMissingChars(run, &missing);
  if (!has) {
    free(run);
    return 1;
  }
  m_cursor.KeepRange(*run);
  free(run);
  ZPFont* runFont = zpTLGetFontAt(line, runAt + 1, nullptr, nullptr);
  ZPFont* chosen = nullptr;
  const int answer = AskForSubstituteFont(this, &m_cursor.KeptRange(), runFont, &chosen);
  if (answer < 0) {
    // Without the window system no font can be chosen: the user is told which character is missing.
    char name[256] = "";
    if (runFont) zpFontGetName(runFont, name, sizeof name);
    const wxString message = wxString::Format(
        "Missing Characters\n\nThe font %s cannot show the character U+%04X that was typed.",
        wxString::FromUTF8(dvkFontNameSkipSubset(name)), unsigned(missing));
    AfxMessageBox(message, MB_OK | MB_ICONWARNING);
  }
  m_cursor.Deselect();
  extend = 0;
  if (answer == MISSINGCHARS_OK && chosen) {
    ZPTLSelect run = m_cursor.KeptRange();
    SetFont(chosen, &run, 1);
  }
  return 0;
}

int CTextEditor::CheckTypedRunInSelection(ZPTLSelect* sel) {
  if (!sel) return 1;
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!zpTLSelectGetStart(sel, &line, &index) || !line || index >= line->count) return 1;
  m_typingRun.SetFirstChar(line->chars[index]);
  // The check lends the selection's record to its dialog; the selection is as it was afterwards.
  const bool selected = m_cursor.HasSelection();
  m_cursor.Deselect();
  const int result = CheckTypedRun();
  if (selected) m_cursor.Select(m_cursor.KeptRange());
  return result;
}
