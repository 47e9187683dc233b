/*
 * Builds the website manager page: boxes for entry name, address and description, the list of
 * stored sites, and four option labels. Choosing a list entry loads that file into the boxes. The
 * options show help, delete the chosen file after confirmation, save the boxes as a file named
 * after the entry name, or open the address. Reading and writing the files go through SiteFiles,
 * and after any option click the host's refreshMainSites callback runs when it is set.
 */
#include "toolbox/websites/SiteManager.h"

#include "platform/inputfile/InputFile.h"
#include "platform/controls/ChoiceList.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/savefile/SaveFile.h"
#include "platform/shell/Shell.h"
#include "platform/userdata/UserData.h"
#include "platform/vb/Vb.h"
#include "toolbox/shell/ToolLabel.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include <stdexcept>

namespace toolbox::websites {

namespace {
// Places a caption at a fixed pixel position, sized to its text; the parent widget owns it.
QLabel* caption(const char* text, QWidget* parent, int x, int y) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}
}  // namespace

SiteManager::SiteManager(QWidget* parent, SiteManagerHost host) : Form(parent), m_host(std::move(host)) {
    setObjectName("picTool(4)");
    // The toolbox window's page area.
    resize(440, 330);
    caption("Entry Name:", this, 16, 16);
    m_name = new QLineEdit("New Site", this);
    m_name->setObjectName("siteName");
    m_name->setGeometry(112, 14, 220, 20);
    caption("URL:", this, 16, 44);
    m_url = new QLineEdit("http://", this);
    m_url->setObjectName("siteURL");
    m_url->setGeometry(112, 42, 220, 20);
    caption("Description:", this, 16, 72);
    m_desc = new QPlainTextEdit("This website is", this);
    m_desc->setObjectName("txtDesc");
    m_desc->setGeometry(112, 70, 220, 64);
    // Tab goes on to the next control, as from every other box; Enter still starts a line.
    m_desc->setTabChangesFocus(true);
    // setPlainText raises textChanged again, but the text is then 255 characters and is left
    // alone, so the cut happens once. For example, pasting 300 characters keeps the first 255. The
    // cursor is moved to the end because replacing the text moves it to the start.
    connect(m_desc, &QPlainTextEdit::textChanged, this, [this] {
        // At most 255 characters, as the box allows.
        const QString t = m_desc->toPlainText();
        if (t.size() > 255) {
            m_desc->setPlainText(t.left(255));
            m_desc->moveCursor(QTextCursor::End);
        }
    });
    caption("Currently Stored Websites:", this, 16, 142);
    m_list = new controls::ChoiceList(this);
    m_list->setObjectName("sitesList");
    m_list->setGeometry(16, 160, 316, 90);
    connect(static_cast<controls::ChoiceList*>(m_list), &controls::ChoiceList::chosen, this, [this] {
        // Exceptions are swallowed here so none leaves the handler through Qt's signal dispatch.
        try {
            sitesList_Click();
        } catch (...) {
        }
    });
    static const char* captions[4] = {"Learn to use the Website Manager...", "Delete the selected Website",
                                      "Save the current Website", "Go to the current Website"};
    // The labels are stacked 18 pixels apart, and label i passes i to lblWebsiteOption_Click: 0
    // help, 1 delete, 2 save, 3 go.
    for (int i = 0; i < 4; ++i) {
        auto* l = new ToolLabel(QString::fromLatin1(captions[i]), this);
        l->setObjectName(QString("lblWebsiteOption(%1)").arg(i));
        l->setCursor(Qt::PointingHandCursor);
        l->move(16, 256 + 18 * i);
        l->adjustSize();
        l->onClick = [this, i] { lblWebsiteOption_Click(i); };
        l->onMouseMove = [this, i] { hoverHighlight(m_options, size_t(i)); };
        m_options[size_t(i)] = l;
    }
}

// The selection is kept by text across the reload. If that entry is gone, for example just
// deleted, nothing is selected. If the folder cannot be found, the list stays empty.
void SiteManager::refreshList() {
    const QString keep = m_list->currentItem() ? m_list->currentItem()->text() : QString();
    m_list->clear();
    const QString folder = sitesFolder();
    if (!folder.isEmpty())
        m_list->addItems(platform::listUserDataFiles(folder));
    const auto found = m_list->findItems(keep, Qt::MatchExactly);
    // Only a name that was selected before the reload is selected again.
    if (!keep.isEmpty() && !found.isEmpty())
        m_list->setCurrentItem(found.first());
}

