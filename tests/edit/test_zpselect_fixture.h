// Pages read from small content streams for the selection's tests: the selection of the page's
// document, its visuals found by where their boxes start, and what the selection holds.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "content/content_testutil.h"
#include "document/zpdoc_state.h"
#include "edit/zpselect.h"
#include "edit/zpselect_internal.h"

// A 1 x 1 grey image XObject, for the object it is given as.
inline const char* const kSelectImage = "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                                        "/BitsPerComponent 8 /Length 1 >>\nstream\n\x80\nendstream";

class SelectPageTest : public ContentFileTest {
 protected:
  ZPSelect* sel() { return doc->select; }
  // The first visual of a type whose box starts at left (paths: not clipping paths).
  ZPVisual* at(float left, uint8_t type = ZPVISUAL_PATH) {
    for (ZPVisual* v = page->head.next; v; v = zpVisualWalkNext(v))
      if (v->type == type && !zpVisualIsClipPath(v) && std::fabs(v->bbox.left - left) < 0.01f) return v;
    return nullptr;
  }
  // The non-null slots' visuals.
  std::vector<ZPVisual*> held() {
    int32_t n = 0;
    ZPVisual** slots = zpSelectGetSlots(sel(), &n);
    std::vector<ZPVisual*> out;
    for (int32_t i = 0; i < n; i++)
      if (slots[i]) out.push_back(slots[i]);
    return out;
  }
  ZPVisual* groupOf(ZPVisual* first, ZPVisual* last) {
    return zpPageCreateTransparencyGroup(page, first, last, 1.0f, 0, 0);
  }
};
