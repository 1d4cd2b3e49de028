// The parse context: its stacks and the interpreter loop.
#include "pdf/zpparsecontext.h"

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfile.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpscan.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/zpmatrix.h"

// The forms read during one page's interpretation: their decoded data and the smallest depth at
// which each failed for depth. Entries are keyed by the stream record and checked against its
// dictionary and data position, so that a record reused for other data is read again.
// Decoded form data: a heap string (one block), shared between the document's store and the page
// interpretations using it.
using ZPFormData = std::shared_ptr<ZPString>;

// Belongs to one parse context and counts, in bytes, the decoded data its entries hold. formEntry
// hands out pointers to entries; they stay good while other forms are added, because an
// unordered_map does not move its elements when it grows. Deleting the cache ends those pointers
// and the data pointers taken from it.
struct ZPFormCache {
  struct Entry {
    ZPDict* dict = nullptr;
    int64_t dataOffset = 0;
    int64_t length = 0;
    ZPFormData data;
    bool notKept = false;      // too large or unreadable: read through the chain
    // INT32_MAX stands for no failure noted, so any real depth compares as smaller.
    int32_t failedDepth = INT32_MAX;
    // Runs begun so far. The value before the increment tells a first run, which is not charged
    // for its memory, from a repeat.
    int32_t runs = 0;
  };
  std::unordered_map<const ZPStream*, Entry> forms;
  int64_t bytes = 0;
};

// The document's decoded forms (see ZP_FORM_STORE_ITEM), named by what makes their data.
struct ZPFormStore {
  // Two streams with equal keys share one decoded string, so whatever can change the decoded bytes
  // has to be part of the key, of operator== and of the hash's input.
  struct Key {
    uint64_t group = 0;    // the file feeds' group: the document's file as its streams read it
    int64_t start = 0;     // the raw data's range in the file
    int64_t size = 0;
    uint32_t object = 0;   // the stream's object (its decryption key)
    uint8_t decrypting = 0;
    std::string chain;     // the decoder feeds' kinds, then the filters and their parameters
    bool operator==(const Key& other) const {
      return group == other.group && start == other.start && size == other.size && object == other.object &&
             decrypting == other.decrypting && chain == other.chain;
    }
  };
  struct KeyHash {
    size_t operator()(const Key& key) const {
      size_t h = std::hash<std::string>()(key.chain);
      // The object number is widened before the shift so that its top bit is kept, and the
      // decrypting flag takes the freed low bit: object 12 with decryption gives 25, without it
      // 24.
      for (uint64_t v : {key.group, static_cast<uint64_t>(key.start), static_cast<uint64_t>(key.size),
                         static_cast<uint64_t>(key.object) << 1 | key.decrypting})
        h = (h ^ std::hash<uint64_t>()(v)) * 0x100000001b3ull;
      return h;
    }
  };
  struct Item {
    ZPFormData data;
    std::list<Key>::iterator use;  // its place in uses
  };
  // Guards items, uses and bytes together. A look-up needs it as well, since it reorders uses.
  std::mutex lock;
  std::unordered_map<Key, Item, KeyHash> items;
  // Holds the same keys as items, one node for each, so the front names the next item to drop.
  std::list<Key> uses;  // least recently used first
  int64_t bytes = 0;

  ZPFormData find(const Key& key) {
    std::lock_guard<std::mutex> guard(lock);
    auto found = items.find(key);
    if (found == items.end()) return nullptr;
    // splice relinks the node without copying it, so the iterator stored in the item still points
    // at its key after the move to the recently used end.
    uses.splice(uses.end(), uses, found->second.use);
    return found->second.data;
  }
  // Drops the least recently used items until the new one fits both the byte total and the item
  // count. Data above the limit for one item is left out before the lock is taken. May throw
  // std::bad_alloc, which zpParseContextFormData catches.
  void add(const Key& key, const ZPFormData& data) {
    auto length = static_cast<int64_t>(data->length);
    if (length > ZP_FORM_STORE_ITEM) return;
    std::lock_guard<std::mutex> guard(lock);
    if (items.count(key)) return;  // another thread read it meanwhile
    while (!uses.empty() && (bytes + length > ZP_FORM_STORE_TOTAL ||
                             items.size() >= static_cast<size_t>(ZP_FORM_STORE_COUNT))) {
      auto oldest = items.find(uses.front());
      // The length has to be read before the erase, which gives up the store's reference. A page
      // still using the dropped data holds a reference of its own, so its bytes live on.
      bytes -= static_cast<int64_t>(oldest->second.data->length);
      items.erase(oldest);
      uses.pop_front();
    }
    uses.push_back(key);
    // The iterator names the key just appended, which is how find reaches the list node without a
    // search.
    items.emplace(key, Item{data, std::prev(uses.end())});
    bytes += length;
  }
};

