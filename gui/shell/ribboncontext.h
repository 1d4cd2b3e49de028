// The ribbon's contextual tabs: which kind of object the active view has selected (or whose text
// it edits), the tab that kind brings, and when that tab comes to the front. Once the user has
// opened a contextual tab, later selections bring theirs to the front; after the user moves to an
// ordinary tab while objects are selected, later selections only show their tab.
#pragma once
#include "gui/shell/ribbondef.h"

class COrvaloUnekView;
struct ZPSelect;

// Object kinds: 0 nothing suitable, 1 objects, 2 images only, 3 text, 4 images and text together,
// 5 drawing objects (no image and no text among them).
struct RibbonSelectionFacts {
  bool view = false;                // there is an active page view
  bool textEditorActive = false;    // the in-place text editor is the view's tool
  bool textBlockEdited = false;     // it has a text block in editing
  bool canModify = false;           // the view may change the document
  bool objectToolSelection = false; // the object tool is the view's tool and holds a selection
  bool onlyImagesAndText = false;   // the selection is images and text blocks only
  bool hasImages = false, hasText = false;
};
int RibbonContextKind(const RibbonSelectionFacts& facts);
// The contextual tab of a kind: 1 and 4 Object, 2 Image, 3 Text box, 5 Drawing, else none.
RibbonContext RibbonContextOfKind(int kind);

// What a selection holds: a group counts as its members do, a text group (or the border group
// that wraps one) as a text block.
void RibbonSelectionKinds(ZPSelect* select, bool& onlyImagesAndText, bool& hasImages, bool& hasText);
// The facts of a view (null: none).
RibbonSelectionFacts GatherRibbonSelectionFacts(COrvaloUnekView* view);

class RibbonContextSwitch {
 public:
  struct Step {
    RibbonContext show = RibbonContext::None;  // the one contextual tab to show, None: hide all
    bool activate = false;                     // bring it to the front
  };
  // The selection's kind changed.
  Step Select(int kind);
  // The user brought a tab to the front (contextual or not); ignored while busy.
  void TabChosen(bool contextual);
  void SetBusy(bool busy) { m_busy = busy; }
  int Kind() const { return m_kind; }
  bool ActivatesTabs() const { return m_activate; }

 private:
  int m_kind = 0;
  bool m_activate = false;
  bool m_busy = false;
};
