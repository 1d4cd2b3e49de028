/*
 * Builds, configures and tears down the Runway, the context that carries limits, entities, word
 * maps, crop boxes, image names and the display list through a run. runwayCreate fills in
 * defaults, and runwayLoadLimits may then replace limits from the preferences. Display chains are
 * collected with runwayAddDisplayItems and written by runwayOutputDisplayList. runwayFree takes
 * the context down and also serves as the cleanup for a creation that fails halfway.
 */
#include "analysis/runway.h"

#include <algorithm>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <unordered_set>

#include "analysis/dvkentity.h"
#include "analysis/dvkpage.h"
#include "annots/dvkannot.h"
#include "analysis/dvkdisplay.h"
#include "analysis/dvkmacrohooks.h"
#include "analysis/dvkproforma.h"
#include "document/dvkdoc.h"
#include "text/spellcheckword.h"
#include "runtime/lookup.h"
#include "pdf/zpd.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/prefsread.h"
#include "runtime/utils.h"

namespace {

// The number is the index into both limits and limitLoaded, and the name is the key in the
// "LIMITS" section. Loading, saving and defaults all walk this one table, so a limit without an
// entry starts at 0 and is neither read nor written.
struct LimitEntry {
  int32_t number;
  const char* name;
  int32_t value;
};

// In the order configuration readers walk it; the number decides where a value goes.
constexpr LimitEntry kLimits[] = {
    {RUNWAY_LIMIT_MAX_WORDS_IN_HEADING, "MaxWordsInHeading", 30},
    {RUNWAY_LIMIT_MIN_BUFF_SIZE, "MinBuffSize", 4096},
    {RUNWAY_LIMIT_BIG_GAP_RATIO, "BigGapRatio", 4},
    {RUNWAY_LIMIT_BREAK_OUT_LINES, "BreakOutLines", 6},
    {RUNWAY_LIMIT_BREAK_OUT_LEN, "BreakOutLen", 20},
    {RUNWAY_LIMIT_FONT_SIZE_DIFF, "FontSizeDiff", 18},
    {RUNWAY_LIMIT_PARA_FONT_DIFF, "ParaFontDiff", 0},
    {RUNWAY_LIMIT_TABLE_SPACING, "TableSpacingFactor", 1},
    {RUNWAY_LIMIT_MIN_FONT_SIZE, "MinFontSize", 40},
    {RUNWAY_LIMIT_MIN_ANAL_ACCURACY, "MinAnalAccuracy", 0},
    {RUNWAY_LIMIT_SUPERSCRIPT_RATIO, "SuperScriptSizeRatio", 85},
    {RUNWAY_LIMIT_FONT_SIZE_GAP_RATIO, "FontSizeGapRatio", 75},
    {RUNWAY_LIMIT_PAGE_COMPLEXITY, "PageComplexity", 10000},
    {RUNWAY_LIMIT_ANGLE_DIFF, "AngleDiffLimit", 1},
    {RUNWAY_LIMIT_GALLEY_TOLERANCE, "GalleyTolerance", 50},
};

bool validLimit(int32_t number) { return number >= 0 && number < RUNWAY_LIMIT_COUNT; }

}  // namespace

// Reads the table, not a runway, so it still gives the default after a limit was changed. An
// unknown number gives 0, which is also a real default of some limits.
int32_t runwayDefaultLimit(int32_t number) {
  for (const LimitEntry& entry : kLimits) {
    if (entry.number == number) return entry.value;
  }
  return 0;
}

