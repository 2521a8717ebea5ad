/*
 * Installs one yearly base-price or rental-price file from a grid row. Installation holds the
 * mode, the yearly file path and the name of the table being replaced, which is used for error
 * logs. copyCase puts the file, or the archive's contents, into the mode's copy-to folder.
 * updateCase does the replacement: it opens the installed file in slotStd and the yearly file in
 * slotDiff, and attaches the yearly file to the installed one under kAlias. For each data-set
 * table whose update number is newer, it swaps the table and its Data row in a single transaction.
 * maintetanka catches any RuntimeError and logs it through error.
 */
#include "update/maintetanka.h"

#include "appliers/conventions.h"
#include "common/pathutil.h"
#include "common/progress.h"
#include "common/slots.h"
#include "common/sqlcopy.h"
#include "common/state.h"
#include "update/dataopen.h"
#include "update/place.h"
#include "update/sabnopendb.h"

#include "db/db.h"
#include "text/error.h"
#include "text/strings.h"

#include <QRegularExpression>

namespace vqm {
namespace {

// The alias copyRows reads the incoming rows through while the yearly file is attached.
const QString kAlias = QStringLiteral("vqm_yearly");
const QString kData = QStringLiteral("Data");
const QString kDescription = QStringLiteral("Description");

// The yearly data sets: base prices "T110_" + year and month + "_" + 7 digits, rental prices
// "T120_" + year + "_" + 3 digits.
bool isDataSet(const QString& name) {
  // "T110_123456_1234567" and "T120_1234_123" match. A "T110" name with a different digit count
  // does not, and is logged by replaceTable.
  static const QRegularExpression pattern(
      QStringLiteral("^(T110_[0-9]{6}_[0-9]{7}|T120_[0-9]{4}_[0-9]{3})$"));
  return pattern.match(name).hasMatch();
}

// Names without these prefixes are skipped without a record; prefixed names that fail isDataSet
// are logged.
bool looksLikeDataSet(const QString& name) {
  return name.startsWith(QLatin1String("T110")) || name.startsWith(QLatin1String("T120"));
}

// The extension check ignores case, so "X.LZH" is an archive.
bool isArchive(const QString& path) { return path.right(4).toLower() == QLatin1String(".lzh"); }

// Thrown after a step's failure was recorded: the table's replacement is rolled back.
struct StepFailed {};

class Installation {
 public:
  Installation(int mode, QString yearly) : mode_(mode), yearly_(std::move(yearly)) {}

  void copyCase() {
    const QString folder = copyToFolder(mode_);
    QString attributeOf;
    // An archive is unpacked whole into the folder and attributes are cleared on the folder. A
    // single file is copied over its namesake in the folder and attributes are cleared on that
    // copy.
    if (isArchive(yearly_)) {
      requireFolder(folder, folder + QLatin1Char('/'));
      unpackArchive(mode_, yearly_, folder + QLatin1Char('/'), yearly_);
      attributeOf = folder;
    } else {
      attributeOf = folder + QLatin1Char('/') + M000FsoFileName(yearly_);
      requireFolder(folder, attributeOf);
      copyFileOver(yearly_, attributeOf);
    }
    clearReadOnly(attributeOf);
  }

  void updateCase(const QString& installed) {
    QString file = yearly_;
    if (isArchive(yearly_)) {
      // Archives are unpacked into the folder typed in the mode's ImText2 box, not into the
      // copy-to folder.
      const QString folder = typedFolder(g().panel.ImText2(mode_).text());
      requireFolder(folder, folder + QLatin1Char('/'));
      // A file that an earlier run left in the work folder is never taken for this one.
      const QString into = folder + QLatin1Char('/');
      if (!writeWorkFiles(unpackedFiles(yearly_, into),
                          [&] { return unpackArchive(mode_, yearly_, into, yearly_); })) {
        // When unpacking fails, nothing is opened and yearly_ still names the archive.
        return;
      }
      // chopped(3) keeps the dot: "abc.lzh" becomes folder/"abc.mdb".
      file =
          folder + QLatin1Char('/') + M000FsoFileName(yearly_).chopped(3) + QStringLiteral("mdb");
    }
    // From here on, logs and the replacement name the .mdb rather than the archive.
    yearly_ = file;
    if (!openFiles(installed)) return;
    // SlotsClose is declared only after both files opened, so its destructor closes them on every
    // exit, including an exception thrown by replaceTables.
    const SlotsClose close;
    // An error already recorded, or a pending cancel, skips the replacement while still closing
    // the files.
    if (g().intMainteErr == 0 && g().intCancel == 0) replaceTables();
  }

