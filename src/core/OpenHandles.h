#pragma once

#include <QString>

// How many open handles, in the processes this user can see (this one included), point at a file.
// A database file is replaced by renaming a new file over it; a program that still has the old file
// open would go on writing into a file that no longer has a name, and its rows would be lost.
// Answers -1 where the system offers no way to look (only Linux's /proc is read).
namespace OpenHandles {

int count(const QString& file);

} // namespace OpenHandles