// Throws when the folder cannot be made, so the list is filled only from an existing folder.
void SiteManager::InitWebsiteFolder() {
    const QString folder = platform::ensureUserDataFolder(QStringLiteral("My Websites"));
    if (folder.isEmpty())
        throw std::runtime_error("no site folder");
    refreshList();
}

void SiteManager::lblWebsiteOption_Click(int Index) {
    switch (Index) {
    case 0:
        if (m_host.showHelp)
            m_host.showHelp(0);
        break;
    case 3:
        // Only web and mail addresses are opened; anything else is refused by the shell layer.
        platform::openUrl(m_url->text());
        break;
    case 2:
        SaveWebsite();
        break;
    case 1:
        if (QListWidgetItem* item = m_list->currentItem()) {
            const QString name = item->text();
            if (platform::MsgBox("Are you sure you want to delete the website '" + name +
                                     "'? Deleting is not undo-able.",
                                 platform::vbYesNo | platform::vbQuestion,
                                 "Confirmation Required") == platform::vbYes) {
                const QString path = platform::userDataFile(QStringLiteral("My Websites"), name);
                if (!path.isEmpty())
                    platform::removeListedFile(path);
                // The boxes are cleared after a confirmed delete even when no file path was found.
                refreshList();
                m_name->clear();
                m_url->clear();
                m_desc->clear();
            }
        }
        break;
    default:
        break;
    }
    // Runs after every option, including help, a declined delete and any unknown index.
    if (m_host.refreshMainSites)
        m_host.refreshMainSites();
}

// The order is: refusal check, encoding warning, then the write. An unsafe name skips the refusal
// check and reaches writeSiteFile, which throws, and the user then sees the "Validation Error"
// message.
void SiteManager::SaveWebsite() {
    // A file the save would refuse is refused before the user is asked anything.
    if (const QString folder = sitesFolder(); !folder.isEmpty() && platform::isSafeFileName(m_name->text()))
        if (const QString refused = platform::userDataReplaceRefusal(QDir(folder).filePath(m_name->text()));
            !refused.isEmpty()) {
            platform::MsgBox("This entry could not be saved. " + refused, platform::vbOKOnly | platform::vbCritical,
                             "Error");
            return;
        }
    // Site files are Windows-1252: the user hears of what would be lost before anything is written.
    const QStringList lost = vb::charactersOutsideCp1252(m_url->text() + m_desc->toPlainText());
    if (!lost.isEmpty() &&
        platform::MsgBox(
            "A website file cannot hold these characters of the address or description: " + lost.join(' ') +
                "\nThey would be saved as '?'. Save the website anyway?",
            platform::vbYesNo | platform::vbQuestion, "Confirmation Required") != platform::vbYes)
        return;
    try {
        // sitesFolder is asked again here; an empty result makes writeSiteFile throw, which is
        // also reported as a name problem.
        writeSiteFile(sitesFolder(), m_name->text(), Site{m_url->text(), m_desc->toPlainText()});
        refreshList();
    } catch (const platform::WriteError& e) {
        platform::MsgBox("This entry could not be saved. " + e.reason(),
                         platform::vbOKOnly | platform::vbCritical, "Error");
    } catch (const std::exception&) {
        platform::MsgBox("This entry cannot be saved as the entry name contains invalid characters, is blank, "
                         "or is too long. If the problem persists, please contact Tech Support.",
                         platform::vbOKOnly | platform::vbCritical, "Validation Error");
    }
}

void SiteManager::sitesList_Click() {
    QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    // A CannotOpen read is not reported: its site is empty, so the address and description boxes
    // are emptied and only the name is filled.
    SiteRead status = SiteRead::Ok;
    const Site site = readSiteFile(platform::userDataFile(QStringLiteral("My Websites"), item->text()), &status);
    // A damaged file leaves all three boxes as they were.
    if (status == SiteRead::Damaged) {
        platform::MsgBox(damagedSiteText(item->text()), platform::vbCritical, "Error");
        return;
    }
    m_url->setText(site.url);
    m_desc->setPlainText(site.description);
    m_name->setText(item->text());
}

}  // namespace toolbox::websites
