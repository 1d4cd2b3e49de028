// The page writer's and reader's calls into the stored-galley module of the text layer
// (text/zptlgalley_store.h), declared here until that header may be included from this folder.
#pragma once
#include <cstdio>

struct ZPDict;
struct ZPPage;
struct ZPParseContext;
struct ZPVisual;

void zpPageBeginGalleyMarks(ZPPage* page);
int zpPageWriteGalleyMark(FILE* file, ZPPage* page, ZPVisual* visual);
int zpPageWriteEmptyGalleys(FILE* file, ZPPage* page);
int zpMarkIsStoredGalley(ZPVisual* mark);
int zpPageTakeStoredGalley(ZPParseContext* context, ZPPage* page, ZPDict* props);
