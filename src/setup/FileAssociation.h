#pragma once
// Registers a document type so that a double click opens it in the installed program:
// a shared-mime-info package for the extension, a desktop entry holding the open command,
// and the user's choice of that entry for the type.

#include <QString>
#include <QStringList>

namespace setup {

// "application/x-" and the extension in lower case; "" for an extension that is not plain
// letters and digits.
QString mimeTypeFor(const QString& extension);
// The program's file name ("kz350"), which names its desktop entry.
QString applicationName(const QString& programPath);
// The open command: the quoted program and the field code of the opened document.
QString openCommand(const QString& programPath);

// Each step runs whether the earlier ones succeeded or not. "" when the type's package and the
// program's entry are written, else why the first of them was not.
QString CreateFileAssociation(const QString& extension, const QString& typeName, const QString& programPath);

}  // namespace setup
