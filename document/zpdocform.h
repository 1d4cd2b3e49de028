// The interactive form that copied pages bring with them. A page copied into another document
// keeps its widgets, and with them the fields they belong to (reached through Parent); the target's
// form must list those fields, and give them the default resources and appearance their
// appearances rely on (a radio button's mark drawn in the form's ZapfDingbats), or readers show
// the widgets without their fields.
#pragma once
#include <cstdint>

struct ZPDoc;

// After pages of source were copied into target (pageRefs: the count references of the new pages
// in target), lists the top-level fields of their widgets in target's form, each once, after the
// fields the form already has. Target gets a form when it has none: its DR, DA, Q and
// NeedAppearances are those of source's form. A form target already has keeps its own; it gets the
// default resources of source's form under names it does not use, the entries it lacks, and
// NeedAppearances when either form asks for it. A field carried keeps among its kids only the
// widgets that lie on a page of target. The fields join target's form also when source has none,
// so that no widget of a copied field is left out of it; nothing is done when neither has a form or
// the pages have no field. 0 or an error code.
int zpDocCarryForm(ZPDoc* target, ZPDoc* source, const uint32_t* pageRefs, int32_t count);
