/*
 * Builds a sample installation under one empty folder, and acts on an existing one as the suite's
 * other programs would. buildInstallation makes the folders, writes the passwords file before any
 * database, then creates the databases, data files and deliveries, the two download lists, the
 * scripts, the settings and the env file, and returns the Layout. prepareChainedStep reads the S
 * password back from that passwords file. answerVersionUp and failVersionUp communicate only
 * through the fail-mark file.
 */
#include "sample/installation.h"

#include "common/edition.h"

#include "sample/databases.h"
#include "sample/datasets.h"
#include "sample/settings.h"

#include "lha/lha.h"
#include "os/files.h"
#include "settings/store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sample {
namespace {

void makeFolder(const QString& path) {
  if (!QDir().mkpath(path)) throw Error(path + QStringLiteral(": フォルダを作れません。"));
}

void makePrivateFolder(const QString& path) {
  makeFolder(path);
  // Narrows the folder to owner read, write and execute only.
  QFile::setPermissions(path,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void requireEmpty(const QString& dir) {
  const QDir d(dir);
  // A missing folder passes. Hidden entries count, so a folder holding only dotfiles is refused.
  if (d.exists() && !d.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
    throw Error(dir + QStringLiteral(": 空でないフォルダには作りません。"));
  }
}

void writeEnvFile(const Layout& layout) {
  QString text = QStringLiteral("# The environment of the sample installation (sh syntax).\n");
  for (const auto& [name, value] : environment(layout)) {
    // Values are single-quoted, so paths with spaces or Japanese names survive when sh sources the
    // file.
    text += QStringLiteral("export %1=%2\n").arg(name, shellQuoted(value));
  }
  const os::FileResult r = os::writeFileAtomic(layout.envFile, text.toUtf8());
  if (!r.ok()) throw Error(r.message);
}

void makeFolders(const Layout& layout, int edition) {
  // Creating dataHome also creates home with default permissions. makePrivateFolder narrows home
  // afterwards and then creates configHome and runtimeDir below it.
  for (const QString& folder :
       {layout.appPath + QStringLiteral("/Temp"), layout.appPath + QStringLiteral("/Mente"),
        layout.dataDir, layout.diffDir, layout.backDir, layout.dataHome, layout.systemConfig,
        layout.editionDir(edition) + QStringLiteral("/Vq標準"),
        layout.editionDir(edition) + QStringLiteral("/VqSys")}) {
    makeFolder(folder);
  }
  makePrivateFolder(layout.home);
  makePrivateFolder(layout.configHome);
  makePrivateFolder(layout.runtimeDir);
}

}  // namespace

void prepareChainedStep(const Layout& layout, int operation) {
  const QString password = passwordOf(readPasswords(layout.passwordsFile()), QStringLiteral("S"));
  db::Workspace ws;
  db::Database d = ws.openDatabase(layout.sysDb(), false, false, password);
  const QString maintenance = QStringLiteral("Maintenance");
  // Sets M010 of the lock row whose four keys all read "Maintenance". execute returns the number
  // of rows changed, which is checked only after the workspace is closed.
  const int taken = d.execute(
      QStringLiteral("UPDATE \"lock\" SET M010 = ? WHERE A000 = ? AND A001 = ? AND A002 = ? AND "
                     "A003 = ?"),
      {maintenance, maintenance, maintenance, maintenance, maintenance});
  ws.close();
  if (taken != 1) {
    throw Error(layout.sysDb() + QStringLiteral(": ロック行 Maintenance がありません。"));
  }

  // Operation 0 sets bit 4 and operation 6 sets bit 32, while 1 and 2 are their own bits. With
  // Renzoku "1" and operation 0 the new value is 5, and repeating the call leaves it at 5 because
  // of the OR.
  const qint64 bit = operation == 0 ? 4 : operation == 6 ? 32 : operation;
  settings::Store store(layout.locations());
  const QString app = QStringLiteral("VQ");
  const QString section = QStringLiteral("Mainte.Shosai");
  const qint64 jobs =
      store.GetSetting(app, section, QStringLiteral("Renzoku"), QStringLiteral("0")).toLongLong();
  store.SaveSetting(app, section, QStringLiteral("Renzoku"), QString::number(jobs | bit));
}

bool answerVersionUp(const Layout& layout) {
  if (!QFileInfo(layout.appPath).isDir()) {
    throw Error(layout.dir + QStringLiteral(": サンプル環境がありません。"));
  }
  // With the fail mark present nothing is written and false is returned, so Mainte.verflg keeps
  // whatever value it had.
  if (QFileInfo::exists(layout.versionUpFailMark())) return false;
  settings::Store(layout.locations())
      .SaveSetting(QStringLiteral("VQ"), QStringLiteral("mainte"), QStringLiteral("Mainte.verflg"),
                   QStringLiteral("1"));
  return true;
}

void failVersionUp(const Layout& layout) {
  // The mark is an empty file; only its existence is checked.
  const os::FileResult r = os::writeFileAtomic(layout.versionUpFailMark(), QByteArray());
  if (!r.ok()) throw Error(r.message);
}

std::vector<std::pair<QString, QString>> environment(const Layout& layout) {
  return {{QStringLiteral("XDG_CONFIG_HOME"), layout.configHome},
          {QStringLiteral("XDG_DATA_HOME"), layout.dataHome},
          {QStringLiteral("XDG_RUNTIME_DIR"), layout.runtimeDir},
          {QStringLiteral("VQM_COMMON_APPDATA"), layout.commonAppData},
          {QStringLiteral("VQM_SYSTEM_CONFIG"), layout.systemConfig}};
}

bool siblingEdition(int edition) { return vqm::siblingEdition(edition); }

Layout buildInstallation(const QString& dir, const Passwords& passwords, int edition,
                         const QString& programFolder) {
  // Checked before anything is written, so a refused folder is left untouched.
  requireEmpty(dir);
  const Layout layout(dir, programFolder);
  // A missing key gives an empty password through passwordOf.
  const auto pw = [&](const char* key) { return passwordOf(passwords, QLatin1String(key)); };
  makeFolders(layout, edition);
  writePasswords(layout.passwordsFile(), passwords);
  writeVqIni(layout.vqIni(), kProCode, QString());
  // The tool asks only that the workgroup file is there: on this platform the database
  // passwords alone protect the files, so it stays empty.
  const os::FileResult mdw = os::writeFileAtomic(layout.workgroupFile(), QByteArray());
  if (!mdw.ok()) throw Error(mdw.message);
  createRegisteredSysDb(layout.sysDb(), pw("S"), registrations(layout));
  createLogDb(layout.logDb(), pw("S"));
  createStandardFile(layout.stdFile(), pw("B"));
  createUserFile(layout.userFile(), pw("C"));
  createDataFiles(layout, passwords);

  const std::vector<ListedFile> delivered =
      createDeliveries(layout, passwords, layout.appPath + QStringLiteral("/Temp"));
  const bool sibling = siblingEdition(edition);
  // Sibling editions use the W.sibling password for both lists and name the local list with a pqnw
  // prefix: .../VQ/000123.mdb becomes .../VQ/pqnw000123.mdb.
  const QString listPassword = pw(sibling ? "W.sibling" : "W");
  createSuppliedList(layout.suppliedList(), listPassword, delivered);
  const QFileInfo local(layout.localList());
  createLocalList(
      sibling ? local.path() + QStringLiteral("/pqnw") + local.fileName() : layout.localList(),
      listPassword, processedDeliveries(delivered));

  // Passing layout.dir makes the VQV.EXE script call back into the program with --versionup on
  // this installation.
  writeStandIns(layout.appPath, layout.recordFile, layout.dir);
  writeSettings(layout, QString(), edition);
  writeEnvFile(layout);
  return layout;
}

}  // namespace sample
