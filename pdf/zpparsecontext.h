// The parse context (the state of one interpreter: stacks, scratch memory, document and content
// target) and the interpreter loop that runs its exec stack.
#pragma once
#include <cstdint>
#include "pdf/zpfobject.h"

struct DVKChain;
struct ZPDict;
struct ZPDoc;
struct ZPFeed;
struct ZPMatrix;
struct ZPName;
struct ZPStream;
struct ZPString;

enum {
  ZP_SCRATCH_SIZE = 262144,      // token buffer
  ZP_TOKEN_MAX = 262139,         // longest token the tokenizer collects
  ZP_OPSTACK_INITIAL = 1024,     // operand stack at creation; it doubles when full
  ZP_OPSTACK_MAX = 1 << 20,      // hostile input cannot make the operand stack grow past this
  ZP_DICTSTACK_SIZE = 512,
  ZP_EXECSTACK_SIZE = 100,
  ZP_TAGSTACK_SIZE = 1000,
  ZP_LAYERSTACK_SIZE = 100,
};

// Work bound of one outermost interpreter run: procedure items executed, passes of loop bodies
// and operands copied. Loops and recursive procedures in hostile texts end with DVK_ERR_LIMIT_CHECK
// when it runs out; real files use a tiny fraction of it.
constexpr int64_t ZP_EXEC_BUDGET = 20000000;

// Work bound of one page's content interpretation: tokens (operands and operators) read from its
// content streams and the forms they run, all together; each form run costs ZP_FORM_RUN_COST more
// for its set-up (a saved graphics state, a group), and each saved graphics state
// ZP_GSTATE_SAVE_COST more (q copies the whole state, and its Q copies it back). Real content holds
// 5 to 7 bytes per token, so pages of up to about 200 MB of content pass (a page that draws more
// than a few million visuals meets the memory bound below first); the densest hostile content (2
// bytes per token, such as "0 w" or "q Q" repeated) ends with DVK_ERR_LIMIT_CHECK after about
// 80 MB, in seconds, instead of running on for minutes; a page may run 200,000 forms, and forms
// that draw each other several times cannot cost 2^depth.
constexpr int64_t ZP_CONTENT_BUDGET = 40000000;
constexpr int64_t ZP_FORM_RUN_COST = 200;
constexpr int64_t ZP_GSTATE_SAVE_COST = 3;
// Memory the display list of one page's content interpretation may take (what it holds of the
// context's pool, where the visuals go), looked at every ZP_CONTENT_MEMORY_STRIDE tokens: a
// visual costs some hundreds of bytes, so content drawing a few million of them (a stream that
// inflates to a gigabyte of "0 0 m 1 1 l S") ends with DVK_ERR_LIMIT_CHECK before it takes
// gigabytes, while pages of half a million paths (maps, drawings) and text runs pass. With the
// pool's own overhead and the rest of the program the process then stays under 512 MB.
constexpr int64_t ZP_CONTENT_MEMORY = int64_t{448} << 20;
constexpr int64_t ZP_CONTENT_MEMORY_STRIDE = 1 << 16;
// The memory a form run adds to the display list, in bytes per unit of the content budget, counted
// from the form's second run on the page: a form drawn again and again (forms that draw each other
// several times) then ends with DVK_ERR_LIMIT_CHECK before its copies take more than about
// ZP_CONTENT_BUDGET * ZP_FORM_BYTES_PER_UNIT bytes, while content read once (a whole page held in
// one form) costs its tokens only, as on the page itself.
constexpr int64_t ZP_FORM_BYTES_PER_UNIT = 1;
// Decoded form data kept in memory per page interpretation, so that a form drawn again is not
// reopened and decoded from the file: forms up to ZP_FORM_CACHE_ITEM bytes, ZP_FORM_CACHE_TOTAL
// bytes in all; larger forms are read through their filter chain at every run.
constexpr int64_t ZP_FORM_CACHE_ITEM = 16 << 20;
constexpr int64_t ZP_FORM_CACHE_TOTAL = 64 << 20;
// Decoded form data kept for the whole document (in its file's parse context), so that a form every
// page draws (a letterhead, a logo) is decoded once rather than once a page: forms up to
// ZP_FORM_STORE_ITEM bytes, at most ZP_FORM_STORE_COUNT of them and ZP_FORM_STORE_TOTAL bytes in
// all, the least recently used going first. Only data read from the document's own file is kept,
// under what makes it (the file as the document's streams read it, the raw range, the object, the
// decryption, the filters and their parameters, the decoder chain), never under the stream record:
// a form whose data or filters an edit changed reads as another and is decoded again, and a record
// reused for other data never meets the old data. Data a decoder cut short is never kept. The
// store is shared by the threads reading the document's pages (a lock guards it; what it hands out
// stays valid while the page interpretation holding it runs, whatever the store drops meanwhile).
constexpr int64_t ZP_FORM_STORE_ITEM = 1 << 20;
constexpr int64_t ZP_FORM_STORE_TOTAL = 16 << 20;
constexpr int32_t ZP_FORM_STORE_COUNT = 4096;

