// The process's one shared spell checker over a hunspell dictionary: words checked and given
// suggestions, the user's own words kept in a word-list file per dictionary, an ignore-all list and
// a list of automatic replacements.
//
// A dictionary named N is N/N.aff and N/N.dic in the per-user dictionary folder (APP_FOLDER_HUNSPELL);
// when it is not there, the system's dictionaries (N.aff and N.dic in /usr/share/hunspell) serve.
// The user's words of N are the UTF-8 file N.txt in APP_FOLDER_USER_DICTS, one word a line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/dvktypes.h"

struct DVKBuffer;

enum : int32_t { DVK_SPELL_MAX_REPLACEMENTS = 256 };

// One word of the user's list.
struct DVKSpellWord {
  DVKSpellWord* next;
  ichar* word;
};

struct DVKSpellChecker {
  void* hunspell;          // the hunspell handle; NULL only while being built or torn down
  char* dictionaryName;
  int32_t codePage;        // of the dictionary's encoding (dvkHunspellCodePage); 65001 is UTF-8
  DVKSpellWord* userWords;  // newest first
  int32_t disabledMode;    // 0 for a hunspell checker
  int32_t replacementCount;
  ichar* replacementSources[DVK_SPELL_MAX_REPLACEMENTS];
  ichar* replacementTargets[DVK_SPELL_MAX_REPLACEMENTS];
  DVKBuffer* ignoreAll;    // 16-bit words, each ended by a zero unit
  // The texts that decide whether the shared checker can be reused.
  char* modeFolder;        // empty for hunspell
  char* dictionaryFolder;
  char* language;
  // The dictionary's encoding name as hunspell gives it: the converter of code pages other than
  // UTF-8 is opened by this name.
  char* encoding;
};

struct DVKSpellSuggestions {
  int32_t position;  // read position of dvkSpellNextSuggestion
  int32_t count;
  ichar** words;
};

// The shared checker for the language and dictionary, or NULL with the error recorded (4 memory,
// 16 "Hunspell initialization failed", or without a dictionary name 16 "Aspell Config Create
// failed"). A shared checker with the same mode, folders, language and dictionary is reused (its
// use count grows); an owner key other than -1 that differs from the stored one empties the
// ignore-all list.
DVKSpellChecker* dvkSpellCheckerCreate(const char* language, const char* dictionaryName, int32_t ownerKey);
// The names of the dictionaries that can be opened (both files there, a word table that is not
// empty): the per-user folder's and the system's, sorted, each once.
std::vector<std::string> dvkSpellInstalledDictionaries();
// Lowers the use count; the checker stays open.
void dvkSpellCheckerRelease();
// Saves the user words and frees the shared checker; 0 (also without one).
int dvkSpellCheckerClose();
// The shared checker's use count (0 without one).
int32_t dvkSpellCheckerUseCount();
int dvkSpellCheckerIsReady(const DVKSpellChecker* checker);
// 1 when the word counts as correct, 0 when it is misspelt. suggestions (may be NULL) gets a list
// for a misspelt word with suggestions, else NULL; replacement (may be NULL) gets the stored
// target of a replacement source (the answer is then 0 and nothing is looked up), else NULL.
int dvkSpellCheckerCorrect(DVKSpellChecker* checker, const ichar* word, DVKSpellSuggestions** suggestions,
                           const ichar** replacement, int skipCapitals, int skipDigits, int skipNonLatin);
// The next suggestion (owned by the list), or NULL after the last, which rewinds the list.
const ichar* dvkSpellNextSuggestion(DVKSpellChecker* checker, DVKSpellSuggestions* list);
void dvkSpellCheckerFreeSuggestions(DVKSpellChecker* checker, DVKSpellSuggestions* list);
void dvkSpellSuggestionsFree(DVKSpellSuggestions* list);
void dvkSpellCheckerIgnoreAll(DVKSpellChecker* checker, const ichar* word);
// The word joins the user's list (its file written at once) and the dictionary.
void dvkSpellCheckerAddWord(DVKSpellChecker* checker, const ichar* word);
// Stores the pair; with DVK_SPELL_MAX_REPLACEMENTS pairs present nothing happens.
void dvkSpellCheckerAddReplacement(DVKSpellChecker* checker, const ichar* word, const ichar* replacement);
// No effect with a hunspell dictionary.
void dvkSpellCheckerLearnReplacement(DVKSpellChecker* checker, const ichar* word, const ichar* replacement);
// 1 when the zipped dictionary "morvex-hunspell-ID.sox" was fetched from the dictionary server and
// unpacked into folderName of the per-user dictionary folder (which then holds folderName.aff and
// folderName.dic), 0 otherwise with the reason recorded: a name that is not plain, no server or
// unpacker, the transfer (an error status fails it), the unpacking (a member with an absolute
// name, "..", or a link refuses the archive), or an archive without the dictionary.
int dvkSpellDownloadDictionary(const char* dictionaryId, const char* folderName);
// The dictionary server's address (the part of the URL before the file name); empty: none.
void dvkSpellSetDictionaryServer(const char* address);
std::string dvkSpellDictionaryServer();
// What unpacks a downloaded archive into a folder (the picture layer's checked zip reader,
// installed at the engine's set-up): 0 or the error, recorded.
typedef int (*DVKSpellUnpackFn)(const char* archive, const char* destination);
void dvkSpellSetUnpacker(DVKSpellUnpackFn unpack);
// The code page of a dictionary encoding name; 0 for an unknown one.
int32_t dvkHunspellCodePage(const char* encoding);
// Words between 16-bit text and the dictionary's encoding; new texts (free()), NULL on failure.
char* IStrToHunSpellCpAllocated(DVKSpellChecker* checker, const ichar* word);
ichar* HunSpellCpToIStrAllocated(DVKSpellChecker* checker, const char* word);
// The user word-list file of the checker's dictionary into out (512 bytes); empty when none.
char* dvkSpellUserWordsPath(const DVKSpellChecker* checker, char* out);
