// Editing a text selection: deleting its characters, giving its characters one code each, and the
// undo snapshot of its chain.
#pragma once

struct ZPTLSelect;

// ---- Deleting and splitting ---------------------------------------------------------------------
// Deletes the selected characters after the selection and chain snapshots for undo (the story's
// last paragraph mark stays); a paragraph merged from inside keeps the attributes of the one where
// the deletion started, and one whose list label is deleted leaves its list. Then the chain is
// reflowed. 0, the deletion's error (what was deleted stays deleted), or the reflow's error.
int zpTLSelectDelete(ZPTLSelect* selection);
// Gives every selected character that holds several codes one character per code: it keeps its
// first code and each further one's Unicode value follows it as a new character of its font. The
// caller records the undo snapshot. 0 or the first insertion's error.
int zpTLSelectSplitChars(ZPTLSelect* selection);
// The deletion of zpTLSelectDelete without its reflow. 0 or the first failing deletion's code.
int zpTLSelectDeleteChars(ZPTLSelect* selection);

// ---- Undo ---------------------------------------------------------------------------------------
// Snapshot of the chain of the selection's start line (zpTLSaveChainSnapShots). 0.
int zpTLSelectRecordSnapShots(ZPTLSelect* selection);
