// The entity macro: every entity name of the run context ("[Headline*]", "[Text*]") as a macro,
// with an optional repetition mark. In scheme-scan mode a match records the entity and its mark
// in the grammar of the run's current pro-forma; in output it writes the entity's display items.
#pragma once
#include <cstdint>

struct Runway;
struct Srep;

// The user data of the entity target: what the last match found.
struct DVKEntityMacro {
  int32_t entity;
  int32_t kind;
  Srep* engine;
  Runway* runway;
};

// Registers the entity target on the run context's engine. 0 or the error.
int addEntityMacro(Runway* runway);

// Writing an entity's display items is the export's (the galley writer and the nozzles): the
// export installs the writer at its set-up. Without one the macro answers "not available in this
// version". The writer writes between *pos and end and moves *pos; 0 or its error.
typedef int (*DVKEntityWriterFn)(DVKEntityMacro* macro, char16_t** pos, char16_t* end);
void entityMacroSetWriter(DVKEntityWriterFn writer);
