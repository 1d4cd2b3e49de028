/*
 * Turns PDF function dictionaries into ZPFunction records and evaluates them on float arrays.
 * Loading checks Domain and Range, lets the loader for the FunctionType fill in the rest, and then
 * stores the finished record in the dictionary, so a later load of the same dictionary returns the
 * same pointer. Records and their arrays live in the document's pool. Evaluation enters through
 * zpFunctionEval, which copies the inputs and picks the evaluator by type; a stitching function
 * calls back into it for the sub-function it selects. The evaluators rely on limits that loading
 * has checked, so a record must come from a successful load or from zpFunctionCreateIdentity.
 */
#include "content/zpfunction.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "document/zpdocapi.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfile.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpfuncs.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/gstr.h"

namespace {

// Key under which loadAt stores the loaded record in the function's own dictionary, as an operator
// object whose payload is the ZPFunction pointer.
constexpr const char* kCacheKey = "FunkyCache";

// Records the error and hands the code back, so a caller can report and return in one statement.
// The message goes through "%s", so a percent sign in it is not taken as a format.
int fail(int code, const char* message) {
  DVKERR(code, "%s", message);
  return code;
}

// Replaces NaN and both infinities, which would otherwise spread through the interpolation
// arithmetic.
float finiteOr(float x, float fallback) { return std::isfinite(x) ? x : fallback; }

// The numbers of an array entry. Absent: false with nothing recorded. Present but not an array of
// numbers: false with error 35.
bool readNumbers(ZPDict* dict, const char* key, std::vector<float>* out, bool* bad) {
  out->clear();
  *bad = false;
  if (!zpDictFind(dict, zpNameFind(key))) return false;
  ZPObj* value = zpDictGet(dict, key, ZPOBJ_ARRAY);
  if (!value || !value->payload.array) {
    *bad = true;
    return false;
  }
  ZPArray* array = value->payload.array;
  // When an entry is not a number, out keeps the numbers read before it, so callers must look at
  // the result or at bad before using the vector. Entries that are numbers but not finite become
  // 0.
  for (int32_t i = 0; i < array->count; i++) {
    float x = 0;
    if (getRealFromObj(&x, zpArrayGet(array, i)) != 0) {
      *bad = true;
      return false;
    }
    out->push_back(finiteOr(x, 0));
  }
  return true;
}

// Copies the values into the document's pool, which then owns them. NULL means either an empty
// vector or a failed allocation, so callers rule out the empty case before they treat NULL as an
// error.
float* poolFloats(DVKChain* pool, const std::vector<float>& values) {
  if (values.empty()) return nullptr;
  return static_cast<float*>(dvkChainMemdup(pool, values.data(), values.size() * sizeof(float)));
}

// The values of an optional number array, which must hold exactly want numbers when present.
// 0 (absent: *out NULL) or error 35.
int optionalArray(DVKChain* pool, ZPDict* dict, const char* key, size_t want, float** out) {
  *out = nullptr;
  std::vector<float> values;
  bool bad = false;
  if (!readNumbers(dict, key, &values, &bad)) {
    // readNumbers returns false both for an absent key and for a malformed one; bad tells them
    // apart, and an absent key is no error here.
    if (!bad) return 0;
    DVKERR(DVK_ERR_TYPE_CHECK, zpGStrTr("Function entry /%s must be an array of numbers"), key);
    return DVK_ERR_TYPE_CHECK;
  }
  if (values.size() < want) {
    DVKERR(DVK_ERR_TYPE_CHECK, zpGStrTr("Function entry /%s has too few numbers"), key);
    return DVK_ERR_TYPE_CHECK;
  }
  // Surplus numbers are dropped: with want 4, an array of 6 keeps its first 4.
  values.resize(want);
  *out = poolFloats(pool, values);
  return *out ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
}

// With reversed limits (lo above hi) the result is hi for any x, since the second test runs last.
// std::clamp would have undefined behaviour there, and Domain and Range pairs come from the file
// unordered.
float clampTo(float x, float lo, float hi) {
  if (!(x >= lo)) x = lo;  // NaN goes to the bottom
  if (x > hi) x = hi;
  return x;
}

// Makes count outputs finite, then clips those that have a Range pair. Without a Range the finite
// values pass unchanged. The j < f->n test matters for stitching functions, whose sub-function may
// give more outputs than the Range has pairs.
void clipOutputs(const ZPFunction* f, float* out, int count) {
  for (int j = 0; j < count; j++) {
    out[j] = finiteOr(out[j], 0);
    if (f->range && j < f->n) out[j] = clampTo(out[j], f->range[2 * j], f->range[2 * j + 1]);
  }
}

// Sample value of output j at sample index, 0 to 2^bits - 1.
uint64_t sampleAt(const ZPFunction* f, int64_t index, int j) {
  int bits = f->bitsPerSample;
  // Samples are packed without padding, the n outputs of one grid point side by side. With 4 bits,
  // n = 3, index 1 and j = 2 the value is number 5, at bit 20: byte 2, low half.
  uint64_t bit = static_cast<uint64_t>(index * f->n + j) * static_cast<uint64_t>(bits);
  const uint8_t* p = f->samples + bit / 8;
  if (bits >= 8) {
    uint64_t v = 0;
    // 12 is the one accepted size above 8 that is not whole bytes. A value starts either on a
    // byte, and the low 4 bits of the two bytes read belong to its neighbour, or in mid-byte, and
    // the top 4 bits do.
    if (bits == 12) {
      v = (static_cast<uint64_t>(p[0]) << 8) | p[1];
      return bit % 8 ? v & 0x0FFF : v >> 4;
    }
    // Whole-byte samples are stored with the high byte first.
    for (int b = 0; b < bits / 8; b++) v = (v << 8) | p[b];
    return v;
  }
  // Sizes 1, 2 and 4 divide 8, so a value never crosses a byte boundary, and the first value sits
  // in the high bits. With 2 bits at bit 2 of the byte, the shift is 8 - 2 - 2 = 4.
  int shift = 8 - static_cast<int>(bit % 8) - bits;
  return (p[0] >> shift) & ((1u << bits) - 1);
}

ZPFunction* loadAt(ZPParseContext* context, ZPStream* stream, ZPDict* dict, int depth);

// A sub-function of a stitching function: a stream, or a dictionary.
ZPFunction* loadSubFunction(ZPParseContext* context, ZPObj* value, int depth) {
  if (value && value->kind == ZPOBJ_STREAM) return loadAt(context, value->payload.stream, nullptr, depth);
  if (value && value->kind == ZPOBJ_DICT) return loadAt(context, nullptr, value->payload.dict, depth);
  fail(DVK_ERR_NO_SUCH_OBJECT, zpGStrTr("type3 fn error: unable to get sub fn array value"));
  return nullptr;
}

// Nesting level of the load running on this thread. zpFunctionLoadStitching has no depth
// parameter, so loadAt passes the level of the sub-functions through this variable; outside a
// stitching load it is 0.
thread_local int tLoadDepth = 0;

// Loads from a stream, whose dictionary is used when dict is NULL, or from a bare dictionary. The
// order is cache, depth limit, common entries, then the loader for the type. Failure returns NULL
// and leaves no cache entry; memory already taken stays with the pool.
ZPFunction* loadAt(ZPParseContext* context, ZPStream* stream, ZPDict* dict, int depth) {
  if (!dict && stream) dict = stream->dict;
  if (!dict || !dict->doc || !zpDocFile(dict->doc)->pool) {
    fail(DVK_ERR_INVALID_ARG, zpGStrTr("Function without a dictionary"));
    return nullptr;
  }
  ZPDoc* doc = dict->doc;
  DVKChain* pool = zpDocFile(doc)->pool;
  // The dictionary's content comes from the file, so finding the key is not enough: the entry
  // counts as a cached record only when it is an operator object and its pointer lies in this
  // document's pool.
  if (ZPDictEntry* cached = zpDictFind(dict, zpNameFind(kCacheKey));
      cached && cached->value.kind == ZPOBJ_OPERATOR && dvkChainContains(pool, cached->value.payload.p))
    return static_cast<ZPFunction*>(cached->value.payload.p);
  // A function that contains itself is not in the cache yet while it loads, so this limit is what
  // ends the recursion.
  if (depth >= ZP_FUNCTION_MAX_DEPTH) {
    fail(DVK_ERR_LIMIT_CHECK, zpGStrTr("Functions nested too deeply"));
    return nullptr;
  }

  ZPObj* type = zpDictGet(dict, "FunctionType", ZPOBJ_INT);
  if (!type) return nullptr;
  std::vector<float> domain, range;
  bool bad = false;
  if (!readNumbers(dict, "Domain", &domain, &bad) || domain.size() < 2) {
    fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Function /Domain missing or invalid"));
    return nullptr;
  }
  bool hasRange = readNumbers(dict, "Range", &range, &bad);
  if (bad) {
    fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Function /Range invalid"));
    return nullptr;
  }
  // Domain and Range hold pairs, and an odd last number is ignored: a Domain of 3 numbers gives m
  // = 1. An empty Range gives n = 0 and is treated below like an absent one.
  size_t m = domain.size() / 2, n = range.size() / 2;
  // The evaluators use fixed arrays of ZP_FUNCTION_MAX_IO floats indexed up to m and n, so this
  // limit keeps them in bounds.
  if (m > ZP_FUNCTION_MAX_IO || n > ZP_FUNCTION_MAX_IO) {
    fail(DVK_ERR_LIMIT_CHECK, zpGStrTr("Function has too many inputs or outputs"));
    return nullptr;
  }
  domain.resize(2 * m);
  range.resize(2 * n);

  auto* f = static_cast<ZPFunction*>(dvkChainAlloc(pool, sizeof(ZPFunction)));
  if (!f) return nullptr;
  // The zeros matter: NULL marks the optional arrays as absent, and height 0 is the right value
  // for a function without sub-functions.
  memset(f, 0, sizeof(*f));
  // Clamped before narrowing, so that a huge number cannot wrap to a valid type: 4294967298 (2^32
  // + 2) would become 2, but is held at 1048576 and refused as unknown.
  f->type = static_cast<int32_t>(std::clamp<int64_t>(type->payload.i, -1, 1 << 20));
  f->doc = doc;
  f->dict = dict;
  f->m = static_cast<int32_t>(m);
  f->n = static_cast<int32_t>(n);
  f->domain = poolFloats(pool, domain);
  f->range = hasRange && n ? poolFloats(pool, range) : nullptr;
  if (!f->domain || (hasRange && n && !f->range)) return nullptr;

  int rc = 0;
  switch (f->type) {
    case ZP_FUNCTION_SAMPLED:
      // The number of outputs of a sampled function is known from its Range alone, so it cannot
      // load without one.
      if (!stream) rc = fail(DVK_ERR_TYPE_CHECK, zpGStrTr("A sampled function must be a stream"));
      else if (!f->range) rc = fail(DVK_ERR_MISSING_KEY, zpGStrTr("A sampled function needs /Range"));
      else rc = zpFunctionLoadSampled(doc, stream, f);
      break;
    case ZP_FUNCTION_EXPONENTIAL: rc = zpFunctionLoadExponential(doc, dict, f); break;
    case ZP_FUNCTION_STITCHING: {
      int saved = tLoadDepth;
      // Sub-functions load one level deeper. The old value is put back whether or not the load
      // succeeds, or later loads on this thread would start too deep.
      tLoadDepth = depth + 1;
      rc = zpFunctionLoadStitching(doc, dict, f);
      tLoadDepth = saved;
      break;
    }
    case ZP_FUNCTION_CALCULATOR:
      if (!stream) rc = fail(DVK_ERR_TYPE_CHECK, zpGStrTr("A calculator function must be a stream"));
      else if (!f->range) rc = fail(DVK_ERR_MISSING_KEY, zpGStrTr("A calculator function needs /Range"));
      else {
        // The program is not parsed here. The stream is kept and the cache starts empty;
        // zpFunctionRunCalculator opens the stream when the function is first evaluated.
        f->program = stream;
        f->calc = static_cast<ZPCalcCache*>(dvkChainAlloc(pool, sizeof(ZPCalcCache)));
        if (!f->calc) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        else zpCalcCacheInit(f->calc);
      }
      break;
    default:
      rc = fail(DVK_ERR_UNEXPECTED_FORMAT, zpGStrTr("Unknown function type"));
      break;
  }
  (void)context;
  if (rc) return nullptr;
  // Stored last, so the cache holds completely loaded functions and no partial ones. If the entry
  // cannot be stored, the load counts as failed.
  ZPObj marker{};
  marker.kind = ZPOBJ_OPERATOR;
  marker.payload.p = f;
  if (ZPName* key = zpNameIntern(kCacheKey); !key || zpDictPut(dict, key, &marker) != 0) return nullptr;
  return f;
}

}  // namespace

