#include "analysis/dvkzones.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvktablemodel.h"
#include "analysis/dvkwords.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"

namespace {
// Zones a list walk visits at most: ids are 16 bits, so a longer list is a corrupt one.
constexpr int32_t kZoneWalkLimit = 1 << 20;
}  // namespace

int zoneAdd(DVKPage* page, const ZPRect* box, int32_t id, uint16_t flags) {
  if (!page || !box) return 0;
  float width = box->right - box->left;
  float height = box->top - box->bottom;
  if (width < 1 || height < 1 || (width < 4 && height < 4)) {
    // Too small to hold text: only its id is used up.
    page->zoneCount++;
    return 0;
  }
  auto* zone = static_cast<DVKZone*>(dvkCalloc(sizeof(DVKZone), "PageZone"));
  if (!zone) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("New zone"));
    return DVK_ERR_NO_MEMORY;
  }
  dvkRectIntersect(&zone->box, box, &page->cropBox);
  zone->id = static_cast<uint16_t>(id > 0 ? id : id == 0 ? 0 : page->zoneCount + 1);
  zone->flags = flags;
  page->zoneCount++;
  zone->next = page->zones;
  page->zones = zone;
  return 0;
}

int32_t zoneAddSynthetic(DVKPage* page, const ZPRect* box, uint16_t flags) {
  if (!page || !box) return 0;
  auto* zone = static_cast<DVKSynthZone*>(dvkCalloc(sizeof(DVKSynthZone), "PageZone"));
  if (!zone) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Synthetic zone"));
    return 0;
  }
  zone->id = static_cast<uint16_t>(++page->zoneCount);
  zone->flags = flags;
  zone->box = *box;
  zone->next = page->synthZones;
  page->synthZones = zone;
  return zone->id;
}

DVKZone* zoneFind(DVKPage* page, int32_t id) {
  if (!page) return nullptr;
  for (DVKZone* zone = page->zones; zone; zone = zone->next)
    if (zone->id == id) return zone;
  return nullptr;
}

void zoneRemove(DVKPage* page, int32_t id) {
  if (!page) return;
  for (DVKZone** link = &page->zones; *link; link = &(*link)->next) {
    DVKZone* zone = *link;
    if (zone->id != id) continue;
    if (zone->flags & DVK_ZONE_KEPT) return;
    *link = zone->next;
    free(zone);
    return;
  }
}

int32_t zoneMaxId(DVKPage* page) {
  int32_t most = 0;
  if (!page) return 0;
  for (DVKZone* zone = page->zones; zone; zone = zone->next)
    if (zone->id > most) most = zone->id;
  return most;
}

void zoneFreeAll(DVKPage* page) {
  if (!page) return;
  while (DVKZone* zone = page->zones) {
    page->zones = zone->next;
    free(zone);
  }
  page->zoneCount = 0;
}

void zoneFreeSynthetic(DVKPage* page) {
  if (!page) return;
  while (DVKSynthZone* zone = page->synthZones) {
    page->synthZones = zone->next;
    free(zone);
  }
  // zoneRemove of every id from 1 up, in one walk: the first zone of each id goes unless it is
  // kept (ids are 16 bits, so a bit per id).
  std::vector<bool> seen(65536);
  int32_t guard = 0;
  for (DVKZone** link = &page->zones; *link && guard++ < kZoneWalkLimit;) {
    DVKZone* zone = *link;
    if (zone->id == 0 || seen[zone->id]) {
      link = &zone->next;
      continue;
    }
    seen[zone->id] = true;
    if (zone->flags & DVK_ZONE_KEPT) {
      link = &zone->next;
      continue;
    }
    *link = zone->next;
    free(zone);
  }
}

void zoneFreeDead(DVKPage* page) {
  if (!page) return;
  while (DVKDeadZone* zone = page->deadZones) {
    page->deadZones = zone->next;
    free(zone);
  }
}

int32_t zoneAddDead(DVKPage* page, const ZPRect* box) {
  if (!page || !box) return 0;
  if (box->right - box->left < 4 && box->top - box->bottom < 4) return 0;
  auto* zone = static_cast<DVKDeadZone*>(dvkCalloc(sizeof(DVKDeadZone), "Dead zone"));
  if (!zone) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Dead zone"));
    return 0;
  }
  zone->id = static_cast<uint16_t>(page->deadZones ? page->deadZones->id + 1 : 1);
  zone->box = *box;
  zone->next = page->deadZones;
  page->deadZones = zone;
  return zone->id;
}

// ---- Look-ups ------------------------------------------------------------------------------

namespace {

bool hasFlag(const DVKZone* zone, uint16_t flag) { return (zone->flags & flag) != 0; }

float areaOf(const ZPRect& box) { return (box.right - box.left) * (box.top - box.bottom); }

// Unlinks and frees this very zone (ids may repeat, so not by id); zones kept by the user stay.
// True when it went.
bool unlinkZone(DVKPage* page, DVKZone* zone) {
  if (hasFlag(zone, DVK_ZONE_KEPT)) return false;
  int32_t guard = 0;
  for (DVKZone** link = &page->zones; *link && guard++ < kZoneWalkLimit; link = &(*link)->next) {
    if (*link != zone) continue;
    *link = zone->next;
    free(zone);
    return true;
  }
  return false;
}

}  // namespace

