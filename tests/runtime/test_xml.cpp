/*
 * Exercises an XML reader and writer: texts are parsed into a tree, the links and strings of its
 * nodes are checked, and trees are written out and read back. Doc parses a text and frees its
 * tree, write() gives the writer's output as a string, and shape() reduces a tree to a string so
 * that two trees can be compared. A malformed text still yields a tree, with the error kept as
 * text beside it, which is why error() is checked before the nodes are trusted. Other cases build
 * trees by hand, read from files and a pipe, push the reader to its limits and make allocations
 * fail.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <vector>
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/xml.h"
#include "testutil.h"

namespace {

// A parsed text; the buffer outlives the tree as the reader requires.
struct Doc {
  std::string buffer;
  EZXml* root;
  explicit Doc(std::string text) : buffer(std::move(text)) { root = ezxml_parse_str(buffer.data(), buffer.size()); }
  // The destructor body runs before the members are destroyed, so buffer is still alive while the
  // tree is freed.
  ~Doc() { ezxml_free_tree(root); }
  // A copy would hold the same root and free it a second time.
  Doc(const Doc&) = delete;
  Doc& operator=(const Doc&) = delete;
  std::string error() const { return ezxml_error_text(root); }
};

std::string write(EZXml* node) {
  char* text = ezxml_toxml_formatEx(node);
  // The marker keeps a failed write apart from a node that is written as nothing; free() accepts
  // the null.
  std::string result = text ? text : "<null>";
  free(text);
  return result;
}

// Names, attributes (in order) and texts of leaf elements, recursively, in document order.
std::string shape(EZXml* node) {
  std::string out = std::string("<") + node->name;
  // Names and values alternate in one array: pair i has its name at 2i and its value at 2i + 1,
  // and a null name ends the list.
  for (size_t i = 0; node->attributes[2 * i]; i++)
    out += std::string(" ") + node->attributes[2 * i] + "=[" + node->attributes[2 * i + 1] + "]";
  out += ">";
  // The text of an element with children is left out on purpose. The writer replaces the white
  // space of element content with its own layout, so that text may differ after a round trip.
  if (node->child) {
    // The ordered chain gives document order; next and sibling group the children by name.
    for (EZXml* c = node->child; c; c = c->ordered) out += shape(c);
  } else {
    out += std::string("[") + node->text + "]";
  }
  return out + "</>";
}

class Xml : public ::testing::Test {
 protected:
  // Built before the test body and destroyed after it, so it is in force while the Doc objects
  // parse and free their trees.
  ScopedGlobal global;
};

}  // namespace

TEST_F(Xml, BuildsTheTreeWithItsChains) {
  Doc doc("<?xml version=\"1.0\"?>\n<r a='1' b=\"two\" flag><c>x</c><d/><c k='v'>y</c>tail</r>\n");
  ASSERT_EQ(doc.error(), "");
  EZXml* r = doc.root;
  EXPECT_STREQ(r->name, "r");
  EXPECT_STREQ(ezxml_attribute(r, "a"), "1");
  EXPECT_STREQ(ezxml_attribute(r, "b"), "two");
  // An attribute without a value reads as an empty string, while a missing one gives null.
  EXPECT_STREQ(ezxml_attribute(r, "flag"), "");
  EXPECT_EQ(ezxml_attribute(r, "A"), nullptr);
  EXPECT_STREQ(ezxml_attribute_nocase(r, "A"), "1");
  EXPECT_STREQ(r->text, "tail");

  EZXml* c0 = ezxml_child_named(r, "c");
  ASSERT_NE(c0, nullptr);
  EZXml* d = ezxml_child_named(r, "d");
  // The index counts only children of the same name: 1 is the second "c", although it is the third
  // child of r.
  EZXml* c1 = ezxml_index(c0, 1);
  ASSERT_NE(c1, nullptr);
  EXPECT_EQ(r->child, c0);
  EXPECT_EQ(c0->next, c1);            // same name
  EXPECT_EQ(c0->sibling, d);          // next distinct name
  EXPECT_EQ(c0->ordered, d);          // document order
  EXPECT_EQ(d->ordered, c1);
  EXPECT_EQ(c1->ordered, nullptr);
  EXPECT_EQ(c1->parent, r);
  EXPECT_STREQ(c1->text, "y");
  EXPECT_STREQ(d->text, "");
  EXPECT_EQ(ezxml_index(c0, 2), nullptr);
  EXPECT_EQ(ezxml_index(c0, -1), nullptr);
  EXPECT_EQ(ezxml_child_named(r, "missing"), nullptr);
  EXPECT_EQ(ezxml_child_named(nullptr, "c"), nullptr);

  // The path is a list of name and index pairs closed by an empty name. A negative index ends it
  // early at the first child of that name, so "ignored" is never looked up. An empty path gives
  // the starting node.
  EXPECT_EQ(ezxml_find_path(r, "c", 1, ""), c1);
  EXPECT_EQ(ezxml_find_path(r, "c", -1, "ignored", 0, ""), c0);
  EXPECT_EQ(ezxml_find_path(r, "d", 0, "x", 0, ""), nullptr);
  EXPECT_EQ(ezxml_find_path(r, ""), r);

  // Names and values are both compared without regard to case, and the valueless flag equals
  // FLAG=''.
  Doc other("<r A='1' B='TWO' FLAG=''/>");
  EXPECT_TRUE(ezxml_attributes_equal(r, other.root));
  Doc fewer("<r a='1'/>");
  EXPECT_FALSE(ezxml_attributes_equal(r, fewer.root));
  EXPECT_FALSE(ezxml_attributes_equal(r, nullptr));
}

TEST_F(Xml, MalformedInputGivesTheErrorAndAPartialTree) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"<a>x</b>", "[error near line 1]: unexpected closing tag </b>"},
      {"<a><b></a>", "[error near line 1]: unexpected closing tag </a>"},
      {"</a>", "[error near line 1]: unexpected closing tag </a>"},
      {"no tags at all", "[error near line 1]: root tag missing"},
      {"", "[error near line 1]: root tag missing"},
      {"<!-- only a comment -->\n", "[error near line 2]: root tag missing"},
      {"<a/><b/>", "[error near line 1]: markup outside of root element"},
      {"<a b='1>", "[error near line 1]: missing '"},
      {"<a b=\"1'>", "[error near line 1]: missing \""},
      {"<a b=1>", "[error near line 1]: missing \""},
      {"<a", "[error near line 1]: missing >"},
      {"<a b='1' c", "[error near line 1]: missing >"},
      {"<a></a", "[error near line 1]: missing >"},
      {"<a>< b/></a>", "[error near line 1]: unexpected <"},
      {"<a>\n<!-- x", "[error near line 2]: unclosed <!--"},
      {"<a><![CDATA[x", "[error near line 1]: unclosed <![CDATA["},
      {"<a><?pi x", "[error near line 1]: unclosed <?"},
      {"<!DOCTYPE a [<!ENTITY x 'y'>", "[error near line 1]: unclosed <!DOCTYPE"},
      {"<!DOCTYPE a", "[error near line 1]: unclosed <!DOCTYPE"},
      {"<!DOCTYPE a [<!ATTLIST a b CDATA", "[error near line 1]: unclosed <!ATTLIST"},
      {"<!DOCTYPE a [<!ATTLIST a b CDATA oops>]><a/>", "[error near line 1]: malformed <!ATTLIST"},
      {"<a>text", "[error near line 1]: unclosed tag <a>"},
      {"<a>\n<b>\n", "[error near line 3]: unclosed tag <b>"},
      {"<a>\n\n</b>", "[error near line 3]: unexpected closing tag </b>"},
      {"\xEF\xBB\xBF<a><b/>", "[error near line 1]: unclosed tag <a>"},
  };
  for (const Case& c : cases) {
    Doc doc(c.text);
    ASSERT_NE(doc.root, nullptr) << c.text;
    EXPECT_EQ(doc.error(), c.error) << c.text;
  }
  // What was read before the error stays in the tree.
  Doc partial("<a><b k='v'>t</b><c>u");
  EXPECT_EQ(partial.error(), "[error near line 1]: unclosed tag <c>");
  EXPECT_STREQ(ezxml_attribute(ezxml_child_named(partial.root, "b"), "k"), "v");
  EXPECT_STREQ(ezxml_child_named(partial.root, "c")->text, "");  // the last byte is the terminator's
  // The error belongs to the whole tree and can be asked for through an inner node.
  EXPECT_STREQ(ezxml_error_text(ezxml_child_named(partial.root, "b")), partial.error().c_str());
  // Null input.
  EZXml* none = ezxml_parse_str(nullptr, 5);
  // A null buffer counts as empty input, whatever length is passed with it.
  EXPECT_STREQ(ezxml_error_text(none), "[error near line 1]: root tag missing");
  ezxml_free_tree(none);
  EXPECT_STREQ(ezxml_error_text(nullptr), "");
  ezxml_free_tree(nullptr);
}

TEST_F(Xml, DecodesCharacterAndEntityReferences) {
  // References that cannot be decoded stay as written and are no error: the capital "X" form,
  // zero, the surrogate D800, 1114112 (one past the highest code point, 0x10FFFF) and a number
  // without its semicolon.
  Doc doc("<a v='&#233;|&#x41;|&#X41;|&#0;|&#xD800;|&#1114112;|&#65|&lt;&gt;&quot;&apos;&amp;'>"
          "&#233;|&#x41;|&#X41;|&lt;b&gt;|&amp;lt;|&unknown;|&#x1F600;</a>");
  ASSERT_EQ(doc.error(), "");
  EXPECT_STREQ(ezxml_attribute(doc.root, "v"), "\xC3\xA9|A|&#X41;|&#0;|&#xD800;|&#1114112;|&#65|<>\"'&");
  // Each reference is decoded once: "&amp;lt;" becomes "&lt;" and is not taken further to "<".
  EXPECT_STREQ(doc.root->text, "\xC3\xA9|A|&#X41;|<b>|&lt;|&unknown;|\xF0\x9F\x98\x80");
}

TEST_F(Xml, DecodesHtmlEntitiesInTextOnly) {
  Doc doc("<a v='&nbsp;'><b>x&nbsp;y</b><c>&amp;nbsp;</c><d>1&amp;<!-- -->nbsp;2</d><e><![CDATA[&nbsp;<&amp;]]></e></a>");
  ASSERT_EQ(doc.error(), "");
  EXPECT_STREQ(ezxml_attribute(doc.root, "v"), "&nbsp;");
  EXPECT_STREQ(ezxml_child_named(doc.root, "b")->text, "x\xC2\xA0y");
  // HTML entities are decoded after the ordinary references, so "&amp;nbsp;" first becomes
  // "&nbsp;" and then a no-break space.
  EXPECT_STREQ(ezxml_child_named(doc.root, "c")->text, "\xC2\xA0");
  // The whole text counts, so a reference split by a comment is decoded too.
  EXPECT_STREQ(ezxml_child_named(doc.root, "d")->text, "1\xC2\xA0" "2");
  // CDATA is not reference-decoded, but HTML entities in it are.
  EXPECT_STREQ(ezxml_child_named(doc.root, "e")->text, "\xC2\xA0<&amp;");
}

TEST_F(Xml, NormalisesLineEndsAndAttributeWhiteSpace) {
  // The NMTOKENS declaration makes t lose its outer blanks and have inner runs reduced to one. The
  // undeclared u keeps its blanks. In text, a carriage return goes only when a line feed follows
  // it.
  Doc doc("<!DOCTYPE a [<!ATTLIST a t NMTOKENS #IMPLIED>]>"
          "<a t='  x   y ' u='  x   y ' w='a\tb\nc' r='&#9;&#10;'>x\r\n\r\ny\rz</a>");
  ASSERT_EQ(doc.error(), "");
  EXPECT_STREQ(doc.root->text, "x\n\ny\rz");
  EXPECT_STREQ(ezxml_attribute(doc.root, "t"), "x y");
  EXPECT_STREQ(ezxml_attribute(doc.root, "u"), "  x   y ");
  EXPECT_STREQ(ezxml_attribute(doc.root, "w"), "a b c");
  EXPECT_STREQ(ezxml_attribute(doc.root, "r"), "\t\n");  // character references keep their character
}

TEST_F(Xml, ReadsTheInternalSubset) {
  Doc doc("<?xml version='1.0' standalone='yes'?>\n"
          "<!DOCTYPE a [\n"
          "  <!-- entities -->\n"
          "  <!ENTITY e \"E&#33;\">\n"
          "  <!ENTITY both '&e;&e;'>\n"
          "  <!ENTITY e 'second declaration is ignored'>\n"
          "  <!ENTITY % p 'from p'>\n"
          "  <!ENTITY q '%p;'>\n"
          "  <!ATTLIST a def CDATA 'd&e;' kind (x|y) \"x\" fixed CDATA #FIXED 'F' opt CDATA #IMPLIED req ID #REQUIRED>\n"
          "  <?keep me?>\n"
          "]>\n"
          "<a def='own'>&both;|&q;</a>");
  ASSERT_EQ(doc.error(), "");
  // The cast reaches fields kept for the document as a whole, which a plain node pointer does not
  // offer.
  EZXmlRoot* root = reinterpret_cast<EZXmlRoot*>(doc.root);
  EXPECT_TRUE(root->standalone);
  EXPECT_STREQ(doc.root->text, "E!E!|from p");
  EXPECT_STREQ(ezxml_attribute(doc.root, "def"), "own");
  EXPECT_STREQ(ezxml_attribute(doc.root, "kind"), "x");
  EXPECT_STREQ(ezxml_attribute(doc.root, "fixed"), "F");
  // The general lookup falls back on declared defaults; this one sees only what the tag itself
  // carries.
  EXPECT_EQ(ezxml_attribute_own(doc.root, "kind"), nullptr);
  EXPECT_EQ(ezxml_attribute(doc.root, "opt"), nullptr);
  // A missing #REQUIRED attribute is neither an error nor given a value.
  EXPECT_EQ(ezxml_attribute(doc.root, "req"), nullptr);
  // Entity names are kept with their ';' after the predefined ones.
  EXPECT_STREQ(root->entities[10], "e;");
  // Names and texts alternate here too. The five predefined entities take entries 0 to 9, so the
  // first declared one is at 10 and 11, its "&#33;" already decoded.
  EXPECT_STREQ(root->entities[11], "E!");
  // Defaults the element does not override are written out.
  EXPECT_EQ(write(doc.root), "<?keep me?>\n<a def=\"own\" kind=\"x\" fixed=\"F\">E!E!|from p</a>\n");
}

TEST_F(Xml, RejectsCircularEntities) {
  Doc doc("<!DOCTYPE a [<!ENTITY e '&f;'><!ENTITY f '&e;'>]><a>&e;</a>");
  EXPECT_EQ(doc.error(), "[error near line 1]: circular entity declaration &f;");
  // The cycle is found when the entity is declared: this document never uses &s; and is refused
  // all the same.
  Doc self("<!DOCTYPE a [<!ENTITY s 'x&s;'>]><a/>");
  EXPECT_EQ(self.error(), "[error near line 1]: circular entity declaration &s;");
  Doc parameter("<!DOCTYPE a [<!ENTITY % p '%q;'><!ENTITY % q '%p;'>]><a/>");
  EXPECT_EQ(parameter.error(), "[error near line 1]: circular entity declaration &q;");
}

TEST_F(Xml, NeverFetchesExternalEntities) {
  TempDir dir;
  // The file exists and holds a recognisable word, so an external entity that was read would show
  // up in the text.
  std::string secret = dir.file("secret.txt");
  std::ofstream(secret) << "SECRET";
  std::string text = "<!DOCTYPE a SYSTEM 'file://" + secret + "' [\n<!ENTITY x SYSTEM 'file://" + secret +
                     "'>\n<!ENTITY y PUBLIC 'id' \"file://" + secret + "\">\n<!ENTITY z 'inline'>]>\n<a>&x;&y;&z;</a>";
  Doc doc(text);
  ASSERT_EQ(doc.error(), "");
  // References to external entities stay in the text as written, without an error, and the
  // internal entity beside them still expands.
  EXPECT_STREQ(doc.root->text, "&x;&y;inline");
  // After an external parameter entity that is not read, later declarations are not processed.
  Doc pe("<!DOCTYPE a [<!ENTITY % ext SYSTEM 'http://127.0.0.1:1/x.dtd'> %ext; <!ENTITY late 'L'>]><a>&late;</a>");
  ASSERT_EQ(pe.error(), "");
  EXPECT_STREQ(pe.root->text, "&late;");
}

TEST_F(Xml, BoundsEntityExpansion) {
  // The classic "billion laughs": ten levels of ten references each.
  std::string bomb = "<!DOCTYPE a [<!ENTITY l0 'lol'>";
  // Each level repeats the one below ten times, so l9 stands for 10^9 copies of "lol", about 3 GB
  // from an input of well under 1 KB. The limit has to stop this before the text is built.
  for (int i = 1; i <= 9; i++) {
    bomb += "<!ENTITY l" + std::to_string(i) + " '";
    for (int j = 0; j < 10; j++) bomb += "&l" + std::to_string(i - 1) + ";";
    bomb += "'>";
  }
  bomb += "]><a v='&l9;'>&l9;</a>";
  Doc doc(bomb);
  EXPECT_NE(doc.error().find("entity expansion limit exceeded"), std::string::npos) << doc.error();

  // One large entity used very often (quadratic blow-up) hits the same limit.
  std::string big = "<!DOCTYPE a [<!ENTITY b '" + std::string(100000, 'x') + "'>]><a>";
  // 2000 uses of 100000 characters would make 200 MB from about 106 KB of input. There is no
  // nesting here, so a limit on depth alone would not catch it.
  for (int i = 0; i < 2000; i++) big += "&b;";
  big += "</a>";
  Doc blowup(big);
  EXPECT_NE(blowup.error().find("entity expansion limit exceeded"), std::string::npos);

  // A long but linear chain of entities within the depth limit is fine.
  std::string chain = "<!DOCTYPE a [<!ENTITY c0 'end'>";
  // c39 reaches "end" through 39 nested references, yet the expanded text stays three characters
  // long.
  for (int i = 1; i < 40; i++)
    chain += "<!ENTITY c" + std::to_string(i) + " '&c" + std::to_string(i - 1) + ";'>";
  chain += "]><a>&c39;</a>";
  Doc ok(chain);
  EXPECT_EQ(ok.error(), "");
  EXPECT_STREQ(ok.root->text, "end");
}

TEST_F(Xml, BoundsNestingDepthAndStaysLinearOnHostileInput) {
  std::string deep;
  for (int i = 0; i < 200000; i++) deep += "<a>";
  Doc tooDeep(deep);
  // The tags are unclosed as well, but the depth error comes first and is the one reported.
  EXPECT_NE(tooDeep.error().find("elements nested too deeply"), std::string::npos) << tooDeep.error();

  std::string fine;
  // Exactly EZXML_MAX_DEPTH levels are still accepted, and the writer and the freeing of the tree
  // must cope with that depth too.
  for (int i = 0; i < EZXML_MAX_DEPTH; i++) fine += "<e>";
  for (int i = 0; i < EZXML_MAX_DEPTH; i++) fine += "</e>";
  Doc deepest(fine);
  EXPECT_EQ(deepest.error(), "");
  char* text = ezxml_toxml_formatEx(deepest.root);
  ASSERT_NE(text, nullptr);
  free(text);

  // Many siblings, many distinct names, many attributes and much mixed text: linear work.
  std::string wide = "<r";
  for (int i = 0; i < 20000; i++) wide += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
  wide += ">";
  for (int i = 0; i < 100000; i++) wide += "t<c/>";
  for (int i = 0; i < 20000; i++) wide += "<n" + std::to_string(i) + "/>";
  wide += "</r>";
  Doc many(wide);
  ASSERT_EQ(many.error(), "");
  // The 100000 pieces of text between the children are joined into one string on the parent.
  EXPECT_EQ(strlen(many.root->text), 100000u);
  EXPECT_STREQ(ezxml_attribute(many.root, "a19999"), "19999");
  // A child's offset is the number of characters of its parent's text that come before it. The
  // last "c" follows all 100000 of them.
  EXPECT_EQ(ezxml_index(ezxml_child_named(many.root, "c"), 99999)->offset, 100000u);
  EXPECT_NE(ezxml_child_named(many.root, "n19999"), nullptr);
  text = ezxml_toxml_formatEx(many.root);
  ASSERT_NE(text, nullptr);
  Doc again(text);
  // Doc has made its own copy of the text, so the writer's buffer can go at once.
  free(text);
  EXPECT_EQ(again.error(), "");

  // Texts full of '&' and a DTD with very many declarations.
  std::string amps = "<a v='" + std::string(300000, '&') + "'>" + std::string(300000, '&') + "</a>";
  // None of these "&" begins a reference, so all of them are kept. Looking for a ";" from each one
  // to the end of the text would take about 300000² / 2, or 45 billion, steps.
  Doc ampersands(amps);
  ASSERT_EQ(ampersands.error(), "");
  EXPECT_EQ(strlen(ampersands.root->text), 300000u);
  EXPECT_EQ(strlen(ezxml_attribute(ampersands.root, "v")), 300000u);
  std::string dtd = "<!DOCTYPE a [<!ATTLIST a";
  // One default among 100000 is overridden by the element. The checks at the end make sure that
  // the written tag has x99999 with its own value and not with the default as well.
  for (int i = 0; i < 100000; i++) dtd += " x" + std::to_string(i) + " CDATA 'v'";
  dtd += "><!ENTITY big '" + std::string(200000, '&') + "'>]><a x99999='own'>&big;</a>";
  Doc declarations(dtd);
  ASSERT_EQ(declarations.error(), "");
  EXPECT_STREQ(ezxml_attribute(declarations.root, "x5"), "v");
  EXPECT_EQ(strlen(declarations.root->text), 200000u);
  std::string out = write(declarations.root);
  EXPECT_NE(out.find(" x99999=\"own\""), std::string::npos);
  EXPECT_EQ(out.find("x99999=\"v\""), std::string::npos);
}

TEST_F(Xml, ReadsUtf16WithAByteOrderMark) {
  std::u16string source = u"<a v='\u00e9'>x\U0001F600y</a>";
  std::string utf8 = "<a v='\xC3\xA9'>x\xF0\x9F\x98\x80y</a>";
  std::string little = "\xFF\xFE", big = "\xFE\xFF";
  // The loop runs over UTF-16 units, so the character beyond U+FFFF is stored as two surrogates
  // that the reader has to join again.
  for (char16_t u : source) {
    little += static_cast<char>(u & 0xFF);
    little += static_cast<char>(u >> 8);
    big += static_cast<char>(u >> 8);
    big += static_cast<char>(u & 0xFF);
  }
  Doc plain(utf8), le(little), be(big);
  ASSERT_EQ(plain.error(), "");
  ASSERT_EQ(le.error(), "");
  ASSERT_EQ(be.error(), "");
  EXPECT_EQ(shape(le.root), shape(plain.root));
  EXPECT_EQ(shape(be.root), shape(plain.root));
  // An unpaired surrogate becomes U+FFFD; odd trailing bytes are ignored.
  const char loneBytes[] = "\xFF\xFE<\0a\0>\0\x00\xD8<\0/\0a\0>\0!";
  // The bytes contain zeros, so the length comes from sizeof, less the literal's own terminator: 2
  // for the mark, 16 for eight units and 1 odd byte make 19.
  std::string lone(loneBytes, sizeof loneBytes - 1);
  ASSERT_EQ(lone.size(), 19u);
  Doc odd(lone);
  ASSERT_EQ(odd.error(), "");
  EXPECT_STREQ(odd.root->text, "\xEF\xBF\xBD");
}

TEST_F(Xml, WritesIndentedTextAsSpecified) {
  Doc doc("<r><c a='v'>t</c></r>");
  // Each level adds one tab. An element without children keeps its text on the line of its tags.
  EXPECT_EQ(write(doc.root), "<r>\n\t<c a=\"v\">t</c>\n</r>\n");
  // Writing an inner element leaves out its parent's text and its siblings.
  Doc mixed("<r>ab<b>x</b>cd<i/>e</r>");
  EXPECT_EQ(write(ezxml_child_named(mixed.root, "b")), "<b>x</b>\n");
  // Mixed content is written as it stands, so its text reads back unchanged; the white space of
  // element content is replaced by the writer's own layout.
  EXPECT_EQ(write(mixed.root), "<r>ab<b>x</b>cd<i></i>e</r>\n");
  Doc layout("<r>\n  <c>\n    <d/>\n  </c>\n  <p>t<b> </b> <i><x/> </i></p>\n</r>");
  // Because p has text of its own, nothing is added directly inside it. The i element has only
  // blanks around its child, so it counts as element content and is laid out afresh, with x at
  // level three. The blank in b is kept, since b has no children.
  EXPECT_EQ(write(layout.root), "<r>\n\t<c>\n\t\t<d></d>\n\t</c>\n\t<p>t<b> </b> <i>\n\t\t\t<x></x>\n\t\t</i></p>\n</r>\n");

  Doc escapes("<r q='a&quot;b&#10;c&#9;d&#13;&lt;&amp;&gt;&apos;'>1 &lt; 2 &amp;&amp; 3 &gt; 2&#13;\t\"'\n</r>");
  ASSERT_EQ(escapes.error(), "");
  // In an attribute, tab and line feed are written as references, because the reader would turn
  // the plain characters into spaces. In text only the carriage return needs this: before a line
  // feed it would be dropped on reading. The apostrophe can stay bare between double quotes.
  EXPECT_EQ(write(escapes.root),
            "<r q=\"a&quot;b&#xA;c&#x9;d&#xD;&lt;&amp;&gt;'\">1 &lt; 2 &amp;&amp; 3 &gt; 2&#xD;\t\"'\n</r>\n");

  // Indentation stops at 12 tabs.
  std::string deep, close;
  // The comma puts both assignments into the loop body. Each closing tag goes in front of the
  // earlier ones, so the innermost element is closed first.
  for (int i = 0; i < 15; i++) deep += "<e" + std::to_string(i) + ">", close = "</e" + std::to_string(i) + ">" + close;
  Doc nested(deep + close);
  std::string out = write(nested.root);
  // e14 lies 14 levels below the root but gets only 12 tabs.
  EXPECT_NE(out.find("\n" + std::string(12, '\t') + "<e14></e14>\n"), std::string::npos) << out;
  EXPECT_EQ(out.find(std::string(13, '\t')), std::string::npos);

  // Processing instructions go before and after the document element; a repeated attribute once.
  Doc pis("<?first one?><?second?><r x='1' x='2'/><?after it?>");
  ASSERT_EQ(pis.error(), "");
  // Of the two x attributes the first one wins.
  EXPECT_EQ(write(pis.root), "<?first one?>\n<?second?>\n<r x=\"1\"></r>\n\n<?after it?>");

  // A null node gives an empty string and not a null pointer; otherwise write() would return its
  // marker.
  EXPECT_EQ(write(nullptr), "");
  EZXml* unnamed = ezxml_new(nullptr);
  EXPECT_EQ(write(unnamed), "");
  ezxml_free_tree(unnamed);
}

TEST_F(Xml, WrittenTextReadsBackToTheSameTree) {
  const char* texts[] = {
      "<r a='1' b='x &amp; &lt;y&gt; &quot;q&quot; &apos;s&apos;' c='tab&#9;lf&#10;cr&#13;'>"
      "<c>leaf &amp; &lt;text&gt; \"quoted\" 'single' ]]&gt;</c>"
      "<c k=''>second\ttab\r\nline&#13;cr</c><d/>"
      "<e><f><g>deep \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</g></f></e></r>",
      "<?pi before?><root><![CDATA[<not markup> & stuff]]></root><?pi after?>",
      "<p>Some <b>bold</b> and <i>it<u>al</u>ic</i> text &amp; a\ttab\n</p>",
      "<r>\n\n  <c a='1'>\n    <d>x</d>\n  </c>\n</r>\n",
  };
  for (const char* text : texts) {
    Doc first(text);
    ASSERT_EQ(first.error(), "") << text;
    std::string written = write(first.root);
    Doc second(written);
    ASSERT_EQ(second.error(), "") << written;
    EXPECT_EQ(shape(second.root), shape(first.root)) << written;
    // Writing the second tree must give the same bytes again, so the layout settles after one
    // pass.
    EXPECT_EQ(write(second.root), written);
    // Mixed content keeps its text exactly.
    for (EZXml* a = first.root, *b = second.root; a && b; a = a->child, b = b->child)
      if (std::string(a->text).find_first_not_of(" \t\r\n") != std::string::npos) {
        // Elements whose text is only white space are passed over, since the writer may have laid
        // them out anew. The walk follows first children only.
        EXPECT_STREQ(a->text, b->text);
      }
  }
}

TEST_F(Xml, BuildsTreesThroughTheInterface) {
  EZXml* root = ezxml_new("doc");
  ASSERT_NE(root, nullptr);
  ezxml_set_text(root, "0123456789");
  // Children added out of order land in offset order in every chain.
  EZXml* b5 = ezxml_add_child(root, "b", 5);
  EZXml* a8 = ezxml_add_child(root, "a", 8);
  EZXml* b2 = ezxml_add_child(root, "b", 2);
  EZXml* a0 = ezxml_add_child(root, "a", 0);
  EZXml* c5 = ezxml_add_child(root, "c", 5);
  EXPECT_EQ(ezxml_add_child(nullptr, "x", 0), nullptr);
  EXPECT_EQ(root->child, a0);
  EXPECT_EQ(a0->ordered, b2);
  EXPECT_EQ(b2->ordered, b5);
  EXPECT_EQ(b5->ordered, c5);
  EXPECT_EQ(c5->ordered, a8);
  EXPECT_EQ(a8->ordered, nullptr);
  EXPECT_EQ(a0->next, a8);
  EXPECT_EQ(b2->next, b5);
  EXPECT_EQ(a0->sibling, b2);
  EXPECT_EQ(b2->sibling, c5);
  EXPECT_EQ(c5->sibling, nullptr);
  EXPECT_EQ(ezxml_child_named(root, "b"), b2);

  char* owned = strdup("owned text");
  ezxml_set_text(a8, owned);
  // Marking the text hands the strdup buffer to the node, which frees it when the text is replaced
  // or the tree goes. A literal such as "c" must not be marked, because free() cannot take it.
  ezxml_mark_text_owned(a8);
  ezxml_set_text(c5, "c");
  // Offsets split the parent's text: "01" comes before the child at 2, "234" before those at 5,
  // "567" before the one at 8, and "89" is left for the end.
  EXPECT_EQ(write(root), "<doc><a></a>01<b></b>234<b></b><c>c</c>567<a>owned text</a>89</doc>\n");
  ezxml_set_text(a8, "replaced");  // frees the owned text
  EXPECT_STREQ(a8->text, "replaced");
  ezxml_free_tree(a8);  // not a root: nothing happens
  ezxml_free_tree(root);
}

TEST_F(Xml, ReadsFilesAndDescriptors) {
  TempDir dir;
  std::string path = dir.file("a.xml");
  std::string big = "<list>";
  for (int i = 0; i < 5000; i++) big += "<item n='" + std::to_string(i) + "'/>";
  big += "</list>\n";
  std::ofstream(path, std::ios::binary) << big;
  // Here the caller supplies no buffer, so freeing the tree is all the clean-up needed.
  EZXml* root = ezxml_parse_path(path.c_str());
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(ezxml_error_text(root), "");
  EXPECT_STREQ(ezxml_attribute(ezxml_index(ezxml_child_named(root, "item"), 4999), "n"), "4999");
  EXPECT_EQ(reinterpret_cast<EZXmlRoot*>(root)->length, -1);
  ezxml_free_tree(root);

  // A pipe has no size to go by.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const char small[] = "<p>piped</p>";
  ASSERT_EQ(::write(fds[1], small, sizeof small - 1), static_cast<ssize_t>(sizeof small - 1));
  // The write end has to be closed before parsing, or the reader would wait for an end of file
  // that never comes.
  close(fds[1]);
  root = ezxml_parse_fd(fds[0]);
  close(fds[0]);
  ASSERT_NE(root, nullptr);
  // The text can still be read after the descriptor is closed.
  EXPECT_STREQ(root->text, "piped");
  ezxml_free_tree(root);

  std::string empty = dir.file("empty.xml");
  std::ofstream(empty).close();
  root = ezxml_parse_path(empty.c_str());
  ASSERT_NE(root, nullptr);
  // An empty file gives a tree with an error text, unlike a file that cannot be opened, which
  // gives null and sets the error code.
  EXPECT_STREQ(ezxml_error_text(root), "[error near line 1]: root tag missing");
  ezxml_free_tree(root);

  EXPECT_EQ(ezxml_parse_fd(-1), nullptr);
  EXPECT_EQ(ezxml_parse_path(nullptr), nullptr);
  dvkErrorClear();
  EXPECT_EQ(ezxml_parse_path(dir.file("missing.xml").c_str()), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OPEN_FAILED);
}

TEST_F(Xml, SurvivesAllocationFailures) {
  std::string text =
      "<?pi x?><!DOCTYPE r [<!ENTITY e 'a longer replacement text'><!ATTLIST r d CDATA 'def'>]>"
      "<r a='&e;' b='x'>&e;<c>one</c>two<![CDATA[three]]><c k='&lt;'/></r>";
  int failedParses = 0;
  for (int n = 1; n < 80; n++) {
    // Parsing changes the buffer, so each round starts from a fresh copy.
    std::string buffer = text;
    // Raising n moves the failure to a later allocation, so that parsing and then writing are
    // broken off at different points.
    dvkMallocFailAfter(n);
    EZXml* root = ezxml_parse_str(buffer.data(), buffer.size());
    // A failure may show as a null root or as an error text on a partial tree; both are counted.
    failedParses += !root || ezxml_error_text(root)[0];
    char* out = root ? ezxml_toxml_formatEx(root) : nullptr;
    dvkMallocFailAfter(0);
    free(out);
    ezxml_free_tree(root);
  }
  // Without this check the loop would also pass if no allocation had failed at all.
  EXPECT_GT(failedParses, 5);
  std::string buffer = text;
  // A normal parse afterwards shows that the failed ones left nothing behind that disturbs later
  // calls.
  EZXml* root = ezxml_parse_str(buffer.data(), buffer.size());
  EXPECT_STREQ(ezxml_error_text(root), "");
  ezxml_free_tree(root);
}
