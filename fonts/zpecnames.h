// The encoding-names table ("ecnames.txt" in the CMap folder): pairs of a font name and the name
// it is also known by (for example a local-script name and its English form).
#pragma once

struct ZPECNamePair {
  const char* first;
  const char* second;
};

// Reads "<CMap folder>/ecnames.txt" into the calling thread's table (zpSetEncodingNames).
// 0; DVK_ERR_OPEN_FAILED when the file cannot be opened; DVK_ERR_NO_MEMORY when memory runs out.
int zpReadECNames();
// The first name of the first pair whose second name equals name; NULL when none or no table.
const char* zpECNamesFind(const char* name);
