// The update of the suite's program files from DLLUpdate.lzh.

#include "installation.h"

#include "common/state.h"

#include "lha/lha.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace vqm;
using namespace vqmtest;

namespace {

QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class DllUpdateTest : public InstallationTest {
 protected:
  // DLLUpdate.lzh with a new library, named as the maker spells it, and a new helper program.
  void makeArchive() {
    add("HVINTERFACE.DLL", QByteArray(3000, 'd'));
    add("pwTool.exe", "#!/bin/sh\n# the new tool\n");
  }
  void add(const QString& name, const QByteArray& bytes) {
    QTemporaryDir work;
    writeFile(work.filePath(name), bytes);
    lha::addFile(archive(), work.filePath(name));
  }
  QString archive() const { return inProgramFolder("DLLUpdate.lzh"); }

  // The program folder's files and what they hold, the archive and the installation's lock,
  // which the start holds, left out.
  std::map<QString, QByteArray> programFiles() const {
    std::map<QString, QByteArray> files;
    const QDir dir(layout->appPath);
    for (const QString& name : dir.entryList(QDir::Files)) {
      if (name != "DLLUpdate.lzh" && name != "VQM.lock") files[name] = contents(dir.filePath(name));
    }
    return files;
  }
};

TEST_F(DllUpdateTest, InstallsTheProgramFilesAndRestartsTheMainProgram) {
  writeFile(inProgramFolder("HvInterface.dll"), "old");
  ASSERT_TRUE(QFile::setPermissions(inProgramFolder("HvInterface.dll"),
                                    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
  const QFileDevice::Permissions before = QFile::permissions(inProgramFolder("HvInterface.dll"));
  makeArchive();

  const MainResult result = run("  dllupdate ");

  EXPECT_TRUE(result.endProcess);
  // The installed file keeps its name and its permissions.
  EXPECT_EQ(contents(inProgramFolder("HvInterface.dll")), QByteArray(3000, 'd'));
  EXPECT_EQ(QFile::permissions(inProgramFolder("HvInterface.dll")), before);
  EXPECT_FALSE(QFile::exists(inProgramFolder("HVINTERFACE.DLL")));
  EXPECT_EQ(contents(inProgramFolder("pwTool.exe")), "#!/bin/sh\n# the new tool\n");
  EXPECT_EQ(calls(1), QStringList{"VQ.EXE"});
  EXPECT_TRUE(boxes.empty());
  // Nothing of the maintenance start: no log folder, no window; nothing left unpacked.
  EXPECT_TRUE(g().strLogDir.isEmpty());
  EXPECT_FALSE(g().m000f);
  EXPECT_FALSE(g().frmProgress);
  EXPECT_TRUE(QDir(inProgramFolder("Temp")).entryList({"DLLUpdate*"}).isEmpty());
}

TEST_F(DllUpdateTest, NeverInstallsTheMainProgramDataSettingsOrPasswords) {
  add("VQ.EXE", "#!/bin/sh\n# not the main program\n");
  add("readme.txt", "nothing");
  add("passwords.conf", "S=guessed\n");
  add("VQSYS.MDB", "no database");
  add("VQ.ini", "レジストリ=9");
  add("HvClasses.Win.HV_KRPDFViewer.exe", "viewer");
  add("HvClasses.WPF.Grid.exe", "grid");
  const auto before = programFiles();

  run("dllupdate");

  auto expected = before;
  expected["HvClasses.WPF.Grid.exe"] = "grid";
  EXPECT_EQ(programFiles(), expected);
  // The viewer goes into a folder of its own.
  EXPECT_EQ(contents(inProgramFolder("KRPDFViewer/HvClasses.Win.HV_KRPDFViewer.exe")), "viewer");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(DllUpdateTest, TheTwVariantRestartsItsOwnProgram) {
  makeArchive();

  run("dllupdate_tw");

  EXPECT_EQ(calls(1), QStringList{"TW.Halvern.EXE"});
}

TEST_F(DllUpdateTest, ADamagedArchiveInstallsNothing) {
  makeArchive();
  QFile file(archive());
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.resize(file.size() - 40));
  file.close();
  const auto before = programFiles();

  run("dllupdate");

  EXPECT_EQ(programFiles(), before);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith("DLLの更新に失敗しました。\r\nDLLUpdate.lzh: "));
  EXPECT_EQ(boxes[0].style, ui::vbCritical);
  // The main program still starts, with the files it had.
  EXPECT_EQ(calls(1), QStringList{"VQ.EXE"});
}

TEST_F(DllUpdateTest, AMissingArchiveIsReported) {
  const auto before = programFiles();

  const MainResult result = run("dllupdate");

  EXPECT_TRUE(result.endProcess);
  EXPECT_EQ(programFiles(), before);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "DLLの更新に失敗しました。\r\nDLLUpdate.lzh がありません。");
  EXPECT_EQ(calls(1), QStringList{"VQ.EXE"});
}

}  // namespace
