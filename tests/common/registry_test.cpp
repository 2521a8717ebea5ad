// The settings items: key names and defaults of every table, defaults written back on a read
// (never over another program's value), the "Mainte.Shosai" carrier, the machine-wide "INI"
// items, writes, warnings and failures.

#include "common/registry.h"
#include "common/state.h"
#include "os/lock.h"

#include "support/vqm_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace {

using namespace vqm;
using vqmtest::VqmTest;

// The style of error boxes, as opposed to the exclamation-style warnings that warnings() collects.
constexpr int kErrorBox = ui::vbCritical | ui::vbMsgBoxHelpButton;

// Each test gets its own settings store. Defaults written back by a read land in user/VQ.conf, and
// the machine-wide "INI" items land in system/VQ.conf.
class RegistryTest : public VqmTest {
 protected:
  void SetUp() override {
    VqmTest::SetUp();
    g().settingsStore = settings::Store(settings::Locations{path("user"), path("system")});
    // The path defaults in the tables follow from this value: Temp.Dir becomes /S/VQM/Temp, while
    // Mainte.Dir and Sabun.CopyDir sit under the root /S/.
    g().strAppPath = "/S/VQM";  // installation root /S/
  }

  QString userFile() const { return path("user/VQ.conf"); }
  QString systemFile() const { return path("system/VQ.conf"); }

  // A value of the per-user or machine-wide file as it is now ("<none>" when missing).
  QString stored(const QString& section, const QString& key) const {
    // Opens the file directly rather than asking the store, so only values actually written to
    // disk are seen.
    return settings::SettingsFile(userFile()).value(section, key).value_or("<none>");
  }
  QString machine(const QString& key) const {
    return settings::SettingsFile(systemFile()).value("INI", key).value_or("<none>");
  }
  // Counts the keys a section holds in a file. It shows whether a read wrote back exactly the
  // expected items and nothing more.
  std::size_t storedCount(const QString& file, const QString& section) const {
    return settings::SettingsFile(file).section(section).size();
  }

  // registry on one item or (item "") the whole section; returns the key argument after it.
  QString call(const QString& section, const QString& item, int mode, bool show = false) {
    // registry replaces its key argument with the item's key name, e.g. item "12" in "Mainte"
    // comes back as "Backup.FileNo". err and msg are reset so each call's outcome is seen on its
    // own.
    QString key = item;
    err = 0;
    msg.clear();
    // With show false no error box appears, as the end of KeyThatIsNoNumber shows.
    registry(nullptr, section, key, mode, err, show, msg);
    return key;
  }

  // Keeps only warning boxes, so error boxes with kErrorBox style are left out of the list.
  std::vector<QString> warnings() const {
    std::vector<QString> texts;
    for (const ui::Box& b : boxes) {
      if (b.style == ui::vbExclamation && b.title == "確認") texts.push_back(b.text);
    }
    return texts;
  }

  int err = 0;
  QString msg;
};

// Waits until some process opens a file of a folder: the moment a reader has the file as it
// was, whatever is written after.
class OpenWatch {
 public:
  // Watches the folder for IN_OPEN, which reports opens of any file in it by any process,
  // including the forked poller.
  explicit OpenWatch(const QString& folder) : fd_(inotify_init1(IN_CLOEXEC)) {
    EXPECT_GE(inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN), 0);
  }
  ~OpenWatch() { close(fd_); }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  // False when none of names was opened within 10 s (the reader never came).
  bool wait(const QStringList& names) const {
    // Aligned so the cast to inotify_event reads a properly aligned header. One read may return
    // several events.
    alignas(inotify_event) char events[4096];
    pollfd ready{fd_, POLLIN, 0};
    // The 10000 ms limit restarts after each batch of events, so opens of other names keep the
    // wait going.
    while (poll(&ready, 1, 10000) == 1) {
      const ssize_t size = read(fd_, events, sizeof events);
      for (ssize_t at = 0; at < size;) {
        // Events are packed back to back. Each one is its header followed by len bytes of name,
        // hence the step size used below.
        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
        // Events about the watched folder itself carry no name (len 0) and are skipped.
        if (e->len > 0 && names.contains(QFile::decodeName(e->name))) return true;
        at += ssize_t(sizeof(inotify_event) + e->len);
      }
    }
    // Reached when poll times out or fails before a matching open.
    return false;
  }

 private:
  int fd_;
};

