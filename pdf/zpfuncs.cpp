// PostScript operators of the interpreter and calculator functions.
#include "pdf/zpfuncs.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>

#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfile.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfstream.h"
#include "pdf/zpoptable.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/gstr.h"

namespace {

// Records the error and returns its code, so callers can leave with one statement. The message
// goes through "%s" so that a percent sign in a translated text is not read as a format.
int fail(int code, const char* message) {
  DVKERR(code, "%s", message);
  return code;
}

// Pops the top operand into out (a copy: the slot is reused by the next push).
int popObj(ZPParseContext* ctx, ZPObj* out) {
  ZPObj* o = zpParseContextPop(ctx);
  if (!o) return DVK_ERR_STACK_UNDERFLOW;
  *out = *o;
  // The calculator's integers are 32-bit: a larger one from the file is a real here.
  if (out->kind == ZPOBJ_INT && (out->payload.i > INT32_MAX || out->payload.i < INT32_MIN)) zpObjSetReal(static_cast<float>(o->payload.i), out);
  return 0;
}

bool isNumber(const ZPObj& o) { return o.kind == ZPOBJ_INT || o.kind == ZPOBJ_REAL; }
// Does not check the kind: anything that is not an integer is read through payload.f. Callers
// establish with isNumber, popTwo or a kind test that the operand is a number.
float numberValue(const ZPObj& o) { return o.kind == ZPOBJ_INT ? static_cast<float>(o.payload.i) : o.payload.f; }

int pushInt(ZPParseContext* ctx, int32_t v) {
  ZPObj o{};
  return zpParseContextPush(ctx, zpObjSetInt(v, &o));
}

int pushReal(ZPParseContext* ctx, float v) {
  ZPObj o{};
  return zpParseContextPush(ctx, zpObjSetReal(v, &o));
}

int pushBool(ZPParseContext* ctx, bool v) {
  ZPObj o{};
  return zpParseContextPush(ctx, zpObjSetBool(v ? 1 : 0, &o));
}

// An integer result, or a real when it does not fit 32 bits.
int pushInt64(ZPParseContext* ctx, int64_t v) {
  // Integer arithmetic is done in 64 bits and narrowed only here: 2147483647 1 add gives
  // 2147483648, which is past INT32_MAX and is pushed as a real instead of wrapping to a negative
  // integer.
  if (v >= INT32_MIN && v <= INT32_MAX) return pushInt(ctx, static_cast<int32_t>(v));
  return pushReal(ctx, static_cast<float>(v));
}

int pushName(ZPParseContext* ctx, const char* text) {
  ZPObj o{};
  zpObjSetName(text, &o);
  // The setter's result is judged by the kind it left in o. Anything but a name is treated as a
  // failure, with the recorded error preferred over the out of memory default.
  if (o.kind != ZPOBJ_NAME) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return zpParseContextPush(ctx, &o);
}

// Charges work to the running interpreter's budget; outside a run nothing is counted.
int charge(ZPParseContext* ctx, int64_t units) {
  // Operators whose cost grows with an operand call this before doing the work. With 5 units left,
  // a charge of 5 passes and leaves 0, while a charge of 6 leaves -1 and fails. The budget stays
  // negative, so later charges in the same run fail as well.
  if (ctx->execNesting <= 0) return 0;
  ctx->budget -= units;
  if (ctx->budget < 0) return fail(DVK_ERR_LIMIT_CHECK, zpGStrTr("Interpreter work limit exceeded"));
  return 0;
}

// Pushes a procedure to run from its first item.
int execProc(ZPParseContext* ctx, const ZPObj& proc) {
  // The position is kept in the array itself, not in the exec stack entry, so copies of the object
  // share it. Without the rewind a procedure that ran before would start where that run left off.
  if (proc.payload.array) proc.payload.array->execPos = 0;
  return zpParseContextExecPush(ctx, &proc);
}

int truncToInt(float f) {
  // The test is written with a negation so that NaN enters this branch too and gives 0, since NaN
  // < 0 is false. Values beyond the int range are clamped, because converting them directly is
  // undefined behaviour in C++.
  if (!(f > -2147483648.0f)) return f < 0 ? INT32_MIN : 0;
  if (f >= 2147483648.0f) return INT32_MAX;
  return static_cast<int>(f);
}

bool stringsEqual(const ZPString* a, const ZPString* b) {
  if (a == b) return true;
  if (!a || !b || a->length != b->length) return false;
  return a->length == 0 || std::memcmp(a->bytes, b->bytes, a->length) == 0;
}

// <0, 0, >0 like memcmp, a prefix being the smaller.
int compareStrings(const ZPString* a, const ZPString* b) {
  // A NULL string counts as empty. The common prefix decides first and the length only on a tie:
  // "ab" against "abc" compares two equal bytes and then gives -1.
  uint64_t la = a ? a->length : 0, lb = b ? b->length : 0;
  uint64_t n = std::min(la, lb);
  int c = n ? std::memcmp(a->bytes, b->bytes, n) : 0;
  if (c) return c;
  return la < lb ? -1 : la > lb ? 1 : 0;
}

// Containers, names, streams and operators are equal only when they are the same record, so two
// separate arrays with the same items differ. Strings are compared by content. Kinds not listed,
// procedures among them, are unequal even to themselves.
bool objEq(const ZPObj& a, const ZPObj& b) {
  if (a.kind == b.kind) {
    switch (a.kind) {
      case ZPOBJ_NULL:
      case ZPOBJ_ARRAYMARK:
      case ZPOBJ_DICTMARK:
      case ZPOBJ_MARK:
      case ZPOBJ_STOP:
      case ZPOBJ_UNKNOWN:
        return true;
      case ZPOBJ_DICT:
      case ZPOBJ_NAME:
      case ZPOBJ_ARRAY:
      case ZPOBJ_STREAM:
      case ZPOBJ_OPERATOR:
        return a.payload.p == b.payload.p;
      case ZPOBJ_REF:
        return a.payload.ref == b.payload.ref;
      case ZPOBJ_BOOL:
      case ZPOBJ_INT:
        return a.payload.i == b.payload.i;
      case ZPOBJ_REAL:
        return a.payload.f == b.payload.f;
      case ZPOBJ_STRING:
        return stringsEqual(a.payload.str, b.payload.str);
      default:
        return false;
    }
  }
  // Mixed pairs are handled in one order only, and the other order swaps its arguments. The
  // swapped call meets the handled case directly, so the recursion is one level deep.
  if (a.kind == ZPOBJ_NAME && b.kind == ZPOBJ_STRING) return objEq(b, a);
  if (a.kind == ZPOBJ_STRING && b.kind == ZPOBJ_NAME) {
    const char* text = zpNameGetStr(b.payload.name);
    size_t n = std::strlen(text);
    const ZPString* s = a.payload.str;
    return s && s->length == n && (n == 0 || std::memcmp(s->bytes, text, n) == 0);
  }
  if (a.kind == ZPOBJ_REAL && b.kind == ZPOBJ_INT) return objEq(b, a);
  if (a.kind == ZPOBJ_INT && b.kind == ZPOBJ_REAL) {
    // Compared in double, which holds each 32-bit integer exactly. As floats, 16777217 would be
    // rounded to 16777216 and match a real it differs from.
    return static_cast<double>(std::trunc(b.payload.f)) == static_cast<double>(a.payload.i);
  }
  return false;
}

int eqCommon(ZPParseContext* ctx, bool negate) {
  ZPObj a{}, b{};
  int rc = popObj(ctx, &b);
  if (rc) return rc;
  rc = popObj(ctx, &a);
  if (rc) return rc;
  // With negate set the answer is flipped: equal operands give true != true, which is false, as
  // "ne" needs.
  return pushBool(ctx, objEq(a, b) != negate);
}

enum Relation { GT, GE, LT, LE };

int compareCommon(ZPParseContext* ctx, Relation rel) {
  ZPObj a{}, b{};
  int rc = popObj(ctx, &b);
  if (rc) return rc;
  // The second operand lies on top and is popped first, so a is the left side: 3 5 lt tests 3 < 5.
  rc = popObj(ctx, &a);
  if (rc) return rc;
  int c;
  if (isNumber(a) && isNumber(b)) {
    float x = numberValue(a), y = numberValue(b);
    switch (rel) {
      case GT: return pushBool(ctx, x > y);
      case GE: return pushBool(ctx, x >= y);
      case LT: return pushBool(ctx, x < y);
      default: return pushBool(ctx, x <= y);
    }
  }
  if (a.kind == ZPOBJ_STRING && b.kind == ZPOBJ_STRING) {
    c = compareStrings(a.payload.str, b.payload.str);
    switch (rel) {
      case GT: return pushBool(ctx, c > 0);
      case GE: return pushBool(ctx, c >= 0);
      case LT: return pushBool(ctx, c < 0);
      default: return pushBool(ctx, c <= 0);
    }
  }
  return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("wrong types for ge operation"));
}

