// The navigation history of a document window.
#include "runtime/history.h"

#include <cstdlib>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

// Callers set only the fields they need, so they rely on dvkCalloc to zero the rest: the start
// node keeps hasPosition 0 and both links null that way.
DVKHistoryPos* newNode(const char* tag) {
  DVKHistoryPos* node = static_cast<DVKHistoryPos*>(dvkCalloc(sizeof(DVKHistoryPos), tag));
  if (!node) DVKERR(DVK_ERR_NO_MEMORY, "%s", tag);
  return node;
}

}  // namespace

// The start node, left in history->first, gives the first dvkHistoryAdd the non-null current node
// it requires. The record must be zero-filled beforehand, since first is tested.
int dvkHistoryCreate(DVKHistory* history) {
  if (!history) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkHistoryCreate: no history");
    return DVK_ERR_INVALID_ARG;
  }
  // Overwriting first here would lose the only way to reach the existing nodes.
  if (history->first) {
    DVKERR(DVK_ERR_CREATE_FAILED, "There is already an active history");
    return DVK_ERR_CREATE_FAILED;
  }
  DVKHistoryPos* start = newNode("New History");
  if (!start) return DVK_ERR_NO_MEMORY;
  history->first = start;
  history->count = 0;
  return 0;
}

void dvkHistoryFree(DVKHistory* history) {
  if (!history) return;
  DVKHistoryPos* node = history->first;
  while (node) {
    // The link must be read before the node that holds it is freed.
    DVKHistoryPos* next = node->next;
    free(node);
    node = next;
  }
  // A null first lets dvkHistoryCreate accept the record again.
  history->first = nullptr;
  history->count = 0;
}

void dvkHistoryFreeFrom(DVKHistory* history, DVKHistoryPos* node) {
  if (!history || !node) return;
  // The list is cut before anything is freed, so the surviving part never ends in a dangling link.
  if (node->prev)
    node->prev->next = nullptr;
  else if (history->first == node)
    history->first = nullptr;
  while (node) {
    DVKHistoryPos* next = node->next;
    // The start node was never counted, so freeing it leaves the count alone.
    if (node->hasPosition && history->count > 0) history->count--;
    free(node);
    node = next;
  }
  if (!history->first) history->count = 0;
}

DVKHistoryPos* dvkHistoryAdd(DVKHistory* history, DVKHistoryPos* current, const ZPViewDest* destination) {
  if (!current) {
    DVKERR(DVK_ERR_CREATE_FAILED, "Cannot insert a new position from a NULL History position.");
    return nullptr;
  }
  if (!history || !destination || !history->first) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkHistoryAdd: no history or destination");
    return nullptr;
  }
  // A jump made after going back replaces the forward branch: with five positions and current on
  // the third, two are freed and the count goes from 5 to 3, then to 4 with the new one.
  if (current->next) dvkHistoryFreeFrom(history, current->next);
  // At the limit the first node goes: the start node the first time, the oldest position after.
  // The current node is never dropped, so the caller's pointer stays valid.
  if (history->count >= DVK_HISTORY_LIMIT && history->first != current) {
    DVKHistoryPos* first = history->first;
    history->first = first->next;
    // The new first node has no predecessor, which is where dvkHistoryBack then stops.
    if (history->first) history->first->prev = nullptr;
    free(first);
    history->count--;
  }
  DVKHistoryPos* node = newNode("New History Pos");
  if (!node) return nullptr;
  node->hasPosition = 1;
  node->position.destKind = destination->destKind;
  node->position.fitKind = destination->fitKind;
  node->position.page = destination->page;
  node->position.rect = destination->rect;
  node->position.zoom = destination->zoom;
  node->prev = current;
  current->next = node;
  history->count++;
  return node;
}

// Nothing in the history records where the user is: the caller keeps the current node and replaces
// it with a non-null result.
DVKHistoryPos* dvkHistoryBack(DVKHistory* /*history*/, DVKHistoryPos* node) {
  if (!node || !node->prev || !node->prev->hasPosition) return nullptr;
  return node->prev;
}

DVKHistoryPos* dvkHistoryForward(DVKHistory* /*history*/, DVKHistoryPos* node) {
  if (!node || !node->next || !node->next->hasPosition) return nullptr;
  return node->next;
}

int dvkHistoryCanGoBack(const DVKHistoryPos* node) { return node && node->prev && node->prev->hasPosition ? 1 : 0; }

int dvkHistoryCanGoForward(const DVKHistoryPos* node) {
  return node && node->next && node->next->hasPosition ? 1 : 0;
}

// The result points into the node, so it is valid only until that node is freed, which a later
// dvkHistoryAdd can do.
const ZPViewDest* dvkHistoryGetPosition(const DVKHistoryPos* node) {
  return node && node->hasPosition ? &node->position : nullptr;
}
