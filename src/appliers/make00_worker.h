#pragma once

// The state of one call of the general applier, shared by its steps (make00*.cpp).

#include "appliers/trap.h"
#include "text/error.h"

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <memory>
#include <utility>
#include <vector>

namespace db {
class Recordset;
}

namespace vqm {

namespace make00detail {

enum Code : qint32 {
  kEdit = -1,
  kUpdate = -2,
  kAddNew = -3,
  kDelete = -4,
  kSerial = -5,
  kDate = -6,
  kKind = -7,
  kNamesOnly = -8,
  kOpen = -11,
  kClose = -12,
};

// The user's own values of a row: field and value, Null and line breaks kept.
using Differences = std::vector<std::pair<QString, QVariant>>;

class Worker {
 public:
  Worker(int mode, int ind, int flag) : mode_(mode), ind_(ind), flag_(flag) {}
  void run();

 private:
  // Frame (make00.cpp).
  bool enter();
  bool startTests();
  void rowLoop();
  void oneRow();
  bool readRow();
  bool nextRow();
  void finish();
  void showProgress() const;

  // Classification (make00.cpp).
  void classify();
  bool newerStandard();
  void classifyUser();

  // Standard side (make00_standard.cpp).
  void standardStep();
  void newItem();
  void newBranch();
  void clearCode();
  void addRows();
  void carryOver();

  // User side (make00_user.cpp).
  void userStep();
  void laterVersions();
  void fillUserRow(const Differences& differences);
  void stampUserTable();
  void cleanUp();
  void cleanUpRow(const QVariant& l000, const QString& a000, const QVariant& d000,
                  const QVariant& d001);
  void cascade();

  // Reporting (make00.cpp).
  void report(qint32 code, int slot = 0);
  void reportError(const text::RuntimeError& e);
  template <typename Step>
  bool guarded(Step&& step) {
    return trapped(std::forward<Step>(step),
                   [this](const text::RuntimeError& e) { reportError(e); });
  }
  QString dateMessage() const;
  QString kindMessage() const;
  QString serialMessage() const;

  // Helpers.
  bool generalCode() const;
  bool labourCode() const { return ind_ == 54 || ind_ == 64; }
  Differences differences(int walkSlot) const;
  // The table of a slot on Key00, kept beside the slot so that a walk by code does not
  // change the slot's index back and forth for every row.
  db::Recordset& byCode(int slot);

  const int mode_;
  const int ind_;
  const int flag_;

  // The current row.
  QVariant l000_;
  QString a000_;
  QVariant a004_;
  QVariant d000_;
  QVariant d001_;
  int b000_ = 0;
  int incomingI010_ = 0;
  int standardI010_ = 0;
  QString chk_ = QStringLiteral("00");

  // What the classification found on the user side.
  QString targetCode_;
  QString oldCode_;
  QString userCode_;
  QVariant userA004_;
  QVariant userStart_;
  QVariant userEnd_;

  // The report.
  qint32 result_ = 0;
  QString msg_;
  QString dbSubject_;
  QString tableSubject_;
  QString keySubject_;
  QString lastA004_;

  std::unique_ptr<db::Recordset> diffByCode_;
  std::unique_ptr<db::Recordset> stdByCode_;

  QString stampedUserTable_;  // the user table that already has the incoming number
  QString diffText_;
  QString targetText_;
  QString header_;
};

}  // namespace make00detail

}  // namespace vqm
