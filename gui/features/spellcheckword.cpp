#include "gui/features/spellcheckword.h"

// No spell checker is part of the engine yet, and without a checker every word is unknown.
int SpellCheckWordTest(const ichar* /*word*/, void* /*user*/) { return 0; }
