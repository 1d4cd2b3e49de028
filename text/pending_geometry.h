// Services that box geometry calls and that other modules of the text engine, the editing layer
// and the settings provide. Each answers "not available in this version" until its module has it.
#pragma once
#include <cstdint>

struct ZPSelect;
struct ZPTextGalley;
struct ZPTLine;

// Line layout and spacing.
void zpTLMeasureLine(ZPTLine* line);
void zpTLSpreadWordSpacing(ZPTLine* line);
int zpTLDetectIndents(ZPTLine* line);

// Galley records.
int zpGalleyLoadAttribs(ZPTextGalley* box);
int zpGalleyRestoreOverset(ZPTextGalley* box);
int32_t zpTLCountBoxes(ZPTLine* line);

// Tab stops.
int zpGalleyScaleTabs(ZPTextGalley* box, float scale);

// Editing: moving text between boxes, undo records, frame paths.
int zpGalleyPushText(ZPTLine* first, ZPTLine* last);
int zpTLUndoSaveSpare(ZPTLine* line, ZPTLine* other);
int zpSelectUndoSaveBox(ZPSelect* select, ZPTextGalley* box);
int zpTLRecordSnapShot(ZPTLine* line);
int zpGalleyUpdateFrame(ZPTextGalley* box);

// Per-thread settings.
int zpGetKeepOnPage();
int zpGetReflowLineMode();
int zpGetImporting();
