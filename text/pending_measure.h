// Services the line measure calls that other modules provide; answered "not available in this
// version" until they are built.
#pragma once
#include <cstdint>

struct ZPTextGalley;
struct ZPTLine;

// Auto-fit mode of a box's chain: 1 fitting, 3 scaling, 0 none.
int32_t zpGalleyGetAutofitMode(ZPTextGalley* galley);
// The chain's LeadingAdjust and ParaAdjust (0 when none).
float zpTLGetLeadingAdjust(ZPTLine* line);
float zpTLGetParaAdjust(ZPTLine* line);
// 1 while a text import adds paragraphs to a chain.
uint8_t zpGetImporting();
