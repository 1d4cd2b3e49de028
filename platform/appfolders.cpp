#include "platform/appfolders.h"
#include <cstring>
#include <string>
#include "platform/folders.h"

namespace {
// Copies text into a 512-byte destination; paths that do not fit come back empty.
char* put(char* destination, const std::string& text) {
  if (text.size() >= APP_PATH_SIZE) {
    destination[0] = 0;
    return destination;
  }
  memcpy(destination, text.c_str(), text.size() + 1);
  return destination;
}

// A base folder followed by a suffix; empty when the base cannot be had (never a path from the root).
std::string folder(int (*get)(char*, size_t), const char* suffix = "") {
  char path[APP_PATH_SIZE];
  if (get(path, sizeof path) != 0 || !path[0]) return std::string();
  return std::string(path) + suffix;
}
}  // namespace

char* GetAppFolder(unsigned kind, char* destination) {
  if (!destination) return nullptr;
  std::string program = folder(platProgramFolder);
  switch (kind) {
    case APP_FOLDER_PROGRAM:
      return put(destination, program);
    case APP_FOLDER_USER_DATA:
      return put(destination, folder(platUserDataFolder));
    case APP_FOLDER_COMMON_DATA:
      return put(destination, folder(platCommonDataFolder));
    case APP_FOLDER_HUNSPELL:
      return put(destination, folder(platUserDataFolder, "/hunspell"));
    case APP_FOLDER_USER_DICTS:
      return put(destination, folder(platUserDataFolder, "/hunspell/tv-userdicts"));
    default:
      put(destination, program);
      return nullptr;
  }
}

char* GetAppFile(unsigned kind, char* destination) {
  if (!destination) return nullptr;
  // The program's data files live in the data folder; programs of ours beside the executable.
  switch (kind) {
    case APP_FILE_JBIG2:
      return put(destination, folder(platProgramFolder, "/tvjbig2"));
    case APP_FILE_LAST_OPENED:
      return put(destination, folder(platUserDataFolder, "/lastFileOpened.txt"));
    case APP_FILE_NEW_DOC_TEMPLATE:
      return put(destination, folder(platDataFolder, "/fonts/New Document.pdt"));
    case APP_FILE_FONT_FAMILY_NAMES:
      return put(destination, folder(platDataFolder, "/fonts/fontFamilyNames.txt"));
    case APP_FILE_MEDIA:
      return put(destination, folder(platDataFolder, "/fonts/media.pdf"));
    case APP_FILE_OUTPUT_INTENT:
      return put(destination, folder(platDataFolder, "/fonts/outputintent.txt"));
    default:
      return put(destination, folder(platProgramFolder));
  }
}

// Without a document window there is never an active document.
const char* GetActiveDocPath() { return nullptr; }

char* GetActiveDocName(char* buffer, size_t size) {
  if (buffer && size) buffer[0] = 0;
  return buffer;
}

const ichar* GetNewDocTemplatePath() { return nullptr; }

int GetNewDocNumber() { return 0; }
