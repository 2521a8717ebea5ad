/*
 * Performs the system self-update. It looks in the maintenance folder for the due "SYS*.lzh"
 * archive, unpacks it into the work folder, starts the updater it carries and asks the program to
 * end. dueArchive picks the archive by the four characters after "SYS", compared as text against
 * current and previous. install then saves grid 0 to SS0.DAT for the resume, unpacks the archive,
 * checks that the updater is really inside it, starts it, and only then stores the version in
 * strMainte[3] and the registry. A failure after the grid was saved removes SS0.DAT again and sets
 * intMainteErr through fail.
 */
#include "update/maintesys.h"

#include "common/diskfull.h"
#include "common/files.h"
#include "common/logs.h"
#include "common/pathutil.h"
#include "common/registry.h"
#include "common/state.h"

#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace vqm {
namespace {

const QString kAction = QStringLiteral("システム更新");

struct Archive {
  QString name;
  QString version;  // characters 4 to 7 of the name
};

QString withSlash(QString folder) {
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder;
}

// Before a row, previous "0102" and current "0105" admit "0103" to "0105" but not "0102". After
// the last row, the same current admits "0105" and above.
bool qualifies(const QString& v, const QString& current, const QString& previous, bool beforeRow) {
  // Text order by character code, no case folding: a letter sorts after every digit.
  if (beforeRow) return previous.compare(v) < 0 && v.compare(current) <= 0;
  return v.compare(current) >= 0;
}

// The lowest qualifying version; of two alike the first the folder lists.
Archive dueArchive(const QString& folder, const QString& current, const QString& previous,
                   bool beforeRow) {
  Archive chosen;
  const QStringList names =
      QDir(folder).entryList({QStringLiteral("SYS*.lzh")}, QDir::Files, QDir::Unsorted);
  for (const QString& name : names) {
    // The four characters after "SYS": "SYS0105.lzh" gives "0105".
    const QString v = name.mid(3, 4);
    if (!qualifies(v, current, previous, beforeRow)) continue;
    // The strict comparison keeps the earlier-listed archive when two share a version.
    if (chosen.name.isEmpty() || v.compare(chosen.version) < 0) chosen = {name, v};
  }
  return chosen;
}

void record(const QString& subject, const QString& action, const QString& message, qint16 state) {
  M000LogAdd(0, subject, QString(), QString(), action, message, state);
}

// Records with status 1 under the system-update action and leaves code in intMainteErr for the
// caller.
void fail(int code, const QString& subject, const QString& message) {
  record(subject, kAction, message, 1);
  g().intMainteErr = code;
}

// 0, or what stopped the unpacking (Unlha's result).
int unpacked(const QString& archive, const QString& workFolder) {
  const QChar quote(u'"');
  const QString command = QStringLiteral("E ") + quote + archive + quote + QLatin1Char(' ') +
                          quote + workFolder + quote + QStringLiteral(" -ncm");
  int result = 0;
  // The unpack runs inside writeWorkFiles, which is given the files the archive writes into
  // workFolder. Unlha's result is captured from the lambda, whose return value reports success.
  writeWorkFiles(unpackedFiles(archive, workFolder), [&] {
    result = g().unlha.Unlha(command);
    return result == 0;
  });
  // Unlha's last error is traced only when unpacking failed.
  if (result != 0) traceput(QStringLiteral(",[maintesys]　") + g().unlha.lastError());
  return result;
}

// Only a program the archive itself brought is run, never a file an earlier run left.
bool holds(const QString& archive, const QString& entryName) {
  lha::Library& unlha = g().unlha;
  // An archive that cannot be opened (handle 0) is treated as not holding the updater.
  const uint32_t handle = unlha.UnlhaOpenArchive(archive, 0);
  if (handle == 0) return false;
  lha::Entry entry;
  // A FindFirst result of 0 means the entry exists. The handle is closed before the result is
  // returned, whether or not the entry was found.
  const bool found = unlha.UnlhaFindFirst(handle, entryName, entry) == 0;
  unlha.UnlhaCloseArchive(handle);
  return found;
}

bool startUpdater(const QString& workFolder, const QString& updater, qint32 row) {
  ProcessState& s = g();
  const QString program = os::findExisting(workFolder + updater);
  // An empty path from findExisting is treated as a start failure (-3).
  if (program.isEmpty()) return false;
  // Archives carry no permission to run; this one was chosen to be run.
  os::addPermissions(program, S_IXUSR);
  // The updater may open the databases this process has written.
  if (s.workspace && !s.workspace->isClosed()) s.workspace->commitAll();
  // The updater is started in the work folder with two arguments: the row number and the program
  // folder.
  return os::startProgram(workFolder, updater, {QString::number(row), s.strAppPath});
}

bool savedLastNo() {
  int err = 0;
  QString key = QStringLiteral("3");
  QString msg;
  // Writes entry "3" of section "Mainte" after strMainte[3] has taken the new version. Success
  // means err stays 0.
  registry(nullptr, QStringLiteral("Mainte"), key, kRegWrite, err, false, msg);
  return err == 0;
}

bool install(const QString& folder, const Archive& chosen, qint32 row, const QString& workFolder) {
  ProcessState& s = g();
  const QString archive = folder + chosen.name;
  const QString resume = s.strAppPath + QStringLiteral("/SS0.DAT");
  // The resume grid is saved before anything is unpacked. With no grid 0, or when the save fails,
  // the function returns false with nothing recorded and intMainteErr unchanged.
  if (!s.panel.hasSS(0) || !s.panel.SS(0).SaveToFile(resume)) return false;
  const QString updater = QStringLiteral("VqU") + chosen.version + QStringLiteral(".EXE");
  if (const int result = unpacked(archive, workFolder); result != 0) {
    // Each failure from here removes SS0.DAT, so no resume file is left for an update that never
    // started.
    QFile::remove(resume);
    fail(-1, archive, unpackFailure(QStringLiteral("解凍に失敗"), workFolder, result));
    return false;
  }
  if (!holds(archive, updater)) {
    QFile::remove(resume);
    fail(-3, archive, updater + QStringLiteral("がありません"));
    return false;
  }
  if (!startUpdater(workFolder, updater, row)) {
    QFile::remove(resume);
    fail(-3, archive, updater + QStringLiteral("の起動に失敗"));
    return false;
  }
  record(archive, QStringLiteral("システム更新開始"), QString(), 0);
  s.strMainte[3] = chosen.version;
  // A failed registry write is recorded as -2, but true is still returned because the updater is
  // already running.
  if (!savedLastNo()) fail(-2, QString(), QStringLiteral("ﾚｼﾞｽﾄﾘの更新失敗"));
  s.panel.Label(1).setCaption(chosen.version);
  return true;
}

}  // namespace

bool maintesys(int /*mode*/, const QString& current, const QString& previous, qint32 row,
               const QString& workFolder) {
  ProcessState& s = g();
  const QString folder = withSlash(s.strMainte[2]);
  // The run goes on only when a folder is configured and direxist returns -1 for it.
  if (s.strMainte[2].isEmpty() || direxist(folder) != -1) return false;
  // With no grid 0 the row count is 0, so every row falls under the after-last-row rule (v >=
  // current).
  const int rows = s.panel.hasSS(0) ? s.panel.SS(0).MaxRows() : 0;
  // The folder's existing spelling is listed, while install builds the archive path from folder as
  // configured.
  const Archive chosen = dueArchive(os::findExisting(folder), current, previous, row < rows);
  if (chosen.name.isEmpty()) return false;
  traceput(QStringLiteral(",[maintesys]　") + chosen.name + QStringLiteral(" 行=") +
           QString::number(row));
  if (!install(folder, chosen, row, workFolder)) return false;
  // The updater has taken over; it restarts the program to resume at the row.
  if (s.callees.endProgram) s.callees.endProgram();
  return true;
}

}  // namespace vqm
