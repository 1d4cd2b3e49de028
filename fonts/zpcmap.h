// CMaps: the CMap keywords of the operator table. (Only the stack operators so far; the CMap
// records and range blocks come with the fonts.)
#pragma once

struct ZPParseContext;
struct ZPObj;

int zpCMapPopOp(ZPParseContext* context, ZPObj* op);
int zpCMapDupOp(ZPParseContext* context, ZPObj* op);
