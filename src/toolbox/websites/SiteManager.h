#pragma once
// The Site Manager page of the toolbox: the user's web sites, one file each.

#include "platform/controls/Form.h"
#include "toolbox/websites/SiteFiles.h"

#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace toolbox {
class ToolLabel;
}

namespace toolbox::websites {

struct SiteManagerHost {
    std::function<void(int)> showHelp;        // ShowToolHelp
    std::function<void()> refreshMainSites;   // frmMain.lstSites.Refresh
};

class SiteManager : public controls::Form<QWidget> {
    Q_OBJECT
public:
    explicit SiteManager(QWidget* parent = nullptr, SiteManagerHost host = {});
    void setHost(SiteManagerHost host) { m_host = std::move(host); }

    // Creates the folder and lists it; throws when the folder cannot be named.
    void InitWebsiteFolder();
    void lblWebsiteOption_Click(int Index);
    void SaveWebsite();
    void sitesList_Click();
    void refreshList();

    QLineEdit* siteName() const { return m_name; }
    QLineEdit* siteURL() const { return m_url; }
    QPlainTextEdit* txtDesc() const { return m_desc; }
    QListWidget* sitesList() const { return m_list; }
    ToolLabel* lblWebsiteOption(int i) const { return m_options.at(size_t(i)); }

private:
    SiteManagerHost m_host;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_url = nullptr;
    QPlainTextEdit* m_desc = nullptr;
    QListWidget* m_list = nullptr;
    std::array<ToolLabel*, 4> m_options{};
};

}  // namespace toolbox::websites
