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
// Places the page's overlapping fragments into the analysis's lines, paragraphs and galleys (the
// document is never touched). 0 or an error code.
int overlapPlaceFragments(DVKPage* page);
// 1 when the galley takes the fragment (a line of it matches the fragment's height), else 0.
int fragmentIntoGalley(DVKWord* fragment, DVKGalley* galley);
// 1 when the word went in before the line's first word, or between its words; 0 when it does not
// fit (too many words or units, or for the middle: it lies after the last word).
int lineInsertWordFirst(DVKWord* word, DVKLine* line);
int lineInsertWordMiddle(DVKWord* word, DVKLine* line);
// Turns back the runs of mostly-Latin words of every galley line. 0 or an error code.
int pageReverseRtlRuns(DVKPage* page);
// Reverses the order of words first to end - 1 of line.
void lineReverseWords(DVKLine* line, int32_t first, int32_t end);
// Sorts the words inside every galley's box. 0 or the first failure's error code.
int pageSortBoxWords(DVKPage* page);
