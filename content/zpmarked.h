// Marked content of the page content layer: the optional-content layer stack and the boolean
// literals of the interpreter.
#pragma once
#include <cstdint>
#include "runtime/dvktypes.h"

struct ZPParseContext;
struct ZPObj;

// "true" and "false": push the boolean.
int zpfTrue(ZPParseContext* context, ZPObj* op);
int zpfFalse(ZPParseContext* context, ZPObj* op);

struct ZPDict;
// For a dictionary whose Type is OCG or OCMD: marks it "Is_OCG", links it to the current top layer
// as its "Parent" (stopping when it is already on the stack) and pushes it (100 at most). 1, or 0
// for other dictionaries.
int zpMCPushLayer(ZPParseContext* context, ZPDict* dict);
