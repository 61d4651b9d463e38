#pragma once

#include <QString>

// An amount of money in Chinese capital numerals, as on invoices: 12345.67 gives
// "壹万贰仟叁佰肆拾伍元陆角柒分". Negative amounts, NaN, and amounts of more than 18 digits of fen give
// the empty text; an amount that rounds to zero gives "零元整".
QString FloatToCnMoney(double amount);
