// The content layer's part of a page.
#include "content/zppagecontent.h"

#include <cstdlib>
#include <string>

#include "content/zpgstate.h"
#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/realnum.h"

// Makes the part on demand. Functions that only read test contentPart themselves, so that asking
// for a default allocates nothing.
ZPPageContent* zpPageContent(ZPPage* page) {
  if (!page) return nullptr;
  if (!page->contentPart)
    page->contentPart = static_cast<ZPPageContent*>(dvkCalloc(sizeof(ZPPageContent), "ZPPageContent"));
  return page->contentPart;
}

namespace {

// The cm text one page keeps at most; a stream past it reads on with its chains lost.
constexpr int64_t kCmMovesMax = int64_t{1} << 24;

bool unitMatrix(const ZPMatrix& m) { return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0; }

// Exact float comparison is meant: a step keeps a copy of the CTM, so any difference shows that
// something other than that cm changed it. A NaN never matches.
bool sameMatrix(const ZPMatrix& a, const ZPMatrix& b) {
  return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.e == b.e && a.f == b.f;
}

int64_t stepCount(const ZPPageContent* part) {
  return part && part->cmSteps ? dvkBufferGetLength(part->cmSteps) / int64_t(sizeof(ZPCmStep)) : 0;
}

bool ensure(DVKBuffer** buffer) {
  if (!*buffer) *buffer = dvkBufferCreateX();
  return *buffer != nullptr;
}

}  // namespace

// Numbers are 1-based because 0 means no cm: number 1 is the record at index 0.
const ZPCmStep* zpPageContentCmStep(const ZPPageContent* part, uint32_t number) {
  if (number == 0 || number == ZP_CM_CHAIN_UNKNOWN || number > stepCount(part)) return nullptr;
  return reinterpret_cast<const ZPCmStep*>(dvkBufferGetData(part->cmSteps)) + (number - 1);
}

// A chain number alone proves nothing, since the CTM may have changed without a cm; the step's
// stored CTM must still equal the one in force.
uint32_t zpPageContentChainOf(const ZPPageContent* part, const ZPGState& gs) {
  if (gs.cmChain == 0) return unitMatrix(gs.ctm) ? 0 : ZP_CM_CHAIN_UNKNOWN;
  const ZPCmStep* step = zpPageContentCmStep(part, gs.cmChain);
  if (step && sameMatrix(step->ctm, gs.ctm)) return gs.cmChain;
  // The CTM came some other way (a form's matrix): a unit one is still shown without operators.
  return unitMatrix(gs.ctm) ? 0 : ZP_CM_CHAIN_UNKNOWN;
}

// Call it after gs->ctm holds the new matrix, with the one before in old. The first cm becomes
// step 1 with previous 0, the next step 2 with previous 1; another cm read under a state whose
// chain is still 1 becomes step 3, also with previous 1, so chains can branch. A lost chain stays
// lost, as the first test returns early.
void zpPageContentConcat(ZPPage* page, ZPGState* gs, const ZPMatrix& m, const ZPMatrix& old) {
  if (!page || !gs || gs->cmChain == ZP_CM_CHAIN_UNKNOWN) return;
  // Losing the chain is no failure of the reading, so the error is cleared and the caller is told
  // nothing.
  auto lose = [&] {
    dvkErrorClear();
    gs->cmChain = ZP_CM_CHAIN_UNKNOWN;
  };
  ZPPageContent* part = zpPageContent(page);
  if (!part) return lose();
  const ZPCmStep* before = zpPageContentCmStep(part, gs->cmChain);
  // With a chain, its last step must have made old; without one, old must be the unit matrix.
  // Otherwise replaying the operators would not arrive at this CTM.
  if (gs->cmChain ? !before || !sameMatrix(before->ctm, old) : !unitMatrix(old)) return lose();
  // The operands as read: the fewest digits that give their float back give the file's digits.
  std::string text;
  for (float x : {m.a, m.b, m.c, m.d, m.e, m.f}) {
    const char* number = dvkRealToShortest(x);
    if (!number) return lose();
    text += number;
    text += ' ';
  }
  text += "cm";
  if (!ensure(&part->cmSteps) || !ensure(&part->cmMoves)) return lose();
  const int64_t at = dvkBufferGetLength(part->cmMoves);
  // The text limit keeps the offsets within 32 bits. The step limit makes ZP_CM_CHAIN_UNKNOWN - 1
  // the highest number given, so no real step can be taken for the unknown mark.
  if (at + int64_t(text.size()) > kCmMovesMax || stepCount(part) >= int64_t(ZP_CM_CHAIN_UNKNOWN) - 1) return lose();
  ZPCmStep step{gs->cmChain, static_cast<uint32_t>(at), static_cast<uint32_t>(text.size()), gs->ctm};
  // The text goes in before its step, so a step never points at text that was not stored; if the
  // second append fails, the text merely stays unused.
  if (dvkBufferAppend(part->cmMoves, text.data(), text.size()) || dvkBufferAppend(part->cmSteps, &step, sizeof step))
    return lose();
  // The count after the append is the new step's 1-based number.
  gs->cmChain = static_cast<uint32_t>(stepCount(part));
}

