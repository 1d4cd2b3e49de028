// The PDF writer: the save context, output through a line buffer, values, streams and indirect
// objects, encryption of strings and stream data on the way.
#include "pdf/zpserialise.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfile.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpredactstring.h"
#include "pdf/zpserialise_internal.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/realnum.h"
#include "runtime/utils.h"
#include "runtime/visitedset.h"

namespace {

// Deepest nesting of direct dictionaries and arrays written.
constexpr int kMaxDepth = 256;

// The permission bits for a new file: 0666 less the process's umask (read without changing it).
int defaultFileMode() {
  int mask = 022;
  if (FILE* f = fopen("/proc/self/status", "re")) {
    char line[256];
    while (fgets(line, sizeof line, f)) {
      if (strncmp(line, "Umask:", 6) == 0) {
        mask = static_cast<int>(strtol(line + 6, nullptr, 8));
        break;
      }
    }
    fclose(f);
  }
  return 0666 & ~mask;
}

// Sends bytes to the output: the memory buffer or the file.
int emit(ZPSerialiser* ctx, const void* bytes, size_t n) {
  if (n == 0) return 0;
  if (ctx->writeError) return ctx->writeError;
  if (ctx->memory) {
    if (dvkBufferAppend(ctx->memory, bytes, n) != 0) {
      ctx->writeError = DVK_ERR_NO_MEMORY;
      return ctx->writeError;
    }
    ctx->position += static_cast<int64_t>(n);
    return 0;
  }
  if (!ctx->file) {
    ctx->writeError = zpser::fail(DVK_ERR_WRITE_FAILED, "No output file");
    return ctx->writeError;
  }
  if (fwrite(bytes, 1, n, ctx->file) != n) {
    int e = errno;
    ctx->writeError = zpser::fail(DVK_ERR_WRITE_FAILED, "Write failed on '%s': %s", ctx->path, strerror(e));
    return ctx->writeError;
  }
  ctx->position += static_cast<int64_t>(n);
  return 0;
}

// Puts formatted text into the line: a text that would take the line to 80 characters starts a new
// one (with a line feed when lineFeed is set), and a line feed in the text ends the line.
int putText(ZPSerialiser* ctx, bool lineFeed, const char* text, size_t length) {
  if (length && text[0] != '\n' && ctx->column + ctx->lineLength + static_cast<int32_t>(std::min<size_t>(length, 80)) >= 80) {
    int rc = zpSerialiseFlushLine(ctx, lineFeed ? 1 : 0);
    if (rc) return rc;
  }
  if (length > ZPSER_LINE_MAX) return zpSerialiseWrite(ctx, text, length);
  for (size_t i = 0; i < length; i++) {
    if (text[i] == '\n') {
      int rc = zpSerialiseFlushLine(ctx, 1);
      if (rc) return rc;
      continue;
    }
    if (ctx->lineLength >= ZPSER_LINE_MAX) {
      int rc = zpSerialiseFlushLine(ctx, 0);
      if (rc) return rc;
    }
    ctx->line[ctx->lineLength++] = text[i];
  }
  return 0;
}

int vformat(ZPSerialiser* ctx, bool lineFeed, const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(ctx->scratch, ZPSER_SCRATCH_SIZE, format, copy);
  va_end(copy);
  if (n < 0) return zpser::fail(DVK_ERR_INTERNAL, "Cannot format output");
  const char* text = ctx->scratch;
  std::string big;
  if (n >= ZPSER_SCRATCH_SIZE) {
    big.resize(static_cast<size_t>(n) + 1);
    vsnprintf(big.data(), big.size(), format, args);
    text = big.data();
  }
  return putText(ctx, lineFeed, text, static_cast<size_t>(n));
}

// The writes of every value: without a format to read, as zpSerialisePrintf would put them.
int putWord(ZPSerialiser* ctx, const char* text) { return putText(ctx, true, text, strlen(text)); }

int putInt(ZPSerialiser* ctx, int64_t value) {
  char text[24];
  char* end = std::to_chars(text, text + sizeof text, value).ptr;
  return putText(ctx, true, text, static_cast<size_t>(end - text));
}

// "/Length N", one text as the format put it.
int putLengthEntry(ZPSerialiser* ctx, int64_t length) {
  char text[32] = "/Length ";
  char* end = std::to_chars(text + 8, text + sizeof text, length).ptr;
  return putText(ctx, true, text, static_cast<size_t>(end - text));
}

// "N G obj" and its line end, one text as the format put it.
int putObjectHeader(ZPSerialiser* ctx, uint32_t number, uint32_t generation) {
  char text[32];
  char* end = std::to_chars(text, text + 12, number).ptr;
  *end++ = ' ';
  end = std::to_chars(end, end + 12, generation).ptr;
  std::memcpy(end, " obj\n", 5);
  return putText(ctx, true, text, static_cast<size_t>(end + 5 - text));
}

// ---- Values ------------------------------------------------------------------------------

int writeValue(ZPSerialiser* ctx, const ZPObj* value, int depth, bool nested);

// Packed id of a dictionary, array or stream value (0 for direct values and other kinds).
uint32_t containerId(const ZPObj* value) {
  switch (value->kind) {
    case ZPOBJ_DICT:
      return value->payload.dict ? value->payload.dict->id : 0;
    case ZPOBJ_ARRAY:
    case ZPOBJ_PROC:
      return value->payload.array ? value->payload.array->id : 0;
    case ZPOBJ_STREAM:
      return value->payload.stream ? zpStreamGetID(value->payload.stream) : 0;
    default:
      return 0;
  }
}

bool writesNothing(uint8_t kind) {
  switch (kind) {
    case ZPOBJ_NULL:
    case ZPOBJ_DICT:
    case ZPOBJ_NAME:
    case ZPOBJ_STRING:
    case ZPOBJ_BOOL:
    case ZPOBJ_INT:
    case ZPOBJ_REAL:
    case ZPOBJ_ARRAY:
    case ZPOBJ_PROC:
    case ZPOBJ_REF:
    case ZPOBJ_SIGPOS:
    case ZPOBJ_STREAM:
      return false;
    default:
      return true;  // marks, operators (private markers), hidden values, unknown tokens
  }
}

int writeArray(ZPSerialiser* ctx, ZPArray* array, int depth) {
  int rc = putWord(ctx, "[");
  for (int32_t i = 0; !rc && array && i < array->count; i++) {
    if (i > 0) rc = putWord(ctx, " ");
    if (!rc) rc = writeValue(ctx, &array->items[i], depth + 1, true);
  }
  if (!rc) rc = putWord(ctx, "]");
  return rc;
}

int writeSigPlaceholder(ZPSerialiser* ctx, const ZPObj* value) {
  int rc = zpSerialiseFlushLine(ctx, 0);
  if (rc) return rc;
  // The reserved length is made by the signature layer; a file never sets it.
  int32_t reserved = static_cast<int32_t>(std::clamp<int64_t>(value->payload.i, 0, INT32_MAX));
  char digits[16];
  int n = snprintf(digits, sizeof digits, "%d", reserved);
  if (reserved < n) return zpser::fail(DVK_ERR_INVALID_ARG, "Signature placeholder too small");
  ctx->sigOffset = ctx->position;
  rc = emit(ctx, digits, static_cast<size_t>(n));
  std::string spaces(static_cast<size_t>(reserved - n), ' ');
  if (!rc) rc = emit(ctx, spaces.data(), spaces.size());
  ctx->sigLength = reserved;
  return rc;
}

int writeValue(ZPSerialiser* ctx, const ZPObj* value, int depth, bool nested) {
  if (depth > kMaxDepth) return zpser::fail(DVK_ERR_LIMIT_CHECK, "Objects nested too deeply to write");
  if (!value) return putWord(ctx, "null");
  // Indirect dictionaries, arrays and streams met inside another value are written as references.
  if (nested) {
    if (uint32_t id = containerId(value)) return zpSerialiseRef(ctx, id);
    if (value->kind == ZPOBJ_STREAM) return zpser::fail(DVK_ERR_SYNTAX, "A stream must be an indirect object");
  }
  switch (value->kind) {
    case ZPOBJ_NULL:
    case ZPOBJ_HIDDEN:
      return putWord(ctx, "null");
    case ZPOBJ_DICT:
      if (!value->payload.dict) return putWord(ctx, "null");
      return zpser::writeDict(ctx, value->payload.dict, depth, -1);
    case ZPOBJ_NAME: {
      char buffer[ZPSER_NAME_BUFFER];
      return putWord(ctx, zpNameEscape(value->payload.name ? value->payload.name->text : nullptr, buffer));
    }
    case ZPOBJ_STRING:
      if (!value->payload.str) return zpser::fail(DVK_ERR_INVALID_DATA, "String without data");
      return value->payload.str->hex ? zpSerialiseHexString(ctx, value->payload.str)
                                     : zpSerialiseString(ctx, value->payload.str);
    case ZPOBJ_BOOL:
      return putWord(ctx, value->payload.i ? "true" : "false");
    case ZPOBJ_INT:
      return putInt(ctx, value->payload.i);
    case ZPOBJ_REAL: {
      float x = value->payload.f;
      if (!std::isfinite(x)) return zpser::fail(DVK_ERR_INVALID_DATA, "A real number that is not finite cannot be written");
      // The fewest digits that read back as the same value: a value read is written as it was.
      return putWord(ctx, dvkRealToShortest(x));
    }
    case ZPOBJ_ARRAY:
    case ZPOBJ_PROC:
      return writeArray(ctx, value->payload.array, depth);
    case ZPOBJ_REF:
      return zpSerialiseRef(ctx, value->payload.ref);
    case ZPOBJ_SIGPOS:
      return writeSigPlaceholder(ctx, value);
    case ZPOBJ_STREAM:
      if (!value->payload.stream) return zpser::fail(DVK_ERR_INVALID_DATA, "Stream without data");
      return zpSerialiseStream(ctx, value->payload.stream);
    default:
      // Private markers and interpreter marks are nothing a file can hold.
      return putWord(ctx, "null");
  }
}

// Copies the stream's raw data (as stored, still encoded) into out, through the base feed.
int readRawData(ZPSerialiser* ctx, ZPStream* stream, DVKBuffer* out) {
  if (!stream->feed && stream->doc) {
    int rc = zpStreamOpenFile(stream->doc, stream, nullptr);
    if (rc) return rc;
  }
  ZPFeed* base = zpStreamGetBaseFeed(stream);
  if (!base) return zpser::fail(DVK_ERR_READ_FAILED, "Stream %u without data", zpRefNumber(ctx->currentObject));
  int64_t count = zpFeedGetSize(base);
  if (zpFeedReset(base) != 0) return zpser::failedWith(DVK_ERR_READ_FAILED, "Cannot read stream data");
  std::vector<uint8_t> chunk(ZPSER_STREAM_CHUNK);
  int64_t got = 0;
  while (count < 0 || got < count) {
    int64_t want = ZPSER_STREAM_CHUNK;
    if (count >= 0 && count - got < want) want = count - got;
    int64_t r = zpFeedRead(base, chunk.data(), want);
    if (r <= 0) break;
    if (dvkBufferAppend(out, chunk.data(), static_cast<size_t>(r)) != 0) {
      zpStreamReleaseFeeds(stream);
      return DVK_ERR_NO_MEMORY;
    }
    got += r;
  }
  zpStreamReleaseFeeds(stream);
  return 0;
}

// An object that cannot be read is no object of the written file: its number becomes a free
// entry and references to it are written as null.
void omit(ZPDoc* doc, uint32_t ref) {
  dvkTrace(__FILE__, __LINE__, "Object %u %u left out of the save: %s\n", zpRefNumber(ref), zpRefGen(ref),
           dvkErrorGetMessage());
  zpXRefSetState(doc, ref, ZPSTATE_OMITTED);
  dvkErrorClear();
}

// Loads an object that is not held in memory into pool; every object the load defines (the object
// and any it needed, such as an indirect Length) is noted in defined. The object stream that holds
// a compressed object is loaded into the document first: it is shared by many objects.
ZPObj* loadInto(ZPDoc* doc, uint32_t ref, DVKChain* pool, DVKBuffer* defined) {
  if (int32_t i = zpXRefFind(zpDocFile(doc)->xref, ref); i >= 0 && zpDocFile(doc)->xref->entries[i].type == 2) {
    uint32_t container = zpRefPack(static_cast<uint32_t>(zpDocFile(doc)->xref->entries[i].objStream), 0);
    if (zpDocFindObjIndex(doc, container) < 0 && !zpDocGetObj(doc, container)) return nullptr;
  }
  ZPObjScratch scratch{doc, pool, defined};
  ZPObjScratch* previous = zpObjSetScratch(&scratch);
  dvkErrorClear();
  ZPObj* value = zpDocLoadObjRepair(doc, ref, pool);
  zpObjSetScratch(previous);
  return value;
}

// Forgets the objects a load into a scratch pool defined (their stream files closed), so that the
// pool can be emptied; they are read from the file again when needed.
void forgetLoaded(ZPDoc* doc, DVKBuffer* defined) {
  if (!defined) return;
  auto* refs = reinterpret_cast<const int32_t*>(defined->data);
  int64_t n = defined->length / static_cast<int64_t>(sizeof(int32_t));
  for (int64_t k = 0; k < n; k++) {
    uint32_t ref = static_cast<uint32_t>(refs[k]);
    int32_t i = zpDocFindObjIndex(doc, ref);
    ZPObj* value = i >= 0 ? zpDocFile(doc)->objects->entries[i].value : nullptr;
    if (value && value->kind == ZPOBJ_STREAM && value->payload.stream) zpStreamCloseFeeds(value->payload.stream);
    zpDocForgetObj(doc, ref);
  }
  dvkBufferClear(defined);
}

}  // namespace

