#pragma once

// The data-file kind check and the table list of the information window: which of the suite's
// data files a database is, told by the marker rows of its table "Data", and the file's tables
// with their titles and update numbers.

#include <QString>

namespace vqm {

class M001F;

// Data-file kinds: the slot a data file is opened in, which also picks its password.
inline constexpr int kKindDesign = 10;
inline constexpr int kKindStandard = 11;
inline constexpr int kKindUser = 12;
inline constexpr int kKindLearning = 13;
inline constexpr int kKindOther = 14;
inline constexpr int kKindLink = 15;
inline constexpr int kKindMaintenance = 20;

// The information screens' failures: a beep and an error box (title "確認[VQM]") when show
// is set, and always a line in the text log.
void infoFailure(const QString& text, bool show);
// The texts of a data file that did not open or close, followed by the engine's reason.
QString openFailedText(const QString& path, const QString& reason);
QString closeFailedText(int kind, const QString& reason);

// Proves that the database open in slot `kind` is a data file of that kind. result (0 on
// entry) stays 0 when it is, becomes the kind when its markers are missing, and -1 when the
// file has no table "Data" (kind 20 needs none) or the kind is unknown. Table "Data" is left
// open in recordset slot 0; closing the database closes it. A database error raises.
void m001chk(int kind, qint32& result, bool show, QString& msg);

// Fills the table list of the window with the tables of the data file at path, opened as the
// kinds that mode tries (-1 any kind, picking tables; 1, 2, 32 file information; 34 update
// information), and leaves the kind (Lab10) and the path (Txt10) in the window for a save.
// err is 0 on success: -1 a file of another kind, -2 a file that did not open, -3 a failed
// close, a positive number a database error while listing. msg takes the text of the last
// failure, shown in a box when show is set; each failure is also written to the text log.
// An empty path empties the list and changes nothing else.
void m001get(M001F& window, const QString& path, int mode, int& err, bool show, QString& msg);

}  // namespace vqm
