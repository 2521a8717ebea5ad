#pragma once

// The tool's settings: `registry` moves them item by item between the settings store and
// memory (strIni, strMainte) or a window's placement, taking each item's key name and default
// from fixed tables. A value missing from the store is written back with its default when it
// is read, so the store ends up holding every item the tool has read. The suite's other
// programs share these values, so key names, section names and the text form stay as they are.

#include "settings/store.h"

#include <QString>

class QWidget;

namespace vqm {

inline constexpr settings::Root HKEY_CURRENT_USER = settings::Root::CurrentUser;
inline constexpr settings::Root HKEY_LOCAL_MACHINE = settings::Root::LocalMachine;

// Modes of `registry`.
inline constexpr int kRegRead = 0;
inline constexpr int kRegWrite = 1;

// The application under which this installation keeps its settings: "VQ" + strRegSuffix.
QString regApp();

// Reads (mode 0) or writes (mode 1) one item, named by its number in key, or the whole
// section when key is blank. form is the window of a placement section (every section other
// than "INI", "Mainte" and "Mainte.Shosai"). On return key holds the key name of the last
// item handled. err takes a failure's number only while it is 0; msg takes its text; show
// asks for an error box.
void registry(QWidget* form, const QString& section, QString& key, int mode, int& err, bool show,
              QString& msg);

// The key name and default of an item; an item the tables lack draws a warning.
void registryinitialize(QWidget* form, const QString& section, QString& key, int item,
                        QString& value, int& err, bool show, QString& msg);
// Puts a value read from the store into memory or onto the window.
void registryget(QWidget* form, const QString& section, const QString& key, int item,
                 const QString& value, int& err, bool show, QString& msg);
// Fetches the value to write from memory or from the window.
void registryput(QWidget* form, const QString& section, const QString& key, int item,
                 QString& value, int& err, bool show, QString& msg);

// The value a read of an item of "Mainte" or "Mainte.Shosai" takes (the stored one, or the
// default where it is missing or empty), without writing the default back: the start names
// the run's places by it before anything is written. "" for an item the tables lack.
QString storedItem(const QString& section, int item);

// Raw registry values by path (see settings::Store::reggetvalue).
QString reggetvalue(settings::Root root, const QString& subKey, const QString& name,
                    const QString& def);
bool regsetvalue(settings::Root root, const QString& subKey, const QString& name,
                 const QString& text);

// The old runtime's per-user settings, in the process's store. SaveSetting and DeleteSetting
// raise settings::Error when the store cannot be written.
QString GetSetting(const QString& application, const QString& section, const QString& key,
                   const QString& def = QString());
void SaveSetting(const QString& application, const QString& section, const QString& key,
                 const QString& value);
void DeleteSetting(const QString& application, const QString& section,
                   const QString& key = QString());

}  // namespace vqm
