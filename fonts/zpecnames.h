// The encoding-names table ("ecnames.txt" in the CMap folder): pairs of a font name and the name
// it is also known by (for example a local-script name and its English form).
#pragma once
#include "runtime/dvktypes.h"

struct ZPECNamePair {
  const char* first;
  const char* second;
};

// Reads "<CMap folder>/ecnames.txt" into the calling thread's table (zpSetEncodingNames).
// 0; DVK_ERR_OPEN_FAILED when the file cannot be opened; DVK_ERR_NO_MEMORY when memory runs out.
int zpReadECNames();
// The first name of the first pair whose second name equals name; NULL when none or no table.
const char* zpECNamesFind(const char* name);
// zpECNamesFind for a 16-bit name (compared as UTF-8).
const char* zpECNamesFindIstr(const ichar* name16);
// 1 when the name (the part after a "+" when the part before it is ASCII, else the part before
// it) is some pair's second name.
int zpECNamesHasLocalName(const char* name);
