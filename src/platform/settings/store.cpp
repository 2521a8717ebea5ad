/*
 * Maps the old runtime's per-user settings calls and its registry-path calls onto one settings
 * file per application. A Store holds a per-user and a machine-wide folder; userFile and
 * systemFile join them with the application name and ".conf", and give an empty path for a name
 * that could leave its folder. GetSetting, SaveSetting, DeleteSetting and GetSettingOrSaveDefault
 * open the per-user file as Private, while target turns a registry sub-key into a file, a section
 * and a protection for the reg calls. GetSetting and all three reg calls turn Error into def or
 * false; the other three let it through.
 */
#include "settings/store.h"

#include "text/cp932.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringList>

#include <optional>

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

// keyGiven lets DeleteSetting pass an empty key, which there stands for the whole section.
void checkArguments(const QString& application, const QString& section, bool keyGiven) {
  if (!usableName(application) || section.isEmpty() || !keyGiven) {
    throw Error(kErrInvalidCall, QStringLiteral("プロシージャの呼び出し、または引数が不正です。"));
  }
}

// The per-user files are private to their user, as the user's part of the registry was: some
// values (the suite's system PIN among them) are nobody else's business.
SettingsFile userSettings(const QString& file) { return SettingsFile(file, Protection::Private); }

std::optional<QString> nonEmpty(const QString& value) {
  return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

// What the old registry read gave: nothing for a value too long for its buffer, else the text
// up to its first NUL.
std::optional<QString> throughValueBuffer(const QString& value) {
  // The +1 is the terminating NUL: 255 CP932 bytes fit, while 128 two-byte characters (256 bytes,
  // 257 with the NUL) give nothing.
  if (text::toCp932(value).size() + 1 > kValueBufferBytes) return std::nullopt;
  // Anything after an embedded NUL is dropped, as a C string read would drop it.
  const qsizetype nul = value.indexOf(QChar(0));
  return nul < 0 ? value : value.left(nul);
}

}  // namespace

Locations Locations::standard() {
  // An empty variable counts as unset.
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
  // Unlike SaveSetting, bad arguments here give def rather than raising.
  if (!usableName(application) || section.isEmpty() || key.isEmpty()) return def;
  try {
    // userFile cannot be empty here, since usableName was checked above.
    return userSettings(userFile(application)).value(section, key).value_or(def);
  } catch (const Error&) {
    return def;
  }
}

void Store::SaveSetting(const QString& application, const QString& section, const QString& key,
                        const QString& value) {
  checkArguments(application, section, !key.isEmpty());
  userSettings(userFile(application)).setValue(section, key, value);
}

void Store::DeleteSetting(const QString& application, const QString& section, const QString& key) {
  checkArguments(application, section, true);
  userSettings(userFile(application)).remove(section, key);
}

QString Store::GetSettingOrSaveDefault(const QString& application, const QString& section,
                                       const QString& key, const QString& def) {
  checkArguments(application, section, !key.isEmpty());
  // With nonEmpty as the rule, a stored empty value counts as missing and def is written over it;
  // if def is empty too, valueOrSetDefault returns it without writing.
  return userSettings(userFile(application)).valueOrSetDefault(section, key, def, nonEmpty);
}

Store::Target Store::target(Root root, const QString& subKey) const {
  // Example: "SOFTWARE\morvanti\App\Sec\Sub" gives the file App.conf and the section "Sec\Sub";
  // the vendor part compares case-insensitively.
  const QStringList parts = subKey.split(QLatin1Char('\\'));
  if (parts.size() < 4 || parts[0].compare(QLatin1String("SOFTWARE"), Qt::CaseInsensitive) != 0 ||
      parts[1].compare(vendor(), Qt::CaseInsensitive) != 0) {
    return {};
  }
  const QStringList rest = parts.mid(3);
  // An empty component, as from a doubled or trailing backslash, is refused.
  if (rest.contains(QString())) return {};
  const QString section = rest.join(QLatin1Char('\\'));
  // The machine-wide file keeps the default Protection::Normal.
  if (root == Root::LocalMachine) return {systemFile(parts[2]), section};
  return {userFile(parts[2]), section, Protection::Private};
}

QString Store::reggetvalue(Root root, const QString& subKey, const QString& name,
                           const QString& def) const {
  const Target t = target(root, subKey);
  // An empty file covers every refused sub-key, including an application name that usableName
  // rejects.
  if (t.file.isEmpty() || name.isEmpty()) return def;
  try {
    const std::optional<QString> value = SettingsFile(t.file, t.protection).value(t.section, name);
    return value ? throughValueBuffer(*value).value_or(def) : def;
  } catch (const Error&) {
    return def;
  }
}

bool Store::regsetvalue(Root root, const QString& subKey, const QString& name,
                        const QString& text) {
  const Target t = target(root, subKey);
  if (t.file.isEmpty() || name.isEmpty()) return false;
  try {
    SettingsFile(t.file, t.protection).setValue(t.section, name, text);
    return true;
  } catch (const Error&) {
    return false;
  }
}

QString Store::reggetvalueOrSetDefault(Root root, const QString& subKey, const QString& name,
                                       const QString& def) {
  const Target t = target(root, subKey);
  if (t.file.isEmpty() || name.isEmpty()) return def;
  // A value too long for the buffer counts as missing here, so def replaces it in the file unless
  // the two are equal.
  const auto rule = [](const QString& value) {
    const std::optional<QString> read = throughValueBuffer(value);
    return read ? nonEmpty(*read) : std::nullopt;
  };
  try {
    return SettingsFile(t.file, t.protection).valueOrSetDefault(t.section, name, def, rule);
  } catch (const Error&) {
    return def;
  }
}

}  // namespace settings
