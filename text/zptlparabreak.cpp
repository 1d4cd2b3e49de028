#include "text/zptlparabreak.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "fonts/zpunicode.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "text/zpbidi.h"
#include "text/zpstyle.h"
#include "text/zptline.h"
#include "text/zptline_detect.h"
#include "text/zptlrunaround.h"
#include "text/zptlstyle.h"

namespace {

// Lines a paragraph or chain walk may visit: a damaged chain never hangs us.
constexpr int32_t kMaxWalk = 1 << 22;

bool isVertical(ZPTLine* line) {
  float size = 0;
  ZPFont* font = zpTLGetLineFont(line, &size);
  return font && zpFontGetWMode(font) == 1;
}

bool hasSpan(ZPTLine* line) { return zpTLGetRunaroundSpan(line, nullptr, nullptr, nullptr, nullptr) != 0; }

// Whether the edge of s moved from that of n, the line above it in one paragraph.
bool edgeMoves(ZPTLine* q, ZPTLine* n, ZPTLine* s) {
  if (isVertical(n)) {
    float threshold = std::min(n->size, s->size);
    return std::fabs(n->box.top - s->box.top) > threshold;
  }
  const float threshold = 1;
  const float diff = n->box.left - s->box.left;
  if (diff == 0) return false;
  if (hasSpan(n) || hasSpan(s)) {
    char* text = zpTLDebugStr(n);
    dvkTrace(__FILE__, __LINE__, "Ignoring potential para break due to profile: [%s]\n", text);
    free(text);
    return false;
  }
  if (n == q) {
    float indent = zpTLGetParaReal(q, "TextIndent");
    if (indent != 0 && std::fabs(diff - indent) <= threshold) return false;
  }
  return std::fabs(diff) > threshold;
}

// Breaks the paragraph that starts at q after each line whose successor's edge moved; 0 or the
// error code.
int breakParagraph(ZPTLine* q) {
  if (zpTLGetParaAlign(q) != 'L' || !zpTLGetParaAttribs(q, nullptr)) return 0;
  if (zpTLGetParaDirection(q) != 0 || zpTLGetParaReal(q, "DropCapRatio") > 1) return 0;
  int32_t steps = 0;
  for (ZPTLine* n = q; n && steps < kMaxWalk; n = n->next, steps++) {
    ZPTLine* s = n->next;
    if (!s || zpTLIsParaMarkAt(n, n->count - 1) || zpTLIsParaMarkAt(s, s->count - 1)) break;
    if (n->count == 0 || s->count == 0 || n->galley != s->galley) continue;
    if (!edgeMoves(q, n, s)) continue;
    if (int rc = zpTLBreakParaAfter(n)) return rc;
    if (int rc = zpTLDetectIndents(zpTLGetParaFirstLine(n))) return rc;
    return 0;  // the rest is a paragraph of its own, which the caller's walk visits next
  }
  return 0;
}

}  // namespace

int zpTLComputeIndentParaBreaks(ZPTLine* line) {
  if (!line) return 0;
  if (zpGetKeepTogether()) {
    dvkTrace(__FILE__, __LINE__, "Supressing zpTLComputeIndentParaBreaks()\n");
    return 0;
  }
  ZPTLine* q = zpTLGetParaFirstLine(line) == line ? line : zpTLGetNextPara(line);
  for (int32_t paras = 0; q && paras < kMaxWalk; q = zpTLGetNextPara(q), paras++)
    if (int rc = breakParagraph(q)) return rc;
  return 0;
}
