// The files a producer script writes into a folder, made when a suite first asks for them and kept
// for the rest of the test program (removed at its end, or when a suite drops them): the script
// starts pdflatex, LibreOffice or Ghostscript, which is too slow to do for every test.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "tool_testutil.h"

class ToolFiles {
 public:
  // script is under tests/ ("tools/type_producers.py"); it runs as "script ARGS FOLDER".
  ToolFiles(std::string script, std::string args) : script_(std::move(script)), args_(std::move(args)) {}

  // Whether the script has run since the files were last dropped.
  bool ran() const { return dir_ != nullptr; }
  // Runs the script unless it ran already; how it ended.
  const ToolRun& make() {
    if (!dir_) {
      dir_ = std::make_unique<TempDir>();
      std::string command = "/usr/bin/python3 " + q(testFile(script_)) + " ";
      if (!args_.empty()) command += args_ + " ";
      result_ = run(command + q(dir_->path));
    }
    return result_;
  }
  // The folder the script wrote into (made first).
  const std::string& folder() {
    make();
    return dir_->path;
  }
  // A file the script made; "" when it did not end well.
  std::string file(const std::string& name) { return make().status == 0 ? dir_->file(name) : ""; }
  // A path in the folder, however the script ended: for files of the script's own listing, and
  // for what a test keeps beside them.
  std::string path(const std::string& name) { return folder() + "/" + name; }
  // Removes the files; the next use runs the script again.
  void drop() {
    dir_.reset();
    result_ = ToolRun();
  }

 private:
  std::string script_, args_;
  std::unique_ptr<TempDir> dir_;
  ToolRun result_;
};

// The one ToolFiles of a script and its arguments in this program, so that suites sharing a script
// share its files.
inline ToolFiles& toolFiles(const std::string& script, const std::string& args = "") {
  static std::map<std::pair<std::string, std::string>, ToolFiles> all;
  auto found = all.find({script, args});
  if (found == all.end()) found = all.emplace(std::make_pair(script, args), ToolFiles(script, args)).first;
  return found->second;
}
