/*
 * Shows the members of a PDF portfolio as a column of picture cells and lets the user open, add,
 * delete, reorder and export them. The free functions at the top hold the rules and the pixel
 * work; the pane reads the document's state, passes it to them and carries out the result. One
 * record per member, in the portfolio's order, ties a list row to its page, label and composed
 * cell. Cells are composed when a row is first drawn, while a worker renders PDF pages and posts
 * them back to the GUI thread. Since rows, records and worker jobs share the member index, the
 * worker is stopped and the records are refilled whenever members change places or number.
 */
#include "gui/features/ui/collectionpane.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dnd.h>
#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "document/zpdocapi.h"
#include "document/zpdoccollection.h"
#include "gui/controls/filewindows.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/themecolours.h"
#include "gui/dialogs/docpropsdialog.h"
#include "gui/features/ui/thumbnailcell.h"
#include "gui/features/ui/thumbnailpane.h"
#include "gui/features/ui/thumbnailrules.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "runtime/global.h"
#include "runtime/ichar.h"
#include "runtime/jsontext.h"

// ---- The rules ------------------------------------------------------------------------------------

CollectionCellGeometry CollectionCellGeometryFor(int dpi) {
  // A resolution of zero or less counts as 96, at which the sizes below are unscaled.
  const int d = dpi > 0 ? dpi : 96;
  // At 96 dpi the cell is 150, the picture square 105 and the offset 45 >> 1 = 22. At 144 dpi they
  // are 225, 157 and 34, because each division drops its fraction.
  CollectionCellGeometry g{d * 150 / 96, d * 105 / 96, 0};
  g.offset = (g.cell - g.picture) >> 1;
  return g;
}

// The names are icon names of the desktop theme, which may lack them; LoadKindBitmap then falls
// back to the plain file icon. A kind not listed gets the text icon.
const char* CollectionKindIcon(uint8_t kind) {
  switch (kind) {
    case ZPEXTFILE_PDF:
      return "application-pdf";
    case ZPEXTFILE_PICTURE:
      return "image-x-generic";
    case ZPEXTFILE_MEDIA:
      return "audio-x-generic";
    default:
      return "text-x-generic";
  }
}

// Adding and exporting work on the portfolio as a whole and so need no selection, while removing
// and showing properties do. An unknown command is disabled.
bool CollectionPaneCommandEnabled(int command, const CollectionPaneFacts& facts) {
  switch (command) {
    case ID_COLLECTION_ADD:
    case ID_COLLECTION_EXPORT:
      return facts.portfolio && facts.mayAssemble;
    case ID_COLLECTION_REMOVE:
      return facts.portfolio && facts.mayAssemble && facts.selected > 0;
    case ID_COLLECTION_PROPERTIES:
      return facts.portfolio && facts.docProperties && facts.selected > 0;
    default:
      return false;
  }
}

bool CollectionExportEnabled(bool pageView, bool pdfDoc, bool mayAssemble, bool portfolio) {
  return pageView && pdfDoc && mayAssemble && portfolio;
}

// A portfolio keeps at least one member: 2 selected of 3 may go, 3 of 3 are refused. An empty
// selection is told apart from a refusal so that the caller can stay silent.
CollectionDeleteCheck CollectionDeleteCheckFor(int selected, int count) {
  if (selected <= 0 || count <= 0) return COLLECTION_DELETE_NOTHING;
  return selected >= count ? COLLECTION_DELETE_ALL_REFUSED : COLLECTION_DELETE_GO;
}

// Turns one drop of several members into single moves that must be replayed in order, since each
// index refers to the list as the earlier moves left it. With 5 members, dragging {1, 2} onto 4
// gives the move 1 to 4 (after) twice and the order 0 3 4 1 2.
std::vector<CollectionMove> CollectionReorderMoves(const std::vector<int32_t>& dragged, int32_t drop, int32_t count,
                                                   std::vector<int32_t>* order) {
  std::vector<int32_t> now(static_cast<size_t>(std::max(count, 0)));
  for (int32_t i = 0; i < count; i++) now[static_cast<size_t>(i)] = i;
  std::vector<CollectionMove> moves;
  // Dropping on one of the dragged members, or giving an index outside the list, yields no moves;
  // the order then stays 0, 1, 2 and so on.
  const bool valid = !dragged.empty() && drop >= 0 && drop < count &&
                     std::find(dragged.begin(), dragged.end(), drop) == dragged.end() &&
                     std::all_of(dragged.begin(), dragged.end(), [&](int32_t d) { return d >= 0 && d < count; });
  if (valid) {
    // The first dragged member alone picks the side: moving up lands before the drop member,
    // moving down lands after it. {3, 4} onto 1 gives 0 3 4 1 2, and {1, 4} onto 2 gives 0 2 1 4
    // 3.
    const bool before = drop < dragged.front();
    auto at = [&](int32_t member) {
      return static_cast<int32_t>(std::find(now.begin(), now.end(), member) - now.begin());
    };
    // The first dragged member goes next to the drop member, each following one after the one
    // moved before it, so that the block keeps its order.
    int32_t anchor = drop;
    bool side = before;
    for (int32_t member : dragged) {
      const int32_t from = at(member), to = at(anchor);
      moves.push_back({from, to, side});
      now.erase(now.begin() + from);
      // The anchor is looked up again because the erase shifts it down by one when the member
      // stood above it.
      const int32_t target = at(anchor);
      now.insert(now.begin() + (side ? target : target + 1), member);
      anchor = member;
      // Only the first member can go before its anchor; the rest follow their predecessor,
      // otherwise the block would come out reversed.
      side = false;
    }
  }
  // The order is written for a refused drop too, so a caller can use it without looking at the
  // moves first.
  if (order) *order = now;
  return moves;
}

