/*
 * Calls the suite's sibling component, either through a replacement callable kept in the process
 * state or by running the program the installation configures. componentProgram reads the
 * machine-wide setting and resolves a relative path against the program folder.
 * runComponentProgram starts that program with the method as its only argument, feeds the input
 * texts to it as one JSON object and hands its standard output to readAnswer. Every failure goes
 * through fail, which fills error with 429 or 440 and returns false. callComponent first empties
 * error and out, then logs any error number.
 */
#include "common/sibling.h"

#include "common/logs.h"
#include "common/registry.h"
#include "common/state.h"

#include "os/paths.h"
#include "text/error.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace vqm {
namespace {

// A JSON string literal, escaped as JSON requires.
QByteArray jsonString(const QString& text) {
  const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  // A compact one-element array serializes as ["…"]; cutting the first and last byte leaves the
  // quoted, escaped string. For example, a"b becomes ["a\"b"], then "a\"b".
  return array.mid(1, array.size() - 2);
}

// One object whose keys keep the caller's order (QJsonObject would sort them).
QByteArray jsonObject(const ComponentTexts& texts) {
  QByteArray json = "{";
  for (const auto& [key, value] : texts) {
    // The buffer starts as "{" (size 1), so a comma goes only before the second and later pairs.
    if (json.size() > 1) json += ',';
    json += jsonString(key) + ':' + jsonString(value);
  }
  return json + '}';
}

// Always returns false, so callers can write `return fail(...)`; it overwrites any earlier error.
bool fail(ComponentError& error, int number, const QString& description) {
  error = {number, description};
  return false;
}

// Reads the program's answer; false with error 440 when it is not one.
bool readAnswer(const QByteArray& output, ComponentTexts& out, ComponentError& error) {
  QJsonParseError parse{};
  const QJsonDocument doc = QJsonDocument::fromJson(output, &parse);
  const QJsonObject answer = doc.object();
  // A missing or non-boolean "result" counts as an unreadable answer, just like invalid JSON or a
  // non-object.
  if (parse.error != QJsonParseError::NoError || !doc.isObject() ||
      !answer.value(QStringLiteral("result")).isBool()) {
    return fail(error, kComponentFailed,
                QStringLiteral("部品プログラムの応答を読めません。") + parse.errorString());
  }
  const QJsonObject texts = answer.value(QStringLiteral("texts")).toObject();
  // QJsonObject iterates in its sorted key order, so out gets the texts in that order rather than
  // the program's.
  for (auto it = texts.begin(); it != texts.end(); ++it) {
    // Non-string values become text through QVariant; for example, the number 3 yields "3".
    out.emplace_back(it.key(), it.value().toVariant().toString());
  }
  const QJsonObject raised = answer.value(QStringLiteral("error")).toObject();
  const int number = raised.value(QStringLiteral("number")).toInt();
  // A raised error overrides "result" even when it is true; the texts already appended to out stay
  // there.
  if (number != 0) {
    return fail(error, number, raised.value(QStringLiteral("description")).toString());
  }
  return answer.value(QStringLiteral("result")).toBool();
}

}  // namespace

QString componentProgram() {
  const QString configured =
      reggetvalue(HKEY_LOCAL_MACHINE,
                  QStringLiteral("SOFTWARE\\") + QString::fromUtf16(settings::kVendor) +
                      QLatin1Char('\\') + regApp() + QStringLiteral("\\VQM"),
                  QStringLiteral("ComponentProgram"), QString())
          .trimmed();
  // A blank or whitespace-only value means no program is configured.
  if (configured.isEmpty()) return QString();
  return QDir::isAbsolutePath(configured) ? configured
                                          : g().strAppPath + QLatin1Char('/') + configured;
}

bool runComponentProgram(const QString& program, const QString& method, const ComponentTexts& in,
                         ComponentTexts& out, ComponentError& error, int timeoutMs) {
  const QString found = os::findExisting(program);
  // A path that is not found, or one naming a folder, is treated as unavailable (429).
  if (found.isEmpty() || !QFileInfo(found).isFile()) {
    return fail(error, kComponentUnavailable,
                QStringLiteral("部品プログラムがありません。") + program);
  }
  QProcess process;
  process.setWorkingDirectory(g().strAppPath);
  process.start(found, {method});
  if (!process.waitForStarted()) {
    return fail(error, kComponentUnavailable,
                QStringLiteral("部品プログラムを起動できません。") + found + QLatin1Char(' ') +
                    process.errorString());
  }
  process.write(jsonObject(in));
  process.closeWriteChannel();
  // On timeout the child is killed and reaped before 440 is reported.
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished();
    return fail(error, kComponentFailed,
                QStringLiteral("部品プログラムが時間内に終わりませんでした。") + found);
  }
  // A crash or a nonzero exit code gives 440, with the first line of standard error appended when
  // there is one.
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    const QString said = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return fail(error, kComponentFailed,
                QStringLiteral("部品プログラムが異常終了しました。(終了コード=") +
                    QString::number(process.exitCode()) + QLatin1Char(')') +
                    (said.isEmpty() ? QString() : QLatin1Char(' ') + said.section(u'\n', 0, 0)));
  }
  return readAnswer(process.readAllStandardOutput(), out, error);
}

bool callComponent(const QString& method, const ComponentTexts& in, ComponentTexts& out,
                   ComponentError& error) {
  // Cleared first so that a previous call's error or texts cannot carry over.
  error = {};
  out.clear();
  bool done = false;
  if (const ComponentCall& replaced = g().callees.component) {
    done = replaced(method, in, out, error);
  } else if (const QString program = componentProgram(); program.isEmpty()) {
    done = fail(error, kComponentUnavailable,
                QStringLiteral("部品プログラムが設定されていません。(VQM\\ComponentProgram)"));
  } else {
    done = runComponentProgram(program, method, in, out, error);
  }
  // Logging depends on the error number, not on done: a replacement that returns false with number
  // 0 logs nothing.
  if (error.number != 0) {
    try {
      logput(0, QStringLiteral("[部品] ") + method + QStringLiteral(" ｺｰﾄﾞ=") +
                    QString::number(error.number) + QStringLiteral(" 内容=") + error.description);
    } catch (const text::RuntimeError&) {
      // Without a text log the failure still reaches the caller.
    }
  }
  return done;
}

// An empty std::function tests false in callComponent, which brings the configured program back
// into use.
void setComponentCall(ComponentCall call) { g().callees.component = std::move(call); }

}  // namespace vqm
