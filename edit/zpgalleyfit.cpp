// Character sizes of text lines made from analysed paragraphs.
#include "edit/zpgalleyfit.h"

#include <cmath>

#include "content/zpvisual.h"
#include "content/zptextvisual.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"
#include "text/zptext.h"
#include "text/zptline.h"
#include "text/zptlstyle.h"

namespace {

// The top-left corner's height with the quad turned upright by minus angle (degrees).
float uprightTop(const ZPQuad& quad, double angle) {
  const double r = angle * M_PI / 180.0;
  // At 90 degrees this comes to -pt[1].x, so heights on a turned line are measured across its
  // baseline.
  return static_cast<float>(-quad.pt[1].x * std::sin(r) + quad.pt[1].y * std::cos(r));
}

}  // namespace

int zpTLNormaliseBulletSuperscript(ZPTLine* line) {
  if (!line || line->count < 3 || !line->chars) return 0;
  int32_t i = line->count - 1;
  while (i > 0 && icharIsSpace(zpTLGetUnichar(line, i))) i--;
  if (i <= 0) return 0;
  // Counts the leading characters without rise; none means the line opens raised and is left
  // alone.
  int32_t a = 0;
  while (a < i - 1 && zpTextGetRise(line->chars[a]) == 0) a++;
  if (a < 1 || a >= i) return 0;
  for (int32_t k = a; k < i; k++)
    if (!(zpTextGetRise(line->chars[k]) > 0)) return 0;
  // The raised run needs 8 characters and at least as many as the lead: with i = 12, a = 2 gives
  // 10 and passes, a = 5 gives 7 and fails.
  if (i - a < 8 || i - a < a) return 0;
  const ZPQuad firstQuad = zpVisualGetQuad(line->chars[0]);
  const double angle = dvkQuadGetAngle(&firstQuad);
  const ZPQuad raisedQuad = zpVisualGetQuad(line->chars[a]);
  const float v = (uprightTop(firstQuad, angle) - uprightTop(raisedQuad, angle)) * 0.5f;
  for (int32_t k = a; k <= i; k++) {
    zpVisualAsText(line->chars[k])->rise = 0;
    if (int rc = zpTLSetCharAttrib(line, line->chars[k], 0)) return rc;
  }
  for (int32_t k = 0; k < a; k++) {
    const float size = zpTextGetFontSize(line->chars[k]);
    // Rise is relative to font size, so equal shifts need separate values: a shift of 3 at size 12
    // is 0.25.
    if (size > 0) zpVisualAsText(line->chars[k])->rise = -v / size;
  }
  zpTLSetChanged(line);
  return 0;
}
