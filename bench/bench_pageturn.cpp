// Page turns of the page view's renderer: the time from asking for the next page at 100 % zoom to
// holding its finished picture, as the view turns a page (the worker's own document, the page loaded
// and drawn through the screen run, the neighbours kept), beside pdftoppm drawing the same page at
// 72 dpi. Prints the median over the turns of each file; nothing here asserts a time.
//   bench_pageturn [--turns N] LABEL FILE [LABEL FILE ...]
// Each file needs N + 1 pages (bench/bench_pageturn.sh makes them); every turn goes to a page not
// drawn before.
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "gui/view/pagerenderthread.h"
#include "runtime/global.h"

#ifndef TAVELO_BUILD_TYPE
#define TAVELO_BUILD_TYPE "unknown"
#endif

extern char** environ;

namespace {

// Times from a debug build say nothing about what users get.
bool optimisedBuild() {
  std::string type = TAVELO_BUILD_TYPE;
  return type == "RelWithDebInfo" || type == "Release";
}

using Clock = std::chrono::steady_clock;
double millisecondsSince(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// pdftoppm drawing one page (from 1) at 72 dpi into a scratch file; its time in milliseconds, or -1.
double pdftoppmPage(const std::string& file, int page, const std::string& outBase) {
  std::string p = std::to_string(page);
  std::vector<std::string> args = {"pdftoppm", "-r", "72", "-f", p, "-l", p, "-singlefile", "-png", file, outBase};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Clock::time_point start = Clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, "pdftoppm", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return millisecondsSince(start);
}

// The answers of the renderer, one at a time.
struct Answer {
  std::mutex mutex;
  std::condition_variable ready;
  bool done = false;
  PageRenderResult result;
  PageRenderDone callback() {
    return [this](PageRenderResult&& r) {
      std::lock_guard<std::mutex> lock(mutex);
      result = std::move(r);
      done = true;
      ready.notify_all();
    };
  }
  PageRenderResult wait() {
    std::unique_lock<std::mutex> lock(mutex);
    ready.wait(lock, [this] { return done; });
    done = false;
    return result;
  }
};

// Turns through the file: page 1 first (not timed), then each next page. False on a failed render.
bool turnPages(const char* label, const char* file, int turns, DVKGlobal* global) {
  Answer answer;
  PageRenderThread renderer(global, file, "", answer.callback());
  int view = 0;
  std::vector<double> ours, peer;
  char scratch[] = "/tmp/bench_pageturn-XXXXXX";
  if (!mkdtemp(scratch)) return false;
  std::string outBase = std::string(scratch) + "/page";
  int32_t width = 0, height = 0;
  for (int32_t page = 0; page <= turns; page++) {
    // The view's kept set before the turn: the page shown and its neighbours.
    renderer.Keep({std::max(page - 1, 0)});
    Clock::time_point start = Clock::now();
    renderer.Render(&view, PageRenderRequest{page, 1.0, 0});
    PageRenderResult r = answer.wait();
    double ms = millisecondsSince(start);
    if (r.status != 0 || !r.picture) {
      fprintf(stderr, "bench_pageturn: %s page %d: error %d: %s\n", label, page + 1, r.status, r.message.c_str());
      return false;
    }
    width = r.picture->Width();
    height = r.picture->Height();
    if (page == 0) continue;  // opening the document is not a turn
    ours.push_back(ms);
    double theirs = pdftoppmPage(file, page + 1, outBase);
    if (theirs >= 0) peer.push_back(theirs);
  }
  std::string rm = std::string(scratch) + "/page.png";
  unlink(rm.c_str());
  rmdir(scratch);
  double mine = median(ours), theirs = median(peer);
  printf("%-8s %4dx%-4d turns %3zu  median %8.2f ms  pdftoppm %8.2f ms  ratio %5.2f  (target < 50 ms)\n", label,
         width, height, ours.size(), mine, theirs, theirs > 0 ? mine / theirs : 0.0);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!optimisedBuild()) {
    fprintf(stderr, "bench_pageturn: this is a %s build; benchmarks time the optimised build (build-release/)\n",
            TAVELO_BUILD_TYPE);
    return 2;
  }
  int turns = 50;
  int first = 1;
  if (argc > 2 && strcmp(argv[1], "--turns") == 0) {
    turns = atoi(argv[2]);
    first = 3;
  }
  if (turns < 1 || argc - first < 2 || (argc - first) % 2 != 0) {
    fprintf(stderr, "usage: bench_pageturn [--turns N] LABEL FILE [LABEL FILE ...]\n");
    return 2;
  }
  dvkGlobalInitKeys();
  DVKGlobal* global = dvkGlobalCreate();
  int status = 0;
  printf("page turns at 100 %% zoom: the next page drawn by the view's renderer, median of %d\n", turns);
  for (int i = first; i + 1 < argc; i += 2)
    if (!turnPages(argv[i], argv[i + 1], turns, global)) status = 1;
  dvkGlobalReset();
  dvkGlobalFree();
  return status;
}
