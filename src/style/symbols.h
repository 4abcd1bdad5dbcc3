#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// System symbols by name, drawn with the Material Icons font: one table from a symbol name to
// the glyph of the same meaning.
namespace Symbols {

// Whether `name` has a glyph in the table.
bool contains(QStringView name);

// The glyph for `name` as text in `fontFamily()`. An empty name gives an empty text; a name that
// is not in the table is reported with a warning and drawn as a question-mark glyph, never blank.
QString glyph(QStringView name);

// Every name in the table, in table order.
QStringList names();

// The icon font's family; the font file is loaded on first use.
QString fontFamily();

} // namespace Symbols

class SymbolsSingleton : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Symbols)
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)

public:
    explicit SymbolsSingleton(QObject *parent = nullptr);

    QString family() const;
    Q_INVOKABLE QString glyph(const QString &name) const;
    Q_INVOKABLE bool contains(const QString &name) const;
    Q_INVOKABLE QStringList names() const;
};
