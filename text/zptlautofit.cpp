/*
 * Fits the text of a chain of boxes by trial: it changes spacing, leading or sizes, lays the chain
 * out again and reads the fit state to choose the next step. Settings come from the attributes of
 * the chain's first box. With DoShrink or DoStretch on, sizes or leading are scaled by steps of
 * 0.95; otherwise searches for word and character spacing, leading, paragraph space and font size
 * run in that order. The scale reached lives in the first box's textScale and is stored in its
 * dict as TS, so a new scaling first undoes the old one.
 */
#include "text/zptlautofit.h"
#include "document/zpdoc_state.h"
#include "text/zptltab.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_set>
#include <vector>

#include "content/zpvisual.h"
#include "document/zppage.h"
#include "text/zptlchars.h"
#include "content/zptextvisual.h"
#include "fonts/zpfont.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "text/zpstyle.h"
#include "text/zptext.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptlreflow.h"
#include "text/zptlstyle.h"
#include "content/zpdoccontent.h"
#include "text/zpdoclayout.h"

namespace {

// ---- Settings ------------------------------------------------------------------------------------

enum class Kind { Int, Real };
// One setting: its dict key and where it sits in ZPAutofitSettings. Reading, comparing and writing
// all go through the byte offset, so kind must match the member's real type: Int for an int32_t,
// Real for a float.
struct Field {
  const char* key;
  Kind kind;
  size_t offset;
};

#define AF_INT(key, member) Field{key, Kind::Int, offsetof(ZPAutofitSettings, member)}
#define AF_REAL(key, member) Field{key, Kind::Real, offsetof(ZPAutofitSettings, member)}
// Switches in the order reading overlays them; then the limits.
const Field kSwitches[] = {
    AF_INT("DoStretch", doStretch),     AF_INT("StretchFonts", stretchFonts), AF_INT("StretchLeading", stretchLeading),
    AF_INT("DoShrink", doShrink),       AF_INT("ShrinkFonts", shrinkFonts),   AF_INT("ShrinkLeading", shrinkLeading),
    AF_INT("OnlyFitIfOverSet", onlyFitIfOverSet), AF_INT("Alignment", alignment), AF_INT("DoFontSize", doFontSize),
    AF_INT("DoParaSpace", doParaSpace), AF_REAL("MinParaSpace", minParaSpace), AF_REAL("MaxParaSpace", maxParaSpace),
    AF_INT("DoLeading", doLeading),     AF_INT("DoCharSpace", doCharSpace),   AF_INT("DoWordSpace", doWordSpace),
    AF_INT("fitting", fitting),
};
// The limits with the defaults that hold when neither scaling switch is on.
struct Limit {
  Field field;
  float fittingDefault;
};
const Limit kLimits[] = {
    {AF_INT("MinCharSpace", minCharSpace), -35}, {AF_INT("MaxCharSpace", maxCharSpace), 85},
    {AF_INT("MinWordSpace", minWordSpace), -50}, {AF_INT("MaxWordSpace", maxWordSpace), 200},
    {AF_REAL("MinLeading", minLeading), 0.75f},  {AF_REAL("MaxLeading", maxLeading), 2.0f},
    {AF_REAL("MinFontSize", minFontSize), -3},   {AF_REAL("MaxFontSize", maxFontSize), 3},
};
#undef AF_INT
#undef AF_REAL

void setField(ZPAutofitSettings* s, const Field& f, double v) {
  char* at = reinterpret_cast<char*>(s) + f.offset;
  if (f.kind == Kind::Int)
    *reinterpret_cast<int32_t*>(at) = int32_t(v);
  else
    *reinterpret_cast<float*>(at) = float(v);
}
double getField(const ZPAutofitSettings* s, const Field& f) {
  const char* at = reinterpret_cast<const char*>(s) + f.offset;
  return f.kind == Kind::Int ? double(*reinterpret_cast<const int32_t*>(at)) : double(*reinterpret_cast<const float*>(at));
}

// The dict's value of the key when it holds a number.
bool readNumber(ZPDict* dict, const char* key, double* out) {
  // The result is false for a missing key and for an infinite or NaN number; in the second case
  // out has already been written, so it counts only when the result is true.
  ZPObj* v = dict ? zpDictGetNumber(dict, key) : nullptr;
  if (!v) return false;
  *out = zpObjGetReal(v);
  return std::isfinite(*out);
}

// ---- The chain -----------------------------------------------------------------------------------

ZPTextGalley* firstBoxOf(ZPTLine* line) {
  ZPTLine* first = zpTLGetFirstLine(line);
  return first ? first->galley : nullptr;
}
ZPTextGalley* headOf(ZPTextGalley* box) {
  if (!box) return nullptr;
  ZPTextGalley* head = firstBoxOf(box->firstLine);
  return head ? head : box;
}
ZPDict* headAttribs(ZPTextGalley* box) {
  ZPTextGalley* head = headOf(box);
  return head ? zpGalleyGetAttribs(&head->group.header) : nullptr;
}

// Calls fn(character) for every character of the chain that has a real font.
template <typename Fn>
void forChainChars(ZPTLine* first, Fn fn) {
  for (ZPTLine* l = zpTLGetFirstLine(first); l; l = l->next)
    for (int32_t i = 0; i < l->count; i++)
      if (ZPText* t = zpVisualAsText(l->chars[i]); t && !zpFontIsSpecial(t->font)) fn(t, l);
}

// Boxes are reached through their lines, so a box of the chain that holds no line keeps its old
// code.
void setChainVAlign(ZPTLine* first, int code) {
  for (ZPTLine* l = zpTLGetFirstLine(first); l; l = l->next)
    if (l->galley) l->galley->vAlign = uint8_t(code);
}

void markAll(ZPTLine* first) {
  for (ZPTLine* l = zpTLGetFirstLine(first); l; l = l->next) zpTLSetChanged(l);
}

bool hasClippedText(ZPTLine* first) {
  for (ZPTLine* l = zpTLGetFirstLine(first); l; l = l->next)
    if (l->count > 0 && !(l->count == 1 && zpTLIsParaMarkAt(l, 0)) && zpTLIsAllClipped(l)) return true;
  return false;
}

// The chain laid out again as a whole.
struct Layout {
  ZPTLine* first;
  ZPJustifyFontCallback callback;
  void* context;
  // As the searches read it: 1 is overflow, 2 is room left, 3 is a fit. It stays 0 until the first
  // run.
  int32_t state = 0;
  float spare = 0;

