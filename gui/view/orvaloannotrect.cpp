// The annotation item rectangle: links written to the page as Link annotations, moved and resized
// items written back, and the frame colours of the item kinds.
#include "gui/view/orvaloannotrect.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/image.h>

#include "analysis/runway.h"
#include "annots/dvkannot.h"
#include "annots/zpannot.h"
#include "annots/zpfannot_edit.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "security/zpdocsecurity.h"
#include "document/zppage.h"
#include "export/dvklinkexport.h"
#include "export/dvkpagerender.h"
#include "gui/controls/filewindows.h"
#include "gui/features/ui/linkpagerangedlg.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/features/ui/renderimagedlg.h"
#include "pdf/zpfdict.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/tempfiles.h"
#include "runtime/diag.h"

namespace {

constexpr unsigned kStringCopyProtected = 42;

// The render dialog's picture formats and how their files are named.
struct PictureFormat {
  int32_t dialogFormat;
  uint32_t flags;
  const char* extension;
  const char* wildcard;
};
// The first entry is the fallback in ExportBoxImage for a dialog format not listed here.
// Extensions must stay lower case, as they are compared with a lower-cased path.
constexpr PictureFormat kPictureFormats[] = {
    {RENDER_FORMAT_PNG, DVK_PICFMT_PNG, ".png", "PNG pictures (*.png)|*.png"},
    {RENDER_FORMAT_JPEG, DVK_PICFMT_JPEG, ".jpg", "JPEG pictures (*.jpg;*.jpeg)|*.jpg;*.jpeg"},
    {RENDER_FORMAT_TIFF, DVK_PICFMT_TIFF, ".tif", "TIFF pictures (*.tif;*.tiff)|*.tif;*.tiff"},
};

// Gives the kind string stored in a new item, and null for kinds that are not boxes, links among
// them. The area box literal must match the one in GetBoxColour exactly, or its frame turns grey.
const char* boxKindName(int kind) {
  switch (kind) {
    case ANNOT_RECT_TABLE_BOX: return DVK_ANNOT_KIND_TABLE_BOX;
    case ANNOT_RECT_AREA_BOX: return "Dravik Area Box";
    case ANNOT_RECT_IMAGE_BOX: return DVK_ANNOT_KIND_IMAGE_BOX;
    case ANNOT_RECT_SNAPSHOT: return "Snapshot";
    case ANNOT_RECT_CROP_BOX: return DVK_ANNOT_KIND_CROP_BOX;
    default: return nullptr;
  }
}

const char* linkActionName(int linkType) {
  switch (linkType) {
    case ANNOT_LINK_GOTO: return "GoTo";
    case ANNOT_LINK_GOTOR: return "GoToR";
    case ANNOT_LINK_URI: return "URI";
    case ANNOT_LINK_LAUNCH: return "Launch";
    default: return nullptr;
  }
}

// The item's page is the lowest first page of its range parts, whatever their order: parts
// starting at pages 5 and 2 give 2. A null or empty range gives -1, which CreateItem rejects as
// having no page. The loop also stops at DVK_RANGE_MAX_PARTS, so a larger count does not read
// further parts.
int32_t lowestFirst(const DVKPageRange* range) {
  if (!range || range->count <= 0) return -1;
  int32_t first = dvkRangePartFirst(range, 0);
  for (int32_t i = 1; i < range->count && i < DVK_RANGE_MAX_PARTS; i++) first = std::min(first, dvkRangePartFirst(range, i));
  return first;
}

// Frees one item without the items after it.
void freeItem(DVKAnnot* item) {
  if (!item) return;
  item->next = nullptr;
  dvkAnnotListFree(item);
}

}  // namespace

// Only items still in m_made are freed here; those found in the editor document's list were never
// added to it.
CAnnotRect::~CAnnotRect() {
  for (DVKAnnot* item : m_made) freeItem(item);
}

