// The built vqm chained on a sample installation one of whose databases cannot be used whole:
// a download list (the maker's or this installation's), the maintenance log, an installed
// yearly unit-price file. The step ends abnormally before it applies anything, the file it
// could not use named on standard error (and in a failure record where the log can take one),
// with the data and the damaged file as they were.

#include "run_fixture.h"
#include "support/sysdb_fixture.h"
#include "support/vqm_test.h"

#include "sample/datadump.h"
#include "sample/installation.h"
#include "sample/maintelog.h"

#include "db/db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <functional>
#include <vector>

using namespace vqmtest;

namespace {

constexpr qint64 kPage = 4096;

struct Damage {
  const char* name;
  std::function<void(const QString& file, const QString& password)> apply;
};

// A page that the run may never read: only a check of the whole file finds it.
void invertMiddlePage(const QString& file, const QString&) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  const qint64 at = f.size() / kPage / 2 * kPage + 1000;
  f.seek(at);
  QByteArray bytes = f.read(16);
  for (char& b : bytes) b = static_cast<char>(~b);
  f.seek(at);
  f.write(bytes);
}

const std::vector<Damage>& damages() {
  static const std::vector<Damage> all = {
      {"cut to half",
       [](const QString& file, const QString&) {
         QFile f(file);
         ASSERT_TRUE(f.resize(f.size() / 2));
       }},
      {"a middle page inverted", invertMiddlePage},
      {"first page zeroed",
       [](const QString& file, const QString&) {
         QFile f(file);
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         f.write(QByteArray(kPage, '\0'));
       }},
      {"another key",
       [](const QString& file, const QString& password) {
         db::Workspace ws;
         ws.compactInPlace(file, password, QStringLiteral("another key"));
         ws.close();
       }},
      {"emptied",
       [](const QString& file, const QString&) {
         QFile f(file);
         ASSERT_TRUE(f.resize(0));
       }},
      {"a folder at its name",
       [](const QString& file, const QString&) {
         ASSERT_TRUE(QFile::remove(file));
         ASSERT_TRUE(QDir().mkdir(file));
       }},
  };
  return all;
}

QByteArray bytesOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Outcome {
  int exitCode = -1;
  QString err;
  QStringList failures;  // the failure records
};

// The failure records are read only where the log is whole.
Outcome chainedStep(const sample::Layout& l, int operation, bool recorded) {
  sample::prepareChainedStep(l, operation);
  QProcess p;
  startProgram(p, l, {"r" + QString::number(operation), l.menteDir});
  Outcome o;
  EXPECT_TRUE(p.waitForFinished(120000));
  if (p.exitStatus() == QProcess::NormalExit) o.exitCode = p.exitCode();
  o.err = QString::fromUtf8(p.readAllStandardError());
  if (recorded) o.failures = sample::maintenanceLog(l).filter(" | 異常 | ");
  return o;
}

class VqmDamaged : public VqmTest {
 protected:
  // For each damage named (all when none is), a new installation whose file (of the databases
  // that carry the password of key) has it, and the chained step of the operation on it.
  void expectRefused(const QString& name, int operation,
                     const std::function<QString(const sample::Layout&)>& file, const QString& key,
                     bool recorded, const QStringList& only = {}) {
    for (const Damage& d : damages()) {
      if (!only.isEmpty() && !only.contains(QString::fromUtf8(d.name))) continue;
      SCOPED_TRACE(d.name);
      const sample::Layout l =
          installWithProgram(path(name + "-" + QString::fromUtf8(d.name).replace(' ', '-')));
      const QString damaged = file(l);
      d.apply(damaged, testPassword(key));
      const QByteArray damagedBytes = bytesOf(damaged);
      const bool damagedFolder = QFileInfo(damaged).isDir();
      const QByteArray userBytes = bytesOf(l.userFile());
      const QStringList before = sample::dataDump(l);

      const Outcome o = chainedStep(l, operation, recorded);

      EXPECT_EQ(o.exitCode, 1) << o.err.toStdString();
      EXPECT_TRUE(o.err.contains(damaged)) << o.err.toStdString();
      if (recorded) {
        EXPECT_FALSE(o.failures.filter(damaged).isEmpty()) << o.failures.join("\n").toStdString();
      }
      EXPECT_TRUE(bytesOf(damaged) == damagedBytes) << "the damaged file was written";
      EXPECT_EQ(QFileInfo(damaged).isDir(), damagedFolder) << "a file took the folder's place";
      EXPECT_TRUE(bytesOf(l.userFile()) == userBytes) << "the user file was written";
      EXPECT_EQ(sample::dataChanges(before, sample::dataDump(l)), QStringList());
    }
  }
};

struct ListCase {
  const char* name;
  int operation;
  bool local;  // this installation's list, else the maker's
};

class VqmDamagedList : public VqmDamaged, public ::testing::WithParamInterface<ListCase> {};

// Neither list may be passed over: without the maker's list or this installation's the run
// would take every delivered file as due (the unit-price and district updates apply their
// additions again) or register nothing of what it applied.
TEST_P(VqmDamagedList, EndsTheStepBeforeAnythingIsAppliedAndNamesTheList) {
  const ListCase& c = GetParam();
  expectRefused(
      c.name, c.operation,
      [&](const sample::Layout& l) { return c.local ? l.localList() : l.suppliedList(); }, "W",
      true);
}

INSTANTIATE_TEST_SUITE_P(Lists, VqmDamagedList,
                         ::testing::Values(ListCase{"DifferentialLocal", 0, true},
                                           ListCase{"DifferentialSupplied", 0, false},
                                           ListCase{"UnitPriceLocal", 2, true},
                                           ListCase{"DistrictLocal", 6, true}),
                         [](const ::testing::TestParamInfo<ListCase>& info) {
                           return std::string(info.param.name);
                         });

// The maintenance log cannot take the record of its own damage: standard error names it.
TEST_F(VqmDamaged, TheMaintenanceLogIsNamedOnStandardError) {
  expectRefused("log", 0, [](const sample::Layout& l) { return l.logDb(); }, "S", false,
                {"a middle page inverted", "first page zeroed", "another key"});
}

TEST_F(VqmDamaged, AnInstalledYearlyUnitPriceFileThatDoesNotOpenIsNamed) {
  expectRefused(
      "yearly", 2, [](const sample::Layout& l) { return l.baseFile(2024); }, "B", true);
}

// The differential update looks for the base-price tables of its update in each chosen yearly
// file: one that does not open is named with the engine's reason, where the check of the grid
// said only that a row had no file to update.
TEST_F(VqmDamaged, AChosenYearlyUnitPriceFileThatDoesNotOpenIsNamedByTheDifferentialUpdate) {
  expectRefused(
      "yearly-differential", 0, [](const sample::Layout& l) { return l.baseFile(2024); }, "B",
      true);
}

}  // namespace