// Another program writes file (its whole new text) exactly between a poller's read and the
// write-back of a default: it holds the file's lock from before the poller starts, writes the
// moment the poller opens the file to read it, and then lets go. The poller runs in a child
// process; returns its exit code.
int writeWhilePolling(const QString& file, const QByteArray& text,
                      const std::function<int()>& poller) {
  // The lock is taken before the fork. The poller can read, but its write-back has to wait for
  // this lock until unlock() below.
  os::FileLock lock(file + ".lock");
  EXPECT_TRUE(lock.tryLock());
  // Set up before the fork, so the child's first open cannot happen unobserved.
  const OpenWatch watch(QFileInfo(file).absolutePath());
  const pid_t child = fork();
  // _exit hands the poller's result back as the exit code without running the parent's exit
  // handlers in the child.
  if (child == 0) _exit(poller());
  const QString name = QFileInfo(file).fileName();
  // Whether the poller opens the settings file or the lock file first, it has not written yet,
  // because the lock is still held here.
  EXPECT_TRUE(watch.wait({name, name + ".lock"}));
  // QSaveFile commits by renaming a new file into place. The child's open handle keeps reading the
  // old text, while any later open sees the new one.
  QSaveFile replacement(file);  // a new file: the poller goes on reading the one it opened
  EXPECT_TRUE(replacement.open(QIODevice::WriteOnly));
  replacement.write(text);
  EXPECT_TRUE(replacement.commit());
  // Releasing the lock lets the poller's write-back go ahead. From here on it must find the other
  // program's value and keep it.
  lock.unlock();
  int status = 0;
  waitpid(child, &status, 0);
  // -1 when the child did not exit normally, e.g. it was killed by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One table item: its item number, the key it maps to, its default, and the memory element the
// read fills. Every "Mainte.Shosai" item uses element 99, the single carrier for that section.
struct ItemCase {
  const char* section;
  int item;
  const char* key;
  QString def;
  int element;  // of strIni for "INI", of strMainte otherwise
};

// For each item, the element is first set to "before". The read must return the key name, put the
// default into memory and write it to the per-user file. No box appears, and no item here creates
// the machine-wide file.
TEST_F(RegistryTest, EveryItemReadsItsKeyAndWritesItsDefaultBackWhenMissing) {
  const std::vector<ItemCase> cases = {
      {"INI", 0, "ｼｽﾃﾑ暗証番号", "", 11},
      {"INI", 1, "ｾｷｭﾘﾃｨ", "", 12},
      {"INI", 2, "排他", "1", 40},
      {"INI", 3, "入札履歴", "", 61},
      {"INI", 4, "実行単価", "", 62},
      {"INI", 5, "特記仕様", "", 63},
      {"INI", 6, "その他", "", 64},
      {"INI", 7, "MYﾍﾟｰｼﾞ", "", 65},
      {"INI", 8, "Access2000", "", 67},
      {"INI", 9, "ﾊﾞｯｸｱｯﾌﾟﾒｯｾｰｼﾞ", "100", 68},
      {"INI", 10, "ﾊﾞｯｸｱｯﾌﾟｶｳﾝﾄ", "0", 69},
      {"INI", 11, "単価表画面動作", "0", 25},
      {"INI", 70, "ｼｽﾃﾑ動作ﾛｸﾞ", "1", 70},
      {"INI", 80, "設計書保存", "62000", 80},
      {"INI", 101, "特殊", "", 101},
      {"INI", 102, "ExcelVer", "", 102},
      {"INI", 103, "Sentaku.Help", "", 103},
      {"INI", 105, "TikuMainteCom", "0", 105},
      {"Mainte", 0, "Auto", "0", 0},
      {"Mainte", 1, "Auto.Mode", "", 1},
      {"Mainte", 2, "Mainte.Dir", "/S/Mainte", 2},
      {"Mainte", 3, "Mainte.LastNo", "0000", 3},
      {"Mainte", 4, "Mainte.BackDir", "/S/Mainte/Back", 4},
      {"Mainte", 5, "Mainte.BackFile", "VqEscape00", 5},
      {"Mainte", 6, "Temp.Dir", "/S/VQM/Temp", 6},
      {"Mainte", 7, "Backup.Dir", "", 7},
      {"Mainte", 8, "Backup.File", "VqBackup00", 8},
      {"Mainte", 9, "NewB.Dir", "", 9},
      {"Mainte", 10, "Tanka.BackDir", "/S/Mainte/Back", 10},
      {"Mainte", 11, "Tanka.BackFile", "VqEscTan00", 11},
      {"Mainte", 12, "Backup.FileNo", "5", 12},
      {"Mainte", 13, "Hyojyn.User", "", 13},
      {"Mainte", 14, "Tiku.Dir", "", 14},
      {"Mainte", 15, "Tiku.BackDir", "/S/Mainte/Back", 15},
      {"Mainte", 16, "Tiku.BackFile", "VqEscTik00", 16},
      {"Mainte", 50, "Mainte.Run", "", 50},
      {"Mainte", 51, "Mainte.End", "", 51},
      {"Mainte", 70, "Mainte.log", "1", 70},
      {"Mainte.Shosai", 0, "Renzoku", "0", 99},
      {"Mainte.Shosai", 1, "Renzoku.Dir", "", 99},
      {"Mainte.Shosai", 2, "Renzoku.Dir.SysUpd", "", 99},
      {"Mainte.Shosai", 3, "Renzoku.Retry", "0", 99},
      {"Mainte.Shosai", 100, "Sabun.BackDir", "/S/Mainte/Back", 99},
      {"Mainte.Shosai", 101, "Sabun.BackFile", "VqEscape00", 99},
      {"Mainte.Shosai", 102, "Sabun.TempDir", "/S/VQM/Temp", 99},
      {"Mainte.Shosai", 105, "Sabun.Copy", "1", 99},
      {"Mainte.Shosai", 106, "Sabun.CopyDir", "/S/標準", 99},
      {"Mainte.Shosai", 107, "Sabun.SysSet", "1", 99},
      {"Mainte.Shosai", 108, "Sabun.Compact", "1", 99},
      {"Mainte.Shosai", 109, "Sabun.BackDatb", "0", 99},
      {"Mainte.Shosai", 110, "Sabun.CDCount", "0", 99},
      {"Mainte.Shosai", 201, "HyoKai.BackFile", "VqEscape00", 99},
      {"Mainte.Shosai", 208, "HyoKai.Compact", "1", 99},
      {"Mainte.Shosai", 301, "TanKai.BackFile", "VqEscTan00", 99},
      {"Mainte.Shosai", 308, "TanKai.Compact", "0", 99},
      {"Mainte.Shosai", 401, "SysUpd.BackFile", "VqEscTan00", 99},
      {"Mainte.Shosai", 408, "SysUpd.Compact", "0", 99},
      {"Mainte.Shosai", 410, "SysUpd.CDCount", "0", 99},
      {"Mainte.Shosai", 600, "Tiku.BackDir", "/S/Mainte/Back", 99},
      {"Mainte.Shosai", 601, "Tiku.BackFile", "VqEscTik00", 99},
      {"Mainte.Shosai", 602, "Tiku.TempDir", "/S/VQM/Temp", 99},
      {"Mainte.Shosai", 606, "Tiku.CopyDir", "/S/標準", 99},
      {"Mainte.Shosai", 607, "Tiku.SysSet", "1", 99},
      {"Mainte.Shosai", 608, "Tiku.Compact", "0", 99},
  };
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " " + std::to_string(c.item));
    const bool ini = QString(c.section) == "INI";
    // A reference, so the sentinel below and the final check target the very element the item
    // uses.
    QString& memory =
        ini ? g().strIni[std::size_t(c.element)] : g().strMainte[std::size_t(c.element)];
    // A non-empty sentinel proves the read replaced memory even when the default is "".
    memory = "before";
    EXPECT_EQ(call(c.section, QString::number(c.item), kRegRead), QString(c.key));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(memory, c.def);
    EXPECT_EQ(stored(c.section, c.key), c.def);
  }
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(QFile::exists(systemFile()));
}

