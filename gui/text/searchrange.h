// The "Search Range" dialog of the find and replace dialogs: where a search looks (the selected
// text, the current story, the current page, the document, every document of the portfolio, or a
// range of pages) and which pages of a range count (even or odd ones only). Each find dialog keeps
// one, shows it modally from its range link and shows its summary on that link. The rules of the
// summary and of a valid page range are plain functions, so that tests reach them without a display.
#pragma once
#include <cstdint>

#include <wx/string.h>

#include "gui/controls/styledwrappers.h"

class wxChoice;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

// The scope of a search, in the order of the dialog's radio buttons.
enum SearchScope : int32_t {
  SEARCH_SELECTION = 0,
  SEARCH_STORY = 1,
  SEARCH_PAGE = 2,
  SEARCH_DOCUMENT = 3,
  SEARCH_PORTFOLIO = 4,
  SEARCH_PAGE_RANGE = 5,
};
// Which pages of a range count: all, page numbers 2, 4, 6 ... or 1, 3, 5 ... (named apart from the
// page dialogs' "Restrict to:" choice, whose enumerators differ).
enum SearchPageRestriction : int32_t { RESTRICT_NONE = 0, RESTRICT_EVEN = 1, RESTRICT_ODD = 2 };

// The page count that stands for no single document (the portfolio searches).
constexpr int32_t kNoSingleDocument = 9999;

// ---- Rules (no display) ----------------------------------------------------------------------------

// The link's text: "Search " and the scope ("selected text only", "current story only", "current
// page only", "all pages in current document", "all pages in all documents in portfolio", "pages F -
// L"), the scopes 3 to 5 followed by " even pages only" or " odd pages only".
wxString SearchRangeSummary(int32_t scope, int32_t restriction, const wxString& first, const wxString& last);
// The page number a range field holds, as the dialog reads it: the decimal digits it starts with
// after white space (0 for none).
int32_t SearchRangePage(const wxString& text);
// Whether a page range may be taken: first and last decimal numbers with first not 0, last not
// below first and the page count not below last. Only scope 5 is checked.
bool SearchRangeValid(int32_t scope, const wxString& first, const wxString& last, int32_t pageCount);

// ---- The dialog ------------------------------------------------------------------------------------

class CPageRange : public CBCGPDialogStyled {
 public:
  explicit CPageRange(wxWindow* owner);

  // Shows the dialog with the members; after OK they hold what the user chose. IDOK or IDCANCEL.
  int DoModal() override;
  // The summary from the members.
  void UpdateSummary();

  wxString m_summary = "Search all pages in current document";
  wxString m_first, m_last;
  int32_t m_scope = SEARCH_DOCUMENT;
  int32_t m_restriction = RESTRICT_NONE;
  int32_t m_nPageCount = 1;
  bool m_bPortfolio = false;

  // For tests: the controls of the open dialog (null while it is not made).
  wxRadioButton* ScopeButton(int32_t scope) const { return scope >= 0 && scope < 6 ? m_pScope[scope] : nullptr; }
  wxTextCtrl* FirstField() const { return m_pFirst; }
  wxTextCtrl* LastField() const { return m_pLast; }
  wxChoice* RestrictChoice() const { return m_pRestrict; }
  // OK: the controls into the members when the range is valid (else the message and the dialog
  // stays open); true when it ends.
  bool TakeControls();
  // OK, also when the dialog is answered without its buttons.
  bool TransferDataFromWindow() override { return TakeControls(); }

 private:
  void Build();
  void PutControls();
  void EnableRestriction();

  wxWindow* m_pOwner = nullptr;
  wxRadioButton* m_pScope[6] = {};
  wxTextCtrl* m_pFirst = nullptr;
  wxTextCtrl* m_pLast = nullptr;
  wxStaticText* m_pCount = nullptr;
  wxChoice* m_pRestrict = nullptr;
};
