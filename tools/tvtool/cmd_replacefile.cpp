// tvtool replace-file IN OUT FIND REPLACEMENT [--case] [--words] [--wildcards] [--pages FIRST-LAST]
//                      [--even|--odd] [--window N]
// tvtool find-file IN FIND [--case] [--words] [--wildcards] [--pages FIRST-LAST] [--even|--odd]
//
// The many-files find and replace of one file, as the batch dialog runs it: replace-file writes OUT
// (which may be IN) only when something changed; with nothing changed and OUT another path, OUT is
// a byte copy of IN with its file times. Prints "changes: N". find-file prints one line
// "page P #K: CONTEXT" per match (P from 1, K the match's place on its page) and "matches: N".
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "export/dvkbatchfile.h"
#include "analysis/runway.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

#include "tools/tvtool/tvtool.h"

namespace {

bool options(TvArgs& args, const char* find, DVKBatchOptions* out, std::unique_ptr<ichar, decltype(&free)>& text) {
  text.reset(utf8toistrAlloc(find));
  out->findText = text.get();
  out->matchCase = args.has("case");
  out->wholeWords = args.has("words");
  out->hyperlinks = args.has("links");
  out->wildcards = args.has("wildcards");
  out->oddEven = args.has("even") ? 1 : args.has("odd") ? 2 : 0;
  if (const char* range = args.value("pages")) {
    int a = 0, b = 0;
    char tail = 0;
    if (sscanf(range, "%d-%d%c", &a, &b, &tail) != 2 || a < 1 || b < a) {
      tvtoolUsageError(args.command, "--pages wants FIRST-LAST");
      return false;
    }
    out->firstPage = a - 1;
    out->lastPage = b - 1;
  }
  return true;
}

struct RunwayScope {
  Runway* runway = runwayCreate(nullptr);
  ~RunwayScope() { runwayFree(runway); }
};

int replaceFile(TvArgs& args) {
  if (!*args.positional[2]) return tvtoolUsageError(args.command, "FIND is empty");
  EngineScope engine;
  if (engine.status) return tvtoolError();
  DVKBatchOptions batch;
  std::unique_ptr<ichar, decltype(&free)> find(nullptr, &free);
  std::unique_ptr<ichar, decltype(&free)> replacement(utf8toistrAlloc(args.positional[3]), &free);
  if (!options(args, args.positional[2], &batch, find)) return 2;
  batch.replaceText = replacement.get();
  if (const char* window = args.value("window")) batch.windowPages = atoi(window);
  RunwayScope runway;
  if (!runway.runway) return tvtoolError();
  int32_t changes = 0;
  const int rc = dvkBatchReplaceFile(runway.runway, args.positional[0], args.positional[1], &batch, &changes);
  printf("changes: %d\n", changes);
  return rc ? tvtoolError() : 0;
}

int findFile(TvArgs& args) {
  if (!*args.positional[1]) return tvtoolUsageError(args.command, "FIND is empty");
  EngineScope engine;
  if (engine.status) return tvtoolError();
  DVKBatchOptions batch;
  std::unique_ptr<ichar, decltype(&free)> find(nullptr, &free);
  if (!options(args, args.positional[1], &batch, find)) return 2;
  RunwayScope runway;
  if (!runway.runway) return tvtoolError();
  int32_t count = 0;
  // A portfolio's matches follow the name of the member they are in.
  batch.memberStarts = [](const char* name, void*) { printf("member: %s\n", name ? name : ""); };
  const int rc = dvkBatchFindFile(
      runway.runway, args.positional[0], &batch,
      [](int32_t page, int32_t ordinal, const ichar* context, int32_t link, void*) {
        char* text = istrtoUTF8Alloc(context);
        if (link >= 0) printf("page %d #%d: link %d\n", page + 1, ordinal, link);
        else printf("page %d #%d: %s\n", page + 1, ordinal, text ? text : "");
        free(text);
        return false;
      },
      nullptr, &count);
  if (rc) return tvtoolError();
  printf("matches: %d\n", count);
  return 0;
}

const std::vector<TvOption> kOptions = {{"case", 0, nullptr},      {"words", 0, nullptr}, {"pages", 1, nullptr},
                                        {"links", 0, nullptr},     {"wildcards", 0, nullptr}, {"even", 0, nullptr},
                                        {"odd", 0, nullptr}};

TvCommandRegistration replaceReg({"replace-file",
                                  "IN OUT FIND REPLACEMENT [--case] [--words] [--wildcards] [--pages FIRST-LAST] [--even|--odd] "
                                  "[--window N] [--links]",
                                  "replaces a text in one file as the many-files dialog does",
                                  "OUT is written only when something changed (or, unchanged, copied when it is "
                                  "another path); --window N changes N pages at a time (150 by default), writing OUT after each. "
                                  "Prints \"changes: N\".",
                                  {"IN", "OUT", "FIND", "REPLACEMENT"}, 4, 4,
                                  {{"case", 0, nullptr}, {"words", 0, nullptr}, {"pages", 1, nullptr}, {"window", 1, nullptr},
                                   {"links", 0, nullptr}, {"wildcards", 0, nullptr}, {"even", 0, nullptr}, {"odd", 0, nullptr}},
                                  true, replaceFile});
TvCommandRegistration findReg({"find-file", "IN FIND [--case] [--words] [--wildcards] [--pages FIRST-LAST] [--even|--odd] [--links]",
                               "lists the matches of a text in one file as the many-files dialog does",
                               "Prints \"page P #K: CONTEXT\" per match and \"matches: N\".",
                               {"IN", "FIND"}, 2, 2, kOptions, true, findFile});

}  // namespace
