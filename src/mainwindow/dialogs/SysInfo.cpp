/*
 * Reads registry values through a replaceable reader and uses them to find and start the
 * system-information tool. When no value leads to a program that starts, it shows a message
 * instead.
 */
#include "mainwindow/dialogs/SysInfo.h"

#include "platform/dialogs/Dialogs.h"
#include "platform/shell/Shell.h"

#include <QDir>
#include <QFileInfo>

namespace dialogs {

namespace {
// Starts out empty, which is the default that finds nothing.
RegistryReader& reader() {
    static RegistryReader r;
    return r;
}
}  // namespace

void setRegistryReader(RegistryReader r) { reader() = std::move(r); }

bool GetKeyValue(int32_t KeyRoot, const QString& KeyName, const QString& SubKeyRef, QString& KeyVal) {
    std::optional<RegistryValue> v;
    if (reader())
        v = reader()(KeyRoot, KeyName, SubKeyRef);
    // With no reader set, v stays empty and this path is taken: KeyVal is cleared and the read is
    // reported as failed.
    if (!v) {
        KeyVal.clear();
        return false;
    }
    QString text = v->text;
    // A text that ends in its terminating zero loses it.
    if (!text.isEmpty() && text.back() == QChar(0))
        text.chop(1);
    if (v->type == REG_SZ)
        KeyVal = text;
    else if (v->type == REG_DWORD)
        KeyVal = QStringLiteral("&h") + QString::number(v->number, 16);
    return true;
}

void StartSysInfo() {
    try {
        QString path;
        // The value is a program to start, never a command line for a shell.
        if (GetKeyValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", path)) {
            // Once the first value is found, the second is never tried, even when this start
            // fails; the message follows.
            if (platform::startProgram(path))
                return;
        } else if (GetKeyValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO",
                               path)) {
            // The second value names a folder. "MSINFO32.EXE" is joined to it, and the result must
            // exist as a file before it is started.
            const QString tool = QDir(path).filePath("MSINFO32.EXE");
            if (!path.isEmpty() && QFileInfo(tool).isFile() && platform::startProgram(tool))
                return;
        }
    } catch (...) {
    }
    // Reached after any failure, including an exception thrown by the reader or by the start.
    platform::MsgBox(kSysInfoUnavailable, platform::vbOKOnly, kAboutTitle);
}

}  // namespace dialogs
