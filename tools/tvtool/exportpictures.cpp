/*
 * Passes the --images folder to the run before the export and prints the picture names it gathered
 * afterwards.
 */
#include "tools/tvtool/exportpictures.h"

#include <cstdio>
#include <cstring>

#include "analysis/runway.h"
#include "tools/tvtool/tvtool.h"

void exportPicturesPrepare(const TvArgs& args, Runway* runway) {
  if (const char* folder = args.value("images")) runwaySetOutputFolder(runway, folder);
}

void exportPicturesReport(const TvArgs& args, const Runway* runway) {
  if (!args.value("images")) return;
  int32_t count = 0;
  const char* names = runwayGetImageNames(runway, &count);
  printf("pictures: %d\n", count);
  for (int32_t i = 0; i < count && names; i++) {
    printf("picture: %s\n", names);
    // The names lie end to end, each closed by a zero byte, so length plus one reaches the next.
    names += strlen(names) + 1;
  }
}
