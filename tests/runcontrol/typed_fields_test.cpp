// Folders and names typed into the window with blanks round them and a last "/": every step of
// a run, the settings it saves for the restore after a failure and the window itself take them
// as the check passed them, and nothing is made under the typed text.

#include "common/state.h"
#include "runcontrol/m000sbnrun.h"
#include "safety/escape.h"
#include "support/standins.h"
#include "support/sysdb_fixture.h"

#include "lha/lha.h"
#include "sample/databases.h"
#include "sample/files.h"
#include "sample/hierarchy.h"
#include "settings/store.h"
#include "ui/sheet.h"

#include "run_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>

using namespace vqm;
using namespace vqmtest;

namespace {

const QString kNormal = "ﾒﾝﾃﾅﾝｽが終了しました。";
const QString kAbnormal = "ﾒﾝﾃﾅﾝｽは異常終了しました。";
const QString kName = "VqTyped01";

enum class Field { BackupFolder, ArchiveName, WorkFolder, RestoreFolder };

struct TypedCase {
  const char* name;
  int operation;
  Field field;
  int savedItem;  // the item of "Mainte" the run saves the field under (-1: none)
  // The update that fails after it changed the data: the stand-in's call, or "Mainte" for the
  // differential update's own driver ("": the operation updates nothing).
  const char* update;
};

class TypedField : public RunTest, public ::testing::WithParamInterface<TypedCase> {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    startedIn_ = QDir::currentPath();
    ASSERT_TRUE(QDir().mkpath(path("started")));
    QDir::setCurrent(path("started"));
  }
  void TearDown() override {
    QDir::setCurrent(startedIn_);
    RunTest::TearDown();
  }

  // The field's folder or name as the check takes it: a folder of its own, so that what lands
  // there can only have come through the field.
  QString accepted() const {
    switch (GetParam().field) {
      case Field::BackupFolder:
        return layout().root + "/退避";
      case Field::ArchiveName:
        return kName;
      case Field::WorkFolder:
        return layout().root + "/作業";
      case Field::RestoreFolder:
        return layout().root + "/戻し先";
    }
    return {};
  }
  QString typed() const {
    return GetParam().field == Field::ArchiveName ? "  " + accepted() + " "
                                                  : "  " + accepted() + "/ ";
  }
  QLineEdit& box(M000F& f) const {
    const int op = GetParam().operation;
    switch (GetParam().field) {
      case Field::BackupFolder:
        return f.ImText0(op);
      case Field::ArchiveName:
        return f.ImText1(op);
      case Field::WorkFolder:
        return f.ImText2(op);
      case Field::RestoreFolder:
        break;
    }
    return f.ImText3(op);
  }
  bool backsUp() const {
    const int op = GetParam().operation;
    return op != 31 && op != 33;
  }
  // The backup or escape archive the run writes.
  QString archive() const {
    const Field field = GetParam().field;
    return (field == Field::BackupFolder ? accepted() : layout().backDir) + "/" + kName + ".lzh";
  }

  // The window of the operation as the user leaves it, with the checks, backup, restore and
  // compaction built.
  M000F& start() {
    const int op = GetParam().operation;
    holdLock(0);
    M000F& f = window(op >= 30 ? 3 : op);
    if (op >= 30) f.Option(op).setChecked(true);
    fillPanel(f, op);
    if (backsUp()) f.ImText1(op).setText(kName);
    RunCallees& c = g().callees;
    c.M000Chk = nullptr;
    c.M000BakChk = nullptr;
    c.M000Bak = nullptr;
    c.M000Res = nullptr;
    c.M000Cmp = nullptr;
    return f;
  }

  // 0013 with a row of T122 whose period ends before it begins: the update has changed the
  // base and rental prices (T110, T120) when it fails.
  void failingUpdate() {
    const QString stage = path("stage");
    EXPECT_TRUE(QDir().mkpath(stage));
    const QString database = stage + "/0013.mdb";
    sample::createUpdateFile(database, testPassword("B"));
    sample::addRowsTo(database, testPassword("B"), "T122",
                      {{5, sample::day(2024, 6, 1), sample::day(2024, 4, 1), "逆転", 1}});
    sample::writeMainteTxt(stage + "/Mainte.txt", sample::kNewUpdate);
    const QString update = layout().diffArchive();
    EXPECT_TRUE(QFile::remove(update));
    lha::addFile(update, database);
    lha::addFile(update, stage + "/Mainte.txt");
    relist(layout(), {update});
  }

  // A backup of the data by the window's own operation 30, to restore from.
  void backupToRestore(M000F& f) {
    f.Option(30).setChecked(true);
    fillPanel(f, 30);
    run();
    ASSERT_TRUE(QFile::exists(layout().backDir + "/VqBackup02.lzh"));
    boxes.clear();
    f.Option(31).setChecked(true);
    fillPanel(f, 31);
    ui::Sheet& ss = g().panel.SS(31);
    ss.setMaxRows(2);
    ss.SetText(1, 1, layout().backDir + "/VqBackup02.lzh");
    ss.SetText(1, 2, QString());
  }

