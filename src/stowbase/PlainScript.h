#pragma once

#include <QString>

// A plain SQL backup read as psql reads it: quoted texts, comments and the rows of COPY blocks are
// not commands.
namespace PlainScript {

// The first psql command (a backslash outside quotes, anywhere on a line) or CREATE/ALTER/DROP
// DATABASE statement (in whatever spacing, over lines) that would reach beyond the database the
// script runs in, or a setting that would make psql read quotes otherwise than this check does;
// empty when there is none.
QString reachBeyondDatabase(const QString& file);

} // namespace PlainScript