// ---- Shared helpers ------------------------------------------------------------------------

namespace zpser {

bool isStructureObject(const ZPObj* value) {
  if (value->kind == ZPOBJ_STREAM && value->payload.stream) {
    ZPObj* type = zpser::findEntry(value->payload.stream->dict, "Type");
    return zpser::nameIs(type, "XRef") || zpser::nameIs(type, "ObjStm");
  }
  return value->kind == ZPOBJ_DICT && value->payload.dict && zpser::findEntry(value->payload.dict, "Linearized");
}

bool reserveProbed(ZPSerialiser* ctx, int32_t count, bool keep) {
  if (count <= 0) return false;
  int32_t kept = keep ? std::min(ctx->probedCount, count) : 0;
  auto* probed = static_cast<uint8_t*>(dvkCalloc(static_cast<size_t>(count), "szProbed"));
  if (!probed) {
    dvkErrorClear();  // objects are then tried at every reference
    free(ctx->probed);
    ctx->probed = nullptr;
    ctx->probedCount = 0;
    return false;
  }
  if (kept > 0) memcpy(probed, ctx->probed, static_cast<size_t>(kept));
  free(ctx->probed);
  ctx->probed = probed;
  ctx->probedCount = count;
  return true;
}

namespace {

// The highest object number the value's references name, its direct parts included (references
// are not followed).
uint32_t highestNamed(const ZPObj* value) {
  uint32_t highest = 0;
  std::vector<const ZPObj*> stack{value};
  DVKVisitedSet entered;
  auto enterDict = [&](ZPDict* dict) {
    if (!dict || !entered.insert(dict)) return;
    for (ZPDictEntry* e = zpDictFirstEntry(dict); e; e = zpDictNextEntry(e)) stack.push_back(&e->value);
  };
  while (!stack.empty()) {
    const ZPObj* v = stack.back();
    stack.pop_back();
    switch (v->kind) {
      case ZPOBJ_REF:
        highest = std::max(highest, zpRefNumber(v->payload.ref));
        break;
      case ZPOBJ_DICT:
        enterDict(v->payload.dict);
        break;
      case ZPOBJ_STREAM:
        if (v->payload.stream) enterDict(v->payload.stream->dict);
        break;
      case ZPOBJ_ARRAY:
      case ZPOBJ_PROC:
        if (v->payload.array && entered.insert(v->payload.array))
          for (int32_t i = 0; i < v->payload.array->count; i++) stack.push_back(&v->payload.array->items[i]);
        break;
      default:
        break;
    }
  }
  return highest;
}

}  // namespace

void probeObjects(ZPSerialiser* ctx) {
  ZPDoc* doc = ctx ? ctx->doc : nullptr;
  if (!doc || !ctx->probePool || !zpDocFile(doc)->xref) return;
  DVKBuffer* defined = dvkBufferCreateX();
  if (!defined) {
    dvkErrorClear();
    return;
  }
  uint32_t named = 0;  // the highest number a reference of the file names
  for (bool again = true; again;) {
    again = false;
    int32_t rebuilt = zpDocFile(doc)->xrefRebuilt;
    int32_t count = zpXRefGetCount(doc);
    if (!reserveProbed(ctx, count, false)) break;
    for (int32_t i = 1; i < count; i++) {
      const ZPXRefEntry& entry = zpDocFile(doc)->xref->entries[i];
      // Objects made in this session are no objects of the file.
      if (entry.type == 1 && (entry.offset == 1 || entry.offset == -1)) continue;
      uint32_t ref = zpXRefGetRef(doc, i);
      if (!ref || zpXRefGetState(doc, ref) != 0 || zpDocFindObjIndex(doc, ref) >= 0) continue;
      ZPObj* value = loadInto(doc, ref, ctx->probePool, defined);
      if (value) named = std::max(named, highestNamed(value));
      forgetLoaded(doc, defined);
      dvkChainReset(ctx->probePool);
      dvkErrorClear();
      if (zpDocFile(doc)->xrefRebuilt != rebuilt) {
        // The table was rebuilt: its entries moved, so every object is tried again.
        again = true;
        break;
      }
      if (value) ctx->probed[i] = 1;
    }
  }
  dvkBufferFree(defined);

  // A reference to a number beyond the table names no object (the reader reads null), and must
  // not come to name an object the save makes: such numbers are never handed out. References to
  // numbers far beyond the table are left alone (reserving them would use up the numbers).
  ZPObjArray* objects = zpDocFile(doc)->objects;
  for (int32_t i = 0; objects && i < objects->count; i++)
    if (objects->entries[i].value) named = std::max(named, highestNamed(objects->entries[i].value));
  if (zpDocFile(doc)->xref->trailer) {
    ZPObj trailer;
    named = std::max(named, highestNamed(zpObjSetDict(zpDocFile(doc)->xref->trailer, &trailer)));
  }
  int32_t count = zpXRefGetCount(doc);
  int64_t last = count > 0 ? zpDocFile(doc)->xref->entries[count - 1].number : 0;
  if (named > last && named <= 2 * last + 1000 && zpXRefReserveNumber(doc, named) != 0) dvkErrorClear();
}

int fail(int code, const char* format, ...) {
  char message[900];
  va_list args;
  va_start(args, format);
  vsnprintf(message, sizeof message, format, args);
  va_end(args);
  dvkErrorSet(__FILE__, __LINE__, code, "%s", message);
  return code;
}

int failedWith(int fallback, const char* message) {
  int code = dvkErrorGetCode();
  if (code) return code;
  DVKERR(fallback, "%s", message);
  return fallback;
}

ZPObj* findEntry(ZPDict* dict, const char* key) {
  if (!dict || !key) return nullptr;
  ZPName* name = zpNameFind(key);
  ZPDictEntry* entry = name ? zpDictFind(dict, name) : nullptr;
  return entry ? &entry->value : nullptr;
}

ZPObj* findResolved(ZPDoc* doc, ZPDict* dict, const char* key) {
  ZPObj* value = findEntry(dict, key);
  if (value && value->kind == ZPOBJ_REF) {
    if (!doc) doc = dict->doc;
    if (!doc || !zpXRefIsUsed(doc, value->payload.ref)) return nullptr;
    value = zpDocGetObj(doc, value->payload.ref);
  }
  return value;
}

bool nameIs(const ZPObj* value, const char* text) {
  return value && value->kind == ZPOBJ_NAME && value->payload.name && strcmp(value->payload.name->text, text) == 0;
}

int writeDict(ZPSerialiser* ctx, ZPDict* dict, int depth, int64_t lengthOverride, bool plain) {
  if (ctx->pdfa && dict->count > ZPSER_PDFA_DICT_MAX) {
    DVKERR(ZPSER_ERR_STOP, "Cannot convert to PDF/A, dict contains > 4095 items");
    return ZPSER_ERR_STOP;
  }
  // Redaction replacement never touches font names.
  ZPObj* type = findEntry(dict, "Type");
  bool font = nameIs(type, "Font") || nameIs(type, "FontDescriptor");
  int redact = font ? zpSetRedactSwitch(0) : 0;
  int rc = putWord(ctx, "<<");
  // A stream's data length replaces its Length entry, or comes first when the dictionary has none.
  ZPObj* length = lengthOverride >= 0 ? findEntry(dict, "Length") : nullptr;
  if (!rc && lengthOverride >= 0 && (!length || writesNothing(length->kind)))
    rc = putLengthEntry(ctx, lengthOverride);
  for (ZPDictEntry* e = zpDictFirstEntry(dict); !rc && e; e = zpDictNextEntry(e)) {
    if (writesNothing(e->value.kind)) continue;
    if (plain && (!strcmp(e->key, "Filter") || !strcmp(e->key, "DecodeParms") || !strcmp(e->key, "DL"))) continue;
    char buffer[ZPSER_NAME_BUFFER + 1];
    size_t keyLength = strlen(zpNameEscape(e->key, buffer));
    buffer[keyLength++] = ' ';
    rc = putText(ctx, true, buffer, keyLength);
    if (rc) break;
    if (length == &e->value)
      rc = putInt(ctx, lengthOverride);
    else
      rc = writeValue(ctx, &e->value, depth + 1, true);
  }
  if (!rc) rc = putWord(ctx, ">>");
  if (font) zpSetRedactSwitch(redact);
  return rc;
}

void flushObjectPool(ZPSerialiser* ctx) {
  if (!ctx || !ctx->objectPool) return;
  dvkChainReset(ctx->objectPool);
}

}  // namespace zpser

