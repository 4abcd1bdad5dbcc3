#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;

// The application's texts with number forms (its own Russian catalogue, compiled into the
// program) and Qt's own texts (file dialogs, their buttons) in the user's language.
namespace Translations {

// Installs the application's own catalogue. True when it was found and installed.
bool installAppCatalogue();

// The file of Qt's own catalogue for `locale`'s languages in `folder`, the Russian one when none
// of them has one (the window speaks Russian); empty when there is none at all.
QString qtCatalogueFile(const QLocale &locale, const QString &folder);

// Installs Qt's own catalogue for the user's locale from Qt's translations folder.
bool installQtCatalogue(const QLocale &locale = QLocale());

// Both of the above.
void install();

} // namespace Translations
