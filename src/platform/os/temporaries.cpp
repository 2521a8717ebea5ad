/*
 * Names the temporary files and folders a run makes beside its targets and recognizes them again
 * by name, so that leftovers of an interrupted run can be found. A file's name is its target plus
 * a fixed ending, or plus a mark and six random letters; a staging folder's is a fixed prefix plus
 * six letters. temporaryOf maps a name back to its kind and the file it stands for; temporariesIn
 * lists one folder; forEachTemporaryIn lists it through a folder held open by WritePlace.
 */
#include "os/temporaries.h"

#include "os/place.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <array>

namespace os {
namespace {

constexpr qsizetype kUnique = 6;
// 62 letters; sizeof less one leaves out the terminating zero, so it is never drawn.
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const QLatin1String kJournal("-journal");
const QLatin1String kRestore(kRestoreMark);
const QLatin1String kPart(".part");
const QLatin1String kStagedEnd(".new");

QByteArray uniqueEnding() {
  QByteArray ending;
  for (qsizetype i = 0; i < kUnique; ++i) {
    ending += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
  }
  return ending;
}

bool isUniqueEnding(QStringView ending) {
  if (ending.size() != kUnique) return false;
  for (const QChar c : ending) {
    // Exactly the alphabet of kLetters.
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) {
      return false;
    }
  }
  return true;
}

// The kinds temporaryOf recognizes; a Staging left out here is never found as a leftover.
constexpr std::array kStagings = {Staging::Extraction, Staging::DllUpdate, Staging::BackupCheck,
                                  Staging::ArchiveLook};

Temporary fileOf(QStringView of, bool journal) {
  // A name that is only an ending, with no target before it, is not a temporary.
  if (of.isEmpty()) return {};
  return {Temporary::Kind::File, of.toString(), journal};
}

}  // namespace

QString newFileName(const QString& target) {
  return target + QLatin1String(kNewFileMark) + QString::fromLatin1(uniqueEnding());
}

QByteArray newFileName(const QByteArray& target) { return target + kNewFileMark + uniqueEnding(); }

QString restoreTemporary(const QString& target) { return target + kRestore; }

QString archiveTemporary(const QString& archive) { return archive + kPart; }

QString stagedSetFile(const QString& target) {
  const qsizetype name = target.lastIndexOf(u'/') + 1;
  // "/d/a.mdb" gives "/d/~a.mdb.new".
  return target.left(name) + QLatin1Char('~') + target.mid(name) + kStagedEnd;
}

QString stagingPrefix(Staging kind) {
  switch (kind) {
    case Staging::Extraction:
      return QStringLiteral(".lzh-extract-");
    case Staging::DllUpdate:
      return QStringLiteral("DLLUpdate-");
    case Staging::BackupCheck:
      return QStringLiteral("VqBack-");
    case Staging::ArchiveLook:
      return QStringLiteral("m000txt-");
  }
  return QString();
}

QByteArray newStagingName(Staging kind) {
  return QFile::encodeName(stagingPrefix(kind)) + uniqueEnding();
}

Temporary temporaryOf(const QString& name) {
  // A journal an earlier version set aside while a file took its database's name (os/dbfiles.h)
  // is resolved by its database's next open, never removed as a leftover.
  if (name.contains(QLatin1String("-journal.")) || name.contains(QLatin1String("-journal-"))) {
    return {};
  }
  for (const Staging kind : kStagings) {
    const QString prefix = stagingPrefix(kind);
    if (name.startsWith(prefix) && isUniqueEnding(QStringView(name).mid(prefix.size()))) {
      return {Temporary::Kind::Folder, QString(), false};
    }
  }
  QStringView rest(name);
  // "x.mdb" + mark + "abc123-journal" loses "-journal", then matches the mark: of "x.mdb", journal
  // true.
  const bool journal = rest.endsWith(kJournal);
  if (journal) rest.chop(kJournal.size());
  const qsizetype mark = rest.lastIndexOf(QLatin1String(kNewFileMark));
  // The last mark is taken, and exactly six letters must follow it.
  if (mark >= 0 && isUniqueEnding(rest.mid(mark + qsizetype(sizeof kNewFileMark - 1)))) {
    return fileOf(rest.left(mark), journal);
  }
  // The files of fixed names are never opened as databases: no journal of theirs.
  if (journal) return {};
  if (rest.endsWith(kRestore)) return fileOf(rest.chopped(kRestore.size()), false);
  if (rest.endsWith(kPart)) {
    const QStringView archive = rest.chopped(kPart.size());
    // Only archives ending in .lzh, in any case: "DATA.LZH.part" counts, "a.txt.part" does not.
    if (archive.endsWith(QLatin1String(".lzh"), Qt::CaseInsensitive)) return fileOf(archive, false);
  }
  if (rest.startsWith(u'~') && rest.endsWith(kStagedEnd)) {
    const QStringView file = rest.mid(1).chopped(kStagedEnd.size());
    // Only .mdb files are staged this way.
    if (file.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive)) return fileOf(file, false);
  }
  return {};
}

std::vector<FoundTemporary> temporariesIn(const QString& folder) {
  const QDir dir(folder);
  std::vector<FoundTemporary> found;
  QSet<QString> files;
  for (const QString& name :
       dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    const Temporary t = temporaryOf(name);
    const QString path = dir.filePath(name);
    if (t.kind == Temporary::Kind::None) continue;
    if (t.kind == Temporary::Kind::Folder) {
      // Only what the staging made: a folder of its own, never a link to one.
      if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) found.push_back({t, path});
      continue;
    }
    // A journal is reported as the temporary file it belongs to; the set lets that file appear
    // once even when both it and its journal are present.
    const QString file = t.journal ? path.chopped(kJournal.size()) : path;
    if (files.contains(file)) continue;
    files.insert(file);
    found.push_back({{t.kind, t.of, false}, file});
  }
  return found;
}

void forEachTemporaryIn(
    const QString& folder,
    const std::function<void(const Temporary& t, const QString& held, const QString& real)>& each) {
  // Judged as the place of a name in it that is never made.
  const WritePlace place(folder + QStringLiteral("/.VqmLeftovers"), WritePlace::AtName::Never);
  if (!place.isOpen()) return;
  // heldPath with an empty name lists the held folder itself, even if another takes its path
  // meanwhile.
  for (const auto& [t, held] : temporariesIn(heldPath(place.folder(), QByteArray()))) {
    // held is for opening through the held folder; the last argument is the same name under the
    // folder's real path, for showing.
    each(t, held, place.pathOf(QFile::encodeName(QFileInfo(held).fileName())));
  }
}

}  // namespace os