// ---- Context -------------------------------------------------------------------------------

ZPSerialiser* zpSerialiserCreate(const char* path, ZPDoc* doc) {
  if (!doc) {
    zpser::fail(DVK_ERR_INVALID_ARG, "zpSerialiserCreate: no document");
    return nullptr;
  }
  if (path && (!*path || strlen(path) >= ZPSER_PATH_SIZE)) {
    zpser::fail(DVK_ERR_BAD_FILENAME, "'%.200s', reason: %s", path, *path ? "path too long" : "empty path");
    return nullptr;
  }
  auto* ctx = static_cast<ZPSerialiser*>(dvkCalloc(sizeof(ZPSerialiser), "Serialisation info"));
  if (!ctx) return nullptr;
  ctx->doc = doc;
  ctx->stringsEncrypted = 1;
  ctx->scratch = static_cast<char*>(dvkMalloc(ZPSER_SCRATCH_SIZE, "szCreate Scratch Memory"));
  ctx->objectPool = ctx->scratch ? dvkChainCreate(ZPSER_POOL_BLOCK) : nullptr;
  ctx->records = ctx->objectPool ? dvkBufferCreateX() : nullptr;
  if (ctx->records && dvkBufferReserve(ctx->records, ZPSER_RECORDS_INITIAL * sizeof(ZPSerialiseRecord)) == nullptr) {
    dvkBufferFree(ctx->records);
    ctx->records = nullptr;
  }
  if (ctx->records) dvkBufferClear(ctx->records);
  if (!ctx->records) {
    zpSerialiserFree(ctx);
    return nullptr;
  }
  // The redactions of the document hold for the whole write; a save that cannot have them would
  // write the texts they remove. Single values written into page content (marked-content
  // properties such as ActualText) are redacted too.
  if (zpGetDocRedactions(doc, &ctx->redactions, &ctx->redactionCount) != 0) {
    zpSerialiserFree(ctx);
    return nullptr;
  }
  if (!path) {
    // Memory mode writes single values: objects it meets are not loaded.
    ctx->memory = dvkBufferCreateX();
    if (!ctx->memory) {
      zpSerialiserFree(ctx);
      return nullptr;
    }
    return ctx;
  }

  // The target: a link is followed, so that the file it names is the one replaced.
  std::string target = path;
  struct stat status;
  if (lstat(path, &status) == 0 && S_ISLNK(status.st_mode)) {
    if (char* resolved = realpath(path, nullptr)) {
      if (strlen(resolved) < ZPSER_PATH_SIZE) target = resolved;
      free(resolved);
    }
  }
  dvkStrncpy(ctx->path, target.c_str(), ZPSER_PATH_SIZE - 1);
  ctx->targetMode = defaultFileMode();
  if (stat(ctx->path, &status) == 0) {
    // A save writes files only: the rename would put a regular file in the place of a device, a
    // FIFO or a socket, and cannot replace a folder.
    if (!S_ISREG(status.st_mode)) {
      zpser::fail(DVK_ERR_OPEN_FAILED, "'%s', reason: %s", path,
                  S_ISDIR(status.st_mode) ? strerror(EISDIR) : "not a regular file");
      zpSerialiserFree(ctx);
      return nullptr;
    }
    ctx->targetMode = static_cast<int>(status.st_mode & 07777);
  }

  // A new file beside the target: the target itself is touched only by the final rename.
  std::string folder = ".";
  std::string name = target;
  if (size_t slash = target.rfind('/'); slash != std::string::npos) {
    folder = slash == 0 ? "/" : target.substr(0, slash);
    name = target.substr(slash + 1);
  }
  std::string temp = (folder == "/" ? "" : folder) + "/." + name.substr(0, 100) + ".tvsave-XXXXXX";
  if (temp.size() >= ZPSER_PATH_SIZE) temp = (folder == "/" ? "" : folder) + "/.tvsave-XXXXXX";
  if (temp.size() >= ZPSER_PATH_SIZE) {
    zpser::fail(DVK_ERR_BAD_FILENAME, "'%s', reason: %s", path, "path too long");
    zpSerialiserFree(ctx);
    return nullptr;
  }
  char buffer[ZPSER_PATH_SIZE];
  memcpy(buffer, temp.c_str(), temp.size() + 1);
  // A folder of the path that does not exist is an error, never made: a mistyped path would
  // otherwise report a save into a place the user did not choose.
  int fd = mkostemp(buffer, O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    zpser::fail(DVK_ERR_OPEN_FAILED, "'%s', reason: %s", path, strerror(e));
    zpSerialiserFree(ctx);
    return nullptr;
  }
  dvkStrcpy(ctx->tempPath, buffer);
  fchmod(fd, static_cast<mode_t>(ctx->targetMode));
  ctx->file = fdopen(fd, "wb");
  if (!ctx->file) {
    int e = errno;
    close(fd);
    zpser::fail(DVK_ERR_OPEN_FAILED, "'%s', reason: %s", path, strerror(e));
    zpSerialiserFree(ctx);
    return nullptr;
  }
  setvbuf(ctx->file, nullptr, _IOFBF, 1 << 16);
  ctx->loadPool = dvkChainCreate(ZPSER_POOL_BLOCK);
  ctx->probePool = ctx->loadPool ? dvkChainCreate(ZPSER_POOL_BLOCK) : nullptr;
  if (!ctx->probePool) {
    zpSerialiserFree(ctx);
    return nullptr;
  }
  return ctx;
}

