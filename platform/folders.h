// The program's folders: per-user data and configuration (XDG), all-users data, the folder of
// the running program and the folder of its data files. Each writes a path without a trailing
// '/' into out and returns 0, or an errno value (ERANGE when it does not fit).
#pragma once
#include <cstddef>

// $XDG_DATA_HOME/TaveloPDF (default ~/.local/share/TaveloPDF), created 0700.
int platUserDataFolder(char* out, size_t size);
// $XDG_CONFIG_HOME/TaveloPDF (default ~/.config/TaveloPDF), created 0700.
int platUserConfigFolder(char* out, size_t size);
// $TAVELO_COMMON_DATA, default /var/lib/TaveloPDF; the per-user data folder when it cannot be created.
int platCommonDataFolder(char* out, size_t size);
// The folder of the running executable; $TAVELO_PROGRAM_DIR overrides it.
int platProgramFolder(char* out, size_t size);
// The program's data files (fonts, profiles, tables): $TAVELO_DATA_DIR, else the build's data folder.
int platDataFolder(char* out, size_t size);
// The desktop's per-user data folder itself, $XDG_DATA_HOME (default ~/.local/share), not created.
int platXdgDataHome(char* out, size_t size);
// The user's home folder ($HOME, else the password database).
int platHomeFolder(char* out, size_t size);
