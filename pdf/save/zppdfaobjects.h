// Object look-ups the steps of the PDF/A conversion share (zppdfa, zppdfaflatten, zppdfaappear).
#pragma once

struct ZPDict;
struct ZPDoc;
struct ZPObj;

namespace zppdfa {

// The value behind at most eight references; NULL for a reference left at the end or a missing
// object (whose error is cleared).
ZPObj* resolve(ZPDoc* doc, ZPObj* value);
// The dictionary of a dictionary or of a stream; NULL for anything else.
ZPDict* dictOf(ZPObj* value);
// Whether a colour space names DeviceCMYK, itself or as the base or alternate of another (a
// profile decides what its components mean, so an ICCBased space does not); eight levels at most.
bool spaceUsesCmyk(ZPDoc* doc, ZPObj* space, int depth = 0);

}  // namespace zppdfa