void zpSerialiserFree(ZPSerialiser* ctx) {
  if (!ctx) return;
  if (ctx->lineLength > 0 && !ctx->writeError) zpSerialiseFlushLine(ctx, 0);
  if (ctx->file) {
    fclose(ctx->file);
    ctx->file = nullptr;
  }
  if (ctx->tempPath[0] && !ctx->committed) unlink(ctx->tempPath);
  zpser::flushObjectPool(ctx);
  dvkChainFree(ctx->objectPool);
  dvkChainFree(ctx->loadPool);
  dvkChainFree(ctx->probePool);
  free(ctx->probed);
  dvkBufferFree(ctx->memory);
  dvkBufferFree(ctx->collect);
  dvkBufferFree(ctx->records);
  free(ctx->scratch);
  free(ctx->redactions);
  free(ctx);
}

void zpSerialiseSetOptions(ZPSerialiser* ctx, int option1, int option2, int option3, int option4, int option5,
                           int option6) {
  if (!ctx) return;
  int values[ZPSAVE_OPT_COUNT] = {option1, option2, option3, option4, option5, option6};
  memcpy(ctx->options, values, sizeof values);
}

void zpSerialiseSetCallbacks(ZPSerialiser* ctx, ZPSaveOptions* options, ZPPdfaImageFn image, ZPPdfaRenderFn render,
                             ZPPdfaInlineImageFn inlineImage, void* editorDoc) {
  if (!ctx) return;
  ctx->optionsRecord = options;
  ctx->pdfaImage = image;
  ctx->pdfaRender = render;
  ctx->pdfaInline = inlineImage;
  ctx->editorDoc = editorDoc;
}

