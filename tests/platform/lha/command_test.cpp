// Command lines: exactly the forms the tool passes are understood; anything else is refused
// before it touches a file.

#include "lha/command.h"
#include "lha/lha.h"
#include "lha_test_util.h"

#include <gtest/gtest.h>

namespace {

using Action = lha::Command::Action;

TEST(LhaCommand, TheToolsFormsAreRead) {
  struct Case {
    const char* line;
    Action action;
    const char* archive;
    const char* second;  // file, entry name or folder
    const char* third;   // new name or pattern
  } const cases[] = {
      {R"(a "/b/VqBackup01.lzh" "/d/vq標準.mdb" -n)", Action::Add, "/b/VqBackup01.lzh",
       "/d/vq標準.mdb", ""},
      {R"(a "/b/VQBrake.lzh" "/my data/x.mdb" -d1 -n)", Action::Add, "/b/VQBrake.lzh",
       "/my data/x.mdb", ""},
      {R"(n "/b/a.lzh" "vq標準.mdb" -ngr0003)", Action::Rename, "/b/a.lzh", "vq標準.mdb", "0003"},
      {R"(E "/b/a.lzh" "/app/Temp/" VqBack.Txt -ncm)", Action::Extract, "/b/a.lzh", "/app/Temp/",
       "VqBack.Txt"},
      {R"(E "/b/a.lzh" "/w" "0001" -ncm)", Action::Extract, "/b/a.lzh", "/w", "0001"},
      {R"(E "/p/DLLUpdate.lzh" "/w/" -ncm)", Action::Extract, "/p/DLLUpdate.lzh", "/w/", ""},
      {R"(E "/s/vq標準.LZH" "/s/" -ncm -jtz1 *.mdb)", Action::Extract, "/s/vq標準.LZH", "/s/",
       "*.mdb"},
      {"  a   \"/x y.lzh\"\t\"/z\"  -n  ", Action::Add, "/x y.lzh", "/z", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const lha::Command cmd = lha::parseCommand(QString::fromUtf8(c.line));
    EXPECT_EQ(cmd.action, c.action);
    EXPECT_EQ(cmd.archive, QString::fromUtf8(c.archive));
    const QString second = QString::fromUtf8(c.second);
    const QString third = QString::fromUtf8(c.third);
    switch (c.action) {
      case Action::Add:
        EXPECT_EQ(cmd.file, second);
        break;
      case Action::Rename:
        EXPECT_EQ(cmd.file, second);
        EXPECT_EQ(cmd.newName, third);
        break;
      case Action::Extract:
        EXPECT_EQ(cmd.folder, second);
        EXPECT_EQ(cmd.pattern, third);
        break;
    }
  }
}

TEST(LhaCommand, OtherFormsAreRefused) {
  const char* const lines[] = {
      "",
      R"(a "/a.lzh" "/f")",         // no -n
      R"(a "/a.lzh" "/f" -n -d1)",  // switches in another order
      R"(a "/a.lzh" "/f" -d1)",     // -d1 alone
      R"(a "/a.lzh" "/f" -n -r)",   // unknown switch
      R"(a /a.lzh "/f" -n)",        // archive not quoted
      R"(a "" "/f" -n)",            // empty archive
      R"(A "/a.lzh" "/f" -n)",      // another command letter
      R"(e "/a.lzh" "/w" -ncm)",    // lower-case extract
      R"(x "/a.lzh" "/w" -ncm)",
      R"(d "/a.lzh" "f" -n)",
      R"(a "/a.lzh" "/f -n)",          // unterminated quote
      R"(a "/a.lzh""/f" -n)",          // no space after a quote
      R"(a "/a.lzh" /f"x" -n)",        // quote inside a word
      R"(n "/a.lzh" "f" -ngr)",        // no new name
      R"(n "/a.lzh" "f" "-ngr0001")",  // quoted switch
      R"(n "/a.lzh" "f" -ngr0001 -n)",
      R"(E "/a.lzh" "/w")",                  // no -ncm
      R"(E "/a.lzh" "/w" a b -ncm)",         // two names
      R"(E "/a.lzh" "/w" -ncm VqBack.Txt)",  // name after the switch without -jtz1
      R"(E "/a.lzh" "/w" -ncm -jtz1)",       // -jtz1 without a pattern
      R"(E "/a.lzh" "/w" -x -ncm)",          // a switch where the name goes
  };
  for (const char* line : lines) {
    EXPECT_EQ(lhatest::errorOf([&] { lha::parseCommand(QString::fromUtf8(line)); }),
              lha::ErrorKind::BadCommand)
        << line;
  }
}

}  // namespace