namespace {

// Appends what decides a filter value's meaning (names, numbers, arrays and dictionaries of them,
// references resolved once); false for a value too deep or too large to name a form's data by.
bool describeValue(ZPDoc* doc, const ZPObj* value, int depth, std::string* out) {
  // An absent value still writes a mark, so the values after it cannot be mistaken for it: a
  // missing Filter followed by some DecodeParms reads differently from that same value under
  // Filter.
  if (!value) {
    out->push_back('-');
    return true;
  }
  // Resolving happens at depth 0 alone and the target is described at depth 1, so a reference that
  // leads to another reference cannot loop. Deeper references are written as the reference itself.
  if (value->kind == ZPOBJ_REF && depth == 0) {
    out->push_back('R');
    return describeValue(doc, zpDocGetObj(doc, value->payload.ref), depth + 1, out);
  }
  // The kind goes first so that values of different kinds with the same payload bytes, such as the
  // integer 1 and a real with that bit pattern, give different text.
  out->push_back(static_cast<char>(value->kind));
  switch (value->kind) {
    case ZPOBJ_NULL:
      return true;
    case ZPOBJ_NAME:
      out->append(zpNameGetStr(value->payload.name));
      // The terminator keeps neighbouring names apart: without it the names AB, C and A, BC could
      // run together.
      out->push_back(0);
      return true;
    case ZPOBJ_BOOL:
    case ZPOBJ_INT:
      out->append(reinterpret_cast<const char*>(&value->payload.i), sizeof(value->payload.i));
      return true;
    case ZPOBJ_REAL:
      out->append(reinterpret_cast<const char*>(&value->payload.f), sizeof(value->payload.f));
      return true;
    case ZPOBJ_REF:
      out->append(reinterpret_cast<const char*>(&value->payload.ref), sizeof(value->payload.ref));
      return true;
    case ZPOBJ_ARRAY: {
      const ZPArray* array = value->payload.array;
      // Containers are accepted at depths 0 to 2. A reference uses up one level: reference to
      // array (1) holding a dictionary (2) passes, but an array inside that dictionary (3) makes
      // the whole description fail.
      if (!array || depth >= 3 || array->count > 64) return false;
      for (int32_t i = 0; i < array->count; i++)
        if (!describeValue(doc, &array->items[i], depth + 1, out)) return false;
      out->push_back(']');
      return true;
    }
    case ZPOBJ_DICT: {
      ZPDict* dict = value->payload.dict;
      if (!dict || depth >= 3 || zpDictGetCount(dict) > 64) return false;
      // Entries are written in the dictionary's own order, so equal dictionaries with a different
      // entry order may get different keys. That costs a second decoding, not a wrong match.
      for (ZPDictEntry* e = zpDictFirstEntry(dict); e; e = zpDictNextEntry(e)) {
        out->append(e->key);
        out->push_back(0);
        if (!describeValue(doc, &e->value, depth + 1, out)) return false;
      }
      out->push_back('>');
      return true;
    }
    default:
      return false;
  }
}

// The store's name for the form's decoded data; false when the data is not the document's file's
// own (memory, a file of its own, an external file) or cannot be named.
bool formStoreKey(ZPDoc* doc, ZPStream* form, ZPFormStore::Key* key) {
  // Walks from the outermost decoder down to the feed that has none beneath it, noting each
  // decoder's kind, then takes the raw range, the decryption state and the filter entries. On
  // false the key may be partly filled and must not be used.
  if (!doc || !form->dict || !form->feed) return false;
  ZPFeed* base = form->feed;
  int guard = 0;
  for (; base->underlying; base = base->underlying) {
    // Bounds the walk: a chain with more than 64 decoders above its base gets no key.
    if (++guard > 64) return false;
    key->chain.push_back(static_cast<char>(base->kind));
  }
  key->group = zpFileFeedGroup(base);
  if (!key->group) return false;
  key->start = base->start;
  key->size = base->size;
  key->object = zpStreamGetID(form);
  key->decrypting = zpFileFeedIsDecrypting(base) ? 1 : 0;
  key->chain.push_back('|');
  // The fixed order is part of the key's meaning: the names themselves are not written, so a
  // value's place in the sequence tells which entry it came from.
  static const char* const kFilterKeys[] = {"Filter", "DecodeParms", "F", "FFilter", "FDecodeParms", "DP"};
  for (const char* name : kFilterKeys) {
    // A name that was never interned cannot be a key of this dictionary, so it is described as
    // absent without a search.
    ZPName* interned = zpNameFind(name);
    ZPDictEntry* entry = interned ? zpDictFind(form->dict, interned) : nullptr;
    if (!describeValue(doc, entry ? &entry->value : nullptr, 0, &key->chain)) return false;
  }
  return true;
}

// The store of the document the context reads, made on first use; NULL without a document (or
// memory).
ZPFormStore* formStoreOf(ZPParseContext* ctx) {
  // The store hangs on the parse context of the document's file, not on the caller's context, so
  // that page contexts of the same document find the same one.
  ZPParseContext* owner = ctx->doc ? zpDocFile(ctx->doc)->parseContext : nullptr;
  if (!owner) return nullptr;
  // The acquire load pairs with the exchange below: a thread that sees the pointer also sees the
  // finished store behind it.
  ZPFormStore* store = __atomic_load_n(&owner->formStore, __ATOMIC_ACQUIRE);
  if (store) return store;
  auto* made = new (std::nothrow) ZPFormStore();
  if (!made) return nullptr;
  ZPFormStore* expected = nullptr;
  // One thread's store is installed. For the others the exchange fails and writes the installed
  // pointer into expected, which is returned after their own copy is deleted.
  if (__atomic_compare_exchange_n(&owner->formStore, &expected, made, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
    return made;
  delete made;  // another thread made it first
  return expected;
}

// Whether a decoder of the chain ended its data early (the chain's failure, without recording it).
bool chainFailed(ZPFeed* feed) {
  // The step limit ends the walk after 64 feeds, in line with the limit in formStoreKey.
  int guard = 0;
  for (ZPFeed* f = feed; f && guard < 64; f = f->underlying, guard++)
    if (f->failure) return true;
  return false;
}

}  // namespace

namespace {

// A new page interpretation: full content budget, no forms remembered. Never in the middle of a
// run, whose forms may be reading cached data.
void renewContentWork(ZPParseContext* ctx) {
  if (ctx->execNesting > 0) return;
  ctx->contentBudget = ctx->contentBudgetLimit;
  // This ends the string pointers handed out by zpParseContextFormData, which is why a run in
  // progress must block it. Data also held by the document's store survives there.
  delete ctx->formCache;
  ctx->formCache = nullptr;
}

// The cache entry of a form, created when missing; NULL when memory runs out.
ZPFormCache::Entry* formEntry(ZPParseContext* ctx, ZPStream* form) {
  if (!ctx->formCache) {
    ctx->formCache = new (std::nothrow) ZPFormCache();
    if (!ctx->formCache) return nullptr;
  }
  try {
    ZPFormCache::Entry& entry = ctx->formCache->forms[form];
    // A new entry has a null dictionary and zero ranges, so it normally differs from the form and
    // is filled in here. The same branch handles a stream record reused for other data.
    if (entry.dict != form->dict || entry.dataOffset != form->dataOffset || entry.length != form->length) {
      // The old data leaves the byte count before the entry is overwritten. The overwrite also
      // forgets notKept, the failed depth and the run count, which belonged to the earlier data.
      if (entry.data) ctx->formCache->bytes -= static_cast<int64_t>(entry.data->length);
      entry = ZPFormCache::Entry{};
      entry.dict = form->dict;
      entry.dataOffset = form->dataOffset;
      entry.length = form->length;
    }
    return &entry;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// A top of -1 means an empty stack. The slots, the operand stack's capacity, the budgets and the
// form cache are left alone. Without the dictionaries flag the dictionary stack keeps its
// contents.
void resetStacks(ZPParseContext* ctx, bool dictionaries) {
  ctx->opTop = -1;
  if (dictionaries) ctx->dictTop = -1;
  ctx->execTop = -1;
  ctx->tagTop = -1;
  ctx->tagFloor = 0;
  ctx->layerTop = -1;
  ctx->procDepth = 0;
  ctx->arrayMarkDepth = 0;
  ctx->quiet = 0;
  ctx->gsNesting = nullptr;
  ctx->gsIndex = 0;
  ctx->textFlags = 0;
  ctx->textTabCount = 0;
  ctx->textLineCount = 0;
  ctx->textAttribs = nullptr;
  ctx->textParaStyle = nullptr;
  ctx->fontSizeOverride = 0;
}

// Clears the record but for the stacks' slots (most of its size): only the slots up to a stack's
// top are ever read, and a context is made for every page record.
void clearAllButStacks(ZPParseContext* ctx) {
  // offsetof is dependable for standard-layout types, and the ranges below rest on it.
  static_assert(std::is_standard_layout_v<ZPParseContext>);
  auto* bytes = reinterpret_cast<unsigned char*>(ctx);
  auto clear = [bytes](size_t from, size_t to) { memset(bytes + from, 0, to - from); };
  // Each range runs from a stack's top index to the start of the next stack's slots. A field
  // placed between a slot array and its top index would be left uncleared, so new fields have to
  // go elsewhere in the record.
  clear(0, offsetof(ZPParseContext, dictStack));
  clear(offsetof(ZPParseContext, dictTop), offsetof(ZPParseContext, execStack));
  clear(offsetof(ZPParseContext, execTop), offsetof(ZPParseContext, tagStack));
  clear(offsetof(ZPParseContext, tagTop), offsetof(ZPParseContext, layerStack));
  clear(offsetof(ZPParseContext, layerTop), sizeof(ZPParseContext));
}

}  // namespace

// A document is required; target and pool are stored as given and may be null. Returns a context
// with empty stacks and a full content budget, or null when memory runs out. The work budget is
// filled by zpScanExec.
ZPParseContext* zpParseContextCreate(ZPDoc* doc, void* target, DVKChain* pool) {
  if (!doc) return nullptr;
  auto* ctx = static_cast<ZPParseContext*>(dvkMalloc(sizeof(ZPParseContext), "zpParseContextCreate"));
  if (!ctx) return nullptr;
  // Must come before the first failure exit: zpParseContextFree reads the form pointers, scratch
  // and opStack, and relies on those not yet set being null.
  clearAllButStacks(ctx);
  ctx->doc = doc;
  ctx->target = target;
  ctx->pool = pool;
  ctx->workIndex = -1;
  ctx->scratch = static_cast<char*>(dvkMalloc(ZP_SCRATCH_SIZE, "Scratch Memory"));
  ctx->opStack = static_cast<ZPObj*>(dvkMalloc(sizeof(ZPObj) * ZP_OPSTACK_INITIAL, "OpStack Size"));
  if (!ctx->scratch || !ctx->opStack) {
    zpParseContextFree(ctx);
    return nullptr;
  }
  ctx->scratch[0] = 0;
  ctx->currentToken = ctx->scratch;
  ctx->opCapacity = ZP_OPSTACK_INITIAL;
  ctx->budgetLimit = ZP_EXEC_BUDGET;
  ctx->contentBudgetLimit = ZP_CONTENT_BUDGET;
  ctx->contentBudget = ZP_CONTENT_BUDGET;
  resetStacks(ctx, true);
  return ctx;
}

// Empties the stacks, dictionaries included, and starts a new page's content work. While a run is
// active the stacks are still emptied, but the content budget and the form cache stay as they are.
void zpParseContextReset(ZPParseContext* ctx) {
  if (!ctx) return;
  resetStacks(ctx, true);
  renewContentWork(ctx);
}

// Keeps the dictionary stack, the content budget and the form cache, unlike zpParseContextReset.
void zpParseContextClearStacks(ZPParseContext* ctx) {
  if (ctx) resetStacks(ctx, false);
}

// Releases what the context owns; the document, target and pool belong to others. The form objects
// were made with new and need delete, while the buffers and the record itself came from dvkMalloc
// and go back through free. Freeing the file's own context ends the document's form store too.
void zpParseContextFree(ZPParseContext* ctx) {
  if (!ctx) return;
  delete ctx->formCache;
  delete ctx->formStore;
  std::free(ctx->scratch);
  std::free(ctx->opStack);
  std::free(ctx);
}

// ---- Operand stack ---------------------------------------------------------------------------

int zpParseContextPush(ZPParseContext* ctx, const ZPObj* value) {
  if (!ctx || !value) return 0;
  const ZPObj copy = *value;  // the value may be a slot of the stack that growth moves
  // opTop + 1 is the number of values held, so growth starts when every slot is taken. The limit
  // is tested on the capacity before it doubles.
  if (ctx->opTop + 1 >= ctx->opCapacity) {
    if (ctx->opCapacity >= ZP_OPSTACK_MAX) {
      DVKERR(DVK_ERR_STACK_OVERFLOW, "%s", zpGStrTr("Op Stack"));
      return DVK_ERR_STACK_OVERFLOW;
    }
    int32_t capacity = ctx->opCapacity * 2;
    auto* grown = static_cast<ZPObj*>(dvkMalloc(sizeof(ZPObj) * capacity, "op Stack expansion"));
    if (!grown) return DVK_ERR_NO_MEMORY;
    std::memcpy(grown, ctx->opStack, sizeof(ZPObj) * (ctx->opTop + 1));
    // Growth moves the stack: pointers from an earlier pop or peek are dead from here on, so
    // callers must copy a value they need after a push.
    std::free(ctx->opStack);
    ctx->opStack = grown;
    ctx->opCapacity = capacity;
    dvkTrace(__FILE__, __LINE__, "OP-STACK: Increased to %d items\n", capacity);
  }
  ctx->opStack[++ctx->opTop] = copy;
  return 0;
}

// The returned pointer is the vacated slot itself. Its value holds until the next push, which
// overwrites it or moves the stack.
ZPObj* zpParseContextPop(ZPParseContext* ctx) {
  if (!ctx) return nullptr;
  if (ctx->opTop < 0) {
    DVKERR(DVK_ERR_STACK_UNDERFLOW, "Operand stack");
    return nullptr;
  }
  return &ctx->opStack[ctx->opTop--];
}

// n counts down from the top, 0 being the top. An empty stack gives null without recording an
// error, so callers can probe for an optional operand; an n outside a non-empty stack does record
// one.
ZPObj* zpParseContextPeek(ZPParseContext* ctx, int n) {
  if (!ctx || ctx->opTop < 0) return nullptr;
  if (n < 0 || n > ctx->opTop) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("Stack peek"));
    return nullptr;
  }
  return &ctx->opStack[ctx->opTop - n];
}

int zpParseContextCount(ZPParseContext* ctx) { return ctx ? ctx->opTop + 1 : 0; }

void zpParseContextClear(ZPParseContext* ctx) {
  if (ctx) ctx->opTop = -1;
}

// Asking for more than is there empties the stack and reports underflow. With three values, n = 2
// leaves one, while n = 5 leaves none and returns the error.
int zpParseContextPopN(ZPParseContext* ctx, int n) {
  if (!ctx || n <= 0) return 0;
  if (n > ctx->opTop + 1) {
    ctx->opTop = -1;
    DVKERR(DVK_ERR_STACK_UNDERFLOW, "Operand stack");
    return DVK_ERR_STACK_UNDERFLOW;
  }
  ctx->opTop -= n;
  return 0;
}

// ---- Exec stack ------------------------------------------------------------------------------

int zpParseContextExecPush(ZPParseContext* ctx, const ZPObj* entry) {
  if (!ctx || !entry) return 0;
  if (ctx->execTop + 1 >= ZP_EXECSTACK_SIZE) {
    DVKERR(DVK_ERR_STACK_OVERFLOW, "%s", zpGStrTr("Exec Stack"));
    return DVK_ERR_STACK_OVERFLOW;
  }
  ctx->execStack[++ctx->execTop] = *entry;
  return 0;
}

ZPObj* zpParseContextExecPop(ZPParseContext* ctx) {
  if (!ctx) return nullptr;
  if (ctx->execTop < 0) {
    DVKERR(DVK_ERR_STACK_UNDERFLOW, "%s", zpGStrTr("Exec stack"));
    return nullptr;
  }
  return &ctx->execStack[ctx->execTop--];
}

// ---- Dictionary stack ------------------------------------------------------------------------

int zpParseContextDictPush(ZPParseContext* ctx, ZPDict* dict) {
  if (!ctx) return 0;
  if (ctx->dictTop + 1 >= ZP_DICTSTACK_SIZE) {
    DVKERR(DVK_ERR_STACK_OVERFLOW, "%s", zpGStrTr("Dict Stack"));
    return DVK_ERR_STACK_OVERFLOW;
  }
  ctx->dictStack[++ctx->dictTop] = dict;
  return 0;
}

ZPDict* zpParseContextDictPop(ZPParseContext* ctx) {
  if (!ctx) return nullptr;
  if (ctx->dictTop < 0) {
    DVKERR(DVK_ERR_STACK_UNDERFLOW, "%s", zpGStrTr("Dict stack"));
    return nullptr;
  }
  return ctx->dictStack[ctx->dictTop--];
}

ZPDict* zpParseContextDictPeek(ZPParseContext* ctx, int n) {
  if (!ctx) return nullptr;
  if (n < 0 || n > ctx->dictTop) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("Dict Stack peek"));
    return nullptr;
  }
  return ctx->dictStack[ctx->dictTop - n];
}

