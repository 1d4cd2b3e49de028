// The crash report, written from the fatal-signal handler with async-signal-safe calls only.
#include "platform/crashreport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace {
constexpr int kMaxFrames = 62;

// What the handler needs, made at start: it cannot allocate or format with the C library.
struct Prepared {
  char path[512];
  char header[2048];
  size_t headerLength;
};
Prepared prepared;
std::atomic<bool> armed{false};

void put(int fd, const char* text, size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, text, length);
    if (n <= 0) return;
    text += n;
    length -= size_t(n);
  }
}

void put(int fd, const char* text) { put(fd, text, strlen(text)); }

void putNumber(int fd, unsigned long value, int base, int minDigits) {
  char digits[32];
  int n = 0;
  do {
    digits[n++] = "0123456789ABCDEF"[value % unsigned(base)];
    value /= unsigned(base);
  } while (value && n < 32);
  while (n < minDigits && n < 32) digits[n++] = '0';
  char out[32];
  for (int i = 0; i < n; i++) out[i] = digits[n - 1 - i];
  put(fd, out, size_t(n));
}

const char* signalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}
}  // namespace

bool platformCrashReportPath(const char* folder, char* path, size_t size) {
  if (!folder || !*folder || !path) return false;
  const int n = snprintf(path, size, "%s/%s", folder, kCrashReportName);
  return n > 0 && size_t(n) < size;
}

bool platformCrashReportArm(const char* folder, const char* header) {
  if (!platformCrashReportPath(folder, prepared.path, sizeof prepared.path)) return false;
  const size_t length = header ? strlen(header) : 0;
  prepared.headerLength = length < sizeof prepared.header ? length : sizeof prepared.header;
  memcpy(prepared.header, header ? header : "", prepared.headerLength);
  // The first backtrace loads the unwinder, which a signal handler must not do.
  void* frames[2];
  backtrace(frames, 2);
  armed.store(true);
  return true;
}

bool platformCrashReportWrite(int signal, const void* faultAddress) {
  if (!armed.exchange(false)) return false;
  // O_NOFOLLOW: a link planted under the name is not followed to somewhere else.
  const int fd = open(prepared.path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  fchmod(fd, 0600);  // an older report left with other rights
  put(fd, prepared.header, prepared.headerLength);
  put(fd, "Signal = ");
  putNumber(fd, unsigned(signal), 10, 1);
  put(fd, " (");
  put(fd, signalName(signal));
  put(fd, ")\nCrashAddress = ");
  putNumber(fd, reinterpret_cast<unsigned long>(faultAddress), 16, 16);
  put(fd, "\n\nBacktrace:\n");
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  for (int i = 0; i < count; i++) {
    put(fd, "Caller = ");
    putNumber(fd, reinterpret_cast<unsigned long>(frames[i]), 16, 16);
    put(fd, "\n");
  }
  // The same frames with the names of their functions, where the symbol tables give them.
  backtrace_symbols_fd(frames, count, fd);
  put(fd, "\n===== [end of ERRORLOG.TXT] =====\n");
  fsync(fd);
  close(fd);
  return true;
}