  // Every line is marked first, so that the reflow also takes in lines whose own content did not
  // change. If the reflow fails, state and spare still belong to the run before.
  int run() {
    markAll(first);
    if (int rc = zpTLReflowParas(first, callback, context)) return rc;
    spare = 0;
    state = zpGalleyGetFitState(first, &spare);
    // The fit test lets the last line reach a little below the box, but a line the layout clipped
    // away there is text the reader no longer sees: that is overflow.
    if (state == 3 && spare > 0 && hasClippedText(first)) state = 1;
    return 0;
  }
};

// Word and character spacing offsets in thousandths of an em, added to the characters' own
// spacing and taken off again exactly as added (sizes may change in between).
class SpacingOffsets {
 public:
  // With an em of 12, a word offset of 200 is 200 / 1000 * 12 = 2.4 before the change to text
  // space. Each amount is noted with its character, because remove could not work it out again
  // from a changed size.
  void apply(ZPTLine* first, float word, float character) {
    if (word == 0 && character == 0) return;
    first_ = first;
    forChainChars(first, [&](ZPText* t, ZPTLine*) {
      float em = t->effectiveFontSize > 0 ? t->effectiveFontSize : t->fontSize;
      // In text space, as the character keeps it: a positive offset widens the text.
      float w = zpTextToTextSpace(t, word / 1000 * em) * t->fontSize;
      float c = zpTextToTextSpace(t, character / 1000 * em) * t->fontSize;
      t->ownWordSpacing += w;
      t->ownCharSpacing += c;
      added_.push_back({t, w, c});
    });
  }
  void remove() {
    if (added_.empty()) return;
    // Layout may have taken characters out (a hyphen it had added): only those still in the chain
    // are touched.
    std::unordered_set<ZPText*> present;
    forChainChars(first_, [&](ZPText* t, ZPTLine*) { present.insert(t); });
    for (const Added& a : added_) {
      // A recorded pointer is only compared here and followed after the test, as a character taken
      // out of the chain may no longer exist.
      if (!present.count(a.t)) continue;
      a.t->ownWordSpacing -= a.word;
      a.t->ownCharSpacing -= a.character;
    }
    added_.clear();
  }
  // Nothing is laid out again here: the characters' own spacing fields go back, while the lines
  // keep the positions of the last run. An early return on an error takes the offsets off too.
  ~SpacingOffsets() { remove(); }

