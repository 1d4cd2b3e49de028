// The selection commands of the Edit menus on the page view: Delete Selection, Deselect All and
// the left-to-right and right-to-left marks typed at the caret. The rules that enable them are
// plain functions of what the view holds.
#pragma once
#include <cstdint>

class COrvaloUnekView;

// What the rules look at.
struct SelectionCommandFacts {
  int mouseMode = 0;
  bool objectsSelected = false;  // the object tool has a selection
  bool textEditing = false;      // a block is edited in place (a caret in its text)
  bool textSelected = false;     // the editor has a text selection
  bool canModify = false;        // the document allows changes
  bool linkChainChosen = false;  // the Link text tool has a chain of boxes chosen
};

// Delete Selection (3123), Deselect All (3059), LTR Marker (40422) and RTL Marker (40424): whether
// the command applies. Deleting needs a selection of objects (Object or Rotate mode) or of text
// being edited, and the right to change the document; deselecting needs either selection, or in
// the Link text mode a chosen chain of boxes; a mark
// needs text being edited that may be changed. False for other ids.
bool SelectionCommandRule(unsigned id, const SelectionCommandFacts& facts);
// The facts of a view.
SelectionCommandFacts GatherSelectionFacts(const COrvaloUnekView& view);

// The character a marker command types: U+200E for LTR, U+200F for RTL; 0 for other ids.
uint32_t DirectionMarkOf(unsigned id);
