#pragma once

#include <QString>

// The private folder the attachments of this run are written into: made on first use under the
// system's temporary folder, readable by this user only (0700), and kept until the program ends, so
// the mail program can still read an attachment after we have handed it over; removed at exit. Each
// send gets a folder of its own inside it, so a second send of the same code never overwrites a file a
// mail program may still be reading. Empty, with the reason, when no folder can be made.
QString NewMailFolder(QString* error);

// Removes the folders earlier runs of this user left behind (ended without their clean-up) that are
// older than `maxAgeSeconds`; called once when the first folder of a run is made. Answers how many
// were removed.
int RemoveStaleMailFolders(qint64 maxAgeSeconds = 24 * 60 * 60);
