#include "settings/store.h"

#include "text/cp932.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace settings {
namespace {

// The old registry read went through a buffer of 256 bytes, terminating NUL included.
constexpr qsizetype kValueBufferBytes = 256;

const QString kSuffix = QStringLiteral(".conf");

QString vendor() { return QString::fromUtf16(kVendor); }

// The application name becomes a file name: it must not reach another folder.
bool usableName(const QString& application) {
  return !application.isEmpty() && application != QLatin1String(".") &&
         application != QLatin1String("..") && !application.contains(QLatin1Char('/')) &&
         !application.contains(QLatin1Char('\\')) && !application.contains(QChar(0));
}

void checkArguments(const QString& application, const QString& section, bool keyGiven) {
  if (!usableName(application) || section.isEmpty() || !keyGiven) {
    throw Error(kErrInvalidCall, QStringLiteral("プロシージャの呼び出し、または引数が不正です。"));
  }
}

// The per-user folder is private to its user, as the user's part of the registry was: some
// values (the suite's system PIN among them) are nobody else's business.
void ensurePrivateFolder(const QString& folder) {
  if (QFileInfo::exists(folder)) return;
  if (QDir().mkpath(folder)) {
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
}

}  // namespace

Locations Locations::standard() {
  QString system = qEnvironmentVariable("VQM_SYSTEM_CONFIG");
  if (system.isEmpty()) system = QStringLiteral("/etc/xdg");
  const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return Locations{QDir(user).filePath(vendor()), QDir(system).filePath(vendor())};
}

Store::Store() : Store(Locations::standard()) {}

Store::Store(Locations locations) : locations_(std::move(locations)) {}

QString Store::userFile(const QString& application) const {
  if (!usableName(application)) return QString();
  return QDir(locations_.userDir).filePath(application + kSuffix);
}

QString Store::systemFile(const QString& application) const {
  if (!usableName(application)) return QString();
  return QDir(locations_.systemDir).filePath(application + kSuffix);
}

QString Store::GetSetting(const QString& application, const QString& section, const QString& key,
                          const QString& def) const {
  if (!usableName(application) || section.isEmpty() || key.isEmpty()) return def;
  try {
    return SettingsFile(userFile(application)).value(section, key).value_or(def);
  } catch (const Error&) {
    return def;
  }
}

void Store::SaveSetting(const QString& application, const QString& section, const QString& key,
                        const QString& value) {
  checkArguments(application, section, !key.isEmpty());
  ensurePrivateFolder(locations_.userDir);
  SettingsFile(userFile(application)).setValue(section, key, value);
}

void Store::DeleteSetting(const QString& application, const QString& section, const QString& key) {
  checkArguments(application, section, true);
  SettingsFile(userFile(application)).remove(section, key);
}

Store::Target Store::target(Root root, const QString& subKey) const {
  const QStringList parts = subKey.split(QLatin1Char('\\'));
  if (parts.size() < 4 || parts[0].compare(QLatin1String("SOFTWARE"), Qt::CaseInsensitive) != 0 ||
      parts[1].compare(vendor(), Qt::CaseInsensitive) != 0) {
    return {};
  }
  const QStringList rest = parts.mid(3);
  if (rest.contains(QString())) return {};
  const QString file = root == Root::LocalMachine ? systemFile(parts[2]) : userFile(parts[2]);
  return {file, rest.join(QLatin1Char('\\'))};
}

QString Store::reggetvalue(Root root, const QString& subKey, const QString& name,
                           const QString& def) const {
  const Target t = target(root, subKey);
  if (t.file.isEmpty() || name.isEmpty()) return def;
  std::optional<QString> value;
  try {
    value = SettingsFile(t.file).value(t.section, name);
  } catch (const Error&) {
    return def;
  }
  if (!value || text::toCp932(*value).size() + 1 > kValueBufferBytes) return def;
  const qsizetype nul = value->indexOf(QChar(0));
  return nul < 0 ? *value : value->left(nul);
}

bool Store::regsetvalue(Root root, const QString& subKey, const QString& name,
                        const QString& text) {
  const Target t = target(root, subKey);
  if (t.file.isEmpty() || name.isEmpty()) return false;
  try {
    if (root == Root::CurrentUser) ensurePrivateFolder(locations_.userDir);
    SettingsFile(t.file).setValue(t.section, name, text);
    return true;
  } catch (const Error&) {
    return false;
  }
}

}  // namespace settings
