// Numbering what a user clicks on a page: the tab order of text fields (the text value of
// "TabOrder" in a field's dict, "1", "2", ...) and the private names of images ("PREFIX-N",
// with the scale mode written beside each).
#pragma once
#include <cstdint>

#include "runtime/quad.h"

struct ZPDict;
struct ZPPage;
struct ZPTLSelect;
struct ZPVisual;

// Takes "TabOrder" off every field of the page (its text lines built). The number of fields seen.
int32_t zpPageClearTabOrders(ZPPage* page);
// Gives the field of the character under the point (the page's own space; the smallest text box
// that holds it) the tab-order number. 1 when numbered, with its dict in *field (may be NULL);
// 0 when no character is there, it belongs to no field, the field already has a number, or the
// number cannot be written (the error recorded then).
int zpPageAssignTabOrder(ZPPage* page, ZPPoint point, int32_t number, ZPDict** field);
// The field's tab-order number as text (the caller frees it); NULL when it has none.
char* zpFieldGetTabOrder(ZPDict* field);
// Calls back once per field of the page (its text lines built) with the field's run of characters
// there, freed after the call. The fields' visited marks are clear again afterwards.
void zpPageForEachField(ZPPage* page, void (*callback)(ZPTLSelect* run, void* user), void* user);

// Names the images among the visuals (others are passed over): each image whose name is missing or
// does not contain the prefix gets "PREFIX-N" with N the first number from *counter on that no
// image of the page uses yet, and *counter moves past it; every image gets the scale mode. An image
// that cannot be named keeps the counter. The number of images named.
int32_t zpPageNameImages(ZPPage* page, ZPVisual* const* visuals, int32_t count, const char* prefix, int32_t* counter,
                         int32_t scale);
