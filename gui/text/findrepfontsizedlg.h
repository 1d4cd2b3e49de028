// The find-and-replace of font sizes: every run of text of the active document in a font ("Any":
// every font) and of a size ("Any": every size) takes a new size, in one Replace All run of the
// find dialogs' base (one undo step, Stop, the count message). The frame makes the window once
// and keeps it; the editor's command presets it from the selected text.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "gui/text/findrepdialog.h"

class CCustFontComboBox;

class wxGauge;
class wxSizer;
struct ZPDoc;

// ---- Rules

// The "&Original Size:" text of a size: "%.1f" with a fractional part, "%.0f" otherwise; empty for
// a size not above 0 (the caller then shows the saved text).
std::string FontSizeSearchText(float size);
// The size a size field asks for: "Any" is 0 (any size), other text its leading decimal number (0
// when it starts with none).
float FontSizeFromField(std::string_view text);
// The names of the document's fonts, each once, without subset prefixes, sorted.
std::vector<std::string> DocumentFontNames(ZPDoc* doc);

// ---- Dialogs

// What the two font dialogs share on the base: the whole document as the span (batches when it
// has more pages than the "Num Batch Pages" preference), a progress bar that follows the engine's
// pages, the Replace All, Close and Help buttons, and no history.
class FindRepFontBaseDlg : public FindRepBaseDlg {
 public:
  explicit FindRepFontBaseDlg(const wxString& section) : FindRepBaseDlg(section) {}
  // Closing hides the window (a run under way is asked to stop instead).
  virtual void OnClose() = 0;

 protected:
  // The window, hidden, with the frame as its owner, named name; controls adds the dialog's own.
  bool CreateFontDialog(ViewHost* frame, const wxString& caption, const char* name,
                        const std::function<void(wxSizer*)>& controls,
                        const char* helpTopic = "FontSize");
  // Before and after the base's run: the question (unless quiet), the progress and Close.
  bool BeginRun(bool quiet);
  void EndRun();
  // The find context over the active document with the font name (kept) and size.
  DVKFind* CreateFontFind(std::string& fontName, float size);
  // The replacement record, emptied of what the last run left.
  ZPReplaceInfo* ResetReplaceInfo();
  // The window's own prepared state: the run button, the status, the view it works on.
  void PrepareToShow(const char* positionName);

  void AddToHistory(wxComboBox*, const wxString&) override {}
  bool IsBatchRun() override;
  void GetPageSpan(int32_t* first, int32_t* last) override;
  void RestartFind(bool, bool) override {}
  COrvaloUnekView* ActivePageView() override;
  wxComboBox* FindCombo() override { return nullptr; }
  wxComboBox* ReplaceCombo() override { return nullptr; }

  wxGauge* m_pProgress = nullptr;
  wxButton* m_pClose = nullptr;
  int m_lastProgressPage = -1;

 private:
  static int FontProgressCallback(const char* message, int32_t page, void* dialog);
};

class FindRepFontSizeDlg : public FindRepFontBaseDlg {
 public:
  FindRepFontSizeDlg();
  ~FindRepFontSizeDlg() override;
  // The window, hidden, with the frame as its owner (named "FindRepFontSizeDlg").
  bool Create(ViewHost* frame);

  // Prepares the dialog for the active document: the selection's font (or "Any") and size (or the
  // size saved when it was last closed); the caller shows it.
  void ShowForSelection(ZPTLSelect* selection, const char* fontName, float size);
  // "Replace All": asks first; quiet (tests) answers yes.
  void OnReplaceAll(bool quiet = false);
  // Closing hides the window and keeps both size fields for the next time.
  void OnClose() override;

  CCustFontComboBox* FontCombo() const { return m_pFont; }
  wxComboBox* FindSizeCombo() const { return m_pFindSize; }
  wxComboBox* NewSizeCombo() const { return m_pNewSize; }

 protected:
  DVKFind* populateFindInfo(bool includeSelection, bool noStartPosition) override;
  void populateReplaceInfo(bool withProgressTicks, bool quiet) override;

 private:
  CCustFontComboBox* m_pFont = nullptr;
  wxComboBox* m_pFindSize = nullptr;
  wxComboBox* m_pNewSize = nullptr;
  std::string m_findFontName;  // tidied; the find context keeps a pointer into it during a run
  bool m_bFontNameCached = false;
  std::string m_initFontName;
  ZPTLSelect* m_pSelection = nullptr;  // the caller's, for the run it was shown for
  float m_initSize = 0;
  float m_findSize = 0, m_newSize = 0;
};

// The frame's active page view with a loaded document; null otherwise.
COrvaloUnekView* FontSearchView(ViewHost* frame);
// The tidied form of a font name as the find compares it; empty for "Any".
std::string FontSearchName(const wxString& text);
