// The help window: a top-level Qt window with a tool bar (Back, Contents,
// Index, Using help) over a text browser that shows one page at a time.
// It only shows pages and reports what the user asks for; the help instance
// decides what to show. Belongs to the window-system thread.
#pragma once

#include "hm/pages.h"

#include <QWidget>

#include <functional>

class QPushButton;
class QTextBrowser;

namespace pm::hm {

class HelpWindow : public QWidget {
public:
    struct Actions {
        std::function<void(USHORT panel)> openPanel; // a link was followed
        std::function<void()> back;
        std::function<void()> contents;
        std::function<void()> index;
        std::function<void()> usingHelp;
    };

    explicit HelpWindow(Actions actions);

    // Shows the page, raising the window; a hidden window first goes beside
    // the active window, the one that asked.
    void ShowPage(const Page &page, bool canGoBack);
    void SetTitle(const std::string &title);

    QTextBrowser *Browser() const { return browser_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void PlaceBeside(QWidget *asking);

    Actions actions_;
    QTextBrowser *browser_;
    QPushButton *back_;
};

} // namespace pm::hm
