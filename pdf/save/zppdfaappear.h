// Appearance streams of annotations and form fields whose text is drawn with fonts the file does
// not embed, drawn again for a PDF/A save: their text moved into embeddable fonts, the rest of the
// appearance as it was.
#pragma once

struct ZPColour;
struct ZPDict;
struct ZPPage;
struct ZPStream;
struct ZPVisual;

// The fill and stroke colours of a path or a character that paint through device CMYK become the
// DeviceRGB colours the engine draws them as (*changed says whether any did). False when one
// cannot (a pattern's, a colorant None's): the visual is left as it was.
bool zpPDFAVisualColoursToRGB(ZPPage* page, ZPVisual* v, bool* changed);

// Reads the appearance form of annot and, when its text is drawn with a font without an embedded
// program or it paints device CMYK colours, moves every text into a font the file can embed
// (zpPdfaFontRewriteChar), makes its colours RGB and writes the form's content again in place,
// with resources of its own that no longer list the fonts it left. The page's content and its
// edited mark are untouched. A form with a Matrix other than the identity is left as it is.
// 0 (nothing needed changing, or all did) or the error (the form then as it was; *cmykLeft, when
// given, says whether it paints device CMYK).
int zpPDFAFixAppearance(ZPPage* page, ZPDict* annot, ZPStream* form, bool* cmykLeft = nullptr);
