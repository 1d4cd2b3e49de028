// The document object of one document window: the editor document and PDF document it holds, its
// modified flag and path, its navigation history. This form holds no loaded document yet: opening
// and creating documents records "not available in this version", and every query answers for a
// document that is not loaded.
#pragma once
#include <span>
#include <string>

#include <wx/docview.h>

#include "platform/gui/cmdtarget.h"

struct DVKDoc;
struct ZPDoc;
class COrvaloUnekView;

class COrvaloUnekDoc : public wxDocument, public CCmdTarget {
 public:
  COrvaloUnekDoc();
  ~COrvaloUnekDoc() override;

  // The editor document and its PDF document; null unless the document is loaded.
  DVKDoc* GetEditorDoc() const;
  ZPDoc* GetPdfDoc() const;
  // The first view of the document that is a page view; null when none.
  COrvaloUnekView* GetPageView() const;
  // The page count of the editor document as the views know it (0 when nothing is loaded).
  int GetPageCount() const;
  // The file the loaded document came from (UTF-8, empty when nothing is loaded) and the password
  // that opened it (empty: none); the view's renderer opens its own copy of the file with them.
  std::string GetLoadedPath() const;
  const std::string& GetOpenPassword() const;

  // Loading has finished (never, in this form).
  bool IsLoaded() const { return m_bLoaded; }
  // Set while the document closes; such a document is never the frame's document.
  bool IsClosing() const { return m_bClosing; }
  void SetClosing(bool closing) { m_bClosing = closing; }

  void SetModifiedFlag(bool modified = true) { Modify(modified); }
  // The file path in UTF-8, empty for a document never saved.
  std::string GetPathName() const;
  void SetPathName(const std::string& path, bool addToRecentFiles = true);

  // Navigation history (page and zoom); empty until pages can be shown.
  bool CanHistoryBack() const { return false; }
  bool CanHistoryForward() const { return false; }
  int HistoryBack();
  int HistoryForward();
  int AddHistory();

  // Opening and creating record "not available in this version" and fail.
  bool OnOpenDocument(const wxString& path) override;
  bool OnNewDocument() override;
  bool OnSaveDocument(const wxString& path) override;

  // The document's own command map (searched after the view's, before the frame's); this form
  // binds nothing, so every command passes on.
  static std::span<const CmdMapEntry<COrvaloUnekDoc>> GetMessageMap();
  bool OnCmdMsg(unsigned id, unsigned code, CCmdUI* ui) override;

 private:
  bool m_bLoaded = false;
  bool m_bClosing = false;
  std::string m_path;
  std::string m_openPassword;
};
