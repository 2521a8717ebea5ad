/*
 * Lists the data sets a yearly unit-price file offers as candidates of one tab, leaving out those
 * already chosen. s000dat opens the file in the scratch slot, and scanRows walks the file's
 * directory rows of the tab's kind into a Scan, checking each row's data version. listCandidates
 * then turns the Scan into rows of grids.SS[tab]. The file is closed before any version mismatch
 * is told, and the caller's path is emptied unless the scan ended Ok.
 */
#include "syssettings/s000dat.h"

#include "common/forms.h"
#include "common/logs.h"
#include "common/programs.h"
#include "common/slots.h"
#include "common/state.h"
#include "common/version.h"

#include "db/db.h"

#include <QCoreApplication>
#include <QStringList>

namespace vqm {
namespace {

enum class FileState { None, Ok, Older, Newer };

struct Offered {
  QString name;
  QString middle;
};

struct Scan {
  FileState state = FileState::None;
  qint16 version = 0;
  std::vector<Offered> offered;
};

const QString kVersionUpProgram = QStringLiteral("VQV.EXE");

// The kind word and the version-up program's code of a tab.
QString kindWord(int tab) {
  return tab == kBaseTab ? QStringLiteral("標準基礎") : QStringLiteral("標準損料");
}
QString versionUpCode(int tab) {
  return tab == kBaseTab ? QStringLiteral("ksob") : QStringLiteral("sonb");
}

// Reads the directory rows of the kind into scan; stops at the first key of another layout
// or at the first row of another data version.
void scanRows(db::Recordset& rs, int tab, Scan& scan) {
  const QString tag = tab == kBaseTab ? QStringLiteral("DATB??????") : QStringLiteral("DATB????");
  rs.seek(QStringLiteral(">="),
          {tab == kBaseTab ? QStringLiteral("基礎_") : QStringLiteral("損料_")});
  while (!rs.noMatch() && !rs.eof()) {
    const QString key = rs.value(QStringLiteral("A000")).toString();
    if (!isDataSetKey(key, tab)) return;
    // The version is kept in the Scan even on a mismatch, so the message can show the version the
    // file holds.
    scan.version = static_cast<qint16>(snull(slotScratch, QStringLiteral("I000")).toInt());
    qint16 expected = 1;
    const int compared = databaseversion(tag, scan.version, expected);
    // Nonzero means the row's version differs; a negative result counts as older data, a positive
    // one as newer, and either ends the scan with the sets gathered so far left unused.
    if (compared != 0) {
      scan.state = compared < 0 ? FileState::Older : FileState::Newer;
      return;
    }
    scan.state = FileState::Ok;
    QString shown;
    // Only keys with data-set numbers whose name offeredName accepts become offered sets; other
    // rows of the kind still set the state to Ok.
    if (hasDataSetNumbers(key, tab) &&
        offeredName(snull(slotScratch, QStringLiteral("M000")).toString(), tab, shown)) {
      scan.offered.push_back({shown, keyMiddle(key, tab)});
    }
    rs.seek(QStringLiteral(">"), {key});
  }
}

bool chosen(const SettingGrids& grids, int tab, bool automatic, const QString& path,
            const QString& tableId) {
  // Automatic mode looks up the stored settings by path and table id through index Key02, then
  // restores the recordset's former index.
  if (automatic) {
    db::Recordset& rs = g().rsSlot[slotSys];
    const QString index = rs.index();
    rs.setIndex(QStringLiteral("Key02"));
    rs.seek(QStringLiteral("="), {path, tableId});
    const bool found = !rs.noMatch();
    rs.setIndex(index);
    return found;
  }
  // Manual mode looks only at column 3 of the settings grid, so a table id already set from any
  // file counts as chosen; an empty id never matches.
  const ui::Sheet& settings = grids.SS0[tab];
  for (int row = 1; row <= settings.MaxRows(); ++row) {
    const QString id = settings.GetText(3, row);
    if (!id.isEmpty() && id == tableId) return true;
  }
  return false;
}

void addCandidate(SettingGrids& grids, int tab, bool automatic, const QString& path,
                  const Offered& set) {
  const QString tableId = tableIdOfMiddle(set.middle, tab);
  if (chosen(grids, tab, automatic, path, tableId)) return;
  ui::Sheet& candidates = grids.SS[tab];
  // Each candidate is appended: with 2 rows the new one goes to row 3, columns 1 to 3 holding the
  // shown name, table id and path.
  const int row = candidates.MaxRows() + 1;
  candidates.setMaxRows(row);
  candidates.SetText(1, row, set.name);
  candidates.SetText(2, row, tableId);
  candidates.SetText(3, row, path);
}

// The file stays registered as a source only when it offered something.
void listCandidates(SettingGrids& grids, int tab, bool automatic, const QString& path, Scan& scan,
                    QString& name, QString& key) {
  if (scan.state != FileState::Ok) return;
  if (scan.offered.empty()) {
    traceput(QStringLiteral(",[S000Dat]対象ﾃﾞｰﾀなし(") + path + QLatin1Char(')'));
    scan.state = FileState::None;
    return;
  }
  traceput(QStringLiteral(",[S000Dat]対象ﾃﾞｰﾀ(") + path + QStringLiteral(") TblCou=") +
           QString::number(scan.offered.size()));
  // With several offered sets, name and key stay as the caller passed them.
  if (scan.offered.size() == 1) {
    name = scan.offered.front().name;
    key = scan.offered.front().middle;
  }
  for (const Offered& set : scan.offered) addCandidate(grids, tab, automatic, path, set);
}

QString versionText(FileState state, int tab, const QString& path, qint16 version) {
  const QString first = state == FileState::Older
                            ? QStringLiteral("現在のｼｽﾃﾑﾊﾞｰｼﾞｮﾝに対応していない、古いﾊﾞｰｼﾞｮﾝの")
                            : QStringLiteral("現在のｼｽﾃﾑﾊﾞｰｼﾞｮﾝが対応していない、新しいﾊﾞｰｼﾞｮﾝの");
  const QString last =
      state == FileState::Older
          ? QStringLiteral("対象ﾃﾞｰﾀのﾊﾞｰｼﾞｮﾝｱｯﾌﾟを実行しますか。")
          : QStringLiteral(
                "起動ﾒﾆｭｰよりﾒﾝﾃﾅﾝｽを実行してｼｽﾃﾑ更新によって最新のｼｽﾃﾑにﾊﾞｰｼﾞｮﾝｱｯﾌﾟ"
                "してください。");
  return first + kindWord(tab) + QStringLiteral("ﾃﾞｰﾀです。") + QLatin1Char('\r') +
         QStringLiteral("現在　 ｼｽﾃﾑﾊﾞｰｼﾞｮﾝ：") + programVersion() + QLatin1Char('\r') +
         QStringLiteral("対象　 ﾃﾞｰﾀ[") + path + QStringLiteral("]   ﾊﾞｰｼﾞｮﾝ：") +
         QString::number(version) + QLatin1Char('\r') + last;
}

// Older data: the user may have the version-up program convert the file, which is closed by
// now; newer data: only the system update helps.
void tellVersion(FileState state, int tab, const QString& path, qint16 version) {
  ProcessState& s = g();
  const QString text = versionText(state, tab, path, version);
  s.boxes.beep();
  if (state == FileState::Newer) {
    s.boxes.show(text, ui::vbInformation, QStringLiteral("確認[VQM]"));
    return;
  }
  // Yes starts the version-up program with the tab's code and the path, e.g. "Sksob" and three
  // spaces before the path for base prices; any answer other than Yes or No goes to msgwarnSelect.
  const int answer = s.boxes.show(text, ui::vbYesNo, QStringLiteral("確認"));
  if (answer == ui::vbYes) {
    const QString argument =
        QStringLiteral("S") + versionUpCode(tab) + QStringLiteral("   ") + path;
    if (!startSuiteProgram(kVersionUpProgram, {argument})) {
      s.boxes.beep();
      s.boxes.show(kVersionUpProgram + QStringLiteral("を起動できません。"), ui::vbCritical,
                   QStringLiteral("確認"));
    }
  } else if (answer != ui::vbNo) {
    msgwarnSelect(QStringLiteral("vqms000"), 2, QStringLiteral("s000dat"), QStringLiteral("act"),
                  QString::number(answer));
  }
}

}  // namespace

void s000dat(SettingGrids& grids, int kind, bool automatic, QString& path, QString& name,
             QString& key) {
  // Kinds 1, 21 and 31 return silently, and any other kind but the two file kinds is warned about;
  // neither case touches the grids or the path.
  if (kind != kBaseFileKind && kind != kRentalFileKind) {
    if (kind != 1 && kind != 21 && kind != 31) {
      msgwarnSelect(QStringLiteral("vqms000"), 1, QStringLiteral("s000dat"), QStringLiteral("ind"),
                    QString::number(kind));
    }
    return;
  }
  const int tab = tabOfFileKind(kind);
  Scan scan;
  try {
    // Sets found before a read error are dropped, since the None state makes listCandidates return
    // at once.
    scanRows(openYearlyData(slotScratch, path), tab, scan);
  } catch (const text::RuntimeError&) {
    // A file that cannot be read offers nothing.
    scan.state = FileState::None;
  }
  try {
    listCandidates(grids, tab, automatic, path, scan, name, key);
  } catch (...) {
    closeYearlyData(slotScratch);
    throw;
  }
  closeYearlyData(slotScratch);
  if (scan.state == FileState::Older || scan.state == FileState::Newer) {
    tellVersion(scan.state, tab, path, scan.version);
  }
  if (scan.state != FileState::Ok) path.clear();
}

}  // namespace vqm
