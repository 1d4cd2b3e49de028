// Text blocks picked as objects (the text groups a selection holds): their vertical alignment, and
// linking them into one chain so that their boxes can be joined. The window's text-block commands
// and the test driver both work through these.
#pragma once
#include <cstdint>

struct ZPTLine;
struct ZPVisual;

// Gives every block the vertical alignment code ('T', 'M' or 'B') with an undo record for each
// block whose code changes, then lays out the chains of the blocks (with the overset remedy off,
// so that the text moves without the boxes growing) after forced snapshots of their lines (an
// earlier step's snapshot in the same run would otherwise stand for them), so that undo puts the
// text back too. 0 or the error of a record or a layout.
int zpTLBlocksSetVAlign(ZPVisual** blocks, int32_t count, uint8_t code);
// Appends blocks 1.. to the chain of block 0 in their order (a block of that chain already stays
// where it is). The chain's first line; NULL without blocks or when block 0 has no lines.
ZPTLine* zpTLBlocksLink(ZPVisual** blocks, int32_t count);
