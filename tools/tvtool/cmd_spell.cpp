// tvtool spell FILE [PAGE] [--dictionary NAME] [--skip-capitals] [--skip-digits] [--skip-non-latin]
//                          [--password PW]
//
// Checks the words of the document's text (of one page, from 1, when PAGE is given) as the
// Spelling dialog does: each page opened for editing, its text groups walked from the last of the
// page's list to the first, each line chain once, every word normalised (ligatures spelled out,
// quotes straightened) and given to the shared spell checker with the dictionary NAME (en_US when
// not given). Prints one line per misspelt word:
//   page N: "WORD" SUGGESTION, SUGGESTION...
// (no suggestions: nothing after the word), then "misspelt: COUNT".
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "document/dvkdoc.h"
#include "content/zpvisual.h"
#include "document/dvkspell.h"
#include "document/zppage.h"
#include "fonts/dvkcharmap.h"
#include "fonts/dvknormalmap.h"
#include "export/dvkoutput.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptline_caret.h"

#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/tvtool.h"

namespace {

std::string utf8(const ichar* text) {
  char* bytes = istrtoUTF8Alloc(text);
  std::string out = bytes ? bytes : "";
  free(bytes);
  return out;
}

struct SpellRun {
  DVKSpellChecker* checker;
  DVKOutputMap* map;
  int skipCapitals, skipDigits, skipNonLatin;
  int32_t misspelt = 0;
};

// The words of one line chain; 0 or the error code.
int checkChain(SpellRun& run, int32_t pageNumber, ZPTLine* first) {
  ZPTLine* last = zpTLGetLastLine(first);
  if (!last || last->count == 0) return 0;
  ZPTLEnumWords* words = zpTLEnumWords(first, 0, last, last->count - 1);
  if (!words) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (;;) {
    ichar* text = nullptr;
    ZPTLSelect* selection = nullptr;
    if (!zpTLEnumWordsNext(words, &text, &selection)) break;
    free(selection);
    ichar* word = text ? expandMacroText(nullptr, run.map, text, nullptr) : nullptr;
    free(text);
    if (!word) continue;
    DVKSpellSuggestions* list = nullptr;
    if (!dvkSpellCheckerCorrect(run.checker, word, &list, nullptr, run.skipCapitals, run.skipDigits, run.skipNonLatin)) {
      run.misspelt++;
      std::string line = "page " + std::to_string(pageNumber) + ": \"" + utf8(word) + "\"";
      const char* separator = " ";
      while (const ichar* s = dvkSpellNextSuggestion(run.checker, list)) {
        line += separator + utf8(s);
        separator = ", ";
      }
      printf("%s\n", line.c_str());
      dvkSpellSuggestionsFree(list);
    }
    free(word);
  }
  const int32_t reason = words->reason;
  free(words);
  return reason == ZPTL_WORDS_NO_WORD ? dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE) : 0;
}

int checkPage(SpellRun& run, ZPPage* page, int32_t pageNumber) {
  std::set<ZPTLine*> chains;  // linked boxes share a chain: it is checked once
  int32_t steps = 0;
  for (ZPTextGalley* g = zpPageGetLastTextGroup(page); g && steps < (1 << 20); g = zpPageGetPrevTextGroup(g, page), steps++) {
    ZPTLine* first = zpGalleyGetFirstLine(g);
    if (!first) continue;
    first = zpTLGetFirstLine(first);
    if (!chains.insert(first).second) continue;
    if (int rc = checkChain(run, pageNumber, first)) return rc;
  }
  return 0;
}

int run(TvArgs& args) {
  int32_t only = 0;
  if (args.positional.size() > 1 && !tvtoolPageNumber(args, "PAGE", args.positional[1], &only)) return 2;
  const char* dictionary = args.value("dictionary");
  if (!dictionary) dictionary = "en_US";
  if (!*dictionary) return tvtoolUsageError(args.command, "--dictionary is empty");
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  const int32_t count = static_cast<int32_t>(dvkDocGetPageCount(edit.doc));
  if (only > count) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "the document has %d pages", count);
    return tvtoolError();
  }
  SpellRun spell{dvkSpellCheckerCreate("", dictionary, -1), nullptr, args.has("skip-capitals") ? 1 : 0,
                 args.has("skip-digits") ? 1 : 0, args.has("skip-non-latin") ? 1 : 0};
  if (!spell.checker) return tvtoolError();
  spell.map = dvkOutputMapCreateNormalising();
  int rc = spell.map ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (int32_t n = only ? only : 1; rc == 0 && n <= (only ? only : count); n++) {
    ZPPage* page = edit.openPage(n);
    rc = page ? checkPage(spell, page, n) : dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  }
  dvkOutputMapFree(spell.map);
  dvkSpellCheckerRelease();
  dvkSpellCheckerClose();
  if (rc) return tvtoolError();
  printf("misspelt: %d\n", spell.misspelt);
  return 0;
}

TvCommandRegistration reg({"spell", "FILE [PAGE] [--dictionary NAME] [--skip-capitals] [--skip-digits] [--skip-non-latin]",
                           "lists the misspelt words of the document's text with suggestions",
                           "Prints page N: \"WORD\" SUGGESTION, ... for each misspelt word, then \"misspelt: COUNT\".\n"
                           "The dictionary (en_US when not given) is the user's or the system's hunspell dictionary.",
                           {"FILE", "PAGE"},
                           1,
                           2,
                           {{"dictionary", 1, nullptr}, {"skip-capitals", 0, nullptr}, {"skip-digits", 0, nullptr},
                            {"skip-non-latin", 0, nullptr}},
                           true,
                           run});

}  // namespace
