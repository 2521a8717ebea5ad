#include "runcontrol/m000fil.h"

#include "common/forms.h"
#include "common/logs.h"
#include "common/pathutil.h"
#include "common/registry.h"
#include "common/slots.h"
#include "common/state.h"
#include "runcontrol/m000f.h"
#include "runcontrol/m000fildetail.h"
#include "runcontrol/m000fildown.h"
#include "runcontrol/m000filpanel.h"
#include "runcontrol/m000fils000.h"
#include "runcontrol/m000get.h"
#include "runcontrol/m000lod.h"
#include "runcontrol/m000opt.h"
#include "runcontrol/m000sbnrun.h"
#include "safety/escape.h"
#include "update/maintestdset.h"

#include "text/convert.h"
#include "text/error.h"

#include <algorithm>
#include <array>

namespace vqm {
namespace {

// A step's runtime error goes to the maintenance log and the set-up goes on (m000filStep).
template <typename Body>
void step(M000FilWork& work, Body body) {
  m000filStep(work, body);
}

// The maintenance log, which the set-up records into. Without it the set-up can record nothing
// and goes no further: the error that ends it names the file and why it did not open, where the
// first use of the log table would only say that there was none (91).
void openLog(M000FilWork& work) {
  const QString path = g().strAppPath + QStringLiteral("/Vqm.Mdb");
  dbopen(path, slotLog, false, work.err, false, work.msg);
  if (work.err == 0) rsopen(QStringLiteral("T000"), slotLog, slotLog, work.err, false, work.msg);
  if (work.err == 0) return;
  g().intMainteErr = work.err;
  throw text::RuntimeError(work.err, sbn::openFailedText(path, work.msg));
}

void runNumber(bool resume) {
  db::Recordset& log = g().rsSlot[slotLog];
  if (log.bof() && log.eof()) {
    g().Lab8 = 1;
    return;
  }
  log.moveLast();
  const qint32 last = log.value(QStringLiteral("L000")).toInt();
  g().Lab8 = resume ? last : last + 1;
}

struct WorkSetting {
  int item;
  QString fallback;
};

// The items of "Mainte" read at set-up and what each gets when its read fails. The store's
// own defaults (for a value that is merely missing) differ from some of these.
std::array<WorkSetting, 16> workSettings() {
  return {{{0, QString()},
           {2, QString()},
           {3, QStringLiteral("0000")},
           {4, QString()},
           {5, QStringLiteral("VqEscape01")},
           {6, g().strAppPath + QStringLiteral("/Temp")},
           {7, QString()},
           {8, QStringLiteral("VqBackup01")},
           {9, QString()},
           {10, QString()},
           {11, QStringLiteral("VqEscTan01")},
           {12, QStringLiteral("5")},
           {13, QString()},
           {14, QString()},
           {15, QString()},
           {16, QStringLiteral("VqEscTik01")}}};
}

// One error code for all the reads: after the first failed read nothing more is read.
void readWorkSettings(M000F& f, M000FilWork& work) {
  for (const WorkSetting& s : workSettings()) {
    if (work.err == 0) {
      QString key = QString::number(s.item);
      registry(&f, QStringLiteral("Mainte"), key, kRegRead, work.err, false, work.msg);
    }
    if (work.err != 0) g().strMainte[static_cast<std::size_t>(s.item)] = s.fallback;
  }
}

void setNumber(NumberValue& box, const QString& value) {
  const double v = text::val(value);
  box.setValue(static_cast<int>(std::clamp<double>(v, box.minimum(), box.maximum())));
}

void detailList(M000FilWork& work) {
  traceput(QStringLiteral(",[M000Fil]　詳細ﾘｽﾄ作成"));
  m000fildetail(work);
}

void closeList(int slot) {
  db::Database& list = g().dbSlot[static_cast<std::size_t>(slot)];
  if (!list.isSet()) return;
  list.close();
  list = db::Database();
}

}  // namespace

void m000filError(M000FilWork& work, int number, const QString& message) {
  g().intMainteErr = number;
  M000LogAdd(0, QString(), QString(), QString(), QStringLiteral("ｴﾗｰ発生"), message, 1);
  work.msg.clear();
  work.err = 0;
}

QString m000filOpenFailure(int number, const QString& text, const QString& path) {
  return QStringLiteral("ｺｰﾄﾞ=") + QString::number(number) + QStringLiteral(" 内容=") + text +
         QStringLiteral(" ﾌｧｲﾙ:[") + path + QLatin1Char(']');
}

void m000filStep(M000FilWork& work, const std::function<void()>& body) {
  try {
    body();
  } catch (const text::RuntimeError& e) {
    m000filError(work, work.err,
                 QStringLiteral("ｺｰﾄﾞ=") + QString::number(e.number()) + QStringLiteral(" 内容=") +
                     e.description());
  }
}

void M000Fil(const QString& source) {
  M000F& f = loadedM000F();
  ProcessState& s = g();
  M000FilWork work;
  work.source = source;

  step(work, [] { m000lod(); });
  step(work, [&s] {
    QString temp = s.strAppPath + QStringLiteral("/Temp/");
    M000ClrDir(temp);
  });
  step(work, [&s] {
    QString hyou = s.strAppPath + QStringLiteral("/Temp/Hyou/");
    M000ClrDir(hyou);
  });

  const bool resume = f.Lab0 == -1;
  openLog(work);
  step(work, [resume] { runNumber(resume); });

  step(work, [&s] { s.intSsSort.fill(-11); });
  step(work, [&] { readWorkSettings(f, work); });
  step(work, [&] { s.panel.Label(1).setCaption(s.strMainte[3]); });
  step(work, [&] { setNumber(s.panel.ImNumber(1), s.strMainte[12]); });
  step(work, [&] { m000filpanel(work); });
  step(work, [&] {
    if (f.Lab0 != 4) {
      f.Label(2).setVisible(false);
      f.ImNumber(0).setVisible(false);
    }
  });
  step(work, [&] { setNumber(s.panel.ImNumber(0), s.strIni[68]); });
  step(work, [&] { m000fils000(work); });
  // An update that never ended is written back before the lists are built: they leave out what
  // it registered as applied. Done here, the run does not write it back again.
  step(work, [&] {
    if (s.strStdFile.isEmpty() || resume) return;
    sbn::Run run(s.panel);
    run.ind = 1;
    run.unfinished = s.strMainte[0] == QLatin1String("2");
    if (sbn::unfinishedRunBack(run)) forgetEscapeRecord();
  });
  // Before anything reads the standard file (only a revision's set-up names it): a set that a
  // killed revision left half installed gives the installed file back.
  step(work, [&s] {
    if (s.strStdFile.isEmpty()) return;
    QString folder;
    QString name;
    M000SplitPath(s.strStdFile, folder, name);
    takeBackUnfinishedSet(folder + QStringLiteral("vq標準.mdb"));
  });
  step(work, [&] { m000fildown(work); });

  step(work, [&] {
    switch (f.Lab12) {
      case 0:
      case 3:
      case 4:
        detailList(work);
        break;
      case 1:
      case 2:
        if (m000get()) detailList(work);
        break;
      default:
        msgwarnSelect(QStringLiteral("vqmm000"), 26, QStringLiteral("m000fil"),
                      QStringLiteral(".lab12"), QString::number(f.Lab12));
    }
  });

  step(work, [] { closeList(slotListSrc); });
  step(work, [] { closeList(slotListDst); });

  step(work, [&] {
    int operation = f.Lab0;
    if (f.Lab0 == 3) operation = s.panel.optindex();
    if (f.Lab0 == -1) operation = 0;
    m000opt(operation);
  });
}

}  // namespace vqm
