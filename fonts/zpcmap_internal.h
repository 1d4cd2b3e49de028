// What the CMap modules share: the reverse cache and the code index, and the helpers that keep
// the look-up caches in step with the mappings.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>
#include "fonts/zpcmap.h"

// Up to ZP_CMAP_REVERSE_CODES codes per value in insertion order, free slots -2.
struct ZPCMapReverse {
  std::map<uint32_t, std::array<int32_t, ZP_CMAP_REVERSE_CODES>> nodes;
  // Every covered code of the CMap has been entered: a value without a node is mapped by none.
  bool complete = false;
};

// First entry (index into mappings, -1 none) of each 16-bit code, for CMaps with many entries, so
// that a look-up does not walk them all.
struct ZPCMapIndex {
  std::vector<int32_t> first;
};

// The codes of every value of a CMap (looked up through its parents), in the order a scan of its
// code-space ranges meets them, so that reverse look-ups do not scan all codes each time. Made
// again when the CMap or a CMap of its chain changed since.
struct ZPCMapValues {
  std::vector<std::pair<uint32_t, int32_t>> codes;  // (value, code), by value, scan order kept
  struct Link {
    const ZPCMap* cmap;
    uint32_t edits;
    int32_t rangeCount;
  };
  std::vector<Link> chain;  // the CMap and its parents when it was made
};

// Mappings this many or fewer are searched one by one.
constexpr int32_t ZP_CMAP_INDEX_MIN = 64;

// Drops the coverage answers and the code index after the mappings changed.
void zpCMapRefreshCaches(ZPCMap* cmap);
// Index of the first own entry holding the code, or -1.
int32_t zpCMapFindEntry(ZPCMap* cmap, uint32_t code);

// The CMaps a parse context is building: begincmap takes the next slot, endcmap steps back, so
// the CMap just finished sits in the slot above the index. Each slot holds one reference.
struct ZPCMapStack {
  ZPParseContext* context;
  ZPCMap* slots[ZP_CMAP_STACK_SLOTS];
  int32_t index;           // -1 when empty
  int32_t floor;           // index when the innermost read began; endcmap never steps below it
  DVKChain* savedPool;     // the context's pool while a range block points it at a scratch pool
  ZPCMapStack* next;       // stack of another context reading a CMap on this thread
};

// The stack of a context that is reading a CMap, or NULL.
ZPCMapStack* zpCMapStackOf(ZPParseContext* context);
// Installs a stack for the context (for the duration of a read) and removes it again; removing
// drops the CMaps still in its slots.
void zpCMapStackPush(ZPCMapStack* stack, ZPParseContext* context);
void zpCMapStackPop(ZPCMapStack* stack);
// zpCMapLoad running a CMap file with a given parse context (usecmap reads its parent with the
// context of the CMap that names it, so that nesting is bounded by the stack).
ZPCMap* zpCMapLoadIn(ZPParseContext* context, ZPDoc* doc, const char* name);