// Searches from the top down, so a definition in an inner dictionary hides the same name further
// out. The result points into the dictionary's entry and is not a copy.
ZPObj* zpParseContextLookup(ZPParseContext* ctx, ZPName* name) {
  if (!ctx || !name) return nullptr;
  for (int i = ctx->dictTop; i >= 0; --i) {
    ZPDictEntry* entry = zpDictFind(ctx->dictStack[i], name);
    if (entry) return &entry->value;
  }
  return nullptr;
}

// ---- Tag and layer stacks --------------------------------------------------------------------

int zpParseContextTagPush(ZPParseContext* ctx, const ZPObj* tag) { return zpParseContextTagPushMark(ctx, tag, 0); }

// The mark is stored at the tag's own index in a parallel array, so both must move together. The
// result may be the hook's.
int zpParseContextTagPushMark(ZPParseContext* ctx, const ZPObj* tag, uint8_t marks) {
  if (!ctx || !tag) return 0;
  if (ctx->tagTop + 1 >= ZP_TAGSTACK_SIZE) {
    DVKERR(DVK_ERR_STACK_OVERFLOW, "%s", zpGStrTr("Tag Stack"));
    return DVK_ERR_STACK_OVERFLOW;
  }
  ++ctx->tagTop;
  ctx->tagStack[ctx->tagTop] = *tag;
  ctx->tagMarks[ctx->tagTop] = marks;
  // The hook runs after the tag is in place; when it returns an error, the tag is still on the
  // stack and still has to be popped.
  const ZPFileHooks* hooks = zpDocFileHooks(ctx->doc);
  return hooks && hooks->tagPushed ? hooks->tagPushed(ctx->doc, tag) : 0;
}

