/*
 * Expands the REPEAT and file-name macros of a macro engine. Each macro is a match function that
 * compares the name, paired with a plain form, a form with arguments, or both, and add() hands
 * that set to the engine of the runway. On expansion the chosen form writes at *pos, moves *pos
 * past what it wrote and returns 0 or an error code. Forms that need the document receive the
 * runway as their user pointer and call macrosRequireDoc before docPath; the others work on their
 * arguments alone.
 */
#include "macros/dvkcontrolmacros.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "macros/dvkmacroargs.h"
#include "macros/dvkrunwaymacros.h"
#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"

namespace {

// Paths given as arguments are read as UTF-8 (at most 511 bytes, whole characters), so that a
// folder or file name outside Latin-1 survives.
std::string argPath(const ichar* arg) {
  char buffer[512];
  istrtoUTF8(buffer, sizeof buffer, arg);
  return buffer;
}

// Call only after macrosRequireDoc has succeeded, since the path is taken from the runway's
// document. A null path becomes an empty string, because a std::string must not be built from
// null.
std::string docPath(Runway* runway) {
  const char* path = dvkDocGetPath(runwayGetDoc(runway));
  return path ? path : "";
}

// The folder and the last component of path.
void splitPath(const std::string& path, std::string* folder, std::string* name) {
  // Each buffer has room for the whole path and its terminator, on the basis that neither part is
  // longer than the path it came from.
  std::vector<char> a(path.size() + 1), b(path.size() + 1);
  dvkPathSplit(a.data(), b.data(), path.c_str());
  // Either output may be null when the caller wants just the other part.
  if (folder) *folder = a.data();
  if (name) *name = b.data();
}

std::string baseName(const std::string& path) {
  std::vector<char> out(path.size() + 1);
  dvkPathBaseName(out.data(), path.c_str());
  return out.data();
}

// ---- REPEAT ----
int repeatMatch(const ichar* name, void*) { return istrcmpc(name, "REPEAT") == 0; }

int repeatArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void*) {
  if (argc != 2) return macroFail(DVK_ERR_SYNTAX, "REPEAT macro requires 2 arguments");
  const int64_t count = macroArgInt(argv[0], 19);
  // A count of zero or less is valid and writes nothing.
  if (count <= 0) return 0;
  // The length is in units, not bytes. Three repeats of "ab" make 6 units, and the test below
  // refuses them unless at least 7 are free, so one unit always remains after the text.
  const int64_t length = static_cast<int64_t>(istrlen(argv[1]));
  // Measured against the room before anything is written (count and length stay far below
  // overflow: 32-bit count times a 512-unit argument).
  if (end - *pos <= count * length) return macroNoRoom("REPEAT");
  for (int64_t i = 0; i < count; i++) {
    memcpy(*pos, argv[1], static_cast<size_t>(length) * sizeof(ichar));
    *pos += length;
  }
  return 0;
}

// ---- FILENAME ----
int fileNameMatch(const ichar* name, void*) { return istrcmpc(name, "FILENAME") == 0; }

// Walks up the path one component per level, then writes the component reached without its
// extension. With docs/in/report.pdf, level 0 gives "report" and level 1 gives "in".
int writeFileName(ichar** pos, ichar* end, Runway* runway, int32_t level) {
  if (int rc = macrosRequireDoc(runway, "FILENAME")) return rc;
  // A negative level names the file itself, as level 0.
  if (level < 0) level = 0;
  std::string folder = docPath(runway), name;
  for (int32_t i = 0; i <= level; i++) {
    std::string rest;
    splitPath(folder, &rest, &name);
    folder = rest;
    // The path ran out before the wanted level, so the result is empty instead of the topmost
    // name: report.pdf at level 2 stops in the first pass. When i equals level the name just split
    // off is the answer and is kept.
    if (folder.empty() && i < level) {
      name.clear();
      break;
    }
  }
  std::vector<char> base(name.size() + 1), ext(name.size() + 1);
  dvkPathSplitExt(base.data(), ext.data(), name.c_str());
  // Bytes that are not valid UTF-8 are not written at all; the macro ends with its no-room result.
  if (!dvkIsValidUTF8(base.data())) return macroNoRoom("Filename macro");
  return macroWriteUTF8(pos, end, base.data(), 0, "Filename macro");
}

