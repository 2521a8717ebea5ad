#include "syssettings/m000sys.h"

#include "common/forms.h"
#include "common/lookups.h"
#include "common/panel.h"
#include "common/progress.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"

#include <array>
#include <vector>

namespace vqm {
namespace {

constexpr int kPositions = 232;
constexpr int kDeleteGrid = 32;
constexpr int kOtherTables = 16;

// The unit-price data-set kinds, by their bit, with the line that warns of losing them all.
struct Kind {
  const char* head;
  int bit;
  const char* warning;
};
constexpr std::array<Kind, 4> kKinds = {{
    {"T110", 1, "  標準基礎単価は全て削除されます。"},
    {"T210", 2, "  ﾕｰｻﾞｰ基礎単価は全て削除されます。"},
    {"T120", 4, "  標準損料単価は全て削除されます。"},
    {"T220", 8, "  ﾕｰｻﾞｰ損料単価は全て削除されます。"},
}};

// Positions (from 1) of the registered tables whose file is in the delete grid. Files are
// compared as they are on disk, so that two spellings of one file match and a missing file
// matches nothing.
std::vector<bool> markedPositions() {
  ProcessState& s = g();
  std::vector<QString> registered(kPositions + 1);
  for (int i = 1; i <= kPositions; ++i) registered[i] = M000ShortPath(s.strTblFile[i]);
  std::vector<bool> marked(kPositions + 1, false);
  const ui::Sheet& grid = s.panel.SS(kDeleteGrid);
  for (int row = 1; row <= grid.MaxRows(); ++row) {
    const QString file = M000ShortPath(grid.GetText(1, row).trimmed());
    if (file.isEmpty()) continue;
    for (int i = 1; i <= kPositions; ++i) {
      if (registered[i] == file) marked[i] = true;
    }
  }
  return marked;
}

// The bits of the kinds that keep a data set, and 16 when another registered table's file
// goes.
int survivingFlags(const std::vector<bool>& marked) {
  db::Recordset& rs = g().rsSlot[slotSys];
  int flags = 0;
  for (; !rs.eof(); rs.moveNext()) {
    const int position = snull(slotSys, QStringLiteral("I011")).toInt();
    if (position <= 0 || snull(slotSys, QStringLiteral("A011")).toString().isEmpty()) continue;
    const QString head = rs.value(QStringLiteral("A000")).toString().left(4);
    const Kind* kind = nullptr;
    for (const Kind& k : kKinds) {
      if (head == QLatin1String(k.head)) kind = &k;
    }
    const bool goes = position <= kPositions && marked[position];
    if (goes && kind == nullptr) flags |= kOtherTables;
    if (!goes && kind != nullptr) flags |= kind->bit;
  }
  return flags;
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
  const std::vector<bool> marked = markedPositions();
  s.rsSlot[slotSys].setIndex(QStringLiteral("Key00"));
  if (rsmovefirst(slotSys) != 0) return;
  result = survivingFlags(marked) ^ 15;
  const QString lines = warnings(result);
  if (result != 0) confirm(result, lines);
}

}  // namespace vqm
