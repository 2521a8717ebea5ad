#include "runcontrol/m000txt.h"

#include "common/files.h"
#include "common/forms.h"
#include "common/logs.h"
#include "common/pathutil.h"
#include "common/placement.h"
#include "common/registry.h"
#include "common/state.h"
#include "runcontrol/callees.h"
#include "runcontrol/m000f.h"
#include "screens/m001f.h"

#include "lha/lha.h"
#include "os/files.h"
#include "os/folder.h"
#include "os/paths.h"
#include "text/convert.h"
#include "text/error.h"
#include "text/strings.h"
#include "ui/grid.h"
#include "ui/msgbox.h"
#include "ui/sheet.h"

#include <QSignalBlocker>

#include <optional>

namespace vqm {
namespace {

constexpr int kExtractFailed = -1;
constexpr int kNoInfoFile = -2;
constexpr int kNoDataFile = -3;

// What ends a look with its box; dataFile names the file of kNoDataFile.
struct LookFailure {
  int code = 0;
  QString dataFile;
};

void failureBox(const QString& text) {
  g().boxes.beep();
  g().boxes.show(text, ui::vbOKOnly | ui::vbCritical | ui::vbMsgBoxHelpButton,
                 QStringLiteral("確認[VQM]"));
}

QString failureText(const LookFailure& f) {
  switch (f.code) {
    case kExtractFailed:
      return QStringLiteral("LHa圧縮ﾌｧｲﾙの解凍に失敗しました。");
    case kNoInfoFile:
      return QStringLiteral("情報ﾌｧｲﾙはありません。");
    default:
      return QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ [") + f.dataFile + QStringLiteral("] はありません。");
  }
}

bool endsWithExtension(const QString& text, QLatin1String extension) {
  return text.right(4).compare(extension, Qt::CaseInsensitive) == 0;
}

QString workFolder() { return g().strAppPath + QStringLiteral("/Temp"); }

// A private folder inside the work folder for what one look extracts; it goes, with
// everything in it, when the look ends. Made when first asked for.
class LookFolder {
 public:
  const QString& path() {
    if (!dir_) {
      const QString work = workFolder();
      mkdirall(work);
      dir_.emplace(os::resolvePath(work), os::Staging::ArchiveLook);
      if (!dir_->refusedLink().isEmpty()) text::raiseRefusal(dir_->refusedLink());
      if (!dir_->isValid()) throw text::RuntimeError(text::kErrFileAccess, dir_->errorString());
      dir_->settleOwnership();
      path_ = dir_->path();
    }
    return path_;
  }

