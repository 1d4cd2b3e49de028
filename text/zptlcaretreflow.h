// The reflow of a story after an edit at a text editor's caret: the caret's character is the
// document's edit character, the story is laid out again and the caret is found again at that
// character, wherever the layout put it. The window's text editor and tvtool type reflow through
// it after every key.
#pragma once
#include <cstdint>

struct ZPTLine;

// Lays out the caret's story again (mode 1: only the caret's line, zpTLReflowLine; else the whole
// chain, zpTLReflow) with the caret (*line, *index) made the edit character first (on a soft hyphen,
// which the layout may take away, the character before it). When the text no longer fits a single
// box that may grow, the chain is laid out once more, the box first let grow when letGrow is set.
// The caret then stands at its character again (at the end of the story's last line when the
// character went) and the page of its line counts as edited. 0; or the error code with the caret at
// the start of the story.
int zpTLReflowAtCaret(ZPTLine** line, int32_t* index, int mode, int letGrow);
