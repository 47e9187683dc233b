/*
 * Checks an address from outside, passes it to openUrl only when checkedUrl returns a valid URL,
 * and otherwise shows the refusal message and returns false.
 */
#include "mainwindow/panels/OpenAddress.h"

#include "platform/dialogs/Dialogs.h"
#include "platform/shell/Shell.h"
#include "platform/userdata/UserData.h"

namespace panels {

QString addressRefusedText(const QString& address) {
    return QStringLiteral("The address '%1' cannot be opened. Only web pages (http, https) and mail "
                          "addresses (mailto) can be opened.")
        .arg(platform::displayText(address));
}

bool OpenAddress(const QString& address) {
    // The trimmed text is the one that is checked, shown in the refusal and opened, so whitespace
    // around a saved address does not matter.
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return false;
    // A refused address opens a modal exclamation box and is not opened at all.
    if (!platform::checkedUrl(trimmed).isValid()) {
        platform::MsgBox(addressRefusedText(trimmed), platform::vbExclamation, kAddressRefusedTitle);
        return false;
    }
    platform::openUrl(trimmed);
    return true;
}

}  // namespace panels
