#include "runtime/gstr.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/global.h"
#include "runtime/utils.h"

size_t gstrLineLength(char* text) {
  if (!text) return 0;
  // The first character belongs to the line even when it is a line end: a second line-end
  // character starts the next English text.
  char* p = text;
  if (*p) p++;
  for (; *p; p++) {
    if ((*p == '\n' || *p == '\r') && !(p > text && p[-1] == '\\')) {
      *p = 0;
      return static_cast<size_t>(p - text) + 1;
    }
  }
  return static_cast<size_t>(p - text);
}

void gstrUnescape(char* text) {
  if (!text) return;
  char* out = text;
  for (const char* in = text; *in; in++) {
    if (*in == '\\' && in[1]) {
      in++;
      switch (*in) {
        case 'n': *out++ = '\n'; break;
        case 'r': *out++ = '\r'; break;
        case 't': *out++ = '\t'; break;
        default: *out++ = *in; break;
      }
    } else {
      *out++ = *in;
    }
  }
  *out = 0;
}

int gstrCompare(const void* a, const void* b) {
  const TransDef* x = *static_cast<TransDef* const*>(a);
  const TransDef* y = *static_cast<TransDef* const*>(b);
  return strcasecmp(x->english, y->english);
}

int parseGStr(ZPGStr* table) {
  if (!table || !table->text) return DVK_ERR_MISSING_ARGS;
  if (table->arrayCount >= 500) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "%s", "parseGStr");
    return DVK_ERR_LIMIT_CHECK;
  }
  // Split into lines first: each line end becomes the terminator of its entry.
  std::vector<std::pair<char*, size_t>> lines;
  char* end = table->text + table->textLength;
  for (char* pos = table->text; pos < end;) {
    char* start = pos;
    size_t length = gstrLineLength(pos);
    if (length == 0) break;
    lines.emplace_back(start, strlen(start));
    pos += length;
  }
  TransDefsArray* array = static_cast<TransDefsArray*>(dvkCalloc(sizeof(TransDefsArray), "createFileDef"));
  if (!array) return DVK_ERR_NO_MEMORY;
  if (!lines.empty()) {
    array->entries = static_cast<TransDef**>(dvkCalloc(lines.size() * sizeof(TransDef*), "TransDefsArray"));
    if (!array->entries) {
      free(array);
      return DVK_ERR_NO_MEMORY;
    }
  }
  bool reported = false;
  for (auto& [line, length] : lines) {
    TransDef* entry = static_cast<TransDef*>(dvkMalloc(sizeof(TransDef), "TransDef"));
    if (!entry) {
      for (int i = 0; i < array->count; i++) free(array->entries[i]);
      free(array->entries);
      free(array);
      return DVK_ERR_NO_MEMORY;
    }
    char* tab = length > 1 ? static_cast<char*>(memchr(line + 1, '\t', length - 1)) : nullptr;
    if (tab) {
      *tab = 0;
      entry->english = line;
      entry->translated = tab + 1;
    } else {
      if (!reported) {
        dvkDiagLog("gstr", __LINE__, "parseGStr", "Missing tab in gstr file - %s", line);
        reported = true;
      }
      // No English text: the entry can never match.
      entry->translated = length > 0 ? line + 1 : line;
      line[0] = 0;
      entry->english = line;
    }
    array->entries[array->count++] = entry;
  }
  shell_sort(array->entries, static_cast<size_t>(array->count), sizeof(TransDef*), gstrCompare);
  for (int i = 0; i < array->count; i++) gstrUnescape(array->entries[i]->translated);
  table->arrays[table->arrayCount++] = array;
  table->total += array->count;
  return 0;
}

ZPGStr* zpGStrInit(const char* path) {
  if (!path) return nullptr;
  int64_t size = dvkFileSize(path);
  if (size <= 0) {
    DVKERR(DVK_ERR_OPEN_FAILED, "Cannot load '%s'", path);
    return nullptr;
  }
  ZPGStr* table = static_cast<ZPGStr*>(dvkCalloc(sizeof(ZPGStr), "zpGStrInit"));
  if (!table) return nullptr;
  table->text = static_cast<char*>(dvkMalloc(static_cast<size_t>(size) + 1, "zpGStrInit(2)"));
  if (!table->text) {
    free(table);
    return nullptr;
  }
  FILE* file = fopen(path, "rb");
  if (!file) {
    zpGStrFree(table);
    return nullptr;
  }
  size_t got = fread(table->text, 1, static_cast<size_t>(size), file);
  fclose(file);
  if (got != static_cast<size_t>(size)) {
    DVKERR(DVK_ERR_READ_FAILED, "%s", path);
    zpGStrFree(table);
    return nullptr;
  }
  table->text[size] = 0;
  // An embedded NUL ends the text: nothing after it can be addressed as an entry.
  table->textLength = static_cast<int64_t>(strlen(table->text));
  if (parseGStr(table) != 0) {
    zpGStrFree(table);
    return nullptr;
  }
  return table;
}

const char* zpGStrFind(ZPGStr* table, const char* english) {
  // Lines without a TAB have an empty English text; they must never match.
  if (!table || !english || !english[0] || table->arrayCount == 0) return nullptr;
  TransDefsArray* array = table->arrays[0];
  int low = 0, high = array->count - 1;
  while (low <= high) {
    int middle = low + (high - low) / 2;
    int order = strcasecmp(array->entries[middle]->english, english);
    if (order == 0) return array->entries[middle]->translated;
    if (order < 0) low = middle + 1;
    else high = middle - 1;
  }
  return nullptr;
}

const char* zpGStrGet(void* /*context*/, int /*flags*/, const char* english) {
  DVKGlobal* global = dvkGlobalGet();
  if (!global || !global->messages || !english) return english;
  const char* translated = zpGStrFind(global->messages, english);
  return translated ? translated : english;
}

void zpGStrFree(ZPGStr* table) {
  if (!table) return;
  for (int i = 0; i < table->arrayCount; i++) {
    TransDefsArray* array = table->arrays[i];
    if (!array) continue;
    for (int j = 0; j < array->count; j++) free(array->entries[j]);
    free(array->entries);
    free(array);
  }
  free(table->text);
  free(table);
}

const char* zpGStrTr(const char* english) { return zpGStrGet(nullptr, 0, english); }
