// The entry point of all file runs.
#include "render/render.h"

#include "render/rip.h"

int ripRenderFile(Rip* job) {
  if (!job || !job->page) return 0;
  return ripRenderToFile(job);
}
