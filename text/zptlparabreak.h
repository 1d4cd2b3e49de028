// Paragraph breaks found from the geometry of text lines built from a page: a Start-aligned
// paragraph whose left edge moves from one line to the next holds two paragraphs.
#pragma once

struct ZPTLine;

// Looks at each paragraph from the line's own (or the next one, when the line starts none) to the
// chain's end: a Start-aligned, left-to-right paragraph with a dict, not a drop cap, breaks before a
// line whose left edge lies more than a point from the line above (vertical text: whose top lies
// further than the smaller size from it). A first-line indent that the paragraph's TextIndent
// gives is no such move, nor is one that a run-around profile makes (either line has a span). Lines
// of different boxes are not compared. Nothing while the keep-together setting is on.
// 0 when no paragraph breaks. Making the break needs the indent detection of the new paragraphs,
// which is not in this version: a paragraph that would break gives "not available in this version"
// and the chain is left as it was.
int zpTLComputeIndentParaBreaks(ZPTLine* line);
