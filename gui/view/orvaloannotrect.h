// The tool rectangle of the editor's annotation items: the boxes and links that the page view's box,
// link and snapshot tools draw, move and resize.
#pragma once
#include <memory>
#include <vector>

#include "gui/view/orvalounekrect.h"

struct DVKAnnot;

// Kinds (the mouse mode that drew the rectangle) and link types of CreateObject.
enum : int {
  ANNOT_RECT_TABLE_BOX = 3,
  ANNOT_RECT_AREA_BOX = 4,
  ANNOT_RECT_IMAGE_BOX = 5,
  ANNOT_RECT_LINK = 6,
  ANNOT_RECT_SNAPSHOT = 7,
  ANNOT_RECT_CROP_BOX = 8,
};
enum : int {
  ANNOT_LINK_GOTO = 2,
  ANNOT_LINK_GOTOR = 3,
  ANNOT_LINK_URI = 4,
  ANNOT_LINK_LAUNCH = 5,
};

class CAnnotRect : public COrvaloRect {
 public:
  CAnnotRect() = default;
  ~CAnnotRect() override;

  int GetObjectRect(ZPRect* box, const DVKPageRange** range) override;
  // The new item (a DVKAnnot) written to its page, attached; null on failure with the error recorded.
  void* CreateObject(int kind, int linkType, const DVKPageRange* range) override;
  int ApplyMove() override;
  OrvaloRGB GetFrameColour() override;
  int Draw(int selected, int highlighted, int withLabel) override;
  // An item stays attached only while the view shows the document it was attached in.
  int HasObject() override;

  // Attaches an item (null detaches): its page and its box on that page's view rectangle.
  void SetAnnot(DVKAnnot* item);
  DVKAnnot* GetAnnot() const { return m_pAnnot; }
  // Repaints the attached item's area and detaches it.
  void Detach();
  // The corners (page points) of an item drawn on a page other than the current one.
  void SetPageCorners(float x1, float y1, float x2, float y2);
  static OrvaloRGB GetBoxColour(const char* kind);

  // Dialog-driven services of the boxes: "not available in this version" until their dialogs exist.
  int Activate();
  int EditBoxRange();

 private:
  DVKAnnot* CreateItem(int kind, int linkType, const DVKPageRange* range, int32_t page);
  DVKAnnot* CreateLink(int linkType, const DVKPageRange* range, const ZPRect& box, int32_t page);

  float m_pageCorners[4] = {0, 0, 0, 0};
  DVKAnnot* m_pAnnot = nullptr;
  ZPDoc* m_pAnnotDoc = nullptr;  // the document the item belongs to
  // Items made here. The editor document keeps no item list for the view's document yet, so they
  // live as long as the rectangle (their annotation dictionaries belong to the PDF document).
  std::vector<DVKAnnot*> m_made;
};
