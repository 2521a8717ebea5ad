/*
 * Reads and writes the tool's numbered setting items in the per-user settings store, plus four
 * "INI" download items in the machine-wide store. For each kind of section, initialize gives an
 * item's key and default. get puts a value read from the store into the process state (strIni,
 * strMainte, its carrier element) or onto a window. put takes the value to write from the same
 * place. handleItem chains them: read is initialize, then stored-or-default, then get; write is
 * initialize, then put, then store. registry handles one item, or with a blank key every item of
 * the section in a fixed order, turning failures into err, msg and an optional box.
 */
#include "common/registry.h"
#include "common/edition.h"

#include "common/forms.h"
#include "common/pathutil.h"
#include "common/state.h"

#include "text/convert.h"
#include "text/error.h"

#include <QWidget>

#include <span>

namespace vqm {
namespace {

// Raised for a "Mainte" item outside strMainte.
constexpr int kErrSubscript = 9;
// Raised when a placement item is handled without a window.
constexpr int kErrObjectNotSet = 91;
// Raised for an unknown window state or a negative stored size.
constexpr int kErrInvalidProperty = 380;
constexpr int kErrorBox = ui::vbCritical | ui::vbMsgBoxHelpButton;

constexpr int kTwipsPerPixel = 15;
// The strMainte element that carries every "Mainte.Shosai" value between the caller and get or
// put. It holds one item at a time, so a whole-section read leaves the last item read there.
constexpr int kShosaiCarrier = 99;

// The maker's two web addresses are installation data of the suite: the installation writes
// them, the tool only carries them. Without them the items stay empty.
constexpr char16_t kMakerPage[] = u"";
constexpr char16_t kHelpDocument[] = u"";

// A failure of the platform, reported as the old runtime's error.
struct Failure {
  int number;
  QString description;
};

[[noreturn]] void raiseFailure(int number, const char* description) {
  throw Failure{number, QString::fromUtf8(description)};
}

// The section kinds, told apart by name in kindOf.
enum class Kind { Ini, Mainte, Shosai, Placement };

// Whether an item was handled, drew a warning and was passed over, or failed (its box, when
// asked for, has been shown and err set).
enum class Outcome { Done, Skipped, Failed };

bool same(const QString& a, const char16_t* b) {
  // Section names match regardless of case.
  return a.compare(QString::fromUtf16(b), Qt::CaseInsensitive) == 0;
}

Kind kindOf(const QString& section) {
  if (same(section, u"INI")) return Kind::Ini;
  if (same(section, u"Mainte")) return Kind::Mainte;
  if (same(section, u"Mainte.Shosai")) return Kind::Shosai;
  // Any other section name is taken to be a window's placement section.
  return Kind::Placement;
}

// Where a default comes from.
enum class Base { Text, Root, Program, Download };

// One row of a table: the item number callers use, the key in the store and how the default is
// formed.
struct Item {
  int item;
  int element;  // strIni element ("INI" only)
  const char16_t* key;
  Base base;
  const char16_t* text;
};

// For items 0 to 11 the strIni element differs from the item number (item 2 lives in strIni[40]);
// from item 70 on, they are equal.
constexpr Item kIniItems[] = {
    {0, 11, u"ｼｽﾃﾑ暗証番号", Base::Text, u""},
    {1, 12, u"ｾｷｭﾘﾃｨ", Base::Text, u""},
    {2, 40, u"排他", Base::Text, u"1"},
    {3, 61, u"入札履歴", Base::Text, u""},
    {4, 62, u"実行単価", Base::Text, u""},
    {5, 63, u"特記仕様", Base::Text, u""},
    {6, 64, u"その他", Base::Text, u""},
    {7, 65, u"MYﾍﾟｰｼﾞ", Base::Text, kMakerPage},
    {8, 67, u"Access2000", Base::Text, u""},
    {9, 68, u"ﾊﾞｯｸｱｯﾌﾟﾒｯｾｰｼﾞ", Base::Text, u"100"},
    {10, 69, u"ﾊﾞｯｸｱｯﾌﾟｶｳﾝﾄ", Base::Text, u"0"},
    {11, 25, u"単価表画面動作", Base::Text, u"0"},
    {70, 70, u"ｼｽﾃﾑ動作ﾛｸﾞ", Base::Text, u"1"},
    {80, 80, u"設計書保存", Base::Text, u"62000"},
    {82, 82, u"ﾀﾞｳﾝﾛｰﾄﾞﾒﾝﾃﾅﾝｽ", Base::Download, u""},
    {83, 83, u"ﾀﾞｳﾝﾛｰﾄﾞﾒﾝﾃﾅﾝｽ最低速度", Base::Text, u"50000"},
    {84, 84, u"ﾀﾞｳﾝﾛｰﾄﾞﾒﾝﾃﾅﾝｽ推奨速度", Base::Text, u"200000"},
    {85, 85, u"ﾀﾞｳﾝﾛｰﾄﾞﾁｪｯｸ時間", Base::Text, u"60"},
    {101, 101, u"特殊", Base::Text, u""},
    {102, 102, u"ExcelVer", Base::Text, u""},
    {103, 103, u"Sentaku.Help", Base::Text, kHelpDocument},
    {105, 105, u"TikuMainteCom", Base::Text, u"0"},
};

// get and put index strMainte with the item number itself; the element field is not read for this
// section.
constexpr Item kMainteItems[] = {
    {0, 0, u"Auto", Base::Text, u"0"},
    {1, 1, u"Auto.Mode", Base::Text, u""},
    {2, 2, u"Mainte.Dir", Base::Root, u"Mainte"},
    {3, 3, u"Mainte.LastNo", Base::Text, u"0000"},
    {4, 4, u"Mainte.BackDir", Base::Root, u"Mainte/Back"},
    {5, 5, u"Mainte.BackFile", Base::Text, u"VqEscape00"},
    {6, 6, u"Temp.Dir", Base::Program, u"/Temp"},
    {7, 7, u"Backup.Dir", Base::Text, u""},
    {8, 8, u"Backup.File", Base::Text, u"VqBackup00"},
    {9, 9, u"NewB.Dir", Base::Text, u""},
    {10, 10, u"Tanka.BackDir", Base::Root, u"Mainte/Back"},
    {11, 11, u"Tanka.BackFile", Base::Text, u"VqEscTan00"},
    {12, 12, u"Backup.FileNo", Base::Text, u"5"},
    {13, 13, u"Hyojyn.User", Base::Text, u""},
    {14, 14, u"Tiku.Dir", Base::Text, u""},
    {15, 15, u"Tiku.BackDir", Base::Root, u"Mainte/Back"},
    {16, 16, u"Tiku.BackFile", Base::Text, u"VqEscTik00"},
    {50, 50, u"Mainte.Run", Base::Text, u""},
    {51, 51, u"Mainte.End", Base::Text, u""},
    {70, 70, u"Mainte.log", Base::Text, u"1"},
};

// Items below 100 only; items of 100 and above are built from a group and a field.
constexpr Item kShosaiItems[] = {
    {0, 0, u"Renzoku", Base::Text, u"0"},
    {1, 1, u"Renzoku.Dir", Base::Text, u""},
    {2, 2, u"Renzoku.Dir.SysUpd", Base::Text, u""},
    {3, 3, u"Renzoku.Retry", Base::Text, u"0"},
};

// "Mainte.Shosai" item 100 x group + field: the group's prefix and the field's name.
const char16_t* groupPrefix(int group) {
  switch (group) {
    case 1:
      return u"Sabun.";
    case 2:
      return u"HyoKai.";
    case 3:
      return u"TanKai.";
    case 4:
      return u"SysUpd.";
    case 6:
      return u"Tiku.";
    default:
      // Groups 0, 5 and any above 6 have no prefix.
      return nullptr;
  }
}

// Indexed by placement item 0 to 4.
constexpr const char16_t* kPlacementKeys[] = {u"Form.WindowState", u"Form.Height", u"Form.Width",
                                              u"Form.Top", u"Form.Left"};

// Items of a whole-section call, in the order they are handled.
constexpr int kIniUserFirst[] = {101, 102, 103, 105, 70, 80};
constexpr int kIniMachine[] = {82, 83, 84, 85};
constexpr int kIniUserLast[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// Any other section is walked over items 0 to 4 only. For "Mainte" that covers just the first five
// items, and for "Mainte.Shosai" item 4 warns and is passed over.
constexpr int kOtherSection[] = {0, 1, 2, 3, 4};

const Item* findItem(std::span<const Item> table, int item) {
  for (const Item& i : table) {
    // First match, by linear search.
    if (i.item == item) return &i;
  }
  return nullptr;
}

QString defaultOf(const Item& i) {
  const QString text = QString::fromUtf16(i.text);
  switch (i.base) {
    case Base::Root:
      // The parent folder ends in "/", so the text joins directly: a parent of P/ gives P/Mainte.
      return programParentFolder() + text;
    case Base::Program:
      // The text carries its own leading "/" as the separator.
      return g().strAppPath + text;
    case Base::Download: {
      // "1" or "0", depending on downloadEdition.
      return downloadEdition() ? QStringLiteral("1") : QStringLiteral("0");
    }
    case Base::Text:
      break;
  }
  return text;
}

// The old runtime's Trim: blanks only, not other white space.
QString trimBlanks(const QString& s) {
  qsizetype first = 0;
  qsizetype last = s.size();
  while (first < last && s.at(first) == QLatin1Char(' ')) ++first;
  while (last > first && s.at(last - 1) == QLatin1Char(' ')) --last;
  return s.mid(first, last - first);
}

void errorBox(const QString& msg) {
  g().boxes.beep();
  g().boxes.show(msg, kErrorBox, QStringLiteral("確認"));
}

void fail(const Failure& f, int& err, bool show, QString& msg) {
  // Only the first failure sets err and msg. A later one adds nothing, but its box still shows the
  // first message.
  if (err == 0) {
    err = f.number;
    msg += f.description;
  }
  if (show) errorBox(msg);
}

// Runs one table routine, turning a platform failure into err, msg and the box.
template <typename Body>
Outcome guarded(int& err, bool show, QString& msg, Body body) {
  try {
    return body();
  } catch (const Failure& f) {
    fail(f, err, show, msg);
  } catch (const text::RuntimeError& e) {
    fail(Failure{e.number(), e.description()}, err, show, msg);
  }
  // Reached only after one of the catches.
  return Outcome::Failed;
}

void warn(int caseNo, const char* routine, const char* expression, int value) {
  msgwarnSelect(QStringLiteral("vqmmodu"), caseNo, QString::fromUtf8(routine),
                QString::fromUtf8(expression), QString::number(value));
}

QWidget& window(QWidget* form) {
  if (!form)
    raiseFailure(kErrObjectNotSet,
                 "オブジェクト変数または With ブロック変数が設定されていません。");
  return *form;
}

bool normalState(const QWidget& w) {
  return !(w.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

int stateOf(const QWidget& w) {
  // Minimised wins when both the minimised and maximised flags are set.
  if (w.windowState() & Qt::WindowMinimized) return 1;
  if (w.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return 2;
  return 0;
}

// State, height, width, top and left of a window as their texts (twips).
QString placementText(const QWidget& w, int item) {
  // Callers pass only 0 to 4, so anything above 3 means the left edge.
  switch (item) {
    case 0:
      return QString::number(stateOf(w));
    case 1:
      // Example: a height of 400 px is stored as "6000".
      return QString::number(w.height() * kTwipsPerPixel);
    case 2:
      return QString::number(w.width() * kTwipsPerPixel);
    case 3:
      return QString::number(w.y() * kTwipsPerPixel);
    default:
      return QString::number(w.x() * kTwipsPerPixel);
  }
}

int pixels(double twips) { return qRound(twips / kTwipsPerPixel); }

void setState(QWidget& w, int state) {
  // Flags other than the three size states (such as active) are kept.
  const Qt::WindowStates others =
      w.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
  switch (state) {
    case 0:
      w.setWindowState(others);
      return;
    case 1:
      w.setWindowState(others | Qt::WindowMinimized);
      return;
    case 2:
      w.setWindowState(others | Qt::WindowMaximized);
      return;
    default:
      raiseFailure(kErrInvalidProperty, "プロパティの値が不正です。");
  }
}

double twipsOf(const QString& value) {
  const double twips = text::cdbl(value);
  // Only sizes (items 1 and 2) are checked for sign; positions go through cdbl unchecked.
  if (twips < 0) raiseFailure(kErrInvalidProperty, "プロパティの値が不正です。");
  return twips;
}

// A stored placement onto the window, kept inside the desktop work area.
void placeWindow(QWidget& w, int item, const QString& value) {
  const ProcessState& s = g();
  if (item == 0) {
    setState(w, text::cint(value));
    return;
  }
  const double v = item <= 2 ? twipsOf(value) : text::cdbl(value);
  // Size and position are the normal ones: a minimised or maximised window takes them as
  // the place it returns to, and stays as it is.
  const Qt::WindowStates state = w.windowState();
  // The window is briefly made normal so the geometry lands on its normal placement; the old state
  // is put back afterwards.
  if (!normalState(w)) setState(w, 0);
  switch (item) {
    case 1:
      // The height is capped at the work height: 20000 twips against 15000 becomes 1000 px.
      w.resize(w.width(), pixels(std::min<double>(v, s.lngWorkHeight)));
      break;
    case 2:
      w.resize(pixels(std::min<double>(v, s.lngWorkWidth)), w.height());
      break;
    case 3:
      // A top outside 0 to the work height becomes 0: -300 gives 0, while 9000 within 15000 gives
      // 600 px.
      w.move(w.x(), v >= 0 && v <= s.lngWorkHeight ? pixels(v) : 0);
      break;
    default:
      w.move(v >= 0 && v <= s.lngWorkWidth ? pixels(v) : 0, w.y());
  }
  if (w.windowState() != state) w.setWindowState(state);
}

// "Mainte.Shosai" item 100 x group + field: the group's prefix and the field's name. An
// unknown group warns and leaves the name without prefix; an unknown field warns and gives
// nothing.
Outcome initializeGroupItem(int item, QString& key, QString& value) {
  // Example: item 305 is group 3 ("TanKai.") and field 5 ("Copy"), so the key is "TanKai.Copy"
  // with default "1".
  const int group = item / 100;
  const int field = item % 100;
  const char16_t* prefix = groupPrefix(group);
  if (!prefix) warn(24, "registryinitialize", "int0 \\ 100", group);
  const QString root = programParentFolder();
  QString def;
  const char* name = nullptr;
  switch (field) {
    case 0:
      name = "BackDir";
      def = root + QStringLiteral("Mainte/Back");
      break;
    case 1:
      name = "BackFile";
      // Groups 1 and 2 take VqEscape00, group 6 takes VqEscTik00, and every other group
      // VqEscTan00.
      def = group == 1 || group == 2 ? QStringLiteral("VqEscape00")
            : group == 6             ? QStringLiteral("VqEscTik00")
                                     : QStringLiteral("VqEscTan00");
      break;
    case 2:
      name = "TempDir";
      def = g().strAppPath + QStringLiteral("/Temp");
      break;
    case 5:
      name = "Copy";
      def = QStringLiteral("1");
      break;
    case 6:
      name = "CopyDir";
      def = root + QStringLiteral("標準");
      break;
    case 7:
      name = "SysSet";
      def = QStringLiteral("1");
      break;
    case 8:
      name = "Compact";
      def = group == 1 || group == 2 ? QStringLiteral("1") : QStringLiteral("0");
      break;
    case 9:
      name = "BackDatb";
      def = QStringLiteral("0");
      break;
    case 10:
      name = "CDCount";
      def = QStringLiteral("0");
      break;
    default:
      warn(26, "registryinitialize", "int0 mod 100", field);
      // key and value stay as the caller passed them.
      return Outcome::Skipped;
  }
  // Without a prefix, the key is the bare field name.
  key = (prefix ? QString::fromUtf16(prefix) : QString()) + QString::fromUtf8(name);
  value = def;
  return Outcome::Done;
}

Outcome initialize(QWidget* form, const QString& section, QString& key, int item, QString& value) {
  const Item* found = nullptr;
  switch (kindOf(section)) {
    case Kind::Ini:
      found = findItem(kIniItems, item);
      if (!found) warn(22, "registryinitialize", "int0", item);
      break;
    case Kind::Mainte:
      found = findItem(kMainteItems, item);
      if (!found) warn(23, "registryinitialize", "int0", item);
      break;
    case Kind::Shosai:
      if (item >= 100) return initializeGroupItem(item, key, value);
      found = findItem(kShosaiItems, item);
      if (!found) warn(25, "registryinitialize", "int0", item);
      break;
    case Kind::Placement:
      if (item < 0 || item > 4) {
        warn(27, "registryinitialize", "int0", item);
        return Outcome::Skipped;
      }
      key = QString::fromUtf16(kPlacementKeys[item]);
      // The default is the window's current placement, so a missing stored value leaves the window
      // as it is and a read stores it.
      value = placementText(window(form), item);
      return Outcome::Done;
  }
  // An unknown item has already warned; key and value stay untouched.
  if (!found) return Outcome::Skipped;
  key = QString::fromUtf16(found->key);
  value = defaultOf(*found);
  return Outcome::Done;
}

QString& mainteElement(int item) {
  // The range is checked against strMainte's actual size.
  if (item < 0 || item >= static_cast<int>(g().strMainte.size())) {
    raiseFailure(kErrSubscript, "インデックスが有効範囲にありません。");
  }
  return g().strMainte[static_cast<std::size_t>(item)];
}

Outcome get(QWidget* form, const QString& section, int item, const QString& value) {
  ProcessState& s = g();
  switch (kindOf(section)) {
    case Kind::Ini: {
      const Item* found = findItem(kIniItems, item);
      if (!found) {
        warn(20, "registryget", "int0", item);
        return Outcome::Skipped;
      }
      // For item 82, a positive intDownloadOverride replaces what was read, in strIni only; the
      // store keeps its value.
      const bool override = item == 82 && s.intDownloadOverride > 0;
      s.strIni[static_cast<std::size_t>(found->element)] =
          override ? QString::number(s.intDownloadOverride) : value;
      return Outcome::Done;
    }
    case Kind::Mainte:
      mainteElement(item) = value;
      return Outcome::Done;
    case Kind::Shosai:
      // Every "Mainte.Shosai" item, whatever its number, lands in the one carrier element.
      s.strMainte[kShosaiCarrier] = value;
      return Outcome::Done;
    case Kind::Placement:
      if (item < 0 || item > 4) {
        warn(21, "registryget", "int0", item);
        return Outcome::Skipped;
      }
      placeWindow(window(form), item, value);
      return Outcome::Done;
  }
  return Outcome::Skipped;
}

Outcome put(QWidget* form, const QString& section, const QString& key, int item, QString& value) {
  const ProcessState& s = g();
  switch (kindOf(section)) {
    case Kind::Ini: {
      const Item* found = findItem(kIniItems, item);
      if (!found) {
        warn(28, "registryput", "int0", item);
        return Outcome::Skipped;
      }
      // "INI" values are written as they stand, untrimmed, unlike the "Mainte" ones.
      value = s.strIni[static_cast<std::size_t>(found->element)];
      return Outcome::Done;
    }
    case Kind::Mainte:
      value = trimBlanks(mainteElement(item));
      return Outcome::Done;
    case Kind::Shosai:
      value = trimBlanks(s.strMainte[kShosaiCarrier]);
      return Outcome::Done;
    case Kind::Placement: {
      const QWidget& w = window(form);
      if (item < 0 || item > 4) {
        // The warning's case number tells whether the window was normal (30) or not (29).
        warn(normalState(w) ? 30 : 29, "registryput", "int0", item);
        return Outcome::Skipped;
      }
      // A minimised or maximised window keeps the last normal size and position stored.
      value =
          normalState(w) || item == 0 ? placementText(w, item) : GetSetting(regApp(), section, key);
      return Outcome::Done;
    }
  }
  return Outcome::Skipped;
}

QString machinePath(const QString& section) {
  // Builds the machine-wide key path SOFTWARE\<vendor>\<regApp()>\<section>.
  return QStringLiteral("SOFTWARE\\") + QString::fromUtf16(settings::kVendor) + QLatin1Char('\\') +
         regApp() + QLatin1Char('\\') + section;
}

void store(const QString& section, const QString& key, const QString& value) {
  try {
    SaveSetting(regApp(), section, key, value);
  } catch (const settings::Error& e) {
    // A store error becomes a Failure, which reaches the catch in registry.
    throw Failure{e.number(), e.description()};
  }
}

// The stored value, or (missing or empty) the default written back in its place. The check and
// the write are one step under the file's lock: another program may set the value meanwhile
// (the check-only start's handshake on "Mainte.Run"), and its value must win.
QString storedOrDefault(const QString& section, const QString& key, const QString& def,
                        bool machine) {
  settings::Store& store = g().settingsStore;
  // Unchecked: without write access to the machine-wide store the defaults serve.
  if (machine)
    return store.reggetvalueOrSetDefault(HKEY_LOCAL_MACHINE, machinePath(section), key, def);
  try {
    return store.GetSettingOrSaveDefault(regApp(), section, key, def);
  } catch (const settings::Error& e) {
    throw Failure{e.number(), e.description()};
  }
}

// One item in the per-user store, or (machine) one of the machine-wide "INI" items. A failure
// of a table routine comes back as Failed; a failure of the store itself is thrown.
Outcome handleItem(QWidget* form, const QString& section, QString& key, int item, int mode,
                   bool machine, int& err, bool show, QString& msg) {
  // Any mode other than read or write warns, as case 73 for the machine store and 19 for the user
  // store, and is passed over.
  if (mode != kRegRead && mode != kRegWrite) {
    msgwarnSelect(QString::fromUtf8(machine ? "vqmodu" : "vqmmodu"), machine ? 73 : 19,
                  QStringLiteral("registry"), QStringLiteral("mode"), QString::number(mode));
    return Outcome::Skipped;
  }
  QString value;
  const Outcome known =
      guarded(err, show, msg, [&] { return initialize(form, section, key, item, value); });
  // A skipped or failed item goes no further, so the store is neither read nor written for it.
  if (known != Outcome::Done) return known;
  if (mode == kRegRead) {
    // A missing or empty stored value is replaced by the default from initialize, which is written
    // back.
    value = storedOrDefault(section, key, value, machine);
    return guarded(err, show, msg, [&] { return get(form, section, item, value); });
  }
  const Outcome fetched =
      guarded(err, show, msg, [&] { return put(form, section, key, item, value); });
  if (fetched != Outcome::Done) return fetched;
  if (machine) {
    // The machine-wide write's result is not checked.
    regsetvalue(HKEY_LOCAL_MACHINE, machinePath(section), key, value);
  } else {
    store(section, key, value);
  }
  return Outcome::Done;
}

struct Step {
  std::span<const int> items;
  bool machine;
};

}  // namespace

QString regApp() { return QStringLiteral("VQ") + g().strRegSuffix; }

void registry(QWidget* form, const QString& section, QString& key, int mode, int& err, bool show,
              QString& msg) {
  try {
    bool failed = false;
    // A non-blank key is an item number. cint converts the key as given, not the trimmed copy.
    if (!trimBlanks(key).isEmpty()) {
      const int item = text::cint(QStringView(key));
      // key is passed by reference, so initialize overwrites the caller's item number with the
      // store's key name.
      failed = handleItem(form, section, key, item, mode, false, err, show, msg) == Outcome::Failed;
    } else {
      const bool ini = kindOf(section) == Kind::Ini;
      // Here too, each item's key name overwrites key, so after the walk key holds the last item's
      // name.
      const Step iniSteps[] = {{kIniUserFirst, false}, {kIniMachine, true}, {kIniUserLast, false}};
      const Step otherSteps[] = {{kOtherSection, false}};
      for (const Step& step :
           ini ? std::span<const Step>(iniSteps) : std::span<const Step>(otherSteps)) {
        for (const int item : step.items) {
          failed = handleItem(form, section, key, item, mode, step.machine, err, show, msg) ==
                   Outcome::Failed;
          // The first Failed item stops the remaining items and steps; a Skipped one does not.
          if (failed) break;
        }
        if (failed) break;
      }
    }
    // The table routine has reported already; the box comes once more, as it always did.
    if (failed && show) errorBox(msg);
  } catch (const Failure& f) {
    // Failures of the store thrown out of handleItem, and an invalid item number, end here.
    fail(f, err, show, msg);
  } catch (const text::RuntimeError& e) {
    fail(Failure{e.number(), e.description()}, err, show, msg);
  }
}

void registryinitialize(QWidget* form, const QString& section, QString& key, int item,
                        QString& value, int& err, bool show, QString& msg) {
  // The Outcome is dropped; callers learn of failures only through err, msg and the box.
  guarded(err, show, msg, [&] { return initialize(form, section, key, item, value); });
}

void registryget(QWidget* form, const QString& section, const QString& /*key*/, int item,
                 const QString& value, int& err, bool show, QString& msg) {
  guarded(err, show, msg, [&] { return get(form, section, item, value); });
}

void registryput(QWidget* form, const QString& section, const QString& key, int item,
                 QString& value, int& err, bool show, QString& msg) {
  guarded(err, show, msg, [&] { return put(form, section, key, item, value); });
}

// A lookup that writes nothing back and shows no box. With no window, placement sections raise
// inside initialize, and this gives "".
QString storedItem(const QString& section, int item) {
  QString key;
  QString def;
  try {
    if (initialize(nullptr, section, key, item, def) != Outcome::Done) return QString();
  } catch (const Failure&) {
    return QString();
  }
  const QString stored = GetSetting(regApp(), section, key);
  // An empty stored value gives the default without storing it.
  return stored.isEmpty() ? def : stored;
}

// These wrappers all forward to the process-wide settingsStore.
QString reggetvalue(settings::Root root, const QString& subKey, const QString& name,
                    const QString& def) {
  return g().settingsStore.reggetvalue(root, subKey, name, def);
}

bool regsetvalue(settings::Root root, const QString& subKey, const QString& name,
                 const QString& text) {
  return g().settingsStore.regsetvalue(root, subKey, name, text);
}

QString GetSetting(const QString& application, const QString& section, const QString& key,
                   const QString& def) {
  return g().settingsStore.GetSetting(application, section, key, def);
}

void SaveSetting(const QString& application, const QString& section, const QString& key,
                 const QString& value) {
  g().settingsStore.SaveSetting(application, section, key, value);
}

void DeleteSetting(const QString& application, const QString& section, const QString& key) {
  g().settingsStore.DeleteSetting(application, section, key);
}

}  // namespace vqm