// Pops one number (conversion errors of getRealFromObj).
int popReal(ZPParseContext* ctx, float* out) {
  ZPObj o{};
  int rc = popObj(ctx, &o);
  if (rc) return rc;
  return getRealFromObj(out, &o);
}

}  // namespace

// ---- Stack operators -------------------------------------------------------------------------

int zpMarkOp(ZPParseContext* ctx, ZPObj*) {
  ZPObj m{};
  m.kind = ZPOBJ_MARK;
  return zpParseContextPush(ctx, &m);
}

// Pops the mark along with everything above it. Only ZPOBJ_MARK ends the search; array and
// dictionary marks are popped like values. When there is no mark, the stack is already empty by
// the time the error is reported.
int zpClearToMarkOp(ZPParseContext* ctx, ZPObj*) {
  while (ctx->opTop >= 0) {
    if (ctx->opStack[ctx->opTop--].kind == ZPOBJ_MARK) return 0;
  }
  return fail(DVK_ERR_STACK_UNDERFLOW, zpGStrTr("Unmatched mark"));
}

int zpCountOp(ZPParseContext* ctx, ZPObj*) { return pushInt(ctx, zpParseContextCount(ctx)); }

int zpCopyOp(ZPParseContext* ctx, ZPObj*) {
  ZPObj nObj{};
  int rc = popObj(ctx, &nObj);
  if (rc) return rc;
  float f;
  rc = getRealFromObj(&f, &nObj);
  if (rc) return rc;
  int n = truncToInt(f);
  if (n == 0) return 0;
  int count = zpParseContextCount(ctx);
  // The count is taken after n itself was popped, so it covers just the items that can be copied:
  // with 7 8 3 on the stack, n is 3 but count is 2, and the copy is refused.
  if (count == 0 || n < 0 || n > count) return fail(DVK_ERR_STACK_UNDERFLOW, zpGStrTr("copy: op stack underflow"));
  // Charged before the first push. One copy can double the stack, so a loop of copies would grow
  // it far faster than the number of steps suggests.
  rc = charge(ctx, n);
  if (rc) return rc;
  int first = ctx->opTop - n + 1;
  for (int i = 0; i < n; ++i) {
    ZPObj item = ctx->opStack[first + i];  // by index: a push may move the stack
    rc = zpParseContextPush(ctx, &item);
    if (rc) return rc;
  }
  return 0;
}

int zpExchOp(ZPParseContext* ctx, ZPObj*) {
  if (zpParseContextCount(ctx) < 2) return fail(DVK_ERR_STACK_UNDERFLOW, zpGStrTr("Op Stack"));
  std::swap(ctx->opStack[ctx->opTop], ctx->opStack[ctx->opTop - 1]);
  return 0;
}

int zpIndexOp(ZPParseContext* ctx, ZPObj*) {
  ZPObj nObj{};
  int rc = popObj(ctx, &nObj);
  if (rc) return rc;
  if (nObj.kind != ZPOBJ_INT) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Integer required for 'index'"));
  int n = nObj.payload.i;
  // opTop is the index of the top item and is -1 for an empty stack, so this one test also refuses
  // 0 index with nothing below it. With a b c on the stack, 0 index copies c and 2 index copies a.
  if (n < 0 || n > ctx->opTop) return fail(DVK_ERR_STACK_UNDERFLOW, "index");
  ZPObj item = ctx->opStack[ctx->opTop - n];
  return zpParseContextPush(ctx, &item);
}

