// The link hit windows: a transparent child window of the page view's canvas over each link of the
// pages shown. In the hand mode the pointer over a link shows in the status bar what the link does,
// a press shows feedback and a click (press and release inside the window) follows the link; in
// every other mode the window passes the mouse on to the canvas, so links do not hinder the tools.
#pragma once
#include <cstdint>
#include <string>

#include <wx/window.h>

#include "runtime/viewdest.h"
#include "runtime/zpmatrix.h"

class COrvaloUnekDoc;
class COrvaloUnekView;
struct ZPDict;

// Action kinds of a hit window's destination (and link kinds of its source).
enum : int {
  HIT_LINK_NONE = 1,
  HIT_LINK_GOTO = 2,
  HIT_LINK_GOTOR = 3,
  HIT_LINK_URI = 4,
  HIT_LINK_LAUNCH = 5,
};

// What a hit window keeps of its link: the link's number, the target page (-1 none), the link
// annotation and its action (the document's; not owned), the link kind, the link's rectangle in
// page points (the page's own orientation) and the target text (a file name or web address).
struct HitLinkSource {
  int32_t id = 0;
  int32_t targetPage = -1;
  ZPDict* annot = nullptr;
  ZPDict* action = nullptr;
  int kind = HIT_LINK_NONE;
  ZPRect rect{};
  std::string target;
};

// The link kind of an action type name ("GoTo", "GoToR", "URI", "Launch"); HIT_LINK_NONE for any
// other or none.
int HitLinkKindOfAction(const char* actionType);

// The status-bar text that tells what a link does, by action kind: "Jump to page N" (page 0-based,
// none outside 0..65534), "Open file NAME" / "Cannot find the file NAME" for a target ending in
// ".pdf" in any case (whether the file exists), "Open link TEXT" for another file or link target,
// "Open website TEXT" with the first 127 characters of an address. Empty when there is nothing to
// say. Texts longer than the status buffer's 511 bytes are cut there.
std::string HitLinkStatusText(int kind, int32_t page, const std::string& target);

class COrvaloHitWnd : public wxWindow {
 public:
  // A window object for page, linked after previous (when given) and over view; the window itself
  // is made by CreateHitWindow.
  COrvaloHitWnd(int32_t page, COrvaloHitWnd* previous, COrvaloUnekView* view);
  // Takes itself out of its view's chain, so the chain never names a destroyed window (the canvas
  // destroys its children when it goes).
  ~COrvaloHitWnd() override;

  // Makes the window: transparent, hidden until shown, at x, y (parent's client pixels), width by
  // height. False when it cannot be made.
  bool CreateHitWindow(int x, int y, int width, int height, wxWindow* parent);
  // Copies the destination (name cut to 63 characters; the zoom only for an XYZ fit above 0.0001)
  // and the source; without a destination the action kind is the source's kind. 1.
  int SetLink(const ZPViewDest* dest, const HitLinkSource* source);
  // The document that follows the link; its editor document as it is now is remembered, so that a
  // window left from a document since replaced follows nothing.
  void SetDocument(COrvaloUnekDoc* doc);
  ZPRect GetLinkRect() const { return m_source.rect; }
  const ZPViewDest& GetDest() const { return m_dest; }
  const HitLinkSource& GetSource() const { return m_source; }
  int32_t GetPage() const { return m_nPage; }
  COrvaloHitWnd* GetNext() const { return m_pNext; }
  void SetNext(COrvaloHitWnd* next) { m_pNext = next; }
  bool IsPressed() const { return m_bPressed != 0; }
  // Forgets the view (it is going): the window no longer forwards or unlinks itself.
  void ForgetView() { m_pView = nullptr; }

  // ---- Mouse (the window's own handlers; points in its client pixels)
  void OnLButtonDown(wxMouseEvent& event);
  void OnLButtonUp(wxMouseEvent& event);
  void OnLButtonDblClk(wxMouseEvent& event);
  void OnMouseMove(wxMouseEvent& event);
  void OnSetCursor(wxSetCursorEvent& event);
  void OnPaint(wxPaintEvent& event);
  // The wheel always goes on to the canvas: a link under the pointer never stops scrolling.
  void OnMouseWheel(wxMouseEvent& event) { ForwardToView(event); }

  // The keyboard stays with the canvas: a link never takes the focus.
  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return false; }

 private:
  // Hands a mouse event to the view's canvas at the same place in the canvas's client pixels.
  void ForwardToView(wxMouseEvent& event);
  int ViewMouseMode() const;
  void FollowLink();

  ZPViewDest m_dest{};
  HitLinkSource m_source;
  COrvaloUnekDoc* m_pDocument = nullptr;
  const void* m_pEditorDoc = nullptr;  // the document's editor document when it was set
  int m_bPressed = 0;
  COrvaloHitWnd* m_pNext = nullptr;
  int32_t m_nPage = -1;
  COrvaloUnekView* m_pView = nullptr;
};
