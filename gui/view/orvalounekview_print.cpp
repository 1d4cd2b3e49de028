// Printing from the page view: the print loop's steps over the wx printing framework. Every page
// prints as horizontal stripes, each rendered by the export engine into a private temporary file
// and drawn onto the printer, so that no picture larger than a stripe is ever held.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <wx/cmndata.h>
#include <wx/dc.h>
#include <wx/eventfilter.h>
#include <wx/generic/printps.h>
#include <wx/image.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "export/dvkpagerender.h"
#include "gui/controls/messagebox.h"
#include "gui/dialogs/pallexprintdialog.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/printgeometry.h"
#include "gui/view/printinfo.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "platform/gui/strings.h"
#include "platform/tempfiles.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"

// What the view keeps for printing from one job to the next: the print set-up, and the view's
// progress object (made on first use) that the stripes report to.
struct ViewPrintJob {
  wxPrintData data;
  DVKProgress* progress = nullptr;
  ~ViewPrintJob() { dvkProgressFree(progress); }
};

void ViewPrintJobDeleter::operator()(ViewPrintJob* job) const { delete job; }

CPrintInfo::CPrintInfo() = default;
CPrintInfo::~CPrintInfo() = default;

namespace {

constexpr const char* kSection = "CPallexPrintDialog";
// The print permission of HasPermission (the PDF permission bit of printing).
constexpr unsigned kPermPrint = 4;
constexpr unsigned kMsgNoPrintPermission = 2429;
constexpr unsigned kMsgNoTempFile = 2432;
constexpr unsigned kMsgPrintFailed = 2433;
constexpr unsigned kStatusProcessing = 2561;
constexpr unsigned kStatusReady = 57345;

ViewPrintJob& TakeJob(std::unique_ptr<ViewPrintJob, ViewPrintJobDeleter>& slot) {
  if (!slot) slot.reset(new ViewPrintJob);
  return *slot;
}

void ShowStatus(unsigned id) {
  if (ViewHost* host = ViewHost::Get()) host->ShowStatusText(LoadString(id));
}

// The stripe file of the print loop: made exclusively in the per-user temporary folder, never at a
// name another user could have made first. False when it cannot be.
bool MakePrintFile(std::string& path) {
  char made[4096];
  if (platTempFileCreate("-dvk.pnm", made, sizeof made, nullptr) != 0) return false;
  path = made;
  return true;
}

void DropPrintFile(std::string& path) {
  if (path.empty()) return;
  unlink(path.c_str());
  platTempFileForget(path.c_str());
  path.clear();
}

// The wx print loop driving the view's steps, for the printer and for the preview alike. Drawing
// is in printer pixels; a print quality in dots per inch below the printer's resolution draws at
// that quality (the device context is scaled), so a file printer of fixed resolution prints at the
// resolution asked for. The view may go while a preview still shows: the loop then does nothing.
class ViewPrintout : public wxPrintout {
 public:
  ViewPrintout(std::shared_ptr<COrvaloUnekView*> view, std::shared_ptr<CPrintInfo> info, int quality)
      : wxPrintout("TaveloPDF"), m_view(std::move(view)), m_info(std::move(info)), m_quality(quality) {}

