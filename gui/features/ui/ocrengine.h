// The window's text recognition and scanning commands over the engine's OCR controller: Recognise
// Text on pages of the open document, Create PDF From Scanner and Insert From Scanner. The main
// frame holds one; the engine objects live from the first command to the frame's end.
#pragma once
#include <cstdint>

#include "content/pictures/zpocr.h"

class CCreateFromScannerDlg;
class COCRDlg;
class COCRProgDialog;
class COrvaloUnekView;
class wxWindow;

class COcrEngine {
 public:
  COcrEngine();
  ~COcrEngine();
  COcrEngine(const COcrEngine&) = delete;
  COcrEngine& operator=(const COcrEngine&) = delete;

  int Start();
  // The dialog's language and PDF style. 0 or an error code.
  int ApplyOptions(const COCRDlg& dialog);
  // The run the progress dialog executes (mode 1: the scanned pages, else the document's).
  int Run(struct DVKProgress* progress, COCRProgDialog* dialog);

  // Recognise Text: the dialog, then the run over its range. 0 also when the dialog is cancelled
  // or there is no document; DVK_ERR_CANCEL when the run was stopped; else the run's result.
  int RecogniseDocument(COrvaloUnekView* view, int currentPage);
  // The scanner commands: the device list, the dialog, then scans until the user stops. 0 when
  // the dialog is cancelled; DVK_ERR_CANCEL when a scan or a run was stopped.
  int CreateFromScanner(COrvaloUnekView* view);
  int InsertFromScanner(COrvaloUnekView* view);
  // Scans with the dialog's choices into pages, asking "Continue Scanning?" after each scan.
  int ScanAndRecognise(COrvaloUnekView* view, CCreateFromScannerDlg& dialog);

  ZPOcrEngine& Record() { return m_engine; }
  // The view whose document receives the pages (null: a scan opens a new document).
  COrvaloUnekView* m_pView = nullptr;
  COCRProgDialog* m_pDialog = nullptr;
  wxWindow* m_pParent = nullptr;

 private:
  int RunInDialog(const wxString& title);
  ZPOcrEngine m_engine;
};

// What the frame shows after a command's result; nothing for 0 and for a cancellation.
void ShowOcrCommandError(int result, const char* message);
