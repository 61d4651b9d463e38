/*
 * Builds the run's one data module: a connection, one table object per table as children of the
 * module, a data source per table and the named report datasets, and registers the module so
 * frmDM() returns it. The table objects are built while the connection is still closed.
 * DataModuleCreate connects in embedded or server mode, checks the tables every start needs,
 * upgrades the schema and then opens the firm and program-data tables. It also fills missing line
 * amounts. Each failure goes through one helper that closes what was opened, keeps the text in
 * OpenError and shows it; other tables open later through use.
 */
#include "DMFrm.h"

#include "Seams.h"
#include "core/AppPaths.h"
#include "core/DatabaseError.h"
#include "core/DatabaseProblem.h"
#include "core/DbConnection.h"
#include "core/SchemaUpgrade.h"
#include "core/UnitRWini.h"
#include "domain/documents/LineTable.h"

#include <QApplication>
#include <QFile>
#include <QStyle>

namespace {
// Set by the constructor and cleared by the destructor only while it still points at that module,
// so destroying an older module leaves a newer one registered.
TfrmDM* g_dm = nullptr;
}

TfrmDM* frmDM() {
    return g_dm;
}

// Every table object shares conQ and is a direct child of the module: it is deleted with it, and
// rereadStoredTables finds it by that parentage.
TableObject* TfrmDM::table(const char* name) {
    return new TableObject(conQ, QString::fromLatin1(name), this);
}

DataSource* TfrmDM::source(TableObject* t) {
    return new DataSource(t, this);
}

// conQ is built in the initializer list because table() reads it for every object created in the
// body.
TfrmDM::TfrmDM(QObject* parent) : QObject(parent), conQ(new DbConnection(this)) {
    g_dm = this;
    qryAll = table("qryAll");
    qryTmp = table("qryTmp");
    qryTmp2 = table("qryTmp2");

    tblT_Goods = table("T_Goods");
    tblSort = table("Sort");
    tblT_Bill = table("T_Bill");
    tblT_BillDetail = table("T_BillDetail");
    tblT_Cout = table("T_Cout");
    tblCompany = table("Company");
    tblPost_Area = table("Post_Area");
    tblOther = table("Other");
    tblOperator = table("Operator");
    tblFieldShow = table("FieldShow");
    tblT_Model = table("T_Model");
    tblAppInfo = table("AppInfo");
    tblT_Send = table("T_Send");
    // The line table follows the current document through matching BillCode values.
    tblT_BillDetail->setMasterLink(tblT_Bill, QStringLiteral("BillCode"), QStringLiteral("BillCode"));
    // A line's amount comes from the line-amount module and is stored with the line. A line saved
    // without its document's code takes the code of the document last created.
    LineTable::setUp(*tblT_BillDetail);
    tblT_BillDetail->beforePost = [this](TableObject& line) {
        if (line.value(QStringLiteral("BillCode")).toString().isEmpty())
            line.setValue(QStringLiteral("BillCode"), BillCode);
    };

    dsSort = source(tblSort);
    dsT_Goods = source(tblT_Goods);
    dsT_Bill = source(tblT_Bill);
    dsT_BillDetail = source(tblT_BillDetail);
    dsT_Cout = source(tblT_Cout);
    dsCompany = source(tblCompany);
    dsPost_Area = source(tblPost_Area);
    dsOther = source(tblOther);
    dsOperator = source(tblOperator);
    dsFieldShow = source(tblFieldShow);
    dsT_Model = source(tblT_Model);
    dsAppInfo = source(tblAppInfo);
    dsT_Send = source(tblT_Send);
    // dsAwoke shows qryTmp, the scratch query, so it shows whatever query last ran through that
    // object.
    dsAwoke = source(qryTmp);

    frxDsBill = {QStringLiteral("Bill"), dsT_Bill};
    frxDsBillDetail = {QStringLiteral("BillDetail"), dsT_BillDetail};
    frxDsGoods = {QStringLiteral("Goods"), dsT_Goods};
    frxDsCout = {QStringLiteral("Cout"), dsT_Cout};
    frxDsCompany = {QStringLiteral("Company"), dsCompany};
    frxDsModel = {QStringLiteral("Model"), dsT_Model};
    frxDsSend = {QStringLiteral("Send"), dsT_Send};

    // QApplication::style needs a widget application; under a plain QCoreApplication both icon
    // lists stay empty.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QStyle* st = QApplication::style();
        for (QStyle::StandardPixmap p :
             {QStyle::SP_FileIcon, QStyle::SP_DialogSaveButton, QStyle::SP_DialogCancelButton,
              QStyle::SP_TrashIcon, QStyle::SP_FileDialogDetailedView})
            ilTools16 << st->standardIcon(p);
        ilSort << st->standardIcon(QStyle::SP_DirClosedIcon) << st->standardIcon(QStyle::SP_DirOpenIcon)
               << st->standardIcon(QStyle::SP_FileIcon);
    }
}