int zpCIDSystemInfoOp(ZPParseContext* ctx, ZPObj*) { return pushName(ctx, "CIDSystemInfo"); }

int zpTypeOp(ZPParseContext* ctx, ZPObj*) {
  ZPObj a{};
  int rc = popObj(ctx, &a);
  if (rc) return rc;
  const char* name;
  switch (a.kind) {
    case ZPOBJ_NULL: name = "nulltype"; break;
    case ZPOBJ_DICT: name = "dicttype"; break;
    case ZPOBJ_NAME: name = "nametype"; break;
    case ZPOBJ_STRING: name = "stringtype"; break;
    case ZPOBJ_BOOL: name = "booleantype"; break;
    case ZPOBJ_INT: name = "integertype"; break;
    case ZPOBJ_REAL: name = "realtype"; break;
    case ZPOBJ_ARRAY: name = "arraytype"; break;
    case ZPOBJ_ARRAYMARK:
    case ZPOBJ_DICTMARK:
    case ZPOBJ_MARK:
    case 17: name = "marktype"; break;
    case ZPOBJ_STREAM: name = "filetype"; break;
    case ZPOBJ_OPERATOR: name = "operatortype"; break;
    default: name = "unknowntype"; break;
  }
  return pushName(ctx, name);
}

int zpCvxOp(ZPParseContext* ctx, ZPObj*) {
  ZPObj a{};
  int rc = popObj(ctx, &a);
  if (rc) return rc;
  // Arrays and procedures go back unchanged; zpExecOp turns an array into a procedure when it is
  // run. Of the other kinds, only a name is looked up in the operator table.
  if (a.kind != ZPOBJ_ARRAY && a.kind != ZPOBJ_PROC) {
    ZPOpHandler handler = a.kind == ZPOBJ_NAME ? zpFindOperator(zpNameGetStr(a.payload.name)) : nullptr;
    a.kind = ZPOBJ_OPERATOR;
    a.payload.raw = 0;
    a.payload.op = handler;  // NULL: the interpreter reports it rather than calling it
  }
  return zpParseContextPush(ctx, &a);
}

int zpExecOp(ZPParseContext* ctx, ZPObj*) {
  ZPObj a{};
  int rc = popObj(ctx, &a);
  if (rc) return rc;
  // Arrays run as procedures through execProc, which rewinds them. Other kinds go on the exec
  // stack as they are and are left to the interpreter.
  if (a.kind == ZPOBJ_ARRAY) a.kind = ZPOBJ_PROC;
  if (a.kind == ZPOBJ_PROC) return execProc(ctx, a);
  return zpParseContextExecPush(ctx, &a);
}

int zpNotOp(ZPParseContext* ctx, ZPObj*) {
  ZPObj a{};
  int rc = popObj(ctx, &a);
  if (rc) return rc;
  if (a.kind != ZPOBJ_BOOL) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Boolean expected"));
  return pushBool(ctx, a.payload.i == 0);
}

int zpEqOp(ZPParseContext* ctx, ZPObj*) { return eqCommon(ctx, false); }
int zpNeOp(ZPParseContext* ctx, ZPObj*) { return eqCommon(ctx, true); }
int zpGtOp(ZPParseContext* ctx, ZPObj*) { return compareCommon(ctx, GT); }
int zpGeOp(ZPParseContext* ctx, ZPObj*) { return compareCommon(ctx, GE); }
int zpLtOp(ZPParseContext* ctx, ZPObj*) { return compareCommon(ctx, LT); }
int zpLeOp(ZPParseContext* ctx, ZPObj*) { return compareCommon(ctx, LE); }

// ---- Control operators -----------------------------------------------------------------------

int zpIfOp(ZPParseContext* ctx, ZPObj*) {
  ZPObj proc{}, cond{};
  int rc = popObj(ctx, &proc);
  if (rc) return rc;
  rc = popObj(ctx, &cond);
  if (rc) return rc;
  if (cond.kind != ZPOBJ_BOOL) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Boolean value required"));
  if (proc.kind != ZPOBJ_PROC) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Procedure value required"));
  // The procedure is only placed on the exec stack here; its items run after this operator has
  // returned. A false condition just drops both operands.
  return cond.payload.i ? execProc(ctx, proc) : 0;
}

int zpIfElseOp(ZPParseContext* ctx, ZPObj*) {
  ZPObj p2{}, p1{}, cond{};
  int rc = popObj(ctx, &p2);
  if (rc) return rc;
  rc = popObj(ctx, &p1);
  if (rc) return rc;
  rc = popObj(ctx, &cond);
  if (rc) return rc;
  if (cond.kind != ZPOBJ_BOOL) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Boolean value required"));
  if (p1.kind != ZPOBJ_PROC || p2.kind != ZPOBJ_PROC) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Procedure values required"));
  return execProc(ctx, cond.payload.i ? p1 : p2);
}

namespace {

// One pass of a for body: runs the procedure with the control value on the operand stack until
// the stop entry under it.
int forPass(ZPParseContext* ctx, const ZPObj& proc, const ZPObj& control) {
  // One unit for each pass, so that a loop with an empty body still uses up the budget and ends.
  int rc = charge(ctx, 1);
  if (rc) return rc;
  ZPObj stop{};
  stop.kind = ZPOBJ_STOP;
  // The stop entry must go in before the procedure: the nested zpScanExec works down the exec
  // stack and returns at the stop entry, which leaves the loop mark of zpForOp below it untouched.
  rc = zpParseContextExecPush(ctx, &stop);
  if (!rc) rc = execProc(ctx, proc);
  if (!rc) rc = zpParseContextPush(ctx, &control);
  if (!rc) rc = zpScanExec(ctx, 0);
  return rc;
}

}  // namespace

