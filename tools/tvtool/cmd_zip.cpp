// tvtool zip OUT.zip DIR [--store]
//
// Packs every file under DIR into the zip archive OUT.zip with the engine's zip writer, in name
// order, each entry named by its path below DIR with "/" between folders. Links are not followed
// and the archive itself is never packed into itself. Prints
//   entries: N
//   written: OUT.zip
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "export/dvkzipwriter.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

namespace fs = std::filesystem;

// The regular files under folder (links left out), sorted by their entry names.
bool collect(const fs::path& folder, std::vector<std::pair<std::string, std::string>>* files) {
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end;
  if (ec) return false;
  for (; it != end; it.increment(ec)) {
    if (ec) return false;
    const fs::file_status status = it->symlink_status(ec);
    if (ec || !fs::is_regular_file(status)) continue;
    files->emplace_back(fs::relative(it->path(), folder, ec).generic_string(), it->path().string());
  }
  std::sort(files->begin(), files->end());
  return true;
}

int run(TvArgs& args) {
  const char* outPath = args.positional[0];
  const fs::path folder = args.positional[1];
  std::error_code ec;
  // The files are listed before the archive is begun, so its own temporary file is never among them.
  if (!fs::is_directory(folder, ec)) return tvtoolUsageError(args.command, "DIR '%s' is not a folder", folder.c_str());
  std::vector<std::pair<std::string, std::string>> files;
  if (!collect(folder, &files)) {
    DVKERR(DVK_ERR_READ_FAILED, "Cannot read the folder '%s'", folder.c_str());
    return tvtoolError();
  }
  struct stat outStat{};
  const bool outExists = stat(outPath, &outStat) == 0;
  DVKZip* zip = dvkZipCreate(outPath);
  if (!zip) return tvtoolError();
  const int method = args.has("store") ? DVK_ZIP_STORED : DVK_ZIP_DEFLATED;
  size_t entries = 0;
  for (const auto& [name, path] : files) {
    struct stat st{};
    // An archive written into the folder it packs is not packed into itself.
    if (outExists && stat(path.c_str(), &st) == 0 && st.st_dev == outStat.st_dev && st.st_ino == outStat.st_ino) continue;
    if (dvkZipAdd(zip, name.c_str(), path.c_str(), method) != 0) {
      dvkZipDiscard(zip);
      return tvtoolError();
    }
    entries++;
  }
  if (dvkZipClose(zip) != 0) return tvtoolError();
  printf("entries: %zu\nwritten: %s\n", entries, outPath);
  return 0;
}

}  // namespace

static TvCommandRegistration reg({
    "zip", "OUT.zip DIR [--store]", "pack a folder into a zip archive",
    "Packs every regular file under DIR (links are not followed) into OUT.zip with the engine's zip\n"
    "writer, in name order, each entry named by its path below DIR. Entries are deflated (names of\n"
    "compressed formats such as .zip and .gz are stored); --store stores every entry. The archive\n"
    "takes the name OUT.zip only when it is complete.",
    {"OUT.zip", "DIR"}, 2, 2, {{"store", 0, nullptr}}, false, run});
