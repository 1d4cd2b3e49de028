// Helpers shared by the save's source files. Not for other modules: use save/zpsave.h.
#pragma once
#include "pdf/zpserialise_internal.h"

namespace zpser {

// Puts the written file in the target's place (or deletes it when it is to be discarded).
// 0 or the error code.
int commitFile(ZPSerialiser* context);

// Objects that the written file must not contain: object streams and cross-reference streams of the
// source file (their objects are written plainly and a new section is written). Marked written.
void markStructureObjects(ZPDoc* doc);

}  // namespace zpser
