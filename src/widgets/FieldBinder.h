#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

class TableObject;
class QWidget;
class QLineEdit;
class QComboBox;
class QDateTimeEdit;
class QPlainTextEdit;
class QCheckBox;

// The link between a table object and the controls bound to it.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(TableObject* dataSet, QObject* parent = nullptr)
        : QObject(parent), m_dataSet(dataSet) {}
    TableObject* dataSet() const { return m_dataSet; }

private:
    TableObject* m_dataSet;
};

// Binds edits, combo boxes, date edits, memos and check boxes to fields of a data source. The
// controls follow the current row, are read-only while the data set browses, and write what the
// user types into the data set while it inserts or edits.
class FieldBinder : public QObject {
    Q_OBJECT
public:
    explicit FieldBinder(DataSource* source, QObject* parent = nullptr);

    void bind(QLineEdit* edit, const QString& field);
    void bind(QComboBox* combo, const QString& field);
    void bind(QDateTimeEdit* edit, const QString& field);
    void bind(QPlainTextEdit* memo, const QString& field);
    void bind(QCheckBox* check, const QString& field);

    // Fills every control from the current row and sets read-only by the state.
    void refresh();
    // A locked control stays read-only whatever the state (a code the program fills, a field set only
    // through its pick button).
    void setLocked(QWidget* control, bool locked);
    // Whether every number box reads as a number. A box whose text does not (typed but not yet left,
    // so its field still holds the last value that did) is told to the user, shows its field's value
    // again and takes the focus; the first such box answers false.
    bool numbersRead();

private:
    enum class Kind { Line, Combo, Date, Memo, Check };
    struct Binding {
        QPointer<QWidget> widget;
        QString field;
        Kind kind;
        bool locked = false;
    };
    void add(QWidget* w, const QString& field, Kind kind);
    void show(const Binding& b);
    void store(QWidget* w);
    bool editable() const;
    bool isNumberField(QWidget* w) const;
    // Tells the user and restores the field's value when a number box's text is no number.
    bool refuseNonNumber(QLineEdit* e);

    DataSource* m_source;
    QVector<Binding> m_bindings;
    bool m_updating = false;
};