  void error(const text::RuntimeError& e) {
    // A RuntimeError's number becomes intMainteErr and is logged with the table under replacement,
    // if any.
    g().intMainteErr = e.number();
    log(QStringLiteral("ｴﾗｰ発生"),
        QStringLiteral("ｺｰﾄﾞ=") + QString::number(e.number()) + QStringLiteral(" 内容=") +
            e.description(),
        yearly_, table_);
  }

 private:
  void log(const QString& action, const QString& message, const QString& file, const QString& table,
           qint16 status = 1) const {
    // Records with kind mode and, unless given otherwise, status 1.
    logRecord(static_cast<qint16>(mode_), file, table, QString(), action, message, status);
  }

  // A failure of one of this routine's steps: recorded, and the run stops.
  void failed(int code, const QString& action, int err, const QString& msg, const QString& file,
              const QString& table) const {
    g().intMainteErr = code;
    log(action, QString::number(err) + QLatin1Char('=') + msg, file, table);
  }

  bool openFiles(const QString& installed) {
    int err = 0;
    QString msg;
    dbopen(installed, slotStd, false, err, false, msg);
    if (err != 0) {
      failed(-11, QStringLiteral("ｵｰﾌﾟﾝ"), err, msg, installed, QString());
      return false;
    }
    // When the yearly file cannot be opened, slotStd is closed again, so a failed open leaves
    // neither slot open. Open failures are -11 and a failed close -12.
    sabnopendb(yearly_, slotDiff, 2, true, err, false, msg);
    if (err == 0) return true;
    failed(-11, QStringLiteral("ｵｰﾌﾟﾝ"), err, msg, yearly_, QString());
    int closeErr = 0;
    QString closeMsg;
    dbclose(slotStd, closeErr, false, closeMsg);
    if (closeErr != 0) failed(-12, QStringLiteral("ｸﾛｰｽﾞ"), closeErr, closeMsg, yearly_, QString());
    return false;
  }

  // Closes the two files at the end, whatever happened; failures to close are not reported.
  struct SlotsClose {
    SlotsClose() = default;
    SlotsClose(const SlotsClose&) = delete;
    SlotsClose& operator=(const SlotsClose&) = delete;
    ~SlotsClose() {
      for (const int slot : {slotStd, slotDiff}) {
        int err = 0;
        QString msg;
        if (g().dbSlot[slot].isOpen()) dbclose(slot, err, false, msg);
      }
    }
  };

  void replaceTables() {
    db::Database& target = g().dbSlot[slotStd];
    const AttachedFile attached(target, yearly_, kAlias, dpwd(QStringLiteral("B")));
    for (const QString& name : g().dbSlot[slotDiff].tableNames()) {
      // The loop stops at a cancel or at the first table whose swap failed and was rolled back.
      if (g().intCancel != 0 || !replaceTable(target, name)) break;
    }
    // The old engine's user permissions have no counterpart here: the files' passwords are
    // their only protection.
  }

  // False when the loop ends here.
  bool replaceTable(db::Database& target, const QString& name) {
    if (!looksLikeDataSet(name)) return true;
    // Noted before the name test, so error logs name this table.
    table_ = name;
    if (!isDataSet(name)) {
      log(QStringLiteral("ﾃｰﾌﾞﾙ名"), QStringLiteral("想定外のﾃｰﾌﾞﾙ名のため更新しませんでした。"),
          yearly_, name);
      return true;
    }
    if (Progress* p = progress()) {
      p->setProgressText(QStringLiteral("更新中...") + QLatin1Char('\r') + yearly_ +
                             QLatin1Char('\r') + QLatin1Char('[') + name + QLatin1Char(']'),
                         QStringLiteral("更新中(") + yearly_ + QLatin1Char(')'));
    }
    const db::Database& source = g().dbSlot[slotDiff];
    const QString incoming =
        source.hasProperty(name, QString(), kDescription)
            ? updateNumber(source.property(name, QString(), kDescription).toString())
            : QString();
    const QString existing = installedTable(target, name);
    // A table with no installed counterpart, or one without a Description, is treated as installed
    // number "0000".
    QString installed = QStringLiteral("0000");
    if (!existing.isEmpty() && target.hasProperty(existing, QString(), kDescription)) {
      installed = updateNumber(target.property(existing, QString(), kDescription).toString());
    }
    // Numbers compare as text: installed "0003" with incoming "0005" replaces. Equal "0005" logs
    // with status 0, and installed "0006" logs with status 1; neither replaces.
    if (installed.compare(incoming, Qt::CaseSensitive) >= 0) {
      log(QStringLiteral("差分連番"),
          QStringLiteral("[改訂データ ") + incoming + QStringLiteral("]　[元データ ") + installed +
              QLatin1Char(']'),
          yearly_, name, installed == incoming ? 0 : 1);
      return true;
    }
    try {
      // A StepFailed thrown inside rolls the whole swap back and ends the loop. A RuntimeError
      // passes on to maintetanka.
      target.transaction([&] { swap(target, existing, name); });
    } catch (const StepFailed&) {
      return false;
    }
    g().events.doEvents();
    return true;
  }