  void GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage) override {
    *minPage = m_info->GetMinPage();
    *maxPage = m_info->GetMaxPage();
    *fromPage = m_info->GetFromPage();
    *toPage = m_info->GetToPage();
  }
  void OnBeginPrinting() override {
    if (COrvaloUnekView* view = *m_view) view->OnBeginPrinting(GetDC(), m_info.get());
  }
  void OnEndPrinting() override {
    if (COrvaloUnekView* view = *m_view) view->OnEndPrinting(GetDC(), m_info.get());
  }
  bool HasPage(int page) override {
    COrvaloUnekView* view = *m_view;
    if (!view || page < m_info->GetFromPage() || page > m_info->GetToPage()) return false;
    // A failed page ends the loop before the next one starts.
    if (wxDC* dc = GetDC()) view->OnPrepareDC(dc, m_info.get());
    return m_info->m_bContinuePrinting;
  }
  bool OnPrintPage(int page) override {
    wxDC* dc = GetDC();
    COrvaloUnekView* view = *m_view;
    if (!dc || !view) return false;
    int ppiX = 0, ppiY = 0, width = 0, height = 0;
    GetPPIPrinter(&ppiX, &ppiY);
    GetPageSizePixels(&width, &height);
    if (ppiX <= 0 || ppiY <= 0) return false;
    const double scale = m_quality > 0 && m_quality < ppiX ? double(ppiX) / m_quality : 1.0;
    // The preview has scaled the context to its zoom already: the quality's scale comes on top.
    double baseX = 1, baseY = 1;
    dc->GetUserScale(&baseX, &baseY);
    dc->SetUserScale(baseX * scale, baseY * scale);
    m_info->m_nCurPage = page;
    m_info->m_resolution = wxSize(int(ppiX / scale + 0.5), int(ppiY / scale + 0.5));
    m_info->m_rectDraw = wxRect(0, 0, int(width / scale), int(height / scale));
    view->OnPrepareDC(dc, m_info.get());
    const bool go = m_info->m_bContinuePrinting;
    if (go) view->OnPrint(dc, m_info.get());
    dc->SetUserScale(baseX, baseY);
    return go;
  }

 private:
  std::shared_ptr<COrvaloUnekView*> m_view;
  std::shared_ptr<CPrintInfo> m_info;
  int m_quality;
};

// The print range and set-up of a prepared job for the wx loop.
wxPrintDialogData LoopData(const wxPrintData& data, const CPrintInfo& info) {
  wxPrintDialogData dialogData(data);
  dialogData.SetMinPage(info.GetMinPage());
  dialogData.SetMaxPage(info.GetMaxPage());
  dialogData.SetFromPage(info.GetFromPage());
  dialogData.SetToPage(info.GetToPage());
  dialogData.SetAllPages(false);
  return dialogData;
}

// Printing to a file (the set-up's file mode) goes through the PostScript printer, which needs no
// print system; everything else goes to the system's printing.
bool PrintsToFile(const wxPrintData& data) {
  return data.GetPrintMode() == wxPRINT_MODE_FILE && !data.GetFilename().empty();
}

// The stripe picture as a bitmap for the printer; an invalid bitmap when it cannot be.
wxBitmap StripeBitmap(const DVKPicture& picture) {
  wxImage image(picture.width, picture.height, false);
  if (!image.IsOk()) return wxBitmap();
  unsigned char* rgb = image.GetData();
  const size_t pixels = size_t(picture.width) * size_t(picture.height);
  if (picture.channels == 3) {
    memcpy(rgb, picture.samples.data(), pixels * 3);
  } else {
    for (size_t i = 0; i < pixels; i++) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = picture.samples[i];
  }
  return wxBitmap(image);
}

// The view's progress callbacks, the view as user data. The engine's messages go to the status bar.
void ViewProgressMessage(void*, int, const char* text) {
  if (ViewHost* host = ViewHost::Get(); host && text) host->ShowStatusText(wxString::FromUTF8(text));
}

// The dialogs that show a view operation's percentage (the download dialog) take the progress
// object's callbacks over while they run, so the view's own has none to pass it to.
void ViewProgressPercent(void*, int, int64_t, int64_t) {}

// The Escape that cancelled an operation is taken from the windows' events: its key-downs (repeats
// too) and characters until the key comes up never reach a window afterwards, where they would go
// on to close a dialog or end the tool. An idle pass with the key up also ends the taking (the
// key's events are dispatched before the loop goes idle).
class CancellingEscape : public wxEventFilter {
 public:
  void Take() { taking_ = true; }
  int FilterEvent(wxEvent& event) override {
    if (!taking_) return Event_Skip;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP || type == wxEVT_CHAR || type == wxEVT_CHAR_HOOK) {
      if (static_cast<wxKeyEvent&>(event).GetKeyCode() != WXK_ESCAPE) return Event_Skip;
      if (type == wxEVT_KEY_UP) taking_ = false;
      return Event_Processed;
    }
    if (type == wxEVT_IDLE && !wxGetKeyState(WXK_ESCAPE)) taking_ = false;
    return Event_Skip;
  }

 private:
  bool taking_ = false;
};

