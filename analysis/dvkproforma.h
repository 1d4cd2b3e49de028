// Pro-formas: the story layouts of the run context ("[Headline*][SubHead*][Byline][Text*]"), which
// name entities in the order their display items are written.
#pragma once
#include <cstdint>

struct Runway;

// The entity ids that the current pro-forma's layout names, in layout order, at most room; the
// count (0 without a pro-forma or layout). Each bracketed name, its repetition mark ('?', '*' or
// '+') dropped, stands for the first entity (in id order) whose name begins with it; a name that
// begins none is skipped.
int32_t proformaEntityIds(Runway* runway, int32_t* ids, int32_t room);
