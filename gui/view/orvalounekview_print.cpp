// Printing from the page view: the print loop's steps over the wx printing framework.
#include "gui/view/orvalounekview_public.h"

#include "runtime/diag.h"

void ViewPrintJobDeleter::operator()(ViewPrintJob* job) const { (void)job; }

void COrvaloUnekView::OnFilePrint() { dvkErrorNotInVersion("COrvaloUnekView::OnFilePrint"); }
void COrvaloUnekView::OnFilePrintDirect() { dvkErrorNotInVersion("COrvaloUnekView::OnFilePrintDirect"); }
void COrvaloUnekView::OnFilePrintPreview() { dvkErrorNotInVersion("COrvaloUnekView::OnFilePrintPreview"); }
bool COrvaloUnekView::OnPreparePrinting(CPrintInfo*) {
  dvkErrorNotInVersion("COrvaloUnekView::OnPreparePrinting");
  return false;
}
void COrvaloUnekView::OnBeginPrinting(wxDC*, CPrintInfo*) { dvkErrorNotInVersion("COrvaloUnekView::OnBeginPrinting"); }
void COrvaloUnekView::OnPrint(wxDC*, CPrintInfo*) { dvkErrorNotInVersion("COrvaloUnekView::OnPrint"); }
void COrvaloUnekView::PrintPage(wxDC*, CPrintInfo*) { dvkErrorNotInVersion("COrvaloUnekView::PrintPage"); }
void COrvaloUnekView::OnEndPrinting(wxDC*, CPrintInfo*) { dvkErrorNotInVersion("COrvaloUnekView::OnEndPrinting"); }
void COrvaloUnekView::OnPrepareDC(wxDC*, CPrintInfo*) { dvkErrorNotInVersion("COrvaloUnekView::OnPrepareDC"); }
bool COrvaloUnekView::OnScrollBy(int, int, bool) {
  dvkErrorNotInVersion("COrvaloUnekView::OnScrollBy");
  return false;
}