 private:
  std::optional<os::StagingFolder> dir_;
  QString path_;
};

// Extracts the entry into the look's folder and returns where it would be. An archive without
// that entry extracts nothing and is no failure: the missing file tells.
QString extract(const QString& archive, const QString& entry, LookFolder& folder, bool& ok) {
  ok = true;
  try {
    lha::extract(archive, folder.path(), entry);
  } catch (const lha::Error& e) {
    ok = e.kind() == lha::ErrorKind::NotFound;
    if (!ok) traceput(QStringLiteral(",[m000txt] ") + e.message());
  }
  return os::resolvePath(folder.path() + QLatin1Char('/') + entry);
}

// A data file to list, and the name a missing one is told by.
struct DataFile {
  QString path;
  QString shown;
};

DataFile plainDataFile(const QString& path) { return {path, path}; }

// The data file packed in an archive, extracted. A failed extraction is not told here: it
// shows as a missing data file, named in the work folder (the private folder is gone by then).
DataFile prepareDataFile(const QString& archive, const QString& entry, LookFolder& folder) {
  bool ok = false;
  const QString path = extract(archive, entry, folder, ok);
  return {path, os::resolvePath(workFolder()) + QLatin1Char('/') + entry};
}

QString sameNameEntry(const QString& archive) {
  QString folder, name;
  M000SplitPath(archive, folder, name);
  return name.chopped(3) + QStringLiteral("mdb");
}

QString numberedEntry(const QString& archive) {
  QString folder, name;
  M000SplitPath(archive, folder, name);
  return name.left(4) + QStringLiteral(".mdb");
}

M001F& loadInfoWindow(std::optional<M001F>& window) {
  M001F& w = window.emplace(mainWindow());
  forml(&w, QStringLiteral("Mainte.M001"));
  return w;
}

// The information text of an archive (its entry `entry`).
void showText(int ind, const QString& archive, const QString& entry) {
  if (archive.isEmpty()) return;
  LookFolder folder;
  bool ok = false;
  const QString file = extract(archive, entry, folder, ok);
  if (!ok) throw LookFailure{kExtractFailed, {}};
  if (fsofileexist(file) == 0) throw LookFailure{kNoInfoFile, {}};
  QStringList lines;
  QString error;
  if (!os::readCp932Lines(file, &lines, &error))
    throw text::RuntimeError(text::kErrFileAccess, error);
  QString content;
  for (const QString& line : lines) content += line + QStringLiteral("\r\n");

  std::optional<M001F> window;
  M001F& w = loadInfoWindow(window);
  if (ind == 31) w.setWindowTitle(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ情報"));
  w.SS(0).setVisible(false);
  w.VSEBtn(1).setVisible(false);
  w.Label(0).setVisible(false);
  w.Label(1).setVisible(false);
  w.ImNumber(0).setVisible(false);
  w.ImText(0).setText(content);
  g().boxes.exec(w);
}

void prepareTableList(int ind, M001F& w) {
  switch (ind) {
    case -1:
      w.setWindowTitle(QStringLiteral("ﾃｰﾌﾞﾙ選択"));
      w.ImNumber(0).setVisible(false);
      w.lockColumns(3, 5);
      w.SS(0).sheet().setOperationMode(ui::OperationExtended);
      break;
    case 1:
    case 2:
    case 32:
      w.setWindowTitle(QStringLiteral("ﾌｧｲﾙ情報"));
      w.VSEBtn(1).setVisible(false);
      w.ImNumber(0).setVisible(false);
      w.lockColumns(3, 5);
      break;
    case 34: {
      // A value set here is no change of the user's.
      const QSignalBlocker quiet(w.ImNumber(0));
      w.setWindowTitle(QStringLiteral("差分更新情報"));
      w.ImNumber(0).setValue(static_cast<int>(text::val(g().panel.Label(1).Caption())));
      break;
    }
    default:
      break;
  }
}

// The applied update number as the settings hold it now (another program may have changed it).
void showAppliedUpdate() {
  int err = 0;
  QString msg;
  QString key = QStringLiteral("3");
  registry(mainWindow(), QStringLiteral("Mainte"), key, kRegRead, err, false, msg);
  if (err == 0) g().panel.Label(1).setCaption((g().strMainte[3] + QStringLiteral("0000")).left(4));
}

// The tables of a data file; picked receives what the user chose.
void showTables(int ind, const DataFile& file, QString& picked) {
  const QString& dataFile = file.path;
  if (fsofileexist(dataFile) == 0) throw LookFailure{kNoDataFile, file.shown};
  std::optional<M001F> window;
  M001F& w = loadInfoWindow(window);
  w.ImText(0).setVisible(false);
  w.Label(1).setText(g().panel.Label(1).Caption());
  prepareTableList(ind, w);
  int err = 0;
  QString msg;
  runCallees().m001get(w, os::resolvePath(dataFile), ind, err, true, msg);
  if (err != 0) {
    w.done(QDialog::Rejected);  // m001get has said why
    return;
  }
  g().boxes.exec(w);
  showAppliedUpdate();
  picked = w.Txt11;
}

void showInformation(int ind, const QString& text, QString& picked) {
  switch (ind) {
    case 0:
      showText(ind, text, QStringLiteral("Mainte.txt"));
      break;
    case 1:
    case 2: {
      LookFolder folder;
      const bool packed = endsWithExtension(text, QLatin1String(".lzh"));
      showTables(ind,
                 packed ? prepareDataFile(text, sameNameEntry(text), folder) : plainDataFile(text),
                 picked);
      break;
    }
    case 31:
      showText(ind, text, QStringLiteral("VqBack.txt"));
      break;
    case 32:
      if (endsWithExtension(text, QLatin1String(".lzh"))) {
        showText(ind, text, QStringLiteral("Mainte.txt"));
      } else if (endsWithExtension(text, QLatin1String(".mdb")) && !text.isEmpty()) {
        showTables(ind, plainDataFile(text), picked);
      }
      break;
    case 34:
      showTables(ind, plainDataFile(text), picked);
      break;
    default:
      msgwarnSelect(QStringLiteral("vqmm000"), 50, QStringLiteral("m000txt"), QStringLiteral("ind"),
                    QString::number(ind));
      break;
  }
}

void pickTables(int ind, const QString& text, QString& picked) {
  LookFolder folder;
  DataFile dataFile = plainDataFile(text);
  const bool packed = endsWithExtension(text, QLatin1String(".lzh"));
  if (ind == 0) {
    if (packed) dataFile = prepareDataFile(text, numberedEntry(text), folder);
  } else if (ind == 2) {
    if (packed) dataFile = prepareDataFile(text, sameNameEntry(text), folder);
  } else {
    msgwarnSelect(QStringLiteral("vqmm000"), 51, QStringLiteral("m000txt"), QStringLiteral("ind"),
                  QString::number(ind));
  }
  showTables(-1, dataFile, picked);
}

}  // namespace

void m000txt(int mode, QString& picked, qint32& column, qint32& row) {
  try {
    const int ind = runOperation(g().panel);
    M000F& f = loadedM000F();
    // An operation without a file grid has no row to show.
    QString cell;
    if (f.hasSS(ind)) {
      const ui::Sheet& ss = g().panel.SS(ind);
      if (column == -1) column = ss.ActiveCol();
      if (row == -1) row = ss.ActiveRow();
      cell = text::trim(ss.GetText(mode == 0 ? 1 : column - 1, row));
    }
    if (mode == 0) {
      showInformation(ind, cell, picked);
    } else {
      pickTables(ind, cell, picked);
    }
  } catch (const LookFailure& f) {
    failureBox(failureText(f));
  } catch (const text::RuntimeError& e) {
    failureBox(e.description());
  } catch (const lha::Error& e) {
    failureBox(e.message());
  }
}

}  // namespace vqm
