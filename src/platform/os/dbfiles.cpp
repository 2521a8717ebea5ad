#include "os/dbfiles.h"

#include "os/trash.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace os {
namespace {

bool renameReplacing(const QString& from, const QString& to) {
  return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

}  // namespace

QString journalOf(const QString& file) { return file + QStringLiteral("-journal"); }

void discardJournal(const QString& file) { QFile::remove(journalOf(file)); }

// The file first: a kill in between leaves a journal without its file, which the next file of
// that name discards, never a file without its journal.
bool removeWithJournal(const QString& file) {
  if (!QFile::remove(file)) return false;
  discardJournal(file);
  return true;
}

bool renameWithJournal(const QString& from, const QString& to, Existing existing) {
  // A file kept at `to` keeps its journal too.
  if (existing == Existing::Kept && QFileInfo::exists(to)) return false;
  discardJournal(to);
  // QFile::rename never replaces a file that exists.
  const bool moved =
      existing == Existing::Replaced ? renameReplacing(from, to) : QFile::rename(from, to);
  if (!moved) return false;
  const QString journal = journalOf(from);
  if (QFileInfo::exists(journal)) renameReplacing(journal, journalOf(to));
  return true;
}

bool trashWithJournal(const QString& file) {
  if (!moveToTrash(file)) return false;
  const QString journal = journalOf(file);
  if (QFileInfo::exists(journal) && !moveToTrash(journal)) QFile::remove(journal);
  return true;
}

}  // namespace os
