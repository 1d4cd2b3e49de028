// The in-place windows of form fields: a child window of the page view laid over a widget by its
// object (CAnnotWidget, annotwidget.h), holding one control through which the field is filled in.
// What the user types, ticks or chooses goes into the engine's field record when the control
// gives it up (a text field when it loses the focus, a button on every click, a list or combo box
// on every choice), as one undo step of the document, and the field's appearance follows.
//
// The windows draw with the field's font, size and colours scaled with the view's zoom, so that the
// field being edited looks like its appearance on the page. While the engine hides widget
// appearances every window paints a highlight; while it shows them a text field's window shows
// only while it is being edited.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <wx/brush.h>
#include <wx/font.h>
#include <wx/window.h>

#include "gui/controls/checksk.h"
#include "gui/view/orvalohitwnd.h"
#include "runtime/viewdest.h"

class CAnnotWidget;
class CColourCombo;
class CColourListBox;
class CColouredButton;
class COrvaloUnekView;
class wxTextCtrl;
struct ZPAcroForm;
struct ZPDoc;
struct ZPExternalFile;
struct ZPUndoInfo;

// Control ids of the windows' controls.
enum : int { WIDGET_EDIT_ID = 4730, WIDGET_BUTTON_ID = 4732, WIDGET_COMBO_ID = 4733, WIDGET_LIST_ID = 4734 };
// The accelerator table the frame runs while a field has the focus (Enter only).
constexpr int kFieldAccelerators = 4059;
// The background of every window while widget appearances are hidden (a text field not being
// edited then too).
constexpr COLORREF kFieldHighlight = 0xFFE4DD;  // RGB(221, 228, 255)

// ---- The windows' rules, without a window -----------------------------------------------------

// The logical font a field's font name stands for: the standard PDF fonts map to Arial, Times New
// Roman and Courier (Arial below 10 points), any other name to itself.
struct FieldLogFont {
  std::string face;
  int height = 0;  // pixels, the size rounded half away from zero
  bool bold = false;
  bool italic = false;
};
FieldLogFont MapStandardFont(const char* fontName, double size);
// The font of the logical font; Arial when the face gives none.
wxFont MakeFieldFont(const FieldLogFont& font);
// A field colour (three 0..255 components, -1 first for none) as a colour reference; CLR_INVALID
// for none.
COLORREF FieldColourRef(const int32_t* rgb);
// The font size a window shows a field in: the field's size, or for an automatic size (0) one that
// fits a single line into the widget's height (12 for a multi-line field), in points.
double FieldShownFontSize(const ZPAcroForm* field);
// Whether the engine leaves widget appearances out of the page pictures (the view's Show Widgets
// state is off).
bool WidgetAppearancesHidden();

// The window kinds.
enum WidgetWindowKind : int { WIDGET_WND_NONE, WIDGET_WND_TEXT, WIDGET_WND_CHECK, WIDGET_WND_RADIO,
                              WIDGET_WND_BUTTON, WIDGET_WND_COMBO, WIDGET_WND_LIST };
// The window a widget of that kind (ZPFIELD_*), field flags and annotation-hidden state gets.
WidgetWindowKind WidgetWindowKindOf(int fieldType, uint32_t fieldFlags, bool hidden);

// ---- What a push button follows ----------------------------------------------------------------

// What pressing a push button follows before its form actions: the document's own file in its
// portfolio when the document is a member of one, else the link of the widget's action (GoTo with
// an explicit or named destination, GoToR, URI, Launch) with its destination. The record holds the
// document's dictionaries: it lives no longer than the page's field records.
struct WidgetButtonLink {
  ZPExternalFile* memberFile = nullptr;  // the portfolio's entry of the document (not owned), or null
  HitLinkSource source;                  // kind HIT_LINK_NONE: the action is no link
  ZPViewDest dest{};                     // destKind 2: a GoTo resolved; else the link's kind
};
// Works out the link data of a push button's widget on the document.
WidgetButtonLink PrepareButtonLink(ZPDoc* pdf, ZPAcroForm* field);
// The address a button's URI action may hand to the desktop: an http, https or mailto address (one
// without a scheme is a web address, "http://" put in front); empty for any other scheme, whatever
// else the text holds ("javascript:...http://..." is refused).
std::string ButtonLinkAddress(const char* stored);
// The caption of a portfolio member's button, by the member file's kind (ZPEXTFILE_*).
const char* PortfolioMemberCaption(int fileKind);

// ---- Values the windows write, with their undo ------------------------------------------------