struct ZPFormCache;
struct ZPFormStore;

// What a marked-content mark did when it opened; its EMC reads them back.
enum : uint8_t {
  ZP_MARK_PUSHED_LAYER = 1,    // pushed a layer on the layer stack
  ZP_MARK_OPENED_GROUP = 2,    // opened a DravikGroup group
  ZP_MARK_NO_VISUAL = 4,       // made no mark visual, so its EMC makes none either
};

// Text-marker flags of the pending text values.
enum : uint32_t {
  ZP_TEXT_LINE_BREAK = 0x8,
  ZP_TEXT_LINE_WRAP = 0x10,
  ZP_TEXT_TAB = 0x20,
  ZP_TEXT_TAB_TRAILERS = 0x40,
  ZP_TEXT_PARA_BREAK = 0x80,
  ZP_TEXT_LINE_HYPHEN = 0x400,
  ZP_TEXT_SPACE = 0x2000,
  ZP_TEXT_LTR = 0x4000,
  ZP_TEXT_RTL = 0x8000,
};

struct ZPParseContext {
  char* scratch;               // ZP_SCRATCH_SIZE bytes, the token being read
  char* currentToken;          // last token read (points into scratch)
  int32_t quiet;               // BX/EX nesting: unknown tokens pass silently while not 0
  DVKChain* pool;              // value pool, not owned

  ZPObj* opStack;              // owned
  int32_t opCapacity;
  int32_t opTop;               // -1 when empty

  ZPDict* dictStack[ZP_DICTSTACK_SIZE];
  int32_t dictTop;

  ZPObj execStack[ZP_EXECSTACK_SIZE];
  int32_t execTop;

  ZPObj tagStack[ZP_TAGSTACK_SIZE];
  uint8_t tagMarks[ZP_TAGSTACK_SIZE];  // what each mark did when it opened (ZP_MARK_* bits), so
                                       // that its EMC undoes exactly that
  int32_t tagTop;
  int32_t tagFloor;            // marks below it belong to the content that ran the current form

  void* layerStack[ZP_LAYERSTACK_SIZE];  // optional-content groups
  int32_t layerTop;

  int32_t workIndex;           // -1 at creation; CMap operators and the content writer
  void* workData;

  ZPDict* ocCacheDict;         // last membership dictionary tested
  int32_t ocCacheHidden;
  uint32_t ocCacheStates;      // the document's layer-state counter when the answer was cached

  // Pending values for the next text visual, set by the private text markers of marked content.
  uint32_t textFlags;          // ZP_TEXT_* bits
  int32_t textTabCount;
  int32_t textLineCount;
  int32_t textGalleyId;
  ZPDict* textParaStyle;
  ZPDict* textAttribs;
  float fontSizeOverride;      // DravikFontSize; 0 when none

  int32_t objNum;              // indirect object being read (0: none)
  int32_t objGen;
  uint32_t lastObjId;          // packed id of the last object ended by endobj

  int32_t formNumber;          // form state of content parsing
  void* formData;
  void* formResources;

  int32_t arrayMarkDepth;      // depth number of the array or procedure being built

  void* gsNesting;             // graphics-state nesting record (q/Q, content writer)
  int32_t gsIndex;

  void* fontDef;               // font being defined (definefont, built-in fonts)
  void* fontDefData;

