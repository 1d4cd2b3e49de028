// The tool rectangle of the editor's annotation items: the boxes and links that the page view's box,
// link and snapshot tools draw, move and resize.
#pragma once
#include <memory>
#include <vector>

#include "gui/view/orvalounekrect.h"

struct DVKAnnot;
struct DVKBoxImageSettings;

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
  // The corners (page points: left, top, right, bottom) of the item to create; once given they
  // place it whatever page the view shows (the user may have gone to another page since the drag).
  void SetPageCorners(float x1, float y1, float x2, float y2);
  // A box of a page on the view, and a view rectangle on a page (0 or the error code).
  ViewRect PageBoxOnView(int32_t page, const ZPRect& box) { return PageBoxToView(page, box); }
  int ViewRectOnPage(int32_t page, ViewRect r, ZPRect* box) { return ViewRectToPageBox(page, r, box); }
  // The items this rectangle made and still owns (those of a view without an editor document).
  const std::vector<DVKAnnot*>& GetMadeItems() const { return m_made; }
  // Gives up the ownership of an item it made (detaching it when attached); false when it does not
  // own it.
  bool ReleaseItem(DVKAnnot* item);
  // Takes an item that nobody else keeps.
  void AdoptItem(DVKAnnot* item) { m_made.push_back(item); }
  static OrvaloRGB GetBoxColour(const char* kind);

  // Opens what a box clicked again does: an image box or snapshot is rendered into a picture the
  // user names (or onto the clipboard), a table box exports its table. 0 without an item, for a
  // copy-protected document (after saying so), for another kind and when the user cancels the
  // picture dialog; DVK_ERR_CANCEL when the file chooser is cancelled; else the export's code.
  int Activate();
  // The picture of the attached image box or snapshot, with the choices of the render dialog (kept
  // in the box's annotation dictionary).
  int ExportBoxImage(DVKAnnot* item, bool snapshot);
  // The table of a table box: "not available in this version" (there is no table exporter).
  int ExportBoxTable(DVKAnnot* item);
  // The page-range dialog of the attached box (image, crop or table box): range takes the new
  // range, from the view's current page to the page chosen (the last page for "to end"); visible
  // (bit 0 of flags) and ignoreBorders are read and written. 0; DVK_ERR_CANCEL (recorded) when
  // the user cancels or no box is attached.
  int EditBoxRange(DVKPageRange* range, int* flags, int* ignoreBorders);
  // The box's visibility (bit 0 of flags: its annotation has a border) and whether a table box
  // ignores table borders (bit 0 of its action's Flags), as the link dialog keeps them.
  void GetBoxOptions(int* flags, int* ignoreBorders);
  // Gives the attached box the range (its first page the page its annotation then lives on) and
  // the options, written to its annotation. 0, or the code.
  int ApplyBoxRange(const DVKPageRange& range, int flags, int ignoreBorders);

 private:
  DVKAnnot* CreateItem(int kind, int linkType, const DVKPageRange* range, int32_t page);
  DVKAnnot* CreateLink(int linkType, const DVKPageRange* range, const ZPRect& box, int32_t page);
  DVKAnnot* CreateBox(const char* kind, const DVKPageRange* range, const ZPRect& box);
  // Writes the item to its page through the view's editor document, which then owns it; a view
  // that shows a file without one writes through an editor document made for the step, and the
  // item stays the rectangle's. 0 or the error code.
  int WriteItem(DVKAnnot* item);
  // Whether the view's editor document holds the item in its list.
  bool OwnedByEditor(DVKAnnot* item);
  int CopyBoxImage(ZPDoc* doc, int32_t page, const ZPRect& box, DVKBoxImageSettings settings);

  float m_pageCorners[4] = {0, 0, 0, 0};
  bool m_bPageCorners = false;
  DVKAnnot* m_pAnnot = nullptr;
  ZPDoc* m_pAnnotDoc = nullptr;  // the document the item belongs to
  // Items made here and not handed on to an editor document's list: they live as long as the
  // rectangle (their annotation dictionaries belong to the PDF document).
  std::vector<DVKAnnot*> m_made;
};
