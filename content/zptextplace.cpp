// Where the content stream placed its shown strings (see the header).
#include "content/zptextplace.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "content/zpgstate.h"
#include "document/zppage.h"
#include "edit/zptext.h"
#include "fonts/zpfont.h"
#include "fonts/zpunicode.h"
#include "pdf/zpparsecontext.h"
#include "runtime/dvkbuffer.h"
#include "runtime/realnum.h"

namespace {

enum : uint8_t { kSetsMatrix = 1, kLost = 2 };

// Longest moves text one string keeps; a longer run of moves (a hostile stream's) loses the chain.
constexpr int64_t kMovesMax = 1 << 16;
// How far from where it was read a run may stand and still be shown with its moves: float noise.
constexpr float kSameNoise = 1e-4f;

bool ensure(DVKBuffer** buffer) {
  if (!*buffer) *buffer = dvkBufferCreateX();
  return *buffer != nullptr;
}

int64_t placeCount(const ZPPage* page) {
  return page->textPlaces ? dvkBufferGetLength(page->textPlaces) / int64_t(sizeof(ZPTextPlace)) : 0;
}

const ZPTextPlace* placeAt(ZPPage* page, uint32_t number) {
  if (number == 0 || number > placeCount(page)) return nullptr;
  return reinterpret_cast<const ZPTextPlace*>(dvkBufferGetData(page->textPlaces)) + (number - 1);
}

bool unitMatrix(const ZPMatrix& m) { return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0; }

bool same(float a, float b) { return std::fabs(a - b) <= kSameNoise; }

}  // namespace

void zpTextPlaceBegin(ZPPage* page) {
  if (!page) return;
  page->textPlaceLast = 0;
  page->textPlaceState = 0;
  if (page->textPlacePending) dvkBufferClear(page->textPlacePending);
}

void zpTextPlaceLose(ZPPage* page) {
  if (page) page->textPlaceState |= kLost;
}

void zpTextPlaceMove(ZPPage* page, const char* op, const float* operands, int count) {
  if (!page || !op || !operands) return;
  if (std::strcmp(op, "Tm") == 0) {
    // A matrix sets the line matrix whatever came before: the chain starts again at it.
    if (page->textPlacePending) dvkBufferClear(page->textPlacePending);
    page->textPlaceState = kSetsMatrix;
  }
  if (page->textPlaceState & kLost) return;
  if (!ensure(&page->textPlacePending) || dvkBufferGetLength(page->textPlacePending) > kMovesMax) {
    page->textPlaceState |= kLost;
    return;
  }
  // The operands as read: the fewest digits that give their float back give the file's digits.
  std::string text;
  if (dvkBufferGetLength(page->textPlacePending)) text += '\n';
  for (int i = 0; i < count; i++) {
    const char* number = dvkRealToShortest(operands[i]);
    if (!number) {
      page->textPlaceState |= kLost;
      return;
    }
    text += number;
    text += ' ';
  }
  text += op;
  if (dvkBufferAppend(page->textPlacePending, text.data(), text.size())) page->textPlaceState |= kLost;
}

void zpTextPlaceString(ZPParseContext* ctx, ZPText* text) {
  ZPPage* page = ctx ? static_cast<ZPPage*>(zpParseContextGetTarget(ctx)) : nullptr;
  if (!page || !text) return;
  int64_t length = page->textPlacePending ? dvkBufferGetLength(page->textPlacePending) : 0;
  // A string right after another continues from where the reader's glyphs ended: no place.
  if (length == 0 || (page->textPlaceState & kLost)) return;
  if (!ensure(&page->textPlaces) || !ensure(&page->textPlaceMoves)) return;
  int64_t at = dvkBufferGetLength(page->textPlaceMoves);
  if (placeCount(page) >= int64_t(UINT32_MAX) - 1 || at + length >= int64_t(UINT32_MAX)) return;
  const ZPGState& gs = page->gstate;
  ZPTextPlace place{};
  place.previous = page->textPlaceLast;
  place.movesAt = static_cast<uint32_t>(at);
  place.movesLength = static_cast<uint32_t>(length);
  place.setsMatrix = (page->textPlaceState & kSetsMatrix) ? 1 : 0;
  place.usable = unitMatrix(gs.ctm) && page->formResourceTop < 0 && !zpParseContextGetDAMode(ctx) &&
                 gs.horizontalScale == 100 && gs.textRise == 0 && gs.font && zpFontGetWMode(gs.font) == 0;
  place.fontSize = gs.fontSize;
  place.at = text->matrix;
  if (dvkBufferAppend(page->textPlaceMoves, dvkBufferGetData(page->textPlacePending), size_t(length)) ||
      dvkBufferAppend(page->textPlaces, &place, sizeof place)) {
    // Without its record the chain after it is not known.
    page->textPlaceState |= kLost;
    return;
  }
  page->textPlaceLast = static_cast<uint32_t>(placeCount(page));
  text->place = page->textPlaceLast;
  dvkBufferClear(page->textPlacePending);
  page->textPlaceState = 0;
}

const ZPTextPlace* zpTextPlaceFor(ZPPage* page, const ZPText* text, const ZPMatrix& m) {
  if (!page || !text || !text->font) return nullptr;
  const ZPTextPlace* place = placeAt(page, text->place);
  if (!place || !place->usable) return nullptr;
  if (text->fontSize != place->fontSize || text->horizontalScale != 100 || text->rise != 0) return nullptr;
  if (zpFontGetWMode(text->font) != 0) return nullptr;
  const ZPMatrix& a = place->at;
  if (!same(a.a, m.a) || !same(a.b, m.b) || !same(a.c, m.c) || !same(a.d, m.d) || !same(a.e, m.e) || !same(a.f, m.f))
    return nullptr;
  return place;
}

uint32_t zpTextPlaceAppendMoves(ZPPage* page, const ZPTextPlace* place, uint32_t chainAt, bool atStart,
                                std::string& out) {
  if (!page || !place) return 0;
  const auto* first = reinterpret_cast<const ZPTextPlace*>(dvkBufferGetData(page->textPlaces));
  uint32_t number = static_cast<uint32_t>(place - first) + 1;
  if (placeAt(page, number) != place) return 0;
  const char* moves = dvkBufferGetData(page->textPlaceMoves);
  int64_t movesLength = dvkBufferGetLength(page->textPlaceMoves);
  // The places whose moves are written, last first: this one, and the chain before it back to its
  // start when the reader's line matrix is not that of the place before.
  std::vector<const ZPTextPlace*> chain{place};
  if (place->previous == 0 || place->previous != chainAt) {
    const ZPTextPlace* p = place;
    while (!p->setsMatrix && p->previous) {
      // Places name only places before them; anything else is not a chain to follow.
      uint32_t previous = p->previous;
      const ZPTextPlace* before = previous < number ? placeAt(page, previous) : nullptr;
      if (!before) return 0;
      number = previous;
      chain.push_back(before);
      p = before;
    }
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