CancellingEscape& TheCancellingEscape() {
  // Installed once for the process and never removed: the filter list keeps it to the end.
  static CancellingEscape* filter = [] {
    auto* made = new CancellingEscape;
    wxEvtHandler::AddFilter(made);
    return made;
  }();
  return *filter;
}

// Escape held down cancels. The key is read from the display, so it cancels every operation that
// asks while it is down; the key's own events are then taken, not left for the windows.
int ViewProgressCancelTest(void*) {
  if (!OnGuiThread() || !wxGetKeyState(WXK_ESCAPE)) return 0;
  TheCancellingEscape().Take();
  if (ViewHost* host = ViewHost::Get()) host->ShowStatusText("Operation cancelled");
  return 1;
}

}  // namespace

wxPrintData& COrvaloUnekView::GetPrintData() { return TakeJob(m_pPrintJob).data; }

DVKProgress* COrvaloUnekView::GetProgress() {
  ViewPrintJob& job = TakeJob(m_pPrintJob);
  if (job.progress) {
    dvkProgressReset(job.progress);
    return job.progress;
  }
  job.progress = dvkProgressCreate(100);
  if (job.progress)
    dvkProgressSetCallbacks(job.progress, ViewProgressMessage, ViewProgressPercent, ViewProgressCancelTest, nullptr,
                            this);
  return job.progress;
}

void COrvaloUnekView::OnFilePrint() {
  CViewPresetBracket preset(this);
  auto info = std::make_shared<CPrintInfo>();
  if (!OnPreparePrinting(info.get())) return;
  ViewPrintJob& job = TakeJob(m_pPrintJob);
  wxPrintDialogData dialogData = LoopData(job.data, *info);
  ViewPrintout printout(m_pAlive, info, job.data.GetQuality());
  bool printed = false;
  if (PrintsToFile(job.data)) {
    wxPostScriptPrinter printer(&dialogData);
    printed = printer.Print(GetCanvas(), &printout, false);
  } else {
    wxPrinter printer(&dialogData);
    printed = printer.Print(GetCanvas(), &printout, !info->m_bDirect);
  }
  // A page that failed has said so; a printer that failed before any page says it here.
  if (!printed && !m_bPrintAbort && wxPrinter::GetLastError() == wxPRINTER_ERROR)
    AfxMessageBox(kMsgPrintFailed, MB_OK | MB_ICONWARNING);
  // The loop may end before its last step (a printer that could not start).
  DropPrintFile(m_printFile);
}

void COrvaloUnekView::OnFilePrintDirect() {
  RequestPrintDirect();
  OnFilePrint();
  m_bPrintDirect = 0;
}

void COrvaloUnekView::OnFilePrintPreview() {
  CViewPresetBracket preset(this);
  auto info = std::make_shared<CPrintInfo>();
  info->m_bPreview = true;
  if (!OnPreparePrinting(info.get())) return;
  ViewPrintJob& job = TakeJob(m_pPrintJob);
  wxPrintDialogData dialogData = LoopData(job.data, *info);
  const int quality = job.data.GetQuality();
  auto* shown = new ViewPrintout(m_pAlive, info, quality);
  auto* printed = new ViewPrintout(m_pAlive, info, quality);
  wxPrintPreviewBase* preview = nullptr;
  if (PrintsToFile(job.data))
    preview = new wxPostScriptPrintPreview(shown, printed, &dialogData);
  else
    preview = new wxPrintPreview(shown, printed, &dialogData);
  // The preview's pages are drawn as it shows them; the stripe file is made again when needed.
  DropPrintFile(m_printFile);
  if (!preview->IsOk()) {
    delete preview;
    AfxMessageBox(kMsgPrintFailed, MB_OK | MB_ICONWARNING);
    return;
  }
  auto* frame = new wxPreviewFrame(preview, GetChildFrame(), "Print Preview");
  frame->Initialize();
  frame->Show();
}

