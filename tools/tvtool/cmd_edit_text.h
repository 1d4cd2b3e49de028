// Text editing as the editor's text tool does it, shared by tvtool type and the text steps of
// tvtool edit: a document opened as the editor opens it, pages opened for editing (their text made
// text lines and galleys), the caret of a click, entering a block, and typing and deleting each
// followed by the block's reflow, through the engine calls the window's text editor makes in the
// same order (gui/view/teinput.cpp, teline.cpp, tecore.cpp).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct DVKDoc;
struct DVKPage;
struct Runway;
struct ZPDoc;
struct ZPFont;
struct ZPPage;
struct ZPTLine;
struct ZPVisual;

// An editor document on a run context of its own; the pages opened for editing stay held until it
// goes.
struct TvEditorDoc {
  Runway* runway = nullptr;
  DVKDoc* doc = nullptr;
  std::map<int32_t, DVKPage*> pages;  // by 0-based index

  explicit TvEditorDoc(const char* path);
  ~TvEditorDoc();
  TvEditorDoc(const TvEditorDoc&) = delete;
  TvEditorDoc& operator=(const TvEditorDoc&) = delete;

  ZPDoc* core() const;
  // Page n (1-based) opened for editing: its engine page, or NULL with the error recorded.
  ZPPage* openPage(int32_t n);
  // Writes every opened page again from its display list and saves the document as out. 0 or the
  // error code.
  int save(const char* out);
};

// 0 when the editor document has the page (1-based), else the status of the usage error said.
struct TvArgs;
int tvtoolCheckEditPage(const TvArgs& args, TvEditorDoc& edit, int32_t pageNumber);
// The page opened for editing; NULL with "page N: " and the error said.
ZPPage* tvtoolOpenEditPage(TvEditorDoc& edit, int32_t pageNumber);

// Every page of the document held while a document-wide run (find and replace, font changes)
// edits them, so that what the run changes on a page stays until the save. Undo records hold
// pages: they are flushed before the pages go, the last page first.
struct TvHeldPages {
  explicit TvHeldPages(TvEditorDoc& edit);
  ~TvHeldPages();
  TvHeldPages(const TvHeldPages&) = delete;
  TvHeldPages& operator=(const TvHeldPages&) = delete;

  // False when a page could not be had (the error is recorded).
  bool ok() const { return complete; }
  // The page of 0-based index i and its count of edits made since it was read.
  DVKPage* page(int32_t i) const { return held[size_t(i)]; }
  int32_t edits(int32_t i) const;
  // The page joins the pages the document writes again at its save.
  void keep(int32_t i);

  TvEditorDoc& edit;
  std::vector<DVKPage*> held;
  bool complete = false;
};

// A place in a chain of text lines: before the character at index of line.
struct TvTextPos {
  ZPTLine* line = nullptr;
  int32_t index = 0;
};

// The caret of a click of the editor's text tool at the point (the page's own space): the text line
// in or near a box under the point (tolerance 2 points) and the caret position in it nearest to the
// point. False when no line lies there.
bool tvtoolNearestPos(ZPPage* page, float x, float y, TvTextPos* out);
// Whether any text box of the page holds a character.
bool tvtoolPageHasTextLines(ZPPage* page);
// Whether a text box of the page runs on into another page's box, or waits for a stored link to
// one: such a page must stay while a run goes on, for the chains to stay whole.
bool tvtoolPageLinksOtherPages(ZPPage* page);
// A point of page pageNumber (1-based) as shown (from the lower-left corner after /Rotate) turned
// into the page's own space, as the window turns a click. False without a document.
bool tvtoolShownToOwn(TvEditorDoc& edit, int32_t pageNumber, float* x, float* y);
// The position n characters on (n < 0: back) over the lines of the chain, stopping at its ends;
// how many characters it moved over in *moved (may be NULL).
TvTextPos tvtoolStepPos(TvTextPos from, int32_t n, int32_t* moved);
// The character at the position, or NULL at the chain's end.
ZPVisual* tvtoolCharAt(TvTextPos pos);
// The position of a character of the chain of line; false when the chain no longer holds it.
bool tvtoolFindChar(ZPTLine* line, ZPVisual* character, TvTextPos* out);
// What the editor does once it has shown what a step changed: every line of the chain of line gives
// up its changed mark, so the next reflow lays out only what the next step changes.
void tvtoolTakeChanges(ZPTLine* line);

// The editor's steps, in the order the window's text editor takes them: entering the block of the
// caret, each key with the reflow of the block after it, leaving the block.
//
// Entering: the block's invisible characters are shown and text running out of a box of a linked
// chain flows on into the next box (one undo step). 0 or the error code.
int tvtoolBeginEditing(ZPDoc* doc, TvTextPos* caret);
// Leaving: the invisible characters of the page's boxes are hidden again.
void tvtoolEndEditing(ZPPage* page);
// The reflow after a change at the caret: the caret's character is the document's edit character,
// the chain is reflowed (a single box that may grow grows once when its text no longer fits), and
// the caret is found again at that character; the chain takes its changes. 0 or the error code.
int tvtoolReflowAtCaret(TvTextPos* caret);
// Types the UTF-8 text at the position (font NULL and size 0: those of the text there) as one undo
// step "edit" followed by the reflow. The number of characters typed in *typed, and the position
// after the last of them in *caret (either may be NULL). 0 or the error code.
int tvtoolTypeText(ZPDoc* doc, TvTextPos at, const std::string& utf8, ZPFont* font, float size, int32_t* typed,
                   TvTextPos* caret);
// Delete and Backspace: the character after the caret (at a line's end the next line's first, over a
// soft hyphen) or before it is deleted as one undo step "delete", followed by the reflow; the caret
// stands where the character was. *deleted (may be NULL) is 1, or 0 when there was none to delete
// (the chain's end or start, the story's last paragraph mark). 0 or the error code.
int tvtoolDeleteForward(ZPDoc* doc, TvTextPos* caret, int32_t* deleted);
int tvtoolDeleteBack(ZPDoc* doc, TvTextPos* caret, int32_t* deleted);
// Deletes count characters from the position on as the editor deletes a selection, as one undo step
// (the story's last paragraph mark stays), followed by the reflow. 0 (also for count <= 0) or the
// error code.
int tvtoolDeleteText(ZPDoc* doc, TvTextPos from, int32_t count);
// Types the UTF-8 text one character at a time (a surrogate pair is one keystroke) as a user types,
// each character its own undo step followed by its reflow, from the position on. The characters
// typed in *typed and the median milliseconds of a keystroke in *median. 0 or the error code.
int tvtoolTypeKeystrokes(ZPDoc* doc, TvTextPos at, const std::string& utf8, ZPFont* font, float size, int32_t* typed,
                         double* median);
// The UTF-8 text as the keys that type it, one character each (a surrogate pair one key). 0 or the
// error code.
int tvtoolSplitKeystrokes(const std::string& utf8, std::vector<std::string>* keys);