// HasObject runs first because it drops an item left from another document. Without an item the
// range becomes null, box is left as it was, and the result is still 0.
int CAnnotRect::GetObjectRect(ZPRect* box, const DVKPageRange** range) {
  HasObject();
  if (range) *range = m_pAnnot ? &m_pAnnot->pages : nullptr;
  if (box && m_pAnnot) *box = m_pAnnot->rect;
  return 0;
}

// Kinds are compared as exact strings; null and kinds not named here, such as links and snapshots,
// get the grey.
OrvaloRGB CAnnotRect::GetBoxColour(const char* kind) {
  if (!kind) return OrvaloRGB{192, 192, 192};
  if (!std::strcmp(kind, DVK_ANNOT_KIND_CROP_BOX)) return OrvaloRGB{0, 0, 0};
  if (!std::strcmp(kind, DVK_ANNOT_KIND_IMAGE_BOX)) return OrvaloRGB{255, 5, 0};
  if (!std::strcmp(kind, DVK_ANNOT_KIND_TABLE_BOX)) return OrvaloRGB{0, 0, 255};
  if (!std::strcmp(kind, "Dravik Area Box")) return OrvaloRGB{255, 255, 0};
  return OrvaloRGB{192, 192, 192};
}

OrvaloRGB CAnnotRect::GetFrameColour() { return GetBoxColour(m_pAnnot ? dvkAnnotGetKind(m_pAnnot) : nullptr); }

// The corners come as x, y pairs in page points. Once set, they make CreateItem ignore the view
// rectangle, even when the page is the one shown.
void CAnnotRect::SetPageCorners(float x1, float y1, float x2, float y2) {
  m_pageCorners[0] = x1, m_pageCorners[1] = y1, m_pageCorners[2] = x2, m_pageCorners[3] = y2;
  m_bPageCorners = true;
}

// Takes the item out of this rectangle without freeing it. True means it was in m_made, so freeing
// it now falls to the caller; false means it was not kept here.
bool CAnnotRect::ReleaseItem(DVKAnnot* item) {
  const auto at = std::find(m_made.begin(), m_made.end(), item);
  if (m_pAnnot == item && item) m_pAnnot = nullptr;
  if (at == m_made.end()) return false;
  m_made.erase(at);
  return true;
}

// The item pointer counts only while the view still shows the document it was set for. When the
// view is gone or shows another document, the pointer is cleared and not followed, so methods call
// this before they read the item.
int CAnnotRect::HasObject() {
  if (m_pAnnot && (!m_pView || m_pView->GetRectDoc() != m_pAnnotDoc)) m_pAnnot = nullptr;
  return m_pAnnot != nullptr;
}

// Remembers the view's document along with the item for the test in HasObject, then moves the
// rectangle to the item's box on its lowest page. Ownership does not change here. With a null item
// the old page and rectangle stay.
void CAnnotRect::SetAnnot(DVKAnnot* item) {
  m_pAnnot = item;
  m_pAnnotDoc = m_pView ? m_pView->GetRectDoc() : nullptr;
  if (!item || !m_pView) return;
  const int32_t page = lowestFirst(&item->pages);
  m_nPage = page;
  if (page >= 0) m_rect = PageBoxToView(page, item->rect);
}

// The area is invalidated while the item is still set. The item is not freed: if it is in m_made,
// it stays there until ReleaseItem or the destructor.
void CAnnotRect::Detach() {
  if (!m_pAnnot) return;
  InvalidateObjectArea();
  m_pAnnot = nullptr;
}

