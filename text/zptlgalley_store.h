// Stored galleys: the attribute dict of each box written into the page content as a DravikObject
// point, the page's GIDArray, and what happens to the stored boxes when editing begins (empty boxes
// restored, chains linked again by id, centred column boxes, fitting states, paragraph marks at box
// ends tidied). The steps that edit characters (relinking, column boxes, tidying) are built beside
// the box code in zptlgalley.cpp, which may reach the editing layer.
#pragma once
#include <cstdint>
#include <cstdio>

#include "runtime/dvktypes.h"

struct ZPDict;
struct ZPDoc;
struct ZPPage;
struct ZPParseContext;
struct ZPTLine;
struct ZPTextGalley;
struct ZPVisual;

// ---- Writing -----------------------------------------------------------------------------------
// Starts a write of the page's content: no box written yet and an empty list of written ids.
void zpPageBeginGalleyMarks(ZPPage* page);
// The box's attribute dict (Quad, VAlign, TS, PrevID/PrevPg, NextID/NextPg/LastLine brought up to
// date) as one "/DravikObject <<...>> DP" line; its id joins the ids written. Nothing for a removed
// box or one without attribute dict. 0 or the error.
int zpGalleyWriteAttribs(FILE* file, ZPPage* page, ZPTextGalley* galley);
// Before each visual the page writer writes: the attributes of the visual's box when it is not the
// box written last; a visual outside boxes clears the last box. 0 or the error.
int zpPageWriteGalleyMark(FILE* file, ZPPage* page, ZPVisual* visual);
// At the page end: each box of the page's galley list that has lines, is not removed and was not
// written yet is written, its id recorded negated. Then the ids go into the page dictionary's
// GIDArray (removed when none). 0 or the error.
int zpPageWriteEmptyGalleys(FILE* file, ZPPage* page);
// Before a run of a box's characters (with the editor's layout data on): the paragraph marks of
// its first character (a DravikObject Para point when its paragraph's dict is not the one written
// last, else the line marks of a line's first character). Nothing for text outside boxes.
void zpPageWriteParaMarks(FILE* file, ZPPage* page, ZPVisual* character);
// Before a run of characters that share their attributes, and with character NULL where the text
// write ends (with the editor's layout data on, not in a final save): the run's TextAttribs block,
// or the end of the open one (zpTLWriteTextAttribs). *open is the writer's open dict, NULL at its
// start. 0 or the error.
int zpPageWriteTextAttribs(FILE* file, ZPPage* page, ZPVisual* character, ZPDict** open);

// ---- Reading -----------------------------------------------------------------------------------
// A DravikObject property dict met in the page's content: a Galley dict is registered as a named
// style when the document's layout data is current, and its mark stays in the display list, so that
// a page written again before its boxes are built keeps it. Stale layout data is passed over
// (galleys are then found again by detection), as is a dict that cannot be registered, which also
// marks the document's layout data invalid. A TextAttribs dict becomes the attributes of the text
// that follows until a TextAttribsEnd point (the writer writes it again from the characters): its
// mark is always dropped, stale ones are passed over, and one too large or holding references
// (zpTLTextAttribsReadable) ends the attributes. 1 when the mark is to be dropped, else 0.
int zpPageTakeStoredGalley(ZPParseContext* context, ZPPage* page, ZPDict* props);
// Whether a DP mark holds a stored Galley or Para dict (written again from the boxes once they are
// built).
int zpMarkIsStoredGalley(ZPVisual* mark);

// ---- Start of editing --------------------------------------------------------------------------
// Restores the empty boxes of the loaded pages, links the stored chains again by id (refusing ids
// that would close a cycle) and gives boxes that start a chain without text a paragraph mark.
int zpDocRelinkGalleys(ZPDoc* doc);
// The same for the page that was just built: its boxes and those of the loaded pages its stored
// links name (by next and previous id), never the rest of the document.
int zpPageRelinkGalleys(ZPPage* page);
// Each negative id of the page's GIDArray whose box is not in the galley list gets an empty box
// that joins the display list. The count of boxes made.
int32_t zpPageRestoreEmptyGalleys(ZPPage* page);
// LineWrap drops the line's final character, LineBreak turns it into a line break (13). 0 or error.
int zpGalleyApplyLastLine(ZPTLine* line, const char* lastLine);
// Centred one-line paragraphs and column boxes of the page's boxes that were not restored. 0 or error.
int zpPageDetectGalleyColumns(ZPPage* page);
// 'L', 'F' or 'C' from the lines' edges against the box's first line.
uint8_t zpGalleyDetectColumnAlign(ZPTextGalley* galley);
// Stamps the box GalleyColumn and centres every paragraph with no indents. 0 or the error.
int zpGalleyMakeColumn(ZPTextGalley* galley);
// Fitting states of the page's boxes (descending into Select, Clip and Form groups).
int zpPageInitGalleyFitStates(ZPPage* page);
// The same for every page of the line's chain.
int zpTLInitChainFitStates(ZPTLine* line);
// Deletes paragraph marks at box ends where the text runs on into the next box (no sentence
// boundary after the mark). The count of marks deleted, or a negative error code.
int32_t zpTLGalleyTidyParaBreaks(ZPTextGalley* galley);
// Whether a sentence boundary may stand at index of text (1 when the break iterator cannot say).
int zpTLCouldBeSentenceBreak(const ichar* text, int32_t index);
