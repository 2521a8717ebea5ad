#pragma once

// The detail pass's surroundings on two small files: the update file (the twin detail table
// in slot 31, the source detail table in 41, its side tables in 43 to 46) and the installed
// file (the other side's detail table in 51, the target in 61, its side tables in 63 to 66,
// the work tables C253 and C254 in slots 15 and 16), with the maintenance log in slot 19.

#include "hierarchy_parts/m200kai.h"

#include "support/db_fixture.h"
#include "support/vqm_test.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <vector>

namespace detailtest {

using Rows = std::vector<QVariantList>;
// Rows by recordset slot.
using Content = std::map<int, Rows>;

inline const QVariant kNull;
QVariant day(int y, int m, int d);
// A code of the head with the serial and the branch.
QString code(const QString& head, int serial, int branch = 0);

// Detail rows: L000, A000, A004, D000, D001, D010, L003, I000, I010, M900.
struct Detail {
  qint32 book = 0;
  QString code;
  QString node;
  QVariant from = day(2024, 4, 1);
  QVariant to = day(2024, 9, 30);
  QVariant updated = kNull;
  qint32 order = 0;
  QVariant m900 = kNull;
  qint32 i010 = 0;
  QVariantList values() const;
};
// Side rows: L000, A000, L001, I000.
QVariantList side(qint32 book, const QString& code, qint32 serial, qint32 i000 = 0);

inline const vqm::M200Slots kTwin = {30, 31, 32, 33, 34, 35, 36, 37, 38, 39};
inline const vqm::M200Slots kSrc = {40, 41, 42, 43, 44, 45, 46, 47, 48, 49};
inline const vqm::M200Slots kOther = {50, 51, 52, 53, 54, 55, 56, 57, 58, 59};
inline const vqm::M200Slots kTgt = {60, 61, 62, 63, 64, 65, 66, 67, 68, 69};

class DetailTest : public vqmtest::VqmTest {
 protected:
  void SetUp() override;

  // Builds both files with the rows given; kind4 gives the detail tables the order number as
  // the last part of their keys.
  void open(const Content& rows, bool kind4 = false);
  // The target file opened again read-only: its writes fail.
  void reopenTargetReadOnly();

  // The rows of the table in a slot in Key00 order: detail rows "A000,A004,D000,D001,M900"
  // (with ",L003" for kind 4), side rows "A000,L001,I000"; a day as yyyy-mm-dd, Null as "-".
  QStringList rows(int slot) const;
  QStringList log() const;  // "I001|M010|M011|A011"
  QStringList boxTexts() const;
  // The lines the text log holds after the time, "" when there is none.
  QStringList traceLines() const;
  // Sets intCancel at the n-th yield.
  void cancelAtYield(int n);

 private:
  bool kind4_ = false;
};

}  // namespace detailtest