void* CAnnotRect::CreateObject(int kind, int linkType, const DVKPageRange* range) {
  const int32_t page = lowestFirst(range);
  // A click without a drag has no width or no height: nothing is made.
  if (m_rect.top == m_rect.bottom || m_rect.left == m_rect.right) return nullptr;
  DVKAnnot* item = CreateItem(kind, linkType, range, page);
  if (!item) return nullptr;
  // An item written to its page belongs to the editor document; the rectangle keeps the others.
  if (!OwnedByEditor(item)) m_made.push_back(item);
  // From here m_rect is computed back from the item's page box and replaces the rectangle as it
  // was dragged.
  SetAnnot(item);
  if (m_pView) {
    const int32_t current = m_pView->GetRectLayout().GetCurPageNum();
    // A snapshot gets no frame, and other items are drawn only when the page shown lies in their
    // range.
    if (kind != ANNOT_RECT_SNAPSHOT && dvkRangeContains(current, GetPageCount() - 1, range)) Draw(1, 0, 1);
    InvalidateObjectArea();
  }
  return item;
}

// Works out the box in page coordinates and passes it to the maker for the kind. A null range
// arrives from CreateObject with page -1 and is turned away by the first test, so the later reads
// of *range have a range to read.
DVKAnnot* CAnnotRect::CreateItem(int kind, int linkType, const DVKPageRange* range, int32_t page) {
  if (!m_pView || page < 0 || page >= GetPageCount()) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "Annotation item: no page for the rectangle");
    return nullptr;
  }
  ZPRect box{};
  if (!m_bPageCorners && page == m_pView->GetRectLayout().GetCurPageNum()) {
    if (ViewRectToPageBox(page, m_rect, &box) != 0) return nullptr;
  } else {
    // An item drawn for another page keeps the corners it was given in that page's points.
    box = ZPRect{m_pageCorners[1], m_pageCorners[0], m_pageCorners[3], m_pageCorners[2]};
    // The corners may have been given in either direction, so the box is put in order first.
    dvkRectNormalise(&box);
  }
  if (kind == ANNOT_RECT_LINK) return CreateLink(linkType, range, box, page);
  // An information area is written as the boxes are; the view then opens its attributes dialog.
  if (kind == ANNOT_RECT_TABLE_BOX || kind == ANNOT_RECT_IMAGE_BOX || kind == ANNOT_RECT_CROP_BOX ||
      kind == ANNOT_RECT_AREA_BOX) {
    return CreateBox(boxKindName(kind), range, box);
  }
  if (kind == ANNOT_RECT_SNAPSHOT) {
    // A snapshot lives only while its picture is taken: it is never written to the page.
    DVKAnnot* item = dvkAnnotNew(boxKindName(kind), &box, page, page);
    if (item) {
      // The item was made for a single page; the full range replaces that, while pageNum stays the
      // range's lowest page.
      item->pages = *range;
      item->pageNum = page;
    }
    return item;
  }
  dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "Improper link type, internal error");
  return nullptr;
}

DVKAnnot* CAnnotRect::CreateLink(int linkType, const DVKPageRange* range, const ZPRect& box, int32_t page) {
  const char* action = linkActionName(linkType);
  if (!action) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "Improper link type, internal error");
    return nullptr;
  }
  if (!m_pView->GetRectDoc()) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "Annotation item: the view has no document");
    return nullptr;
  }
  DVKAnnot* item = dvkAnnotNew(DVK_ANNOT_KIND_LINK, &box, page, page);
  if (!item) return nullptr;
  dvkAnnotSet(item, action, range, nullptr);
  // A page link points at the page shown when it is committed; the link lies on its own page.
  dvkAnnotSetTarget(item, page, m_pView->GetRectLayout().GetCurPageNum(), 1);
  if (WriteItem(item) != 0) {
    // A failed write may still have left the item in the editor's list. It is freed here only when
    // the editor does not hold it, otherwise it would be freed twice.
    if (!OwnedByEditor(item)) freeItem(item);
    return nullptr;
  }
  return item;
}

