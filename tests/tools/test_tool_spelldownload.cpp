// tvtool spell-download against a server of a temporary folder on this machine: a dictionary
// archive unpacks into its folder of the per-user dictionary folder, and an archive with a member
// that would reach outside it (an absolute name, "..", a link), an error page or a name that is
// not plain leaves nothing behind and fails. The working folder never changes.
#include <gtest/gtest.h>

#include <string>

#include "tool_testutil.h"

namespace {

// Serves dir on a free port of 127.0.0.1 while the command runs; the command sees the server's
// address as $SERVER and the per-user data folder as dir/data.
ToolRun withServer(const TempDir& dir, const std::string& command) {
  const std::string server = dir.file("serve.py");
  writeFile(server,
            "import http.server, os, sys, functools\n"
            "h = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])\n"
            "s = http.server.HTTPServer(('127.0.0.1', 0), h)\n"
            "open(sys.argv[2] + '.tmp', 'w').write(str(s.server_port))\n"
            "os.rename(sys.argv[2] + '.tmp', sys.argv[2])\n"
            "s.serve_forever()\n");
  const std::string portFile = dir.file("port");
  const std::string script =
      "rm -f " + q(portFile) + "; mkdir -p " + q(dir.file("www")) + " " + q(dir.file("data")) + " " + q(dir.file("cwd")) + "; " +
      "/usr/bin/python3 " + q(server) + " " + q(dir.file("www")) + " " + q(portFile) + " 2>/dev/null & pid=$!; " +
      "for i in $(seq 100); do [ -s " + q(portFile) + " ] && break; sleep 0.1; done; " +
      "export SERVER=http://127.0.0.1:$(cat " + q(portFile) + ")/; export XDG_DATA_HOME=" + q(dir.file("data")) +
      "; cd " + q(dir.file("cwd")) + " && " + command + "; rc=$?; kill $pid; exit $rc";
  return run("bash -c " + q(script));
}

// A zip in www/morvex-hunspell-ID.sox with the members (name, text; a text "->T" makes a link to T).
void archive(const TempDir& dir, const std::string& id, const std::string& members) {
  const std::string script = dir.file("zip.py");
  writeFile(script,
            "import sys, zipfile, os\n"
            "os.makedirs(sys.argv[1], exist_ok=True)\n"
            "z = zipfile.ZipFile(os.path.join(sys.argv[1], 'morvex-hunspell-' + sys.argv[2] + '.sox'), 'w')\n"
            "for item in sys.argv[3].split(';'):\n"
            "    name, text = item.split('=', 1)\n"
            "    info = zipfile.ZipInfo(name)\n"
            "    if text.startswith('->'):\n"
            "        info.external_attr = (0o120777 << 16)\n"
            "        info.create_system = 3\n"
            "        text = text[2:]\n"
            "    z.writestr(info, text.replace('\\\\n', '\\n'))\n"
            "z.close()\n");
  ASSERT_EQ(run("/usr/bin/python3 " + q(script) + " " + q(dir.file("www")) + " " + q(id) + " " + q(members)).status, 0);
}

std::string tool() { return q(taveloBinDir() + "/tvtool"); }

TEST(SpellDownload, ADictionaryArchiveUnpacksIntoItsFolder) {
  TempDir dir;
  archive(dir, "xx_TEST", "xx_TEST.aff=SET UTF-8\\n;xx_TEST.dic=2\\nhello\\nworld\\n");
  ToolRun r = withServer(dir, tool() + " spell-download xx_TEST xx_TEST --server \"$SERVER\"");
  ASSERT_EQ(r.status, 0) << r.out;
  ToolRun found = run("find " + q(dir.path) + " -name 'xx_TEST.dic' -path '*hunspell/xx_TEST/*'");
  EXPECT_NE(found.out, "") << r.out;
  EXPECT_NE(r.out.find("installed: "), std::string::npos) << r.out;
  EXPECT_EQ(run("ls -A " + q(dir.file("cwd"))).out, "");  // nothing in the working folder
}

TEST(SpellDownload, ArchivesThatReachOutsideTheFolderAreRefused) {
  const char* cases[] = {
      "xx_TEST.aff=a;../../escaped.txt=bad;xx_TEST.dic=1\\nx\\n",
      "xx_TEST.aff=a;/tmp/tv-spell-absolute-member.txt=bad;xx_TEST.dic=1\\nx\\n",
      "xx_TEST.aff=a;link=->/etc;xx_TEST.dic=1\\nx\\n",
  };
  for (const char* members : cases) {
    TempDir dir;
    archive(dir, "xx_TEST", members);
    ToolRun r = withServer(dir, tool() + " spell-download xx_TEST xx_TEST --server \"$SERVER\"");
    EXPECT_EQ(r.status, 1) << members << "\n" << r.out;
    EXPECT_NE(r.out.find("error 6:"), std::string::npos) << members << "\n" << r.out;  // the member refused
    EXPECT_EQ(run("find " + q(dir.path) + " -name escaped.txt").out, "") << members;
    EXPECT_FALSE(exists("/tmp/tv-spell-absolute-member.txt")) << members;
    EXPECT_EQ(run("find " + q(dir.file("data")) + " -type l").out, "") << members;
    EXPECT_EQ(run("ls -A " + q(dir.file("cwd"))).out, "") << members;
  }
}

TEST(SpellDownload, AMissingArchiveOrANameThatIsNotPlainFails) {
  TempDir dir;
  ToolRun r = withServer(dir, tool() + " spell-download none none --server \"$SERVER\"");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(run("find " + q(dir.file("data")) + " -name 'none*'").out, "");
  archive(dir, "yy", "other.aff=a;other.dic=1\\nx\\n");
  r = withServer(dir, tool() + " spell-download yy yy --server \"$SERVER\"");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("holds no dictionary yy"), std::string::npos) << r.out;
  r = withServer(dir, tool() + " spell-download yy ../yy --server \"$SERVER\"");
  EXPECT_EQ(r.status, 1) << r.out;
  r = run(tool() + " spell-download yy yy");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("no dictionary server is configured"), std::string::npos) << r.out;
}

}  // namespace
