// Services that line-break writing calls and that other modules provide; answered "not available in
// this version" here until they are built.
#pragma once
#include <cstdint>

struct ZPPage;
struct ZPTextGalley;
struct ZPTLine;
struct ZPVisual;

void zpTLMeasureLine(ZPTLine* line);
int zpGalleyPushText(ZPTLine* line);
int zpGalleyDropLines(ZPTLine* line);
int zpGalleyAddLine(ZPTextGalley* galley);
void zpGalleyRecalcBounds(ZPTextGalley* galley);
int zpGalleyClipToPage(ZPTextGalley* galley, ZPPage* page);
int zpGalleyFitColumn(ZPTextGalley* galley, float gap);
int zpTLInsertLines(ZPTLine* line, int32_t count);
int zpTLRemoveEmptyLinesAfter(ZPTLine* line);
void zpGalleyRelinkVisuals(ZPTLine* line);
int zpCharSetSizeUndoable(ZPVisual* character, ZPTLine* line, float size);
float zpCharGetFontSize(ZPVisual* character, float size);
