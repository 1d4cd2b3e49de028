// Paragraph breaks found from the geometry of text lines built from a page: a Start-aligned
// paragraph whose left edge moves from one line to the next holds two paragraphs.
#pragma once

struct ZPTLine;

// Looks at each paragraph from the line's own (or the next one, when the line starts none) to the
// chain's end: a Start-aligned, left-to-right paragraph with a dict, not a drop cap, breaks after a
// line when the next line's left edge lies more than a point from it (vertical text: its top further
// than the smaller size). A first-line indent that the paragraph's TextIndent gives is no such move,
// nor is one that a run-around profile makes (either line has a span). Lines of different boxes are
// not compared. The line before the move ends with a paragraph mark, and the indents of the
// paragraphs from there on are detected again. Nothing while the keep-together setting is on.
// 0 or the error of the mark, the dicts or the indents.
int zpTLComputeIndentParaBreaks(ZPTLine* line);
