#pragma once

// The settings the suite's programs share by application, section and key (the old
// registry). Per-user values: one file per application, <per-user folder>/<application>.conf,
// the user's alone (Protection::Private); machine-wide values: <machine-wide
// folder>/<application>.conf, which the other users read. The folders are the vendor's folder
// under $XDG_CONFIG_HOME and under VQM_SYSTEM_CONFIG (default /etc/xdg).
// File format, reading and writing: settings/file.h.

#include "settings/file.h"

#include <QString>

namespace settings {

// The vendor's folder name, and the second component of the registry paths that are mapped
// onto these files.
inline constexpr char16_t kVendor[] = u"morvanti";

struct Locations {
  QString userDir;
  QString systemDir;

  // <$XDG_CONFIG_HOME>/morvanti and <VQM_SYSTEM_CONFIG or /etc/xdg>/morvanti.
  static Locations standard();
};

// The two registry roots the tool addresses.
enum class Root { CurrentUser, LocalMachine };

class Store {
 public:
  Store();
  explicit Store(Locations locations);

  const Locations& locations() const { return locations_; }

  // The files of an application; empty when the name cannot be a file name of its own
  // (empty, ".", "..", or holding a slash or backslash).
  QString userFile(const QString& application) const;
  QString systemFile(const QString& application) const;

  // The old runtime's per-user settings. GetSetting never fails: a missing or unreadable
  // value gives def. SaveSetting and DeleteSetting raise Error; DeleteSetting with an empty
  // key removes the whole section, and a value that is not there is no failure.
  QString GetSetting(const QString& application, const QString& section, const QString& key,
                     const QString& def = QString()) const;
  void SaveSetting(const QString& application, const QString& section, const QString& key,
                   const QString& value);
  void DeleteSetting(const QString& application, const QString& section,
                     const QString& key = QString());
  // GetSetting, and when the value is missing or empty, def saved in its place as by
  // SaveSetting, in one step under the file's lock (see SettingsFile::valueOrSetDefault).
  QString GetSettingOrSaveDefault(const QString& application, const QString& section,
                                  const QString& key, const QString& def);

  // Registry values by path: the sub-key "SOFTWARE\morvanti\<application>\<section>" under
  // LocalMachine is the machine-wide file of the application, under CurrentUser its per-user
  // file; no other path exists. reggetvalue gives def when the value is missing or cannot be
  // read, or is longer than the old 255-byte (CP932) buffer, and cuts the text at its first
  // NUL. regsetvalue returns whether the value was written.
  QString reggetvalue(Root root, const QString& subKey, const QString& name,
                      const QString& def) const;
  bool regsetvalue(Root root, const QString& subKey, const QString& name, const QString& text);
  // reggetvalue, and when it finds no value (or an empty one), def written in its place as by
  // regsetvalue, in one step under the file's lock. Gives def when nothing can be read or
  // written.
  QString reggetvalueOrSetDefault(Root root, const QString& subKey, const QString& name,
                                  const QString& def);

 private:
  struct Target {
    QString file;
    QString section;
    Protection protection = Protection::Normal;
  };
  Target target(Root root, const QString& subKey) const;

  Locations locations_;
};

}  // namespace settings
