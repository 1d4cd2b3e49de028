// Destinations inside a document: the target of a link annotation, an outline item, a GoTo action
// or an open action, resolved into one ZPViewDest (runtime/viewdest.h): which page, how to fit it,
// which part of the page to show and at which zoom. Nothing here changes the document.
//
// Every function answers 0 or an error code, with the error recorded. The record is filled as far
// as the resolution got; callers treat any non-zero status as no destination.
//
// What each form gives (view = the record's rect, top/left/bottom/right):
// - page: the index in the page map of the page object named; 0 when the destination names no
//   page (pageObj NULL); ZPVIEW_PAGE_NOT_IN_MAP when the object is not a page of the map.
// - view starts as the page's CropBox, else its MediaBox (inherited from the page tree as viewers
//   take them), all four -1 without a page or a box; zoom starts at 0.
// - XYZ: fit 2, left, top and zoom from the array where they are numbers (null keeps the box's
//   edge); -32768 for left or top becomes -1. FitR: fit 3, left bottom right top. FitH: fit 5 and
//   FitBH: fit 4, with top from the array where it is a number. Every other fit name (Fit, FitB,
//   FitV, FitBV, unknown or missing): fit 1 with the page box.
#pragma once
#include <cstdint>

#include "pdf/zpfobject.h"
#include "runtime/viewdest.h"

struct ZPArray;
struct ZPDict;
struct ZPDoc;

// Clears the record (view top and left -1) and resolves the annotation's destination with
// zpDocGetViewDest. An annotation without Subtype: 14 "Subtype missing from annot dict".
int zpAnnotGetViewDest(ZPDoc* doc, ZPDict* annotDict, ZPViewDest* dest);
// The destination of a link annotation, an outline item or an action-bearing dictionary: its Dest
// (else D) entry, an array or a name or string; else its GoTo action A; else 14 "Destination
// missing from bookmark or hyperlink". destKind becomes 2 once an entry or an action was found.
int zpDocGetViewDest(ZPDoc* doc, ZPDict* dict, ZPViewDest* dest);
// The destination of a GoTo action: 14 for a missing S or D, or an action of another kind
// ("Cannot deal with 'URI' action").
int zpDocGetActionViewDest(ZPDoc* doc, ZPDict* actionDict, ZPViewDest* dest);
// An explicit destination array [page /Fit ...]. A NULL document, array or record: 3 "Destination
// invalid"; a first element that is neither null nor a page dictionary (a page number): 14
// "Unexpected destination format". A page dictionary holding an action A resolves through it.
int zpDocGetArrayViewDest(ZPDoc* doc, ZPArray* array, ZPViewDest* dest);
// The destination behind a string (the Names/Dests name tree) or a name (the catalog's Dests
// dictionary); 3 when it is not there, the missing-key error when the catalog has no Dests, 14
// "Require string for dest not name" for a value of any other kind.
int zpDocGetNamedViewDest(ZPDoc* doc, const ZPObj* nameOrString, ZPViewDest* dest);
// Writes item index of the array to *out as a float when it is an integer or a real; a missing,
// null or other item leaves *out as it was.
void zpArrayReadNumber(ZPArray* array, int32_t index, float* out);
