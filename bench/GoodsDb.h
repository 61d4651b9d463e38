#pragma once

#include <QString>
#include <QVariantList>
#include <functional>

class DbConnection;

// Runs the registered benchmarks on the database file named by the first argument (the others are
// the benchmark library's flags); prints the usage and returns 2 without one.
// before, if given, runs once the file is known.
int RunBenchmarksOnFile(int argc, char** argv, QString& file, const char* usage,
                        const std::function<void()>& before = {});

// The rows the benchmarks fill their databases with.

// Makes FILE a database with the program's tables, the shipped rows and ROWS goods; 0 when done.
int MakeBenchGoodsDatabase(const char* file, const char* shippedRows, int rows);
// Opens WHERE: a database file, or "pg:DATABASE" on the server named by QUOTATION_TEST_PG*; prints
// the reason and returns false when it cannot.
bool OpenBenchDb(DbConnection& conn, const QString& where);
// Opens WHERE as a new benchmark database with the program's tables, the shipped rows and 1,000
// goods: a file is made, an empty server database ("pg:DATABASE", made by the script) is built;
// 0 when done.
int OpenNewBenchDb(DbConnection& conn, const char* where, const char* shippedRows);
// Adds goods rows of varied text and prices (100,000 unless told), in one unit of work.
void AddBenchGoods(DbConnection& conn, int count = 100000);
// Row n of count, in the order of the columns AddBenchGoods fills: Code, Name, Type, Model, Spec,
// Units, Product, InPrice, OutPrice, TMemo, Text01 ... Text17.
QVariantList BenchGoodsRow(int n, int count);

// Adds documents (T_Bill) of the four kinds, numbered as the program numbers them, in one unit of work.
void AddBenchBills(DbConnection& conn, int count);
// Adds document lines (T_BillDetail, three date columns), 20 to each of the documents AddBenchBills
// adds, in one unit of work.
void AddBenchLines(DbConnection& conn, int count);
