#pragma once

#include <QString>

class QWidget;

// The editor's copy entry for a target type ("KX", "BJ", "XG", "GB"), over the data module's shared
// tables: checks the right to add documents, copies the document current in the header table with its
// marked lines (CopyBill), moves the navigator's grids onto the target type's tab (or filters the
// header table to the type when no navigator is registered), reloads header and lines and makes the
// new document current. Returns its code; the editor then shows it in "新增".
//
// Returns empty, with the refusal or error shown, when the right is missing, the document or its
// lines still hold unsaved changes, or the copy fails; the tables then stay on the source document
// and nothing is stored. Also empty, with the new code told, when the copy is stored but cannot be
// made current (reading it back failed, or another station deleted it at once).
QString CopyShownBill(QWidget* parent, const QString& targetType);

// The code of the document current in the header table when a new document may be made from it: the
// right to add documents is checked, and header and lines hold no unsaved changes. Empty, with the
// refusal shown, otherwise: "请先保存当前单据，再<action>。", or `nothingShown` when no document is.
QString StoredShownBill(QWidget* parent, const QString& action, const QString& nothingShown);

// Moves the navigator's grids onto the type's tab (or filters the header table to the type when no
// navigator is registered), reloads header and lines and makes the stored document current. False,
// with any error shown, when it could not be made current.
bool ShowStoredBill(QWidget* parent, const QString& type, const QString& code);