int64_t zpSerialiseGetSigOffset(ZPSerialiser* ctx) { return ctx ? ctx->sigOffset : 0; }
int32_t zpSerialiseGetSigLength(ZPSerialiser* ctx) { return ctx ? ctx->sigLength : 0; }
const char* zpSerialiseGetPath(ZPSerialiser* ctx) { return ctx && ctx->path[0] ? ctx->path : nullptr; }
int64_t zpSerialiseTell(ZPSerialiser* ctx) { return ctx ? ctx->position : 0; }

// ---- Output --------------------------------------------------------------------------------

int zpSerialiseFlushLine(ZPSerialiser* ctx, int lineFeed) {
  if (!ctx) return 0;
  int rc = emit(ctx, ctx->line, static_cast<size_t>(ctx->lineLength));
  ctx->column += ctx->lineLength;
  ctx->lineLength = 0;
  if (!rc && lineFeed) {
    rc = emit(ctx, "\n", 1);
    ctx->column = 0;
  }
  return rc;
}

int zpSerialisePrintf(ZPSerialiser* ctx, const char* format, ...) {
  if (!ctx || !format) return 0;
  va_list args;
  va_start(args, format);
  int rc = vformat(ctx, true, format, args);
  va_end(args);
  return rc;
}

int zpSerialisePrintfRaw(ZPSerialiser* ctx, const char* format, ...) {
  if (!ctx || !format) return 0;
  va_list args;
  va_start(args, format);
  int rc = vformat(ctx, false, format, args);
  va_end(args);
  return rc;
}

int zpSerialiseWrite(ZPSerialiser* ctx, const void* bytes, size_t n) {
  if (!ctx) return 0;
  int rc = zpSerialiseFlushLine(ctx, 0);
  if (rc || !bytes || n == 0) return rc;
  rc = emit(ctx, bytes, n);
  const void* last = memrchr(bytes, '\n', n);
  if (last)
    ctx->column = static_cast<int32_t>(static_cast<const char*>(bytes) + n - static_cast<const char*>(last) - 1);
  else
    ctx->column = static_cast<int32_t>(std::min<int64_t>(int64_t(ctx->column) + static_cast<int64_t>(n), 1 << 20));
  return rc;
}

namespace {
// A string token starts a new line when it would take the current one to 80 characters.
int writeToken(ZPSerialiser* ctx, const std::string& token) {
  if (ctx->column + ctx->lineLength > 0 && ctx->column + ctx->lineLength + static_cast<int64_t>(token.size()) >= 80) {
    int rc = zpSerialiseFlushLine(ctx, 1);
    if (rc) return rc;
  }
  return zpSerialiseWrite(ctx, token.data(), token.size());
}
}  // namespace

int zpSerialisePutc(ZPSerialiser* ctx, int byte) {
  char c = static_cast<char>(byte);
  return zpSerialiseWrite(ctx, &c, 1);
}

int zpSerialisePuts(ZPSerialiser* ctx, const char* text) {
  return text ? zpSerialiseWrite(ctx, text, strlen(text)) : 0;
}

// ---- Values --------------------------------------------------------------------------------

char* zpNameEscape(const char* name, char* buffer) {
  if (!buffer) return nullptr;
  static const char kHex[] = "0123456789abcdef";
  // The bytes written as #xx, by table: every key and name of the file passes here.
  static constexpr auto kEscaped = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; c++) table[c] = c <= 32 || c >= 127;
    for (unsigned char c : std::string_view("#%()/<>[]{}")) table[c] = true;
    return table;
  }();
  size_t n = 0;
  buffer[n++] = '/';
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name ? name : ""); *p && n + 4 < ZPSER_NAME_BUFFER; p++) {
    unsigned char c = *p;
    if (kEscaped[c]) {
      buffer[n++] = '#';
      buffer[n++] = kHex[c >> 4];
      buffer[n++] = kHex[c & 15];
    } else {
      buffer[n++] = static_cast<char>(c);
    }
  }
  buffer[n] = 0;
  return buffer;
}

int zpSerialiseValue(ZPSerialiser* ctx, const ZPObj* value) {
  if (!ctx) return 0;
  return writeValue(ctx, value, 0, false);
}

int zpSerialiseDict(ZPSerialiser* ctx, ZPDict* dict) {
  if (!ctx) return 0;
  if (!dict) return putWord(ctx, "null");
  return zpser::writeDict(ctx, dict, 0, -1);
}

int zpSerialiseRef(ZPSerialiser* ctx, uint32_t ref) {
  if (!ctx) return 0;
  ZPDoc* doc = ctx->doc;
  // Free, pruned and hidden objects, and entries without data, are no objects of the written file.
  if (!ref || !zpXRefIsUsed(doc, ref) || zpXRefGetState(doc, ref) != 0 || zpXRefGetOffset(doc, ref) == -1)
    return putWord(ctx, "null");
  // Another generation of the number is another object, which the file does not hold.
  int32_t i = zpXRefFind(zpDocFile(doc)->xref, ref);
  if (i < 0 || zpDocFile(doc)->xref->entries[i].generation != zpRefGen(ref)) return putWord(ctx, "null");
  // An object that cannot be read is left out, so the reference must not point at it.
  if (!zpSerialiseRefLoads(ctx, ref)) return putWord(ctx, "null");
  if (ctx->collect) dvkBufferPutInt(ctx->collect, static_cast<int32_t>(ref));
  char text[32];
  char* end = std::to_chars(text, text + 12, zpRefNumber(ref)).ptr;
  *end++ = ' ';
  end = std::to_chars(end, end + 12, zpRefGen(ref)).ptr;
  *end++ = ' ';
  *end++ = 'R';
  return putText(ctx, true, text, static_cast<size_t>(end - text));
}

