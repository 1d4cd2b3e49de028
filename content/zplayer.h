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
#include <vector>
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
// Walks an Order tree as the layers pane shows it. A text string heading an array is a label that
// holds the rest of that array; a group is an item; an array that follows a group holds that
// group's children (else it goes under the label or the parent). add(parent, layer, label, user)
// makes an item (layer null for a label, label null for a group) and returns its handle, the
// parent of what it holds. Other entries are skipped, as are arrays met again and nesting deeper
// than ZPLAYER_MAX_DEPTH; a file's Order is shown as far as it can be read.
typedef void* (*ZPLayerOrderAdd)(void* parent, ZPDict* layer, const ichar* label, void* user);
void zpLayerOrderShow(ZPArray* order, void* parent, ZPLayerOrderAdd add, void* user);
// The groups of the Order tree in the order zpLayerOrderShow meets them (one listed twice comes
// twice).
std::vector<ZPDict*> zpDocGetOrderLayers(ZPDoc* doc);
// The states of the groups of the Order tree, in the order zpLayerOrderShow meets them, and the
// same list given to another copy of the document (the page renderer's, opened from the file):
// the states live in memory only, so a copy shows the user's switches only through this. Entries
// beyond either end are left alone.
std::vector<uint8_t> zpDocGetOrderLayerStates(ZPDoc* doc);
void zpDocSetOrderLayerStates(ZPDoc* doc, const std::vector<uint8_t>& states);
// Whether the membership's OCGs is the group or an array holding it.
int zpLayerMembershipHasGroup(ZPDict* ocg, ZPDict* ocmd);
// True when dict is the group, a membership listing it, or when this holds for dict's Parent.
int zpLayerIsUnder(ZPDict* ocg, ZPDict* dict);
// Removes OCProperties from the catalog; 0 or the error code.
int zpDocRemoveOCProperties(ZPDoc* doc);