  // The installed table of that name: the first whose name, upper-cased, is the incoming one's.
  static QString installedTable(const db::Database& target, const QString& name) {
    for (const QString& t : target.tableNames()) {
      // Only names beginning with "T" are considered.
      if (t.startsWith(QLatin1Char('T')) && t.toUpper() == name.toUpper()) return t;
    }
    return QString();
  }

  // The installed table goes and the incoming one, with its definition, rows and Description,
  // takes its place together with its data set's row of Data: all of it or, after a failure,
  // none of it.
  void swap(db::Database& target, const QString& existing, const QString& name) const {
    // With no installed counterpart, the table is created without deleting anything.
    if (!existing.isEmpty()) target.deleteTable(existing);
    target.createTable(definitionOf(g().dbSlot[slotDiff].tableDef(name)));
    copyRows(target, kAlias, name);
    copyDataRow(name);
  }

  // What the replaced table takes of the incoming definition: fields with their sizes, flags,
  // defaults and Description, every index, and the table's Description.
  static db::TableDef definitionOf(const db::TableDef& incoming) {
    db::TableDef def;
    def.name = incoming.name;
    def.indexes = incoming.indexes;
    for (db::FieldDef f : incoming.fields) {
      // Every field property except Description is dropped, whatever the case of its name.
      std::erase_if(f.properties, [](const db::Property& p) {
        return p.name.compare(kDescription, Qt::CaseInsensitive) != 0;
      });
      def.fields.push_back(f);
    }
    for (const db::Property& p : incoming.properties) {
      if (p.name.compare(kDescription, Qt::CaseInsensitive) == 0) def.properties.push_back(p);
    }
    return def;
  }

  void copyDataRow(const QString& name) const {
    ProcessState& s = g();
    int err = 0;
    QString msg;
    for (const int slot : {slotStd, slotDiff}) {
      // The Data table is opened in both slots, each as the recordset of its own slot.
      rsopen(kData, slot, slot, err, false, msg);
      if (err != 0) {
        failed(-11, QStringLiteral("ｵｰﾌﾟﾝ"), err, msg, s.dbSlot[slot].name(), kData);
        throw StepFailed{};
      }
    }
    // Characters 2 and 3 pick the word: "T110_123456_1234567" gives key "基礎_123456_1234567_標準" and
    // "T120_1234_123" gives "損料_1234_123_標準".
    const QString word =
        name.mid(2, 2) == QLatin1String("10") ? QStringLiteral("基礎") : QStringLiteral("損料");
    const QVariantList key{word + name.mid(4) + QStringLiteral("_標準")};
    db::Recordset& from = s.rsSlot[slotDiff];
    db::Recordset& to = s.rsSlot[slotStd];
    from.seek(QStringLiteral("="), key);
    // An incoming file without that row leaves Data untouched, which is not a failure.
    if (from.noMatch()) return;
    to.seek(QStringLiteral("="), key);
    const bool adding = to.noMatch();
    if (adding) {
      rsaddnew(slotStd, err, false, msg);
    } else {
      rsedit(slotStd, err, false, msg);
    }
    if (err != 0) {
      // A failed add is -3 and a failed edit -1. Like a failed update (-2), each throws
      // StepFailed, which also undoes the table's replacement.
      failed(adding ? -3 : -1,
             adding ? QStringLiteral("ﾚｺｰﾄﾞの追加") : QStringLiteral("ﾚｺｰﾄﾞの編集"), err, msg,
             s.dbSlot[slotStd].name(), kData);
      throw StepFailed{};
    }
    FieldCopy(from, to).copy(from, to);
    rsupdate(slotStd, err, false, msg);
    if (err != 0) {
      failed(-2, QStringLiteral("ﾚｺｰﾄﾞの更新"), err, msg, s.dbSlot[slotStd].name(), kData);
      throw StepFailed{};
    }
  }

  int mode_;
  QString yearly_;
  // The last data-set name reached, used to name the table in error logs.
  QString table_;
};

}  // namespace

void maintetanka(int& mode, int& row, QString& outPath) {
  const ui::Sheet& grid = g().panel.SS(mode);
  // Column 1 holds the yearly file and column 4 the installed file. An empty column 1 returns with
  // outPath empty and nothing done.
  outPath = text::trim(grid.GetText(1, row));
  const QString installed = text::trim(grid.GetText(4, row));
  if (outPath.isEmpty()) return;
  Installation work(mode, outPath);
  try {
    // An empty column 4 selects copying; otherwise the data sets replace those in the installed
    // file.
    installed.isEmpty() ? work.copyCase() : work.updateCase(installed);
  } catch (const text::RuntimeError& e) {
    work.error(e);
  }
}

}  // namespace vqm
