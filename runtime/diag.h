// Per-thread error records, the error-code table and the log file.
#pragma once
#include <pthread.h>
#include <ctime>
#include "runtime/dvktypes.h"

// Error codes shared by every subsystem (the ones the core itself uses by name).
enum : int {
  DVK_OK = 0,
  DVK_ERR_BUFFER_TOO_SMALL = 1,
  DVK_ERR_BAD_EXPRESSION = 2,
  DVK_ERR_NO_SUCH_OBJECT = 3,
  DVK_ERR_NO_MEMORY = 4,
  DVK_ERR_OPEN_FAILED = 5,
  DVK_ERR_BAD_FILENAME = 6,
  DVK_ERR_TOO_MANY_ARGS = 7,
  DVK_ERR_MISSING_QUOTE = 8,
  DVK_ERR_UNKNOWN_MACRO = 9,
  DVK_ERR_MISSING_ARGS = 10,
  DVK_ERR_READ_FAILED = 11,
  DVK_ERR_SYNTAX = 12,
  DVK_ERR_NAME_TOO_LONG = 13,
  DVK_ERR_UNEXPECTED_FORMAT = 14,
  DVK_ERR_DOES_NOT_EXIST = 15,
  DVK_ERR_CREATE_FAILED = 16,
  DVK_ERR_INVALID_IMAGE = 17,
  DVK_ERR_INTERNAL = 18,
  DVK_ERR_OUT_OF_RANGE = 19,
  DVK_ERR_STACK_OVERFLOW = 20,
  DVK_ERR_STACK_UNDERFLOW = 21,
  DVK_ERR_WRITE_FAILED = 22,
  DVK_ERR_BAD_NOZZLE = 23,
  DVK_ERR_INVALID_ARG = 24,
  DVK_ERR_NOT_IN_SCOPE = 25,
  DVK_ERR_NOT_AVAILABLE = 26,
  DVK_ERR_NOT_READY = 27,
  DVK_ERR_LIMIT_CHECK = 28,
  DVK_ERR_MISMATCH = 29,
  DVK_ERR_ATOMIC = 30,
  DVK_ERR_CANCEL = 31,
  DVK_ERR_SYSTEM = 32,
  DVK_ERR_UNMATCHED_MARK = 33,
  DVK_ERR_MISSING_KEY = 34,
  DVK_ERR_TYPE_CHECK = 35,
  DVK_ERR_PARSING = 36,
  DVK_ERR_INVALID_DATA = 42,
  DVK_ERR_LOCK = 57,
  DVK_ERR_WOULD_BLOCK = 58,
  DVK_ERR_HTTP = 48,              // a transfer failed; the message is libcurl's result number
  DVK_ERR_TIMEOUT = 60,
  DVK_ERR_PASSWORD = 61,          // a password was refused by its preparation or not given
  // A function whose subsystem this version does not have yet: it did nothing.
  DVK_ERR_NOT_IN_VERSION = 69,
  DVK_ERR_PAGE_IMAGE = 72,        // a picture of the page failed; the rest was drawn
  DVK_ERR_SINGLE_LINE_CLIP = 87,  // a clip of one line encloses nothing
  DVK_ERR_BAD_DATE = 89,
  DVK_ERR_SAVE_STOP = 90,         // a value the save cannot write; the save stops
};

// One slot of the error table.
struct DVKErrorRecord {
  pthread_t thread;
  char message[1024];
  int32_t time;
  int32_t code;
  int32_t inUse;
};

enum { DVK_ERROR_SLOTS = 8 };

void dvkErrorSet(const char* file, int line, int code, const char* format, ...) DVK_PRINTF(4, 5);
int dvkErrorGetCode();
// The recorded code, or fallback when none is recorded (a failure must never read as success).
int dvkErrorCodeOr(int fallback);
// Records DVK_ERR_NOT_IN_VERSION naming the function and returns it.
int dvkErrorNotInVersion(const char* function);
const char* dvkErrorGetMessage();
void dvkErrorClear();
const char* dvkErrorCodeText(int code);
DVKErrorRecord* dvkErrorFindSlot(pthread_t identity);
DVKErrorRecord* dvkErrorTableCreate();

// Records an error with the caller's source position.
#define DVKERR(code, ...) dvkErrorSet(__FILE__, __LINE__, (code), __VA_ARGS__)

void dvkDiagSetLogPath(const char* folder);
const char* dvkDiagGetLogPath();
void dvkDiagLog(const char* file, int line, const char* function, const char* format, ...) DVK_PRINTF(4, 5);
void dvkDiagWriteLine(const char* text);
void dvkDiagCloseLog();
// Non-zero while a log line is being written (the file module does not log opening the log itself).
int dvkDiagWriting();

#define DVKLOG(...) dvkDiagLog(__FILE__, __LINE__, __func__, __VA_ARGS__)

// Writes value with thousands separators; buffer must hold at least 14 bytes.
char* dvkFormatThousands(char* text, uint32_t value);
int dvkIsWebAddress(const char* text);

// The engine's debug trace: compiled out, writes nothing.
inline int dvkTrace(const char* /*file*/, int /*line*/, const char* /*format*/, ...) { return 1; }
void dvkSleepSecond();