namespace {

// The string with the document's redactions applied into *out (left NULL when nothing changed).
// Strings of the encryption dictionary, the trailer and cross-reference streams (written with
// string encryption off into the file) are the file's own keys and identifiers and stay as they
// are. 0, or the error that must stop the save.
int redactedString(ZPSerialiser* ctx, const ZPString* string, std::unique_ptr<ZPString, decltype(&free)>* out) {
  if (!ctx->redactions || (!ctx->stringsEncrypted && !ctx->memory) || !zpGetRedactSwitch()) return 0;
  dvkErrorClear();
  out->reset(zpRedactString(string, ctx->redactions, ctx->redactionCount));
  if (!*out && dvkErrorGetCode()) return zpser::failedWith(DVK_ERR_NO_MEMORY, "Cannot apply the redactions to a string");
  return 0;
}

// An XMP packet (a stream of type Metadata or subtype XML) with the redactions applied, decoded,
// into *out; *out stays empty when nothing changed. 0, or the error that must stop the save: a
// packet that cannot be read may hold a redacted text.
int redactedMetadata(ZPSerialiser* ctx, ZPStream* stream, std::string* out) {
  if (!ctx->redactions || !zpGetRedactSwitch()) return 0;
  ZPObj* type = zpser::findEntry(stream->dict, "Type");
  ZPObj* subtype = zpser::findEntry(stream->dict, "Subtype");
  if (!zpser::nameIs(type, "Metadata") && !zpser::nameIs(subtype, "XML")) return 0;
  if (!stream->feed && stream->doc) {
    if (int rc = zpStreamOpenFile(stream->doc, stream, nullptr)) return rc;
  }
  if (!stream->feed || zpStreamReset(stream) != 0)
    return zpser::fail(DVK_ERR_READ_FAILED, "Cannot read metadata %u to redact it", zpRefNumber(ctx->currentObject));
  std::string packet;
  std::vector<char> chunk(ZPSER_STREAM_CHUNK);
  dvkErrorClear();
  for (int64_t r; (r = zpStreamRead(stream, chunk.data(), static_cast<int64_t>(chunk.size()))) > 0;)
    packet.append(chunk.data(), static_cast<size_t>(r));
  zpStreamReleaseFeeds(stream);
  if (dvkErrorGetCode()) return zpser::failedWith(DVK_ERR_READ_FAILED, "Cannot read metadata to redact it");
  char* redacted = nullptr;
  size_t length = 0;
  if (int rc = zpRedactXML(packet.data(), packet.size(), ctx->redactions, ctx->redactionCount, &redacted, &length))
    return rc;
  if (redacted) out->assign(redacted, length);
  free(redacted);
  return 0;
}

}  // namespace

uint8_t* zpSerialiseStringBytes(ZPSerialiser* ctx, const ZPString* string, uint64_t* outLength) {
  if (outLength) *outLength = 0;
  if (!ctx || !string) return nullptr;
  uint64_t length = string->length;
  uint8_t* bytes = nullptr;
  const ZPSaveHooks* hooks = zpGetSaveHooks();
  if (hooks && hooks->encryptString && ctx->stringsEncrypted && length > 0 &&
      hooks->encryptString(ctx, reinterpret_cast<const uint8_t*>(string->bytes), &length, &bytes) != 0)
    return nullptr;
  if (!bytes) {
    bytes = static_cast<uint8_t*>(dvkMalloc(length + 1, "szString"));
    if (!bytes) return nullptr;
    if (length) memcpy(bytes, string->bytes, length);
  }
  if (outLength) *outLength = length;
  return bytes;
}

int zpSerialiseString(ZPSerialiser* ctx, const ZPString* string) {
  if (!ctx || !string) return 0;
  std::unique_ptr<ZPString, decltype(&free)> redacted(nullptr, &free);
  if (int rc = redactedString(ctx, string, &redacted)) return rc;
  if (redacted) string = redacted.get();
  uint64_t length = 0;
  uint8_t* bytes = zpSerialiseStringBytes(ctx, string, &length);
  if (!bytes) return zpser::failedWith(DVK_ERR_NO_MEMORY, "szString");
  std::string out;
  out.reserve(static_cast<size_t>(length) + 2);
  out.push_back('(');
  for (uint64_t i = 0; i < length; i++) {
    unsigned char c = bytes[i];
    if (c < 32 || c > 126) {
      char octal[5];
      snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    } else if (c == '(' || c == ')' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  out.push_back(')');
  free(bytes);
  return writeToken(ctx, out);
}

int zpSerialiseHexString(ZPSerialiser* ctx, const ZPString* string) {
  if (!ctx || !string) return 0;
  std::unique_ptr<ZPString, decltype(&free)> redacted(nullptr, &free);
  if (int rc = redactedString(ctx, string, &redacted)) return rc;
  if (redacted) string = redacted.get();
  uint64_t length = 0;
  uint8_t* bytes = zpSerialiseStringBytes(ctx, string, &length);
  if (!bytes) return zpser::failedWith(DVK_ERR_NO_MEMORY, "szString");
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(static_cast<size_t>(length) * 2 + 2);
  out.push_back('<');
  for (uint64_t i = 0; i < length; i++) {
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 15]);
  }
  out.push_back('>');
  free(bytes);
  return writeToken(ctx, out);
}

ZPName* zpSerialiseStreamCryptFilter(ZPSerialiser* ctx, ZPStream* stream) {
  if (!ctx || !stream || !stream->dict) return nullptr;
  ZPDoc* doc = stream->doc ? stream->doc : ctx->doc;
  ZPObj* filter = zpser::findResolved(doc, stream->dict, "Filter");
  if (filter && filter->kind == ZPOBJ_ARRAY) filter = filter->payload.array && filter->payload.array->count > 0
                                                          ? &filter->payload.array->items[0]
                                                          : nullptr;
  if (!filter || filter->kind != ZPOBJ_NAME || !filter->payload.name) return nullptr;
  if (zpser::nameIs(filter, "Identity")) return filter->payload.name;
  if (!zpser::nameIs(filter, "Crypt")) return nullptr;
  ZPName* identity = zpNameIntern("Identity");
  ZPObj* parms = zpser::findResolved(doc, stream->dict, "DecodeParms");
  if (parms && parms->kind == ZPOBJ_ARRAY)
    parms = parms->payload.array && parms->payload.array->count > 0 ? &parms->payload.array->items[0] : nullptr;
  if (parms && parms->kind == ZPOBJ_REF) parms = zpDocGetObj(doc, parms->payload.ref);
  if (!parms || parms->kind != ZPOBJ_DICT || !parms->payload.dict) return identity;
  ZPObj* name = zpser::findEntry(parms->payload.dict, "Name");
  return name && name->kind == ZPOBJ_NAME && name->payload.name ? name->payload.name : identity;
}