// Starts at the thread's current level rather than at 0, so a call made while a stitching function
// loads still counts towards the depth limit.
ZPFunction* zpFunctionLoad(ZPParseContext* context, ZPStream* stream, ZPDict* dict) {
  return loadAt(context, stream, dict, tLoadDepth);
}

// Makes a function that copies its inputs to its outputs. It has no dictionary, Domain or Range,
// and m and n stay 0, so zpFunctionOutputCount gives 0 for it and the nOut passed to
// zpFunctionEval decides how many values are written.
ZPFunction* zpFunctionCreateIdentity(ZPDoc* doc) {
  if (!doc || !zpDocFile(doc)->pool) {
    fail(DVK_ERR_INVALID_ARG, zpGStrTr("Function without a document"));
    return nullptr;
  }
  auto* f = static_cast<ZPFunction*>(dvkChainAlloc(zpDocFile(doc)->pool, sizeof(ZPFunction)));
  if (!f) return nullptr;
  memset(f, 0, sizeof(*f));
  f->type = ZP_FUNCTION_IDENTITY;
  f->doc = doc;
  return f;
}

// Expects f to carry m, n, domain and range already, as loadAt sets them. Fills in the grid, the
// Encode and Decode arrays and a pool copy of the decoded samples.
int zpFunctionLoadSampled(ZPDoc* doc, ZPStream* stream, ZPFunction* f) {
  if (!doc || !stream || !f || !stream->dict) return DVK_ERR_INVALID_ARG;
  ZPDict* dict = stream->dict;
  DVKChain* pool = zpDocFile(doc)->pool;
  ZPObj* bps = zpDictGet(dict, "BitsPerSample", ZPOBJ_INT);
  if (!bps) return dvkErrorCodeOr(DVK_ERR_MISSING_KEY);
  // These are the sizes sampleAt can unpack; another value would make it read wrong bits.
  switch (bps->payload.i) {
    case 1: case 2: case 4: case 8: case 12: case 16: case 24: case 32: break;
    default: return fail(DVK_ERR_UNEXPECTED_FORMAT, zpGStrTr("type0 function bits per sample"));
  }
  f->bitsPerSample = static_cast<int32_t>(bps->payload.i);
  if (f->m < 1 || f->n < 1) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("A sampled function needs inputs and outputs"));

  ZPObj* sizeValue = zpDictGet(dict, "Size", ZPOBJ_ARRAY);
  if (!sizeValue || !sizeValue->payload.array) return dvkErrorCodeOr(DVK_ERR_MISSING_KEY);
  ZPArray* sizes = sizeValue->payload.array;
  if (sizes->count < f->m) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Function /Size has too few entries"));
  f->size = static_cast<int32_t*>(dvkChainAlloc(pool, sizeof(int32_t) * f->m));
  f->strides = static_cast<int64_t*>(dvkChainAlloc(pool, sizeof(int64_t) * f->m));
  if (!f->size || !f->strides) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Bits of the whole table, checked at each step so that no product can overflow.
  const uint64_t maxBits = static_cast<uint64_t>(ZP_FUNCTION_MAX_SAMPLE_BYTES) * 8;
  uint64_t samples = 1;
  for (int32_t i = 0; i < f->m; i++) {
    ZPObj* item = zpArrayGet(sizes, i);
    if (!item || item->kind != ZPOBJ_INT || item->payload.i < 1)
      return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Function /Size entries must be positive integers"));
    if (static_cast<uint64_t>(item->payload.i) > maxBits || samples * static_cast<uint64_t>(item->payload.i) > maxBits)
      return fail(DVK_ERR_LIMIT_CHECK, zpGStrTr("Sampled function too large"));
    // The first input varies fastest. Size [3 4] gives strides 1 and 3 and 12 grid points, so
    // point (2, 1) has index 2 + 1 * 3 = 5.
    f->strides[i] = static_cast<int64_t>(samples);
    f->size[i] = static_cast<int32_t>(item->payload.i);
    samples *= static_cast<uint64_t>(item->payload.i);
  }
  uint64_t bits = samples * static_cast<uint64_t>(f->n);
  // Divides the limit instead of multiplying the count, so the test itself cannot overflow.
  if (bits > maxBits / static_cast<uint64_t>(f->bitsPerSample)) return fail(DVK_ERR_LIMIT_CHECK, zpGStrTr("Sampled function too large"));
  bits *= static_cast<uint64_t>(f->bitsPerSample);
  // Rounded up to whole bytes: 12 grid points with 1 output of 12 bits are 144 bits, 18 bytes; 3
  // points of 1 bit need 1 byte.
  int64_t need = static_cast<int64_t>((bits + 7) / 8);

  std::vector<float> encode(2 * f->m), decode;
  // Default Encode maps each input onto its whole grid, [0 size-1]; the lower ends are already 0
  // from the vector's construction. An Encode in the dictionary replaces all the pairs.
  for (int32_t i = 0; i < f->m; i++) encode[2 * i + 1] = static_cast<float>(f->size[i] - 1);
  if (float* given = nullptr; optionalArray(pool, dict, "Encode", encode.size(), &given) != 0) return dvkErrorCodeOr(DVK_ERR_TYPE_CHECK);
  else if (given) std::copy(given, given + encode.size(), encode.begin());
  f->encode = poolFloats(pool, encode);
  if (optionalArray(pool, dict, "Decode", 2 * static_cast<size_t>(f->n), &f->decode) != 0) return dvkErrorCodeOr(DVK_ERR_TYPE_CHECK);
  // Without a Decode the samples span the Range. The two fields then share one array, so changing
  // one in place changes both.
  if (!f->decode) f->decode = f->range;
  if (!f->encode) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);

  // The table grows with the data really read, so a Size that promises more than the stream holds
  // costs no more memory than the stream.
  if (zpStreamReset(stream) != 0) return fail(DVK_ERR_READ_FAILED, zpGStrTr("Unable to read sampled function data"));
  std::vector<uint8_t> data;
  while (static_cast<int64_t>(data.size()) < need) {
    uint8_t chunk[16384];
    int64_t want = std::min<int64_t>(static_cast<int64_t>(sizeof chunk), need - static_cast<int64_t>(data.size()));
    int64_t got = zpStreamRead(stream, chunk, want);
    if (got <= 0) break;
    data.insert(data.end(), chunk, chunk + got);
  }
  // Comes before the length test, so the feeds are released for short data too.
  zpStreamReleaseFeeds(stream);
  if (static_cast<int64_t>(data.size()) < need) {
    DVKERR(DVK_ERR_INVALID_DATA, zpGStrTr("Sampled function data too short - wanted %lld bytes, got %lld"),
           static_cast<long long>(need), static_cast<long long>(data.size()));
    return DVK_ERR_INVALID_DATA;
  }
  f->samples = static_cast<uint8_t*>(dvkChainMemdup(pool, data.data(), data.size()));
  if (!f->samples) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  f->sampleBytes = need;
  return 0;
}

