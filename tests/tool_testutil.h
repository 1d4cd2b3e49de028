// Running the engine's programs and the outside programs that make and judge test files (qpdf,
// Ghostscript, img2pdf, poppler's tools, python3), and reading and writing the files they use.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testutil.h"

extern char** environ;

// Whether this is the sanitizer build, whose shadow memory and quarantine are no measure of a
// program's memory (GCC names AddressSanitizer one way, clang another).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVELO_TEST_CLANG_ASAN 1
#endif
#endif
#ifndef TAVELO_TEST_CLANG_ASAN
#define TAVELO_TEST_CLANG_ASAN 0
#endif
#if defined(__SANITIZE_ADDRESS__) || TAVELO_TEST_CLANG_ASAN
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif

// What a command printed and how it ended (-1 when it could not run or did not exit).
struct ToolRun {
  int status = -1;
  std::string out;
};

// Runs a shell command; out holds its standard output only (standard error stays the test's,
// unless the command redirects it itself).
inline ToolRun runStdout(const std::string& command) {
  ToolRun r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[8192];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
  int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// How a child program ended (-1 when it could not run or did not exit), its standard error and
// its peak resident memory.
struct MeasuredRun {
  int status = -1;
  std::string err;
  long peakKb = 0;
};

inline std::string readFile(const std::string& path);

// Runs args (no shell) with standard output thrown away and standard error kept in errFile. The
// peak is measured by /usr/bin/time, which starts the program from its own small process: a child
// spawned straight from this one shares its memory until exec, and the kernel counts this whole
// test process's peak, grown by the tests run before, as the child's.
inline MeasuredRun runMeasured(const std::vector<std::string>& args, const std::string& errFile) {
  MeasuredRun r;
  const std::string peakFile = errFile + ".peak";
  std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", peakFile};
  timed.insert(timed.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (const std::string& a : timed) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) return r;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // time writes "Command exited with non-zero status N" before the figure when the program failed.
  const std::string peak = readFile(peakFile);
  const size_t end = peak.find_last_not_of('\n');
  const size_t line = end == std::string::npos ? std::string::npos : peak.rfind('\n', end);
  r.peakKb = std::atol(peak.c_str() + (line == std::string::npos ? 0 : line + 1));
  r.err = readFile(errFile);
  return r;
}

// Runs a shell command; out holds its standard output and standard error.
inline ToolRun run(const std::string& command) { return runStdout(command + " 2>&1"); }

// Whether a program of that name is on the PATH.
inline bool have(const char* tool) {
  return runStdout(std::string("command -v ") + tool + " >/dev/null 2>&1").status == 0;
}

// The text quoted as one word for the shell.
inline std::string q(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The bytes of a file; empty when it cannot be read.
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs the engine's command-line program with the arguments (already quoted); out holds both
// of its output streams.
// GLib, GTK and the scanner backends SANE loads are built without frame pointers: the sanitizer
// build's fast unwinder stops at their frames (or, for a backend unloaded since, names no module),
// and the leak suppressions, which name their functions and libraries, would not match. Programs on
// a display and scanner runs unwind slowly, unless the run names its own unwinding (a long session
// that looks for memory errors, not leaks, unwinds fast: the slow unwinder is most of its time).
inline std::string SlowUnwindAsanOptions() {
  const char* options = std::getenv("ASAN_OPTIONS");
  std::string value = options && *options ? std::string(options) : std::string();
  if (value.find("fast_unwind_on_malloc=") != std::string::npos) return value;
  return (value.empty() ? value : value + ":") + "fast_unwind_on_malloc=0";
}

// A scanner backend SANE unloaded names no module at all, however slowly unwound: this preload keeps
// unloaded libraries mapped (tests/tools/keepmodules.cpp), so the suppressions can name them.
inline std::string KeepModulesPreload() {
  const std::string shim = taveloBuildDir() + "/tests/tvkeepmodules.so";
  return access(shim.c_str(), R_OK) == 0 ? "LD_PRELOAD=" + q(shim) + " " : std::string();
}

inline ToolRun tvtool(const std::string& args) { return run(taveloBinDir() + "/tvtool " + args); }

// Ghostscript on PostScript given on its command line; options name the device and its settings
// ("-sDEVICE=png16m -r20 -g120x80"), out the file written.
inline ToolRun ghostscript(const std::string& options, const std::string& out, const std::string& postscript) {
  return run("gs -q -dNOPAUSE -dBATCH " + options + " -sOutputFile=" + q(out) + " -c " + q(postscript));
}

// A PDF written by Ghostscript from the PostScript.
inline ToolRun ghostscriptPdf(const std::string& out, const std::string& postscript) {
  return ghostscript("-sDEVICE=pdfwrite", out, postscript);
}

// A 120x80 PNG picture holding a red rectangle on white.
inline ToolRun redRectanglePng(const std::string& out) {
  return ghostscript("-sDEVICE=png16m -r20 -g120x80", out, "1 0 0 setrgbcolor 10 10 60 40 rectfill showpage");
}

// Copies of a PDF that qpdf encrypts with the user password "user" and the owner password "owner"
// in each way readers meet (RC4 40-bit, AES 128-bit, AES 256-bit), written in dir as enc0.pdf ...;
// each paired with qpdf's options. A copy qpdf could not make is left out.
inline std::vector<std::pair<std::string, std::string>> qpdfEncryptedCopies(const TempDir& dir,
                                                                          const std::string& file) {
  std::vector<std::pair<std::string, std::string>> copies;
  for (const char* options : {"--allow-weak-crypto --encrypt user owner 40", "--encrypt user owner 128 --use-aes=y",
                              "--encrypt user owner 256"}) {
    std::string out = dir.file("enc" + std::to_string(copies.size()) + ".pdf");
    if (run(std::string("qpdf ") + options + " -- " + q(file) + " " + q(out)).status == 0)
      copies.emplace_back(options, out);
  }
  return copies;
}

// qpdf's page count (after its warnings about a damaged file); -1 when it gives none.
inline int qpdfPages(const std::string& file) {
  ToolRun r = run("qpdf --show-npages " + q(file));
  std::istringstream lines(r.out);
  std::string line;
  int pages = -1;
  while (std::getline(lines, line))
    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) pages = std::stoi(line);
  return r.status == 0 || r.status == 3 ? pages : -1;
}

// A file kept with the tests, named from the tests folder ("document/qpdf_labels.py").
inline std::string testFile(const std::string& name) { return taveloTestDir() + "/" + name; }

// The text of each page of a PDF as pdftotext reads it (opened with the user password if given),
// without the spaces and line breaks around it.
inline std::vector<std::string> pdfPageTexts(const std::string& file, const std::string& password = "") {
  ToolRun r = runStdout("pdftotext -q " + (password.empty() ? "" : "-upw " + q(password) + " ") + q(file) +
                        " - 2>/dev/null");
  std::vector<std::string> pages;
  size_t start = 0;
  for (size_t end; (end = r.out.find('\f', start)) != std::string::npos; start = end + 1) {
    std::string page = r.out.substr(start, end - start);
    size_t a = page.find_first_not_of(" \n");
    pages.push_back(a == std::string::npos ? "" : page.substr(a, page.find_last_not_of(" \n") - a + 1));
  }
  return pages;
}

// The fonts pages first..last of a PDF use as pdffonts lists them (name, type, encoding and
// whether embedded, subset and with a ToUnicode map), one line each without the object number, in
// sorted order: what a save must keep of fonts it did not touch.
inline std::vector<std::string> pdfFontLines(const std::string& file, int first, int last) {
  ToolRun r = runStdout("pdffonts -f " + std::to_string(first) + " -l " + std::to_string(last) + " " + q(file) +
                        " 2>/dev/null");
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("name ", 0) == 0 || line.rfind("----", 0) == 0 || line.size() < 8) continue;
    // The last two columns are the object number and generation.
    size_t end = line.find_last_not_of(' ');
    for (int column = 0; column < 2 && end != std::string::npos; column++) {
      end = line.find_last_of(' ', end);
      end = end == std::string::npos ? end : line.find_last_not_of(' ', end);
    }
    lines.push_back(line.substr(0, end == std::string::npos ? 0 : end + 1));
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// qpdf's view of a file's form fields, one widget a line as tests/tools/formfields_qpdf.py prints
// them (qpdf's warnings allowed: hyperref's forms draw some); {"qpdf failed"} when qpdf gives no JSON.
inline std::vector<std::string> qpdfFormLines(const TempDir& dir, const std::string& file) {
  const std::string json = dir.file("form.json");
  const int status = runStdout("qpdf --json " + q(file) + " > " + q(json) + " 2>/dev/null").status;
  if (status != 0 && status != 3) return {"qpdf failed"};
  std::vector<std::string> lines;
  std::istringstream out(runStdout("/usr/bin/python3 " + q(testFile("tools/formfields_qpdf.py")) + " " + q(json)).out);
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  return lines;
}

// The field lines of `tvtool form-fields` (names, types and values), one a line.
inline std::string tvtoolFieldLines(const std::string& file) {
  const ToolRun r = tvtool("form-fields " + q(file));
  std::string out;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("field ", 0) == 0) out += line + "\n";
  return out;
}

