// The JBIG2 feed made from the filter's DecodeParms value and the stream's image dictionary.
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpjbig2.h"

// Gathers the optional globals feed and the image size, then leaves construction to
// zpJBIG2FeedCreateParams; absent entries become NULL or 0.
ZPFeed* zpJBIG2FeedCreate(ZPFeed* underlying, int64_t size, const ZPObj* decodeParms, ZPDict* imageDict) {
  ZPFeed* globals = nullptr;
  // The kind is tested before payload.dict is read, so the null value counts as no parameters.
  ZPDict* parms = decodeParms && decodeParms->kind == ZPOBJ_DICT ? decodeParms->payload.dict : nullptr;
  if (zpDecodeParmHas(parms, "JBIG2Globals")) {
    ZPObj* value = zpDictGet(parms, "JBIG2Globals", ZPOBJ_STREAM);
    // Borrowed from the stream, which must therefore live until the first decoding has read it.
    if (value) globals = zpStreamGetFeed(value->payload.stream);
  }
  return zpJBIG2FeedCreateParams(underlying, size, globals, zpDecodeParmInt(imageDict, "Width", 0),
                                 zpDecodeParmInt(imageDict, "Height", 0));
}
