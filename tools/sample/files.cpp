/*
 * Writes the files of a sample installation that are not databases: random passwords kept in an
 * owner-only settings file and read back, VQ.ini, the update archive with its Mainte.txt, and
 * executable shell scripts for the suite's programs. buildUpdateArchive makes the database and the
 * text in a work folder, packs both into the archive and removes them there. Every script appends
 * to the one recordFile it is given, and also to the file VQM_SAMPLE_CALLERS names when that
 * variable is set. Failures of the file helpers become sample::Error through check, while the
 * archive calls raise their own errors.
 */
#include "sample/files.h"

#include "sample/databases.h"

#include "lha/lha.h"
#include "os/files.h"
#include "settings/file.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace sample {
namespace {

// Turns a false result of a file helper into sample::Error carrying that helper's message, so
// callers need no error paths of their own.
void check(bool ok, const QString& error) {
  if (!ok) throw Error(error);
}

// Zero-pads to four decimal digits as the update files are named: 13 gives "0013". A number of
// five or more digits is not cut.
QString numberText(int updateNo) {
  return QStringLiteral("%1").arg(updateNo, 4, 10, QLatin1Char('0'));
}

}  // namespace

// Closes the quote, writes an escaped quote and reopens it for each single quote, so it's becomes
// 'it'\''s'. Nothing else needs escaping inside single quotes.
QString shellQuoted(const QString& text) {
  QString quoted = text;
  quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QStringList passwordKeys() { return {"A", "B", "C", "D", "E", "L", "S", "N", "W", "W.sibling"}; }

QString passwordOf(const Passwords& passwords, const QString& key) {
  const auto it = passwords.find(key);
  return it == passwords.end() ? QString() : it->second;
}

Passwords randomPasswords() {
  // 57 characters, without I, O, l, 0 or 1. Using sizeof minus one leaves out the terminating NUL,
  // so bounded never picks it.
  static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  constexpr int kLength = 20;
  Passwords passwords;
  for (const QString& key : passwordKeys()) {
    QString pw;
    for (int i = 0; i < kLength; ++i) {
      pw += QLatin1Char(
          kAlphabet[QRandomGenerator::system()->bounded(static_cast<int>(sizeof(kAlphabet) - 1))]);
    }
    // Each key of passwordKeys gets its own 20-character password, so the map holds exactly those
    // ten keys.
    passwords[key] = pw;
  }
  return passwords;
}

void writePasswords(const QString& path, const Passwords& passwords) {
  settings::Section section{QStringLiteral("Passwords"), {}};
  // Entries follow the map's sorted key order, one per key, all in the single section "Passwords"
  // that readPasswords reads back.
  for (const auto& [key, password] : passwords) section.entries.emplace_back(key, password);
  const os::FileResult r =
      os::writeFileAtomic(path, settings::serialize({section}).toUtf8(), /*ownerOnly=*/true);
  check(r.ok(), r.message);
}

Passwords readPasswords(const QString& path) {
  // A missing file raises Error rather than yielding an empty set of passwords.
  if (!QFile::exists(path)) throw Error(path + QStringLiteral(": ファイルがありません。"));
  Passwords passwords;
  const settings::SettingsFile file(path, settings::Protection::OwnerOnly);
  for (const auto& [key, value] : file.section(QStringLiteral("Passwords"))) {
    passwords[key] = value;
  }
  return passwords;
}

// With the sample's kProCode 123 the first line reads "プログラム=VQ,123". The other three switches are
// written as 0.
void writeVqIni(const QString& path, int proCode, const QString& regSuffix) {
  QString error;
  check(os::writeCp932Lines(
            path,
            {QStringLiteral("プログラム=VQ,%1").arg(proCode),
             QStringLiteral("レジストリ=") + regSuffix, QStringLiteral("ダウンロード=0"),
             QStringLiteral("マニフェスト=0"), QStringLiteral("スタート=0")},
            &error),
        error);
}

void writeMainteTxt(const QString& path, int updateNo) {
  QStringList lines = {QStringLiteral("差分ﾃﾞｰﾀ ") + numberText(updateNo),
                       QStringLiteral("作成日 2024/06/01"), QString()};
  // One line per table that updateTables lists for the number, after the header, the date and a
  // blank line. A table without a title is labelled "単価".
  for (const QString& table : updateTables(updateNo)) {
    const QString title = tableTitle(table);
    lines << table + QLatin1Char(' ') + (title.isEmpty() ? QStringLiteral("単価") : title);
  }
  QString error;
  check(os::writeCp932Lines(path, lines, &error), error);
}

QString buildUpdateArchive(const QString& folder, const QString& workDir,
                           const QString& updatePassword, int updateNo, int dataVersion) {
  const QString number = numberText(updateNo);
  const QString database = workDir + QLatin1Char('/') + number + QStringLiteral(".mdb");
  const QString text = workDir + QStringLiteral("/Mainte.txt");
  // Only kNewUpdate gets the plain update file. Any other number gets a newer file built for that
  // number and dataVersion.
  if (updateNo == kNewUpdate) {
    createUpdateFile(database, updatePassword);
  } else {
    createNewerUpdateFile(database, updatePassword, updateNo, dataVersion);
  }
  writeMainteTxt(text, updateNo);
  const QString archive = folder + QLatin1Char('/') + number + QStringLiteral(".lzh");
  // Both files go into the same archive before either is removed, so workDir no longer holds them
  // once the archive is built.
  lha::addFile(archive, database);
  lha::addFile(archive, text);
  QFile::remove(database);
  QFile::remove(text);
  return archive;
}

QStringList standInNames() { return {"VQ.EXE", "VqD.exe", "VQV.EXE", "TW.Halvern.EXE"}; }

QString componentName() { return QStringLiteral("VqComponent"); }

namespace {

void writeScript(const QString& path, const QString& script) {
  const os::FileResult r = os::writeFileAtomic(path, script.toUtf8());
  check(r.ok(), r.message);
  // Gives the owner read, write and execute, and group and others read and execute. A failure
  // raises Error naming the path.
  check(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                        QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther),
        path + QStringLiteral(": 実行権を付けられません。"));
}

// Where VQM_SAMPLE_CALLERS names a file, the program and the user it ran as go there too.
QString callerLine(const QString& name) {
  // The shell test skips the append when the variable is unset or empty. Otherwise it adds one
  // tab-separated line of the quoted name and the numeric user id from id -u.
  return QStringLiteral(
             "[ -z \"$VQM_SAMPLE_CALLERS\" ] || printf '%s\\t%s\\n' %1 \"$(id -u)\" >> "
             "\"$VQM_SAMPLE_CALLERS\"\n")
      .arg(shellQuoted(name));
}

QString standInScript(const QString& name, const QString& recordFile) {
  // The multi-argument arg fills %1, %2 and %3 in one pass, so % signs inside the quoted name or
  // path are never substituted again. The printf %s markers are not arg markers and stay for the
  // shell. %1 appears twice, in the comment line and in the printf.
  return QStringLiteral(
             "#!/bin/sh\n"
             "# Stand-in for the suite's program %1: records how it was called.\n"
             "{\n"
             "  printf '%s' %1\n"
             "  for arg in \"$@\"; do printf '\\t%s' \"$arg\"; done\n"
             "  printf '\\n'\n"
             "} >> %2\n"
             "%3")
      .arg(shellQuoted(name), shellQuoted(recordFile), callerLine(name));
}

}  // namespace

