#include "analysis/dvkzones.h"

#include <cstdlib>

#include "analysis/dvkpage.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"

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
  for (int32_t id = 1, last = zoneMaxId(page); id <= last; id++) zoneRemove(page, id);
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

// ---- Not built yet -------------------------------------------------------------------------

int zoneAddSynthetics(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int zoneBoxInside(const ZPRect* /*box*/, const ZPRect* /*zoneBox*/, int32_t /*percent*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int32_t zoneKeepPercent(uint16_t /*flags*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

DVKZone* zoneFindForRect(DVKPage* /*page*/, const ZPRect* /*box*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

DVKZone zoneInfoForRect(DVKPage* /*page*/, const ZPRect* /*box*/) {
  dvkErrorNotInVersion(__func__);
  return {};  // stub
}

int zoneIsDead(DVKPage* /*page*/, const ZPQuad* /*quad*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int zonePruneCut(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int zonePruneSparse(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int zonePruneForImages(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int zoneTagParas(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int zoneTagGalleys(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int zoneTagImages(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int zoneTagTables(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}