// Returns a complete context or null. The block starts zeroed, so runwayFree can be called from
// whichever step fails. Entities and buffers are made before the macro engine is attached, and the
// engine must be there before the word-list name is expanded.
Runway* runwayCreate(const char* wordListName) {
  auto* runway = static_cast<Runway*>(dvkCalloc(sizeof(Runway), "Runway"));
  if (!runway) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Cannot create Runway"));
    return nullptr;
  }
  for (const LimitEntry& entry : kLimits) runway->limits[entry.number] = entry.value;
  runway->currentProForma = 0;
  runway->nozzleTop = -1;
  // runwayNewLinkID increments before it returns, so the first link gets 0.
  runway->linkCounter = -1;
  runway->schemeScan = 0;

  if (entityAddDefaults(runway) < 0) {
    runwayFree(runway);
    return nullptr;
  }

  runway->displayBuffer = dvkBufferCreateX();
  if (!runway->displayBuffer) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Display list buffer"));
    runwayFree(runway);
    return nullptr;
  }
  runway->imageNames = dvkBufferCreateX();
  if (!runway->imageNames) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Image names buffer"));
    runwayFree(runway);
    return nullptr;
  }
  // ---- The template macro engine and the Story pro-forma (the macros layer's hook) ----
  if (macroRunwayAttach(runway) != 0) {
    runwayFree(runway);
    return nullptr;
  }
  // ---- end of the macro engine's block ----
  // The word-list name may hold macros: expanded by the engine just made, then looked for.
  if (wordListName && *wordListName) {
    char* name = macroExpandText(runway, wordListName);
    // Success leaves the path that was found in wordListPath. A failed expansion gives a null name
    // and counts as not found.
    const bool found =
        name && dvkPrefsFindInclude(runway->wordListPath, sizeof(runway->wordListPath), nullptr, name) == 0;
    if (!found) {
      // The message may use the expanded name, so name is freed only after it.
      DVKERR(DVK_ERR_OPEN_FAILED, zpGStrTr("Wordlist '%s'"), name ? name : wordListName);
      free(name);
      runwayFree(runway);
      return nullptr;
    }
    free(name);
  }
  // Clears error state left by steps that succeeded in the end, so that it is not taken for a
  // later failure.
  dvkErrorClear();
  return runway;
}

// Accepts null and a half-built runway. The document, style and progress set on it are not
// released here, so they remain the business of whoever set them.
void runwayFree(Runway* runway) {
  if (!runway) return;
  if (runway->words) {
    for (int32_t i = 0; i < runway->wordCount; i++) free(runway->words[i]);
    free(runway->words);
  }
  // The hook receives the runway while its entities, maps and buffers still exist, so it has to
  // run before they are freed.
  if (runway->closeNozzles) runway->closeNozzles(runway);
  entityFreeAll(runway);
  runwayFreeWordMaps(runway);
  runwayFreeCropBoxes(runway);
  dvkBufferFree(runway->displayBuffer);
  dvkBufferFree(runway->imageNames);
  // ---- The pro-formas and the template macro engine ----
  proformaFreeAll(runway);
  macroRunwayDetach(runway);
  // ---- end of the macro engine's block ----
  free(runway);
}

const char* runwayLimitName(int32_t number) {
  for (const LimitEntry& entry : kLimits) {
    if (entry.number == number) return entry.name;
  }
  return nullptr;
}

// Tells a configured value from a default of the same size: a BigGapRatio of 4 from the
// preferences is marked, the built-in 4 is not.
int runwayIsLimitLoaded(const Runway* runway, int32_t number) {
  return runway && validLimit(number) ? runway->limitLoaded[number] : 0;
}

int runwayIsBigGapRatioLoaded(const Runway* runway) {
  return runwayIsLimitLoaded(runway, RUNWAY_LIMIT_BIG_GAP_RATIO);
}

// Keys that are absent keep their current value and mark. A text without leading digits, such as
// "abc", still counts as loaded and stores 0, while "-12x" stores -12.
void runwayLoadLimits(Runway* runway, const DVKPrefs* prefs) {
  if (!runway || !prefs || !dvkPrefsHasLimits(prefs)) return;
  for (const LimitEntry& entry : kLimits) {
    char* text = dvkPrefsGetString(prefs, "LIMITS", entry.name);
    if (!text) continue;
    // The C decimal conversion, without the process locale: blanks, a sign, digits.
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') p++;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') p++;
    // 64 bits are enough because the digit loop stops once the value passes INT32_MAX, so at most
    // one more digit goes on top of a 32-bit value.
    int64_t value = 0;
    while (*p >= '0' && *p <= '9' && value <= INT32_MAX) value = value * 10 + (*p++ - '0');
    // The negative side reaches one further, so -2147483648 can be stored, while "3000000000"
    // becomes 2147483647.
    value = std::min<int64_t>(value, negative ? int64_t(INT32_MAX) + 1 : INT32_MAX);
    runway->limits[entry.number] = static_cast<int32_t>(negative ? -value : value);
    runway->limitLoaded[entry.number] = 1;
    free(text);
  }
}