// Keeps the order of the drop and leaves out folders and the file types that a portfolio does not
// take.
std::vector<std::string> CollectionDroppedFiles(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const std::string& path : paths)
    if (!wxDirExists(wxString::FromUTF8(path)) && zpDocIsCollectionFileType(path.c_str())) out.push_back(path);
  return out;
}

// Places picture, shadow and label in cell coordinates. A page without a size selects the
// placeholder, which is how BuildMemberMask asks for it.
CollectionCellLayout CollectionCellLayoutFor(int dpiX, int dpiY, wxSize page, wxSize text) {
  const int dx = dpiX > 0 ? dpiX : 96, dy = dpiY > 0 ? dpiY : 96;
  const CollectionCellGeometry g = CollectionCellGeometryFor(dx);
  CollectionCellLayout out;
  if (page.x > 0 && page.y > 0) {
    int32_t w = 0, h = 0;
    ThumbnailFit(page.x, page.y, g.picture, &w, &h);
    // The fitted page is centred in the picture square, which itself sits at the offset from the
    // cell's top left corner.
    out.picture = wxRect(g.offset + (g.picture - w) / 2, g.offset + (g.picture - h) / 2, w, h);
  } else {
    out.placeholder = true;
    // Each edge is scaled and the size is taken as the difference, so that rounding cannot move
    // the far edges. At 96 dpi this is 76 by 107 at (37, 13); at 144 dpi the height is 180 - 19 =
    // 161, where scaling 107 directly would give 160.
    out.picture = wxRect(dx * 37 / 96, dy * 13 / 96, dx * 113 / 96 - dx * 37 / 96, dy * 120 / 96 - dy * 13 / 96);
  }
  // The shadow strips stay at least one pixel thick at low resolutions, where the division could
  // give zero.
  const std::array<wxRect, 2> shadow = ThumbnailShadowRects(out.picture, std::max(1, dx * 2 / 96), std::max(1, dy * 2 / 96));
  out.shadow[0] = shadow[0];
  out.shadow[1] = shadow[1];
  // Without text the label rectangle stays empty, which CollectionCellImage takes as no label.
  if (text.x > 0 && text.y > 0)
    out.label = ThumbnailLabelRect(wxRect(0, 0, g.cell, g.cell), out.picture, text, dy * 4 / 96);
  return out;
}

// Shortens a name in its middle, so that its start and its extension both stay readable. The
// caller supplies the measuring, which ties the result to the font that will draw it.
wxString CollectionLabelText(const std::string& utf8Name, int width,
                             const std::function<int(const wxString&)>& measure) {
  wxString name = wxString::FromUTF8(utf8Name);
  // A name that is not UTF-8 (a hostile file's) shows its odd bytes rather than nothing.
  if (name.empty() && !utf8Name.empty())
    name = wxString(utf8Name.c_str(), wxMBConvUTF8(wxMBConvUTF8::MAP_INVALID_UTF8_TO_OCTAL));
  // One line: a line break in a name would draw a second line over the cell below.
  for (wxString::iterator it = name.begin(); it != name.end(); ++it)
    if (wxUniChar(*it).GetValue() < 0x20 || wxUniChar(*it).GetValue() == 0x7F) *it = ' ';
  // Returning here for an empty name also keeps the length() - 1 below from wrapping round.
  if (name.empty() || measure(name) <= width) return name;
  const wxString ellipsis = wxString::FromUTF8("\xE2\x80\xA6");
  // With 5 characters kept, "Annual.pdf" becomes its first 3, the ellipsis and its last 2.
  const auto cut = [&](size_t kept) { return name.Left((kept + 1) / 2) + ellipsis + name.Right(kept / 2); };
  // The most characters that fit, the head keeping the odd one.
  size_t low = 0, high = name.length() - 1;
  // Binary search over the number of kept characters: low is the best count known to fit, high the
  // largest that still may. It relies on the text getting wider as more is kept. If not even the
  // ellipsis fits, low stays 0 and the ellipsis alone is returned.
  while (low < high) {
    // Rounding up makes mid greater than low, so that setting low to mid always makes progress;
    // rounding down would loop forever at high = low + 1.
    const size_t mid = (low + high + 1) / 2;
    if (measure(cut(mid)) <= width) low = mid;
    else high = mid - 1;
  }
  return cut(low);
}

// Composes a cell that is independent of selection: covered pixels are opaque, the rest fully
// transparent. CollectionCellShown later puts the background or highlight behind it, so a change
// of selection needs no new cell.
wxImage CollectionCellImage(const CollectionCellLayout& layout, int side, const wxImage& picture, const wxImage& label,
                            const wxColour& fill) {
  if (side <= 0) return wxImage();
  wxImage cell(side, side);
  cell.InitAlpha();
  unsigned char* alpha = cell.GetAlpha();
  // The new image starts opaque, so its alpha is cleared here and set again only where something
  // is put.
  std::fill(alpha, alpha + size_t(side) * size_t(side), 0);
  const wxRect bounds(0, 0, side, side);
  // Copies from an image of the rectangle's size, or fills with a colour, opaque.
  const auto put = [&](const wxRect& at, const wxImage* from, const wxColour& colour) {
    // Parts outside the cell are cut off. The source is still read relative to the unclipped
    // rectangle, so a cut picture is not shifted.
    const wxRect r = at.Intersect(bounds);
    for (int y = r.y; y < r.y + r.height; y++)
      for (int x = r.x; x < r.x + r.width; x++) {
        if (from) cell.SetRGB(x, y, from->GetRed(x - at.x, y - at.y), from->GetGreen(x - at.x, y - at.y), from->GetBlue(x - at.x, y - at.y));
        else cell.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
        cell.SetAlpha(x, y, 255);
      }
  };
  if (!layout.picture.IsEmpty()) {
    if (picture.IsOk() && picture.GetWidth() > 0 && picture.GetHeight() > 0) {
      // The copy reads one source pixel for each target pixel, so the picture must have exactly
      // the size of its rectangle.
      const wxImage sized = picture.GetSize() == layout.picture.GetSize()
                                ? picture
                                : picture.Scale(layout.picture.width, layout.picture.height, wxIMAGE_QUALITY_HIGH);
      put(layout.picture, &sized, fill);
    } else {
      put(layout.picture, nullptr, fill);
    }
  }
  // Drawn after the picture and before the label, so each later part wins where two overlap.
  for (const wxRect& strip : layout.shadow)
    if (!strip.IsEmpty()) put(strip, nullptr, *wxBLACK);
  // A label of another size is left out, as copying it would read outside its pixels.
  if (!layout.label.IsEmpty() && label.IsOk() && label.GetSize() == layout.label.GetSize()) put(layout.label, &label, fill);
  return cell;
}

