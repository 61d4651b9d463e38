#pragma once

#include "core/Authority.h"

#include <QString>
#include <initializer_list>

// Operator permission strings by right names, so a test says which rights it means instead of
// counting character places. Built here, apart from the program's own Authority functions, so that
// a fault in those cannot hide in the fixture too.
namespace AuthorityText {
// The length the program stores: seven groups of eight.
inline constexpr int Length = 56;
// The index of the right's character in the string.
constexpr int place(Right right) {
    return 8 * (right.group - 1) + right.position - 1;
}
// Every place "1" but those of the rights named, which are "0".
QString allBut(std::initializer_list<Right> refused);
// Every place "0" but those of the rights named, which are "1".
QString only(std::initializer_list<Right> granted);
inline QString all() {
    return allBut({});
}
inline QString none() {
    return only({});
}
} // namespace AuthorityText
