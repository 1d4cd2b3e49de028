// What the commands of tvtool share.
#pragma once
#include "pdf/zpd.h"

// Prints the recorded error as "error CODE: MESSAGE" on standard error; the exit status 1.
int tvtoolError();

// The engine context of the calling thread for the life of a command.
struct EngineScope {
  int status = zpdInit();
  ~EngineScope() { zpdTerm(); }
};
