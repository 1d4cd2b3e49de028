// The control and file-name macros of export templates: REPEAT repeats a text; FILENAME,
// CLEAN_FILENAME, PATHNAME, HEAD, TAIL and FTRUNC write parts of the exported document's path or
// of a path given as argument. Paths are UTF-8 and split at '/' (a '\' also separates a name read
// from elsewhere); nothing is rejoined with another separator. Every target is unbuffered and
// matches its name exactly. (SECTION and MARKUP switch the output style and live with it.)
#pragma once

struct Runway;

int addRepeatMacro(Runway* runway);
int addFileNameMacro(Runway* runway);
int addCleanFileNameMacro(Runway* runway);
int addPathNameMacro(Runway* runway);
// HEAD, then TAIL.
int addHeadTailMacros(Runway* runway);
int addFTruncMacro(Runway* runway);
// All of the above in their order.
int registerControlMacros(Runway* runway);
