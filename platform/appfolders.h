// Program folders and data files by kind, and what the engine asks of the application shell.
// Paths are UTF-8 with '/', at most 511 bytes, in caller buffers of 512 bytes; the 16-bit forms
// give the same paths in buffers of 512 units (char16_t, which the engine names ichar).
//
// Three bases: the program folder (the running executable's folder: programs of ours), the
// program's data folder (fonts, profiles, tables, templates: platDataFolder) and the two data
// folders of the user: per-user ($XDG_DATA_HOME/TaveloPDF, mode 0700) and all-users (the
// machine's common data folder when this user may write it, else the per-user data folder). The
// user's preference file is in the per-user config folder ($XDG_CONFIG_HOME/TaveloPDF, mode 0700).
#pragma once
#include <cstddef>

enum : unsigned {
  APP_FOLDER_PROGRAM = 1,
  APP_FOLDER_USER_DATA = 2,
  APP_FOLDER_COMMON_DATA = 3,
  APP_FOLDER_SIGN_TEMP = 4,
  APP_FOLDER_CMAPS = 5,
  APP_FOLDER_UNIFONT = 6,
  APP_FOLDER_WATERMARKS = 7,
  APP_FOLDER_TRANSLATION = 8,
  APP_FOLDER_CONVERSION_KIT = 9,
  APP_FOLDER_HUNSPELL = 10,
  APP_FOLDER_USER_DICTS = 11,
  APP_FOLDER_SIGNATURES = 12,
  APP_FOLDER_HYPHENATION = 13,
  APP_FOLDER_FONT_PREVIEW = 14,
  APP_FOLDER_FONT_SELECT = 15,
  APP_FOLDER_EXTRA_FONTS = 16,
  APP_FOLDER_FONTS = 17,
  APP_FOLDER_FONT_EXAMPLE = 18,
  APP_FOLDER_STAMPS = 19,
  APP_FOLDER_ICON_FONTS = 20,
  APP_FOLDER_LAST = 20,
};

enum : unsigned {
  APP_FILE_FIX_PRINTER = 1,
  APP_FILE_AUTOTRANS_CONFIG = 3,
  APP_FILE_CMYK_PROFILE = 4,
  APP_FILE_USER_PREFS = 5,
  APP_FILE_DEFAULT_PREFS = 6,
  APP_FILE_EXPORT_CONFIG = 7,
  APP_FILE_STAMP_DOC = 8,
  APP_FILE_EPUB_CSS_CONFIG = 9,
  APP_FILE_EPUB_CONFIG = 10,
  APP_FILE_FONT_PATH = 11,
  APP_FILE_JBIG2 = 12,
  APP_FILE_FONT_NAMES = 13,
  APP_FILE_OCR_DATA = 14,
  APP_FILE_KIT_WATERMARK = 15,
  APP_FILE_FONT_CACHE = 16,
  APP_FILE_LAST_OPENED = 17,
  APP_FILE_CHARSET_DOC = 18,
  APP_FILE_SIGNATURE_TRUST = 19,
  APP_FILE_PRODUCT_DATA = 21,
  APP_FILE_WORD_MAP = 22,
  APP_FILE_FONTS_INDEX = 23,
  APP_FILE_WELCOME = 24,
  APP_FILE_GUI_LANGUAGE = 25,  // a format: "%s" takes the language's three-letter code
  APP_FILE_MESSAGE_TABLE = 26,  // a format, as kind 25
  APP_FILE_NEW_DOC_TEMPLATE = 28,
  APP_FILE_FONT_FAMILY_NAMES = 29,
  APP_FILE_MEDIA = 30,
  APP_FILE_OUTPUT_INTENT = 31,
};

constexpr size_t APP_PATH_SIZE = 512;

// Folder kinds 7 and 19 and file kind 24 carry the engine's language code (dvkGlobalGetLanguage):
// start-up registers it here, since the folders lie below the engine. "EN" until then.
using AppLanguageProvider = const char* (*)();
void SetAppLanguageProvider(AppLanguageProvider provider);

// The product folder name that names the preference and product data files.
constexpr const char* APP_PRODUCT_FOLDER_NAME = "Corvane PDF";

// The folder of a kind into destination (512 bytes); NULL for kind 0 or a kind above 20
// (destination then holds the program folder). A path that does not fit comes back empty.
char* GetAppFolder(unsigned kind, char* destination);
// The data file of a kind into destination (512 bytes); kinds without a file give the program folder.
char* GetAppFile(unsigned kind, char* destination);
// The same as 16-bit text in 512 units; an unknown folder kind gives the program folder.
char16_t* GetAppFolderW(unsigned kind, char16_t* destination);
char16_t* GetAppFileW(unsigned kind, char16_t* destination);
// The spelling dictionaries' folders ("Aspell" below the all-users and the per-user data folders);
// either destination (512 bytes) may be NULL; a folder that cannot be had leaves it empty.
void GetDictionaryPath(char* allUsers, char* perUser);

// The active document of the user interface: the window registers who answers; none without it.
using ActiveDocPathProvider = const char* (*)();
void SetActiveDocPathProvider(ActiveDocPathProvider provider);
// The active document's full path (UTF-8), or null.
const char* GetActiveDocPath();
// Its file name without the folder, cut to size - 1 bytes; empty without an active document.
char* GetActiveDocName(char* buffer, size_t size);
// The template and number of a new untitled document, as the window answers them: the template
// provider returns a new copy (malloc) that this module owns from then on.
using NewDocTemplatePathProvider = char16_t* (*)();
using NewDocNumberProvider = int (*)();
void SetNewDocProviders(NewDocTemplatePathProvider templatePath, NewDocNumberProvider number);
// The template's path, valid on this thread until the next call; null without one.
const char16_t* GetNewDocTemplatePath();
// The number of the next untitled document; 0 without the window.
int GetNewDocNumber();
