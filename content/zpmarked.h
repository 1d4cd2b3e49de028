// Marked content of the page content layer: the operators BMC BDC EMC MP DP, the optional-content
// layer stack, the private marks the editor writes into content (groups, locks, character ids,
// word spacing, font sizes, text markers).
//
// Marks and layers stay paired: each tag-stack entry remembers what its mark did (pushed a layer,
// opened a group, made no visual), and its EMC undoes exactly that, whatever the content says.
#pragma once
#include <cstdint>
#include "runtime/dvktypes.h"

struct ZPDict;
struct ZPObj;
struct ZPParseContext;

// The marked-content operators; each works on the parse context's target page. 0 or an error code.
int zpfBDC(ZPParseContext* context, ZPObj* op);
int zpfBMC(ZPParseContext* context, ZPObj* op);
int zpfEMC(ZPParseContext* context, ZPObj* op);
int zpfMP(ZPParseContext* context, ZPObj* op);
int zpfDP(ZPParseContext* context, ZPObj* op);

// For a dictionary whose Type is OCG or OCMD: marks it "Is_OCG", links it to the current top layer
// as its "Parent" (stopping when it is already on the stack) and pushes it (100 at most). 1, or 0
// for other dictionaries.
int zpLayerPush(ZPParseContext* context, ZPDict* dict);

// Whether a BDC mark is a character-id span: tag Span or DravikSpan (at EMC time, with a NULL tag,
// the properties' TagName), properties holding exactly an integer CI and optionally an integer
// PageNo (and TagName at EMC time).
int zpMarkIsCharIdSpan(const ZPObj* tag, ZPDict* properties);
