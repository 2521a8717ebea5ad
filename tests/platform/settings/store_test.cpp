// The settings store: values by application, section and key in one file per application,
// case-insensitive sections, reads that see another program's writes, atomic writes under a
// lock that lose no other program's values, defaults written back only where no value is,
// the registry paths, per-user files for their owner alone, and the protected file.

#include "settings/store.h"

#include "support/lock_holder.h"
#include "support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using settings::Error;
using settings::Root;
using settings::SettingsFile;
using settings::Store;

const QString kApp = "VQ";
// Owner, group and others (Qt's "user" flags repeat the owner's for the current user).
constexpr int kModeBits = 0x7777 & ~0x0700;
const QString kMachinePath = "SOFTWARE\\morvanti\\VQ\\INI";
constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerFile | QFileDevice::ExeOwner;

// The process's file-creation mask for one test.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(umask(mask)) {}
  ~Umask() { umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  QString userDir() const { return dir_.filePath("user/morvanti"); }
  QString systemDir() const { return dir_.filePath("system/morvanti"); }
  Store store() const { return Store(settings::Locations{userDir(), systemDir()}); }
  QString userFile() const { return userDir() + "/VQ.conf"; }

  static QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static void writeBytes(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
  }

  // Another program of the suite: the writer process, saving count keys prefix0, prefix1 ...
  std::unique_ptr<QProcess> startWriter(const QString& section, const QString& prefix,
                                        int count) const {
    auto p = std::make_unique<QProcess>();
    p->start(SETTINGS_WRITER,
             {userDir(), systemDir(), kApp, section, prefix, QString::number(count)});
    EXPECT_TRUE(p->waitForStarted());
    return p;
  }
  static void finish(QProcess& p) {
    if (p.state() != QProcess::NotRunning) {
      ASSERT_TRUE(p.waitForFinished(120000));
    }
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  }

  QTemporaryDir dir_;
};