 private:
  struct Added {
    ZPText* t;
    float word, character;
  };
  std::vector<Added> added_;
  ZPTLine* first_ = nullptr;
};

// One trial of a spacing pair: applied, laid out, taken off.
int spacingTrial(Layout& layout, float word, float character) {
  SpacingOffsets offsets;
  offsets.apply(layout.first, word, character);
  return layout.run();
}

// ---- Text scale ----------------------------------------------------------------------------------

constexpr int kRefused = DVK_ERR_OUT_OF_RANGE;  // a scale step beyond the limits, never recorded
// Scaling steps are counted: a chain whose fit state never settles still ends.
constexpr int kMaxSteps = 200;

// The size a character has before scaling: its content size, else its size over the scale.
float baseSizeOf(ZPText* t, double scale) {
  // A kept content size wins over the division. Without one, a size of 9 at scale 0.75 gives a
  // base of 12.
  if (t->contentSize > 0) return t->contentSize;
  float size = zpTextGetNominalSize(t);
  return scale > 0 ? float(size / scale) : size;
}

void recomputeLineSizes(ZPTLine* first) {
  for (ZPTLine* l = zpTLGetFirstLine(first); l; l = l->next) {
    l->size = zpTLGetLineFontSize(l);
    zpTLSetChanged(l);
  }
}

// Every character at its base size times scale (its base kept as content size).
void setScaledSizes(ZPTLine* first, double oldScale, double scale) {
  forChainChars(first, [&](ZPText* t, ZPTLine*) {
    // The base is taken before the new size is set and is then kept, so steps do not compound:
    // base 12 goes to 11.4 at 0.95 and to 10.83 at 0.9025, each time from 12.
    float base = baseSizeOf(t, oldScale);
    if (!(base > 0)) return;
    zpTextSetFontSize(t, float(base * (scale > 0 ? scale : 1)));
    t->contentSize = base;
  });
  recomputeLineSizes(first);
}

// Scales the chain's fonts by factor; refused (kRefused) when the scale is already beyond a limit.
int scaleGalleyFonts(ZPTLine* first, double factor, double min, double max) {
  ZPTextGalley* box = firstBoxOf(first);
  if (!box || factor == 0) return 0;
  double scale = box->textScale;
  double next = factor;
  if (scale != 0) {
    // The scale reached so far is tested, not the next one, so one step may pass the limit: with
    // min 0.7, scale 0.735 still goes to 0.698 and only the call after that is refused. A
    // textScale of 0 means not scaled yet, and that first step is not tested.
    if (scale < min || scale > max) return kRefused;
    next = scale * factor;
  }
  setScaledSizes(first, scale, next);
  box->textScale = next;
  return 0;
}

// A trial value of a one-dimensional fitting search.
using Setter = int (*)(ZPTLine* first, float value);

int setLeadingAdjust(ZPTLine* first, float v) { return zpTLSetLeadingAdjust(first, v); }
int setParaAdjust(ZPTLine* first, float v) { return zpTLSetParaAdjust(first, v); }

// The search for the value of a chain adjustment where the text just fills the box: ends at the
// limits when they already decide, else interpolates and then steps towards the boundary with a
// step halved at each change of state.
int fitValue(Layout& layout, Setter set, float min, float max) {
  auto trial = [&](float v) -> int {
    if (int rc = set(layout.first, v)) return rc;
    return layout.run();
  };
  if (int rc = trial(min)) return rc;
  // The search takes for granted that larger values need more room, so overflow at the smallest
  // one ends it with the chain laid out at min.
  if (layout.state == 1 || layout.state == 3) return 0;
  float spareMin = layout.spare;
  if (int rc = trial(max)) return rc;
  if (layout.state == 2 || layout.state == 3) return 0;
  float spareMax = layout.spare;
  float v = (min + max) / 2;
  if (spareMax != spareMin) {
    // The straight line through the two spares is followed to zero: spares of 20 at 0.8 and -15 at
    // 1.5 give 1.5 - 0.7 / 35 * 15 = 1.2. When both spares have the same sign the guess falls
    // outside the range and is clamped.
    float guess = max - (max - min) / (spareMax - spareMin) * spareMax;
    if (std::isfinite(guess)) v = std::clamp(guess, min, max);
  }
  if (int rc = trial(v)) return rc;
  float step = 0.01f, best = 0, bestSpare = 0;
  bool haveBest = false;
  for (int i = 0; i < kMaxSteps && layout.state != 3; i++) {
    int32_t before = layout.state;
    if (before == 2) {
      if (!haveBest || std::fabs(layout.spare) < bestSpare) {
        best = v;
        bestSpare = std::fabs(layout.spare);
        haveBest = true;
      }
      v += step;
    } else {
      v -= step;
    }
    if (int rc = trial(v)) return rc;
    if (layout.state != before) step /= 2;
    // Halving 0.01 gives 0.005, 0.0025, 0.00125 and 0.000625, so the search stops at the fourth
    // change of state. If a value that left room is known and is not the current one, the chain is
    // laid out at it again.
    if (step < 0.001f) {
      if (haveBest && best != v) return trial(best);
      break;
    }
  }
  return 0;
}

// Bisection of one spacing offset in [min, max] from 0; the last offset tried is the answer.
int bisectSpacing(Layout& layout, float min, float max, float* offset, bool word, float other) {
  float off = 0, lo = min, hi = max;
  // From 0 within -35 to 50, room left moves on to 25, and overflow there back to 12.5. With a
  // range of 0 to 200 and text that overflows at 0, hi becomes 0 and the search ends after one
  // trial. The closeness test comes before off is changed, so the chain is laid out at the offset
  // returned.
  for (int i = 0; i < 64; i++) {
    int rc = word ? spacingTrial(layout, off, other) : spacingTrial(layout, other, off);
    if (rc) return rc;
    if (layout.state == 3) break;
    if (layout.state == 2)
      lo = off;
    else
      hi = off;
    float next = (lo + hi) / 2;
    if (std::fabs(next - off) < 0.1f) break;
    off = next;
  }
  *offset = off;
  return 0;
}

// Word spacing, then character spacing, each by bisection.
int fitWordCharSpace(Layout& layout, const ZPAutofitSettings& s, float* word, float* character) {
  *word = *character = 0;
  if (s.doWordSpace)
    if (int rc = bisectSpacing(layout, float(s.minWordSpace), float(s.maxWordSpace), word, true, 0)) return rc;
  if (s.doCharSpace && layout.state != 3)
    if (int rc = bisectSpacing(layout, float(s.minCharSpace), float(s.maxCharSpace), character, false, *word))
      return rc;
  return 0;
}

// The character spacing search used by scaling; the fit state it ends with, or a negative error.
int fitCharSpace(Layout& layout, const ZPAutofitSettings& s, bool stretching) {
  // 1 is the overflow state, so callers go on to sizes or leading when character spacing may not
  // be used.
  if (!s.doCharSpace) return 1;
  float lo = float(s.minCharSpace), hi = float(s.maxCharSpace);
  // Shrinking starts at the tightest spacing and stretching at the widest. If even that end does
  // not bring a change, next equals off and the loop stops after one trial. good stays 0 until a
  // trial leaves room, so text that overflows at the tightest spacing goes back to no offset.
  float off = stretching ? hi : lo, good = 0;
  // Wider character spacing also widens word spacing by twice as much: 25 goes with 50. Tightening
  // leaves word spacing alone.
  auto trial = [&](float c) { return spacingTrial(layout, c > 0 ? 2 * c : 0, c); };
  for (int i = 0; i < 64; i++) {
    if (int rc = trial(off)) return -rc;
    if (layout.state == 3 || std::fabs(layout.spare) < 0.0005f) return 3;
    if (layout.state == 2) {
      lo = off;
      good = off;
    } else {
      hi = off;
    }
    float next = (lo + hi) / 2;
    if (std::fabs(next - off) < 0.1f) break;
    off = next;
  }
  if (int rc = trial(good)) return -rc;
  return layout.state;
}

// The chain's last line with text in the first box is its first line.
bool boxHoldsOneLine(ZPTLine* first) {
  ZPTLine* lastText = nullptr;
  for (ZPTLine* l = first; l && l->galley == first->galley; l = l->next)
    if (l->count > 0) lastText = l;
  return !lastText || lastText == first;
}

bool chainHasText(ZPTLine* first) {
  for (ZPTLine* l = first; l; l = l->next)
    if (l->count > 0 && !(l->count == 1 && zpTLIsParaMarkAt(l, 0))) return true;
  return false;
}

// 1 progress, 0 none, negative error.
int shrinkByFont(ZPTLine* first, const ZPAutofitSettings& s) {
  ZPTextGalley* box = first->galley;
  // While the scale is unset or not yet below the limit, one more step of 0.95 is taken. After
  // that automatic leading is the next means: if a paragraph was converted, sizes go back to their
  // base and shrinking starts over with the new leading.
  if (!(box->textScale > 0) || box->textScale >= s.minFontSize)
    return scaleGalleyFonts(first, 0.95, s.minFontSize, s.maxFontSize) == kRefused ? 0 : 1;
  int changed = zpGalleyLeadingToAuto(box);
  if (changed <= 0) return changed;
  double scale = box->textScale;
  if (int rc = zpTLUndoTextScale(first)) return -rc;
  dvkDiagLog(__FILE__, __LINE__, __func__, "Enabling auto-leading adjustment after font shrink limit reached[%.2f]",
             scale);
  return 1;
}

int shrink(Layout& layout, const ZPAutofitSettings& s) {
  ZPTLine* first = layout.first;
  ZPTextGalley* box = first->galley;
  if (s.shrinkLeading && zpGalleyLeadingToAuto(box) < 0) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
  for (int step = 0; step < kMaxSteps; step++) {
    int state = fitCharSpace(layout, s, false);
    if (state < 0) return -state;
    if (state != 1 && (first->fitState == 0 || boxHoldsOneLine(first))) break;
    zpTLResetSpacing(first, nullptr);
    if (!s.shrinkFonts) {
      if (!s.shrinkLeading) break;
      // A factor of 0 stands for 1. Going 0.95, 0.9025, 0.857, 0.815 with a limit of 0.8, the next
      // value 0.774 is dropped before it is stored, so unlike the font scale the leading does not
      // pass its limit.
      double factor = (box->leadingFactor == 0 ? 1 : box->leadingFactor) * 0.95;
      if (factor < s.minLeading) break;
      box->leadingFactor = factor;
      if (int rc = zpTLSetLeadingAdjust(first, float(factor))) return rc;
    } else {
      int progress = shrinkByFont(first, s);
      if (progress < 0) return -progress;
      // The fonts can shrink no further: the tabs of the first paragraph are the last thing to
      // give up for room.
      if (progress == 0) {
        int32_t removed = zpTLRemoveTabChars(first);
        if (removed < 0) return -removed;
        if (removed == 0) break;
      }
    }
    if (int rc = layout.run()) return rc;
    if (!((first->fitState != 0 && !boxHoldsOneLine(first)) || layout.state == 1)) break;
  }
  return 0;
}

// 1 progress, 0 none, negative error.
int stretchByFont(ZPTLine* first, const ZPAutofitSettings& s) {
  ZPTextGalley* box = first->galley;
  // Steps of 1 / 0.95 reach 1.053, 1.108, 1.166 and 1.228, so the conversion is first tried after
  // the fourth. If it changed a paragraph, the undo puts textScale back to 0 and growth begins
  // again from the base sizes at 1.053.
  if (box->textScale > 1.2 && s.stretchLeading) {
    int changed = zpGalleyLeadingToAuto(box);
    if (changed < 0) return changed;
    if (changed > 0)
      if (int rc = zpTLUndoTextScale(first)) return -rc;
  }
  if (box->textScale >= s.maxFontSize) return 0;
  if (scaleGalleyFonts(first, 1.0 / 0.95, s.minFontSize, s.maxFontSize) == kRefused) {
    if (int rc = zpTLUndoTextScale(first)) return -rc;
    box->leadingFactor = 0;
    if (int rc = zpTLSetLeadingAdjust(first, 0)) return -rc;
    return 0;
  }
  return 1;
}

int stretch(Layout& layout, const ZPAutofitSettings& s) {
  ZPTLine* first = layout.first;
  ZPTextGalley* box = first->galley;
  if (!chainHasText(first)) return 0;
  // The last scale and leading factor that left room. 0 means that no step has set one, and going
  // back then ends at the base sizes and unadjusted leading.
  double goodScale = 0, goodFactor = 0;
  for (int step = 0; step < kMaxSteps; step++) {
    int state = fitCharSpace(layout, s, true);
    if (state < 0) return -state;
    if (state == 3) break;
    zpTLResetSpacing(first, nullptr);
    if (!s.stretchFonts) {
      if (!s.stretchLeading) break;
      double factor = (box->leadingFactor == 0 ? 1 : box->leadingFactor) / 0.95;
      if (factor > s.maxLeading) break;
      box->leadingFactor = factor;
      if (int rc = zpTLSetLeadingAdjust(first, float(factor))) return rc;
    } else {
      int progress = stretchByFont(first, s);
      if (progress < 0) return -progress;
      if (progress == 0) {
        if (int rc = layout.run()) return rc;
        int32_t removed = zpTLRemoveTabChars(first);
        if (removed < 0) return -removed;
        if (removed == 0) break;
      }
    }
    if (int rc = layout.run()) return rc;
    if (layout.state != 2) {
      if (layout.state == 1) {
        // The last step overflowed: back to the last scale and leading that left room.
        if (int rc = zpTLUndoTextScale(first)) return rc;
        box->leadingFactor = goodFactor;
        if (int rc = zpTLSetLeadingAdjust(first, float(goodFactor))) return rc;
        if (goodScale != 0) {
          // The undo above has put the characters at their base sizes and kept those as content
          // sizes, so no old scale is needed and 0 is passed.
          setScaledSizes(first, 0, goodScale);
          box->textScale = goodScale;
        }
        if (int rc = layout.run()) return rc;
      }
      break;
    }
    goodScale = box->textScale;
    goodFactor = box->leadingFactor;
  }
  return 0;
}

int autofitScale(Layout& layout, const ZPAutofitSettings& s) {
  ZPTLine* first = layout.first;
  ZPTextGalley* box = first->galley;
  // Scaling begins from base sizes and unadjusted leading, so fitting the same chain again does
  // not pile one scale on another.
  if (int rc = zpTLUndoTextScale(first)) return rc;
  box->leadingFactor = 0;
  if (int rc = zpTLSetLeadingAdjust(first, 0)) return rc;
  if (int rc = layout.run()) return rc;
  int rc = 0;
  if (layout.state == 1 && s.doShrink)
    rc = shrink(layout, s);
  else if (layout.state == 2 && s.doStretch)
    rc = stretch(layout, s);
  if (rc) return rc;
  return zpGalleyStoreTextScale(box);
}

// Font sizes fitted in whole points; FontAdjust is set back to 0 afterwards, the sizes stay.
int fitFontSize(Layout& layout, const ZPAutofitSettings& s) {
  ZPTLine* first = layout.first;
  ZPTextGalley* box = first->galley;
  // The sizes fitting tries are not what the content says: the document keeps its reference
  // sizes while it runs.
  struct KeepReferenceSizes {
    ZPDoc* doc;
    int was;
    ~KeepReferenceSizes() { zpDocSetFittingFontSize(doc, was); }
  } keep{zpPageGetDoc(first->page), 0};
  keep.was = zpDocSetFittingFontSize(keep.doc, 1);
  if (int rc = zpGalleyRestoreContentSizes(box)) return rc;
  auto trial = [&](float adjust) -> int {
    if (int rc = zpTLSetFontAdjust(first, adjust, 0)) return rc;
    if (int rc = zpGalleyApplyFontAdjust(box)) return rc;
    recomputeLineSizes(first);
    return layout.run();
  };
  auto finish = [&](int rc) {
    if (rc) {
      zpGalleyRestoreContentSizes(box);
      recomputeLineSizes(first);
      return rc;
    }
    return zpTLSetFontAdjust(first, 0, 0);
  };
  // Limits are whole steps: -3 and 3 stay, while 0.7 becomes 1. They are adjustments in points
  // here, whereas scaling uses the same two members as factors.
  float min = std::round(s.minFontSize), max = std::round(s.maxFontSize);
  if (int rc = trial(min)) return finish(rc);
  if (layout.state == 1 || layout.state == 3) return finish(0);
  float spareMin = layout.spare;
  if (int rc = trial(max)) return finish(rc);
  if (layout.state == 2 || layout.state == 3) return finish(0);
  float spareMax = layout.spare;
  float v = std::round((min + max) / 2);
  if (spareMax != spareMin) {
    float guess = max - (max - min) / (spareMax - spareMin) * spareMax;
    if (std::isfinite(guess)) v = std::round(std::clamp(guess, min, max));
  }
  if (int rc = trial(v)) return finish(rc);
  if (layout.state == 3) return finish(0);
  float best = v, bestSpare = layout.state == 2 ? std::fabs(layout.spare) : INFINITY;
  int32_t start = layout.state;
  for (int i = 0; i < kMaxSteps; i++) {
    // The direction is set once by the guess: up while there is room, down while the text
    // overflows. From a guess of 1 with room, an overflow at 2 ends the loop and 1 is laid out
    // again below.
    v += start == 2 ? 1 : -1;
    if (v < min || v > max) break;
    if (int rc = trial(v)) return finish(rc);
    if (layout.state == 2 && std::fabs(layout.spare) < bestSpare) {
      best = v;
      bestSpare = std::fabs(layout.spare);
    }
    if (layout.state != start) break;
  }
  if (best != v || layout.state == 1)
    if (int rc = trial(best)) return finish(rc);
  return finish(0);
}

int autofitFit(Layout& layout, ZPAutofitSettings s) {
  ZPTLine* first = layout.first;
  ZPTextGalley* box = first->galley;
  if (int rc = zpTLSetLeadingAdjust(first, 0)) return rc;
  if (int rc = zpTLSetParaAdjust(first, 0)) return rc;
  if (int rc = zpGalleyRestoreContentSizes(box)) return rc;
  recomputeLineSizes(first);
  if (s.onlyFitIfOverSet) {
    // Overflow is measured with the alignment of the settings. The first box's old code goes back
    // to the chain before the error test, so a failed layout does not leave the trial alignment
    // behind.
    int code = box->vAlign;
    setChainVAlign(first, s.alignment);
    int rc = layout.run();
    setChainVAlign(first, code);
    if (rc) return rc;
    if (layout.state != 1) return 0;
    // Text that overflows may only be made tighter.
    s.maxCharSpace = 0;
    s.maxWordSpace = 0;
    s.maxLeading = 1.0f;
  }
  zpTLResetSpacing(first, nullptr);
  if (int rc = layout.run()) return rc;
  float word = 0, character = 0;
  if (int rc = fitWordCharSpace(layout, s, &word, &character)) return rc;
  bool pairAdded = false;
  if (layout.state != 3 && s.doLeading) {
    SpacingOffsets offsets;
    // The pair found above was taken off with its last trial, so it is put on again for this
    // search and comes off when the block ends.
    offsets.apply(first, word, character);
    if (int rc = fitValue(layout, setLeadingAdjust, s.minLeading, s.maxLeading)) return rc;
    pairAdded = true;
  }
  if (layout.state != 3) {
    if (s.doParaSpace) {
      SpacingOffsets offsets;
      if (!pairAdded) offsets.apply(first, word, character);
      if (int rc = fitValue(layout, setParaAdjust, s.minParaSpace, s.maxParaSpace)) return rc;
      pairAdded = true;
    }
    if (layout.state != 3 && s.doFontSize) {
      SpacingOffsets offsets;
      if (!pairAdded) offsets.apply(first, word, character);
      if (int rc = fitFontSize(layout, s)) return rc;
    }
  }
  // Room that no search could fill is left to the alignment. Only this layout sees it: the code is
  // put back at once, while the lines keep their new positions.
  if (s.alignment != 'T' && layout.state == 2) {
    int code = box->vAlign;
    setChainVAlign(first, s.alignment);
    int rc = layout.run();
    setChainVAlign(first, code);
    return rc;
  }
  return 0;
}

int leadingConvert(ZPTextGalley* box, int (*convert)(ZPTLine*)) {
  ZPTLine* first = box ? zpTLGetFirstLine(box->firstLine) : nullptr;
  int changed = 0;
  for (ZPTLine* l = first; l; l = l->next) {
    // One conversion is made per paragraph, at the line that ends with its mark; lines without a
    // size are passed over.
    if (l->count == 0 || !zpTLIsParaMarkAt(l, l->count - 1) || l->size == 0) continue;
    int rc = convert(l);
    if (rc < 0) return rc;
    if (rc > 1) return -rc;  // an error code of the store
    if (rc == 1) changed = 1;
  }
  return changed;
}

}  // namespace

