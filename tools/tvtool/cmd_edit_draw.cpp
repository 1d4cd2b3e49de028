/*
 * Turns the words of one step into a TvDrawStep, then carries that step out on a page or
 * selection. Parsing touches no document: it fills a local step and copies it to the caller only
 * once every word has passed, so a refused step leaves *out as it was. Running trusts those checks
 * and branches on the kind. Dashing goes straight to the selection, while a shape is drawn inside
 * an undo group that is closed on success or discarded on error, and only then becomes the
 * selection.
 */
#include "tools/tvtool/cmd_edit_draw.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "content/zpcolour.h"
#include "content/zpvisual.h"
#include "content/zppagedraw.h"
#include "edit/zpselect.h"
#include "edit/zpselect_border.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"

namespace {

// The whole word must be consumed, so "12pt" and an empty word fail. from_chars also reads "inf"
// and "nan", which isfinite turns away. The limit bounds the magnitude, so negative values pass
// and callers that can't take them test for that themselves.
bool number(const std::string& word, float limit, float* out) {
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *out);
  return ec == std::errc() && end == word.data() + word.size() && std::isfinite(*out) && std::fabs(*out) <= limit;
}

ZPColour gray(float level) {
  ZPColour c{};
  c.kind = ZP_CS_DEVICE_GRAY;
  c.count = 1;
  c.components[0] = level;
  zpMatrixSetIdentity(&c.patternMatrix);
  return c;
}

// Dash presets by name; the numbers of the rest are the user's.
struct Preset {
  const char* name;
  int preset;  // 0: solid
};
constexpr Preset kPresets[] = {{"solid", 0}, {"dotted", 1}, {"dashed", 2}};

}  // namespace

bool tvtoolParseDrawStep(const std::string& name, const std::vector<std::string>& words, TvDrawStep* out,
                         std::string* why) {
  TvDrawStep step;
  if (name == "set-dash") {
    step.kind = TvDrawStep::Dash;
    if (words.size() == 1) {
      for (const Preset& p : kPresets) {
        if (words[0] != p.name) continue;
        // The preset's lengths are copied, so the step owns its list just as it does with typed
        // lengths.
        int32_t n = 0;
        const int32_t* a = zpDashPreset(p.preset, &n);
        step.dash.assign(a, a + n);
        *out = step;
        return true;
      }
    }
    for (const std::string& w : words) {
      float d = 0;
      // A fraction such as 2.5 is refused here, which keeps the cast to int32_t below exact.
      if (!number(w, 1000, &d) || d < 0 || d != std::trunc(d)) {
        *why = "set-dash takes solid, dotted, dashed or whole lengths from 0 to 1000, not '" + w + "'";
        return false;
      }
      step.dash.push_back(static_cast<int32_t>(d));
    }
    *out = step;
    return true;
  }
  step.kind = name == "draw-line"      ? TvDrawStep::Line
              : name == "draw-rect"    ? TvDrawStep::Rect
              : name == "draw-polygon" ? TvDrawStep::Polygon
                                       : TvDrawStep::Ellipse;
  std::vector<std::string> rest = words;
  // Options come last.
  while (rest.size() >= 2 && rest[rest.size() - 2].rfind("--", 0) == 0) {
    // Pairs are peeled off the end, so when an option is repeated the leftmost one is applied last
    // and wins: "--width 2 --width 3" gives 2. A coordinate such as -5 has a single dash and stays
    // in rest.
    const std::string option = rest[rest.size() - 2], value = rest.back();
    float v = 0;
    if (option == "--width") {
      if (!number(value, 1000, &v) || v < 0) return *why = "--width takes a width from 0 to 1000 points", false;
      step.width = v;
    } else if (option == "--stroke" || option == "--fill") {
      // -1 marks no paint; a typed negative level is refused, so only "none" can produce it.
      if (value == "none") v = -1;
      else if (!number(value, 1, &v) || v < 0) return *why = option + " takes a gray level from 0 to 1 or none", false;
      (option == "--stroke" ? step.stroke : step.fill) = v;
    } else {
      return *why = "unknown option '" + option + "'", false;
    }
    rest.resize(rest.size() - 2);
  }
  const bool polygon = step.kind == TvDrawStep::Polygon;
  // 64 corners are 128 words, and a page number makes 129. The other shapes need exactly four
  // coordinates, which the copy into box relies on.
  if (polygon ? rest.size() < 4 || rest.size() > 129 : rest.size() != 4 && rest.size() != 5)
    return *why = name + (polygon ? " takes [PAGE] and 2 to 64 corners X Y" : " takes [PAGE] X0 Y0 X1 Y1") +
                  " [--width W] [--stroke G] [--fill G]",
           false;
  size_t first = 0;
  // A page number makes the count of words odd.
  if (rest.size() % 2 == 1) {
    char* end = nullptr;
    long value = std::strtol(rest[0].c_str(), &end, 10);
    // A word without digits yields 0 and fails the lower bound; "2x" fails because *end is not the
    // terminator.
    if (!end || *end || value < 1 || value > 1000000) return *why = "PAGE '" + rest[0] + "' is not a page number", false;
    step.hasPage = true;
    step.page = static_cast<int32_t>(value);
    first = 1;
  }
  std::vector<float> values;
  for (size_t i = first; i < rest.size(); i++) {
    float v = 0;
    if (!number(rest[i], 14400, &v)) return *why = "'" + rest[i] + "' is not a number (at most 14400)", false;
    values.push_back(v);
  }
  if (polygon) {
    // With the page word skipped the count is even, so every value has its partner.
    for (size_t i = 0; i + 1 < values.size(); i += 2) step.points.push_back(ZPPoint{values[i], values[i + 1]});
  } else {
    for (size_t i = 0; i < 4; i++) step.box[i] = values[i];
  }
  *out = step;
  return true;
}

