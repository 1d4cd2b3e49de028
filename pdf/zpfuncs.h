// PostScript operators of the interpreter (stack, comparison, control), the BX/EX compatibility
// operators, the calculator arithmetic, and the running of calculator (type 4) function programs.
#pragma once
#include <cstdint>
#include "pdf/zpfobject.h"

struct DVKChain;
struct ZPFeed;
struct ZPParseContext;

// Operator handlers: operands come from the context's operand stack; 0 or an error code.
int zpMarkOp(ZPParseContext* ctx, ZPObj* op);
int zpClearToMarkOp(ZPParseContext* ctx, ZPObj* op);        // also endnotdefrange
int zpCountOp(ZPParseContext* ctx, ZPObj* op);
int zpCopyOp(ZPParseContext* ctx, ZPObj* op);
int zpExchOp(ZPParseContext* ctx, ZPObj* op);
int zpIndexOp(ZPParseContext* ctx, ZPObj* op);
int zpCIDSystemInfoOp(ZPParseContext* ctx, ZPObj* op);
int zpTypeOp(ZPParseContext* ctx, ZPObj* op);
int zpCvxOp(ZPParseContext* ctx, ZPObj* op);
int zpExecOp(ZPParseContext* ctx, ZPObj* op);
int zpNotOp(ZPParseContext* ctx, ZPObj* op);
int zpEqOp(ZPParseContext* ctx, ZPObj* op);
int zpNeOp(ZPParseContext* ctx, ZPObj* op);
int zpGtOp(ZPParseContext* ctx, ZPObj* op);
int zpGeOp(ZPParseContext* ctx, ZPObj* op);
int zpLtOp(ZPParseContext* ctx, ZPObj* op);
int zpLeOp(ZPParseContext* ctx, ZPObj* op);
int zpIfOp(ZPParseContext* ctx, ZPObj* op);
int zpIfElseOp(ZPParseContext* ctx, ZPObj* op);
int zpForOp(ZPParseContext* ctx, ZPObj* op);
int zpFindFontOp(ZPParseContext* ctx, ZPObj* op);
int zpCurrentFileOp(ZPParseContext* ctx, ZPObj* op);
int zpBXOp(ZPParseContext* ctx, ZPObj* op);
int zpEXOp(ZPParseContext* ctx, ZPObj* op);

// Calculator arithmetic (abs ... xor, roll).
int zpfAbs(ZPParseContext* ctx, ZPObj* op);
int zpfAdd(ZPParseContext* ctx, ZPObj* op);
int zpfSub(ZPParseContext* ctx, ZPObj* op);
int zpfMul(ZPParseContext* ctx, ZPObj* op);
int zpfDiv(ZPParseContext* ctx, ZPObj* op);
int zpfIdiv(ZPParseContext* ctx, ZPObj* op);
int zpfMod(ZPParseContext* ctx, ZPObj* op);
int zpfNeg(ZPParseContext* ctx, ZPObj* op);
int zpfSqrt(ZPParseContext* ctx, ZPObj* op);
int zpfExp(ZPParseContext* ctx, ZPObj* op);
int zpfLn(ZPParseContext* ctx, ZPObj* op);
int zpfLog(ZPParseContext* ctx, ZPObj* op);
int zpfSin(ZPParseContext* ctx, ZPObj* op);
int zpfCos(ZPParseContext* ctx, ZPObj* op);
int zpfAtan(ZPParseContext* ctx, ZPObj* op);
int zpfFloor(ZPParseContext* ctx, ZPObj* op);
int zpfCeiling(ZPParseContext* ctx, ZPObj* op);
int zpfRound(ZPParseContext* ctx, ZPObj* op);
int zpfTruncate(ZPParseContext* ctx, ZPObj* op);
int zpfCvi(ZPParseContext* ctx, ZPObj* op);
int zpfCvr(ZPParseContext* ctx, ZPObj* op);
int zpfAnd(ZPParseContext* ctx, ZPObj* op);
int zpfOr(ZPParseContext* ctx, ZPObj* op);
int zpfXor(ZPParseContext* ctx, ZPObj* op);
int zpfBitshift(ZPParseContext* ctx, ZPObj* op);
int zpfRoll(ZPParseContext* ctx, ZPObj* op);

// Calculator functions.
enum { ZP_CALC_BUCKETS = 257, ZP_CALC_SLOT = 5, ZP_CALC_MAX_LAST = 32 };

// Result cache of one calculator function, kept in its function record. Clear it with
// zpCalcCacheInit before the first use.
struct ZPCalcCache {
  float buckets[ZP_CALC_BUCKETS][ZP_CALC_SLOT];  // one-input functions; first output -1: empty
  float lastIn[ZP_CALC_MAX_LAST];                 // functions with more inputs: the last call
  float lastOut[ZP_CALC_MAX_LAST];
  int32_t lastInCount;                            // 0: no last call
  int32_t lastOutCount;
  ZPObj program;                                  // the parsed procedure; kind 0 until parsed
  DVKChain* clearPool;                            // pool that clears program.payload on a reset
};

