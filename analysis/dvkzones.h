// Analysis zones: the regions of a page that words, paragraphs, galleys, pictures and tables are
// sorted into. Three lists per page, newest first: zones, synthetic zones (turned into zones by
// zoneAddSynthetics) and dead zones (areas whose text is left out).
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct DVKPage;

// Zone flags.
enum : uint16_t {
  DVK_ZONE_SYNTHETIC = 0x01,   // came from a synthetic zone
  DVK_ZONE_TABLE_CELL = 0x02,  // table cell; its words are grouped
  DVK_ZONE_PREFERRED = 0x08,   // wins every look-up it qualifies for
  DVK_ZONE_BEAD = 0x10,        // article bead; never removed for being cut by words
  DVK_ZONE_KEPT = 0x20,        // zoneRemove refuses it; 50 per cent suffices to lie in it
};

struct DVKZone {
  uint16_t id;     // 0 is the whole page
  uint16_t flags;
  ZPRect box;      // page quad space, clipped to the crop box
  DVKZone* next;
};

struct DVKSynthZone {
  uint16_t id;
  uint16_t flags;
  ZPRect box;      // not clipped until it becomes a zone
  DVKSynthZone* next;
};

struct DVKDeadZone {
  uint16_t id;
  ZPRect box;
  DVKDeadZone* next;
};

// Adds a zone: id > 0 as given, 0 makes zone 0, a negative id takes the next id. Boxes under 1
// point wide or high, or under 4 both ways, are only counted. 0, or 4 when memory runs out.
int zoneAdd(DVKPage* page, const ZPRect* box, int32_t id, uint16_t flags);
// Adds a synthetic zone with the next id; the id, or 0 when memory runs out.
int32_t zoneAddSynthetic(DVKPage* page, const ZPRect* box, uint16_t flags);
// Turns every synthetic zone into a zone (flags | 0x01). 0 or an error code.
int zoneAddSynthetics(DVKPage* page);
// The first zone with id, or NULL.
DVKZone* zoneFind(DVKPage* page, int32_t id);
// 1 when box lies in zoneBox by at least percent of its area.
int zoneBoxInside(const ZPRect* box, const ZPRect* zoneBox, int32_t percent);
// 50 when flags hold DVK_ZONE_KEPT, else 90.
int32_t zoneKeepPercent(uint16_t flags);
// The zone that holds box; zone 0 when no other does; NULL when the page has no zone.
DVKZone* zoneFindForRect(DVKPage* page, const ZPRect* box);
// A copy of what zoneFindForRect returns, or an all-zero record.
DVKZone zoneInfoForRect(DVKPage* page, const ZPRect* box);
// Unlinks and frees the first zone with id unless it is kept.
void zoneRemove(DVKPage* page, int32_t id);
// The highest zone id (0 without zones).
int32_t zoneMaxId(DVKPage* page);
// Frees every zone and sets the zone counter to 0.
void zoneFreeAll(DVKPage* page);
// Frees every synthetic zone, then removes the zones with ids 1 to zoneMaxId.
void zoneFreeSynthetic(DVKPage* page);
// Frees every dead zone.
void zoneFreeDead(DVKPage* page);
// Adds a dead zone; its id (the newest dead zone's id plus one, or 1), or 0 when the box is under
// 4 points both ways or memory runs out.
int32_t zoneAddDead(DVKPage* page, const ZPRect* box);
// 1 when the bounds of quad lie in a dead zone (90 per cent).
int zoneIsDead(DVKPage* page, const ZPQuad* quad);
// Pruning passes. 0 or an error code.
int zonePruneCut(DVKPage* page);
int zonePruneSparse(DVKPage* page);
int zonePruneForImages(DVKPage* page);
// Tagging passes: give paragraph items, galleys, pictures and tables the id of their zone. 0 or an
// error code.
int zoneTagParas(DVKPage* page);
int zoneTagGalleys(DVKPage* page);
int zoneTagImages(DVKPage* page);
int zoneTagTables(DVKPage* page);