TEST_F(StoreTest, MissingValuesGiveTheDefaultAndWritesRoundTripExactly) {
  Store s = store();
  EXPECT_EQ(s.GetSetting(kApp, "Mainte", "Auto"), "");
  EXPECT_EQ(s.GetSetting(kApp, "Mainte", "Auto", "0"), "0");
  EXPECT_FALSE(QFile::exists(userFile()));  // reading never creates the file

  // Texts the layout must not break: blanks kept, separators, line ends, escapes, Japanese.
  const std::vector<std::pair<QString, QString>> values = {
      {"Auto", "2"},
      {"Auto.Mode", "  r0 /data/メンテ  "},
      {"with=equals", "a=b;c=d;"},
      {"[bracket", "]"},
      {"#hash", "; not a comment"},
      {"Mainte.Dir", "C:\\S\\Mainte\\"},
      {"lines", "one\ntwo\r\nthree\tfour\x01"},
      {"ﾊﾞｯｸｱｯﾌﾟﾒｯｾｰｼﾞ", "\\n is not a line end"},
      {"empty", ""},
  };
  for (const auto& [key, value] : values) s.SaveSetting(kApp, "Mainte", key, value);
  Store fresh = store();
  for (const auto& [key, value] : values) {
    EXPECT_EQ(fresh.GetSetting(kApp, "Mainte", key, "missing"), value) << key.toStdString();
  }
  // One line per value, readable, in the order written.
  const QString text = QString::fromUtf8(bytes(userFile()));
  EXPECT_TRUE(text.contains("\n[Mainte]\nAuto=2\nAuto.Mode=  r0 /data/メンテ  \n"))
      << text.toStdString();
  EXPECT_TRUE(text.contains("\nlines=one\\ntwo\\r\\nthree\\tfour\\x01\n"));
  EXPECT_EQ(text.count('\n'), 4 + int(values.size()));
  // The user's folder is the user's alone.
  EXPECT_EQ(QFile::permissions(userDir()) & kModeBits,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(StoreTest, SectionsAndKeysCompareCaseInsensitively) {
  Store s = store();
  s.SaveSetting(kApp, "Mainte", "Mainte.log", "1");
  s.SaveSetting(kApp, "mainte", "FontName", "IPAGothic");
  s.SaveSetting(kApp, "MAINTE", "mainte.LOG", "0");
  EXPECT_EQ(s.GetSetting(kApp, "mainte", "Mainte.log"), "0");
  EXPECT_EQ(s.GetSetting(kApp, "Mainte", "fontname"), "IPAGothic");
  // One section, under the spelling first written; the key keeps its first spelling too.
  const QString text = QString::fromUtf8(bytes(userFile()));
  EXPECT_EQ(text.count('['), 1);
  EXPECT_TRUE(text.contains("[Mainte]\nMainte.log=0\nFontName=IPAGothic\n")) << text.toStdString();
}

TEST_F(StoreTest, HandWrittenFilesAreReadLeniently) {
  writeBytes(userFile(),
             "\xEF\xBB\xBF; a comment\r\n"
             "[Mainte]\r\n"
             "Auto=1\r\n"
             "no equals sign here\r\n"
             "[Other]\n"
             "x=1\n"
             "[mainte]\n"
             "Auto=2\n"
             "Path=C:\\dir\\file\n");
  Store s = store();
  EXPECT_EQ(s.GetSetting(kApp, "Mainte", "Auto"), "2");  // the later line wins
  EXPECT_EQ(s.GetSetting(kApp, "Mainte", "Path"), "C:\\dir\\file");
  EXPECT_EQ(s.GetSetting(kApp, "Other", "x"), "1");
}

TEST_F(StoreTest, AWriteKeepsEverythingElseAndDeleteRemovesKeysOrSections) {
  Store s = store();
  s.SaveSetting(kApp, "A", "k1", "1");
  s.SaveSetting(kApp, "A", "k2", "2");
  s.SaveSetting(kApp, "B", "k1", "3");
  s.SaveSetting("VQ2", "A", "k1", "other application");
  s.SaveSetting(kApp, "A", "k1", "changed");
  EXPECT_EQ(s.GetSetting(kApp, "A", "k1"), "changed");
  EXPECT_EQ(s.GetSetting(kApp, "A", "k2"), "2");
  EXPECT_EQ(s.GetSetting(kApp, "B", "k1"), "3");
  EXPECT_EQ(s.GetSetting("VQ2", "A", "k1"), "other application");
  EXPECT_TRUE(QFile::exists(userDir() + "/VQ2.conf"));

  s.DeleteSetting(kApp, "a", "K2");
  EXPECT_EQ(s.GetSetting(kApp, "A", "k2", "gone"), "gone");
  EXPECT_EQ(s.GetSetting(kApp, "A", "k1"), "changed");
  s.DeleteSetting(kApp, "A", "never there");
  s.DeleteSetting(kApp, "b");
  EXPECT_EQ(s.GetSetting(kApp, "B", "k1", "gone"), "gone");
  EXPECT_FALSE(QString::fromUtf8(bytes(userFile())).contains("[B]"));
}

TEST_F(StoreTest, ApplicationNamesCannotLeaveTheSettingsFolder) {
  Store s = store();
  for (const QString app : {"", ".", "..", "../VQ", "a/b", "a\\b"}) {
    SCOPED_TRACE(app.toStdString());
    EXPECT_EQ(s.userFile(app), "");
    EXPECT_EQ(s.GetSetting(app, "Mainte", "Auto", "def"), "def");
    try {
      s.SaveSetting(app, "Mainte", "Auto", "1");
      ADD_FAILURE() << "saved";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), settings::kErrInvalidCall);
    }
  }
  EXPECT_THROW(s.SaveSetting(kApp, "", "Auto", "1"), Error);
  EXPECT_THROW(s.SaveSetting(kApp, "Mainte", "", "1"), Error);
  EXPECT_FALSE(QFileInfo::exists(dir_.filePath("user")));
}

TEST_F(StoreTest, ReadsSeeWhatAnotherProgramHasJustWritten) {
  Store s = store();
  s.SaveSetting(kApp, "Mainte", "Mainte.Run", "");
  EXPECT_EQ(s.GetSetting(kApp, "Mainte", "Mainte.Run0"), "");
  auto writer = startWriter("Mainte", "Mainte.Run", 1);
  finish(*writer);
  EXPECT_EQ(s.GetSetting(kApp, "mainte", "Mainte.Run0"), "Mainte.Runvalue0");
  EXPECT_EQ(s.GetSetting(kApp, "Mainte", "Mainte.Run", "missing"), "");
}

