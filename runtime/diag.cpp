/*
 * Keeps the last error of each thread and writes a log file. An error goes into a record of the
 * global context's table, claimed on a thread's first use, or into a record private to the thread
 * when there is no table or no free record; set, read and clear find it the same way. The log is
 * one shared state whose lines are written under a mutex: dvkDiagSetLogPath turns it on, the first
 * line written creates the file, and dvkDiagCloseLog deletes it. Small text helpers follow.
 */
#include "runtime/diag.h"
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>
#include "runtime/file.h"
#include "runtime/global.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"

namespace {

// Threads without a global context, and threads that find all eight slots taken, keep their
// error in a record of their own, so that a failure is never read back as success.
thread_local DVKErrorRecord overflowSlot;
// Held while a record is looked up and claimed, so that two threads cannot both take the same free
// one.
std::mutex claimMutex;
// This thread's record in the table knownClearTable (NULL: no table) is known to hold no error and
// to be released, as a clear leaves it: a clear of the same table, while the thread's own record
// holds nothing either, then has nothing to do. Most clears find it so, and finding the record
// takes the table's lock. Recording an error, or claiming a record for this thread, makes it
// unknown again.
thread_local bool knownClear = false;
thread_local const DVKErrorRecord* knownClearTable = nullptr;

const DVKErrorRecord* currentTable() {
  DVKGlobal* global = dvkGlobalGet();
  return global ? global->errors : nullptr;
}

struct CodeText {
  int code;
  const char* text;
  bool translated;
};

constexpr CodeText codeTexts[] = {
    {0, "", false},
    {1, "Buffer too small", true},
    {2, "Badly formed expression", true},
    {3, "No such object", true},
    {4, "Out of memory", true},
    {5, "Open failed", true},
    {6, "Bad filename", true},
    {7, "Too many arguments", true},
    {8, "Missing quote", true},
    {9, "Unknown macro", true},
    {10, "Missing arguments", true},
    {11, "Read failed", true},
    {12, "Syntax error", true},
    {13, "File name too long", true},
    {14, "Unexpected format", true},
    {15, "Does not exist", true},
    {16, "Create failed", true},
    {17, "Invalid image", true},
    {18, "Acrobat internal error", true},
    {19, "Out of range", true},
    {20, "Stack overflow", true},
    {21, "Stack underflow", true},
    {22, "Write failed", true},
    {23, "Bad nozzle", true},
    {24, "Invalid argument", true},
    {25, "Not in scope", true},
    {26, "Not available", true},
    {27, "Toolkit not ready", true},
    {28, "Limit check", true},
    {29, "Mismatch", false},
    {30, "Atomic object", true},
    {31, "Cancel", false},
    {32, "System error", true},
    {33, "Unmatched mark", true},
    {34, "Missing key", true},
    {35, "Type check", true},
    {36, "Parsing error", true},
    {39, "Poor accuracy for story construction", true},
    {40, "Permission denied", true},
    {42, "Invalid data", true},
    {45, "Incorrect XML file", true},
    {48, "Unable to process URL request", true},
    {49, "Rendering failed", true},
    {54, "Overset text", true},
    {58, "Would Block", true},
    {60, "Timeout", false},
    {62, "Upload Failed", false},
    {63, "Download Failed", false},
    {64, "Pallex Online", false},
    {65, "Invalid Uid", false},
    {66, "Html Request Failed", false},
    {67, "TIFF export Error", false},
    {68, "TIFF export Error", false},
    {69, "not available in this version", true},
};

DVKErrorRecord* currentSlot() {
  DVKErrorRecord* slot = dvkErrorFindSlot(pthread_self());
  return slot ? slot : &overflowSlot;
}

// The log: set once at start-up, written by any thread.
struct LogState {
  bool on = false;
  char path[512] = "";
  FILE* file = nullptr;
  std::mutex mutex;
};
LogState& logState() {
  static LogState state;
  return state;
}
thread_local int writingLine = 0;

}  // namespace

DVKErrorRecord* dvkErrorTableCreate() {
  return static_cast<DVKErrorRecord*>(calloc(DVK_ERROR_SLOTS, sizeof(DVKErrorRecord)));
}

