// Where the content stream placed its shown strings (see the header).
#include "content/text/zptextplace.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "content/zpcontentstate.h"
#include "content/zpgstate.h"
#include "content/zppagecontent.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "fonts/zpunicode.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/global.h"
#include "runtime/realnum.h"

namespace {

enum : uint8_t { kSetsMatrix = 1, kLost = 2 };

// Longest moves text one string keeps; a longer run of moves (a hostile stream's) loses the chain.
constexpr int64_t kMovesMax = 1 << 16;
// How far from where it was read a run may stand and still be shown with its moves: float noise.
constexpr float kSameNoise = 1e-4f;
// Places one stream's write may write again for chains: a few times every place, so that a page
// whose chains break at every run is written in a time and size linear in its text.
constexpr int64_t kReplayPerPlace = 4;
constexpr int64_t kReplayBase = 4096;

bool ensure(DVKBuffer** buffer) {
  if (!*buffer) *buffer = dvkBufferCreateX();
  return *buffer != nullptr;
}

int64_t placeCount(const ZPPageContent* part) {
  return part && part->textPlaces ? dvkBufferGetLength(part->textPlaces) / int64_t(sizeof(ZPTextPlace)) : 0;
}

const ZPTextPlace* placeAt(const ZPPageContent* part, uint32_t number) {
  if (number == 0 || number > placeCount(part)) return nullptr;
  return reinterpret_cast<const ZPTextPlace*>(dvkBufferGetData(part->textPlaces)) + (number - 1);
}

bool unitMatrix(const ZPMatrix& m) { return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0; }

bool same(float a, float b) { return std::fabs(a - b) <= kSameNoise; }

// Chains longer than any a producer nests are written as a matrix instead, so that text switching
// between such chains costs no more than its own operators.
constexpr size_t kCmChainMax = 256;

}  // namespace

void zpTextPlaceBegin(ZPPage* page) {
  ZPPageContent* part = page ? page->contentPart : nullptr;
  if (!part) return;  // nothing placed yet
  part->textPlaceLast = 0;
  part->textPlaceState = 0;
  part->textPlaceCmChain = page->run ? page->run->gstate.cmChain : ZP_CM_CHAIN_UNKNOWN;
  if (part->textPlacePending) dvkBufferClear(part->textPlacePending);
}

void zpTextPlaceLose(ZPPage* page) {
  if (ZPPageContent* part = zpPageContent(page)) part->textPlaceState |= kLost;
}

void zpTextPlaceMove(ZPPage* page, const char* op, const float* operands, int count) {
  if (!page || !op || !operands) return;
  ZPPageContent* part = zpPageContent(page);
  if (!part) return;
  if (std::strcmp(op, "Tm") == 0) {
    // A matrix sets the line matrix whatever came before: the chain starts again at it.
    if (part->textPlacePending) dvkBufferClear(part->textPlacePending);
    part->textPlaceState = kSetsMatrix;
  }
  if (part->textPlaceState & kLost) return;
  if (!ensure(&part->textPlacePending) || dvkBufferGetLength(part->textPlacePending) > kMovesMax) {
    part->textPlaceState |= kLost;
    return;
  }
  // The operands as read: the fewest digits that give their float back give the file's digits.
  // Built on the stack (a move is read for every line of text): a number's text is shorter than
  // its slot, so that eight numbers and an operator of up to 16 characters fit.
  const size_t opLength = std::strlen(op);
  std::string longer;
  char stack[1 + 8 * sizeof dvkGlobalScratch()->numberText[0] + 16];
  char* text = stack;
  if (count > 8 || opLength > 16) {
    longer.resize(1 + static_cast<size_t>(count) * sizeof dvkGlobalScratch()->numberText[0] + opLength);
    text = longer.data();
  }
  size_t n = 0;
  if (dvkBufferGetLength(part->textPlacePending)) text[n++] = '\n';
  for (int i = 0; i < count; i++) {
    const char* number = dvkRealToShortest(operands[i]);
    if (!number) {
      part->textPlaceState |= kLost;
      return;
    }
    const size_t length = std::strlen(number);
    std::memcpy(text + n, number, length);
    n += length;
    text[n++] = ' ';
  }
  std::memcpy(text + n, op, opLength);
  n += opLength;
  if (dvkBufferAppend(part->textPlacePending, text, n)) part->textPlaceState |= kLost;
}