// Everything a window changes in a field goes through here: the field's value V as it stands is
// kept for the undo step (labelled), change runs, then the field's widgets on the page are marked
// for new appearances, the page redraws and the document is marked modified. 0 or the error code
// (change's, or recording the step's: the change then stays, without undo).
template <typename F>
int WidgetFieldChange(CAnnotWidget* widget, const char* label, F&& change);
int WidgetFieldChangeWith(CAnnotWidget* widget, const char* label, int (*change)(void*), void* user);
// The view's undo of a field's value (undo record type 61): the value comes back into the field
// and every window of the field shows it. 0 or the error code; *handled says whether the step
// was one of these.
int UndoFieldValueStep(COrvaloUnekView* view, const ZPUndoInfo* info, bool* handled);

// ---- The windows -----------------------------------------------------------------------------

class WidgetField : public wxWindow, public CFieldControlPartner {
 public:
  WidgetField(CAnnotWidget* widget, COrvaloUnekView* view);
  ~WidgetField() override;

  // Creates the window over the rectangle (the view's client pixels) and its control.
  virtual bool Create(wxWindow* parent, const wxRect& rect) = 0;
  // The tip of the field under the pointer (screen point), when the kind shows it now.
  void ShowFieldTip(const wxPoint& screen) override;
  double FieldZoom() const override;
  // Shows or hides the window (and its control when asked).
  virtual void ShowField(bool show, bool withControl);
  // A disabled window (a form tool's mode) stays off the screen until enabled again, then shows as
  // last asked: GTK gives the clicks on an insensitive window to no one, and the tool's clicks
  // must reach the widget on the page beneath it.
  bool Show(bool show = true) override;
  bool Enable(bool enable = true) override;
  // Ends what is being typed: a text field commits its text.
  virtual void Commit() {}
  // Whether the window holds typing the field does not have yet, and writing it now even while the
  // window keeps the keyboard (before a save or a close, which must not lose it).
  virtual bool HasPendingInput() const { return false; }
  virtual void CommitPending() {}
  // The control that takes the focus.
  virtual wxWindow* Control() const = 0;
  // What the container paints around its control: its fill and the kind's frame.
  void Paint(wxDC& dc);
  virtual WidgetWindowKind Kind() const = 0;

  // The view's tip shows the text (the field's name when empty) at the screen point.
  void ShowTip(const wxPoint& screen, const wxString& text);
  void HideTip();
  // The window takes the focus and the widget is scrolled into view.
  void FocusAndReveal();
  bool IsActive() const { return m_bActive; }
  void SetActive(bool active);
  CAnnotWidget* GetWidget() const { return m_pWidget; }
  ZPAcroForm* Field() const;

 protected:
  // The shared set-up: the container window, its paint, size and key handling.
  bool CreateContainer(wxWindow* parent, const wxRect& rect);
  // The control gained or lost the focus: accelerators, the active mark, a repaint.
  void OnControlFocus(bool gained);
  // Tab moves to the next field (Shift: the previous); true when the key was taken.
  virtual bool MoveByTab(bool backwards);
  // The font at the view's zoom for the control.
  wxFont ScaledFont() const;
  // The colour the container paints itself (highlight or white).
  virtual wxColour ContainerColour() const;
  // What a kind draws over the container's fill (the list box's border frame); nothing by default.
  virtual void PaintFrame(wxDC&) {}
  // The control fills the container (less the kind's inset) with the scaled font.
  virtual void Layout_();
  // Enter on the field; true when taken.
  virtual bool OnEnter() { return false; }
  // Whether Tab moves on from this kind of field.
  virtual bool TabMoves() const { return true; }

  CAnnotWidget* m_pWidget;
  COrvaloUnekView* m_pView;
  bool m_bActive = false;
  int m_nPrevAccel = 0;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnCharHook(wxKeyEvent& event);
  bool m_bShowAsked = true;  // what Show was last asked, kept while disabled
};

class WidgetTextField : public WidgetField {
 public:
  using WidgetField::WidgetField;
  bool Create(wxWindow* parent, const wxRect& rect) override;
  void Commit() override { CommitText(); }
  bool HasPendingInput() const override;
  void CommitPending() override;
  wxWindow* Control() const override;
  WidgetWindowKind Kind() const override { return WIDGET_WND_TEXT; }
  void ShowFieldTip(const wxPoint& screen) override;
  // Writes the edit's text as the field's value when it differs; unless the focus leaves by Tab the
  // view takes the focus.
  void CommitText();
  wxTextCtrl* GetEdit() const { return m_pEdit; }

 protected:
  wxColour ContainerColour() const override;
  bool TabMoves() const override;
  void Layout_() override;
  bool MoveByTab(bool backwards) override;