TEST_F(StoreTest, TwoProgramsWritingDifferentKeysAtOnceLoseNeither) {
  constexpr int kCount = 100;
  Store s = store();
  s.SaveSetting(kApp, "Mainte", "before", "kept");
  auto first = startWriter("Mainte", "first", kCount);
  auto second = startWriter("Mainte", "second", kCount);
  // This process writes in between, too.
  for (int i = 0; i < 20; ++i)
    s.SaveSetting(kApp, "Mainte.Shosai", "own" + QString::number(i), "x");
  finish(*first);
  finish(*second);

  const SettingsFile file(userFile());
  const settings::Entries entries = file.section("Mainte");
  EXPECT_EQ(entries.size(), 1u + 2 * kCount);
  QStringList lost;
  for (const QString prefix : {"first", "second"}) {
    for (int i = 0; i < kCount; ++i) {
      const QString n = QString::number(i);
      if (s.GetSetting(kApp, "Mainte", prefix + n) != prefix + "value" + n) lost << prefix + n;
    }
  }
  EXPECT_TRUE(lost.isEmpty()) << lost.join(' ').toStdString();
  EXPECT_EQ(s.GetSetting(kApp, "Mainte", "before"), "kept");
  EXPECT_EQ(file.section("Mainte.Shosai").size(), 20u);
  EXPECT_FALSE(QFile::exists(userFile() + ".lock"));
}

// A writer killed while it took or held the lock: the empty lock file it may leave, and a lock
// whose holder is gone, hold up no later write (it would wait and then fail as "書き込み中").
TEST_F(StoreTest, ALockLeftByAKilledWriterIsTakenAtOnce) {
  writeBytes(userFile() + ".lock", "");
  Store s = store();
  s.SaveSetting(kApp, "Mainte", "Auto", "2");
  EXPECT_EQ(s.GetSetting(kApp, "Mainte", "Auto"), "2");

  vqmtest::LockHolder holder(userFile() + ".lock");
  EXPECT_TRUE(holder.held());
  holder.kill();

  s.SaveSetting(kApp, "Mainte", "Auto", "0");
  EXPECT_EQ(s.GetSetting(kApp, "Mainte", "Auto"), "0");
  EXPECT_FALSE(QFile::exists(userFile() + ".lock"));
}

// Every writer holds the file's lock: a temporary file for it that is there then was left by a
// writer killed before it put the file in place, and goes; those of other files stay.
TEST_F(StoreTest, ATemporaryFileLeftByAKilledWriterGoesWithTheNextWrite) {
  writeBytes(userFile() + ".VqmNew-k1LLed", "[Mainte]\nAuto=1\n");
  writeBytes(userDir() + "/VQW.conf.VqmNew-k1LLed", "another file's");
  Store s = store();
  s.SaveSetting(kApp, "Mainte", "Auto", "2");
  EXPECT_EQ(QDir(userDir()).entryList(QDir::Files | QDir::Hidden),
            QStringList({"VQ.conf", "VQW.conf.VqmNew-k1LLed"}));
}

TEST_F(StoreTest, AFileThatIsNotUtf8IsNeverRewritten) {
  const QByteArray damaged = "[Mainte]\nAuto=\x82\xA0\x82\xA2\n";  // CP932, not UTF-8
  writeBytes(userFile(), damaged);
  Store s = store();
  try {
    s.SaveSetting(kApp, "Mainte", "Auto.Mode", "1");
    ADD_FAILURE() << "saved";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), settings::kErrPathAccess);
    EXPECT_TRUE(e.description().contains(userFile()));
  }
  EXPECT_EQ(bytes(userFile()), damaged);
}

TEST_F(StoreTest, PerUserFilesAreTheOwnersAloneWhicheverCallComesFirst) {
  const std::vector<std::pair<const char*, std::function<void(Store&)>>> firstCalls = {
      {"DeleteSetting", [](Store& s) { s.DeleteSetting(kApp, "INI", "x"); }},
      {"SaveSetting", [](Store& s) { s.SaveSetting(kApp, "INI", "x", "1"); }},
      {"GetSettingOrSaveDefault",
       [](Store& s) { s.GetSettingOrSaveDefault(kApp, "INI", "x", "1"); }},
      {"regsetvalue", [](Store& s) { s.regsetvalue(Root::CurrentUser, kMachinePath, "x", "1"); }},
  };
  const Umask mask(022);  // would let others read a file not made private
  for (const auto& [name, call] : firstCalls) {
    SCOPED_TRACE(name);
    const QString home = dir_.filePath(name);
    Store s(settings::Locations{home + "/config/morvanti", home + "/system/morvanti"});
    call(s);
    s.SaveSetting(kApp, "INI", "ｼｽﾃﾑ暗証番号", "1234");
    EXPECT_EQ(QFile::permissions(home + "/config/morvanti") & kModeBits, kOwnerFolder);
    EXPECT_EQ(QFile::permissions(home + "/config") & kModeBits, kOwnerFolder);
    EXPECT_EQ(QFile::permissions(s.userFile(kApp)) & kModeBits, kOwnerFile);
  }
}

