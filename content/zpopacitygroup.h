// Opacity groups: a form drawn as one translucent piece. The form's stream dictionary is marked a
// transparency group (Group: Type /Group, S /Transparency, I and K false), so that its objects are
// composited together and then once with the page at the opacity, and the ExtGState that carries
// the opacity (CA and ca, with the blend mode) is entered in the resources of the content that
// draws the form. Watermarks, stamps and the opacity an edit gives a form all go through here.
#pragma once
#include <cstddef>
#include <cstdint>

struct ZPDoc;
struct ZPDict;

// Marks the form's stream dictionary a transparency group: its Group dictionary (direct or
// referred to) is used, else a new indirect one is put there as a reference. 0 or the error.
int zpFormMakeTransparencyGroup(ZPDict* formDict);
// A new indirect ExtGState of the opacity (0..1) and blend mode (zpBlendModeName's codes, 0
// Normal): AIS and SA true, OP and op false, OPM 1, SMask /None, Type /ExtGState, CA and ca, BM.
// NULL with the error.
ZPDict* zpDocMakeOpacityExtGState(ZPDoc* doc, float opacity, int32_t blendMode);
// The form (its stream dictionary) becomes a transparency group, and an opacity ExtGState of the
// opacity and blend mode is entered in resources (its ExtGState dictionary made when absent)
// under the first free name DravikGS1, DravikGS2, ...; that name goes to nameOut (at least 24
// bytes). The caller draws the form after "/NAME gs". An opacity outside 0..1 is refused. 0 or the
// error; on an error the resources are as they were.
int zpFormSetOpacityGroup(ZPDoc* doc, ZPDict* formDict, ZPDict* resources, float opacity, int32_t blendMode,
                          char* nameOut, size_t nameSize);
