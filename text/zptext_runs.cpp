// Splitting and merging text runs: one visual per character for the layout engine, runs cut at an
// index, at split marks, at white space and at a rectangle's borders, and neighbouring runs of a
// freshly parsed page merged so that its display list stays small. None of these changes where a
// glyph stands or how it paints: every character keeps its start and end point, and a visual cut
// off a run starts its matrix where its first glyph starts.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "content/zpvisual.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "fonts/zpunicode.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"
#include "text/zptext.h"
#include "text/zptldecorate.h"
#include "text/zptextcluster.h"
#include "text/zptlgalley.h"

namespace {

// A split mark that stays because it is its run's first or last character.
constexpr uint16_t kKeptMark = 0xE002;
// Most visuals a chain or a display-list walk visits: far beyond any real page, it only bounds a
// corrupt (cyclic) chain.
constexpr int64_t kWalkLimit = 100000000;
// Pieces zpTextGetPieceStarts reports at most.
constexpr int32_t kMaxPieceStarts = 300;

uint64_t countOf(const ZPText* t) { return t && t->chars ? t->chars->count : 0; }

// The laid-out entry nearest to index going forward (from) or backward (to); NULL when none.
const ZPChar* setCharFrom(const ZPText* t, uint64_t from) {
  for (uint64_t i = from; i < countOf(t); i++)
    if (!zpCharIsUnset(&t->chars->chars[i])) return &t->chars->chars[i];
  return nullptr;
}
const ZPChar* setCharBefore(const ZPText* t, uint64_t end) {
  for (uint64_t i = std::min(end, countOf(t)); i > 0; i--)
    if (!zpCharIsUnset(&t->chars->chars[i - 1])) return &t->chars->chars[i - 1];
  return nullptr;
}

void setBox(ZPText* t) { dvkQuadBounds(&t->header.bbox, &t->header.quad); }

// The Unicode value of a code of the run (the code itself when the codes are Unicode).
int32_t unicodeOf(const ZPText* t, uint16_t code) {
  if (code == ZPTEXT_BLANK) return 32;
  if (!t->font || (t->flags & ZPTEXT_UNICODE) || zpFontIsSpecial(t->font)) return code;
  return zpFontCodeToUnicode(t->font, code);
}

// The run's codes from index on (the entry at index left out when skipFirst) as a new visual, a copy
// of the run otherwise, from the pool; its quad's left side and its matrix origin move to where its
// first glyph starts. The run is left as it is. NULL with the allocator's error.
ZPText* tailOf(DVKChain* pool, ZPText* run, uint64_t index, bool skipFirst) {
  uint64_t n = countOf(run);
  uint64_t from = index + (skipFirst ? 1 : 0);
  ZPCharArray* chars = zpCharArrayCreateFrom(pool, run->chars->chars + from, n - from);
  if (!chars) return nullptr;
  auto* tail = static_cast<ZPText*>(dvkChainAlloc(pool, sizeof(ZPText)));
  if (!tail) {
    if (!pool) free(chars);
    return nullptr;
  }
  memcpy(tail, run, sizeof *tail);
  tail->header.next = tail->header.prev = tail->header.parent = nullptr;
  tail->header.parentStamp = 0;
  tail->header.id = zpNewVisualId();
  tail->line = nullptr;
  tail->chars = chars;
  tail->nextPiece = nullptr;
  tail->pieceStart = 0;
  // A shaped chain has one owner, the run: the tail is shaped again when it is laid out.
  tail->cluster = nullptr;
  // The tail carries no break of the run's: the parser's marks belong to where the run began.
  tail->lineBreakCount = 0;
  const ZPChar* oldFirst = setCharFrom(run, 0);
  const ZPChar* newFirst = setCharFrom(tail, 0);
  if (oldFirst && newFirst) {
    ZPPoint a = zpCharGetStart(oldFirst), b = zpCharGetStart(newFirst);
    float dx = b.x - a.x, dy = b.y - a.y;
    tail->header.quad.pt[0].x += dx;
    tail->header.quad.pt[0].y += dy;
    tail->header.quad.pt[1].x += dx;
    tail->header.quad.pt[1].y += dy;
    tail->matrix.e += dx;
    tail->matrix.f += dy;
  }
  setBox(tail);
  tail->firstPieceQuad = tail->header.quad;
  return tail;
}

// Shortens the run to count codes, moving its quad's right side back by the advance it lost.
void truncateRun(ZPText* run, uint64_t count) {
  const ZPChar* oldLast = setCharBefore(run, countOf(run));
  const ZPChar* newLast = setCharBefore(run, count);
  if (oldLast && newLast) {
    ZPPoint a = zpCharGetEnd(oldLast), b = zpCharGetEnd(newLast);
    float dx = a.x - b.x, dy = a.y - b.y;
    for (int k = 2; k <= 3; k++) {
      run->header.quad.pt[k].x -= dx;
      run->header.quad.pt[k].y -= dy;
    }
  }
  run->chars->count = count;
  setBox(run);
  run->firstPieceQuad = run->header.quad;
}

// The quad turned about the origin so that a run at angle degrees reads upright.
ZPQuad upright(const ZPQuad& q, double angle) {
  // A run that reads upright already (most do) keeps its quad: the turn by no angle maps each finite
  // coordinate to itself exactly, and costs a sine, a cosine and eight products.
  if (angle == 0 && std::all_of(std::begin(q.pt), std::end(q.pt),
                                [](const ZPPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }))
    return q;
  // The matrix zpPointRotate makes for each point, made once for the four.
  ZPMatrix m;
  const ZPPoint origin{0, 0};
  zpMatrixMakeRotation(&m, dvkDegToRad(-angle), &origin);
  ZPQuad out = q;
  for (ZPPoint& p : out.pt) zpMatrixTransformPoint(&p, &m, &p);
  return out;
}

bool near(double a, double b, double tolerance) { return std::fabs(a - b) < tolerance; }

// The same kind and the same payload as that kind sets it: the bytes after the kind are padding no
// copy keeps, and a real or a reference fills only half of the payload.
bool sameTag(const ZPObj& a, const ZPObj& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case ZPOBJ_NULL:
      return true;
    case ZPOBJ_REAL:
      return memcmp(&a.payload.f, &b.payload.f, sizeof a.payload.f) == 0;
    case ZPOBJ_REF:
      return a.payload.ref == b.payload.ref;
    default:
      return a.payload.raw == b.payload.raw;
  }
}

