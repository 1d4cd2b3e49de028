// The export preferences: the settings every export reads, kept in section "PREFS" of the user's
// preference file. The record is the engine's; the application's preference record extends it
// with its own settings (gui/controls/appprefs.h) and has the export part read and written here.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct DVKInputMap;
struct DVKPrefs;

struct DVKExportPrefs {
  int outputFormat, filePerPage, outputImages, outputText;
  int includeCaptions, preserveLineBreaks, complexLayout, imageFormat, illustrations;
  int renderRez, ignoreText;
  int xScale, yScale, scaleMode;
  int retainLayout;
  int html40Tables;
  int pageHeader, pageFooter;
  char* pageHeaderFile;
  char* pageFooterFile;
  char* stampsFolder;
  int hyperlinks, bookmarks, addPageLinks;
  ichar* linkTextPrevious;
  ichar* linkTextFirst;
  ichar* linkTextNext;
  int imageBorders;
  char* backgroundColour;
  char* backgroundImage;
  int pageBreaks, useThreads, useFrames, interpretAsBook;
  ichar* pageBreakText;
  int dehyphenation;
  int characterEncoding;  // -1 none, -2 Unicode without a name, else a row of the encodings
  int fontSizeLimit;
  int rightToLeft, renderPage, subfolder, imageSubfolder, opiNames;
  int renderDepth;
  int jpegQuality;
  DVKInputMap* userInputMap;  // the user's font maps (sections "FONT MAP:"), owned; made by the loader
};

// Writes the default of every export key a new preference file holds. 0 or the store's code.
int dvkExportPrefsSetDefaults(DVKPrefs* store);
// Fills the record with the settings of a new preference file (what a first run has). 0 or the
// error.
int dvkExportPrefsLoadDefaults(DVKExportPrefs* prefs);
// Fills the record from section "PREFS" (its old texts are freed first) and the user's font maps
// from the "FONT MAP:" sections; absent keys take their values for a missing key. 0, or DVK_ERR_INVALID_ARG for a NULL record or store.
int dvkExportPrefsLoad(DVKExportPrefs* prefs, const DVKPrefs* store);
// Writes every export key back, and the user's font maps. 0 or the store's code.
int dvkExportPrefsSave(const DVKExportPrefs* prefs, DVKPrefs* store);
// Frees the record's texts and font maps and clears them; safe on a record without them.
void dvkExportPrefsFree(DVKExportPrefs* prefs);
// 1 when key is one of the export keys of section "PREFS" (ignoring case).
int dvkExportPrefsIsKey(const char* key);
