// tvtool spell-download ID FOLDER --server URL
//
// Downloads the zipped dictionary "morvex-hunspell-ID.sox" from the dictionary server URL and
// unpacks it into FOLDER of the per-user dictionary folder, as the spelling preferences do. Prints
// "installed: PATH" (the dictionary's .dic file), or fails with the reason: the transfer, an
// archive member refused (an absolute name, "..", a link), or an archive without FOLDER.aff and
// FOLDER.dic.
#include <cstdio>

#include "document/dvkspell.h"
#include "platform/appfolders.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

int run(TvArgs& args) {
  EngineScope engine;
  if (engine.status) return tvtoolError();
  dvkSpellSetDictionaryServer(args.value("server"));
  const int ok = dvkSpellDownloadDictionary(args.positional[0], args.positional[1]);
  dvkSpellSetDictionaryServer(nullptr);
  if (!ok) return tvtoolError();
  char folder[APP_PATH_SIZE] = {0};
  GetAppFolder(APP_FOLDER_HUNSPELL, folder);
  printf("installed: %s/%s/%s.dic\n", folder, args.positional[1], args.positional[1]);
  return 0;
}

TvCommandRegistration registration({"spell-download", "ID FOLDER --server URL",
                                    "download and unpack a spelling dictionary",
                                    "The archive morvex-hunspell-ID.sox of the server URL, unpacked into FOLDER of the\n"
                                    "per-user dictionary folder; every member is checked (no absolute names, no \"..\",\n"
                                    "no links) and the working folder never changes.\n",
                                    {"ID", "FOLDER"}, 2, 2, {{"server", 1, nullptr}}, false, run});

}  // namespace