// A stored value is taken as it is. An empty one gets the default "0000" written over it. Blanks
// around the item number are accepted.
TEST_F(RegistryTest, StoredValueIsReadAndAnEmptyOneCountsAsMissing) {
  SaveSetting("VQ", "Mainte", "Backup.FileNo", "7");
  SaveSetting("VQ", "Mainte", "Mainte.LastNo", "");
  SaveSetting("VQ", "Mainte.Shosai", "Tiku.BackFile", "Mine");
  call("mainte", "12", kRegRead);  // sections compare without case
  EXPECT_EQ(g().strMainte[12], "7");
  call("Mainte", " 3 ", kRegRead);
  EXPECT_EQ(g().strMainte[3], "0000");
  EXPECT_EQ(stored("Mainte", "Mainte.LastNo"), "0000");
  call("MAINTE.SHOSAI", "601", kRegRead);
  EXPECT_EQ(g().strMainte[99], "Mine");
  // Only the two keys saved above exist, so reading item 12 added nothing, and item 3 replaced its
  // empty value in place.
  EXPECT_EQ(storedCount(userFile(), "Mainte"), 2u);
}

// The check-only start's handshake: one program polls "Mainte.Run" (missing, or empty, which
// counts as missing, it gets its default "" back), the other sets it to "1". The poller
// reports what it read: 0 "1", 2 "" (read before the other's write), 1 anything else.
TEST_F(RegistryTest, DefaultWrittenBackNeverOverwritesAnotherProgramsValue) {
  // Runs in the child; its return value becomes the exit code that writeWhilePolling returns.
  const auto pollRun = [this] {
    call("Mainte", "50", kRegRead);
    if (err != 0) return 1;
    return g().strMainte[50] == "1" ? 0 : g().strMainte[50] == "" ? 2 : 1;
  };
  // The file must exist while lacking Mainte.Run, so the poller's read finds the value missing.
  SaveSetting("VQ", "Mainte", "Auto", "0");  // the file is there, the value is not
  // The poller's read saw no Mainte.Run, yet it reports "1". Before writing its default it took
  // the other program's value instead, and Auto from the new text survives too.
  EXPECT_EQ(writeWhilePolling(userFile(), "[Mainte]\nAuto=0\nMainte.Run=1\n", pollRun), 0);
  EXPECT_EQ(stored("Mainte", "Mainte.Run"), "1");
  EXPECT_EQ(stored("Mainte", "Auto"), "0");

  SaveSetting("VQ", "Mainte", "Mainte.Run", "");
  // With an empty stored value either outcome is accepted. What must hold is that the file keeps
  // the other program's "1".
  const int polled = writeWhilePolling(userFile(), "[Mainte]\nMainte.Run=1\n", pollRun);
  EXPECT_TRUE(polled == 0 || polled == 2) << polled;
  EXPECT_EQ(stored("Mainte", "Mainte.Run"), "1");

  // The same for the machine-wide items: the first one read is the download setting.
  ASSERT_TRUE(regsetvalue(HKEY_LOCAL_MACHINE, "SOFTWARE\\morvanti\\VQ\\INI", "other", "x"));
  // The "other" key makes the machine-wide file exist. The whole section is read, and the download
  // setting (element 82) is the first item taken from it.
  const int machinePolled =
      writeWhilePolling(systemFile(), "[INI]\nother=x\nﾀﾞｳﾝﾛｰﾄﾞﾒﾝﾃﾅﾝｽ=1\n", [this] {
        call("INI", "", kRegRead);
        return err == 0 && g().strIni[82] == "1" ? 0 : 1;
      });
  EXPECT_EQ(machinePolled, 0);
  EXPECT_EQ(machine("ﾀﾞｳﾝﾛｰﾄﾞﾒﾝﾃﾅﾝｽ"), "1");
  // Items the other program's text lacks are still written with their defaults.
  EXPECT_EQ(machine("ﾀﾞｳﾝﾛｰﾄﾞﾁｪｯｸ時間"), "60");  // the missing ones still get their defaults
}

