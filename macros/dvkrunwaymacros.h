// The run context's macro engine: made with the run context, its families registered in their
// fixed order, and the expansion of configuration texts.
#pragma once
#include <cstdint>

struct Runway;
struct Srep;

// The run context's engine, or NULL.
Srep* runwayGetSrep(const Runway* runway);
// Makes the engine and registers the families written so far (the date macros, the indent
// macros, the entity macro). 0 or the engine's error; a family that cannot be registered is left
// out.
int runwayRegisterMacros(Runway* runway);
// The layer above registers the families that read its records (the output style, the output
// driver's state) through this, after the engine's own; NULL removes it. Set once at the engine's
// set-up.
void macrosSetUpperFamilies(int (*registrar)(Runway* runway));
// The text's macros expanded (no output map) as a new 8-bit text (free with free()) and its
// length in characters; NULL with length 0 when it fails or needs more room than a buffer
// doubled from MinBuffSize below 2,072,576 characters gives. The text is expanded once.
char* runwayExpandMacros(Runway* runway, const char* text, int64_t* outLength);

// What the run context's creation and release run through the analysis layer's hooks.
int macrosRunwayAttach(Runway* runway);
void macrosRunwayDetach(Runway* runway);

// The largest capacity a buffer reaches that starts at first (at least 1) and doubles while it
// stays within limit; 0 when first is over the limit already.
int64_t macroLargestBuffer(int64_t first, int64_t limit);
