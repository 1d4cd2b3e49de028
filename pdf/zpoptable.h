// The operator table of the interpreter: names and handlers, kept sorted in the calling thread's
// core context (pdf/zpd.h) and searched by name. The object layer registers the operators that read
// a file (zpRegisterReaderOperators); the engine's set-up adds the rest (zpRegisterOperators, setup/zpsetup.h).
#pragma once
#include <cstdint>
#include "pdf/zpfobject.h"

// Handlers are ZPOpHandler (pdf/zpfobject.h): parse context and the operator value being executed.
struct ZPOperator {
  const char* name;  // constant text
  ZPOpHandler handler;
};

enum { ZP_OPERATOR_MAX = 185 };
// Slots of the hash index over the registered names (a power of two, under half full).
enum { ZP_OPERATOR_HASH_SLOTS = 512 };

// Registers the operators of file structure and literals (obj, endobj, R, stream, the dictionary
// and array brackets, true, false, null ...) in the calling thread's table and sorts it (used by
// zpdInitObjects). 0, or the error of the failing registration (DVK_ERR_INVALID_ARG without a
// context).
int zpRegisterReaderOperators();
// Registers count entries of list and sorts the table. 0, or the error as above.
int zpRegisterOperatorList(const ZPOperator* list, int32_t count);
// Appends an entry. 0; DVK_ERR_OUT_OF_RANGE when the table is full; DVK_ERR_INVALID_ARG for a NULL
// name or handler.
int zpRegisterOperator(const char* name, ZPOpHandler handler);
// The handler registered for text, or NULL. A text that is a registered keyword followed by a decimal
// digit ("Q1") is taken as that keyword merged with junk and gives the keyword's handler.
ZPOpHandler zpFindOperator(const char* text);
// The same look-up over any table sorted by zpOperatorTableSort.
ZPOpHandler zpOperatorSearch(const ZPOperator* table, int32_t count, const char* text);
// Sorts a table by name, comparing bytes as unsigned values.
void zpOperatorTableSort(ZPOperator* table, int32_t count);
// The calling thread's sorted table and its count (NULL and 0 without a context).
const ZPOperator* zpGetOperatorTable(int32_t* count);
// The registered name of a handler, or NULL when the table does not hold it.
const char* zpOperatorName(ZPOpHandler handler);

// save, restore, bind, readonly, executeonly, noaccess and EI: nothing to do, success.
int zpNoOp(ZPParseContext* context, ZPObj* op);
// "true", "false" and "null": push the value.
int zpfTrue(ZPParseContext* context, ZPObj* op);
int zpfFalse(ZPParseContext* context, ZPObj* op);
int zpNullOp(ZPParseContext* context, ZPObj* op);  // null, CMapName
// BI: gathers the inline image's parameters as << gathers a dictionary's entries.
int zpBeginImageOp(ZPParseContext* context, ZPObj* op);