ZPObj* zpParseContextTagPop(ZPParseContext* ctx) { return zpParseContextTagPopMark(ctx, nullptr); }

ZPObj* zpParseContextTagPopMark(ZPParseContext* ctx, uint8_t* marks) {
  // Cleared first so that the caller reads 0 when the stack turns out to be empty.
  if (marks) *marks = 0;
  if (!ctx) return nullptr;
  if (ctx->tagTop < 0) {
    DVKERR(DVK_ERR_STACK_UNDERFLOW, "%s", zpGStrTr("Tag stack"));
    return nullptr;
  }
  if (marks) *marks = ctx->tagMarks[ctx->tagTop];
  return &ctx->tagStack[ctx->tagTop--];
}

// Finds the innermost tag that is not a lock or redaction mark, noting those marks on the way.
// With P at the bottom, then the lock name, then Redact on top, it sets both flags and returns P.
// Marks below the returned tag are not seen.
ZPObj* zpParseContextGetTagState(ZPParseContext* ctx, int* locked, int* redacted) {
  if (locked) *locked = 0;
  if (redacted) *redacted = 0;
  if (!ctx) return zpObjNull();
  for (int i = ctx->tagTop; i >= 0; --i) {
    ZPObj* tag = &ctx->tagStack[i];
    if (tag->kind == ZPOBJ_NAME) {
      const char* text = zpNameGetStr(tag->payload.name);
      if (std::strcmp(text, "DravikLock") == 0) {
        if (locked) *locked = 1;
        continue;
      }
      if (std::strcmp(text, "Redact") == 0) {
        if (redacted) *redacted = 1;
        continue;
      }
      return tag;
    }
    if (tag->kind == ZPOBJ_DICT) {
      ZPName* key = zpNameFind("Is_OCG");
      // A dictionary with this key ends the search with the null object: it marks a layer, and
      // tags further out are not looked at.
      if (key && tag->payload.dict && zpDictFind(tag->payload.dict, key)) return zpObjNull();
      return tag;
    }
    return tag;
  }
  return zpObjNull();
}

