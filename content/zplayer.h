// Layers: the optional-content groups (OCG) and membership dictionaries (OCMD) of a document,
// whether each is on, the default configuration applied when a document is first asked, the Order
// tree of the layers pane, names, parents and the removal of optional content.
//
// A group's state lives in memory only, as the private entry "State" of its dictionary (never
// written); every change raises the document's layer-state counter, which keys the visibility
// answers cached per page. Layer dictionaries come from files: every walk here (parents,
// memberships, visibility expressions, Order) is bounded and ends on loops.
#pragma once
#include <cstdint>
#include "runtime/dvktypes.h"

struct ZPArray;
struct ZPDict;
struct ZPDoc;
struct ZPPage;

enum {
  ZPLAYER_MAX_DEPTH = 100,     // parents followed, nesting of memberships, expressions and Order
};

// The default configuration D of the catalog's OCProperties (the document remembers
// OCProperties); NULL when the catalog, OCProperties or D is missing.
ZPDict* zpDocGetLayerConfig(ZPDoc* doc);
// The Order array of D; NULL when absent.
ZPArray* zpDocGetLayerOrder(ZPDoc* doc);
// Applies D: BaseState to the groups of Order (unless Unchanged), then ON, then OFF. 1 when an OFF
// array was applied, else 0. Also done once, on first use, by every state query of the document.
int zpDocLoadLayerStates(ZPDoc* doc);
// Sets every group listed anywhere in the Order tree on (1) or off (0).
int zpDocSetOrderLayersState(ZPDoc* doc, int on);
// Walks an Order array setting each group met; nested arrays are walked below the group before
// them. 0.
int zpLayerWalkOrder(ZPArray* order, int on);
// Stores a group's state and raises its document's layer-state counter; nothing for NULL.
void zpLayerSetState(ZPDict* dict, int on);
// The document's layer-state counter (0 for NULL).
uint32_t zpDocGetLayerStateCounter(ZPDoc* doc);
// True for NULL, for dictionaries that are neither OCG nor OCMD; an OCG's State (on when never set);
// an OCMD's membership.
int zpLayerIsOn(ZPDict* dict);
// An OCMD: its visibility expression VE when it has one, else OCGs under the policy P (AnyOn when
// absent; AllOn, AnyOff, AllOff). An OCMD that names no group has no effect (on).
int zpLayerMembershipIsOn(ZPDict* ocmd);
// The Parent dictionary; a Parent that is the dictionary itself is replaced by null (NULL).
ZPDict* zpLayerGetParent(ZPDict* dict);
// True when the dictionary and every ancestor through Parent are on (true for NULL); a Parent loop
// ends at the first dictionary met again.
int zpLayerIsVisible(ZPDict* dict);
// The same, asked for a visual of a page: the answer is cached in the page's parse context, keyed
// by the dictionary and the document's layer-state counter, so a layer switch is seen at once.
int zpLayerIsVisible(ZPPage* page, ZPDict* membership);
// New 16-bit text of Name (caller frees); "OCMD" without a Name text; NULL for NULL.
ichar* zpLayerGetName(ZPDict* dict);
// Stores Name from a 16-bit text (single bytes when every unit is below 128, else UTF-16BE) in the
// document's pool; nothing for NULL or empty text. 0 or the error code.
int zpLayerSetName(ZPDict* dict, const ichar* text);
// New 16-bit text of an Order sub-tree's label (its first element, when a string); else NULL.
ichar* zpLayerOrderGetLabel(ZPArray* array);
// Whether the membership's OCGs is the group or an array holding it.
int zpLayerMembershipHasGroup(ZPDict* ocg, ZPDict* ocmd);
// True when dict is the group, a membership listing it, or when this holds for dict's Parent.
int zpLayerIsUnder(ZPDict* ocg, ZPDict* dict);
// Removes OCProperties from the catalog; 0 or the error code.
int zpDocRemoveOCProperties(ZPDoc* doc);
