// Common attributes of the object selection: colours, colour space, line width, arrows, opacity, and
// the text attributes of selected text boxes. Read-only: nothing here changes a page.
#include "edit/zpselect_common.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "annots/zparrow.h"
#include "content/zpcolour.h"
#include "content/zpgroup.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_internal.h"
#include "text/zptlselect.h"
#include "edit/zptlselect_attribs.h"
#include "edit/zptlselect_para.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"

namespace {

constexpr int kMaxDepth = ZP_GROUP_STACK_SIZE;

ZPPage* loaded(ZPSelect* select, int32_t pageNum) {
  return select && select->doc ? zpDocGetLoadedPage(select->doc, pageNum) : nullptr;
}

// The selection's leaves, or none (an empty list) when there are more than limit of them.
struct Leaves {
  ZPVisual** array = nullptr;
  int32_t count = 0;
  bool refused = false;
  Leaves(ZPSelect* select, int32_t limit) {
    array = zpSelectGetLeafArray(select, &count);
    if (count > limit) {
      refused = true;
      count = 0;
    }
  }
  ~Leaves() { free(array); }
  Leaves(const Leaves&) = delete;
  Leaves& operator=(const Leaves&) = delete;
};

bool eligible(ZPVisual* v) {
  if (!zpVisualIsSelectable(v)) return false;
  if (v->type == ZPVISUAL_TEXT && zpTextIsSpecialFontChar(v)) return false;
  return !zpVisualIsBorderFrame(v) && !zpVisualIsBorderBackground(v) && !zpPathIsArrowHead(v);
}

bool fillsPlain(ZPVisual* v) { return zpVisualHasFillColour(v) != 0; }

// The width a pane shows: a path that only fills has one too (it draws none), so a filled shape
// and a stroked one given the same width agree.
float widthOf(ZPVisual* v) {
  if (v->type == ZPVISUAL_PATH && !zpVisualIsStroked(v)) return reinterpret_cast<ZPPath*>(v)->effectiveWidth;
  return zpVisualGetLineWidth(v);
}

int32_t componentsOf(int32_t kind) {
  switch (kind) {
    case ZP_CS_DEVICE_GRAY:
    case ZP_CS_CAL_GRAY: return 1;
    case ZP_CS_DEVICE_RGB:
    case ZP_CS_CAL_RGB: return 3;
    case ZP_CS_DEVICE_CMYK:
    case ZP_CS_CAL_CMYK: return 4;
    default: return 0;
  }
}

}  // namespace

// ---- Colour space -------------------------------------------------------------------------------

int32_t zpSelectGetColourKind(ZPSelect* select, int32_t* count, int32_t pageNum) {
  ZPPage* page = loaded(select, pageNum);
  if (!page || zpSelectCount(select) == 0) return ZP_CS_DEVICE_RGB;
  Leaves leaves(select, ZPSELECT_KIND_LEAF_LIMIT);
  if (leaves.refused || !leaves.array) return ZP_CS_DEVICE_RGB;
  auto counts = [](ZPVisual* v) { return zpVisualIsSelectable(v) && !zpVisualIsBorderFrame(v) && !zpVisualIsBorderBackground(v); };
  ZPColour last{};
  int32_t kind = 0, first = -1;
  for (int32_t i = 0; i < leaves.count && first < 0; i++) {
    ZPVisual* v = leaves.array[i];
    if (!counts(v)) continue;
    first = i;
    if (fillsPlain(v)) zpVisualGetFillColour(v, &last);
    if (zpVisualIsStroked(v)) zpVisualGetStrokeColour(v, &last);
    if (fillsPlain(v) || zpVisualIsStroked(v)) kind = last.kind;
  }
  for (int32_t i = first < 0 ? leaves.count : first; i < leaves.count; i++) {
    ZPVisual* v = leaves.array[i];
    if (!counts(v)) continue;
    ZPColour c{};
    if (zpVisualIsStroked(v)) zpVisualGetStrokeColour(v, &c);
    bool differs = zpVisualIsStroked(v) && c.kind != kind;
    if (fillsPlain(v)) zpVisualGetFillColour(v, &c);
    if (differs || (fillsPlain(v) && c.kind != kind)) {
      kind = ZP_CS_DEVICE_RGB;
      break;
    }
  }
  if (int32_t n = componentsOf(kind)) {
    if (count) *count = n;
    return kind;
  }
  if (count) *count = 1;
  ZPColour device{};
  int paints = 0;
  if (kind != 0 && zpColourResolve(page, &device, &last, &paints) == 0 && paints && componentsOf(device.kind)) {
    if (count) *count = componentsOf(device.kind);
    return device.kind;
  }
  dvkErrorClear();
  return ZP_CS_DEVICE_GRAY;
}

