// Form XObjects kept in step with their Form groups: modified marks, the tests that decide whether a
// changed form is written inline or as its own stream, rewriting a modified form's content stream,
// writing a run of visuals into a stream, and making a new form XObject from a run of visuals.
#pragma once
#include <cstdint>
#include <vector>
#include "content/zpvisual.h"

struct ZPDict;
struct ZPDoc;
struct ZPObj;
struct ZPPage;
struct ZPStream;

// The nearest enclosing group of kind Form (or form control); NULL at top level.
ZPVisual* zpVisualGetEnclosingForm(ZPVisual* v);
// Clears the modified mark of every Form group of the page (Shade and Text groups not entered).
void zpPageClearFormsModified(ZPPage* page);
// The Form groups of the page, at any depth, that carry the modified mark; and giving every Form
// group of the page the mark exactly when it is one of marked (an operation that must not change
// forms puts the marks back as they were before it).
std::vector<ZPVisual*> zpPageModifiedForms(ZPPage* page);
void zpPageSetFormsModified(ZPPage* page, const std::vector<ZPVisual*>& marked);
// A form-field control: its widget form record is set.
int zpFormIsInteractive(const ZPVisual* form);
// The stream dictionary has a Group entry (a transparency group).
int zpFormHasGroup(const ZPVisual* form);
// The product of the ca values of the form's ExtGState stack differs from 1 by 5e-4 or more.
int zpFormHasOpacity(const ZPVisual* form);
// Whether a character carrying a field id lies in the form's children, at any depth; out (when
// given) receives 1 or 0.
int zpFormHasFieldText(const ZPVisual* form, int* out);
int zpVisualListHasFieldText(const ZPVisual* v);
// A changed form may be written inline into the enclosing stream: no field text, and either removed
// or none of interactive, header stamp, transparency group, opacity.
int zpFormCanInline(const ZPVisual* form);
// The Resources dictionary of the form's stream dictionary; NULL when none.
ZPDict* zpFormGetResources(const ZPVisual* form);
// The name under which the value is listed in the stream dictionary's Resources/ExtGState; NULL
// when none.
const char* zpFormFindExtGStateName(ZPDict* streamDict, const ZPObj* value);
// Copies every entry of the source's dictionary but Filter and Length into the destination's.
// 0 or the error code.
int zpFormCopyStreamDict(ZPStream* dest, ZPStream* src);
// Flushes the temporary resource map of the form's Resources; 0 when it has none.
int zpFormFlushResources(ZPVisual* form);
// Applies a Form group's Matrix to the pattern of every shading shape in its children. 0, or the
// error code (69 while the pattern change of the editing layer is missing and there is a shading to
// change); nothing for other visuals or without a Matrix.
int zpFormApplyMatrixToShadings(ZPVisual* form, int flag);

// Rewrites a modified form that cannot be written inline: its children become a new stream object
// (the old dictionary's entries kept, BBox the group's bounds, Matrix identity) listed under a new
// name in the resources that apply to the form. The page's parse state is the same afterwards
// whatever the outcome. 0 or the error code (the form's stream unchanged on failure).
int zpFormModifyStream(ZPPage* page, ZPVisual* form);
// Writes the visuals from first up to stop (exclusive; NULL: to the end of the list) as the
// content of stream, with the stream's dictionary as resource owner. 0 or the error code.
int zpFormCreateContentStream(ZPPage* page, ZPStream* stream, ZPVisual* first, ZPVisual* stop);
// The run first..last becomes a Form group in its place, written into stream when given (its Name
// and BBox required) or into a new form XObject named in resources ("XObject" and a number); with
// relative the form's space starts at the run's lower-left corner. The group, or NULL.
ZPVisual* zpFormCreateFromVisuals(ZPDoc* doc, ZPPage* page, ZPDict* resources, ZPVisual* first, ZPVisual* last,
                                  ZPStream* stream, int relative);
