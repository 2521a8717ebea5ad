// The file grid of the run-settings check: each examined cell is proved and sorted into the
// run's lists; each problem adds one line naming its row and column.

#include "safety/chkrun.h"
#include "safety/m000chk.h"
#include "safety/m000res.h"
#include "safety/probes.h"

#include "common/files.h"
#include "common/forms.h"
#include "common/logs.h"
#include "common/lookups.h"
#include "common/sschk.h"
#include "common/state.h"

#include "os/folder.h"
#include "os/ownership.h"
#include "os/paths.h"
#include "text/cp932.h"
#include "text/error.h"
#include "ui/sheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <optional>

namespace vqm {
namespace {

const QString kTag = QStringLiteral(",[M000Chk]　");
const QString kModule = QStringLiteral("vqmm000");
const QString kRoutine = QStringLiteral("m000chk");

void warn(int caseNo, const QString& expression, const QString& value) {
  msgwarnSelect(kModule, caseNo, kRoutine, expression, value);
}

QString gridText(int code) {
  switch (code) {
    case 10:
      return QStringLiteral("指定されたﾌｧｲﾙ:[%1] はありません。");
    case 11:
      return QStringLiteral("更新先が設定されていません。");
    case 12:
      return QStringLiteral("更新元が重複して設定されています。");
    case 13:
      return QStringLiteral("指定されたﾌｧｲﾙには書き込みできません。");
    case 14:
      return QStringLiteral("指定されたﾌｧｲﾙにはﾊﾞｯｸｱｯﾌﾟ情報が含まれていません。");
    case 15:
      return QStringLiteral("指定されたﾌｧｲﾙのﾊﾞｯｸｱｯﾌﾟ情報は不正です。");
    case 16:
      return QStringLiteral("作業ﾌｫﾙﾀﾞの中のﾌｧｲﾙは設定できません。");
    case 17:
      return QStringLiteral("ﾃｰﾌﾞﾙ名が設定されていません。");
    case 18:
      return QStringLiteral("更新先が重複して設定されています。");
    case 19:
      return QStringLiteral("指定されたﾌｧｲﾙ:[%1]");
    case 20:
      return QStringLiteral("指定されたﾌｧｲﾙ:[%1] は適用できません。");
    default:
      return QString();
  }
}

// One cell under examination.
struct Cell {
  int col = 0;
  QString path;    // as the grid holds it
  QString short_;  // its one spelling (M000ShortPath)
};

class GridCheck {
 public:
  explicit GridCheck(CheckRun& run)
      : run_(run), ss_(g().panel.SS(run.ind)), work_(M000ShortPath(run.workFolder)) {}
  void checkRows();

 private:
  void checkRow();
  bool unlistedArchive();
  // Examines the cell; an empty one gives code 11 when required. False when it is empty.
  bool examine(int col, bool required);
  void applyRule(const Cell& cell);
  void line(int code, int col, const QString& cellText = QString());
  void notFound(int col, const QString& path);
  bool refused(int col, const QString& path);

  QString text(int col) const { return ss_.GetText(col, row_).trimmed(); }
  bool tableName(int col);
  void sourceEntry(const Cell& c);
  bool sourceWithRefusal(const Cell& c);
  void sourceWithoutRefusal(const Cell& c);
  bool readSize(const QString& path, int col);
  void combination(const Cell& c);
  void pairing(const Cell& c);
  QString probeByExtension(const Cell& c, int number);
  void backupEntry(const Cell& c);
  void compactionEntry(const Cell& c);
  void copyTarget(const Cell& c, const QString& database);
  void differentialArchive(const Cell& c);
  void addedOrUpdate(const Cell& c, int number);
  void unitPriceSource(const Cell& c);
  void unitPriceTarget(const Cell& c);
  void restoreArchive(const Cell& c);
  bool walkArchive(const Cell& c, QStringList& manifest, bool withManifest);

