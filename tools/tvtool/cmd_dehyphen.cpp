// tvtool dehyphen WORDLIST LAST NEXT
//
// Asks the de-hyphenation decision about a hyphen at a line end: LAST is the line's last word
// (its hyphen may stay on), NEXT the next line's text, WORDLIST the sorted word-list file of the
// run context. Prints "join WORD" when the halves join into WORD, "keep" when the hyphen stays.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/runway.h"
#include "macros/dvkdehyphen.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "tools/tvtool/tvtool.h"

namespace {

int run(TvArgs& args) {
  EngineScope engine;
  if (engine.status) return tvtoolError();
  Runway* runway = runwayCreate(args.positional[0]);
  if (!runway) return tvtoolError();
  ichar* last = utf8toistrAlloc(args.positional[1]);
  ichar* next = utf8toistrAlloc(args.positional[2]);
  if (!last || !next) {
    free(last);
    free(next);
    runwayFree(runway);
    return tvtoolError();
  }
  if (dehyphenJoin(runway, last, next)) {
    std::string first = args.positional[1], second = args.positional[2];
    while (!first.empty() && (first.back() == '-' || first.back() == ' ')) first.pop_back();
    second = second.substr(0, second.find_first_of(" -"));
    printf("join %s%s\n", first.c_str(), second.c_str());
  } else {
    printf("keep\n");
  }
  free(last);
  free(next);
  runwayFree(runway);
  return 0;
}

TvCommandRegistration registration({"dehyphen", "WORDLIST LAST NEXT",
                                    "decide whether a hyphen at a line end joins the halves",
                                    "LAST is the last word of a line (exam-), NEXT the next line's text (ple of);\n"
                                    "WORDLIST a word-list file sorted in byte order, one word a line. Prints\n"
                                    "'join WORD' or 'keep'.",
                                    {"WORDLIST", "LAST", "NEXT"}, 3, 3, {}, false, run});

}  // namespace
