/*
 * Finds the document in use through the view host and answers simple questions about it: PDF
 * document, page view, current page, page count, path and file name. The lookups chain, each
 * turning a null input into null, -1 or 0, so callers can nest them without checks in between.
 * InstallActiveDocAccess registers the path lookup as the provider for code elsewhere. A wait
 * cursor switch and a warning box stand beside them.
 */
#include "gui/view/activedoc.h"

#include <cstring>
#include <string>

#include <wx/utils.h>

#include "document/zpdocapi.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/appfolders.h"
#include "platform/gui/msgbox.h"

COrvaloUnekDoc* GetActiveDoc() {
  // The preset window's view when one is pushed, else the active window's; a document that is
  // closing is nobody's active document any more (the host answers null for it).
  ViewHost* host = ViewHost::Get();
  COrvaloUnekView* view = host ? host->ActiveView() : nullptr;
  return view ? view->GetDocument() : nullptr;
}

ZPDoc* GetDocPdf(COrvaloUnekDoc* doc) { return doc ? doc->GetPdfDoc() : nullptr; }

COrvaloUnekView* GetDocView(COrvaloUnekDoc* doc) { return doc ? doc->GetPageView() : nullptr; }

int GetViewCurPage(const COrvaloUnekView* view) { return view ? view->GetCurPageNum() : -1; }

int GetActiveViewCurPage() { return GetViewCurPage(GetDocView(GetActiveDoc())); }

int zpActiveDocGetPageCount() {
  ZPDoc* pdf = GetDocPdf(GetActiveDoc());
  return pdf ? int(zpDocGetPageCount(pdf)) : 0;
}

const char* GetActiveDocPathUtf8() {
  // Owns the text behind the returned pointer. GetActiveDocNameGui comes through here too, so a
  // pointer kept from an earlier call does not outlast a call to that either.
  thread_local std::string path;
  COrvaloUnekDoc* doc = GetActiveDoc();
  if (!doc) return nullptr;
  path = doc->GetPathName();
  return path.empty() ? nullptr : path.c_str();
}

char* GetActiveDocNameGui(char* destination, size_t size) {
  if (!destination || size == 0) return destination;
  destination[0] = 0;
  const char* path = GetActiveDocPathUtf8();
  if (!path) return destination;
  const char* name = std::strrchr(path, '/');
  name = name ? name + 1 : path;
  size_t n = std::strlen(name);
  // Leaves room for the terminator: with size 4, "plan.pdf" becomes "pla".
  if (n >= size) n = size - 1;
  std::memcpy(destination, name, n);
  destination[n] = 0;
  return destination;
}

void InstallActiveDocAccess() { SetActiveDocPathProvider(GetActiveDocPathUtf8); }

void ToggleWaitCursor() {
  // One flag serves all callers, so the calls must come in pairs.
  static bool busy = false;
  busy = !busy;
  if (busy) wxBeginBusyCursor();
  else wxEndBusyCursor();
}

void ShowWarningUtf8(const char* text) { AfxMessageBox(wxString::FromUTF8(text ? text : ""), MB_ICONWARNING); }