// Without a table this is the calling thread's private record, whatever identity is; NULL means
// that the table is full and identity has no record in it.
DVKErrorRecord* dvkErrorFindSlot(pthread_t identity) {
  DVKGlobal* global = dvkGlobalGet();
  if (!global || !global->errors) return &overflowSlot;
  DVKErrorRecord* table = global->errors;
  std::lock_guard<std::mutex> guard(claimMutex);
  // The whole table is searched for identity before a free record is claimed: stopping at the
  // first free one could give a thread a second record while its error sits in a later one.
  for (int i = 0; i < DVK_ERROR_SLOTS; i++) {
    if (pthread_equal(table[i].thread, identity)) return &table[i];
  }
  for (int i = 0; i < DVK_ERROR_SLOTS; i++) {
    if (!table[i].inUse) {
      // knownClear is thread-local, so it can be reset only when the claim is for the calling
      // thread.
      if (pthread_equal(identity, pthread_self())) knownClear = false;
      table[i].thread = identity;
      table[i].message[0] = 0;
      table[i].code = 0;
      table[i].inUse = 1;
      return &table[i];
    }
  }
  return nullptr;
}

void dvkErrorSet(const char* /*file*/, int /*line*/, int code, const char* format, ...) {
  // Reset here as well as on a claim, because a record already held is found without claiming; a
  // stale true could make the next dvkErrorClear return with this error still recorded.
  knownClear = false;
  DVKErrorRecord* slot = currentSlot();
  // Built in a local buffer because an argument may be dvkErrorGetMessage(), which points into the
  // record about to be overwritten; longer texts are cut to 1,023 characters.
  char message[1024];
  message[0] = 0;
  if (format) {
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
  }
  if (code == DVK_ERR_OPEN_FAILED || code == DVK_ERR_READ_FAILED || code == DVK_ERR_CREATE_FAILED ||
      code == DVK_ERR_WRITE_FAILED) {
    // A message passed on from a lower error already names the folder.
    char cwd[512];
    if (!strstr(message, " [CWD:") && getcwd(cwd, sizeof cwd)) {
      size_t used = strlen(message);
      // The suffix is added whole or not at all. With a 900-character message a folder of 113
      // characters fits (900 + 113 + 10 = 1,023), one of 114 is left out.
      if (used + strlen(cwd) + 10 < sizeof message)
        snprintf(message + used, sizeof message - used, " [CWD:%s]", cwd);
    }
  }
  memcpy(slot->message, message, sizeof message);
  slot->code = code;
  slot->time = static_cast<int32_t>(time(nullptr));
}

int dvkErrorGetCode() { return currentSlot()->code; }

const char* dvkErrorGetMessage() { return currentSlot()->message; }

void dvkErrorClear() {
  const DVKErrorRecord* table = currentTable();
  if (knownClear && table == knownClearTable && overflowSlot.code == 0) return;
  DVKErrorRecord* slot = currentSlot();
  // The message text stays in the record, so the code alone tells whether an error is recorded.
  slot->code = 0;
  slot->inUse = 0;
  // Set after currentSlot, which may claim a record and so reset the flag.
  knownClear = true;
  knownClearTable = table;
}

int dvkErrorCodeOr(int fallback) {
  int code = dvkErrorGetCode();
  return code ? code : fallback;
}

int dvkErrorNotInVersion(const char* function) {
  dvkErrorSet(__FILE__, __LINE__, DVK_ERR_NOT_IN_VERSION, "%s: %s", function ? function : "",
              dvkErrorCodeText(DVK_ERR_NOT_IN_VERSION));
  return DVK_ERR_NOT_IN_VERSION;
}

const char* dvkErrorCodeText(int code) {
  // Searched by value, not indexed, as the codes have gaps: 36 is followed by 39, and 37 gives
  // "(Unknown)".
  for (const CodeText& entry : codeTexts) {
    if (entry.code == code) return entry.translated ? zpGStrTr(entry.text) : entry.text;
  }
  return "(Unknown)";
}

