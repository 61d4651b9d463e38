#pragma once

#include <QString>

class QWidget;

// The editor's "修订&R" over the data module's shared tables: checks the right to add documents,
// revises the document current in the header table (ReviseBill), reloads header and lines and makes
// the revision current. Returns its code.
//
// Returns empty, with the refusal or error shown, when the right is missing, the document or its lines
// hold unsaved changes, nothing is shown, the document is revised already, or the revision fails
// (nothing is then stored). Also empty, with the new code told, when the revision is stored but cannot
// be made current.
QString ReviseShownBill(QWidget* parent);
