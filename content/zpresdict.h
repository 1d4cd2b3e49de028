// Resource dictionaries: look-ups by name and by value, the temporary resource map that hands out
// new names while content is written and defers importing values from other documents until the
// content is complete, private page resources, and the choice of the resources that apply to a
// visual inside forms.
//
// The map lives in the resources dictionary itself under tmpResMap and tmpResCounter, private
// entries of the operator kind that the writer never writes. Generated names are the category and a
// number ("XObject7"), or with a positive page key the category, the key, a hyphen and the number
// ("Font3-12"); the counter only grows.
#pragma once
#include <cstdint>
// The temporary map itself (ZPTmpResNode, zpResDictAddTmpResource, zpResDictFindTmpResource,
// zpResDictGetTmpMap, zpResDictTmpResFlush) is declared with the page's resource functions, which
// the document layer keeps without reaching up into this one.
#include "content/zpvisual.h"
#include "document/zppage.h"

struct DVKChain;
struct ZPDict;
struct ZPDoc;
struct ZPName;
struct ZPObj;
struct ZPPage;
struct ZPStream;
struct ZPVisual;

// The value listed under name in the category; NULL when the category is missing, NULL with
// DVK_ERR_DOES_NOT_EXIST "No such %s '%s' in resource" when the name is.
ZPObj* zpResDictLookup(ZPDict* resources, const char* category, const char* name);
// The name of the first entry of the category equal to the value, or referring to the object of a
// dictionary or stream value; NULL when none.
const char* zpResDictFindName(ZPDict* resources, const char* category, const ZPObj* value);
// A new name "ExtGState%d" under which dict is stored at once in the innermost open form's
// Resources, else the page's. NULL on failure.
ZPName* zpPageAddExtGStateName(ZPPage* page, ZPDict* dict);
// The name of the value in the open forms' resources (innermost first), else the page's.
const char* zpPageFindResourceNameOf(ZPPage* page, const char* category, const ZPObj* value);
// The resources that apply to v when it is written: those of the innermost enclosing form that is
// not written inline and has Resources, else the page's.
ZPDict* zpVisualGetResources(ZPPage* page, ZPVisual* v);
// The name of the value in the resources that apply to v; without an enclosing form that has
// them, the page's look-up through its open forms.
const char* zpVisualFindResourceName(ZPPage* page, ZPVisual* v, const ZPObj* value, const char* category);
// The name given in the temporary map of the resources that apply to v to a reference to the
// object (packed reference); NULL when none.
ZPName* zpVisualFindTmpResourceName(ZPPage* page, ZPVisual* v, uint32_t objectRef, const char* category);
// zpVisualFindResourceName with the dictionary, else zpVisualFindTmpResourceName with its object.
const char* zpPageFindResourceNameFor(ZPPage* page, ZPVisual* v, ZPDict* dict, const char* category);
// The XObject called name in the enclosing non-inline forms' Resources (innermost first), else in
// the page's resources; NULL when none.
ZPStream* zpPageFindXObject(ZPPage* page, ZPVisual* v, const char* name);
// Enters a reference to dict in the temporary map of the resources that apply to v (page pool, page
// number plus one as key). 0 or the error code.
int zpPageAddFormResource(ZPPage* page, ZPVisual* v, ZPDict* dict, const char* category);
// Whether dict is one of the page's open resource owners or the Resources of one of them.
int zpPageResourcesInUse(ZPDict* dict, ZPPage* page);
// Gives the page a Resources dictionary of its own (a copy, its XObject dictionary copied one level
// deeper) unless its resources are private already. 0 or the error code.
int zpPageMakeResourcesPrivate(ZPPage* page);
// The page dictionary has Resources of its own (with the category, when given) that no other page
// of the document shares.
int zpPageResourcesArePrivate(ZPPage* page, const char* category);

// The resource name under which this page can use a colour's colour space (or, for a shading
// fill, its shading) and its pattern: device family names and "Pattern" as they are, otherwise
// as zpPageResolveResourceName gives it for the colour's own name and defining resources.
ZPName* zpPageResolveColourSpace(ZPPage* page, const ZPColour* colour);
ZPName* zpPageResolvePattern(ZPPage* page, const ZPColour* colour);
