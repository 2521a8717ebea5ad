#pragma once

// The text files, the update archive and the stand-ins of a sample installation. Failures
// raise sample::Error (lha::Error for the archive).

#include "sample/databases.h"

#include <QString>
#include <QStringList>

#include <map>
#include <stdexcept>

namespace sample {

class Error : public std::runtime_error {
 public:
  explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Database passwords by key: the letters A B C D E L S N W and "W.sibling".
using Passwords = std::map<QString, QString>;
QStringList passwordKeys();
// The password of a key; "" when there is none.
QString passwordOf(const Passwords& passwords, const QString& key);
// Fresh random passwords for every key.
Passwords randomPasswords();
// The installation's protected passwords file (owner only) as the tool reads it.
void writePasswords(const QString& path, const Passwords& passwords);
// The passwords a passwords file holds.
Passwords readPasswords(const QString& path);

// VQ.ini of the program folder (CP932, CRLF), with the user number and the settings suffix.
void writeVqIni(const QString& path, int proCode, const QString& regSuffix);

// The information text of an update archive: its number, date and tables.
void writeMainteTxt(const QString& path, int updateNo);

// The update archive "####.lzh" of the update number in folder, holding "####.mdb" (of the
// data version) and Mainte.txt, both made in workDir first. Returns the archive's path.
QString buildUpdateArchive(const QString& folder, const QString& workDir,
                           const QString& updatePassword, int updateNo = kNewUpdate,
                           int dataVersion = kDataVersion);

// A text safe inside a shell script: in single quotes, with its own quotes escaped.
QString shellQuoted(const QString& text);

// The suite's other programs as small scripts that append one line to recordFile per call:
// the program's name and then each argument, separated by tabs.
// Beside them the estimating component's stand-in (componentName()), which records the method
// and the JSON it was given on one line and answers {"result": true}.
// With the installation's folder, the version-up program's stand-in also answers as the suite's
// program does when it is done: it has vqm-sample set "Mainte.verflg" (answerVersionUp).
QStringList standInNames();
QString componentName();
void writeStandIns(const QString& folder, const QString& recordFile,
                   const QString& installationDir = QString());
// One such program at path, recording under name.
void writeStandIn(const QString& path, const QString& name, const QString& recordFile);

}  // namespace sample