// Flattens a cell onto its row colour for drawing. When selected, the transparent parts become the
// plain highlight and the covered ones a half-and-half mix, which leaves the picture recognisable.
wxImage CollectionCellShown(const wxImage& cell, const wxColour& background, const wxColour& highlight, bool selected) {
  if (!cell.IsOk()) return wxImage();
  const int w = cell.GetWidth(), h = cell.GetHeight();
  wxImage out(w, h, false);
  const wxColour under = selected ? highlight : background;
  // A weight of 255 returns the first value exactly and 0 the second, so opaque and empty pixels
  // lose nothing to rounding.
  const auto mix = [](int a, int b, int weight) { return (a * weight + b * (255 - weight)) / 255; };
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const int a = cell.HasAlpha() ? cell.GetAlpha(x, y) : 255;
      int r = mix(cell.GetRed(x, y), under.Red(), a), g = mix(cell.GetGreen(x, y), under.Green(), a),
          b = mix(cell.GetBlue(x, y), under.Blue(), a);
      // Pixels with no alpha already are the highlight. An opaque white channel of 255 over a
      // highlight channel of 55 becomes (255 + 55) / 2 = 155.
      if (selected && a > 0) {
        r = (r + highlight.Red()) / 2;
        g = (g + highlight.Green()) / 2;
        b = (b + highlight.Blue()) / 2;
      }
      out.SetRGB(x, y, static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b));
    }
  return out;
}

// ---- The pane ---------------------------------------------------------------------------------

namespace {

constexpr int kListId = 3;

class CollectionDropTarget : public wxFileDropTarget {
 public:
  explicit CollectionDropTarget(CollectionPane* pane) : m_pane(pane) {}
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
    std::vector<std::string> paths;
    for (const wxString& name : names) paths.push_back(name.utf8_string());
    m_pane->AddDroppedFiles(paths);
    return true;
  }

 private:
  // Not owned. The window owns its drop target, so the pointer does not outlive the pane.
  CollectionPane* m_pane;
};

wxColour themeColour(int id) { return ColourFromRef(GetThemeColour(id)); }

// The page of a member as its cell shows it: decoded from the worker's picture and fitted to the
// picture size (a small page is not blown up past it either way).
wxImage decodedPage(const ThumbnailPicture& picture, int side) {
  // The stream reads the worker's bytes in place, so the picture has to stay alive until the
  // decoding is done.
  wxMemoryInputStream stream(picture.jpeg.data(), picture.jpeg.size());
  wxImage image;
  if (picture.jpeg.empty() || !image.LoadFile(stream, wxBITMAP_TYPE_JPEG) || image.GetWidth() <= 0 || image.GetHeight() <= 0)
    return wxImage();
  int32_t w = 0, h = 0;
  ThumbnailFit(image.GetWidth(), image.GetHeight(), side, &w, &h);
  return image.GetWidth() == w && image.GetHeight() == h ? image : image.Scale(w, h, wxIMAGE_QUALITY_HIGH);
}

}  // namespace

CollectionPane::CollectionPane(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN) {
  m_bar = new wxToolBar(this, 4768, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
  const wxSize icon = FromDIP(wxSize(16, 16));
  struct Tool {
    int id;
    const char* tip;
    wxArtID art;
  } tools[] = {
      {ID_COLLECTION_ADD, "Add files of any kind to the portfolio", wxART_PLUS},
      {ID_COLLECTION_REMOVE, "Remove items from the portfolio", wxART_MINUS},
      {ID_COLLECTION_EXPORT, "Save items from the portfolio as individual files", wxART_FILE_SAVE_AS},
      {ID_COLLECTION_PROPERTIES, "View and edit properties of items in the portfolio", wxART_INFORMATION},
  };
  for (const Tool& t : tools)
    m_bar->AddTool(t.id, t.tip, wxArtProvider::GetBitmapBundle(t.art, wxART_TOOLBAR, icon), t.tip);
  m_bar->Realize();
  m_list = new CollectionList(this, kListId);
  // The worker's callbacks hold this weakly instead of holding the pane. They reach the pane only
  // if the pointer can still be locked and is not null.
  m_alive = std::make_shared<CollectionPane*>(this);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_bar, 0, wxEXPAND);
  // The border leaves room for the frame, which the paint handler draws on the panel just outside
  // the list.
  sizer->Add(m_list, 1, wxEXPAND | wxALL, std::max(1, GetDPI().x / 96));
  SetSizer(sizer);
  SetDropTarget(new CollectionDropTarget(this));
  // A one-pixel frame around the list.
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxRect list = m_list->GetRect();
    dc.SetPen(wxPen(themeColour(COLOR_BTNSHADOW)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(wxRect(list).Inflate(1));
  });

  m_bar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnAddItems(); }, ID_COLLECTION_ADD);
  m_bar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { DeleteSelectedMembers(); }, ID_COLLECTION_REMOVE);
  m_bar->Bind(
      wxEVT_TOOL,
      [](wxCommandEvent&) {
        // Export is run by the host as a command; the other three buttons call the pane directly.
        if (ViewHost* host = ViewHost::Get()) host->RunCommand(ID_COLLECTION_EXPORT);
      },
      ID_COLLECTION_EXPORT);
  m_bar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnItemProperties(); }, ID_COLLECTION_PROPERTIES);
  // The facts are gathered anew for each update event, so the buttons follow the active view, its
  // permissions and the selection without being told of changes.
  m_bar->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
    COrvaloUnekView* view = ActiveView();
    CollectionPaneFacts facts;
    facts.portfolio = Portfolio() != nullptr;
    facts.mayAssemble = view && view->HasPermission(VIEW_PERM_ASSEMBLE);
    facts.docProperties = view && view->GetDocument() && view->GetDocument()->GetPdfDoc();
    facts.selected = static_cast<int>(m_list->GetSelectedCount());
    event.Enable(CollectionPaneCommandEnabled(event.GetId(), facts));
  });
}