bool zpTextPlaceAppendCm(ZPPage* page, uint32_t chain, std::string& out, ZPMatrix* ctm) {
  const ZPPageContent* part = page ? page->contentPart : nullptr;
  const ZPCmStep* last = zpPageContentCmStep(part, chain);
  if (!last) return false;
  // Steps name only steps before them; anything else is not a chain to follow.
  std::vector<const ZPCmStep*> steps;
  for (uint32_t number = chain; number;) {
    const ZPCmStep* s = zpPageContentCmStep(part, number);
    if (!s || s->previous >= number || steps.size() >= kCmChainMax) return false;
    steps.push_back(s);
    number = s->previous;
  }
  const char* moves = dvkBufferGetData(part->cmMoves);
  const int64_t length = dvkBufferGetLength(part->cmMoves);
  std::string text;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    if (int64_t((*it)->movesAt) + (*it)->movesLength > length) return false;
    text += '\n';
    text.append(moves + (*it)->movesAt, (*it)->movesLength);
  }
  out += text;
  if (ctm) *ctm = last->ctm;
  return true;
}

void zpTextPlaceString(ZPParseContext* ctx, ZPText* text) {
  ZPPage* page = ctx ? static_cast<ZPPage*>(zpParseContextGetTarget(ctx)) : nullptr;
  if (!page || !text) return;
  ZPPageContent* part = zpPageContent(page);
  if (!part) return;
  int64_t length = part->textPlacePending ? dvkBufferGetLength(part->textPlacePending) : 0;
  if (part->textPlaceState & kLost) return;
  // A string right after another goes on from where the reader's glyphs ended, on the line of the
  // last place.
  if (length == 0) {
    text->place = part->textPlaceLast;
    return;
  }
  if (!ensure(&part->textPlaces) || !ensure(&part->textPlaceMoves)) return;
  int64_t at = dvkBufferGetLength(part->textPlaceMoves);
  if (placeCount(part) >= int64_t(UINT32_MAX) - 1 || at + length >= int64_t(UINT32_MAX)) return;
  const ZPGState& gs = page->run->gstate;
  ZPTextPlace place{};
  place.previous = part->textPlaceLast;
  place.movesAt = static_cast<uint32_t>(at);
  place.movesLength = static_cast<uint32_t>(length);
  place.setsMatrix = (part->textPlaceState & kSetsMatrix) ? 1 : 0;
  // A cm inside the text object moves its text in ways readers differ on: its strings are shown by
  // their moves only under the unit matrix.
  uint32_t chain = zpPageContentChainOf(part, gs);
  if (gs.cmChain != part->textPlaceCmChain) chain = unitMatrix(gs.ctm) ? 0 : ZP_CM_CHAIN_UNKNOWN;
  place.cmChain = chain == ZP_CM_CHAIN_UNKNOWN ? 0 : chain;
  place.usable = chain != ZP_CM_CHAIN_UNKNOWN && page->run->formResourceTop < 0 && !zpParseContextGetDAMode(ctx) &&
                 gs.horizontalScale == 100 && gs.textRise == 0 && gs.font && zpFontGetWMode(gs.font) == 0;
  place.fontSize = gs.fontSize;
  place.charSpacing = gs.charSpacing;
  // Where the moves put a string: the start of the line, which is where this one starts unless
  // numbers of its TJ came first (then it lies along that line).
  ZPMatrix size{gs.fontSize * gs.horizontalScale / 100.0f, 0, 0, gs.fontSize, 0, gs.textRise};
  zpMatrixConcat(&place.at, &size, &gs.textMatrix);
  zpMatrixConcat(&place.at, &place.at, &gs.ctm);
  if (dvkBufferAppend(part->textPlaceMoves, dvkBufferGetData(part->textPlacePending), size_t(length)) ||
      dvkBufferAppend(part->textPlaces, &place, sizeof place)) {
    // Without its record the chain after it is not known.
    part->textPlaceState |= kLost;
    return;
  }
  part->textPlaceLast = static_cast<uint32_t>(placeCount(part));
  text->place = part->textPlaceLast;
  dvkBufferClear(part->textPlacePending);
  part->textPlaceState = 0;
}