// ---- Common paint -------------------------------------------------------------------------------

namespace {

// Past the leaves that follow a split path in its list (they are part of it): the index of the
// last one, or i itself.
int32_t skipSplit(const Leaves& leaves, int32_t i) {
  ZPVisual* parent = zpVisualGetParent(leaves.array[i]);
  if (!parent) return i;
  while (i + 1 < leaves.count && zpVisualIsInside(leaves.array[i + 1], parent)) i++;
  return i;
}

bool passesOver(ZPVisual* split) { return zpPathGetRunMark(split) != 0x80; }

}  // namespace

void zpSelectGetCommonPaint(ZPSelect* select, int32_t pageNum, ZPColour* fill, ZPColour* stroke,
                            int32_t* fillState, int32_t* strokeState, float* width, int32_t* stroked) {
  if (!fill || !stroke || !fillState || !strokeState || !width) return;
  auto none = [&] {
    *fillState = *strokeState = ZPSELECT_NONE;
    *width = -1;
  };
  if (!loaded(select, pageNum) || zpSelectCount(select) == 0) return none();
  Leaves leaves(select, ZPSELECT_PAINT_LEAF_LIMIT);
  if (leaves.refused) return none();
  *fill = ZPColour{};
  *stroke = ZPColour{};
  bool haveFill = false, haveStroke = false;
  int32_t strokedState = 0;
  int32_t i = 0;
  while (i < leaves.count && !eligible(leaves.array[i])) i++;
  if (i < leaves.count) {
    ZPVisual* v = leaves.array[i];
    int32_t at = i;
    if (fillsPlain(v)) {
      zpVisualGetFillColour(v, fill);
      haveFill = true;
    } else if (zpPathIsClipPainted(v)) {
      *fillState = ZPSELECT_MIXED;
      if (passesOver(v)) i = skipSplit(leaves, i);
    }
    if (zpVisualIsStroked(leaves.array[at])) {
      zpVisualGetStrokeColour(leaves.array[at], stroke);
      haveStroke = true;
      strokedState = 1;
    }
    for (i++; i < leaves.count; i++) {
      v = leaves.array[i];
      if (!eligible(v)) continue;
      bool strokes = zpVisualIsStroked(v) != 0;
      if (strokedState != ZPSELECT_MIXED && (strokes ? 1 : 0) != strokedState) strokedState = ZPSELECT_MIXED;
      if (strokes) {
        ZPColour c{};
        zpVisualGetStrokeColour(v, &c);
        if (haveStroke && !zpColourIsSame(&c, stroke)) *strokeState = ZPSELECT_MIXED;
        *stroke = c;
        haveStroke = true;
      } else if (haveStroke) {
        *strokeState = ZPSELECT_MIXED;
      }
      bool split = zpPathIsClipPainted(v) != 0;
      if (fillsPlain(v) && !split) {
        ZPColour c{};
        zpVisualGetFillColour(v, &c);
        if (haveFill && !zpColourIsSame(&c, fill)) *fillState = ZPSELECT_MIXED;
        *fill = c;
        haveFill = true;
      } else if (haveFill) {
        if (split) {
          *fillState = ZPSELECT_MIXED;
          if (passesOver(v)) i = skipSplit(leaves, i);
        } else if (!zpVisualIsFilled(v)) {
          *fillState = ZPSELECT_MIXED;
        } else if (*fillState != ZPSELECT_MIXED) {
          *fillState = ZPSELECT_NONE;  // a pattern fill
        }
      }
    }
  }
  if (!haveFill && *fillState != ZPSELECT_MIXED) *fillState = ZPSELECT_NONE;
  if (!haveStroke) *strokeState = ZPSELECT_NONE;
  if (stroked) *stroked = strokedState;
  zpSelectGetCommonLineWidth(select, pageNum, width);
}

