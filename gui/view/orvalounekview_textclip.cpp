// The Edit commands while a block is edited in place: the text editor copies, cuts and pastes its
// text; the object tool keeps them in its own modes.
#include "gui/controls/appprefs.h"
#include "gui/controls/resource.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"

bool COrvaloUnekView::IsTextClipboardActive() const {
  return IsTextEditActive() && m_pTextEditor && m_pTextEditor->Cursor().CaretLine();
}

bool COrvaloUnekView::TextClipboardCommandState(unsigned id) const {
  if (!IsTextClipboardActive()) return false;
  CTextEditor& editor = *m_pTextEditor;
  const bool selected = editor.HasSelection() ||
                        editor.Cursor().SpansText();
  switch (id) {
    case ID_EDIT_COPY: return selected && (HasPermission(VIEW_PERM_COPY) || HasPermission(VIEW_PERM_FILL_FORMS));
    case ID_EDIT_CUT: return selected && HasPermission(VIEW_PERM_MODIFY);
    case ID_EDIT_PASTE:
    case ID_EDIT_PASTEASPLAINTEXT: return HasPermission(VIEW_PERM_MODIFY) && editor.CanPaste();
    case ID_EDIT_SELECTALL: return true;
    default: return false;
  }
}

bool COrvaloUnekView::TextClipboardCommand(unsigned id) {
  CViewPresetBracket preset(this);
  if (!IsTextClipboardActive()) return false;
  CTextEditor& editor = *m_pTextEditor;
  switch (id) {
    case ID_EDIT_COPY: editor.Copy(); return true;
    case ID_EDIT_CUT: editor.Cut(); return true;
    case ID_EDIT_PASTE: editor.Paste(); return true;
    case ID_EDIT_PASTEASPLAINTEXT: {
      // One paste with the formatting preference off: the clipboard's plain text.
      AppPrefs* prefs = GetAppPrefs();
      const int kept = prefs ? prefs->pasteWithFormatting : 0;
      if (prefs) prefs->pasteWithFormatting = 0;
      editor.Paste();
      if (prefs) prefs->pasteWithFormatting = kept;
      return true;
    }
    case ID_EDIT_SELECTALL: editor.SelectAll(); return true;
    default: return false;
  }
}