 private:
  void ApplyColours();
  wxTextCtrl* m_pEdit = nullptr;
  bool m_bTabMove = false;
  bool m_bCommitting = false;
  bool m_bForceCommit = false;  // CommitPending: written though the edit keeps the keyboard
};

class WidgetRadioField : public WidgetField {
 public:
  // checkBox: the check-box form; otherwise a radio button.
  WidgetRadioField(CAnnotWidget* widget, COrvaloUnekView* view, bool checkBox)
      : WidgetField(widget, view), m_bCheckBox(checkBox) {}
  ~WidgetRadioField() override;
  bool Create(wxWindow* parent, const wxRect& rect) override;
  wxWindow* Control() const override;
  WidgetWindowKind Kind() const override { return m_bCheckBox ? WIDGET_WND_CHECK : WIDGET_WND_RADIO; }
  void ShowFieldTip(const wxPoint& screen) override;
  void ClearOtherButtons() override { UncheckSiblings(); }
  void StoreCheckState() override { CommitCheckState(); }

  CCheckSK* GetCheck() const { return m_pCheck; }
  bool IsCheckBox() const { return m_bCheckBox; }
  // The siblings' windows (a null entry for a sibling without one).
  void LoadSiblingsArray();
  void ReloadSiblingsArray();
  void ClearSiblings();
  // Unchecks every checked sibling (their state goes Off in the engine).
  void UncheckSiblings();
  // The engine takes the control's state (the on-state name or Off).
  void CommitCheckState();
  int MoveToGroup(const char* name, bool newGroup);
  const std::vector<WidgetRadioField*>& Siblings() const { return m_siblings; }

 protected:
  bool OnEnter() override;
  void Layout_() override;

 private:
  void DropSiblings();
  CCheckSK* m_pCheck = nullptr;
  bool m_bCheckBox;
  bool m_bSiblingsLoaded = false;
  std::vector<WidgetRadioField*> m_siblings;
};

class WidgetButtonField : public WidgetField {
 public:
  using WidgetField::WidgetField;
  bool Create(wxWindow* parent, const wxRect& rect) override;
  wxWindow* Control() const override;
  WidgetWindowKind Kind() const override { return WIDGET_WND_BUTTON; }
  void OnButtonClick() override;
  // The link data prepared at the window's creation; null before.
  const WidgetButtonLink* GetLink() const { return m_pLink.get(); }
  bool IsPortfolioMember() const { return m_bPortfolioMember; }

 protected:
  bool OnEnter() override;
  bool TabMoves() const override;
  void Layout_() override;

 private:
  CColouredButton* m_pButton = nullptr;
  bool m_bPortfolioMember = false;
  ZPExternalFile* m_pMemberFile = nullptr;   // the portfolio's entry of the document (not owned)
  std::unique_ptr<WidgetButtonLink> m_pLink;  // with its destination
};

class WidgetComboField : public WidgetField {
 public:
  using WidgetField::WidgetField;
  bool Create(wxWindow* parent, const wxRect& rect) override;
  wxWindow* Control() const override;
  WidgetWindowKind Kind() const override { return WIDGET_WND_COMBO; }
  void ShowFieldTip(const wxPoint& screen) override;
  CColourCombo* GetCombo() const { return m_pCombo; }

 protected:
  void Layout_() override;

 private:
  void OnSelChange();
  CColourCombo* m_pCombo = nullptr;
  int m_nItemHeight = 0;  // at zoom 1
};

class WidgetListBoxField : public WidgetField {
 public:
  using WidgetField::WidgetField;
  bool Create(wxWindow* parent, const wxRect& rect) override;
  wxWindow* Control() const override;
  WidgetWindowKind Kind() const override { return WIDGET_WND_LIST; }
  void ShowFieldTip(const wxPoint& screen) override;
  CColourListBox* GetList() const { return m_pList; }
  // The selected items' labels go into the field.
  void OnSelChange();

 protected:
  void Layout_() override;
  // With a border colour, and while the appearances show, the frame in that colour around the
  // list in the inset the list leaves.
  void PaintFrame(wxDC& dc) override;

 private:
  CColourListBox* m_pList = nullptr;
  int m_nItemHeight = 0;  // at zoom 1: the font size times 1.2
};

// ---- Implementation of the template ------------------------------------------------------------

namespace widgetfield_detail {
template <typename F>
int call(void* user) {
  return (*static_cast<F*>(user))();
}
}  // namespace widgetfield_detail

template <typename F>
int WidgetFieldChange(CAnnotWidget* widget, const char* label, F&& change) {
  using Fn = std::remove_reference_t<F>;
  return WidgetFieldChangeWith(widget, label, &widgetfield_detail::call<Fn>, const_cast<void*>(static_cast<const void*>(&change)));
}
