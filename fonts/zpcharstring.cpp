// The charstring interpreter of Type 1 and Type 2 charstrings.
#include "fonts/zpcharstring.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "content/zppath.h"
#include "content/zpvisual.h"
#include "content/zptextvisual.h"
#include "fonts/zpfont.h"
#include "fonts/zptype1.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"

namespace {

// Operand i from the bottom; a missing operand reads 0, so no operator reads below the bottom.
inline float arg(const ZPCharStringState* s, int32_t i) {
  // Type 1 operators pass count - k to read from the top, which goes negative on a short stack;
  // the lower test covers that case.
  return i >= 0 && i < s->count ? s->stack[i] : 0.0f;
}

// The top operand, removed; 0 on an empty stack.
inline float popTop(ZPCharStringState* s) {
  if (s->count <= 0) return 0.0f;
  return s->stack[--s->count];
}

// The top operand as an integer (subroutine numbers, stack indexes): truncated and held at the
// 32-bit ends, NaN at the lowest, so arithmetic that ran wild never makes the conversion undefined.
inline int32_t popInt(ZPCharStringState* s) {
  float v = popTop(s);
  // Written as a negated comparison so that NaN, which compares false with everything, takes this
  // branch too.
  if (!(v >= -2147483648.0f)) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(v);
}

// Removes n operands from the top (fewer when the stack holds fewer).
inline void dropTop(ZPCharStringState* s, int32_t n) {
  s->count = n >= s->count ? 0 : s->count - n;
}

// Removes the bottom operand, the rest moving down.
void dropBottom(ZPCharStringState* s) {
  if (s->count <= 0) return;
  // memmove is needed because the source and target overlap.
  std::memmove(s->stack, s->stack + 1, sizeof(float) * static_cast<size_t>(s->count - 1));
  --s->count;
}

// Stops the run for a bound, recording the error once.
void stopForLimit(ZPCharStringState* s, const char* what) {
  // Setting ended stops more than the current bytes: the loop of every enclosing zpCharStringRun
  // tests it, so nested subroutines unwind without running further operators.
  if (!s->limitHit) DVKERR(DVK_ERR_LIMIT_CHECK, "Charstring %s", what);
  s->limitHit = 1;
  s->ended = 1;
}

// Truncated displacements move the extent's current point; y updates the vertical range.
void extentAdd(ZPCharStringState* s, float dx, float dy) {
  ZPCharStringExtent* e = s->extent;
  if (!e) return;
  // Values outside the 32-bit range cannot come from a sane program; clamp them.
  auto clampInt = [](float v) -> int32_t {
    // NaN is the one value unequal to itself; it counts as no movement.
    if (!(v == v)) return 0;
    if (v > 1e9f) return 1000000000;
    if (v < -1e9f) return -1000000000;
    return static_cast<int32_t>(v);
  };
  // Fractions are cut off per step, not on the sum: two steps of 0.6 move the extent by 0, while
  // the outline keeps the exact values.
  e->currentX += clampInt(dx);
  e->currentY += clampInt(dy);
  if (e->currentY > e->maxY)
    e->maxY = e->currentY;
  else if (e->currentY < e->minY)
    e->minY = e->currentY;
  if (e->currentX > e->maxX)
    e->maxX = e->currentX;
  else if (e->currentX < e->minX)
    e->minX = e->currentX;
}

// The segment stores the displacement as given, not an absolute point. The outline and the extent
// are fed together, so both follow the same moves.
void addMove(ZPCharStringState* s, float dx, float dy) {
  float v[2] = {dx, dy};
  zpGlyphOutlineAddElement(s->outline, ZPSEG_MOVE, v, 2);
  extentAdd(s, dx, dy);
}

void addLine(ZPCharStringState* s, float dx, float dy, bool extent = true) {
  float v[2] = {dx, dy};
  zpGlyphOutlineAddElement(s->outline, ZPSEG_LINE, v, 2);
  if (extent) extentAdd(s, dx, dy);
}

// The control points go through the extent as well, so it covers the control polygon, which can
// reach beyond the curve itself.
void addCurve(ZPCharStringState* s, float dx1, float dy1, float dx2, float dy2, float dx3, float dy3) {
  float v[6] = {dx1, dy1, dx2, dy2, dx3, dy3};
  zpGlyphOutlineAddElement(s->outline, ZPSEG_CURVE, v, 6);
  extentAdd(s, dx1, dy1);
  extentAdd(s, dx2, dy2);
  extentAdd(s, dx3, dy3);
}

// A missing dictionary, a missing key and a value that is not a number are alike and give 0.
float privateReal(ZPDict* dict, const char* key) {
  ZPObj* v = dict ? zpDictProbe(dict, key) : nullptr;
  if (!v || (v->kind != ZPOBJ_INT && v->kind != ZPOBJ_REAL)) return 0.0f;
  return zpObjGetReal(v);
}

// Settles the Type 2 width at the glyph's first drawing or hint operator.
void settleWidth(ZPCharStringState* s, int op) {
  if (s->widthTaken) return;
  s->widthTaken = 1;
  bool hasWidth;
  if (op == ZPCS_HMOVETO || op == ZPCS_VMOVETO)
    hasWidth = s->count != 1;
  else
    hasWidth = (s->count & 1) != 0;
  ZPFontPath* o = s->outline;
  float defaultWidth = privateReal(s->privateDict, "defaultWidthX");
  float nominalWidth = privateReal(s->privateDict, "nominalWidthX");
  // An empty stack passes the test for a move, since 0 is not 1, but holds no width to take; it
  // gets the default.
  if (!hasWidth || s->count == 0) {
    o->advanceX = defaultWidth;
    o->width = defaultWidth;
  } else {
    float w = s->stack[0];
    // The width must leave the stack here, because the Type 2 operators read their operands from
    // the bottom and would be shifted by one.
    dropBottom(s);
    if (w == defaultWidth) {
      o->advanceX = defaultWidth;
      o->width = nominalWidth;
    } else {
      // The operand is a difference from nominalWidthX: with 500 there, an operand of -20 gives a
      // width of 480.
      o->advanceX = o->width = nominalWidth + w;
    }
  }
  o->advanceY = 0;
  o->totalAdvanceX += o->advanceX;
}

// Stores stem operands as edges of one direction (at most ZPCS_MAX_EDGES).
void storeEdges(ZPCharStringState* s, bool vertical, int32_t from, int32_t n) {
  ZPCharStringHints* h = s->hints;
  if (!h) return;
  for (int32_t i = 0; i < n; ++i) {
    float v = arg(s, from + i);
    if (vertical) {
      if (h->vCount >= ZPCS_MAX_EDGES) return;
      h->vEdges[h->vCount++] = ZPPoint{v, 0};
    } else {
      if (h->hCount >= ZPCS_MAX_EDGES) return;
      h->hEdges[h->hCount++] = ZPPoint{0, v};
    }
  }
}

// A subroutine's bytes from a Subrs or GSubrs entry; NULL for none.
const ZPString* subrString(ZPObj* entry) {
  if (!entry || entry->kind != ZPOBJ_STRING || !entry->payload.str) return nullptr;
  return entry->payload.str;
}

// Runs a copy of a subroutine (so a program cannot change the bytes under the run).
void runSubrBytes(ZPCharStringState* s, const ZPString* sub, int widthPending, int* firstMove, bool type1) {
  // The limit bounds the native stack, since a subroutine runs through a nested zpCharStringRun
  // and may call itself.
  if (s->depth >= ZPCS_MAX_DEPTH) {
    stopForLimit(s, "subroutines nest too deep");
    return;
  }
  size_t length = 0;
  uint8_t* bytes;
  // Type 1 subroutines are stored encrypted and need the Private dictionary to be read; Type 2
  // ones are plain bytes. Both ways give a buffer that is freed after the run.
  if (type1)
    bytes = zpCharStringDecrypt(sub, s->privateDict, &length);
  else
    bytes = zpCharStringCopy(sub, &length);
  if (!bytes) return;
  s->work += static_cast<int64_t>(length / 8);  // copying costs too
  ++s->depth;
  // The operand stack, width state and work count live in the shared state, so the subroutine
  // continues with its caller's operands and leaves its results there.
  zpCharStringRun(s, bytes, length, widthPending, firstMove);
  --s->depth;
  std::free(bytes);
}

// Entry index + bias of a subroutine array under arrayKey of dict, with the bias under "Bias"
// (Type 1 has none); the entry value or NULL.
ZPObj* subrEntry(ZPDict* dict, const char* arrayKey, int32_t index, ZPArray** arrayOut) {
  *arrayOut = nullptr;
  // The index arrives with the bias already added by the caller. arrayOut is set as soon as the
  // array is found, so it can be filled even when the index is out of range and the result is
  // NULL.
  if (!dict) return nullptr;
  ZPObj* arr = zpDictProbe(dict, arrayKey);
  ZPArray* array = arr ? zpObjGetArray(arr) : nullptr;
  if (!array) return nullptr;
  *arrayOut = array;
  if (index < 0 || index >= zpArrayGetCount(array)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "Array index '%d'", index);
    return nullptr;
  }
  return zpArrayGet(array, index);
}

