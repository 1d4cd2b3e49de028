// DCTDecode parameters from the DecodeParms and image dictionaries.
#include "pdf/zpdctdecode.h"

// Fills the decoder parameters from two dictionaries on top of the defaults, so the scale stays at
// whole size, and creates feeds from them; the local record can go because the feed copies it.
int zpDCTParamsFromDict(ZPDict* parms, ZPDict* imageDict, ZPDCTParams* params) {
  if (!params) return 0;
  zpDCTParamsDefault(params);
  params->colorTransform = zpDecodeParmInt(parms, "ColorTransform", -1);
  params->width = zpDecodeParmInt(imageDict, "Width", 0);
  params->height = zpDecodeParmInt(imageDict, "Height", 0);
  return 0;
}

ZPFeed* zpDCTFeedCreateDict(ZPFeed* underlying, int64_t size, ZPDict* parms, ZPDict* imageDict) {
  ZPDCTParams params;
  zpDCTParamsFromDict(parms, imageDict, &params);
  return zpDCTFeedCreateParams(underlying, size, &params);
}
