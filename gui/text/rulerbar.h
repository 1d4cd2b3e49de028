// The horizontal ruler above the page views: the tick marks and numbers of the ruler unit over the
// active page and, while a block is edited in place, the edited paragraph's start, first-line and
// end indents as draggable markers and its tab stops as draggable tab markers. Dragging an indent
// marker applies the indents through the view (COrvaloUnekView::ApplyRulerIndents); a click on the
// empty strip adds a tab of the remembered type, dragging a tab moves it, dragging it off the strip
// removes it, and a right click on a tab chooses its type.
//
// All positions are twips (twentieths of a point) from the ruler origin, the left edge of the
// edited block (the page's left edge when nothing is edited). Every mark is drawn by the paint
// handler from the state here.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include <wx/window.h>

#include "gui/view/orvalounekview_public.h"

// One ruler unit: sizes in twips (1/1440 inch).
struct MeasureUnit {
  int twipsPerUnit;
  int smallTick, mediumTick, largeTick;
  int snapStep;
  int nameId;  // string id of the unit's name
  int metric;
  const char* name;  // left empty by the table; the rulers read the string
};
constexpr int kMeasureUnitCount = 8;
extern const MeasureUnit MeasureUnitTable[kMeasureUnitCount];

class COrvaloUnekView;
class CRulerBar;
class wxDC;
class wxMouseEvent;
struct ZPArray;
struct ZPDict;

// ---- Rules (tests reach them without a display)

// One row of the ruler units: twips per unit, the three tick steps and the unit name's string id.
struct RulerUnitRow {
  int twipsPerUnit = 0;
  int smallStep = 0, mediumStep = 0, numberStep = 0;
  int nameId = 0;
};
// The row of the "Ruler Units" preference (centimetres when it names none).
RulerUnitRow RulerUnitFromPrefs();
// Twips to pixels at pixelsPerInch (the zoom times 72), rounded as MulDiv rounds, and back.
int RulerTwipsToPixels(int twips, float pixelsPerInch);
int RulerPixelsToTwips(int pixels, float pixelsPerInch);
// The ticks and numbers a paint draws: positions in twips from the origin (0 and the text end
// textEnd are the edges, from -marginLeft to pageWidth - marginLeft). A step's ticks are drawn only
// when they lie more than 5 pixels apart, its numbers only when more than 25 (the number step's
// always); each number once, from 1 up.
struct RulerTick {
  int position;
  int length;  // 0 small, 1 medium, 2 (a number's tick is its step's)
};
struct RulerNumber {
  int position;
  int value;
};
struct RulerTicks {
  std::vector<RulerTick> ticks;
  std::vector<RulerNumber> numbers;
};
RulerTicks RulerLayoutTicks(const RulerUnitRow& unit, int textEnd, int pageWidth, int marginLeft, float pixelsPerInch);
// A dropped position: within about 5 pixels of 0, of the text end or (in drawing order) of a tick
// drawn it lands there; right to left, positions count from the text end.
int RulerSnap(int position, int textEnd, const std::vector<int>& ticks, float pixelsPerInch, bool rightToLeft);
// The drag limits of a marker (start, first line, end, tab) for the paragraph's alignment.
enum RulerMarker { RULER_START, RULER_FIRST_LINE, RULER_END, RULER_TAB };
struct RulerLimits {
  int minimum, maximum;
};
RulerLimits RulerMarkerLimits(RulerMarker marker, char alignment, int start, int firstLine, int end, int marginLeft,
                              int pageWidth);
// The paragraph the markers give back (mask 23, tab count 0), and the markers' places from a
// paragraph: where the first-line and end markers stand for textEnd = pageWidth - margins.
ViewParagraphFormat RulerParagraphFromMarkers(char alignment, int start, int firstLine, int end, int textEnd);
void RulerMarkersFromParagraph(const ViewParagraphFormat& format, int textEnd, bool indentsFromAttributes, int* start,
                               int* firstLine, int* end);

// ---- Markers