bool COrvaloUnekView::OnPreparePrinting(CPrintInfo* info) {
  CViewPresetBracket preset(this);
  const bool fit = GetProfileInt(kSection, "fitToPage", 0) != 0;
  const bool grey = GetProfileInt(kSection, "greyscale", 0) != 0;
  const bool annots = GetProfileInt(kSection, "printannots", 1) != 0;
  const int minPage = info->GetMinPage();
  info->m_bDirect = m_bPrintDirect != 0;
  m_bPrintDirect = 0;
  // The preview's job outlives this window's modal loop, and a dialog is destroyed with its parent:
  // the preview's dialog, never shown, has none.
  info->m_pPD = std::make_unique<CPallexPrintDialog>(info->m_bPreview ? nullptr : GetChildFrame(), fit, grey, annots);
  ZPDoc* pdf = Pdf();
  const int count = pdf ? zpDocPageMapCount(pdf) : 0;
  info->SetMaxPage(count);
  info->m_pPD->SetMinMaxPage(minPage, count);
  if (!pdf || count < 1) return false;
  if (!HasPermission(kPermPrint)) {
    AfxMessageBox(kMsgNoPrintPermission, MB_OK | MB_ICONWARNING);
    return false;
  }
  DropPrintFile(m_printFile);
  if (!MakePrintFile(m_printFile)) {
    AfxMessageBox(kMsgNoTempFile, MB_OK | MB_ICONWARNING);
    return false;
  }
  // The preview and a direct print ask nothing.
  CPallexPrintDialog& dialog = *info->m_pPD;
  if (!info->m_bDirect && !info->m_bPreview && dialog.DoModal() != IDOK) {
    DropPrintFile(m_printFile);
    return false;
  }
  if (dialog.PrintCurrentPage()) {
    const int current = GetCurPageNum() + 1;
    info->SetRange(current, current);
  } else {
    info->SetRange(dialog.GetFromPage(), dialog.GetToPage());
  }
  WriteProfileInt(kSection, "fitToPage", dialog.GetFitToPage());
  WriteProfileInt(kSection, "greyscale", dialog.GetGreyscale());
  WriteProfileInt(kSection, "printannots", dialog.GetPrintAnnots());
  return true;
}

void COrvaloUnekView::OnBeginPrinting(wxDC*, CPrintInfo*) {
  // The text editor's invisible characters would be hidden here; there is no text editor yet.
  m_bPrintAbort = 0;
}

void COrvaloUnekView::OnPrint(wxDC* dc, CPrintInfo* info) {
  CViewPresetBracket preset(this);
  // The screen does not repaint the page while it prints, and is repainted once afterwards.
  if (info->m_nCurPage - 1 == GetCurPageNum()) m_bDrawing = true;
  PrintPage(dc, info);
  if (m_bDrawing) {
    m_bDrawing = false;
    if (m_pCanvas) m_pCanvas->Refresh(true);
  }
}