// The shared pointer is nulled before the worker is stopped, so an answer that is still queued
// finds no pane.
CollectionPane::~CollectionPane() {
  *m_alive = nullptr;
  WaitForWorker();
}

void CollectionPane::WaitForWorker() {
  // Stopping the worker does not take back answers already queued on the GUI thread. Raising the
  // generation makes them stale, so a page cannot land on a member that has since taken over its
  // index.
  m_generation++;
  // The worker never waits for this thread (its answers are posted), so stopping it cannot hang.
  if (m_worker) m_worker->Stop();
  m_worker.reset();
}

// Queues the PDF members that have a path to open and no page yet; the others keep their
// placeholder. Call it after the records are filled, since the job's id is the record's index.
void CollectionPane::StartWorker() {
  WaitForWorker();
  int32_t count = 0;
  ZPExternalFile* files = m_portfolio ? zpDocGetCollectionFiles(m_portfolio, &count) : nullptr;
  std::vector<ThumbnailWorker::Job> jobs;
  for (int32_t i = 0; files && i < count && size_t(i) < m_records.size(); i++)
    if (files[i].kind == ZPEXTFILE_PDF && !m_records[size_t(i)].page.IsOk() && files[i].openPath[0])
      jobs.push_back(ThumbnailWorker::Job{uint64_t(i), files[i].openPath, 0});
  if (jobs.empty() || !wxTheApp) return;
  const int side = CollectionCellGeometryFor(GetDPI().x).picture;
  // The callback runs apart from the GUI thread, so it captures no plain pointer to the pane, only
  // this weak one, the generation and the picture size.
  std::weak_ptr<CollectionPane*> alive = m_alive;
  const uint64_t generation = m_generation;
  m_worker = std::make_unique<ThumbnailWorker>(
      dvkGlobalGet(), std::string(), side, std::move(jobs), [alive, generation, side](ThumbnailWorker::Result&& result) {
        if (!wxTheApp || !result.picture) return;
        // CallAfter copies its functor, so the result is held by a shared pointer rather than
        // moved into the lambda.
        auto shared = std::make_shared<ThumbnailWorker::Result>(std::move(result));
        wxTheApp->CallAfter([alive, generation, side, shared] {
          std::shared_ptr<CollectionPane*> pane = alive.lock();
          // On the GUI thread now: the answer is dropped if the pane is gone or its worker has
          // been stopped or replaced since.
          if (!pane || !*pane || (*pane)->m_generation != generation) return;
          CollectionPane& self = **pane;
          const size_t member = size_t(shared->id);
          if (member >= self.m_records.size()) return;
          CollectionInfo& record = self.m_records[member];
          record.page = decodedPage(*shared->picture, side);
          // The cell is made again with the page (its label stays).
          record.cell = wxImage();
          self.m_list->RefreshRow(member);
          if (ViewAppState* app = GetViewAppState()) app->WriteTestState();
        });
      });
}

COrvaloUnekView* CollectionPane::ActiveView() const {
  ViewHost* host = ViewHost::Get();
  return host ? host->ActiveView() : nullptr;
}

ZPDoc* CollectionPane::Portfolio() const {
  COrvaloUnekView* view = ActiveView();
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  // The document shown may be the portfolio itself or a member opened from it, in which case the
  // parent is the portfolio. Both lead to the same object.
  ZPDoc* portfolio = pdf && zpDocGetCollectionParent(pdf) ? zpDocGetCollectionParent(pdf) : pdf;
  return portfolio && zpDocIsCollection(portfolio) ? portfolio : nullptr;
}

// The count is compared as well, since the same portfolio may have gained or lost members after
// the list was filled.
bool CollectionPane::Shows(COrvaloUnekDoc* doc, ZPDoc* portfolio) const {
  return doc == m_doc && portfolio == m_portfolio && portfolio &&
         m_list->GetItemCount() == zpDocGetCollectionCount(portfolio);
}

// Fills the pane from the document, whether it shows the portfolio or one of its members. A
// document that is no portfolio leaves the pane empty, and the result is 0 in either case.
int CollectionPane::LoadCollection(COrvaloUnekDoc* doc) {
  Clear(false);
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  ZPDoc* portfolio = pdf && zpDocGetCollectionParent(pdf) ? zpDocGetCollectionParent(pdf) : pdf;
  if (!portfolio || !zpDocIsCollection(portfolio)) return 0;
  m_doc = doc;
  m_portfolio = portfolio;
  int32_t count = 0;
  ZPExternalFile* files = zpDocGetCollectionFiles(portfolio, &count);
  if (!files) count = 0;
  // The records are in place before the list gets its rows, because drawing a row reads the record
  // of the same index.
  m_records.assign(size_t(std::max(count, 0)), CollectionInfo());
  for (int32_t i = 0; i < count; i++) m_records[size_t(i)].kind = files[i].kind;
  // While this flag is set OnSelected ignores the list, so marking the member already on show does
  // not open it again.
  m_filling = true;
  m_list->SetItemCount(m_records.size());
  // No row is selected when the portfolio itself is on show, hence -1.
  const int32_t shown = pdf != portfolio ? zpDocGetCollectionIndex(pdf) : -1;
  if (shown >= 0 && shown < count) {
    m_list->Select(size_t(shown), true);
    m_list->MakeCurrent(shown);
  }
  m_filling = false;
  m_list->RefreshAll();
  StartWorker();
  return 0;
}

