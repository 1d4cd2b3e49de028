// Program folders and data files by kind, and what the engine asks of the application shell.
// Paths are UTF-8 with '/', at most 511 bytes, in caller buffers of 512 bytes.
#pragma once
#include <cstddef>
#include "runtime/dvktypes.h"

enum : unsigned {
  APP_FOLDER_PROGRAM = 1,
  APP_FOLDER_USER_DATA = 2,
  APP_FOLDER_COMMON_DATA = 3,
  APP_FOLDER_HUNSPELL = 10,
  APP_FOLDER_USER_DICTS = 11,
};

enum : unsigned {
  APP_FILE_JBIG2 = 12,
  APP_FILE_LAST_OPENED = 17,
  APP_FILE_NEW_DOC_TEMPLATE = 28,
  APP_FILE_FONT_FAMILY_NAMES = 29,
  APP_FILE_MEDIA = 30,
  APP_FILE_OUTPUT_INTENT = 31,
};

constexpr size_t APP_PATH_SIZE = 512;

// The folder of a kind into destination (512 bytes); NULL for an unknown kind (destination then
// holds the program folder).
char* GetAppFolder(unsigned kind, char* destination);
// The data file of a kind into destination (512 bytes); unknown kinds give the program folder.
char* GetAppFile(unsigned kind, char* destination);

// The active document of the user interface: none until the GUI provides one.
const char* GetActiveDocPath();
char* GetActiveDocName(char* buffer, size_t size);
const ichar* GetNewDocTemplatePath();
int GetNewDocNumber();
