#include "text/spellcheckword.h"

// Without a spell checker every word is unknown.
int SpellCheckWordTest(const ichar* /*word*/, void* /*user*/) { return 0; }
