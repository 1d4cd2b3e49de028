// libFuzzer target: arbitrary bytes as the program's arguments (split at zero bytes), parsed the way
// start-up parses them, with the file-tail rules of the "*page=N*action" form.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gui/controls/unekcommandlineinfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::vector<std::string> args{"TaveloPDF"};
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(char(data[i]));
    }
  }
  args.push_back(current);
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());

  CUnekCommandLineInfo info;
  ParseCommandLine(info, int(argv.size()), argv.data());
  wxString fileText = info.m_strFileName;
  wxString tail;
  int page = -1, command = -1;
  if (SplitFileTail(fileText, tail)) ParseStartTail(tail, &page, &command);
  return 0;
}
