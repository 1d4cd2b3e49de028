// The JPX feed made with the image size of its stream's image dictionary.
#include "pdf/zpjp2000.h"

ZPFeed* zpJP2FeedCreateDict(ZPFeed* underlying, int64_t size, ZPDict* imageDict) {
  return zpJP2FeedCreateSized(underlying, size, zpDecodeParmInt(imageDict, "Width", 0),
                              zpDecodeParmInt(imageDict, "Height", 0));
}
