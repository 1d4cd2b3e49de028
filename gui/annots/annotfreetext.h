// The text of a free-text comment. Its words are drawn by its appearance, so a new text is laid out
// in that appearance (on the editor's page over the comment's page) and written back with its
// Contents; the properties dialog and the comments pane change it the same way.
#pragma once
#include <cstdint>
#include <string>

class CAnnotNote;
class COrvaloUnekView;
struct ZPAnnot;

// Sets the text of the free-text annotation on page (0-based) of the view's document: the galley
// of its appearance takes the text in its first character's style (a comment without an
// appearance gets one in the style of its DA). The page counts as edited and the document as
// changed. 0 or the error (recorded).
int AnnotFreeTextSetText(COrvaloUnekView* view, int32_t page, ZPAnnot* annot, const std::u16string& text);

// The same for the note of a free-text comment on the page view, which then keeps the text as its
// contents and is stamped with the current time. 0 or the error (recorded).
int AnnotNoteSetFreeText(CAnnotNote* note, const std::u16string& text);
