#pragma once

// A standard revision of the sample installation: the CD in the maintenance source folder holds
// the new standard set "vq標準.lzh" (the sample's, with the tables of the breakdown hierarchy
// added and its node 土工) and a hierarchy file of that kind, "基礎単価改訂01.mdb", that brings
// the node ｺﾝｸﾘｰﾄ工; the installed files get the kind's tables too. A second CD replaces the
// first's files by another version of the hierarchy file, which adds 舗装工. The version-up
// program reports finished at its first poll.

#include "run_fixture.h"

#include <QString>
#include <QStringList>

namespace vqmtest {

class StdRevisionTest : public RunTest {
 protected:
  void SetUp() override;

  // The CD's files of the second CD in place of the first's.
  void secondCd() const;
  // The next revision: the same set again on a CD of its own, for the table version after
  // the first's (due again, the hierarchy file not).
  void nextRevision() const;
  // The new set gives the item of the user's own row of T214 the item's next branch as its
  // code: the revision carries the user's row to that code by the item and period the
  // installed standard file gives the old code, before the new set replaces that file. Gives
  // the new code.
  QString renumberUsersItem() const;
  // The hierarchy file of the CD without its detail table: the hierarchy maintenance fails.
  void damageHierarchyFile() const;

  QList<QByteArray> escapedBytes() const;

  QString hierarchyFile() const;
};

}  // namespace vqmtest
