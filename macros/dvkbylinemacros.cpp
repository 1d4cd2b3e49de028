/*
 * Registers the BYLINE, STORY_NUM and VALUE macros on the run's Srep engine and implements what
 * they write. Each target pairs a match function with writers that append at *pos and return 0 or
 * an error code. BYLINE searches the lines of the display list through lineChainFindLookup,
 * STORY_NUM reads the current page, and VALUE reads a table that belongs to its target.
 * valueMacroSet finds that table through the engine, so addValueMacro has to run first.
 */
#include "macros/dvkbylinemacros.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/dvkdisplay.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkwords.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "macros/dvkrunwaymacros.h"
#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/lookup.h"

namespace {

// Upper limit on steps along a linked chain, so that a chain looping back on itself still ends.
constexpr int32_t kChainGuard = 100000;

// The two arrays run in parallel: entry i is names[i] with values[i], for i below count. The table
// owns these strings, while runway is only borrowed.
struct ValueTable {
  ichar* names[VALUE_TABLE_SIZE];
  ichar* values[VALUE_TABLE_SIZE];
  int32_t count;
  Runway* runway;
};

int noRoom(const char* message) {
  DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", message);
  return DVK_ERR_BUFFER_TOO_SMALL;
}

// Appends text without a terminator and moves *pos past it. The test keeps one unit spare beyond
// the terminator's: with 10 units left, 8 fit and 9 are refused. On refusal *pos is unchanged.
int putText(ichar** pos, ichar* end, const ichar* text, const char* message) {
  const size_t n = istrlen(text);
  if (static_cast<int64_t>(n) + 1 >= end - *pos) return noRoom(message);
  memcpy(*pos, text, n * sizeof(ichar));
  *pos += n;
  return 0;
}

const ichar* findInChain(const DVKLine* first, const DVKLookup* list) {
  const ichar* target = nullptr;
  return lineChainFindLookup(first, list, &target) ? target : nullptr;
}

// The first target found in the lines of the display list's items of one of the entities.
const ichar* findInItems(Runway* runway, const int32_t* entities, int32_t entityCount, const DVKLookup* list) {
  for (int32_t c = 0; c < runway->displayCount && runway->displayList; c++) {
    int32_t guard = 0;
    for (const DVKItemHeader* item = runway->displayList[c]; item && guard < kChainGuard; item = item->next, guard++) {
      bool wanted = false;
      // Negative ids are passed over, so an entity that was not found cannot match an item
      // carrying the same negative number.
      for (int32_t e = 0; e < entityCount; e++) wanted = wanted || (entities[e] >= 0 && item->entity == entities[e]);
      if (!wanted) continue;
      if (item->kind == DITEM_GALLEY) {
        const auto* galley = reinterpret_cast<const DVKGalley*>(item);
        // Bounded by the array's fixed room as well as by paraCount, so a larger count cannot read
        // past paras. An empty paragraph slot needs no test, as the line search accepts null.
        for (int32_t p = 0; p < galley->paraCount && p < DVK_GALLEY_PARA_ROOM; p++)
          if (const ichar* t = findInChain(galley->paras[p], list)) return t;
      } else if (item->kind == DITEM_PARAINFO) {
        if (const ichar* t = findInChain(reinterpret_cast<const DVKParaInfo*>(item)->lines, list)) return t;
      }
    }
  }
  return nullptr;
}

int bylineMatch(const ichar* name, void*) { return istrcmpc(name, "BYLINE") == 0; }

int bylinePlain(ichar** pos, ichar* end, void* user) {
  auto* runway = static_cast<Runway*>(user);
  if (int rc = macrosRequireDoc(runway, "BYLINE")) return rc;
  const DVKLookup* list = runwayFindWordMap(runway, "Byline");
  if (!list) {
    // The list the macro works from is named, so a template that uses it says what to load.
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", zpGStrTr("BYLINE macro requires look up table 'Byline', and none is loaded"));
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  const int32_t byline[] = {runwayFindEntity(runway, "Byline")};
  const ichar* target = findInItems(runway, byline, 1, list);
  if (!target) {
    // Both headline entities go into one search, so the first hit in display order wins: a
    // matching SubHead ahead of the Headline is the one used.
    const int32_t heads[] = {runwayFindEntity(runway, "Headline"), runwayFindEntity(runway, "SubHead")};
    target = findInItems(runway, heads, 2, list);
  }
  // Finding nothing is not a failure: errors left by the searches are dropped, and the macro
  // writes nothing and returns 0.
  dvkErrorClear();
  return target ? putText(pos, end, target, zpGStrTr("BYLINE macro")) : 0;
}

int storyNumMatch(const ichar* name, void*) { return istrcmpc(name, "STORY_NUM") == 0; }

// Story numbers are written from 1 with at least two digits. With currentStory 2 and storyCount 5,
// the plain form gives "03"; an argument of 1 gives "04", 9 is held to "05", and -7 is raised to
// "01". Without a page, counting starts from 1 and there is no upper limit.
int storyNumWrite(Runway* runway, ichar** pos, ichar* end, bool withOffset, const ichar* offsetText) {
  if (int rc = macrosRequirePage(runway, "STORY_NUM")) return rc;
  if (end - *pos < 11) return noRoom("STORY_NUM");
  DVKDoc* doc = runwayGetDoc(runway);
  const DVKPage* page = dvkDocHasPage(doc, doc->currentPage) && doc->pages ? doc->pages[doc->currentPage] : nullptr;
  int64_t number = page ? static_cast<int64_t>(page->currentStory) + 1 : 1;
  if (withOffset) {
    char text[20];
    if (istrtoc(text, sizeof text, offsetText) != 0) dvkErrorClear();
    number += strtoll(text, nullptr, 10);
    // The upper limit comes before the lower one, so a page with storyCount 0 still ends at 1.
    if (page && number > page->storyCount) number = page->storyCount;
    if (number <= 0) number = 1;
  }
  char out[24];
  snprintf(out, sizeof out, "%02lld", static_cast<long long>(number));
  *pos += istrcpyc(*pos, out);
  return 0;
}

int storyNumPlain(ichar** pos, ichar* end, void* user) { return storyNumWrite(static_cast<Runway*>(user), pos, end, false, nullptr); }

int storyNumArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  if (argc > 1) {
    DVKERR(DVK_ERR_TOO_MANY_ARGS, "%s", zpGStrTr("Too many arguments for STORY_NUM macro"));
    return DVK_ERR_TOO_MANY_ARGS;
  }
  return storyNumWrite(static_cast<Runway*>(user), pos, end, true, argv[0]);
}

int valueMatch(const ichar* name, void*) { return istrcmpc(name, "VALUE") == 0; }

int valueArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  auto* table = static_cast<ValueTable*>(user);
  if (argc > 1) {
    DVKERR(DVK_ERR_TOO_MANY_ARGS, "%s", zpGStrTr("Too many arguments for VALUE macro"));
    return DVK_ERR_TOO_MANY_ARGS;
  }
  int32_t found = -1;
  // Stops at the first equal name; valueMacroSet replaces existing names, so there is no second
  // one to miss.
  for (int32_t i = 0; i < table->count && found < 0; i++)
    if (istrcmp(table->names[i], argv[0]) == 0) found = i;
  if (found < 0) {
    char name[SREP_MAX_NAME * 2];
    snprintf(name, sizeof name, "%s", istrPrintable(argv[0]));
    if (table->count == 0)
      DVKERR(DVK_ERR_MISSING_KEY, zpGStrTr("VALUE macro - '%s': the run's value table is empty (a configuration fills it from its section VALUES)"), name);
    else
      DVKERR(DVK_ERR_MISSING_KEY, zpGStrTr("VALUE macro - '%s'"), name);
    return DVK_ERR_MISSING_KEY;
  }
  const ichar* value = table->values[found];
  // Without a document the value is copied literally, and any macros inside it stay unexpanded.
  if (!runwayGetDoc(table->runway)) return putText(pos, end, value, "VALUE");
  // With a document the value is a template of its own, expanded through the current output map.
  Srep* engine = runwayGetSrep(table->runway);
  int64_t length = 0;
  // The remaining output room limits the expansion. The result belongs to this function and is
  // freed whether or not putText finds room for it.
  ichar* expanded = srepExpandAlloc(engine, value, engine->map, end - *pos, &length);
  if (!expanded) return dvkErrorCodeOr(DVK_ERR_BUFFER_TOO_SMALL);
  const int rc = putText(pos, end, expanded, "VALUE");
  free(expanded);
  return rc;
}

