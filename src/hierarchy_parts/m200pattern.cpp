/*
 * Applies the pattern kinds to the installed file by running a pattern text through the sibling
 * component Show_Innsatu and then copying the detail rows it names. PatternRun holds one call's
 * state: the header and detail slot pairs, the error code and message collected by fail and the rs
 * helpers, and the work sheet that carries expanded records between steps. run drives steps, which
 * takes one of two paths. The district path expands the incoming text against the old one, writes
 * the header, may clear flagged rows, and copies all rows. The added path expands, extracts and
 * combines, then replaces each extracted code's rows. Every path ends in endRecord, which writes
 * one log record and sets intMainteErr.
 */
#include "hierarchy_parts/m200pattern.h"

#include "hierarchy_parts/m200log.h"
#include "hierarchy_parts/m200rows.h"

#include "common/forms.h"
#include "common/logs.h"
#include "common/progress.h"
#include "common/sibling.h"
#include "common/slots.h"
#include "common/state.h"
#include "common/texthelp.h"

#include "db/db.h"
#include "text/error.h"

#include <QDateTime>

namespace vqm {

namespace {

// Marks a failure of the component itself. endRecord then logs the component's own number and
// description and forces intMainteErr to this value.
constexpr int kComponentFailure = -10;
constexpr int kNoAnswer = -1;

const QString kExpand = QStringLiteral("パターン別に展開");
const QString kExtract = QStringLiteral("パターン抽出");
const QString kCombine = QStringLiteral("パターン結合");
const QString kDistrict = QStringLiteral("代理店");

struct KindConstants {
  qint32 book = 0;
  QString object;
  QString districtKey;
  QString addedKey;
};

// Gives the book number, object name and component keys for each kind. An unknown kind warns and
// yields zeroed constants, and the run goes on with them.
KindConstants constantsOf(int kind) {
  switch (kind) {
    case 31:
      return {2, QStringLiteral("Cyouhyou"), QStringLiteral("帳票_地区"), QStringLiteral("帳票")};
    case 32:
      return {3, QStringLiteral("CodeTukekae"), QStringLiteral("コード付替_地区"),
              QStringLiteral("コード付替")};
    default:
      msgwarnSelect(QStringLiteral("vqmm200"), 8, QStringLiteral("m200mnt"),
                    QStringLiteral("intla1"), QString::number(kind));
      return {};
  }
}

// The old split: an empty text has no parts.
QStringList partsOf(const QString& text, QChar separator) {
  // QString::split on an empty text returns one empty part. Returning none instead keeps an empty
  // answer from producing a record.
  return text.isEmpty() ? QStringList() : text.split(separator);
}

enum class Answer { Text, None, Failed };

// One call of the operation. A step that fails after the first component call ends it at the
// end record with that failure (a failed seek must never lead to writing the wrong rows);
// before, the failure goes to the caller.
class PatternRun {
 public:
  // Position 0 of each slot group is the header table and position 1 the detail table; the yield
  // clock starts at construction.
  PatternRun(int kind, const M200Slots& src, const M200Slots& tgt, const QString& targetFile,
             int intmode, WorkSheet& sheet)
      : kind_(kind),
        header_{src[0], tgt[0]},
        detail_{src[1], tgt[1]},
        targetFile_(targetFile),
        intmode_(intmode),
        sheet_(sheet),
        lastYield_(g().clock->now()) {}

  int run(int inttiku);

 private:
  struct Pair {
    int src;
    int tgt;
  };

  static db::Recordset& rs(int slot) { return g().rsSlot[static_cast<std::size_t>(slot)]; }
  static qint32 book(int slot) { return rs(slot).value(QStringLiteral("L000")).toInt(); }

  void steps(int inttiku);
  void dropPendingRows();
  bool district();
  bool added();
  bool expandFirst();
  bool extractAndCombine();
  bool replaceDetails();

  Answer ask(const QString& mode, const QString& key, const QString& data, const QString& extraKey,
             const QString& extraValue, QString& answer);
  bool answered(const QString& mode, const QString& key, const QString& data,
                const QString& extraKey, const QString& extraValue, QString& answer);
  bool noAnswer(const QString& mode);
  bool seekHeader(int slot) const;
  QString targetText() const;
  bool writeHeader(const QString& text);
  bool removeDistrictRows();
  bool copyDistrictRows();
  bool removeCode(const QString& code);
  bool copyCode(const QString& code);
  bool fail(qint32 code, const QString& text);
  void yieldIfDue();
  void yieldNow();
  int endRecord();

