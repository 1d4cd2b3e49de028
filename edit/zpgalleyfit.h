// Character sizes of text lines made from analysed paragraphs.
#pragma once

struct ZPTLine;

// A paragraph whose bullet sits low and whose text was taken for raised (every character after the
// first few has a positive rise): the text comes down to the baseline and the leading characters
// are lowered by half the height between them, so the line reads as a bullet and its text. Lines
// of fewer than 3 characters and lines that do not have that shape are left alone. 0 or the error
// of setting a character's attributes.
int zpTLNormaliseBulletSuperscript(ZPTLine* line);
