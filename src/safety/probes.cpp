/*
 * Checks one file before the checks and the restore rely on it: its size, its modification date,
 * or whether it is an LHa archive holding an entry that matches a pattern. Each public probe
 * catches a runtime error and turns it into the error's number as code and its description as
 * message. The archive probe instead maps library results to codes 1 to 4, and report appends one
 * line per code. With show, either path beeps and shows the message in a critical box.
 */
#include "safety/probes.h"

#include "common/state.h"

#include "os/paths.h"
#include "text/error.h"

#include <QFileInfo>

namespace vqm {
namespace {

// The message step the three probes share.
void report(int code, const QString& archive, const QString& pattern, bool show, QString& message) {
  const QChar cr(u'\r');
  switch (code) {
    case 0:
      break;
    case kLzhNotArchive:
      message +=
          QStringLiteral("ﾌｧｲﾙ[") + archive + QStringLiteral("]は圧縮ﾌｧｲﾙではありません。") + cr;
      break;
    case kLzhOpenFailed:
      message += QStringLiteral("LHa圧縮ﾌｧｲﾙ[") + archive +
                 QStringLiteral("]のｵｰﾌﾟﾝに失敗しました。") + cr;
      break;
    case kLzhNoEntry:
      message += QStringLiteral("LHa圧縮ﾌｧｲﾙ[") + archive + QStringLiteral("]の中にﾌｧｲﾙ[") +
                 pattern + QStringLiteral("]は格納されていません。") + cr;
      break;
    case kLzhCloseFailed:
      message += QStringLiteral("LHa圧縮ﾌｧｲﾙ[") + archive +
                 QStringLiteral("]のｸﾛｰｽﾞに失敗しました。") + cr;
      break;
    default:
      message += QStringLiteral("予期しないｴﾗｰが発生しました。") + cr;
      break;
  }
  // The line is appended, so with show the box holds everything already in message, not only this
  // line.
  if (!show) return;
  g().boxes.beep();
  g().boxes.show(message, ui::vbCritical | ui::vbMsgBoxHelpButton, QStringLiteral("確認[VQM]"));
}

// A runtime error replaces the message with its description and becomes the code.
void runtimeError(const text::RuntimeError& e, int& code, bool show, QString& message) {
  // Runtime error numbers thus share code with the archive codes 1 to 4.
  code = e.number();
  message = e.description();
  if (!show) return;
  g().boxes.beep();
  g().boxes.show(message, ui::vbCritical | ui::vbMsgBoxHelpButton, QStringLiteral("確認[VQM]"));
}

// An absent path raises file-not-found. A folder or unreadable file raises a refusal naming the
// place the system denied when there is one, and a file-access error otherwise.
QFileInfo existingFile(const QString& path) {
  const QString found = os::findExisting(path);
  if (found.isEmpty()) text::raiseFileError(text::kErrFileNotFound, path);
  const QFileInfo info(found);
  if (!info.isFile() || !info.isReadable()) {
    const QString place = os::refusedPlace(found, os::Access::Read);
    if (!place.isEmpty()) text::raiseRefusal(place);
    text::raiseFileError(text::kErrFileAccess, path);
  }
  return info;
}

void lzhProbe(bool keepOpen, const QString& archive, const QString& pattern, uint32_t& handle,
              lha::Entry& entry, int& code);

}  // namespace

void M000FilSize(const QString& path, qint64& size, int& code, bool show, QString& message) {
  code = 0;
  try {
    // On a raise, size keeps the caller's previous value.
    size = existingFile(path).size();
  } catch (const text::RuntimeError& e) {
    runtimeError(e, code, show, message);
  }
}

void M000FilDate(const QString& path, QDateTime& date, int& code, bool show, QString& message) {
  try {
    date = existingFile(path).lastModified();
  } catch (const text::RuntimeError& e) {
    runtimeError(e, code, show, message);
  }
}

void M000LzhChk(bool keepOpen, const QString& archive, const QString& pattern, uint32_t& handle,
                lha::Entry& entry, int& code, bool show, QString& message) {
  try {
    lzhProbe(keepOpen, archive, pattern, handle, entry, code);
  } catch (const text::RuntimeError& e) {
    runtimeError(e, code, show, message);
    // Returning here keeps a report line from following the runtime description.
    return;
  }
  if (code != 0) report(code, archive, pattern, show, message);
}

namespace {

void lzhProbe(bool keepOpen, const QString& archive, const QString& pattern, uint32_t& handle,
              lha::Entry& entry, int& code) {
  lha::Library& library = g().unlha;
  const QString file = os::resolvePath(archive);
  // handle is assigned only once this check passes, so on kLzhNotArchive it keeps the caller's
  // value.
  if (library.UnlhaCheckArchive(file, 1) == 0) {
    code = kLzhNotArchive;
  } else if ((handle = library.UnlhaOpenArchive(file, 0x400002)) == 0) {
    code = kLzhOpenFailed;
  } else {
    const int found = library.UnlhaFindFirst(handle, pattern, entry);
    code = 0;
    // The close is tried before the find result is read, so a failed close reports 4 even when the
    // entry was missing. With keepOpen, the handle stays open whatever FindFirst returned.
    if (!keepOpen && library.UnlhaCloseArchive(handle) != 0) {
      code = kLzhCloseFailed;
    } else if (found != 0) {
      code = kLzhNoEntry;
    }
  }
}

}  // namespace

}  // namespace vqm
