/*
 * Describes the whole database as data. build lists each table with its columns and buildIndexes
 * lists the indexes; each list is computed once into a function-local static that tables() and
 * indexes() hand out by reference. Lookups by table or column name ignore case and return pointers
 * into those lists. createStatements turns the description into CREATE TABLE statements followed
 * by CREATE INDEX statements for one dialect, so every table exists before its indexes are built.
 */
#include "Schema.h"

#include "DatabaseError.h"
#include "core/StoredKeys.h"

namespace {

using K = ColumnKind;

// Builders for column definitions: a text takes an optional size, and the other kinds give only a
// name and a kind.
ColumnDef id() {
    return {QStringLiteral("ID"), K::Identity};
}
ColumnDef text(const char* n, int size = 0) {
    return {QString::fromLatin1(n), K::Text, size};
}
ColumnDef memo(const char* n) {
    return {QString::fromLatin1(n), K::Memo};
}
ColumnDef integer(const char* n) {
    return {QString::fromLatin1(n), K::Integer};
}
ColumnDef number(const char* n) {
    return {QString::fromLatin1(n), K::Number};
}
ColumnDef boolean(const char* n) {
    return {QString::fromLatin1(n), K::Boolean};
}
ColumnDef date(const char* n) {
    return {QString::fromLatin1(n), K::Date};
}

void addTexts(std::vector<ColumnDef>& cols, std::initializer_list<const char*> names) {
    for (const char* n : names)
        cols.push_back(text(n));
}

// Numbered columns with a two-digit suffix, all of the same kind and size: stem "Number" with
// count 12 gives Number01 through Number12.
void addSeries(std::vector<ColumnDef>& cols, const char* stem, int count, K kind, int size = 0) {
    for (int i = 1; i <= count; ++i)
        cols.push_back(
            {QString::fromLatin1(stem) + QStringLiteral("%1").arg(i, 2, 10, QChar(u'0')), kind, size});
}

// The order of the tables here is the order of their CREATE TABLE statements.
std::vector<TableDef> build() {
    std::vector<TableDef> t;

    {
        std::vector<ColumnDef> c{id(), text("BillCode"), text("Identifier")};
        addTexts(c,
                 {"CoutName", "CoutPrincipal", "CoutTel", "CoutFax", "OurName", "OurPrincipal", "OurTel",
                  "OurFax", "DeliverMode", "DeliverPlace", "PayMode", "PayPlace", "Coin", "CoinSign", "Tax"});
        c.push_back(number("Cass"));
        addTexts(c, {"Operation", "Quoter", "Estate", "Maker"});
        c.push_back(date("addDate"));
        c.push_back(date("ValidityDate"));
        c.push_back(boolean("AuditOrNot"));
        c.push_back(text("AuditName"));
        c.push_back(date("AuditDate"));
        c.push_back(text("SourceBill"));
        c.push_back(memo("Tmemo"));
        // The code of the document this one revises; empty for a document that revises none.
        c.push_back({QStringLiteral("RevisionOf"), K::Text, 50, {}, 4});
        t.push_back({QStringLiteral("T_Bill"), c});
    }
    {
        // These columns get explicit sizes. addSeries then appends Number01 to Number12 and Text01
        // to Text33 of size 50.
        std::vector<ColumnDef> c{id(),
                                 text("BillCode", 50),
                                 boolean("Copy"),
                                 text("CorrelativeCode", 50),
                                 text("CoutName", 50),
                                 text("Estate", 50),
                                 text("GoodsCode", 100),
                                 text("GoodsName", 200),
                                 text("GoodsModel", 200),
                                 text("GoodsSpec", 200),
                                 number("Weight"),
                                 text("Packing", 50),
                                 text("GoodsSafety", 50),
                                 date("AddDate"),
                                 date("ValidityDate"),
                                 date("SendDate"),
                                 text("DeliverMode", 50),
                                 number("Land"),
                                 number("Sea"),
                                 number("Air"),
                                 number("VATax"),
                                 integer("Customs"),
                                 number("EDuties"),
                                 text("Units", 50),
                                 number("InPrice"),
                                 number("Price"),
                                 boolean("Agree"),
                                 number("TNumber"),
                                 number("Cost"),
                                 number("TMoney"),
                                 number("Exchange"),
                                 number("Discount"),
                                 number("Gain"),
                                 memo("Remark"),
                                 text("Identifier", 50)};
        addSeries(c, "Number", 12, K::Number);
        addSeries(c, "Text", 33, K::Text, 50);
        // The price a copy gave the line (its source line's), so a price nobody has changed since is
        // known as carried over; empty for lines made otherwise or copied before version 6.
        c.push_back({QStringLiteral("CopiedPrice"), K::Number, 0, {}, 6});
        t.push_back({QStringLiteral("T_BillDetail"), c});
    }
    // Per document type, the prefix and name that the numbering functions look up.
    t.push_back({QStringLiteral("Dict_Bill"), {id(), text("Identifier"), text("Prefix"), text("BillName")}});
    {
        std::vector<ColumnDef> c{id()};
        addTexts(c, {"Code", "Name", "Type", "Model", "Spec", "Barcode", "Units", "Safety", "Product"});
        c.push_back(number("InPrice"));
        c.push_back(number("OutPrice"));
        c.push_back(memo("TMemo"));
        addSeries(c, "Text", 17, K::Text);
        t.push_back({QStringLiteral("T_Goods"), c});
    }
    {
        std::vector<ColumnDef> c{id()};
        addTexts(c, {"Code", "Name",   "Type",    "Contact", "Contact2", "Tel",      "Mobile",
                     "Fax",  "Email",  "Address", "Zip",     "Country",  "Province", "City",
                     "CFO",  "CFOTel", "bank",    "zh",      "Tax",      "Sample",   "OldCode"});
        c.push_back(memo("TMemo"));
        t.push_back({QStringLiteral("T_Cout"), c});
    }
    t.push_back(
        {QStringLiteral("Post_Area"), {id(), text("Province"), text("City"), text("Area"), text("Zip")}});
    t.push_back({QStringLiteral("Sort"), {id(), text("Code"), text("Name"), text("Type")}});
    t.push_back({QStringLiteral("Other"), {id(), text("Type"), text("Name"), text("TMemo")}});
    t.push_back({QStringLiteral("Operator"),
                 {id(),
                  text("Name"),
                  text("PassWord"),
                  text("Authority"),
                  {QStringLiteral("Type"), K::Text, 0, QString::fromUtf8(StoredKeys::OperatorType)},
                  memo("Tmemo")}});
    t.push_back({QStringLiteral("FieldShow"),
                 {id(), text("TableName"), integer("ShowID"), integer("Show"), text("Name"), text("Field"),
                  integer("width"), integer("DotSize"), integer("ShowButton"), integer("ReadOnly"),
                  text("Color"), text("Remark")}});
    {
        std::vector<ColumnDef> c{id()};
        addTexts(c, {"Name", "EnName", "Contact", "EnContact", "Tel", "Fax", "Email", "HomePage", "Zip",
                     "Address", "EnAddress"});
        t.push_back({QStringLiteral("Company"), c});
    }
    t.push_back({QStringLiteral("AppInfo"), {id(), text("SoftName"), text("Version"), text("EmitDate")}});
    {
        std::vector<ColumnDef> c{id()};
        addTexts(c, {"Code", "Client", "ClientCode", "DemandSort", "Name", "ModelType", "Model", "CatenaSpec",
                     "DCSpec", "ElectricSpec", "Safety", "ExportType", "SendType", "AcceptType", "AcceptCode",
                     "MaterielCode", "Sample", "OldCode"});
        c.push_back(number("Amount"));
        for (const char* d : {"Date", "DemandDate", "ProduceDate", "FinishDate", "SendDate"})
            c.push_back(date(d));
        c.push_back(memo("TMemo"));
        t.push_back({QStringLiteral("T_Model"), c});
    }
    {
        std::vector<ColumnDef> c{id()};
        addTexts(c, {"Code",       "CoutName",     "CoutPrincipal", "CoutTel",   "CoutFax",
                     "CoutZip",    "CoutAddress",  "Ccountry",      "Cprovince", "Ccity",
                     "OurName",    "OurPrincipal", "OurTel",        "OurFax",    "OurZip",
                     "OurAddress", "Ocountry",     "Oprovince",     "Ocity",     "Goods"});
        for (const char* n : {"Number", "Price", "Tmoney", "Insurance"})
            c.push_back(number(n));
        c.push_back(text("SendCop"));
        c.push_back(text("PostID"));
        c.push_back(date("SendDate"));
        c.push_back(date("ReceiptDate"));
        c.push_back(text("Receipter"));
        c.push_back(memo("Tmemo"));
        t.push_back({QStringLiteral("T_Send"), c});
    }
    t.push_back({QStringLiteral("ClearData"), {id(), text("Action"), boolean("F_Flag"), memo("SQL")}});
    // Every table listed so far gets the kRowVersion column as an integer defaulting to "1", with
    // 2 as its last field. SchemaVersion is appended after this loop and so gets no such column.
    for (TableDef& table : t)
        table.columns.push_back({kRowVersion, K::Integer, 0, QStringLiteral("1"), 2});
    // One row: the schema version the database has reached.
    t.push_back({QStringLiteral("SchemaVersion"), {id(), integer("Version")}, 2});
    return t;
}

// Builds an index definition from a table, its column names, uniqueness and the since value. No
// whereEmpty is set, so the index covers every row.
IndexDef index(const char* table, std::initializer_list<const char*> columns, bool unique, int since) {
    IndexDef i{QString::fromLatin1(table), {}, unique, since};
    for (const char* c : columns)
        i.columns << QString::fromLatin1(c);
    return i;
}

// Turns the index into a partial one: createIndexStatement appends WHERE column IS NULL, and
// name() appends _No followed by the column name.
IndexDef withEmpty(IndexDef i, const char* column) {
    i.whereEmpty = QString::fromLatin1(column);
    return i;
}

std::vector<IndexDef> buildIndexes() {
    // The order of this list is the order of the CREATE INDEX statements.
    return {
        // Codes are unique: a second station saving the same code is refused.
        index("T_Bill", {"BillCode"}, true, 1),
        index("T_Goods", {"Code"}, true, 1),
        index("T_Cout", {"Code"}, true, 1),
        index("T_Model", {"Code"}, true, 1),
        index("T_Send", {"Code"}, true, 1),
        index("Sort", {"Type", "Code"}, true, 1),
        // Lines by their document; documents by type and by the dates the lists and warnings filter on;
        // the numbering's latest code per type; the lists that trees and lookups filter.
        index("T_BillDetail", {"BillCode"}, false, 2),
        index("T_BillDetail", {"GoodsCode"}, false, 2),
        index("T_Bill", {"Identifier", "ValidityDate"}, false, 2),
        index("T_Bill", {"Identifier", "addDate"}, false, 2),
        index("T_Goods", {"Type"}, false, 2),
        index("T_Cout", {"Type"}, false, 2),
        index("Other", {"Type"}, false, 2),
        index("FieldShow", {"TableName"}, false, 2),
        index("Post_Area", {"Province", "City"}, false, 2),
        // A second operator of the same name could never log in under it.
        index("Operator", {"Name"}, true, 2),
        // The revision history walks from a document to the one that revises it.
        index("T_Bill", {"RevisionOf"}, false, 4),
        // The supplier-quotation comparison finds the documents copied from an inquiry.
        index("T_BillDetail", {"CorrelativeCode"}, false, 4),
        // Every start looks for lines whose amount is still to be worked out: few or none, found
        // without reading the others.
        withEmpty(index("T_BillDetail", {"ID"}, false, 5), "TMoney"),
    };
}

} // namespace

