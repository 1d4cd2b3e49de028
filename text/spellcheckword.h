// The spell checker's known-word test that the user interface installs in a run context
// (runwayUseSpellChecker), for the de-hyphenation of page analysis and export.
#pragma once
#include "runtime/dvktypes.h"

// 1 when the shared spell checker for the preferred language and dictionary counts the word as
// correct; 0 when it is misspelled or no checker can be had. The user data is ignored.
int SpellCheckWordTest(const ichar* word, void* user);
