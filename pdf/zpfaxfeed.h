// CCITT fax decoding (CCITTFaxDecode): Group 3 one-dimensional rows (K = 0), Group 3 rows mixing
// one- and two-dimensional coding (K > 0) and Group 4 (K < 0, in zpfax4feed.h). The feeds deliver
// packed rows of one-bit pixels, most significant bit first, each row padded to a whole byte:
// white 1 and black 0, inverted with BlackIs1.
#pragma once
#include <cstdint>
#include "pdf/zpflate.h"

struct ZPDict;

// Widest row accepted (pixels): wider rows are refused at creation.
enum : int32_t { ZPFAX_MAX_COLUMNS = 1 << 20 };

// Decode parameters; defaults K 0, Columns 1728, Rows 0 (unknown), EndOfBlock true, the others
// false, DamagedRowsBeforeError 0.
struct ZPFaxParams {
  int32_t k;
  int32_t columns;
  int32_t rows;           // > 0: the data ends after this many rows
  uint8_t endOfLine;      // rows begin with end-of-line codes (recognised either way)
  uint8_t encodedByteAlign;
  uint8_t endOfBlock;     // the data ends with an end-of-block sequence (recognised either way)
  uint8_t blackIs1;
  int32_t damagedRowsBeforeError;
};
void zpFaxParamsDefault(ZPFaxParams* params);
// Reads K, Columns, Rows, EndOfLine, EncodedByteAlign, EndOfBlock, BlackIs1 and
// DamagedRowsBeforeError from a DecodeParms dictionary (NULL: defaults); 0 always.
int zpFaxParamsFromDict(ZPDict* parms, ZPFaxParams* params);

// A one-dimensional (K = 0) Group 3 feed over underlying. NULL with DVK_ERR_NO_MEMORY, or
// DVK_ERR_LIMIT_CHECK when Columns is below 1 or above ZPFAX_MAX_COLUMNS.
ZPFeed* zpFaxFeedCreate(ZPFeed* underlying, int32_t columns, int endOfLine, int blackIs1, int encodedByteAlign);
// The feed that the parameters call for: K = 0 one-dimensional, K > 0 mixed Group 3, K < 0 Group 4.
ZPFeed* zpFaxFeedCreateParams(ZPFeed* underlying, int64_t size, const ZPFaxParams* params);
// The filter dispatch's entry: parameters from the DecodeParms dictionary, then as above.
ZPFeed* zpCCITTFeedCreate(ZPFeed* underlying, int64_t size, ZPDict* parms);
