// The link-text tool of the page view (mouse mode 9): keeps one chosen chain of text boxes,
// numbers its boxes on screen in flow order, and links or unlinks boxes by clicks.
#pragma once

class COrvaloUnekView;
struct ZPTLine;

class TextLinkTool {
 public:
  explicit TextLinkTool(COrvaloUnekView* view) : view(view) {}

  bool HasChain() const { return chain != nullptr; }

  ZPTLine* chain = nullptr;        // the chain being built, or none
  COrvaloUnekView* view = nullptr;  // not owned
};
