// The translation service's client against the tests' own loopback service.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "export/zpmtclient.h"
#include "runtime/diag.h"
#include "runtime/global.h"
#include "testutil.h"
#include "tool_testutil.h"
#include "translate_server_testutil.h"

namespace {

// Drives the translation client through its public calls, with a TranslateServer playing the
// service, and checks both what comes back and what was sent. The fixture fills one settings
// record per test; useService then points it at a server, whose path picks how it answers, and the
// requests the server recorded are searched as plain text. Strings handed out by the client pass
// through take, which copies and frees them so they can be compared in one expression. Failures
// are checked twice, by the returned code and by the text left in settings.lastError.
std::string take(char* text) {
  // A null result becomes the text "(null)", so a failed call shows as a mismatch instead of a
  // crash; free(nullptr) does nothing.
  std::string s = text ? text : "(null)";
  free(text);
  return s;
}

struct MTClientTest : ::testing::Test {
  // libcurl looks at both spellings of this variable; "*" in each keeps a proxy set in the
  // environment out of the way of the loopback requests.
  ScopedEnv noProxy{"no_proxy", "*"};
  ScopedEnv noProxyUpper{"NO_PROXY", "*"};
  ScopedGlobal global;
  ZPMTSettings settings;

  // zpMTInitSettings has to come first, since it writes the defaults over the record. The key is
  // an easily recognised text, so that tests can search requests and error messages for it.
  void SetUp() override {
    zpMTInitSettings(&settings);
    snprintf(settings.key, sizeof settings.key, "%s", "secret-key-123");
    snprintf(settings.target.code, sizeof settings.target.code, "%s", "de");
    settings.stallSeconds = 2;
    dvkErrorClear();
  }
  // Zeroing the separator along with every change of address makes the client work it out again:
  // with the same settings, one base below gets '?' and the next gets '&'.
  void useService(const std::string& base) {
    snprintf(settings.serviceAddress, sizeof settings.serviceAddress, "%s", base.c_str());
    settings.separator = 0;
  }
};

TEST_F(MTClientTest, DefaultsHaveNoServiceAndSendNothing) {
  EXPECT_EQ(settings.serviceAddress[0], 0);
  EXPECT_EQ(settings.accountAddress[0], 0);
  EXPECT_EQ(settings.accountRequest, 1);
  EXPECT_STREQ(settings.substituteFont, "Noto Sans Regular");
  char* out = nullptr;
  EXPECT_EQ(bingV3TranslateStr("<p id='1'>x</p>", &out, &settings), DVK_ERR_NOT_READY);
  EXPECT_EQ(out, nullptr);
  EXPECT_NE(std::string(settings.lastError).find("No translation service"), std::string::npos);
  // Starts at 5 so that the 0 expected afterwards proves the failing call wrote the count.
  int32_t count = 5;
  EXPECT_EQ(zpMTGetLanguages(&settings, &count), nullptr);
  EXPECT_EQ(count, 0);
  // The key would travel in the clear to another machine: refused before anything is sent.
  useService("http://translator.example.com/");
  EXPECT_EQ(bingV3TranslateStr("x", &out, &settings), DVK_ERR_INVALID_ARG);
  // Searches for the start of the key only, so a message quoting just part of it would fail too.
  EXPECT_EQ(std::string(settings.lastError).find("secret"), std::string::npos);
}

TEST_F(MTClientTest, AddressesTakeTheSeparatorAndEscapeTheLanguage) {
  char out[256];
  useService("api.example.com/v3/");
  ASSERT_EQ(zpMTOperationAddress(&settings, "translate", out, sizeof out), 0);
  EXPECT_STREQ(out, "https://api.example.com/v3/translate?api-version=3.0");
  // This base already holds a '?', so the operation's name lands as the value of op and the
  // version is joined with '&'. The base above has no query and gets '?'. Both lack a scheme and
  // are given https.
  useService("api.example.com/x?region=eu&op=");
  ASSERT_EQ(zpMTOperationAddress(&settings, "languages", out, sizeof out), 0);
  EXPECT_STREQ(out, "https://api.example.com/x?region=eu&op=languages&api-version=3.0");
  zpMTEscapeQueryValue("zh-Hant", out, sizeof out);
  EXPECT_STREQ(out, "zh-Hant");
  // The characters that could end the value or start another parameter are escaped (& as %26, = as
  // %3D, # as %23); the hyphen of zh-Hant above needs no escape.
  zpMTEscapeQueryValue("de&key=x #", out, sizeof out);
  EXPECT_STREQ(out, "de%26key%3Dx%20%23");
}

TEST_F(MTClientTest, EscapesAndUnescapesWholeCharacters) {
  // Each non-ASCII character becomes one hexadecimal reference of at least four digits: the bytes
  // C3 A9 are U+00E9 and give &#x00e9;. A byte that is not UTF-8 gives U+FFFD, and markup passes
  // through untouched. The literal with \xFF is split because a following b would be read as
  // another hex digit.
  struct Case {
    const char* in;
    const char* xml;
  } escapes[] = {
      {"plain <p id='1'>", "plain <p id='1'>"},
      {"caf\xC3\xA9", "caf&#x00e9;"},
      {"\xE6\x97\xA5", "&#x65e5;"},
      {"\xF0\x9F\x98\x80!", "&#x1f600;!"},  // one reference for the emoji, not two halves
      {"a\xFF" "b", "a&#xfffd;b"},
  };
  for (const Case& c : escapes) EXPECT_EQ(take(zpMTEscapeXML(c.in)), c.xml) << c.in;

  // A surrogate pair joins into one character: D83D and DE00 give 0x10000 + 0x3D * 0x400 + 0x200 =
  // 0x1F600, four bytes of UTF-8. A half without its partner becomes U+FFFD, which is EF BF BD.
  struct Json {
    const char* in;
    const char* out;
  } unescapes[] = {
      {"caf\\u00e9", "caf\xC3\xA9"},
      {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"},
      {"x\\ud83dy", "x\xEF\xBF\xBDy"},      // a lone surrogate
      {"\\\\u0041", "\\u0041"},             // decoded once: the escaped backslash stays text
      {"tab\\there \\\"q\\\"", "tab\there \"q\""},
      {"\\u12", "\\u12"},                    // too short to be an escape
  };
  for (const Json& c : unescapes) EXPECT_EQ(take(zpMTUnescapeJSON(c.in)), c.out) << c.in;

  // Both escapings meet here: the accented letter turns into a character reference, while the
  // quote and the backslash each gain a backslash so the JSON string stays whole.
  EXPECT_EQ(take(zpMTMakeRequestBody("a\xC3\xA9\"\\")), "[{\"Text\":\"a&#x00e9;\\\"\\\\\"}]");
}

TEST_F(MTClientTest, GlossaryAndTidy) {
  // Even an empty glossary changes the text: the closing g tag becomes a closing span, while the
  // opening tag stays as it was.
  EXPECT_EQ(take(zpMTApplyGlossary("Hund <g id='1'>x</g>", "")), "Hund <g id='1'>x</span>");
  // Each glossary line is a pair, from@to, matched without regard to case. The second pair's "und"
  // is also the tail of "hund", so getting "Dog" shows that the longer word was replaced before
  // "und" could touch it.
  EXPECT_EQ(take(zpMTApplyGlossary("der HUND und der hund", "hund@Dog\nund@and\n")), "der Dog and der Dog");
  // A line without '@' is no pair and changes nothing.
  EXPECT_EQ(take(zpMTApplyGlossary("keep me", "noat\n")), "keep me");
  // The call edits its argument in place, hence an array and not a literal. The stray tag ahead of
  // the paragraph is overwritten with as many spaces as it had characters, ten, so the length
  // stays the same.
  char text[] = "<g id='7'><p id='3'>Hallo</p>";
  zpMTTidyTranslation(text);
  EXPECT_STREQ(text, "          <p id='3'>Hallo</p>");
  char none[] = "'><p id='3'>";
  zpMTTidyTranslation(none);
  EXPECT_STREQ(none, "'><p id='3'>");
}

TEST_F(MTClientTest, TranslateSendsKeyLanguageAndBodyAndDecodesTheReply) {
  TranslateServer server;
  ASSERT_NE(server.port, 0);
  useService(server.base("upper"));
  char* out = nullptr;
  ASSERT_EQ(bingV3TranslateStr("<p id='4'>Caf\xC3\xA9 \xF0\x9F\x98\x80 &amp; more</p>", &out, &settings), 0)
      << dvkErrorGetMessage();
  // The accented letter and the emoji went out as references and are UTF-8 again here; the tag and
  // &amp; come back unchanged although the server put the text in capitals.
  EXPECT_EQ(take(out), "<p id='4'>CAF\xC3\x89 \xF0\x9F\x98\x80 &amp; MORE</p>");
  EXPECT_STREQ(settings.detectedLanguage, "en");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].find("\"method\": \"POST\""), std::string::npos);
  EXPECT_NE(requests[0].find("/upper/translate?api-version=3.0&to=de&textType=html"), std::string::npos);
  EXPECT_NE(requests[0].find("\"key\": \"secret-key-123\""), std::string::npos);
  EXPECT_NE(requests[0].find("&#x1f600;"), std::string::npos);