// Runs as the target's destructor, so the table lives as long as the target. Only entries below
// count are freed, and the borrowed runway is left alone.
void valueTableFree(void* user) {
  auto* table = static_cast<ValueTable*>(user);
  if (!table) return;
  for (int32_t i = 0; i < table->count; i++) {
    free(table->names[i]);
    free(table->values[i]);
  }
  free(table);
}

// On success the target takes over user if a destructor is given. On failure only the target
// itself is freed and user stays with the caller, which is why addValueMacro frees its table then.
int addTarget(Runway* runway, DVKMacroMatchFn match, DVKMacroPlainFn plain, DVKMacroArgsFn args, void* user,
              DVKMacroFreeFn destructor) {
  Srep* engine = runwayGetSrep(runway);
  if (!engine) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "addBylineMacro");
    return DVK_ERR_INVALID_ARG;
  }
  DVKMacroTarget* target = CreatTarget(match, plain, args, user);
  if (!target) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  target->buffered = 0;
  target->freeUserData = destructor ? 1 : 0;
  srepTargetSetFreeUserData(target, destructor);
  if (int rc = srepAddTarget(engine, target)) {
    free(target);
    return rc;
  }
  return 0;
}

ValueTable* valueTableOf(Runway* runway) {
  Srep* engine = runwayGetSrep(runway);
  if (!engine) return nullptr;
  // The VALUE target is recognised by its match function, which only addValueMacro registers, so
  // the cast of its user pointer holds.
  for (uint32_t i = 0; i < engine->targetCount; i++)
    if (engine->targets[i]->match == valueMatch) return static_cast<ValueTable*>(engine->targets[i]->user);
  return nullptr;
}

}  // namespace