// For example, unique T_Bill on BillCode gives UX_T_Bill_BillCode, Sort on Type and Code gives
// UX_Sort_Type_Code, and the TMoney-filtered index gives IX_T_BillDetail_ID_NoTMoney.
QString IndexDef::name() const {
    return (unique ? QStringLiteral("UX_") : QStringLiteral("IX_")) + table + u'_' + columns.join(u'_') +
           (whereEmpty.isEmpty() ? QString() : QStringLiteral("_No") + whereEmpty);
}

// Linear, case-insensitive search. The result points into this TableDef's own vector, so for the
// static tables it stays valid for the life of the program.
const ColumnDef* TableDef::column(const QString& n) const {
    for (const ColumnDef& c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

namespace Schema {

// Built on the first call; C++ initialises a function-local static once, even with several
// threads, and later calls return the same list.
const std::vector<TableDef>& tables() {
    static const std::vector<TableDef> all = build();
    return all;
}

// Case-insensitive, so "t_bill" finds T_Bill; an unknown name gives nullptr.
const TableDef* table(const QString& name) {
    for (const TableDef& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// An unknown table and an unknown column both throw DatabaseError naming table.column, so callers
// need no null check.
const ColumnDef& requireColumn(const QString& tableName, const QString& column) {
    const TableDef* t = table(tableName);
    const ColumnDef* c = t ? t->column(column) : nullptr;
    if (!c)
        throw DatabaseError(QStringLiteral("no column %1.%2").arg(tableName, column));
    return *c;
}

// Quotes the name as the schema spells it, not as the caller does: "billcode" on T_Bill comes out
// as the dialect's quoting of BillCode.
QString quotedColumn(const Dialect& dialect, const QString& tableName, const QString& column) {
    return dialect.quote(requireColumn(tableName, column).name);
}

const std::vector<IndexDef>& indexes() {
    static const std::vector<IndexDef> all = buildIndexes();
    return all;
}

// The default is always written as a quoted string literal with single quotes doubled, even for
// integer columns, so the row-version column ends in DEFAULT '1'.
QString columnDefinition(const Dialect& d, const ColumnDef& c) {
    QString def = d.quote(c.name) + u' ' + d.typeName(c.kind, c.size);
    if (!c.defaultValue.isEmpty())
        def += QStringLiteral(" DEFAULT '") + QString(c.defaultValue).replace(u'\'', QStringLiteral("''")) +
               u'\'';
    return def;
}

// Columns appear in their definition order inside CREATE TABLE, each in the form that
// columnDefinition gives.
QString createTableStatement(const Dialect& d, const TableDef& t) {
    QStringList cols;
    for (const ColumnDef& c : t.columns)
        cols << columnDefinition(d, c);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(d.quote(t.name), cols.join(QStringLiteral(", ")));
}

// For example, CREATE UNIQUE INDEX UX_T_Bill_BillCode ON T_Bill (BillCode) in the dialect's
// quotes; a filtered index also gets WHERE TMoney IS NULL.
QString createIndexStatement(const Dialect& d, const IndexDef& i) {
    QStringList cols;
    for (const QString& c : i.columns)
        cols << d.quote(c);
    QString sql = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                      .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), d.quote(i.name()),
                           d.quote(i.table), cols.join(QStringLiteral(", ")));
    if (!i.whereEmpty.isEmpty())
        sql += QStringLiteral(" WHERE %1 IS NULL").arg(d.quote(i.whereEmpty));
    return sql;
}

// All tables first, then all indexes, each in list order. The since values are not read here, so
// the result is the full current schema.
QStringList createStatements(const Dialect& d) {
    QStringList out;
    for (const TableDef& t : tables())
        out << createTableStatement(d, t);
    for (const IndexDef& i : indexes())
        out << createIndexStatement(d, i);
    return out;
}

} // namespace Schema
