#include "safety/m000res.h"

#include "common/diskfull.h"
#include "common/download.h"
#include "common/logs.h"
#include "common/progress.h"
#include "common/state.h"
#include "safety/escape.h"
#include "safety/probes.h"

#include "db/db.h"
#include "lha/lha.h"
#include "os/files.h"
#include "os/ownership.h"
#include "os/paths.h"
#include "os/place.h"
#include "os/temporaries.h"
#include "text/cp932.h"
#include "text/error.h"
#include "text/format.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <optional>

namespace vqm {
namespace {

constexpr qint16 kLogKind = 21;
constexpr int kRestoreFailed = 1;
constexpr qint64 kManifestLimit = qint64{16} << 20;  // 10,000 lines of long paths fit easily
const QString kManifest = QStringLiteral("VqBack.Txt");
// A file goes back under this name beside it first; a restore killed midway leaves it for the
// next one.
const QByteArray kTemporary(os::kRestoreMark);
const QString kBusy = QStringLiteral("ﾘｽﾄｱ中...");
const QString kFailed = QStringLiteral("ﾘｽﾄｱ失敗");

struct Settings {
  int ind = 0;
  bool toOrigin = false;  // Check3(31): back into the folder each file came from
  QString restoreTo;      // ImText3(31), ending in "/"
  // The automatic restore: the paths its run backed up, all that it may write, and the
  // archive as the run wrote it.
  std::optional<QSet<QString>> only;
  std::optional<EscapeArchive> escape;
  bool canAsk = false;  // someone can answer the questions of the manual restore
};

// What the user answered for the places outside the installation that an archive names.
struct Outside {
  QSet<QString> approved;  // real paths
  bool declined = false;
};

// One line of a manifest, as far as it can be trusted.
void trace(const QString& text) { traceput(QStringLiteral(",[M000Res]") + text); }

void log(const QString& archive, const QString& file, const QString& action, const QString& message,
         qint16 status) {
  try {
    M000LogAdd(kLogKind, archive, file, QString(), action, message, status);
  } catch (const text::RuntimeError&) {
    // Without the log the outcome still reaches the caller through intMainteErr.
  }
}

void failed(const QString& archive, const QString& file, const QString& message) {
  g().intMainteErr = kRestoreFailed;
  log(archive, file, kFailed, message, 1);
}

QString archiveText(const QString& archive) {
  return QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ [") + archive + QLatin1Char(']');
}

QString inArchive(const QString& archive, const QString& name) {
  return archiveText(archive) + QStringLiteral(" 内のﾌｧｲﾙ [") + name + QLatin1Char(']');
}

QString unpackText(const QString& archive) {
  return archiveText(archive) + QStringLiteral(" の解凍に失敗しました。");
}

void unpackFailed(const QString& archive, const QString& name) {
  failed(archive, name, unpackText(archive));
}

bool isEntryName(const QString& s) {
  if (s.size() != 4) return false;
  for (const QChar c : s) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

bool hasControl(const QString& s) {
  for (const QChar c : s) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
  }
  return false;
}

}  // namespace

std::optional<ManifestLine> parseManifestLine(const QString& text) {
  const QString entry = text.left(4);
  const QString path = text.mid(6);
  if (!isEntryName(entry) || text.mid(4, 2) != QStringLiteral("  ") || !path.startsWith(u'/') ||
      hasControl(path) || QDir::cleanPath(path) != path || path.endsWith(u'/') ||
      path.split(u'/').contains(QStringLiteral(".."))) {
    return std::nullopt;
  }
  const qsizetype slash = path.lastIndexOf(u'/');
  return ManifestLine{entry, path.left(slash + 1), path.mid(slash + 1)};
}

namespace {

// One spelling of a folder for comparing: where it really is, links followed, without "/" at
// its end; "" when a link on the way leads nowhere.
QString folderKey(const QString& folder) { return os::realPath(folder); }

QString folderOf(const QString& file) {
  const qsizetype slash = file.lastIndexOf(u'/');
  return slash < 0 ? QString() : file.left(slash + 1);
}

// The folders themselves, not those below them.
QStringList ownFolders() {
  ProcessState& s = g();
  QStringList folders = {s.strAppPath};
  for (const QString& file : s.strTblFile) folders << folderOf(file);
  for (const QStringList& files : s.strSetFilePath) {
    for (const QString& file : files) folders << folderOf(file);
  }
  // The two data files the backup grids offer besides the registered ones.
  for (const int item : {61, 62}) folders << folderOf(s.strIni[item]);
  for (const int ind : {0, 1, 2, 4, 6, 30}) folders << s.panel.ImText0(ind).text().trimmed();
  folders.removeAll(QString());
  return folders;
}

}  // namespace

bool installationFolder(const QString& folder) {
  const QString wanted = folderKey(folder);
  if (wanted.isEmpty()) return false;
  const QString root = installationRoot();
  if (!root.isEmpty()) {
    const QString under = folderKey(root);
    if (wanted == under || wanted.startsWith(under + u'/')) return true;
  }
  const QStringList own = ownFolders();
  return std::any_of(own.begin(), own.end(),
                     [&](const QString& f) { return folderKey(f) == wanted; });
}

namespace {

QString kb(qint64 bytes) {
  return text::format(static_cast<double>(bytes) / 1024.0, QStringLiteral("#,###,##0.0"));
}

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

QString dosTime(const lha::Entry& e) {
  const int year = 1980 + (e.dosDate >> 9);  // seven bits, unsigned
  return QString::number(year) + QStringLiteral("年") + QString::number((e.dosDate >> 5) & 15) +
         QStringLiteral("月") + QString::number(e.dosDate & 31) + QStringLiteral("日 ") +
         two(e.dosTime >> 11) + QLatin1Char(':') + two((e.dosTime >> 5) & 63) + QLatin1Char(':') +
         two((e.dosTime & 31) * 2);
}

// The probes and the overwrite question of the manual restore; true to overwrite.
// The new file's size and time come from the archive being unpacked, so that the question
// shows the bytes that are then written.
bool overwrite(lha::Unpacker& unpacker, const QString& archive, const ManifestLine& line,
               const QString& folder, const QString& target) {
  ProcessState& s = g();
  lha::Entry entry;
  try {
    entry = unpacker.find(line.entry);
  } catch (const lha::Error& e) {
    log(archive, line.name, kFailed,
        inArchive(archive, line.name) + QStringLiteral(" の情報の取得に失敗しました。  [") +
            e.message() + QLatin1Char(']'),
        1);
  }
  const QString targetText = QStringLiteral("ﾘｽﾄｱ先のﾌｧｲﾙ [") + folder + line.name +
                             QStringLiteral("] の情報の取得に失敗しました。  [");
  QDateTime date;
  int code = 0;
  QString probe;
  M000FilDate(target, date, code, false, probe);
  if (code != 0) log(archive, line.name, kFailed, targetText + probe + QLatin1Char(']'), 1);
  qint64 size = 0;
  code = 0;
  probe.clear();
  M000FilSize(target, size, code, false, probe);
  if (code != 0) log(archive, line.name, kFailed, targetText + probe + QLatin1Char(']'), 1);
  const QString text = archiveText(archive) + QStringLiteral("\r\r[") + folder +
                       QStringLiteral("] ﾌｫﾙﾀﾞにはすでに [") + line.name +
                       QStringLiteral("] ﾌｧｲﾙが存在します。\r\r現在のﾌｧｲﾙ\r      ｻｲｽﾞ : ") +
                       kb(size) + QStringLiteral("KB    更新日時 : ") + text::generalDate(date) +
                       QStringLiteral("に次の新しいﾌｧｲﾙを上書きしますか？\r      ｻｲｽﾞ : ") +
                       kb(entry.originalSize) + QStringLiteral("KB    更新日時 : ") +
                       dosTime(entry) + QLatin1Char('\r');
  return s.boxes.show(text, ui::vbYesNo | ui::vbDefaultButton1,
                      QStringLiteral("ﾌｧｲﾙの上書きの確認")) == ui::vbYes;
}

// Decodes the entry beside the target, in the folder held open as it was judged, and puts it
// in the target's place there with the target's owner, group and mode.
void writeBack(lha::Unpacker& unpacker, const QString& archive, const ManifestLine& line,
               const QString& target) {
  os::AtomicFile file(target, os::WritePlace::AtName::Refuse, kTemporary);
  // The target was judged with no link left on its way: one put there since leads elsewhere,
  // whoever made it.
  if (file.place().isOpen() && file.place().path() != target) {
    failed(archive, line.name, text::refusalText(QFileInfo(target).path()));
    return;
  }
  if (const os::FileResult r = file.open(); !r.ok()) {
    failed(archive, line.name,
           r.refusedLink.isEmpty() ? unpackFailure(unpackText(archive), folderOf(target),
                                                   lha::Error(r.failure == os::FileFailure::DiskFull
                                                                  ? lha::ErrorKind::DiskFull
                                                                  : lha::ErrorKind::Io,
                                                              r.message))
                                   : r.message);
    return;
  }
  try {
    unpacker.unpackInto(line.entry, file);
  } catch (const lha::Error& e) {
    failed(archive, line.name, unpackFailure(unpackText(archive), folderOf(target), e));
    return;
  }
  log(archive, line.name, QStringLiteral("ﾘｽﾄｱ開始"), QString(), 0);
  if (const os::FileResult r = file.commit(); !r.ok()) {
    failed(archive, line.name, text::writeFailureText(target, r.error));
    return;
  }
  log(archive, line.name, QStringLiteral("ﾘｽﾄｱ終了"), QString(), 0);
}

// Where a file goes back to: where `path` leads by the link rule of every writer (os/place.h).
// Empty, with the link named, where a link on the way is not followed; empty alone where a
// link on the way leads nowhere, as the place cannot be known.
struct Place {
  QString path;
  QString refusedLink;
};

Place placeOf(const QString& path) {
  Place place;
  place.path = os::followedPath(path, &place.refusedLink);
  if (os::realPath(path).isEmpty()) place.path.clear();
  return place;
}

Place originPlace(const ManifestLine& line) {
  return placeOf(os::existingSpelling(line.folder + line.name));
}

// Written back without a question: into the installation's own folders, or to where a file of
// an archive that this installation wrote, still as written, really was.
bool trusted(const QString& place, const ManifestLine& line,
             const std::optional<EscapeArchive>& own) {
  if (place.isEmpty()) return false;
  if (installationFolder(folderOf(place))) return true;
  if (!own) return false;
  const qsizetype i = own->paths.indexOf(line.folder + line.name);
  return i >= 0 && i < own->realPaths.size() && own->realPaths.at(i) == place;
}

QString outsideQuestion(const QString& archive, const QStringList& places) {
  constexpr qsizetype kNamed = 20;  // the box stays on the screen
  QString text = archiveText(archive) +
                 QStringLiteral("\r\rﾊﾞｯｸｱｯﾌﾟ情報の次のﾌｧｲﾙはｼｽﾃﾑのﾌｫﾙﾀﾞの外を指しています。\r\r");
  for (qsizetype i = 0; i < places.size() && i < kNamed; ++i) {
    text += QStringLiteral("      ") + places.at(i) + QLatin1Char('\r');
  }
  if (places.size() > kNamed) {
    text += QStringLiteral("      ほか %1 ﾌｧｲﾙ\r").arg(places.size() - kNamed);
  }
  return text + QStringLiteral("\rこれらのﾌｧｲﾙもﾘｽﾄｱしますか？");
}

// A line whose file goes back outside the installation's own folders.
struct OutsideLine {
  QString place;
  ManifestLine line;
};

std::vector<OutsideLine> outsideLines(const QStringList& lines) {
  std::vector<OutsideLine> outside;
  for (const QString& text : lines) {
    const std::optional<ManifestLine> line = parseManifestLine(text);
    if (!line) continue;
    const QString place = originPlace(*line).path;
    if (!place.isEmpty() && !trusted(place, *line, std::nullopt)) outside.push_back({place, *line});
  }
  return outside;
}

// The places of those lines where the restore writes only once asked: all but where the files
// of the own archive (as written) were, each once.
QStringList untrusted(const std::vector<OutsideLine>& lines,
                      const std::optional<EscapeArchive>& own) {
  QStringList places;
  for (const OutsideLine& l : lines) {
    if (!trusted(l.place, l.line, own) && !places.contains(l.place)) places << l.place;
  }
  return places;
}

// Asks once for the archive, No by default, about every place outside that it names and that
// is not written back without a question.
Outside askOutside(const QString& archive, const QStringList& places) {
  Outside outside;
  if (places.isEmpty()) return outside;
  if (g().boxes.show(outsideQuestion(archive, places),
                     ui::vbYesNo | ui::vbExclamation | ui::vbDefaultButton2,
                     QStringLiteral("ﾘｽﾄｱ先の確認")) == ui::vbYes) {
    outside.approved = QSet<QString>(places.begin(), places.end());
  } else {
    outside.declined = true;
  }
  return outside;
}

void cancelled(const QString& archive, const QString& path) {
  log(archive, path.mid(path.lastIndexOf(u'/') + 1), kFailed,
      inArchive(archive, path) + QStringLiteral(" のﾘｽﾄｱはﾕｰｻﾞｰによってｷｬﾝｾﾙされました。"), 1);
}

struct Archive {
  QString path;
  std::optional<EscapeArchive> own;  // as this installation wrote it
  Outside outside;
};

void restoreLine(const Settings& r, const Archive& a, lha::Unpacker& unpacker,
                 const QString& text) {
  const QString& archive = a.path;
  const std::optional<ManifestLine> line = parseManifestLine(text);
  if (!line) {
    failed(archive, QString(),
           archiveText(archive) + QStringLiteral(" の情報 [") + text +
               QStringLiteral("] は正しくありません。"));
    return;
  }
  const QString path = line->folder + line->name;
  if (r.only && !r.only->contains(path)) {
    failed(
        archive, line->name,
        inArchive(archive, path) + QStringLiteral(" はこの処理でﾊﾞｯｸｱｯﾌﾟしたﾌｧｲﾙではありません。"));
    return;
  }
  if (!r.toOrigin && r.restoreTo.isEmpty()) {
    // Never the file system's root or the current folder.
    failed(archive, line->name, QStringLiteral("ﾘｽﾄｱ先のﾌｫﾙﾀﾞが設定されていません。"));
    return;
  }
  // Compared and written by the place a link leads to, where the rule follows it: a link never
  // carries a file out unasked, nor into what its maker could not write. The archive may come
  // from anywhere; the automatic restore writes back what its own run backed up.
  const Place place =
      r.toOrigin ? originPlace(*line) : placeOf(os::resolvePath(r.restoreTo + line->name));
  if (!place.refusedLink.isEmpty()) {
    failed(archive, line->name, text::refusalText(place.refusedLink));
    return;
  }
  const QString& target = place.path;
  if (r.toOrigin && !r.only && !trusted(target, *line, a.own) &&
      !a.outside.approved.contains(target)) {
    if (a.outside.declined && !target.isEmpty()) {
      cancelled(archive, path);
    } else {
      failed(
          archive, line->name,
          inArchive(archive, path) + QStringLiteral(" はｼｽﾃﾑのﾌｫﾙﾀﾞの外を指すためﾘｽﾄｱしません。"));
    }
    return;
  }
  if (target.isEmpty()) {
    failed(archive, line->name,
           QStringLiteral("ﾌｫﾙﾀﾞ[") + (r.toOrigin ? line->folder : r.restoreTo) +
               QStringLiteral("]を作成できません。"));
    return;
  }
  const QString folder = r.toOrigin ? folderOf(target) : r.restoreTo;
  if (r.toOrigin && !os::makeFolders(folder)) {
    failed(archive, line->name,
           QStringLiteral("ﾌｫﾙﾀﾞ[") + folder + QStringLiteral("]を作成できません。"));
    return;
  }
  const bool exists = QFileInfo(target).isFile();
  if (exists && r.ind == 31 && !overwrite(unpacker, archive, *line, folder, target)) {
    cancelled(archive, line->name);
    return;
  }
  writeBack(unpacker, archive, *line, target);
}

QStringList manifestLines(lha::Unpacker& unpacker) {
  QStringList lines =
      text::fromCp932(unpacker.read(kManifest, kManifestLimit)).split(QLatin1Char('\n'));
  for (QString& line : lines) {
    if (line.endsWith(u'\r')) line.chop(1);
  }
  lines.removeAll(QString());
  return lines;
}

void restoreArchive(const Settings& r, const QString& archive) {
  ProcessState& s = g();
  std::optional<lha::Unpacker> unpacker;
  QStringList lines;
  try {
    unpacker.emplace(archive);
    lines = manifestLines(*unpacker);
  } catch (const lha::Error&) {
    unpackFailed(archive, QString());
    return;
  }
  if (r.escape && !sameEscape(identifyEscape(archive, unpacker->descriptor()), *r.escape)) {
    // Another archive took the place of the run's own since its run checked it.
    failed(archive, QString(),
           archiveText(archive) + QStringLiteral(" はこの処理で作成した後に変更されています。"));
    return;
  }
  Archive a{archive, std::nullopt, Outside()};
  if (r.toOrigin && !r.only) {
    // Whether this installation wrote the archive reads all of it, and matters only for
    // places outside its own folders. It is judged by the file open here, which every entry
    // comes from.
    const std::vector<OutsideLine> outside = outsideLines(lines);
    if (!outside.empty()) a.own = writtenBackup(archive, unpacker->descriptor());
    const QStringList places = untrusted(outside, a.own);
    if (!places.isEmpty() && !r.canAsk) {
      // Nothing of it, as the check before the run refuses it: a foreign archive restored in
      // part would mix its files with the installation's.
      failed(archive, QString(), archiveText(archive) + outsideRefusal(places));
      return;
    }
    a.outside = askOutside(archive, places);
  }
  trace(QStringLiteral("Unlha実行 処理中"));
  for (const QString& line : lines) {
    if (s.intCancel != 0) break;
    if (Progress* p = progress()) {
      p->setProgressText(kBusy + QLatin1Char('\r') + archive + QStringLiteral("  ") + line, kBusy);
    }
    s.events.doEvents();
    restoreLine(r, a, *unpacker, line);
  }
}

Settings settings() {
  ProcessState& s = g();
  PanelModel& panel = s.panel;
  Settings r;
  r.ind = runOperation(panel);
  r.toOrigin = panel.Check3(31).isChecked();
  r.restoreTo = panel.ImText3(31).text().trimmed();
  r.canAsk = restoreCanAsk();
  if (!r.restoreTo.isEmpty() && !r.restoreTo.endsWith(u'/')) r.restoreTo += u'/';
  trace(QStringLiteral("1 ") + panel.ImText2(31).text().trimmed());
  trace(QStringLiteral("2 ") + QString::number(r.toOrigin ? 1 : 0));
  trace(QStringLiteral("3 ") + r.restoreTo);
  // The restore after a failed run of these operations writes back its own backup only.
  if (r.ind == 0 || r.ind == 1 || r.ind == 2 || r.ind == 6) {
    r.escape = loadEscapeRecord();
    r.only.emplace();
    if (r.escape) {
      for (const QString& path : r.escape->paths) r.only->insert(path);
    }
  }
  return r;
}

}  // namespace

bool restoreCanAsk() { return !unattended(g().panel) && g().boxes.canAsk(); }

QStringList untrustedPlaces(const QString& archive, const QStringList& lines) {
  const std::vector<OutsideLine> outside = outsideLines(lines);
  return outside.empty() ? QStringList() : untrusted(outside, writtenBackup(archive));
}

QString outsideRefusal(const QStringList& places) {
  QString named = QLatin1Char('[') + places.value(0) + QLatin1Char(']');
  if (places.size() > 1) named += QStringLiteral(" ほか %1 ﾌｧｲﾙ").arg(places.size() - 1);
  return QStringLiteral(" のﾊﾞｯｸｱｯﾌﾟ情報はｼｽﾃﾑのﾌｫﾙﾀﾞの外 ") + named +
         QStringLiteral(" を指しています。確認の画面を出せないため、ﾘｽﾄｱしません。");
}

void M000Res(const QString& list) {
  ProcessState& s = g();
  trace(QStringLiteral("リストア開始"));
  if (s.intCancel != 0) return;
  setProgressText(kBusy);
  s.events.doEvents();
  const Settings r = settings();
  for (const QString& archive : escapePaths(list)) {
    if (s.intCancel != 0) break;
    restoreArchive(r, archive);
  }
}

}  // namespace vqm
