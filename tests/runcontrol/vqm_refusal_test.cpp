// The built vqm refusing to start where no screen shows its box: whoever started it reads the
// box on standard error, once, and the exit code says that it stopped.

#include "run_fixture.h"
#include "support/installation.h"
#include "support/vqm_test.h"

#include "sample/files.h"

#include "os/files.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <functional>
#include <vector>

using namespace vqmtest;

namespace {

class VqmRefusal : public VqmTest {};

TEST_F(VqmRefusal, EachRefusedStartPrintsItsBoxOnStandardErrorOnce) {
  const sample::Layout l = installWithProgram(path("sample"));
  const QString direct = QStringLiteral(
      "[確認] "
      "このプログラムは直接起動できません。ハルヴェンの[メンテナンス]から起動してください。");
  const QString passwords = QFileInfo(l.appPath).canonicalFilePath() + "/passwords.conf";
  struct Case {
    QString name;
    QStringList arguments;
    QString file;                                     // taken away for the start
    std::function<void(const QString&)> replacement;  // what stands in its place, if anything
    QString text;
  };
  const QStringList chained = {"r0", l.menteDir};
  const auto wrongPasswords = [](const QString& file) {
    sample::writePasswords(file, sample::randomPasswords());
  };
  const std::vector<Case> cases = {
      {"no arguments", {}, {}, {}, direct},
      {"bad start letter", {"x0", l.menteDir}, {}, {}, direct},
      {"no workgroup file",
       chained,
       l.workgroupFile(),
       {},
       "システム(VQSYS.MDW) ファイルありません。 サポートに連絡してください。"},
      {"no passwords file",
       chained,
       l.passwordsFile(),
       {},
       "システム(VQSYS.MDB) ファイル ﾊﾟｽﾜｰﾄﾞﾌｧｲﾙ[" + passwords +
           "]がありません。 サポートに連絡してください。"},
      {"wrong passwords", chained, l.passwordsFile(), wrongPasswords,
       "システム(VQSYS.MDB) ファイル パスワードが正しくありません。 サポートに連絡してください。"},
      // No password came from the file: it is named, not the system database.
      {"emptied passwords file", chained, l.passwordsFile(),
       [](const QString& file) { ASSERT_TRUE(os::writeFileAtomic(file, {}, true).ok()); },
       "システム(VQSYS.MDB) ファイル ﾊﾟｽﾜｰﾄﾞﾌｧｲﾙ[" + passwords +
           "]にｷｰ[S]がありません。 サポートに連絡してください。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const QString kept = c.file + ".kept";
    if (!c.file.isEmpty()) {
      ASSERT_TRUE(QFile::rename(c.file, kept));
      if (c.replacement) c.replacement(c.file);
    }
    QProcess p;
    startProgram(p, l, c.arguments);
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(err.count(c.text), 1) << err.toStdString();
    // What the box says, and nothing of how the toolkit would have drawn it.
    EXPECT_FALSE(err.contains("(style")) << err.toStdString();
    if (!c.file.isEmpty()) {
      QFile::remove(c.file);
      ASSERT_TRUE(QFile::rename(kept, c.file));
    }
  }
}

}  // namespace