// Reads a charstring number at p (first byte b0 already taken); false when the bytes end first.
bool readNumber(int b0, const uint8_t*& p, const uint8_t* end, bool type2, float* out) {
  if (b0 == 28) {
    if (end - p < 2) return false;
    *out = static_cast<float>(static_cast<int16_t>((p[0] << 8) | p[1]));
    p += 2;
  } else if (b0 >= 32 && b0 <= 246) {
    *out = static_cast<float>(b0 - 139);
  } else if (b0 >= 247 && b0 <= 250) {
    if (end - p < 1) return false;
    *out = static_cast<float>((b0 - 247) * 256 + p[0] + 108);
    p += 1;
  } else if (b0 >= 251 && b0 <= 254) {
    if (end - p < 1) return false;
    *out = static_cast<float>(-(b0 - 251) * 256 - p[0] - 108);
    p += 1;
  } else {  // 255
    if (end - p < 4) return false;
    // The top byte is shifted as unsigned, because a value of 128 or more would not fit a signed
    // int after the shift.
    int32_t v = static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                                     (static_cast<uint32_t>(p[2]) << 8) | p[3]);
    p += 4;
    *out = type2 ? static_cast<float>(v) / 65536.0f : static_cast<float>(v);
  }
  return true;
}

}  // namespace

