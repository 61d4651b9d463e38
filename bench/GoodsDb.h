#pragma once

#include <QString>

class DbConnection;

// Adds 100,000 goods rows of varied text and prices, in one transaction.
void AddBenchGoods(DbConnection& conn, int count = 100000);
