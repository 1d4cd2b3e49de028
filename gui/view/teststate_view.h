// The page view's objects for the test state: tests wait on them rather than on time.
#pragma once
#include <string>

#include <wx/gdicmn.h>

class COrvaloUnekView;

// {"selected": N, "hitWindows": [[left, top, right, bottom], ...]}: the objects the object tool
// holds selected, and the link hit windows that are shown, in pixels of the frame whose screen
// place is frameAt (as frame.png); "null" without a view.
std::string ViewObjectsStateJson(COrvaloUnekView* view, const wxPoint& frameAt);

// {"editing": B, "caretPage": N, "caretIndex": N, "caretLine": TEXT, "block": TEXT, "selection":
// TEXT, "caretShown": B, "framesShown": B, "typingRun": B, "accelTable": N, "keystrokeMs": [MS,
// ...]}: the in-place text editor's block (the text of the caret's chain, paragraph marks as "\n"),
// caret and selection, and in test runs each character key's time until the view showed it;
// "null" without a view or editor. accelTable is the frame's table, given by the caller.
std::string ViewTextEditorStateJson(COrvaloUnekView* view, int accelTable);

// {"boxes": N, "marks": [[page, number, left, top, right, bottom], ...], "story": TEXT}: the Link
// text tool's chosen chain (its box count, 0 without one), the numbered marks the paint draws on
// the visible pages (client pixels of the view's canvas) and the chain's text (paragraph marks as
// "\n"); "null" without a view or tool.
std::string ViewTextLinkStateJson(COrvaloUnekView* view);
