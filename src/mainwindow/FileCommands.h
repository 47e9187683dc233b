#pragma once
// The native-file commands of the main window: open, save, new document, command-line open.

#include "mainwindow/MainView.h"

#include <QString>

class frmFileProperties;

namespace mainwindow {

enum class OpenResult { Opened, Cancelled, CannotOpen, Refused, WrongSignature, BadFormat };

inline const char* const kWrongSignatureText = "This file is in the incorrect format. It cannot be opened "
                                               "with Plectrona 3.5. If you are trying to open a "
                                               "Plectrona 3.0 file, click File then Import.";
inline const char* const kBadFormatText = "Plectrona cannot open this file. The format is not recognised.";
inline const char* const kFileNotFoundText = "Plectrona cannot open this file. It does not exist.";
inline const char* const kCannotReadText = "Plectrona could not open this file. ";
inline const char* const kFileFilter = "Plectrona 3.5 Music|*.kz4";
inline const char* const kCannotHoldText = "Plectrona cannot save this song: a Plectrona file cannot hold "
                                           "it as it is and could not be opened again. Nothing was "
                                           "written.";

// Reads the file named by the file dialog (after the open dialog when showDialog). A file that
// fails after a good signature leaves the new document and shows the "Bad Format" message.
OpenResult OpenTabFile(MainView& view, bool showDialog);
// Save dialog, then write. True only when the file was written; a failed write is reported. A song
// a file cannot hold is refused with what and where, before the dialog.
bool SaveTabFile(MainView& view);
// New document; with DoProps the stored defaults go into the properties dialog, which is shown.
void NewTab(MainView& view, bool DoProps);
// Opens the file named on the command line. A missing or unreadable file says so, with its path;
// a file that cannot be read as a document gives "Bad Format". A name given in bytes that are not
// UTF-8 is read through those bytes and named by its decoded form.
void OpenCommandLineFile(MainView& view, QString& CommandLine);
// The long form of an existing file's path, or "".
QString GetLongFilename(const QString& sShortFilename);

}  // namespace mainwindow
