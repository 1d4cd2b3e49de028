// The state the window tests read: with TAVELO_TEST_STATE=DIR the program, once its frame is shown
// and idle, writes DIR/frame.png (the frame as drawn) and DIR/state.json (frame, menus, bars,
// panes, status texts, windows, messages shown), then runs the command ids listed in
// TAVELO_TEST_COMMANDS ("57665" quits) and writes the state again after each hand-off. Message
// boxes are answered OK and recorded instead of waiting for a click. Not a user feature.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/tokenzr.h>

#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/shell/singleinstance.h"
#include "platform/gui/msgbox.h"

namespace {

std::vector<std::string> g_messages;
std::vector<std::string> g_commandResults;

const char* stateFolder() {
  const char* dir = getenv("TAVELO_TEST_STATE");
  return dir && dir[0] ? dir : nullptr;
}

std::string quoted(const wxString& text) {
  std::string out = "\"";
  for (unsigned char c : std::string(text.utf8_str().data())) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

std::string list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); i++) out += (i ? ", " : "") + items[i];
  return out + "]";
}

// Replaces name in dir through a temporary file, so a reader never sees half a file.
void writeFile(const std::string& dir, const char* name, const std::string& text) {
  std::string target = dir + "/" + name, temporary = target + ".part";
  FILE* f = fopen(temporary.c_str(), "w");
  if (!f) return;
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = fclose(f) == 0 && ok;
  if (ok) rename(temporary.c_str(), target.c_str());
  else remove(temporary.c_str());
}

// The frame as it is on the screen (the display is the tests' own X server).
void writeScreenshot(CMainFrame* frame, const std::string& dir) {
  wxSize size = frame->GetSize();
  if (size.x <= 0 || size.y <= 0) return;
  wxBitmap bitmap(size);
  {
    wxMemoryDC memory(bitmap);
    wxScreenDC screen;
    wxPoint at = frame->GetScreenPosition();
    memory.Blit(0, 0, size.x, size.y, &screen, at.x, at.y);
  }
  std::string target = dir + "/frame.png", temporary = dir + "/frame.part.png";
  if (bitmap.ConvertToImage().SaveFile(temporary, wxBITMAP_TYPE_PNG)) rename(temporary.c_str(), target.c_str());
}

std::string frameState(CMainFrame* frame) {
  std::string json = "{\n";
  const char* display = getenv("DISPLAY");
  const char* authority = getenv("XAUTHORITY");
  json += "  \"process\": {\"pid\": " + std::to_string(getpid()) + ", \"display\": " + quoted(display ? display : "") +
          ", \"xauthority\": " + quoted(authority ? authority : "") + "},\n";
  json += "  \"frame\": {\"shown\": " + std::string(frame->IsShownOnScreen() ? "true" : "false") +
          ", \"title\": " + quoted(frame->GetTitle()) + ", \"width\": " + std::to_string(frame->GetSize().x) +
          ", \"height\": " + std::to_string(frame->GetSize().y) + "},\n";
  std::vector<std::string> menus;
  for (const wxString& title : frame->GetMenuTitles()) menus.push_back(quoted(title));
  json += "  \"menus\": " + list(menus) + ",\n";
  std::vector<std::string> toolbars;
  for (const FrameBarState& bar : frame->GetBarStates()) {
    char place[120];
    snprintf(place, sizeof place, "\"top\": %s, \"row\": %d, \"position\": %d, \"shown\": %s, \"tools\": %zu",
             bar.top ? "true" : "false", bar.row, bar.position, bar.shown ? "true" : "false", bar.commands.size());
    toolbars.push_back("{\"name\": " + quoted(bar.name) + ", \"caption\": " + quoted(bar.caption) + ", " + place + "}");
  }
  json += "  \"toolbars\": " + list(toolbars) + ",\n";
  std::vector<std::string> panes;
  for (const FramePaneState& pane : frame->GetPaneStates())
    panes.push_back("{\"name\": " + quoted(pane.name) + ", \"caption\": " + quoted(pane.caption) +
                    ", \"shown\": " + (pane.shown ? "true" : "false") + "}");
  json += "  \"panes\": " + list(panes) + ",\n";
  std::vector<std::string> status;
  for (const wxString& text : frame->GetStatusTexts()) status.push_back(quoted(text));
  json += "  \"status\": " + list(status) + ",\n";
  std::vector<std::string> windows;
  for (const wxString& title : frame->GetWindowTitles()) windows.push_back(quoted(title));
  json += "  \"windows\": " + list(windows) + ",\n";
  json += "  \"messages\": " + list(g_messages) + ",\n";
  json += "  \"commands\": " + list(g_commandResults) + "\n}\n";
  return json;
}

}  // namespace

void COrvaloUnekApp::InstallTestHooks() {
  if (!stateFolder()) return;
  wxImage::AddHandler(new wxPNGHandler);
  SetMessageBoxHook([](const wxString& text, unsigned) {
    g_messages.push_back(quoted(text));
    return IDOK;
  });
}

void COrvaloUnekApp::WriteTestState() {
  const char* dir = stateFolder();
  CMainFrame* frame = GetMainFrame();
  if (!dir || !frame || !m_bFirstIdleSeen) return;
  frame->Update();  // pending paints first, so the picture is of the drawn frame
  writeFile(dir, "state.json", frameState(frame));
  writeScreenshot(frame, dir);
}

void COrvaloUnekApp::RunTestCommands() {
  const char* dir = stateFolder();
  if (!dir) return;
  WriteTestState();
  const char* commands = getenv("TAVELO_TEST_COMMANDS");
  if (!commands) return;
  for (const wxString& item : wxStringTokenize(commands, ", ")) {
    unsigned long id = 0;
    CMainFrame* frame = GetMainFrame();
    if (!item.ToULong(&id) || !frame) continue;
    wxCommandEvent command(wxEVT_MENU, int(id));
    command.SetEventObject(frame);
    bool handled = frame->ProcessWindowEvent(command);
    g_commandResults.push_back("{\"id\": " + std::to_string(id) + ", \"handled\": " + (handled ? "true" : "false") + "}");
    // The quit command may have closed the frame; what ran is still worth a record.
    writeFile(dir, "commands.json", list(g_commandResults) + "\n");
  }
  WriteTestState();
}
