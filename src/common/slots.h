#pragma once

// Databases and tables by slot number: the two process-wide slot tables (in the process
// state), the password of a slot, opening with the wait for other users of a file, and record
// routines that never raise but hand back an error number and append the error text.

#include <QString>
#include <QStringView>
#include <QVariant>

namespace vqm {

// Fixed database slots; a table of the database in slot n normally goes into recordset slot n.
inline constexpr int slotScratch = 0;
inline constexpr int slotSys = 1;
inline constexpr int slotDesign = 10;
inline constexpr int slotStd = 11;
inline constexpr int slotUser = 12;
inline constexpr int slotLearn = 13;
inline constexpr int slotOther = 14;
inline constexpr int slotLink = 15;
inline constexpr int slotLog = 19;
inline constexpr int slotDiff = 20;
inline constexpr int slotNewStd = 21;
inline constexpr int slotUpdStd = 22;
inline constexpr int slotUpdUser = 23;
inline constexpr int slotUserTanka = 25;
inline constexpr int slotDown = 26;
inline constexpr int slotListSrc = 91;
inline constexpr int slotListDst = 92;
inline constexpr int slotPartner = 126;
// The log page's own connection to the maintenance log (the letter of slot 19): the page
// never closes the slot through which a run writes its records.
inline constexpr int slotLogView = 219;

// Character (slot mod 100) of this text, counted from 1, is the password letter of a slot;
// a blank or a position outside the text means no password.
inline constexpr QStringView pwdLetterMap = u" L       ABCDEL   SNSBCDCWE";

QString pwdLetter(int slot);

// The configured password of a letter (A B C D E L S N W); " " and "" have none.
QString dpwd(const QString& letter);

// The text of a failed open with the password of letter: a refused password when the
// installation has no passwords file names that file as missing, and when the file has no
// password for the letter (an emptied file) names the file and its key, since the password
// did not come from anywhere.
QString openFailureText(int number, const QString& description, const QString& letter = QString());

// Opens with the password of the slot's letter; flag = exclusive and read-only.
void dbopen(const QString& path, int slot, bool flag, int& err, bool show, QString& msg);
// Opens with an explicit password and retries a file that cannot be opened (3049).
void dbopenretry(const QString& path, int slot, bool flag, const QString& password, int& err,
                 bool show, QString& msg);
void dbclose(int slot, int& err, bool show, QString& msg);
// Closes every recordset, every database and the workspace; no slot is usable afterwards.
void dballclose();

// Opens a table of the database in dbslot into rsslot with its index set to Key00.
void rsopen(const QString& source, int rsslot, int dbslot, int& err, bool show, QString& msg);
void rsclose(int rsslot, int& err, bool show, QString& msg);

// Record routines: err takes the error number only when it is 0 on entry.
void rsaddnew(int rsslot, int& err, bool show, QString& msg);
void rsedit(int rsslot, int& err, bool show, QString& msg);
void rsdelete(int rsslot, int& err, bool show, QString& msg);
// On a recordset that cannot be updated: err = -1 and nothing else.
void rsupdate(int rsslot, int& err, bool show, QString& msg);

// 0, or -1 when the move fails (an empty table, a closed slot).
int rsmovefirst(int rsslot);

// A field of the current record with Null replaced by the default of the field's type letter:
// "" (A, E, M), 0 (B, C, I, L, S, O, Y) or today as "yyyy/mm/dd" (D).
QVariant snull(int rsslot, const QString& field);

// -1, 0 or 1 as version is below, equal to or above the version expected for the tag; a known
// tag also stores its expected version into expected.
int databaseversion(const QString& tag, qint16 version, qint16& expected);

}  // namespace vqm
