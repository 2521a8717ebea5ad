#include "common/download.h"
#include "common/edition.h"
#include "common/files.h"
#include "common/pathutil.h"

#include "common/slots.h"
#include "common/state.h"
#include "common/tablelayout.h"

#include "db/db.h"
#include "os/dbfiles.h"
#include "os/paths.h"
#include "os/temporaries.h"

namespace vqm {
namespace {

// What is still open at the end: the supplied list (read only, nothing to save) or, after a
// failure, the half-built list, whose own error is the one reported.
void closeQuietly(db::Recordset& rs, db::Database& d) {
  try {
    if (rs.isOpen()) rs.close();
  } catch (const text::RuntimeError&) {
  }
  try {
    if (d.isOpen()) d.close();
  } catch (const text::RuntimeError&) {
  }
  rs = db::Recordset();
  d = db::Database();
}

// Slots 91 and 92 are let go of on every path: a list left open would hold the supplied file
// and the half-built one.
void closeListSlots() {
  for (const int slot : {slotListDst, slotListSrc})
    closeQuietly(g().rsSlot[slot], g().dbSlot[slot]);
}

struct ListSlotsGuard {
  ListSlotsGuard() = default;
  ListSlotsGuard(const ListSlotsGuard&) = delete;
  ListSlotsGuard& operator=(const ListSlotsGuard&) = delete;
  ~ListSlotsGuard() { closeListSlots(); }
};

// The data version of the supplied list: I000 of its first Data row, 0 without one.
qint16 suppliedVersion() {
  db::Recordset& rs = g().rsSlot[slotListSrc];
  rs = g().dbSlot[slotListSrc].openRecordset(QStringLiteral("Data"));
  rs.setIndex(QStringLiteral("Key00"));
  qint16 version = 0;
  if (rsmovefirst(slotListSrc) == 0) {
    version = static_cast<qint16>(snull(slotListSrc, QStringLiteral("I000")).toInt());
  }
  rs.close();
  rs = db::Recordset();
  return version;
}

// The table's layout without its rows: fields, indexes and the Descriptions. A table without a
// Description of its own stops the copy (3270) after the table was made.
void copyTable(db::Database& from, db::Database& to, const QString& name) {
  const db::TableDef source = from.tableDef(name);
  db::TableDef def;
  def.name = name;
  for (const db::IndexDef& i : source.indexes) def.indexes.push_back(indexLayout(i));
  for (const db::FieldDef& f : source.fields) def.fields.push_back(fieldLayout(f));
  to.createTable(def);
  const QString description = QStringLiteral("Description");
  for (const db::FieldDef& f : source.fields) {
    if (from.hasProperty(name, f.name, description)) {
      to.createProperty(name, f.name, description,
                        from.property(name, f.name, description).toString());
    }
  }
  to.createProperty(name, QString(), description,
                    from.property(name, QString(), description).toString());
}

void addDataRow(qint16 version) {
  db::Recordset& rs = g().rsSlot[slotListDst];
  rs = g().dbSlot[slotListDst].openRecordset(QStringLiteral("data"));
  rs.addNew();
  rs.setValue(QStringLiteral("A000"), QStringLiteral("download"));
  rs.setValue(QStringLiteral("A001"), QString(QLatin1String("")));
  rs.setValue(QStringLiteral("I000"), version);
  rs.setValue(QStringLiteral("M000"), QString(QLatin1String("")));
  rs.update();
  rs.close();
  rs = db::Recordset();
}

// Builds the whole list into temp. The old platform's user permissions on the containers
// have no counterpart here: the password alone protects the file.
void build(const QString& temp, const QString& password) {
  db::Database& src = g().dbSlot[slotListSrc];
  const qint16 version = suppliedVersion();
  db::Database& dst = g().dbSlot[slotListDst];
  dst = g().workspace->createDatabase(temp, password);
  copyTable(src, dst, QStringLiteral("Data"));
  copyTable(src, dst, QStringLiteral("Lock"));
  addDataRow(version);
  copyTable(src, dst, QStringLiteral("T000"));
  copyTable(src, dst, QStringLiteral("T001"));
  // The last save of the new list must succeed before it may take its name.
  dst.close();
  dst = db::Database();
}

}  // namespace

QString installationRoot() {
  QString root = programParentFolder();
  if (root.size() > 1) root.chop(1);
  return root;
}

QString downloadListName() {
  return QStringLiteral("%1.mdb").arg(g().ProCode, 6, 10, QLatin1Char('0'));
}

QString downloadTemplateName() {
  return siblingEdition() ? QStringLiteral("pqnw000000.mdb") : QStringLiteral("000000.mdb");
}

QString localDownloadListName() {
  return siblingEdition() ? QStringLiteral("pqnw") + downloadListName() : downloadListName();
}

QString localDownloadList() {
  return installationRoot() + QLatin1Char('/') + localDownloadListName();
}

QString suppliedDownloadList(QString folder) {
  if (folder.isEmpty()) return QString();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  // Whatever stands at a list's name is that list: a folder there is a list that does not
  // open, never a run without the lists.
  for (const QString& name : {downloadListName(), downloadTemplateName()}) {
    if (!os::findExisting(folder + name).isEmpty()) return folder + name;
  }
  return QString();
}

void downloadmake(const QString& supplied, const QString& local) {
  if (!g().workspace) db::raise(db::kErrObjectNotSet);
  const QString password = dpwd(QStringLiteral("W"));  // the sibling's in its editions
  const ListSlotsGuard listSlots;
  g().dbSlot[slotListSrc] = g().workspace->openDatabase(supplied, true, true, password);
  const QString target = os::resolvePath(local);
  if (os::exists(target)) db::raise(db::kErrDatabaseExists, local);
  const QString temp = os::newFileName(target);
  try {
    build(temp, password);
    // Never over a list that appeared meanwhile: that one records what was processed. A
    // journal that a removed list left would be played back into the new one.
    if (const int err = os::placeWhole(temp, target, os::Existing::Kept); err != 0) {
      db::raiseWriteFailure(local, err);
    }
  } catch (...) {
    // Closed first, so that the temporary file and its lock file go with it.
    closeListSlots();
    os::removeWithJournal(temp);
    throw;
  }
}

}  // namespace vqm
