#include "analysis/runway.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "analysis/dvkentity.h"
#include "analysis/dvkpage.h"
#include "annots/dvkannot.h"
#include "analysis/dvkdisplay.h"
#include "analysis/dvkmacrohooks.h"
#include "analysis/dvkproforma.h"
#include "text/spellcheckword.h"
#include "runtime/lookup.h"
#include "pdf/zpd.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/prefsread.h"

namespace {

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

int32_t runwayDefaultLimit(int32_t number) {
  for (const LimitEntry& entry : kLimits) {
    if (entry.number == number) return entry.value;
  }
  return 0;
}

Runway* runwayCreate(const char* wordListName) {
  auto* runway = static_cast<Runway*>(dvkCalloc(sizeof(Runway), "Runway"));
  if (!runway) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Cannot create Runway"));
    return nullptr;
  }
  for (const LimitEntry& entry : kLimits) runway->limits[entry.number] = entry.value;
  runway->currentProForma = 0;
  runway->nozzleTop = -1;
  runway->schemeScan = 0;

  if (wordListName && *wordListName) {
    // Word-list names may hold macros; without the macro engine the name is used as given.
    if (dvkPrefsFindInclude(runway->wordListPath, sizeof(runway->wordListPath), nullptr, wordListName) != 0) {
      DVKERR(DVK_ERR_OPEN_FAILED, zpGStrTr("Wordlist '%s'"), wordListName);
      runwayFree(runway);
      return nullptr;
    }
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
  dvkErrorClear();
  return runway;
}

void runwayFree(Runway* runway) {
  if (!runway) return;
  if (runway->words) {
    for (int32_t i = 0; i < runway->wordCount; i++) free(runway->words[i]);
    free(runway->words);
  }
  if (runway->closeNozzles) runway->closeNozzles(runway);
  for (int32_t i = 0; i < runway->wordMapCount; i++) {
    lookupFree(runway->wordMaps[i]);
    free(runway->wordMapNames[i]);
  }
  runwayFreeCropBoxes(runway);
  for (int32_t i = 0; i < std::min<int32_t>(runway->entityCount, RUNWAY_MAX_ENTITIES); i++) {
    if (!runway->entities[i]) continue;
    free(runway->entities[i]->name);
    free(runway->entities[i]);
  }
  dvkBufferFree(runway->displayBuffer);
  dvkBufferFree(runway->imageNames);
  // ---- The pro-formas and the template macro engine ----
  proformaFreeAll(runway);
  macroRunwayDetach(runway);
  // ---- end of the macro engine's block ----
  free(runway);
}

int32_t runwayGetLimit(const Runway* runway, int32_t number) {
  return runway && validLimit(number) ? runway->limits[number] : 0;
}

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

void runwaySetProgress(Runway* runway, DVKProgress* progress) {
  if (runway) runway->progress = progress;
  zpSetTLocalProgress(progress);
}

int32_t runwayGetProFormaCount(const Runway* runway) { return runway ? runway->proformaCount : 0; }

int32_t runwayGetProForma(const Runway* runway) { return runway ? runway->currentProForma : 0; }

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
  int rc = dvkBufferAppend(runway->displayBuffer, chains, sizeof(DVKDItem*) * static_cast<size_t>(n));
  if (rc != 0) return rc;
  // The buffer may have moved.
  runway->displayList = reinterpret_cast<DVKDItem**>(dvkBufferGetData(runway->displayBuffer));
  runway->displayCount += n;
  return 0;
}

int32_t runwayFindEntity(const Runway* runway, const char* name) {
  if (!runway || !name) return -1;
  int32_t count = std::min<int32_t>(runway->entityCount, RUNWAY_MAX_ENTITIES);
  for (int32_t i = 0; i < count; i++) {
    const DVKEntity* entity = runway->entities[i];
    if (entity && entity->name && strcmp(entity->name, name) == 0) return i;
  }
  return -1;
}

void runwayClearDisplayMarks(Runway* runway) {
  if (!runway) return;
  ditemClearMarks(runway->displayList, runway->displayCount);
}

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
    DVKAnnot* after = rest ? rest->next : nullptr;
    dvkAnnotListFree(item);
    item = after;
  }
}

void runwayUseSpellChecker(Runway* runway) {
  if (!runway) return;
  runway->wordTest = SpellCheckWordTest;
  runway->wordTestUser = nullptr;
}

void runwaySetTextPlusOnly(Runway* runway, uint8_t on) {
  if (!runway) return;
  runway->textPlusOnly = on;
}
