#include "platform/shell/Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace platform {

namespace {

class DesktopShell : public Shell {
public:
    bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }
    bool startProgram(const QString &program, const QStringList &args) override {
        return QProcess::startDetached(program, args);
    }
};

Shell *&current() {
    static Shell *p = nullptr;
    return p;
}

// Some mail programs honour fields such as attach=, so an address from outside could make
// them send a file: only the fields a message needs are passed on.
QUrl withMailFieldsOnly(QUrl url) {
    QStringList kept;
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString &item : query.split(u'&', Qt::SkipEmptyParts)) {
        const QString key =
            QUrl::fromPercentEncoding(item.section(u'=', 0, 0).toUtf8()).trimmed().toLower();
        if (key == u"subject" || key == u"body" || key == u"cc" || key == u"bcc")
            kept << item;
    }
    url.setQuery(kept.isEmpty() ? QString() : kept.join(u'&'), QUrl::StrictMode);
    url.setFragment(QString());
    return url;
}

} // namespace

Shell &shell() {
    if (current())
        return *current();
    static DesktopShell real;
    return real;
}

void setShell(Shell *provider) {
    current() = provider;
}

namespace {

QString refusedBecause(const QString& reason) {
    return QStringLiteral("This address cannot be opened: ") + reason;
}

// The address as a URL, or an invalid one with the reason in why.
QUrl checkAddress(const QString& address, QString& why) {
    const QString text = address.trimmed();
    if (text.isEmpty()) {
        why =
            QStringLiteral("There is no address to open. Type a web address (http, https) or a mail address "
                           "(mailto).");
        return {};
    }
    // A longer one was cut somewhere on its way: what is left is not the address that was given.
    if (text.size() > kMaxAddressChars) {
        why = addressTooLongText();
        return {};
    }
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            why = refusedBecause(QStringLiteral("it holds a control character."));
            return {};
        }
    // A bare "www." address opens as a web page, as the Windows shell did; nothing else
    // without a scheme is opened.
    const bool bareWeb = text.startsWith(QStringLiteral("www."), Qt::CaseInsensitive);
    const QUrl url(bareWeb ? QStringLiteral("http://") + text : text, QUrl::StrictMode);
    if (!url.isValid()) {
        why = refusedBecause(QStringLiteral("it is not a valid web or mail address."));
        return {};
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https") {
        if (url.host().isEmpty()) {
            why = refusedBecause(QStringLiteral("it names no site."));
            return {};
        }
        return url;
    }
    if (scheme == u"mailto") {
        // A mail program decodes the address before it reads it: an encoded "?" or "#" there
        // would start fields the filter below never saw. The address ends where they begin.
        QString to = url.path(QUrl::FullyDecoded);
        to.truncate(std::min(to.indexOf(u'?') < 0 ? to.size() : to.indexOf(u'?'),
                             to.indexOf(u'#') < 0 ? to.size() : to.indexOf(u'#')));
        if (to.trimmed().isEmpty()) {
            why = refusedBecause(QStringLiteral("it names no one to write to."));
            return {};
        }
        QUrl mail = url;
        mail.setPath(to, QUrl::DecodedMode);
        return withMailFieldsOnly(mail);
    }
    why = refusedBecause(
        QStringLiteral("only web pages (http, https) and mail addresses (mailto) are opened."));
    return {};
}

}  // namespace

QUrl checkedUrl(const QString& address) {
    QString why;
    return checkAddress(address, why);
}

QString addressTooLongText() {
    return QStringLiteral("This address is too long to open: an address may hold at most %1 characters.")
        .arg(kMaxAddressChars);
}

QString addressRefusal(const QString& address) {
    QString why;
    checkAddress(address, why);
    return why;
}

bool openUrl(const QString &address) {
    const QUrl url = checkedUrl(address);
    if (!url.isValid())
        return false;
    return shell().openUrl(url);
}

bool startProgram(const QString &program, const QStringList &args) {
    if (program.isEmpty())
        return false;
    return shell().startProgram(program, args);
}

QString longPathName(const QString &path) {
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return info.canonicalFilePath();
}

} // namespace platform
