// The page view as the host of its tool rectangles: its layout, its document, its mouse mode, its
// canvas for repainting and the DC of the paint under way.
#pragma once
#include "gui/view/orvalounekrect.h"

class ViewRectHost : public OrvaloRectHost {
 public:
  explicit ViewRectHost(COrvaloUnekView* view) : m_pView(view) {}
  // The host of the view (made with the view); null for null.
  static ViewRectHost* Of(COrvaloUnekView* view);

  COrvaloUnekViewLayout& GetRectLayout() override;
  ZPDoc* GetRectDoc() override;
  DVKDoc* GetRectEditorDoc() override;
  int GetRectMouseMode() override;
  void InvalidateClientRect(const ViewRect& client, bool erase) override;
  wxDC* GetPaintDC() override;

 private:
  COrvaloUnekView* m_pView;
};
