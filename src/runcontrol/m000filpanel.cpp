#include "runcontrol/m000filpanel.h"

#include "common/forms.h"
#include "common/registry.h"
#include "common/state.h"
#include "runcontrol/m000f.h"

#include "os/paths.h"
#include "text/convert.h"
#include "text/error.h"
#include "text/strings.h"
#include "ui/sheet.h"

#include <QSpinBox>

namespace vqm {
namespace {

// Items of section "Mainte" the panel shows.
enum Item {
  kMainteDir = 2,
  kMainteBackDir = 4,
  kMainteBackFile = 5,
  kTempDir = 6,
  kBackupDir = 7,
  kBackupFile = 8,
  kNewDir = 9,
  kTankaBackDir = 10,
  kTankaBackFile = 11,
  kGenerations = 12,
  kHyojynUser = 13,
  kTikuDir = 14,
  kTikuBackDir = 15,
  kTikuBackFile = 16,
};

QString& item(int n) { return g().strMainte[static_cast<std::size_t>(n)]; }

// The folder setting takes the source when there is one, and ends in a separator.
void takeFolder(int n, const QString& source, bool takeSource) {
  if (takeSource && !source.isEmpty()) item(n) = source;
  if (!item(n).endsWith(QLatin1Char('/'))) item(n) += QLatin1Char('/');
}

// A name that cannot be rotated costs only its rotation: it is logged and the name stays as
// stored, and the rest of the panel is still set up.
void rotate(M000FilWork& work, int n) {
  m000filStep(work, [n] {
    item(n) = rotatedBackupName(item(n), static_cast<int>(text::val(item(kGenerations))));
  });
}

// The window's controls this step sets beside the panel model's values.
void firstDeleteKind(M000F& f) { f.Combo(20).setCurrentIndex(0); }
void trashFirst(M000F& f) { f.Option4(320).setChecked(true); }
void showStartsUntilBackup(M000F& f) {
  f.Label(2).setVisible(true);
  f.ImNumber(0).setVisible(true);
}

// A grid saved by an interrupted standard revision is taken back unless a run is still
// marked as under way; a stale mark is cleared at once.
bool takeBackRevisionGrid(M000F& f, M000FilWork& work) {
  const QString autoValue = GetSetting(regApp(), QStringLiteral("Mainte"), QStringLiteral("Auto"));
  work.autoValue = autoValue;
  auto clearMark = [&] {
    item(kHyojynUser).clear();
    QString key = QString::number(kHyojynUser);
    registry(&f, QStringLiteral("Mainte"), key, kRegWrite, work.err, false, work.msg);
  };
  if (text::val(autoValue) > 0) {
    clearMark();
    return false;
  }
  if (item(kHyojynUser) != QLatin1String("1")) return false;
  const QString saved = os::findExisting(g().strAppPath + QStringLiteral("/Mente/SS1.DAT"));
  if (saved.isEmpty() || !g().panel.SS(1).LoadFromFile(saved)) {
    clearMark();
    return false;
  }
  return true;
}

// Whether the saved grid was taken back; a failure to tell is logged and counts as not.
bool revisionGridTakenBack(M000F& f, M000FilWork& work) {
  bool taken = false;
  m000filStep(work, [&] { taken = takeBackRevisionGrid(f, work); });
  return taken;
}

}  // namespace

QString rotatedBackupName(const QString& name, int generations) {
  const QString n = text::trim(name);
  const QString last = n.right(2);
  if (last > QLatin1String("99")) return n + QStringLiteral("01");
  if (n.size() < 2 || !last.at(0).isDigit() || !last.at(1).isDigit()) {
    // Neither digits nor beyond "99": the old runtime's conversion failed here.
    throw text::RuntimeError(text::kErrTypeMismatch);
  }
  int generation = last.toInt();
  generation = generations < generation + 1 ? 1 : generation + 1;
  return n.left(n.size() - 2) + QString::number(generation).rightJustified(2, QLatin1Char('0'));
}

void m000filpanel(M000FilWork& work) {
  M000F& f = loadedM000F();
  PanelModel& p = g().panel;
  const QString& source = work.source;
  // The path of the previous backup archive, before its name is rotated.
  const QString& backupDir = item(kBackupDir);
  work.previousBackup = backupDir + (backupDir.endsWith(QLatin1Char('/')) ? "" : "/") +
                        text::trim(item(kBackupFile)) + QStringLiteral(".lzh");
  // Without its folder the path would name the file-system root.
  work.backupConfigured = !text::trim(item(kBackupDir)).isEmpty();
  switch (f.Lab0) {
    case -1:
    case 0:
      takeFolder(kMainteDir, source, f.Lab0 == 0);
      if (f.Lab0 == 0) rotate(work, kMainteBackFile);
      p.ImText0(0).setText(item(kMainteBackDir));
      p.ImText1(0).setText(item(kMainteBackFile));
      p.Check9(0).setChecked(false);
      p.ImText2(0).setText(item(kTempDir));
      p.Check8(0).setChecked(true);
      break;
    case 1:
      takeFolder(kNewDir, source, true);
      if (!revisionGridTakenBack(f, work)) rotate(work, kMainteBackFile);
      p.ImText0(1).setText(item(kMainteBackDir));
      p.ImText1(1).setText(item(kMainteBackFile));
      p.Check9(1).setChecked(false);
      p.Check5(1).setChecked(true);
      p.Check7(1).setChecked(true);
      p.Check8(1).setChecked(true);
      break;
    case 2:
      takeFolder(kNewDir, source, true);
      rotate(work, kTankaBackFile);
      p.ImText0(2).setText(item(kTankaBackDir));
      p.ImText1(2).setText(item(kTankaBackFile));
      p.ImText2(2).setText(item(kTempDir));
      p.Check9(2).setChecked(false);
      p.Check7(2).setChecked(true);
      p.Check8(2).setChecked(false);
      break;
    case 3:
    case 5:
    case 7:
      takeFolder(kMainteDir, source, false);
      rotate(work, kBackupFile);
      p.Option(30).setChecked(true);
      firstDeleteKind(f);
      p.ImText0(30).setText(item(kBackupDir));
      p.ImText1(30).setText(item(kBackupFile));
      p.ImText2(31).setText(item(kTempDir));
      p.ImText2(33).setText(item(kTempDir));
      p.Check3(31).setChecked(true);
      f.Check3_Click(31);
      trashFirst(f);
      break;
    case 4:
      rotate(work, kBackupFile);
      p.ImText0(4).setText(item(kMainteBackDir));
      p.ImText1(4).setText(item(kBackupFile));
      p.ImText2(4).setText(item(kTempDir));
      showStartsUntilBackup(f);
      break;
    case 6:
      takeFolder(kTikuDir, source, true);
      rotate(work, kTikuBackFile);
      p.ImText0(6).setText(item(kTikuBackDir));
      p.ImText1(6).setText(item(kTikuBackFile));
      p.Check8(6).setChecked(false);
      break;
    default:
      msgwarnSelect(QStringLiteral("vqmm000"), 24, QStringLiteral("m000fil"),
                    QStringLiteral(".lab0"), QString::number(f.Lab0));
      break;
  }
}

}  // namespace vqm
