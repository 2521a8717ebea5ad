/*
 * Copies a table's structure, but no rows, from one database slot into another under a new name.
 * structureOf builds the definition from the source's indexes and then its fields. s000tbl creates
 * the table, copies each field's Description, and then the table's Description unless the target
 * is the link database. erc is set to each step's number before that step runs, so an exception
 * leaves in erc the step that raised it. The catch turns that into text in msg and, when show is
 * set, beeps and shows a message box.
 */
#include "hierarchy_core/s000tbl.h"

#include "common/forms.h"
#include "common/pathutil.h"
#include "common/state.h"
#include "common/tablelayout.h"

#include "db/db.h"
#include "text/error.h"

namespace vqm {

namespace {

const QString kDescription = QStringLiteral("Description");

db::TableDef structureOf(const db::TableDef& src, const QString& newName, qint32& erc) {
  db::TableDef def;
  def.name = newName;
  // Set before each loop so that a throw inside it reports index (1) or field (2) creation.
  erc = 1;
  for (const db::IndexDef& from : src.indexes) def.indexes.push_back(indexLayout(from));
  erc = 2;
  for (const db::FieldDef& from : src.fields) def.fields.push_back(fieldLayout(from));
  return def;
}

void copyFieldDescriptions(db::Database& target, const db::TableDef& src, const QString& name) {
  for (const db::FieldDef& f : src.fields) {
    for (const db::Property& p : f.properties) {
      // Only the first matching property of each field is copied.
      if (p.name != kDescription) continue;  // the name exactly, case included
      target.createProperty(name, f.name, kDescription, p.value.toString());
      break;
    }
  }
}

bool isLinkDatabase(const db::Database& d) {
  // Both sides are lowercased, and a name that contains the path also matches.
  const QString link = (programParentFolder() + QStringLiteral("LINK/VQLINK.MDB")).toLower();
  return d.name().toLower().contains(link);
}

QString stepMessage(qint32 erc) {
  switch (erc) {
    case 1:
      return QStringLiteral("ﾃｰﾌﾞﾙ作成中にｲﾝﾃﾞｯｸｽの作成ができませんでした。");
    case 2:
      return QStringLiteral("ﾃｰﾌﾞﾙ作成中にﾌｨｰﾙﾄﾞの作成ができませんでした。");
    case 3:
      return QStringLiteral("ﾃｰﾌﾞﾙの作成ができませんでした。");
    case 4:
      return QStringLiteral("ﾃｰﾌﾞﾙ作成中にﾌｨｰﾙﾄﾞの説明が作成できませんでした。");
    case 5:
      return QStringLiteral("ﾃｰﾌﾞﾙ作成中にﾃｰﾌﾞﾙの説明が作成できませんでした。");
    default:
      return QString();
  }
}

}  // namespace

void s000tbl(int targetDb, const QString& newName, int sourceDb, const QString& sourceName,
             qint32& erc, bool show, QString& msg) {
  ProcessState& s = g();
  try {
    db::Database& target = s.dbSlot[targetDb];
    db::Database& source = s.dbSlot[sourceDb];
    const bool toLink = isLinkDatabase(target);
    // A failure while reading the source definition is reported as step 1.
    erc = 1;
    const db::TableDef src = source.tableDef(sourceName);
    const db::TableDef def = structureOf(src, newName, erc);
    erc = 3;
    target.createTable(def);
    erc = 4;
    copyFieldDescriptions(target, src, newName);
    erc = 5;
    // A source without a description of its own leaves the copy without one: the table and
    // its fields are made, and a half-made table is never reported as a failure.
    if (!toLink && source.hasProperty(sourceName, QString(), kDescription)) {
      const QVariant text = source.property(sourceName, QString(), kDescription);
      target.createProperty(newName, QString(), kDescription, text.toString());
    }
    erc = 0;
  } catch (const text::RuntimeError& e) {
    // erc is still 0 only if the throw came before the first step. In that case the engine's
    // number is kept and its text is appended, not assigned.
    if (erc == 0) {
      erc = e.number();
      msg += e.description();
    } else if (erc >= 1 && erc <= 5) {
      // This overwrites msg with the fixed text of the step.
      msg = stepMessage(erc);
    } else {
      msgwarnSelect(QStringLiteral("vqms000"), 3, QStringLiteral("s000tbl"), QStringLiteral("erc"),
                    QString::number(erc));
    }
    if (show) {
      s.boxes.beep();
      s.boxes.show(msg, ui::vbOKOnly | ui::vbCritical | ui::vbMsgBoxHelpButton,
                   QStringLiteral("確認[VQM]"));
    }
  }
}

}  // namespace vqm
