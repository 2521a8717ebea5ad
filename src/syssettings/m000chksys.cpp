#include "syssettings/m000sys.h"

#include "common/forms.h"
#include "common/lookups.h"
#include "common/panel.h"
#include "common/progress.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"

#include <QSet>

#include <array>
#include <vector>

namespace vqm {
namespace {

constexpr int kPositions = 232;
constexpr int kDeleteGrid = 32;
constexpr int kOtherTables = 16;
constexpr int kAllKinds = 1 | 2 | 4 | 8;

// The unit-price data-set kinds, by their bit, with the line that warns of losing them all. A
// data set is a registered table of the kind ("T110"...) or a chosen data set of the settings
// ("X110"... + five digits, kept with no position and found by its file).
struct Kind {
  const char* table;
  const char* setting;
  int bit;
  const char* warning;
};
constexpr std::array<Kind, 4> kKinds = {{
    {"T110", "X110", 1, "  標準基礎単価は全て削除されます。"},
    {"T210", "X210", 2, "  ﾕｰｻﾞｰ基礎単価は全て削除されます。"},
    {"T120", "X120", 4, "  標準損料単価は全て削除されます。"},
    {"T220", "X220", 8, "  ﾕｰｻﾞｰ損料単価は全て削除されます。"},
}};

const Kind* kindOf(const QString& head) {
  for (const Kind& k : kKinds) {
    if (head == QLatin1String(k.table) || head == QLatin1String(k.setting)) return &k;
  }
  return nullptr;
}

// The files of the delete grid as they are on disk, so that two spellings of one file match
// and a missing file matches nothing.
QSet<QString> filesToDelete() {
  QSet<QString> files;
  const ui::Sheet& grid = g().panel.SS(kDeleteGrid);
  for (int row = 1; row <= grid.MaxRows(); ++row) {
    const QString file = M000ShortPath(grid.GetText(1, row).trimmed());
    if (!file.isEmpty()) files.insert(file);
  }
  return files;
}

// Positions (from 1) of the registered tables whose file is to be deleted.
std::vector<bool> markedPositions(const QSet<QString>& files) {
  ProcessState& s = g();
  std::vector<bool> marked(kPositions + 1, false);
  for (int i = 1; i <= kPositions; ++i) marked[i] = files.contains(M000ShortPath(s.strTblFile[i]));
  return marked;
}

// The bits of the kinds left with no data set, also of a kind that had none before, and 16
// when another registered table's file goes.
int lostFlags(const std::vector<bool>& marked, const QSet<QString>& files) {
  db::Recordset& rs = g().rsSlot[slotSys];
  int kept = 0;
  int other = 0;
  for (; !rs.eof(); rs.moveNext()) {
    const int position = snull(slotSys, QStringLiteral("I011")).toInt();
    const QString file = snull(slotSys, QStringLiteral("A011")).toString();
    if (file.isEmpty()) continue;
    const Kind* kind = kindOf(rs.value(QStringLiteral("A000")).toString().left(4));
    // A registered table goes by its position, a chosen data set of the settings by its file.
    if (position <= 0 && kind == nullptr) continue;
    const bool goes = position > 0 ? position <= kPositions && marked[position]
                                   : files.contains(M000ShortPath(file));
    if (kind == nullptr) {
      if (goes) other = kOtherTables;
    } else if (!goes) {
      kept |= kind->bit;
    }
  }
  return (kAllKinds & ~kept) | other;
}

QString warnings(int result) {
  QString text;
  for (const Kind& k : kKinds) {
    if (result & k.bit) text += QString::fromUtf8(k.warning) + QLatin1Char('\r');
  }
  if (result & kOtherTables) text += QStringLiteral("  基本設定のﾌｧｲﾙが削除されます。\r");
  return text;
}

int ask(const QString& text, const QString& title) {
  ProcessState& s = g();
  s.boxes.beep();
  return s.boxes.show(text + QLatin1Char('\r') + QStringLiteral("実行しますか？"),
                      ui::vbYesNo | ui::vbExclamation | ui::vbDefaultButton2, title);
}

void unexpected(int caseNo, int answer) {
  msgwarnSelect(QStringLiteral("vqmm000"), caseNo, QStringLiteral("m000chksys"),
                QStringLiteral("ret"), QString::number(answer));
}

// The user's word on a deletion that takes what the settings use: Yes twice goes on.
void confirm(int& result, const QString& lines) {
  const int first = ask(QStringLiteral("ｼｽﾃﾑ設定で設定された") + QLatin1Char('\r') + lines,
                        QStringLiteral("確認"));
  if (first == ui::vbNo) return;
  if (first != ui::vbYes) {
    unexpected(21, first);
    return;
  }
  const int second =
      ask(QStringLiteral("削除を実行するとｼｽﾃﾑが正常に動作しなくなる可能性があります。"),
          QStringLiteral("再確認"));
  if (second == ui::vbYes) {
    result = 0;
  } else if (second != ui::vbNo) {
    unexpected(20, second);
  }
}

}  // namespace

void m000chksys(int& result, int /*spare*/, const QString& /*msg*/) {
  ProcessState& s = g();
  if (s.intCancel != 0) return;
  setProgressText(QStringLiteral("ｼｽﾃﾑ設定  ﾁｪｯｸ中..."));
  s.events.doEvents();
  result = 0;
  const QSet<QString> files = filesToDelete();
  const std::vector<bool> marked = markedPositions(files);
  s.rsSlot[slotSys].setIndex(QStringLiteral("Key00"));
  if (rsmovefirst(slotSys) != 0) return;
  result = lostFlags(marked, files);
  const QString lines = warnings(result);
  if (result != 0) confirm(result, lines);
}

}  // namespace vqm