// The suffix is appended to the application name. Settings then go to VQ2.conf, VQ.conf is never
// created, and the registry-style path under VQ2 reads the same value.
TEST_F(RegistryTest, SettingsApplicationCarriesTheInstallationsSuffix) {
  g().strRegSuffix = "2";
  EXPECT_EQ(regApp(), "VQ2");
  call("Mainte", "0", kRegRead);
  EXPECT_FALSE(QFile::exists(userFile()));
  EXPECT_EQ(settings::SettingsFile(path("user/VQ2.conf")).value("Mainte", "Auto"), "0");
  EXPECT_EQ(reggetvalue(HKEY_CURRENT_USER, "SOFTWARE\\morvanti\\VQ2\\Mainte", "Auto", "d"), "0");
}

// The section has 18 per-user items and 4 machine-wide items. The returned key belongs to the last
// item handled. Machine-wide values go only to the system file and appear in elements 82 to 85.
TEST_F(RegistryTest, WholeIniSectionHandlesItsTwentyTwoItemsFourOfThemMachineWide) {
  EXPECT_EQ(call("INI", "", kRegRead), "単価表画面動作");  // the last item handled
  EXPECT_EQ(err, 0);
  EXPECT_EQ(storedCount(userFile(), "INI"), 18u);
  EXPECT_EQ(storedCount(systemFile(), "INI"), 4u);
  EXPECT_EQ(machine("ﾀﾞｳﾝﾛｰﾄﾞﾒﾝﾃﾅﾝｽ"), "0");
  EXPECT_EQ(machine("ﾀﾞｳﾝﾛｰﾄﾞﾒﾝﾃﾅﾝｽ最低速度"), "50000");
  EXPECT_EQ(machine("ﾀﾞｳﾝﾛｰﾄﾞﾒﾝﾃﾅﾝｽ推奨速度"), "200000");
  EXPECT_EQ(machine("ﾀﾞｳﾝﾛｰﾄﾞﾁｪｯｸ時間"), "60");
  EXPECT_EQ(stored("INI", "ﾀﾞｳﾝﾛｰﾄﾞﾒﾝﾃﾅﾝｽ"), "<none>");
  EXPECT_EQ(g().strIni[82], "0");
  EXPECT_EQ(g().strIni[85], "60");
  EXPECT_EQ(g().strIni[68], "100");  // item 9
  EXPECT_EQ(g().strIni[69], "0");    // item 10
  EXPECT_EQ(g().strIni[25], "0");    // item 11
  // Item 9 fills element 68, so element 9 stays at its initial empty value.
  EXPECT_EQ(g().strIni[9], "");      // no item keeps element 9

  // Values the machine-wide file holds win over the defaults.
  ASSERT_TRUE(
      regsetvalue(HKEY_LOCAL_MACHINE, "SOFTWARE\\morvanti\\VQ\\INI", "ﾀﾞｳﾝﾛｰﾄﾞﾁｪｯｸ時間", "90"));
  call("ini", "", kRegRead);
  EXPECT_EQ(g().strIni[85], "90");
}

