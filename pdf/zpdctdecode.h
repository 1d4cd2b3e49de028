// DCTDecode: baseline and progressive JPEG through libjpeg, with a source manager over the feed and
// an error manager of our own. The feed delivers the samples row by row (width x components bytes).
#pragma once
#include <cstdint>
#include "pdf/zpflate.h"

struct ZPDict;

// ColorTransform from DecodeParms (-1 when absent: the JPEG's own markers decide) and the image
// size from the stream's image dictionary (0 when not given), against which the JPEG is checked.
struct ZPDCTParams {
  int32_t colorTransform;
  int32_t width;
  int32_t height;
  int32_t scaleDenominator;  // 2, 4 or 8: the JPEG is decoded at that fraction of its size; else whole
};
void zpDCTParamsDefault(ZPDCTParams* params);
// Fills the parameters from DecodeParms and the image dictionary (either may be NULL); 0 always.
int zpDCTParamsFromDict(ZPDict* parms, ZPDict* imageDict, ZPDCTParams* params);

// A DCT feed over underlying (size: the stream's Length); NULL with DVK_ERR_NO_MEMORY. It decodes
// at its first reset.
ZPFeed* zpDCTFeedCreate(ZPFeed* underlying, int64_t size);
ZPFeed* zpDCTFeedCreateDict(ZPFeed* underlying, int64_t size, ZPDict* parms, ZPDict* imageDict);
ZPFeed* zpDCTFeedCreateParams(ZPFeed* underlying, int64_t size, const ZPDCTParams* params);
// Reads the JPEG header and starts decompression: 0, 4, 14 (the JPEG is larger than its image
// dictionary or the output limit allows), or 32 "JPEG Engine error: %s".
int zpDCTFeedReset(ZPFeed* feed);
// Ends a started decompression (the feed's close callback).
void zpDCTFeedRelease(ZPFeed* feed);
// Decodes at 1/denominator of the JPEG's size (2, 4 or 8; anything else: whole) from the next reset on.
void zpDCTFeedSetScale(ZPFeed* feed, int32_t denominator);
// Size of the decoded image after a successful reset: 0, or DVK_ERR_UNEXPECTED_FORMAT when nothing
// is decoded.
int zpDCTFeedGetInfo(ZPFeed* feed, int32_t* width, int32_t* height, int32_t* components);
