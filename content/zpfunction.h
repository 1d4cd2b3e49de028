// PDF functions (sampled, exponential, stitching and calculator): the record loaded from a function
// dictionary or stream, kept in the function's own dictionary so that every use shares it, and the
// evaluation by type: the first three here, calculator programs on the interpreter's calculator
// (pdf/zpfuncs.h).
#pragma once
#include <cstdint>

struct DVKChain;
struct ZPCalcCache;
struct ZPDict;
struct ZPDoc;
struct ZPParseContext;
struct ZPStream;

enum {
  ZP_FUNCTION_SAMPLED = 0,
  ZP_FUNCTION_EXPONENTIAL = 2,
  ZP_FUNCTION_STITCHING = 3,
  ZP_FUNCTION_CALCULATOR = 4,
  ZP_FUNCTION_IDENTITY = 16,  // the Identity tint transform: inputs copied to outputs
};

enum {
  // Inputs and outputs of any function; output arrays given to the evaluators hold this many.
  ZP_FUNCTION_MAX_IO = 32,
  ZP_FUNCTION_MAX_SUBFUNCTIONS = 256,
  // Stitching functions nested in stitching functions, the outermost counted.
  ZP_FUNCTION_MAX_DEPTH = 8,
  // Sample data of one sampled function.
  ZP_FUNCTION_MAX_SAMPLE_BYTES = 64 << 20,
};

// A loaded function, allocated zeroed from the document's pool and never freed on its own.
struct ZPFunction {
  int32_t type;
  ZPDoc* doc;
  ZPDict* dict;
  int32_t m;                 // inputs: Domain entries / 2
  int32_t n;                 // outputs: Range entries / 2 (0 without Range)
  float* domain;             // 2m
  float* range;              // 2n, NULL without Range
  // Sampled.
  int32_t bitsPerSample;     // 1, 2, 4, 8, 12, 16, 24 or 32
  int32_t* size;             // m
  int64_t* strides;          // m; the first input varies fastest
  float* encode;             // 2m (stitching: 2k)
  float* decode;             // 2n
  uint8_t* samples;
  int64_t sampleBytes;
  // Exponential.
  float* c0;                 // n (or 1 when C0 and C1 are absent)
  float* c1;
  float exponent;
  // Stitching.
  int32_t k;
  int32_t height;            // stitching levels down to the deepest leaf function (0 for a leaf)
  ZPFunction** functions;    // k
  float* bounds;             // k - 1
  // Calculator.
  ZPStream* program;
  ZPCalcCache* calc;
};

// The record of a function stream (dict NULL: the stream's dictionary) or of a function dictionary
// (stream NULL); the record cached in the dictionary when there is one still in the document's
// pool. NULL with the error recorded when the function cannot be used: missing or malformed
// entries, sample data that is missing or larger than ZP_FUNCTION_MAX_SAMPLE_BYTES, more than
// ZP_FUNCTION_MAX_IO inputs or outputs, stitching deeper than ZP_FUNCTION_MAX_DEPTH.
ZPFunction* zpFunctionLoad(ZPParseContext* context, ZPStream* stream, ZPDict* dict);
// A placeholder record of type 16 in the pool (the Identity tint transform); NULL with
// DVK_ERR_NO_MEMORY.
ZPFunction* zpFunctionCreateIdentity(ZPDoc* doc);

// Type-specific parts of a load; 0 or an error code.
int zpFunctionLoadSampled(ZPDoc* doc, ZPStream* stream, ZPFunction* function);
int zpFunctionLoadExponential(ZPDoc* doc, ZPDict* dict, ZPFunction* function);
int zpFunctionLoadStitching(ZPDoc* doc, ZPDict* dict, ZPFunction* function);

// Evaluation: inputs are clipped to the Domain, outputs to the Range when there is one; out has
// room for ZP_FUNCTION_MAX_IO values, and function->n values are written (exponential functions:
// the length of C0). 0 or an error code.
int zpFunctionEvalSampled(const ZPFunction* function, const float* in, float* out);
int zpFunctionEvalExponential(const ZPFunction* function, float x, float* out);
// Sub-functions of every type run, calculator ones on the document's parse context.
int zpFunctionEvalStitching(const ZPFunction* function, float x, float* out);
// Evaluation of a loaded function by its type: sampled, exponential and stitching by the
// evaluators above, calculator programs on the interpreter's calculator; the Identity placeholder
// copies nOut inputs (0 past the given ones). out has room for ZP_FUNCTION_MAX_IO values; the
// function's own number of outputs is written (nOut for the placeholder). 0 or an error code.
int zpFunctionEval(ZPParseContext* ctx, const ZPFunction* function, const float* in, float* out, int nIn,
                   int nOut);
// A calculator function on nIn inputs (clipped to its Domain, missing ones 0): the program is
// read from its stream once, results are cached (zpCalculatorEval) and clipped to its Range. 0 or
// an error code.
int zpFunctionRunCalculator(ZPParseContext* ctx, const ZPFunction* function, const float* in, float* out,
                            int nIn);
// The number of values a function writes (its outputs).
int zpFunctionOutputCount(const ZPFunction* function);

// y0 + (x - x0) (y1 - y0) / (x1 - x0); y0 when the interval is narrower than 0.0005.
float zpFunctionInterpolate(float x, float x0, float x1, float y0, float y1);
