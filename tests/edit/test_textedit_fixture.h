// Text lines on the page with undo: characters placed and shown on the page, boxes around lines,
// the chain's text, and undoing the newest group.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "text/zptlchars.h"
#include "edit/zpselect.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "text/test_zptline_fixture.h"

class TextEditTest : public TextLineTest {
 protected:
  ZPSelect* select = nullptr;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TextLineTest::SetUp());
    select = zpDocGetSelect(doc);
    ASSERT_NE(select, nullptr);
  }

  // A line of the text after the given one, its characters placed from (100, baseline) and added
  // to the page in order.
  ZPTLine* placed(const std::string& s, ZPTLine* after = nullptr, float baseline = 200) {
    ZPTLine* l = line(s, after);
    l->start = ZPPoint{100, baseline};
    l->baseline = baseline;
    ZPPoint pen{100, baseline};
    zpTLPlaceChars(l, 0, l->count, &pen);
    for (int32_t i = 0; i < l->count; i++) zpPageAddVisual(page, l->chars[i]);
    return l;
  }

  // A chain of placed lines, 20 points apart.
  std::vector<ZPTLine*> placedChain(const std::vector<std::string>& texts) {
    std::vector<ZPTLine*> lines;
    for (const std::string& t : texts)
      lines.push_back(placed(t, lines.empty() ? nullptr : lines.back(), 200 - 20 * float(lines.size())));
    return lines;
  }

  // A text box (a Text group on the page) holding the lines.
  ZPTextGalley* box(const std::vector<ZPTLine*>& lines) {
    auto* g = static_cast<ZPTextGalley*>(dvkChainAlloc(page->visPool, sizeof(ZPTextGalley)));
    memset(g, 0, sizeof *g);
    g->group.header.type = ZPVISUAL_GROUP;
    g->group.kind = ZPGROUP_TEXT;
    g->firstLine = lines.empty() ? nullptr : lines.front();
    for (ZPTLine* l : lines) l->galley = g;
    zpPageAddVisual(page, &g->group.header);
    return g;
  }

  // The texts of the chain's lines, each followed by '|'.
  static std::u16string chainText(ZPTLine* any) {
    std::u16string out;
    for (ZPTLine* l = zpTLGetFirstLine(any); l; l = l->next) out += text(l) + u"|";
    return out;
  }

  // The characters of the page's display list in order (groups entered).
  std::u16string pageText() {
    std::u16string out;
    for (ZPVisual* v = zpVisualWalkNext(page->head); v; v = zpVisualWalkNext(v))
      if (ZPText* t = zpVisualAsText(v)) out += char16_t(t->chars->chars[0].code);
    return out;
  }

  // Undoes the newest group; false when that failed.
  bool undo() {
    ZPUndoInfo* info = zpSelectUndo(select);
    EXPECT_NE(info, nullptr) << dvkErrorGetMessage();
    zpUndoInfoFree(info);
    return info != nullptr;
  }
};