// A missing download setting defaults by ProKubu: "1" for editions 1, 3, 4, 5, 9, 15 and 18, "0"
// for the rest up to 19. The system file is removed each round so the default is written afresh.
TEST_F(RegistryTest, DownloadItemDefaultsByEditionAndTheOverrideWinsInMemoryOnly) {
  for (int edition = 0; edition <= 19; ++edition) {
    SCOPED_TRACE(edition);
    QFile::remove(systemFile());
    g().ProKubu = edition;
    call("INI", "", kRegRead);
    const bool on = edition == 1 || edition == 3 || edition == 4 || edition == 5 || edition == 9 ||
                    edition == 15 || edition == 18;
    EXPECT_EQ(g().strIni[82], on ? "1" : "0");
    EXPECT_EQ(machine("ﾀﾞｳﾝﾛｰﾄﾞﾒﾝﾃﾅﾝｽ"), on ? "1" : "0");
  }
  // The override sets memory only. The store keeps "0", written in the loop's last round for
  // edition 19.
  g().intDownloadOverride = 2;
  call("INI", "", kRegRead);
  EXPECT_EQ(g().strIni[82], "2");
  EXPECT_EQ(machine("ﾀﾞｳﾝﾛｰﾄﾞﾒﾝﾃﾅﾝｽ"), "0");  // the store keeps what edition 19 wrote
}