void zpCalcCacheInit(ZPCalcCache* cache);
// Reads a calculator program (a procedure in braces) from the feed, from its start, in tolerant
// mode; the procedure goes to *program. 0, or an error code (DVK_ERR_TYPE_CHECK when the text is no
// procedure).
int zpCalculatorParse(ZPParseContext* ctx, ZPFeed* feed, ZPObj* program);
// Runs a parsed program on nIn inputs and takes nOut outputs (the top of the stack is the last);
// NaN results come out as 0 and infinite ones as the largest float. Inputs and outputs beyond 32
// are refused (DVK_ERR_LIMIT_CHECK). The operand stack is left as it was. Run on its own (not from
// inside another interpreter run) an evaluation gets a work budget of 1,000,000 steps, so that a
// program with a runaway loop ends with DVK_ERR_LIMIT_CHECK; run from inside a run it shares that
// run's budget.
int zpCalculatorRun(ZPParseContext* ctx, const ZPObj* program, const float* in, int nIn,
                    float* out, int nOut);
// The cached evaluation of a calculator function whose program text is in feed: the program is
// parsed on the first call and kept in the cache (registered with the value pool, so that a reset
// of the pool forgets it: the cache must live as long as that pool, as a function record in the
// document's pool does), and results are cached as for calculator functions. Without a kept
// program and without a feed nothing runs and 0 is returned.
int zpCalculatorEval(ZPParseContext* ctx, ZPCalcCache* cache, ZPFeed* feed, const float* in,
                     int nIn, float* out, int nOut);

// ---- Graphics-state and XObject operators of content streams --------------------------------
// They act on the graphics state of the context's target (a ZPPage). cm and d do nothing without
// a target; w, J, j, i, ri and gs check their operands and then do nothing without one; M fails
// with DVK_ERR_PARSING; Do does nothing.
struct ZPAcroForm;
struct ZPGState;
struct ZPVisual;
struct ZPMatrix;
struct ZPDoc;
int zpfConcatMatrix(ZPParseContext* ctx, ZPObj* op);        // cm
int zpfSetLineWidth(ZPParseContext* ctx, ZPObj* op);        // w
int zpfSetLineCap(ZPParseContext* ctx, ZPObj* op);          // J
int zpfSetLineJoin(ZPParseContext* ctx, ZPObj* op);         // j
int zpfSetMitreLimit(ZPParseContext* ctx, ZPObj* op);       // M
int zpfSetFlatness(ZPParseContext* ctx, ZPObj* op);         // i
int zpfSetRenderingIntent(ZPParseContext* ctx, ZPObj* op);  // ri
int zpfSetDash(ZPParseContext* ctx, ZPObj* op);             // d
int zpfSetExtGState(ZPParseContext* ctx, ZPObj* op);        // gs
int zpfDo(ZPParseContext* ctx, ZPObj* op);                  // Do
// ID: reads an inline image (dictionary gathered since BI, its data up to EI) into an image visual.
int zpInlineImageOp(ZPParseContext* ctx, ZPObj* op);

enum { ZPF_FORM_DEPTH_MAX = 50 };

// Runs a form XObject's content into a Form group: 0 (also when there is nothing to run or the
// form produced no visuals, *group then NULL) or an error code. 20 "Too many nested forms" when 50
// forms are already being run, nothing run; also when the form's content met that limit (the group
// of what it drew is kept), after which the form fails at once, running nothing, whenever it is run
// again as deep or deeper until the page's interpretation ends. 28 when the page's content budget
// runs out (what was drawn is kept). owner is kept in the group; fromDo makes the group the
// target's current group. The form's decoded data is read once per page and kept in memory.
int zpfExecForm(ZPStream* form, ZPParseContext* ctx, ZPName* name, const ZPObj* streamValue,
                ZPAcroForm* owner, int fromDo, ZPVisual** group);
// Wraps the run of visuals from first on in a Clip group of the form's BBox mapped by matrix; the
// group takes the run's place. 0, or an error code with the visuals left as they were.
int zpfMakeBBoxClip(void* target, ZPDict* form, ZPVisual* first, const ZPMatrix* matrix);
// Index that ends the shortest prefix of table[0..top] whose entries, merged in order, equal
// merged; -1 when none does. The scratch dictionary comes from pool (NULL: merged's pool).
int32_t zpfFindExtGStatePrefix(ZPDict* merged, ZPDict** table, int32_t top, DVKChain* pool);
// The entries of saved->extGStateStack[0..extGStateTop] merged in order into a new dictionary of
// the document in pool; on failure saved->mergedExtGState. NULL for an empty table.
ZPDict* zpfMergeExtGStates(ZPDoc* doc, const ZPGState* saved, DVKChain* pool);
