// The back-and-forward navigation history of a document window: view positions in a linked list
// that keeps about the last 100 jumps.
#pragma once
#include <cstdint>
#include "runtime/viewdest.h"

enum { DVK_HISTORY_LIMIT = 100 };

// One node. The start node of a history holds no position.
struct DVKHistoryPos {
  int32_t hasPosition;
  ZPViewDest position;  // kind, fit, page, rectangle and zoom of the caller's destination
  DVKHistoryPos* prev;
  DVKHistoryPos* next;
};

// A zero-filled record is a history that has not been started.
struct DVKHistory {
  DVKHistoryPos* first;
  int32_t count;  // positions added and not yet dropped
};

// Starts the history with its start node. 0, DVK_ERR_CREATE_FAILED "There is already an active
// history", DVK_ERR_NO_MEMORY, or DVK_ERR_INVALID_ARG for NULL.
int dvkHistoryCreate(DVKHistory* history);
// Frees every node; the record is zero-filled again.
void dvkHistoryFree(DVKHistory* history);
// Drops the positions after current, drops the oldest node when the limit is reached, and links a
// copy of the destination after current. The new node (the caller's new current node), or NULL with
// DVK_ERR_CREATE_FAILED (NULL current node), DVK_ERR_INVALID_ARG (NULL history or destination) or
// DVK_ERR_NO_MEMORY.
DVKHistoryPos* dvkHistoryAdd(DVKHistory* history, DVKHistoryPos* current, const ZPViewDest* destination);
// The previous (next) node when it holds a position, else NULL.
DVKHistoryPos* dvkHistoryBack(DVKHistory* history, DVKHistoryPos* node);
DVKHistoryPos* dvkHistoryForward(DVKHistory* history, DVKHistoryPos* node);
int dvkHistoryCanGoBack(const DVKHistoryPos* node);
int dvkHistoryCanGoForward(const DVKHistoryPos* node);
// The stored destination; NULL for the start node or NULL.
const ZPViewDest* dvkHistoryGetPosition(const DVKHistoryPos* node);
// Unlinks node from its predecessor and frees it and every node after it, lowering the count for
// each position freed. Freeing from the first node empties the history.
void dvkHistoryFreeFrom(DVKHistory* history, DVKHistoryPos* node);
