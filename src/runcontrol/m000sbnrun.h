#pragma once

// The state of one maintenance run and the helpers that both halves of the run controller
// share: the run itself (m000sbn.cpp) and its restore and end steps (m000sbnres.cpp).

#include "common/logs.h"
#include "common/panel.h"
#include "common/state.h"
#include "safety/escape.h"

#include "lha/lha.h"
#include "text/error.h"
#include "ui/msgbox.h"

#include <QDateTime>
#include <QString>

#include <exception>
#include <optional>

namespace vqm::sbn {

inline const QString kTitle = QStringLiteral("確認");
inline const QString kErrorTitle = QStringLiteral("確認[VQM]");
inline const QString kSection = QStringLiteral("Mainte");
inline const QString kMaintenance = QStringLiteral("Maintenance");
inline const QChar kCr = QLatin1Char('\r');
inline constexpr int kErrorBox = ui::vbCritical | ui::vbMsgBoxHelpButton;
inline constexpr qint64 kLinkLimit = qint64{1024} * 1024 * 1024;
// The number a failure gets when the error carries none of the old runtime's numbers.
inline constexpr int kErrOther = text::kErrInvalidCall;

// Items of "Mainte".
inline constexpr int kAuto = 0;
inline constexpr int kAutoMode = 1;
inline constexpr int kLastNo = 3;
inline constexpr int kBackDir = 4;
inline constexpr int kBackFile = 5;
inline constexpr int kTempDir = 6;
inline constexpr int kBackupDir = 7;
inline constexpr int kBackupFile = 8;
inline constexpr int kNewBDir = 9;
inline constexpr int kTankaBackDir = 10;
inline constexpr int kTankaBackFile = 11;
inline constexpr int kHyojynUser = 13;
inline constexpr int kTikuBackDir = 15;
inline constexpr int kTikuBackFile = 16;

// How an operation's steps end: in the end steps, or leaving without end message (closing
// steps with slot 19 only).
enum class Next { EndSteps, Leave };

struct Run {
  explicit Run(PanelModel& panel) : f(panel) {}

  PanelModel& f;  // the main window's values
  int ind = 0;
  bool resume = false;
  QString targets;
  QString backups;
  QString compactions;
  QString startText;
  QString msg;  // what the called routines append
  int msgKind = 0;
  QString msgText;
  // The escape archive this run made, or the one the interrupted run it continues made. Only
  // an archive that still matches it is written back: one of the same name left by an earlier
  // run holds older data.
  std::optional<EscapeArchive> escape;
  bool noEscape = false;    // the restore found no backup of this run
  bool unfinished = false;  // "Auto" was left at "2": an earlier run did not end
  QString restoreFailure;   // the escape archive that could not be written back
};

QDateTime now();
// The start and end times of the end message.
QString timeText(const QDateTime& t);
void trace(const QString& text);
// A run stops its later steps when it was cancelled or a step failed.
bool stopped();
bool slotOpen(int slot);
// The error box of the run controller; the message variable is emptied.
void errorBox(Run& run, const QString& text);
void errorBox(Run& run, int code, const QString& path = QString());
// The text of a database file that did not open, with the open's own message, which may not
// name it (a wrong password).
QString openFailedText(const QString& path, const QString& msg);
void failed(Run& run, int number, const QString& description);
// Writes an item of "Mainte" from strMainte; false when the store refused it.
bool writeItem(int item);
// A panel value into the work settings; a failed write leaves it in memory only.
void save(int item, const QString& value);
void unlock();
void deleteFile(const QString& path);
void cancelButton(bool enabled);
bool cancelButtonEnabled();

// Runs one statement of the preparation: a runtime error is shown in the error box and the
// preparation goes on. False when it raised.
template <typename Body>
bool prepare(Run& run, Body&& body) {
  QString description;
  try {
    body();
    return true;
  } catch (const text::RuntimeError& e) {
    description = e.description();
  } catch (const lha::Error& e) {
    description = e.message();
  } catch (const std::exception& e) {
    description = QString::fromUtf8(e.what());
  }
  errorBox(run, description);
  return false;
}

template <typename Body>
void step(Run& run, Body&& body) {
  try {
    body();
  } catch (const text::RuntimeError& e) {
    failed(run, e.number(), e.description());
  } catch (const lha::Error& e) {
    failed(run, kErrOther, e.message());
  } catch (const std::exception& e) {
    failed(run, kErrOther, QString::fromUtf8(e.what()));
  }
}

// The end steps come after the run's outcome is settled: a runtime error there is traced
// and passed over, and the outcome stays what it was.
template <typename Body>
void afterwards(Body&& body) {
  try {
    body();
  } catch (const text::RuntimeError& e) {
    trace(QStringLiteral(",[M000Sbn]　ｺｰﾄﾞ=") + QString::number(e.number()) +
          QStringLiteral(" 内容=") + e.description());
  } catch (const lha::Error& e) {
    trace(QStringLiteral(",[M000Sbn]　") + e.message());
  } catch (const std::exception& e) {
    trace(QStringLiteral(",[M000Sbn]　") + QString::fromUtf8(e.what()));
  }
}

// The restore and end steps (m000sbnres.cpp).
void M000SbnRes(Run& run);
// Before a new run backs the data up: writes back the escape archive of a standard revision,
// unit-price revision or district update that never ended; false when that failed.
bool unfinishedRunBack(Run& run);
void normalEnd(Run& run);
// After an update: the restore when it was cancelled or failed, else the normal-end cleanup.
void restoreOrCleanUp(Run& run);
void endSteps(Run& run);
void closingSteps(Run& run, bool closeLog);

}  // namespace vqm::sbn
