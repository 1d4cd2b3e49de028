#include "gui/features/ui/collectionpane.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/dnd.h>
#include <wx/filename.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "document/zpdocapi.h"
#include "document/zpdoccollection.h"
#include "gui/controls/filewindows.h"
#include "gui/controls/messagebox.h"
#include "gui/dialogs/docpropsdialog.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pagerenderthread.h"
#include "gui/view/viewhost.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "runtime/global.h"
#include "runtime/ichar.h"
#include "runtime/jsontext.h"

// ---- The rules ------------------------------------------------------------------------------------

CollectionCellGeometry CollectionCellGeometryFor(int dpi) {
  const int d = dpi > 0 ? dpi : 96;
  CollectionCellGeometry g{d * 150 / 96, d * 105 / 96, 0};
  g.offset = (g.cell - g.picture) >> 1;
  return g;
}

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

CollectionDeleteCheck CollectionDeleteCheckFor(int selected, int count) {
  if (selected <= 0 || count <= 0) return COLLECTION_DELETE_NOTHING;
  return selected >= count ? COLLECTION_DELETE_ALL_REFUSED : COLLECTION_DELETE_GO;
}

std::vector<CollectionMove> CollectionReorderMoves(const std::vector<int32_t>& dragged, int32_t drop, int32_t count,
                                                   std::vector<int32_t>* order) {
  std::vector<int32_t> now(static_cast<size_t>(std::max(count, 0)));
  for (int32_t i = 0; i < count; i++) now[static_cast<size_t>(i)] = i;
  std::vector<CollectionMove> moves;
  const bool valid = !dragged.empty() && drop >= 0 && drop < count &&
                     std::find(dragged.begin(), dragged.end(), drop) == dragged.end() &&
                     std::all_of(dragged.begin(), dragged.end(), [&](int32_t d) { return d >= 0 && d < count; });
  if (valid) {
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
      const int32_t target = at(anchor);
      now.insert(now.begin() + (side ? target : target + 1), member);
      anchor = member;
      side = false;
    }
  }
  if (order) *order = now;
  return moves;
}

std::vector<std::string> CollectionDroppedFiles(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const std::string& path : paths)
    if (!wxDirExists(wxString::FromUTF8(path)) && zpDocIsCollectionFileType(path.c_str())) out.push_back(path);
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
  CollectionPane* m_pane;
};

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
  m_list = new wxListCtrl(this, kListId, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_NO_HEADER);
  m_list->InsertColumn(0, wxString());
  m_alive = std::make_shared<CollectionPane*>(this);
  m_side = CollectionCellGeometryFor(GetDPI().x).picture;
  m_images = new wxImageList(m_side, m_side, true, 8);
  ResetImages();
  m_list->SetImageList(m_images, wxIMAGE_LIST_SMALL);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_bar, 0, wxEXPAND);
  sizer->Add(m_list, 1, wxEXPAND | wxALL, FromDIP(1));
  SetSizer(sizer);
  SetDropTarget(new CollectionDropTarget(this));

  m_bar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnAddItems(); }, ID_COLLECTION_ADD);
  m_bar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { DeleteSelectedMembers(); }, ID_COLLECTION_REMOVE);
  m_bar->Bind(
      wxEVT_TOOL,
      [](wxCommandEvent&) {
        if (ViewHost* host = ViewHost::Get()) host->RunCommand(ID_COLLECTION_EXPORT);
      },
      ID_COLLECTION_EXPORT);
  m_bar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnItemProperties(); }, ID_COLLECTION_PROPERTIES);
  m_bar->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
    COrvaloUnekView* view = ActiveView();
    CollectionPaneFacts facts;
    facts.portfolio = Portfolio() != nullptr;
    facts.mayAssemble = view && view->HasPermission(VIEW_PERM_ASSEMBLE);
    facts.docProperties = view && view->GetDocument() && view->GetDocument()->GetPdfDoc();
    facts.selected = m_list->GetSelectedItemCount();
    event.Enable(CollectionPaneCommandEnabled(event.GetId(), facts));
  });
  m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &CollectionPane::OnSelected, this);
  m_list->Bind(wxEVT_LIST_BEGIN_DRAG, &CollectionPane::OnBeginDrag, this);
  m_list->Bind(wxEVT_LEFT_UP, &CollectionPane::OnDragUp, this);
  m_list->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    m_list->SetColumnWidth(0, std::max(event.GetSize().x - FromDIP(4), FromDIP(40)));
    event.Skip();
  });
  m_list->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if ((key == WXK_DELETE || key == WXK_BACK) && m_list->GetSelectedItemCount() > 0) {
      DeleteSelectedMembers();
      return;
    }
    event.Skip();
  });
}

