// The Text Plus marching frame of the in-place editor: the text box under the mouse (its page, its
// rectangle in the page's own space, its group visual) and, while the frame shows round it, the
// phase of the frame's marching dots. The editor draws the frame and runs its timer.
#pragma once
#include <cstdint>
#include <cstring>

#include "runtime/zpmatrix.h"

struct ZPVisual;

class TELinkFrame {
 public:
  int32_t Page() const { return m_page; }
  const ZPRect& Rect() const { return m_rect; }
  // The box's group visual; null when the mouse is over no box.
  ZPVisual* Group() const { return m_group; }
  void SetGroup(ZPVisual* group) { m_group = group; }
  // Whether the mouse is over the box it was over before.
  bool IsOver(int32_t page, const ZPRect& rect) const {
    return page == m_page && std::memcmp(&m_rect, &rect, sizeof rect) == 0;
  }
  void HoverOver(int32_t page, const ZPRect& rect, ZPVisual* group) {
    m_page = page;
    m_rect = rect;
    m_group = group;
  }

  bool IsShown() const { return m_shown; }
  int32_t Phase() const { return m_phase; }
  void Show(int32_t page) {
    m_page = page;
    m_shown = true;
  }
  void Step() { m_phase = (m_phase + 1) % 5; }
  // The frame goes, and the box with it: the box entered again shows it again.
  void Hide() {
    m_shown = false;
    m_rect = ZPRect{0, 0, 0, 0};
  }
  // The document goes: no box is under the mouse.
  void Forget() {
    m_group = nullptr;
    m_shown = false;
  }

 private:
  int32_t m_page = -1;
  ZPRect m_rect{0, 0, 0, 0};
  ZPVisual* m_group = nullptr;
  bool m_shown = false;
  int32_t m_phase = 0;
};
