// Reading CMaps: embedded CMap streams, named CMaps from the CMap folder (and its per-collection
// subfolders), the built-in Identity CMaps, and the document's table of loaded CMaps.
#include <dirent.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "document/zpdocapi.h"
#include "fonts/zpcmap.h"
#include "fonts/zpcmap_internal.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "platform/files.h"
#include "runtime/file.h"
#include "runtime/gstr.h"
#include "fonts/zpdocfonts.h"

namespace {

int fail(int code, const char* message) {
  DVKERR(code, "%s", message);
  return code;
}

constexpr size_t kPathMax = 1023;
constexpr size_t kWholeMax = size_t{64} << 20;  // larger CMap files are read from the file as they go

// Identity-H and Identity-V: every two-byte code is its own CID.
ZPCMap* identityCMap(ZPDoc* doc, const char* name, int vertical) {
  ZPCMap* cmap = zpCMapNew(doc);
  if (!cmap) return nullptr;
  ZPDict* dict = zpDictCreate(doc);
  ZPDict* info = zpDictCreate(doc);
  ZPString* registry = zpStringCreate(zpDocFile(doc)->pool, "Adobe", 5);
  ZPString* ordering = zpStringCreate(zpDocFile(doc)->pool, "Identity", 8);
  if (!dict || !info || !registry || !ordering || zpCMapAddCodespace(cmap, 0, 0xFFFF, 2) ||
      zpCMapAddRange(cmap, 0, 0xFFFF, 0) || zpDictPutString(info, "Registry", registry) ||
      zpDictPutString(info, "Ordering", ordering) || zpDictPutInt(info, "Supplement", 0) ||
      zpDictPutName(dict, "CMapName", name) || zpDictPutInt(dict, "WMode", vertical) ||
      zpDictPutDict(dict, "CIDSystemInfo", info)) {
    zpCMapFree(cmap);
    fail(dvkErrorCodeOr(DVK_ERR_NO_MEMORY), "Identity CMap");
    return nullptr;
  }
  cmap->cmapDict = dict;
  cmap->cidSystemInfo = info;
  cmap->wmode = vertical;
  return cmap;
}

bool isFile(const std::string& path) { return dvkFileExists(path.c_str()) && !dvkIsFolder(path.c_str()); }

// The file of a CMap: the folder's own file of that name, else that of the first direct subfolder
// (in name order) that has one. Empty when none does.
std::string findCMapFile(const char* name) {
  std::string folder = zpGetCMapFolder();
  if (folder.empty()) return {};
  std::string direct = folder + "/" + name;
  if (direct.size() <= kPathMax && isFile(direct)) return direct;
  std::vector<std::string> subfolders;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') subfolders.emplace_back(entry->d_name);
    }
    closedir(dir);
  }
  std::sort(subfolders.begin(), subfolders.end());
  for (const std::string& sub : subfolders) {
    std::string path = folder + "/" + sub + "/" + name;
    if (path.size() <= kPathMax && dvkIsFolder((folder + "/" + sub).c_str()) && isFile(path)) return path;
  }
  return {};
}