int zpSerialiseStream(ZPSerialiser* ctx, ZPStream* stream) {
  if (!ctx) return 0;
  if (!stream || !stream->dict) return zpser::fail(DVK_ERR_INVALID_DATA, "Stream without dictionary");
  // The Length written is that of the data read (the reader found the data's end where Length
  // was missing, wrong or an unusable reference), never the dictionary's.
  DVKBuffer* data = dvkBufferCreateX();
  if (!data) return DVK_ERR_NO_MEMORY;
  std::string metadata;
  int rc = redactedMetadata(ctx, stream, &metadata);
  bool plain = !rc && !metadata.empty();
  if (plain) {
    rc = dvkBufferAppend(data, metadata.data(), metadata.size());
  } else if (!rc) {
    rc = readRawData(ctx, stream, data);
  }
  const ZPSaveHooks* hooks = zpGetSaveHooks();
  if (!rc && hooks && hooks->encryptStream) rc = hooks->encryptStream(ctx, stream, data);
  if (!rc) rc = zpser::writeDict(ctx, stream->dict, 0, data->length, plain);
  if (!rc) rc = putWord(ctx, "\nstream\n");
  if (!rc) rc = zpSerialiseWrite(ctx, data->data, static_cast<size_t>(data->length));
  if (!rc) rc = putWord(ctx, "\nendstream\n");
  dvkBufferFree(data);
  return rc;
}

// ---- Objects -------------------------------------------------------------------------------

int zpSerialiseRefLoads(ZPSerialiser* ctx, uint32_t ref) {
  if (!ctx || !ref) return 0;
  ZPDoc* doc = ctx->doc;
  if (!zpXRefIsUsed(doc, ref) || zpXRefGetState(doc, ref) != 0) return 0;
  // Written already (or kept by another rule), held in memory, or nowhere to try it.
  if (zpDocGetObjState(doc, ref) != 0 || zpDocFindObjIndex(doc, ref) >= 0 || !ctx->probePool) return 1;
  int32_t i = zpXRefFind(zpDocFile(doc)->xref, ref);
  if (i < 0) return 0;
  if (i < ctx->probedCount && ctx->probed[i]) return 1;
  DVKBuffer* defined = dvkBufferCreateX();
  if (!defined) return 1;  // the object's own write decides
  ZPObj* value = loadInto(doc, ref, ctx->probePool, defined);
  forgetLoaded(doc, defined);
  dvkBufferFree(defined);
  dvkChainReset(ctx->probePool);
  if (!value) {
    omit(doc, ref);
    return 0;
  }
  dvkErrorClear();
  if (i < ctx->probedCount) ctx->probed[i] = 1;
  return 1;
}


int zpSerialiseObj(ZPSerialiser* ctx, uint32_t ref) {
  if (!ctx || !ref) return 0;
  ZPDoc* doc = ctx->doc;
  if (zpDocGetObjState(doc, ref) != 0) {
    ctx->skipped++;
    return 0;
  }
  // Free entries hold no object.
  if (!zpXRefIsUsed(doc, ref)) return 0;
  ZPObj* value = nullptr;
  bool fromFile = false;
  DVKBuffer* defined = nullptr;
  int32_t index = zpDocFindObjIndex(doc, ref);
  if (index >= 0) {
    value = zpDocFile(doc)->objects->entries[index].value;
  } else if (ctx->loadPool) {
    // Loaded into the writer's pool and forgotten once written, so that a save does not hold the
    // whole file in memory.
    defined = dvkBufferCreateX();
    if (!defined) return DVK_ERR_NO_MEMORY;
    value = loadInto(doc, ref, ctx->loadPool, defined);
    fromFile = true;
  } else {
    dvkErrorClear();
    value = zpDocLoadObjRepair(doc, ref, zpDocFile(doc)->pool);
    fromFile = value != nullptr;
  }
  auto release = [&]() {
    if (defined) {
      forgetLoaded(doc, defined);
      dvkBufferFree(defined);
      defined = nullptr;
      dvkChainReset(ctx->loadPool);
    } else if (fromFile && value && value->kind == ZPOBJ_STREAM && value->payload.stream) {
      zpStreamReleaseFeeds(value->payload.stream);
    }
  };
  if (!value) {
    release();
    omit(doc, ref);
    return 0;
  }

  // The source file's cross-reference streams, object streams and linearization parameters
  // describe that file only: the new file gets its own section.
  if (zpser::isStructureObject(value)) {
    release();
    zpDocSetObjState(doc, ref, ZPSTATE_WRITTEN);
    zpXRefSetState(doc, ref, ZPSTATE_WRITTEN);
    return 0;
  }

  ZPSerialiseRecord record{zpRefNumber(ref), zpRefGen(ref), 0};
  int rc = zpSerialiseFlushLine(ctx, 0);
  record.offset = ctx->position;
  if (!rc && dvkBufferAppend(ctx->records, &record, sizeof record) != 0) rc = DVK_ERR_NO_MEMORY;
  if (rc) {
    release();
    return rc;
  }
  ctx->recordCount++;
  if (record.generation > 255) ctx->bigGeneration = 1;
  ctx->currentObject = ref;
  rc = putObjectHeader(ctx, record.number, record.generation);
  if (!rc) rc = zpSerialiseValue(ctx, value);
  if (!rc) rc = putWord(ctx, "\nendobj\n");
  if (rc) {
    // The object is not in the file: its record goes, so that nothing points at a broken object
    // (the bytes written stay behind as unreferenced text between objects).
    ctx->recordCount--;
    ctx->records->length -= static_cast<int64_t>(sizeof record);
    release();
    // A failed write damages the file and stops the save, and so does a PDF/A limit; a value
    // that cannot be written only leaves its object out.
    if (ctx->writeError || rc == ZPSER_ERR_STOP || rc == DVK_ERR_NO_MEMORY) return rc;
    omit(doc, ref);
    return 0;
  }
  zpDocSetObjState(doc, ref, ZPSTATE_WRITTEN);
  release();
  return 0;
}

