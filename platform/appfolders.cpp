#include "platform/appfolders.h"
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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
std::string folder(int (*get)(char*, size_t), const std::string& suffix = "") {
  char path[APP_PATH_SIZE];
  if (get(path, sizeof path) != 0 || !path[0]) return std::string();
  return std::string(path) + suffix;
}

// Crash files and the product data are written here, so a machine-wide folder this user cannot
// write gives way to the user's own data folder.
int commonDataFolder(char* out, size_t size) {
  if (platCommonDataFolder(out, size) == 0 && out[0] && access(out, W_OK | X_OK) == 0) return 0;
  return platUserDataFolder(out, size);
}

AppLanguageProvider g_language = nullptr;

// The engine's language code; "EN" before the engine's context exists.
std::string languageCode() {
  const char* code = g_language ? g_language() : nullptr;
  return code && code[0] ? code : "EN";
}

// Where each kind lies: the base and the part after it.
enum class Base { Program, Data, User, Config, Common, Fixed };
struct Place {
  Base base;
  const char* suffix;
  bool withLanguage;  // the engine language code follows the suffix
};

std::string resolve(const Place& place, const char* extension = "") {
  std::string tail = std::string(place.suffix) + (place.withLanguage ? languageCode() : "") + extension;
  switch (place.base) {
    case Base::Program: return folder(platProgramFolder, tail);
    case Base::Data: return folder(platDataFolder, tail);
    case Base::User: return folder(platUserDataFolder, tail);
    case Base::Config: return folder(platUserConfigFolder, tail);
    case Base::Common: return folder(commonDataFolder, tail);
    case Base::Fixed: return tail;
  }
  return std::string();
}

// Folder kinds 1 to 20. Temporary files of signing go to the per-user folder (never beside the
// program, which the user may not write); the predefined CMaps are poppler-data's.
const Place kFolders[APP_FOLDER_LAST + 1] = {
    {Base::Program, "", false},                       // 0: not a kind
    {Base::Program, "", false},                       // 1
    {Base::User, "", false},                          // 2
    {Base::Common, "", false},                        // 3
    {Base::User, "/sigtemp", false},                  // 4
    {Base::Fixed, "/usr/share/poppler/cMap", false},  // 5
    {Base::Data, "/unimaps/unifont", false},          // 6
    {Base::Data, "/watermarks-", true},               // 7
    {Base::Data, "/Translation Support", false},      // 8
    {Base::Program, "/SolidFramework/Win32", false},  // 9
    {Base::User, "/hunspell", false},                 // 10
    {Base::User, "/hunspell/tv-userdicts", false},    // 11
    {Base::User, "/signatures", false},               // 12
    {Base::Data, "/hyphenation", false},              // 13
    {Base::User, "/font-preview", false},             // 14
    {Base::User, "/font-select", false},              // 15
    {Base::Data, "/extrafonts", false},               // 16
    {Base::Data, "/fonts", false},                    // 17
    {Base::User, "/font-example", false},             // 18
    {Base::Data, "/stamps-", true},                   // 19
    {Base::Data, "/fonts/icons", false},              // 20
};

struct FilePlace {
  unsigned kind;
  Place place;
  const char* extension;
};

// The program's data files live in the data folder; programs of ours beside the executable. The
// user's preferences are configuration, so they go to the config folder beside the profile. The
// user-interface languages are string tables of the data folder in place of resource libraries.
const FilePlace kFiles[] = {
    {APP_FILE_FIX_PRINTER, {Base::Program, "/fixprinter", false}, ""},
    {APP_FILE_AUTOTRANS_CONFIG, {Base::Data, "/autotransXML.cfg", false}, ""},
    {APP_FILE_CMYK_PROFILE, {Base::Data, "/profiles/USWebCoatedSWOP.icc", false}, ""},
    {APP_FILE_USER_PREFS, {Base::Config, "/", false}, ".cfg"},
    {APP_FILE_DEFAULT_PREFS, {Base::Data, "/", false}, ".cfg"},
    {APP_FILE_EXPORT_CONFIG, {Base::Data, "/OrvaloX.cfg", false}, ""},
    {APP_FILE_STAMP_DOC, {Base::Data, "/stamp.pdf", false}, ""},
    {APP_FILE_EPUB_CSS_CONFIG, {Base::Data, "/epubcss.cfg", false}, ""},
    {APP_FILE_EPUB_CONFIG, {Base::Data, "/epub.cfg", false}, ""},
    {APP_FILE_FONT_PATH, {Base::Data, "/fontpath.txt", false}, ""},
    {APP_FILE_JBIG2, {Base::Program, "/tvjbig2", false}, ""},
    {APP_FILE_FONT_NAMES, {Base::Data, "/fontnames.txt", false}, ""},
    {APP_FILE_OCR_DATA, {Base::Data, "/SolidFramework/tessdata", false}, ""},
    {APP_FILE_KIT_WATERMARK, {Base::Data, "/vuve-solid-watermark.pngt", false}, ""},
    {APP_FILE_FONT_CACHE, {Base::User, "/fontcache", false}, ""},
    {APP_FILE_LAST_OPENED, {Base::User, "/lastFileOpened.txt", false}, ""},
    {APP_FILE_CHARSET_DOC, {Base::Common, "/fonts/characterset.pdf", false}, ""},
    // The certificates a user trusts are that user's: a machine-wide store that any user who can
    // write it changes would make every user trust the certificates one of them added.
    {APP_FILE_SIGNATURE_TRUST, {Base::User, "/signaturetrust.xml", false}, ""},
    {APP_FILE_PRODUCT_DATA, {Base::Common, "/", false}, ".dat"},
    {APP_FILE_WORD_MAP, {Base::Data, "/wordmap.txt", false}, ""},
    {APP_FILE_FONTS_INDEX, {Base::Data, "/fonts/fonts.dir", false}, ""},
    {APP_FILE_WELCOME, {Base::Data, "/welcome-", true}, ".pdf"},
    {APP_FILE_GUI_LANGUAGE, {Base::Data, "/lang/ui-%s.txt", false}, ""},
    {APP_FILE_MESSAGE_TABLE, {Base::Data, "/lang/gstr-%s.txt", false}, ""},
    {APP_FILE_NEW_DOC_TEMPLATE, {Base::Data, "/fonts/New Document.pdt", false}, ""},
    {APP_FILE_FONT_FAMILY_NAMES, {Base::Data, "/fonts/fontFamilyNames.txt", false}, ""},
    {APP_FILE_MEDIA, {Base::Data, "/fonts/media.pdf", false}, ""},
    {APP_FILE_OUTPUT_INTENT, {Base::Data, "/fonts/outputintent.txt", false}, ""},
};

