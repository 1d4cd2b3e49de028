// Bidirectional text. The reading-order pass and the visual sort come with the bidirectional layer;
// until then visual steps report failure and callers step in logical order.
#include "text/zpbidi.h"

#include "runtime/diag.h"

int zpTLSortVisual(ZPTLine*, ZPVisual**, int32_t) { return dvkErrorNotInVersion(__func__); }