TfrmDM::~TfrmDM() {
    if (g_dm == this)
        g_dm = nullptr;
}

// Opens lazily; an open that fails throws its database error to the caller, and the table stays
// closed.
TableObject* TfrmDM::use(TableObject* table) {
    if (!table->isActive())
        table->open();
    return table;
}

// Only direct children that are open and carry no SQL text of their own are refreshed; objects
// running a query are left as they are.
void TfrmDM::rereadStoredTables() {
    for (TableObject* t : findChildren<TableObject*>(QString(), Qt::FindDirectChildrenOnly))
        if (t->isActive() && t->sql().isEmpty())
            t->refresh();
}

// Closes first, so a call after a failed one starts from a closed connection and an empty
// OpenError.
TfrmDM::OpenResult TfrmDM::DataModuleCreate() {
    conQ->close();
    OpenError.clear();
    DataPath = AppPaths::databaseFile();

    const bool server = UnitRWini::ServerModeSelected();
    ConnectionSettings settings = ConnectionSettings::embedded(DataPath);
    if (server) {
        const UnitRWini::ConnectionValues v = UnitRWini::ReadConnection();
        settings = ConnectionSettings::server(v.dataSource, v.initialCatalog, v.userId, v.password);
    }
    // A fault of the embedded file is not one of the connection settings: the caller says so.
    const OpenResult cannotOpen = server ? OpenResult::ConnectionFailed : OpenResult::FileFailed;

    // Closes the three start tables and the connection, so a failed attempt leaves nothing open
    // for the next call.
    auto failed = [this](OpenResult result, const QString& text) {
        for (TableObject* t : {tblCompany, tblAppInfo, tblT_Bill})
            t->close();
        conQ->close();
        OpenError = text;
        ShowError(nullptr, text);
        return result;
    };
    // The file is checked before the driver sees it, so the message names the file's own fault
    // rather than a driver error.
    if (!server) {
        const QString unusable = DatabaseProblem::fileUnusable(DataPath);
        if (!unusable.isEmpty())
            return failed(cannotOpen, unusable);
    }
    QString error;
    if (!conQ->open(settings, &error))
        return failed(cannotOpen, server ? DatabaseProblem::serverOpenFailed(settings, error)
                                         : DatabaseProblem::fileOpenFailed(DataPath, error));
    // Only an embedded file can be read-only here; a server database is always treated as
    // writable.
    const bool readOnly = !server && DatabaseProblem::isReadOnly(DataPath);
    try {
        // A database without the tables every start needs is no database of ours: it is not upgraded.
        for (const char* name : {"Company", "AppInfo", "T_Bill"})
            if (!conQ->exec(conQ->dialect().tableExistsQuery(), {QString::fromLatin1(name)}).next())
                return failed(cannotOpen, DatabaseProblem::notOurs(settings, QString::fromLatin1(name)));
        // Held to read-only for real: the superuser could otherwise write a file marked read-only.
        if (readOnly)
            conQ->exec(QStringLiteral("PRAGMA query_only = ON"));
        // Upgrade faults return Refused rather than cannotOpen: the connection worked, and it is
        // the database itself that is turned away.
        SchemaUpgrade::upgrade(*conQ);
    } catch (const SchemaTooNewError& e) {
        return failed(OpenResult::Refused, e.message());
    } catch (const DatabaseError& e) {
        return failed(OpenResult::Refused,
                      QStringLiteral("数据库升级失败，数据库未作任何改动。\n\n%1").arg(e.message()));
    }
    // A fault opening these two tables is reported like a failed connection, with the server or
    // file named.
    try {
        tblCompany->open();
        tblAppInfo->open();
    } catch (const DatabaseError& e) {
        return failed(cannotOpen, server ? DatabaseProblem::serverOpenFailed(settings, e.message())
                                         : DatabaseProblem::fileOpenFailed(DataPath, e.message()));
    }
    // A failed fill only warns: the start goes on, and the next start tries again.
    if (!readOnly) {
        // Lines of older databases, and lines saved while the module was missing, get their amounts.
        try {
            LineTable::fillEmptyAmounts(*conQ);
        } catch (const DatabaseError& e) {
            ShowWarning(nullptr,
                        QStringLiteral("单据明细的金额没有补算，下次启动时再试。\n\n%1").arg(e.message()));
        }
    }
    if (readOnly) {
        ShowWarning(nullptr, DatabaseProblem::readOnlyWarning(DataPath));
    } else if (!server) {
        // The file holds every record of the firm: readable by its owner only.
        QFile::setPermissions(DataPath, QFile::permissions(DataPath) &
                                            (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    return OpenResult::Opened;
}
