// Running the real program on a display of its own (xvfb-run -a) with a fresh HOME and runtime
// folder, and reading the state it writes for tests (TAVELO_TEST_STATE).
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gui/gui_testutil.h"
#include "tool_testutil.h"

inline std::string taveloProgram() { return taveloBinDir() + "/TaveloPDF"; }

inline double monotonicSeconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Where the tests keep what a person should look at (screenshots), inside the build tree.
inline std::string testArtefactFolder() {
  std::string dir = taveloBinDir() + "/../tests/artefacts";
  mkdir(dir.c_str(), 0755);
  return dir;
}

// One user's world: HOME, the runtime folder (0700) and the folder of the test state.
struct WindowUser {
  TempDir dir;
  std::string home = dir.file("home");
  std::string runtime = dir.file("run");
  std::string state = dir.file("state");
  WindowUser() {
    mkdir(home.c_str(), 0700);
    mkdir(runtime.c_str(), 0700);
    mkdir(state.c_str(), 0700);
  }
  std::string statePath() const { return state + "/state.json"; }
  std::string instanceFolder() const { return runtime + "/TaveloPDF"; }
};

// A started process; the destructor ends it (SIGKILL) if the test did not wait for it.
struct Child {
  pid_t pid = -1;
  int status = -1;  // exit code once waited for; -1 for a signal or a time-out
  bool done = false;
  Child() = default;
  Child(const Child&) = delete;
  Child(Child&& o) noexcept : pid(o.pid), status(o.status), done(o.done) { o.pid = -1; }
  ~Child() {
    if (pid > 0 && !done) {
      kill(-pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  // Waits up to seconds; true when it ended.
  bool wait(double seconds) {
    if (done) return true;
    double end = monotonicSeconds() + seconds;
    while (monotonicSeconds() < end) {
      int raw = 0;
      pid_t r = waitpid(pid, &raw, WNOHANG);
      if (r == pid) {
        done = true;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
};

// Starts argv with the user's environment (and extra NAME=VALUE entries), its output into log,
// in a process group of its own so the destructor ends everything it started.
inline Child spawnAs(const WindowUser& user, const std::vector<std::string>& argv,
                     const std::vector<std::string>& extraEnv, const std::string& log) {
  Child child;
  child.pid = fork();
  if (child.pid == 0) {
    setpgid(0, 0);
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    setenv("HOME", user.home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", user.runtime.c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TAVELO_TEST_COMMANDS"})
      unsetenv(name);
    setenv("TAVELO_TEST_STATE", user.state.c_str(), 1);
    setenv("ASAN_OPTIONS", SlowUnwindAsanOptions().c_str(), 1);
    for (const std::string& entry : extraEnv) putenv(strdup(entry.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return child;
}

// The program on a display of its own.
inline Child startWindow(const WindowUser& user, const std::vector<std::string>& args = {},
                         const std::vector<std::string>& extraEnv = {}) {
  std::vector<std::string> argv = {"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", taveloProgram()};
  argv.insert(argv.end(), args.begin(), args.end());
  return spawnAs(user, argv, extraEnv, user.dir.file("window.log"));
}

// Waits until path exists; false after seconds.
inline bool waitForFile(const std::string& path, double seconds) {
  double end = monotonicSeconds() + seconds;
  while (monotonicSeconds() < end) {
    if (exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Waits until path exists and holds something (a file written beside and renamed in place is then
// whole); false after seconds.
inline bool waitForFilledFile(const std::string& path, double seconds) {
  double end = monotonicSeconds() + seconds;
  while (monotonicSeconds() < end) {
    std::error_code error;
    if (std::filesystem::file_size(path, error) > 0 && !error) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A Python expression over the state file's JSON (named s), printed; empty when it fails.
inline std::string stateQuery(const std::string& statePath, const std::string& expression) {
  ToolRun r = runStdout("/usr/bin/python3 -c " + q("import json,sys; s=json.load(open(sys.argv[1])); print(" + expression + ")") +
                        " " + q(statePath) + " 2>/dev/null");
  while (!r.out.empty() && (r.out.back() == '\n' || r.out.back() == ' ')) r.out.pop_back();
  return r.status == 0 ? r.out : std::string();
}

// User plus system CPU seconds a process has used (/proc/PID/stat); negative when it is gone.
inline double cpuSeconds(pid_t pid) {
  std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; i++) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Polls the state file until the Python expression over it (named s) prints True; false after
// seconds. The file is replaced whole by the program, so every read sees one complete state, and
// a state that has not been replaced since the last look gives the same answer: the expression is
// judged again only when the file is new (an interpreter a look was most of a waiting test's CPU).
inline bool waitForState(const std::string& statePath, const std::string& expression, double seconds) {
  double end = monotonicSeconds() + seconds;
  struct stat judged {};
  bool judgedAny = false;
  while (monotonicSeconds() < end) {
    struct stat now {};
    if (stat(statePath.c_str(), &now) == 0) {
      const bool same = judgedAny && now.st_ino == judged.st_ino && now.st_size == judged.st_size &&
                        now.st_mtim.tv_sec == judged.st_mtim.tv_sec && now.st_mtim.tv_nsec == judged.st_mtim.tv_nsec;
      if (!same) {
        if (stateQuery(statePath, "bool(" + expression + ")") == "True") return true;
        judged = now;
        judgedAny = true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The view state of a document window that has drawn its pages and settled.
inline const char* kViewDrawn = "s.get('view') and s['view']['fullyDrawn'] and s['view']['visiblePages']";

// PDF files made at test time with reportlab (written to path; false when reportlab is missing):
// "text" one page of dense text, "image" one page filled by a picture made with PIL, "pages:N" N
// pages each showing its number large.
inline bool makeWindowTestPdf(const TempDir& dir, const std::string& kind, const std::string& path) {
  const std::string script =
      "import sys\n"
      "from reportlab.pdfgen import canvas\n"
      "from reportlab.lib.utils import ImageReader\n"
      "kind, out = sys.argv[1], sys.argv[2]\n"
      "c = canvas.Canvas(out, pagesize=(612, 792))\n"
      "if kind == 'text':\n"
      "    c.setFont('Helvetica-Bold', 28)\n"
      "    c.drawString(72, 720, 'The page view draws this page')\n"
      "    c.setFont('Times-Roman', 13)\n"
      "    words = 'Sphinx of black quartz judge my vow while five boxing wizards jump quickly. '\n"
      "    for line in range(40):\n"
      "        c.drawString(72, 680 - line * 15, (words * 2)[line % 20:line % 20 + 80])\n"
      "    c.setFillColorRGB(0.8, 0.1, 0.1)\n"
      "    c.rect(72, 40, 200, 20, fill=1, stroke=0)\n"
      "    c.showPage()\n"
      "elif kind == 'image':\n"
      "    from PIL import Image, ImageDraw\n"
      "    im = Image.new('RGB', (400, 520))\n"
      "    px = im.load()\n"
      "    for y in range(520):\n"
      "        for x in range(400):\n"
      "            px[x, y] = (x * 255 // 400, y * 255 // 520, 128)\n"
      "    d = ImageDraw.Draw(im)\n"
      "    d.ellipse((80, 120, 320, 360), fill=(250, 240, 20))\n"
      "    d.rectangle((20, 420, 380, 480), fill=(10, 10, 10))\n"
      "    c.drawImage(ImageReader(im), 36, 36, width=540, height=720)\n"
      "    c.showPage()\n"
      "else:\n"
      "    for n in range(int(kind.split(':')[1])):\n"
      "        c.setFont('Helvetica-Bold', 96)\n"
      "        c.drawString(200, 400, str(n + 1))\n"
      "        c.showPage()\n"
      "c.save()\n";
  const std::string py = dir.file("make_pdf.py");
  writeFile(py, script);
  return run("/usr/bin/python3 " + q(py) + " " + q(kind) + " " + q(path)).status == 0 && exists(path);
}

// Compares the first visible page on the screen of the running program (its display, at the frame's
// place; pageRects are in frame pixels) with pdftoppm's picture of it at the view's scale
// (zoom x 72 dpi): prints "compared matched refInk frameInk", the pixels of the page area inside the
// view, those within tolerance in every channel, and the dark pixels of each picture there.
inline std::string comparePageArea(const TempDir& dir, const std::string& stateDir, const std::string& pdf,
                                   const std::string& password, int tolerance) {
  const std::string script =
      "import json, sys, subprocess\n"
      "from PIL import Image, ImageChops\n"
      "state = json.load(open(sys.argv[1] + '/state.json'))\n"
      "# The screen as the X server holds it, at the frame's place: what the user sees.\n"
      "import os\n"
      "from PIL import ImageGrab\n"
      "os.environ['XAUTHORITY'] = state['process']['xauthority']\n"
      "f = state['frame']\n"
      "frame = ImageGrab.grab(xdisplay=state['process']['display']).crop((f['x'], f['y'], f['x'] + f['width'], f['y'] + f['height'])).convert('RGB')\n"
      "pdf, password, tol, work = sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]\n"
      "v = state['view']\n"
      "page = v['visiblePages'][0]\n"
      "l, t, r, b = v['pageRects'][0]\n"
      "cl, ct, cr, cb = v['canvasRect']\n"
      "args = ['pdftoppm', '-r', repr(v['zoom'] * 72), '-f', str(page + 1), '-l', str(page + 1), '-png', '-singlefile']\n"
      "if password: args += ['-upw', password]\n"
      "subprocess.run(args + [pdf, work + '/reference'], check=True)\n"
      "ref = Image.open(work + '/reference.png').convert('RGB')\n"
      "x0, y0 = max(l, cl, 0), max(t, ct, 0)\n"
      "x1, y1 = min(r, cr, frame.width, l + ref.width), min(b, cb, frame.height, t + ref.height)\n"
      "if x1 <= x0 or y1 <= y0:\n"
      "    print(0, 0, 0, 0); sys.exit(0)\n"
      "a = frame.crop((x0, y0, x1, y1))\n"
      "e = ref.crop((x0 - l, y0 - t, x1 - l, y1 - t))\n"
      "rd, gd, bd = ImageChops.difference(a, e).split()\n"
      "worst = ImageChops.lighter(ImageChops.lighter(rd, gd), bd)\n"
      "hist = worst.histogram()\n"
      "ink = lambda im: sum(im.convert('L').point(lambda p: 255 if p < 128 else 0).histogram()[255:])\n"
      "a.save(work + '/view-area.png'); e.save(work + '/reference-area.png'); frame.save(work + '/screen.png')\n"
      "print((x1 - x0) * (y1 - y0), sum(hist[:tol + 1]), ink(e), ink(a))\n";
  const std::string py = dir.file("compare.py");
  writeFile(py, script);
  ToolRun r = runStdout("/usr/bin/python3 " + q(py) + " " + q(stateDir) + " " + q(pdf) + " " + q(password) + " " +
                        std::to_string(tolerance) + " " + q(dir.path) + " 2>&1");
  return r.out;
}
