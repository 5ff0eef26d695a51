// Another program on the desktop for the drag-and-drop tests, as a file
// manager would be: "dndpeer source FILE..." shows a window titled
// "DnD Source" that drags the files as text/uri-list when the left button
// is pressed in it and the pointer moves; "dndpeer target OUT" shows a
// window titled "DnD Target" that takes drops of URIs and appends each URI
// it received, one a line, to OUT, followed by a line with the action;
// "dndpeer target OUT FOLDER" also moves the dropped files into FOLDER
// itself when the drop is a move, as a file manager does. Each says on its
// standard output what a test waits for before it lets go: the source
// "accepted" once a target has said it takes the drop, the target "over"
// each time the pointer moved over it with URIs.
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <cstdio>

namespace {

class Source : public QLabel {
public:
    explicit Source(QList<QUrl> urls) : QLabel("drag me"), urls_(std::move(urls)) {}

protected:
    void mousePressEvent(QMouseEvent *event) override { pressAt_ = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
            return;
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setUrls(urls_);
        drag->setMimeData(mime);
        QObject::connect(drag, &QDrag::actionChanged, [](Qt::DropAction action) {
            std::printf("%s\n", action == Qt::IgnoreAction ? "refused" : "accepted");
            std::fflush(stdout);
        });
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    }

private:
    QList<QUrl> urls_;
    QPoint pressAt_;
};

class Target : public QLabel {
public:
    Target(QString out, QString folder) : QLabel("drop here"), out_(std::move(out)), folder_(std::move(folder))
    {
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (!event->mimeData()->hasUrls())
            return;
        event->acceptProposedAction();
        std::printf("over\n");
        std::fflush(stdout);
    }
    void dropEvent(QDropEvent *event) override
    {
        QFile file(out_);
        if (!file.open(QIODevice::Append))
            return;
        for (const QUrl &url : event->mimeData()->urls())
            file.write(url.toEncoded() + "\n");
        bool move = event->proposedAction() == Qt::MoveAction;
        if (move && !folder_.isEmpty())
            for (const QUrl &url : event->mimeData()->urls())
                QFile::rename(url.toLocalFile(), QDir(folder_).filePath(QFileInfo(url.toLocalFile()).fileName()));
        event->acceptProposedAction();
        file.write(move ? "move\n" : "copy\n");
    }

private:
    QString out_;
    QString folder_;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    std::unique_ptr<QLabel> window;
    if (args[1] == "source") {
        QList<QUrl> urls;
        for (qsizetype i = 2; i < args.size(); ++i)
            urls.push_back(QUrl::fromLocalFile(args[i]));
        window = std::make_unique<Source>(urls);
        window->setWindowTitle("DnD Source");
    } else {
        window = std::make_unique<Target>(args[2], args.size() > 3 ? args[3] : QString());
        window->setWindowTitle("DnD Target");
    }
    window->setAlignment(Qt::AlignCenter);
    window->resize(200, 150);
    window->show();
    return app.exec();
}
