#!/usr/bin/env bash
# A rebuild after a change to the data layer must keep the rows of the installed database: adds a
# marker row, touches a data-layer source, builds again and looks for the row (then removes it).
set -euo pipefail
cd "$(dirname "$0")/.."
db=build/app/Database/Quotation.db
[ -f "$db" ] || { echo "check-rebuild-keeps-data: $db was not installed by the build" >&2; exit 1; }
marker="rebuild-check-$$-$RANDOM"
sqlite3 "$db" "INSERT INTO Other (Type, Name) VALUES ('$marker', 'kept')"
trap 'sqlite3 "$db" "DELETE FROM Other WHERE Type = '"'"'$marker'"'"'" || true' EXIT
touch src/core/DatabaseBuilder.cpp src/core/Schema.cpp
cmake --build build >/dev/null
found=$(sqlite3 "$db" "SELECT count(*) FROM Other WHERE Type = '$marker'")
if [ "$found" != 1 ]; then
    echo "check-rebuild-keeps-data: the rebuild replaced the installed database (marker row lost)" >&2
    exit 1
fi
echo "check-rebuild-keeps-data: the installed database kept its rows across a rebuild"
