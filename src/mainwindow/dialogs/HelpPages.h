#pragma once
// The texts of the help window: page titles and bodies, and the topic list with the page of each topic.

#include <QString>
#include <QStringList>

#include <array>

namespace dialogs {

struct HelpPage {
    const char* title;
    QStringList paragraphs;
};

constexpr int kHelpPages = 23;
constexpr int kHelpTopics = 22;

const std::array<HelpPage, kHelpPages>& helpPages();

struct HelpTopic {
    const char* text;
    int page;
};
const std::array<HelpTopic, kHelpTopics>& helpTopics();

}  // namespace dialogs