int zoneAddSynthetics(DVKPage* page) {
  if (!page) return 0;
  // Oldest first, so the zones come out in the order the synthetic zones were made.
  std::vector<DVKSynthZone*> order;
  int32_t guard = 0;
  for (DVKSynthZone* zone = page->synthZones; zone && guard++ < kZoneWalkLimit; zone = zone->next)
    order.push_back(zone);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    DVKSynthZone* zone = *it;
    if (int rc = zoneAdd(page, &zone->box, zone->id, static_cast<uint16_t>(zone->flags | DVK_ZONE_SYNTHETIC)))
      return rc;
  }
  return 0;
}

int zoneBoxInside(const ZPRect* box, const ZPRect* zoneBox, int32_t percent) {
  if (!box || !zoneBox) return 0;
  ZPRect overlap;
  if (!dvkRectIntersect(&overlap, box, zoneBox)) return 0;
  float height = box->top - box->bottom;
  if (box->left >= zoneBox->left && zoneBox->right >= box->right)
    return overlap.top - overlap.bottom > height / 2 ? 1 : 0;
  float area = areaOf(*box);
  if (std::fabs(area) < 5e-4f) return 0;
  return areaOf(overlap) > area * static_cast<float>(percent) / 100 ? 1 : 0;
}

int32_t zoneKeepPercent(uint16_t flags) { return (flags & DVK_ZONE_KEPT) ? 50 : 90; }

DVKZone* zoneFindForRect(DVKPage* page, const ZPRect* box) {
  if (!page || !box || !page->zones) return nullptr;
  DVKZone* best = nullptr;
  float bestArea = areaOf(page->mediaBox);
  int32_t guard = 0;
  for (DVKZone* zone = page->zones; zone && guard++ < kZoneWalkLimit; zone = zone->next) {
    if (!dvkRectIntersects(box, &zone->box)) continue;
    if (!zoneBoxInside(box, &zone->box, zoneKeepPercent(zone->flags))) continue;
    float area = areaOf(zone->box);
    bool preferred = hasFlag(zone, DVK_ZONE_PREFERRED);
    bool rankOk = !best || !hasFlag(best, DVK_ZONE_PREFERRED) || preferred;
    bool sizeOk = area < bestArea || preferred;
    if (rankOk && sizeOk) {
      best = zone;
      bestArea = area;
    }
  }
  return best ? best : zoneFind(page, 0);
}

DVKZone zoneInfoForRect(DVKPage* page, const ZPRect* box) {
  DVKZone* zone = zoneFindForRect(page, box);
  if (!zone) return DVKZone{};
  DVKZone copy = *zone;
  copy.next = nullptr;
  return copy;
}

int zoneIsDead(DVKPage* page, const ZPQuad* quad) {
  if (!page || !quad) return 0;
  ZPRect bounds;
  dvkQuadBounds(&bounds, quad);
  int32_t guard = 0;
  for (DVKDeadZone* zone = page->deadZones; zone && guard++ < kZoneWalkLimit; zone = zone->next)
    if (zoneBoxInside(&bounds, &zone->box, 90)) return 1;
  return 0;
}

// ---- Pruning -------------------------------------------------------------------------------

namespace {

// A synthetic zone (not a table cell or a zone box) that the word straddles on exactly one
// vertical edge.
bool zoneCutsWord(const DVKZone* zone, const ZPRect& word) {
  if (!hasFlag(zone, DVK_ZONE_SYNTHETIC) || hasFlag(zone, DVK_ZONE_TABLE_CELL) || hasFlag(zone, DVK_ZONE_KEPT))
    return false;
  if (!dvkRectIntersects(&word, &zone->box)) return false;
  const ZPRect& z = zone->box;
  return (word.left < z.left && word.right < z.right) || (word.left > z.left && word.right > z.right);
}

}  // namespace

int zonePruneCut(DVKPage* page) {
  if (!page) return 0;
  int32_t removed = 0;
  for (int64_t i = 0; i < page->wordCount; i++) {
    const DVKWord& word = page->words[i];
    if (word.zoneId != 0) continue;
    // Each round removes a zone or stops, so the zone count bounds it.
    for (int32_t guard = 0; guard < kZoneWalkLimit; guard++) {
      DVKZone* cut = nullptr;
      int32_t walk = 0;
      for (DVKZone* zone = page->zones; zone && walk++ < kZoneWalkLimit; zone = zone->next) {
        if (zoneCutsWord(zone, word.box)) {
          cut = zone;
          break;
        }
      }
      if (!cut || hasFlag(cut, DVK_ZONE_BEAD)) break;
      if (!unlinkZone(page, cut)) break;
      removed++;
    }
  }
  if (removed > 20) zoneFreeSynthetic(page);

  std::vector<DVKZone> anchors;
  int32_t guard = 0;
  for (DVKZone* zone = page->zones; zone && guard++ < kZoneWalkLimit; zone = zone->next)
    if (hasFlag(zone, DVK_ZONE_TABLE_CELL) || hasFlag(zone, DVK_ZONE_KEPT)) anchors.push_back(*zone);
  for (const DVKZone& k : anchors) {
    for (int32_t round = 0; round < kZoneWalkLimit; round++) {
      DVKZone* victim = nullptr;
      int32_t walk = 0;
      for (DVKZone* zone = page->zones; zone && walk++ < kZoneWalkLimit; zone = zone->next) {
        if (zone->id == k.id && zone->flags == k.flags && dvkRectEqual(&zone->box, &k.box)) continue;
        if (zone->flags & (DVK_ZONE_TABLE_CELL | DVK_ZONE_PREFERRED | DVK_ZONE_KEPT)) continue;
        if (zone->id == 0) continue;
        if (!dvkRectIntersects(&zone->box, &k.box)) continue;
        if (dvkRectWithinTol(&k.box, &zone->box)) continue;
        victim = zone;
        break;
      }
      if (!victim || !unlinkZone(page, victim)) break;
    }
  }
  return 0;
}

