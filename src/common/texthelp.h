#pragma once

// Text and list helpers shared by several subsystems; none touches files, databases or the
// screen.

#include <QString>
#include <QStringList>

#include <optional>

namespace vqm {

// A key-value list is entries key + "=" + value, each followed by ";" (the last ";" may be
// missing). A key is found only at the start of the list or right after a ";", exactly,
// case included. Keys and values hold neither "=" nor ";".

// value := the value of key in list, or "" when the key is absent.
void keyvalget(const QString& list, const QString& key, QString& value);

// Replaces the value of key in list, adds the key at the end when it is absent, or removes
// its entry when value is empty.
void keyvalset(QString& list, const QString& key, const QString& value);

// Field n (counted from 1) of text split at delimiter; "" when text has fewer fields.
QString fieldget(const QString& text, const QString& delimiter, int n);

// text with every character removed that is not one of "-.0123456789".
QString numonly(const QString& text);

// A dynamic text array: std::nullopt until it is first sized.
using DynamicStrArray = std::optional<QStringList>;

// -1 when the array has been sized, else 0.
int aryinit(const DynamicStrArray& array);

// Sorts elements low to high of array in place, ascending by character code. A range that
// reaches outside the array raises error 9 and changes nothing.
void qsortstr(QStringList& array, int low, int high);

}  // namespace vqm