// Loads C0, C1 and N for a function of one input. The shorter of C0 and C1 sets the number of
// outputs, and a smaller Range lowers it further.
int zpFunctionLoadExponential(ZPDoc* doc, ZPDict* dict, ZPFunction* f) {
  if (!doc || !dict || !f) return DVK_ERR_INVALID_ARG;
  if (f->m != 1) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("An exponential function takes one input"));
  std::vector<float> c0, c1;
  bool bad0 = false, bad1 = false;
  bool has0 = readNumbers(dict, "C0", &c0, &bad0), has1 = readNumbers(dict, "C1", &c1, &bad1);
  if (bad0 || bad1) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Function /C0 and /C1 must be arrays of numbers"));
  // An absent array stands for a single number, so a C0 of three numbers without a C1 still gives
  // one output.
  if (!has0) c0 = {0.0f};
  if (!has1) c1 = {1.0f};
  size_t n = std::min(c0.size(), c1.size());
  if (n == 0 || n > ZP_FUNCTION_MAX_IO) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Function /C0 and /C1 invalid"));
  c0.resize(n);
  c1.resize(n);
  ZPObj* exponent = zpDictGetNumber(dict, "N");
  if (!exponent) return fail(DVK_ERR_MISSING_KEY, zpGStrTr("/N Missing from dictionary"));
  f->exponent = finiteOr(zpObjGetReal(exponent), 1);
  f->c0 = poolFloats(zpDocFile(doc)->pool, c0);
  f->c1 = poolFloats(zpDocFile(doc)->pool, c1);
  if (!f->c0 || !f->c1) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!f->range) f->n = static_cast<int32_t>(n);
  else f->n = static_cast<int32_t>(std::min<size_t>(n, f->n));
  return 0;
}