void zpCharStringExtentInit(ZPCharStringExtent* extent) {
  if (!extent) return;
  *extent = ZPCharStringExtent{0, 1200, 0, 0, 1200, 0};
}

// The state is cleared as a whole, so outline, dictionaries, kind and the loader must be set after
// this call. A hint record only has its counts reset; old edges beyond them are not read as valid.
void zpCharStringStateInit(ZPCharStringState* state, ZPCharStringExtent* extent, ZPCharStringHints* hints) {
  if (!state) return;
  std::memset(state, 0, sizeof *state);
  state->extent = extent;
  state->hints = hints;
  zpCharStringExtentInit(extent);
  if (hints) {
    hints->vCount = 0;
    hints->hCount = 0;
  }
}

int32_t zpCharStringPush(float* stack, float value, int32_t* count) {
  // A value for a full stack is dropped without an error, so count stays within the array whatever
  // the program pushes.
  if (*count < ZPCS_STACK_SIZE) stack[(*count)++] = value;
  return *count;
}

// Appends to a singly linked list, with lastSegment sparing the walk to its end. The memory comes
// from the outline's pool, so segments are not freed one by one. NULL means that nothing was
// added.
ZPPathSeg* zpGlyphOutlineAddElement(ZPFontPath* outline, uint8_t kind, const float* values, uint32_t count) {
  if (!outline) return nullptr;
  auto* seg = static_cast<ZPPathSeg*>(dvkChainAlloc(outline->pool, zpPathSegSize(count)));
  if (!seg) return nullptr;
  // The kind sits in the top 8 bits and the number of values in the lower 24: kind 2 with 6 values
  // is 0x02000006.
  seg->header = (static_cast<uint32_t>(kind) << 24) | (count & 0xFFFFFFu);
  seg->next = nullptr;
  // A close segment has no values and passes a null pointer, so the copy is skipped.
  if (count) std::memcpy(zpPathSegValues(seg), values, count * sizeof(float));
  if (outline->lastSegment)
    outline->lastSegment->next = seg;
  else
    outline->firstSegment = seg;
  outline->lastSegment = seg;
  return seg;
}

// Wraps the collected segments in a path object that takes its paint settings from the text. An
// outline without segments, such as that of a space, gives NULL and leaves outline->path as it
// was.
ZPVisual* zpGlyphOutlineMakePath(ZPVisual* textVisual, ZPFontPath* outline) {
  if (!outline || !outline->firstSegment) return nullptr;
  auto* path = static_cast<ZPPath*>(dvkChainAlloc(outline->pool, sizeof(ZPPath)));
  if (!path) return nullptr;
  std::memset(path, 0, sizeof *path);
  path->header.type = ZPVISUAL_PATH;
  path->header.pageIndex = -1;
  path->header.alpha = 1.0f;
  path->header.extGStateTop = -1;
  // The list is shared, not copied, so the path and the outline refer to the same segments and
  // both depend on the pool.
  path->segments = outline->firstSegment;
  path->lineWidth = 1.0f;
  path->effectiveWidth = 1.0f;
  zpMatrixSetIdentity(&path->editMatrix);
  zpMatrixSetIdentity(&path->creationMatrix);
  // Without a text visual the path keeps the identity matrix and full alpha set above and is
  // simply filled.
  const ZPText* text = zpVisualAsText(textVisual);
  if (text) {
    path->paintType = static_cast<uint16_t>(zpTextRenderModeToPaint(text->renderMode & ZPTEXT_RENDER_MODE_MASK));
    path->fillColour = text->fillColour;
    path->strokeColour = text->strokeColour;
    path->lineJoin = text->lineJoin;
    path->lineCap = text->lineCap;
    path->creationMatrix = text->matrix;
    path->header.blendMode = text->header.blendMode;
    path->header.alpha = text->header.alpha;
  } else {
    path->paintType = ZPPAINT_FILL;
  }
  outline->path = &path->header;
  return outline->path;
}

// ---- Subroutine calls -------------------------------------------------------------------------