int fileNamePlain(ichar** pos, ichar* end, void* user) {
  return writeFileName(pos, end, static_cast<Runway*>(user), 0);
}

// Only the first argument is read, as the level; argc is not looked at.
int fileNameArgs(ichar** pos, ichar* end, int32_t, ichar** argv, void* user) {
  return writeFileName(pos, end, static_cast<Runway*>(user), macroArgInt(argv[0], 98));
}

// ---- CLEAN_FILENAME ----
int cleanFileNameMatch(const ichar* name, void*) { return istrcmpc(name, "CLEAN_FILENAME") == 0; }

// Replaces units in place, one for one, so the length never changes: "a[1]&b" becomes "a(1)_b".
int writeCleanName(ichar** pos, ichar* end, const std::string& path) {
  ichar* wide = utf8toistrAlloc(baseName(path).c_str());
  if (!wide) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (ichar* p = wide; *p; p++) {
    // Units from 256 up pass unchanged. That includes both halves of a surrogate pair, so a
    // character outside the basic plane is not torn apart.
    if (*p >= 256 || icharIsAlnum(*p)) continue;
    switch (*p) {
      case u'(': case u')': case u' ': case u'+': case u'-': case u'.': case u'=': break;
      case u'[': *p = u'('; break;
      case u']': *p = u')'; break;
      default: *p = u'_';
    }
  }
  const size_t length = istrlen(wide);
  int rc = macroWrite(pos, end, wide, length, static_cast<int64_t>(length) + 1);
  // The wide copy belongs to this function and is released whether or not the write succeeded.
  free(wide);
  return rc;
}

int cleanFileNamePlain(ichar** pos, ichar* end, void* user) {
  auto* runway = static_cast<Runway*>(user);
  if (int rc = macrosRequireDoc(runway, "CLEAN_FILENAME")) return rc;
  return writeCleanName(pos, end, docPath(runway));
}

// Works on the given path alone, so unlike the plain form it needs no document.
int cleanFileNameArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void*) {
  if (argc > 1) return macroFail(DVK_ERR_SYNTAX, "CLEAN_FILENAME requires 0 or 1 args");
  return writeCleanName(pos, end, argPath(argv[0]));
}

// ---- PATHNAME ----
int pathNameMatch(const ichar* name, void*) { return istrcmpc(name, "PATHNAME") == 0; }

int pathNamePlain(ichar** pos, ichar* end, void* user) {
  auto* runway = static_cast<Runway*>(user);
  if (int rc = macrosRequireDoc(runway, "PATHNAME")) return rc;
  const std::string path = docPath(runway);
  return macroWriteUTF8(pos, end, path.c_str(), static_cast<int64_t>(path.size()) + 1);
}

// ---- HEAD and TAIL ----
int headMatch(const ichar* name, void*) { return istrcmpc(name, "HEAD") == 0; }
int tailMatch(const ichar* name, void*) { return istrcmpc(name, "TAIL") == 0; }

// A null arg selects the document's path. The document is required even when arg is given, so HEAD
// and TAIL with a path of their own also write nothing without one.
int writeHeadTail(ichar** pos, ichar* end, Runway* runway, const ichar* arg, bool head) {
  // Without a document both forms write nothing and succeed; the scope error stays recorded.
  if (macrosRequireDoc(runway, head ? "HEAD" : "TAIL")) return 0;
  std::string folder, name;
  splitPath(arg ? argPath(arg) : docPath(runway), &folder, &name);
  const std::string& part = head ? folder : name;
  return macroWriteUTF8(pos, end, part.c_str(), static_cast<int64_t>(part.size()) + 1);
}