void COrvaloUnekView::PrintPage(wxDC* dc, CPrintInfo* info) {
  CViewPresetBracket preset(this);
  const int w = info->m_rectDraw.width, h = info->m_rectDraw.height;
  wxBusyCursor wait;
  ZPDoc* pdf = Pdf();
  const int32_t g = info->m_nCurPage - 1;
  ZPPage* page = pdf && g >= 0 && g < zpDocPageMapCount(pdf) ? zpDocGetPage(pdf, g) : nullptr;
  CPallexPrintDialog* dialog = info->m_pPD.get();
  bool turned = false;
  // A loop that runs again (the preview drawing another page) makes its stripe file anew.
  bool ok = page && dialog && (!m_printFile.empty() || MakePrintFile(m_printFile));

  float box[4] = {0, 0, 0, 0};
  int rx = 0, ry = 0;
  if (ok) {
    dvkPageGetBoxes(page, nullptr, box);
    rx = info->m_resolution.x;
    ry = info->m_resolution.y;
    // A page whose orientation differs from the paper's turns for printing (no undo, no change
    // mark) and turns back afterwards.
    if (PrintPageNeedsTurn(w, h, double(box[3]) - box[2], double(box[0]) - box[1])) {
      RotatePages(&g, 1, 1, false);
      turned = true;
      dvkPageGetBoxes(page, nullptr, box);
    }
  }
  const bool fit = dialog && dialog->GetFitToPage();
  bool cancelled = false;
  const PrintPageLayout layout = PrintLayoutPage(w, h, box, rx, ry, fit);

  if (ok) {
    const bool grey = dialog->GetGreyscale();
    dc->SetPen(*wxTRANSPARENT_PEN);
    dc->SetBrush(*wxWHITE_BRUSH);
    dc->DrawRectangle(0, 0, w, h);
    if (GetProfileString("Settings", "PrintDiag", "false") == "true") {
      const DVKStripe first = dvkStripeAt(box, layout.bh, layout.stripes, 0);
      char text[1024];
      snprintf(text, sizeof text,
               "xRes = %d yRes = %d\nbmpWidth = %d, bmpHeight = %d\nrotated = %d\nfile format = %d, col format = %d\n"
               "page rect t = %.4f, l = %.4f, b = %.4f, r = %.4f\nwidth = %d, height = %d\nnumStripes = %d, "
               "fitToPage = %d\nxoffset = %d, yoffset = %d\nbmpInc = %d, pageInc = %.4f",
               rx, ry, layout.bw, layout.bh, int(turned), int(DVK_PICFMT_PNM),
               int(grey ? DVK_COLFMT_GREY : DVK_COLFMT_COLOUR), box[0], box[2], box[1], box[3], w, h, layout.stripes,
               int(fit), layout.xo, layout.yo, first.height, first.top - first.bottom);
      ShowMessageUtf8(text);
    }
    DVKProgress* progress = GetProgress();
    // Each stripe the engine renders is drawn onto the printer at its place in the picture.
    struct Drawer {
      wxDC* dc;
      int xo, yo;
      DVKProgress* progress;
    } drawer{dc, layout.xo, layout.yo, progress};
    auto take = [](void* user, const DVKPicture& picture, int32_t y) {
      auto* d = static_cast<Drawer*>(user);
      // Asked at every stripe: a page of few objects gives the renderer no reason to ask.
      if (dvkProgressCancelled(d->progress)) return int(DVK_ERR_CANCEL);
      ShowStatus(kStatusProcessing);
      wxBitmap bitmap = StripeBitmap(picture);
      if (!bitmap.IsOk()) return int(DVK_ERR_NO_MEMORY);
      d->dc->DrawBitmap(bitmap, d->xo, d->yo + y);
      return 0;
    };
    const DVKStripeRecord record{pdf,  page, box, layout.bw, layout.bh, layout.stripes, grey ? 1 : 0,
                                 dialog->GetPrintAnnots() ? 0 : 1, m_printFile.c_str(), progress,
                                 GetDocRunway(), take, &drawer, nullptr};
    const int rc = progress ? dvkPageRenderStripes(&record) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    ok = rc == 0;
    cancelled = rc == DVK_ERR_CANCEL;
  }

  if (turned) RotatePages(&g, 1, 0, false);
  // A print the user stopped ends without a failure message: the status bar says why.
  if (!cancelled) ShowStatus(kStatusReady);
  if (page) zpPageRelease(page);
  if (!ok) {
    if (!cancelled) AfxMessageBox(kMsgPrintFailed, MB_OK | MB_ICONWARNING);
    dvkErrorClear();
    m_bPrintAbort = 1;
  }
}

void COrvaloUnekView::OnEndPrinting(wxDC*, CPrintInfo*) {
  DropPrintFile(m_printFile);
  // The text editor's invisible characters would show again here and the view be redrawn; there
  // is no text editor yet.
}

void COrvaloUnekView::OnPrepareDC(wxDC*, CPrintInfo* info) {
  // The canvas draws at the layout's scroll position itself; a print loop whose page failed ends.
  if (info && m_bPrintAbort) info->m_bContinuePrinting = false;
}

bool COrvaloUnekView::OnScrollBy(int dx, int dy, bool doScroll) {
  if (!m_pLayout) return false;
  const ViewPoint from = m_pLayout->GetDeviceScrollPosition();
  m_pLayout->ScrollToPosition(ViewPoint{from.x + dx, from.y + dy});
  const ViewPoint to = m_pLayout->GetDeviceScrollPosition();
  const bool moved = to.x != from.x || to.y != from.y;
  // Asked without scrolling: the answer only.
  if (!doScroll) {
    m_pLayout->ScrollToPosition(from);
    return moved;
  }
  if (moved) ApplyScroll();
  return moved;
}
