// When the frame's find commands are enabled: one search at a time, so every find command is off
// while any of the frame's find dialogs is searching, and the commands that change the document
// (Replace, hyperlink and colour find) only in the editing work mode. A plain function of what the
// frame's update handlers gather, so tests reach it without a display.
#pragma once
#include <optional>

struct FindCommandState {
  bool docLoaded = false;          // the frame's active document has a PDF document
  int workMode = 2;                // 0 viewing, 1 commenting, 2 editing
  bool findSearchState = false;    // the text find and replace dialog holds a search state
  bool redactSearchState = false;  // the find and redact dialog holds one
  bool bookmarksSearching = false, commentsSearching = false;
  bool hyperlinksSearchState = false;
  bool linkDialogVisible = false;  // the link properties dialog is up
  // Find again: the find dialog exists and has something to repeat (a find text).
  bool findDialogExists = false;
  bool findRepeatable = false;
};

// Whether a search runs; the find-and-redact command counts its own dialog's state in place of the
// text dialog's.
bool FindSearchRuns(const FindCommandState& s, bool forRedact = false);
// Whether the command is enabled; no answer for an id that is not one of the find commands.
std::optional<bool> FindCommandEnabled(unsigned id, const FindCommandState& s);