CollectionPane::~CollectionPane() {
  StopRendering();
  *m_alive = nullptr;
  m_list->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
  delete m_images;
}

void CollectionPane::ResetImages() {
  m_images->RemoveAll();
  const wxSize size(m_side, m_side);
  for (uint8_t kind : {uint8_t(ZPEXTFILE_PDF), uint8_t(ZPEXTFILE_PICTURE), uint8_t(ZPEXTFILE_MEDIA), uint8_t(ZPEXTFILE_OTHER)}) {
    wxBitmap bitmap = wxArtProvider::GetBitmap(CollectionKindIcon(kind), wxART_OTHER, size);
    if (!bitmap.IsOk()) bitmap = wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_OTHER, size);
    if (bitmap.IsOk() && bitmap.GetSize() != size) bitmap = wxBitmap(bitmap.ConvertToImage().Rescale(m_side, m_side));
    m_images->Add(bitmap.IsOk() ? bitmap : wxBitmap(size));
  }
}

void CollectionPane::StopRendering() {
  m_generation++;
  m_renderer.reset();  // waits for the worker to close its document
}

void CollectionPane::RenderMembersFrom(int32_t from) {
  m_renderer.reset();
  int32_t count = 0;
  ZPExternalFile* files = m_portfolio ? zpDocGetCollectionFiles(m_portfolio, &count) : nullptr;
  int32_t member = from;
  while (files && member < count && files[member].kind != ZPEXTFILE_PDF) member++;
  if (!files || member >= count || !wxTheApp) return;
  std::weak_ptr<CollectionPane*> alive = m_alive;
  const uint64_t generation = m_generation;
  m_renderer = std::make_unique<PageRenderThread>(
      dvkGlobalGet(), std::string(files[member].openPath), std::string(), [alive, generation, member](PageRenderResult&& result) {
        if (!wxTheApp) return;
        auto shared = std::make_shared<PageRenderResult>(std::move(result));
        wxTheApp->CallAfter([alive, generation, member, shared] {
          std::shared_ptr<CollectionPane*> pane = alive.lock();
          if (pane && *pane && (*pane)->m_generation == generation) (*pane)->OnMemberRendered(member, *shared);
        });
      });
  // A page of a usual size fills the picture; the drawing is fitted to it afterwards.
  PageRenderRequest request;
  request.page = 0;
  request.zoom = double(m_side) / 792.0;
  m_renderer->Render(this, request);
}

wxImage CollectionMemberCell(const wxImage& page, int side, int shadow) {
  if (!page.IsOk() || page.GetWidth() <= 0 || page.GetHeight() <= 0 || side <= 0 || shadow < 0 || shadow > side / 4)
    return wxImage();
  const int room = side - shadow;
  const double scale = std::min(double(room) / page.GetWidth(), double(room) / page.GetHeight());
  const int w = std::clamp(int(page.GetWidth() * scale), 1, room), h = std::clamp(int(page.GetHeight() * scale), 1, room);
  wxImage fitted = page.Scale(w, h, wxIMAGE_QUALITY_HIGH);
  wxImage cell(side, side);
  cell.InitAlpha();
  unsigned char* alpha = cell.GetAlpha();
  std::fill(alpha, alpha + size_t(side) * size_t(side), 0);
  const int left = (room - w) / 2, top = (room - h) / 2;
  cell.Paste(fitted, left, top);
  const auto opaque = [&](int x0, int y0, int x1, int y1, bool black) {
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) {
        if (black) cell.SetRGB(x, y, 0, 0, 0);
        cell.SetAlpha(x, y, 255);
      }
  };
  opaque(left, top, left + w, top + h, false);
  // The shadow: a strip on the right from a little under the top, and one along the bottom.
  opaque(left + w, top + std::min(shadow, h), left + w + shadow, top + h + shadow, true);
  opaque(left + std::min(shadow, w), top + h, left + w, top + h + shadow, true);
  return cell;
}

