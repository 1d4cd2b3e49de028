// The in-place text editor's special typing: a character of the character palette inserted in its
// own font, the letter case of the selection, and whether (and in which font) a character can be
// shown.
#include "gui/view/tespecial.h"

#include <algorithm>
#include <cstdlib>

#include "text/zptlchars.h"
#include "text/zptlselect.h"
#include "edit/zptlselect_set.h"
#include "edit/zptlstyledinsert.h"
#include "fonts/zpfontsearch.h"
#include "fonts/zprawfont.h"
#include "fonts/zpunicode.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "gui/view/teundo.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"

namespace {

constexpr const char* kNoEditingSecurity =
    "The permissions set for this document do not allow editing.\nChoose Document->Security... to modify the "
    "permissions.";

}  // namespace

// ---- Rules

int ChangeCaseOfCommand(unsigned id) {
  if (id >= ID_CHANGECASE_CAPITALISE && id <= ID_CHANGECASE_CAPITALISE_LAST) return int(id - ID_CHANGECASE_CAPITALISE);
  return 3;
}

int ChangeSelectionCase(ZPTLSelect* selection, int mode) {
  if (mode < 1 || mode > 3) {
    DVKERR(DVK_ERR_INVALID_ARG, "ChangeSelectionCase: mode %d", mode);
    return DVK_ERR_INVALID_ARG;
  }
  if (!selection) return 0;
  // The engine counts its modes from 0: upper, lower, title.
  return zpTLSelectChangeCase(selection, mode - 1);
}

ZPFont* ChooseFontForChar(uint32_t ch, ZPFont* font, const std::function<bool(ZPFont*, uint32_t)>& has,
                          const std::function<ZPFont*()>& find) {
  if (ch <= 32) return font;
  if (font && has(font, ch)) return font;
  return find();
}

ZPTLSelect* EditorSelectedRange(const CTextEditor& editor) {
  const TETextCursor& cursor = editor.Cursor();
  if (!cursor.CaretLine() || !cursor.SpansText()) return nullptr;
  return cursor.NewRangeToCaret();
}

// ---- The editor

ZPFont* CTextEditor::FindFontForChar(ZPDoc* doc, uint32_t ch, ZPFont* font) {
  return ChooseFontForChar(
      ch, font,
      [](ZPFont* f, uint32_t c) {
        // A character beyond 16 bits is shown from its pair of halves, which the check cannot take.
        if (c > 0xFFFF) return true;
        // A font looked up by name has its program read only when something asks for it.
        zpFontGetRawFont(f, nullptr);
        int hasWidth = 1;
        const bool shows = zpFontCheckChar(f, ichar(c), nullptr, &hasWidth, 0) == 0;
        dvkErrorClear();
        return shows;
      },
      [&]() -> ZPFont* {
        ViewHost* host = ViewHost::Get();
        if (host) host->ShowStatusText("Loading fonts...");
        ZPFont* substitute = doc ? zpFontFindSubstitute(doc, font, ichar(ch)) : nullptr;
        dvkErrorClear();
        if (host) host->ShowStatusText(wxString());
        return substitute;
      });
}

bool CTextEditor::CanShowChar(uint32_t ch) {
  if (m_cursor.CaretIndex() < 0 || !m_cursor.CaretLine()) return false;
  if (ch < 32) return true;
  ZPTLSelect* range = EditorSelectedRange(*this);
  ZPFont* font = zpTLGetFontAt(m_cursor.CaretLine(), m_cursor.CaretIndex(), range, nullptr);
  free(range);
  dvkErrorClear();
  return FindFontForChar(View() ? View()->GetPdfDoc() : nullptr, ch, font) != nullptr;
}

void CTextEditor::InsertSpecial(uint32_t ch, ZPFont* font) {
  if (!m_cursor.CaretLine() || m_cursor.CaretIndex() < 0 || !font) return;
  if (!View()->HasPermission(VIEW_PERM_MODIFY)) {
    AfxMessageBox(wxString::FromUTF8(kNoEditingSecurity), MB_OK | MB_ICONSTOP);
    return;
  }
  TEUndoGroup group(Select(), u"insert", View()->GetMouseMode());
  if (m_cursor.SpansText()) DeleteSelectedText();
  HideCaretMark();
  EraseFrameMarks(0);
  ClearSelection();
  ZPTLine* line = m_cursor.CaretLine();
  const int32_t at = std::clamp(m_cursor.CaretIndex(), int32_t{0}, line->count);
  // The character before the caret (or the caret's own) is found again after the insertion.
  const bool preceded = at > 0;
  zpTLGetCharForEdit(line, preceded ? at - 1 : at);
  if (zpTLInsertCharWithFont(line, at, ch, font) != 0) {
    ShowLastError();
  } else {
    InvalidateLine(line, nullptr);
    ZPTextGalley* box = line->galley;
    int32_t found = 0;
    if (ZPTLine* edit = zpTLFindEditChar(zpTLGetFirstLine(box ? zpGalleyGetFirstLine(box) : line), &found)) {
      const int32_t units = ch >= 0x10000 ? 2 : 1;
      m_cursor.PlaceCaret(edit, preceded ? found + 1 + units : found + units);
      m_cursor.PlaceCaret(std::min(m_cursor.CaretIndex(), edit->count));
    }
    if (ReflowAndAlign(2) != 0) {
      AfxMessageBox("Reflow error:" + wxString::FromUTF8(dvkErrorGetMessage()), MB_OK | MB_ICONSTOP);
      InvalidateLine(m_cursor.CaretLine(), nullptr);
    }
  }
  group.Close();
  DrawFrameMarks(1);
  ShowCaretMark();
}

void CTextEditor::ChangeLetterCase(int mode) {
  if (!m_cursor.CaretLine() || !View()) return;
  if (!View()->HasPermission(VIEW_PERM_MODIFY)) {
    AfxMessageBox(wxString::FromUTF8(kNoEditingSecurity), MB_OK | MB_ICONSTOP);
    return;
  }
  ZPTLSelect* range = EditorSelectedRange(*this);
  if (!range) return;
  ZPTLSelect kept = *range;
  free(range);
  HideCaretMark();
  EraseFrameMarks(0);
  {
    TEUndoGroup group(Select(), u"Change Letter Case", View()->GetMouseMode());
    if (ChangeSelectionCase(&kept, mode) != 0) ShowLastError();
    // A letter of the other case that its font lacks is offered a substitute font.
    CheckTypedRunInSelection(&kept);
    if (ReflowAndAlign(2) != 0) ShowLastError();
  }
  // The characters stay; the reflow may have moved them to other lines of the chain.
  kept.line = m_cursor.CaretLine();
  SetSelection(&kept);
  DrawFrameMarks(1);
  ShowCaretMark();
  UpdateUI();
}
