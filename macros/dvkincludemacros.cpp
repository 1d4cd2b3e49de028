#include "macros/dvkincludemacros.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "analysis/runway.h"
#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

namespace {

// The family's state: the line of the file being written in per-line mode (NULL outside it).
struct IncludeMacros {
  Runway* runway;
  ichar* line;
};

enum Part { kWholeLine, kFrom, kTo };

int noRoom(const char* message) {
  DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", zpGStrTr(message));
  return DVK_ERR_BUFFER_TOO_SMALL;
}

// Bytes of a file as text: UTF-8 when they are well-formed UTF-8 (a byte-order mark dropped),
// else one unit per byte.
ichar* textOfBytes(const char* bytes) {
  if (dvkIsValidUTF8(bytes)) {
    if (static_cast<unsigned char>(bytes[0]) == 0xEF && static_cast<unsigned char>(bytes[1]) == 0xBB &&
        static_cast<unsigned char>(bytes[2]) == 0xBF)
      bytes += 3;
    return utf8toistrAlloc(bytes);
  }
  return istrFromC(bytes);
}

int putUnits(ichar** pos, ichar* end, const ichar* text, size_t n, const char* message) {
  if (static_cast<int64_t>(n) >= end - *pos) return noRoom(message);
  memcpy(*pos, text, n * sizeof(ichar));
  *pos += n;
  return 0;
}

// One part of the current line, or the macro's own bracketed name when there is no line.
int writePart(const IncludeMacros* data, Part part, ichar** pos, ichar* end) {
  if (!data->line) {
    static const char* const kNames[] = {"[INCLUDELINE]", "[INCLUDEFROM]", "[INCLUDETO]"};
    static const char* const kMessages[] = {"Include Line macro", "Include From macro", "Include To macro"};
    ichar placeholder[16];
    const size_t n = istrcpyc(placeholder, kNames[part]);
    return putUnits(pos, end, placeholder, n, kMessages[part]);
  }
  const ichar* line = data->line;
  const size_t length = istrlen(line);
  const ichar* colon = istrchr(line, ':');
  const size_t before = colon ? static_cast<size_t>(colon - line) : length;
  switch (part) {
    case kWholeLine: return putUnits(pos, end, line, length, "Include Line macro");
    case kFrom: return putUnits(pos, end, line, before, "Include Line macro");
    case kTo: return colon ? putUnits(pos, end, colon + 1, length - before - 1, "Include Line macro") : 0;
  }
  return 0;
}

// The template for the current line. The template reached INCLUDE already expanded, so only the
// line macros it kept as their bracketed names are filled in: what the other macros wrote (a
// document's title, say) is never expanded a second time.
int writeTemplateLine(const IncludeMacros* data, const ichar* text, ichar** pos, ichar* end) {
  static const struct {
    const char* name;
    Part part;
  } kMacros[] = {{"[INCLUDELINE]", kWholeLine}, {"[INCLUDEFROM]", kFrom}, {"[INCLUDETO]", kTo}};
  const ichar* p = text;
  while (*p) {
    bool replaced = false;
    if (*p == u'[') {
      for (const auto& m : kMacros) {
        const size_t n = strlen(m.name);
        if (istrncmp(p, std::u16string(m.name, m.name + n).c_str(), n) != 0) continue;
        if (int rc = writePart(data, m.part, pos, end)) return rc;
        p += n;
        replaced = true;
        break;
      }
    }
    if (replaced) continue;
    if (end - *pos <= 1) return noRoom("Include macro");
    *(*pos)++ = *p++;
  }
  return 0;
}

int includeFailed(bool quiet, int code, const char* format, const char* path, const char* reason) {
  if (quiet) {
    dvkErrorClear();
    return 0;
  }
  DVKERR(code, zpGStrTr(format), path, reason);
  return code;
}

int includeLines(IncludeMacros* data, FILE* file, const ichar* lineTemplate, ichar** pos, ichar* end) {
  char piece[1024];
  while (fgets(piece, sizeof piece, file)) {
    size_t n = strlen(piece);
    if (n && piece[n - 1] == '\n') piece[--n] = 0;
    if (n && piece[n - 1] == '\r') piece[--n] = 0;
    data->line = textOfBytes(piece);
    if (!data->line) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    // The line is written whole or not at all.
    ichar* start = *pos;
    int rc = writeTemplateLine(data, lineTemplate, pos, end);
    free(data->line);
    data->line = nullptr;
    if (rc == DVK_ERR_BUFFER_TOO_SMALL) rc = noRoom("Include macro");
    if (rc == 0 && end - *pos <= 2) rc = noRoom("Include macro");
    if (rc) {
      *pos = start;
      return rc;
    }
    *(*pos)++ = u'\r';
    *(*pos)++ = u'\n';
  }
  return 0;
}

int includeArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  auto* data = static_cast<IncludeMacros*>(user);
  if (argc > 3) {
    DVKERR(DVK_ERR_TOO_MANY_ARGS, "%s", zpGStrTr("Too many parameters for INCLUDE macro"));
    return DVK_ERR_TOO_MANY_ARGS;
  }
  const bool quiet = argc >= 2 && istrcmpc(argv[1], "true") != 0;
  // The path as the file system names it (UTF-8). One that does not fit is refused rather than
  // cut, which could name another file.
  char path[511];
  if (istrUTF8Size(argv[0]) > sizeof path) {
    return includeFailed(quiet, DVK_ERR_OPEN_FAILED, "Failed to INCLUDE file '%s'. Reason:%s", "", "File name too long");
  }
  istrtoUTF8(path, sizeof path, argv[0]);
  // Only a regular file is read: a device or a pipe named by a template could block the export or
  // never end.
  struct stat status {};
  if (dvkStat(path, &status) != 0)
    return includeFailed(quiet, DVK_ERR_OPEN_FAILED, "Failed to INCLUDE file '%s'. Reason:%s", path, strerror(errno));
  if (!S_ISREG(status.st_mode))
    return includeFailed(quiet, DVK_ERR_OPEN_FAILED, "Failed to INCLUDE file '%s'. Reason:%s", path, "Not a regular file");
  FILE* file = dvkFOpen(path, "r");
  if (!file)
    return includeFailed(quiet, DVK_ERR_OPEN_FAILED, "Failed to INCLUDE file '%s'. Reason:%s", path, strerror(errno));
  if (argc == 3) {
    int rc = includeLines(data, file, argv[2], pos, end);
    fclose(file);
    return rc;
  }
  const int64_t size = static_cast<int64_t>(status.st_size);
  if (size <= 0) {
    fclose(file);
    return includeFailed(quiet, DVK_ERR_READ_FAILED, "INCLUDE file '%s'. Reason:%s", path, "Empty file");
  }
  // More bytes than the room holds units can never fit: the caller retries with a larger buffer.
  if (size >= end - *pos + 4) {
    fclose(file);
    return noRoom("INCLUDE");
  }
  auto* bytes = static_cast<char*>(dvkMalloc(static_cast<size_t>(size) + 1, "INCLUDE buff"));
  if (!bytes) {
    fclose(file);
    DVKERR(DVK_ERR_NO_MEMORY, zpGStrTr("INCLUDE file too large, %d bytes"), static_cast<int>(size));
    return DVK_ERR_NO_MEMORY;
  }
  const size_t got = fread(bytes, 1, static_cast<size_t>(size), file);
  fclose(file);
  if (got == 0) {
    free(bytes);
    return includeFailed(quiet, DVK_ERR_READ_FAILED, "INCLUDE file '%s'. Reason:%s", path, "Nothing read");
  }
  bytes[got] = 0;
  ichar* text = textOfBytes(bytes);
  free(bytes);
  if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  const size_t n = istrlen(text);
  int rc = 0;
  if (static_cast<int64_t>(n) >= end - *pos) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", "INCLUDE");
    rc = DVK_ERR_BUFFER_TOO_SMALL;
  } else {
    memcpy(*pos, text, n * sizeof(ichar));
    *pos += n;
  }
  free(text);
  return rc;
}