// Everything that decides how a run paints, beyond what the merge test itself weighs: a merged run
// shows all its glyphs with the head's state, so the second run must not differ in any of it.
bool samePaintState(const ZPText* a, const ZPText* b) {
  const ZPVisual& x = a->header;
  const ZPVisual& y = b->header;
  if (x.hidden != y.hidden || x.removed != y.removed || x.locked != y.locked || x.blendMode != y.blendMode ||
      x.modeMark != y.modeMark || x.ocMembership != y.ocMembership || x.renderingIntent != y.renderingIntent ||
      !sameTag(x.tag, y.tag) || x.extGStateStack != y.extGStateStack || x.extGStateTop != y.extGStateTop ||
      x.maskMatrix != y.maskMatrix || x.alphaOverride != y.alphaOverride || x.alpha != y.alpha ||
      x.lineWidthKnown != y.lineWidthKnown || x.lineWidthOverride != y.lineWidthOverride)
    return false;
  if (a->tagLocked != b->tagLocked || a->tagRedacted != b->tagRedacted) return false;
  // Every text object has a clip number of its own; it matters only to text that clips.
  if ((zpTextModeClips(a->renderMode) || zpTextModeClips(b->renderMode)) && a->clipText != b->clipText) return false;
  if (a->lineWidth != b->lineWidth || a->lineJoin != b->lineJoin || a->lineCap != b->lineCap) return false;
  if (a->galleyId != b->galleyId || a->paraStyle != b->paraStyle || a->privateDict != b->privateDict) return false;
  if ((a->flags & ~ZPTEXT_CHANGED) != (b->flags & ~ZPTEXT_CHANGED) || b->lineBreakCount != 0) return false;
  if (a->fontSizeOverride != b->fontSizeOverride || !zpTDEqual(static_cast<const ZPTextDecoration*>(a->decorations), static_cast<const ZPTextDecoration*>(b->decorations)) || a->line || b->line ||
      a->cluster || b->cluster)
    return false;
  if (a->effectiveFontSize != b->effectiveFontSize || a->fontSize != b->fontSize ||
      a->horizontalScale != b->horizontalScale || a->contentSize != b->contentSize)
    return false;
  if (a->fakeBold != b->fakeBold || a->direction != b->direction || a->hasMcid != b->hasMcid || a->mcid != b->mcid ||
      a->markedDict != b->markedDict)
    return false;
  if (!near(a->rise, b->rise, 0.0005) || !near(a->ownCharSpacing, b->ownCharSpacing, 0.0005) ||
      !near(a->ownWordSpacing, b->ownWordSpacing, 0.0005))
    return false;
  // One text matrix places every glyph of the merged run: the second must sit on the first's
  // baseline, or a writer would move it there.
  return zpTextBaselineCompatible(const_cast<ZPVisual*>(&a->header), const_cast<ZPVisual*>(&b->header)) != 0;
}