DVKAnnot* CAnnotRect::CreateBox(const char* kind, const DVKPageRange* range, const ZPRect& box) {
  if (!m_pView->GetRectDoc()) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "Annotation item: the view has no document");
    return nullptr;
  }
  DVKAnnot* item = dvkAnnotNew(kind, &box, 0, 0);
  if (!item) return nullptr;
  // The item is made with page 0 as a placeholder; range and page number must be set before
  // WriteItem puts it on a page.
  item->pages = *range;
  item->pageNum = lowestFirst(range);
  if (WriteItem(item) != 0) {
    if (!OwnedByEditor(item)) freeItem(item);
    return nullptr;
  }
  return item;
}

// Ownership is decided by lookup: the editor must find this very item for its annotation. An item
// without an annotation, or a view without an editor document, gives false, and CreateObject then
// keeps the item in m_made.
bool CAnnotRect::OwnedByEditor(DVKAnnot* item) {
  DVKDoc* editor = m_pView ? m_pView->GetRectEditorDoc() : nullptr;
  return editor && item && item->annot && dvkDocFindAnnotItem(editor, item->annot) == item;
}

// Uses the view's editor document when there is one. Otherwise a temporary editor is wrapped
// around the view's document for this one write, on the document's runway or, without one, on a
// runway made here.
int CAnnotRect::WriteItem(DVKAnnot* item) {
  if (DVKDoc* editor = m_pView->GetRectEditorDoc()) return dvkAnnotWriteToPage(editor, item);
  Runway* run = GetDocRunway();
  Runway* own = run ? nullptr : runwayCreate(nullptr);
  DVKDoc* editor = run || own ? dvkDocCreateFromZPDoc(run ? run : own, m_pView->GetRectDoc(), 0) : nullptr;
  const int rc = editor ? dvkAnnotWriteToPage(editor, item) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The item must leave the temporary editor's list before that editor is freed, since the caller
  // goes on using it.
  if (editor) editor->itemList = dvkAnnotListRemove(editor->itemList, item);
  // Frees the wrapper only; the underlying document still belongs to the view. The runway goes
  // last because the editor was created on it.
  dvkDocFreeKeepZPDoc(editor);
  runwayFree(own);
  return rc;
}

// Writes the moved or resized view rectangle back into the item and its annotation. The conversion
// comes first, so a failure there changes nothing.
int CAnnotRect::ApplyMove() {
  if (!HasObject() || !m_pView) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_NO_SUCH_OBJECT, "There is no item to move");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  ZPRect box{};
  if (int rc = ViewRectToPageBox(m_nPage, m_rect, &box)) return rc;
  const ZPRect old = m_pAnnot->rect;
  m_pAnnot->rect = box;
  // An item with no annotation on a page changes in memory only.
  if (!m_pAnnot->annot) return 0;
  if (int rc = zpAnnotSetRect(m_pAnnot->annot, &box)) {
    // The item takes its old box back so that it still agrees with the annotation.
    m_pAnnot->rect = old;
    return rc;
  }
  return 0;
}

int CAnnotRect::Draw(int selected, int highlighted, int withLabel) {
  // A flat rectangle is widened to 3 units so that it shows: top and bottom both at 100 give a top
  // of 97. This changes m_rect itself, so the size test in CreateObject no longer sees it as
  // empty.
  if (m_rect.top == m_rect.bottom) m_rect.top = m_rect.bottom - 3;
  if (m_rect.left == m_rect.right) m_rect.right = m_rect.left + 3;
  return COrvaloRect::Draw(selected, highlighted, withLabel);
}

// The document's copy permission is checked before any export, snapshots included. Links, area
// boxes and crop boxes fall through to 0.
int CAnnotRect::Activate() {
  if (!HasObject()) return 0;
  ZPDoc* doc = m_pView ? m_pView->GetRectDoc() : nullptr;
  if (!doc || !zpDocCanCopy(doc)) {
    AfxMessageBox(kStringCopyProtected, MB_OK | MB_ICONWARNING);
    return 0;
  }
  DVKAnnot* item = m_pAnnot;
  if (const char* kind = dvkAnnotGetKind(item); kind && !std::strcmp(kind, DVK_ANNOT_KIND_SNAPSHOT))
    return ExportBoxImage(item, true);
  const char* kind = dvkAnnotGetBoxKind(item);
  if (kind && !std::strcmp(kind, DVK_ANNOT_KIND_IMAGE_BOX)) return ExportBoxImage(item, false);
  if (kind && !std::strcmp(kind, DVK_ANNOT_KIND_TABLE_BOX)) return ExportBoxTable(item);
  return 0;
}

