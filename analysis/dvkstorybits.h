// Bylines, break-outs, pictures and entity galleys of stories; the analysis confidence; text that
// overlaps galleys.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct DVKGalley;
struct DVKLine;
struct DVKPage;
struct DVKStory;
struct DVKWord;

enum { DVK_PAGE_MAX_FRAGMENTS = 100 };

// Distance between two boxes (see the analysis notes); 1000000 when apart both ways.
float boxDistance(const ZPRect* a, const ZPRect* b);
// Each 0 or an error code.
int storiesAssignBylinesAndBreakOuts(DVKPage* page);
int storiesAttachEntityGalleys(DVKPage* page);
int storiesAttachPictures(DVKPage* page);
int storiesHouseStrayPictures(DVKPage* page);
// 0, or 39 "Low analysis confidence: %.2f".
int pageAnalysisConfidence(DVKPage* page);
// New array of the galleys inside rect, count into *n; NULL on failure or none.
DVKGalley** findGalleysByBBox(DVKPage* page, const ZPRect* rect, int32_t* n);
// 1 when the galley's chain contains the word "by" or "from".
int galleyMentionsBy(const DVKGalley* galley);
float storyDistanceBelow(const DVKStory* story, const DVKGalley* galley);
// Fragment placement and right-to-left runs. 0 or an error code.
int overlapPlaceFragments(DVKPage* page);
int fragmentIntoGalley(DVKWord* fragment, DVKGalley* galley);
int lineInsertWordFirst(DVKWord* word, DVKLine* line);
int lineInsertWordMiddle(DVKWord* word, DVKLine* line);
int pageReverseRtlRuns(DVKPage* page);
// Reverses the order of words first to end - 1 of line.
void lineReverseWords(DVKLine* line, int32_t first, int32_t end);
// Sorts the words inside every galley's box. 0 or the first failure's error code.
int pageSortBoxWords(DVKPage* page);