int includeMatch(const ichar* name, void*) { return istrcmpc(name, "INCLUDE") == 0; }
int lineMatch(const ichar* name, void*) { return istrcmpc(name, "INCLUDELINE") == 0; }
int fromMatch(const ichar* name, void*) { return istrcmpc(name, "INCLUDEFROM") == 0; }
int toMatch(const ichar* name, void*) { return istrcmpc(name, "INCLUDETO") == 0; }

int linePlain(ichar** pos, ichar* end, void* user) { return writePart(static_cast<IncludeMacros*>(user), kWholeLine, pos, end); }
int fromPlain(ichar** pos, ichar* end, void* user) { return writePart(static_cast<IncludeMacros*>(user), kFrom, pos, end); }
int toPlain(ichar** pos, ichar* end, void* user) { return writePart(static_cast<IncludeMacros*>(user), kTo, pos, end); }

void freeIncludeMacros(void* user) {
  auto* data = static_cast<IncludeMacros*>(user);
  if (!data) return;
  free(data->line);
  free(data);
}

}  // namespace

int registerIncludeMacros(Runway* runway) {
  Srep* engine = runway ? static_cast<Srep*>(runway->macroEngine) : nullptr;
  if (!engine) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "registerIncludeMacros");
    return DVK_ERR_INVALID_ARG;
  }
  auto* data = static_cast<IncludeMacros*>(dvkCalloc(sizeof(IncludeMacros), "Include macros"));
  if (!data) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "Include macros");
    return DVK_ERR_NO_MEMORY;
  }
  data->runway = runway;
  const struct {
    DVKMacroMatchFn match;
    DVKMacroPlainFn plain;
    DVKMacroArgsFn args;
  } kTargets[] = {{includeMatch, nullptr, includeArgs}, {lineMatch, linePlain, nullptr}, {fromMatch, fromPlain, nullptr}, {toMatch, toPlain, nullptr}};
  bool owned = false;
  for (const auto& t : kTargets) {
    DVKMacroTarget* target = CreatTarget(t.match, t.plain, t.args, data);
    if (!target) {
      if (!owned) freeIncludeMacros(data);
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    target->buffered = 0;
    // The first target (INCLUDE) owns the shared state; the engine frees it with that target.
    target->freeUserData = owned ? 0 : 1;
    if (!owned) srepTargetSetFreeUserData(target, freeIncludeMacros);
    if (int rc = srepAddTarget(engine, target)) {
      free(target);
      if (!owned) freeIncludeMacros(data);
      return rc;
    }
    owned = true;
  }
  return 0;
}
