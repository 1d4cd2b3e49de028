// The entity macro's output: the display items of one entity that the run has gathered and not
// written yet, written in the order a pro-forma's layout names the entities ("[Headline*][Text*]").
// The items come from the run context's display list; a paragraph of the wanted entity inside a
// galley of another, and a run of the wanted entity's words inside another entity's paragraph (a
// byline in a text paragraph), are written on their own and marked written, so no later macro
// writes them again. The macro engine reaches this through the writer the export installs
// (`entityMacroSetWriter`).
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct DVKEntityMacro;
struct DVKItemHeader;
struct Runway;

// Writes the display items of the entity of the last match into the output between *pos and end
// and moves *pos past them. 0; DVK_ERR_NOT_IN_SCOPE "Entity '%s' not in scheme for '%s'" when the
// current pro-forma's grammar has no node for the entity; DVK_ERR_NO_MEMORY "Could not create
// Memory Nozzle"; DVK_ERR_BUFFER_TOO_SMALL (empty message) when the text does not fit; or the
// failing item's code. The nozzle it writes through is popped on every way out.
int entityMacroWrite(DVKEntityMacro* macro, ichar** pos, ichar* end);

// Work copies made while the items of one macro are found: they live until the macro ends.
struct DVKEntityWork;
DVKEntityWork* entityWorkCreate();
void entityWorkFree(DVKEntityWork* work);

// The next display item for entity (0 accepts any) not written yet, in display-list order: an
// item of that entity itself, or a copy (kept in work) of a galley holding only the first
// unwritten paragraph of that entity, or only the first unwritten run of its words (at most 500
// words, their text below 700 units). What is given is marked written at its source. NULL when
// there is none.
DVKItemHeader* entityFindItem(Runway* runway, int32_t entity, DVKEntityWork* work);

// Clears the written marks of the paragraphs and words that entityFindItem took out of the
// galleys of the display list, so that a pro-forma written again finds them.
void entityClearGatherMarks(Runway* runway);
