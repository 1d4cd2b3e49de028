// tvtool: the engine's test driver. Prints facts, exits 0 on success, 1 with "error N: MESSAGE"
// when the engine fails and 2 on a usage error.
#include <cstdio>
#include <cstring>
#include "runtime/diag.h"
#include "runtime/global.h"

namespace {
int usage() {
  fprintf(stderr,
          "usage: tvtool COMMAND [ARGS]\n"
          "commands:\n"
          "  version   print the engine version\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  dvkGlobalInitKeys();
  if (!dvkGlobalCreate()) {
    fprintf(stderr, "error %d: %s\n", dvkErrorGetCode(), dvkErrorGetMessage());
    return 1;
  }
  int status = 2;
  if (strcmp(argv[1], "version") == 0 && argc == 2) {
    printf("version: 0.1\n");
    status = 0;
  } else {
    status = usage();
  }
  dvkGlobalReset();
  dvkGlobalFree();
  return status;
}
