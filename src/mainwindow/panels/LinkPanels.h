#pragma once
// The link panels of the sidebar (Common Tasks, Internet Tools, Shortcut Keys) and the items of
// the document context menu. Each builds its controls into the box it is given and runs its
// links through the PanelHost.

#include "mainwindow/panels/PanelHost.h"
#include "mainwindow/sidebar/LinkLabels.h"

#include <QObject>
#include <QString>

#include <array>

class QListWidget;
class QLabel;
class QWidget;

namespace mainwindow {
class MainView;
}

namespace panels {

// The maker's site name as the links show it.
QString makerSiteName();

class CommonTasks : public QObject {
    Q_OBJECT
public:
    CommonTasks(QWidget* picCommonTasks, PanelHost& host);
    void lblCommonTask_Click(int Index);
    void lblCommonTask_MouseMove(int Index);

    QWidget* picCommonTasks = nullptr;
    sidebar::LabelArray lblCommonTask;  // 0..8

private:
    PanelHost& m_host;
};

class InternetTools : public QObject {
    Q_OBJECT
public:
    // sitesFolder: the "My Websites" folder the saved-websites list shows.
    InternetTools(QWidget* picInternetAssistant, mainwindow::MainView& view, PanelHost& host,
                  QString sitesFolder);
    void lblInternetOptions_Click(int Index);
    void lblInternetOptions_MouseMove(int Index);
    void lstSites_Click();
    // Re-reads the folder (the toolbox calls it after saving or deleting a site).
    void refreshSites();
    void setSitesFolder(const QString& folder);
    const QString& sitesFolder() const { return m_folder; }

    QWidget* picInternetAssistant = nullptr;
    sidebar::LabelArray lblInternetOptions;  // members 0, 1, 2, 3 and 5; 4 is empty
    QListWidget* lstSites = nullptr;

private:
    PanelHost& m_host;
    QString m_folder;
};

class ShortcutKeys : public QObject {
    Q_OBJECT
public:
    explicit ShortcutKeys(QWidget* PicShortcuts);
    static const std::array<const char*, 16>& captions();

    QWidget* PicShortcuts = nullptr;
    std::array<QLabel*, 16> lblShortCutKey{};
};

class RightMenuItems : public QObject {
    Q_OBJECT
public:
    RightMenuItems(QWidget* picRightMenu, QWidget* picRightShadow, PanelHost& host);
    void lblRightMenu_Click(int Index);
    void lblRightMenu_MouseMove(int Index);

    QWidget* picRightMenu = nullptr;
    QWidget* picRightShadow = nullptr;
    sidebar::LabelArray lblRightMenu;  // 0..7

private:
    PanelHost& m_host;
};

}  // namespace panels