// Loads the sub-functions, then Bounds and Encode. Must run with tLoadDepth set by loadAt, since
// the sub-functions are loaded at that level.
int zpFunctionLoadStitching(ZPDoc* doc, ZPDict* dict, ZPFunction* f) {
  if (!doc || !dict || !f) return DVK_ERR_INVALID_ARG;
  if (f->m != 1) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("A stitching function takes one input"));
  ZPObj* list = zpDictGet(dict, "Functions", ZPOBJ_ARRAY);
  if (!list || !list->payload.array) return dvkErrorCodeOr(DVK_ERR_MISSING_KEY);
  ZPArray* array = list->payload.array;
  int32_t k = array->count;
  if (k > ZP_FUNCTION_MAX_SUBFUNCTIONS) {
    DVKERR(DVK_ERR_LIMIT_CHECK, zpGStrTr("Too many subfuncs - max %d"), static_cast<int>(ZP_FUNCTION_MAX_SUBFUNCTIONS));
    return DVK_ERR_LIMIT_CHECK;
  }
  if (k < 1) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("A stitching function needs sub-functions"));
  f->k = k;
  f->functions = static_cast<ZPFunction**>(dvkChainAlloc(zpDocFile(doc)->pool, sizeof(ZPFunction*) * k));
  if (!f->functions) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int outputs = 0;
  for (int32_t i = 0; i < k; i++) {
    ZPObj* item = zpArrayGet(array, i);
    if (!item) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    ZPFunction* sub = loadSubFunction(zpDocFile(doc)->parseContext, item, tLoadDepth);
    if (!sub) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    if (sub->m != 1) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("A stitched function takes one input"));
    // Cached sub-functions were checked on their own: their height bounds the evaluation's depth.
    if (sub->height + 1 >= ZP_FUNCTION_MAX_DEPTH) return fail(DVK_ERR_LIMIT_CHECK, zpGStrTr("Functions nested too deeply"));
    // One more than the tallest sub-function: subs of height 0 and 2 give 3. Cached subs skip the
    // depth count of loading, but their height is stored with them and still counts.
    f->height = std::max(f->height, sub->height + 1);
    f->functions[i] = sub;
    outputs = std::max(outputs, zpFunctionOutputCount(sub));
  }
  // k sub-functions have k - 1 bounds between them. With a single one there is nothing to divide,
  // and bounds stays NULL.
  if (k > 1 && optionalArray(zpDocFile(doc)->pool, dict, "Bounds", static_cast<size_t>(k - 1), &f->bounds) != 0)
    return dvkErrorCodeOr(DVK_ERR_TYPE_CHECK);
  if (k > 1 && !f->bounds) return fail(DVK_ERR_MISSING_KEY, zpGStrTr("/Bounds Missing from dictionary"));
  if (optionalArray(zpDocFile(doc)->pool, dict, "Encode", 2 * static_cast<size_t>(k), &f->encode) != 0) return dvkErrorCodeOr(DVK_ERR_TYPE_CHECK);
  if (!f->encode) return fail(DVK_ERR_MISSING_KEY, zpGStrTr("/Encode Missing from dictionary"));
  // Without a Range the widest sub-function sets the number of outputs.
  if (!f->range) f->n = outputs;
  return 0;
}

