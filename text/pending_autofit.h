// Stand-ins for tab operations auto-fit needs before their own module has them.
#pragma once
#include <cstdint>

struct ZPTLine;

// Removes every tab character (zpTLDropChar) from the lines of the line's paragraph. The number
// removed, or a negative error code.
int32_t zpTLRemoveTabChars(ZPTLine* line);
