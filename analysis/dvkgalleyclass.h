// Galley classification: break-outs, bylines, headlines, captions and footnotes.
#pragma once
#include <cstdint>

struct DVKGalley;
struct DVKPage;

// Each 0 or an error code; entity is the entity id the step gives.
int classifyBreakOuts(int32_t entity, DVKPage* page);
int classifyBylines(int32_t entity, DVKPage* page);
int classifyHeadlines(int32_t entity, DVKPage* page);
int pageMarkHeadlineGalleys(int32_t entity, DVKPage* page);
int classifyCaptions(DVKPage* page);
int classifySplitAtObstacles(DVKPage* page);
int pageSplitBylines(DVKPage* page);
// Splits galley after its first n paragraphs into *upper and *lower. 0 or an error code.
int galleySplit(DVKGalley* galley, int32_t n, DVKGalley** upper, DVKGalley** lower);
// -1, 1 or 2.
int32_t galleyBylineSplitPoint(const DVKGalley* galley);
// Marks footnote paragraphs. 0 or an error code.
int pageMarkFootnotes(DVKPage* page);
