// The help window's widgets and what their signals ask for.
#include "hm/helpwindow.h"
#include "win/placement.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace pm::hm {

HelpWindow::HelpWindow(Actions actions) : QWidget(nullptr, Qt::Window), actions_(std::move(actions))
{
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto addButton = [&](const char *objectName, const QString &text, const std::function<void()> &act) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(objectName);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [act] {
            if (act)
                act();
        });
        bar->addWidget(button);
        return button;
    };
    back_ = addButton("back", tr("&Back"), actions_.back);
    addButton("contents", tr("&Contents"), actions_.contents);
    addButton("index", tr("&Index"), actions_.index);
    addButton("usingHelp", tr("&Using help"), actions_.usingHelp);
    bar->addStretch(1);
    layout->addLayout(bar);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName("page");
    // Links name panels, which the instance resolves; the browser must not
    // try to load them as documents.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        USHORT panel = PanelOfLink(url.toString().toStdString());
        if (panel && actions_.openPanel)
            actions_.openPanel(panel);
    });
    layout->addWidget(browser_, 1);

    // F1 inside the help window is help on the help window.
    auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] {
        if (actions_.usingHelp)
            actions_.usingHelp();
    });
    auto *alt = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    connect(alt, &QShortcut::activated, this, [this] {
        if (back_->isEnabled() && actions_.back)
            actions_.back();
    });

    resize(560, 480);
}

void HelpWindow::ShowPage(const Page &page, bool canGoBack)
{
    browser_->setHtml(QString::fromStdString(page.html));
    back_->setEnabled(canGoBack);
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    if (!isVisible())
        PlaceBeside(QApplication::activeWindow());
    show();
    raise();
    activateWindow();
}

// The help window opens beside the window that asked for help, clear of its
// buttons, and stays above it; a modal dialog that asked leaves it usable.
void HelpWindow::PlaceBeside(QWidget *asking)
{
    if (asking == this)
        asking = nullptr;
    winId();
    windowHandle()->setTransientParent(asking ? asking->windowHandle() : nullptr);
    setGeometry(pm::win::BesideOf(asking, size()));
}

// Escape puts the help away, as it closes a dialog.
void HelpWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        hide();
    else
        QWidget::keyPressEvent(event);
}

void HelpWindow::SetTitle(const std::string &title)
{
    setWindowTitle(QString::fromStdString(title));
}

} // namespace pm::hm
