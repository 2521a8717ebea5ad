#include "hierarchy_core/m200mnt.h"

#include "hierarchy_core/m200branches.h"
#include "hierarchy_core/m200call.h"
#include "hierarchy_core/m200detect.h"
#include "hierarchy_core/m200kinds.h"

#include "hierarchy_parts/m200log.h"
#include "hierarchy_parts/m200mnt17.h"
#include "hierarchy_parts/m200mnt18.h"
#include "hierarchy_parts/m200updprice.h"

#include "common/forms.h"
#include "common/logs.h"
#include "common/pathutil.h"
#include "common/progress.h"
#include "common/slots.h"
#include "common/state.h"

namespace vqm {

namespace {

constexpr int kWrongPassword = 3031;
constexpr int kRunMarkLength = 50;

// Step 1 and 2: sides, slots and the parts of the paths.
void settle(M200Call& call) {
  const int mode = call.intmode;
  const bool standardFile =
      mode == 101 || mode == 106 || mode == 108 || mode == 109 || mode == 121 || mode == 126;
  call.intUpdSlot = standardFile ? slotUpdStd : slotUpdUser;
  call.strSide = standardFile ? QStringLiteral("標準") : QStringLiteral("ﾕｰｻﾞｰ");
  if (call.inttiku == -1) {
    call.strDataClass = QStringLiteral("地区ﾃﾞｰﾀ");
  } else if (call.inttiku == 0) {
    call.strDataClass = QStringLiteral("追加ﾃﾞｰﾀ");
  } else {
    msgwarnSelect(QStringLiteral("vqmm200"), 1, QStringLiteral("m200mnt"),
                  QStringLiteral("inttiku "), QString::number(call.inttiku));
  }
  const bool targetIsStandard = standardFile || mode == 122 || mode == 123;
  call.intOtherSlot = targetIsStandard ? slotUser : slotStd;
  call.intTargetSlot = targetIsStandard ? slotStd : slotUser;
  QString file;
  M000SplitPath(call.targetFile, call.targetFolder, file);
  m200FillSlots(call);
  M000SplitPath(call.updateFile, call.updateFolder, call.fileName);
}

void setNameFlags(const QString& fileName) {
  ProcessState& s = g();
  s.blnShowBefore = fileName.contains(QStringLiteral("階層前表示"));
  s.blnSabunFile = 0;
  if (fileName.contains(QStringLiteral("_差分"))) {
    s.blnSabunFile = 1;
    s.blnShowBefore = false;
  }
}

void showProgress(const QString& panel, const QString& line) {
  if (Progress* p = progress()) p->setProgressText(panel, line);
}

// Exclusive and read-only: nobody writes the update file while it is applied, so its read
// lock is kept to the close and the many short reads of a large file do not each take it.
void openUpdate(M200Call& call) {
  dbopen(call.updateFile, call.intUpdSlot, true, call.lngErr, false, call.strErrMsg);
  if (call.lngErr == 0) g().dbSlot[static_cast<std::size_t>(call.intUpdSlot)].keepReadLock();
}

// Step 7: a file that refuses the password of its side is tried with those of letters D and
// E; the price files of such a file go beside the link database.
bool openUpdateFile(M200Call& call) {
  openUpdate(call);
  for (const int retry : {24, 27}) {
    if (call.lngErr != kWrongPassword) break;
    call.lngErr = 0;
    call.strErrMsg.clear();
    QString file;
    M000SplitPath(call.linkFile, call.targetFolder, file);
    call.intUpdSlot = retry;
    openUpdate(call);
  }
  if (call.lngErr == 0) return true;
  M200Log(call.lngErr, call.fileName, QString(), QString(), QStringLiteral("ｵｰﾌﾟﾝ"),
          call.strErrMsg);
  return false;
}

bool stopped(const M200Call& call) { return call.lngErr != 0 || g().intCancel != 0; }

bool isOpen(const db::Database& d) { return d.isSet() && d.isOpen(); }

// The update file is not left open on an early end (a table "data" that fails, a cancel).
void closeUpdateFile(M200Call& call) {
  if (!isOpen(g().dbSlot[static_cast<std::size_t>(call.intUpdSlot)])) return;
  int err = 0;
  dbclose(call.intUpdSlot, err, false, call.strErrMsg);
  if (err == 0) return;
  call.lngErr = err;
  M200Log(call.lngErr, call.fileName, QString(), QString(), QStringLiteral("ｸﾛｰｽﾞ"),
          call.strErrMsg);
}

// Steps 7 to 10: true when the kind is known to the call and nothing stopped it.
bool openAndDetect(M200Call& call, int& intKindPos) {
  if (!openUpdateFile(call) || stopped(call)) return false;
  rsopen(QStringLiteral("data"), call.rsSrc[0], call.intUpdSlot, call.lngErr, false,
         call.strErrMsg);
  if (call.lngErr != 0) {
    M200Log(call.lngErr, call.fileName, QStringLiteral("data"), QString(), QStringLiteral("ｵｰﾌﾟﾝ"),
            call.strErrMsg);
  }
  if (stopped(call)) return false;
  m200Detect(call, intKindPos);
  return !stopped(call);
}

void kindProgress(int kind, const QString& former) {
  const QString updating = m200la1(kind) + QStringLiteral(" 更新中");
  showProgress(updating + QStringLiteral("\r\r") + former, updating);
}

// The kinds that the parts apply themselves; their failures are theirs to record, but the
// call must not end as a success after one.
void partsKind(M200Call& call) {
  const auto pass = call.intla1 == 17 ? m200mnt_17 : m200mnt_18;
  const int result =
      pass(call.fileName, call.intUpdSlot, call.intla1, call.rsTwin, call.rsSrc, call.rsOther,
           call.rsTarget, call.lngBookTo, call.otherFile, call.targetFile, call.intOtherSlot,
           call.intTargetSlot, call.inttiku, call.intmode);
  if (result != 0 && call.lngErr == 0) call.lngErr = -1;
}

void dispatch(M200Call& call) {
  switch (call.intla1) {
    case 11:
    case 16:
      return m200SheetPattern(call);
    case 14:
    case 15:
      return m200PatternCopy(call);
    case 17:
    case 18:
      return partsKind(call);
    case 21:
    case 22:
    case 23:
    case 26:
      return m200Correspondence(call);
    case 330:
      return m200Learn(call);
    case 27:
    case 28:
    case 31:
    case 32:
      return m200Names(call);
    default:
      return m200General(call);
  }
}

// Step 13: the tables of the kind, its branch and the completion.
void applyKind(M200Call& call, const QString& former) {
  openUpdate(call);
  if (call.lngErr != 0) {
    M200Log(call.lngErr, call.fileName, QString(), QString(), QStringLiteral("ｵｰﾌﾟﾝ"),
            call.strErrMsg);
  }
  kindProgress(call.intla1, former);
  m200FillKind(call);
  m200OpenKind(call);
  m200mntTrace(call, QStringLiteral("4"), QString::number(call.intla1));
  if (!stopped(call)) {
    // The parts log their own failures and leave them in the run's error, not in the call's:
    // a branch that failed so must not end with a normal end record and result.
    const int before = g().intMainteErr;
    dispatch(call);
    if (call.lngErr == 0 && before == 0 && g().intMainteErr != 0) call.lngErr = -1;
  }
  m200Complete(call);
}

// Step 12: the user price files are handed over whole.
void applyPriceFile(M200Call& call, const QString& former) {
  kindProgress(-call.intla1, former);
  const auto update = call.intla1 == -1 ? M200UpdKiso : M200UpdSonryo;
  if (update(call.updateFolder, call.fileName, call.intUpdSlot, call.targetFolder) != 0) {
    call.lngErr = -1;
  }
}

// Steps 11 to 14.
void apply(M200Call& call, const QString& former) {
  if (call.intla1 == 0) {
    call.lngErr = -1;
    M200Log(-1, call.fileName, QString(), QString(), call.strDataClass + QStringLiteral("更新"),
            QStringLiteral("対象外のﾃﾞｰﾀです。"));
  } else if (call.intla1 < 0) {
    applyPriceFile(call, former);
  } else {
    applyKind(call, former);
  }
  M200Log(call.lngErr, call.fileName, QString(), QString(), call.strDataClass,
          QStringLiteral("ﾒﾝﾃﾅﾝｽ終了"));
}

void run(M200Call& call, int& intKindPos) {
  ProcessState& s = g();
  settle(call);
  setNameFlags(call.fileName);
  m200mntTrace(call, QStringLiteral("更新開始"));
  if (s.strRunMark.isEmpty()) s.strRunMark = QString(kRunMarkLength, QLatin1Char(' '));
  const QString former =
      call.strDataClass + QLatin1Char(' ') + call.fileName + QStringLiteral(" 更新中");
  showProgress(former, call.strDataClass + QStringLiteral(" 更新中"));
  M200Log(0, call.fileName, QString(), QString(), call.strDataClass, QStringLiteral("ﾒﾝﾃﾅﾝｽ開始"));
  if (openAndDetect(call, intKindPos)) {
    apply(call, former);
  } else {
    closeUpdateFile(call);
  }
}

// A runtime error ends the call, but never with the update file or the kind's tables left
// open: the driver's handler takes over from the state the last whole step left.
void closeAfterError(const M200Call& call) noexcept {
  ProcessState& s = g();
  try {
    for (const auto* group : {&call.rsTwin, &call.rsSrc, &call.rsOther, &call.rsTarget}) {
      for (const int slot : *group) {
        db::Recordset& rs = s.rsSlot[static_cast<std::size_t>(slot)];
        if (slot > 0 && rs.isSet() && rs.isOpen()) rs.close();
      }
    }
    db::Database& d = s.dbSlot[static_cast<std::size_t>(call.intUpdSlot)];
    if (isOpen(d)) d.close();
  } catch (const std::exception&) {
    // The error that ends the call is the one to report.
  }
}

}  // namespace

int M200Mnt(const QString& updateFile, QString& otherFile, QString& targetFile, QString& linkFile,
            int& intKindPos, int inttiku, int intmode) {
  M200Call call;
  call.updateFile = updateFile;
  call.otherFile = otherFile;
  call.targetFile = targetFile;
  call.linkFile = linkFile;
  call.inttiku = inttiku;
  call.intmode = intmode;
  try {
    run(call, intKindPos);
  } catch (...) {
    closeAfterError(call);
    intKindPos = 0;
    throw;
  }
  if (call.lngErr != 0) intKindPos = 0;
  m200mntTrace(call, QStringLiteral("更新終了"));
  traceput(QStringLiteral(",[M200Mnt] 終了[") +
           g().clock->now().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(']'));
  return call.lngErr != 0 ? -1 : 0;
}

}  // namespace vqm
