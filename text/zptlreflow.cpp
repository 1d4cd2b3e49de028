#include "text/zptlreflow.h"

#include "runtime/diag.h"

int zpTLReflow(ZPTLine*, int, void*) { return dvkErrorNotInVersion(__func__); }
int zpPageReflowGalleys(ZPPage*) { return dvkErrorNotInVersion(__func__); }
