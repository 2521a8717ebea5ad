#include "screens/m001get.h"

#include "common/forms.h"
#include "common/logs.h"
#include "common/slots.h"
#include "common/state.h"
#include "screens/m001f.h"

#include "db/db.h"
#include "ui/grid.h"
#include "ui/msgbox.h"
#include "ui/sheet.h"

#include <QStringList>

#include <vector>

namespace vqm {
namespace {

const QString kData = QStringLiteral("Data");

bool systemTable(const db::Database& d, const QString& table) {
  return (d.tableAttributes(table) & db::kAttrSystem) != 0;
}

// The first table named exactly "Data" ("data" is another name here), or "".
QString dataTable(const db::Database& d) {
  for (const QString& name : d.tableNames()) {
    if (!systemTable(d, name) && name == kData) return name;
  }
  return QString();
}

bool seekKey(db::Recordset& rs, const QString& key) {
  rs.seek(QStringLiteral("="), {key});
  return !rs.noMatch();
}

// A group of characters is digits when it reads back as itself with its leading zeros: only
// decimal digits do.
bool digits(const QString& group, int length) {
  if (group.size() != length) return false;
  for (const QChar c : group) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  }
  return true;
}

// Where the parts of a data-set key stand (counted from 0).
struct DataSetKey {
  QString prefix;
  int firstDigits;  // after the prefix
  int secondDigits;
  int separator() const { return static_cast<int>(prefix.size()) + firstDigits; }
  int suffix() const { return separator() + 1 + secondDigits; }
};

const DataSetKey kBasePrice{QStringLiteral("基礎_"), 6, 7};
const DataSetKey kRentalPrice{QStringLiteral("損料_"), 4, 3};

// Only the unbroken run of well-formed keys from the first one at or after the prefix is
// looked at: a key of another form or suffix ends the search.
bool hasDataSet(db::Recordset& rs, const DataSetKey& form, const QString& suffix) {
  rs.seek(QStringLiteral(">="), {form.prefix});
  if (rs.noMatch()) return false;
  for (; !rs.eof(); rs.moveNext()) {
    const QString key = rs.value(QStringLiteral("A000")).toString();
    if (!key.startsWith(form.prefix) || key.mid(form.separator(), 1) != QLatin1String("_") ||
        key.mid(form.suffix()) != suffix) {
      return false;
    }
    const QString first = key.mid(static_cast<int>(form.prefix.size()), form.firstDigits);
    const QString second = key.mid(form.separator() + 1, form.secondDigits);
    if (digits(first, form.firstDigits) && digits(second, form.secondDigits)) return true;
  }
  return false;
}

// The markers of the standard (11) and user (12) data files.
bool sideMarked(db::Recordset& rs, const QString& first, const QString& second,
                const QString& suffix) {
  return seekKey(rs, first) || seekKey(rs, second) || hasDataSet(rs, kBasePrice, suffix) ||
         hasDataSet(rs, kRentalPrice, suffix);
}

QString singleMarker(int kind) {
  switch (kind) {
    case kKindDesign:
      return QStringLiteral("設計書");
    case kKindLearning:
      return QStringLiteral("学習");
    case kKindOther:
      return QStringLiteral("その他");
    case kKindLink:
      return QStringLiteral("基本_差分");
    default:
      return QString();
  }
}

// What one mode of m001get opens.
struct ModeRule {
  std::vector<int> kinds;  // tried in order while the password is refused
  bool exclusive;          // exclusive and read-only, else shared and writable
  QString kindWord;        // of the wrong-kind message
};

bool modeRule(int mode, ModeRule& rule) {
  const std::vector<int> dataFiles = {kKindDesign,   kKindStandard, kKindUser,
                                      kKindLearning, kKindOther,    kKindLink};
  switch (mode) {
    case -1:
      rule = {{kKindMaintenance}, true, QString()};
      rule.kinds.insert(rule.kinds.end(), dataFiles.begin(), dataFiles.end());
      return true;
    case 1:
      rule = {{kKindStandard}, true, QStringLiteral("標準")};
      return true;
    case 2:
      rule = {{kKindStandard, kKindUser}, true, QStringLiteral("標準ﾃﾞｰﾀまたはﾕｰｻﾞｰ")};
      return true;
    case 32:
      rule = {dataFiles, true, QString()};
      return true;
    case 34:
      rule = {{kKindStandard}, false, QStringLiteral("標準")};
      return true;
    default:
      return false;
  }
}

bool inList(const QString& name, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (name == QLatin1String(n)) return true;
  }
  return false;
}

