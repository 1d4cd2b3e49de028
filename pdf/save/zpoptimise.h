// Optimised saves: only the objects the document can still reach are written, and the catalog
// entries named by the private CleanUp dictionary are left out for the duration of a save.
#pragma once
#include <cstdint>
#include "pdf/zpfobject.h"
#include "pdf/zpserialise.h"

struct ZPDict;
struct ZPDoc;

// Marks every in-use object written, hides the CleanUp entries of the catalog and marks what the
// catalog, the pages, Info and Encrypt reach as to be written. 0 or the error of the walk.
int zpDocPruneForSave(ZPDoc* doc);
// Puts hidden catalog entries back (CleanUp entries become the integer 1 again). Safe to call when
// nothing is hidden.
void zpDocRestoreHiddenEntries(ZPDoc* doc);
// Every in-use cross-reference entry gets state 1 in the object table and the cross-reference table.
void zpDocMarkAllWritten(ZPDoc* doc);
// The catalog, the pages of the page map, the catalog's entries, Info and an indirect Encrypt
// (zpSaveMarkReachable, save/zpsave.h, which zpDocMarkReachable runs).
int zpDocMarkPagesReachable(ZPDoc* doc);
// Marks what value reaches (through dictionaries, arrays, stream dictionaries and references) as
// to be written; page dictionaries outside the page map are not entered. 0 or an error code.
int zpObjMarkReachable(ZPDoc* doc, const ZPObj* value);
// A dictionary and what it reaches. 0 or an error code.
int zpDictMarkReachable(ZPDict* dict);
// State of a dictionary's object: 0 (to be written) or 1.
void zpObjMarkToWrite(ZPDoc* doc, ZPDict* dict);
void zpObjMarkWritten(ZPDoc* doc, ZPDict* dict);
