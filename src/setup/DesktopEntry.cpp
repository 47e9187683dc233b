#include "setup/DesktopEntry.h"

#include "platform/savefile/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace setup {

bool hasControlCharacter(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            return true;
    }
    return false;
}

QString entryValue(const QString& text) {
    if (hasControlCharacter(text))
        return {};
    QString out = text;
    out.replace(u'\\', QStringLiteral("\\\\"));
    return out;
}

QString execArgument(const QString& arg) {
    if (hasControlCharacter(arg))
        return {};
    QString quoted;
    quoted.reserve(arg.size() + 2);
    quoted += u'"';
    for (QChar c : arg) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')  // a lone % would be read as a field code
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    // The Exec value is itself a string value: its backslashes are escaped once more.
    return entryValue(quoted);
}

QString execProgram(const QString& programPath) {
    const QString program = execArgument(programPath);
    if (program.isEmpty() || !programPath.contains(u'%'))
        return program;
    // env would take a word holding '=' for a variable to set.
    if (programPath.contains(u'='))
        return {};
    return QStringLiteral("env ") + program;
}

void writeDesktopEntry(const QString& path, const std::vector<std::pair<QString, QString>>& keys) {
    QByteArray text = "[Desktop Entry]\n";
    for (const auto& [key, value] : keys)
        text += key.toUtf8() + '=' + value.toUtf8() + '\n';
    const QString error = platform::saveWholeFile(path, text);
    if (!error.isEmpty())
        throw DesktopEntryError(error.toStdString());  // the reason, fit to show
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
}

QString userDataHome() {
    const QString env = qEnvironmentVariable("XDG_DATA_HOME");
    if (!env.isEmpty() && QDir::isAbsolutePath(env))
        return QDir::cleanPath(env);
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.local/share"));
}

}  // namespace setup