// The tables of the update-information view only.
bool updateOnlyTable(const QString& name) {
  return inList(name, {"T150", "T151", "T152", "T153", "T160", "T161", "T162", "T163", "T170",
                       "T171", "T172", "T173", "T181", "T182"});
}

bool alwaysListed(const QString& name) {
  return inList(name, {"T116", "T126", "T146", "T156", "T166", "T176", "T186", "T216", "T226",
                       "T246", "T256", "T266", "T276", "T286"});
}

bool listed(const QString& name, int mode, int kind) {
  if (name == kData || name == QLatin1String("Lock")) return false;
  if (updateOnlyTable(name)) return mode == 34;
  if (alwaysListed(name)) return true;
  // A unit-price revision looks at a user data file only for its detail tables.
  return !(g().panel.Lab0 == 2 && kind == kKindUser);
}

QString descriptionOf(const db::Database& d, const QString& table) {
  const QString name = QStringLiteral("Description");
  return d.hasProperty(table, QString(), name) ? d.property(table, QString(), name).toString()
                                               : QString();
}

// The list's columns for a kind: names and titles for every kind, update numbers for the
// standard and maintenance data files.
void setColumns(ui::Grid& grid, int kind) {
  switch (kind) {
    case kKindDesign:
    case kKindUser:
    case kKindLearning:
    case kKindOther:
      grid.sheet().setMaxCols(2);
      break;
    case kKindMaintenance:
      grid.sheet().setMaxCols(3);
      break;
    case kKindLink:
      grid.setColumnHidden(2, true);
      break;
    default:
      break;
  }
}

// A database error of the work: its number and text are the result, and the work goes on.
void trapped(const text::RuntimeError& e, int& err, bool show, QString& msg) {
  err = e.number();
  msg = e.description();
  infoFailure(msg, show);
}

// Writes one row per listed table; the number of rows written.
int listTables(M001F& w, const db::Database& d, int mode, int kind, int& err, bool show,
               QString& msg) {
  ui::Sheet& ss = w.SS(0).sheet();
  const bool numbers = kind == kKindStandard || kind == kKindMaintenance;
  int row = 0;
  QStringList names;
  try {
    names = d.tableNames();
  } catch (const text::RuntimeError& e) {
    trapped(e, err, show, msg);
  }
  for (const QString& name : names) {
    try {
      if (systemTable(d, name) || !listed(name, mode, kind)) continue;
      const QString description = descriptionOf(d, name);
      ++row;
      if (row > ss.MaxRows()) ss.setMaxRows(row);
      ss.SetText(1, row, name);
      ss.SetText(2, row, description.mid(15));
      if (numbers) ss.SetText(3, row, description.left(4));
    } catch (const text::RuntimeError& e) {
      trapped(e, err, show, msg);
    }
  }
  return row;
}

// Tries the mode's kinds until one opens or a failure other than a refused password.
int openAsKind(const QString& path, const ModeRule& rule, int& err, QString& msg) {
  int kind = 0;
  for (const int k : rule.kinds) {
    kind = k;
    err = 0;
    dbopen(path, kind, rule.exclusive, err, false, msg);
    if (err != db::kErrWrongPassword) break;
  }
  return kind;
}

QString wrongKindText(const QString& path, const QString& kindWord) {
  const QString file =
      g().strProName + QStringLiteral("の") + kindWord + QStringLiteral("ﾃﾞｰﾀﾌｧｲﾙ");
  return QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ [") + path + QStringLiteral("] は") + file +
         QStringLiteral("ではありません。") + file + QStringLiteral("を選択して下さい。");
}

// A failure with a negative code of m001get: its text into msg, a box when asked.
void report(int err, const QString& path, int kind, const QString& kindWord, bool show,
            QString& msg) {
  switch (err) {
    case -1:
      msg = wrongKindText(path, kindWord);
      break;
    case -2:
      msg = openFailedText(path, msg);
      break;
    case -3:
      msg = closeFailedText(kind, msg);
      break;
    default:
      msg = QStringLiteral("予期しないｴﾗｰが起こりました。");
      break;
  }
  infoFailure(msg, show);
}

}  // namespace

