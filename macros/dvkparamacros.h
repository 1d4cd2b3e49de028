// The paragraph, arithmetic and character macros of export templates: PARACOUNT numbers the
// paragraph being written, ISSNGLLINEPARA chooses a text by whether it has one line, HIGHLIGHT
// highlights its next words; MULT, PLUS, ADD, DIV and SUB compute with numbers other macros wrote
// into their arguments; LABEL, GLYPHNAME, UCHARVAL, CHARVAL and ANGLE write what the page says of
// the picture, table and character being written. Unbuffered. (FOOTID reads the output style and
// lives with it.)
#pragma once

struct Runway;

int addParaCountMacro(Runway* runway);
int addSingleLineParaMacro(Runway* runway);
// One target for MULT, PLUS, ADD, DIV and SUB.
int addMathsMacros(Runway* runway);
// HIGHLIGHT: sets the run's highlight count (4, or the argument; 0 counts as 4) while the run has
// a document and a style.
int addParaIntroMacro(Runway* runway);
int addLabelMacro(Runway* runway);
int addGlyphNameMacro(Runway* runway);
int addUCharValMacro(Runway* runway);
int addCharValMacro(Runway* runway);
int addAngleMacro(Runway* runway);
// All of the above, PARACOUNT first. 0 or the first failure.
int registerParaMacros(Runway* runway);