void CollectionPane::OnMemberRendered(int32_t member, PageRenderResult& result) {
  if (result.status == 0 && result.picture && !result.picture->IsEmpty() && member < m_list->GetItemCount()) {
    const wxImage cell = CollectionMemberCell(result.picture->ToImage(), m_side, std::max(1, FromDIP(2)));
    const int image = cell.IsOk() ? m_images->Add(wxBitmap(cell)) : -1;
    if (image >= 0) {
      m_list->SetItemImage(member, image);
      if (size_t(member) < m_pictured.size()) m_pictured[size_t(member)] = true;
    }
  }
  // The next member once this worker is done with its document.
  CallAfter([this, member, generation = m_generation] {
    if (generation == m_generation) RenderMembersFrom(member + 1);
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
  ZPDoc* portfolio = pdf && zpDocGetCollectionParent(pdf) ? zpDocGetCollectionParent(pdf) : pdf;
  return portfolio && zpDocIsCollection(portfolio) ? portfolio : nullptr;
}

bool CollectionPane::Shows(COrvaloUnekDoc* doc, ZPDoc* portfolio) const {
  return doc == m_doc && portfolio == m_portfolio && portfolio &&
         m_list->GetItemCount() == zpDocGetCollectionCount(portfolio);
}

int CollectionPane::LoadCollection(COrvaloUnekDoc* doc) {
  Clear(false);
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  ZPDoc* portfolio = pdf && zpDocGetCollectionParent(pdf) ? zpDocGetCollectionParent(pdf) : pdf;
  if (!portfolio || !zpDocIsCollection(portfolio)) return 0;
  m_doc = doc;
  m_portfolio = portfolio;
  int32_t count = 0;
  ZPExternalFile* files = zpDocGetCollectionFiles(portfolio, &count);
  const int32_t shown = pdf != portfolio ? zpDocGetCollectionIndex(pdf) : -1;
  m_filling = true;
  for (int32_t i = 0; files && i < count; i++) {
    const int image = files[i].kind == ZPEXTFILE_PDF       ? 0
                      : files[i].kind == ZPEXTFILE_PICTURE ? 1
                      : files[i].kind == ZPEXTFILE_MEDIA   ? 2
                                                           : 3;
    m_list->InsertItem(i, wxString::FromUTF8(files[i].name), image);
    if (i == shown) m_list->SetItemState(i, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  }
  m_filling = false;
  m_pictured.assign(size_t(count > 0 ? count : 0), false);
  m_list->SetColumnWidth(0, std::max(m_list->GetClientSize().x - FromDIP(4), FromDIP(40)));
  RenderMembersFrom(0);
  return 0;
}

void CollectionPane::Clear(bool redraw) {
  StopRendering();
  m_filling = true;
  m_list->DeleteAllItems();
  m_filling = false;
  m_doc = nullptr;
  m_portfolio = nullptr;
  m_dragged.clear();
  m_pictured.clear();
  ResetImages();
  if (redraw) Refresh();
}

int CollectionPane::Reload(COrvaloUnekDoc* doc) {
  Clear(false);
  return LoadCollection(doc);
}

std::vector<int32_t> CollectionPane::SelectedMembers() const {
  std::vector<int32_t> out;
  for (long item = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item >= 0;
       item = m_list->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    out.push_back(static_cast<int32_t>(item));
  return out;
}

void CollectionPane::Select(const std::vector<int32_t>& members) {
  m_filling = true;
  for (long i = 0; i < m_list->GetItemCount(); i++) m_list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
  for (int32_t m : members)
    if (m >= 0 && m < m_list->GetItemCount()) m_list->SetItemState(m, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  m_filling = false;
}

void CollectionPane::OnSelected(wxListEvent& event) {
  if (m_filling) return;
  COrvaloUnekView* view = ActiveView();
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  const auto index = static_cast<int32_t>(event.GetIndex());
  if (!pdf || doc != m_doc || (zpDocGetCollectionParent(pdf) && zpDocGetCollectionIndex(pdf) == index)) return;
  // The switch runs after the list has finished its own selection handling.
  CallAfter([this, doc, index] {
    if (doc != m_doc) return;
    // Through the view, which keeps the user's tool across the switch.
    COrvaloUnekView* shown = doc->GetPageView();
    if ((shown ? shown->OpenCollectionMember(index) : doc->OpenCollectionMember(index)) != 0) {
      ShowMessageUtf8(dvkErrorGetMessage());
      dvkErrorClear();
    }
    // The keys stay with the list the user clicked (Delete, the arrows).
    if (index < m_list->GetItemCount()) m_list->EnsureVisible(index);
    m_list->SetFocus();
  });
}

void CollectionPane::OnBeginDrag(wxListEvent&) {
  m_dragged = SelectedMembers();
  if (!m_dragged.empty()) m_list->CaptureMouse();
}

void CollectionPane::OnDragUp(wxMouseEvent& event) {
  event.Skip();
  if (m_dragged.empty()) return;
  if (m_list->HasCapture()) m_list->ReleaseMouse();
  int flags = 0;
  const long drop = m_list->HitTest(event.GetPosition(), flags);
  std::vector<int32_t> dragged;
  dragged.swap(m_dragged);
  if (drop < 0) return;
  COrvaloUnekView* view = ActiveView();
  if (view && view->GetDocument() == m_doc) ReorderMembers(view, dragged, static_cast<int32_t>(drop));
}

void CollectionPane::ReorderMembers(COrvaloUnekView* view, const std::vector<int32_t>& dragged, int32_t drop) {
  ZPDoc* portfolio = m_portfolio;
  if (!view || !portfolio) return;
  std::vector<int32_t> order;
  const std::vector<CollectionMove> moves =
      CollectionReorderMoves(dragged, drop, zpDocGetCollectionCount(portfolio), &order);
  if (moves.empty()) return;
  for (const CollectionMove& move : moves)
    if (view->MoveCollectionMember(portfolio, move.from, move.to, move.before) != 0) break;
  COrvaloUnekDoc* doc = m_doc;
  Reload(doc);
  // The moved members stay selected at their new places.
  std::vector<int32_t> now;
  for (int32_t member : dragged)
    now.push_back(static_cast<int32_t>(std::find(order.begin(), order.end(), member) - order.begin()));
  Select(now);
  Refresh();
}

void CollectionPane::DeleteSelectedMembers() {
  COrvaloUnekView* view = ActiveView();
  if (!view || !m_portfolio || view->GetDocument() != m_doc) return;
  if (m_list->GetSelectedItemCount() <= 0) return;
  if (AfxMessageBox("Are you sure that you want to delete the selected document/s from the portfolio?",
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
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
  Clear(false);
  view->DeleteCollectionMembers(selected.data(), static_cast<int32_t>(selected.size()));
  LoadCollection(doc);
}

void CollectionPane::OnAddItems() {
  COrvaloUnekView* view = ActiveView();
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
    if (doc->GetEditorDoc()) {
      ichar* path16 = utf8toistrAlloc(path.c_str());
      if (path16) view->InsertPagesFromFile(path16);
      free(path16);
    } else if (path.find(".pdf") != std::string::npos) {
      doc->OnOpenDocument(wxString::FromUTF8(path));
    }
  }
}

void CollectionPane::OnItemProperties() {
  COrvaloUnekView* view = ActiveView();
  const std::vector<int32_t> selected = SelectedMembers();
  if (!view || !m_portfolio || selected.empty()) return;
  int32_t count = 0;
  ZPExternalFile* files = zpDocGetCollectionFiles(m_portfolio, &count);
  if (!files || selected.front() >= count) return;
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

std::string CollectionPane::StateJson(const wxPoint& origin) const {
  std::string json = "[";
  int32_t count = 0;
  ZPExternalFile* files = m_portfolio ? zpDocGetCollectionFiles(m_portfolio, &count) : nullptr;
  for (long i = 0; i < m_list->GetItemCount(); i++) {
    wxRect r;
    std::string rect = "null";
    if (m_list->IsShownOnScreen() && m_list->GetItemRect(i, r)) {
      const wxRect client(wxPoint(0, 0), m_list->GetClientSize());
      if (client.Intersects(r)) {
        const wxPoint at = m_list->ClientToScreen(r.GetTopLeft()) - origin;
        rect = "[" + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.x + r.width) + ", " +
               std::to_string(at.y + r.height) + "]";
      }
    }
    const int kind = files && i < count ? files[i].kind : 0;
    json += (i ? ", " : "") + std::string("{\"name\": ") + dvkJsonQuote(m_list->GetItemText(i).utf8_string()) +
            ", \"kind\": " + std::to_string(kind) + ", \"selected\": " +
            (m_list->GetItemState(i, wxLIST_STATE_SELECTED) ? "true" : "false") + ", \"picture\": " +
            (size_t(i) < m_pictured.size() && m_pictured[size_t(i)] ? "true" : "false") + ", \"rect\": " + rect + "}";
  }
  return json + "]";
}

std::string CollectionPaneStateJson(wxWindow* pane, const wxPoint& origin) {
  auto* portfolio = dynamic_cast<CollectionPane*>(pane);
  return portfolio ? portfolio->StateJson(origin) : "null";
}
