// User restrictions and the template mark of a document: booleans in the "UserRestrictions"
// dictionary of the private dictionary, so they travel with the file.
#pragma once

struct ZPDict;
struct ZPDoc;

// The "UserRestrictions" dictionary, created (indirect) when missing; NULL when that cannot be done.
ZPDict* zpDocGetUserRestrictions(ZPDoc* doc);
// The boolean value of name; 0 when absent or for a NULL document.
int zpDocGetUserRestriction(ZPDoc* doc, const char* name);
// Stores value when it differs from the current one and marks the document modified. 0 or an error.
int zpDocSetUserRestriction(ZPDoc* doc, const char* name, int value);
// 1 when "Template" is present as a boolean, whatever its value.
int zpDocIsTemplate(ZPDoc* doc);
void zpDocClearTemplate(ZPDoc* doc);
// 1 when an entry other than "Template" is a boolean true.
int zpDocHasUserRestrictions(ZPDoc* doc);
