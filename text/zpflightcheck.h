// Preflight: the pages of a document, or the selected member files of a portfolio, walked for text
// boxes whose text does not fit (overset) and whose auto-fit scaled the text noticeably. A run
// gives a list of findings, each with its message, page and the way back to its object.
#pragma once
#include <cstdint>
#include "runtime/quad.h"

struct DVKBuffer;
struct ZPDoc;
struct ZPPage;
struct ZPVisual;

enum ZPFlightCheckKind : int32_t {
  ZPFLIGHT_NOT_CMYK = 0,
  ZPFLIGHT_LOW_RESOLUTION = 1,
  ZPFLIGHT_OVERSET = 2,
  ZPFLIGHT_AUTOFIT = 3,
  ZPFLIGHT_KIND_COUNT = 4,
};

// Called with the user data and the 0-based page index: before a page's walk, and (for a page the
// check loaded) after it, third then second, before the page is given back.
typedef void (*ZPFlightCheckPageFn)(void* user, int32_t pageIndex);
struct ZPFlightCheckCallbacks {
  ZPFlightCheckPageFn beforePage;
  ZPFlightCheckPageFn afterPage;
  ZPFlightCheckPageFn afterPageLoaded;
  void* user;
};

enum { ZPFLIGHT_LOCATION_SIZE = 32 };

struct ZPFlightCheckItem {
  ZPDoc* doc;           // the page's document (a portfolio member for portfolios)
  uint32_t objectId;
  ZPQuad quad;          // the visual's quad, to find it again
  int32_t visualType;   // 1 text, 2 path, 3 image, 6 inline image, 16 group
  int32_t groupKind;    // for groups
  int32_t pageIndex;    // 0-based
  int32_t kind;         // ZPFlightCheckKind
  int32_t value;        // percentage for ZPFLIGHT_AUTOFIT, else 0
  char location[ZPFLIGHT_LOCATION_SIZE];  // page index, then "-" and the object id, in base 62
};

struct ZPFlightCheck {
  int32_t skipImageChecks;                  // always 1: images are not checked
  DVKBuffer* itemBuffer;
  int32_t itemCount;
  ZPFlightCheckItem* items;                 // the buffer's data, set when the run ends
  const ZPFlightCheckCallbacks* callbacks;
  int32_t kindCounts[ZPFLIGHT_KIND_COUNT];
  // 0, or the error code of the first check that failed or could not be done; its message is kept
  // too, since the thread's error slot moves on.
  int32_t status;
  char statusMessage[256];
};

// Checks the document (or its portfolio's selected members). allPages 0: only pages that are
// loaded and have unsaved edits. The record when something was found or a check failed, else NULL.
ZPFlightCheck* zpDocFlightCheck(ZPDoc* doc, int allPages, const ZPFlightCheckCallbacks* callbacks);
void zpFlightCheckFree(ZPFlightCheck* check);
// NULL for a NULL record or an index not below the count.
ZPFlightCheckItem* zpFlightCheckGetItem(ZPFlightCheck* check, int32_t index);
int32_t zpFlightCheckGetCount(ZPFlightCheck* check);
// -1 for a NULL record (or a kind outside the table).
int32_t zpFlightCheckGetKindCount(ZPFlightCheck* check, int32_t kind);
// The item's message (translated); the auto-fit message formatted with its value into one buffer
// per thread that stays valid until the next call. "" for other kinds.
const char* zpFlightCheckItemGetText(const ZPFlightCheckItem* item);
// The first visual of the page (groups searched) with the item's type, group kind and quad.
ZPVisual* zpPageFindFlightCheckObject(ZPPage* page, const ZPFlightCheckItem* item);
