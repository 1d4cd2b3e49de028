// An export configuration as a whole: the sections the engine reads from a configuration file
// (LIMITS, CHAR MAP, FONT MAP:..., the style's sections and markup lists, CSS STYLE, and the export
// keys of PREFS), read into their records and written back from them.
#pragma once

struct DVKPrefs;

// Reads every record the configuration holds and writes each back into out (an empty record),
// section for section in the order of the configuration: a section the engine reads is written
// by its record's writer (so a second round gives the same bytes), one it does not read is copied
// as it is, and keys of PREFS that are not the export's are carried after the export's. 0, or
// the first reader's or writer's code (out then holds what was written before).
int dvkExportConfigRewrite(const DVKPrefs* in, DVKPrefs* out);
