// BYLINE writes what the run's look-up list "Byline" maps the byline (or else a headline) of the
// page's stories to; STORY_NUM the number of the current story; VALUE a named value of the run.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct DVKLine;
struct DVKLookup;
struct Runway;

enum { VALUE_TABLE_SIZE = 100 };

// Each registers its target on the run context's engine; all write straight into the output.
// 0, DVK_ERR_INVALID_ARG without an engine, or the engine's error.
int addBylineMacro(Runway* runway);
int addStoryNumMacro(Runway* runway);
int addValueMacro(Runway* runway);

// Sets (or replaces) a value of the run's VALUE table. 0; DVK_ERR_NOT_AVAILABLE without a VALUE
// target; DVK_ERR_LIMIT_CHECK when the table's 100 names are taken; DVK_ERR_NO_MEMORY.
int valueMacroSet(Runway* runway, const ichar* name, const ichar* value);

// The first line of the chain whose text (word-break markers removed) holds an entry of the list
// at one of its word starts, preferring the start with the most capitals; *target the entry's
// target (inside the list, not a copy). NULL when none.
const DVKLine* lineChainFindLookup(const DVKLine* first, const DVKLookup* list, const ichar** target);
