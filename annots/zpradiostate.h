// The on-state names of check boxes and radio buttons: a widget's own, a fresh one for a radio
// button joining a group, and renaming one throughout a widget's appearances.
#pragma once

struct ZPDict;
struct ZPDoc;

// The widget's on-state name: the first key of its AP N dictionary that is not "off" in any letter
// case; "Yes" without one. A new text the caller frees, NULL when memory runs out.
char* zpWidgetGetDefaultName(ZPDict* widget);
// The first name "Choice1", "Choice2"... that no kid of the widget's parent has as a stream in its
// AP N dictionary ("Choice1" without a parent or kids). A new text the caller frees, NULL on failure.
char* zpRadioGetNewStateName(ZPDoc* doc, ZPDict* widget);
// Stores every entry named oldName in the widget's AP and the dictionaries below it again under
// newName. 0 or the error code.
int zpWidgetRenameState(ZPDict* widget, const char* oldName, const char* newName);
// Moves the entry oldName of one state dictionary to newName; an absent entry is no error. 0 or the
// error code.
int zpStateDictRename(ZPDict* states, const char* oldName, const char* newName);
// The word the made on-state names begin with.
const char* zpRadioStateWord();