int tvtoolRunDrawStep(ZPSelect* select, ZPPage* page, int32_t pageIndex, const TvDrawStep& step) {
  if (step.kind == TvDrawStep::Dash) {
    int rc = zpSelectSetDash(select, pageIndex, step.dash.data(), static_cast<int32_t>(step.dash.size()));
    if (!rc) printf("dash preset: %d\n", zpSelectGetDashPreset(select, pageIndex));
    return rc;
  }
  const ZPColour stroke = gray(step.stroke), fill = gray(step.fill);
  const ZPColour* s = step.stroke >= 0 ? &stroke : nullptr;
  const ZPColour* f = step.fill >= 0 ? &fill : nullptr;
  const float* b = step.box;
  // The rectangle is filled Y before X: box 10 20 30 40 becomes {20, 10, 40, 30}. Normalising lets
  // the user give opposite corners in either order; the line reads box directly and keeps its ends
  // as typed.
  ZPRect r{b[1], b[0], b[3], b[2]};
  dvkRectNormalise(&r);
  // Indexed by Kind, so the order must follow the enum. The empty entry is Dash, which has already
  // returned.
  static const char* const kLabels[] = {"add line", "add rectangle", "add ellipse", "", "add polygon"};
  const char* label = zpGStrTr(kLabels[step.kind]);
  ZPPolygonRequest polygon{};
  ZPRect polygonBox{};
  if (step.kind == TvDrawStep::Polygon) {
    // The request borrows the points, box and colours, so these must stay alive until the draw
    // call returns.
    polygon.points = step.points.data();
    polygon.count = static_cast<int32_t>(step.points.size());
    polygon.box = &polygonBox;
    polygon.record = 1;
    polygon.stroke = s;
    polygon.fill = f;
    polygon.width = step.width;
  }
  if (int rc = zpSelectUndoBegin(select, label)) return rc;
  // A null shape can mean failure or nothing to draw, and only the error code tells them apart, so
  // a stale code must not survive to this point.
  dvkErrorClear();
  ZPVisual* v = nullptr;
  switch (step.kind) {
    case TvDrawStep::Line: v = zpPageDrawLine(page, b[0], b[1], b[2], b[3], nullptr, 1, s, f, step.width); break;
    case TvDrawStep::Rect: v = zpPageDrawRect(page, &r, nullptr, label, 1, s, f, step.width); break;
    case TvDrawStep::Polygon: v = zpPageDrawPolygon(page, &polygon); break;
    default: v = zpPageDrawEllipse(page, &r, nullptr, 1, s, f, step.width); break;
  }
  int rc = v ? 0 : dvkErrorGetCode();
  if (rc) {
    zpSelectUndoDiscardOpenGroup(select);
    return rc;
  }
  rc = zpSelectUndoEndMark(select);
  // A group that can't be marked for this reason still counts as success, including when nothing
  // was drawn.
  if (rc == DVK_ERR_NOT_AVAILABLE) rc = 0;
  if (!v) {
    printf("nothing drawn: the shape is empty\n");
    return rc;
  }
  zpSelectClear(select);
  if (!rc) rc = zpSelectAppend(select, page, v);
  const ZPRect box = zpVisualGetBBox(v);
  // Adding 4 skips "add ", so the untranslated label prints as "line" or "rectangle".
  if (!rc) printf("drawn: %s %g %g %g %g\n", kLabels[step.kind] + 4, box.left, box.bottom, box.right, box.top);
  return rc;
}
