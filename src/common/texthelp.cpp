/*
 * Text helpers for key=value lists joined by ';', for picking the nth delimited field, for keeping
 * only number characters, and an in-place quicksort over part of a string list.
 */
#include "common/texthelp.h"

#include "db/dberror.h"

namespace vqm {
namespace {

constexpr QChar kEntryEnd = u';';
constexpr QChar kKeyEnd = u'=';

// One step of the sort: the middle element is the pivot; the smaller side is sorted by
// recursion and the larger one by the loop, so the depth stays logarithmic.
void sortRange(QStringList& array, qsizetype low, qsizetype high) {
  while (low < high) {
    const qsizetype middle = low + (high - low) / 2;
    // Lomuto partition: the pivot moves to low, smaller items are swapped forward after it, and
    // the pivot ends at last.
    const QString pivot = array[middle];
    array[middle] = array[low];
    qsizetype last = low;
    for (qsizetype i = low + 1; i <= high; ++i) {
      if (array[i] < pivot) array.swapItemsAt(++last, i);
    }
    array[low] = array[last];
    array[last] = pivot;
    if (last - low < high - last) {
      sortRange(array, low, last - 1);
      low = last + 1;
    } else {
      sortRange(array, last + 1, high);
      high = last - 1;
    }
  }
}

}  // namespace

void keyvalget(const QString& list, const QString& key, QString& value) {
  QString work = list;
  // The added terminator lets the search for a value's end succeed. For example, with "a=1;b=2"
  // and key b: ";b=" is found at 3, start is 6, end is 7, and the value is "2".
  if (!work.endsWith(kEntryEnd)) work += kEntryEnd;
  const QString entry = key + kKeyEnd;
  qsizetype start = 0;
  // Only the first entry lacks a leading ';'. Matching ";key=" elsewhere means key b never matches
  // "ab=".
  if (work.startsWith(entry)) {
    start = entry.size();
  } else {
    const qsizetype found = work.indexOf(kEntryEnd + entry);
    if (found < 0) {
      value = QString(QLatin1String(""));
      return;
    }
    start = found + 1 + entry.size();
  }
  qsizetype end = work.indexOf(kEntryEnd, start);
  if (end < 0) end = work.size();
  value = work.mid(start, end - start);
}

void keyvalset(QString& list, const QString& key, const QString& value) {
  const QString entry = key + kKeyEnd;
  qsizetype head = 0;      // characters of the list kept before the value
  qsizetype oldValue = 0;  // where the old value begins
  if (list.startsWith(entry)) {
    // An empty value removes the entry, since head then drops "key=". For "a=1;b=2;": setting b to
    // "" gives "a=1;", and setting b to "9" gives "a=1;b=9;".
    head = value.isEmpty() ? 0 : entry.size();
    oldValue = entry.size();
  } else {
    const qsizetype found = list.indexOf(kEntryEnd + entry);
    if (found < 0) {
      if (value.isEmpty()) return;
      // A ';' is added only if the list lacks one at its end.
      if (!list.isEmpty() && !list.endsWith(kEntryEnd)) list += kEntryEnd;
      list += entry + value + kEntryEnd;
      return;
    }
    head = value.isEmpty() ? found + 1 : found + 1 + entry.size();
    oldValue = found + 1 + entry.size();
  }
  const QString rest = list.mid(oldValue);
  const qsizetype end = rest.indexOf(kEntryEnd);
  QString tail;
  if (end < 0) {
    // An old value with no terminator ends the list, so the result gets one.
    tail = kEntryEnd;
  } else {
    tail = value.isEmpty() ? rest.mid(end + 1) : rest.mid(end);
  }
  list = list.left(head) + value + tail;
}

QString fieldget(const QString& text, const QString& delimiter, int n) {
  if (n < 1 || delimiter.isEmpty()) return QString(QLatin1String(""));
  // The added delimiter closes the last field. For example, fieldget("a,b,c", ",", 2) is "b", and
  // n = 4 gives "".
  const QString work = text + delimiter;
  qsizetype start = 0;
  for (int field = 1;; ++field) {
    const qsizetype end = work.indexOf(delimiter, start);
    if (end < 0) return QString(QLatin1String(""));
    if (field == n) return work.mid(start, end - start);
    start = end + delimiter.size();
  }
}

QString numonly(const QString& text) {
  // Minus signs and dots are kept wherever they stand, so "1,234.5-" becomes "1234.5-".
  static constexpr QStringView kKept = u"-.0123456789";
  QString kept;
  kept.reserve(text.size());
  for (const QChar c : text) {
    if (kKept.contains(c)) kept += c;
  }
  return kept;
}

// Returns -1 when array has_value(), otherwise 0.
int aryinit(const DynamicStrArray& array) { return array.has_value() ? -1 : 0; }

void qsortstr(QStringList& array, int low, int high) {
  if (low >= high) return;
  // The bounds are checked only for a range of two or more items; an empty or single-item range
  // returns untouched.
  if (low < 0 || high >= array.size()) db::raise(db::kErrSubscript);
  sortRange(array, low, high);
}

}  // namespace vqm
