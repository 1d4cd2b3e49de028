// The date macros TODAY, TOMORROW and YESTERDAY: the local date of the day, the next or the one
// before, as "%d/%m/%Y" or in the strftime format given as the argument. They are the first
// target of every macro engine.
#pragma once
#include <ctime>

struct DVKMacroTarget;

// The user data of the date target: the day offset the last match set (0, +1 or -1).
struct DateMacroData {
  int dayOffset;
};

// A new user-data record (free with free()); NULL when memory runs out.
DateMacroData* dateMacroDataCreate();
// The date target (buffered, its user data freed with it); NULL when memory runs out.
DVKMacroTarget* dateTargetCreate();

// The clock the date macros read; NULL restores the system clock. Tests set a fixed time.
typedef time_t (*DVKDateClock)();
void dateMacrosSetClock(DVKDateClock clock);