void zpSelectGetCommonLineWidth(ZPSelect* select, int32_t pageNum, float* width) {
  if (!width) return;
  *width = -1;
  if (!loaded(select, pageNum) || zpSelectCount(select) == 0) return;
  Leaves leaves(select, ZPSELECT_PAINT_LEAF_LIMIT);
  bool have = false;
  for (int32_t i = 0; i < leaves.count; i++) {
    ZPVisual* v = leaves.array[i];
    if (!zpVisualIsSelectable(v) || zpVisualIsBorderFrame(v)) continue;
    if (!fillsPlain(v) && !zpVisualIsStroked(v)) continue;
    float w = widthOf(v);
    if (!have) {
      *width = w;
      have = true;
    } else if (w != *width) {
      *width = -1;
      return;
    }
  }
}

// ---- Arrows -------------------------------------------------------------------------------------

void zpSelectGetCommonArrows(ZPSelect* select, int32_t* start, int32_t* end, int32_t pageNum) {
  if (!start || !end) return;
  *start = *end = 0;
  if (!loaded(select, pageNum) || zpSelectCount(select) == 0) return;
  Leaves leaves(select, ZPSELECT_KIND_LEAF_LIMIT);
  bool have = false;
  for (int32_t i = 0; i < leaves.count; i++) {
    ZPVisual* v = leaves.array[i];
    if (v->type != ZPVISUAL_PATH || !zpVisualIsSelectable(v)) continue;
    if (have && zpVisualGetGuideFlags(v)) continue;
    int s = 0, e = 0;
    zpPathGetArrowEnds(v, &s, &e);
    if (!have) {
      *start = s;
      *end = e;
      have = true;
      continue;
    }
    if (s != *start) *start = -1;
    if (e != *end) *end = -1;
  }
}

// ---- Opacity ------------------------------------------------------------------------------------

namespace {

// Folds one contribution into the common value; false when it differs.
bool fold(float* common, float value) {
  if (*common == ZPSELECT_NO_OPACITY) {
    *common = value;
    return true;
  }
  return *common == value;
}

float listOpacity(ZPVisual* v, int depth) {
  float common = ZPSELECT_NO_OPACITY;
  if (depth >= kMaxDepth) return common;
  for (; v; v = v->next) {
    if (zpVisualIsGroup(v)) {
      uint8_t kind = zpGroupGetKind(v);
      if (kind == ZPGROUP_SHADE || kind == ZPGROUP_FORM) {
        if (!fold(&common, zpVisualGetOpacity(v))) return -1;
      } else if (kind == ZPGROUP_SELECT || kind == ZPGROUP_CLIP || kind == ZPGROUP_TEXT) {
        float members = listOpacity(zpGroupGetFirstChild(v), depth + 1);
        if (members == -1) return -1;
        if (members != ZPSELECT_NO_OPACITY && !fold(&common, members)) return -1;
      }
      continue;
    }
    bool painted = v->type != ZPVISUAL_PATH || zpPathPaints(v);
    if (zpVisualIsSelectable(v) && painted && !zpVisualIsClipPath(v) && !fold(&common, zpVisualGetOpacity(v)))
      return -1;
  }
  return common;
}

}  // namespace