void zpCharStringCallSubr(ZPCharStringState* state, int widthPending) {
  int32_t number = popInt(state);
  ZPDict* priv = state->privateDict;
  ZPObj* bias = priv ? zpDictProbe(priv, "Bias") : nullptr;
  if (!bias || (bias->kind != ZPOBJ_INT && bias->kind != ZPOBJ_REAL)) return;
  // The sum is formed in 64 bits, because popInt can give the ends of the 32-bit range and adding
  // the bias there would overflow.
  int64_t index = static_cast<int64_t>(number) + zpObjGetInt(bias);
  if (index < INT32_MIN || index > INT32_MAX) return;
  ZPArray* array;
  ZPObj* entry = subrEntry(priv, "Subrs", static_cast<int32_t>(index), &array);
  if (!entry) return;
  const ZPString* sub = subrString(entry);
  // A null entry marks a subroutine that has not been read yet. If the loader gives nothing, the
  // entry stays null and the next call tries again.
  if (!sub && entry->kind == ZPOBJ_NULL && state->loadSubr) {
    // Read on first use and kept in the array, so each subroutine is read once.
    ZPString* loaded = state->loadSubr(state->doc, state->rawFont, static_cast<int32_t>(index));
    if (loaded) {
      ZPObj value;
      zpObjSetString(loaded, &value);
      zpArraySet(array, static_cast<int32_t>(index), &value);
      sub = loaded;
    }
  }
  if (sub) runSubrBytes(state, sub, widthPending, nullptr, false);
}

void zpCharStringCallGSubr(ZPCharStringState* state, int widthPending) {
  // An empty stack ends the call here, whereas zpCharStringCallSubr would read it as number 0.
  if (state->count <= 0) return;
  int32_t number = popInt(state);
  ZPDict* prog = state->programDict;
  ZPObj* bias = prog ? zpDictProbe(prog, "Bias") : nullptr;
  if (!bias || (bias->kind != ZPOBJ_INT && bias->kind != ZPOBJ_REAL)) return;
  int64_t index = static_cast<int64_t>(number) + zpObjGetInt(bias);
  if (index < INT32_MIN || index > INT32_MAX) return;
  ZPArray* array;
  // entry may be NULL here; subrString accepts that. Global subroutines have no load on first use,
  // so an entry that is not a string is passed over.
  ZPObj* entry = subrEntry(prog, "GSubrs", static_cast<int32_t>(index), &array);
  const ZPString* sub = subrString(entry);
  if (sub) runSubrBytes(state, sub, widthPending, nullptr, false);
}

void zpCharStringType1CallSubr(ZPCharStringState* state, int* firstMove) {
  int32_t number = popInt(state);
  // The moves inside a flex were swallowed by startMove, so currentX and currentY still hold the
  // point before it. From x 100 to an end point at x 150, the line gets dx 50.
  if (number == 0) {
    // The end of a flex: flexheight x y with x y the absolute end point; drawn as a line.
    float x = arg(state, state->count - 2);
    float y = arg(state, state->count - 1);
    float dx = x - state->currentX, dy = y - state->currentY;
    addLine(state, dx, dy);
    state->currentX = x;
    state->currentY = y;
    dropTop(state, 3);
    // Ends the swallowing of moves even if fewer than seven came.
    state->flexCount = 0;
  }
  ZPArray* array;
  ZPObj* entry = subrEntry(state->privateDict, "Subrs", number, &array);
  const ZPString* sub = subrString(entry);
  if (sub) runSubrBytes(state, sub, 0, firstMove, true);
}

// ---- Type 1 operators -------------------------------------------------------------------------

