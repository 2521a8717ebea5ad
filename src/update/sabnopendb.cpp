/*
 * Opens an update database into a slot of the shared slot table. Any runtime error, from the slot
 * check or from the open, becomes err, msg and, if asked, a box, so callers test err instead of
 * catching.
 */
#include "update/sabnopendb.h"

#include "common/slots.h"
#include "common/state.h"

#include "db/db.h"
#include "text/error.h"

namespace vqm {

void sabnopendb(const QString& path, int slot, int kind, bool flag, int& err, bool show,
                QString& msg) {
  static constexpr QStringView kLetters = u"ABCDEF   SN";
  // A kind outside 1 to 11, such as 0 or 12, gets a blank letter, the same as a blank position
  // inside the string.
  const QString letter = kind >= 1 && kind <= kLetters.size() ? kLetters.mid(kind - 1, 1).toString()
                                                              : QStringLiteral(" ");
  try {
    if (slot < 0 || slot >= kDbSlotCount) db::raise(db::kErrSubscript);
    db::Database& d = g().dbSlot[static_cast<std::size_t>(slot)];
    d = g().workspace->openDatabase(path, flag, flag, dpwd(letter));
    // The update file is the run's own: nobody writes it while it is applied.
    if (flag) d.keepReadLock();
  } catch (const text::RuntimeError& e) {
    err = e.number();
    msg += QLatin1Char('\r') + QString::number(e.number()) + QLatin1Char(':') + e.description();
    if (show) {
      g().boxes.beep();
      g().boxes.show(msg, ui::vbOKOnly | ui::vbCritical | ui::vbMsgBoxHelpButton,
                     QStringLiteral("確認[VQM]"));
    }
  }
}

}  // namespace vqm