// ---- Settings ------------------------------------------------------------------------------------

void zpTLAutofitInit(ZPAutofitSettings* s) {
  if (!s) return;
  *s = ZPAutofitSettings{};
  s->onlyFitIfOverSet = 1;
  s->alignment = 'T';
  s->doLeading = 1;
  s->doWordSpace = 1;
  s->doCharSpace = 1;
  s->minParaSpace = 0;
  s->maxParaSpace = 10;
  s->minFontSize = 0.7f;
  s->maxFontSize = 5;
  s->minLeading = 0.8f;
  s->maxLeading = 1.5f;
  s->minWordSpace = 0;
  s->maxWordSpace = 200;
  s->minCharSpace = -35;
  s->maxCharSpace = 50;
}

void zpTLAutofitRead(ZPAutofitSettings* s, ZPDict* dict) {
  if (!s || !dict) return;
  double v = 0;
  for (const Field& f : kSwitches)
    if (readNumber(dict, f.key, &v)) setField(s, f, v);
  // The switches must be read before the limits, because they decide what a missing limit means:
  // without MinFontSize, scaling keeps the value s came with, 0.7 after the init, and plain
  // fitting takes -3.
  bool scaling = s->doShrink || s->doStretch;
  for (const Limit& l : kLimits) {
    if (readNumber(dict, l.field.key, &v))
      setField(s, l.field, v);
    else if (!scaling)
      setField(s, l.field, l.fittingDefault);
  }
  dvkErrorClear();  // missing keys are not errors
}