void* zpParseContextGetLayer(ZPParseContext* ctx) {
  if (!ctx || ctx->layerTop < 0) return nullptr;
  return ctx->layerStack[ctx->layerTop];
}

int zpParseContextLayerPush(ZPParseContext* ctx, void* group) {
  if (!ctx) return 0;
  if (ctx->layerTop + 1 >= ZP_LAYERSTACK_SIZE) {
    DVKERR(DVK_ERR_STACK_OVERFLOW, "%s", zpGStrTr("Layer Stack"));
    return DVK_ERR_STACK_OVERFLOW;
  }
  ctx->layerStack[++ctx->layerTop] = group;
  return 0;
}

void* zpParseContextLayerPop(ZPParseContext* ctx) {
  if (!ctx) return nullptr;
  if (ctx->layerTop < 0) {
    DVKERR(DVK_ERR_STACK_UNDERFLOW, "%s", zpGStrTr("Layer stack"));
    return nullptr;
  }
  return ctx->layerStack[ctx->layerTop--];
}

// Compares by address, so an equal dictionary held in another record does not match. The whole
// stack is searched, not just the current layer.
int zpParseContextHasLayer(ZPParseContext* ctx, ZPDict* ocDict) {
  if (!ctx || !ocDict) return 0;
  int32_t top = ctx->layerTop;
  if (top >= ZP_LAYERSTACK_SIZE) top = ZP_LAYERSTACK_SIZE - 1;
  for (int32_t i = 0; i <= top; i++)
    if (ctx->layerStack[i] == ocDict) return 1;
  return 0;
}

// ---- Small accessors -------------------------------------------------------------------------

ZPFeed* zpParseContextGetStream(ZPParseContext* ctx) {
  if (!ctx) return nullptr;
  // Takes the innermost stream on the exec stack. runLoop puts a stream back before it scans a
  // token, so an operator read from a stream finds that stream here and can go on reading its
  // data.
  for (int i = ctx->execTop; i >= 0; --i) {
    if (ctx->execStack[i].kind == ZPOBJ_STREAM) return zpStreamGetFeed(ctx->execStack[i].payload.stream);
  }
  return nullptr;
}

// Returns the previous pool so that the caller can put it back. The old pool is not released.
DVKChain* zpParseContextSetPool(ZPParseContext* ctx, DVKChain* pool) {
  if (!ctx) return nullptr;
  DVKChain* old = ctx->pool;
  ctx->pool = pool;
  return old;
}

DVKChain* zpParseContextGetPool(ZPParseContext* ctx) { return ctx ? ctx->pool : nullptr; }
void* zpParseContextGetTarget(ZPParseContext* ctx) { return ctx ? ctx->target : nullptr; }

void zpParseContextSetDAMode(ZPParseContext* ctx, int on) {
  if (ctx) ctx->daMode = on;
}

int zpParseContextGetDAMode(ZPParseContext* ctx) { return ctx ? ctx->daMode : 0; }

// Drops the graphics nesting and the layers and renews the content work; the operand, dictionary,
// exec and tag stacks are untouched.
void zpParseContextResetObjState(ZPParseContext* ctx) {
  if (!ctx) return;
  ctx->gsNesting = nullptr;
  ctx->gsIndex = 0;
  ctx->layerTop = -1;
  renewContentWork(ctx);
}

void* zpParseContextGetObjState(ZPParseContext* ctx, int* index) {
  if (!ctx) {
    if (index) *index = 0;
    return nullptr;
  }
  if (index) *index = ctx->gsIndex;
  return ctx->gsNesting;
}

void zpParseContextSetObjState(ZPParseContext* ctx, void* state, int index) {
  if (!ctx) return;
  ctx->gsNesting = state;
  ctx->gsIndex = index;
}

void zpParseContextClearOCCache(ZPParseContext* ctx) {
  if (!ctx) return;
  ctx->ocCacheDict = nullptr;
  ctx->ocCacheHidden = 0;
  ctx->ocCacheStates = 0;
}

// ---- Content work ----------------------------------------------------------------------------

namespace {

int contentBudgetExceeded() {
  DVKERR(DVK_ERR_LIMIT_CHECK, "%s", zpGStrTr("Content work limit exceeded"));
  return DVK_ERR_LIMIT_CHECK;
}

}  // namespace