TEST_F(StoreTest, PerUserFileOthersCouldReadBecomesTheOwnersAtItsNextWrite) {
  Store s = store();
  s.SaveSetting(kApp, "INI", "ｼｽﾃﾑ暗証番号", "1234");
  const QFileDevice::Permissions shared =
      kOwnerFile | QFileDevice::ReadGroup | QFileDevice::ReadOther;
  ASSERT_TRUE(QFile::setPermissions(userFile(), shared));
  EXPECT_EQ(s.GetSetting(kApp, "INI", "ｼｽﾃﾑ暗証番号"), "1234");  // still read
  s.SaveSetting(kApp, "Mainte", "Auto", "1");
  EXPECT_EQ(QFile::permissions(userFile()) & kModeBits, kOwnerFile);
  EXPECT_EQ(s.GetSetting(kApp, "INI", "ｼｽﾃﾑ暗証番号"), "1234");
}

TEST_F(StoreTest, MachineWideFilesStayReadableByOthersAndKeepTheirMode) {
  const Umask mask(022);
  Store s = store();
  ASSERT_TRUE(s.regsetvalue(Root::LocalMachine, kMachinePath, "a", "1"));
  const QString file = systemDir() + "/VQ.conf";
  const QFileDevice::Permissions readable =
      kOwnerFile | QFileDevice::ReadGroup | QFileDevice::ReadOther;
  EXPECT_EQ(QFile::permissions(file) & kModeBits, readable);
  EXPECT_EQ(QFile::permissions(systemDir()) & kModeBits,
            kOwnerFolder | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                QFileDevice::ExeOther);
  const QFileDevice::Permissions groupWrites = readable | QFileDevice::WriteGroup;
  ASSERT_TRUE(QFile::setPermissions(file, groupWrites));
  ASSERT_TRUE(s.regsetvalue(Root::LocalMachine, kMachinePath, "a", "2"));
  EXPECT_EQ(QFile::permissions(file) & kModeBits, groupWrites);
}

TEST_F(StoreTest, DefaultIsWrittenBackOnlyWhereNoValueIs) {
  Store s = store();
  // Per-user: a missing or empty value takes the default; any other value is left alone.
  s.SaveSetting(kApp, "Mainte", "empty", "");
  s.SaveSetting(kApp, "Mainte", "set", "7");
  EXPECT_EQ(s.GetSettingOrSaveDefault(kApp, "Mainte", "missing", "d1"), "d1");
  EXPECT_EQ(s.GetSettingOrSaveDefault(kApp, "mainte", "EMPTY", "d2"), "d2");
  EXPECT_EQ(s.GetSettingOrSaveDefault(kApp, "Mainte", "set", "d3"), "7");
  EXPECT_EQ(s.GetSettingOrSaveDefault(kApp, "Mainte", "blank", ""), "");
  const settings::Entries expected = {
      {"empty", "d2"}, {"set", "7"}, {"missing", "d1"}, {"blank", ""}};
  EXPECT_EQ(SettingsFile(userFile()).section("Mainte"), expected);
  EXPECT_THROW(s.GetSettingOrSaveDefault("../VQ", "Mainte", "x", "d"), Error);

  // Machine-wide: what the old registry read could not take counts as missing, too.
  const QString tooLong(256, 'a');
  for (const auto& [name, value] : std::vector<std::pair<QString, QString>>{
           {"long", tooLong}, {"nul", QString(QChar(0)) + "x"}, {"cut", "a" + QString(QChar(0))}}) {
    ASSERT_TRUE(s.regsetvalue(Root::LocalMachine, kMachinePath, name, value));
  }
  EXPECT_EQ(s.reggetvalueOrSetDefault(Root::LocalMachine, kMachinePath, "long", "d"), "d");
  EXPECT_EQ(s.reggetvalueOrSetDefault(Root::LocalMachine, kMachinePath, "nul", "d"), "d");
  EXPECT_EQ(s.reggetvalueOrSetDefault(Root::LocalMachine, kMachinePath, "cut", "d"), "a");
  EXPECT_EQ(s.reggetvalueOrSetDefault(Root::LocalMachine, kMachinePath, "new", "60"), "60");
  const SettingsFile machine(systemDir() + "/VQ.conf");
  EXPECT_EQ(machine.value("INI", "long"), "d");
  EXPECT_EQ(machine.value("INI", "nul"), "d");
  EXPECT_EQ(machine.value("INI", "cut"), "a" + QString(QChar(0)));
  EXPECT_EQ(machine.value("INI", "new"), "60");
  EXPECT_EQ(s.reggetvalueOrSetDefault(Root::LocalMachine, "SOFTWARE\\other\\VQ\\INI", "x", "d"),
            "d");
}