  // Without escaping, this code would add a parameter x to the query. The search below includes
  // the following "&textType", so it also pins where the value ends.
  snprintf(settings.target.code, sizeof settings.target.code, "%s", "de&x=1");
  ASSERT_EQ(bingV3TranslateStr("<p id='1'>a</p>", &out, &settings), 0);
  free(out);
  EXPECT_NE(server.requests().back().find("to=de%26x%3D1&textType"), std::string::npos);
}

TEST_F(MTClientTest, ServiceFailuresGiveTheirErrors) {
  TranslateServer server;
  ASSERT_NE(server.port, 0);
  struct Case {
    const char* mode;
    int code;
    const char* lastError;
  } cases[] = {
      {"error", DVK_ERR_READ_FAILED, "The subscription key is not valid"},
      {"errnomsg", DVK_ERR_UNEXPECTED_FORMAT, "no translation"},
      {"garbage", DVK_ERR_UNEXPECTED_FORMAT, "no translation"},
      {"stall", DVK_ERR_TIMEOUT, "did not answer in time"},
  };
  // One second is enough, as the stall case has to wait this limit out.
  settings.stallSeconds = 1;
  for (const Case& c : cases) {
    useService(server.base(c.mode));
    // Two modes expect the same message, so one left over from the mode before could hide a
    // missing one.
    settings.lastError[0] = 0;
    char* out = nullptr;
    EXPECT_EQ(bingV3TranslateStr("<p id='1'>a</p>", &out, &settings), c.code) << c.mode;
    EXPECT_EQ(out, nullptr);
    EXPECT_NE(std::string(settings.lastError).find(c.lastError), std::string::npos) << c.mode << ": " << settings.lastError;
    EXPECT_EQ(std::string(dvkErrorGetMessage()).find("secret-key"), std::string::npos);
  }
}

