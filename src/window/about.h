#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What the «О программе» view shows: the version and licence, which ffmpeg and ffprobe were
// found and their versions (looked for in the background each time the view opens), where the
// converted files go, the keyboard shortcuts and the log categories.
class About : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString licence READ licence CONSTANT)
    Q_PROPERTY(QString licenceText READ licenceText CONSTANT)
    Q_PROPERTY(QString outputsText READ outputsText CONSTANT)
    Q_PROPERTY(QVariantList shortcuts READ shortcuts CONSTANT)
    Q_PROPERTY(QVariantList logCategories READ logCategories CONSTANT)
    Q_PROPERTY(QString loggingExample READ loggingExample CONSTANT)
    Q_PROPERTY(QString ffmpegText READ ffmpegText NOTIFY toolsChanged)
    Q_PROPERTY(QString ffprobeText READ ffprobeText NOTIFY toolsChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)

public:
    explicit About(QObject *parent = nullptr);

    struct Entry
    {
        const char *key;  // the keys, or the category's name
        const char *what; // what it does, in Russian
    };
    // The window's shortcuts and the log categories, in the order shown (also in the README and
    // the manual page).
    static const QList<Entry> &shortcutTable();
    static const QList<Entry> &logCategoryTable();

    // The version in a tool's `-version` output ("ffmpeg version 5.1.9-0+deb12u1 Copyright …"
    // gives "5.1.9-0+deb12u1"); no value when its first line does not name one.
    static std::optional<QString> toolVersion(const QByteArray &output);
    // One tool's line: where it was found and its version, or that it was not found.
    static QString toolLine(const std::optional<QString> &path, const std::optional<QString> &version);

    QString version() const;
    QString licence() const { return QStringLiteral("GPL-3.0-or-later"); }
    QString licenceText() const;
    QString outputsText() const;
    QVariantList shortcuts() const;
    QVariantList logCategories() const;
    QString loggingExample() const { return QStringLiteral("QT_LOGGING_RULES=\"tarnel.*.info=true\" tarnel"); }
    QString ffmpegText() const { return m_ffmpegText; }
    QString ffprobeText() const { return m_ffprobeText; }
    bool searching() const { return m_searching; }

    // Looks for ffmpeg and ffprobe and asks each its version, off the main thread (the search may
    // run the login shell). A call during a search is answered by that search.
    Q_INVOKABLE void refresh();

signals:
    void toolsChanged();
    void searchingChanged();

private:
    void setSearching(bool searching);

    QString m_ffmpegText;
    QString m_ffprobeText;
    bool m_searching = false;
};
