// The dialog in which the user ticks the form fields a reset-form action covers ("Reset a Form"),
// or, in its submit variant ("Field Selection"), the fields a submit-form action sends.
#pragma once
#include <cstdint>

struct ZPAcroForm;
struct ZPDoc;
struct ZPFieldListEntry;

// Runs the dialog for the document's fields, with the caller's current list ticked (null: none, or
// every field when exclude says so). IDOK or IDCANCEL. After OK *chosen is a new list (free with
// free) and *chosenCount its length; null and 0 stand for every field.
int RunResetOptions(ZPDoc* doc, ZPAcroForm* field, bool submitVariant, const ZPFieldListEntry* current,
                    int32_t currentCount, int32_t exclude, ZPFieldListEntry** chosen, int32_t* chosenCount);