int CAnnotRect::ExportBoxImage(DVKAnnot* item, bool snapshot) {
  if (!item || !m_pView) return 0;
  ZPDoc* doc = m_pView->GetRectDoc();
  int32_t page = m_pView->GetRectLayout().GetCurPageNum();
  // The page shown is pictured if the item covers it, otherwise the lowest page of the item's
  // range.
  if (!dvkRangeContains(page, GetPageCount(), &item->pages)) page = lowestFirst(&item->pages);
  wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  // A snapshot is no box of the document: its dialog reads and writes the profile only.
  CRenderImageDlg dialog(snapshot ? nullptr : item->annot, parent, snapshot);
  if (dialog.DoModal() != IDOK) return 0;
  if (dialog.m_bRemove) return dvkErrorNotInVersion("CAnnotRect::ExportBoxImage (obscuring the area)");
  const auto picture = std::find_if(std::begin(kPictureFormats), std::end(kPictureFormats),
                                    [&](const PictureFormat& f) { return f.dialogFormat == dialog.m_nFormat; });
  const PictureFormat& format = picture != std::end(kPictureFormats) ? *picture : kPictureFormats[0];
  const int32_t colours[] = {DVK_COLFMT_BILEVEL, DVK_COLFMT_DITHERED, DVK_COLFMT_GREY, DVK_COLFMT_COLOUR};
  DVKBoxImageSettings settings{};
  settings.format = format.flags;
  settings.dpi = CRenderImageDlg::ResolutionOfIndex(dialog.m_nRez);
  // The dialog's depth counts from 1 and is clamped before indexing: 3 picks DVK_COLFMT_GREY, 0 is
  // taken as 1 and gives DVK_COLFMT_BILEVEL.
  settings.colour = colours[std::clamp<int32_t>(dialog.m_nDepth, 1, 4) - 1];
  settings.transparent = dialog.m_bTransparent;
  if (dialog.m_bCopy) return CopyBoxImage(doc, page, item->rect, settings);
  CMvFileDialog chooser(false, wxString(), wxString("snapshot") + format.extension, wxFD_OVERWRITE_PROMPT,
                        format.wildcard, parent, snapshot ? "Save Snapshot" : "Save Image Box");
  if (chooser.DoModal() != IDOK) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_CANCEL, "User cancelled annotation creation");
    return DVK_ERR_CANCEL;
  }
  wxString path = GetChosenPath(chooser);
  // The extension is added only when the name lacks a fitting one: "plan.JPEG" stays for JPEG,
  // while "plan.png" saved as TIFF becomes "plan.png.tif".
  if (!path.Lower().EndsWith(format.extension) && !(format.flags == DVK_PICFMT_JPEG && path.Lower().EndsWith(".jpeg")) &&
      !(format.flags == DVK_PICFMT_TIFF && path.Lower().EndsWith(".tiff")))
    path += format.extension;
  return dvkLinkExportImage(doc, page, item->rect, settings, path.utf8_string().c_str());
}