void dvkDiagSetLogPath(const char* folder) {
  LogState& log = logState();
  std::lock_guard<std::mutex> guard(log.mutex);
  char name[64];
  snprintf(name, sizeof name, "%s_%u", "pallex", 1u);
  if (!folder || strlen(folder) + strlen(name) >= 510) {
    log.path[0] = 0;
    return;
  }
  int n = snprintf(log.path, sizeof log.path, "%s%c%s.txt", folder, '/', name);
  // The slash, "pallex_1" and ".txt" add 13 characters, so a folder of 498 still fits the 512-byte
  // path; one of 499 passes the check above but is refused here, leaving the path empty.
  if (n < 0 || static_cast<size_t>(n) >= sizeof log.path) {
    log.path[0] = 0;
    return;
  }
  log.on = true;
}

const char* dvkDiagGetLogPath() {
  LogState& log = logState();
  if (!log.on) log.path[0] = 0;
  return log.path;
}

int dvkDiagWriting() { return writingLine; }

void dvkDiagWriteLine(const char* text) {
  LogState& log = logState();
  std::lock_guard<std::mutex> guard(log.mutex);
  if (!log.on || !log.path[0]) return;
  writingLine++;
  // Opened only when there is a line to write; "w" drops what an earlier run left. After a failed
  // open the line is lost and the next one tries again.
  if (!log.file) log.file = fopen(log.path, "w");
  if (log.file) {
    fputs(text ? text : "", log.file);
    fputc('\n', log.file);
    fflush(log.file);
  }
  writingLine--;
}

void dvkDiagLog(const char* file, int line, const char* function, const char* format, ...) {
  if (!logState().on) return;
  time_t now = time(nullptr);
  struct tm utc;
  gmtime_r(&now, &utc);
  char stamp[16];
  strftime(stamp, sizeof stamp, "%M:%S", &utc);
  char name[512];
  dvkPathSplit(nullptr, name, file ? file : "");
  std::string text;
  char prefix[1200];
  snprintf(prefix, sizeof prefix, "%s [%s:%d:%s] ", stamp, name, line, function ? function : "");
  text = prefix;
  if (format) {
    va_list args, copy;
    va_start(args, format);
    // A va_list can be walked only once: the copy serves to measure the text, args to write it.
    va_copy(copy, args);
    int need = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (need > 0) {
      std::string message(static_cast<size_t>(need) + 1, '\0');
      vsnprintf(message.data(), message.size(), format, args);
      message.resize(static_cast<size_t>(need));
      text += message;
    }
    va_end(args);
  }
  dvkDiagWriteLine(text.c_str());
}

void dvkDiagCloseLog() {
  LogState& log = logState();
  char path[512];
  {
    std::lock_guard<std::mutex> guard(log.mutex);
    if (!log.on || !log.file) return;
    log.on = false;
    fclose(log.file);
    log.file = nullptr;
    // The path is copied so that the file can be deleted after the lock is released; std::mutex is
    // not recursive, and a log line written from within dvkUnlink would lock it again.
    memcpy(path, log.path, sizeof path);
  }
  dvkUnlink(path);
}

// Builds the text backwards with a comma after each third digit, then reverses it: 123456 becomes
// "654,321,", loses the last comma and ends as "123,456". The largest value, "4,294,967,295",
// takes 13 characters and the terminator.
char* dvkFormatThousands(char* text, uint32_t value) {
  char digits[16];
  snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(value));
  char work[20];
  int n = 0, group = 0;
  for (int i = static_cast<int>(strlen(digits)) - 1; i >= 0; i--) {
    work[n++] = digits[i];
    if (++group == 3) {
      work[n++] = ',';
      group = 0;
    }
  }
  if (n > 0 && work[n - 1] == ',') n--;
  for (int i = 0; i < n; i++) text[i] = work[n - 1 - i];
  text[n] = 0;
  return text;
}

int dvkIsWebAddress(const char* text) {
  if (!text) return 0;
  size_t length = strlen(text);
  if (length >= 512 || length <= 9) return 0;
  char copy[512];
  memcpy(copy, text, length + 1);
  dvkStrToLower(copy);
  const char* www = strstr(copy, "www");
  if (!www) return 0;
  if (www != copy && !(www == copy + 7 && strncmp(copy, "http://", 7) == 0)) return 0;
  int dots = 0;
  const char* p = www + 3;
  if (!*p) return 0;
  for (; *p; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '.') dots++;
    else if (!(icharIsAlnum(c) || c == '-' || c == '/' || c == '_')) return 0;
  }
  return dots >= 2 ? 1 : 0;
}

void dvkSleepSecond() { usleep(1000 * 1000); }
