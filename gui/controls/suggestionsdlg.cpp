// The feedback form.
#include "gui/controls/suggestionsdlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/controls/vendoraddresses.h"
#include "gui/controls/webaccess.h"
#include "platform/gui/msgbox.h"

// Pairs each value, as UTF-8, with the field name the form posts it under. An empty e-mail is
// still listed as an empty field, so the set of fields does not vary.
std::string SuggestionFormBody(const wxString& suggestion, const wxString& email, const wxString& product,
                               const wxString& lang, const wxString& url) {
  return FormUrlEncode({{"Suggestion", suggestion.utf8_string()},
                        {"email", email.utf8_string()},
                        {"Product", product.utf8_string()},
                        {"lang", lang.utf8_string()},
                        {"url", url.utf8_string()}});
}

// The address is read once here. The notice, the state of Submit and the post all use that copy,
// so a setting changed while the dialog is open does not affect it. Tab order follows the order of
// creation: suggestion, e-mail, Cancel, Submit.
CSuggestionsDHtmlDialog::CSuggestionsDHtmlDialog(wxWindow* parent, const wxString& product, const wxString& lang)
    : CBCGPDialogStyled(parent, wxID_ANY, "Feedback"), m_strAddress(GetFeedbackAddress()), m_strProduct(product),
      m_strLang(lang) {
  const int gap = FromDIP(8);
  const int width = FromDIP(420);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto addText = [&](const wxString& label) {
    auto* line = new wxStaticText(this, wxID_ANY, wxString());
    // SetLabelText shows an ampersand literally, where SetLabel would take it as a mnemonic. Wrap
    // works on the text already set, so it comes second.
    line->SetLabelText(label);
    line->Wrap(width);
    column->Add(line, 0, wxLEFT | wxRIGHT | wxTOP, gap);
  };
  addText("If you have any suggestions for improving this software please write them in the space below. When "
          "finished, press \"Submit\" to send your comments (anonymously) to us.");
  m_pSuggestion = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
  m_pSuggestion->SetName("Suggestion");
  // Eight rows of text.
  m_pSuggestion->SetMinSize(wxSize(width, m_pSuggestion->GetCharHeight() * 8 + FromDIP(12)));
  column->Add(m_pSuggestion, 1, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, gap);
  addText("Please enter your email address in case we need to contact you regarding your suggestion (optional).");
  m_pEmail = new wxTextCtrl(this, wxID_ANY);
  m_pEmail->SetName("email");
  column->Add(m_pEmail, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, gap);
  if (m_strAddress.empty())
    addText("No feedback address is set in this installation, so suggestions cannot be sent from here.");
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxRIGHT, gap);
  // With wxID_ANY instead of wxID_OK the toolkit does not close the dialog by itself; the handler
  // below ends it only when Submit returns true.
  m_pSubmit = new wxButton(this, wxID_ANY, "Submit");
  m_pSubmit->Enable(!m_strAddress.empty());
  buttons->Add(m_pSubmit);
  column->Add(buttons, 0, wxALL | wxEXPAND, gap);
  SetSizerAndFit(column);
  m_pSubmit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (Submit()) EndModal(wxID_OK);
  });
  ApplyVisualManagerStyle();
  CentreOnParent();
}

bool CSuggestionsDHtmlDialog::Submit() {
  // Submit is public and can be called without the button, so the disabled button alone does not
  // keep an empty address from being posted to.
  if (m_strAddress.empty()) return false;
  const std::string body =
      SuggestionFormBody(m_pSuggestion->GetValue(), m_pEmail->GetValue(), m_strProduct, m_strLang, m_strAddress);
  std::string reply;
  CWebAccess web;
  int rc = 0;
  {
    // The inner scope restores the cursor before a message box opens.
    wxBusyCursor busy;
    rc = web.PostRequest(m_strAddress, body.c_str(), &reply);
  }
  if (rc != WEB_OK) {
    wxString message = "Your suggestion could not be sent.";
    // After a bad status the reply is left out of the message; after any other failure it is
    // appended when there is one.
    if (rc != WEB_BAD_STATUS && !reply.empty()) message += "\n" + wxString::FromUTF8(reply);
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  AfxMessageBox("Thank you: your suggestion has been sent.", MB_OK | MB_ICONINFORMATION);
  return true;
}