// Each line is looked up by itself, so an entry split over two lines is not found. A null first
// simply gives null, with *target cleared.
const DVKLine* lineChainFindLookup(const DVKLine* first, const DVKLookup* list, const ichar** target) {
  if (target) *target = nullptr;
  int32_t guard = 0;
  for (const DVKLine* line = first; line && guard < kChainGuard; line = line->next, guard++) {
    std::u16string text;
    // The text may fill the whole array without a terminator, hence both end conditions. Dropping
    // the markers joins the parts: "Ann", a marker and "a" are looked up as "Anna".
    for (int32_t i = 0; i < DVK_LINE_TEXT_UNITS && line->text[i]; i++)
      if (line->text[i] != DVK_WORD_BREAK) text += line->text[i];
    if (const ichar* found = lookupFind(text.c_str(), list, 1, nullptr, nullptr)) {
      if (target) *target = found;
      return line;
    }
  }
  return nullptr;
}

int addBylineMacro(Runway* runway) { return addTarget(runway, bylineMatch, bylinePlain, nullptr, runway, nullptr); }

int addStoryNumMacro(Runway* runway) { return addTarget(runway, storyNumMatch, storyNumPlain, storyNumArgs, runway, nullptr); }

int addValueMacro(Runway* runway) {
  if (!runwayGetSrep(runway)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "addValueMacro");
    return DVK_ERR_INVALID_ARG;
  }
  // Relies on zeroed memory: count starts at 0, so the table is empty until valueMacroSet fills
  // it.
  auto* table = static_cast<ValueTable*>(dvkCalloc(sizeof(ValueTable), "Value macro"));
  if (!table) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "Value macro");
    return DVK_ERR_NO_MEMORY;
  }
  table->runway = runway;
  if (int rc = addTarget(runway, valueMatch, nullptr, valueArgs, table, valueTableFree)) {
    free(table);
    return rc;
  }
  return 0;
}

int valueMacroSet(Runway* runway, const ichar* name, const ichar* value) {
  ValueTable* table = valueTableOf(runway);
  if (!table || !name || !value) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "%s", "valueMacroSet");
    return DVK_ERR_NOT_AVAILABLE;
  }
  int32_t at = -1;
  for (int32_t i = 0; i < table->count && at < 0; i++)
    if (istrcmp(table->names[i], name) == 0) at = i;
  // Only a new name needs a free slot; with all 100 taken, an existing name can still be given a
  // new value.
  if (at < 0 && table->count >= VALUE_TABLE_SIZE) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "%s", zpGStrTr("VALUE macro table full"));
    return DVK_ERR_LIMIT_CHECK;
  }
  // Both copies are made before the table is touched, so running out of memory leaves it as it
  // was. It also lets value point at the string about to be replaced, which is freed only
  // afterwards.
  ichar* copy = istrdup(value);
  ichar* nameCopy = at < 0 ? istrdup(name) : nullptr;
  if (!copy || (at < 0 && !nameCopy)) {
    free(copy);
    free(nameCopy);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  if (at < 0) {
    at = table->count++;
    table->names[at] = nameCopy;
    // A new slot starts as null so that the free below, meant for a replaced value, does nothing.
    table->values[at] = nullptr;
  }
  free(table->values[at]);
  table->values[at] = copy;
  return 0;
}
