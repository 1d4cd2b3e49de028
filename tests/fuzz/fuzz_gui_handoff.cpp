// libFuzzer target: arbitrary bytes as a hand-off message from a second start, read the way the
// first instance reads a peer (the peer's user check comes before and is not what is fuzzed here).
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "gui/controls/singleinstance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Stay under the socket buffer so that the write never blocks.
  if (size > 32768) return 0;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fds[1], data + done, size - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  shutdown(fds[1], SHUT_WR);
  std::string path;
  if (SingleInstanceReadPath(fds[0], path) && (path.empty() || path.size() > 4096)) __builtin_trap();
  close(fds[0]);
  close(fds[1]);
  return 0;
}
