// Text boxes built by hand on a loaded page: one line per text ('\n' a paragraph mark) placed 20
// points apart from the box's top, the box joining the chain after the given line and heading the
// page's galley list.
#pragma once
#include <string>
#include <vector>

#include "document/zpdoc_state.h"
#include "text/test_zptline_fixture.h"
#include "text/zptlgalley.h"
#include "text/zpdoclayout.h"

class GalleyBoxTest : public TextLineTest {
 protected:
  ZPTextGalley* box(const std::vector<std::string>& texts, ZPTLine* after = nullptr,
                    ZPRect bounds = ZPRect{200, 10, 100, 150}) {
    auto* g = reinterpret_cast<ZPTextGalley*>(zpVisualCreate(page->visPool, ZPVISUAL_TEXT_GALLEY, nullptr));
    EXPECT_NE(g, nullptr);
    g->group.kind = ZPGROUP_TEXT;
    g->vAlign = 'T';
    g->galleyId = static_cast<uint32_t>(zpDocNewGalleyId(doc));
    g->group.header.bbox = bounds;
    dvkRectToQuad(&g->group.header.quad, &bounds);
    ZPTLine* prev = after;
    float y = bounds.top;
    for (const std::string& t : texts) {
      prev = line(t, prev, g);
      if (!g->firstLine) g->firstLine = prev;
      prev->box = ZPRect{y, bounds.left, y - 20, bounds.right};
      prev->baseline = y - 15;
      y -= 20;
      for (int32_t i = 0; i < prev->count; i++) zpGroupAppendChild(&g->group.header, prev->chars[i]);
    }
    zpPageAddVisual(page, &g->group.header);
    g->nextGalley = page->galleys;
    page->galleys = g;
    return g;
  }
};
