// tvtool hyphenate [--patterns FILE] [--left N] [--right N] WORD...
//
// Loads the pattern file as the engine context's hyphenation dictionary (as layout gets it) and
// prints each word with a hyphen at every break it allows: "hy-phen-ation".
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pdf/zpsettings.h"
#include "runtime/ichar.h"
#include "text/hyphenate.h"

#include "tools/tvtool/tvtool.h"

namespace {

// A letter count from 0 to 255; false after printing the usage error that names the option.
bool minimum(const TvArgs& args, const char* name, int fallback, int* out) {
  const char* text = args.value(name);
  *out = fallback;
  if (!text) return true;
  const char* end = text + strlen(text);
  auto [at, ec] = std::from_chars(text, end, *out);
  if (ec == std::errc() && at == end && *out >= 0 && *out <= 255) return true;
  tvtoolUsageError(args.command, "--%s %s: not a letter count from 0 to 255", name, text);
  return false;
}

}  // namespace

int tvtoolHyphenate(TvArgs& args) {
  int left = 0, right = 0;
  if (!minimum(args, "left", 2, &left) || !minimum(args, "right", 3, &right)) return 2;
  char fallback[512];
  const char* patterns = args.value("patterns");
  if (!patterns) patterns = dvkHyphenDefaultPatterns(fallback);
  EngineScope engine;
  if (engine.status || zpSetHyphenDict(patterns) != 0) return tvtoolError();
  const DVKHyphenDict* dict = zpGetHyphenDict();
  for (const char* word : args.positional) {
    ichar* text = utf8toistrAlloc(word);
    if (!text) return tvtoolError();
    // Each break adds one unit to the word.
    std::vector<ichar> shown(2 * istrlen(text) + 1);
    dvkHyphenateShow(dict, text, left, right, shown.data(), shown.size());
    free(text);
    char* utf8 = istrtoUTF8Alloc(shown.data());
    if (!utf8) return tvtoolError();
    printf("%s\n", utf8);
    free(utf8);
  }
  return 0;
}
