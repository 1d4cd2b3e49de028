// RTFFONTTABLE and RTFCOLORTABLE write the font and colour tables of an RTF document from the
// document's font families and colours, so that font and colour numbers of the other macros refer
// to them; ALIGN chooses one of its arguments by the alignment of the current paragraph.
#pragma once

struct Runway;

// Registers RTFFONTTABLE and RTFCOLORTABLE (one target each) on the run context's engine; both
// write straight into the output. 0, DVK_ERR_INVALID_ARG without an engine, or the engine's error.
int registerRtfMacros(Runway* runway);
// Registers ALIGN.
int addAlignmentMacro(Runway* runway);
