// The scheme scan: every pro-forma's layout run through the macro engine in scheme-scan mode, so
// that the entity macro records each layout's grammar and every macro of the layouts is checked
// before any output; and the Story pro-forma every run context gets.
#pragma once

struct Runway;

// Scans every pro-forma's layout in order (a pro-forma without one ends the scan). 0, or the
// failing code with "Scheme failed in '%s'; %s\n" (the pro-forma's name, the engine's message).
int schemeScan(Runway* runway);
// Adds the Story pro-forma with the layout "[Headline*][SubHead*][Byline][Text*][Photo*]" and
// scans the pro-formas. 0 or the error.
int proformaAddDefault(Runway* runway);
