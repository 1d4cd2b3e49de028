// The frame's switches for what the text editor shows: text box frames and invisible characters.
// The preferences keep the switches (written with the others when the program ends); the active
// view's editor shows the change at once.
#include "gui/controls/appprefs.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "pdf/zpsettings.h"
#include "text/zptline.h"

namespace {
// A view switch changed what every page shows: the view and its comparison view draw again.
void RedrawSwitched(COrvaloUnekView* view) {
  if (!view) return;
  view->RedrawAll();
  view->InvalidateComparisonView();
}
}  // namespace

void CMainFrame::OnToggleTextFrames() {
  AppPrefs* prefs = GetAppPrefs();
  COrvaloUnekView* view = ActiveView();
  CTextEditor* editor = view && view->IsTextEditActive() ? view->FindTextEditor() : nullptr;
  // The marks shown go with the old setting, and come back with the new one.
  if (editor && editor->Cursor().CaretLine()) {
    editor->HideCaretMark();
    editor->EraseFrameMarks(0);
  } else if (editor) {
    editor->EraseAllTextFrames();
  }
  prefs->showTextBoxes = prefs->showTextBoxes ? 0 : 1;
  if (!editor) return;
  if (editor->Cursor().CaretLine()) {
    editor->DrawFrameMarks(1);
    editor->ShowCaretMark();
  } else if (prefs->showTextBoxes) {
    editor->DrawAllTextFrames(0);
  }
}

void CMainFrame::OnToggleShowInvisibles() {
  AppPrefs* prefs = GetAppPrefs();
  prefs->showInvisibles = prefs->showInvisibles ? 0 : 1;
  COrvaloUnekView* view = ActiveView();
  CTextEditor* editor = view && view->IsTextEditActive() ? view->FindTextEditor() : nullptr;
  // Text Plus shows no invisible characters whatever the setting.
  if (editor && editor->TextPlusMode()) return;
  zpSetShowInvisibles(prefs->showInvisibles);
  if (editor && editor->Cursor().CaretLine()) {
    if (prefs->showInvisibles) zpTLShowInvisibles(editor->Cursor().CaretLine());
    else zpTLHideInvisibles(editor->Cursor().CaretLine());
    editor->InvalidateChain(editor->Cursor().CaretLine(), true);
  }
  // The renderers take the switch at their next drawing (the page view hands it to its worker).
  RedrawSwitched(view);
}

void CMainFrame::OnToggleOutlines() {
  if (!GetActiveMdiWindow()) return;
  AppPrefs* prefs = GetAppPrefs();
  prefs->showOutlines = prefs->showOutlines ? 0 : 1;
  zpSetShowOutlines(prefs->showOutlines);
  RedrawSwitched(ActiveView());
}

void CMainFrame::OnShowChanges() {
  AppPrefs* prefs = GetAppPrefs();
  prefs->showChanges = prefs->showChanges ? 0 : 1;
  RedrawSwitched(ActiveView());
}