  const int kind_;
  const Pair header_;
  const Pair detail_;
  const QString targetFile_;
  const int intmode_;
  WorkSheet& sheet_;
  KindConstants k_;
  // Holds the first error code of the call; later failures only append their text to msg_.
  qint32 err_ = 0;
  QString msg_;
  ComponentError failure_;
  // The number and text of a RuntimeError caught after a component call. endRecord reports the
  // number in place of err_.
  int pendingNumber_ = 0;
  QString pendingText_;
  QDateTime lastYield_;
  bool called_ = false;
  bool noHeader_ = false;  // a district file without the kind's header brings nothing of it
  QString extract_;
  // The next 1-based work sheet row that expandFirst fills.
  int row_ = 1;
};

int PatternRun::run(int inttiku) {
  try {
    steps(inttiku);
  } catch (const text::RuntimeError& e) {
    // Before the first component call no row has been written, so the error goes on to the caller
    // without a log record.
    if (!called_) throw;
    pendingNumber_ = e.number();
    pendingText_ = e.description();
    if (err_ == 0) err_ = e.number();
    dropPendingRows();
  }
  return endRecord();
}

// A row begun or opened when a step failed is never saved half-copied.
void PatternRun::dropPendingRows() {
  for (const int slot : {header_.tgt, detail_.tgt}) {
    if (rs(slot).editMode() != db::EditMode::None) rs(slot).cancelUpdate();
  }
}

void PatternRun::steps(int inttiku) {
  // Only -1 (district file) and 0 (added file) are handled. Any other value warns and returns with
  // no error set, so endRecord logs code 0.
  if (inttiku != -1 && inttiku != 0) {
    msgwarnSelect(QStringLiteral("vqmm200"), 9, QStringLiteral("m200mnt"),
                  QStringLiteral("inttiku"), QString::number(inttiku));
    return;
  }
  // The work sheet starts empty for each call, and sheet rows fill from 1.
  sheet_.setMaxRows(0);
  row_ = 1;
  k_ = constantsOf(kind_);
  if (inttiku == -1) {
    district();
  } else {
    added();
  }
}

Answer PatternRun::ask(const QString& mode, const QString& key, const QString& data,
                       const QString& extraKey, const QString& extraValue, QString& answer) {
  ComponentTexts in{{QStringLiteral("モード"), mode},
                    {QStringLiteral("key"), key},
                    {QStringLiteral("data"), data}};
  // The extra input (the old text or the code list) is sent only when a name for it is given.
  if (!extraKey.isEmpty()) in.emplace_back(extraKey, extraValue);
  ComponentTexts out;
  ComponentError error;
  called_ = true;
  const bool done = callComponent(QStringLiteral("Show_Innsatu"), in, out, error);
  // A component error wins over the done flag: it records kComponentFailure and keeps the error
  // for endRecord.
  if (error.number != 0) {
    failure_ = error;
    err_ = kComponentFailure;
    msg_ = error.description;
    return Answer::Failed;
  }
  if (!done) return Answer::None;
  answer.clear();
  // The answer is the output named return. Without one it stays empty, and with several the last
  // one wins.
  for (const auto& [name, value] : out) {
    if (name == QLatin1String("return")) answer = value;
  }
  return Answer::Text;
}

// Only a True answer carries a text: any other ends the call as failed, so that the target
// keeps its pattern text instead of losing it to an empty one.
bool PatternRun::answered(const QString& mode, const QString& key, const QString& data,
                          const QString& extraKey, const QString& extraValue, QString& answer) {
  const Answer a = ask(mode, key, data, extraKey, extraValue, answer);
  if (a == Answer::None) return noAnswer(mode);
  return a == Answer::Text;
}

bool PatternRun::noAnswer(const QString& mode) {
  return fail(kNoAnswer, QStringLiteral("部品が処理できませんでした。(gn7Halvern.Show_Innsatu ") +
                             mode + QLatin1Char(')'));
}

bool PatternRun::fail(qint32 code, const QString& text) {
  if (err_ == 0) err_ = code;
  msg_ += text;
  return false;
}

bool PatternRun::seekHeader(int slot) const {
  db::Recordset& r = rs(slot);
  r.setIndex(QStringLiteral("Key00"));
  // The header row is keyed by book, a fixed validity range, the kind's object and 0. The same key
  // finds it in both the source and the target.
  r.seek(QStringLiteral("="), {k_.book, QDateTime(QDate(1997, 1, 1), QTime(0, 0)),
                               QDateTime(QDate(2099, 12, 31), QTime(0, 0)), k_.object, 0});
  return !r.noMatch();
}

QString PatternRun::targetText() const {
  return seekHeader(header_.tgt) ? snull(header_.tgt, QStringLiteral("M010")).toString()
                                 : QString();
}

// The target header takes every field of the source header, and the text given.
bool PatternRun::writeHeader(const QString& text) {
  // An existing target header is edited, or a new one is added. A failure of either leaves err_
  // set and stops the step.
  if (seekHeader(header_.tgt)) {
    rsedit(header_.tgt, err_, false, msg_);
  } else {
    rsaddnew(header_.tgt, err_, false, msg_);
  }
  if (err_ != 0) return false;
  const db::Recordset& from = rs(header_.src);
  db::Recordset& to = rs(header_.tgt);
  // Copying goes over the target's fields by name. M010 is then overwritten with the merged text.
  for (int i = 0; i < to.fieldCount(); ++i) {
    const QString name = to.fieldDef(i).name;
    to.setValue(i, from.value(name));
  }
  to.setValue(QStringLiteral("M010"), text);
  rsupdate(header_.tgt, err_, false, msg_);
  return err_ == 0;
}

bool PatternRun::district() {
  // Without its header the file holds no patterns of the district: nothing may be written.
  if (!seekHeader(header_.src)) {
    noHeader_ = true;
    return fail(kNoAnswer, QStringLiteral("ﾍｯﾀﾞｰ行がありません。(") + k_.object + QLatin1Char(')'));
  }
  const QString old = targetText();
  const QString incoming = snull(header_.src, QStringLiteral("M010")).toString();
  QString work;
  // Expands the incoming district text with the target's current text as data_old. That old text
  // is empty when the target has no header yet.
  if (!answered(kExpand, k_.districtKey, incoming, QStringLiteral("data_old"), old, work)) {
    return false;
  }
  yieldIfDue();
  if (!writeHeader(work)) return false;
  yieldIfDue();
  // Old district rows are removed only when strRunMark has a blank, or no character, at the kind's
  // position; for example, kind 31 reads its 31st character.
  const QString mark = g().strRunMark.mid(kind_ - 1, 1);
  if ((mark.isEmpty() || mark == QLatin1String(" ")) && !removeDistrictRows()) return false;
  return copyDistrictRows();
}

bool PatternRun::removeDistrictRows() {
  db::Recordset& r = rs(detail_.tgt);
  r.setIndex(QStringLiteral("Key00"));
  r.seek(QStringLiteral(">="), {k_.book});
  if (r.noMatch()) return true;
  // Walks the book's detail rows from its first row in Key00, deleting only rows that carry a
  // district mark. A failed delete is logged here against the target file before the step fails.
  while (!r.eof() && g().intCancel == 0 && book(detail_.tgt) == k_.book) {
    if (!m200DistrictMark(detail_.tgt).isEmpty()) {
      rsdelete(detail_.tgt, err_, false, msg_);
      if (err_ != 0) {
        M200Log(err_, targetFile_, QString(), QString(), QStringLiteral("削除失敗"), msg_);
        return false;
      }
    }
    r.moveNext();
    yieldNow();
  }
  return true;
}

bool PatternRun::copyDistrictRows() {
  db::Recordset& src = rs(detail_.src);
  db::Recordset& tgt = rs(detail_.tgt);
  src.setIndex(QStringLiteral("Key00"));
  src.seek(QStringLiteral(">="), {k_.book});
  if (src.noMatch()) return true;
  // Copies rows while they belong to the book. A target row with the same five-field key is
  // overwritten, and any other is added. Each row gets 代理店=data in M900 after the field copy, so
  // the flag is not lost to the source's M900.
  while (!src.eof()) {
    if (book(detail_.src) != k_.book) {
      yieldNow();
      break;
    }
    tgt.setIndex(QStringLiteral("Key00"));
    QVariantList key;
    for (const char* f : {"L000", "A000", "I000", "A001", "L001"}) {
      key << src.value(QString::fromLatin1(f));
    }
    tgt.seek(QStringLiteral("="), key);
    if (tgt.noMatch()) {
      rsaddnew(detail_.tgt, err_, false, msg_);
    } else {
      rsedit(detail_.tgt, err_, false, msg_);
    }
    if (err_ != 0) return false;
    m200CopyFields(detail_.src, detail_.tgt);
    QString flags = snull(detail_.tgt, QStringLiteral("M900")).toString();
    keyvalset(flags, kDistrict, QStringLiteral("data"));
    tgt.setValue(QStringLiteral("M900"), flags);
    rsupdate(detail_.tgt, err_, false, msg_);
    if (err_ != 0) return false;
    src.moveNext();
    yieldIfDue();
  }
  return true;
}

bool PatternRun::added() {
  if (!expandFirst()) return false;
  // Before the codes are read back, the sheet is limited to the rows that hold data.
  sheet_.setMaxRows(sheet_.dataRowCnt());
  yieldIfDue();
  // Extract and combine run only when the source has a header. Otherwise extract_ stays empty, and
  // replaceDetails still asks the component to expand it.
  if (seekHeader(header_.src) && !extractAndCombine()) return false;
  return replaceDetails();
}

// The records of the first expansion go to the work sheet, one row each, seven columns at
// most; column 1 holds the codes.
bool PatternRun::expandFirst() {
  if (!seekHeader(header_.src)) return true;
  QString answer;
  if (!answered(kExpand, k_.addedKey, snull(header_.src, QStringLiteral("M010")).toString(),
                QString(), QString(), answer)) {
    return false;
  }
  yieldIfDue();
  // The answer is a list of records split by tab, each split into fields by carriage return;
  // records of fewer than two fields are skipped. For example, "A\rx\tB" gives one row (A, x),
  // because B alone has only one field.
  for (const QString& record : partsOf(answer, QChar(9))) {
    const QStringList fields = partsOf(record, QChar(13));
    if (fields.size() < 2) continue;
    // The sheet's row maximum only grows here, up to the row being filled.
    if (sheet_.maxRows() < row_) sheet_.setMaxRows(row_);
    for (int c = 1; c <= WorkSheet::kColumns && c <= fields.size(); ++c) {
      sheet_.setText(c, row_, fields.at(c - 1));
    }
    ++row_;
  }
  return true;
}

bool PatternRun::extractAndCombine() {
  QString codes;
  for (int r = 1; r <= sheet_.dataRowCnt(); ++r) {
    const QString code = sheet_.getText(1, r);
    // The column 1 codes of every data row are joined by carriage returns for the extract call.
    codes = codes.isEmpty() ? code : codes + QChar(13) + code;
  }
  const QString incoming = snull(header_.src, QStringLiteral("M010")).toString();
  if (!answered(kExtract, k_.addedKey, incoming, QStringLiteral("copy"), codes, extract_)) {
    return false;
  }
  QString combined;
  // The extract is combined into the target's current text, which is empty when the target has no
  // header. The combined text then replaces the target header.
  if (!answered(kCombine, k_.addedKey, targetText(), QStringLiteral("copy"), extract_, combined)) {
    return false;
  }
  yieldIfDue();
  return writeHeader(combined);
}

// Every code of the extract gets the source's detail rows in place of the target's.
bool PatternRun::replaceDetails() {
  yieldIfDue();
  rs(detail_.src).setIndex(QStringLiteral("Key00"));
  QString answer;
  // A missing answer empties the sheet and fails. A component error returns at once and leaves the
  // sheet as it is.
  const Answer a = ask(kExpand, k_.addedKey, extract_, QString(), QString(), answer);
  if (a != Answer::Text) {
    if (a == Answer::Failed) return false;
    sheet_.setMaxRows(0);
    return noAnswer(kExpand);
  }
  yieldIfDue();
  for (const QString& record : partsOf(answer, QChar(9))) {
    const QStringList fields = partsOf(record, QChar(13));
    // The first field of each record is a code: its target rows are deleted, then the source's
    // rows for it are copied. A record with no fields is passed over.
    if (!fields.isEmpty() && !(removeCode(fields.first()) && copyCode(fields.first()))) {
      return false;
    }
    yieldIfDue();
  }
  sheet_.setMaxRows(0);
  return true;
}

bool PatternRun::removeCode(const QString& code) {
  db::Recordset& r = rs(detail_.tgt);
  r.setIndex(QStringLiteral("Key00"));
  // Deletion stops at the first row of another book or another A000, so only this code's rows are
  // removed.
  r.seek(QStringLiteral(">="), {k_.book, code});
  if (r.noMatch()) return true;
  while (!r.eof() && book(detail_.tgt) == k_.book &&
         r.value(QStringLiteral("A000")).toString() == code) {
    rsdelete(detail_.tgt, err_, false, msg_);
    if (err_ != 0) return false;
    r.moveNext();
    yieldIfDue();
  }
  return true;
}

bool PatternRun::copyCode(const QString& code) {
  db::Recordset& r = rs(detail_.src);
  // Relies on the Key00 index set on the source in replaceDetails. Rows are added without matching
  // because removeCode has already cleared the code's target rows.
  r.seek(QStringLiteral(">="), {k_.book, code});
  if (r.noMatch()) return true;
  while (!r.eof() && book(detail_.src) == k_.book &&
         r.value(QStringLiteral("A000")).toString() == code) {
    rsaddnew(detail_.tgt, err_, false, msg_);
    if (err_ != 0) return false;
    m200CopyFields(detail_.src, detail_.tgt);
    rsupdate(detail_.tgt, err_, false, msg_);
    if (err_ != 0) return false;
    r.moveNext();
    yieldIfDue();
  }
  return true;
}

void PatternRun::yieldIfDue() {
  // secsTo counts whole seconds, so a yield comes once more than 3 have passed. For example, a
  // last yield at 10:00:00 and now 10:00:04 gives 4, which yields.
  if (lastYield_.secsTo(g().clock->now()) > 3) yieldNow();
}

void PatternRun::yieldNow() {
  g().events.doEvents();
  lastYield_ = g().clock->now();
}

int PatternRun::endRecord() {
  QString action;
  QString message;
  qint32 code = err_;
  // A component failure logs the component's own number and text. Otherwise the code is err_,
  // replaced by a caught RuntimeError's number if there is one, and the message joins msg_ with
  // that error's text.
  if (err_ == kComponentFailure) {
    action = QStringLiteral("エラー(gn7Halvern)");
    message = QStringLiteral("ｺｰﾄﾞ=") + QString::number(failure_.number) +
              QStringLiteral(" 内容=") + failure_.description +
              QStringLiteral("(gn7Halvern.Show_Innsatu)");
  } else {
    if (err_ != 0) action = QStringLiteral("エラー発生");
    if (pendingNumber_ != 0) code = pendingNumber_;
    message = QStringLiteral("ｺｰﾄﾞ=") + QString::number(code) + QStringLiteral(" 内容=") + msg_ +
              pendingText_;
  }
  // The record's last argument is 1 for any nonzero code, and 0 otherwise.
  M000LogAdd(static_cast<qint16>(intmode_), QString(), QString(), QString(), action, message,
             code == 0 ? 0 : 1);
  // The caller does not use the result: a failure reaches the run through its error, so that
  // the run never ends as normal after one. A file without the kind's header is not applied
  // for that kind, but does not stop the kinds after it.
  if (err_ == kComponentFailure) {
    g().intMainteErr = kComponentFailure;
  } else if (code != 0 && !noHeader_ && g().intMainteErr == 0) {
    g().intMainteErr = code;
  }
  return code == 0 ? 0 : -1;
}

}  // namespace

int M200MntPattern(const QString& /*fileName*/, int /*updSlot*/, int kind,
                   const M200Slots& /*rsTwin*/, const M200Slots& rsSrc,
                   const M200Slots& /*rsOther*/, const M200Slots& rsTarget, qint32& /*lastBook*/,
                   const QString& /*otherFile*/, const QString& targetFile, int /*otherSlot*/,
                   int /*targetSlot*/, int inttiku, int intmode) {
  // The work sheet is the progress window's; without a window the call keeps one of its own.
  WorkSheet own;
  Progress* window = progress();
  WorkSheet& sheet = window != nullptr ? window->sprSagyo : own;
  return PatternRun(kind, rsSrc, rsTarget, targetFile, intmode, sheet).run(inttiku);
}

}  // namespace vqm