int headPlain(ichar** pos, ichar* end, void* user) {
  return writeHeadTail(pos, end, static_cast<Runway*>(user), nullptr, true);
}
int tailPlain(ichar** pos, ichar* end, void* user) {
  return writeHeadTail(pos, end, static_cast<Runway*>(user), nullptr, false);
}
// The argument count is checked before the document, so too many arguments is an error even where
// a correct call would quietly write nothing.
int headArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  if (argc > 1) return macroFail(DVK_ERR_TOO_MANY_ARGS, "HEAD", false);
  return writeHeadTail(pos, end, static_cast<Runway*>(user), argv[0], true);
}
int tailArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  if (argc > 1) return macroFail(DVK_ERR_TOO_MANY_ARGS, "TAIL", false);
  return writeHeadTail(pos, end, static_cast<Runway*>(user), argv[0], false);
}

// ---- FTRUNC ----
int fTruncMatch(const ichar* name, void*) { return istrcmpc(name, "FTRUNC") == 0; }

int fTruncArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void*) {
  if (argc > 1) return macroFail(DVK_ERR_TOO_MANY_ARGS, "Too many arguments for FTRUNC macro");
  // An allocated copy is needed because the shortening below edits the path in place; it is freed
  // here after the write, whatever its result.
  char* path = istrtoUTF8Alloc(argv[0]);
  if (!path) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The name is shortened in place, so its folder keeps the separator it was given with.
  dvkPathShortenName(path);
  int rc = macroWriteUTF8(pos, end, path, static_cast<int64_t>(strlen(path)) + 1);
  free(path);
  return rc;
}

// Either form may be null when the macro has none, and who names the registering function in the
// error. A runway passed as user is kept as a plain pointer, so it must outlive the engine's use
// of the target.
int add(Runway* runway, const char* who, DVKMacroMatchFn match, DVKMacroPlainFn plain, DVKMacroArgsFn args,
        void* user) {
  Srep* engine = runwayGetSrep(runway);
  if (!engine) return macroFail(DVK_ERR_INVALID_ARG, who, false);
  return macroAddTarget(engine, match, plain, args, user, 0);
}

}  // namespace

int addRepeatMacro(Runway* runway) {
  return add(runway, "addRepeatMacro", repeatMatch, nullptr, repeatArgs, nullptr);
}
int addFileNameMacro(Runway* runway) {
  return add(runway, "addFileNameMacro", fileNameMatch, fileNamePlain, fileNameArgs, runway);
}
int addCleanFileNameMacro(Runway* runway) {
  return add(runway, "addCleanFileNameMacro", cleanFileNameMatch, cleanFileNamePlain, cleanFileNameArgs, runway);
}
// PATHNAME has no form with arguments.
int addPathNameMacro(Runway* runway) {
  return add(runway, "addPathNameMacro", pathNameMatch, pathNamePlain, nullptr, runway);
}
// If TAIL cannot be added, HEAD stays registered; if HEAD fails, TAIL is not tried.
int addHeadTailMacros(Runway* runway) {
  if (int rc = add(runway, "addHeadTailMacros", headMatch, headPlain, headArgs, runway)) return rc;
  return add(runway, "addHeadTailMacros", tailMatch, tailPlain, tailArgs, runway);
}
int addFTruncMacro(Runway* runway) { return add(runway, "addFTruncMacro", fTruncMatch, nullptr, fTruncArgs, nullptr); }

int registerControlMacros(Runway* runway) {
  int first = 0;
  for (int (*step)(Runway*) : {addRepeatMacro, addFileNameMacro, addCleanFileNameMacro, addPathNameMacro,
                               addHeadTailMacros, addFTruncMacro}) {
    int rc = step(runway);
    // A failed step does not stop the later ones, so one bad macro does not take the rest with it.
    // The caller gets the first error, not the last.
    if (rc && !first) first = rc;
  }
  return first;
}
