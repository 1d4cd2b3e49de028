// Auto-fit: fitting a galley chain's text to its boxes, by a common font scale (DoShrink,
// DoStretch) or by spacing, leading and sizes within limits (vertical alignment Full).
#pragma once
#include <cstdint>

#include "text/zptljustify.h"

struct ZPDict;
struct ZPDoc;
struct ZPTextGalley;
struct ZPTLine;

// The auto-fit settings of a chain, kept in its first box's galley attribute dict under the names
// in the comments. Spacing limits are thousandths of an em; para space in points; font size limits
// are text scales when scaling and size changes in points when fitting; leading limits are factors.
struct ZPAutofitSettings {
  int32_t doShrink;        // DoShrink
  int32_t shrinkFonts;     // ShrinkFonts
  int32_t shrinkLeading;   // ShrinkLeading
  int32_t doStretch;       // DoStretch
  int32_t stretchFonts;    // StretchFonts
  int32_t stretchLeading;  // StretchLeading
  int32_t fitting;         // fitting (kept for the user interface)
  int32_t onlyFitIfOverSet;  // OnlyFitIfOverSet
  int32_t alignment;       // Alignment: vertical alignment code for text that leaves room
  int32_t doLeading;       // DoLeading
  int32_t doFontSize;      // DoFontSize
  int32_t doWordSpace;     // DoWordSpace
  int32_t doCharSpace;     // DoCharSpace
  int32_t doParaSpace;     // DoParaSpace
  float minParaSpace;      // MinParaSpace
  float maxParaSpace;      // MaxParaSpace
  float minFontSize;       // MinFontSize
  float maxFontSize;       // MaxFontSize
  float minLeading;        // MinLeading
  float maxLeading;        // MaxLeading
  int32_t minWordSpace;    // MinWordSpace
  int32_t maxWordSpace;    // MaxWordSpace
  int32_t minCharSpace;    // MinCharSpace
  int32_t maxCharSpace;    // MaxCharSpace
};

// The defaults: only OnlyFitIfOverSet, Alignment 'T', DoLeading, DoWordSpace and DoCharSpace on.
void zpTLAutofitInit(ZPAutofitSettings* settings);
// Overlays the keys present in the dict. Limits absent while neither DoShrink nor DoStretch is on
// take the fitting defaults (char space -35..85, word space -50..200, leading 0.75..2, size -3..3).
void zpTLAutofitRead(ZPAutofitSettings* settings, ZPDict* dict);
// Stores only the fields that differ from what reading the dict gives now. 0 or the store's error.
int zpTLAutofitWrite(const ZPAutofitSettings* settings, ZPDict* dict);
// The defaults overlaid with the dict of the box's chain's first box.
void zpGalleyGetAutofit(ZPAutofitSettings* settings, ZPTextGalley* box);
// New settings for the chain: its text scale taken out, LeadingAdjust 0, Auto leadings made exact,
// the settings written and every line of the box marked for layout. 0 or an error code.
int zpGalleySetAutofit(const ZPAutofitSettings* settings, ZPTextGalley* box);
// zpGalleySetAutofit after setting the chain's vertical alignment from 'F' to 'T'.
int zpGalleyApplyAutofit(const ZPAutofitSettings* settings, ZPTextGalley* box);

// The auto-fit mode of the box's chain (its first box): 1 for vertical alignment Full, 3 when the
// galley attributes ask for DoShrink or DoStretch, else 0 (also for a box without galley id).
int zpGalleyGetAutofitMode(ZPTextGalley* box);
// Fits the chain's text to its boxes. 0 or an error code.
int zpTLAutofitReflow(ZPTLine* line, ZPJustifyFontCallback callback, void* context);

// TS of the chain's first box; 1 when absent or 0.
double zpGalleyGetTextScale(ZPTextGalley* box);
// Stores the first box's text scale as TS, or removes TS when it is 0 or within 0.0005 of 1.
int zpGalleyStoreTextScale(ZPTextGalley* box);
// 1 and the rounded percentage when the stored text scale shrank (ShrinkFonts) or grew
// (StretchFonts) by more than the threshold (a fraction); else 0 and 0.
int zpGalleyGetAutofitChange(ZPTextGalley* box, double threshold, int32_t* percent);
// Takes the chain's text scale back out of its characters; the scale becomes 0 and TS goes.
int zpTLUndoTextScale(ZPTLine* line);
// Exact leadings of the chain's paragraphs become Auto (or the reverse). 1 when any paragraph
// changed, 0 when none did, or a negative error code.
int zpGalleyLeadingToAuto(ZPTextGalley* box);
int zpGalleyLeadingToExactly(ZPTextGalley* box);

// Clears the defer flag and reflows each queued galley in queue order; the queue is emptied.
void zpDocRunQueuedAutoFits(ZPDoc* doc);