bool isSpaceCode(const ZPText* t, uint16_t code) {
  if (code == ZPTEXT_BLANK) return false;
  if (t->flags & ZPTEXT_UNICODE) return code == 32;
  return t->font && zpFontIsSpaceCode(t->font, code);
}

// Links the tail right after the run in the page (or after it in a list without a page).
void linkAfter(ZPPage* page, ZPText* run, ZPText* tail) {
  if (page)
    zpPageInsertVisualAfter(page, &run->header, &tail->header);
  else
    zpVisualLink(&run->header, &tail->header);
}

}  // namespace

int zpTextIsAdjacent(const ZPVisual* prev, const ZPVisual* next, int rotation, float* gap) {
  if (gap) *gap = 0;
  const ZPText* a = zpVisualAsText(prev);
  const ZPText* b = zpVisualAsText(next);
  if (!a || !b) return 0;
  // Two runs without a place are not neighbours (their union would be empty too).
  if (dvkQuadIsZero(&a->header.quad) && dvkQuadIsZero(&b->header.quad)) return 0;
  double angle = dvkQuadAngle(&a->header.quad);
  ZPQuad qa = upright(a->header.quad, angle), qb = upright(b->header.quad, angle);
  // Corners: 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right.
  double size = a->effectiveFontSize;
  double g = 0;
  bool ok = false;
  switch (((rotation % 4) + 4) % 4) {
    case 0: {
      g = qb.pt[1].x - qa.pt[2].x;
      double h = 0.5;
      if (std::fabs(g) > size / 17.5 && g < 0 && g > qb.pt[1].x - qb.pt[2].x) h = (qa.pt[1].y - qa.pt[0].y) / 4;
      if (std::fabs(qa.pt[3].y - qb.pt[3].y) > std::fabs(h)) return 0;
      ok = std::fabs(g) <= size / 17.5 || g >= 0;
      break;
    }
    case 1:
      g = qb.pt[1].y - qa.pt[2].y;
      ok = std::fabs(qa.pt[3].x - qb.pt[0].x) <= 0.5;
      break;
    case 2:
      g = qa.pt[2].x - qb.pt[1].x;
      ok = std::fabs(qa.pt[2].y - qb.pt[1].y) <= 0.5;
      break;
    default:
      g = qa.pt[3].y - qb.pt[0].y;
      ok = std::fabs(qa.pt[3].x - qb.pt[0].x) <= 0.5;
      break;
  }
  if (gap) *gap = static_cast<float>(g);
  return ok ? 1 : 0;
}

