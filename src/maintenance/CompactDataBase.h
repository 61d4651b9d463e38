#pragma once

class QWidget;

// "压缩和修复数据库": after the question, rewrites the embedded database compactly and restarts the
// program on it; a failure leaves the database as it was and the program working.
void CompactDataBase(QWidget* parent);
