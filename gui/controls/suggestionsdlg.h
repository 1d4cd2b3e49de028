// The feedback form: a suggestion and an optional e-mail address, posted to the vendor's feedback
// page (GetFeedbackAddress).
#pragma once
#include <string>

#include <wx/string.h>

#include "gui/controls/styledwrappers.h"

class wxButton;
class wxTextCtrl;

// The fields the form posts: "Suggestion", "email", "Product", "lang" and "url".
std::string SuggestionFormBody(const wxString& suggestion, const wxString& email, const wxString& product,
                               const wxString& lang, const wxString& url);

class CSuggestionsDHtmlDialog : public CBCGPDialogStyled {
 public:
  // product and lang are the product name and the user-interface language the form sends.
  CSuggestionsDHtmlDialog(wxWindow* parent, const wxString& product, const wxString& lang);
  wxTextCtrl* GetSuggestion() const { return m_pSuggestion; }
  wxTextCtrl* GetEmail() const { return m_pEmail; }
  wxButton* GetSubmit() const { return m_pSubmit; }
  // Posts the form; true when the page took it (the dialog then ends with OK). A failure is told
  // and the dialog stays, with what was typed.
  bool Submit();

 private:
  wxString m_strAddress;
  wxString m_strProduct;
  wxString m_strLang;
  wxTextCtrl* m_pSuggestion = nullptr;
  wxTextCtrl* m_pEmail = nullptr;
  wxButton* m_pSubmit = nullptr;
};