// The worker goes first and the records last, so that neither a late answer nor a row refers to a
// record that is gone. Callers that need the document afterwards must save m_doc beforehand.
void CollectionPane::Clear(bool redraw) {
  WaitForWorker();
  m_filling = true;
  m_list->DeselectAll();
  m_list->SetItemCount(0);
  m_filling = false;
  m_doc = nullptr;
  m_portfolio = nullptr;
  m_records.clear();
  if (redraw) Refresh();
}

int CollectionPane::Reload(COrvaloUnekDoc* doc) {
  Clear(false);
  return LoadCollection(doc);
}

void CollectionPane::DropCells() {
  // Pages and label texts are kept, so the next draw only has to compose the cells again.
  for (CollectionInfo& record : m_records) record.cell = wxImage();
}

std::vector<int32_t> CollectionPane::SelectedMembers() const { return m_list->SelectedItems(); }

// Replaces the selection without opening anything; MoveSelection therefore calls OnSelected
// itself. Indices outside the list are skipped, and the first one given becomes the current row.
void CollectionPane::Select(const std::vector<int32_t>& members) {
  m_filling = true;
  m_list->DeselectAll();
  for (int32_t m : members)
    if (m >= 0 && m < m_list->GetItemCount()) m_list->Select(size_t(m), true);
  if (!members.empty() && members.front() >= 0 && members.front() < m_list->GetItemCount()) m_list->MakeCurrent(members.front());
  m_filling = false;
  m_list->RefreshAll();
}

void CollectionPane::OnSelected(int32_t index) {
  if (m_filling) return;
  COrvaloUnekView* view = ActiveView();
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  // Nothing happens when the active view shows another document than the list, or when the member
  // is already open.
  if (!pdf || doc != m_doc || (zpDocGetCollectionParent(pdf) && zpDocGetCollectionIndex(pdf) == index)) return;
  // The switch runs after the list has finished its own selection handling.
  CallAfter([this, doc, index] {
    // The pane may have been cleared or filled from another document while the call was queued.
    // The pointer is only compared until it is known to be the current one.
    if (doc != m_doc) return;
    // Asked twice before the first switch ran: shown already.
    ZPDoc* now = doc->GetPdfDoc();
    if (now && zpDocGetCollectionParent(now) && zpDocGetCollectionIndex(now) == index) return;
    // Through the view, which keeps the user's tool across the switch.
    COrvaloUnekView* shown = doc->GetPageView();
    if ((shown ? shown->OpenCollectionMember(index) : doc->OpenCollectionMember(index)) != 0) {
      // A failed switch reports the error text and then clears it, so that it is not taken for a
      // later failure.
      ShowMessageUtf8(dvkErrorGetMessage());
      dvkErrorClear();
    }
    // The keys stay with the list the user clicked (Delete, the arrows).
    if (index < m_list->GetItemCount() && !m_list->IsVisible(size_t(index))) m_list->ScrollToRow(size_t(index));
    m_list->SetFocus();
  });
}

void CollectionPane::MoveSelection(int key) {
  ThumbnailKey move;
  switch (key) {
    case WXK_LEFT: move = THUMB_KEY_LEFT; break;
    case WXK_RIGHT: move = THUMB_KEY_RIGHT; break;
    case WXK_UP: move = THUMB_KEY_UP; break;
    case WXK_DOWN: move = THUMB_KEY_DOWN; break;
    default: return;
  }
  const int32_t item = ThumbnailSelectionAfterKey(SelectedMembers(), m_list->GetItemCount(), move);
  // Negative means that the key leads to no item; the selection then stays as it is.
  if (item < 0) return;
  Select({item});
  if (!m_list->IsVisible(size_t(item))) m_list->ScrollToRow(size_t(item));
  OnSelected(item);
}

// Applies a drop to the document, then fills the list from it again while saving the pages already
// drawn from being rendered twice.
void CollectionPane::ReorderMembers(COrvaloUnekView* view, const std::vector<int32_t>& dragged, int32_t drop) {
  ZPDoc* portfolio = m_portfolio;
  if (!view || !portfolio) return;
  std::vector<int32_t> order;
  const std::vector<CollectionMove> moves =
      CollectionReorderMoves(dragged, drop, zpDocGetCollectionCount(portfolio), &order);
  if (moves.empty()) return;
  // The worker's jobs carry member indices and must not run on while the members change places.
  WaitForWorker();
  bool moved = true;
  for (const CollectionMove& move : moves)
    if (view->MoveCollectionMember(portfolio, move.from, move.to, move.before) != 0) {
      // The first failure ends the sequence, as the later moves count on the earlier ones. The
      // list is then reloaded without carrying pages over, because the planned order was not
      // reached.
      moved = false;
      break;
    }
  // The members keep their drawn pages at their new places.
  std::vector<wxImage> pages;
  // The order gives the old index for each new place: with 0 3 4 1 2, place 1 receives the page of
  // old member 3.
  for (int32_t old : order) pages.push_back(size_t(old) < m_records.size() ? m_records[size_t(old)].page : wxImage());
  // Clear forgets the document, so it is saved for the reload.
  COrvaloUnekDoc* doc = m_doc;
  Clear(false);
  LoadCollection(doc);
  if (moved && pages.size() == m_records.size()) {
    // LoadCollection has started a worker for records without pages. It is stopped, the kept pages
    // are put in, and a new one is started for those still missing.
    WaitForWorker();
    for (size_t i = 0; i < pages.size(); i++) m_records[i].page = pages[i];
    StartWorker();
  }
  // The moved members stay selected at their new places.
  std::vector<int32_t> now;
  // Looks up where each dragged member ended: in the order 0 3 4 1 2, members 1 and 2 are selected
  // at rows 3 and 4.
  for (int32_t member : dragged)
    now.push_back(static_cast<int32_t>(std::find(order.begin(), order.end(), member) - order.begin()));
  std::sort(now.begin(), now.end());
  Select(now);
  Refresh();
}