// What tests/tools/formadd_qpdf.py prints in its mode (dr, widgets, parents) about qpdf's JSON of
// a file; "qpdf failed" when qpdf gives no JSON.
inline std::string qpdfFormFacts(const TempDir& dir, const std::string& mode, const std::string& file) {
  const std::string json = dir.file("facts.json");
  const int status = runStdout("qpdf --json " + q(file) + " > " + q(json) + " 2>/dev/null").status;
  if (status != 0 && status != 3) return "qpdf failed";
  return runStdout("/usr/bin/python3 " + q(testFile("tools/formadd_qpdf.py")) + " " + mode + " " + q(json)).out;
}

// What a python3 script prints about qpdf's JSON of a file (qpdf run with the options); the JSON
// is kept in dir under the name. "qpdf failed" when qpdf gives no JSON.
inline std::string pythonOnQpdfJson(const TempDir& dir, const std::string& name, const std::string& script,
                                    const std::string& file, const std::string& qpdfOptions = "") {
  std::string json = dir.file(name + ".json");
  if (runStdout("qpdf --json " + qpdfOptions + (qpdfOptions.empty() ? "" : " ") + q(file) + " > " + q(json) +
                " 2>/dev/null")
          .status != 0)
    return "qpdf failed";
  return runStdout("python3 " + q(script) + " " + q(json)).out;
}