int zpForOp(ZPParseContext* ctx, ZPObj*) {
  // Checking for all four operands first is what lets the pops below ignore their return codes.
  if (zpParseContextCount(ctx) < 4) return fail(DVK_ERR_STACK_UNDERFLOW, zpGStrTr("'for' require 4 parameters"));
  ZPObj proc{}, limit{}, incr{}, init{};
  popObj(ctx, &proc);
  if (proc.kind != ZPOBJ_PROC) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Procedure expected"));
  popObj(ctx, &limit);
  popObj(ctx, &incr);
  popObj(ctx, &init);
  if (!isNumber(limit) || !isNumber(incr) || !isNumber(init))
    return fail(DVK_ERR_SYNTAX, zpGStrTr("Integer or Real expected for 'for'"));

  ZPObj loopMark{};
  loopMark.kind = ZPOBJ_LOOPMARK;
  int rc = zpParseContextExecPush(ctx, &loopMark);
  if (rc) return rc;
  int markIndex = ctx->execTop;
  // Tells whether the body left the exec stack as it found it. If the loop mark is gone or no
  // longer on top, the loop was left from inside and must not go on. The stack is reached through
  // ctx on each call, so a stack that has moved does no harm.
  auto markOnTop = [&] { return ctx->execTop == markIndex && ctx->execStack[markIndex].kind == ZPOBJ_LOOPMARK; };

  ZPObj control{};
  if (init.kind == ZPOBJ_INT && incr.kind == ZPOBJ_INT && limit.kind == ZPOBJ_INT) {
    // 64-bit so that the last step past INT32_MAX cannot overflow.
    int64_t c = init.payload.i, step = incr.payload.i, end = limit.payload.i;
    // The limit is inclusive and the sign of the step picks the comparison: 0 2 5 runs with 0, 2
    // and 4, while 3 -1 1 runs with 3, 2 and 1. The narrowing cast below cannot lose bits, since c
    // lies between the initial value and the limit whenever the body runs.
    while (step > 0 ? c <= end : c >= end) {
      rc = forPass(ctx, proc, *zpObjSetInt(static_cast<int32_t>(c), &control));
      if (rc || !markOnTop()) break;
      c += step;
    }
  } else {
    // One real among the three operands makes the whole loop real, so the body then receives reals
    // even when the initial value was an integer.
    float c = numberValue(init), step = numberValue(incr), end = numberValue(limit);
    while (step > 0 ? c <= end : c >= end) {
      rc = forPass(ctx, proc, *zpObjSetReal(c, &control));
      if (rc || !markOnTop()) break;
      c += step;
    }
  }
  // The mark is removed only if it is still the top entry; otherwise this would drop an entry that
  // belongs to someone else.
  if (markOnTop()) --ctx->execTop;
  return rc;
}

int zpFindFontOp(ZPParseContext* ctx, ZPObj*) {
  ZPObj name{};
  int rc = popObj(ctx, &name);
  if (rc) return rc;
  if (name.kind != ZPOBJ_NAME) return fail(DVK_ERR_TYPE_CHECK, "Name required for findfont");
  if (ctx->dictTop >= 0) {
    // Only the bottom dictionary of the stack is searched, not the ones opened above it.
    ZPDictEntry* entry = zpDictFind(ctx->dictStack[0], name.payload.name);
    if (entry) {
      ZPObj v = entry->value;
      return zpParseContextPush(ctx, &v);
    }
  }
  DVKERR(DVK_ERR_NO_SUCH_OBJECT, "Font /%.200s not found (findfont)", zpNameGetStr(name.payload.name));
  return DVK_ERR_NO_SUCH_OBJECT;
}

int zpCurrentFileOp(ZPParseContext* ctx, ZPObj*) {
  ZPObj v{};
  v.kind = ZPOBJ_STREAM;
  // Searches from the top down, so the innermost running stream is the one returned. When no
  // stream is being run, a stream object with a NULL pointer is pushed, and users of the value
  // must allow for that.
  for (int i = ctx->execTop; i >= 0; --i) {
    if (ctx->execStack[i].kind == ZPOBJ_STREAM) {
      v.payload.stream = ctx->execStack[i].payload.stream;
      break;
    }
  }
  return zpParseContextPush(ctx, &v);
}

int zpBXOp(ZPParseContext* ctx, ZPObj* op) {
  // quiet is a counter rather than a flag, so nested BX and EX pairs work: the inner EX takes it
  // from 2 to 1 and the outer one to 0.
  ++ctx->quiet;
  return zpMarkOp(ctx, op);
}

int zpEXOp(ZPParseContext* ctx, ZPObj* op) {
  // An EX without a BX does not take the counter below zero, but the missing mark is still
  // reported by the call that follows.
  if (ctx->quiet > 0) --ctx->quiet;
  return zpClearToMarkOp(ctx, op);
}

// ---- Calculator arithmetic -------------------------------------------------------------------

namespace {

// Pops b then a, both numbers (conversion errors otherwise).
int popTwo(ZPParseContext* ctx, ZPObj* a, ZPObj* b) {
  int rc = popObj(ctx, b);
  if (rc) return rc;
  rc = popObj(ctx, a);
  if (rc) return rc;
  // The converted values are thrown away. The conversion serves only to reject operands that are
  // not numbers, so that callers can use numberValue and still see whether both kinds were
  // integers.
  float dummy;
  rc = getRealFromObj(&dummy, a);
  if (!rc) rc = getRealFromObj(&dummy, b);
  return rc;
}

template <typename IntOp, typename RealOp>
int arith(ZPParseContext* ctx, IntOp intOp, RealOp realOp) {
  ZPObj a{}, b{};
  int rc = popTwo(ctx, &a, &b);
  if (rc) return rc;
  // Two integers give an integer as long as the result fits; one real makes the result real. In 64
  // bits neither a sum nor a product of two 32-bit operands can overflow, the largest product
  // being 2 to the power 62.
  if (a.kind == ZPOBJ_INT && b.kind == ZPOBJ_INT)
    return pushInt64(ctx, intOp(static_cast<int64_t>(a.payload.i), static_cast<int64_t>(b.payload.i)));
  return pushReal(ctx, realOp(numberValue(a), numberValue(b)));
}

template <typename RealOp>
int realUnary(ZPParseContext* ctx, RealOp op) {
  float x;
  int rc = popReal(ctx, &x);
  if (rc) return rc;
  return pushReal(ctx, op(x));
}

// floor, ceiling, round and truncate: integers stay, reals are rounded as reals.
template <typename RealOp>
int rounding(ZPParseContext* ctx, RealOp op, const char* message) {
  ZPObj a{};
  int rc = popObj(ctx, &a);
  if (rc) return rc;
  // An integer is already rounded and goes back with its kind unchanged. A real stays a real: 2.7
  // floor gives 2.0, not the integer 2.
  if (a.kind == ZPOBJ_INT) return zpParseContextPush(ctx, &a);
  if (a.kind == ZPOBJ_REAL) return pushReal(ctx, op(a.payload.f));
  if (message) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr(message));
  float dummy;
  // Reached only without a message, which is the case for truncate: the conversion is called for
  // the error code it gives.
  return getRealFromObj(&dummy, &a);
}