  static QList<QByteArray> bytes(const QStringList& files) {
    QList<QByteArray> out;
    for (const QString& file : files) out << contents(file);
    return out;
  }
  // The update changes the data files the escape backup holds before it fails (the system
  // database and the download list the run itself writes after the restore).
  void updateFails(const char* call) {
    stubs().act[call] = StandIn{
        [this] {
          changed =
              loadEscapeRecord().value_or(EscapeArchive{}).paths.filter(layout().dataDir + "/");
          changedBefore = bytes(changed);
          for (const QString& file : changed) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("half an update");
          }
        },
        0, 0, 3};
  }

  QStringList changed;  // what the failing update changed, and how it was before
  QList<QByteArray> changedBefore;

  std::string boxTexts() const {
    QStringList texts;
    for (const ui::Box& b : boxes) texts << b.title + ": " + b.text;
    return texts.join("\n").toStdString();
  }

  // Every file or folder below dir whose name begins or ends with a blank.
  static QStringList blankEdged(const QString& dir) {
    QStringList found;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString name = QFileInfo(it.next()).fileName();
      if (name.startsWith(' ') || name.endsWith(' ')) found << it.filePath();
    }
    return found;
  }

 private:
  QString startedIn_;
};

TEST_P(TypedField, IsTheValueTheCheckPassedInEveryStep) {
  const TypedCase& c = GetParam();
  M000F& f = start();
  if (c.operation == 0) {
    // The differential update itself, unpacking into its work folder.
    settings::Store(layout().locations()).SaveSetting("VQ", "Mainte.Shosai", "Sabun.BackDatb", "1");
    failingUpdate();
    g().callees = RunCallees{};
    changed = {layout().stdFile(), layout().userFile(), layout().baseFile(2024),
               layout().rentalFile(2024)};
    changedBefore = bytes(changed);
  } else if (*c.update != '\0') {
    updateFails(c.update);
  }
  if (c.operation == 31) {
    backupToRestore(f);
    f.Check3(31).setChecked(c.field != Field::RestoreFolder);
  }
  boxes.clear();
  box(f).setText(typed());

  run();

  ASSERT_FALSE(boxes.empty());
  const QString end = boxes.back().text;
  if (*c.update != '\0') {
    // Written back whole from the escape archive in the accepted folder.
    EXPECT_TRUE(end.startsWith(kAbnormal + "\r\r")) << boxTexts();
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_TRUE(bytes(changed) == changedBefore) << changed.join("\n").toStdString();
  } else {
    EXPECT_TRUE(end.startsWith(kNormal + "\r\r")) << boxTexts();
  }
  if (backsUp()) {
    EXPECT_TRUE(QFile::exists(archive())) << archive().toStdString();
  }
  if (c.field == Field::WorkFolder && c.operation == 0) {
    const QStringList started = records(1).filter("|開始|");
    ASSERT_FALSE(started.isEmpty());
    EXPECT_TRUE(started[0].startsWith("0|0|" + accepted() + "/0013.mdb|"))
        << started[0].toStdString();
  }
  if (c.field == Field::RestoreFolder) {
    EXPECT_TRUE(contents(accepted() + "/vqﾕｰｻﾞｰ.mdb") == contents(layout().userFile()))
        << QDir(accepted()).entryList().join(" ").toStdString() << boxTexts();
  }
  // The window shows, and the run saved, what the check passed.
  EXPECT_EQ(box(f).text(), accepted());
  if (c.savedItem >= 0) {
    EXPECT_EQ(g().strMainte[static_cast<std::size_t>(c.savedItem)], accepted());
  }
  EXPECT_EQ(blankEdged(QFileInfo(path("started")).path()), QStringList());
  EXPECT_EQ(QDir(path("started")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, TypedField,
    ::testing::Values(
        TypedCase{"DifferentialBackupFolder", 0, Field::BackupFolder, sbn::kBackDir, "Mainte"},
        TypedCase{"DifferentialArchiveName", 0, Field::ArchiveName, sbn::kBackFile, "Mainte"},
        TypedCase{"DifferentialWorkFolder", 0, Field::WorkFolder, sbn::kTempDir, "Mainte"},
        TypedCase{"RevisionBackupFolder", 1, Field::BackupFolder, sbn::kBackDir, "Mainte(1,2)"},
        TypedCase{"RevisionArchiveName", 1, Field::ArchiveName, sbn::kBackFile, "Mainte(1,2)"},
        TypedCase{"UnitPriceBackupFolder", 2, Field::BackupFolder, sbn::kTankaBackDir,
                  "Mainte(2,0)"},
        TypedCase{"UnitPriceArchiveName", 2, Field::ArchiveName, sbn::kTankaBackFile,
                  "Mainte(2,0)"},
        TypedCase{"UnitPriceWorkFolder", 2, Field::WorkFolder, sbn::kTempDir, "Mainte(2,0)"},
        TypedCase{"BackupAndCompactionFolder", 4, Field::BackupFolder, sbn::kBackDir, ""},
        TypedCase{"BackupAndCompactionName", 4, Field::ArchiveName, sbn::kBackupFile, ""},
        TypedCase{"BackupAndCompactionWorkFolder", 4, Field::WorkFolder, sbn::kTempDir, ""},
        TypedCase{"DistrictBackupFolder", 6, Field::BackupFolder, sbn::kTikuBackDir, "Mainte(6,0)"},
        TypedCase{"DistrictArchiveName", 6, Field::ArchiveName, sbn::kTikuBackFile, "Mainte(6,0)"},
        TypedCase{"BackupFolder", 30, Field::BackupFolder, sbn::kBackupDir, ""},
        TypedCase{"BackupName", 30, Field::ArchiveName, sbn::kBackupFile, ""},
        TypedCase{"RestoreWorkFolder", 31, Field::WorkFolder, sbn::kTempDir, ""},
        TypedCase{"RestoreFolder", 31, Field::RestoreFolder, -1, ""},
        TypedCase{"CompactionWorkFolder", 33, Field::WorkFolder, sbn::kTempDir, ""}),
    [](const ::testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

}  // namespace
