#include "hierarchy_parts/m200version.h"

#include "hierarchy_parts/m200log.h"

#include "common/slots.h"
#include "common/state.h"

#include "ui/msgbox.h"

namespace vqm {

namespace {

const QString kNewer = QStringLiteral("現在のｼｽﾃﾑﾊﾞｰｼﾞｮﾝが対応していない、新しいﾊﾞｰｼﾞｮﾝﾃﾞｰﾀです。");
const QString kOlder = QStringLiteral("現在のｼｽﾃﾑﾊﾞｰｼﾞｮﾝに対応していない、古いﾊﾞｰｼﾞｮﾝﾃﾞｰﾀです。");
const QString kData = QStringLiteral("data");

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
  s.intSkipFile = -1;
}

void compare(const QString& updateFileName, qint16 updateVersion, qint16 installed, qint32& err,
             QString& msg) {
  if (installed == updateVersion) return;
  err = -1;
  msg = installed < updateVersion ? kNewer : kOlder;
  M200Log(-1, updateFileName, QString::number(updateVersion), QString::number(installed),
          QStringLiteral("ﾊﾞｰｼﾞｮﾝ"), msg);
  if (installed < updateVersion) askAboutNewer(updateFileName, updateVersion, installed);
}

}  // namespace

void m200CheckVersion(const M200Installed& installed, const QString& updateFileName,
                      qint16 updateVersion, qint32& err, QString& msg) {
  const int slot = installed.slot;
  int openErr = 0;
  rsopen(kData, slot, slot, openErr, false, msg);
  if (openErr != 0) {
    // Without the installed marker nothing can be checked: the file must not be applied.
    err = openErr;
    M200Log(err, installed.subject, kData, QString(), QStringLiteral("ｵｰﾌﾟﾝ"), msg);
    return;
  }
  db::Recordset& rs = g().rsSlot[static_cast<std::size_t>(slot)];
  rs.seek(QStringLiteral("="), {installed.marker});
  if (rs.noMatch()) {
    err = -1;
    M200Log(-1, installed.subject, kData, QString(), installed.word, installed.missing);
  } else {
    compare(updateFileName, updateVersion,
            static_cast<qint16>(snull(slot, QStringLiteral("I000")).toInt()), err, msg);
  }
  int closeErr = 0;
  rsclose(slot, closeErr, false, msg);
  if (closeErr != 0) {
    err = closeErr;
    M200Log(err, installed.subject, kData, QString(), QStringLiteral("ｸﾛｰｽﾞ"), msg);
  }
}

}  // namespace vqm