int zpSerialiseReachable(ZPSerialiser* ctx, ZPDoc* doc, const ZPObj* value) {
  if (!ctx || !value) return 0;
  if (!doc) doc = ctx->doc;
  std::vector<uint32_t> found;
  std::unordered_set<uint32_t> seen;
  std::unordered_set<const void*> direct;
  std::vector<ZPObj> stack{*value};
  while (!stack.empty()) {
    ZPObj v = stack.back();
    stack.pop_back();
    uint32_t id = v.kind == ZPOBJ_REF ? v.payload.ref : containerId(&v);
    if (id) {
      if (seen.count(id) || zpXRefGetState(doc, id) == ZPSTATE_HIDDEN || zpDocGetObjState(doc, id) != 0) continue;
      if (!zpXRefIsUsed(doc, id)) continue;
      seen.insert(id);
      found.push_back(id);
      if (v.kind == ZPOBJ_REF) {
        ZPObj* resolved = zpDocGetObj(doc, id);
        if (!resolved) continue;
        v = *resolved;
      }
    }
    switch (v.kind) {
      case ZPOBJ_DICT:
        if (!v.payload.dict || v.payload.dict->doc != doc || !direct.insert(v.payload.dict).second) break;
        for (ZPDictEntry* e = zpDictFirstEntry(v.payload.dict); e; e = zpDictNextEntry(e)) stack.push_back(e->value);
        break;
      case ZPOBJ_ARRAY:
      case ZPOBJ_PROC:
        if (!v.payload.array || !direct.insert(v.payload.array).second) break;
        for (int32_t i = 0; i < v.payload.array->count; i++) stack.push_back(v.payload.array->items[i]);
        break;
      case ZPOBJ_STREAM: {
        ZPDict* dict = v.payload.stream ? v.payload.stream->dict : nullptr;
        if (!dict || !direct.insert(dict).second) break;
        for (ZPDictEntry* e = zpDictFirstEntry(dict); e; e = zpDictNextEntry(e)) stack.push_back(e->value);
        break;
      }
      default:
        break;
    }
  }
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    int rc = zpSerialiseObj(ctx, *it);
    if (rc) return rc;
  }
  return 0;
}

int szCopy(ZPSerialiser* ctx, ZPDoc* doc) {
  if (!ctx) return 0;
  const char* source = zpDocFile(doc ? doc : ctx->doc)->path;
  if (!source || !*source) {
    DVKERR(DVK_ERR_BAD_FILENAME, "Source filename missing for szCopy");
    return DVK_ERR_BAD_FILENAME;
  }
  FILE* in = fopen(source, "rbe");
  if (!in) {
    int e = errno;
    DVKERR(DVK_ERR_OPEN_FAILED, "Open failed on '%s'; reason '%s'", source, strerror(e));
    return DVK_ERR_OPEN_FAILED;
  }
  constexpr size_t kChunk = 1 << 20;
  char* chunk = static_cast<char*>(dvkMalloc(kChunk, "szCopy"));
  int rc = chunk ? 0 : DVK_ERR_NO_MEMORY;
  while (!rc) {
    size_t n = fread(chunk, 1, kChunk, in);
    if (n > 0) rc = zpSerialiseWrite(ctx, chunk, n);
    if (n < kChunk) {
      if (ferror(in)) rc = zpser::fail(DVK_ERR_READ_FAILED, "Read failed on '%s'", source);
      break;
    }
  }
  free(chunk);
  fclose(in);
  return rc;
}

char* zpObjSerialiseToMem(ZPDoc* doc, const ZPObj* value, int64_t* outLength) {
  if (outLength) *outLength = 0;
  if (!doc) {
    zpser::fail(DVK_ERR_INVALID_ARG, "zpObjSerialiseToMem: no document");
    return nullptr;
  }
  ZPSerialiser* ctx = zpSerialiserCreate(nullptr, doc);
  if (!ctx) return nullptr;
  ctx->stringsEncrypted = 0;
  int rc = zpSerialiseValue(ctx, value);
  if (!rc) rc = zpSerialiseFlushLine(ctx, 0);
  char* text = nullptr;
  if (!rc) {
    int64_t n = dvkBufferGetLength(ctx->memory);
    text = static_cast<char*>(dvkChainAlloc(zpDocFile(doc)->pool, static_cast<size_t>(n) + 1));
    if (text) {
      if (n) memcpy(text, ctx->memory->data, static_cast<size_t>(n));
      text[n] = 0;
      if (outLength) *outLength = n;
    }
  }
  zpSerialiserFree(ctx);
  return text;
}

// ---- File identifier -----------------------------------------------------------------------

ZPDict* zpSerialiseEnsureTrailerID(ZPDoc* doc) {
  if (!doc || !zpDocFile(doc)->xref) {
    zpser::fail(DVK_ERR_INVALID_ARG, "zpSerialiseEnsureTrailerID: no cross-reference table");
    return nullptr;
  }
  ZPDict* trailer = zpDocFile(doc)->xref->trailer;
  if (!trailer) {
    trailer = zpDictCreate(doc);
    if (!trailer) return nullptr;
    zpDocFile(doc)->xref->trailer = trailer;
  }
  ZPObj* id = zpser::findResolved(doc, trailer, "ID");
  if (id && id->kind == ZPOBJ_ARRAY && id->payload.array && id->payload.array->count >= 1 &&
      id->payload.array->items[0].kind == ZPOBJ_STRING && id->payload.array->items[0].payload.str)
    return trailer;
  ZPArray* array = zpArrayCreateInPool(doc, 2, zpDocFile(doc)->pool);
  ZPObj first;
  ZPObj second;
  if (!array || !zpObjSetRandomID(zpDocFile(doc)->pool, &first) || !zpObjSetRandomID(zpDocFile(doc)->pool, &second)) {
    zpser::failedWith(DVK_ERR_NO_MEMORY, "File identifier");
    return nullptr;
  }
  array->items[0] = first;
  array->items[1] = second;
  if (zpDictPutArray(trailer, "ID", array) != 0) return nullptr;
  return trailer;
}

// ---- The save layer's hooks ------------------------------------------------------------------

namespace {

std::atomic<const ZPSaveHooks*> gSaveHooks{nullptr};
std::atomic<ZPAppearanceWriterFn> gAppearanceWriter{nullptr};

int noSave() { return zpser::fail(DVK_ERR_NOT_AVAILABLE, "The save is not set up (zpSaveInstall)"); }

}  // namespace

void zpSetSaveHooks(const ZPSaveHooks* hooks) { gSaveHooks.store(hooks); }
const ZPSaveHooks* zpGetSaveHooks() { return gSaveHooks.load(); }

int zpSerialise(const char* path, ZPDoc* doc, int option1, int option2, int option3, int option4, int option5,
                ZPSaveOptions* options, int option6) {
  const ZPSaveHooks* hooks = zpGetSaveHooks();
  if (!hooks || !hooks->save) return noSave();
  return hooks->save(path, doc, option1, option2, option3, option4, option5, options, option6);
}

int zpSerialiseRewritePage(ZPPage* page, int option1) {
  const ZPSaveHooks* hooks = zpGetSaveHooks();
  if (!hooks || !hooks->rewritePage) return noSave();
  return hooks->rewritePage(page, option1);
}

int zpDocMarkReachable(ZPDoc* doc) {
  const ZPSaveHooks* hooks = zpGetSaveHooks();
  if (!hooks || !hooks->markReachable) return noSave();
  return hooks->markReachable(doc);
}

void zpSetAppearanceWriter(ZPAppearanceWriterFn writer) { gAppearanceWriter.store(writer); }
ZPAppearanceWriterFn zpGetAppearanceWriter() { return gAppearanceWriter.load(); }

int zpDocRestoreFontNames(ZPDoc* /*doc*/) {
  // Fonts are renamed for a save only by the font layer's subsetting, which keeps the list.
  return 0;
}
