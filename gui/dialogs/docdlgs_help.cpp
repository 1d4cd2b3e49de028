#include "gui/dialogs/docdlgs_help.h"

#include <string>

#include "gui/controls/messagebox.h"
#include "runtime/diag.h"

void ShowDocDialogHelp(const char* dialog, const char* topic) {
  const std::string what = std::string(dialog) + " help (topic \"" + topic + "\")";
  dvkErrorNotInVersion(what.c_str());
  ShowMessageUtf8(dvkErrorGetMessage());
  dvkErrorClear();
}