ZPMatrix zpPageGetBaseMatrix(ZPPage* page) {
  ZPPageContent* part = page ? page->contentPart : nullptr;
  if (part && part->baseMatrixSet) return part->baseMatrix;
  ZPMatrix identity;
  zpMatrixSetIdentity(&identity);
  return identity;
}

// No page is not an error and gives 0. With a page, matrix must not be null.
int zpPageSetBaseMatrix(ZPPage* page, const ZPMatrix* matrix) {
  ZPPageContent* part = zpPageContent(page);
  if (!part) return page ? dvkErrorCodeOr(DVK_ERR_NO_MEMORY) : 0;
  part->baseMatrix = *matrix;
  part->baseMatrixSet = 1;
  return 0;
}

int zpPageGetGroupUnlink(ZPPage* page) {
  ZPPageContent* part = page ? page->contentPart : nullptr;
  return part && part->keepGroupFlows ? 0 : 1;
}

// The flag is stored inverted, so that a zero-filled part already means the default of 1; setting
// 1 on a page without a part therefore has nothing to do.
void zpPageSetGroupUnlink(ZPPage* page, int unlink) {
  if (unlink && (!page || !page->contentPart)) return;
  if (ZPPageContent* part = zpPageContent(page)) part->keepGroupFlows = unlink ? 0 : 1;
  else dvkErrorClear();
}

DVKChain* zpPageGetRipPool(ZPPage* page) { return page && page->contentPart ? page->contentPart->ripPool : nullptr; }

void zpPageSetRipPool(ZPPage* page, DVKChain* pool) {
  // Without a part the pool already reads as null, so none is made just to clear it.
  if (!pool && (!page || !page->contentPart)) return;
  if (ZPPageContent* part = zpPageContent(page)) part->ripPool = pool;
  else dvkErrorClear();
}

// Step numbers start again at 1 after this. The base matrix, group setting, raster pool and edited
// images do not depend on the list and stay.
void zpPageContentListReset(ZPPage* page) {
  ZPPageContent* part = page ? page->contentPart : nullptr;
  if (!part) return;
  // The places go with the list they placed.
  for (DVKBuffer* buffer : {part->textPlaces, part->textPlaceMoves, part->textPlacePending, part->cmSteps, part->cmMoves})
    if (buffer) dvkBufferClear(buffer);
  part->textPlaceLast = 0;
  part->textPlaceState = 0;
  part->idsAssigned = 0;
  // The placed form was a visual of the list that goes.
  part->placedForm = nullptr;
  if (part->extGStateCache) dvkBufferClear(part->extGStateCache);
  part->extGStateCount = 0;
}

void zpPageContentFree(ZPPage* page) {
  ZPPageContent* part = page ? page->contentPart : nullptr;
  if (!part) return;
  // Runs while the page still points to the part, which holds the edited-image records.
  zpPageFreeEditList(page);
  for (DVKBuffer* buffer : {part->textPlaces, part->textPlaceMoves, part->textPlacePending, part->cmSteps,
                            part->cmMoves, part->extGStateCache})
    dvkBufferFree(buffer);
  // ripPool is borrowed and so is not freed here. Clearing contentPart afterwards makes a second
  // call harmless and lets a later use make a fresh part.
  free(part);
  page->contentPart = nullptr;
}
