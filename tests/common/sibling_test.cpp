// The sibling component interface: its default, the configured program, with stand-in scripts.

#include "common/sibling.h"
#include "common/registry.h"
#include "common/state.h"

#include "support/sysdb_fixture.h"
#include "support/vqm_test.h"

#include "os/files.h"

#include <QFile>

using namespace vqm;
using namespace vqmtest;

namespace {

// Runs the component call against small shell scripts written into the test folder and registered
// as the configured program, then checks what the script received and what came back. Each test
// writes the script and its registry value through writeComponent, calls callComponent through
// call, and compares the returned texts and error. The scripts save their arguments and standard
// input to files beside them, so a test can read back exactly what the caller sent. One test swaps
// the program for an in-process function through setComponentCall, and another runs the program
// directly with a short limit.
class SiblingTest : public VqmTest {
 protected:
  void SetUp() override {
    VqmTest::SetUp();
    // The log folder is the test folder, so the line that a failing call logs lands in VQS.log
    // there, where the failure cases look for it.
    g().strLogDir = appPath();
  }

  // A component program as a script, configured as the installation configures it.
  void writeComponent(const QString& body, const QString& configured = "component.sh") {
    // The shebang line lets the file be started directly as a program.
    const QString script = "#!/bin/sh\n" + body;
    ASSERT_TRUE(os::writeFileAtomic(path("component.sh"), script.toUtf8()).ok());
    // Owner execute permission is needed for the script to be started, so it is set after every
    // write.
    QFile::setPermissions(path("component.sh"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // callComponent finds its program through this registry value. Passing another value, as the
    // missing-program test does, leaves the script in place but points the call elsewhere.
    ASSERT_TRUE(regsetvalue(HKEY_LOCAL_MACHINE, "SOFTWARE\\morvanti\\" + regApp() + "\\VQM",
                            "ComponentProgram", configured));
  }

  // Holds the three results of one callComponent call, so each test can compare them after the
  // call returns.
  struct Answer {
    bool done = false;
    ComponentTexts out;
    ComponentError error;
  };

  // The default input lists b before a and puts a quote, a non-ASCII character and a newline in
  // one value, so the order and the JSON escaping of what the program receives are both tested.
  static Answer call(const ComponentTexts& in = {{"b", "1"}, {"a", "\"二\"\n"}}) {
    Answer a;
    a.done = callComponent("Show_Kihon", in, a.out, a.error);
    return a;
  }
};

TEST_F(SiblingTest, TheProgramGetsTheMethodAndTheTextsInTheirOrderAndAnswersInJson) {
  // The script saves $* to args and its standard input to input, then prints a reply whose texts
  // mix a number with strings.
  writeComponent(
      "printf '%s' \"$*\" > args\ncat > input\n"
      "echo '{\"result\": true, \"texts\": {\"件数\": \"2\", \"x\": 3}}'\n");
  const Answer a = call();
  EXPECT_TRUE(a.done);
  EXPECT_EQ(a.error.number, 0);
  // The reply lists the non-ASCII key first, but the result has x first, and the number 3 comes
  // back as the text "3".
  EXPECT_EQ(a.out, (ComponentTexts{{"x", "3"}, {"件数", "2"}}));
  // Run from the program folder, with the method as its one argument.
  EXPECT_EQ(readText(path("args")), "Show_Kihon");
  // The input keeps the caller's order, b then a, with the quote and the newline escaped.
  EXPECT_EQ(readText(path("input")), R"({"b":"1","a":"\"二\"\n"})");
}

TEST_F(SiblingTest, FailuresOfTheProgramComeBackAsErrors) {
  struct Case {
    QString body;  // "" no program configured
    bool done;
    int number;
    QString text;  // the start of the description
  };
  const std::vector<Case> cases = {
      {"", false, kComponentUnavailable, "部品プログラムが設定されていません。"},
      {"cat >/dev/null; echo '{\"result\": false}'\n", false, 0, ""},
      {"cat >/dev/null; echo 'not json'\n", false, kComponentFailed,
       "部品プログラムの応答を読めません。"},
      {"cat >/dev/null; echo '{\"texts\": {}}'\n", false, kComponentFailed,
       "部品プログラムの応答を読めません。"},
      {"cat >/dev/null; echo 'broken' >&2; exit 3\n", false, kComponentFailed,
       "部品プログラムが異常終了しました。(終了コード=3) broken"},
      {"cat >/dev/null; echo '{\"result\": true, \"error\": {\"number\": 13, \"description\": "
       "\"型が一致しません。\"}}'\n",
       false, 13, "型が一致しません。"},
  };
  for (const Case& c : cases) {
    // Removing the script means the empty case cannot run a script left over from an earlier case.
    QFile::remove(path("component.sh"));
    // The empty body stands for no configured program, so the registry value is cleared instead of
    // writing a script.
    if (c.body.isEmpty()) {
      regsetvalue(HKEY_LOCAL_MACHINE, "SOFTWARE\\morvanti\\" + regApp() + "\\VQM",
                  "ComponentProgram", "");
    } else {
      writeComponent(c.body);
    }
    const Answer a = call();
    EXPECT_EQ(a.done, c.done) << c.body.toStdString();
    EXPECT_EQ(a.error.number, c.number) << c.body.toStdString();
    EXPECT_TRUE(c.text.isEmpty() ? a.error.description.isEmpty()
                                 : a.error.description.startsWith(c.text))
        << a.error.description.toStdString() << " / " << c.body.toStdString();
    // Only failures that carry an error number are expected to log a line naming the method and
    // that number.
    if (c.number != 0) {
      EXPECT_TRUE(readLogLines(path("VQS.log"))
                      .join("\n")
                      .contains("[部品] Show_Kihon ｺｰﾄﾞ=" + QString::number(c.number)))
          << c.number;
    }
  }
}

TEST_F(SiblingTest, AMissingProgramOrOneThatHangsIsNoAnswer) {
  // A configured path that names nothing is reported as unavailable, not as a failed run.
  writeComponent("", "/no/such/program");
  Answer a = call();
  EXPECT_FALSE(a.done);
  EXPECT_EQ(a.error.number, kComponentUnavailable);

  // exec replaces the shell with sleep, so the process that overruns the limit is the sleep
  // itself.
  writeComponent("exec sleep 5\n");
  ComponentTexts out;
  ComponentError error;
  // The limit of 200 is far shorter than the five-second sleep, so the run must end with the
  // time-out error.
  EXPECT_FALSE(runComponentProgram(path("component.sh"), "Show_Kihon", {}, out, error, 200));
  EXPECT_EQ(error.number, kComponentFailed);
  EXPECT_TRUE(error.description.startsWith("部品プログラムが時間内に終わりませんでした。"));
}

TEST_F(SiblingTest, ATestCanStandInForTheComponent) {
  setComponentCall(
      [](const QString& method, const ComponentTexts& in, ComponentTexts& out, ComponentError&) {
        out.emplace_back(method, in.front().second);
        return true;
      });
  const Answer a = call();
  EXPECT_TRUE(a.done);
  EXPECT_EQ(a.out, (ComponentTexts{{"Show_Kihon", "1"}}));
}

}  // namespace
