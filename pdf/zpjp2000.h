// JPXDecode: JPEG 2000 (JP2 files and raw codestreams) through OpenJPEG's stream callbacks over the
// stream data held in memory. The feed delivers rows of every channel's samples in channel order.
#pragma once
#include <cstdint>
#include "pdf/zpflate.h"

struct ZPDict;

// Decoded size of a JPX image (after a resolution reduction) and its full-resolution size.
struct ZPJP2Info {
  int32_t width;
  int32_t height;
  int32_t fullWidth;
  int32_t fullHeight;
  int32_t channels;           // delivered: the colour channels (every channel when none is colour)
  int32_t opacityChannels;    // channels the file defines as opacity (not delivered)
  int32_t bitsPerComponent;   // precision of the first component as delivered (1, 2, 4, 8 or 16)
  int32_t reduction;          // resolution levels dropped
};

// A JPX feed over underlying (size: the stream's Length); imageDict (may be NULL) gives Width and
// Height to check the codestream against. NULL with DVK_ERR_NO_MEMORY. It decodes at its first
// reset.
ZPFeed* zpJP2FeedCreate(ZPFeed* underlying, int64_t size);
ZPFeed* zpJP2FeedCreateDict(ZPFeed* underlying, int64_t size, ZPDict* imageDict);
ZPFeed* zpJP2FeedCreateSized(ZPFeed* underlying, int64_t size, int32_t width, int32_t height);
// Decodes the image: 0, 4, 5 "Unsupported type of JPEG2000 image" (the feed then delivers bytes of
// 255, as many as the image dictionary's size calls for), 14 (larger than the image dictionary or the
// output limit allows), or 32 (OpenJPEG older than 2.3).
int zpJP2FeedReset(ZPFeed* feed);
// Frees the decoded image (the feed's close callback).
void zpJP2FeedRelease(ZPFeed* feed);
// Decodes in probe mode (an image that would reach 9 MiB is reduced one resolution level at a time,
// and the reduction stays for later resets) and reports the sizes; releases the decoding after.
// 0, or DVK_ERR_UNEXPECTED_FORMAT "Unable to load image".
int zpJP2FeedGetInfo(ZPFeed* feed, ZPJP2Info* info);
// Decodes the first opacity channel (the soft mask an image with SMaskInData takes from its data)
// into new 8-bit samples (*samples, dvkMalloc; *width x *height at the decoder's reduction) and
// releases the decoding. 0, or an error when the data has no opacity channel or cannot be decoded.
int zpJP2FeedDecodeOpacity(ZPFeed* feed, uint8_t** samples, int32_t* width, int32_t* height);
