// Flate decoding of stream data (zlib) with the PNG and TIFF predictors, Flate compression, and the
// conventions shared by every decoder feed: their kind codes and the bound on the bytes one decoder
// may deliver.
#pragma once
#include <cstddef>
#include <cstdint>
#include "pdf/zpfilefeed.h"

struct ZPDict;
struct DVKBuffer;

// Kind codes of the decoder feeds (the file feed, memory feed and JPX kinds are in zpfilefeed.h).
enum : uint8_t {
  ZPFEED_ASCII85 = 2,
  ZPFEED_ASCIIHEX = 3,
  ZPFEED_LZW = 4,
  ZPFEED_DCT = 7,
  ZPFEED_FLATE = 8,
  ZPFEED_RUNLENGTH = 9,
  ZPFEED_FAX = 10,   // CCITT Group 3, one-dimensional (K = 0)
  ZPFEED_FAX2D = 11, // CCITT with two-dimensional rows (Group 4, K < 0; mixed Group 3, K > 0)
  ZPFEED_JBIG2 = 17,
};

// ---- Bound on decoded output -----------------------------------------------------------------
// A small compressed stream can expand without limit; every decoder ends its data (and records
// DVK_ERR_LIMIT_CHECK) once it has delivered this many bytes since its last reset. The value is per
// thread and is taken by a decoder when it is created. Default 1 GiB.
enum : int64_t { ZPDECODER_DEFAULT_OUTPUT_LIMIT = int64_t(1) << 30 };
// Sets the limit for decoders created later on this thread (values below 1 restore the default);
// returns the previous value, for the caller to put back.
int64_t zpDecoderSetOutputLimit(int64_t limit);
int64_t zpDecoderGetOutputLimit();

// Entries of decode-parameter and image dictionaries: the integer (a real truncated) or boolean under
// key, resolving a reference; def when the dictionary is NULL or lacks the key (no error is recorded
// for a missing key; a value of another kind records DVK_ERR_TYPE_CHECK and gives def).
int zpDecodeParmHas(ZPDict* dict, const char* key);
int32_t zpDecodeParmInt(ZPDict* dict, const char* key, int32_t def);
int zpDecodeParmBool(ZPDict* dict, const char* key, int def);

// ---- Flate -----------------------------------------------------------------------------------
// Decode parameters of FlateDecode and LZWDecode. Defaults: Predictor 1, Colors 1,
// BitsPerComponent 8, Columns 1.
struct ZPFlateParams {
  int32_t predictor;
  int32_t colors;
  int32_t bitsPerComponent;
  int32_t columns;
};
void zpFlateParamsDefault(ZPFlateParams* params);
// Reads Predictor and, when it is not 1, Columns, Colors and BitsPerComponent from a DecodeParms
// dictionary (NULL: defaults). 0 always (missing keys keep their defaults).
int zpFlateParamsFromDict(ZPDict* parms, ZPFlateParams* params);

// A Flate feed over underlying (size: the stream's Length). Over an LZW feed it inflates nothing and
// only undoes the predictor. NULL with DVK_ERR_NO_MEMORY, or DVK_ERR_LIMIT_CHECK "Bad Flate decode
// parameters" (a row of 0 bytes, BitsPerComponent above 16, or a row too long). The feed must be
// reset before it is read.
ZPFeed* zpFlateFeedCreate(ZPFeed* underlying, int64_t size, ZPDict* parms);
ZPFeed* zpFlateFeedCreateParams(ZPFeed* underlying, int64_t size, const ZPFlateParams* params);
// Starts inflating from the beginning of the underlying data: 0, 4, or 32 "ZLib Inflate: %s".
int zpFlateFeedReset(ZPFeed* feed);

// ---- Flate compression ---------------------------------------------------------------------------
// Compression levels as zlib counts them: 0 (stored) to 9, or -1 for zlib's default.
enum { ZPFLATE_DEFAULT_LEVEL = -1 };
// Fills buffer with up to size bytes: the count (a short count is no end), 0 at the end of the
// data, or -1 after recording an error.
typedef int64_t (*ZPFlateReadFn)(void* user, uint8_t* buffer, size_t size);
// Takes n bytes of compressed data: 0, or an error code it has recorded.
typedef int (*ZPFlateWriteFn)(void* user, const uint8_t* bytes, size_t n);
// Deflates everything read gives into a zlib stream handed to write, in bounded pieces. The counts
// of bytes read and written go to inSize and outSize when given (0 unless it succeeds). 0;
// DVK_ERR_INVALID_ARG for a level outside -1..9; DVK_ERR_NO_MEMORY when zlib cannot start; or the
// error of read or write.
int zpFlateCompressStream(ZPFlateReadFn read, ZPFlateWriteFn write, void* user, int level, int64_t* inSize,
                          int64_t* outSize);
// The n bytes at in deflated and appended to out: 0 or the error code (as above; DVK_ERR_NO_MEMORY
// when out cannot grow).
int zpFlateCompress(const void* in, size_t n, DVKBuffer* out, int level);

// Undoes one PNG filter over a row of rowLength bytes in place (tag: the row's filter type 0..4),
// with the previous row (all zero for the first) and bytesPerPixel bytes to the left.
void zpPNGUnfilterRow(int tag, uint8_t* row, const uint8_t* previous, int64_t rowLength, int bytesPerPixel);
// Undoes TIFF predictor 2 over a row of columns pixels of colors components of bitsPerComponent bits
// (1 to 16), in place.
void zpTIFFUnpredictRow(uint8_t* row, int64_t columns, int colors, int bitsPerComponent);
