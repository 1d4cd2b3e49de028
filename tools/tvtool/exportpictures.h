// The pictures of tvtool export: "--images DIR" writes each picture the export writes as a file
// in DIR (made when missing), named from the export's picture name template, and lists them.
#pragma once

struct Runway;
struct TvArgs;

// Points the run's picture output at the folder of --images (nothing without the option).
void exportPicturesPrepare(const TvArgs& args, Runway* runway);
// After a successful export with --images: "pictures: N" and one "picture: NAME" line each.
void exportPicturesReport(const TvArgs& args, const Runway* runway);
