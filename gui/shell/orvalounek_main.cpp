// The program's entry: wx's main sequence under a crash guard, with the start-up's own exit code
// (0 when a second start handed its file to the running instance).
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <wx/init.h>
#include <wx/window.h>

#include "gui/shell/orvalounek.h"
#include "platform/crashreport.h"

wxIMPLEMENT_APP_NO_MAIN(COrvaloUnekApp);

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // the sanitizer's own fatal-signal report is the better one
#else
constexpr bool kSanitized = false;
#endif

// The crash guard: the crash report (platform/crashreport.h) is written, standard error says what
// happened, and the signal ends the process as it would have (a core dump stays possible). Only
// async-signal-safe calls here.
void onFatalSignal(int signal, siginfo_t* info, void*) {
  platformCrashReportWrite(signal, info ? info->si_addr : nullptr);
  static const char prefix[] = "TaveloPDF: fatal signal ";
  char digits[4] = {char('0' + signal / 10 % 10), char('0' + signal % 10), '\n', 0};
  ssize_t ignored = write(STDERR_FILENO, prefix, sizeof prefix - 1);
  ignored = write(STDERR_FILENO, signal >= 10 ? digits : digits + 1, signal >= 10 ? 3 : 2);
  (void)ignored;
  raise(signal);  // the handler was reset on entry: the default action follows
}

void installCrashGuard() {
  if (kSanitized) return;
  // Its own stack, so a stack overflow is reported too.
  static char alternate[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternate;
  stack.ss_size = sizeof alternate;
  sigaltstack(&stack, nullptr);
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_sigaction = onFatalSignal;
  action.sa_flags = SA_RESETHAND | SA_ONSTACK | SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &action, nullptr);
}

// wx's main sequence, but a start that ends early returns the start-up's exit code.
int runApplication(int argc, char** argv) {
  if (!wxEntryStart(argc, argv)) return 1;
  int code = 1;
  auto* app = static_cast<COrvaloUnekApp*>(wxTheApp);
  if (app && app->CallOnInit()) {
    code = app->OnRun();
    app->OnExit();
  } else if (app) {
    code = app->GetStartExitCode();
    // A start that failed after making its frame destroys it and still runs the exit steps.
    if (wxWindow* top = app->GetTopWindow()) {
      top->Destroy();
      app->OnExit();
    }
  }
  wxEntryCleanup();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  installCrashGuard();
  // The window draws with cairo and never with OpenGL; without this GTK probes the GL drivers at
  // start-up, which costs about a third of a second. A user's own setting is kept.
  setenv("GDK_GL", "disable", 0);
  return runApplication(argc, argv);
}
