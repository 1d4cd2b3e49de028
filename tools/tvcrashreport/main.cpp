// tvcrashreport: the small program the next start of TaveloPDF runs when the last run left a crash
// report. It shows the report (the version, the signal, where the program stopped; nothing of
// the user's documents) and lets the user send it to the address the installation names, or not;
// either way the report is then removed, so it is offered once.
//
//   tvcrashreport PROGRAM REPORT [ADDRESS]
//
// With TAVELO_TEST_STATE=DIR it writes DIR/crashreporter.txt once its window is shown (title,
// report path, address, the report's first line) and closes as "Don't Send" does.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "runtime/diag.h"
#include "runtime/global.h"
#include "runtime/http.h"

namespace {

constexpr long kSendSeconds = 30;

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// POSTs the report as plain text; whether the service took it (status 2xx).
bool sendReport(const std::string& address, const std::string& report, std::string* why) {
  dvkGlobalInitKeys();
  dvkGlobalCreate();
  const DVKHttpHeader type{"Content-Type", "text/plain; charset=UTF-8", false};
  DVKHttpRequest request;
  request.url = address.c_str();
  request.post = true;
  request.headers = &type;
  request.headerCount = 1;
  request.bodyFile = report.c_str();
  request.connectSeconds = kSendSeconds;
  request.stallSeconds = kSendSeconds;
  const int rc = dvkHttpRequest(&request);
  if (rc == 0 && request.status >= 200 && request.status < 300) return true;
  *why = rc != 0 ? std::string(dvkErrorGetMessage()) : "the service answered " + std::to_string(request.status);
  return false;
}

class CrashReportDialog : public wxDialog {
 public:
  CrashReportDialog(const wxString& program, const std::string& report, const std::string& address)
      : wxDialog(nullptr, wxID_ANY, program + " Crash Report"), m_report(report), m_address(address) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* intro = new wxStaticText(
        this, wxID_ANY,
        program + " ended unexpectedly the last time it ran. It wrote the report below: the program's version, "
                  "the system and where the program stopped. Nothing of your documents is in it.");
    intro->Wrap(FromDIP(520));
    column->Add(intro, 0, wxALL, FromDIP(10));
    auto* text = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(readAll(report)), wxDefaultPosition,
                                FromDIP(wxSize(560, 260)), wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    column->Add(text, 1, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(10));
    if (address.empty()) {
      column->Add(new wxStaticText(this, wxID_ANY, "No address to send reports to is set in this installation."), 0,
                  wxALL, FromDIP(10));
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* send = new wxButton(this, wxID_OK, "&Send Report");
    send->Enable(!address.empty());
    buttons->Add(send, 0, wxRIGHT, FromDIP(6));
    buttons->Add(new wxButton(this, wxID_CANCEL, "&Don't Send"), 0);
    column->Add(buttons, 0, wxALIGN_RIGHT | wxALL, FromDIP(10));
    SetSizerAndFit(column);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSend(); }, wxID_OK);
  }

  void OnSend() {
    std::string why;
    if (!sendReport(m_address, m_report, &why)) {
      wxMessageBox("The report could not be sent: " + wxString::FromUTF8(why), GetTitle(), wxOK | wxICON_EXCLAMATION, this);
      return;
    }
    EndModal(wxID_OK);
  }

 private:
  std::string m_report, m_address;
};

class CrashReportApp : public wxApp {
 public:
  bool OnInit() override {
    if (argc < 3) {
      fprintf(stderr, "usage: tvcrashreport PROGRAM REPORT [ADDRESS]\n");
      return false;
    }
    const wxString program = argv[1];
    const std::string report = argv[2].utf8_string();
    const std::string address = argc > 3 ? argv[3].utf8_string() : std::string();
    if (access(report.c_str(), R_OK) != 0) return false;
    CrashReportDialog dialog(program, report, address);
    const char* state = getenv("TAVELO_TEST_STATE");
    wxTimer told;
    if (state && *state) {
      // A test sees the window shown, then it closes as Don't Send does.
      told.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!dialog.IsShownOnScreen()) return;
        told.Stop();
        std::ofstream out(std::string(state) + "/crashreporter.txt");
        const std::string text = readAll(report);
        out << dialog.GetTitle().utf8_string() << "\n" << report << "\n" << address << "\n"
            << text.substr(0, text.find('\n')) << "\n";
        out.close();
        dialog.EndModal(wxID_CANCEL);
      });
      told.Start(50);
    }
    dialog.ShowModal();
    // Sent or not, the report has been offered.
    unlink(report.c_str());
    return false;
  }
};

}  // namespace

wxIMPLEMENT_APP(CrashReportApp);
