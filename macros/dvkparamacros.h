// The paragraph and arithmetic macros of export templates: ISSNGLLINEPARA chooses a text by
// whether the paragraph being written has one line; MULT, PLUS, ADD, DIV and SUB compute with
// numbers other macros wrote into their arguments. Unbuffered.
#pragma once

struct Runway;

int addSingleLineParaMacro(Runway* runway);
// One target for MULT, PLUS, ADD, DIV and SUB.
int addMathsMacros(Runway* runway);
// Both, in this order. 0 or the first failure.
int registerParaMacros(Runway* runway);
