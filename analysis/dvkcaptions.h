// Captions of pictures, and repairs of galleys and lines after the text scan.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct DVKGalley;
struct DVKImage;
struct DVKPage;

enum { DVK_CAPTION_MAX_CANDIDATES = 100 };

// Caption sides.
enum : int32_t {
  DVK_CAPTION_LEFT = 1,
  DVK_CAPTION_RIGHT = 2,
  DVK_CAPTION_TOP_SMALL = 4,
  DVK_CAPTION_BELOW = 8,
  DVK_CAPTION_INSIDE = 16,
  DVK_CAPTION_COPY = 0x20,
};

// A caption candidate of a picture (work array).
struct DVKCaptionCand {
  DVKGalley* galley;
  float score;
  int32_t side;
};

// Gives each picture of the page its caption nodes. 0 or an error code.
int captionFindCandidates(DVKPage* page);
// Shares the candidates out between the pictures. 0 or an error code.
int captionAssign(DVKPage* page);
// Gives caption galleys without picture another entity. 0 or an error code.
int captionReassignOrphans(DVKPage* page);
// 1 and the score when some picture lists the galley among its captions.
int captionPictureOf(DVKGalley* galley, float* scoreOut);
int pictureSkipsCaptions(const DVKImage* image);
// The nearest picture that overlaps box and already has captions, or NULL.
DVKImage* findOverlappingImage(DVKPage* page, DVKImage* image, const ZPRect* box);
// Repairs. 0 or an error code.
int galleyJoinSqueezed(DVKPage* page);
int lineSpacingRelax(DVKPage* page);
// The number of list labels cut off from their text by a text-gap line; a negative error code on
// failure.
int lineFindBrokenLists(DVKPage* page);
int galleyInPictureZone(const DVKGalley* galley, const DVKImage* image);
int galleyIsOneWideLine(const DVKGalley* galley);
// 1 when no galley line crosses box; else 0 and the galley whose line does into *blockerOut.
int captionBlocked(DVKPage* page, const ZPRect* box, DVKGalley** blockerOut);
