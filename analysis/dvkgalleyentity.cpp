/*
 * Looks up a galley's main font and size among the runway's entities and stores the match on the
 * galley, cutting chain links when that entity has a flow. The page-wide pass repeats this for
 * each galley the page's info holds.
 */
#include "analysis/dvkgalleyentity.h"

#include "analysis/dvkentity.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvkpage.h"
#include "document/dvkdoc.h"

int galleyAssignEntity(DVKGalley* galley, int32_t occurrence) {
  DVKPage* page = galley ? galley->hdr.page : nullptr;
  Runway* runway = page && page->document ? page->document->runway : nullptr;
  if (!runway) return 0;
  float size = 0;
  const char* font = galleyGetMainFont(galley, &size);
  const int32_t entity = font ? findEntityForFont(runway, font, size, occurrence) : -1;
  // A galley without a main font ends here too, keeping the entity and links it had.
  if (entity < 0) return 0;
  galley->hdr.entity = entity;
  galley->hdr.entityFixed = 1;
  if (entityGetFlow(runway, entity)) {
    // The link from the previous galley stays: only this galley's own links go.
    if (galley->next && galley->next->prev == galley) galley->next->prev = nullptr;
    galley->next = nullptr;
    galley->prev = nullptr;
  }
  return 0;
}

int galleysAssignEntities(DVKPage* page) {
  GalleyInfo* info = page ? page->galleyInfo : nullptr;
  if (!info || !info->galleys) return 0;
  for (int32_t i = 0; i < info->count; i++)
    if (info->galleys[i]) galleyAssignEntity(info->galleys[i], 0);
  return 0;
}
