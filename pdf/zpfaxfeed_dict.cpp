// CCITTFaxDecode parameters read from the DecodeParms dictionary.
#include "pdf/zpfaxfeed.h"

// Nothing is range-checked here. A Columns value of 0, for instance, is stored as it stands and
// refused later by zpFaxFeedCreateParams.
int zpFaxParamsFromDict(ZPDict* parms, ZPFaxParams* p) {
  if (!p) return 0;
  zpFaxParamsDefault(p);
  p->k = zpDecodeParmInt(parms, "K", 0);
  p->columns = zpDecodeParmInt(parms, "Columns", 1728);
  p->rows = zpDecodeParmInt(parms, "Rows", 0);
  p->endOfLine = static_cast<uint8_t>(zpDecodeParmBool(parms, "EndOfLine", 0));
  p->encodedByteAlign = static_cast<uint8_t>(zpDecodeParmBool(parms, "EncodedByteAlign", 0));
  p->endOfBlock = static_cast<uint8_t>(zpDecodeParmBool(parms, "EndOfBlock", 1));
  p->blackIs1 = static_cast<uint8_t>(zpDecodeParmBool(parms, "BlackIs1", 0));
  p->damagedRowsBeforeError = zpDecodeParmInt(parms, "DamagedRowsBeforeError", 0);
  return 0;
}

// The result of zpFaxParamsFromDict needs no test, since it returns 0 on each path and the
// defaults fill p before the dictionary is read.
ZPFeed* zpCCITTFeedCreate(ZPFeed* underlying, int64_t size, ZPDict* parms) {
  ZPFaxParams p;
  zpFaxParamsFromDict(parms, &p);
  return zpFaxFeedCreateParams(underlying, size, &p);
}