// ---- Evaluation ----------------------------------------------------------------------------------

float zpFunctionInterpolate(float x, float x0, float x1, float y0, float y1) {
  // An interval narrower than 0.0005 is treated as a point and gives y0, which also avoids
  // dividing by zero when both ends are equal.
  if (std::fabs(x1 - x0) < 0.0005f) return y0;
  return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

int zpFunctionOutputCount(const ZPFunction* f) {
  if (!f) return 0;
  return std::clamp<int>(f->n, 0, ZP_FUNCTION_MAX_IO);
}

// Maps each input through Domain and Encode to a grid position, then blends the neighbouring
// samples. Example: Domain [0 1], Size 3 and x = 0.6 give position 1.2, so the result is 0.8 of
// sample 1 plus 0.2 of sample 2, before Decode.
int zpFunctionEvalSampled(const ZPFunction* f, const float* in, float* out) {
  if (!f || !in || !out || !f->samples || f->m < 1 || f->n < 1) return fail(DVK_ERR_INVALID_ARG, zpGStrTr("Sampled function not loaded"));
  // Multilinear interpolation between the samples around the point, over every input that lies
  // between two samples; past 10 such inputs (1024 corners) the rest take their lower sample.
  constexpr int kMaxInterpolated = 10;
  int64_t base = 0;
  int axes[kMaxInterpolated];
  float weights[kMaxInterpolated];
  int nAxes = 0;
  for (int i = 0; i < f->m; i++) {
    float x = clampTo(finiteOr(in[i], 0), f->domain[2 * i], f->domain[2 * i + 1]);
    float e = zpFunctionInterpolate(x, f->domain[2 * i], f->domain[2 * i + 1], f->encode[2 * i], f->encode[2 * i + 1]);
    // Encode may point outside the grid; the clamp keeps the position on it, so the index computed
    // from it stays inside the table.
    e = clampTo(e, 0, static_cast<float>(f->size[i] - 1));
    int lo = static_cast<int>(e);
    if (lo >= f->size[i] - 1) lo = f->size[i] - 1;
    float frac = e - static_cast<float>(lo);
    base += lo * f->strides[i];
    // An input exactly on a grid point, or on the last one, needs no upper neighbour. Leaving it
    // out halves the number of corners and keeps the index from passing the end of the grid.
    if (frac > 0 && lo + 1 < f->size[i] && nAxes < kMaxInterpolated) {
      axes[nAxes] = i;
      weights[nAxes++] = frac;
    }
  }
  // Kept in double because 2^32 - 1, the top of 32-bit samples, has no exact float.
  const double top = std::ldexp(1.0, f->bitsPerSample) - 1;
  for (int j = 0; j < f->n && j < ZP_FUNCTION_MAX_IO; j++) {
    double sum = 0;
    // Each bit of corner chooses the lower or upper neighbour on one axis, and the weights
    // multiply. With fractions 0.25 and 0.5, corner 1 (upper on the first axis only) weighs 0.25 *
    // 0.5 = 0.125. With no axes there is one corner of weight 1.
    for (int corner = 0; corner < (1 << nAxes); corner++) {
      double w = 1;
      int64_t index = base;
      for (int a = 0; a < nAxes; a++) {
        bool up = corner & (1 << a);
        w *= up ? weights[a] : 1 - weights[a];
        if (up) index += f->strides[axes[a]];
      }
      if (w > 0) sum += w * static_cast<double>(sampleAt(f, index, j));
    }
    // The largest sample value is the top of the Decode range.
    out[j] = static_cast<float>(f->decode[2 * j] + sum / top * (f->decode[2 * j + 1] - f->decode[2 * j]));
  }
  clipOutputs(f, out, std::min(f->n, static_cast<int32_t>(ZP_FUNCTION_MAX_IO)));
  return 0;
}

int zpFunctionEvalExponential(const ZPFunction* f, float x, float* out) {
  if (!f || !out || !f->c0 || !f->c1) return fail(DVK_ERR_INVALID_ARG, zpGStrTr("Exponential function not loaded"));
  x = clampTo(finiteOr(x, 0), f->domain[0], f->domain[1]);
  float p = static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(f->exponent)));
  // Zero to a negative power is infinite, and a negative x to a fractional power is NaN; both
  // become 0, so the outputs fall back to C0.
  p = finiteOr(p, 0);
  // With C0 0.2, C1 1, N 2 and x = 0.5, p is 0.25 and the output 0.2 + 0.25 * 0.8 = 0.4.
  for (int j = 0; j < f->n; j++) out[j] = f->c0[j] + p * (f->c1[j] - f->c0[j]);
  clipOutputs(f, out, f->n);
  return 0;
}