float zpVisualListCommonOpacity(ZPVisual* first) { return listOpacity(first, 0); }

float zpSelectGetOpacity(ZPSelect* select, int32_t pageNum) {
  if (!loaded(select, pageNum) || zpSelectCount(select) == 0) return 1;
  float common = ZPSELECT_NO_OPACITY;
  for (ZPVisual* v : zpSelectHeldVisuals(select)) {
    if (zpVisualIsGroup(v)) {
      uint8_t kind = zpGroupGetKind(v);
      if (kind == ZPGROUP_SHADE || kind == ZPGROUP_FORM) {
        if (!fold(&common, zpVisualGetOpacity(v))) return 1;
      } else if (kind == ZPGROUP_SELECT || kind == ZPGROUP_CLIP || kind == ZPGROUP_TEXT || kind == ZPGROUP_BORDER) {
        float members = zpVisualListCommonOpacity(zpGroupGetFirstChild(v));
        if (members == -1) return 1;
        if (members != ZPSELECT_NO_OPACITY && !fold(&common, members)) return 1;
      }
      continue;
    }
    if (!zpVisualIsSelectable(v) || zpVisualIsUnpaintedPath(v) || zpVisualIsClipOnlyPath(v)) continue;
    if (!fold(&common, zpVisualGetOpacity(v))) return 1;
  }
  return common == ZPSELECT_NO_OPACITY ? -1 : common;
}

// ---- Text boxes ---------------------------------------------------------------------------------

namespace {

// The selected boxes in slot order.
std::vector<ZPVisual*> selectedBoxes(ZPSelect* select) {
  std::vector<ZPVisual*> boxes;
  for (ZPVisual* v : zpSelectHeldVisuals(select))
    if (zpVisualIsGroup(v) && zpGroupIsText(v)) boxes.push_back(v);
  return boxes;
}

// Runs fn on a text selection of all the text of each selected box, in slot order, while it answers
// true; a box without text is passed over. The number of boxes seen.
template <typename Fn>
int32_t eachBox(ZPSelect* select, int32_t pageNum, Fn&& fn) {
  if (!loaded(select, pageNum)) return 0;
  int32_t seen = 0;
  for (ZPVisual* box : selectedBoxes(select)) {
    ZPTLSelect* text = zpTLSelectGalley(box);
    if (!text) {
      dvkErrorClear();
      continue;
    }
    seen++;
    bool more = fn(text);
    free(text);
    if (!more) break;
  }
  return seen;
}

}  // namespace

int zpSelectForEachGalley(ZPSelect* select, int32_t pageNum, ZPTLSelectGalleyOp op, const char16_t* label,
                          int32_t showPage, void* data) {
  if (!select || !op || zpSelectCount(select) == 0) return 0;
  if (!loaded(select, pageNum)) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  if (label) {
    if (int rc = zpSelectUndoBeginMarkIChar(select, label, showPage)) return rc;
  }
  int failed = 0;
  eachBox(select, pageNum, [&](ZPTLSelect* text) {
    if (int rc = op(text, data)) failed = dvkErrorCodeOr(rc);
    return failed == 0;
  });
  if (label) zpSelectUndoEndMark(select);
  return failed;
}

int zpSelectGalleysFitFont(ZPSelect* select, int32_t pageNum, ZPFont* font) {
  int fits = 1;
  eachBox(select, pageNum, [&](ZPTLSelect* text) {
    fits = zpTLSelectCanSetFont(text, font) ? 1 : 0;
    return fits == 1;
  });
  return fits;
}

