/*
 * Maps symbol names to icon-font glyphs through one constant table that is searched linearly.
 * glyph() turns a match into a one-character string, and a miss into the fallback glyph plus a
 * warning. contains() and names() read the same table. fontFamily() loads the icon font once, on
 * first use: it takes the first listed file that registers a family, or else falls back to the
 * installed family by name. The QML singleton forwards each of its calls to these functions.
 */
#include "symbols.h"

#include <QFile>
#include <QFontDatabase>
#include <QLoggingCategory>

#include <algorithm>
#include <array>

namespace {

// One table entry: a Latin-1 name literal and the single UTF-16 code unit drawn for it.
struct Symbol
{
    const char *name;
    char16_t glyph; // Material Icons code point
};

// Every symbol name the window uses, with the Material Icons glyph of the same meaning.
constexpr std::array table{
    // preset icons
    Symbol{"car.fill", 0xe531},                           // directions_car
    Symbol{"radio.fill", 0xe03e},                         // radio
    Symbol{"opticaldisc.fill", 0xe019},                   // album
    Symbol{"iphone", 0xe325},                             // phone_iphone
    Symbol{"display", 0xe30c},                            // desktop_windows
    Symbol{"arrow.down.right.and.arrow.up.left", 0xf1cf}, // close_fullscreen
    Symbol{"music.note", 0xe405},                         // music_note
    Symbol{"waveform", 0xe1b8},                           // graphic_eq
    // job states
    Symbol{"circle.dashed", 0xe836},               // radio_button_unchecked (drawn dashed by Icon)
    Symbol{"bolt.fill", 0xea0b},                   // bolt
    Symbol{"checkmark.circle.fill", 0xe86c},       // check_circle
    Symbol{"exclamationmark.circle.fill", 0xe000}, // error
    Symbol{"slash.circle", 0xe14b},                // block
    // buttons and notices
    Symbol{"xmark.circle.fill", 0xe5c9},        // cancel
    Symbol{"sparkle", 0xe65f},                  // auto_awesome
    Symbol{"exclamationmark.triangle", 0xf083}, // warning_amber
    Symbol{"doc.on.doc", 0xe14d},               // content_copy
    Symbol{"arrow.down.doc", 0xf068},           // sim_card_download (a sheet with an arrow down)
    Symbol{"folder", 0xe2c7},                   // folder
    Symbol{"plus", 0xe145},                     // add
    Symbol{"checkmark.circle", 0xe92d},         // check_circle_outline
    Symbol{"folder.badge.gearshape", 0xe2c7},   // folder (the gear is drawn as its badge)
    Symbol{"gearshape", 0xe8b8},                // settings
    Symbol{"arrow.up.forward.app", 0xe89e},     // open_in_new
    Symbol{"stop.fill", 0xe047},                // stop
    Symbol{"info.circle", 0xe88f},              // info_outline
    Symbol{"xmark", 0xe5cd},                    // close
    Symbol{"eject", 0xe8fb},                    // eject
};

constexpr char16_t unknownGlyph = 0xe8fd; // help_outline

// Compares the name exactly and case-sensitively against each entry in order, and the first match
// wins. Different names may map to the same glyph, as the two folder entries do.
const Symbol *find(QStringView name)
{
    auto it = std::find_if(table.begin(), table.end(),
                           [&](const Symbol &s) { return name == QLatin1String(s.name); });
    return it == table.end() ? nullptr : &*it;
}

QString loadFont()
{
    const QString fallback = QStringLiteral("Material Icons");
    // Paths are tried in order. A file that is missing, fails to load or yields no family moves
    // the search on to the next one.
    const char *candidates[] = {
        "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf",
        "/usr/local/share/fonts/MaterialIcons-Regular.ttf",
    };
    for (const char *path : candidates) {
        if (!QFile::exists(QString::fromLatin1(path)))
            continue;
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            return families.first();
    }
    // Reached when no candidate registered a family. Glyphs then render only if a font of that
    // family name is already installed.
    qWarning("Symbols: the Material Icons font file was not found; relying on the installed family");
    return fallback;
}

} // namespace

bool Symbols::contains(QStringView name)
{
    return find(name) != nullptr;
}

QString Symbols::glyph(QStringView name)
{
    // An empty name returns early, before the table lookup and the warning, so an unset symbol
    // draws nothing.
    if (name.isEmpty())
        return {};
    if (const Symbol *s = find(name))
        return QString(QChar(s->glyph));
    qWarning("Symbols: no glyph for the symbol \"%s\"", qPrintable(name.toString()));
    return QString(QChar(unknownGlyph));
}

QStringList Symbols::names()
{
    QStringList out;
    for (const Symbol &s : table)
        out << QString::fromLatin1(s.name);
    return out;
}

QString Symbols::fontFamily()
{
    // A function-local static, so loadFont runs only on the first call and every later call
    // returns the same family. Its one-time initialisation is thread-safe by the language rules.
    static const QString family = loadFont();
    return family;
}

SymbolsSingleton::SymbolsSingleton(QObject *parent) : QObject(parent) {}

QString SymbolsSingleton::family() const
{
    return Symbols::fontFamily();
}

QString SymbolsSingleton::glyph(const QString &name) const
{
    return Symbols::glyph(name);
}

bool SymbolsSingleton::contains(const QString &name) const
{
    return Symbols::contains(name);
}

QStringList SymbolsSingleton::names() const
{
    return Symbols::names();
}
