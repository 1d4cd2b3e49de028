// The font-example worker: once per program run, after the first document is opened, a thread
// walks the installed font list and writes the small example picture ("ABfg27", 70 x 21 pixels)
// of each family and style that has none yet into the per-user example folder, where the font
// browser reads them. Pictures are named by a digest of the names (export/dvkfontpreview.h).
//
// Threading contract:
// - Start, Stop, IsRunning, IsDone and the destructor are called on the main thread only.
// - The worker attaches to the global context it is given and builds a core context, a run
//   context and an installed font list of its own; it opens the template afresh for every example
//   and shares no engine record with the main thread. Only the picture files reach the browser.
// - The worker never touches the window toolkit. What the window shows about it (the wait cursor
//   while the installed list is read, the browser looking again at its examples) is done by the
//   callbacks of the job, which run on the worker and must marshal to the main thread themselves
//   (CallAfter); the frame's callbacks do nothing else.
// - The flags (running, done, stop) are kept under one mutex that neither thread holds while a
//   font renders. Stop (and the destructor) sets stop and waits for the worker, which sees it after
//   the font it is drawing; the pictures written so far stay.
// - Done is never cleared: a second Start in the same run does nothing.
#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct DVKGlobal;

struct FontExampleJob {
  std::string templatePath;   // the new-document template the examples are drawn on
  std::string folder;         // the example folder
  std::vector<std::string> fontFolders;  // the font files of these folders; empty: fontconfig's fonts
  std::string fontCache;      // the installed list's cache file; empty: the program's
  // Called on the worker: true just before it reads the installed font list, false after.
  std::function<void(bool reading)> readingFonts;
  // Called on the worker as its last act: the result (0 or the engine's code) and the number of
  // pictures written.
  std::function<void(int status, int written)> finished;
};

enum {
  FONT_EXAMPLE_WIDTH = 70,
  FONT_EXAMPLE_HEIGHT = 21,
};
extern const char16_t kFontExampleSample[];  // "ABfg27"

// The work, on the calling thread (which must have its core context): an example for each font of
// the installed list whose picture is missing, until stop is set. *written counts the pictures
// made. 0 or the engine's error code (a font that fails to draw is skipped: the browser draws it).
int renderFontExamples(const FontExampleJob& job, const std::atomic<bool>& stop, int* written);

class FontExampleWorker {
 public:
  FontExampleWorker() = default;
  ~FontExampleWorker();
  FontExampleWorker(const FontExampleWorker&) = delete;
  FontExampleWorker& operator=(const FontExampleWorker&) = delete;

  // Starts the thread unless it is running or has run: true when it started. A thread that cannot
  // be made records engine error 16 "Thread 1" and leaves the worker ready for another try.
  bool Start(DVKGlobal* global, FontExampleJob job);
  // Asks the worker to stop after its current font and waits for it.
  void Stop();
  bool IsRunning();
  bool IsDone();

 private:
  void Run(DVKGlobal* global);

  std::mutex m_cs;
  bool m_running = false;
  bool m_done = false;
  std::atomic<bool> m_stop{false};
  FontExampleJob m_job;
  std::thread m_thread;
};
