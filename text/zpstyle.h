// Named paragraph and character styles of a document, and the stamp that tells whether the layout
// data saved in a file can be trusted.
#pragma once

struct ZPDoc;

// The private dictionary's NamedStyles become the document's named styles (an old-form Galley
// array raises the largest galley id and is emptied). Nothing without them.
void zpDocLoadNamedStyles(ZPDoc* doc);
// 1 when the private dictionary's ModDate and the Info dictionary's ModDate are both present and
// equal as 16-bit texts, else 0.
int zpDocLayoutStampIsCurrent(ZPDoc* doc);
// The structure-valid flag of a document being loaded (the layout stamp).
int zpDocEditorStructureValid(ZPDoc* doc);