// Mainte writes trim plain blanks only: tab and ideographic space stay. Each write returns the
// item's key name, like a read.
TEST_F(RegistryTest, WritesTakeTheirValuesFromMemory) {
  g().strMainte[12] = "  9 ";
  g().strMainte[13] = "\t標準\u3000";  // only blanks are trimmed
  g().strMainte[99] = " D:/back ";
  g().strIni[68] = " 50 ";  // "INI" values go as they are
  EXPECT_EQ(call("Mainte", "12", kRegWrite), "Backup.FileNo");
  call("Mainte", "13", kRegWrite);
  call("Mainte.Shosai", "600", kRegWrite);
  call("INI", "9", kRegWrite);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(stored("Mainte", "Backup.FileNo"), "9");
  EXPECT_EQ(stored("Mainte", "Hyojyn.User"), "\t標準\u3000");
  EXPECT_EQ(stored("Mainte.Shosai", "Tiku.BackDir"), "D:/back");
  EXPECT_EQ(stored("INI", "ﾊﾞｯｸｱｯﾌﾟﾒｯｾｰｼﾞ"), " 50 ");

  // A whole-section write takes every machine-wide value from memory.
  g().strIni[82] = "1";
  g().strIni[83] = "12345";
  call("INI", "", kRegWrite);
  EXPECT_EQ(machine("ﾀﾞｳﾝﾛｰﾄﾞﾒﾝﾃﾅﾝｽ"), "1");
  EXPECT_EQ(machine("ﾀﾞｳﾝﾛｰﾄﾞﾒﾝﾃﾅﾝｽ最低速度"), "12345");
  // Element 85 was never set in this test, so an empty value is written, not its default "60".
  EXPECT_EQ(machine("ﾀﾞｳﾝﾛｰﾄﾞﾁｪｯｸ時間"), "");
  EXPECT_EQ(storedCount(userFile(), "INI"), 18u);
}