TEST_F(MTClientTest, RedirectToAnotherPortNeverGetsTheKey) {
  TranslateServer server, other;
  ASSERT_TRUE(server.port && other.port);
  // The path names the port to redirect to and the mode to use there.
  useService(server.base("redirect/" + std::to_string(other.port) + "/upper"));
  char* out = nullptr;
  EXPECT_EQ(bingV3TranslateStr("<p id='1'>a</p>", &out, &settings), DVK_ERR_READ_FAILED);
  EXPECT_EQ(out, nullptr);
  EXPECT_NE(std::string(settings.lastError).find("redirected"), std::string::npos);
  // Holds when the second server saw no request at all as well as when it saw one without the key.
  for (const std::string& request : other.requests()) EXPECT_EQ(request.find("secret-key"), std::string::npos);
  ASSERT_EQ(server.requests().size(), 1u);
}

// Certificates are always verified: a service whose certificate no authority signed gets no request,
// and so never the key.
TEST_F(MTClientTest, AServiceWithAnUntrustedCertificateIsRefused) {
  TranslateServer server("", true);
  ASSERT_NE(server.port, 0) << "openssl or the https server did not start";
  useService("127.0.0.1:" + std::to_string(server.port) + "/upper/");  // https without a scheme
  char* out = nullptr;
  EXPECT_EQ(bingV3TranslateStr("<p id='1'>a</p>", &out, &settings), DVK_ERR_READ_FAILED);
  EXPECT_EQ(out, nullptr);
  // libcurl's text for an untrusted certificate.
  EXPECT_NE(std::string(settings.lastError).find("certificate"), std::string::npos) << settings.lastError;
  int32_t count = 0;
  EXPECT_EQ(zpMTGetLanguages(&settings, &count), nullptr);
  // Neither the translation nor the language list got as far as an HTTP request; the handshake
  // fails first.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(MTClientTest, LanguagesUsageAndCJKV) {
  TranslateServer server;
  ASSERT_NE(server.port, 0);
  useService(server.base("same"));
  int32_t count = 0;
  ZPMTLanguage* languages = zpMTGetLanguages(&settings, &count);
  ASSERT_NE(languages, nullptr) << dvkErrorGetMessage();
  std::string names;
  // Joining the names checks their count, spelling and order at once; the indexes used below rely
  // on that order.
  for (int i = 0; i < count; i++) names += std::string(languages[i].name) + "|";
  EXPECT_EQ(names, "Afrikaans|Arabic|Chinese Simplified|Chinese Traditional|German|Japanese|Korean|Zulu|");
  EXPECT_STREQ(languages[1].code, "ar");
  EXPECT_STREQ(languages[1].dir, "rtl");
  // Indexes 2 and 3 are the two Chinese entries, 5 is Japanese; German (4) and Korean (6) must
  // give false.
  struct Cjkv {
    int index;
    bool cjkv;
  } table[] = {{2, true}, {3, true}, {4, false}, {5, true}, {6, false}};
  for (const Cjkv& c : table) EXPECT_EQ(zpMTIsCJKV(&languages[c.index]), c.cjkv) << languages[c.index].name;
  free(languages);
  EXPECT_EQ(take(zpMTGetUsage(&settings)), "1234 of 2000000 characters used");
  for (const std::string& request : server.requests()) {
    EXPECT_NE(request.find("\"method\": \"GET\""), std::string::npos);
    EXPECT_NE(request.find("api-version=3.0"), std::string::npos);
  }
}