// Contexts without a target are not charged. Reaching exactly zero is still allowed: with 5 units
// left, spending 5 succeeds and the next unit fails. Once negative, the budget stays so until it
// is renewed.
int zpParseContextSpendContent(ZPParseContext* ctx, int64_t units) {
  if (!ctx || !ctx->target || units <= 0) return 0;
  ctx->contentBudget -= units;
  return ctx->contentBudget < 0 ? contentBudgetExceeded() : 0;
}

int zpParseContextContentExhausted(ZPParseContext* ctx) { return ctx && ctx->contentBudget < 0 ? 1 : 0; }

// Looks in the page's cache, then in the document's store, and decodes the stream last. The string
// stays owned by the cache and must not be freed. Null tells the caller to read the form through
// its feed chain.
ZPString* zpParseContextFormData(ZPParseContext* ctx, ZPStream* form) {
  if (!ctx || !form) return nullptr;
  ZPFormCache::Entry* entry = formEntry(ctx, form);
  if (!entry || entry->notKept) return nullptr;
  if (entry->data) return entry->data.get();
  // The limit for this form is the smaller of what the cache has left and the limit for one item.
  int64_t room = ZP_FORM_CACHE_TOTAL - ctx->formCache->bytes;
  if (room > ZP_FORM_CACHE_ITEM) room = ZP_FORM_CACHE_ITEM;
  // Every early return below leaves this set, so a form that is too large or unreadable is not
  // decoded again on each use within the page.
  entry->notKept = true;  // until the data is in
  if (room <= 0) return nullptr;
  ZPFormStore::Key key;
  ZPFormStore* store = formStoreKey(ctx->doc, form, &key) ? formStoreOf(ctx) : nullptr;
  if (ZPFormData kept = store ? store->find(key) : nullptr) {
    // Stored data that no longer fits this page's cache is refused just like freshly decoded data
    // would be.
    if (static_cast<int64_t>(kept->length) > room) return nullptr;
    entry->data = kept;
    entry->notKept = false;
    ctx->formCache->bytes += static_cast<int64_t>(kept->length);
    return kept.get();
  }
  if (zpStreamReset(form) != 0) return nullptr;
  // Read into a buffer that doubles as it fills and is never cleared first: most forms are a few
  // kilobytes, and a page may draw hundreds of them.
  std::unique_ptr<char, decltype(&free)> bytes(nullptr, &free);
  int64_t capacity = 0;
  int64_t got = 0;
  bool tooLarge = false;
  constexpr int64_t kChunk = 16384;
  for (;;) {
    // Keeps at least one chunk free before each read. Full reads give capacities of 16384, 32768,
    // then 65536; after a short first read of 10000 bytes the 6384 left are too few, and the
    // buffer grows to 32768.
    if (capacity - got < kChunk) {
      int64_t grown = capacity * 2 > got + kChunk ? capacity * 2 : got + kChunk;
      auto* more = static_cast<char*>(std::realloc(bytes.get(), static_cast<size_t>(grown)));
      if (!more) {
        tooLarge = true;
        break;
      }
      // realloc has already taken over the old block, so the holder must let go of it without
      // freeing. When realloc fails, the old block is still owned and is freed on return.
      bytes.release();
      bytes.reset(more);
      capacity = grown;
    }
    int64_t n = zpStreamRead(form, bytes.get() + got, capacity - got);
    if (n <= 0) break;
    got += n;
    // Tested after the read, so the buffer can pass the limit by one read before the data is given
    // up.
    if (got > room) {
      tooLarge = true;
      break;
    }
  }
  // Data a decoder cut short (at its output bound) is this page's only: the bound is the chain's.
  bool failed = chainFailed(form->feed);
  // The chain is rewound by whoever reads it next; meanwhile it holds no file open.
  zpStreamReleaseFeeds(form);
  // Comes after the feeds are released, so that giving up does not leave the file held open.
  if (tooLarge) return nullptr;
  ZPFormData data(zpStringCreate(nullptr, bytes.get(), static_cast<size_t>(got)), &free);
  if (!data) return nullptr;
  entry->data = data;
  entry->notKept = false;
  ctx->formCache->bytes += got;
  // Data cut short stays with this page and does not reach the store, where other pages would take
  // it for the whole form.
  if (store && !failed) {
    try {
      store->add(key, data);
    } catch (const std::bad_alloc&) {
      // Not kept for later pages; this page has it.
    }
  }
  // The cache entry holds a second reference, so the string outlives the local pointer.
  return data.get();
}

// Looks up without creating an entry. INT32_MAX means no failure is known, which is also the
// answer when the record now has another dictionary.
int32_t zpParseContextFormFailedDepth(ZPParseContext* ctx, ZPStream* form) {
  if (!ctx || !form || !ctx->formCache) return INT32_MAX;
  auto found = ctx->formCache->forms.find(form);
  if (found == ctx->formCache->forms.end() || found->second.dict != form->dict) return INT32_MAX;
  return found->second.failedDepth;
}

void zpParseContextNoteFormDepthFailure(ZPParseContext* ctx, ZPStream* form, int32_t depth) {
  if (!ctx || !form) return;
  ZPFormCache::Entry* entry = formEntry(ctx, form);
  // Keeps the smallest depth: failures at 12, 9 and 10 leave 9.
  if (entry && depth < entry->failedDepth) entry->failedDepth = depth;
}

namespace {

// Bytes allocated from a chain, over all its blocks.
int64_t chainUsedBytes(const DVKChain* chain) {
  int64_t used = 0;
  for (const DVKChain* block = chain; block; block = block->next) used += block->dataSize - block->freeBytes;
  return used;
}

}  // namespace

// Takes the readings that zpParseContextFormRunEnd compares against, so the two calls must be
// paired around one run and given the same pool. If no entry can be made, earlierRuns stays 0 and
// the run is not charged.
ZPFormRunMark zpParseContextFormRunBegin(ZPParseContext* ctx, ZPStream* form, const DVKChain* pool) {
  ZPFormRunMark mark{};
  if (!ctx || !form) return mark;
  mark.poolBytes = pool ? chainUsedBytes(pool) : 0;
  mark.charged = ctx->formBytesCharged;
  if (ZPFormCache::Entry* entry = formEntry(ctx, form)) {
    mark.earlierRuns = entry->runs;
    if (entry->runs < INT32_MAX) entry->runs++;
  }
  return mark;
}

