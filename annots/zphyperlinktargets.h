// Page link ids: how a copy of pages into another document keeps the pages its links lead to. A
// GoTo destination names its page by a reference into its own document, which means nothing in
// the target. Before the copy each such destination of the copied pages names its page by an id
// the page dictionary carries (PageLinkID, "DVKPN" and 20 random letters); the copy carries ids and
// marked destinations along; afterwards every id in the target's new pages becomes a reference to
// the page that now carries it, and the ids go. A link to a page that was not copied ends with a
// null page.
//
// The document's page copy and insertion (document/zpdocmerge.h) reach this through the hooks the
// annotation layer installs (ZPPageLinkHooks, document/zprecordhooks.h).
#pragma once
#include <cstdint>

struct ZPArray;
struct ZPDict;
struct ZPDoc;
struct ZPName;
struct ZPObj;

// The mode of the rewrites: references become ids, or (any other value) ids become references.
enum { ZP_LINKIDS_MARK = 1, ZP_LINKIDS_RESOLVE = 0 };

// Marks the links of pages first .. end - 1, loading each page: the first failure's code (a page
// that does not load), else 0.
int zpDocMarkPageLinkIDs(ZPDoc* doc, int32_t first, int32_t end);
// Resolves the links of the page dictionaries first .. end - 1 (a missing one ends it all with 0),
// then takes PageLinkID out of each of them (a missing one now gives the error). 0 at once when
// first is not below end.
int zpDocResolvePageLinkIDs(ZPDoc* doc, int32_t first, int32_t end);
// Takes PageLinkID out of every page of doc: after a copy no page of its source keeps an id, not
// even a page that was a link's target without being copied.
void zpDocRemovePageLinkIDs(ZPDoc* doc);

// Rewrites the destinations of the page's GoTo and GoToR links, in Annots order. A failing
// annotation does not stop the walk (its error stays recorded); a rewritten indirect annotation is
// written again by the next save. 0, or the code of an Annots entry that does not load.
int zpPageChangeLinkPageRefs(ZPDoc* doc, ZPDict* pageDict, int mode);
// One link: its Dest, else D, else its action A. 14 "Destination missing from hyperlink ..." with
// none of them.
int zpAnnotChangeActionPageRefs(ZPDoc* doc, ZPDict* annot, int mode);
// D of a GoTo action (missing or null: 0). 14 when S is no name or the action is of another kind.
int changeActionDictPageRefs(ZPDoc* doc, ZPDict* action, int mode);
// The array behind a named destination: a string of the Names/Dests tree (at most 127 bytes of it)
// or a name of the catalog's Dests (3 without that dictionary); a dictionary found stands for its
// D. Anything else records 14 and gives 0; a name that leads to no array gives 0, nothing changed.
int changeNamedDestPageRefs(ZPDoc* doc, ZPObj* dest, int mode);
// Element 0 of a destination array. Marking: a reference to a page of doc becomes the page's id
// (anything else stays, a non-dictionary recording 14). Resolving: the id becomes a reference to
// the page carrying it, or null when none does (15 recorded); 35 when element 0 is no name.
int changeArrayPageRefs(ZPDoc* doc, ZPArray* array, int mode);
// The packed reference of the page whose PageLinkID is name (compared by identity); 0 with 15
// "Unable to find page ref for link ID %s" when none.
uint32_t findPageForLinkID(ZPDoc* doc, const ZPName* name);
// The page's PageLinkID, made and stored when missing; NULL when it cannot be made or stored.
const char* getPageLinkID(ZPDict* pageDict);
// Whether the action's D is an array whose element 0 is a name beginning with "DVK": a marked
// destination, which the copy between documents keeps.
bool isPageLinkMarkDest(ZPDict* action);