void CollectionPane::DeleteSelectedMembers() {
  COrvaloUnekView* view = ActiveView();
  // The row indices mean something only for the document the list was filled from, so another
  // active document ends it here.
  if (!view || !m_portfolio || view->GetDocument() != m_doc) return;
  if (m_list->GetSelectedCount() == 0) return;
  if (AfxMessageBox("Are you sure that you want to delete the selected document/s from the portfolio?",
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // Read after the question has closed, so the check and the deletion work on the same selection.
  // The copy also outlives the Clear below, which empties the list.
  const std::vector<int32_t> selected = SelectedMembers();
  switch (CollectionDeleteCheckFor(static_cast<int>(selected.size()), zpDocGetCollectionCount(m_portfolio))) {
    case COLLECTION_DELETE_NOTHING:
      return;
    case COLLECTION_DELETE_ALL_REFUSED:
      AfxMessageBox("You cannot delete all documentss in the portfolio.", MB_OK | MB_ICONEXCLAMATION);
      return;
    case COLLECTION_DELETE_GO:
      break;
  }
  COrvaloUnekDoc* doc = m_doc;
  // The pane lets go of all members before the document drops some of them. The reload afterwards
  // shows whatever the document then holds.
  Clear(false);
  view->DeleteCollectionMembers(selected.data(), static_cast<int32_t>(selected.size()));
  LoadCollection(doc);
}

void CollectionPane::OnAddItems() {
  COrvaloUnekView* view = ActiveView();
  // Asks for the active view's portfolio rather than the one in the list, as the files are added
  // through that view.
  if (!view || !Portfolio() || !OnGuiThread()) return;
  CMvFileDialog dialog(true, "*.*", wxString(), wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST,
                       "All Files (*.*)|*.*|PDF (*.pdf)|*.pdf", this, "Add a file to the portfolio");
  if (dialog.DoModal() != IDOK) return;
  wxArrayString chosen;
  GetChosenPaths(dialog, chosen);
  std::vector<std::string> paths;
  for (const wxString& path : chosen) paths.push_back(path.utf8_string());
  view->AddToCollection(paths);
  Reload(view->GetDocument());
  SetFocus();
}

void CollectionPane::AddDroppedFiles(const std::vector<std::string>& dropped) {
  const std::vector<std::string> paths = CollectionDroppedFiles(dropped);
  if (paths.empty()) return;
  COrvaloUnekView* view = ActiveView();
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  if (!doc) return;
  if (Portfolio()) {
    view->AddToCollection(paths);
    Reload(doc);
    return;
  }
  // Not a portfolio: the first PDF opens the document when it has none, the others are inserted.
  for (const std::string& path : paths) {
    // Asked again for each file, since opening one in the branch below can change the answer for
    // the next.
    if (doc->GetEditorDoc()) {
      ichar* path16 = utf8toistrAlloc(path.c_str());
      if (path16) view->InsertPagesFromFile(path16);
      // The converted path belongs to this loop; freeing null does no harm when the conversion
      // failed.
      free(path16);
    } else if (path.find(".pdf") != std::string::npos) {
      doc->OnOpenDocument(wxString::FromUTF8(path));
    }
  }
}

// Shows the properties of the first selected member only. A PDF gets the document dialog, which
// works from the view; any other kind gets the file dialog, which works from the member's entry.
void CollectionPane::OnItemProperties() {
  COrvaloUnekView* view = ActiveView();
  const std::vector<int32_t> selected = SelectedMembers();
  if (!view || !m_portfolio || selected.empty()) return;
  int32_t count = 0;
  ZPExternalFile* files = zpDocGetCollectionFiles(m_portfolio, &count);
  if (!files || selected.front() >= count) return;
  // A reference into the array fetched above, not a copy, so it is good only as long as that array
  // is.
  const ZPExternalFile& member = files[selected.front()];
  SkipActiveViewPaints(1);
  int answer;
  if (member.kind == ZPEXTFILE_PDF) {
    if (!view->GetDocument() || !view->GetDocument()->GetPdfDoc()) return;
    DocPropsDialog dialog(wxGetTopLevelParent(this));
    dialog.SetDocument(false, view, view);
    answer = dialog.DoModal();
  } else {
    FilePropsDialog dialog(wxGetTopLevelParent(this));
    dialog.SetFile(view, view, &member);
    answer = dialog.DoModal();
  }
  if (answer != IDOK) SkipActiveViewPaints(1);
}

// ---- The cells

wxImage CollectionPane::LoadMemberThumbnail(int32_t item) const {
  // An empty image means that the member is no PDF or that its page has not arrived. Copying a
  // wxImage shares its pixels, so returning one by value is cheap.
  return item >= 0 && size_t(item) < m_records.size() ? m_records[size_t(item)].page : wxImage();
}

// The kind's picture: the placeholder rectangle in the window colour with a thin frame and the
// kind's icon in its middle.
wxImage CollectionPane::LoadKindBitmap(uint8_t kind, const wxSize& size) const {
  if (size.x <= 0 || size.y <= 0) return wxImage();
  wxImage card(size.x, size.y, false);
  const wxColour paper = themeColour(COLOR_WINDOW), frame = themeColour(COLOR_BTNSHADOW);
  card.SetRGB(wxRect(size), paper.Red(), paper.Green(), paper.Blue());
  for (int x = 0; x < size.x; x++) {
    card.SetRGB(x, 0, frame.Red(), frame.Green(), frame.Blue());
    card.SetRGB(x, size.y - 1, frame.Red(), frame.Green(), frame.Blue());
  }
  for (int y = 0; y < size.y; y++) {
    card.SetRGB(0, y, frame.Red(), frame.Green(), frame.Blue());
    card.SetRGB(size.x - 1, y, frame.Red(), frame.Green(), frame.Blue());
  }
  // The icon takes two thirds of the shorter side: a 76 by 107 card gets a 50 pixel icon at (13,
  // 28).
  const int side = std::max(1, std::min(size.x, size.y) * 2 / 3);
  wxBitmap bitmap = wxArtProvider::GetBitmap(CollectionKindIcon(kind), wxART_OTHER, wxSize(side, side));
  if (!bitmap.IsOk()) bitmap = wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_OTHER, wxSize(side, side));
  if (!bitmap.IsOk()) return card;
  wxImage icon = bitmap.ConvertToImage();
  // An art provider may answer with another size than asked for, and the loop below reads exactly
  // side by side pixels.
  if (icon.GetWidth() != side || icon.GetHeight() != side) icon.Rescale(side, side, wxIMAGE_QUALITY_HIGH);
  const int left = (size.x - side) / 2, top = (size.y - side) / 2;
  for (int y = 0; y < side; y++)
    for (int x = 0; x < side; x++) {
      // The icon's transparency may come as alpha or as a mask; with neither it counts as opaque.
      // The paper colour shows through, so the card itself has no transparent pixels.
      const int a = icon.HasAlpha() ? icon.GetAlpha(x, y) : (icon.HasMask() && icon.IsTransparent(x, y) ? 0 : 255);
      const auto over = [a](int top, int under) { return static_cast<unsigned char>((top * a + under * (255 - a)) / 255); };
      card.SetRGB(left + x, top + y, over(icon.GetRed(x, y), paper.Red()), over(icon.GetGreen(x, y), paper.Green()),
                  over(icon.GetBlue(x, y), paper.Blue()));
    }
  return card;
}

// Composes the cell of one member: it cuts the label, gets the layout, renders the text and hands
// the parts to CollectionCellImage. The item must be a valid record index.
wxImage CollectionPane::BuildMemberMask(int32_t item, const wxImage& picture, bool placeholder) {
  CollectionInfo& record = m_records[size_t(item)];
  const int dpiX = GetDPI().x, dpiY = GetDPI().y;
  const CollectionCellGeometry g = CollectionCellGeometryFor(dpiX);
  // The label in the default GUI font, ScaleY(12) pixels high, window text on the window colour.
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  font.SetPixelSize(wxSize(0, std::max(1, (dpiY > 0 ? dpiY : 96) * 12 / 96)));
  wxBitmap scratch(1, 1);
  wxMemoryDC measureDc(scratch);
  measureDc.SetFont(font);
  // Cutting a name measures it several times, so the result is kept in the record and survives a
  // new cell, for instance when the page arrives.
  if (!record.labelMade) {
    int32_t count = 0;
    ZPExternalFile* files = m_portfolio ? zpDocGetCollectionFiles(m_portfolio, &count) : nullptr;
    const std::string name = files && item < count ? files[item].name : "";
    // The label is held a little narrower than the cell: 150 - 4 = 146 pixels at 96 dpi.
    record.label = CollectionLabelText(name, g.cell - std::max(1, dpiX * 4 / 96),
                                       [&](const wxString& text) { return measureDc.GetTextExtent(text).x; });
    record.labelMade = true;
  }
  const wxSize text = record.label.empty() ? wxSize() : measureDc.GetTextExtent(record.label);
  measureDc.SelectObject(wxNullBitmap);
  const CollectionCellLayout layout =
      CollectionCellLayoutFor(dpiX, dpiY, placeholder ? wxSize() : picture.GetSize(), text);
  wxImage label;
  if (!layout.label.IsEmpty()) {
    // The bitmap has exactly the size of the label rectangle, which CollectionCellImage requires,
    // and 24 bits, so the text comes with an opaque ground.
    wxBitmap drawn(layout.label.width, layout.label.height, 24);
    wxMemoryDC dc(drawn);
    dc.SetBackground(wxBrush(themeColour(COLOR_WINDOW)));
    dc.Clear();
    dc.SetFont(font);
    dc.SetTextForeground(themeColour(COLOR_WINDOWTEXT));
    dc.DrawText(record.label, 0, 0);
    // The bitmap has to be released from the device context before its pixels are read.
    dc.SelectObject(wxNullBitmap);
    label = drawn.ConvertToImage();
  }
  const wxImage shown = placeholder ? LoadKindBitmap(record.kind, layout.picture.GetSize()) : picture;
  return CollectionCellImage(layout, g.cell, shown, label, themeColour(COLOR_WINDOW));
}

// Composes the cell on first use and keeps it; to have it made again, set the record's cell to an
// empty image. The reference points into the records and ends when they are refilled.
const wxImage& CollectionPane::OnGetDispInfo(int32_t item) {
  CollectionInfo& record = m_records[size_t(item)];
  if (!record.cell.IsOk()) {
    const wxImage page = LoadMemberThumbnail(item);
    // A member without its page (not a PDF, or not drawn yet) shows its kind in the placeholder.
    record.placeholder = !page.IsOk();
    record.cell = BuildMemberMask(item, page, record.placeholder);
  }
  return record.cell;
}

wxRect CollectionPane::CellRect(int32_t member) const {
  // A row outside the list, or one scrolled out of sight, gives an empty rectangle.
  if (member < 0 || member >= m_list->GetItemCount()) return wxRect();
  const wxRect row = m_list->GetItemRect(size_t(member));
  return row.IsEmpty() ? wxRect() : m_list->CellIn(row);
}

// ---- The list

CollectionList::CollectionList(CollectionPane* pane, wxWindowID id) : CellDragList(pane, id), m_pane(pane) {
  SetBackgroundColour(themeColour(COLOR_BTNSHADOW));
  Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) {
    const int item = event.GetSelection();
    // The event also comes when a row leaves the selection, and that must not open the member.
    if (item >= 0 && IsSelected(size_t(item))) m_pane->OnSelected(int32_t(item));
  });
  Bind(wxEVT_KEY_DOWN, &CollectionList::OnKeyDown, this);
}