// The UTF-8 path as 16-bit text in 512 units (characters above U+FFFF as surrogate pairs, bytes
// that are no UTF-8 as U+FFFD); empty when it needs more.
char16_t* widen(const char* path, char16_t* destination) {
  size_t out = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(path);
  while (*p) {
    uint32_t c = *p;
    int extra = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
    if (c >= 0x80 && extra == 0) extra = -1;  // a stray continuation or an overlong lead byte
    if (c >= 0xF5) extra = -1;
    c &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
    int taken = 1;
    for (int i = 0; i < extra; ++i, ++taken) {
      if ((p[taken] & 0xC0) != 0x80) {
        extra = -1;
        break;
      }
      c = (c << 6) | (p[taken] & 0x3F);
    }
    bool overlong = (extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF));
    if (extra < 0 || overlong) c = 0xFFFD;
    p += taken;
    size_t units = c > 0xFFFF ? 2 : 1;
    if (out + units >= APP_PATH_SIZE) {
      destination[0] = 0;
      return destination;
    }
    if (units == 2) {
      c -= 0x10000;
      destination[out++] = char16_t(0xD800 | (c >> 10));
      destination[out++] = char16_t(0xDC00 | (c & 0x3FF));
    } else {
      destination[out++] = char16_t(c);
    }
  }
  destination[out] = 0;
  return destination;
}
}  // namespace

char* GetAppFolder(unsigned kind, char* destination) {
  if (!destination) return nullptr;
  if (kind == 0 || kind > APP_FOLDER_LAST) {
    put(destination, folder(platProgramFolder));
    return nullptr;
  }
  return put(destination, resolve(kFolders[kind]));
}

char* GetAppFile(unsigned kind, char* destination) {
  if (!destination) return nullptr;
  for (const FilePlace& file : kFiles) {
    if (file.kind != kind) continue;
    // The preference and product data files are named after the product.
    bool named = kind == APP_FILE_USER_PREFS || kind == APP_FILE_DEFAULT_PREFS || kind == APP_FILE_PRODUCT_DATA;
    Place place = file.place;
    std::string suffix = std::string(place.suffix) + (named ? APP_PRODUCT_FOLDER_NAME : "");
    place.suffix = suffix.c_str();
    return put(destination, resolve(place, file.extension));
  }
  return put(destination, folder(platProgramFolder));
}

char16_t* GetAppFolderW(unsigned kind, char16_t* destination) {
  if (!destination) return nullptr;
  char path[APP_PATH_SIZE];
  GetAppFolder(kind, path);
  return widen(path, destination);
}

char16_t* GetAppFileW(unsigned kind, char16_t* destination) {
  if (!destination) return nullptr;
  char path[APP_PATH_SIZE];
  GetAppFile(kind, path);
  return widen(path, destination);
}

void GetDictionaryPath(char* allUsers, char* perUser) {
  if (allUsers) put(allUsers, folder(commonDataFolder, "/Aspell"));
  if (perUser) put(perUser, folder(platUserDataFolder, "/Aspell"));
}

namespace {
ActiveDocPathProvider g_activeDocPath = nullptr;
}

void SetActiveDocPathProvider(ActiveDocPathProvider provider) { g_activeDocPath = provider; }

void SetAppLanguageProvider(AppLanguageProvider provider) { g_language = provider; }

const char* GetActiveDocPath() { return g_activeDocPath ? g_activeDocPath() : nullptr; }

char* GetActiveDocName(char* buffer, size_t size) {
  if (!buffer || !size) return buffer;
  const char* path = GetActiveDocPath();
  const char* slash = path ? strrchr(path, '/') : nullptr;
  snprintf(buffer, size, "%s", slash ? slash + 1 : path ? path : "");
  return buffer;
}

namespace {
NewDocTemplatePathProvider g_newDocTemplate = nullptr;
NewDocNumberProvider g_newDocNumber = nullptr;

struct FreeText {
  void operator()(char16_t* text) const { free(text); }
};
}  // namespace

void SetNewDocProviders(NewDocTemplatePathProvider templatePath, NewDocNumberProvider number) {
  g_newDocTemplate = templatePath;
  g_newDocNumber = number;
}

const char16_t* GetNewDocTemplatePath() {
  // Each thread keeps its last answer, so a caller's pointer stays valid while it works.
  thread_local std::unique_ptr<char16_t, FreeText> last;
  last.reset(g_newDocTemplate ? g_newDocTemplate() : nullptr);
  return last.get();
}

int GetNewDocNumber() { return g_newDocNumber ? g_newDocNumber() : 0; }
