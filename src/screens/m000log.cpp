/*
 * Shows and maintains the processing log kept in table T000 of Vqm.Mdb. Each entry point opens the
 * database and the table into slotLogView, works through logRs(), and closes both before
 * returning. m000log picks a run with chooseRun, fills grid 99 with that run's records, and stores
 * the run in the grid's tag for the next older or newer step. failureLines collects a run's
 * failing records as text, M000LogRange presets and shows the deletion window, and M000LogDel
 * deletes a date range and then redisplays the grid.
 */
#include "screens/m000log.h"

#include "common/forms.h"
#include "common/placement.h"
#include "common/slots.h"
#include "common/state.h"
#include "screens/m012f.h"

#include "db/db.h"
#include "text/error.h"
#include "ui/msgbox.h"
#include "ui/sheet.h"

#include <functional>
#include <vector>

namespace vqm {
namespace {

// Used for both key parts in seeks, so that a search reaches past every sequence of a run.
constexpr qint32 kAbove = 999999999;
constexpr int kLogGrid = 99;

db::Recordset& logRs() { return g().rsSlot[slotLogView]; }

QString statusText(qint64 status) {
  switch (status) {
    case 0:
      return QStringLiteral("正常");
    case 1:
      return QStringLiteral("異常");
    case 2:
      return QStringLiteral("状態");
    default:
      return QString();
  }
}

QString kindText(qint64 kind) {
  switch (kind) {
    case 0:
      return QStringLiteral("差分更新");
    case 1:
      return QStringLiteral("標準改訂");
    case 2:
      return QStringLiteral("単価改訂");
    case 4:
      return QStringLiteral("自動ﾊﾞｯｸｱｯﾌﾟ");
    case 30:
      return QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ");
    case 31:
      return QStringLiteral("ﾘｽﾄｱ");
    case 32:
      return QStringLiteral("ﾌｧｲﾙ削除");
    case 33:
      return QStringLiteral("最適化");
    default:
      return QString();
  }
}

// A null field gives an empty string.
QString textOf(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// The log keeps its dates as text, as M000LogAdd wrote them.
QString dayText(const QVariant& v) { return textOf(v).trimmed(); }

// One log record as the grid's ten cells.
QStringList cellsOfRecord() {
  const db::Recordset& rs = logRs();
  // The order follows the headings set by logGridDesign; status and kind are read through snull
  // and turned into their texts, and unknown codes give an empty cell.
  return {textOf(rs.value(QStringLiteral("L000"))),
          textOf(rs.value(QStringLiteral("L001"))),
          statusText(snull(slotLogView, QStringLiteral("I001")).toLongLong()),
          dayText(rs.value(QStringLiteral("D000"))),
          kindText(snull(slotLogView, QStringLiteral("I000")).toLongLong()),
          textOf(rs.value(QStringLiteral("A010"))),
          textOf(rs.value(QStringLiteral("A011"))),
          textOf(rs.value(QStringLiteral("A012"))),
          textOf(rs.value(QStringLiteral("M010"))),
          textOf(rs.value(QStringLiteral("M011")))};
}

// A failing step is passed over, without a message, and the routine goes on.
void quietly(const std::function<void()>& step) {
  // Only text::RuntimeError is swallowed; any other exception still propagates.
  try {
    step();
  } catch (const text::RuntimeError&) {
  }
}

bool seek(const QString& op, qint32 run, qint32 sequence) {
  // The key is the pair of run and sequence; noMatch after the seek reports failure.
  logRs().seek(op, {run, sequence});
  return !logRs().noMatch();
}

qint32 runOfRecord() { return logRs().value(QStringLiteral("L000")).toInt(); }

void noMoreBox(const QString& text) {
  g().boxes.beep();
  g().boxes.show(text, ui::vbOKOnly | ui::vbExclamation, QStringLiteral("確認"));
}

struct Choice {
  qint32 run = 0;
  bool found = false;  // the table stands on the run's first record
};

// tag holds the run shown in the grid, and an empty tag reads as 0.
Choice chooseRun(int index, const QString& tag) {
  const qint32 current = tag.toInt();
  Choice c;
  switch (index) {
    case 0:
      // Seeking at or below the highest pair lands on the last key; the second seek then moves to
      // that run's first record.
      if (seek(QStringLiteral("<="), kAbove, kAbove)) {
        c.run = runOfRecord();
        c.found = seek(QStringLiteral(">="), c.run, 0);
      }
      return c;
    case 30:
      // The last record before the current run's first record belongs to the previous run; e.g.
      // with runs 4, 5 and 7 and run 5 shown, this gives 4.
      if (seek(QStringLiteral("<"), current, 0)) {
        c.run = runOfRecord();
      } else if (!tag.isEmpty()) {
        noMoreBox(QStringLiteral("これより古いログはありません。"));
        c.run = current;
      }
      c.found = seek(QStringLiteral(">="), c.run, 0);
      return c;
    case 31:
      // Seeking past every sequence of the current run lands on the first record of the next run,
      // e.g. 7 after 5, which is already that run's first record.
      if (seek(QStringLiteral(">="), current, kAbove)) {
        c.run = runOfRecord();
        c.found = true;
        return c;
      }
      if (!tag.isEmpty()) {
        noMoreBox(QStringLiteral("これより新しいログはありません。"));
        c.run = current;
      }
      c.found = seek(QStringLiteral(">="), c.run, 0);
      return c;
    default:
      // Any other index warns and returns run 0 with found false, which leaves the grid empty.
      msgwarnSelect(QStringLiteral("vqmm000"), 35, QStringLiteral("m000log"),
                    QStringLiteral("index"), QString::number(index));
      return c;
  }
}

void setUpColumns(ui::Sheet& grid) {
  // Columns 6 to 10 wrap their text, and columns 8 to 10 get widths that replace those set by
  // logGridDesign.
  grid.setColMultiLine(6, true);
  grid.setColMultiLine(7, true);
  const int widths[] = {2000, 2340, 7000};
  for (int i = 0; i < 3; ++i) {
    grid.setColMultiLine(8 + i, true);
    grid.setColWidthTwips(8 + i, widths[i]);
  }
}

void fill(ui::Sheet& grid, const Choice& choice) {
  std::vector<QStringList> rows;
  if (choice.found) {
    db::Recordset& rs = logRs();
    // Reading stops at the end of the table or at the first record of another run.
    while (!rs.eof() && runOfRecord() == choice.run) {
      rows.push_back(cellsOfRecord());
      rs.moveNext();
    }
  }
  // The row count is set before any text is written; a choice with nothing found leaves the grid
  // with no rows.
  grid.setMaxRows(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int col = 1; col <= rows[r].size(); ++col) grid.SetText(col, r + 1, rows[r][col - 1]);
    // Each row grows to the height of its tallest wrapped text.
    grid.setRowHeightTwips(r + 1, grid.maxTextRowHeightTwips(r + 1));
  }
}

void closeLogView() {
  int err = 0;
  QString msg;
  // A slot is closed only when it is set and open, so calling this with nothing open does nothing.
  if (logRs().isSet() && logRs().isOpen()) rsclose(slotLogView, err, false, msg);
  if (g().dbSlot[slotLogView].isSet() && g().dbSlot[slotLogView].isOpen()) {
    dbclose(slotLogView, err, false, msg);
  }
}

bool openLogView(bool show, int& err, QString& msg) {
  closeLogView();
  err = 0;
  dbopen(g().strAppPath + QStringLiteral("/Vqm.Mdb"), slotLogView, false, err, show, msg);
  if (err != 0) return false;
  rsopen(QStringLiteral("T000"), slotLogView, slotLogView, err, show, msg);
  if (err != 0) {
    // When the table fails to open, the database is closed too.
    closeLogView();
    return false;
  }
  return true;
}

}  // namespace

void logGridDesign(ui::Sheet& grid) {
  struct Column {
    const char16_t* heading;
    int width;  // twips; 0 the grid's default
  };
  static constexpr Column kColumns[] = {
      {u"実行回数", 0}, {u"処理No", 840},   {u"区分", 720},     {u"実行日", 1260},
      {u"処理", 0},     {u"ﾌｧｲﾙ名", 2340},  {u"ﾃｰﾌﾞﾙ名", 2340}, {u"ﾚｺｰﾄﾞID", 1440},
      {u"ﾛｸﾞ", 1200},   {u"ｴﾗｰ内容", 5400},
  };
  grid.setMaxCols(static_cast<int>(std::size(kColumns)));
  // Row 0 holds the headings; data rows start at 1.
  grid.setMaxRows(0);
  for (int col = 1; col <= grid.MaxCols(); ++col) {
    const Column& c = kColumns[col - 1];
    grid.SetText(col, 0, QString::fromUtf16(c.heading));
    // A width of zero keeps the grid's default; m000log later fits columns 1 to 5 to their text.
    if (c.width > 0) grid.setColWidthTwips(col, c.width);
  }
}

void m000log(int index) {
  int err = 0;
  QString msg;
  // If the log cannot be opened, the grid is left as it was.
  if (!openLogView(true, err, msg)) return;
  ui::Sheet& grid = g().panel.SS(kLogGrid);
  Choice choice;
  // A failing choice leaves run 0 with found false, so the grid is emptied and its tag becomes 0.
  quietly([&] { choice = chooseRun(index, grid.Tag()); });
  g().intSsSort.at(kLogGrid) = -11;
  quietly([&] { setUpColumns(grid); });
  // The tag is the starting point for the next older (30) or newer (31) step.
  grid.setTag(QString::number(choice.run));
  // Redrawing stays off while rows are written and widths are fitted.
  grid.setReDraw(false);
  quietly([&] { fill(grid, choice); });
  // The columns without a width of their own, and the date with its time, show their texts
  // whole.
  for (int col = 1; col <= 5; ++col) grid.fitColWidth(col);
  grid.setReDraw(true);
  closeLogView();
}

QStringList failureLines(qint32 run) {
  int err = 0;
  QString msg;
  // If the log cannot be opened, the list is empty.
  if (!openLogView(false, err, msg)) return {};
  QStringList lines;
  quietly([&] {
    if (!seek(QStringLiteral(">="), run, 0)) return;
    for (db::Recordset& rs = logRs(); !rs.eof() && runOfRecord() == run; rs.moveNext()) {
      // Only records with status 1, shown as 異常, are collected.
      if (snull(slotLogView, QStringLiteral("I001")).toLongLong() != 1) continue;
      QString line = cellsOfRecord().join(QStringLiteral(" | "));
      // Line breaks inside cells become spaces, with CR LF handled first so it gives a single
      // space; this keeps each record on one line.
      line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
      line.replace(QLatin1Char('\r'), QLatin1Char(' '));
      line.replace(QLatin1Char('\n'), QLatin1Char(' '));
      lines << line;
    }
  });
  closeLogView();
  return lines;
}

namespace {

void rangeBox(const QString& text, int icon, const QString& title) {
  g().boxes.beep();
  g().boxes.show(text, ui::vbOKOnly | icon, title);
}

// A failure of the range window's preparation: the step's text and the service's message.
void rangeFailure(const QString& text) {
  // Closing after the box means every failure path leaves the slot closed.
  rangeBox(text, ui::vbCritical | ui::vbMsgBoxHelpButton, QStringLiteral("確認[VQM]"));
  closeLogView();
}

void delBox(const QString& text) { rangeBox(text, ui::vbExclamation, QStringLiteral("確認[VQM]")); }

// The day of a record's date text; invalid for a text that holds none.
QDate dayOfRecord() {
  // Only the first ten characters are read, so "2024/04/01 12:00:00" gives 2024-04-01; shorter
  // text or another format gives an invalid date.
  return QDate::fromString(textOf(logRs().value(QStringLiteral("D000"))).trimmed().left(10),
                           QStringLiteral("yyyy/MM/dd"));
}

// The preset of a date input: a record without a readable day gives today.
QDate presetDay() {
  const QDate day = dayOfRecord();
  return day.isValid() ? day : g().clock->now().date();
}

}  // namespace

void M000LogRange() {
  int err = 0;
  QString msg;
  const QString path = g().strAppPath + QStringLiteral("/Vqm.Mdb");
  closeLogView();
  dbopen(path, slotLogView, false, err, false, msg);
  if (err != 0) {
    rangeFailure(QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ [") + path +
                 QStringLiteral("] のｵｰﾌﾟﾝに失敗しました。 [") + msg + QStringLiteral("]"));
    return;
  }
  rsopen(QStringLiteral("T000"), slotLogView, slotLogView, err, false, msg);
  if (err != 0) {
    rangeFailure(QStringLiteral("ﾃｰﾌﾞﾙ [T000] のｵｰﾌﾟﾝに失敗しました。 [") + msg +
                 QStringLiteral("]"));
    return;
  }
  // A nonzero result from rsmovefirst is reported as no data.
  if (rsmovefirst(slotLogView) != 0) {
    rangeFailure(QStringLiteral("ﾃﾞｰﾀはありません"));
    return;
  }
  M012F window;
  forml(&window, QStringLiteral("Mainte.M012"));
  try {
    // The first record's day presets the start and the last record's day presets the end, both
    // taken in the table's order.
    window.ImDate(0).setDate(presetDay());
    logRs().moveLast();
    window.ImDate(1).setDate(presetDay());
  } catch (const text::RuntimeError& e) {
    // A read failure is shown, and the window still opens with whatever presets were already set.
    rangeBox(e.description(), ui::vbCritical | ui::vbMsgBoxHelpButton, QStringLiteral("確認[VQM]"));
  }
  // The log is closed before the window is shown; M000LogDel opens it again.
  rsclose(slotLogView, err, false, msg);
  if (err != 0) {
    rangeFailure(QStringLiteral("ﾃｰﾌﾞﾙのｸﾛｰｽﾞに失敗しました。 ｲﾝﾃﾞｯｸｽ=19 [") + msg +
                 QStringLiteral("]"));
    return;
  }
  dbclose(slotLogView, err, false, msg);
  if (err != 0) {
    rangeFailure(QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙのｸﾛｰｽﾞに失敗しました。 ｲﾝﾃﾞｯｸｽ=19 [") + msg +
                 QStringLiteral("]"));
    return;
  }
  g().boxes.exec(window);
}

void M000LogDel(M012F& window) {
  const QDate start = window.ImDate(0).date();
  const QDate end = window.ImDate(1).date();
  // An inverted range is refused before the database is touched.
  if (start > end) {
    delBox(QStringLiteral("削除範囲の設定が不正です。"));
    return;
  }
  int err = 0;
  QString msg;
  closeLogView();
  dbopen(g().strAppPath + QStringLiteral("/Vqm.Mdb"), slotLogView, false, err, false, msg);
  if (err != 0) {
    delBox(QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙのｵｰﾌﾟﾝに失敗しました。"));
    return;
  }
  rsopen(QStringLiteral("T000"), slotLogView, slotLogView, err, false, msg);
  if (err != 0) {
    delBox(QStringLiteral("ﾃｰﾌﾞﾙのｵｰﾌﾟﾝに失敗しました。"));
    closeLogView();
    return;
  }
  quietly([&] {
    db::Recordset& rs = logRs();
    // The seek uses the start day as yyyy/MM/dd text and lands on the first key at or after it.
    rs.setIndex(QStringLiteral("Key01"));
    rs.seek(QStringLiteral(">="), {start.toString(QStringLiteral("yyyy/MM/dd"))});
    if (rs.noMatch()) return;
    while (!rs.eof()) {
      const QDate day = dayOfRecord();
      // The scan ends at the first record whose day is not between start and end.
      if (day < start || day > end) break;
      int delErr = 0;
      rsdelete(slotLogView, delErr, true, msg);
      // A record that cannot be deleted is reported once and passed.
      if (delErr != 0) delBox(QStringLiteral("ﾚｺｰﾄﾞの削除に失敗しました。"));
      // The scan moves on after each deletion, whether it succeeded or failed.
      rs.moveNext();
    }
  });
  // err is reset before each close, so a failure in one step is not reported by the next.
  err = 0;
  rsclose(slotLogView, err, false, msg);
  if (err != 0) delBox(QStringLiteral("ﾃｰﾌﾞﾙのｸﾛｰｽﾞに失敗しました。"));
  err = 0;
  dbclose(slotLogView, err, false, msg);
  if (err != 0) delBox(QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙのｸﾛｰｽﾞに失敗しました。"));
  // The grid is filled again with the newest run that remains.
  m000log(0);
}

}  // namespace vqm