// Cells are square, so the row height is the cell's side.
wxCoord CollectionList::OnMeasureItem(size_t) const { return CollectionCellGeometryFor(GetDPI().x).cell; }

wxRect CollectionList::CellIn(const wxRect& row) const {
  const int cell = CollectionCellGeometryFor(GetDPI().x).cell;
  // A row 200 pixels wide puts a 150 pixel cell 25 pixels in; a row narrower than the cell cuts it
  // equally on both sides.
  return wxRect(row.x + (row.width - cell) / 2, row.y, cell, cell);
}

void CollectionList::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const {
  // The whole row is the highlight when selected (or the drop target), as the cell's transparent parts.
  const bool highlighted = IsSelected(n) || int32_t(n) == DropTarget();
  const wxColour colour = highlighted ? themeColour(COLOR_HIGHLIGHT) : GetBackgroundColour();
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(colour));
  dc.DrawRectangle(rect);
}

void CollectionList::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
  if (n >= m_pane->m_records.size()) return;
  // Drawing is what causes a cell to be composed, so rows that have not been shown cost nothing.
  const wxImage& cell = m_pane->OnGetDispInfo(int32_t(n));
  if (!cell.IsOk()) return;
  const bool highlighted = IsSelected(n) || int32_t(n) == DropTarget();
  // The highlight goes into a temporary image, so the cell kept in the record serves both states.
  const wxImage shown = CollectionCellShown(cell, GetBackgroundColour(), themeColour(COLOR_HIGHLIGHT), highlighted);
  dc.DrawBitmap(wxBitmap(shown), CellIn(rect).GetTopLeft());
}