const ZPTextPlace* zpTextPlaceFor(ZPPage* page, const ZPText* text, const ZPMatrix& m) {
  if (!page || !text || !text->font) return nullptr;
  const ZPTextPlace* place = placeAt(page->contentPart, text->place);
  if (!place || !place->usable || place->fontSize == 0) return nullptr;
  if (text->fontSize != place->fontSize || text->horizontalScale != 100 || text->rise != 0) return nullptr;
  if (zpFontGetWMode(text->font) != 0) return nullptr;
  const ZPMatrix& a = place->at;
  if (!same(a.a, m.a) || !same(a.b, m.b) || !same(a.c, m.c) || !same(a.d, m.d) || !same(a.e, m.e) || !same(a.f, m.f))
    return nullptr;
  return place;
}

const ZPTextPlace* zpTextPlaceLineFor(ZPPage* page, const ZPText* text, const ZPMatrix& m, double* tx) {
  if (!page || !text || !text->font || !tx) return nullptr;
  const ZPTextPlace* place = placeAt(page->contentPart, text->place);
  if (!place || !place->usable || place->fontSize == 0) return nullptr;
  if (text->fontSize != place->fontSize || text->horizontalScale != 100 || text->rise != 0) return nullptr;
  if (zpFontGetWMode(text->font) != 0) return nullptr;
  const ZPMatrix& a = place->at;
  if (!same(a.a, m.a) || !same(a.b, m.b) || !same(a.c, m.c) || !same(a.d, m.d)) return nullptr;
  ZPMatrix inverse{};
  if (calcInverseMatrix(&inverse, &a) != 0) {
    dvkErrorClear();
    return nullptr;
  }
  // The run's start in the place's glyph space, which is its text space shrunk by the size.
  double gx = double(inverse.a) * m.e + double(inverse.c) * m.f + inverse.e;
  double gy = double(inverse.b) * m.e + double(inverse.d) * m.f + inverse.f;
  if (!std::isfinite(gx) || std::fabs(gy) * std::hypot(a.c, a.d) > kSameNoise * 10) return nullptr;
  *tx = gx * place->fontSize;
  return place;
}

uint32_t zpTextPlaceAppendMoves(ZPPage* page, const ZPTextPlace* place, uint32_t chainAt, bool atStart,
                                std::string& out) {
  ZPPageContent* part = page ? page->contentPart : nullptr;
  if (!part || !place || !part->textPlaces) return 0;
  const auto* first = reinterpret_cast<const ZPTextPlace*>(dvkBufferGetData(part->textPlaces));
  uint32_t number = static_cast<uint32_t>(place - first) + 1;
  if (placeAt(part, number) != place) return 0;
  // The reader's line matrix is the place's already.
  if (number == chainAt) return number;
  const char* moves = dvkBufferGetData(part->textPlaceMoves);
  int64_t movesLength = dvkBufferGetLength(part->textPlaceMoves);
  // The places whose moves are written, last first: this one, and the chain before it back to its
  // start when the reader's line matrix is not that of the place before.
  std::vector<const ZPTextPlace*> chain{place};
  if (place->previous == 0 || place->previous != chainAt) {
    int64_t budget = kReplayPerPlace * placeCount(part) + kReplayBase - int64_t(part->textPlaceReplayed);
    const ZPTextPlace* p = place;
    while (!p->setsMatrix && p->previous) {
      if (int64_t(chain.size()) >= budget) return 0;
      // Places name only places before them; anything else is not a chain to follow.
      uint32_t previous = p->previous;
      const ZPTextPlace* before = previous < number ? placeAt(part, previous) : nullptr;
      if (!before) return 0;
      number = previous;
      chain.push_back(before);
      p = before;
    }
    part->textPlaceReplayed += static_cast<uint32_t>(chain.size());
    // A chain from the text object's start starts from its unit matrix.
    if (!p->setsMatrix && !atStart) out += "\n1 0 0 1 0 0 Tm";
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const ZPTextPlace* p = *it;
    if (int64_t(p->movesAt) + p->movesLength > movesLength) return 0;
    out += '\n';
    out.append(moves + p->movesAt, p->movesLength);
  }
  return static_cast<uint32_t>(place - first) + 1;
}