int CAnnotRect::CopyBoxImage(ZPDoc* doc, int32_t page, const ZPRect& box, DVKBoxImageSettings settings) {
  // The picture passes through a private PNG file onto the clipboard.
  settings.format = DVK_PICFMT_PNG;
  char path[4096];
  if (int err = platTempFileCreate(".png", path, sizeof path, nullptr)) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_OPEN_FAILED, "cannot make a temporary file: %s", std::strerror(err));
    return DVK_ERR_OPEN_FAILED;
  }
  int rc = dvkLinkExportImage(doc, page, box, settings, path);
  if (!rc) {
    // Loading a PNG needs its handler, which is registered once; wxImage then owns it.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    const bool read = image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
    if (!read || !wxTheClipboard || !wxTheClipboard->Open()) {
      dvkErrorSet(__FILE__, __LINE__, DVK_ERR_WRITE_FAILED, "The picture could not be put on the clipboard");
      rc = DVK_ERR_WRITE_FAILED;
    } else {
      // The clipboard takes ownership of the data object, so it must not be deleted here.
      wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(image)));
      wxTheClipboard->Close();
    }
  }
  // The file goes on success and failure alike; the picture has already been read into memory.
  std::remove(path);
  platTempFileForget(path);
  return rc;
}

int CAnnotRect::ExportBoxTable(DVKAnnot* item) {
  return item ? dvkErrorNotInVersion("CAnnotRect::ExportBoxTable") : 0;
}

// Asks for a new range starting at the page shown. Without an item, or for a kind with no dialog
// such as an area box, it returns DVK_ERR_CANCEL just as a cancelled dialog does. The outputs are
// written only after the dialog is accepted and the range is built.
int CAnnotRect::EditBoxRange(DVKPageRange* range, int* flags, int* ignoreBorders) {
  const char* kind = HasObject() ? dvkAnnotGetBoxKind(m_pAnnot) : nullptr;
  int templateId = 0;
  if (kind && !std::strcmp(kind, DVK_ANNOT_KIND_TABLE_BOX)) templateId = IDD_LINK_RANGE_TABLE;
  else if (kind && !std::strcmp(kind, DVK_ANNOT_KIND_IMAGE_BOX)) templateId = IDD_LINK_RANGE_IMAGE;
  else if (kind && !std::strcmp(kind, DVK_ANNOT_KIND_CROP_BOX)) templateId = IDD_LINK_RANGE_CROP;
  if (!templateId || !range || !m_pView) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_CANCEL, "User cancelled annotation creation");
    return DVK_ERR_CANCEL;
  }
  const int32_t pageCount = GetPageCount();
  const int32_t current = std::clamp<int32_t>(m_pView->GetRectLayout().GetCurPageNum(), 0, std::max(pageCount - 1, 0));
  const int32_t count = dvkRangePartLength(&m_pAnnot->pages, 0);
  CLinkPageRangeDialog dialog(templateId, templateId == IDD_LINK_RANGE_TABLE, wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
  // The dialog counts pages from 1, the document from 0: with page 4 current, it starts at 5.
  dialog.m_nMinPage = dialog.m_nFromPage = current + 1;
  dialog.m_nMaxPage = std::max(pageCount, current + 1);
  // The box's own range picks the choice: to the last page, its one page, or to a page.
  const bool toEnd = m_pAnnot->pages.count > 0 &&
                     (dvkRangePartLast(&m_pAnnot->pages, 0) >= pageCount - 1 || dvkRangePartLast(&m_pAnnot->pages, 0) == DVK_RANGE_LAST_PAGE) &&
                     count > 1;
  // A one-page box on the last page is offered as RANGE_CURRENT, because toEnd needs more than one
  // page.
  dialog.m_nWhich = toEnd ? CLinkPageRangeDialog::RANGE_TO_END : count <= 1 ? CLinkPageRangeDialog::RANGE_CURRENT
                                                                        : CLinkPageRangeDialog::RANGE_TO_PAGE;
  // With page 4 current and a first part of 3 pages, this proposes page 7, so pages 5 to 7 as the
  // dialog counts them.
  dialog.m_nToPage = std::clamp<int32_t>(current + std::max(count, 1), current + 1, dialog.m_nMaxPage);
  dialog.m_bVisible = flags ? (*flags & 1) : 1;
  if (ignoreBorders) dialog.m_bIgnoreBorders = *ignoreBorders;
  if (dialog.DoModal() != IDOK) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_CANCEL, "User cancelled annotation creation");
    return DVK_ERR_CANCEL;
  }
  const int32_t pages = dialog.GetPageCount();
  // INT32_MAX stands for the rest of the document and is handled apart, since adding it to the
  // current page could overflow. Otherwise current 4 and 3 pages give last page 6, counted from 0.
  const int32_t last = pages == INT32_MAX ? pageCount - 1 : std::min<int32_t>(current + pages - 1, pageCount - 1);
  DVKPageRange chosen{};
  if (int rc = dvkRangeAddPart(&chosen, current, std::max(last, current))) return rc;
  *range = chosen;
  // Only bit 0 carries visibility; the caller's other bits are kept.
  if (flags) *flags = (*flags & ~1) | (dialog.m_bVisible ? 1 : 0);
  if (ignoreBorders) *ignoreBorders = dialog.m_bIgnoreBorders;
  return 0;
}