bool CollectionList::MayDrag() const { return m_pane->m_portfolio != nullptr; }

// One click may arrive here and through the list box event as well; OnSelected copes with both.
void CollectionList::ItemClicked(int32_t item) { m_pane->OnSelected(item); }

void CollectionList::ItemsDropped(const std::vector<int32_t>& dragged, int32_t drop) {
  COrvaloUnekView* view = m_pane->ActiveView();
  // A drop is carried out only while the active view still shows the document that the rows came
  // from.
  if (view && view->GetDocument() == m_pane->m_doc) m_pane->ReorderMembers(view, dragged, drop);
}

void CollectionList::OnKeyDown(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  // Delete and Backspace act on a selection only; without one the key goes on.
  if ((key == WXK_DELETE || key == WXK_BACK || key == WXK_NUMPAD_DELETE) && GetSelectedCount() > 0) {
    m_pane->DeleteSelectedMembers();
    return;
  }
  // With Shift held, the arrow keys are passed on to the list's own handling.
  if (!event.ShiftDown() && (key == WXK_LEFT || key == WXK_RIGHT || key == WXK_UP || key == WXK_DOWN)) {
    m_pane->MoveSelection(key);
    return;
  }
  event.Skip();
}

// ---- The window tests' state

std::string CollectionPane::StateJson(const wxPoint& origin) const {
  const auto place = [&](const wxRect& r) {
    if (r.IsEmpty() || !m_list->IsShownOnScreen()) return std::string("null");
    const wxRect client(wxPoint(0, 0), m_list->GetClientSize());
    // Only the part inside the list's client area is reported; a row scrolled out or a hidden list
    // gives null.
    const wxRect seen = r.Intersect(client);
    if (seen.IsEmpty()) return std::string("null");
    // A 150 by 150 cell at screen position (310, 220) with the origin (300, 200) gives [10, 20,
    // 160, 170].
    const wxPoint at = m_list->ClientToScreen(seen.GetTopLeft()) - origin;
    return "[" + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.x + seen.width) + ", " +
           std::to_string(at.y + seen.height) + "]";
  };
  std::string json = "[";
  int32_t count = 0;
  ZPExternalFile* files = m_portfolio ? zpDocGetCollectionFiles(m_portfolio, &count) : nullptr;
  for (size_t i = 0; i < m_records.size(); i++) {
    const CollectionInfo& record = m_records[i];
    const bool onScreen = m_list->IsVisible(i);
    const std::string name = files && int32_t(i) < count ? files[i].name : "";
    // The label is null until it has been cut and the placeholder null until the cell is composed,
    // which tells "not drawn yet" from "false".
    json += (i ? ", " : "") + std::string("{\"name\": ") + dvkJsonQuote(name) + ", \"kind\": " + std::to_string(record.kind) +
            ", \"label\": " + (record.labelMade ? dvkJsonQuote(record.label.utf8_string()) : std::string("null")) +
            ", \"selected\": " + (m_list->IsSelected(i) ? "true" : "false") + ", \"picture\": " +
            (record.page.IsOk() ? "true" : "false") + ", \"placeholder\": " +
            (record.cell.IsOk() ? (record.placeholder ? "true" : "false") : "null") + ", \"rect\": " +
            place(onScreen ? m_list->GetItemRect(i) : wxRect()) + ", \"cell\": " +
            place(CellRect(int32_t(i))) + "}";
  }
  return json + "]";
}

std::string CollectionPaneStateJson(wxWindow* pane, const wxPoint& origin) {
  // A null window or one of another type casts to null and is reported as the text null.
  auto* portfolio = dynamic_cast<CollectionPane*>(pane);
  return portfolio ? portfolio->StateJson(origin) : "null";
}