int zpFunctionEvalStitching(const ZPFunction* f, float x, float* out) {
  if (!f || !out || !f->functions || f->k < 1 || !f->encode) return fail(DVK_ERR_INVALID_ARG, zpGStrTr("Stitching function not loaded"));
  float d0 = f->domain[0], d1 = f->domain[1];
  x = clampTo(finiteOr(x, 0), d0, d1);
  // Finds the interval that holds x; a value equal to a bound belongs to the interval above it.
  // With Domain [0 1], Bounds [0.4] and Encode [0 1 1 0], x = 0.7 falls in interval 1, from 0.4 to
  // 1, and the sub-function gets 1 + 0.3 * (0 - 1) / 0.6 = 0.5.
  int b = 0;
  while (b < f->k - 1 && !(x < f->bounds[b])) b++;
  float lower = b == 0 ? d0 : f->bounds[b - 1];
  float upper = b == f->k - 1 ? d1 : f->bounds[b];
  float t = zpFunctionInterpolate(x, lower, upper, f->encode[2 * b], f->encode[2 * b + 1]);
  // The sub-function writes here first, so out stays untouched when it fails. The array holds the
  // largest output count loading allows.
  float values[ZP_FUNCTION_MAX_IO] = {};
  const ZPFunction* sub = f->functions[b];
  int count = zpFunctionOutputCount(sub);
  int rc = zpFunctionEval(f->doc ? zpDocFile(f->doc)->parseContext : nullptr, sub, &t, values, 1, count);
  if (rc) return rc;
  for (int j = 0; j < count; j++) out[j] = values[j];
  clipOutputs(f, out, count);
  return 0;
}

