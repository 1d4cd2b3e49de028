// Decorations of text (underline and strike-through records of characters) as a galley's lines are
// built: the stored records are read back and ruled lines under or through the text are taken over.
#pragma once

struct ZPTLine;

// Restores the stored decorations of the chain's page and recognises decoration paths, with the
// outline display mode off and change marking suspended. 0 when there is nothing to read or
// recognise; "not available in this version" while the records are not kept.
int zpTLDetectDecorations(ZPTLine* first);