int zpCharStringType1Op(ZPCharStringState* s, int op, int* firstMove) {
  // Operands are read from the top of the stack, so surplus values below them do no harm. clear
  // tells whether the operator empties the stack at the end; those that pass values on to a later
  // operator switch it off.
  ZPFontPath* o = s->outline;
  bool clear = true;
  int ended = 0;
  // The first move of the glyph starts from the side bearing (the current point after hsbw).
  auto startMove = [&](float dx, float dy) {
    // Moves inside a flex give its reference points and must not start a new contour. They are
    // counted down and leave the current point alone.
    if (s->flexCount > 0) {
      --s->flexCount;
      return;
    }
    float mx = dx, my = dy;
    // The segment list knows nothing of the side bearing, so the first move includes it. After a
    // bearing of 50, a move by 10 is stored as 60; currentX already holds the 50 and grows by 10
    // only.
    if (firstMove && *firstMove) {
      mx += s->currentX;
      my += s->currentY;
      *firstMove = 0;
    }
    addMove(s, mx, my);
    s->currentX += dx;
    s->currentY += dy;
  };
  switch (op) {
    case ZPCS_HSTEM:
    case ZPCS_VSTEM: {
      bool vertical = op == ZPCS_VSTEM;
      int32_t stored = s->hints ? (vertical ? s->hints->vCount : s->hints->hCount) : 0;
      if (stored < 28) storeEdges(s, vertical, s->count - 2, 2);
      ++s->stemCount;
      break;
    }
    case ZPCS_HSTEM3:
    case ZPCS_VSTEM3: {
      bool vertical = op == ZPCS_VSTEM3;
      int32_t stored = s->hints ? (vertical ? s->hints->vCount : s->hints->hCount) : 0;
      if (stored < (vertical ? 25 : 24)) storeEdges(s, vertical, s->count - 6, 6);
      s->stemCount += 3;
      break;
    }
    case ZPCS_RMOVETO:
      startMove(arg(s, s->count - 2), arg(s, s->count - 1));
      break;
    case ZPCS_HMOVETO:
      startMove(arg(s, s->count - 1), 0);
      break;
    case ZPCS_VMOVETO:
      startMove(0, arg(s, s->count - 1));
      break;
    case ZPCS_RLINETO:
    case ZPCS_HLINETO:
    case ZPCS_VLINETO: {
      float dx = 0, dy = 0;
      if (op == ZPCS_RLINETO) {
        dx = arg(s, s->count - 2);
        dy = arg(s, s->count - 1);
      } else if (op == ZPCS_HLINETO) {
        dx = arg(s, s->count - 1);
      } else {
        dy = arg(s, s->count - 1);
      }
      // The current point is kept beside the relative segments because a later flex end gives
      // absolute coordinates.
      addLine(s, dx, dy);
      s->currentX += dx;
      s->currentY += dy;
      break;
    }
    case ZPCS_RRCURVETO:
    case ZPCS_VHCURVETO:
    case ZPCS_HVCURVETO: {
      float v[6] = {0, 0, 0, 0, 0, 0};
      if (op == ZPCS_RRCURVETO) {
        for (int i = 0; i < 6; ++i) v[i] = arg(s, s->count - 6 + i);
      } else if (op == ZPCS_VHCURVETO) {  // dy1 dx2 dy2 dx3
        v[1] = arg(s, s->count - 4);
        v[2] = arg(s, s->count - 3);
        v[3] = arg(s, s->count - 2);
        v[4] = arg(s, s->count - 1);
      } else {  // dx1 dx2 dy2 dy3
        v[0] = arg(s, s->count - 4);
        v[2] = arg(s, s->count - 3);
        v[3] = arg(s, s->count - 2);
        v[5] = arg(s, s->count - 1);
      }
      addCurve(s, v[0], v[1], v[2], v[3], v[4], v[5]);
      s->currentX += v[0] + v[2] + v[4];
      s->currentY += v[1] + v[3] + v[5];
      break;
    }
    case ZPCS_CLOSEPATH:
      // The current point stays where it is, so the next move counts from the last drawn point and
      // not from the start of the contour.
      zpGlyphOutlineAddElement(o, ZPSEG_CLOSE, nullptr, 0);
      break;
    case ZPCS_HSBW: {
      float sbx = arg(s, s->count - 2), wx = arg(s, s->count - 1);
      o->sideBearingX = sbx;
      o->advanceX = wx;
      o->advanceY = 0;
      o->totalAdvanceX += wx;
      // Moves the current point without adding a segment; startMove later puts the bearing into
      // the first move.
      s->currentX += sbx;
      break;
    }
    case ZPCS_SBW: {
      float sbx = arg(s, s->count - 4), sby = arg(s, s->count - 3);
      float wx = arg(s, s->count - 2), wy = arg(s, s->count - 1);
      o->sideBearingX = sbx;
      o->sideBearingY = sby;
      o->advanceX = wx;
      o->advanceY = wy;
      o->totalAdvanceX += wx;
      o->totalAdvanceY += wy;
      s->currentX += sbx;
      s->currentY += sby;
      break;
    }
    case ZPCS_ENDCHAR:
      // The path is built here, at the end of the glyph, when the segment list is complete. ended
      // then stops the enclosing runs as well.
      zpGlyphOutlineMakePath(s->textVisual, o);
      clear = false;
      ended = 1;
      break;
    case ZPCS_CALLSUBR:
      zpCharStringType1CallSubr(s, firstMove);
      clear = false;
      break;
    case ZPCS_CALLOTHERSUBR: {
      // The topmost value is the number of the routine, and the count of its arguments lies below
      // it.
      int32_t number = popInt(s);
      int32_t n = popInt(s);
      (void)n;  // the arguments stay on the stack for the pops that follow
      // Routine 1 opens a flex, which consists of seven moves: the reference point and six curve
      // points.
      if (number == 1) s->flexCount = 7;
      clear = false;
      break;
    }
    case ZPCS_DIV: {
      // The declarators are evaluated from left to right, so b is the top operand and a the one
      // below. A divisor close to 0 gives 0, not an infinite value.
      float b = popTop(s), a = popTop(s);
      zpCharStringPush(s->stack, std::fabs(b) < 0.0005f ? 0.0f : a / b, &s->count);
      clear = false;
      break;
    }
    case ZPCS_SEAC:
      // Nothing drawn here: the caller composes base and accent from these operands.
      for (int i = 0; i < 5; ++i) s->seac[i] = arg(s, s->count - 5 + i);
      s->seacSeen = 1;
      ended = 1;  // seac ends a Type 1 charstring
      break;
    case ZPCS_DOTSECTION:
    case ZPCS_SETCURRENTPOINT:
      break;
    default:  // pop, return and anything else leave the stack as it is
      clear = false;
      break;
  }
  if (clear) s->count = 0;
  return ended;
}

