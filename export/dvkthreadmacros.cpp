/*
 * Writes details of the document's current thread into macro output, through two registrations
 * with the engine. The names that give a text entry share one matcher and one writer, which talk
 * through a ThreadInfo: the matcher stores the entry's key and the writer reads it, so a write
 * must follow its own match. The number macro needs no such state and takes the run context itself
 * as user data.
 */
#include "export/dvkthreadmacros.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "export/dvkarticleexport.h"
#include "macros/dvkmacroargs.h"
#include "macros/dvkrunwaymacros.h"
#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

namespace {

struct ThreadInfo {
  Runway* runway;
  const char* key;  // the information entry the matched name reads
};

struct KeyName {
  const char* name;
  const char* key;
};
constexpr KeyName kKeys[] = {{"THREAD", "Title"},          {"THREAD_TITLE", "Title"}, {"THREAD_SUBJECT", "Subject"},
                             {"THREAD_AUTHOR", "Author"}, {"THREAD_KEY", "Keywords"}};

int threadMatch(const ichar* name, void* user) {
  auto* info = static_cast<ThreadInfo*>(user);
  for (const KeyName& k : kKeys) {
    if (istrcmpc(name, k.name) == 0) {
      info->key = k.key;
      return 1;
    }
  }
  return 0;
}

int threadPlain(ichar** pos, ichar* end, void* user) {
  auto* info = static_cast<ThreadInfo*>(user);
  if (int rc = macrosRequireDoc(info->runway, "THREAD")) return rc;
  DVKDoc* doc = runwayGetDoc(info->runway);
  ichar buffer[400];
  const int32_t length = dvkDocGetThreadInfo(doc, doc->currentThread, buffer, info->key);
  // No current thread, or no such entry, writes nothing.
  if (length <= 0) return 0;
  // One ichar more than the text must be free: a title of 5 needs room for 6.
  if (end - *pos <= length) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, zpGStrTr("%s macro"), info->key);
    return DVK_ERR_BUFFER_TOO_SMALL;
  }
  memcpy(*pos, buffer, static_cast<size_t>(length) * sizeof(ichar));
  *pos += length;
  return 0;
}

int threadIdMatch(const ichar* name, void*) { return istrcmpc(name, "THREAD_ID") == 0; }

int threadIdWrite(ichar** pos, ichar* end, Runway* runway, int64_t offset) {
  if (int rc = macrosRequireDoc(runway, "THREAD_ID")) return rc;
  DVKDoc* doc = runwayGetDoc(runway);
  // Unlike the text entries, which write nothing in this case, the number without a current thread
  // is an error.
  if (doc->currentThread < 0) return macroFail(DVK_ERR_NOT_IN_SCOPE, "No Currently Active Thread!");
  if (end - *pos <= 11) return macroNoRoom();
  // Thread indexes start at 0 and are shown from 1: index 0 gives 01, and with an argument of 2 it
  // gives 03. Sums below 1 are raised to 1, and the 64-bit type keeps the + 1 from overflowing at
  // the largest index.
  int64_t value = static_cast<int64_t>(doc->currentThread) + 1 + offset;
  if (value < 1) value = 1;
  char text[32];
  snprintf(text, sizeof text, "%02lld", static_cast<long long>(value));
  return macroWriteC(pos, end, text, 0);
}

int threadIdPlain(ichar** pos, ichar* end, void* user) {
  return threadIdWrite(pos, end, static_cast<Runway*>(user), 0);
}

int threadIdArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  if (argc > 1) return macroFail(DVK_ERR_TOO_MANY_ARGS, "Too many arguments for THREAD_ID macro");
  return threadIdWrite(pos, end, static_cast<Runway*>(user), argc == 1 ? macroArgInt(argv[0], 19) : 0);
}

}  // namespace

int addThreadMacros(Runway* runway) {
  Srep* engine = runwayGetSrep(runway);
  if (!engine) return macroFail(DVK_ERR_INVALID_ARG, "addThreadMacros", false);
  auto* info = static_cast<ThreadInfo*>(dvkCalloc(sizeof(ThreadInfo), "ThreadInfo"));
  if (!info) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  info->runway = runway;
  DVKMacroTarget* target = CreatTarget(threadMatch, threadPlain, nullptr, info);
  if (!target) {
    free(info);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  target->buffered = 1;
  target->freeUserData = 1;
  // On success the target, and info through freeUserData, are left to the engine; on failure both
  // are still owned here and are freed by hand.
  if (int rc = srepAddTarget(engine, target)) {
    free(info);
    free(target);
    return rc;
  }
  return macroAddTarget(engine, threadIdMatch, threadIdPlain, threadIdArgs, runway, 0);
}
