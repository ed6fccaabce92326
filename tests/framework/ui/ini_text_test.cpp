/*
 * Tables of small INI texts check CIniText by what it accepts, what it finds and what it writes
 * back. A row runs on a fresh CIniText: Parse takes the text, then GetValue looks a value up, or
 * SetValue and DeleteValue change it, and Text gives the result for an exact comparison. The last
 * table goes the other way, from a value to its written line, and reads that line back through a
 * second object. The why of a row names it in a failure, since the rows of a table share one test
 * body.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "framework/ui/ini_text.h"

namespace {

using namespace std::string_literals;

TEST(IniTextTest, KnowsWhenATextDidNotParseCompletely) {
  struct {
    // A std::string and not a const char*, so that the last row can hold a 0 byte: its s suffix
    // keeps the full length, where a plain literal would end at the 0 and the row would test an
    // ordinary entry.
    std::string text;
    bool complete;
    const char* why;
  } cases[] = {
      {"", true, "empty"},
      {"[Settings]\nPreviewPages=2\n", true, "what the program writes"},
      {"; note\n# note\n\n  \t\n[S]\n k = v \n", true, "comments, blank lines, spaces around a key"},
      {"[S]\nk=v", true, "no line end at the end"},
      {"[S]\r\nk=v\r\n", true, "CR LF"},
      {"\xEF\xBB\xBF[S]\nk=v\n", true, "a byte-order mark"},
      {"top=1\n[S]\n", true, "an entry before any section"},
      {"[S]\nk=\"a;b\" ; note\n", true, "a quoted value and a comment after it"},
      {"[S]\nk=end\\\n[T]\nj=1\n", true, "a backslash at a line's end, then a section"},
      {"[S]\nk=\"a\\\n", false, "a backslash at a line's end closes no quote"},
      {"[S]\nk=line\\\n  goes on\n", false, "a backslash at a line's end joins no line: the next is free text"},
      {"[S]\nk=@Variant(\\0\\0\\0\\x7f)\n", true, "a typed value of another program"},
      {"[S]\nfree text\n", false, "a line that is none of the kinds"},
      {"[S\nk=v\n", false, "a section header that does not close"},
      {"[S]\n=v\n", false, "an entry without a key"},
      {"[S]\nk=\"open\n", false, "a quote that does not close"},
      {"[S]\nk=\"a\" b\n", false, "text after the closing quote"},
      {"[S]\nk=a\"b\n", false, "a quote inside plain text"},
      {"[S]\nk=\\q\n", false, "an escape that means nothing"},
      {"[S]\nk=v\0\n"s, false, "a 0 byte"},
  };
  for (const auto& c : cases) {
    CIniText text;
    EXPECT_EQ(text.Parse(c.text), c.complete) << c.why;
    // The table makes no claim about Text() after an incomplete parse. After a complete one the
    // comparison also covers bytes that belong to no value: CR LF, the byte-order mark, a missing
    // last line end, the spaces around a key.
    if (c.complete) {
      EXPECT_EQ(text.Text(), c.text) << c.why << ": read and written back unchanged";
    }
  }
}

TEST(IniTextTest, ReadsValuesAsTheyWereWritten) {
  struct {
    std::string text;
    const char* section;
    const char* key;
    // No value means that there is no text to give: the key or the section is missing, or the
    // entry is there but holds a typed value such as @Variant(\0).
    std::optional<std::string> value;
    const char* why;
  } cases[] = {
      {"[S]\nk=v\n", "S", "k", "v", "plain"},
      {"[S]\nk=v\n", "S", "x", std::nullopt, "missing key"},
      {"[S]\nk=v\n", "T", "k", std::nullopt, "missing section"},
      {"[S]\n  k  =  a b  \n", "S", "k", "a b", "white space around is not part of it"},
      {"[S]\nk=\" a;b, \"\n", "S", "k", " a;b, ", "quoted"},
      {"[S]\nk=a ; note\n", "S", "k", "a", "a comment after a plain value"},
      {"[S]\nk=a\\tb\\\\c\\\"d\\x41\\x3042\\101\n", "S", "k", "a\tb\\c\"dAあA", "escapes"},
      {"[S]\nk=end\\\n[T]\nj=1\n", "S", "k", "end\\", "a backslash at a line's end is part of the value"},
      {"[S]\nk=end\\\n[T]\nj=1\n", "T", "j", "1", "... and the next line is a line of its own"},
      {"[S]\nk=/tmp/\xe3\x83\x86\n", "S", "k", "/tmp/\xe3\x83\x86", "UTF-8 as it is"},
      {"[S]\nk=/tmp/\x83\x65\n", "S", "k", "/tmp/\x83\x65", "bytes of another encoding as they are"},
      {"[S]\nk=@ByteArray(/tmp/\\x83\\x65.txt)\n", "S", "k", "/tmp/\x83\x65.txt", "bytes escaped"},
      {"[S]\nk=@@at\n", "S", "k", "@at", "text that begins with @"},
      {"[S]\nk=@Variant(\\0)\n", "S", "k", std::nullopt, "a typed value is no text"},
      {"[Recent%20File%20List]\nFile1=/a\n", "Recent File List", "File1", "/a", "an escaped section name"},
      {"[S]\nKey%20One=1\n", "S", "Key One", "1", "an escaped key"},
      {"[S]\nk=1\nk=2\n[S]\nk=3\n", "S", "k", "1", "the first of several"},
      {"[S]\nk=1\n[T]\n[S]\nj=2\n", "S", "j", "2", "a section in two places"},
  };
  for (const auto& c : cases) {
    CIniText text;
    // A text that does not parse ends the test here, as a lookup in it would prove nothing; a
    // wrong value below lets the remaining rows run.
    ASSERT_TRUE(text.Parse(c.text)) << c.why;
    EXPECT_EQ(text.GetValue(c.section, c.key), c.value) << c.why;
  }
}

TEST(IniTextTest, ChangesTouchOnlyTheirLines) {
  struct {
    std::string text;
    std::function<void(CIniText&)> change;
    std::string expected;
    const char* why;
  } cases[] = {
      {"; mine\n[Other]\nkey = value ; note\n\n[Settings]\nPreviewPages=1\nOwn=x\n",
       [](CIniText& t) { t.SetValue("Settings", "PreviewPages", "2"); },
       "; mine\n[Other]\nkey = value ; note\n\n[Settings]\nPreviewPages=2\nOwn=x\n", "a value in place; the rest as it was"},
      {"[Settings]\nA=1\n; about B\n\n[Next]\n", [](CIniText& t) { t.SetValue("Settings", "B", "2"); },
       "[Settings]\nA=1\nB=2\n; about B\n\n[Next]\n", "a new entry after the section's last"},
      {"[S]\r\nA=1", [](CIniText& t) { t.SetValue("T", "B", "2"); }, "[S]\r\nA=1\r\n\r\n[T]\r\nB=2\r\n",
       "a new section at the end, with the file's line ends"},
      {"", [](CIniText& t) { t.SetValue("Recent File List", "File1", "/a"); }, "[Recent File List]\nFile1=/a\n",
       "a section name written plainly"},
      {"[Recent%20File%20List]\nFile1=/a\n", [](CIniText& t) { t.SetValue("Recent File List", "File1", "/b"); },
       "[Recent File List]\nFile1=/b\n", "the escaped name of earlier files becomes the plain one"},
      {"[S]\nk=1\nx=0\nk=2\n", [](CIniText& t) { t.SetValue("S", "k", "3"); }, "[S]\nk=3\nx=0\n",
       "the first of several takes the value, the others go"},
      {"[A]\na=1\n\n[R]\n; kept\nFile1=/a\nNote=mine\nFile2=/b\nfile1=x\n\n[S]\ns=1\n",
       [](CIniText& t) {
         // Deleting both entries and then setting File1 puts it back above Note=mine, where the
         // deleted ones stood, and not after the section's last entry as for a key that was not
         // there before. The line file1=x survives both deletions, so keys are compared with their
         // case.
         t.DeleteValue("R", "File1");
         t.DeleteValue("R", "File2");
         t.SetValue("R", "File1", "/c");
       },
       "[A]\na=1\n\n[R]\n; kept\nFile1=/c\nNote=mine\nfile1=x\n\n[S]\ns=1\n",
       "entries deleted and set again in their place; comments and other keys kept"},
      {"[R]\nFile1=/a\nFile1=/b\nNote=mine\n", [](CIniText& t) { t.DeleteValue("R", "File1"); }, "[R]\nNote=mine\n",
       "every line of the key goes"},
      {"[A]\na=1\n\n[R]\nFile1=/a\n\n[S]\ns=1\n", [](CIniText& t) { t.DeleteValue("R", "File1"); },
       "[A]\na=1\n\n[S]\ns=1\n", "a section left empty goes"},
      {"[A]\na=1\n\n[R]\nFile1=/a\n", [](CIniText& t) { t.DeleteValue("R", "File1"); }, "[A]\na=1\n",
       "... with the blank lines before it when it was last"},
      {"[O]\npath=/tmp\\\n[R]\nFile1=/a\n", [](CIniText& t) { t.SetValue("R", "File1", "/b"); },
       "[O]\npath=/tmp\\\n[R]\nFile1=/b\n", "a section after a line that ends with a backslash is found"},
  };
  for (const auto& c : cases) {
    CIniText text;
    ASSERT_TRUE(text.Parse(c.text)) << c.why;
    c.change(text);
    EXPECT_EQ(text.Text(), c.expected) << c.why;
  }
}

// The form written depends on the bytes. Text that is valid UTF-8 stays plain, outer spaces or a
// semicolon bring quotes, and control characters or invalid UTF-8 bring @ByteArray. There the e
// after \x83 is written as \x65, because a plain e would be read as one more hex digit, while X
// and g can stay as they are.
TEST(IniTextTest, EveryByteStringComesBackExactly) {
  struct {
    std::string value;
    std::string written;  // the entry's line as written
  } cases[] = {
      {"", "k="},
      {"/home/u/a.txt", "k=/home/u/a.txt"},
      {"/tmp/\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88.txt", "k=/tmp/\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88.txt"},
      {"/tmp/\x83\x65\x83X\x83g.txt", "k=@ByteArray(/tmp/\\x83\\x65\\x83X\\x83g.txt)"},
      {" a;b,c ", "k=\" a;b,c \""},
      {"a\\b\"c", "k=a\\\\b\\\"c"},
      {"dir\\", "k=dir\\\\"},
      {"@home", "k=@@home"},
      {"tab\there\nnew line", "k=@ByteArray(tab\\x09here\\x0anew line)"},
      {"\xff\xfe;\"\\,", "k=@ByteArray(\\xff\\xfe\\x3b\\x22\\x5c\\x2c)"},
      {"\xed\xa0\x80", "k=@ByteArray(\\xed\\xa0\\x80)"},
  };
  for (const auto& c : cases) {
    CIniText text;
    // Nothing was parsed before, so the section is made as well, without a blank line above it as
    // it is the first.
    text.SetValue("S", "k", c.value);
    EXPECT_EQ(text.Text(), "[S]\n" + c.written + "\n") << c.written;
    // A second object has to get the value from the written text; the first one could still answer
    // from what it was given.
    CIniText again;
    ASSERT_TRUE(again.Parse(text.Text())) << c.written;
    EXPECT_EQ(again.GetValue("S", "k"), c.value) << c.written;
  }
}

}  // namespace
