// What the frame's and the application's command handlers share.
#pragma once
#include <functional>

class CMainFrame;
class COrvaloUnekView;
class CTextEditor;
struct TextCommandState;

// Records "not available in this version" naming the handler and shows it to the user.
void ReportCommandNotInVersion(const char* handler);

// ---- The form-field commands (mainfrm_commands_forms.cpp) ----
// The next-field command's step on the view: the widget of the current page's next editable text
// field after the selected widget, in the page's field order, is selected and opened for typing
// and its tip shown. Its field dictionary, or null (nothing changed) when the page has none.
struct ZPDict;
ZPDict* GoToNextTextField(COrvaloUnekView* view);

// ---- The text commands (mainfrm_commands_text*.cpp) ----
// What the text command rules look at, gathered from the frame's active view, its text editor
// and its object tool; id tells which attributes the rule needs (0: all of them).
TextCommandState GatherTextCommandState(CMainFrame& frame, unsigned id);
// The boxes show the font and the size of the edited text (or of the first picked text block).
void ShowTextFormatBoxes(CMainFrame& frame);

// The view's text editor while it edits a block in place (Text edit or Text Plus mode with a
// current text line); null otherwise.
CTextEditor* EditingTextEditor(COrvaloUnekView* view);
// The frame's dialog commands (mainfrm_commands_textdlgs.cpp): the underline (kind 0) or
// strike-through (1) options of the edited text, the last options chosen of each kind, and the
// find-by-size and find-by-font dialogs shown preset from the view's edited text.
struct ZPTextDecoration;
void RunDecorationDialog(CMainFrame& frame, int kind);
void SetLastDecoration(CMainFrame& frame, int kind, const ZPTextDecoration* decoration);
const ZPTextDecoration* GetLastDecoration(CMainFrame& frame, int kind);
void ShowFontSizeSearch(CMainFrame& frame, COrvaloUnekView* view);
void ShowFontSearch(CMainFrame& frame, COrvaloUnekView* view);
// Runs change inside one undo group labelled with string labelId, on the view's document.
void InTextUndoGroup(COrvaloUnekView* view, unsigned labelId, const std::function<void()>& change);
