#pragma once

#include <QString>

class DbConnection;

// Runs the registered benchmarks on the database file named by the first argument (the others are
// the benchmark library's flags); prints the usage and returns 2 without one.
int RunBenchmarksOnFile(int argc, char** argv, QString& file, const char* usage);

// Adds 100,000 goods rows of varied text and prices, in one transaction.
void AddBenchGoods(DbConnection& conn, int count = 100000);