// Writes the current values, loaded or default. The first failure ends the loop, and limits
// already written stay in prefs.
int runwaySaveLimits(const Runway* runway, DVKPrefs* prefs) {
  if (!runway || !prefs) return 0;
  for (const LimitEntry& entry : kLimits) {
    int rc = dvkPrefsSetInt(prefs, "LIMITS", entry.name, runway->limits[entry.number]);
    if (rc) return rc;
  }
  return 0;
}

int32_t runwayGetLimit(const Runway* runway, int32_t number) {
  return runway && validLimit(number) ? runway->limits[number] : 0;
}

// Does not set the loaded mark; a caller whose value should count as configured also calls
// runwayMarkLimitLoaded.
void runwaySetLimit(Runway* runway, int32_t number, int32_t value) {
  if (runway && validLimit(number)) runway->limits[number] = value;
}

void runwayMarkLimitLoaded(Runway* runway, int32_t number) {
  if (runway && validLimit(number)) runway->limitLoaded[number] = 1;
}

void runwaySetDoc(Runway* runway, DVKDoc* doc) {
  if (runway) runway->doc = doc;
}

DVKDoc* runwayGetDoc(const Runway* runway) { return runway ? runway->doc : nullptr; }

void runwaySetStyle(Runway* runway, DVKStyle* style) {
  if (runway) runway->style = style;
}

DVKStyle* runwayGetStyle(const Runway* runway) { return runway ? runway->style : nullptr; }

void runwaySetSchemeScan(Runway* runway, int on) {
  if (runway) runway->schemeScan = on ? 1 : 0;
}

int runwayIsSchemeScan(const Runway* runway) { return runway ? runway->schemeScan : 0; }

DVKProgress* runwayGetProgress(const Runway* runway) { return runway ? runway->progress : nullptr; }

int32_t runwayNewLinkID(Runway* runway) { return runway ? ++runway->linkCounter : 0; }

// The thread's progress is set even when runway is null, so passing null for both clears it.
void runwaySetProgress(Runway* runway, DVKProgress* progress) {
  if (runway) runway->progress = progress;
  zpSetTLocalProgress(progress);
}

int32_t runwayGetProFormaCount(const Runway* runway) { return runway ? runway->proformaCount : 0; }

int32_t runwayGetProForma(const Runway* runway) { return runway ? runway->currentProForma : 0; }

// displayList points into the buffer, so it is reset together with it. Only the array of chain
// heads is emptied; the items are not freed.
void runwayResetDisplayList(Runway* runway) {
  if (!runway) return;
  runway->displayCount = 0;
  runway->displayList = nullptr;
  dvkBufferClear(runway->displayBuffer);
}

int runwayAddDisplayItems(Runway* runway, DVKDItem** chains, int32_t n) {
  if (!runway || !chains || n <= 0) return 0;
  // Items on the list name their page by index for the pro-forma output.
  for (int32_t i = 0; i < n; i++) {
    if (chains[i] && chains[i]->page) chains[i]->pageIndex = chains[i]->page->pageIndex;
  }
  // Copies the n pointers, not the items, so the chains must live until the list is written or
  // reset. On failure the count is unchanged.
  int rc = dvkBufferAppend(runway->displayBuffer, chains, sizeof(DVKDItem*) * static_cast<size_t>(n));
  if (rc != 0) return rc;
  // The buffer may have moved.
  runway->displayList = reinterpret_cast<DVKDItem**>(dvkBufferGetData(runway->displayBuffer));
  runway->displayCount += n;
  return 0;
}