TEST_F(RegistryTest, ItemsTheTablesLackDrawAWarningAndTouchNothing) {
  struct Case {
    const char* section;
    int item;
    int mode;
    std::vector<QString> warnings;
  };
  const std::vector<Case> cases = {
      {"INI",
       99,
       kRegRead,
       {"予期しない select 文です。[vqmmodu] 22 (registryinitialize) int0 = 99"}},
      {"INI",
       81,
       kRegWrite,
       {"予期しない select 文です。[vqmmodu] 22 (registryinitialize) int0 = 81"}},
      {"Mainte",
       17,
       kRegRead,
       {"予期しない select 文です。[vqmmodu] 23 (registryinitialize) int0 = 17"}},
      {"Mainte.Shosai",
       4,
       kRegRead,
       {"予期しない select 文です。[vqmmodu] 25 (registryinitialize) int0 = 4"}},
      {"Mainte.Shosai",
       99,
       kRegRead,
       {"予期しない select 文です。[vqmmodu] 25 (registryinitialize) int0 = 99"}},
      {"Mainte.Shosai",
       103,
       kRegRead,
       {"予期しない select 文です。[vqmmodu] 26 (registryinitialize) int0 mod 100 = 3"}},
      {"Mainte.Shosai",
       611,
       kRegWrite,
       {"予期しない select 文です。[vqmmodu] 26 (registryinitialize) int0 mod 100 = 11"}},
      {"Mainte.Shosai",
       704,
       kRegRead,
       {"予期しない select 文です。[vqmmodu] 24 (registryinitialize) int0 \\ 100 = 7",
        "予期しない select 文です。[vqmmodu] 26 (registryinitialize) int0 mod 100 = 4"}},
      {"Mainte", 0, 2, {"予期しない select 文です。[vqmmodu] 19 (registry) mode = 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " " + std::to_string(c.item));
    boxes.clear();
    // A sentinel in the carrier element proves no warning case reached memory.
    g().strMainte[99] = "carried";
    // show is on, so an error box would also be counted. Equal box and warning counts prove only
    // warnings came.
    call(c.section, QString::number(c.item), c.mode, true);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(msg, "");
    EXPECT_EQ(warnings(), c.warnings);
    EXPECT_EQ(boxes.size(), c.warnings.size());
    EXPECT_EQ(g().strMainte[99], "carried");
  }
  EXPECT_FALSE(QFile::exists(userFile()));
}

// Group 5 is unknown but field 01 is known. The key is the bare field name, and its default
// VqEscTan00 is read and written under it.
TEST_F(RegistryTest, UnknownGroupKeepsTheFieldNameWithoutPrefix) {
  EXPECT_EQ(call("Mainte.Shosai", "501", kRegRead), "BackFile");
  EXPECT_EQ(warnings(),
            std::vector<QString>{
                "予期しない select 文です。[vqmmodu] 24 (registryinitialize) int0 \\ 100 = 5"});
  EXPECT_EQ(g().strMainte[99], "VqEscTan00");
  EXPECT_EQ(stored("Mainte.Shosai", "BackFile"), "VqEscTan00");
}

// One warning per item of the section, 22 in all. The texts differ by position: the sixth names
// one check, and the seventh to tenth name another. Neither file is created.
TEST_F(RegistryTest, UnknownModeOnTheWholeIniSectionWarnsForEveryItem) {
  call("INI", "", 3);
  const std::vector<QString> texts = warnings();
  // One warning per item means an unknown mode does not end the section early.
  ASSERT_EQ(texts.size(), 22u);
  EXPECT_EQ(texts[5], "予期しない select 文です。[vqmmodu] 19 (registry) mode = 3");
  for (std::size_t i = 6; i < 10; ++i) {
    EXPECT_EQ(texts[i], "予期しない select 文です。[vqmodu] 73 (registry) mode = 3");
  }
  EXPECT_FALSE(QFile::exists(userFile()));
  EXPECT_FALSE(QFile::exists(systemFile()));
}

TEST_F(RegistryTest, KeyThatIsNoNumberFailsWithTheRuntimesError) {
  struct Case {
    QString key;
    int number;
    QString text;
  };
  // "abc" gives type mismatch (13) and "40000" gives overflow (6). In each case the runtime's text
  // is appended to whatever msg held, and one error box shows the whole msg.
  const Case cases[] = {{"abc", 13, "型が一致しません。"},
                        {"40000", 6, "オーバーフローしました。"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.toStdString());
    boxes.clear();
    QString key = c.key;
    err = 0;
    msg = "前:";
    registry(nullptr, "Mainte", key, kRegRead, err, true, msg);
    EXPECT_EQ(err, c.number);
    EXPECT_EQ(msg, "前:" + c.text);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, msg);
    EXPECT_EQ(boxes[0].style, kErrorBox);
    EXPECT_EQ(boxes[0].title, "確認");
  }
  // Without show no box; an earlier error stays.
  boxes.clear();
  // With show off no box appears. err already holds 5, and the new failure does not replace it.
  QString key = "abc";
  err = 5;
  msg = "";
  registry(nullptr, "Mainte", key, kRegRead, err, false, msg);
  EXPECT_EQ(err, 5);
  EXPECT_TRUE(boxes.empty());
}

// A per-user file that is not UTF-8 cannot be rewritten. The whole-section read stops at its first
// item with kErrPathAccess, and one box shows a message naming the file in native separators.
TEST_F(RegistryTest, StoreThatCannotBeWrittenEndsTheWholeSectionAtTheFirstItem) {
  QDir().mkpath(path("user"));
  QFile damaged(userFile());
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("[INI]\n\x82\xA0=\xff\n");  // not UTF-8: never rewritten
  damaged.close();

  call("INI", "", kRegRead, true);
  EXPECT_EQ(err, settings::kErrPathAccess);
  EXPECT_TRUE(msg.contains(QDir::toNativeSeparators(userFile())));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, msg);
  EXPECT_EQ(boxes[0].style, kErrorBox);
  // Element 101 belongs to the first item handled, element 70 to a later one. No machine-wide item
  // was reached, so the system file never appears.
  EXPECT_EQ(g().strIni[101], "");  // the first item failed before reaching memory
  EXPECT_EQ(g().strIni[70], "");
  EXPECT_FALSE(QFile::exists(systemFile()));
}

// A plain file sits where the machine-wide folder should be. Those writes fail without err or a
// box, memory still gets the defaults, and the per-user items are written as usual.
TEST_F(RegistryTest, MachineWideStoreThatCannotBeWrittenServesTheDefaults) {
  // A file in place of the machine-wide folder: nothing can be written there.
  QFile blocker(path("system"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  call("INI", "", kRegRead, true);
  EXPECT_EQ(err, 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(g().strIni[84], "200000");
  EXPECT_EQ(storedCount(userFile(), "INI"), 18u);
}

}  // namespace
