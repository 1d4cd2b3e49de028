// CHCASE switches the case conversion of the current output style's output map: upper, lower,
// title or off.
#pragma once

struct Runway;

// Registers CHCASE on the run context's engine; it writes nothing itself. 0,
// DVK_ERR_INVALID_ARG without an engine, or the engine's error.
int addChCaseMacro(Runway* runway);
