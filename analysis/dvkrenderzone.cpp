/*
 * Adds a picture item to a page for the part of a box inside the crop box and puts it at the end
 * of the page's image list.
 */
#include "analysis/dvkrenderzone.h"

#include "analysis/dvkpage.h"
#include "analysis/dvkzones.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdisplay.h"
#include "runtime/diag.h"
#include "runtime/quad.h"

int renderZoneAdd(DVKPage* page, const ZPRect* box, uint32_t flags) {
  if (!page || !box) return 0;
  ZPRect clipped;
  // The caller's box is const, so its corners are put in order on a copy.
  ZPRect wanted = *box;
  dvkRectNormalise(&wanted);
  if (!dvkRectIntersect(&clipped, &wanted, &page->cropBox)) return 0;
  auto* picture = reinterpret_cast<DVKImage*>(ditemCreate(DITEM_PICTURE, page));
  if (!picture) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  const uint32_t features = page->document ? page->document->features : 0;
  picture->hdr.box = clipped;
  picture->hdr.flags |= flags;
  picture->region = clipped;
  picture->pictureNumber = dvkDocNextPictureNumber(page->document);
  picture->foundNumber = page->nextItem++;
  // The comparison uses the clipped box, so a box larger than the page also counts as the full
  // page.
  if ((features & DVK_FEATURE_FULL_PAGE_RENDER_ZONE) && dvkRectEqual(&clipped, &page->cropBox)) picture->fullPage = 1;
  // Points at the link to fill, so an empty list needs no case of its own.
  DVKImage** tail = &page->images;
  int32_t guard = 0;
  while (*tail && guard++ < 1000000) tail = &(*tail)->nextImage;
  *tail = picture;
  page->imageCount++;
  if (features & DVK_FEATURE_REMOVE_RENDERED_TEXT) zoneAddDead(page, &clipped);
  return 0;
}