int zpTextCanMerge(const ZPVisual* prev, const ZPVisual* next, int rotation) {
  const ZPText* a = zpVisualAsText(prev);
  const ZPText* b = zpVisualAsText(next);
  if (!a || !b || countOf(a) == 0 || countOf(b) == 0) return 0;
  if (a->undoStamp != b->undoStamp || a->ci != b->ci || zpTextHasField(prev) || zpTextHasField(next)) return 0;
  if (a->textAttribs != b->textAttribs || zpTextGetRenderMode(prev) != zpTextGetRenderMode(next)) return 0;
  if (a->font != b->font) return 0;
  const ZPMatrix &ma = a->matrix, &mb = b->matrix;
  if (!near(ma.a, mb.a, 0.0005) || !near(ma.d, mb.d, 0.0005) || !near(ma.b, mb.b, 0.0005) ||
      !near(ma.c, mb.c, 0.0005) || !near(a->charSpacing, b->charSpacing, 0.0005) ||
      !near(a->wordSpacing, b->wordSpacing, 0.0005))
    return 0;
  // Placement before the colours and the codes: the runs of a page are mostly lines apart, and
  // every test here is free of side effects, so the order changes no answer.
  float g = 0;
  if (!zpTextIsAdjacent(prev, next, rotation, &g)) return 0;
  if (zpTextColoursDiffer(prev, next)) return 0;
  if (isSpaceCode(a, a->chars->chars[countOf(a) - 1].code) || isSpaceCode(b, b->chars->chars[0].code)) return 0;
  // The size first: the file type is read from the font's dictionaries.
  if (a->font && a->effectiveFontSize < 2 && zpFontGetFileType(a->font) == 4) return 0;
  if (!samePaintState(a, b)) return 0;
  if (countOf(a) == 1 || countOf(b) == 1) return 0;
  double angle = dvkQuadAngle(&a->header.quad);
  ZPQuad qa = upright(a->header.quad, angle);
  float width = 0;
  dvkQuadEdgeLengths(&width, nullptr, &qa);
  double size = a->effectiveFontSize;
  double limit = size / 17.5 * (size > 40 ? 0.8 : 1.0);
  return g >= -width && g < limit ? 1 : 0;
}

int zpTextSplit(ZPPage* page, ZPVisual* text, int64_t index) {
  ZPText* run = zpVisualAsText(text);
  if (!run || !run->chars) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTextSplit: not a text visual");
    return DVK_ERR_INVALID_ARG;
  }
  uint64_t n = countOf(run);
  if (index < 1 || static_cast<uint64_t>(index) + 1 > n) {
    dvkTrace(__FILE__, __LINE__, "*** Bogus split text?");
    return 0;
  }
  bool mark = run->chars->chars[index].code == ZPTEXT_BREAK_MARKER;
  ZPText* tail = tailOf(page ? page->visPool : nullptr, run, static_cast<uint64_t>(index), mark);
  if (!tail) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The tail's quad keeps the run's right side; the run's moves back.
  truncateRun(run, static_cast<uint64_t>(index));
  run->nextPiece = nullptr;
  linkAfter(page, run, tail);
  if (page) zpPageSetEdited(page);
  return 0;
}

int zpTextSplitAtMark(ZPPage* page, ZPVisual* text) {
  ZPText* run = zpVisualAsText(text);
  if (!run || !run->chars) return 0;
  uint64_t n = countOf(run);
  for (uint64_t i = 0; i < n; i++) {
    ZPChar& c = run->chars->chars[i];
    if (c.code != ZPTEXT_BREAK_MARKER) continue;
    if (i == 0 || i + 1 == n) {
      c.code = kKeptMark;
      return 0;
    }
    return zpTextSplit(page, text, static_cast<int64_t>(i));
  }
  return 0;
}