TEST_F(MTClientTest, ExportedFileIsSentInChunksOfWholeParagraphs) {
  TranslateServer server;
  ASSERT_NE(server.port, 0);
  useService(server.base("upper"));
  TempDir dir;
  // Makes a line of exactly the given size: for id 1 and 1000 bytes, 10 of opening tag, 985
  // letters and 5 of "</p>" with its newline. The size must be at least that of the markup, or the
  // unsigned subtraction wraps.
  auto para = [](int id, size_t bytes) {
    std::string line = "<p id='" + std::to_string(id) + "'>";
    line += std::string(bytes - line.size() - 5, 'a');
    return line + "</p>\n";
  };
  // Three lines of 1000 bytes go together once the third is added; one of 5000 goes alone; glossary
  // lines apply to the chunk they come with; other lines are dropped.
  std::string exported = "\xEF\xBB\xBF<DOC>\n<STORY>\n" + para(1, 1000) + ":GD:AAAA@b\n" + para(2, 1000) +
                         para(3, 1000) + para(4, 5000) + para(5, 100) + "</STORY>\n</DOC>\n";
  writeFile(dir.file("in.xml"), exported);
  ASSERT_EQ(zpMTTranslateXMLFile(&settings, dir.file("in.xml").c_str(), dir.file("out.xml").c_str()), 0)
      << dvkErrorGetMessage();
  EXPECT_EQ(settings.paragraphCount, 5);
  EXPECT_FLOAT_EQ(settings.progress, 100);
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_NE(requests[0].find("<p id='1'>"), std::string::npos);
  EXPECT_NE(requests[0].find("<p id='3'>"), std::string::npos);
  EXPECT_EQ(requests[0].find("<p id='4'>"), std::string::npos);
  EXPECT_NE(requests[1].find("<p id='4'>"), std::string::npos);
  EXPECT_EQ(requests[1].find("<p id='5'>"), std::string::npos);
  const std::string out = readFile(dir.file("out.xml"));
  EXPECT_EQ(out.rfind("<?xml version='1.0' encoding='UTF-8'?><DOC><STORY galley_ids='1' pagenum='1'>\n", 0), 0u);
  // The server capitalises the text, so a lower-case b can only come from a glossary applied to
  // the reply; each four of the 985 letters become one b.
  EXPECT_NE(out.find("<p id='1'>bbbbbbbb"), std::string::npos);  // the glossary's pair, ignoring case
  EXPECT_NE(out.find("<p id='5'>AAAA"), std::string::npos);      // a later chunk keeps its text
  EXPECT_EQ(out.substr(out.size() - 14), "</STORY></DOC>");
  EXPECT_EQ(run("xmllint --noout " + q(dir.file("out.xml"))).status, 0);

  // With no paragraph to send the call still succeeds: the request count stays at 3 and the output
  // is just the opening and closing markup.
  writeFile(dir.file("empty.xml"), "<DOC>\n<STORY>\n</STORY>\n</DOC>\n");
  ASSERT_EQ(zpMTTranslateXMLFile(&settings, dir.file("empty.xml").c_str(), dir.file("out2.xml").c_str()), 0);
  EXPECT_EQ(server.requests().size(), 3u);
  EXPECT_EQ(readFile(dir.file("out2.xml")),
            "<?xml version='1.0' encoding='UTF-8'?><DOC><STORY galley_ids='1' pagenum='1'>\n</STORY></DOC>");
  EXPECT_EQ(zpMTTranslateXMLFile(&settings, dir.file("missing.xml").c_str(), dir.file("o.xml").c_str()),
            DVK_ERR_OPEN_FAILED);
}