// ---- Type 2 operators -------------------------------------------------------------------------

int zpCharStringType2Op(ZPCharStringState* s, int op, int32_t* stemCount, const uint8_t** position,
                        const uint8_t* end, int widthPending) {
  // Subroutine calls are left out because their number lies on top of the operands and would upset
  // the count. The pending mark is handed on, so the width is settled by an operator inside the
  // subroutine.
  if (widthPending && !s->widthTaken && op != ZPCS_CALLSUBR && op != ZPCS_RETURN && op != ZPCS_CALLGSUBR)
    settleWidth(s, op);
  int32_t scratch = 0;
  if (!stemCount) stemCount = &scratch;
  bool clear = true;
  int ended = 0;
  // Taken after settleWidth, which may have removed the width from the bottom; an earlier count
  // would be one too high.
  const int32_t n = s->count;
  switch (op) {
    case ZPCS_HSTEM:
    case ZPCS_HSTEMHM:
      storeEdges(s, false, 0, n);
      *stemCount += n / 2;
      break;
    case ZPCS_VSTEM:
    case ZPCS_VSTEMHM:
      storeEdges(s, true, 0, n);
      *stemCount += n / 2;
      break;
    case ZPCS_HINTMASK:
    case ZPCS_CNTRMASK: {
      // Operands before the mask are an implied vstemhm.
      storeEdges(s, true, 0, n);
      *stemCount += n / 2;
      // The mask has one bit per stem, rounded up to whole bytes: 9 stems take (9 + 7) / 8 = 2
      // bytes. This is why stems are counted even when no hints are kept.
      int64_t skip = (static_cast<int64_t>(*stemCount) + 7) / 8;
      if (skip < 1) skip = 1;
      if (position && *position) {
        // The mask bytes follow the operator in the program and must be stepped over, or they
        // would run as operators. The step is cut at the end of the bytes.
        int64_t left = end - *position;
        *position += skip < left ? skip : left;
      }
      break;
    }
    case ZPCS_RMOVETO:
      addMove(s, arg(s, n - 2), arg(s, n - 1));
      break;
    case ZPCS_HMOVETO:
      addMove(s, arg(s, n - 1), 0);
      break;
    case ZPCS_VMOVETO:
      addMove(s, 0, arg(s, n - 1));
      break;
    case ZPCS_RLINETO:
      // An odd operand left at the end is ignored, as a pair is needed for a line.
      for (int32_t i = 0; i + 1 < n; i += 2) addLine(s, s->stack[i], s->stack[i + 1]);
      break;
    case ZPCS_HLINETO:
    case ZPCS_VLINETO: {
      bool horizontal = op == ZPCS_HLINETO;
      // One operator draws a staircase: the operands 10 20 30 after hlineto go 10 across, 20 up
      // and 30 across.
      for (int32_t i = 0; i < n; ++i, horizontal = !horizontal) {
        if (horizontal)
          addLine(s, s->stack[i], 0);
        else
          addLine(s, 0, s->stack[i]);
      }
      break;
    }
    case ZPCS_RRCURVETO:
      for (int32_t i = 0; i + 5 < n; i += 6)
        addCurve(s, s->stack[i], s->stack[i + 1], s->stack[i + 2], s->stack[i + 3], s->stack[i + 4], s->stack[i + 5]);
      break;
    case ZPCS_RCURVELINE: {
      int32_t i = 0;
      // The last two operands are held back for the line. With 8 operands, one curve uses 0 to 5
      // and the line uses 6 and 7.
      for (; i + 5 < n - 2; i += 6)
        addCurve(s, s->stack[i], s->stack[i + 1], s->stack[i + 2], s->stack[i + 3], s->stack[i + 4], s->stack[i + 5]);
      if (i + 1 < n) addLine(s, s->stack[i], s->stack[i + 1]);
      break;
    }
    case ZPCS_RLINECURVE: {
      int32_t i = 0;
      // The reverse split keeps the last six for the curve: with 8 operands, one line uses 0 and 1
      // and the curve uses 2 to 7.
      for (; i + 1 < n - 6; i += 2) addLine(s, s->stack[i], s->stack[i + 1]);
      if (i + 5 < n)
        addCurve(s, s->stack[i], s->stack[i + 1], s->stack[i + 2], s->stack[i + 3], s->stack[i + 4], s->stack[i + 5]);
      break;
    }
    case ZPCS_VVCURVETO:
    case ZPCS_HHCURVETO: {
      int32_t i = 0;
      float first = 0;
      // An odd count means one extra operand in front, the cross displacement at the start of the
      // first curve. It is reset to 0 after that curve, so the following ones start straight.
      if (n & 1) first = s->stack[i++];
      for (; i + 3 < n; i += 4) {
        if (op == ZPCS_VVCURVETO)
          addCurve(s, first, s->stack[i], s->stack[i + 1], s->stack[i + 2], 0, s->stack[i + 3]);
        else
          addCurve(s, s->stack[i], first, s->stack[i + 1], s->stack[i + 2], s->stack[i + 3], 0);
        first = 0;
      }
      break;
    }
    case ZPCS_HVCURVETO:
    case ZPCS_VHCURVETO: {
      bool horizontal = op == ZPCS_HVCURVETO;
      for (int32_t i = 0; i + 3 < n; i += 4, horizontal = !horizontal) {
        // The last curve takes a fifth operand when exactly one is left over.
        float last = (i + 4 == n - 1) ? s->stack[i + 4] : 0.0f;
        const float* a = s->stack + i;
        if (horizontal)
          addCurve(s, a[0], 0, a[1], a[2], last, a[3]);
        else
          addCurve(s, 0, a[0], a[1], a[2], a[3], last);
      }
      break;
    }
    case ZPCS_FLEX: {
      // The two curves of a flex are replaced by one straight line to their common end point. The
      // flex depth, the thirteenth operand, is therefore not needed.
      float dx = 0, dy = 0;
      for (int i = 0; i < 6; ++i) {
        dx += arg(s, 2 * i);
        dy += arg(s, 2 * i + 1);
      }
      addLine(s, dx, dy);
      break;
    }
    case ZPCS_HFLEX: {  // dx1 dx2 dy2 dx3 dx4 dx5 dx6
      float dx = arg(s, 0) + arg(s, 1) + arg(s, 3) + arg(s, 4) + arg(s, 5) + arg(s, 6);
      addLine(s, dx, 0, false);
      break;
    }
    case ZPCS_HFLEX1: {  // dx1 dy1 dx2 dy2 dx3 dx4 dx5 dy5 dx6
      float dx = arg(s, 0) + arg(s, 2) + arg(s, 4) + arg(s, 5) + arg(s, 6) + arg(s, 8);
      addLine(s, dx, 0, false);
      break;
    }
    case ZPCS_FLEX1: {  // dx1 dy1 ... dx5 dy5 d6
      float dx = 0, dy = 0;
      for (int i = 0; i < 5; ++i) {
        dx += arg(s, 2 * i);
        dy += arg(s, 2 * i + 1);
      }
      float d6 = arg(s, 10);
      // The last operand belongs to the axis with the larger movement, and the other coordinate
      // returns to its start. Sums of 100 and 5 with d6 20 give a line of 120 and 0; equal sums
      // take the vertical case.
      if (std::fabs(dx) > std::fabs(dy))
        addLine(s, dx + d6, 0);
      else
        addLine(s, 0, dy + d6);
      break;
    }
    case ZPCS_ENDCHAR:
      zpGlyphOutlineMakePath(s->textVisual, s->outline);
      clear = false;
      ended = 1;
      break;
    case ZPCS_CALLSUBR:
      zpCharStringCallSubr(s, widthPending);
      clear = false;
      break;
    case ZPCS_CALLGSUBR:
      zpCharStringCallGSubr(s, widthPending);
      clear = false;
      break;
    case ZPCS_BLEND:
      break;
    // Arithmetic and stack operators work on the stack and leave it.
    case ZPCS_ABS:
    case ZPCS_NEG:
    case ZPCS_SQRT:
    case ZPCS_NOT: {
      float a = popTop(s), r;
      if (op == ZPCS_ABS)
        r = std::fabs(a);
      else if (op == ZPCS_NEG)
        r = -a;
      else if (op == ZPCS_SQRT)
        r = a > 0 ? std::sqrt(a) : 0.0f;
      else
        r = a == 0 ? 1.0f : 0.0f;
      zpCharStringPush(s->stack, r, &s->count);
      clear = false;
      break;
    }
    case ZPCS_ADD:
    case ZPCS_SUB:
    case ZPCS_MUL:
    case ZPCS_DIV:
    case ZPCS_AND:
    case ZPCS_OR:
    case ZPCS_EQ: {
      float b = popTop(s), a = popTop(s), r = 0;
      switch (op) {
        case ZPCS_ADD: r = a + b; break;
        case ZPCS_SUB: r = a - b; break;
        case ZPCS_MUL: r = a * b; break;
        case ZPCS_DIV: r = std::fabs(b) < 0.0005f ? 0.0f : a / b; break;
        case ZPCS_AND: r = (a != 0 && b != 0) ? 1.0f : 0.0f; break;
        case ZPCS_OR: r = (a != 0 || b != 0) ? 1.0f : 0.0f; break;
        default: r = a == b ? 1.0f : 0.0f; break;
      }
      zpCharStringPush(s->stack, r, &s->count);
      clear = false;
      break;
    }
    case ZPCS_IFELSE: {  // s1 s2 v1 v2 ifelse: s1 when v1 <= v2, else s2
      // Popped from the top down, so the order of the names is the reverse of the order on the
      // stack.
      float v2 = popTop(s), v1 = popTop(s), s2 = popTop(s), s1 = popTop(s);
      zpCharStringPush(s->stack, v1 <= v2 ? s1 : s2, &s->count);
      clear = false;
      break;
    }
    case ZPCS_EXCH:
      if (s->count >= 2) {
        float t = s->stack[s->count - 1];
        s->stack[s->count - 1] = s->stack[s->count - 2];
        s->stack[s->count - 2] = t;
      }
      clear = false;
      break;
    case ZPCS_DUP:
      if (s->count > 0 && s->count <= 48) zpCharStringPush(s->stack, s->stack[s->count - 1], &s->count);
      clear = false;
      break;
    case ZPCS_INDEX: {
      int32_t i = popInt(s);
      // A negative index copies the top operand. The number itself is already removed, so 0 means
      // the operand just below it, and an index past the bottom gives 0.
      if (i < 0) i = 0;
      float v = i < s->count ? s->stack[s->count - 1 - i] : 0.0f;
      zpCharStringPush(s->stack, v, &s->count);
      clear = false;
      break;
    }
    case ZPCS_ROLL: {  // n j roll over the top n operands
      int32_t j = popInt(s);
      int32_t k = popInt(s);
      // k is at most the operand count, so tmp is large enough, and a k of 0 must be kept away
      // from the remainder below.
      if (k > 0 && k <= s->count) {
        float* base = s->stack + (s->count - k);
        // Brings a negative j into 0 to k - 1, as the remainder in C++ keeps the sign. For k 3 and
        // j -1 the shift is 2, and a b c becomes b c a.
        int32_t shift = ((j % k) + k) % k;
        float tmp[ZPCS_STACK_SIZE];
        for (int32_t i = 0; i < k; ++i) tmp[(i + shift) % k] = base[i];
        std::memcpy(base, tmp, sizeof(float) * static_cast<size_t>(k));
      }
      clear = false;
      break;
    }
    case ZPCS_DROP:
      dropTop(s, 1);
      clear = false;
      break;
    case ZPCS_RANDOM:
      // A constant stands in for the random number, so a glyph comes out the same on each run.
      if (s->count < 49) zpCharStringPush(s->stack, 1.0f, &s->count);
      clear = false;
      break;
    case ZPCS_PUT:  // no transient array: the operands go
      dropTop(s, 2);
      clear = false;
      break;
    case ZPCS_GET:
      dropTop(s, 1);
      clear = false;
      break;
    case ZPCS_STORE:
      dropTop(s, 4);
      clear = false;
      break;
    case ZPCS_LOAD:
      dropTop(s, 3);
      clear = false;
      break;
    default:  // return and anything else leave the stack as it is
      clear = false;
      break;
  }
  if (clear) s->count = 0;
  return ended;
}