// Another program writes while this one polls its keys, writing the default "" back for each
// key it finds without a value: every value the writer saved is still there at the end.
TEST_F(StoreTest, PollingWithDefaultsLosesNoValueAnotherProgramWrites) {
  constexpr int kCount = 100;
  Store s = store();
  auto writer = startWriter("Mainte", "Run", kCount);
  int polls = 0;
  while (writer->state() != QProcess::NotRunning) {
    for (int i = 0; i < kCount; ++i) {
      s.GetSettingOrSaveDefault(kApp, "Mainte", "Run" + QString::number(i), "");
    }
    ++polls;
    writer->waitForFinished(0);
  }
  finish(*writer);
  QStringList lost;
  for (int i = 0; i < kCount; ++i) {
    const QString n = QString::number(i);
    if (s.GetSetting(kApp, "Mainte", "Run" + n) != "Runvalue" + n) lost << n;
  }
  EXPECT_TRUE(lost.isEmpty()) << lost.join(' ').toStdString() << " after " << polls << " polls";
}

TEST_F(StoreTest, RegistryPathsMapOntoTheMachineWideAndPerUserFiles) {
  Store s = store();
  EXPECT_TRUE(s.regsetvalue(Root::LocalMachine, kMachinePath, "ﾀﾞｳﾝﾛｰﾄﾞﾁｪｯｸ時間", "60"));
  EXPECT_TRUE(QFile::exists(systemDir() + "/VQ.conf"));
  EXPECT_FALSE(QFile::exists(userFile()));
  EXPECT_EQ(
      s.reggetvalue(Root::LocalMachine, "software\\MORVANTI\\VQ\\ini", "ﾀﾞｳﾝﾛｰﾄﾞﾁｪｯｸ時間", "d"),
      "60");
  EXPECT_EQ(s.reggetvalue(Root::CurrentUser, kMachinePath, "ﾀﾞｳﾝﾛｰﾄﾞﾁｪｯｸ時間", "d"), "d");

  s.SaveSetting(kApp, "INI", "特殊", "1");
  EXPECT_EQ(s.reggetvalue(Root::CurrentUser, kMachinePath, "特殊", "d"), "1");

  // Paths that name no settings file.
  for (const QString path :
       {"SOFTWARE\\morvanti\\VQ", "SOFTWARE\\other\\VQ\\INI", "SYSTEM\\morvanti\\VQ\\INI",
        "SOFTWARE\\morvanti\\..\\INI", "SOFTWARE\\morvanti\\VQ\\\\INI", ""}) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_EQ(s.reggetvalue(Root::LocalMachine, path, "x", "d"), "d");
    EXPECT_FALSE(s.regsetvalue(Root::LocalMachine, path, "x", "1"));
  }
}

