/*
 * Loads a text file of colon-separated name pairs into one block, splits it in place and hands the
 * result to the settings, from which the lookups fetch it and scan it in order with strcmp. The
 * pairs are pointers into that block, so both must stay alive together. When the settings give no
 * table, the lookups report no match.
 */
#include "fonts/zpecnames.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "pdf/zpd.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"
#include <string>

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

int zpReadECNames() {
  char path[ZP_FOLDER_SIZE + 16];
  snprintf(path, sizeof path, "%s/ecnames.txt", zpGetCMapFolder() ? zpGetCMapFolder() : "");
  FILE* file = fopen(path, "rbe");
  if (!file) {
    // Saved first, since later calls may change errno.
    int reason = errno;
    DVKERR(DVK_ERR_OPEN_FAILED, "Open failed on '%s'; reason '%s'", path, strerror(reason));
    return DVK_ERR_OPEN_FAILED;
  }
  // Stays -1 if the seek fails, so one test below covers both that and a failing ftell.
  int64_t size = -1;
  if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
  if (size < 0 || fseek(file, 0, SEEK_SET) != 0) {
    fclose(file);
    DVKERR(DVK_ERR_READ_FAILED, "Read failed on '%s'", path);
    return DVK_ERR_READ_FAILED;
  }
  auto* block = static_cast<char*>(dvkMalloc(static_cast<size_t>(size) + 1, "zpReadECNames"));
  if (!block) {
    fclose(file);
    return DVK_ERR_NO_MEMORY;
  }
  size_t got = fread(block, 1, static_cast<size_t>(size), file);
  fclose(file);
  // The extra byte allocated above lets a last line without a line end be terminated too.
  block[got] = 0;

  // Each run of control bytes ends a line; a last line without a line end counts too.
  size_t lines = 1;
  // Counts a run at its last byte: "A:B\r\nC:D" gives 2. Tabs count as well, so the result may be
  // too high but never too low.
  for (size_t i = 0; i < got; i++)
    if (static_cast<unsigned char>(block[i]) < 32 && (i + 1 == got || static_cast<unsigned char>(block[i + 1]) >= 32))
      lines++;
  // The spare zeroed entry keeps a NULL first after the last pair, which is where the lookups
  // stop.
  auto* pairs = static_cast<ZPECNamePair*>(dvkCalloc((lines + 1) * sizeof(ZPECNamePair), "zpReadECNames"));
  if (!pairs) {
    free(block);
    return DVK_ERR_NO_MEMORY;
  }

  size_t count = 0;
  char* p = block;
  char* end = block + got;
  while (p < end && count < lines) {
    while (p < end && (isBlank(*p) || static_cast<unsigned char>(*p) < 32)) p++;
    char* lineEnd = p;
    while (lineEnd < end && (static_cast<unsigned char>(*lineEnd) >= 32 || *lineEnd == '\t')) lineEnd++;
    // The colon is looked for within the line, so a line without one cannot swallow the next.
    char* colon = static_cast<char*>(memchr(p, ':', static_cast<size_t>(lineEnd - p)));
    char* next = lineEnd < end ? lineEnd + 1 : end;
    if (colon) {
      *colon = 0;
      // The second name ends at a control byte, tabs included: "A: B\tC" gives "A" and "B".
      char* second = colon + 1;
      while (second < lineEnd && isBlank(*second)) second++;
      char* secondEnd = second;
      while (secondEnd < lineEnd && static_cast<unsigned char>(*secondEnd) >= 32) secondEnd++;
      *secondEnd = 0;
      pairs[count].first = p;
      pairs[count].second = second;
      count++;
    }
    p = next;
  }
  // Neither array is freed here, as the table goes on using both.
  zpSetEncodingNames(pairs, block);
  return 0;
}

const char* zpECNamesFind(const char* name) {
  const ZPECNamePair* pairs = zpGetEncodingNames();
  if (!pairs || !name) return nullptr;
  for (; pairs->first; pairs++)
    if (strcmp(pairs->second, name) == 0) return pairs->first;
  return nullptr;
}

const char* zpECNamesFindIstr(const ichar* name16) {
  if (!name16 || !zpGetEncodingNames()) return nullptr;
  char* name = istrtoUTF8Alloc(name16);
  const char* found = zpECNamesFind(name);
  // The result points into the table, not into this temporary copy.
  free(name);
  return found;
}

int zpECNamesHasLocalName(const char* name) {
  const ZPECNamePair* pairs = zpGetEncodingNames();
  if (!pairs || !name) return 0;
  std::string part = name;
  size_t plus = part.find('+');
  if (plus != std::string::npos) {
    // Splits at the first plus: "ABCDEF+Foo" is looked up as "Foo".
    std::string before = part.substr(0, plus);
    part = dvkIsAscii(before.c_str()) ? part.substr(plus + 1) : before;
  }
  for (; pairs->first; pairs++)
    if (strcmp(pairs->second, part.c_str()) == 0) return 1;
  return 0;
}
