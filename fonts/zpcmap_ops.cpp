// The CMap keywords of the interpreter and the stack of CMaps being built by a parse context.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#include "fonts/zpcmap.h"
#include "fonts/zpcmap_internal.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfile.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/gstr.h"

namespace {

// The stacks of the contexts that are reading CMaps on this thread, innermost first. Kept here
// rather than in the context: only a CMap read installs one, and content that merely names a CMap
// keyword then finds none.
thread_local ZPCMapStack* activeStacks = nullptr;

int fail(int code, const char* message) {
  DVKERR(code, "%s", message);
  return code;
}

int failTr(int code, const char* message) { return fail(code, zpGStrTr(message)); }

// Copies the top operand out (its slot is reused by the next push); false when there is none.
bool popValue(ZPParseContext* ctx, ZPObj* out) {
  ZPObj* top = zpParseContextPop(ctx);
  if (!top) return false;
  *out = *top;
  return true;
}

// Whether a value was made in the scratch pool of a CMap being built, which is emptied at the end
// of each range block: such a value must not be kept anywhere that outlives the block.
bool inScratch(ZPParseContext* ctx, const void* pointer) {
  ZPCMapStack* stack = zpCMapStackOf(ctx);
  if (!stack || !pointer) return false;
  for (ZPCMap* cmap : stack->slots) {
    if (cmap && dvkChainContains(cmap->scratch, pointer)) return true;
  }
  return false;
}

// Kinds whose payload points at memory of the pool the value was made in.
bool pointsIntoPool(uint8_t kind) {
  return kind == ZPOBJ_DICT || kind == ZPOBJ_STRING || kind == ZPOBJ_ARRAY || kind == ZPOBJ_PROC ||
         kind == ZPOBJ_UNKNOWN;
}

bool valueInScratch(ZPParseContext* ctx, const ZPObj& value) {
  return pointsIntoPool(value.kind) && inScratch(ctx, value.payload.p);
}

// Ends a range block: pops what is left above its mark (unless the mark was reached), points the
// context back at the pool it had, and empties the scratch pool unless something still running
// lives in it.
void endBlock(ZPParseContext* ctx, ZPCMap* cmap, bool atMark) {
  while (!atMark && ctx->opTop >= 0 && ctx->opStack[ctx->opTop--].kind != ZPOBJ_MARK) {
  }
  ZPCMapStack* stack = zpCMapStackOf(ctx);
  if (stack && stack->savedPool && ctx->pool == cmap->scratch) {
    ctx->pool = stack->savedPool;
    stack->savedPool = nullptr;
  }
  for (int i = 0; i <= ctx->execTop; ++i) {
    if (pointsIntoPool(ctx->execStack[i].kind) && dvkChainContains(cmap->scratch, ctx->execStack[i].payload.p)) return;
  }
  // A dictionary literal opened inside the block (and never closed) sits on the dictionary stack.
  for (int i = 0; i <= ctx->dictTop; ++i) {
    if (dvkChainContains(cmap->scratch, ctx->dictStack[i])) return;
  }
  // Operands below the block that were made in it would point into emptied memory.
  for (int i = 0; i <= ctx->opTop; ++i) {
    if (pointsIntoPool(ctx->opStack[i].kind) && dvkChainContains(cmap->scratch, ctx->opStack[i].payload.p))
      ctx->opStack[i] = ZPObj{};
  }
  dvkChainReset(cmap->scratch);
}

bool isString(const ZPObj& value) { return value.kind == ZPOBJ_STRING && value.payload.str; }

int32_t stringBytes(const ZPObj& value) {
  return static_cast<int32_t>(value.payload.str->length > 4 ? 4 : value.payload.str->length);
}

// ---- Range blocks read in one go ----------------------------------------------------------------
// The predefined CMaps are large (hundreds of kilobytes of range blocks), and the interpreter
// makes a string object for every code of them. A block of plain lines (hex strings and integers,
// the shape its end keyword takes) that the program runs straight from data in memory is read here
// at once, with the same additions in the same order as its end keyword would make; any other
// block is left to the interpreter.

enum BlockKind { kCodespace, kCidChar, kBfChar, kRange };

struct BlockToken {
  bool hex;
  uint32_t number;          // integers
  std::string_view digits;  // hex strings, without the brackets
};

bool isBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isHexDigit(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hexDigit(uint8_t c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// The bytes of a hex string as the tokenizer makes them (an odd last digit is a high half).
std::string hexBytes(std::string_view digits) {
  std::string bytes((digits.size() + 1) / 2, '\0');
  for (size_t i = 0; i < digits.size(); i += 2)
    bytes[i / 2] = static_cast<char>(hexDigit(digits[i]) * 16 + (i + 1 < digits.size() ? hexDigit(digits[i + 1]) : 0));
  return bytes;
}

uint32_t codeOf(const std::string& bytes) {
  uint32_t code = 0;
  for (size_t i = 0; i < bytes.size() && i < 4; ++i) code = (code << 8) | static_cast<uint8_t>(bytes[i]);
  return code;
}

// The tokens of a block from data[at] up to its end keyword; false for anything the interpreter
// must read. end receives the position after the keyword.
bool scanBlock(const char* data, size_t size, size_t at, std::vector<BlockToken>* tokens, BlockKind* kind,
               size_t* end) {
  static const struct {
    std::string_view word;
    BlockKind kind;
  } kEnds[] = {{"endcodespacerange", kCodespace}, {"endcidchar", kCidChar}, {"endbfchar", kBfChar},
               {"endcidrange", kRange}, {"endbfrange", kRange}};
  const auto* bytes = reinterpret_cast<const uint8_t*>(data);
  while (at < size) {
    uint8_t c = bytes[at];
    if (isBlank(c)) {
      ++at;
    } else if (c == '<') {
      size_t first = ++at;
      while (at < size && isHexDigit(bytes[at])) ++at;
      if (at >= size || bytes[at] != '>' || at == first || at - first > 256) return false;
      tokens->push_back({true, 0, std::string_view(data + first, at - first)});
      ++at;
    } else if (c >= '0' && c <= '9') {
      size_t first = at;
      uint64_t value = 0;
      while (at < size && bytes[at] >= '0' && bytes[at] <= '9' && at - first < 9)
        value = value * 10 + (bytes[at++] - '0');
      if (at >= size || !isBlank(bytes[at])) return false;
      tokens->push_back({false, static_cast<uint32_t>(value), {}});
    } else if (c == 'e') {
      for (const auto& e : kEnds) {
        if (size - at > e.word.size() && std::string_view(data + at, e.word.size()) == e.word &&
            isBlank(bytes[at + e.word.size()])) {
          *kind = e.kind;
          *end = at + e.word.size();
          return true;
        }
      }
      return false;
    } else {
      return false;
    }
  }
  return false;
}

// Whether the tokens are whole lines of the block's kind.
bool blockShaped(const std::vector<BlockToken>& tokens, BlockKind kind) {
  size_t width = kind == kRange ? 3 : 2;
  if (tokens.size() % width != 0) return false;
  for (size_t i = 0; i < tokens.size(); i += width) {
    if (!tokens[i].hex || tokens[i + 1].hex != (kind != kCidChar)) return false;
  }
  return true;
}

// The additions of the block, last line first as the end keyword pops them.
int addBlock(ZPCMap* cmap, const std::vector<BlockToken>& tokens, BlockKind kind) {
  size_t width = kind == kRange ? 3 : 2;
  for (size_t i = tokens.size(); i >= width; i -= width) {
    const BlockToken* line = &tokens[i - width];
    std::string first = hexBytes(line[0].digits);
    int rc = 0;
    if (kind == kCodespace) {
      std::string second = hexBytes(line[1].digits);
      uint32_t lo = codeOf(first), hi = codeOf(second);
      if (lo > hi) continue;
      size_t bytes = std::min<size_t>(std::max(first.size(), second.size()), 4);
      rc = zpCMapAddCodespace(cmap, lo, hi, static_cast<int>(bytes));
    } else if (kind == kCidChar) {
      uint32_t code = codeOf(first);
      rc = zpCMapAddRange(cmap, code, code, line[1].number);
    } else if (kind == kBfChar) {
      std::string text = hexBytes(line[1].digits);
      ZPString value{1, text.size(), text.data()};
      rc = zpCMapAddString(cmap, codeOf(first), &value);
    } else {
      uint32_t lo = codeOf(first), hi = codeOf(hexBytes(line[1].digits));
      if (lo > hi) continue;
      if (!line[2].hex) {
        rc = zpCMapAddRange(cmap, lo, hi, line[2].number);
      } else {
        std::string text = hexBytes(line[2].digits);
        ZPString value{1, text.size(), text.data()};
        rc = zpCMapAddRangeString(cmap, lo, hi, &value);
      }
    }
    if (rc) return rc;
  }
  return 0;
}

// Reads the block that follows its begin keyword when it can; false when the interpreter is to.
bool readBlockAtOnce(ZPParseContext* ctx, ZPCMap* cmap, int* rc) {
  // Only a keyword run from the data itself (not from a procedure) is followed by its block there.
  if (ctx->execTop < 0 || ctx->execStack[ctx->execTop].kind != ZPOBJ_STREAM || ctx->procDepth > 0) return false;
  ZPFeed* feed = zpStreamGetFeed(ctx->execStack[ctx->execTop].payload.stream);
  if (!feed || feed->kind != ZPFEED_MEMORY || feed->ended) return false;
  // Strings of an encrypted file's object would be decrypted by the tokenizer.
  if (zpDocFileEncrypted(ctx->doc) && ctx->objNum > 0) return false;
  auto* memory = reinterpret_cast<ZPMemFeed*>(feed);
  if (!memory->string || memory->readPos < 0 || static_cast<uint64_t>(memory->readPos) > memory->string->length)
    return false;
  const char* data = memory->string->bytes;
  size_t size = static_cast<size_t>(memory->string->length);
  size_t at = static_cast<size_t>(memory->readPos);
  if (feed->pushedBack) {
    if (at == 0 || static_cast<uint8_t>(data[at - 1]) != feed->pushedByte) return false;
    --at;
  }
  std::vector<BlockToken> tokens;
  BlockKind kind = kCodespace;
  size_t end = 0;
  if (!scanBlock(data, size, at, &tokens, &kind, &end) || !blockShaped(tokens, kind)) return false;
  // What the interpreter would have counted: an operand stack that holds the block, and one unit
  // of a content run's budget per token.
  int64_t count = static_cast<int64_t>(tokens.size()) + 1;
  if (ctx->opTop + count + 1 >= ZP_OPSTACK_MAX) return false;
  if (ctx->target && ctx->contentBudget < count) return false;
  if (ctx->target) ctx->contentBudget -= count;
  *rc = addBlock(cmap, tokens, kind);
  feed->pushedBack = 0;
  memory->readPos = static_cast<int64_t>(end);
  feed->position = memory->readPos;
  return true;
}

}  // namespace

// ---- The stack -----------------------------------------------------------------------------------

ZPCMapStack* zpCMapStackOf(ZPParseContext* ctx) {
  for (ZPCMapStack* s = activeStacks; s; s = s->next) {
    if (s->context == ctx) return s;
  }
  return nullptr;
}

void zpCMapStackPush(ZPCMapStack* stack, ZPParseContext* ctx) {
  *stack = ZPCMapStack{};
  stack->context = ctx;
  stack->index = -1;
  stack->floor = -1;
  stack->next = activeStacks;
  activeStacks = stack;
}

void zpCMapStackPop(ZPCMapStack* stack) {
  for (ZPCMapStack** link = &activeStacks; *link; link = &(*link)->next) {
    if (*link == stack) {
      *link = stack->next;
      break;
    }
  }
  for (ZPCMap*& slot : stack->slots) {
    zpCMapFree(slot);
    slot = nullptr;
  }
}

ZPCMap* zpCMapCurrent(ZPParseContext* ctx) {
  ZPCMapStack* stack = zpCMapStackOf(ctx);
  if (!stack || stack->index <= stack->floor) return nullptr;
  return stack->slots[stack->index];
}

ZPCMap* zpCMapFinished(ZPParseContext* ctx) {
  ZPCMapStack* stack = zpCMapStackOf(ctx);
  if (!stack || stack->index + 1 >= ZP_CMAP_STACK_SLOTS) return nullptr;
  return stack->slots[stack->index + 1];
}

void zpCMapStackReset(ZPParseContext* ctx) {
  ZPCMapStack* stack = zpCMapStackOf(ctx);
  if (!stack) return;
  for (ZPCMap*& slot : stack->slots) {
    zpCMapFree(slot);
    slot = nullptr;
  }
  stack->index = -1;
  stack->floor = -1;
}

// ---- Operators ---------------------------------------------------------------------------------

int zpCMapCreate(ZPParseContext* ctx, ZPObj*) {
  ZPCMapStack* stack = zpCMapStackOf(ctx);
  if (!stack) return failTr(DVK_ERR_NO_SUCH_OBJECT, "begincmap outside a CMap");
  if (stack->index + 1 >= ZP_CMAP_STACK_SLOTS) return failTr(DVK_ERR_STACK_OVERFLOW, "usecmap - too many nested cmaps");
  ZPCMap* cmap = zpCMapNew(ctx->doc);
  if (!cmap) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ++stack->index;
  zpCMapFree(stack->slots[stack->index]);  // a CMap finished earlier in the same program
  stack->slots[stack->index] = cmap;
  // The dictionary must outlive range blocks: one of a block's scratch pool is not taken.
  ZPDict* top = ctx->dictTop >= 0 ? ctx->dictStack[ctx->dictTop] : nullptr;
  cmap->cmapDict = top && !inScratch(ctx, top) ? top : nullptr;
  return 0;
}

int zpCMapEndOp(ZPParseContext* ctx, ZPObj*) {
  ZPCMapStack* stack = zpCMapStackOf(ctx);
  if (!stack || stack->index <= stack->floor) return failTr(DVK_ERR_STACK_UNDERFLOW, "endcmap");
  --stack->index;
  return 0;
}

int zpUseCMapOp(ZPParseContext* ctx, ZPObj*) {
  ZPCMap* cmap = zpCMapCurrent(ctx);
  if (!cmap) return fail(DVK_ERR_SYNTAX, "usecmap");
  ZPObj name{};
  if (!popValue(ctx, &name)) return dvkErrorCodeOr(DVK_ERR_STACK_UNDERFLOW);
  if (name.kind != ZPOBJ_NAME) return failTr(DVK_ERR_TYPE_CHECK, "Name expected for 'usecmap'");
  const char* text = zpNameGetStr(name.payload.name);
  dvkTrace(__FILE__, __LINE__, "Installing CMAP parent %d: '%s'\n", zpCMapStackOf(ctx)->index, text);
  ZPCMap* parent = zpCMapLoadIn(ctx, ctx->doc, text);
  if (!parent) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  int rc = zpCMapSetParent(cmap, parent);
  zpCMapFree(parent);
  return rc;
}

int zpCMapBeginRangeOp(ZPParseContext* ctx, ZPObj*) {
  ZPCMap* cmap = zpCMapCurrent(ctx);
  if (!cmap) {
    // Programs that leave out begincmap still define a CMap.
    if (int rc = zpCMapCreate(ctx, nullptr)) return rc;
    cmap = zpCMapCurrent(ctx);
  }
  if (!cmap->cidSystemInfo) {
    ZPObj* info = zpParseContextLookup(ctx, zpNameIntern("CIDSystemInfo"));
    if (info && info->kind == ZPOBJ_DICT && !inScratch(ctx, info->payload.dict)) cmap->cidSystemInfo = info->payload.dict;
  }
  ZPObj count{};
  if (!popValue(ctx, &count)) return dvkErrorCodeOr(DVK_ERR_STACK_UNDERFLOW);
  int rc = 0;
  if (readBlockAtOnce(ctx, cmap, &rc)) return rc;
  ZPCMapStack* stack = zpCMapStackOf(ctx);
  if (ctx->pool != cmap->scratch) {
    if (!stack->savedPool) stack->savedPool = ctx->pool;
    ctx->pool = cmap->scratch;
  }
  ZPObj mark{};
  mark.kind = ZPOBJ_MARK;
  return zpParseContextPush(ctx, &mark);
}

int zpCMapEndCodespaceOp(ZPParseContext* ctx, ZPObj*) {
  ZPCMap* cmap = zpCMapCurrent(ctx);
  if (!cmap) return failTr(DVK_ERR_NO_SUCH_OBJECT, "No current cmap");
  int rc = 0;
  bool atMark = false;
  while (!rc) {
    ZPObj high{}, low{};
    if (!popValue(ctx, &high)) return dvkErrorCodeOr(DVK_ERR_STACK_UNDERFLOW);
    if ((atMark = high.kind == ZPOBJ_MARK)) break;
    if (!popValue(ctx, &low)) return dvkErrorCodeOr(DVK_ERR_STACK_UNDERFLOW);
    if (!isString(low) || !isString(high)) {
      rc = failTr(DVK_ERR_TYPE_CHECK, "Code space range arguments must be strings");
      break;
    }
    uint32_t lo = zpStringToCode(low.payload.str), hi = zpStringToCode(high.payload.str);
    if (lo > hi) continue;  // a reversed range holds no code
    rc = zpCMapAddCodespace(cmap, lo, hi, std::max(stringBytes(low), stringBytes(high)));
  }
  endBlock(ctx, cmap, atMark);
  return rc;
}

int zpCMapEndCidCharOp(ZPParseContext* ctx, ZPObj*) {
  ZPCMap* cmap = zpCMapCurrent(ctx);
  if (!cmap) return failTr(DVK_ERR_NO_SUCH_OBJECT, "No current cmap");
  int rc = 0;
  bool atMark = false;
  while (!rc) {
    ZPObj dst{}, src{};
    if (!popValue(ctx, &dst)) return dvkErrorCodeOr(DVK_ERR_STACK_UNDERFLOW);
    if ((atMark = dst.kind == ZPOBJ_MARK)) break;
    if (!popValue(ctx, &src)) return dvkErrorCodeOr(DVK_ERR_STACK_UNDERFLOW);
    if (dst.kind != ZPOBJ_INT || dst.payload.i < 0 || dst.payload.i > UINT32_MAX) {
      rc = failTr(DVK_ERR_TYPE_CHECK, "CIDChar dst must be integer");
    } else if (!isString(src)) {
      rc = failTr(DVK_ERR_TYPE_CHECK, "<Src> must be hex string");
    } else {
      uint32_t code = zpStringToCode(src.payload.str);
      rc = zpCMapAddRange(cmap, code, code, static_cast<uint32_t>(dst.payload.i));
    }
  }
  endBlock(ctx, cmap, atMark);
  return rc;
}

int zpCMapEndBfCharOp(ZPParseContext* ctx, ZPObj*) {
  ZPCMap* cmap = zpCMapCurrent(ctx);
  if (!cmap) return failTr(DVK_ERR_NO_SUCH_OBJECT, "No current cmap");
  int rc = 0;
  bool atMark = false;
  while (!rc) {
    ZPObj dst{}, src{};
    if (!popValue(ctx, &dst)) return dvkErrorCodeOr(DVK_ERR_STACK_UNDERFLOW);
    if ((atMark = dst.kind == ZPOBJ_MARK)) break;
    if (!popValue(ctx, &src)) return dvkErrorCodeOr(DVK_ERR_STACK_UNDERFLOW);
    if (!isString(src)) {
      rc = failTr(DVK_ERR_TYPE_CHECK, "<Src> must be hex string");
      break;
    }
    uint32_t code = zpStringToCode(src.payload.str);
    if (dst.kind == ZPOBJ_NAME) {
      rc = zpCMapAddName(cmap, code, dst.payload.name);
    } else if (isString(dst)) {
      rc = zpCMapAddString(cmap, code, dst.payload.str);
    } else {
      // The rest of the block is dropped with the scratch pool it lives in.
      dvkTrace(__FILE__, __LINE__, "Bad parameter to endbfchar\n");
      break;
    }
  }
  endBlock(ctx, cmap, atMark);
  return rc;
}

int zpCMapEndRangeOp(ZPParseContext* ctx, ZPObj*) {
  ZPCMap* cmap = zpCMapCurrent(ctx);
  if (!cmap) return failTr(DVK_ERR_NO_SUCH_OBJECT, "No current cmap");
  int rc = 0;
  bool atMark = false;
  while (!rc) {
    ZPObj dst{}, high{}, low{};
    if (!popValue(ctx, &dst)) return dvkErrorCodeOr(DVK_ERR_STACK_UNDERFLOW);
    if ((atMark = dst.kind == ZPOBJ_MARK)) break;
    if (!popValue(ctx, &high) || !popValue(ctx, &low)) return dvkErrorCodeOr(DVK_ERR_STACK_UNDERFLOW);
    if (!isString(low) || !isString(high)) {
      rc = failTr(DVK_ERR_TYPE_CHECK, "srcCodeLow & srcCodeHight must be strings");
      break;
    }
    uint32_t lo = zpStringToCode(low.payload.str), hi = zpStringToCode(high.payload.str);
    if (lo > hi) continue;  // a reversed range holds no code
    if (dst.kind == ZPOBJ_INT && dst.payload.i >= 0 && dst.payload.i <= UINT32_MAX) {
      rc = zpCMapAddRange(cmap, lo, hi, static_cast<uint32_t>(dst.payload.i));
    } else if (isString(dst)) {
      rc = zpCMapAddRangeString(cmap, lo, hi, dst.payload.str);
    } else if (dst.kind == ZPOBJ_ARRAY && dst.payload.array) {
      rc = zpCMapAddRangeToArray(cmap, lo, hi, dst.payload.array);
    } else {
      rc = failTr(DVK_ERR_TYPE_CHECK, "Invalid/Unsupported type for CMAP dst");
    }
  }
  endBlock(ctx, cmap, atMark);
  return rc;
}

int zpCMapBeginNotdefOp(ZPParseContext* ctx, ZPObj*) {
  ZPObj count{};
  if (!popValue(ctx, &count)) return dvkErrorCodeOr(DVK_ERR_STACK_UNDERFLOW);
  ZPObj mark{};
  mark.kind = ZPOBJ_MARK;
  return zpParseContextPush(ctx, &mark);
}

int zpCMapFindResourceOp(ZPParseContext* ctx, ZPObj*) {
  if (int rc = zpParseContextPopN(ctx, 2)) return rc;
  ZPDict* dict = zpDictCreate(ctx->doc);
  if (!dict) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPObj value{};
  return zpParseContextPush(ctx, zpObjSetDict(dict, &value));
}

int zpCMapDefineResourceOp(ZPParseContext* ctx, ZPObj*) {
  if (int rc = zpParseContextPopN(ctx, 3)) return rc;
  ZPObj null{};
  return zpParseContextPush(ctx, &null);
}

int zpCMapDictOp(ZPParseContext* ctx, ZPObj*) {
  ZPObj n{};
  if (!popValue(ctx, &n)) return dvkErrorCodeOr(DVK_ERR_STACK_UNDERFLOW);
  if (n.kind != ZPOBJ_INT) return failTr(DVK_ERR_TYPE_CHECK, "Number required for <dict>");
  ZPDict* dict = zpDictCreate(ctx->doc);
  if (!dict) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPObj value{};
  return zpParseContextPush(ctx, zpObjSetDict(dict, &value));
}

int zpCMapBeginDictOp(ZPParseContext* ctx, ZPObj*) {
  ZPObj dict{};
  if (!popValue(ctx, &dict)) return dvkErrorCodeOr(DVK_ERR_STACK_UNDERFLOW);
  if (dict.kind != ZPOBJ_DICT || !dict.payload.dict) return failTr(DVK_ERR_TYPE_CHECK, "Dictionary required for <begin>");
  if (valueInScratch(ctx, dict)) return failTr(DVK_ERR_TYPE_CHECK, "Dictionary of a range block for <begin>");
  return zpParseContextDictPush(ctx, dict.payload.dict);
}

int zpCMapEndDictOp(ZPParseContext* ctx, ZPObj*) {
  if (!zpParseContextDictPop(ctx)) return dvkErrorCodeOr(DVK_ERR_STACK_UNDERFLOW);
  return 0;
}

int zpCMapDefOp(ZPParseContext* ctx, ZPObj*) {
  ZPObj value{}, key{};
  if (!popValue(ctx, &value)) return dvkErrorCodeOr(DVK_ERR_STACK_UNDERFLOW);
  if (!popValue(ctx, &key)) {
    dvkErrorClear();
    return 0;
  }
  if (key.kind != ZPOBJ_NAME) return failTr(DVK_ERR_TYPE_CHECK, "Name required for <def>");
  ZPDict* dict = ctx->dictTop >= 0 ? ctx->dictStack[ctx->dictTop] : nullptr;
  if (!dict) return failTr(DVK_ERR_NO_SUCH_OBJECT, "No current dictionary");
  if (valueInScratch(ctx, value)) return failTr(DVK_ERR_TYPE_CHECK, "Value of a range block for <def>");
  return zpDictPut(dict, key.payload.name, &value);
}

int zpCMapPopOp(ZPParseContext* context, ZPObj*) {
  if (zpParseContextCount(context) < 1) {
    DVKERR(DVK_ERR_STACK_UNDERFLOW, "pop");
    return DVK_ERR_STACK_UNDERFLOW;
  }
  zpParseContextPop(context);
  return 0;
}

int zpCMapDupOp(ZPParseContext* context, ZPObj*) {
  if (zpParseContextCount(context) < 1) {
    DVKERR(DVK_ERR_STACK_UNDERFLOW, "dup");
    return DVK_ERR_STACK_UNDERFLOW;
  }
  // Copied first: the push may grow the stack and move the top.
  ZPObj top = *zpParseContextPeek(context, 0);
  return zpParseContextPush(context, &top);
}