namespace {

// Runs op on every text visual of the page, depth first; a visual op cuts off is visited next.
template <class Op>
int eachText(ZPPage* page, Op op) {
  if (!page) return 0;
  int64_t guard = 0;
  for (ZPVisual* v = page->head->next; v && guard++ < kWalkLimit; v = zpVisualWalkNext(v))
    if (zpVisualAsText(v))
      if (int rc = op(v)) return rc;
  return 0;
}

bool hasMark(const ZPText* t) {
  for (uint64_t i = 0; i < countOf(t); i++)
    if (t->chars->chars[i].code == ZPTEXT_BREAK_MARKER) return true;
  return false;
}

}  // namespace

int zpPageSplitTextAtMarks(ZPPage* page) {
  return eachText(page, [page](ZPVisual* v) {
    // A kept mark at the front leaves later marks in the same run: go on until none is left; each
    // pass removes or keeps one mark, so the run's count bounds the passes.
    for (uint64_t pass = 0, n = countOf(zpVisualAsText(v)); pass <= n && hasMark(zpVisualAsText(v)); pass++) {
      uint64_t before = countOf(zpVisualAsText(v));
      ZPVisual* after = v->next;
      if (int rc = zpTextSplitAtMark(page, v)) return rc;
      if (v->next != after || countOf(zpVisualAsText(v)) != before) break;  // cut: the tail comes next
    }
    return 0;
  });
}

int zpTextSplitLeadingSpaces(ZPPage* page, ZPVisual* text) {
  ZPText* run = zpVisualAsText(text);
  if (!run || !run->chars) return 0;
  uint64_t n = countOf(run), spaces = 0;
  while (spaces < n && icharIsSpace(unicodeOf(run, run->chars->chars[spaces].code))) spaces++;
  if (spaces == 0 || spaces == n) return 0;
  return zpTextSplit(page, text, static_cast<int64_t>(spaces));
}

int zpPageSplitLeadingSpaces(ZPPage* page) {
  return eachText(page, [page](ZPVisual* v) { return zpTextSplitLeadingSpaces(page, v); });
}

int zpTextSplitAtBlanks(ZPPage* page, ZPVisual* text) {
  ZPVisual* v = text;
  uint64_t i = 1;
  // Every cut shortens what is left to scan, so the run's count bounds the steps.
  for (int64_t guard = 0; zpVisualAsText(v) && guard < kWalkLimit; guard++) {
    ZPText* run = zpVisualAsText(v);
    uint64_t n = countOf(run);
    if (n < 3 || i + 1 >= n) return 0;
    if (unicodeOf(run, run->chars->chars[i].code) <= 32) {
      ZPVisual* after = v->next;
      if (int rc = zpTextSplit(page, v, static_cast<int64_t>(i))) return rc;
      if (v->next == after) return 0;
      v = v->next;
      i = 1;
    } else {
      i++;
    }
  }
  return 0;
}