int zpTLAutofitWrite(const ZPAutofitSettings* s, ZPDict* dict) {
  if (!s || !dict) return 0;
  ZPAutofitSettings now;
  // What the dict already says, defaults included, is the yardstick: only settings that differ
  // from it are written, so a missing key whose default is wanted stays missing.
  zpTLAutofitInit(&now);
  zpTLAutofitRead(&now, dict);
  auto write = [&](const Field& f) -> int {
    double want = getField(s, f), have = getField(&now, f);
    if (f.kind == Kind::Int) return int32_t(want) == int32_t(have) ? 0 : zpStyleSetInt(dict, f.key, int32_t(want));
    return float(want) == float(have) ? 0 : zpStyleSetReal(dict, f.key, float(want));
  };
  for (const Field& f : kSwitches)
    if (int rc = write(f)) return rc;
  for (const Limit& l : kLimits)
    if (int rc = write(l.field)) return rc;
  return 0;
}

void zpGalleyGetAutofit(ZPAutofitSettings* s, ZPTextGalley* box) {
  zpTLAutofitInit(s);
  ZPTextGalley* head = headOf(box);
  if (head && head->attribs) zpTLAutofitRead(s, head->attribs);
}

int zpGalleySetAutofit(const ZPAutofitSettings* s, ZPTextGalley* box) {
  if (!s || !box || !box->firstLine) return 0;
  ZPTLine* first = zpTLGetFirstLine(box->firstLine);
  // The old scale, leading adjustment and automatic leading are taken back before the settings
  // change, so the next fit starts from the base. Nothing is laid out here; the box's lines are
  // only marked.
  if (int rc = zpTLUndoTextScale(first)) return rc;
  if (int rc = zpTLSetLeadingAdjust(first, 0)) return rc;
  if (int rc = zpGalleyLeadingToExactly(box); rc < 0) return -rc;
  ZPDict* attribs = headAttribs(box);
  if (!attribs) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (int rc = zpTLAutofitWrite(s, attribs)) return rc;
  for (ZPTLine* l = box->firstLine; l && l->galley == box; l = l->next) zpTLSetChanged(l);
  return 0;
}

