// Paragraphs in a galley box for the line-break search: a box made in the test, text lines in it,
// a paragraph dict on the closing mark, and every ordinary character 5 points wide (10-point text).
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include "pdf/zpfdict.h"
#include "text/test_zptline_fixture.h"
#include "text/zpstyle.h"
#include "text/zptljustify_internal.h"

class JustifyTest : public TextLineTest {
 protected:
  std::vector<ZPTextGalley*> boxes;

  void TearDown() override {
    for (ZPTextGalley* g : boxes) {
      free(g->runaround);
      free(g);
    }
    TextLineTest::TearDown();
  }

  // A box from x 0 to width and from y 0 up to height.
  ZPTextGalley* box(float width, float height = 300) {
    auto* g = static_cast<ZPTextGalley*>(calloc(1, sizeof(ZPTextGalley)));
    g->group.header.bbox = ZPRect{height, 0, 0, width};
    boxes.push_back(g);
    return g;
  }

  ZPDict* paraDict(std::initializer_list<std::pair<const char*, float>> reals = {}) {
    ZPDict* d = zpDictCreate(doc);
    zpDictPutName(d, "Type", "Para");
    for (auto& [key, value] : reals) zpStyleSetReal(d, key, value);
    return d;
  }

  // The paragraph text (ending with its mark) on the box's first line, then spare empty lines of
  // the box; the lines in order.
  std::vector<ZPTLine*> para(const std::string& text, ZPTextGalley* g, ZPDict* dict, int spare = 20,
                             ZPTLine* after = nullptr) {
    std::vector<ZPTLine*> lines{line(text + "\n", after, g)};
    ZPTLine* first = lines[0];
    zpVisualAsText(first->chars[first->count - 1])->paraStyle = dict;
    first->baseline = g->group.header.bbox.top - 10;
    for (int k = 0; k < spare; k++) lines.push_back(line("", lines.back(), g));
    return lines;
  }

  // Parameters of the alignment and the paragraph's characters, their widths set here.
  int prepare(ZPJustify& js, ZPTLine* first, int align) {
    zpJustifySetParams(align, &js);
    int rc = zpJustifyPrepare(&js, first);
    for (uint64_t k = 0; k < js.count; k++) {
      JC& c = js.chars[k];
      c.width = c.visual && c.visual->font == control ? 0 : 5;
    }
    return rc;
  }

  int search(ZPJustify& js, ZPTLine* first, int align) {
    int rc = prepare(js, first, align);
    return rc ? rc : zpJustifySearchPrepared(&js);
  }

  // The candidate lines as text: a search hyphen shows as '-', the paragraph mark as '|', a line
  // break as '/'.
  static std::vector<std::string> layout(const ZPJustify& js) {
    std::vector<std::string> out;
    for (JLine* l = js.sentinel.next; l; l = l->next) {
      std::string s;
      for (JWord* w = l->wordsHead; w; w = w->next)
        for (int32_t k = 0; k < w->length; k++) {
          uint16_t v = w->chars[k].value;
          s += v == 10 ? '|' : v == 13 ? '/' : char(v);
        }
      out.push_back(s);
    }
    return out;
  }
};
