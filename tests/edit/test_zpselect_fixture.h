// Pages read from small content streams for the selection's tests: the selection of the page's
// document, its visuals found by where their boxes start, and what the selection holds.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/content_testutil.h"
#include "content/zpgroup.h"
#include "content/zpvisual.h"
#include "document/zpdoc_state.h"
#include "edit/zpselect.h"
#include "edit/zpselect_internal.h"

// A 1 x 1 grey image XObject, for the object it is given as.
inline const char* const kSelectImage = "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                                        "/BitsPerComponent 8 /Length 1 >>\nstream\n\x80\nendstream";

// A list as letters: each path by the left edge of its box (a = 0, b = 10, ...), clipping paths W,
// images I, groups in brackets.
inline std::string visualLetters(ZPVisual* v) {
  std::string out;
  for (int n = 0; v && n < 100000; v = zpVisualGetNext(v), n++) {
    if (zpVisualIsGroup(v))
      out += "[" + visualLetters(zpGroupGetFirstChild(v)) + "]";
    else if (zpVisualIsImage(v))
      out += 'I';
    else if (v->type == ZPVISUAL_PATH)
      out += zpVisualIsClipPath(v) ? 'W' : static_cast<char>('a' + static_cast<int>(v->bbox.left + 0.5f) / 10);
  }
  return out;
}

// Checks that every visual's links agree with its neighbours' (a list an edit left broken reads
// wrong), from the list after head, and the children of its groups.
inline void expectLinksConsistent(ZPVisual* head) {
  for (ZPVisual* v = head->next; v; v = v->next) {
    EXPECT_EQ(v->prev, head) << zpVisualTypeName(v);
    if (ZPVisual* c = zpGroupGetFirstChild(v)) {
      EXPECT_EQ(c->prev, v);
      for (ZPVisual* x = c; x->next; x = x->next) EXPECT_EQ(x->next->prev, x);
    }
    head = v;
  }
}

class SelectPageTest : public ContentFileTest {
 protected:
  ZPSelect* sel() { return doc->select; }
  // The first visual of a type whose box starts at left (paths: not clipping paths).
  ZPVisual* at(float left, uint8_t type = ZPVISUAL_PATH) {
    for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v))
      if (v->type == type && !zpVisualIsClipPath(v) && std::fabs(v->bbox.left - left) < 0.01f) return v;
    return nullptr;
  }
  // The non-null slots' visuals.
  std::vector<ZPVisual*> held() { return zpSelectHeldVisuals(sel()); }
  ZPVisual* groupOf(ZPVisual* first, ZPVisual* last) {
    return zpPageCreateTransparencyGroup(page, first, last, 1.0f, 0, 0);
  }
};
