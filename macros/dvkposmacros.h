// The position macros: the place and size of what is being written (the page's current zone box
// or the current picture) and of the page's crop box, in points, centimetres, millimetres, inches
// or twips; MEDIARESET and MEDIACHANGE write a text only when the page's boxes change.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct Runway;

// Modifier flags of the position macros' arguments.
enum : int32_t { POS_CLIP = 1, POS_ADJUST = 2, POS_CM = 4, POS_MM = 8, POS_IN = 16, POS_TW = 32 };

// Registers the nine position names (one target) on the run context's engine; both write
// straight into the output. 0, DVK_ERR_INVALID_ARG without an engine, or the engine's error.
int addPosMacros(Runway* runway);
// Registers MEDIARESET and MEDIACHANGE (one target).
int addMediaChangeMacros(Runway* runway);

// Each argument is clip, adjust, cm, mm, tw or in, or else a scale (the longest leading decimal
// number of at most 49 characters; a later scale replaces an earlier one). 0, or DVK_ERR_SYNTAX
// "Invalid argument: %s" for a scale of 0 or no number.
int posParseModifiers(int32_t argc, ichar** argv, int32_t* flags, double* scale);
// The value in points scaled (when |scale| >= 5e-4) and converted to the unit of the flags
// (twips capped at 31600).
double posConvertUnits(double value, int32_t flags, double scale);