// Returns -1 for no match, because 0 is a valid entity id. Empty slots and unnamed entities are
// skipped, and case matters.
int32_t runwayFindEntity(const Runway* runway, const char* name) {
  if (!runway || !name) return -1;
  int32_t count = std::min<int32_t>(runway->entityCount, RUNWAY_MAX_ENTITIES);
  for (int32_t i = 0; i < count; i++) {
    const DVKEntity* entity = runway->entities[i];
    if (entity && entity->name && strcmp(entity->name, name) == 0) return i;
  }
  return -1;
}

int32_t runwayGetEntityCount(const Runway* runway) { return runway ? runway->entityCount : 0; }

// The entities stay in the table with their ids; only their markup and paragraphs are emptied. An
// error stops the loop, leaving the earlier entities cleared and the later ones as they were.
int runwayClearEntities(Runway* runway) {
  if (!runway) return 0;
  for (int32_t id = 0; id < runway->entityCount; id++) {
    int rc = entitySetMarkup(runway, id, "", "");
    if (!rc) rc = entityClearParas(runway, id);
    if (rc) {
      DVKERR(rc, "%s", zpGStrTr("Error in clearing entities"));
      return rc;
    }
  }
  return 0;
}

// The cache is released through the function stored beside it. Both pointers are then reset, so a
// second call does nothing. Call it whenever the word maps change, as loading and freeing them do.
void runwayDropWordMapCache(Runway* runway) {
  if (!runway) return;
  if (runway->wordMapCache && runway->freeWordMapCache) runway->freeWordMapCache(runway->wordMapCache);
  runway->wordMapCache = nullptr;
  runway->freeWordMapCache = nullptr;
}

