// The interpreter operators of font programs.
#include "pdf/zpfontprogramops.h"
#include "runtime/diag.h"

// Each operator here only reports its own name through dvkErrorNotInVersion and returns that code,
// leaving the context and its operand stack untouched.
int zpEexecOp(ZPParseContext*, ZPObj*) { return dvkErrorNotInVersion("zpEexecOp"); }
int zpCloseFileOp(ZPParseContext*, ZPObj*) { return dvkErrorNotInVersion("zpCloseFileOp"); }
int zpStandardEncodingOp(ZPParseContext*, ZPObj*) { return dvkErrorNotInVersion("zpStandardEncodingOp"); }
int zpWModeOp(ZPParseContext*, ZPObj*) { return dvkErrorNotInVersion("zpWModeOp"); }
