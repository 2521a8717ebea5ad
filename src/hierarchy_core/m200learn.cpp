/*
 * Applies the learning data kind 330 to the installed T330 table. m200Learn first deletes book 1
 * of the target, then, depending on the edition in g().ProKubu, adjusts the installed settings of
 * book 2, and finally copies every source row of book 2 into the target as book 1. Each stage runs
 * only while the call is still going, so the first failed record routine or a cancel stops
 * everything that follows. Settings rows are located by their item name in field A001 and carry
 * their value in M010.
 */
#include "hierarchy_core/m200learn.h"
#include "hierarchy_core/m200branches.h"
#include "hierarchy_core/m200call.h"
#include "hierarchy_core/m200kindutil.h"
#include "hierarchy_parts/m200rows.h"

#include "common/edition.h"
#include "common/registry.h"
#include "common/sibling.h"
#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"
#include "settings/store.h"
#include "text/error.h"

namespace vqm {

using namespace kindutil;

namespace {

// Both items are matched against A001 of book-2 rows of the target.
const QString kComboItem = QStringLiteral("歩掛年度・単価設定ｺﾝﾎﾞ");
const QString kWebItem = QStringLiteral("Webﾍﾟｰｼﾞ");

QString itemOf(int slot) { return snull(slot, QStringLiteral("A001")).toString(); }

// Stands on the first settings row; false when there is none.
bool seekSettings(int slot) {
  // Key00 is set directly here and sought at (2, "INI") with ">=", so the walk starts in book 2.
  db::Recordset& rs = g().rsSlot[slot];
  rs.setIndex(QStringLiteral("Key00"));
  rs.seek(QStringLiteral(">="), {2, QStringLiteral("INI")});
  return !rs.noMatch();
}

// Walks from the current row to the first row whose item is `item`; false at the end of the
// table or on a cancel.
bool findItem(int slot, const QString& item) {
  // The current row is tested before any move, so the row the seek landed on counts. The walk does
  // not check the book and can run on to the end of the table.
  db::Recordset& rs = g().rsSlot[slot];
  while (g().intCancel == 0 && !rs.eof()) {
    if (itemOf(slot) == item) return true;
    rs.moveNext();
    yieldRow();
  }
  return false;
}

bool findSetting(int slot, const QString& item) {
  return seekSettings(slot) && findItem(slot, item);
}

// Deletes every target row of book 1 one by one, ending at the first failed delete or cancel; if
// book 1 is empty, nothing is touched.
void clearBookOne(M200Call& call) {
  const int slot = call.rsTarget[0];
  db::Recordset& rs = g().rsSlot[slot];
  if (!seekBook(slot, 1)) return;
  while (going(call) && inBook(slot, 1)) {
    if (!record(call, Op::Delete, slot, call.linkFile, call.tblTarget[0],
                QStringLiteral("削除失敗"))) {
      return;
    }
    rs.moveNext();
    yieldRow();
  }
}

// The first row of book 2 whose item is `item`, walking from the book's first row.
bool findInBookTwo(int slot, const QString& item) {
  // Rows outside book 2 are skipped rather than ending the walk; the search ends only at the end
  // of the table or on a cancel.
  db::Recordset& rs = g().rsSlot[slot];
  if (!seekBook(slot, 2)) return false;
  while (g().intCancel == 0 && !rs.eof()) {
    if (inBook(slot, 2) && itemOf(slot) == item) return true;
    rs.moveNext();
    yieldRow();
  }
  return false;
}

// Editions of the sibling maintenance program: the combo setting goes, and an empty web page
// takes the configured address.
void siblingSettings(M200Call& call) {
  // A failed delete ends here. Book 2 is then sought again, because the delete left the recordset
  // off the book's rows.
  const int slot = call.rsTarget[0];
  const QString file = call.linkFile;
  const QString table = call.tblTarget[0];
  if (findInBookTwo(slot, kComboItem) &&
      !record(call, Op::Delete, slot, file, table, QStringLiteral("削除失敗"))) {
    return;
  }
  if (!going(call) || !seekBook(slot, 2)) return;
  db::Recordset& rs = g().rsSlot[slot];
  const QString address = defaultWebPage();
  // Only the first web row with an empty value and a configured address is written, followed by a
  // return. A web row that is edited but left as it was gets cancelUpdate, so the pending edit is
  // dropped.
  while (going(call) && !rs.eof()) {
    if (inBook(slot, 2) && itemOf(slot) == kWebItem) {
      if (!record(call, Op::Edit, slot, file, table, QStringLiteral("編集失敗"))) return;
      if (snull(slot, QStringLiteral("M010")).toString().isEmpty() && !address.isEmpty()) {
        rs.setValue(QStringLiteral("M010"), address);
        record(call, Op::Update, slot, file, table, QStringLiteral("更新失敗"));
        return;
      }
      rs.cancelUpdate();
    }
    rs.moveNext();
    yieldRow();
  }
}

// The combined value of the installed and the incoming setting, as the component gives it;
// "" when it gives none. A failure the component raises is a runtime error of the call.
QString combinedSetting(const QString& installed, const QString& incoming) {
  // Four named texts go to the component, and only the output named "設定値" is used.
  const ComponentTexts in = {
      {QStringLiteral("モード"), kMergeRequest},
      {QStringLiteral("設定_システム"), installed},
      {QStringLiteral("設定_代理店"), incoming},
      {QStringLiteral("ProKubu"), QString::number(g().ProKubu)},
  };
  ComponentTexts out;
  ComponentError error;
  const bool done = callComponent(QStringLiteral("Show_Kihon"), in, out, error);
  // An error number is thrown even when the call reports done, so it takes precedence over any
  // output.
  if (error.number != 0) throw text::RuntimeError(error.number, error.description);
  if (!done) return QString();
  for (const auto& [key, value] : out) {
    if (key == QStringLiteral("設定値")) return value;
  }
  return QString();
}

// Nothing happens unless the target has the merged setting; a source without it contributes "". An
// empty combined value writes nothing. The target is sought again before the edit, so the edit
// lands on the setting row, and it is skipped if that row is no longer found.
void mergeSettings(M200Call& call) {
  const int target = call.rsTarget[0];
  const int source = call.rsSrc[0];
  if (!findSetting(target, kMergedItem)) return;
  const QString installed = snull(target, QStringLiteral("M010")).toString();
  const QString incoming = findSetting(source, kMergedItem)
                               ? snull(source, QStringLiteral("M010")).toString()
                               : QString();
  const QString combined = combinedSetting(installed, incoming);
  if (combined.isEmpty() || !going(call) || !findSetting(target, kMergedItem)) return;
  const QString file = call.linkFile;
  const QString table = call.tblTarget[0];
  if (!record(call, Op::Edit, target, file, table, QStringLiteral("編集失敗"))) return;
  g().rsSlot[target].setValue(QStringLiteral("M010"), combined);
  record(call, Op::Update, target, file, table, QStringLiteral("更新失敗"));
}

// Each source row of book 2 becomes a new target row with L000 set to 1, so the incoming book 2
// replaces the book 1 that clearBookOne emptied. The copy stops at the first failed add or update.
void copyBookTwo(M200Call& call) {
  const int src = call.rsSrc[0];
  const int dst = call.rsTarget[0];
  db::Recordset& in = g().rsSlot[src];
  if (!seekBook(src, 2)) return;
  while (going(call) && inBook(src, 2)) {
    if (!record(call, Op::AddNew, dst, call.linkFile, call.tblTarget[0],
                QStringLiteral("新規失敗"))) {
      return;
    }
    m200CopyFields(src, dst);
    g().rsSlot[dst].setValue(QStringLiteral("L000"), 1);
    if (!record(call, Op::Update, dst, call.linkFile, call.tblTarget[0],
                QStringLiteral("更新失敗"))) {
      return;
    }
    in.moveNext();
    yieldRow();
  }
}

}  // namespace

// Trimmed, so a value of blanks only counts as no address.
QString defaultWebPage() {
  return reggetvalue(HKEY_LOCAL_MACHINE,
                     QStringLiteral("SOFTWARE\\") + QString::fromUtf16(settings::kVendor) +
                         QLatin1Char('\\') + regApp() + QStringLiteral("\\VQM"),
                     QStringLiteral("WebPage"), QString())
      .trimmed();
}

// Sibling editions have their combo setting removed and the web page filled; editions 0, 14, 17
// and 19 merge the common setting; every other edition only clears and copies.
void m200Learn(M200Call& call) {
  clearBookOne(call);
  const int edition = g().ProKubu;
  if (going(call)) {
    if (siblingEdition(edition)) {
      siblingSettings(call);
    } else if (edition == 0 || edition == 14 || edition == 17 || edition == 19) {
      mergeSettings(call);
    }
  }
  if (going(call)) copyBookTwo(call);
}

}  // namespace vqm