class CRulerItem {
 public:
  enum Shape { SHAPE_BOX, SHAPE_UP, SHAPE_DOWN, SHAPE_TAB };
  CRulerItem(Shape shape, int width, int height) : shape(shape), width(width), height(height) {}
  virtual ~CRulerItem() = default;
  // The point (ruler coordinates: pixels from the origin, the strip's top at 0) lies in the image.
  virtual bool HitTest(wxPoint point) const;
  virtual void Draw(wxDC& dc) const;
  virtual void SetPosition(int twips) { position = twips; }
  // The dragged position kept within the limits and, unless shift, snapped; the status text shown
  // while inside the strip.
  virtual void Track(int twips, bool shift, bool inside);
  virtual void SetTop(int pixels) { top = pixels; }
  virtual void SetAnchor(int kind) { anchor = kind; }
  virtual void SetRuler(CRulerBar* bar) { ruler = bar; }
  virtual void SetLimits(int low, int high) {
    minimum = low;
    maximum = high;
  }
  // The image's left pixel in ruler coordinates.
  int ImageLeft() const;

  Shape shape;
  int width, height;  // pixels
  int hitState = 0;   // tab markers: 2 an existing tab hit, 3 a free slot taken for a new tab
  int top = 0;
  int position = 0;
  int anchor = 6;  // 6 centred on the position, 0 left edge at it, others right edge at it
  bool tracking = false;
  CRulerBar* ruler = nullptr;
  int minimum = 0, maximum = 0;
};

// The start and end markers: a box under a triangle; dragging the box moves the linked (first-line)
// marker by the same distance.
class CComboRulerItem : public CRulerItem {
 public:
  CComboRulerItem(int width, int boxHeight, int triangleHeight)
      : CRulerItem(SHAPE_BOX, width, boxHeight), triangle(SHAPE_UP, width, triangleHeight) {}
  bool HitTest(wxPoint point) const override;
  void SetPosition(int twips) override;
  void SetTop(int pixels) override;
  void SetAnchor(int kind) override;
  void SetRuler(CRulerBar* bar) override;
  void SetLimits(int low, int high) override;
  void DrawPair(wxDC& dc, bool drawBox) const;

  CRulerItem triangle;
  CRulerItem* linked = nullptr;
  mutable bool boxHit = false;
};

class CTabRulerItem : public CRulerItem {
 public:
  CTabRulerItem() : CRulerItem(SHAPE_TAB, 6, 6) {}
  // A slot at position 0 is unused: neither hit nor drawn.
  bool HitTest(wxPoint point) const override { return position != 0 && CRulerItem::HitTest(point); }
  void Draw(wxDC& dc) const override;
  void Track(int twips, bool shift, bool inside) override;

  ZPDict* tab = nullptr;  // the stop shown; none for a new tab
  int type = 'L';
};

// ---- The bar

class CRulerBar : public wxWindow {
  wxDECLARE_CLASS(CRulerBar);

 public:
  static constexpr int kTabSlots = 128;
  CRulerBar(wxWindow* parent, wxWindowID id);

  // A bar never takes the keyboard: a click on it leaves the keys with the page view.
  bool AcceptsFocus() const override { return false; }
  // Switched on while a block is edited in place (the idle refresh follows the view).
  void SetActive(bool active);
  bool IsActive() const { return m_bActive; }
  // The idle refresh from the view: page size and block margins, the paragraph, its tabs, the
  // origin and the zoom; each redraws only when it changed. Skipped while a marker is dragged.
  void RefreshFromView(COrvaloUnekView* view);

  // ---- Mouse (client pixels of the bar; tests drive them too)
  void PressAt(wxPoint client, bool shift);
  void MoveTo(wxPoint client, bool shift);
  void ReleaseAt(wxPoint client, bool shift);
  // The type menu's choice applied to the tab slot under the point ('L', 'C', 'R', 'D'): one undo step
  // "Modify Tab"; the type becomes that of new tabs ("Ruler"/"TabType").
  void ChooseTabType(wxPoint client, int type);
  // "Tab Options..." on the slot's stop: the dialog, and on OK its choice for the stop (one undo
  // step "Modify Tab"); the tab keeps its type.
  void EditTabOptions(CTabRulerItem* slot);