TEST_F(StoreTest, RegistryReadsThroughTheOldBufferOf256Bytes) {
  Store s = store();
  struct Case {
    QString text;
    QString expected;
  };
  const QString kana = QString(127, QChar(0x3042));  // 254 bytes in CP932
  const Case cases[] = {
      {QString(255, 'a'), QString(255, 'a')},  // 255 bytes and the NUL fill the buffer
      {QString(256, 'a'), "default"},
      {kana + "a", kana + "a"},
      {kana + "あ", "default"},
      {QString(255, QChar(0xFF71)), QString(255, QChar(0xFF71))},  // half-width: one byte each
      {QString("before") + QChar(0) + "after", "before"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(s.regsetvalue(Root::LocalMachine, kMachinePath, "v", c.text));
    EXPECT_EQ(s.reggetvalue(Root::LocalMachine, kMachinePath, "v", "default"), c.expected)
        << c.text.size();
  }
}

// A user without write access to the machine-wide folder: its owner without the write bit, or
// under root another user of a folder and file that user may read.
TEST_F(StoreTest, MachineWideStoreWithoutWriteAccessKeepsReading) {
  ASSERT_TRUE(store().regsetvalue(Root::LocalMachine, kMachinePath, "a", "1"));
  const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                        QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
  ASSERT_TRUE(QFile::setPermissions(systemDir(), readOnly));
  vqmtest::shareWithOthers(dir_.path(), store().systemFile(kApp));
  vqmtest::asUnprivilegedUser([this] {
    Store s = store();
    EXPECT_FALSE(s.regsetvalue(Root::LocalMachine, kMachinePath, "b", "2"));
    EXPECT_EQ(s.reggetvalue(Root::LocalMachine, kMachinePath, "a", "d"), "1");
    // Reading with a default needs no lock where a value is, and gives the default where none
    // is.
    EXPECT_EQ(s.reggetvalueOrSetDefault(Root::LocalMachine, kMachinePath, "a", "d"), "1");
    EXPECT_EQ(s.reggetvalueOrSetDefault(Root::LocalMachine, kMachinePath, "b", "d"), "d");
  });
  QFile::setPermissions(systemDir(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(StoreTest, ProtectedFileIsCreatedForItsOwnerAloneAndRefusedWhenOthersCanRead) {
  const QString path = dir_.filePath("passwords.conf");
  SettingsFile file(path, settings::Protection::OwnerOnly);
  EXPECT_FALSE(file.value("Passwords", "S").has_value());  // missing: nothing, no failure
  file.setValue("Passwords", "S", "secret");
  EXPECT_EQ(QFile::permissions(path) & kModeBits, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(file.value("passwords", "s"), "secret");

  for (const auto extra : {QFileDevice::ReadGroup, QFileDevice::WriteGroup, QFileDevice::ReadOther,
                           QFileDevice::WriteOther}) {
    ASSERT_TRUE(
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | extra));
    try {
      (void)file.value("Passwords", "S");
      ADD_FAILURE() << "read";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), settings::kErrPermission);
      EXPECT_TRUE(e.description().contains(path));
      EXPECT_TRUE(e.description().contains("chmod 600"));
      EXPECT_FALSE(e.description().contains("secret"));
    }
  }
  // No new secret goes into a file others can read; the file stays as it was.
  const QByteArray before = bytes(path);
  EXPECT_THROW(file.setValue("Passwords", "A", "other"), Error);
  EXPECT_EQ(bytes(path), before);
  // The same file as an ordinary settings file is read as usual.
  EXPECT_EQ(SettingsFile(path).value("Passwords", "S"), "secret");
}

// Another user's protected file is there, only not for this user: that is no missing file
// and no empty one, and the reader says which place the system refused.
TEST_F(StoreTest, AFileTheSystemRefusesIsNoMissingFile) {
  if (!vqmtest::runsAsRoot()) GTEST_SKIP() << "needs another user";
  const QString path = dir_.filePath("passwords.conf");
  SettingsFile(path, settings::Protection::OwnerOnly).setValue("Passwords", "S", "secret");
  vqmtest::shareWithOthers(dir_.path(), dir_.path());
  vqmtest::asUnprivilegedUser([&] {
    EXPECT_FALSE(SettingsFile(dir_.filePath("missing.conf")).value("S", "k").has_value());
    try {
      (void)SettingsFile(path, settings::Protection::OwnerOnly).section("Passwords");
      ADD_FAILURE() << "read";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), settings::kErrPermission);
      EXPECT_EQ(e.description(), "[" + path + "]へのｱｸｾｽが拒否されました。");
    }
  });
}

TEST_F(StoreTest, StandardLocationsFollowTheEnvironment) {
  const QByteArray oldSystem = qgetenv("VQM_SYSTEM_CONFIG");
  const QByteArray oldUser = qgetenv("XDG_CONFIG_HOME");
  qputenv("VQM_SYSTEM_CONFIG", dir_.filePath("sys").toUtf8());
  qputenv("XDG_CONFIG_HOME", dir_.filePath("home").toUtf8());
  const settings::Locations set = settings::Locations::standard();
  qunsetenv("VQM_SYSTEM_CONFIG");
  const settings::Locations unset = settings::Locations::standard();
  oldSystem.isNull() ? qunsetenv("VQM_SYSTEM_CONFIG") : qputenv("VQM_SYSTEM_CONFIG", oldSystem);
  oldUser.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldUser);

  EXPECT_EQ(set.systemDir, dir_.filePath("sys/morvanti"));
  EXPECT_EQ(set.userDir, dir_.filePath("home/morvanti"));
  EXPECT_EQ(unset.systemDir, "/etc/xdg/morvanti");
}

}  // namespace
