/*
 * Writes the local date of today, tomorrow or yesterday into a macro's output. The match function
 * stores the day offset in the target's DateMacroData, and the generator called next reads it from
 * there, so a match and its generation must not be interleaved with another match on the same
 * record.
 */
#include "macros/dvkdatemacros.h"

#include <atomic>
#include <cstdlib>

#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

namespace {

// Null means the system clock. The release store pairs with the acquire load in dateWrite.
std::atomic<DVKDateClock> clockSource{nullptr};

int dateMatch(const ichar* name, void* user) {
  auto* data = static_cast<DateMacroData*>(user);
  if (istrcmpc(name, "TODAY") == 0) {
    data->dayOffset = 0;
  } else if (istrcmpc(name, "TOMORROW") == 0) {
    data->dayOffset = 1;
  } else if (istrcmpc(name, "YESTERDAY") == 0) {
    data->dayOffset = -1;
  } else {
    return 0;
  }
  return 1;
}

int dateWrite(ichar** pos, ichar* end, const DateMacroData* data, const char* format) {
  DVKDateClock clock = clockSource.load(std::memory_order_acquire);
  // The offset is added in seconds before the conversion to local time, so month and year ends
  // need no care: noon on 31 December plus 86400 seconds falls on 1 January.
  const time_t now = (clock ? clock() : time(nullptr)) + static_cast<time_t>(data->dayOffset) * 86400;
  struct tm local {};
  char text[100];
  size_t n = 0;
  if (localtime_r(&now, &local)) n = strftime(text, sizeof text, format, &local);
  // A format that gives nothing, or more than fits, writes nothing.
  if (n == 0) return 0;
  // The ten characters of 25/12/2024 need at least 11 free units.
  if (static_cast<int64_t>(n) >= end - *pos) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", "dateGenerate");
    return DVK_ERR_BUFFER_TOO_SMALL;
  }
  *pos += istrcpyc(*pos, text);
  return 0;
}

int dateGenerate(ichar** pos, ichar* end, void* user) {
  return dateWrite(pos, end, static_cast<DateMacroData*>(user), "%d/%m/%Y");
}

int dateGenerateFormat(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  if (argc > 1) {
    DVKERR(DVK_ERR_TOO_MANY_ARGS, "%s", zpGStrTr("Too many parameters for date macro"));
    return DVK_ERR_TOO_MANY_ARGS;
  }
  char format[100];
  if (int rc = istrtoc(format, sizeof format, argv[0])) return rc;
  return dateWrite(pos, end, static_cast<DateMacroData*>(user), format);
}

}  // namespace

DateMacroData* dateMacroDataCreate() {
  auto* data = static_cast<DateMacroData*>(dvkCalloc(sizeof(DateMacroData), "Date srep"));
  if (!data) DVKERR(DVK_ERR_NO_MEMORY, "%s", "Date srep");
  return data;
}

DVKMacroTarget* dateTargetCreate() {
  DateMacroData* data = dateMacroDataCreate();
  if (!data) return nullptr;
  DVKMacroTarget* target = CreatTarget(dateMatch, dateGenerate, dateGenerateFormat, data);
  // Without a target nobody else owns the record, so it is freed here.
  if (!target) free(data);
  return target;
}

void dateMacrosSetClock(DVKDateClock clock) { clockSource.store(clock, std::memory_order_release); }