// ---- The run ----------------------------------------------------------------------------------

ZPVisual* zpCharStringRun(ZPCharStringState* state, const uint8_t* bytes, size_t length, int widthPending,
                          int* firstMove) {
  // Runs one stretch of bytes, the glyph itself or a subroutine called from it, against the shared
  // state. The result is the path made by endchar; until then outline->path keeps the value it had
  // before.
  if (!state || !state->outline) return nullptr;
  if (!bytes || state->ended) return state->outline->path;
  const bool type2 = state->kind != ZPCS_KIND_TYPE1;
  const uint8_t* p = bytes;
  const uint8_t* end = bytes + length;
  while (p < end && !state->ended) {
    // The count is shared by nested runs and grows with each number and operator, so a short
    // program whose subroutines multiply their calls is stopped as well.
    if (++state->work > ZPCS_WORK_LIMIT) {
      stopForLimit(state, "exceeds the work limit");
      break;
    }
    int b0 = *p++;
    if (b0 >= 32 || b0 == ZPCS_SHORTINT) {
      float v;
      if (!readNumber(b0, p, end, type2, &v)) break;  // a number cut off by the end
      zpCharStringPush(state->stack, v, &state->count);
      continue;
    }
    int op = b0;
    if (b0 == ZPCS_ESCAPE) {
      if (p >= end) break;
      // Two-byte operators are moved to 120 and up so that one switch handles both sorts: the
      // escape byte followed by 35 gives 155.
      op = 120 + *p++;
    }
    // Leaves this run only and does not set ended, so the caller goes on after its call operator.
    if (op == ZPCS_RETURN) break;  // a subroutine ends here, whatever bytes follow
    int ended;
    // Type 2 gets the address of p because a hint mask moves it past its mask bytes. Type 1 needs
    // firstMove in its place, to add the side bearing once.
    if (type2)
      ended = zpCharStringType2Op(state, op, &state->stemCount, &p, end, widthPending);
    else
      ended = zpCharStringType1Op(state, op, firstMove);
    if (ended) state->ended = 1;
  }
  return state->outline->path;
}
