#pragma once

#include <QString>

#include <string>

namespace vqmtest {

// Parts of the names of parameterised cases, which the test runner and ctest list and which
// may hold only letters, digits and "_": the same case gets the same name in every build.

// Letters and digits are kept, a minus sign before a digit reads "Minus", any other run of
// plain characters becomes one "_" and any other character its code ("uFF10"); an empty text
// reads "Empty", one of blanks or signs only "Blank".
std::string namePart(const QString& text);
std::string namePart(long long number);

// A box's answer: "Yes", "No", "OK", "Cancel"...
std::string answerName(int answer);

}  // namespace vqmtest