// Degrees in one radian, about 57.2958. The operators take and return degrees and the C library
// uses radians: 30 sin computes the sine of 30 / 57.2958 = 0.5236, which is 0.5.
constexpr double kDegrees = 180.0 / 3.14159265358979323846;

// A string's number text (at most 99 characters) read as a real; false when it is longer.
bool stringNumber(const ZPString* s, float* out) {
  *out = 0;
  if (!s) return true;
  // Leaves room in the 100-byte buffer. Only the length makes this function fail; text that is not
  // a number gives 0 and still counts as success.
  if (s->length > 99) return false;
  char text[100];
  std::memcpy(text, s->bytes, s->length);
  size_t n = s->length;
  size_t i = 0;
  while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  bool negative = false;
  // std::from_chars does not accept a leading plus sign, so the sign is taken off here and applied
  // at the end.
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  double v = 0;
  auto r = std::from_chars(text + i, text + n, v);
  // Parsing stops at the first character that does not fit, so "12.5pt" gives 12.5. Text without
  // digits, or a number outside the range of double, gives 0.
  if (r.ec != std::errc()) v = 0;
  if (v > FLT_MAX) v = FLT_MAX;
  *out = static_cast<float>(negative ? -v : v);
  return true;
}

template <typename IntOp>
int logical(ZPParseContext* ctx, IntOp op, const char* message) {
  ZPObj a{}, b{};
  int rc = popObj(ctx, &b);
  if (rc) return rc;
  rc = popObj(ctx, &a);
  if (rc) return rc;
  if (a.kind == ZPOBJ_INT && b.kind == ZPOBJ_INT)
    return pushInt(ctx, static_cast<int32_t>(op(static_cast<uint32_t>(a.payload.i), static_cast<uint32_t>(b.payload.i))));
  // Booleans are reduced to 1 or 0 before the bitwise operation, so one lambda serves both kinds:
  // 12 10 and gives 8, true false and gives false. An integer mixed with a boolean is an error.
  if (a.kind == ZPOBJ_BOOL && b.kind == ZPOBJ_BOOL)
    return pushBool(ctx, op(a.payload.i ? 1u : 0u, b.payload.i ? 1u : 0u) != 0);
  return fail(DVK_ERR_SYNTAX, message);
}

}  // namespace

int zpfAbs(ZPParseContext* ctx, ZPObj*) {
  ZPObj a{};
  int rc = popObj(ctx, &a);
  if (rc) return rc;
  // Taken in 64 bits because -2147483648 has no positive counterpart in 32 bits; its result does
  // not fit and is pushed as a real.
  if (a.kind == ZPOBJ_INT) return pushInt64(ctx, std::llabs(static_cast<int64_t>(a.payload.i)));
  if (a.kind == ZPOBJ_REAL) return pushReal(ctx, std::fabs(a.payload.f));
  return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Number required for 'abs'"));
}

int zpfAdd(ZPParseContext* ctx, ZPObj*) {
  return arith(ctx, [](int64_t x, int64_t y) { return x + y; }, [](float x, float y) { return x + y; });
}

int zpfSub(ZPParseContext* ctx, ZPObj*) {
  return arith(ctx, [](int64_t x, int64_t y) { return x - y; }, [](float x, float y) { return x - y; });
}

int zpfMul(ZPParseContext* ctx, ZPObj*) {
  return arith(ctx, [](int64_t x, int64_t y) { return x * y; }, [](float x, float y) { return x * y; });
}

int zpfDiv(ZPParseContext* ctx, ZPObj*) {
  ZPObj a{}, b{};
  int rc = popTwo(ctx, &a, &b);
  if (rc) return rc;
  float y = numberValue(b);
  // Refuses divisors close to zero as well as zero itself: 1 0.0001 div is a range error, while 1
  // 0.001 div gives about 1000. The result is real even for two integers, so 6 3 div leaves 2.0.
  if (std::fabs(y) < 0.0005f) return fail(DVK_ERR_OUT_OF_RANGE, "zpfDiv");
  return pushReal(ctx, numberValue(a) / y);
}

int zpfIdiv(ZPParseContext* ctx, ZPObj*) {
  ZPObj a{}, b{};
  int rc = popObj(ctx, &b);
  if (!rc) rc = popObj(ctx, &a);
  if (rc) return rc;
  if (a.kind != ZPOBJ_INT || b.kind != ZPOBJ_INT) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Integer required for 'idiv'"));
  if (b.payload.i == 0) return fail(DVK_ERR_OUT_OF_RANGE, "zpfIdiv");
  // Division drops the fraction towards zero: -7 2 idiv gives -3. The 64-bit dividend keeps
  // -2147483648 divided by -1 from overflowing; that quotient is pushed as a real.
  return pushInt64(ctx, static_cast<int64_t>(a.payload.i) / b.payload.i);
}