int zpTextDeleteCharAt(ZPPage* page, ZPVisual* text, int64_t index, ZPVisual** cursor, int64_t* cursorIndex) {
  ZPVisual* v = text;
  for (int64_t guard = 0; guard < 4; guard++) {
    ZPText* run = zpVisualAsText(v);
    uint64_t n = countOf(run);
    if (!run || index < 0 || static_cast<uint64_t>(index) >= n) return 0;
    ZPChar* c = run->chars->chars;
    // Shaped glyphs describe the characters as they were: a deleted one takes them with it, and
    // what is left is shaped again when it is laid out.
    zpTextFreeCluster(run);
    if (n == 1) {
      run->chars->count = 0;
      return 0;
    }
    if (index == 0) {
      // A marker never laid out has no place: the run then keeps its origin.
      bool placed = !zpCharIsUnset(&c[0]) && !zpCharIsUnset(&c[1]);
      ZPPoint a = zpCharGetStart(&c[0]), b = zpCharGetStart(&c[1]);
      float dx = placed ? b.x - a.x : 0, dy = placed ? b.y - a.y : 0;
      memmove(&c[0], &c[1], (n - 1) * sizeof(ZPChar));
      run->chars->count = n - 1;
      for (int k = 0; k <= 1; k++) {
        run->header.quad.pt[k].x += dx;
        run->header.quad.pt[k].y += dy;
      }
      run->matrix.e += dx;
      run->matrix.f += dy;
      setBox(run);
      if (page) zpPageSetEdited(page);
      return 0;
    }
    if (static_cast<uint64_t>(index) == n - 1) {
      ZPPoint a = zpCharGetEnd(&c[n - 1]), b = zpCharGetEnd(&c[n - 2]);
      if (zpCharIsUnset(&c[n - 1]) || zpCharIsUnset(&c[n - 2])) a = b;
      run->chars->count = n - 1;
      for (int k = 2; k <= 3; k++) {
        run->header.quad.pt[k].x -= a.x - b.x;
        run->header.quad.pt[k].y -= a.y - b.y;
      }
      setBox(run);
      if (page) zpPageSetEdited(page);
      return 0;
    }
    ZPVisual* after = v->next;
    if (int rc = zpTextSplit(page, v, index)) return rc;
    if (v->next == after) return 0;
    if (cursor && cursorIndex && *cursor == v && *cursorIndex > index) {
      *cursor = v->next;
      *cursorIndex -= index + 1;
    }
    v = v->next;
    index = 0;
  }
  return 0;
}

int zpTextJoinPieces(ZPPage* page, ZPVisual* text) {
  ZPText* head = zpVisualAsText(text);
  if (!head) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTextJoinPieces: not a text visual");
    return DVK_ERR_INVALID_ARG;
  }
  if (!head->nextPiece) return 0;
  uint64_t total = 0;
  int64_t guard = 0;
  for (ZPText* p = head; p; p = p->nextPiece) {
    if (++guard > kWalkLimit) {
      DVKERR(DVK_ERR_LIMIT_CHECK, "zpTextJoinPieces: the chain of pieces does not end");
      return DVK_ERR_LIMIT_CHECK;
    }
    if (total > UINT32_MAX) {
      DVKERR(DVK_ERR_LIMIT_CHECK, "zpTextJoinPieces: %llu codes", static_cast<unsigned long long>(total));
      return DVK_ERR_LIMIT_CHECK;
    }
    p->pieceStart = static_cast<uint32_t>(total);
    total += countOf(p);
  }
  ZPCharArray* chars = zpCharArrayCreate(page ? page->visPool : nullptr, total, "zpTextJoinPieces");
  if (!chars) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  chars->count = total;
  head->firstPieceQuad = head->header.quad;
  ZPQuad quad = head->header.quad;
  uint64_t at = 0;
  for (ZPText* p = head; p; p = p->nextPiece) {
    if (countOf(p)) memcpy(chars->chars + at, p->chars->chars, countOf(p) * sizeof(ZPChar));
    at += countOf(p);
    if (p != head) {
      ZPQuad joined{};
      dvkQuadUnion(&joined, &quad, &p->header.quad);
      quad = joined;
    }
  }
  head->chars = chars;
  head->header.quad = quad;
  setBox(head);
  head->nextPiece = nullptr;
  return 0;
}

