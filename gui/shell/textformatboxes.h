// The text format bar's boxes: the font box (command 1560), whose entries are the font commands
// 10000 and on, and the font-size box (1138) with its preset sizes. They show the font and the
// size of the text at the caret of the in-place editor (or of the selection) and hand a choice to
// the frame's commands; what is applied, and when, is the frame's (mainfrm_commands_text.cpp).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <wx/combobox.h>

#include "gui/view/textattribs.h"

class CMainFrame;
class COrvaloUnekView;
class CTextEditor;

// The font box: a drop-down of font names. Its entries are filled when it opens (filler gives the
// names), so a document's own fonts are listed with the installed ones.
class TextFontBox : public wxComboBox {
 public:
  TextFontBox(wxWindow* parent, int id, const wxSize& size);
  // The names the box lists, asked for each time it opens.
  void SetFiller(std::function<std::vector<std::string>()> filler) { m_filler = std::move(filler); }
  // Fills the entries from the filler now.
  void Refill();
  // Shows a font name unless the user is typing in the box; empty shows "No Common Font".
  void ShowFontName(const std::string& name);
  // The name of entry n (the font command 10000 + n); empty past the entries.
  std::string EntryName(unsigned n) const;
  // The name in the edit field.
  std::string CurrentName() const;

 private:
  std::function<std::vector<std::string>()> m_filler;
};

// The size box: an editable drop-down of the preset sizes.
class TextSizeBox : public wxComboBox {
 public:
  TextSizeBox(wxWindow* parent, int id, const wxSize& size);
  // Shows a size text ("" for mixed sizes) unless the user is typing in the box.
  void ShowSizeText(const std::string& text);
  std::string CurrentText() const;
};

// The font box's text for text of several fonts: string 703, "No Common Font".
std::string NoCommonFontText();

// Whether focus is in the window or one of its children.
bool HasFocusWithin(const wxWindow* window);

// The boxes of the frame's bars; null when the bar does not show them.
TextFontBox* FindTextFontBox(const wxWindow* frame);
TextSizeBox* FindTextSizeBox(const wxWindow* frame);

// What the text command rules look at, gathered from the frame's active view, its text editor
// and its object tool; id tells which attributes the rule needs (0: all of them).
TextCommandState GatherTextCommandState(CMainFrame& frame, unsigned id);
// The names the font box lists: the active document's fonts and the installed ones.
std::vector<std::string> TextFontNames(CMainFrame& frame);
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