int zpGalleyApplyAutofit(const ZPAutofitSettings* s, ZPTextGalley* box) {
  if (!box) return 0;
  // An F left in place would still make zpGalleyGetAutofitMode answer 1, whatever the new settings
  // say.
  if (box->vAlign == 'F') setChainVAlign(box->firstLine, 'T');
  return zpGalleySetAutofit(s, box);
}

// 1 comes from the alignment F and is decided before the dict is looked at; 3 means that DoShrink
// or DoStretch is on. 0 covers the rest, including a first box whose galleyId is 0.
int zpGalleyGetAutofitMode(ZPTextGalley* box) {
  ZPTextGalley* head = headOf(box);
  if (!head) return 0;
  if (head->vAlign == 'F') return 1;
  if (head->galleyId == 0 || !head->attribs) return 0;
  return zpStyleGetInt(head->attribs, "DoShrink") != 0 || zpStyleGetInt(head->attribs, "DoStretch") != 0 ? 3 : 0;
}

// ---- Text scale ----------------------------------------------------------------------------------

double zpGalleyGetTextScale(ZPTextGalley* box) {
  ZPTextGalley* head = headOf(box);
  double ts = 0;
  if (!head || !head->attribs || !readNumber(head->attribs, "TS", &ts)) {
    dvkErrorClear();
    return 1;
  }
  return ts == 0 ? 1 : ts;
}