  CheckRun& run_;
  ui::Sheet& ss_;
  const QString work_;  // the work folder as it is on disk
  int row_ = 0;
  QSet<QString> sources_;
  QSet<QString> backups_;
  QSet<QString> compactions_;
  QSet<QString> pairs_;
  QString table_;  // the table name last read (operation 0)
  bool added_ = false;
  int kind_ = kNoName;
  QString sub_;  // the probes' message, quoted by a code -2 line, or the reason of code 20
  QSet<QString> refusedPlaces_;
};

void GridCheck::line(int code, int col, const QString& cellText) {
  QString body =
      code == 10 || code == 19 || code == 20 ? gridText(code).arg(cellText) : gridText(code);
  if (code == 19 || code == 20) body += sub_;
  if (code == -2) {
    // The probe's text ends its own line.
    body = sub_;
    while (body.endsWith(QLatin1Char('\r'))) body.chop(1);
  }
  run_.msg += QStringLiteral("行=") + QString::number(row_) + QStringLiteral(" 列=[") +
              ss_.GetText(col, 0) + QStringLiteral("]  ") + body + QLatin1Char('\r');
  sub_.clear();
}

// A file that the system refused the way to is no missing one: the refused place is named, once
// for all the files behind it.
void GridCheck::notFound(int col, const QString& path) {
  if (!refused(col, path)) line(10, col, path);
}

// A place that the system refuses is named once, however many cells lead to it: false when
// nothing on the way to path is refused.
bool GridCheck::refused(int col, const QString& path) {
  const QString place = os::refusedPlace(path, os::Access::Read);
  if (place.isEmpty()) return false;
  if (!refusedPlaces_.contains(place)) {
    refusedPlaces_.insert(place);
    sub_ = text::refusalText(place);
    line(-2, col);
  }
  return true;
}

void GridCheck::checkRows() {
  traceput(kTag + QStringLiteral("ﾌｧｲﾙ設定ﾁｪｯｸ　対象件数=") + QString::number(ss_.MaxRows()));
  for (row_ = 1; row_ <= ss_.MaxRows(); ++row_) {
    added_ = false;
    if (g().intCancel != 0) break;
    traceput(kTag + QStringLiteral("ﾌｧｲﾙ設定ﾁｪｯｸ　Ind=") + QString::number(run_.ind));
    checkRow();
    g().events.doEvents();
  }
}

void GridCheck::checkRow() {
  PanelModel& panel = g().panel;
  switch (run_.ind) {
    case 0:
      if (unlistedArchive()) break;
      if (examine(1, false) && !table_.isEmpty()) {
        examine(4, true);
        const bool userOptional =
            table_.startsWith(QStringLiteral("T110")) || table_.startsWith(QStringLiteral("T120"));
        examine(6, !userOptional);
      }
      break;
    case 1:
    case 6:
      if (examine(1, false)) {
        examine(3, true);
        examine(4, true);
      }
      break;
    case 2: {
      kind_ = m000sschk(true, 0, text(1));
      if (!examine(1, false)) break;
      const bool withStandard = panel.Check9(2).isChecked();
      switch (kind_) {
        case kYearlyBasePrices:
        case kYearlyRentalPrices:
          if (withStandard) examine(4, false);
          examine(5, false);
          break;
        case kBasePrices:
        case kUserBasePrices:
          if (withStandard) examine(4, true);
          examine(5, true);
          break;
        case kUserPricePattern:
          // The pattern goes into the user file. Left out of the escape backup, a failed or
          // killed run written back would leave it there unregistered, and the next run would
          // add it a second time under a new number.
          examine(5, false);
          break;
        case kPriceTable:
        case kUserPriceTable:
        case kNoSuchFile:
        case kNoUnitPriceFile:
          break;
        default:
          warn(7, QStringLiteral("tan"), QString::number(kind_));
          break;
      }
      break;
    }
    case 4:
    case 30:
    case 31:
    case 32:
    case 33:
      examine(1, false);
      break;
    default:
      warn(8, QStringLiteral("ind"), QString::number(run_.ind));
      break;
  }
}

// A differential archive that could not be listed has its reason where its tables would
// stand: the line names the archive and the reason, not the target columns it cannot fill.
bool GridCheck::unlistedArchive() {
  const QString table = text(2);
  if (!table.startsWith(kUnlistedArchive)) return false;
  sub_ = table.mid(kUnlistedArchive.size());
  line(20, 1, text(1));
  return true;
}

bool GridCheck::examine(int col, bool required) {
  traceput(kTag + QStringLiteral("M000ChkFil 1"));
  Cell c{col, text(col), QString()};
  if (c.path.isEmpty()) {
    if (required) line(11, col);
    return false;
  }
  c.short_ = M000ShortPath(c.path);
  if (c.short_.isEmpty()) {
    kind_ = kNoSuchFile;
    notFound(col, c.path);
    return true;
  }
  // Compared as the files are on disk: the work folder is emptied before the run.
  if (!work_.isEmpty() && QFileInfo(c.short_).path() == work_) {
    line(16, col);
    return true;
  }
  if (c.path.contains(QStringLiteral("/追加"))) added_ = true;
  const int key = run_.ind * 10 + col;
  traceput(kTag + QStringLiteral("M000ChkFil 2 (") + QString::number(key) + QLatin1Char(')'));
  applyRule(c);
  return true;
}

void GridCheck::applyRule(const Cell& c) {
  PanelModel& panel = g().panel;
  switch (run_.ind * 10 + c.col) {
    case 1:
      if (added_) {
        addedOrUpdate(c, 12);
      } else {
        differentialArchive(c);
      }
      break;
    case 4:
      if (!added_ && tableName(5)) {
        if (panel.Check9(0).isChecked()) backupEntry(c);
        if (panel.Check8(0).isChecked()) compactionEntry(c);
      }
      break;
    case 6:
      if (added_ || tableName(7)) {
        backupEntry(c);
        compactionEntry(c);
      }
      break;
    case 11:
      addedOrUpdate(c, 13);
      break;
    case 61:
      addedOrUpdate(c, 18);
      break;
    case 13:
    case 63:
      break;
    case 14:
    case 64:
      backupEntry(c);
      compactionEntry(c);
      break;
    case 21:
      unitPriceSource(c);
      break;
    case 24:
    case 25:
      unitPriceTarget(c);
      break;
    case 41:
    case 321:
    case 331:
      sourceWithRefusal(c);
      if (readSize(c.path, c.col) && isReadOnly(c.path)) line(13, c.col);
      break;
    case 301:
      sourceWithRefusal(c);
      readSize(c.path, c.col);
      break;
    case 311:
      restoreArchive(c);
      break;
    default:
      warn(19, QStringLiteral("right$(fis, 4)"), c.path.right(4));
      break;
  }
}

bool GridCheck::tableName(int col) {
  table_ = text(col).toUpper();
  if (table_.isEmpty()) {
    line(17, col);
    return false;
  }
  return true;
}

void GridCheck::sourceEntry(const Cell& c) {
  sources_.insert(c.short_);
  run_.files += c.path + QLatin1Char('|');
}

bool GridCheck::sourceWithRefusal(const Cell& c) {
  if (sources_.contains(c.short_)) {
    line(12, c.col);
    return false;
  }
  sourceEntry(c);
  return true;
}

void GridCheck::sourceWithoutRefusal(const Cell& c) {
  if (sources_.contains(c.short_) || !readSize(c.path, c.col)) return;
  sourceEntry(c);
}

// A failed read gives the code -2 line of the column.
bool GridCheck::readSize(const QString& path, int col) {
  qint64 size = 0;
  int code = 0;
  M000FilSize(path, size, code, false, sub_);
  if (code != 0 && !(code == text::kErrPermission && refused(col, path))) line(-2, col);
  return code == 0;
}

void GridCheck::combination(const Cell& c) {
  const QString key = c.short_ + QLatin1Char(';') + table_ + QLatin1Char(';') +
                      M000ShortPath(text(4)) + QLatin1Char(';') + text(5).toUpper();
  if (pairs_.contains(key)) {
    line(12, c.col);
  } else {
    pairs_.insert(key);
  }
}

void GridCheck::pairing(const Cell& c) {
  const QString key = c.short_ + QLatin1Char(';') + M000ShortPath(text(4));
  if (pairs_.contains(key)) {
    line(18, 4);
  } else {
    pairs_.insert(key);
  }
}

// The database the source brings ("" after a failed probe or an unknown extension).
QString GridCheck::probeByExtension(const Cell& c, int number) {
  const QString ext = c.short_.right(4).toLower();
  const QString name = QFileInfo(c.path).fileName();
  if (ext == QStringLiteral(".lzh")) {
    const QString database = name.left(name.size() - 3) + QStringLiteral("mdb");
    uint32_t handle = 0;
    lha::Entry entry;
    int code = 0;
    M000LzhChk(false, c.path, database, handle, entry, code, false, sub_);
    if (code != 0) {
      line(-2, c.col);
      return QString();
    }
    return database;
  }
  if (ext == QStringLiteral(".mdb")) {
    return readSize(c.path, c.col) ? name : QString();
  }
  const QString blanks = number == 18 ? QStringLiteral("  ") : QStringLiteral(" ");
  warn(number, QStringLiteral("strconv(right$(fis, 4), vblowercase)") + blanks, ext);
  return QString();
}

void GridCheck::backupEntry(const Cell& c) {
  if (backups_.contains(c.short_)) return;
  if (isReadOnly(c.path)) line(13, c.col);
  if (!readSize(c.path, c.col)) return;
  backups_.insert(c.short_);
  run_.backups += c.path + QLatin1Char('|');
}

void GridCheck::compactionEntry(const Cell& c) {
  if (compactions_.contains(c.short_)) return;
  compactions_.insert(c.short_);
  run_.compactions += c.path + QLatin1Char('|');
}

// A database of the source's name already in the copy folder is replaced by the run.
void GridCheck::copyTarget(const Cell& c, const QString& database) {
  if ((run_.ind != 1 && run_.ind != 2) || run_.copyFolder.isEmpty() || database.isEmpty()) return;
  const QString target = run_.copyFolder + QLatin1Char('/') + database;
  if (fsofileexist(target) == 0) return;
  if (!readSize(target, c.col)) return;
  const QString short_ = M000ShortPath(target);
  PanelModel& panel = g().panel;
  if ((run_.ind == 2 || panel.Check9(run_.ind).isChecked()) && !backups_.contains(short_)) {
    backups_.insert(short_);
    run_.backups += target + QLatin1Char('|');
  }
  if (run_.ind == 1 && panel.Check8(1).isChecked() && !compactions_.contains(short_)) {
    compactions_.insert(short_);
    run_.compactions += target + QLatin1Char('|');
  }
}

void GridCheck::differentialArchive(const Cell& c) {
  if (!tableName(2)) return;
  combination(c);
  if (sources_.contains(c.short_)) return;
  sourceEntry(c);
  const QString database = QFileInfo(c.path).fileName().left(4) + QStringLiteral(".mdb");
  uint32_t handle = 0;
  lha::Entry entry;
  int code = 0;
  M000LzhChk(false, c.path, database, handle, entry, code, false, sub_);
  if (code != 0) line(-2, c.col);
}

void GridCheck::addedOrUpdate(const Cell& c, int number) {
  pairing(c);
  if (sources_.contains(c.short_)) return;
  sourceEntry(c);
  const QString database = probeByExtension(c, number);
  if (c.short_.right(4).toLower() == QStringLiteral(".lzh")) copyTarget(c, database);
}

void GridCheck::unitPriceSource(const Cell& c) {
  kind_ = m000sschk(true, 0, c.path);
  switch (kind_) {
    case kYearlyBasePrices:
    case kYearlyRentalPrices: {
      sourceWithRefusal(c);
      const QString database = probeByExtension(c, 14);
      if (text(4).isEmpty()) copyTarget(c, database);
      break;
    }
    case kBasePrices:
    case kPriceTable:
    case kUserBasePrices:
    case kUserPriceTable:
    case kUserPricePattern:
      pairing(c);
      sourceWithoutRefusal(c);
      break;
    case kNoSuchFile:
    case kNoUnitPriceFile:
      break;
    default:
      warn(15, QStringLiteral("right$(fis, 4)"), c.path.right(4));
      break;
  }
}

void GridCheck::unitPriceTarget(const Cell& c) {
  PanelModel& panel = g().panel;
  const bool standard = c.col == 4;
  switch (kind_) {
    case kYearlyBasePrices:
    case kYearlyRentalPrices:
      if (!standard) break;
      backupEntry(c);
      if (panel.Check8(2).isChecked()) compactionEntry(c);
      break;
    case kBasePrices:
    case kUserBasePrices:
      if (!standard || panel.Check9(2).isChecked()) backupEntry(c);
      if (!standard || panel.Check8(2).isChecked()) compactionEntry(c);
      break;
    case kUserPricePattern:
      backupEntry(c);
      break;
    default:
      warn(standard ? 16 : 17, QStringLiteral("tan"), QString::number(kind_));
      break;
  }
}

void GridCheck::restoreArchive(const Cell& c) {
  sourceWithRefusal(c);
  const bool withManifest = run_.restoreFolder == QStringLiteral("|");
  QStringList manifest;
  if (withManifest) {
    uint32_t handle = 0;
    lha::Entry entry;
    int code = 0;
    M000LzhChk(false, c.path, QStringLiteral("VqBack.Txt"), handle, entry, code, false, sub_);
    if (code != 0) {
      line(-2, c.col);
      return;
    }
    const QString temp = g().strAppPath + QStringLiteral("/Temp");
    os::makeFolders(temp);
    // A folder of the check's own: a file of that name in Temp, which a link may have put among
    // the user's files, stays as it is.
    const os::StagingFolder own(os::resolvePath(temp), os::Staging::BackupCheck);
    if (!own.refusedLink().isEmpty()) {
      sub_ = own.errorString();
      line(-2, c.col);
      return;
    }
    if (!own.isValid()) {
      line(14, c.col);
      return;
    }
    own.settleOwnership();
    const QString extracted = own.filePath(QStringLiteral("VqBack.Txt"));
    const QString command = QStringLiteral("E \"") + c.path + QStringLiteral("\" \"") + own.path() +
                            QStringLiteral("/\" VqBack.Txt -ncm");
    if (g().unlha.Unlha(command) != 0) {
      line(14, c.col);
      return;
    }
    QFile file(os::resolvePath(extracted));
    if (file.open(QIODevice::ReadOnly)) {
      for (const QString& l : text::fromCp932Lines(file.readAll())) {
        if (!l.isEmpty()) manifest << l;
      }
    }
    file.close();
  }
  if (!walkArchive(c, manifest, withManifest) || !withManifest || restoreCanAsk()) return;
  // With nobody to answer the restore's question, an archive naming places outside that it
  // does not trust is refused here, before anything of it is written.
  const QStringList places = untrustedPlaces(c.path, manifest);
  if (!places.isEmpty()) {
    sub_ = outsideRefusal(places);
    line(19, c.col, c.path);
  }
}

// False when the archive does not fit its manifest.
bool GridCheck::walkArchive(const Cell& c, QStringList& manifest, bool withManifest) {
  bool fits = true;
  uint32_t handle = 0;
  lha::Entry entry;
  int code = 0;
  M000LzhChk(true, c.path, QStringLiteral("*.*"), handle, entry, code, false, sub_);
  if (code != 0) {
    line(-2, c.col);
    fits = false;
  } else {
    qsizetype next = 0;
    do {
      QString name = entry.name;
      const qsizetype nul = name.indexOf(QChar(0));
      if (nul >= 0) name.truncate(nul);
      if (name.toLower() == QStringLiteral("vqback.txt")) break;
      if (withManifest) {
        const std::optional<ManifestLine> parsed =
            next < manifest.size() ? parseManifestLine(manifest.at(next)) : std::nullopt;
        // Where each file may go back to is judged after the walk when nobody can answer the
        // restore's question, and by the restore itself as it writes.
        if (!parsed || parsed->entry != name.left(4)) {
          line(15, c.col);
          fits = false;
          break;
        }
        ++next;
      }
    } while (g().unlha.UnlhaFindNext(handle, entry) == 0);
  }
  if (handle != 0) g().unlha.UnlhaCloseArchive(handle);
  return fits;
}

}  // namespace

void checkFileGrid(CheckRun& run) {
  GridCheck check(run);
  check.checkRows();
}

}  // namespace vqm
