// The annotation layer's object of one form-field widget of a built page: it selects and frames the
// widget, owns the in-place field window (widgetfield.h) laid over it and places, shows, enables
// and disables that window as the view scrolls, zooms and changes mode; it deletes, restores, moves
// and resizes the widget, runs its properties sheet and the actions of push buttons.
//
// The page rasteriser draws the widget's appearance with the page; the object adds only the window
// and the selection frame. The field record (annots/zpacroform.h) belongs to the page and lives as
// long as the layer holds the page.
#pragma once
#include <cstdint>
#include <string>

#include <wx/weakref.h>

#include "gui/annots/annotobjects.h"
#include "runtime/zpmatrix.h"

class WidgetField;
struct ZPAcroForm;
struct ZPDoc;
struct ZPPage;
struct ZPQuad;

class CAnnotWidget : public CAnnotMovableRect {
 public:
  // The object of a field record of the page (0-based); it joins the layer and makes its window.
  CAnnotWidget(ZPAcroForm* field, CAnnotMaster* master, COrvaloUnekView* view, int32_t page);
  // A widget known only by its dictionary (no field record could be read for it): it is selected
  // and framed, and has no window.
  CAnnotWidget(ZPDict* widget, const ZPRect& rect, CAnnotMaster* master, COrvaloUnekView* view, int32_t page);
  // Destroys the window.
  ~CAnnotWidget() override;

  bool Draw(wxDC* dc) override;
  bool OnContextMenu(int mode, const ViewPoint& point) override;
  bool OnLButtonDblClk(int mode, const ViewPoint& point) override;
  bool OnLButtonDown(int mode, const ViewPoint& point) override;
  bool OnLButtonUp(int mode) override;
  // Writes m_rect as the widget's rectangle. 0 or the error code.
  int UpdateAnnot() override;
  // The form-field tools (modes 24 to 30) take a widget, a signature field's excepted.
  bool AcceptsMouseMode(int mode) override;

  // ---- The in-place window
  // Makes the window the kind and flags call for (none for some), over the widget.
  void CreateFieldWindow();
  void DestroyFieldWindow();
  // appearancesHidden: the view hides the widgets' appearances (every window shows then).
  void RefreshFieldWindow(bool appearancesHidden);
  // Disabling commits pending input first.
  void EnableFieldWindow(bool enable);
  // A text field under the point opens for typing; true when it did.
  bool ActivateTextField(const ViewPoint& point);
  // The window of the next (or previous) widget of the page in tab order; null when none.
  WidgetField* GetNextFieldWindow(bool backwards);
  bool CanTakeFocus() const;
  void ScrollIntoView();
  WidgetField* GetFieldWindow() const { return m_pFieldWnd.get(); }
  // The window's place on the view's client area: the widget's rectangle, 2 pixels larger for a
  // small check box, a pixel smaller for a text field.
  ViewRect ClientRect();

  // ---- Editing
  // Removes the widget from its page; with undo (noUndo false) the step is recorded with the label
  // and the object waits among the layer's removed ones. 0 or the error code (nothing changed).
  int Delete(bool noUndo, const char* undoLabel);
  // Undo of Delete. 0 or the error code.
  int Restore();
  // Runs the properties sheet; IDOK or IDCANCEL.
  int ShowProperties();
  // The new place from the layer's selection frame (page space). 0 or the error code.
  // A move keeps the size; a resize scales the appearance read for the screen in each direction.
  int MoveTo(const ZPQuad& quad);
  int ResizeTo(const ZPQuad& quad);

  // ---- Push buttons
  void RunButtonAction();
  // Action kinds 1 SubmitForm, 2 ImportData, 3 ResetForm, 4 Hide.
  void RunFormAction(int actionKind);
  void RunHideAction(ZPDoc* doc);

  // ---- Radio groups (radio buttons with a window only)
  void LoadRadioGroup();
  void ResetRadioGroups();
  void ClearRadioGroup();
  // Moves the button into the group of that name (a new field when newGroup). 0 or the error code.
  int SetRadioGroup(const char* name, bool newGroup);

  ZPAcroForm* m_pField = nullptr;  // not owned
  int m_nFieldType = 0;            // the record's kind (ZPFIELD_*)
  uint32_t m_nFieldFlags = 0;      // Ff, read again after the properties sheet
  wxWeakRef<WidgetField> m_pFieldWnd;  // owned (a child of the view's canvas, which may go first)
  bool m_bPressed = false;         // a link button shown pressed
  std::u16string m_strURL;         // a link button's web address
  // Deleted with undo: the record is out of the page's list and this object's until Restore; the
  // page is the one the layer keeps a reference to for the removed object.
  ZPPage* m_pRemovedPage = nullptr;

 private:
  // The widget takes rect (page space) as its rectangle, its screen appearance scaled by scale
  // (none: kept), and its window and page area follow. 0 or the error code.
  int Place(const ZPRect& rect, const ZPMatrix* scale);
};

// The address a link button opens for the address its record carries: one without a scheme is a
// web address ("www...", "http://" put in front); only http and https addresses are opened, whatever
// else the text contains ("javascript:...http://..." is not). Empty for none.
std::string LinkButtonAddress(const char* stored);

// The field type code of a widget's FT (through its Parent chain): 1 Btn, 2 Tx, 3 Ch, 5 Sig, else 0.
int AnnotWidgetFieldType(ZPDict* widget);
