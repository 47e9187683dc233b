/*
 * Registers a file extension with the desktop. It writes a shared-mime-info package that
 * recognises files by their first line and by extension, and a hidden desktop entry that opens
 * them with the program. It then sets the user's default for the type and refreshes both
 * databases. CreateFileAssociation returns the first error message it meets, or an empty string,
 * and goes on with the later steps even when an earlier one failed.
 */
#include "setup/FileAssociation.h"

#include "setup/DesktopEntry.h"
#include "setup/Globals.h"
#include "setup/InstallFiles.h"

#include "platform/savefile/SaveFile.h"
#include "platform/shell/Shell.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamWriter>


namespace setup {

namespace {

// The native file's first line, written by the program before anything else.
constexpr const char* kSignature = "Plectrona 3.5";

// Builds the package in memory and saves it in one step. It holds a mime-type with its comment and
// icon, a magic rule matching kSignature at offset 0 with priority 50, and a glob on the
// extension. The file is named after the lowercased extension, so registering the same extension
// again replaces it.
QString writeMimePackage(const QString& folder, const QString& mimeType, const QString& extension,
                         const QString& comment) {
    if (const QString error = makePath(folder); !error.isEmpty())
        return error;
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("mime-info"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    xml.writeStartElement(QStringLiteral("mime-type"));
    xml.writeAttribute(QStringLiteral("type"), mimeType);
    xml.writeTextElement(QStringLiteral("comment"), comment);
    xml.writeEmptyElement(QStringLiteral("icon"));
    xml.writeAttribute(QStringLiteral("name"), QLatin1String(kIconName));
    xml.writeStartElement(QStringLiteral("magic"));
    xml.writeAttribute(QStringLiteral("priority"), QStringLiteral("50"));
    xml.writeEmptyElement(QStringLiteral("match"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("string"));
    xml.writeAttribute(QStringLiteral("offset"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("value"), QLatin1String(kSignature));
    xml.writeEndElement();
    xml.writeEmptyElement(QStringLiteral("glob"));
    xml.writeAttribute(QStringLiteral("pattern"), QStringLiteral("*.") + extension);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    // A package that cannot be written whole stays as it was.
    return platform::saveWholeFile(
        folder + QStringLiteral("/plectrona-") + extension.toLower() + QStringLiteral(".xml"), bytes);
}

}  // namespace

// Only ASCII letters and digits pass; anything else, or an empty extension, gives "". "TAB"
// becomes application/x-tab.
QString mimeTypeFor(const QString& extension) {
    if (extension.isEmpty())
        return {};
    for (QChar c : extension)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80))
            return {};
    return QStringLiteral("application/x-") + extension.toLower();
}

QString applicationName(const QString& programPath) {
    // The text after the last '/', or the whole path when there is none: "/opt/tool/prog" gives
    // "prog".
    return programPath.mid(programPath.lastIndexOf(u'/') + 1);
}

QString openCommand(const QString& programPath) {
    const QString program = execProgram(programPath);
    // %f is the desktop-entry field code for one local file; an empty program word yields no
    // command at all.
    return program.isEmpty() ? QString() : program + QStringLiteral(" %f");
}

QString CreateFileAssociation(const QString& extension, const QString& typeName, const QString& programPath) {
    const QString mimeType = mimeTypeFor(extension);
    // An extension the type name cannot carry stops everything before any file is written.
    if (mimeType.isEmpty())
        return QStringLiteral("The extension is not one of letters and digits.");
    const QString dataHome = userDataHome();
    const QString mimeFolder = dataHome + QStringLiteral("/mime");
    const QString appsFolder = dataHome + QStringLiteral("/applications");
    const QString app = applicationName(programPath);
    const QString entryId = app + QStringLiteral(".desktop");

    // The extension, its type and the type's display name.
    QString error = writeMimePackage(mimeFolder + QStringLiteral("/packages"), mimeType, extension,
                                     typeName + QStringLiteral(" Document"));

    // The program's own open command, kept out of the menu: the shortcut is the menu's entry.
    const QString command = openCommand(programPath);
    // The name goes in as an escaped string value. A control character empties it, and the entry
    // is then skipped with an error.
    const QString name = entryValue(app);
    QString entryError;
    if (command.isEmpty() || name.isEmpty())
        entryError = QStringLiteral("The program's path cannot stand in a desktop entry.");
    else if (const QString made = makePath(appsFolder); !made.isEmpty())
        entryError = made;
    else {
        try {
            writeDesktopEntry(appsFolder + u'/' + entryId,
                              {
                                  {QStringLiteral("Type"), QStringLiteral("Application")},
                                  {QStringLiteral("Name"), name},
                                  {QStringLiteral("Exec"), command},
                                  {QStringLiteral("MimeType"), mimeType + u';'},
                                  {QStringLiteral("Icon"), QLatin1String(kIconName)},
                                  {QStringLiteral("NoDisplay"), QStringLiteral("true")},
                                  {QStringLiteral("Terminal"), QStringLiteral("false")},
                              });
        } catch (const DesktopEntryError& e) {
            entryError = QString::fromStdString(e.what());
        }
    }
    // A failed mime package takes precedence; the entry's error is reported only when the package
    // was written.
    if (error.isEmpty())
        error = entryError;

    // The user's choice of program for the type, then the caches the desktop reads.
    platform::startProgram(QStringLiteral("xdg-mime"), {QStringLiteral("default"), entryId, mimeType});
    platform::startProgram(QStringLiteral("update-mime-database"), {mimeFolder});
    platform::startProgram(QStringLiteral("update-desktop-database"), {appsFolder});
    return error;
}

}  // namespace setup
