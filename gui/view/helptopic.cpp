// Help topics through the desktop's opener.
#include "gui/view/helptopic.h"

#include <wx/button.h>
#include <wx/event.h>
#include <wx/window.h>

#include "gui/controls/desktopopen.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"

namespace {
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string setting(const char* key) {
  const std::string value = GetProfileString("Settings", key).Strip(wxString::both).utf8_string();
  // Only web pages are opened: the opener would run whatever else it was handed.
  return IsWebAddress(value) ? value : std::string();
}

// The user-interface language; false without an application object.
bool languageCode(std::string* code) {
  const ViewAppState* app = GetViewAppState();
  if (app) *code = app->m_strGuiLanguageCode.utf8_string();
  return app != nullptr;
}
}  // namespace

std::string HelpTopicAddress(const std::string& base, const char* languageCode, const char* topic) {
  if (!topic || !*topic || base.empty()) return {};
  std::string address = base;
  if (languageCode) replaceAll(address, "[lc]", languageCode);
  // As the C locale lower-cases: the address is ASCII where it matters.
  for (char& c : address)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (address.find(".htm") != std::string::npos) return address + "?" + topic;
  return address + "/" + topic + ".html";
}

std::string GetHelpBaseAddress() {
  std::string host = setting("HelpHost");
  if (host.empty()) return {};
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host + "/help/0774/[lc]";
}

bool ShowHelpTopic(const char* topic) {
  if (!topic || !*topic) return false;
  const std::string base = GetHelpBaseAddress();
  if (base.empty()) {
    AfxMessageBox("No help location is set in this installation.", MB_ICONINFORMATION);
    return false;
  }
  // As the shell's open verb: whether the browser started is not reported.
  std::string code;
  const bool known = languageCode(&code);
  return OpenWithDesktopOpener(HelpTopicAddress(base, known ? code.c_str() : nullptr, topic)) >= 0;
}

void ShowTechnicalSupport() {
  std::string address = setting("SupportAddress");
  if (address.empty()) {
    AfxMessageBox("No address is set for technical support in this installation.", MB_ICONINFORMATION);
    return;
  }
  if (std::string code; languageCode(&code)) replaceAll(address, "[lc]", code);
  if (OpenWithDesktopOpener(address) != 0)
    AfxMessageBox(wxString::Format("For technical support use:\n\n%s", wxString::FromUTF8(address)), MB_OK);
}

void BindHelpTopic(wxWindow* dialog, wxWindow* helpButton, const char* topic) {
  const std::string name = topic ? topic : "";
  if (helpButton) helpButton->Bind(wxEVT_BUTTON, [name](wxCommandEvent&) { ShowHelpTopic(name.c_str()); });
  // The char hook sees every key of the dialog's controls first.
  dialog->Bind(wxEVT_CHAR_HOOK, [name](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_F1 && !event.HasAnyModifiers()) {
      ShowHelpTopic(name.c_str());
      return;
    }
    event.Skip();
  });
}