  // ---- State (tests read it)
  const CComboRulerItem& StartMarker() const { return m_start; }
  const CRulerItem& FirstLineMarker() const { return m_firstLine; }
  const CComboRulerItem& EndMarker() const { return m_end; }
  const std::array<CTabRulerItem, kTabSlots>& TabSlots() const { return m_tabs; }
  int TextEnd() const { return m_pageWidth - m_marginRight - m_marginLeft; }
  int OriginX() const { return m_originX; }
  float PixelsPerInch() const { return m_fPixelsPerInch; }
  const RulerUnitRow& Unit() const { return m_unit; }
  char Alignment() const { return m_alignment; }
  bool RightToLeft() const { return m_bRightToLeft; }
  const std::vector<int>& DrawnTicks() const { return m_ticks; }
  int StripTop() const { return m_stripTop; }
  int StripHeight() const;
  // The client x of a ruler position.
  int ClientX(int twips) const { return m_originX + RulerTwipsToPixels(twips, m_fPixelsPerInch); }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnIdle(wxIdleEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnRightDown(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void LoadTabs(ZPArray* tabs);
  void ApplyDragLimits();
  void DropTab(CTabRulerItem& slot, bool inside);
  CTabRulerItem* TabAt(wxPoint ruler);
  bool InsideStrip(wxPoint client) const;
  // The dragged slot is a new one (not an existing stop) outside the strip, or nothing is edited:
  // it hands out a horizontal guide.
  bool DraggingGuide(bool inside) const;
  wxPoint RulerPoint(wxPoint client) const { return wxPoint(client.x - m_originX, client.y - m_stripTop); }
  int TwipsAt(int clientX) const { return RulerPixelsToTwips(clientX - m_originX, m_fPixelsPerInch); }
  void ShowStatus(const wxString& text);
  COrvaloUnekView* View() const;
  friend class CRulerItem;
  friend class CTabRulerItem;

  RulerUnitRow m_unit;
  int m_nUnitIndex = -1;
  CRulerItem* m_pDragged = nullptr;
  ZPArray* m_pTabsShown = nullptr;
  CComboRulerItem m_start;
  CRulerItem m_firstLine;
  CComboRulerItem m_end;
  std::array<CTabRulerItem, kTabSlots> m_tabs;
  bool m_bActive = false;
  int m_pageWidth = 0, m_pageHeight = 0;
  int m_marginLeft = 0, m_marginTop = 0, m_marginRight = 0, m_marginBottom = 0;
  float m_fPixelsPerInch = 72;
  char m_alignment = 'L';
  bool m_bRightToLeft = false;
  std::vector<int> m_ticks;
  bool m_bIndentsFromAttributes = true;
  int m_originX = 0, m_stripTop = 0;
  COrvaloUnekView* m_pDragView = nullptr;  // the view a drag started on
};

// ---- The vertical ruler: the unit's ticks and numbers down every page the view shows, each page's
// scale counted from its own top (the edited block's top on the block's page). It has no markers:
// a press starts a vertical guide, which follows the pointer over the page view and is added to the
// page where it is released (released over the ruler, it is dropped).

// One visible page's scale: the client y of its origin, its text extent and where it starts and
// ends (twips from the origin).
struct VRulerPageScale {
  int32_t page;
  int originY;
  int textEnd;     // pageHeight - marginTop - marginBottom
  int pageHeight;  // twips
  int marginTop;
};

class CVRulerBar : public wxWindow {
  wxDECLARE_CLASS(CVRulerBar);

 public:
  CVRulerBar(wxWindow* parent, wxWindowID id);
  bool AcceptsFocus() const override { return false; }
  // The scales of the pages the view shows, in page order (the paint draws them).
  std::vector<VRulerPageScale> PageScales(COrvaloUnekView* view) const;
  float PixelsPerInch() const { return m_fPixelsPerInch; }
  int StripWidth() const;
  // ---- Mouse (client pixels of the bar; tests drive them too)
  void PressAt(wxPoint client);
  void MoveTo(wxPoint client);
  void ReleaseAt(wxPoint client);
  bool IsDragging() const { return m_bDragging; }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnIdle(wxIdleEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  COrvaloUnekView* View() const;

  bool m_bDragging = false;
  COrvaloUnekView* m_pDragView = nullptr;  // the view a drag started on

  RulerUnitRow m_unit;
  float m_fPixelsPerInch = 72;
  std::vector<VRulerPageScale> m_shown;  // what the last refresh found, to repaint on a change
};
