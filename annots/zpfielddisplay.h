// Display lists built from a form field's record alone: what the rasteriser draws for a field whose
// stored appearance is missing or out of date, and the pieces the appearance writer puts into a new
// stream (a value's text in the field rectangle, the background and border). The lists live in the
// record's own pool, in field space (the lower-left corner of the field rectangle is the origin), so
// that building, drawing and discarding them never touches the page's own display list.
#pragma once
#include <string>
#include <cstdint>

#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct ZPAcroForm;
struct ZPDict;
struct ZPDoc;
struct ZPFont;
struct ZPObj;
struct ZPPage;
struct ZPVisual;

// Texts longer than this are cut before they are laid out.
enum { ZPFIELD_TEXT_MAX = 999 };

// The field's display list built from its record, which keeps it as its appearance (its pool made
// anew); NULL when the record's kind has none (push buttons, signatures) or building failed.
ZPVisual* zpAcroFormCreateVisList(ZPPage* page, ZPAcroForm* record);
ZPVisual* zpTextFieldCreateVisList(ZPPage* page, ZPAcroForm* record);
ZPVisual* zpComboFieldCreateVisList(ZPPage* page, ZPAcroForm* record);
// What a choice field shows: the selected option's display text (a multiple-selection list box's,
// one a line), else an editable combo box's own value. 1 with *text set, 0 when it shows nothing.
int zpAcroFormChoiceDisplayText(const ZPAcroForm* record, std::u16string* text);
ZPVisual* zpButtonFieldCreateVisList(ZPPage* page, ZPAcroForm* record);
ZPVisual* zpCheckBoxCreateVisList(ZPPage* page, ZPAcroForm* record);
ZPVisual* zpRadioButtonCreateVisList(ZPPage* page, ZPAcroForm* record);
// A list box as readers draw one from its data: the options from the top index on, one a line 1.1
// font sizes apart, the selected ones white on a black bar.
ZPVisual* zpListBoxCreateVisList(ZPPage* page, ZPAcroForm* record);

// The text laid out in rect (field space; NULL: the whole field) with the alignments ('L', 'C',
// 'R'; 'T', 'M') and font (NULL: the form's font of the field's DA, else a system sans serif), the
// background and border before it when withFrame is set; all in a Clip group of the field's
// rectangle. Characters the font cannot show are set in a font that can. NULL when there is neither
// text nor frame, or the layout failed. Visuals come from the page's current pools (the callers
// here point them at the record's pool).
ZPVisual* zpAcroFormCreateTextVisList(ZPPage* page, ZPAcroForm* record, const ichar* text, int32_t hAlign,
                                      int32_t vAlign, ZPFont* font, const ZPRect* rect, int withFrame);
// The background (filled) and border (stroked) rectangles of the field in field space, from the
// page's current pool; NULL when the field has neither colour (saved as PDF/A: a white background,
// stored in the record, is drawn).
ZPVisual* zpAcroFormCreateFrameVisList(ZPPage* page, ZPAcroForm* record);
// Empties the text lines of every text box of the chain (groups searched too): their character
// buffers are freed and each box forgets its lines; the visuals stay.
void zpVisListFreeTextLines(ZPPage* page, ZPVisual* first);
// A value that may be indirect, the reference loaded.
ZPObj* zpFieldObjLoaded(ZPDoc* doc, ZPObj* value);
// The entry under key as stored, a reference loaded (a probe would give a stream as its
// dictionary); NULL without one, no error left recorded.
ZPObj* zpFieldEntryLoaded(ZPDoc* doc, ZPDict* dict, const char* key);
// The font of the field's DA from the form's DR (the record's own font once read); NULL when none.
ZPFont* zpAcroFormLoadDAFont(ZPDoc* doc, ZPAcroForm* record);

// The dictionary of the widget's normal appearance stream (the state AS names where N holds
// states); NULL when there is none. An AP that is not a dictionary is error 14 "AcroForm Text Field
// appearance dict".
ZPDict* zpWidgetGetNormalAppearanceDict(ZPDict* widget, ZPPage* page);
// Around the rewriting of a widget's appearance group: moves the visuals (from first on, groups
// searched) so that their bounds start at the origin, writing those bounds as the widget's Rect and
// the shift as its Tx and Ty; and moves them back, removing Tx and Ty (nothing unless both are
// reals). A widget without Rect is left as it is.
void zpWidgetFormShiftToOrigin(ZPPage* page, ZPVisual* form, ZPVisual* first);
void zpWidgetFormShiftBack(ZPPage* page, ZPVisual* form, ZPVisual* first);
// 1 when the visual is a group of kind Interactive Form (a widget's appearance on the page).
int zpVisualIsFormControl(const ZPVisual* visual);

// ---- Scope of a build ------------------------------------------------------------------------
// While it lives, the page's pools for visuals and text lines are the record's pool (made when
// missing), and building counts as no edit: the document's change marking and undo recording are
// suspended and the page's edit count is kept. The page's own content is read first, into its own
// pool. ok() is false when no pool could be had.
class ZPFieldBuildScope {
 public:
  ZPFieldBuildScope(ZPPage* page, ZPAcroForm* record);
  ~ZPFieldBuildScope();
  ZPFieldBuildScope(const ZPFieldBuildScope&) = delete;
  ZPFieldBuildScope& operator=(const ZPFieldBuildScope&) = delete;
  bool ok() const { return ok_; }

 private:
  ZPPage* page_;
  struct DVKChain* visPool_;
  struct DVKChain* galleyPool_;
  uint32_t editCount_;
  uint8_t ignoreChanges_;
  int widgetMode_;
  bool ok_;
};

// For the rasteriser: the display list to draw for a widget from its field's value, in field
// space, with the field rectangle in rect; NULL when the widget's stored appearance is what is
// drawn. Text and choice fields are drawn from their values when they store no normal appearance
// or the form asks readers to build appearances (NeedAppearances); check boxes and radio buttons
// only when they store no appearance at all. The list lives in the field record's pool; the caller
// lets go of its text lines (zpVisListFreeTextLines) once it is drawn. The document is not changed.
ZPVisual* zpWidgetCreateVisListFromValue(ZPPage* page, ZPDict* widget, ZPRect* rect);