  int32_t daMode;              // appearance-string mode
  int32_t cmapMode;            // embedded CMap mode: a NUL byte ends a token
  int32_t procDepth;           // open '{'

  void* target;                // content target (a ZPPage or a record of its layout), not owned
  ZPDoc* doc;                  // not owned

  int64_t tokenLength;         // length of currentToken
  int32_t execNesting;         // zpScanExec calls active on this context
  int64_t budget;              // work left in the outermost run
  int64_t budgetLimit;         // budget given to each outermost run (ZP_EXEC_BUDGET at creation)

  // Content interpretation (contexts with a target): renewed when a page's interpretation starts
  // and ends (zpParseContextResetObjState, zpParseContextReset).
  int64_t contentBudget;       // content work left (tokens, form runs)
  int64_t contentBudgetLimit;  // budget given at each renewal (ZP_CONTENT_BUDGET at creation)
  int64_t formDepthFailures;   // form runs refused for depth so far
  int64_t formBytesCharged;    // display-list bytes of form runs spent from the content budget so far
  ZPFormCache* formCache;      // forms read (their data, their depth failures); owned
  ZPFormStore* formStore;      // the document's decoded forms (its file's context only); owned,
                               // made on first use (atomically: pages are read on several threads)
};

ZPParseContext* zpParseContextCreate(ZPDoc* doc, void* target, DVKChain* pool);
// Empties the stacks; outside a run it also renews the content budget and forgets the forms read.
void zpParseContextReset(ZPParseContext* ctx);
void zpParseContextClearStacks(ZPParseContext* ctx);
void zpParseContextFree(ZPParseContext* ctx);

// Operand stack. Popped and peeked slots stay valid until the next push.
int zpParseContextPush(ZPParseContext* ctx, const ZPObj* value);
ZPObj* zpParseContextPop(ZPParseContext* ctx);
ZPObj* zpParseContextPeek(ZPParseContext* ctx, int n);
int zpParseContextCount(ZPParseContext* ctx);
void zpParseContextClear(ZPParseContext* ctx);
int zpParseContextPopN(ZPParseContext* ctx, int n);

int zpParseContextExecPush(ZPParseContext* ctx, const ZPObj* entry);
ZPObj* zpParseContextExecPop(ZPParseContext* ctx);

int zpParseContextDictPush(ZPParseContext* ctx, ZPDict* dict);
ZPDict* zpParseContextDictPop(ZPParseContext* ctx);
// n places below the top (0 = top).
ZPDict* zpParseContextDictPeek(ZPParseContext* ctx, int n);
// The value under name in the topmost dictionary of the dictionary stack that has it, or NULL.
ZPObj* zpParseContextLookup(ZPParseContext* ctx, ZPName* name);

// Pushes a marked-content tag (a name or a property dictionary) and records it in the tag catalogue
// of the document's structure (1000 tags at most: DVK_ERR_STACK_OVERFLOW "Tag Stack"); 0 or the
// catalogue's error.
int zpParseContextTagPush(ZPParseContext* ctx, const ZPObj* tag);
// The same, with what the mark did (ZP_MARK_* bits) kept beside it.
int zpParseContextTagPushMark(ZPParseContext* ctx, const ZPObj* tag, uint8_t marks);
ZPObj* zpParseContextTagPop(ZPParseContext* ctx);
// Pops the top tag and gives what its mark did (0 for an empty stack, which records
// DVK_ERR_STACK_UNDERFLOW).
ZPObj* zpParseContextTagPopMark(ZPParseContext* ctx, uint8_t* marks);
ZPObj* zpParseContextGetTagState(ZPParseContext* ctx, int* locked, int* redacted);
void* zpParseContextGetLayer(ZPParseContext* ctx);
// Pushes and pops of the layer stack (marked-content operators).
int zpParseContextLayerPush(ZPParseContext* ctx, void* group);
void* zpParseContextLayerPop(ZPParseContext* ctx);
// 1 when that very dictionary (identity, not an equal copy) is on the layer stack, else 0 (also for
// an empty stack or a null argument). The parser asks before it opens a layer, so that a layer
// already open is neither pushed again nor made its own parent.
int zpParseContextHasLayer(ZPParseContext* ctx, ZPDict* ocDict);