int zpPageMergeTextRuns(ZPPage* page) {
  if (!page) return 0;
  int rotation = zpPageGetRotationQuarter(page);
  ZPText* prev = nullptr;  // the chain's last text visual
  ZPText* head = nullptr;  // the chain's head, still in the page
  ZPQuad quad{};
  auto endChain = [&]() -> int {
    int rc = head && head->nextPiece ? zpTextJoinPieces(page, &head->header) : 0;
    head = prev = nullptr;
    return rc;
  };
  int64_t guard = 0;
  ZPVisual* v = page->head->next;
  while (v && guard++ < kWalkLimit) {
    ZPText* t = zpVisualAsText(v);
    if (!t) {
      if (int rc = endChain()) return rc;
      v = zpVisualWalkNext(v);
      continue;
    }
    // Only the visual right after the head in the same list joins: nothing lies between them, and
    // both share the head's group and clipping.
    bool follows = head && head->header.next == v;
    ZPQuad joined{};
    if (follows && prev && zpTextCanMerge(&prev->header, v, rotation) &&
        dvkQuadUnion(&joined, &quad, &t->header.quad)) {
      ZPVisual* after = zpVisualWalkNext(v);
      zpPageUnlinkVisual(page, v);
      quad = joined;
      t->nextPiece = nullptr;
      prev->nextPiece = t;
      prev = t;
      // The walk goes on after the visual, which has left the page.
      v = after == v ? nullptr : after;
      continue;
    }
    if (int rc = endChain()) return rc;
    head = prev = t;
    t->nextPiece = nullptr;
    quad = t->header.quad;
    v = zpVisualWalkNext(v);
  }
  if (int rc = endChain()) return rc;
  return 0;
}

int zpTextSplitAtRect(ZPPage* page, ZPVisual* text, const ZPRect* rect) {
  ZPText* head = zpVisualAsText(text);
  if (!head || !head->chars || !rect) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTextSplitAtRect: missing argument");
    return DVK_ERR_INVALID_ARG;
  }
  ZPRect box = head->header.bbox;
  ZPQuad whole = head->header.quad;
  ZPCharArray* full = head->chars;
  DVKChain* pool = page ? page->visPool : nullptr;
  auto cutOnce = [&](const ZPRect& r) -> int {
    int64_t guard = 0;
    for (ZPText* p = head; p && guard++ < kWalkLimit; p = p->nextPiece) {
      uint64_t n = countOf(p);
      if (n == 1) return 0;
      for (uint64_t i = 0; i < n; i++) {
        const ZPChar& c = p->chars->chars[i];
        if (zpCharIsUnset(&c)) continue;
        ZPPoint s = zpCharGetStart(&c), e = zpCharGetEnd(&c);
        float cx = (s.x + e.x) / 2, cy = e.y;
        if (cx < r.left || cx > r.right || cy < r.bottom || cy > r.top) continue;
        if (i == 0) return 0;
        bool mark = c.code == ZPTEXT_BREAK_MARKER;
        ZPText* piece = tailOf(pool, p, i, mark);
        if (!piece) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        piece->pieceStart = static_cast<uint32_t>(i + p->pieceStart);
        piece->nextPiece = p->nextPiece;
        // The head keeps every code; a piece of its own is a copy of its first part.
        if (p->chars == full) {
          ZPCharArray* own = zpCharArrayCreateFrom(pool, p->chars->chars, n);
          if (!own) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
          p->chars = own;
        }
        truncateRun(p, i);
        p->nextPiece = piece;
        return 0;
      }
    }
    return 0;
  };
  if (int rc = cutOnce(*rect)) return rc;
  ZPRect rest = *rect;
  rest.left = rect->right;
  rest.right = std::max(rect->right, box.right);
  if (int rc = cutOnce(rest)) return rc;
  // The head describes the whole run again; the chain describes the pieces. Its own first piece
  // keeps its quad in the first-piece quad.
  if (head->nextPiece) head->firstPieceQuad = head->header.quad;
  head->chars = full;
  head->header.bbox = box;
  head->header.quad = whole;
  return 0;
}

int32_t zpTextCountPieces(const ZPVisual* text) {
  const ZPText* t = zpVisualAsText(text);
  if (!t) return 0;
  int32_t n = 1;
  for (const ZPText* p = t->nextPiece; p && n < INT32_MAX; p = p->nextPiece) n++;
  return n;
}