// Charges a repeated run for the memory it added to the pool. The first run of a form is free.
int zpParseContextFormRunEnd(ZPParseContext* ctx, const DVKChain* pool, const ZPFormRunMark& mark) {
  if (!ctx || !pool || mark.earlierRuns == 0) return 0;
  int64_t added = chainUsedBytes(pool) - mark.poolBytes;
  // Subtracts what nested runs charged since the mark, so that no byte is paid for twice: a run
  // that added 1000 bytes, 300 of them charged by a form inside it, pays for 700.
  int64_t uncharged = added - (ctx->formBytesCharged - mark.charged);
  if (uncharged <= 0) return 0;
  // Must be counted here so that an enclosing run can leave these bytes out in turn.
  ctx->formBytesCharged += uncharged;
  // Rounds up, so even a single uncharged byte costs one unit.
  return zpParseContextSpendContent(ctx, (uncharged + ZP_FORM_BYTES_PER_UNIT - 1) / ZP_FORM_BYTES_PER_UNIT);
}

// ---- Numbers ---------------------------------------------------------------------------------

int getRealFromObj(float* out, const ZPObj* value) {
  if (!value) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", zpGStrTr("Bad real object"));
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  // Large integers lose precision as floats: 16777217 becomes 16777216. A null out makes the call
  // a plain type check.
  if (value->kind == ZPOBJ_INT) {
    if (out) *out = static_cast<float>(value->payload.i);
    return 0;
  }
  if (value->kind == ZPOBJ_REAL) {
    if (out) *out = value->payload.f;
    return 0;
  }
  DVKERR(DVK_ERR_TYPE_CHECK, "%s", zpGStrTr("Cannot convert to real"));
  return DVK_ERR_TYPE_CHECK;
}

// Reals are cut towards zero, so 3.9 gives 3 and -2.7 gives -2. Null and kinds that are not
// numbers give 0 with no error recorded, unlike getRealFromObj.
int32_t zpObjIntValue(const ZPObj* value) {
  if (!value) return 0;
  if (value->kind == ZPOBJ_INT) return value->payload.i;
  if (value->kind == ZPOBJ_REAL) {
    float f = value->payload.f;
    // Out-of-range and NaN reals would make the conversion undefined.
    if (!(f > -2147483648.0f)) return f < 0 ? INT32_MIN : 0;
    // The bound is 2 to the 31st because INT32_MAX itself has no exact float value. NaN has
    // already left above as 0, since it fails every comparison.
    if (f >= 2147483648.0f) return INT32_MAX;
    return static_cast<int32_t>(f);
  }
  return 0;
}

float zpObjRealValue(const ZPObj* value) {
  if (!value) return 0;
  if (value->kind == ZPOBJ_REAL) return value->payload.f;
  if (value->kind == ZPOBJ_INT) return static_cast<float>(value->payload.i);
  return 0;
}

// The last operand is on top, so the array is filled backwards: 1 0 0 1 72 36 gives v[4] = 72 and
// v[5] = 36. On an error the matrix is untouched, but the operands popped so far are gone.
int zpParseContextPopMatrix(ZPParseContext* ctx, ZPMatrix* matrix) {
  float v[6];
  for (int i = 5; i >= 0; --i) {
    ZPObj* o = zpParseContextPop(ctx);
    if (!o) return DVK_ERR_STACK_UNDERFLOW;
    int rc = getRealFromObj(&v[i], o);
    if (rc) return rc;
  }
  if (matrix) *matrix = ZPMatrix{v[0], v[1], v[2], v[3], v[4], v[5]};
  return 0;
}

// Accepts the numbers either as one array on top of the stack or as separate operands. Count is
// cut to maximum first. On an error, floats may be partly filled and the operands taken are not
// put back.
int getRealArgArray(ZPParseContext* ctx, float* floats, int maximum, int count) {
  if (!ctx || !floats) return 0;
  if (count > maximum) count = maximum;
  if (count <= 0) return 0;
  ZPObj* top = zpParseContextPeek(ctx, 0);
  if (top && top->kind == ZPOBJ_ARRAY) {
    ZPObj arr = *zpParseContextPop(ctx);
    ZPArray* array = arr.payload.array;
    // A longer array is accepted and its extra elements are ignored.
    if (!array || array->count < count) {
      DVKERR(DVK_ERR_MISSING_ARGS, "%s", zpGStrTr("wrong number of aruments for getRealArgArray"));
      return DVK_ERR_MISSING_ARGS;
    }
    for (int i = 0; i < count; ++i) {
      int rc = getRealFromObj(&floats[i], &array->items[i]);
      if (rc) return rc;
    }
    return 0;
  }
  for (int i = count - 1; i >= 0; --i) {
    ZPObj* o = zpParseContextPop(ctx);
    if (!o) return DVK_ERR_STACK_UNDERFLOW;
    int rc = getRealFromObj(&floats[i], o);
    if (rc) return rc;
  }
  return 0;
}

// ---- The interpreter loop --------------------------------------------------------------------