// Reads back what ApplyBoxRange writes: a border width above 0 is the visible bit, bit 0 of the
// action flags is ignoreBorders. Without an item or annotation both come out as 0.
void CAnnotRect::GetBoxOptions(int* flags, int* ignoreBorders) {
  int32_t width = 0, actionFlags = 0;
  int dashed = 0;
  ZPDict* annot = HasObject() ? m_pAnnot->annot : nullptr;
  // A box without a border or without action flags has neither option: no error of the view.
  if (annot && zpAnnotGetBorderWidth(annot, &width, &dashed) != 0) width = 0;
  if (annot && zpAnnotGetLinkActionFlags(annot, &actionFlags) != 0) actionFlags = 0;
  dvkErrorClear();
  if (flags) *flags = width > 0 ? 1 : 0;
  if (ignoreBorders) *ignoreBorders = actionFlags & 1;
}

int CAnnotRect::ApplyBoxRange(const DVKPageRange& range, int flags, int ignoreBorders) {
  ZPDoc* doc = m_pView ? m_pView->GetRectDoc() : nullptr;
  if (!HasObject() || !doc || range.count <= 0) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_NO_SUCH_OBJECT, "There is no box for the range");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  DVKAnnot* item = m_pAnnot;
  const int32_t from = lowestFirst(&item->pages), to = lowestFirst(&range);
  if (item->annot && from != to) {
    // End counts from the page that holds the annotation: it moves to the range's first page.
    ZPPage* source = from >= 0 ? zpDocGetPage(doc, from) : nullptr;
    ZPPage* target = zpDocGetPage(doc, to);
    // The annotation is added to the new page before it is deleted from the old one, so a failed
    // add leaves it where it was.
    int rc = target ? zpPageAddAnnot(target, item->annot) : dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
    // An index of -1 means there is nothing to delete: the add failed, there was no old page, or
    // the annotation was not found on it.
    const int32_t index = !rc && source ? zpPageGetAnnotIndex(source, item->annot) : -1;
    if (!rc && index >= 0) rc = zpPageDeleteAnnot(source, index, 1);
    if (source) zpPageRelease(source);
    if (target) zpPageRelease(target);
    if (rc) return rc;
  }
  const DVKPageRange old = item->pages;
  item->pages = range;
  if (item->annot) {
    int32_t actionFlags = 0;
    if (zpAnnotGetLinkActionFlags(item->annot, &actionFlags) != 0) actionFlags = 0;
    int rc = zpAnnotSetLinkActionEnd(item->annot, &range);
    // Only bit 0 changes; the other action flags read above are written back as they were.
    if (!rc) rc = zpAnnotSetLinkActionFlags(item->annot, ignoreBorders ? (actionFlags | 1) : (actionFlags & ~1));
    if (!rc) rc = zpAnnotSetBorderWidth(item->annot, (flags & 1) ? 1 : 0);
    if (rc) {
      item->pages = old;
      return rc;
    }
  }
  m_nPage = to;
  return 0;
}
