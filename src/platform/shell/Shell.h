#pragma once
// Opening web pages and mail links, starting a program, and the long form of a path.
// No text from outside ever reaches a shell: addresses are checked URLs, programs get
// argument lists.

#include <QString>
#include <QStringList>
#include <QUrl>

namespace platform {

// The provider behind openUrl and startProgram; tests swap in RecordingShell.
class Shell {
public:
    virtual ~Shell() = default;
    virtual bool openUrl(const QUrl &url) = 0; // already checked
    virtual bool startProgram(const QString &program, const QStringList &args) = 0;
};

Shell &shell();
// Not owned; nullptr restores the real one (QDesktopServices, QProcess::startDetached).
void setShell(Shell *provider);

// No address the program opens is longer; a longer one is refused, not cut.
inline constexpr qsizetype kMaxAddressChars = 32767;

// The address as a URL when it is an http, https or mailto address, or a bare "www." address
// (taken as http), of at most kMaxAddressChars; an invalid URL otherwise. A mail address keeps
// only its subject, body, cc and bcc fields.
QUrl checkedUrl(const QString &address);
// Why checkedUrl refuses the address, as a message ("This address cannot be opened: ..."); "" when
// it does not.
QString addressRefusal(const QString& address);
QString addressTooLongText();
// Opens an http, https or mailto address in the user's program for it; anything else is
// refused (false) and nothing is started.
bool openUrl(const QString &address);
// Starts a program with an argument list, detached; false when it cannot be started.
bool startProgram(const QString &program, const QStringList &args = {});

// The absolute, canonical path of an existing file; "" when there is no such file.
QString longPathName(const QString &path);

} // namespace platform
