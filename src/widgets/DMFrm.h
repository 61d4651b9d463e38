#pragma once

#include "core/TableObject.h"
#include "widgets/FieldBinder.h"

#include <QIcon>
#include <QObject>
#include <QString>
#include <QVector>

class DbConnection;

// A data source offered to report templates under a name.
struct ReportDataset {
    QString name;
    DataSource* source;
};

// The data module: the one connection, one table object and data source per table, the general
// queries, the report datasets and the run's shared texts. Screens share its table objects, so a
// navigator, the editor it opens and a report see one current record.
class TfrmDM : public QObject {
    Q_OBJECT
public:
    explicit TfrmDM(QObject* parent = nullptr);
    ~TfrmDM() override;

    // ConnectionFailed: the server could not be used; FileFailed: the embedded file could not.
    enum class OpenResult { Opened, ConnectionFailed, FileFailed, Refused };
    // Opens the database in the mode of config.ini, brings an older schema up to date, and opens the
    // two small tables every start needs (the firm and the program's data); the others open on first
    // use. On failure shows an error box that names what is wrong (the
    // file and its fault, or the server and why it could not be used): the program then ends, after
    // the connection dialog. A database newer than the program, or one whose upgrade failed (and was
    // rolled back), is refused. A read-only file is opened read-only, after a warning.
    OpenResult DataModuleCreate();

    DbConnection* conQ;

    // The table, opened if this is its first use (a database error is thrown).
    TableObject* use(TableObject* table);
    // Reads every open stored table again: after a clearing, say, no window may show rows that are
    // gone.
    void rereadStoredTables();

    TableObject* qryAll;
    TableObject* qryTmp;
    TableObject* qryTmp2;

    TableObject* tblT_Goods;
    TableObject* tblSort;
    TableObject* tblT_Bill;
    TableObject* tblT_BillDetail;
    TableObject* tblT_Cout;
    TableObject* tblCompany;
    TableObject* tblPost_Area;
    TableObject* tblOther;
    TableObject* tblOperator;
    TableObject* tblFieldShow;
    TableObject* tblT_Model;
    TableObject* tblAppInfo;
    TableObject* tblT_Send;

    DataSource* dsSort;
    DataSource* dsT_Goods;
    DataSource* dsT_Bill;
    DataSource* dsT_BillDetail;
    DataSource* dsT_Cout;
    DataSource* dsCompany;
    DataSource* dsPost_Area;
    DataSource* dsOther;
    DataSource* dsOperator;
    DataSource* dsFieldShow;
    DataSource* dsT_Model;
    DataSource* dsAppInfo;
    DataSource* dsT_Send;
    DataSource* dsAwoke;

    ReportDataset frxDsBill;
    ReportDataset frxDsBillDetail;
    ReportDataset frxDsGoods;
    ReportDataset frxDsCout;
    ReportDataset frxDsCompany;
    ReportDataset frxDsModel;
    ReportDataset frxDsSend;

    QVector<QIcon> ilTools16;
    QVector<QIcon> ilSort;

    QString DataPath;
    QString BillCode;
    QString UserAuthority;
    // What the last failed DataModuleCreate reported; empty after a successful one.
    QString OpenError;

private:
    TableObject* table(const char* name);
    DataSource* source(TableObject* t);
};

// The run's data module; null before it exists.
TfrmDM* frmDM();
