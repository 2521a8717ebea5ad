#include "update/maintehyokaihen.h"

#include "appliers/conventions.h"
#include "common/forms.h"
#include "common/progress.h"
#include "common/slots.h"
#include "common/state.h"
#include "update/dataopen.h"

#include "db/db.h"

#include <utility>

namespace vqm {
namespace {

// The records of this routine carry the standard revision's kind, whichever run calls it.
constexpr qint16 kKind = 1;

enum Mode { kConvert = -1, kCheck = -2, kDelete = -3 };

const QString kDeleteTitle = QStringLiteral("ﾚｺｰﾄﾞの削除");
const QString kUpdating = QStringLiteral("更新中...");

// T253 is keyed by six fields; every other user table by (L000, A000).
QStringList keyFieldsOf(const QString& table) {
  if (table.compare(QLatin1String("T253"), Qt::CaseInsensitive) == 0) {
    return {QStringLiteral("L000"), QStringLiteral("A000"), QStringLiteral("I000"),
            QStringLiteral("L010"), QStringLiteral("L003"), QStringLiteral("L011")};
  }
  return {QStringLiteral("L000"), QStringLiteral("A000")};
}

class Walk {
 public:
  Walk(int mode, int& found) : mode_(mode), found_(found) {}

  void run() {
    if (!guarded([this] { enter(); })) return;
    if (mode_ != kConvert && mode_ != kCheck && mode_ != kDelete) {
      // A mode the driver never passes: said once, and no row is touched.
      msgwarnSelect(QStringLiteral("vqmsabn"), sixFields() ? 35 : 36,
                    QStringLiteral("maintehyokaihen"), QStringLiteral("mode"),
                    QString::number(mode_));
      return;
    }
    if (rsmovefirst(slotUser) != 0) return;
    while (g().intMainteErr == 0) {
      QVariantList key;
      if (!guarded([&] { key = keyOf(); })) return;
      const QString code = key.at(1).toString();
      // A code holding a line break is no code of the user's rows: passed over.
      if (sixFields() || !code.contains(QLatin1Char('\r'))) {
        if (g().intCancel != 0) return;
        showProgress(code);
        if (!work(code)) return;
      }
      bool more = false;
      if (!guarded([&] { more = next(key); })) return;
      if (!more) return;
    }
  }

 private:
  bool sixFields() const { return keys_.size() == 6; }

  void enter() {
    db::Recordset& rs = g().rsSlot[slotUser];
    rs.setIndex(QStringLiteral("Key00"));
    table_ = rs.name();
    file_ = slotFileName(slotUser);
    keys_ = keyFieldsOf(table_);
    header_ = kUpdating + QLatin1Char('\r') + file_ + QLatin1Char('[') + table_ + QLatin1Char(']');
  }

  QVariantList keyOf() const {
    const db::Recordset& rs = g().rsSlot[slotUser];
    QVariantList key;
    for (const QString& f : keys_) key << rs.value(f);
    return key;
  }

  // The first row after the row read: the walk goes on from the key as it was read, so a
  // converted code, which sorts lower, is never met again.
  static bool next(const QVariantList& key) {
    db::Recordset& rs = g().rsSlot[slotUser];
    rs.seek(QStringLiteral(">"), key);
    return !rs.noMatch();
  }

  void showProgress(const QString& code) const {
    if (Progress* p = progress()) p->setProgressText(header_ + QLatin1Char('\r') + code, kUpdating);
    g().events.doEvents();
  }

  // False when the walk ends here.
  bool work(const QString& code) {
    const QString second = code.mid(1, 1);
    switch (mode_) {
      case kDelete:
        if (second == QLatin1String("0")) deleteRow(code);
        return true;
      case kCheck:
        if (second != QLatin1String("0")) return true;
        found_ = 1;
        return false;
      default:
        if (second == QLatin1String("@")) convert(code);
        return true;
    }
  }

  void deleteRow(const QString& code) {
    int err = 0;
    QString msg;
    rsdelete(slotUser, err, false, msg);
    if (err == 0) {
      log(code, kDeleteTitle, QStringLiteral("ﾕｰｻﾞﾃﾞｰﾀの削除"), 0);
      return;
    }
    g().intMainteErr = -4;
    log(code, kDeleteTitle, msg, 1);
  }

  void convert(const QString& code) {
    QString converted = code;
    converted[1] = QLatin1Char('0');
    int err = 0;
    QString msg;
    rsedit(slotUser, err, false, msg);
    if (err != 0) {
      g().intMainteErr = -1;
      log(converted, QStringLiteral("ﾚｺｰﾄﾞの編集"), msg, 1);
      return;
    }
    db::Recordset& rs = g().rsSlot[slotUser];
    if (guarded([&] { rs.setValue(QStringLiteral("A000"), converted); })) {
      rsupdate(slotUser, err, false, msg);
      if (err == 0) return;
      // A code that some row already has among others of its L000 (3022) among them.
      g().intMainteErr = -2;
      log(converted, QStringLiteral("ﾚｺｰﾄﾞの更新"), msg, 1);
    }
    // The row keeps its code: an edit left pending would be saved by the next operation.
    try {
      if (rs.editMode() != db::EditMode::None) rs.cancelUpdate();
    } catch (const text::RuntimeError&) {
    }
  }

  // One step under the runtime-error trap: the error is recorded and stops the walk.
  template <typename Step>
  bool guarded(Step&& step) {
    return trapped(std::forward<Step>(step), [this](const text::RuntimeError& e) {
      g().intMainteErr = e.number();
      log(QString(), QStringLiteral("ｴﾗｰ発生"),
          QStringLiteral("ｺｰﾄﾞ=") + QString::number(e.number()) + QStringLiteral(" 内容=") +
              e.description(),
          1);
    });
  }

  void log(const QString& subject3, const QString& action, const QString& message,
           qint16 status) const {
    logRecord(kKind, file_, table_, subject3, action, message, status);
  }

  int mode_;
  int& found_;
  QString table_;
  QString file_;
  QStringList keys_;
  QString header_;
};

}  // namespace

void maintehyokaihen(int /*code*/, int mode, int& found) {
  found = 0;
  Walk(mode, found).run();
}

}  // namespace vqm
