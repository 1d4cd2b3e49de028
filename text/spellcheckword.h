// The spell checker's known-word test that the user interface installs in a run context
// (runwayUseSpellChecker), for the de-hyphenation of page analysis and export. The checker and the
// preferred language are the window's: it gives its answer once at start-up
// (SpellCheckWordSetAnswer); until then no checker can be had.
#pragma once
#include "runtime/dvktypes.h"

// 1 when the word is correctly spelled, else 0.
using SpellCheckWordAnswer = int (*)(const ichar* word);
void SpellCheckWordSetAnswer(SpellCheckWordAnswer answer);

// 1 when the shared spell checker for the preferred language and dictionary counts the word as
// correct; 0 when it is misspelled or no checker can be had. The user data is ignored.
int SpellCheckWordTest(const ichar* word, void* user);
