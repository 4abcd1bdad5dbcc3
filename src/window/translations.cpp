/*
 * Loads translation catalogues into the running application. These are the app's own Russian
 * catalogue from resources, and Qt's catalogue, chosen by locale, from Qt's translations folder;
 * install asks for Qt's catalogue first.
 */
#include "translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace Translations {

namespace {

// Installed translators live as long as the application.
bool installFrom(const QString &file)
{
    // Parented to the application, so an installed translator lives as long as the application
    // does; one that fails to load is deleted at once.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(file)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace

bool installAppCatalogue()
{
    return installFrom(QStringLiteral(":/i18n/tarnel_ru.qm"));
}

QString qtCatalogueFile(const QLocale &locale, const QString &folder)
{
    // Each language as given (pt_BR), then by its language alone (pt), then Russian.
    QStringList names;
    QStringList languagesAlone;
    for (QString language : locale.uiLanguages()) {
        language.replace(QLatin1Char('-'), QLatin1Char('_'));
        names << language;
        languagesAlone << language.section(QLatin1Char('_'), 0, 0);
    }
    // For uiLanguages {"pt-BR"} the names tried are pt_BR, then pt, then ru, in that order; empty
    // names are skipped below.
    names << languagesAlone << QStringLiteral("ru");
    for (const QString &name : std::as_const(names)) {
        const QString file = folder + QStringLiteral("/qt_") + name + QStringLiteral(".qm");
        if (!name.isEmpty() && QFileInfo(file).isFile())
            return file;
    }
    return {};
}

bool installQtCatalogue(const QLocale &locale)
{
    const QString file = qtCatalogueFile(locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return !file.isEmpty() && installFrom(file);
}

void install()
{
    installQtCatalogue();
    installAppCatalogue();
}

} // namespace Translations
