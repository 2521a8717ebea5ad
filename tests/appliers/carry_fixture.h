#pragma once

// The tables of a standard revision's carry-over on small databases: the installed standard file
// (slot 11), the new standard file (slot 20) and the user data file (slot 12), each with one
// general table of the code and, for codes 54 and 64, the user file's side table.

#include "check_fixture.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace appliertest {

// A 27-character detail code: head "D" + second character, item number (21 digits) and branch.
QString code(int item, int branch, QChar second = QLatin1Char('1'));

// A row of the general tables: L000, A000, A001, A004, D000, D001, C000, I010, M900.
QVariantList item(qint32 l000, const QString& a000, const QString& a004, const QVariant& start,
                  const QVariant& end, const QVariant& c000 = 100, const QVariant& i010 = 1,
                  const QVariant& m900 = QString(), const QVariant& a001 = QStringLiteral("名"));
// A side row: L000, A000, I000, L010, L003, L011, C000.
QVariantList sideRow(qint32 l000, const QString& a000, int i000, const QVariant& c000 = 5);

class CarryTest : public SlotTest {
 protected:
  // T1<code> in the installed standard file and the new standard file, T2<code> in the user
  // file (with T2<code - 1> for codes 54 and 64), all open in their slots.
  void prepare(int ind, const std::vector<QVariantList>& standard,
               const std::vector<QVariantList>& user, const std::vector<QVariantList>& side = {},
               const std::vector<QVariantList>& fresh = {});

  QString workFolder() const { return path("Mente/"); }
  QString listPath() const { return path("Mente/UpDate.Txt"); }
  // The list's items as make10 reads them.
  QStringList listItems() const;

  QString stdTable;
  QString userTable;
  QString sideTable;
};

}  // namespace appliertest
