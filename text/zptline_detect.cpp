// Paragraph attributes worked out from line geometry.
#include "text/zptline_detect.h"

#include "runtime/diag.h"

int zpTLDetectAlign(ZPTLine* p) { return p ? dvkErrorNotInVersion(__func__) : 0; }
int zpTLDetectLeading(ZPTLine* p) { return p ? dvkErrorNotInVersion(__func__) : 0; }
int zpTLDetectIndents(ZPTLine* line) { return line ? dvkErrorNotInVersion(__func__) : 0; }
int zpTLDetectSpaceAfter(ZPTLine* line, ZPTLine*) { return line ? dvkErrorNotInVersion(__func__) : 0; }
