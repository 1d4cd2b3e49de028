// The galleys' heading test: whether a galley counts as a heading, which the galley
// classification and the story builder of the page analysis ask, and the story macros with them.
#pragma once

struct DVKGalley;

// 1 when the galley counts as a heading: its entity's name contains "head"; otherwise a galley
// that reads as body text, or whose words do not all use one font, is not one; otherwise it is one
// when its main font size exceeds 1.05 times the document's body size. 0 for NULL.
int galleyIsHeading(DVKGalley* galley);
// 1 when every word of every paragraph of the galley uses the font and size of its first word
// (also for a galley without words).
int galleyUsesOneFont(DVKGalley* galley);