int zonePruneForImages(DVKPage* page) {
  if (!page) return 0;
  int32_t images = 0;
  for (DVKImage* image = page->images; image && images++ < kZoneWalkLimit; image = image->nextImage) {
    const ZPRect& box = image->hdr.box;
    float dy = (box.top - box.bottom) / 25, dx = (box.right - box.left) / 25;
    for (int32_t round = 0; round < kZoneWalkLimit; round++) {
      DVKZone* match = nullptr;
      int32_t walk = 0;
      for (DVKZone* zone = page->zones; zone && walk++ < kZoneWalkLimit; zone = zone->next) {
        if (hasFlag(zone, DVK_ZONE_KEPT)) continue;
        const ZPRect& z = zone->box;
        if (std::fabs(z.top - box.top) <= dy && std::fabs(z.bottom - box.bottom) <= dy &&
            std::fabs(z.left - box.left) <= dx && std::fabs(z.right - box.right) <= dx) {
          match = zone;
          break;
        }
      }
      if (!match || !unlinkZone(page, match)) break;
    }
  }
  return 0;
}

int zonePruneSparse(DVKPage* page) {
  if (!page || !page->zones) return 0;
  // The oldest zone (zone 0) is the last in the list.
  std::vector<DVKZone*> candidates;
  int32_t guard = 0;
  for (DVKZone* zone = page->zones; zone && zone->next && guard++ < kZoneWalkLimit; zone = zone->next)
    if (!hasFlag(zone, DVK_ZONE_SYNTHETIC)) candidates.push_back(zone);
  std::vector<ZPRect> boxes;
  std::vector<int32_t> lineCounts;
  int32_t paras = 0;
  for (DVKParaInfo* para = page->paraInfos; para && paras++ < kZoneWalkLimit; para = para->nextPara) {
    if (!para->lines) continue;
    boxes.push_back(linesGetBox(para->lines));
    int32_t lines = 0;
    for (DVKLine* line = para->lines; line && lines < kZoneWalkLimit; line = line->next) lines++;
    lineCounts.push_back(lines);
  }
  for (DVKZone* zone : candidates) {
    int32_t lines = 0;
    for (size_t i = 0; i < boxes.size() && lines < 2; i++)
      if (zoneBoxInside(&boxes[i], &zone->box, zoneKeepPercent(zone->flags))) lines += lineCounts[i];
    if (lines < 2) unlinkZone(page, zone);
  }
  return 0;
}

// ---- Tagging -------------------------------------------------------------------------------

int zoneTagParas(DVKPage* page) {
  if (!page) return 0;
  int32_t guard = 0;
  for (DVKParaInfo* para = page->paraInfos; para && guard++ < kZoneWalkLimit; para = para->nextPara) {
    ZPRect box = para->lines ? linesGetBox(para->lines) : para->hdr.box;
    para->hdr.zone = zoneInfoForRect(page, &box).id;
  }
  return 0;
}

int zoneTagGalleys(DVKPage* page) {
  if (!page || !page->galleyInfo || !page->galleyInfo->galleys) return 0;
  for (int32_t i = 0; i < page->galleyInfo->count; i++) {
    DVKGalley* galley = page->galleyInfo->galleys[i];
    if (galley) galley->hdr.zone = zoneInfoForRect(page, &galley->hdr.box).id;
  }
  return 0;
}

int zoneTagImages(DVKPage* page) {
  if (!page) return 0;
  int32_t guard = 0;
  for (DVKImage* image = page->images; image && guard++ < kZoneWalkLimit; image = image->nextImage)
    image->hdr.zone = zoneInfoForRect(page, &image->hdr.box).id;
  return 0;
}

int zoneTagTables(DVKPage* page) {
  if (!page) return 0;
  int32_t guard = 0;
  for (DVKTable* table = page->tables; table && guard++ < kZoneWalkLimit;
       table = table->next) {
    if (int rc = tableFinish(table)) return rc;
    table->hdr.zone = zoneInfoForRect(page, &table->hdr.box).id;
  }
  return 0;
}
