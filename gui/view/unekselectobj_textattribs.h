// The text format commands on text blocks picked with the Object tool: every selected block that is
// itself a text box (not one inside a selected group) takes the change over its whole text, through
// the view's in-place editor pointed at that block for the step; the whole command is one undo
// step.
#pragma once
#include <string>

class COrvaloUnekView;
class CTextEditor;
class UnekSelectObj;
struct ZPDoc;
struct ZPFont;
struct ZPObj;
struct ZPTLSelect;

// One command's context, handed to the step of every block.
struct TextBlockCommand {
  COrvaloUnekView* view = nullptr;
  ZPDoc* document = nullptr;       // set by the walk
  float value = 0;                 // the font size
  int flag = 0;                    // strike-through, superscript
  const void* argument = nullptr;  // the font, the alignment value, the leading name
  std::u16string label;            // the undo label; empty for commands whose step opens its own
  int result = 0;                  // preset to 1 by bold, italic and the decorations
  const char* attributeName = nullptr;  // "TextAlign" for the alignment
  bool wholeTextSelection = false;      // the editor's selection is the block's text during the step
};
// The editor's step for one block: the editor points at the block; sel is the block's whole text.
using TextBlockStep = void (*)(CTextEditor& editor, ZPTLSelect* sel, TextBlockCommand& command);

// The view's object tool holds the selection (the tool keeps its view to itself, so the view is
// what these take).
// The common walk: nothing without a document or the modify right; one undo group with the
// command's label around the steps of every selected text block; the areas before and after drawn
// again and the document marked modified. The number of blocks visited.
int ApplyToSelectedBlocks(COrvaloUnekView& view, TextBlockCommand& command, TextBlockStep step);

// The commands. Each answers the number of blocks changed (bold and italic: 0 when a block could
// not take the style).
int ToggleSelectedBlocksBold(COrvaloUnekView& view);
int ToggleSelectedBlocksItalic(COrvaloUnekView& view);
int SetSelectedBlocksDecoration(COrvaloUnekView& view, int strike);
int SetSelectedBlocksScript(COrvaloUnekView& view, int super);
int SetSelectedBlocksFont(COrvaloUnekView& view, ZPFont* font);
int SetSelectedBlocksFontSize(COrvaloUnekView& view, float size);
int SetSelectedBlocksTextAlign(COrvaloUnekView& view, const ZPObj* value);
int SetSelectedBlocksLeadingByName(COrvaloUnekView& view, const char* name);
