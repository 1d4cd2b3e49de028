// Tagged PDF structure: the catalog's StructTreeRoot read at load, the catalogue of the tag names
// a document uses, links from marked-content property dictionaries to their structure elements,
// and the questions layout analysis and export ask of the structure (tag of an element, nearest
// ancestor with a tag, table cell, row and table of a word, attribute values).
//
// Structure trees come from files: every walk here is bounded (ZPTAG_MAX_DEPTH levels, each
// element visited once), so a tree with a cycle ends.
#pragma once
#include <cstdint>
#include "pdf/zpfobject.h"

struct ZPArray;
struct ZPDict;
struct ZPDoc;
struct ZPParseContext;

enum {
  ZPTAG_MAX_DEPTH = 256,     // levels of K followed by the catalogue walk, and of P going up
  ZPTAG_MAX_ATTRIBUTES = 50, // attribute objects searched in A, and in the classes of C
};

// One per document (doc->tagInfo), from the document's pool.
struct ZPTagInfo {
  ZPDict* structTreeRoot;  // NULL for an untagged document
  ZPDict* parentTree;      // ParentTree (a number tree)
  ZPDict* roleMap;
  ZPDict* classMap;
  ZPObj rootKids;          // the root's K (an element or an array), references resolved
  ZPDict* catalogue;       // keys: the document's tag names (values null); the RoleMap when present
  ZPName* lastTag;         // tag added last while the catalogue was built
};

// Makes doc->tagInfo and reads the structure tree. 0 or an error code.
int zpDocLoadStructTree(ZPDoc* doc);
// Adds a marked-content tag (a name, or a property dictionary's TagName) to the catalogue. 0 or
// the error code.
int zpTagCatalogueAdd(ZPTagInfo* info, const ZPObj* tag);
// New array (tag "Tag Catalogue Array"; caller frees) of the catalogue's names in key order, and
// their count; NULL and 0 when there are none.
ZPName** zpDocGetTagCatalogue(ZPTagInfo* info, int32_t* outCount);
// The tag of an element: a name value itself; for a dictionary TagName, else S (NULL for the
// StructTreeRoot). DVK_ERR_MISSING_KEY "Type missing from Structural Element", DVK_ERR_TYPE_CHECK
// "Invalid tag".
ZPName* zpTagGetName(const ZPObj* element);
// The MCID of a dictionary (-1 when absent) or the value of an integer; else DVK_ERR_TYPE_CHECK and
// -1.
int32_t zpTagLeafGetMCID(const ZPObj* element);
// Links a marked-content property dictionary with an MCID to its structure element (stored under
// "StructDef" in the dictionary), through the StructParents of the innermost form being executed
// or of the page. 0 (also for properties without MCID) or DVK_ERR_NO_SUCH_OBJECT.
int zpTagSetStructDef(ZPParseContext* context, ZPObj* properties);
// Kids of an element (or of the root's K value): the count (0 without K, 1 for a K that is not an
// array), and kid i with references resolved - NULL with DVK_ERR_TYPE_CHECK "TagElem has no
// children" without K, DVK_ERR_OUT_OF_RANGE "TagElem has only 1 child" for i > 0 of a single kid,
// DVK_ERR_OUT_OF_RANGE for an index outside an array.
int32_t zpTagElemGetKidCount(const ZPObj* element);
ZPObj* zpTagElemGetKid(const ZPObj* element, int32_t i);
// The element linked to a property dictionary, or NULL.
ZPDict* zpTagGetStructDef(ZPDict* properties);
// The nearest element (from a property dictionary's linked element, else from the element's
// parent P, going up) whose tag, role-mapped tag or class maps to tag. NULL when none.
ZPDict* zpTagFindAncestor(ZPTagInfo* info, const ZPObj* element, const char* tag);
// 1 when the element lies in a TD of a TR of a Table (the outputs set), else 0. Outputs may be NULL.
int zpTagFindTableCell(ZPTagInfo* info, const ZPObj* element, ZPDict** outTable, ZPDict** outRow,
                       ZPDict** outCell);
// The value of key in the element's attribute objects of owner (its own A first, then those of
// its classes C through the ClassMap), references resolved; NULL when none.
ZPObj* zpTagFindAttribute(ZPDict* element, const char* owner, const char* key);
ZPObj* zpTagGetAttribute(ZPDict* element, const char* owner, const char* key);
