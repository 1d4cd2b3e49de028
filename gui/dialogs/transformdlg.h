// The "Transform" palette: a small modeless window of the frame that shows and edits the geometry
// of the objects picked with the Object tool: the position of a chosen reference point (X, Y), the
// size, the horizontal and vertical scale in percent, the rotation and the skew in degrees, in the
// user's ruler unit. Editing a field moves, resizes, scales, rotates or skews the selection at
// once through the page view.
#pragma once
#include <wx/control.h>
#include <wx/string.h>

#include "gui/controls/originbutton.h"
#include "gui/dialogs/textspacingdlg.h"
#include "runtime/quad.h"

class COrvaloUnekView;
class UnekSelectObj;
class wxComboBox;
class wxTextCtrl;
class wxToggleButton;

// ---- Rules (no display needed)

// A length in points shown in a ruler unit (1 in, 2 cm, 3 mm, 5 picas, any other points).
wxString FormatTransformLength(double points, int unitCode);
double TransformUnitsToPoints(double value, int unitCode);
// The reference point n (1 to 9, row by row from the top left) of a quadrilateral, taken in its
// own rotated frame and turned back.
ZPPoint QuadReferencePoint(const ZPQuad& quad, int n);
// The reference point hit by a click at (x, y) in a button of width x height; 0 outside it.
int OriginHit(int x, int y, int width, int height);
// Whole degrees of a typed angle: rounded half away from zero, then the remainder of modulus.
int TypedAngle(const wxString& text, int modulus);
// Rounded half away from zero.
long RoundHalfAway(double value);
// The factor a scale field asks for (percent typed over the current scale); 1 when nothing reads.
double ScaleFieldFactor(const wxString& text, double current);
// Whether a one-axis scaling by factor changes anything (it does not when it rounds to 100 %).
bool ScaleFactorChanges(double factor);

class TransformDlg : public ToolPaletteDialog {
 public:
  static constexpr const char* kName = "TransformDlg";
  static TransformDlg* Find(wxWindow* frame);
  static TransformDlg* Get(wxWindow* frame);

  explicit TransformDlg(wxWindow* frame);
  // Shows the window and fills it from the view's selection (the frame's transform command).
  void ShowFor(COrvaloUnekView* view);
  // Refills the fields from the selection (or empties and disables them without one).
  void UpdateFromSelection(COrvaloUnekView* view, UnekSelectObj* tool);

  // The field handlers (focus leaving a field, an entry chosen); tests call them after typing.
  void OnPositionOrSizeDone();
  void OnHorizontalScale();
  void OnVerticalScale();
  void OnRotation(bool chosen);
  void OnSkew(bool chosen);
  void OnOriginChosen(int origin);
  void OnKeepProportions();

  wxTextCtrl* GetEdit(int i) const { return m_pEdits[i]; }  // 0 X, 1 Y, 2 Width, 3 Height
  wxComboBox* GetCombo(int i) const { return m_pCombos[i]; }  // 0 h scale, 1 v scale, 2 rotation, 3 skew
  COriginButton* GetOriginButton() const { return m_btnOrigin; }

  int m_bKeepProportions = 1;
  int m_nOrigin = 5;
  ZPPoint m_ptOrigin{0, 0};
  ZPQuad m_quadSel{};
  int m_nUnits = 2;
  int m_bReady = 0;

 private:
  // The view whose tool holds a selection of its current page, while the fields act.
  COrvaloUnekView* ActingView() const;
  bool TakeQuad(COrvaloUnekView* view);
  void ShowPosition(COrvaloUnekView* view);
  // The crop box's top as the page is shown.
  float CropTop(COrvaloUnekView* view) const;
  // Scales about a fixed point of m_quadSel (its reference point n), as one undo step.
  void ScaleAbout(COrvaloUnekView* view, double sx, double sy, int fixedPoint);
  void RefreshFrom(COrvaloUnekView* view);
  void OnActivated() override;

  COriginButton* m_btnOrigin = nullptr;
  wxToggleButton* m_btnLock = nullptr;
  wxTextCtrl* m_pEdits[4] = {};
  wxComboBox* m_pCombos[4] = {};
};