void writeStandIn(const QString& path, const QString& name, const QString& recordFile) {
  writeScript(path, standInScript(name, recordFile));
}

void writeStandIns(const QString& folder, const QString& recordFile,
                   const QString& installationDir) {
  const QString versionUp = QStringLiteral("VQV.EXE");
  for (const QString& name : standInNames()) {
    QString script = standInScript(name, recordFile);
    // Only VQV.EXE gets the extra exec line, and only when an installation folder is given. It
    // runs after the record and caller lines, and exec makes the called program's exit status the
    // script's own.
    if (name == versionUp && !installationDir.isEmpty()) {
      // vqm-sample writes the flag through the settings store, atomically and under the
      // file's lock as the tool itself writes; a line of shell could do neither.
      script +=
          QStringLiteral("exec %1 --versionup %2\n")
              .arg(shellQuoted(QStringLiteral(VQM_SAMPLE_PROGRAM)), shellQuoted(installationDir));
    }
    writeScript(folder + QLatin1Char('/') + name, script);
  }
  // The estimating component: records the method and the texts it was given, and answers
  // that it has done the work.
  const QString component =
      QStringLiteral(
          "#!/bin/sh\n"
          "# Stand-in for the suite's estimating component: records each call and answers done.\n"
          "input=$(cat)\n"
          "printf '%s\\t%s\\t%s\\n' %1 \"$1\" \"$input\" >> %2\n"
          "%3"
          "printf '{\"result\": true}\\n'\n")
          .arg(shellQuoted(componentName()), shellQuoted(recordFile), callerLine(componentName()));
  writeScript(folder + QLatin1Char('/') + componentName(), component);
}

}  // namespace sample