// An empty path is no error and changes nothing. The new map is loaded before anything is dropped,
// so a file that cannot be read leaves the old map and its cache in use.
int runwayLoadWordMap(Runway* runway, const char* path) {
  if (!runway || !path || !*path) return 0;
  DVKLookup* list = lookupLoad(path);
  if (!list) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  runwayDropWordMapCache(runway);
  for (int32_t i = 0; i < runway->wordMapCount; i++) {
    // Maps loaded here share the name "WordMap", so a second load replaces the first in its slot
    // and the count stays the same.
    if (strcmp(runway->wordMapNames[i], "WordMap") == 0) {
      lookupFree(runway->wordMaps[i]);
      runway->wordMaps[i] = list;
      return 0;
    }
  }
  if (runway->wordMapCount >= RUNWAY_MAX_WORDMAPS) {
    lookupFree(list);
    DVKERR(DVK_ERR_LIMIT_CHECK, "%s", zpGStrTr("Too many luts loaded"));
    return DVK_ERR_LIMIT_CHECK;
  }
  // The name is a heap copy because runwayFreeWordMaps calls free on it.
  char* name = strdup("WordMap");
  if (!name) {
    lookupFree(list);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  runway->wordMapNames[runway->wordMapCount] = name;
  runway->wordMaps[runway->wordMapCount++] = list;
  return 0;
}

DVKLookup* runwayFindWordMap(const Runway* runway, const char* name) {
  if (!runway || !name) return nullptr;
  for (int32_t i = 0; i < runway->wordMapCount; i++) {
    if (strcmp(runway->wordMapNames[i], name) == 0) return runway->wordMaps[i];
  }
  return nullptr;
}

void runwayFreeWordMaps(Runway* runway) {
  if (!runway) return;
  runwayDropWordMapCache(runway);
  for (int32_t i = 0; i < runway->wordMapCount; i++) {
    lookupFree(runway->wordMaps[i]);
    free(runway->wordMapNames[i]);
    runway->wordMaps[i] = nullptr;
    runway->wordMapNames[i] = nullptr;
  }
  runway->wordMapCount = 0;
}

void runwayClearImageNames(Runway* runway) {
  if (!runway) return;
  dvkBufferClear(runway->imageNames);
  runway->imageNameCount = 0;
}

// Names lie one after another with their terminators: after "a.png" and "b.png" the buffer holds
// 12 bytes and the count is 2. Repeated names are kept.
int runwayAddImageName(Runway* runway, const char* name) {
  if (!runway || !name) return 0;
  int rc = dvkBufferAppend(runway->imageNames, name, strlen(name) + 1);
  if (rc) return rc;
  runway->imageNameCount++;
  return 0;
}

// To reach the next name, step over strlen + 1 bytes, count times. The pointer leads into the
// buffer, so a later addition may make it stale.
const char* runwayGetImageNames(const Runway* runway, int32_t* count) {
  if (count) *count = runway ? runway->imageNameCount : 0;
  if (!runway || runway->imageNameCount == 0) return nullptr;
  return static_cast<const char*>(dvkBufferGetData(runway->imageNames));
}

int runwaySetOutputFolder(Runway* runway, const char* path) {
  // The helper writes its terminator after n characters.
  if (runway) dvkStrncpy(runway->outputFolder, path ? path : "", sizeof runway->outputFolder - 1);
  return 0;
}

const char* runwayGetOutputFolder(const Runway* runway) { return runway ? runway->outputFolder : ""; }

// The new box goes to the head, so the list runs from the newest to the oldest.
int runwayAddCropBox(Runway* runway, const char* pageRange, const ZPRect* box) {
  if (!runway) return 0;
  DVKAnnot* item = dvkAnnotCreate("Dravik Crop Box", pageRange, box);
  if (!item) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  item->next = runway->cropBoxes;
  runway->cropBoxes = item;
  return 0;
}

// Marks are cleared first, so the list can be written again in full, for instance with another
// style. The first failing item ends the output, and its code is returned.
int runwayOutputDisplayList(Runway* runway, DVKStyle* style) {
  if (!runway || runway->displayCount <= 0 || !runway->displayList) return 0;
  runwayClearDisplayMarks(runway);
  for (int32_t i = 0; i < runway->displayCount; i++) {
    // A chain that loops back on itself ends at the first item it meets again.
    std::unordered_set<const DVKDItem*> met;
    for (DVKDItem* item = runway->displayList[i]; item && met.insert(item).second; item = item->next) {
      // The document follows the item's page before the item is written, so output that asks for
      // the current page gets the right one.
      if (runway->doc) dvkDocSetCurrentPage(runway->doc, item->pageIndex);
      if (item->written) continue;
      int rc = ditemOutput(item, style, 0);
      if (rc) return rc;
    }
  }
  return 0;
}

void runwayClearDisplayMarks(Runway* runway) {
  if (!runway) return;
  ditemClearMarks(runway->displayList, runway->displayCount);
}

// Takes over the list: it is freed at once when there is no runway, otherwise when it is replaced
// or the runway goes. Setting the list already held must not free it, hence the comparison.
void runwaySetCropBoxes(Runway* runway, DVKAnnot* list) {
  if (!runway) {
    dvkAnnotListFree(list);
    return;
  }
  if (runway->cropBoxes != list) runwayFreeCropBoxes(runway);
  runway->cropBoxes = list;
}

void runwayFreeCropBoxes(Runway* runway) {
  if (!runway) return;
  // The list may hold separators of its own; free each stretch.
  DVKAnnot* item = runway->cropBoxes;
  runway->cropBoxes = nullptr;
  while (item) {
    DVKAnnot* rest = item;
    while (rest && rest->kind) rest = rest->next;
    // The start of the next stretch is read before dvkAnnotListFree runs, since the nodes may not
    // be touched afterwards.
    DVKAnnot* after = rest ? rest->next : nullptr;
    dvkAnnotListFree(item);
    item = after;
  }
}

// Installs the spell checker as the word test and clears the user pointer, so data set for an
// earlier test is not handed to this one.
void runwayUseSpellChecker(Runway* runway) {
  if (!runway) return;
  runway->wordTest = SpellCheckWordTest;
  runway->wordTestUser = nullptr;
}

void runwaySetTextPlusOnly(Runway* runway, uint8_t on) {
  if (!runway) return;
  runway->textPlusOnly = on;
}
