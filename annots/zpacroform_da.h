// Default appearance strings (DA) of form fields and free-text annotations: a short content
// fragment ("/Helv 12 Tf 0 g") run through the page's interpreter to learn a font resource name, a
// size and a colour.
#pragma once
#include "content/zpgstate.h"

struct ZPPage;

// Runs da in the appearance-string mode of the page's interpreter, starting from the default
// graphics state, and copies the state it leaves into out (its fontResourceName, fontSize and
// fillColour are what callers read). The page itself is left as it was: its graphics state and
// stack, and its display list (anything a hostile string drew is taken off again). 0; 24 for a
// NULL argument; else the interpreter's error, out then untouched.
int zpPageRunDA(ZPPage* page, const char* da, ZPGState* out);
