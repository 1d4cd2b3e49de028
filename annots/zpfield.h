// Form-field records of a page.
#pragma once
#include <cstdint>

struct ZPAcroForm;
struct ZPPage;
struct ZPVisual;

// Frees the page's form-field records from the first one; NULL is ignored.
void zpPageFreeFieldList(ZPPage* page, ZPAcroForm* first);

// Gives a group a private attributes dictionary holding Type /typeName and sets its kind; without a
// group, a group of that kind is made in the visual's place around it. 0 or the error code.
int zpGroupSetupField(ZPPage* page, ZPVisual* group, uint8_t kind, ZPVisual* visual, const char* typeName);
// Makes a group a Signature group with the id. 0 or the error code.
int zpGroupMakeSignature(ZPPage* page, ZPVisual* g, const char* id);
