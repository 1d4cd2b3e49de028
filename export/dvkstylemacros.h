// The macros of export templates that switch or read the output style's state: SECTION and
// MARKUP turn the writing of text-kind and character-format markup on and off, FOOTID writes the
// footnote number the style has open. Unbuffered, over the run context's current style.
#pragma once

struct Runway;

int addSectionMacro(Runway* runway);
int addMarkupMacro(Runway* runway);
int addFootIdMacro(Runway* runway);
// SECTION, MARKUP, FOOTID. 0 or the first failure.
int registerStyleMacros(Runway* runway);