int zpGalleyStoreTextScale(ZPTextGalley* box) {
  ZPTextGalley* head = headOf(box);
  if (!head) return 0;
  ZPDict* attribs = zpGalleyGetAttribs(&head->group.header);
  if (!attribs) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  double s = head->textScale;
  // A scale of 0 (none), or one within 0.0005 of 1, is stored as no key at all, which reads back
  // as 1.
  if (!(s > 0) || std::fabs(s - 1) < 0.0005) {
    zpDictRemove(attribs, zpNameIntern("TS"));
    return 0;
  }
  return zpStyleSetReal(attribs, "TS", float(s));
}

int zpGalleyGetAutofitChange(ZPTextGalley* box, double threshold, int32_t* percent) {
  if (percent) *percent = 0;
  if (!box) return 0;
  ZPAutofitSettings s;
  zpGalleyGetAutofit(&s, box);
  double scale = zpGalleyGetTextScale(box);
  int32_t p = 0;
  // A stored scale of 0.9025 with a threshold of 0.05 gives 0.0975, reported as 10; growth to
  // 1.108 gives 11. The number is positive both ways, and a change below half a percent rounds to
  // 0 and so counts as none.
  if (s.shrinkFonts && threshold < 1 - scale)
    p = int32_t(std::lround((1 - scale) * 100));
  else if (s.stretchFonts && threshold < scale - 1)
    p = int32_t(std::lround((scale - 1) * 100));
  if (percent) *percent = p;
  return p != 0 ? 1 : 0;
}