QString openFailedText(const QString& path, const QString& reason) {
  return QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ [") + path + QStringLiteral("] のｵｰﾌﾟﾝに失敗しました。") +
         QLatin1Char('\r') + reason;
}

QString closeFailedText(int kind, const QString& reason) {
  return QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙのｸﾛｰｽﾞに失敗しました。 ｲﾝﾃﾞｯｸｽ=") + QString::number(kind) +
         QLatin1Char('\r') + reason;
}

void infoFailure(const QString& text, bool show) {
  try {
    logput(0, QStringLiteral("[差分情報]　") + text);
  } catch (const text::RuntimeError&) {
    // Without a text log the user still hears of it.
  }
  if (!show) return;
  g().boxes.beep();
  g().boxes.show(text, ui::vbOKOnly | ui::vbCritical | ui::vbMsgBoxHelpButton,
                 QStringLiteral("確認[VQM]"));
}

void m001chk(int kind, qint32& result, bool /*show*/, QString& /*msg*/) {
  db::Database& d = g().dbSlot.at(static_cast<std::size_t>(kind));
  const QString data = dataTable(d);
  bool known = true;
  if (!data.isEmpty()) {
    db::Recordset& rs = g().rsSlot[slotScratch];
    rs = d.openRecordset(data);
    rs.setIndex(QStringLiteral("Key00"));
    switch (kind) {
      case kKindDesign:
      case kKindLearning:
      case kKindOther:
      case kKindLink:
        if (!seekKey(rs, singleMarker(kind))) result = kind;
        break;
      case kKindStandard:
        if (!sideMarked(rs, QStringLiteral("基本_標準"), QStringLiteral("基礎追加名称"),
                        QStringLiteral("_標準"))) {
          result = kind;
        }
        break;
      case kKindUser:
        if (!sideMarked(rs, QStringLiteral("基本_ﾕｰｻﾞｰ"), QStringLiteral("書出_基礎単価_ﾕｰｻﾞｰ"),
                        QStringLiteral("_ﾕｰｻﾞｰ"))) {
          result = kind;
        }
        break;
      case kKindMaintenance:
        break;
      default:
        known = false;
        msgwarnSelect(QStringLiteral("vqmm001"), 1, QStringLiteral("m001chk"),
                      QStringLiteral("in0"), QString::number(kind));
        break;
    }
  }
  if ((data.isEmpty() || !known) && kind != kKindMaintenance) result = -1;
}

void m001get(M001F& w, const QString& path, int mode, int& err, bool show, QString& msg) {
  if (path.isEmpty()) {
    w.SS(0).sheet().setMaxRows(0);
    return;
  }
  ModeRule rule;
  if (!modeRule(mode, rule)) {
    msgwarnSelect(QStringLiteral("vqmm001"), 2, QStringLiteral("m001get"), QStringLiteral("mode"),
                  QString::number(mode));
    return;
  }
  const int kind = openAsKind(path, rule, err, msg);
  if (err != 0) {
    err = err == db::kErrWrongPassword ? -1 : -2;
    report(err, path, kind, rule.kindWord, show, msg);
    return;
  }
  qint32 result = 0;
  try {
    m001chk(kind, result, show, msg);
  } catch (const text::RuntimeError& e) {
    // A damaged table "Data": the file is no data file of the kind.
    trapped(e, err, show, msg);
  }
  if (result != 0 || err != 0) {
    err = -1;
    report(err, path, kind, rule.kindWord, show, msg);
    int closeErr = 0;
    QString closeMsg;
    dbclose(kind, closeErr, false, closeMsg);
    return;
  }
  msg.clear();
  w.Lab10 = kind;
  w.Txt10 = path;
  if (mode == -1) w.Txt11 = QStringLiteral("*");
  setColumns(w.SS(0), kind);
  const int rows =
      listTables(w, g().dbSlot.at(static_cast<std::size_t>(kind)), mode, kind, err, show, msg);
  w.SS(0).sheet().setMaxRows(rows);
  int closeErr = 0;
  QString closeMsg;
  dbclose(kind, closeErr, false, closeMsg);
  if (closeErr != 0) {
    err = -3;
    msg = closeMsg;
    report(err, path, kind, rule.kindWord, show, msg);
  }
}

}  // namespace vqm
