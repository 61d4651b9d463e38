#pragma once

#include "domain/documents/QuoteComparison.h"

#include <QAbstractTableModel>

// The comparison as a table: the inquiry line's goods, four columns per supplier quotation (单价,
// 数量, 有效期, 交货方式) and the supplier picked for the line. The lowest prices are bold on light
// green with a "★"; the picked price shows a "✔". A price only carried over by a copy shows "未报价";
// a row whose units differ says so and shows each price with its unit; an inquiry line without a
// quantity shows "无数量". Only the pick column is edited: its edit value is the supplier's index, -1
// for none.
class QuoteCompareModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kGoodsColumns = 5;           // 品名, 型号, 规格, 数量, 单位
    static constexpr int kPickColumn = kGoodsColumns; // 选用供应商: beside the goods, never scrolled away
    static constexpr int kFirstGroupColumn = kPickColumn + 1;
    static constexpr int kGroupColumns = 4;             // 单价, 数量, 有效期, 交货方式
    static constexpr int kGroupRole = Qt::UserRole + 1; // header: the group's caption, empty for none

    explicit QuoteCompareModel(QuoteComparison comparison, QObject* parent = nullptr);

    const QuoteComparison& comparison() const { return m_cmp; }
    const QVector<int>& picks() const { return m_picks; }
    // The supplier group of a column, -1 for the goods and pick columns.
    int supplierOfColumn(int column) const;
    int pickColumn() const { return kPickColumn; }
    // Picks a supplier (-1: none) for a row; false, with nothing changed, when it did not quote the row.
    bool pick(int row, int supplier);
    // The suppliers that quoted a row, in group order.
    QVector<int> quotedBy(int row) const;
    QString supplierCaption(int supplier) const;
    // A price as shown: two places, more (up to six) when it has them, so two offers never look alike
    // when one is lower.
    static QString priceText(double price);
    // An offer's price cell without its marks: the price, with its unit in a row of several units;
    // "未报价" for a price only carried over by a copy; empty where nothing matches.
    QString offerText(int row, int supplier) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QuoteComparison m_cmp;
    QVector<int> m_picks;
};
