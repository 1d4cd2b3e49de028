// What a page holds of the content layer beside its display list: where the contents placed their
// shown strings (content/text/zptextplace.h), the state the page writer keeps between the streams it
// writes, the opacity ExtGState dictionaries of the visuals being made, the placed form, and the
// images edited in an outside program. The page owns the part (ZPPage's contentPart); it is made on
// first use, emptied with the display list and freed with the page (content/zpcontenthooks.h).
#pragma once
#include <cstdint>
#include "runtime/zpmatrix.h"

struct DVKBuffer;
struct DVKChain;
struct ZPGState;
struct ZPPage;
struct ZPVisual;

// One cm read: the cm in force before it (1-based, 0 when none), its operator as read (in the
// page's cm text) and the CTM it made. A state's chain (ZPGState's cmChain) names the last cm that
// made its CTM, so that text read under it can be written under the same operators.
struct ZPCmStep {
  uint32_t previous;
  uint32_t movesAt;
  uint32_t movesLength;
  ZPMatrix ctm;
};

struct ZPPageContent {
  // Where the contents placed their shown strings; an empty display list empties them, and a
  // stream read into the page's list adds to them.
  DVKBuffer* textPlaces;              // owned; ZPTextPlace records
  DVKBuffer* textPlaceMoves;          // owned; the text of their operators
  DVKBuffer* textPlacePending;        // owned; the moves read since the last shown string
  uint32_t textPlaceLast;             // the open text object's last place (1-based), 0 when none
  uint8_t textPlaceState;             // the pending moves set the matrix (1), are lost (2)
  uint32_t textPlaceReplayed;         // places whose moves the stream being written wrote again
                                      // for a chain, which a budget bounds
  uint32_t textPlaceCmChain;          // the chain in force at the open text object's BT
  DVKBuffer* cmSteps;                 // owned; ZPCmStep records of the cm operators read
  DVKBuffer* cmMoves;                 // owned; the text of their operators
  void* writtenDecoration;            // the decoration record the page writer marked last
  uint8_t idsAssigned;                // the visuals of the list have their page ids
  DVKBuffer* extGStateCache;          // owned; opacity ExtGState dictionaries
  int32_t extGStateCount;
  ZPVisual* placedForm;               // in the page's visual pool; NULL when none
  int32_t placedFormWritten;          // the page was the target of a written placement
  int32_t noMarginBox;                // the page was placed without its margin box
  ZPMatrix baseMatrix;                // the initial CTM of the page's content when baseMatrixSet,
  uint8_t baseMatrixSet;              // else the identity
  DVKChain* ripPool;                  // borrowed; the rasteriser's memory while it renders the page
  uint8_t keepGroupFlows;             // unlinking a group leaves its galleys' flows alone (while set)
  DVKBuffer* editImages;              // owned; ZPImageEditEntry records of images edited outside
  int32_t editImageCount;             // (content/zpimage.h), their files deleted with the page
};

// The page's part, made (zero-filled) on first use; NULL for no page, or with DVK_ERR_NO_MEMORY
// when it cannot be made.
ZPPageContent* zpPageContent(ZPPage* page);
// The display list was emptied: the places, the placed form, the ids and the ExtGState cache go.
void zpPageContentListReset(ZPPage* page);
// A cm read with operands m (as read) turned the CTM old into gs's: gs's chain takes it, while
// each cm of the chain starts from the CTM the one before it made (the first from the unit matrix);
// otherwise, or without memory, the chain is lost (ZP_CM_CHAIN_UNKNOWN).
void zpPageContentConcat(ZPPage* page, ZPGState* gs, const ZPMatrix& m, const ZPMatrix& old);
// The step of chain number; NULL for none, unknown or out of range.
const ZPCmStep* zpPageContentCmStep(const ZPPageContent* part, uint32_t number);
// The chain that shows what is read under gs: 0 under the unit matrix that no cm made, gs's chain
// when its last cm made the CTM in force, else ZP_CM_CHAIN_UNKNOWN.
uint32_t zpPageContentChainOf(const ZPPageContent* part, const ZPGState& gs);
// The initial CTM of the page's content: the identity unless one was set.
ZPMatrix zpPageGetBaseMatrix(ZPPage* page);
// Sets it; 0, or DVK_ERR_NO_MEMORY when the part cannot be made.
int zpPageSetBaseMatrix(ZPPage* page, const ZPMatrix* matrix);
// Whether unlinking a group of the page also detaches its galleys from their flows: 1 unless set
// to 0 (an editor moving a whole box). Setting 1 without a part changes nothing; 0 without memory
// for the part is not kept.
int zpPageGetGroupUnlink(ZPPage* page);
void zpPageSetGroupUnlink(ZPPage* page, int unlink);
// The memory the rasteriser puts the temporary visuals of a picture of the page in, while it draws
// one (NULL otherwise); set for a drawing and put back after it. A pool that cannot be set for want
// of memory for the part leaves none.
DVKChain* zpPageGetRipPool(ZPPage* page);
void zpPageSetRipPool(ZPPage* page, DVKChain* pool);
// Frees the part and what it owns (the edited images' files deleted).
void zpPageContentFree(ZPPage* page);
