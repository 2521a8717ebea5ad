/*
 * Runs the calendar window and the fiscal-year field it uses. load copies the global range and
 * starting day into the calendar, the field and the scroll bar. After that, three paths keep them
 * in step: picking a day on the calendar rewrites the field and the bar; typing or stepping a year
 * in the field moves the bar and the calendar; moving the bar rewrites the field and the calendar.
 * Signal blockers and the scrollMark_ flag stop one path from setting off another. ok() copies the
 * calendar's day back into global state.
 */
#include "screens/d010f.h"

#include "common/forms.h"
#include "common/placement.h"
#include "common/state.h"
#include "text/dayserial.h"
#include "text/era.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QVBoxLayout>

namespace vqm {
namespace {

// The field's text, passed to text::formatEra on every redisplay.
const QString kEraFormat = QStringLiteral("ggg ee年度");

// Converts a day serial kept in global state to its date.
QDate dayOf(qint32 dayNumber) { return text::fromDaySerial(dayNumber).date(); }

// These months belong to the fiscal year that began in the previous calendar year.
bool januaryToMarch(const QDate& day) { return day.month() <= 3; }

// The same month and day in another year; a February 29 the year lacks becomes the 28th.
QDate inYear(const QDate& day, int year) {
  // The 1st always exists, so it gives the length of the target month; e.g. 2024-02-29 moved into
  // 2023 is clamped to 28 and gives 2023-02-28.
  const QDate first(year, day.month(), 1);
  return QDate(year, day.month(), std::min(day.day(), first.daysInMonth()));
}

void beep() { g().boxes.beep(); }

}  // namespace

int fiscalYearOf(const QDate& day) {
  // January to March count toward the year before: 2024-02-10 gives 2023, while 2024-04-01 gives
  // 2024. Days in 1900 or earlier keep their own year.
  return januaryToMarch(day) && day.year() > 1900 ? day.year() - 1 : day.year();
}

// E.g. 2024-02-29 has fiscal year 2023 and becomes 2023-02-28, so the field's year is the fiscal
// year and its month and day are kept where they exist.
QDate fiscalForm(const QDate& day) { return inYear(day, fiscalYearOf(day)); }

FiscalYearEdit::FiscalYearEdit(QWidget* parent) : QAbstractSpinBox(parent) {
  setButtonSymbols(QAbstractSpinBox::NoButtons);
  // Only user edits emit textEdited, so the setText in showDate does not re-enter typed.
  connect(lineEdit(), &QLineEdit::textEdited, this, &FiscalYearEdit::typed);
  // When editing ends, the text is rewritten from date_, which replaces partial or unreadable
  // input.
  connect(this, &QAbstractSpinBox::editingFinished, this, &FiscalYearEdit::showDate);
}

void FiscalYearEdit::setDate(const QDate& date) {
  date_ = date;
  // Recording the shown year stops typed from treating the redisplayed text as a new year.
  typedYear_ = date.year();
  showDate();
}

void FiscalYearEdit::correct(const QDate& date) {
  date_ = date;
  // While the field has focus the user's text stays; the corrected day appears on editingFinished
  // through showDate.
  if (!hasFocus()) showDate();
}

void FiscalYearEdit::setDateRange(const QDate& min, const QDate& max) {
  // Only stepBy and stepEnabled consult these bounds; typed years are not checked here, and
  // fieldEdited clamps them instead.
  min_ = min;
  max_ = max;
}

QSize FiscalYearEdit::sizeHint() const {
  // The whole era text in the field's own font, with the frame and the buttons of the style.
  ensurePolished();
  const QFontMetrics metrics(font());
  QStyleOptionSpinBox option;
  initStyleOption(&option);
  const QSize text(
      metrics.horizontalAdvance(QStringLiteral("令和 00年度")) + metrics.averageCharWidth() * 2,
      lineEdit()->sizeHint().height());
  return style()->sizeFromContents(QStyle::CT_SpinBox, &option, text, this);
}

QSize FiscalYearEdit::minimumSizeHint() const { return sizeHint(); }

void FiscalYearEdit::showDate() { lineEdit()->setText(text::formatEra(date_, kEraFormat)); }

void FiscalYearEdit::typed(const QString& text) {
  // Unreadable text, a year of zero or less, or the year already taken leaves date_ unchanged and
  // emits nothing, so yearEdited fires once for each distinct year reached while typing.
  const std::optional<int> year = text::parseEraYear(text);
  // Every keystroke edits the text; the year is taken each time it changes.
  if (!year || *year <= 0 || *year == typedYear_) return;
  typedYear_ = *year;
  // Month and day are kept; e.g. 2023-02-28 typed as 2020 becomes 2020-02-28.
  date_ = inYear(date_, *year);
  emit yearEdited();
}

void FiscalYearEdit::stepBy(int steps) {
  // date_ is in fiscal form, so a step moves a whole fiscal year; e.g. 2023-06-01 stepped by 1
  // gives 2024-06-01.
  const QDate next = inYear(date_, date_.year() + steps);
  // A step that would leave min_..max_ is dropped silently; load sets these to January 1 and
  // December 31 of the first and last fiscal years.
  if ((min_.isValid() && next < min_) || (max_.isValid() && next > max_)) return;
  // setDate redraws the text and records the year before yearEdited runs fieldEdited.
  setDate(next);
  emit yearEdited();
}

QValidator::State FiscalYearEdit::validate(QString& /*input*/, int& /*pos*/) const {
  // Any text may stand while it is typed; only a year that can be read is taken.
  return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled FiscalYearEdit::stepEnabled() const {
  StepEnabled enabled = StepNone;
  // Only years are compared, matching the whole-year bounds set by load.
  if (!max_.isValid() || date_.year() < max_.year()) enabled |= StepUpEnabled;
  if (!min_.isValid() || date_.year() > min_.year()) enabled |= StepDownEnabled;
  return enabled;
}

void FiscalYearEdit::focusInEvent(QFocusEvent* event) {
  QAbstractSpinBox::focusInEvent(event);
  focusin(*this);
}

void FiscalYearEdit::focusOutEvent(QFocusEvent* event) {
  QAbstractSpinBox::focusOutEvent(event);
  focusout(*this);
}

D010F::D010F(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      okButton_(QStringLiteral("OK")),
      cancelButton_(QStringLiteral("ｷｬﾝｾﾙ")) {
  setWindowTitle(QStringLiteral("ｶﾚﾝﾀﾞｰ"));
  // Designed at 4620 x 3060 twips.
  resize(4620 / 15, 3060 / 15);

  // A Japanese month calendar, as the suite's users know it: weeks from Sunday, no week
  // numbers.
  CSCalendar.setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
  CSCalendar.setFirstDayOfWeek(Qt::Sunday);
  CSCalendar.setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  // The field sits above the scroll bar in the left frame, and the bar takes the spare height.
  auto* left = new QVBoxLayout(&VSE10);
  left->setContentsMargins(0, 0, 0, 0);
  left->addWidget(&ImDate);
  left->addWidget(&VScroll, 1, Qt::AlignHCenter);
  auto* right = new QVBoxLayout(&VSEP);
  right->setContentsMargins(0, 0, 0, 0);
  right->addWidget(&okButton_);
  right->addWidget(&cancelButton_);
  right->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(&VSE10);
  layout->addWidget(&CSCalendar, 1);
  layout->addWidget(&VSEP);
  captionhide(*this);

  for (int i = 0; i < 2; ++i) {
    // Each button's release is routed with its index: 0 for OK and 1 for ｷｬﾝｾﾙ, as VSEBtn maps
    // them.
    VSEBtn(i).onMouseUp = [this, i](int button, int shift, int x, int y) {
      VSEBtn_MouseUp(i, button, shift, x, y);
    };
  }
  // Only user selections arrive here, because load and showOnCalendar block the calendar's signals
  // while they set it.
  connect(&CSCalendar, &QCalendarWidget::selectionChanged, this,
          [this] { calendarChanged(CSCalendar.selectedDate()); });
  // Activating a day confirms it the same way OK does.
  connect(&CSCalendar, &QCalendarWidget::activated, this, [this] { ok(); });
  connect(&ImDate, &FiscalYearEdit::yearEdited, this, &D010F::fieldEdited);
  connect(&VScroll, &QScrollBar::valueChanged, this, &D010F::scrollChanged);
  // The window sees Enter and Esc before its controls.
  installEventFilter(this);
  // Only the widgets that exist at this point are filtered, so this has to follow the building of
  // the layouts.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  // load runs after the connections but blocks the bar and the calendar, so no handler fires
  // during setup.
  load();
}

VseButton& D010F::VSEBtn(int index) { return index == 0 ? okButton_ : cancelButton_; }

void D010F::load() {
  ProcessState& s = g();
  // Starts as cancelled; only ok() clears it, so any other way of closing reports Cancel.
  Cancel = true;
  const QDate first = dayOf(s.lngCalMin);
  const QDate last = dayOf(s.lngCalMax);
  const QSignalBlocker blockScroll(VScroll);
  const QSignalBlocker blockCalendar(CSCalendar);
  CSCalendar.setDateRange(first, last);
  // The field's bounds are whole fiscal years: a range from 2020-02-01 to 2025-05-31 gives
  // 2019-01-01 to 2025-12-31, and scroll values 2019 to 2025.
  ImDate.setDateRange(QDate(fiscalYearOf(first), 1, 1), QDate(fiscalYearOf(last), 12, 31));
  VScroll.setRange(fiscalYearOf(first), fiscalYearOf(last));
  CSCalendar.setSelectedDate(s.datCalDate);
  const QDate field = fiscalForm(s.datCalDate);
  // An invalid day, or one outside these bounds, hides the field and the bar; the calendar alone
  // stays usable, and calendarChanged and scrollChanged then do nothing.
  if (!field.isValid() || field > QDate(2087, 12, 31) || field < QDate(1900, 1, 1)) {
    ImDate.setVisible(false);
    VScroll.setVisible(false);
    return;
  }
  ImDate.setDate(field);
  VScroll.setValue(field.year());
}

QDate D010F::withinCalendar(const QDate& day) const {
  // E.g. a fiscal move that lands on 2026-02-10 with a maximum of 2025-12-31 selects 2025-12-31
  // and beeps.
  if (day > CSCalendar.maximumDate()) {
    beep();
    return CSCalendar.maximumDate();
  }
  if (day < CSCalendar.minimumDate()) {
    beep();
    return CSCalendar.minimumDate();
  }
  return day;
}

void D010F::calendarChanged(const QDate& day) {
  if (ImDate.isHidden()) return;
  // The field takes the day's fiscal form. Setting the bar runs scrollChanged only when its value
  // moves, and that handler reselects the calendar from the field.
  ImDate.setDate(fiscalForm(day));
  VScroll.setValue(ImDate.date().year());
}

void D010F::fieldEdited() {
  QDate working = ImDate.date();
  scrollMark_ = QStringLiteral("Change");
  // A typed year outside the bar's range is moved to the nearest end with a beep; e.g. 2090 with a
  // maximum of 2025 becomes 2025, keeping month and day.
  if (working.year() > VScroll.maximum()) {
    beep();
    working = inYear(working, VScroll.maximum());
  } else if (working.year() < VScroll.minimum()) {
    beep();
    working = inYear(working, VScroll.minimum());
  }
  // The mark tells scrollChanged that this move comes from the field, so the field is not
  // rewritten again.
  scrollMark_ = QStringLiteral("Change");
  VScroll.setValue(working.year());
  // The scroll bar's handler clears the mark only when the value moved; an unmoved bar
  // must not swallow the user's next scroll.
  scrollMark_.clear();
  // correct leaves the user's text alone while typing goes on.
  ImDate.correct(working);
  // A fiscal-form day from January to March lies in the next calendar year: field 2023-02-10
  // (fiscal 2023) selects 2024-02-10.
  if (januaryToMarch(working)) working = working.addYears(1);
  showOnCalendar(withinCalendar(working));
}

void D010F::scrollChanged(int value) {
  // Only the user's own scrolling arrives here with an empty mark; the field keeps its month and
  // day and takes the bar's year.
  if (scrollMark_.isEmpty() && !ImDate.isHidden()) {
    const QDate field = inYear(ImDate.date(), value);
    ImDate.setDate(field);
    const QDate working = januaryToMarch(field) ? field.addYears(1) : field;
    showOnCalendar(withinCalendar(working));
  }
  scrollMark_.clear();
}

void D010F::showOnCalendar(const QDate& day) {
  // Blocking stops calendarChanged from rewriting the field from a day that was just derived from
  // it.
  const QSignalBlocker block(CSCalendar);
  CSCalendar.setSelectedDate(day);
}

void D010F::ok() {
  // The result is the calendar's selected day, not the field's.
  g().datCalDate = CSCalendar.selectedDate();
  Cancel = false;
  accept();
}

void D010F::cancel() { reject(); }

void D010F::VSEBtn_MouseUp(int Index, int Button, int /*Shift*/, int X, int Y) {
  switch (Index) {
    case 0:
      // releasedOnButton decides whether the release counts, and only then does the button act.
      if (releasedOnButton(Button, X, Y, VSEBtn(0))) ok();
      break;
    case 1:
      if (releasedOnButton(Button, X, Y, VSEBtn(1))) cancel();
      break;
    default:
      // Any other index is reported through msgwarnSelect and nothing else happens.
      msgwarnSelect(QStringLiteral("vqmd010"), 1, QStringLiteral("vsebtn_mouseup"),
                    QStringLiteral("index"), QString::number(Index));
  }
}

bool D010F::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Because the key is consumed here, Enter confirms from any filtered widget, including the
    // field while it is being typed in.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ok();
      return true;
    }
    if (key == Qt::Key_Escape) {
      cancel();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void D010F::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  formminsize(this, 3000, 4000);
}

void D010F::done(int result) {
  // accept and reject both end here, so formu runs on every way the window closes, before the base
  // class ends the dialog.
  formu(this, QStringLiteral("D010"));
  QDialog::done(result);
}

}  // namespace vqm
