#include "update/maintelink.h"

#include "common/files.h"
#include "common/slots.h"
#include "common/state.h"
#include "update/dataopen.h"

#include "db/db.h"
#include "os/paths.h"

#include <QFileInfo>

namespace vqm {
namespace {

const QString kLinks = QStringLiteral("T030");
const QString kDesign = QStringLiteral("A");

// The companion file a row names: the last part of M014 in the companion folder, a plain
// file; "" for a name that names no file there (empty, "." or "..", missing, a link or a
// folder). The archive library extracts entries by the same rule.
QString companionFile(const QString& folder, const QString& m014) {
  QString name = m014;
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
    return QString();
  }
  const QString path = folder + name;
  const QString found = os::findExisting(path);
  if (found.isEmpty()) return QString();
  const QFileInfo info(found);
  return info.isFile() && !info.isSymLink() ? path : QString();
}

// The linked file's T030 holds the partner row (L000 b) that links back to a.
bool linksBack(const QString& file, qint32 a, qint32 b) {
  const SlotRelease partner(slotListDst);
  openByLetter(slotListDst, file, kDesign);
  openTable(slotListDst, kLinks);
  db::Recordset& rs = g().rsSlot[slotListDst];
  rs.seek(QStringLiteral("="), {b});
  return !rs.noMatch() && snull(slotListDst, QStringLiteral("L013")).toInt() == a;
}

void walk(const QString& dataFile, QString& list) {
  openByLetter(slotListSrc, dataFile, kDesign);
  openTable(slotListSrc, kLinks);
  QString file = dataFile;
  QString name;
  const QString folder = filesfolder(file, name);
  if (folder.isEmpty() || rsmovefirst(slotListSrc) != 0) return;
  for (db::Recordset& rs = g().rsSlot[slotListSrc]; !rs.eof(); rs.moveNext()) {
    const qint32 a = rs.value(QStringLiteral("L000")).toInt();
    const qint32 b = snull(slotListSrc, QStringLiteral("L013")).toInt();
    const QString f = snull(slotListSrc, QStringLiteral("M014")).toString();
    const QString linked = companionFile(folder, f);
    if (linked.isEmpty() || list.contains(linked + QLatin1Char('|'))) continue;
    if (linksBack(linked, a, b)) list += linked + QLatin1Char('|');
  }
}

}  // namespace

qint32 maintelink(const QString& dataFile, QString& list) {
  list.clear();
  const SlotRelease own(slotListSrc);
  try {
    walk(dataFile, list);
  } catch (const text::RuntimeError& e) {
    g().boxes.beep();
    g().boxes.show(e.description(), ui::vbCritical | ui::vbMsgBoxHelpButton,
                   QStringLiteral("確認[VQM]"));
    return e.number();
  }
  return 0;
}

}  // namespace vqm
