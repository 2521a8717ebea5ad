/*
 * Checks an update file's version against the marker row of the installed file. m200CheckVersion
 * opens the marker table, seeks the marker and passes the row's I000 to compare. compare records a
 * mismatch, and for newer data it marks the file as skipped and may ask the user through
 * askAboutNewer. Once the table is open, it is closed on every path, and a close failure overrides
 * err.
 */
#include "hierarchy_parts/m200version.h"

#include "hierarchy_parts/m200log.h"

#include "common/slots.h"
#include "common/state.h"

#include "ui/msgbox.h"

namespace vqm {

namespace {

const QString kNewer = QStringLiteral("現在のｼｽﾃﾑﾊﾞｰｼﾞｮﾝが対応していない、新しいﾊﾞｰｼﾞｮﾝﾃﾞｰﾀです。");
const QString kOlder = QStringLiteral("現在のｼｽﾃﾑﾊﾞｰｼﾞｮﾝに対応していない、古いﾊﾞｰｼﾞｮﾝﾃﾞｰﾀです。");

// For example, update version 5 against installed 3 shows the file line, kNewer and "ﾊﾞｰｼﾞｮﾝ:5 >
// 3". Only Cancel touches intCancel; OK leaves it as it was.
void askAboutNewer(const QString& updateFileName, qint16 updateVersion, qint16 installed) {
  ProcessState& s = g();
  const QString text = QStringLiteral("ﾌｧｲﾙ:") + updateFileName + QLatin1Char('\n') + kNewer +
                       QLatin1Char('\n') + QStringLiteral("ﾊﾞｰｼﾞｮﾝ:") +
                       QString::number(updateVersion) + QStringLiteral(" > ") +
                       QString::number(installed);
  s.boxes.beep();
  if (s.boxes.show(text, ui::vbOKCancel | ui::vbCritical, QStringLiteral("確認")) == ui::vbCancel) {
    s.intCancel = -1;
  }
}

M200Version compare(const QString& updateFileName, qint16 updateVersion, qint16 installed,
                    qint32& err, QString& msg, const M200CheckOptions& options) {
  // When the versions are equal, err and msg stay as the caller passed them.
  if (installed == updateVersion) return M200Version::Fits;
  const bool newer = installed < updateVersion;
  err = -1;
  msg = newer ? kNewer : kOlder;
  M200Log(-1, updateFileName, QString::number(updateVersion), QString::number(installed),
          QStringLiteral("ﾊﾞｰｼﾞｮﾝ"), msg);
  if (!newer) return M200Version::Older;
  if (options.askNewer) askAboutNewer(updateFileName, updateVersion, installed);
  // This is set whether or not the user was asked, and whatever the user answered.
  g().intSkipFile = -1;
  return M200Version::Newer;
}

}  // namespace

M200Version m200CheckVersion(const M200Installed& installed, const QString& updateFileName,
                             qint16 updateVersion, qint32& err, QString& msg,
                             const M200CheckOptions& options) {
  const int slot = installed.slot;
  int openErr = 0;
  rsopen(installed.table, slot, slot, openErr, false, msg);
  if (openErr != 0) {
    // Without the installed marker nothing can be checked: the file must not be applied.
    err = openErr;
    M200Log(err, installed.subject, installed.table, QString(), QStringLiteral("ｵｰﾌﾟﾝ"), msg);
    return M200Version::Unreadable;
  }
  db::Recordset& rs = g().rsSlot[static_cast<std::size_t>(slot)];
  // The seek uses whatever index the opened recordset has as current, and only an exact match of
  // the marker counts.
  rs.seek(QStringLiteral("="), {installed.marker});
  M200Version outcome = M200Version::NoMarker;
  if (rs.noMatch()) {
    err = -1;
    M200Log(-1, installed.subject, installed.table, QString(), installed.word, installed.missing);
  } else {
    outcome = compare(updateFileName, updateVersion,
                      static_cast<qint16>(snull(slot, QStringLiteral("I000")).toInt()), err, msg,
                      options);
  }
  int closeErr = 0;
  rsclose(slot, closeErr, false, msg);
  if (closeErr != 0) err = closeErr;
  // With recordAtClose, a missing marker or a version mismatch is recorded a second time here,
  // under the close action.
  if (closeErr != 0 || (options.recordAtClose && err != 0)) {
    M200Log(err, installed.subject, installed.table, QString(), QStringLiteral("ｸﾛｰｽﾞ"), msg);
  }
  return outcome;
}

}  // namespace vqm
