// The LEADING macro: the current paragraph's line spacing, in points or in a unit its argument
// names ("in", "cm", "mm", "tw", "per", "em", "rtf") or times a number.
#pragma once

struct Runway;

// Registers LEADING (not buffered) with the run context's engine. 0 or the engine's code.
int addLeadingMacro(Runway* runway);
