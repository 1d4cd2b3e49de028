// Redaction of images: the boxes the Redact image tool marks (paths carrying the redaction mark,
// also those read inside Redact marked content) are burnt into the images under them before the
// document is saved, so that the saved file no longer holds the pixels they cover.
//
// An image object may be drawn in several places: each placement under a box gets a burnt copy of
// its own, with the boxes over that placement alone, and the other placements keep the image as
// it was. A page that no longer draws the old object no longer names it in its resources, so the
// old pixels stay in the saved file only where something else still draws them. An image drawn
// inside a form (whose content is written as it was read) is burnt in its object.
#pragma once
#include <cstdint>

struct ZPDoc;

struct ZPImageRedactionCount {
  int32_t marks;    // redaction boxes burnt (and taken off their pages)
  int32_t images;   // image objects (and inline images) changed
  int64_t pixels;   // samples painted
};

// Burns the redaction boxes of every page of the document whose display list is loaded into the
// images their boxes meet, in the redaction colour (zpGetRedactCol; black when none is set), then
// takes the boxes of those pages off their display lists (a box over no image stays). Every image
// is prepared before any changes: when one cannot be burnt (its data cannot be decoded whole or
// written back) nothing changes and the error says which, so that a save stops rather than write
// the pixels. count may be NULL. 0 or the error.
int zpDocBurnImageRedactions(ZPDoc* doc, ZPImageRedactionCount* count);