// ---- Function evaluation -------------------------------------------------------------------------

int zpFunctionEval(ZPParseContext* ctx, const ZPFunction* function, const float* in, float* out, int nIn,
                   int nOut) {
  if (!function || !out || nIn < 0 || (nIn > 0 && !in)) return fail(DVK_ERR_INVALID_ARG, "zpFunctionEval");
  // Evaluators read m inputs whatever nIn is, so missing ones are 0 and the array has the full
  // size. The copy also lets in and out be the same array.
  float inputs[ZP_FUNCTION_MAX_IO] = {};
  for (int i = 0; i < nIn && i < ZP_FUNCTION_MAX_IO; ++i) inputs[i] = in[i];
  switch (function->type) {
    case ZP_FUNCTION_SAMPLED: return zpFunctionEvalSampled(function, inputs, out);
    case ZP_FUNCTION_EXPONENTIAL: return zpFunctionEvalExponential(function, inputs[0], out);
    case ZP_FUNCTION_STITCHING: return zpFunctionEvalStitching(function, inputs[0], out);
    case ZP_FUNCTION_CALCULATOR: return zpFunctionRunCalculator(ctx, function, inputs, out, std::min(nIn, int{ZP_FUNCTION_MAX_IO}));
    case ZP_FUNCTION_IDENTITY:
      // The identity is the one type that uses nOut. The others write as many outputs as the
      // function has, so out needs room for zpFunctionOutputCount values.
      for (int j = 0; j < nOut && j < ZP_FUNCTION_MAX_IO; ++j) out[j] = inputs[j];
      return 0;
    default:
      return fail(DVK_ERR_UNEXPECTED_FORMAT, zpGStrTr("Unknown function type"));
  }
}

