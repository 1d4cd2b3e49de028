// Font names as shown to people.
#pragma once

// The name up to its first ',' with a space before each capital that follows neither a capital nor '-'
// (TimesNewRoman,Bold gives Times New Roman), in the thread's font-name buffer.
const char* dvkFontDisplayName(const char* name);
// Drops a subset tag ("ABCDEF+"), except from names whose rest is "+TVEF".
const char* dvkFontNameSkipSubset(const char* name);