int zpfMod(ZPParseContext* ctx, ZPObj*) {
  ZPObj a{}, b{};
  int rc = popObj(ctx, &b);
  if (!rc) rc = popObj(ctx, &a);
  if (rc) return rc;
  if (a.kind != ZPOBJ_INT || b.kind != ZPOBJ_INT) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Integer required for 'mod'"));
  if (b.payload.i == 0) return fail(DVK_ERR_OUT_OF_RANGE, "zpfMod");
  // The remainder takes the sign of the dividend: -5 3 mod gives -2 and 5 -3 mod gives 2. In 64
  // bits, -2147483648 with -1 is well defined and gives 0.
  return pushInt64(ctx, static_cast<int64_t>(a.payload.i) % b.payload.i);
}

int zpfNeg(ZPParseContext* ctx, ZPObj*) {
  ZPObj a{};
  int rc = popObj(ctx, &a);
  if (rc) return rc;
  if (a.kind == ZPOBJ_INT) return pushInt64(ctx, -static_cast<int64_t>(a.payload.i));
  if (a.kind == ZPOBJ_REAL) return pushReal(ctx, -a.payload.f);
  return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Numbers expected for 'neg'"));
}

int zpfSqrt(ZPParseContext* ctx, ZPObj*) {
  // A negative operand raises no error but gives NaN, which stays on the stack like any real.
  // zpCalculatorRun turns it into 0 if it is still there as an output. The logarithms rely on the
  // same step for their infinities.
  return realUnary(ctx, [](float x) { return std::sqrt(x); });
}

int zpfExp(ZPParseContext* ctx, ZPObj*) {
  float base, exponent;
  int rc = popReal(ctx, &exponent);
  if (!rc) rc = popReal(ctx, &base);
  if (rc) return rc;
  return pushReal(ctx, static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent))));
}

int zpfLn(ZPParseContext* ctx, ZPObj*) {
  return realUnary(ctx, [](float x) { return std::log(x); });
}

int zpfLog(ZPParseContext* ctx, ZPObj*) {
  return realUnary(ctx, [](float x) { return std::log10(x); });
}

int zpfSin(ZPParseContext* ctx, ZPObj*) {
  return realUnary(ctx, [](float x) { return static_cast<float>(std::sin(x / kDegrees)); });
}

int zpfCos(ZPParseContext* ctx, ZPObj*) {
  return realUnary(ctx, [](float x) { return static_cast<float>(std::cos(x / kDegrees)); });
}

int zpfAtan(ZPParseContext* ctx, ZPObj*) {
  float num, den;
  int rc = popReal(ctx, &den);
  if (!rc) rc = popReal(ctx, &num);
  if (rc) return rc;
  // atan2 uses the signs of both operands to find the quadrant and returns -180 to 180 degrees.
  // Negative angles are moved up by a full turn: -1 0 atan gives -90 and then 270.
  double angle = std::atan2(static_cast<double>(num), static_cast<double>(den)) * kDegrees;
  if (angle < 0) angle += 360.0;
  return pushReal(ctx, static_cast<float>(angle));
}

int zpfFloor(ZPParseContext* ctx, ZPObj*) {
  return rounding(ctx, [](float x) { return std::floor(x); }, "Number expected for 'floor'");
}

int zpfCeiling(ZPParseContext* ctx, ZPObj*) {
  return rounding(ctx, [](float x) { return std::ceil(x); }, "Number expected for 'ceiling'");
}

int zpfRound(ZPParseContext* ctx, ZPObj*) {
  return rounding(ctx, [](float x) { return x >= 0 ? std::trunc(x + 0.5f) : std::trunc(x - 0.5f); },
                  "Number expected for 'round'");
}

int zpfTruncate(ZPParseContext* ctx, ZPObj*) {
  return rounding(ctx, [](float x) { return std::trunc(x); }, nullptr);
}

int zpfCvi(ZPParseContext* ctx, ZPObj*) {
  ZPObj a{};
  int rc = popObj(ctx, &a);
  if (rc) return rc;
  if (a.kind == ZPOBJ_INT) return zpParseContextPush(ctx, &a);
  if (a.kind == ZPOBJ_REAL) return pushInt(ctx, truncToInt(a.payload.f));
  float f;
  // The text is read as a real and then cut, so the string "12.7" gives 12 and "-3.9" gives -3. A
  // string of more than 99 characters ends in the type check error below.
  if (a.kind == ZPOBJ_STRING && stringNumber(a.payload.str, &f)) return pushInt(ctx, truncToInt(f));
  return fail(DVK_ERR_TYPE_CHECK, "cvi");
}

int zpfCvr(ZPParseContext* ctx, ZPObj*) {
  ZPObj a{};
  int rc = popObj(ctx, &a);
  if (rc) return rc;
  if (a.kind == ZPOBJ_INT) return pushReal(ctx, static_cast<float>(a.payload.i));
  if (a.kind == ZPOBJ_REAL) return zpParseContextPush(ctx, &a);
  float f;
  if (a.kind == ZPOBJ_STRING && stringNumber(a.payload.str, &f)) return pushReal(ctx, f);
  return fail(DVK_ERR_TYPE_CHECK, "cvr");
}

int zpfAnd(ZPParseContext* ctx, ZPObj*) {
  return logical(ctx, [](uint32_t x, uint32_t y) { return x & y; }, "'and'");
}

int zpfOr(ZPParseContext* ctx, ZPObj*) {
  return logical(ctx, [](uint32_t x, uint32_t y) { return x | y; }, "'or'");
}

int zpfXor(ZPParseContext* ctx, ZPObj*) {
  return logical(ctx, [](uint32_t x, uint32_t y) { return x ^ y; }, "'xor'");
}

int zpfBitshift(ZPParseContext* ctx, ZPObj*) {
  ZPObj a{}, b{};
  int rc = popObj(ctx, &b);
  if (!rc) rc = popObj(ctx, &a);
  if (rc) return rc;
  if (a.kind != ZPOBJ_INT || b.kind != ZPOBJ_INT) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("integer required for 'bitshift'"));
  int64_t shift = b.payload.i;
  int32_t v = a.payload.i;
  if (shift >= 0) return pushInt(ctx, static_cast<int32_t>(static_cast<uint32_t>(v) << (shift % 32)));
  // Shifting the signed value keeps its sign: -8 -1 bitshift gives -4. The left shift above works
  // on the unsigned value so that bits can move through the sign position.
  return pushInt(ctx, v >> ((-shift) % 32));
}

