// The include macros: INCLUDE copies a text file into the output, or writes a template once for
// each line of the file; INCLUDELINE, INCLUDEFROM and INCLUDETO give that template the current
// line, the part before its first ':' and the part after it.
#pragma once

struct Runway;

// Registers INCLUDE, INCLUDELINE, INCLUDEFROM and INCLUDETO, in this order, on the run context's
// engine; all four write straight into the output. 0, DVK_ERR_INVALID_ARG without an engine, or
// the engine's error.
int registerIncludeMacros(Runway* runway);
