/*
 * Finds where a table or a unit-price data file lies, using the lists held in the process state.
 * m000filmntsys finds a table ID's position in strTblName and takes the file at the same position
 * in strTblFile. It classifies the ID by its first four characters, and for T1xx or T2xx it makes
 * one more pass with the counterpart ID. M000FilPath first looks through the chosen file names of
 * a kind, then through the *.mdb files of that kind's folders. M000ShortPath reduces an existing
 * path to its canonical form.
 */
#include "common/lookups.h"

#include "common/forms.h"
#include "common/state.h"

#include "os/paths.h"

#include <QDir>
#include <QFileInfo>

namespace vqm {
namespace {

// The first registered position of the ID; -1 when it has none.
int registered(const QString& id) {
  // A linear scan, so when an ID is registered twice its first position wins.
  const auto& names = g().strTblName;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == id) return static_cast<int>(i);
  }
  return -1;
}

// Compares as strings, so a four-character prefix such as "T150" lies between "T100" and "T199";
// an ID shorter than four characters matches no range.
bool within(const QString& prefix, const char* low, const char* high) {
  return prefix >= QLatin1String(low) && prefix <= QLatin1String(high);
}

}  // namespace

void m000filmntsys(const QString& tableId, QString& stdFile, QString& stdTable, QString& userFile,
                   QString& userTable) {
  if (tableId.isEmpty()) return;
  stdFile.clear();
  stdTable.clear();
  userFile.clear();
  userTable.clear();
  const ProcessState& s = g();
  QString id = tableId;
  bool counterpartSought = false;
  // Runs at most twice: once for the ID and once for its counterpart.
  for (;;) {
    const int i = registered(id);
    // A counterpart that is not registered leaves its pair "" but keeps the pair already found.
    if (i < 0) return;
    const QString& file = s.strTblFile[static_cast<std::size_t>(i)];
    const QString& name = s.strTblName[static_cast<std::size_t>(i)];
    const QString prefix = id.left(4);
    if (prefix == QLatin1String("LINK") || within(prefix, "T300", "T399") ||
        within(prefix, "T400", "T499") || within(prefix, "T000", "T090")) {
      stdFile = file;
      stdTable = name;
      return;
    }
    QChar counterpart;
    if (within(prefix, "T100", "T199")) {
      stdFile = file;
      stdTable = name;
      counterpart = QLatin1Char('2');
    } else if (within(prefix, "T200", "T299")) {
      userFile = file;
      userTable = name;
      counterpart = QLatin1Char('1');
    } else {
      msgwarnSelect(QStringLiteral("vqmm000"), 30, QStringLiteral("m000filmntsys"),
                    QStringLiteral("left$(tbw, 4)"), prefix);
      return;
    }
    // The counterpart is looked for once.
    if (counterpartSought) return;
    counterpartSought = true;
    // Changes the second character: "T150" becomes "T250", and "T210" becomes "T110".
    id[1] = counterpart;
  }
}

QString M000FilPath(const QString& fileName, int kind) {
  if (fileName.isEmpty() || (kind != 0 && kind != 1)) return QString();
  QString name = fileName.toLower();
  // "Price.LZH" becomes "price.lzh" and then "price.mdb"; the registered names are compared
  // against this lower-case form exactly.
  if (name.endsWith(QLatin1String(".lzh")))
    name = name.left(name.size() - 3) + QStringLiteral("mdb");
  const ProcessState& s = g();
  const auto k = static_cast<std::size_t>(kind);
  // Takes the lesser of the recorded count and the list's size, so a count larger than the list
  // does not read past its end.
  const qsizetype files = std::min<qsizetype>(s.lngSetCount[k], s.strSetFileName[k].size());
  for (qsizetype n = 0; n < files; ++n) {
    // value() gives "" when the path list is shorter than the name list.
    if (s.strSetFileName[k][n] == name) return s.strSetFilePath[k].value(n);
  }
  // The folder counts sit after the file counts: kind 1 uses lngSetCount[3].
  const qsizetype folders = std::min<qsizetype>(s.lngSetCount[2 + k], s.strSetFolder[k].size());
  for (qsizetype n = 0; n < folders; ++n) {
    // The folders are spelled as the system settings give them; the disk may spell them in
    // another case.
    const QString folder = os::findExisting(s.strSetFolder[k][n]);
    if (folder.isEmpty()) continue;
    const QDir dir(folder);
    const QStringList listed =
        dir.entryList({QStringLiteral("*.mdb")}, QDir::Files | QDir::System, QDir::Unsorted);
    for (const QString& entry : listed) {
      // Entries on disk are compared in lower case, so "PRICE.MDB" matches the name "price.mdb".
      if (entry.toLower() == name) return dir.filePath(entry);
    }
  }
  return QString();
}

QString M000ShortPath(const QString& path) {
  if (path.isEmpty()) return QString();
  const QString found = os::findExisting(path);
  if (found.isEmpty()) return QString();
  // Resolves links, so two paths that reach the same file return the same text.
  return QFileInfo(found).canonicalFilePath();
}

}  // namespace vqm
