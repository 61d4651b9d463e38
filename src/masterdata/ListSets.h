#pragma once

#include "core/Authority.h"

#include <QString>

// The two record sets of the list browser and what each is called and guarded by.
struct ListSet {
    QString mark;        // "Goods" or "Cout"
    QString table;       // "T_Goods" or "T_Cout"
    QString sortType;    // the category tree's type
    QString searchField; // the caption the search-field box starts at
    QString word;        // "货物" or "往来"
    Right add, edit, remove, print, exportRight;

    QString rootCaption() const { return word + QStringLiteral("类别(全部)"); }
    QString windowCaption() const { return word + QStringLiteral("资料管理"); }
    QString countSuffix() const { return QStringLiteral("个") + word + QStringLiteral("记录"); }
    QString exportName() const { return word + QStringLiteral("列表"); }
    QString reportTemplate() const {
        return QStringLiteral("\\Reports\\") + mark + QStringLiteral("_List.fr3");
    }
    // The record screen's captions by mode.
    QString addCaption() const { return QStringLiteral("新增") + word + QStringLiteral("资料"); }
    QString editCaption() const { return QStringLiteral("编辑") + word + QStringLiteral("资料"); }
    QString browseCaption() const { return QStringLiteral("浏览") + word + QStringLiteral("资料"); }
};

// The set of a list mark: "Cout" the contacts, anything else the goods (the set a new list browser
// starts with).
const ListSet& ListSetFor(const QString& listMark);