int zpfRoll(ZPParseContext* ctx, ZPObj*) {
  ZPObj jObj{}, nObj{};
  int rc = popObj(ctx, &jObj);
  if (rc) return rc;
  if (jObj.kind != ZPOBJ_INT) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Integer expected for 'roll' arg 0"));
  rc = popObj(ctx, &nObj);
  if (rc) return rc;
  if (nObj.kind != ZPOBJ_INT || nObj.payload.i < 0)
    return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Positive integer expected for 'roll' arg 1"));
  int n = nObj.payload.i;
  if (n > zpParseContextCount(ctx)) return fail(DVK_ERR_STACK_UNDERFLOW, zpGStrTr("number of ops less than number to 'roll'"));
  if (n == 0) return 0;
  // The rotation moves up to n items in a single step, so it is paid for by the item.
  rc = charge(ctx, n);
  if (rc) return rc;
  // Positive j moves items towards the top: a b c 3 1 roll gives c a b.
  int64_t j = jObj.payload.i % n;
  // The remainder has the sign of j, so a negative one is brought into 0 to n - 1. For a b c 3 -1
  // roll, j becomes 2, the rotation starts at item (3 - 2) % 3 = 1, and the result is b c a.
  if (j < 0) j += n;
  ZPObj* first = ctx->opStack + ctx->opTop - n + 1;
  std::rotate(first, first + (n - j) % n, ctx->opStack + ctx->opTop + 1);
  return 0;
}

// ---- Calculator functions --------------------------------------------------------------------

namespace {

// Work bound of one calculator evaluation run on its own (not inside another run). Calculator
// programs of real files have no loops and take a few hundred steps at most.
constexpr int64_t ZP_CALC_BUDGET = 100000;

// Callers of a calculator function receive finite numbers only: NaN becomes 0 and infinities
// become the largest float of the same sign. For instance, 0 ln leaves negative infinity, which
// comes out as -FLT_MAX.
float sanitize(float f) {
  if (std::isnan(f)) return 0;
  if (f > FLT_MAX) return FLT_MAX;
  if (f < -FLT_MAX) return -FLT_MAX;
  return f;
}

}  // namespace

// Must run before the first zpCalculatorEval on the cache. A bucket whose first value is -1 counts
// as empty, and zero counts keep the last-result entry from matching. The kept program is
// forgotten, not freed.
void zpCalcCacheInit(ZPCalcCache* cache) {
  if (!cache) return;
  for (auto& bucket : cache->buckets) std::fill(std::begin(bucket), std::end(bucket), -1.0f);
  std::fill(std::begin(cache->lastIn), std::end(cache->lastIn), 0.0f);
  std::fill(std::begin(cache->lastOut), std::end(cache->lastOut), 0.0f);
  cache->lastInCount = 0;
  cache->lastOutCount = 0;
  cache->program = ZPObj{};
  cache->clearPool = nullptr;
}

int zpCalculatorParse(ZPParseContext* ctx, ZPFeed* feed, ZPObj* program) {
  if (!ctx || !feed || !program) return DVK_ERR_INVALID_ARG;
  int rc = zpFeedReset(feed);
  if (rc) return rc;
  // The stream record lives in the pool and loses its feed after the run, so that a stream value
  // the text kept (currentfile) never reaches a feed that its owner has freed.
  ZPStream* stream = zpStreamCreate(nullptr, ctx->pool);
  if (!stream) return DVK_ERR_NO_MEMORY;
  stream->feed = feed;
  // Values up to this depth belong to the caller. The text's result is whatever it leaves on top
  // above it.
  int depth = ctx->opTop;
  int procDepth = ctx->procDepth;
  // The text starts at brace depth zero even when the parse happens in the middle of another run;
  // the outer depth is put back below.
  ctx->procDepth = 0;
  rc = zpStreamExec(ctx, stream, 1);
  stream->feed = nullptr;
  if (!ctx->pool) zpStreamFree(stream);
  ZPObj top{};
  // Copied out before the stack is cut back, and checked only after the caller's state has been
  // restored, so the error returns below leave no values of the text behind.
  if (ctx->opTop > depth) top = ctx->opStack[ctx->opTop];
  // Whatever the text left (an unterminated brace leaves its mark) goes.
  if (ctx->opTop > depth) ctx->opTop = depth;
  ctx->procDepth = procDepth;
  if (rc) return rc;
  if (top.kind != ZPOBJ_PROC || !top.payload.array)
    return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Calculator function program is not a procedure"));
  *program = top;
  return 0;
}