ZPCMap* readCMapFile(ZPParseContext* ctx, ZPDoc* doc, const char* name) {
  std::string path = findCMapFile(name);
  if (path.empty()) {
    DVKERR(DVK_ERR_OPEN_FAILED, "CMap %s: %s", name, zpGStrTr("not in the CMap folder"));
    dvkTrace(__FILE__, __LINE__, "Failed to load CMAP %s: %s\n", name, dvkErrorGetMessage());
    return nullptr;
  }
  // Read whole into memory: its range blocks are then read at once (zpcmap_ops.cpp) rather than
  // token by token.
  ZPFeed* feed = nullptr;
  if (FILE* file = platFileOpen(path.c_str(), "rb")) {
    std::string text;
    char block[65536];
    size_t got;
    while (text.size() <= kWholeMax && (got = fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
    bool whole = !ferror(file) && text.size() <= kWholeMax;
    fclose(file);
    ZPString* bytes = whole ? zpStringCreate(nullptr, text.data(), text.size()) : nullptr;
    if (bytes && !(feed = zpMemFeedCreate(bytes, 1))) free(bytes);
  }
  if (!feed) feed = zpFileFeedCreate(path.c_str(), 0, -1);
  ZPStream* stream = feed ? zpStreamCreate(doc, nullptr) : nullptr;
  if (!stream) {
    if (feed) zpFeedFree(feed);
    dvkTrace(__FILE__, __LINE__, "Failed to load CMAP %s: %s\n", path.c_str(), dvkErrorGetMessage());
    return nullptr;
  }
  zpStreamSetFeed(stream, feed);
  ZPCMap* cmap = zpCMapReadStream(ctx, stream);
  zpStreamCloseFeeds(stream);
  zpStreamFree(stream);
  return cmap;
}

}  // namespace

int zpCMapNameIsSafe(const char* name, size_t length) {
  // Names come from files: one that could leave the CMap folder (a separator, a parent step, or
  // a NUL that would cut the name short) names no CMap.
  bool safe = name && length > 0 && length <= ZP_CMAP_NAME_MAX && !memchr(name, 0, length) &&
              !memchr(name, '/', length) && !memchr(name, '\\', length);
  for (size_t i = 0; safe && i + 1 < length; ++i) {
    if (name[i] == '.' && name[i + 1] == '.') safe = false;
  }
  if (safe) return 1;
  std::string shown(name ? name : "", name ? std::min<size_t>(length, 64) : 0);
  std::replace(shown.begin(), shown.end(), '\0', '?');
  DVKERR(DVK_ERR_BAD_FILENAME, "%s '%s'", zpGStrTr("Unsafe CMap name"), shown.c_str());
  return 0;
}

ZPCMap* zpCMapReadStream(ZPParseContext* ctx, ZPStream* stream, int keepPart) {
  if (!ctx || !stream || !ctx->doc) {
    fail(DVK_ERR_INVALID_ARG, "zpCMapReadStream");
    return nullptr;
  }
  if (zpStreamReset(stream) != 0) {
    fail(dvkErrorCodeOr(DVK_ERR_READ_FAILED), "CMap stream");
    return nullptr;
  }
  ZPCMapStack own;
  ZPCMapStack* stack = zpCMapStackOf(ctx);
  bool installed = !stack;
  if (installed) {
    zpCMapStackPush(&own, ctx);
    stack = &own;
  }
  int32_t entryIndex = stack->index, savedFloor = stack->floor;
  DVKChain* savedBlockPool = stack->savedPool;
  stack->floor = entryIndex;
  stack->savedPool = nullptr;
  // The program may pop more than it pushed: what the caller had on its stacks is put back after.
  int32_t opTop = ctx->opTop, dictTop = ctx->dictTop, cmapMode = ctx->cmapMode;
  std::vector<ZPObj> operands(ctx->opStack, ctx->opStack + (opTop + 1));
  std::vector<ZPDict*> dicts(ctx->dictStack, ctx->dictStack + (dictTop + 1));
  ctx->cmapMode = 1;
  // Values defined outside range blocks (CIDSystemInfo, the CMap dictionary) live as long as the
  // document; a nested read must not put them in the scratch pool of the CMap that named it.
  DVKChain* pool = zpParseContextSetPool(ctx, zpDocFile(ctx->doc)->pool);
  int rc = zpStreamExec(ctx, stream, 0);
  zpParseContextSetPool(ctx, pool);
  ctx->cmapMode = cmapMode;
  std::copy(operands.begin(), operands.end(), ctx->opStack);
  std::copy(dicts.begin(), dicts.end(), ctx->dictStack);
  ctx->opTop = opTop;
  ctx->dictTop = dictTop;

  ZPCMap* cmap = nullptr;
  if (entryIndex + 1 < ZP_CMAP_STACK_SLOTS) {
    // Finished (index back at entry), or still open when the program left out endcmap. A program
    // that failed gives what it mapped before the failure only when the caller keeps a part: its
    // finished blocks are whole, the block it was in added nothing.
    ZPCMap* read = stack->slots[entryIndex + 1];
    if (rc == 0 || (keepPart && read && (read->mappingCount > 0 || read->parent))) {
      cmap = read;
      stack->slots[entryIndex + 1] = nullptr;
    }
  }
  for (int32_t i = entryIndex + 1; i < ZP_CMAP_STACK_SLOTS; ++i) {
    zpCMapFree(stack->slots[i]);
    stack->slots[i] = nullptr;
  }
  stack->index = entryIndex;
  stack->floor = savedFloor;
  stack->savedPool = savedBlockPool;
  if (installed) zpCMapStackPop(&own);
  if (!cmap && rc == 0) fail(DVK_ERR_NO_SUCH_OBJECT, zpGStrTr("No CMap in the CMap program"));
  return cmap;
}

ZPCMap* zpCMapLoad(ZPDoc* doc, const char* name) {
  return zpCMapLoadIn(doc ? zpDocFile(doc)->parseContext : nullptr, doc, name);
}

ZPCMap* zpCMapLoadIn(ZPParseContext* ctx, ZPDoc* doc, const char* name) {
  ZPDocFonts* docFonts = zpDocFonts(doc);
  if (!doc || !name) {
    fail(DVK_ERR_INVALID_ARG, "zpCMapLoad");
    return nullptr;
  }
  if (!zpCMapNameIsSafe(name, strlen(name))) return nullptr;
  ZPName* key = zpNameIntern(name);
  if (!key) return nullptr;
  if (!docFonts->cmapCache) docFonts->cmapCache = zpDictCreate(doc);  // documents made in memory have none yet
  if (docFonts->cmapCache) {
    ZPDictEntry* entry = zpDictFind(docFonts->cmapCache, key);
    if (entry && entry->value.kind == ZPOBJ_OPERATOR && entry->value.payload.p) {
      auto* cmap = static_cast<ZPCMap*>(entry->value.payload.p);
      zpCMapAddRef(cmap);
      return cmap;
    }
  }
  ZPCMap* cmap;
  if (strcmp(name, "Identity-H") == 0 || strcmp(name, "Identity-V") == 0) {
    cmap = identityCMap(doc, name, name[9] == 'V');
  } else {
    if (!ctx) {
      fail(DVK_ERR_INVALID_ARG, "zpCMapLoad: no parse context");
      return nullptr;
    }
    cmap = readCMapFile(ctx, doc, name);
  }
  if (!cmap) return nullptr;
  if (docFonts->cmapCache) {
    // The table keeps a reference of its own until the document closes.
    ZPObj value{};
    value.kind = ZPOBJ_OPERATOR;
    value.payload.p = cmap;
    if (zpDictPut(docFonts->cmapCache, key, &value) == 0) zpCMapAddRef(cmap);
  }
  dvkTrace(__FILE__, __LINE__, "Cmap '%s' loaded.\n", name);
  return cmap;
}

void zpDocFreeCMaps(ZPDoc* doc) {
  ZPDocFonts* docFonts = zpDocFonts(doc);
  if (!doc || !docFonts->cmapCache) return;
  for (ZPDictEntry* entry = zpDictFirstEntry(docFonts->cmapCache); entry; entry = zpDictNextEntry(entry)) {
    if (entry->value.kind == ZPOBJ_OPERATOR) zpCMapFree(static_cast<ZPCMap*>(entry->value.payload.p));
  }
  zpDictEmpty(docFonts->cmapCache);
}