// The feed of the innermost stream entry on the exec stack, or NULL.
ZPFeed* zpParseContextGetStream(ZPParseContext* ctx);
DVKChain* zpParseContextSetPool(ZPParseContext* ctx, DVKChain* pool);
DVKChain* zpParseContextGetPool(ZPParseContext* ctx);
void* zpParseContextGetTarget(ZPParseContext* ctx);
void zpParseContextSetDAMode(ZPParseContext* ctx, int on);
int zpParseContextGetDAMode(ZPParseContext* ctx);
// Clears the graphics-state nesting record and the layer stack; outside a run it also renews the
// content budget and forgets the forms read (a page's interpretation starts with it).
void zpParseContextResetObjState(ZPParseContext* ctx);
void* zpParseContextGetObjState(ZPParseContext* ctx, int* index);
void zpParseContextSetObjState(ZPParseContext* ctx, void* state, int index);
void zpParseContextClearOCCache(ZPParseContext* ctx);
// Pops f, e, d, c, b, a (f on top).
int zpParseContextPopMatrix(ZPParseContext* ctx, ZPMatrix* matrix);

int getRealArgArray(ZPParseContext* ctx, float* floats, int maximum, int count);
int getRealFromObj(float* out, const ZPObj* value);
int32_t zpObjIntValue(const ZPObj* value);
float zpObjRealValue(const ZPObj* value);

// ---- Content work ---------------------------------------------------------------------------------
// Spends units of the content budget: 0, or DVK_ERR_LIMIT_CHECK "Content work limit exceeded"
// (recorded) when the budget runs out. A context without a target spends nothing.
int zpParseContextSpendContent(ZPParseContext* ctx, int64_t units);
// Whether the content budget has run out (DVK_ERR_LIMIT_CHECK ends every run on the context until
// renewal).
int zpParseContextContentExhausted(ZPParseContext* ctx);
// The decoded data of a form (read through its filter chain once, then kept until the next
// renewal, and in the document's store for later pages, from which it comes when another page read
// it); NULL when it is larger than the cache allows or cannot be read (the caller then reads the
// form through its chain). The string stays valid until the next renewal.
ZPString* zpParseContextFormData(ZPParseContext* ctx, ZPStream* form);
// The smallest form depth (forms open when it was run) at which the form failed for depth since
// the last renewal; INT32_MAX when it has not.
int32_t zpParseContextFormFailedDepth(ZPParseContext* ctx, ZPStream* form);
// Notes that the form failed for depth when run with depth forms open.
void zpParseContextNoteFormDepthFailure(ZPParseContext* ctx, ZPStream* form, int32_t depth);
// Where a form run starts in the memory of the display list (pool, the chain its visuals go to).
struct ZPFormRunMark {
  int64_t poolBytes;  // bytes in use in the pool at the start
  int64_t charged;    // the context's formBytesCharged at the start
  int32_t earlierRuns;  // runs of the form before this one since the last renewal
};
// Starts a form run: notes the run and where it starts.
ZPFormRunMark zpParseContextFormRunBegin(ZPParseContext* ctx, ZPStream* form, const DVKChain* pool);
// Ends a form run: when the form ran before, the bytes the run added to the pool, less those its own
// nested runs already spent, are spent from the content budget (ZP_FORM_BYTES_PER_UNIT). 0, or
// DVK_ERR_LIMIT_CHECK (recorded) when the budget runs out.
int zpParseContextFormRunEnd(ZPParseContext* ctx, const DVKChain* pool, const ZPFormRunMark& mark);

// Runs the exec stack until the innermost stream has no further token, the exec stack is empty, or
// (strict mode) a stop entry. tolerant 0 = strict: the first failing operator ends the run with its
// code; 1 = tolerant: failing operators are skipped, except out of memory (DVK_ERR_NO_MEMORY) and an
// exhausted work budget (DVK_ERR_LIMIT_CHECK). In both modes the first ten unknown tokens read from a
// stream are passed over and the eleventh ends the run with DVK_ERR_NO_SUCH_OBJECT; an unknown name
// run from inside a procedure ends it with DVK_ERR_NO_SUCH_OBJECT.
int zpScanExec(ZPParseContext* ctx, int tolerant);