int zpCalculatorRun(ZPParseContext* ctx, const ZPObj* program, const float* in, int nIn, float* out, int nOut) {
  if (!ctx || !program || (nIn > 0 && !in) || (nOut > 0 && !out)) return DVK_ERR_INVALID_ARG;
  if (nIn < 0 || nOut < 0 || nIn > ZP_CALC_MAX_LAST || nOut > ZP_CALC_MAX_LAST)
    return fail(DVK_ERR_LIMIT_CHECK, zpGStrTr("Too many inputs or outputs for a calculator function"));
  if (program->kind != ZPOBJ_PROC || !program->payload.array)
    return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Calculator function program is not a procedure"));

  // The mark separates the program's operands from those of the caller. Its index is later used to
  // detect a program that left too few results, and to restore the stack.
  int rc = zpMarkOp(ctx, nullptr);
  if (rc) return rc;
  int markIndex = ctx->opTop;
  int execDepth = ctx->execTop;
  for (int i = 0; i < nIn && !rc; ++i) rc = pushReal(ctx, in[i]);

  ZPObj stop{};
  stop.kind = ZPOBJ_STOP;
  // The same order as in forPass: the stop entry lies under the program, so the scan ends when the
  // program is finished and does not run into the entries of an outer run.
  if (!rc) rc = zpParseContextExecPush(ctx, &stop);
  if (!rc) rc = execProc(ctx, *program);
  if (!rc) {
    // The budget bounds the operand stack too: every step pushes at most one value (copy and roll
    // pay for what they move), so a program cannot grow the stack by more than its budget.
    int64_t savedLimit = ctx->budgetLimit;
    if (ctx->execNesting == 0) {
      // For an outermost run the bound is set through budgetLimit, and a smaller limit chosen by
      // the caller stays in force. The old limit is put back afterwards in both cases.
      ctx->budgetLimit = std::min(savedLimit, ZP_CALC_BUDGET);
      rc = zpScanExec(ctx, 0);
    } else {
      // Inside another run: no more than the calculator's own budget out of that run's.
      int64_t outer = ctx->budget;
      int64_t allowed = std::min(outer, ZP_CALC_BUDGET);
      ctx->budget = allowed;
      rc = zpScanExec(ctx, 0);
      // Takes from the outer run only what was used. With 250000 left outside, the program is
      // allowed 100000; if it uses 300, 99700 remain and the outer budget becomes 249700. An
      // overrun leaves a negative rest, which is charged too.
      ctx->budget = outer - (allowed - ctx->budget);
    }
    ctx->budgetLimit = savedLimit;
  }
  // After an error the stop entry or parts of the program can still be on the exec stack; they
  // must not be left for the outer run to execute.
  if (ctx->execTop > execDepth) ctx->execTop = execDepth;
  // The last output is on top, so the array is filled from its end: with r g b on the stack, b
  // goes to out[2] first. Extra values below the outputs are ignored and dropped.
  for (int k = nOut - 1; k >= 0 && !rc; --k) {
    // At or below the mark there are no results left. Without this test a program that leaves too
    // few values would have the mark or the caller's operands read as outputs.
    if (ctx->opTop <= markIndex) {
      rc = fail(DVK_ERR_STACK_UNDERFLOW, "Operand stack");
      break;
    }
    float f = 0;
    rc = getRealFromObj(&f, &ctx->opStack[ctx->opTop--]);
    out[k] = sanitize(f);
  }
  // Back to the stack as it was before the mark. Values the program made stay in the pool: a
  // hostile program can store them into arrays that outlive the run, so the pool is not rewound.
  ctx->opTop = markIndex - 1;
  return rc;
}

int zpCalculatorEval(ZPParseContext* ctx, ZPCalcCache* cache, ZPFeed* feed, const float* in, int nIn,
                     float* out, int nOut) {
  if (!ctx || !cache || (nIn > 0 && !in) || (nOut > 0 && !out)) return DVK_ERR_INVALID_ARG;
  if (nIn < 0 || nOut < 0 || nIn > ZP_CALC_MAX_LAST || nOut > ZP_CALC_MAX_LAST)
    return fail(DVK_ERR_LIMIT_CHECK, zpGStrTr("Too many inputs or outputs for a calculator function"));

  int bucket = -1;
  if (nIn == 1) {
    // Rounds the input to the nearest 1/256: 0.5 and 0.501 both give index 128 and share the
    // result computed for whichever came first. The range is tested before the cast, as converting
    // NaN or a huge value to int32_t is undefined; those get a negative index and no bucket.
    double b = static_cast<double>(in[0]) * 256.0 + 0.5;
    int32_t index = b >= -2147483648.0 && b < 2147483648.0 ? static_cast<int32_t>(b) : INT32_MIN;
    if (index >= 0 && index < ZP_CALC_BUCKETS && nOut <= ZP_CALC_SLOT) bucket = index;
    // A function whose first output really is -1 looks like an empty bucket; it is computed again
    // each time, with the same result.
    if (bucket >= 0 && nOut > 0 && cache->buckets[bucket][0] != -1.0f) {
      std::copy(cache->buckets[bucket], cache->buckets[bucket] + nOut, out);
      return 0;
    }
  } else if (nIn > 1 && cache->lastInCount == nIn && cache->lastOutCount == nOut) {
    bool same = true;
    // With several inputs only the latest result is kept. It is reused when each input is within
    // 0.005 of the stored one, so 0.500 and 0.504 match while 0.500 and 0.510 do not.
    for (int i = 0; i < nIn && same; ++i) same = std::fabs(in[i] - cache->lastIn[i]) <= 0.005f;
    if (same) {
      std::copy(cache->lastOut, cache->lastOut + nOut, out);
      return 0;
    }
  }

  // The pointer is tested as well as the kind, because a pool reset clears only the pointer and
  // leaves the kind as it was. The program is then parsed again from the feed.
  if (cache->program.kind != ZPOBJ_PROC || !cache->program.payload.array) {
    // Success is returned with out left as the caller filled it, so the caller should give it
    // usable values beforehand.
    if (!feed) return 0;  // no program: nothing to run
    ZPObj program{};
    int rc = zpCalculatorParse(ctx, feed, &program);
    if (rc) return rc;
    cache->program = program;
    // A reset of the value pool clears the kept procedure with everything else in it.
    if (ctx->pool && cache->clearPool != ctx->pool) {
      // The pool is given the address of a field inside the cache, so the cache must stay where it
      // is while the pool can still be reset. clearPool remembers the pool so that the address is
      // not registered with it twice.
      rc = dvkChainAddClearPointer(ctx->pool, &cache->program.payload.p);
      if (rc) return rc;
      cache->clearPool = ctx->pool;
    }
  }
  int rc = zpCalculatorRun(ctx, &cache->program, in, nIn, out, nOut);
  if (rc) return rc;
  // Results are stored only after a successful run, so a failed one never enters the cache. A
  // single input without a bucket, or no input at all, is computed on each call.
  if (bucket >= 0) {
    std::copy(out, out + nOut, cache->buckets[bucket]);
  } else if (nIn > 1) {
    std::copy(in, in + nIn, cache->lastIn);
    std::copy(out, out + nOut, cache->lastOut);
    cache->lastInCount = nIn;
    cache->lastOutCount = nOut;
  }
  return 0;
}
