// The link-text tool of the page view (mouse mode 9): keeps one chosen chain of text boxes,
// numbers its boxes on screen in flow order, and links or unlinks boxes by clicks.
//
// The numbers are state drawn by the view's paint (DrawNumbers with the paint's device context);
// every other caller only asks for the areas of the numbers to be painted again.
#pragma once
#include <cstdint>
#include <vector>

#include "gui/view/orvalounekview_private.h"

class COrvaloUnekView;
class wxDC;
struct DVKDoc;
struct DVKPage;
struct ZPTLine;

// One box of the chosen chain as the view shows it: its page, its number in flow order (from 1)
// and its rectangle in client pixels, grown by 2 pixels.
struct TextLinkMark {
  int32_t page;
  int number;
  ViewRect rect;
};

class TextLinkTool {
 public:
  explicit TextLinkTool(COrvaloUnekView* view) : view(view) {}
  // Gives back the analysis pages it holds (the view deletes it before its document goes).
  ~TextLinkTool();
  TextLinkTool(const TextLinkTool&) = delete;
  TextLinkTool& operator=(const TextLinkTool&) = delete;

  bool HasChain() const { return chain != nullptr; }
  // Takes the numbers off the screen and forgets the chain.
  void Reset();
  // The click of mode 9 (client point): chooses the chain of the box under it, links the box after
  // the chain or takes it out when the chain holds it; one undo step.
  void OnLButtonDown(unsigned flags, ViewPoint client);
  // Delete forgets the chain; other keys do nothing. True when the key was taken.
  bool OnKeyDown(int key);
  // Cuts every box of the chain apart, as one undo step; the chain is forgotten.
  void DisconnectChain();
  // Splits the chain's boxes at their paragraphs, as one undo step; the chain stays chosen.
  void SplitChain();
  // With invalidate (or outside the paint: without a device context) the areas of the numbers are
  // painted again; the paint passes its device context and the numbers are drawn on it.
  void DrawNumbers(int invalidate, wxDC* paintDC = nullptr);
  void EraseNumbers() { DrawNumbers(1); }
  // After an undo step recorded in mode 9: the chain of the step's box (that of the line the step
  // recorded) becomes the chosen one (none: none).
  void TakeUndoneChain(ZPTLine* line);
  // The boxes of the chain on the view's visible pages, in flow order.
  std::vector<TextLinkMark> Marks() const;
  // The number of boxes of the chain (0 without one).
  int32_t BoxCount() const;

  ZPTLine* chain = nullptr;        // the chain being built, or none
  COrvaloUnekView* view = nullptr;  // not owned

 private:
  // An analysis page given up loses its text blocks (they are built anew from the content, without
  // the links between them): the pages the tool edited stay held, once each, until it goes.
  void Hold(DVKPage* page);
  std::vector<DVKPage*> held;
  DVKDoc* heldFrom = nullptr;  // the editor document they belong to
};