ZPVisual* zpTextGetPiece(ZPVisual* text, int32_t n) {
  ZPText* t = zpVisualAsText(text);
  for (int32_t i = 0; t && i < n; i++) t = t->nextPiece;
  return t && n >= 0 ? &t->header : nullptr;
}

const ZPQuad* zpTextGetPieceQuad(const ZPVisual* text, int32_t n) {
  const ZPText* t = zpVisualAsText(text);
  if (!t || n < 0) return nullptr;
  if (n == 0) return t->nextPiece ? &t->firstPieceQuad : &t->header.quad;
  const ZPText* p = t;
  for (int32_t i = 0; p && i < n; i++) p = p->nextPiece;
  return p ? &p->header.quad : nullptr;
}

int32_t zpTextGetPieceStarts(const ZPVisual* text, uint32_t* starts, int32_t max) {
  const ZPText* t = zpVisualAsText(text);
  if (!t || !starts) return 0;
  int32_t limit = std::min(max, kMaxPieceStarts), n = 0;
  for (const ZPText* p = t; p && n < limit; p = p->nextPiece) starts[n++] = p == t ? 0 : p->pieceStart;
  return n;
}

int zpTextGetCharQuad(ZPQuad* out, ZPVisual* text, int64_t n) {
  if (out) *out = ZPQuad{};
  ZPText* run = zpVisualAsText(text);
  if (!out || !run || n < 0 || static_cast<uint64_t>(n) >= countOf(run)) return 0;
  if (zpCharIsUnset(&run->chars->chars[n])) return 0;
  DVKChain* scratch = dvkChainCreate(32768);
  if (!scratch) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int32_t count = 0;
  ZPVisual** parts = zpTextExplode(scratch, text, &count);
  int rc = parts ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (parts) {
    // The n-th entry's visual: explode leaves out position-unset entries.
    int64_t at = 0;
    for (int64_t i = 0; i < n; i++)
      if (!zpCharIsUnset(&run->chars->chars[i])) at++;
    if (at < count) *out = parts[at]->quad;
    free(parts);
  }
  dvkChainFree(scratch);
  return rc;
}


int zpTextBaselineCompatible(ZPVisual* a, ZPVisual* b) {
  ZPText* t = zpVisualAsText(a);
  ZPText* n = zpVisualAsText(b);
  if (!t || !n) return 0;
  bool isVertical = t->font && zpFontGetWMode(t->font) == 1;
  const float dx = n->matrix.e - t->matrix.e, dy = n->matrix.f - t->matrix.f;
  if (t->matrix.b == 0 && n->matrix.b == 0 && t->matrix.a > 0 && n->matrix.a > 0 && std::isfinite(dx) &&
      std::isfinite(dy)) {
    // Both runs read upright (most do): their angles are both 0, and turning the offset back by no
    // angle leaves each of its finite coordinates as it is.
    return std::fabs(isVertical ? dx : dy) <= ZP_TEXT_BASELINE_NOISE ? 1 : 0;
  }
  double angleA = zpMatrixGetRotation(&t->matrix), angleB = zpMatrixGetRotation(&n->matrix);
  double diff = std::fabs(dvkRadToDeg(angleA - angleB));
  diff = std::fmod(diff, 360.0);
  if (std::min(diff, 360.0 - diff) > 0.025) return 0;
  // The next run's origin turned back by the first's angle lies on the first's baseline (or, for
  // vertical writing, on its vertical line).
  ZPPoint d{dx, dy};
  zpPointRotate(&d, -dvkRadToDeg(angleA), 0, 0);
  // A TJ cannot move across its line: any offset a reader would show (a superscript set by Td or
  // Tm, however small) keeps the runs apart; only rounding noise is joined.
  return std::fabs(isVertical ? d.x : d.y) <= ZP_TEXT_BASELINE_NOISE ? 1 : 0;
}