namespace {

enum { UNKNOWN_TOKEN_LIMIT = 10 };

void traceError(int rc) {
  dvkTrace(__FILE__, __LINE__, "Error: %s, %s\n", dvkErrorCodeText(rc), dvkErrorGetMessage());
}

int budgetExceeded() {
  DVKERR(DVK_ERR_LIMIT_CHECK, "%s", zpGStrTr("Interpreter work limit exceeded"));
  return DVK_ERR_LIMIT_CHECK;
}

// Takes the top exec entry, runs one step of it and repeats. Procedures and streams are put back
// before their step, so what they push runs first. The loop ends when the exec stack is empty, on
// an error, or at the end of a stream, whose entry then stays on the exec stack; a nested run
// therefore does not go on into the stream outside it.
int runLoop(ZPParseContext* ctx, int tolerant) {
  int unknownCount = 0;
  for (;;) {
    if (ctx->execTop < 0) return 0;
    // Copied because the slot is free again and the step may push over it.
    ZPObj entry = ctx->execStack[ctx->execTop--];
    switch (entry.kind) {
      case ZPOBJ_PROC: {
        ZPArray* proc = entry.payload.array;
        // The position is kept in the array record, not in the exec entry, and is not rewound here
        // when the procedure finishes. An empty procedure ends at once.
        if (!proc || proc->execPos < 0 || proc->execPos >= proc->count) break;  // finished
        // This budget counts procedure items; tokens read from a stream are charged to the content
        // budget instead.
        if (--ctx->budget < 0) return budgetExceeded();
        ctx->execStack[++ctx->execTop] = entry;  // the slot it came from
        ZPObj item = proc->items[proc->execPos++];
        // Executable items run next, while a nested procedure is data for the operator that
        // follows it, so it goes to the operand stack.
        int rc = (item.kind & ZPOBJ_EXEC_FLAG) && item.kind != ZPOBJ_PROC
                     ? zpParseContextExecPush(ctx, &item)
                     : zpParseContextPush(ctx, &item);
        if (rc) return rc;
        break;
      }
      case ZPOBJ_STREAM: {
        ctx->execStack[++ctx->execTop] = entry;
        ZPFeed* feed = zpStreamGetFeed(entry.payload.stream);
        ZPObj token;
        // A failed scan means either lack of memory or the end of the data, and the recorded error
        // code tells the first apart.
        if (!zpScanToken(ctx, feed, &token)) {
          if (dvkErrorGetCode() == DVK_ERR_NO_MEMORY) return DVK_ERR_NO_MEMORY;
          // The end of the data is the end of the stream only when no decoder cut it short.
          return zpFeedGetFailure(feed);
        }
        if (ctx->target && --ctx->contentBudget < 0) return contentBudgetExceeded();
        // Measuring the pool walks all its blocks, so it is done only when the budget lands on a
        // multiple of the stride.
        if (ctx->target && ctx->contentBudget % ZP_CONTENT_MEMORY_STRIDE == 0 &&
            chainUsedBytes(ctx->pool) > ZP_CONTENT_MEMORY) {
          ctx->contentBudget = -1;  // every run on the context ends until renewal
          return contentBudgetExceeded();
        }
        int rc;
        if (token.kind & ZPOBJ_EXEC_FLAG) {
          // The braces run at once. Sent through the branch below, a closing brace would be pushed
          // as an operand while procDepth is above zero and could not end the procedure.
          if (token.kind == ZPOBJ_OPERATOR &&
              (token.payload.op == zpProcBeginOp || token.payload.op == zpProcEndOp)) {
            rc = token.payload.op(ctx, &token);
            if (rc) {
              traceError(rc);
              if (!tolerant || rc == DVK_ERR_NO_MEMORY) return rc;
            }
            break;
          }
          // Inside braces, executable tokens are collected on the operand stack as the procedure's
          // body; outside, they go to the exec stack and run in the next round.
          rc = ctx->procDepth <= 0 ? zpParseContextExecPush(ctx, &token) : zpParseContextPush(ctx, &token);
        } else {
          rc = zpParseContextPush(ctx, &token);
        }
        if (rc) return rc;
        break;
      }
      case ZPOBJ_OPERATOR: {
        int rc;
        if (entry.payload.op) {
          rc = entry.payload.op(ctx, &entry);
        } else {
          // An operator value made by cvx from a name that names no operator: nothing to call.
          DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", zpGStrTr("Operator without a handler"));
          rc = DVK_ERR_NO_SUCH_OBJECT;
        }
        if (rc) {
          traceError(rc);
          // Tolerant runs carry on after a failing operator, except when memory or a budget has
          // run out. A limit error raised while both budgets are still at zero or above is
          // tolerated like the others.
          if (!tolerant || rc == DVK_ERR_NO_MEMORY ||
              (rc == DVK_ERR_LIMIT_CHECK && (ctx->budget < 0 || ctx->contentBudget < 0)))
            return rc;
        }
        break;
      }
      case ZPOBJ_STOP:
        // In a strict run this ends the loop with success, leaving the remaining exec entries in
        // place.
        if (!tolerant) return 0;
        break;
      case ZPOBJ_UNKNOWN: {
        const char* text = entry.payload.text ? entry.payload.text : "";
        if (ctx->quiet) {
          dvkTrace(__FILE__, __LINE__, "Unknown token ignored: '%s'\n", text);
          break;
        }
        const char* current = ctx->currentToken ? ctx->currentToken : "";
        // An unknown name is forgiven when it is the token just scanned. A different text did not
        // come straight from the scanner, and that ends the run even in tolerant mode.
        if (std::strcmp(text, current) != 0) {
          DVKERR(DVK_ERR_NO_SUCH_OBJECT, "proc '%.200s', token '%.200s'", current, text);
          return DVK_ERR_NO_SUCH_OBJECT;
        }
        // Ten unknown tokens are passed over and the eleventh ends the run. The count starts
        // afresh in each call of the loop.
        if (++unknownCount > UNKNOWN_TOKEN_LIMIT) {
          DVKERR(DVK_ERR_NO_SUCH_OBJECT, "More than %d unknown tokens, the last '%.200s'", UNKNOWN_TOKEN_LIMIT,
                 text);
          return DVK_ERR_NO_SUCH_OBJECT;
        }
        dvkTrace(__FILE__, __LINE__, "Ignoring error %d and continuing...\n", DVK_ERR_NO_SUCH_OBJECT);
        break;
      }
      default:
        break;  // marks and other kinds have nothing to run
    }
  }
}

}  // namespace

// Runs what is on the exec stack, so the caller pushes the stream or procedure first. Operators
// may call it again for nested content.
int zpScanExec(ZPParseContext* ctx, int tolerant) {
  if (!ctx) return 0;
  // Filled for the outermost call alone: nested runs draw on the same budget, so nesting cannot
  // gain extra work. The nesting count also keeps renewContentWork from dropping form data in use.
  if (ctx->execNesting == 0) ctx->budget = ctx->budgetLimit;
  ++ctx->execNesting;
  int rc = runLoop(ctx, tolerant);
  --ctx->execNesting;
  if (rc) traceError(rc);
  return rc;
}