int zpFunctionRunCalculator(ZPParseContext* ctx, const ZPFunction* function, const float* in, float* out, int nIn) {
  if (!function || !out || (nIn > 0 && !in)) return fail(DVK_ERR_INVALID_ARG, "zpFunctionRunCalculator");
  if (!function->program || !function->calc)
    return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Calculator function without a program"));
  ZPStream* stream = function->program;
  if (!stream->doc) return fail(DVK_ERR_INVALID_ARG, zpGStrTr("Calculator function outside a document"));
  if (!ctx) ctx = zpDocFile(stream->doc)->parseContext;
  if (!ctx) return fail(DVK_ERR_INVALID_ARG, "zpFunctionRunCalculator");
  if (!function->range) return fail(DVK_ERR_MISSING_KEY, zpGStrTr("/Range Missing from dictionary"));
  // The program always gets its m inputs, clipped to its Domain.
  float inputs[ZP_FUNCTION_MAX_IO] = {};
  int m = std::clamp<int>(function->m, 0, ZP_FUNCTION_MAX_IO);
  for (int i = 0; i < m; ++i) {
    float x = i < nIn && std::isfinite(in[i]) ? in[i] : 0.0f;
    // std::clamp needs ordered limits, so a reversed Domain pair is raised to its lower entry: [1
    // 0] gives 1 for any input.
    inputs[i] = std::clamp(x, function->domain[2 * i], std::max(function->domain[2 * i], function->domain[2 * i + 1]));
  }
  int n = std::clamp<int>(function->n, 0, ZP_FUNCTION_MAX_IO);
  ZPFeed* feed = nullptr;
  // The stream is opened only while the cache holds no parsed procedure. Once it does, feed stays
  // NULL and the stream is not read again.
  if (function->calc->program.kind != ZPOBJ_PROC || !function->calc->program.payload.array) {
    if (zpStreamReset(stream) != 0) return fail(DVK_ERR_READ_FAILED, zpGStrTr("Unable to read calculator function"));
    feed = zpStreamGetFeed(stream);
  }
  int rc = zpCalculatorEval(ctx, function->calc, feed, inputs, m, out, n);
  // Released before rc is tested, so a program that fails does not leave the feeds open.
  if (feed) zpStreamReleaseFeeds(stream);
  if (rc) return rc;
  for (int j = 0; j < n; ++j)
    out[j] = std::clamp(out[j], function->range[2 * j], std::max(function->range[2 * j], function->range[2 * j + 1]));
  return 0;
}
