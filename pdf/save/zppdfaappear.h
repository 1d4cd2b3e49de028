// Appearance streams of annotations and form fields whose text is drawn with fonts the file does
// not embed, drawn again for a PDF/A save: their text moved into embeddable fonts, the rest of the
// appearance as it was.
#pragma once

struct ZPDict;
struct ZPPage;
struct ZPStream;

// Whether the appearance form's resources name a font without an embedded program.
bool zpPDFAAppearanceNeedsFonts(ZPPage* page, ZPStream* form);

// Reads the appearance form of annot, moves every text into a font the file can embed
// (zpPdfaFontRewriteChar) and writes the form's content again in place, with resources of its own
// that no longer list the fonts it left. The page's content and its edited mark are untouched. A
// form with a Matrix other than the identity is left as it is. 0 or the error (the form then as it
// was).
int zpPDFARefontAppearance(ZPPage* page, ZPDict* annot, ZPStream* form);