namespace {

// The font that is the same in every box and the size they agree on.
ZPFont* commonFontSize(ZPSelect* select, int32_t pageNum, float* size) {
  ZPFont* font = nullptr;
  bool same = true;
  *size = -1;
  int32_t seen = eachBox(select, pageNum, [&](ZPTLSelect* text) {
    float s = -1;
    ZPFont* f = zpTLSelectGetCommonFontSize(text, &s);
    if (!font && *size == -1 && same && s != -1 && f) {
      font = f;
      *size = s;
      return true;
    }
    if (!f || f != font || s == -1 || std::fabs(s - *size) > 5e-4f) same = false;
    return same;
  });
  dvkErrorClear();
  if (!seen || !same) {
    *size = -1;
    return nullptr;
  }
  return font;
}

}  // namespace

ZPFont* zpSelectGetCommonFont(ZPSelect* select, int32_t pageNum) {
  float size = -1;
  return commonFontSize(select, pageNum, &size);
}

float zpSelectGetCommonFontSize(ZPSelect* select, int32_t pageNum) {
  float size = -1;
  commonFontSize(select, pageNum, &size);
  return size;
}

char* zpSelectGetCommonFontName(ZPSelect* select, int32_t pageNum) {
  char* name = nullptr;
  bool same = true;
  eachBox(select, pageNum, [&](ZPTLSelect* text) {
    int isParagraphFont = 0;
    char* n = zpTLSelectGetCommonFontName(text, &isParagraphFont);
    if (!n) {
      same = false;
    } else if (!name) {
      name = n;
      return true;
    } else {
      same = strcmp(n, name) == 0;
      free(n);
    }
    return same;
  });
  if (!same) {
    free(name);
    name = nullptr;
  }
  dvkErrorClear();
  return name;
}

int zpSelectGalleysHaveDecoration(ZPSelect* select, int32_t pageNum, int slot) {
  bool all = true;
  int32_t seen = eachBox(select, pageNum, [&](ZPTLSelect* text) {
    all = zpTLSelectHasDecoration(text, slot) != 0;
    return all;
  });
  return seen && all ? 1 : 0;
}

namespace {

int commonState(ZPSelect* select, int32_t pageNum, int (*state)(ZPTLSelect*)) {
  int first = 0;
  bool have = false, same = true;
  eachBox(select, pageNum, [&](ZPTLSelect* text) {
    int s = state(text);
    if (!have) {
      first = s;
      have = true;
    }
    same = s == first;
    return same;
  });
  return have && same ? first : 0;
}

}  // namespace

int zpSelectGetCommonBold(ZPSelect* select, int32_t pageNum) { return commonState(select, pageNum, zpTLSelectIsBold); }
int zpSelectGetCommonItalic(ZPSelect* select, int32_t pageNum) {
  return commonState(select, pageNum, zpTLSelectIsItalic);
}

ZPObj* zpSelectGetCommonParaAttrib(ZPSelect* select, int32_t pageNum, const char* name) {
  if (!name) return nullptr;
  ZPObj* value = nullptr;
  bool same = true;
  eachBox(select, pageNum, [&](ZPTLSelect* text) {
    ZPObj* v = zpTLSelectGetCommonParaAttrib(text, name, nullptr);
    if (!v) {
      same = false;
    } else if (!value) {
      value = v;
    } else {
      same = zpObjEqual(v, value) != 0;
    }
    return same;
  });
  dvkErrorClear();
  return same ? value : nullptr;
}

int zpSelectGalleysHaveTextRise(ZPSelect* select, int32_t pageNum) {
  bool all = true;
  int32_t seen = eachBox(select, pageNum, [&](ZPTLSelect* text) {
    float rise = 0;
    int32_t superscript = 0;
    all = zpTLSelectGetTextRise(text, &rise, &superscript) == 1;
    return all;
  });
  dvkErrorClear();
  return seen && all ? 1 : 0;
}

char16_t* zpSelectGetGalleyText(ZPSelect* select, int32_t pageNum) {
  char16_t* out = nullptr;
  eachBox(select, pageNum, [&](ZPTLSelect* text) {
    out = zpTLSelectGetText(text);
    return false;
  });
  return out;
}