TEST_F(MTClientTest, MachineIdIsAHashOfTheMachineIdFile) {
  TempDir dir;
  writeFile(dir.file("machine-id"), "0123456789abcdef0123456789abcdef\n");
  char id[256];
  // 36 is 32 hex digits and four dashes, so only the first half of the 64-digit hash is used. The
  // file ends in a newline but the hash expected is of the text without it.
  ASSERT_EQ(dvkGetMachineIdFrom(dir.file("machine-id").c_str(), id), 36);
  // sha256("0123456789abcdef0123456789abcdef")
  auto sum = run("printf %s 0123456789abcdef0123456789abcdef | sha256sum");
  ASSERT_EQ(sum.status, 0);
  std::string hex = sum.out.substr(0, 64);
  // The cast matters because toupper is undefined for negative values other than EOF.
  for (char& c : hex) c = char(toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(std::string(id), hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
                                 hex.substr(16, 4) + "-" + hex.substr(20, 12));
  EXPECT_EQ(dvkGetMachineIdFrom(dir.file("none").c_str(), id), 0);
  // The buffer still held the id from above, so this shows that failure empties it.
  EXPECT_EQ(id[0], 0);
  if (exists("/etc/machine-id") || exists("/var/lib/dbus/machine-id")) {
    char again[256];
    ASSERT_EQ(dvkGetMachineId(id), 36);
    ASSERT_EQ(dvkGetMachineId(again), 36);
    EXPECT_STREQ(id, again);
  }
}

}  // namespace