int zpTLUndoTextScale(ZPTLine* line) {
  ZPTLine* first = zpTLGetFirstLine(line);
  ZPTextGalley* box = first ? first->galley : nullptr;
  if (!box) return 0;
  // A positive textScale is the scale last set on the box here; otherwise the one stored as TS is
  // used: size 9 with TS 0.75 and no content size goes back to 12.
  if (box->textScale > 0) {
    setScaledSizes(first, box->textScale, 1);
  } else {
    double stored = zpGalleyGetTextScale(box);
    // The sizes carry the stored scale: divided out, they are the base sizes.
    setScaledSizes(first, stored > 0 ? stored : 1, 1);
  }
  box->textScale = 0;
  ZPDict* attribs = box->attribs ? box->attribs : nullptr;
  // The key goes together with the sizes it described: left in place, zpGalleyGetTextScale would
  // go on reporting a scale the characters no longer have.
  if (attribs) zpDictRemove(attribs, zpNameIntern("TS"));
  return 0;
}

int zpGalleyLeadingToAuto(ZPTextGalley* box) { return leadingConvert(box, zpTLLeadingToAuto); }
int zpGalleyLeadingToExactly(ZPTextGalley* box) { return leadingConvert(box, zpTLLeadingToExactly); }

// ---- Tabs (declared with the stand-ins until the tab module has it) ------------------------------

// ---- Driver --------------------------------------------------------------------------------------

int zpTLAutofitReflow(ZPTLine* line, ZPJustifyFontCallback callback, void* context) {
  ZPTLine* first = zpTLGetFirstLine(line);
  if (!first || !first->galley) return 0;
  ZPAutofitSettings s;
  zpGalleyGetAutofit(&s, first->galley);
  Layout layout{first, callback, context};
  if (s.doShrink || s.doStretch) return autofitScale(layout, s);
  return autofitFit(layout, s);
}

void zpDocRunQueuedAutoFits(ZPDoc* doc) {
  ZPDocText* docText = zpDocText(doc);
  if (!doc) return;
  docText->autofitSuspended = 0;
  DVKBuffer* queue = docText->autofitQueue;
  // The queue is detached before the first reflow, so a box queued during the loop cannot change
  // the array being walked.
  docText->autofitQueue = nullptr;
  if (!queue) return;
  int64_t n = dvkBufferGetLength(queue) / static_cast<int64_t>(sizeof(ZPTextGalley*));
  auto** queued = reinterpret_cast<ZPTextGalley**>(dvkBufferGetData(queue));
  // An error in one box is cleared so that the remaining ones still get their layout; null entries
  // are skipped.
  for (int64_t i = 0; i < n; i++)
    if (queued[i] && zpTLReflow(queued[i]->firstLine, 0, nullptr) != 0) dvkErrorClear();
  dvkBufferFree(queue);
}

