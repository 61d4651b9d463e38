// Appending goods rows with BulkInsert, for timing whole processes against the sqlite3 tool.
//   bench_bulk_insert --make-db FILE        builds FILE with the schema and no rows
//   bench_bulk_insert --sql FILE ROWS       writes the same rows as INSERT statements in one transaction
//   bench_bulk_insert FILE ROWS             appends ROWS goods rows to FILE
#include "GoodsDb.h"
#include "core/DatabaseBuilder.h"
#include "core/DbConnection.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <cstring>

namespace {

const char* const kColumns =
    "Code,Name,Type,Model,Spec,Units,Product,InPrice,OutPrice,TMemo,Text01,Text02,Text03,"
    "Text04,Text05,Text06,Text07,Text08,Text09,Text10,Text11,Text12,Text13,Text14,"
    "Text15,Text16,Text17,RowVersion";

int writeSql(const QString& file, int rows) {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    QTextStream out(&f);
    out << "BEGIN;\n";
    for (int n = 0; n < rows; ++n) {
        QStringList values;
        for (const QVariant& v : BenchGoodsRow(n, rows))
            values << (v.typeId() == QMetaType::Double
                           ? QString::number(v.toDouble(), 'g', 17)
                           : u'\'' + v.toString().replace(u'\'', QStringLiteral("''")) + u'\'');
        out << "INSERT INTO T_Goods (" << kColumns << ") VALUES (" << values.join(u',') << ",1);\n";
    }
    out << "COMMIT;\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--make-db") == 0) {
        DbConnection conn;
        if (!conn.openNewFile(QString::fromLocal8Bit(argv[2])))
            return 1;
        DatabaseBuilder::createSchema(conn);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--sql") == 0)
        return writeSql(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    if (argc != 3 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: bench_bulk_insert --make-db FILE | --sql FILE ROWS | FILE ROWS\n");
        return 2;
    }
    DbConnection conn;
    if (!conn.open(ConnectionSettings::embedded(QString::fromLocal8Bit(argv[1]))))
        return 1;
    AddBenchGoods(conn, std::atoi(argv[2]));
    return 0;
}
