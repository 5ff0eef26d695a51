// The properties notebook: a QTabWidget of read-only pages, filled once
// when it opens. Its widgets carry object names ("subject", "keyphrases",
// "comments", "mimetype", "application", ...) that tests read.
#include "wp/properties.h"

#include "dos/annotations.h"
#include "dos/dos.h"
#include "dos/eas.h"
#include "win/internal.h"
#include "wp/desktop.h"
#include "wp/wpinternal.h"

#include <QApplication>
#include <QDateTime>
#include <QResizeEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include <sys/stat.h>


#include <algorithm>

namespace pm::wp {

namespace {

// Marks a dialog as a properties notebook. Show sets it as the object name along with a "path"
// property, and FindOpen needs both to match, so the two functions must keep using the same pair.
const char kWindowName[] = "quorvane-properties";

QString QStr(const std::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A multi-line annotation in the text field's line ends.
QString Lines(const std::string &text)
{
    // Only CR LF pairs are turned into LF; a CR standing alone stays in the text.
    return QStr(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// The widest field the notebook grows to for its text, in average
// characters: a deeper path shows whole in the field's tool tip.
constexpr int kMaxFieldChars = 64;

// A read-only field at least as wide as its text, up to the limit; while
// its text does not fit (a deep path, a notebook made narrow) the text
// shows whole on hover.
class FieldEdit : public QLineEdit {
public:
    explicit FieldEdit(const QString &text) : QLineEdit(text)
    {
        setReadOnly(true);
        // Puts the start of a long text in view instead of its end.
        setCursorPosition(0);
        // One average character of slack is added to text and frame. With an average character 7
        // pixels wide the limit below is 448 pixels, so a text needing 700 gets a minimum of 448
        // and relies on the tool tip.
        int cxText = TextWidth() + FrameWidth() + fontMetrics().averageCharWidth();
        setMinimumWidth(std::min(cxText, kMaxFieldChars * fontMetrics().averageCharWidth()));
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLineEdit::resizeEvent(event);
        // Checked again at each resize; the empty string takes the tool tip away once the text
        // fits.
        setToolTip(TextWidth() > width() - FrameWidth() ? text() : QString());
    }

private:
    int TextWidth() const { return fontMetrics().horizontalAdvance(text()); }
    // QLineEdit's own hint is 17 "x" wide plus its margins and frame.
    int FrameWidth() const { return sizeHint().width() - 17 * fontMetrics().horizontalAdvance(QLatin1Char('x')); }
};

// The field is returned without a parent; adding it to a page's form layout hands it to that page.
QLineEdit *Field(const QString &text, const char *name)
{
    auto *edit = new FieldEdit(text);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QPlainTextEdit *TextField(const QString &text, const char *name)
{
    auto *edit = new QPlainTextEdit(text);
    edit->setReadOnly(true);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// Tests the nine permission bits from the owner's read bit (0400) downwards, then appends the mode
// in octal. 0755 gives "rwxr-xr-x (0755)"; set-user-ID, set-group-ID and sticky bits show in the
// number alone, as in "rwxr-xr-x (4755)".
QString Permissions(mode_t mode)
{
    const char *letters = "rwxrwxrwx";
    QString text;
    for (int bit = 0; bit < 9; ++bit)
        text += (mode & (0400 >> bit)) ? QLatin1Char(letters[bit]) : QLatin1Char('-');
    return text + QStringLiteral(" (%1)").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

// An invalid date, such as the creation time on a file system that keeps none, reads "unknown".
QString Date(const QDateTime &when)
{
    return when.isValid() ? QLocale().toString(when, QLocale::LongFormat) : QStringLiteral("unknown");
}

QWidget *GeneralPage(const QFileInfo &info, const std::string &driveForm, const struct stat &st)
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    // The folder keeps its closing backslash: "C:\DOCS\A.TXT" has its last one at 7, so the first
    // 8 characters, "C:\DOCS\", are shown. Without a backslash, npos + 1 wraps to 0 and the field
    // is empty.
    size_t backslash = driveForm.find_last_of('\\');
    form->addRow(QStringLiteral("Name:"), Field(info.fileName(), "name"));
    form->addRow(QStringLiteral("Folder:"), Field(QStr(driveForm.substr(0, backslash + 1)), "folder"));
    form->addRow(QStringLiteral("On this computer:"), Field(info.absoluteFilePath(), "linuxpath"));
    if (!info.isDir())
        form->addRow(QStringLiteral("Size:"),
                     Field(QStringLiteral("%1 bytes").arg(QLocale().toString(qulonglong(info.size()))), "size"));
    form->addRow(QStringLiteral("Created:"), Field(Date(info.birthTime()), "created"));
    form->addRow(QStringLiteral("Modified:"), Field(Date(info.lastModified()), "modified"));
    form->addRow(QStringLiteral("Accessed:"), Field(Date(info.lastRead()), "accessed"));
    form->addRow(QStringLiteral("Owner:"), Field(info.owner() + QLatin1Char(':') + info.group(), "owner"));
    // Taken from stat's mode because QFileInfo's permissions leave out the set-ID and sticky bits.
    form->addRow(QStringLiteral("Permissions:"), Field(Permissions(st.st_mode), "permissions"));
    return page;
}

// The annotations as the file list reads them.
QWidget *AnnotationsPage(const std::string &linuxPath, const std::string &driveForm)
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    // When the attributes can't be read the page still appears, with empty fields.
    auto eas = pm::dos::ReadEas(linuxPath, driveForm);
    pm::dos::Annotations read = eas ? pm::dos::AnnotationsOf(**eas) : pm::dos::Annotations {};
    form->addRow(QStringLiteral("Subject:"), Field(QStr(read.subject), "subject"));
    form->addRow(QStringLiteral("Key phrases:"), TextField(Lines(read.keyPhrases), "keyphrases"));
    form->addRow(QStringLiteral("Comments:"), TextField(Lines(read.comments), "comments"));
    return page;
}

QWidget *TypePage(const QFileInfo &info)
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    form->addRow(QStringLiteral("Type:"), Field(type.comment(), "typename"));
    form->addRow(QStringLiteral("MIME type:"), Field(type.name(), "mimetype"));
    QString application = QStringLiteral("no application is set");
    std::string id = DefaultApplication(type.name().toStdString());
    if (!id.empty()) {
        // The map is a local copy that isn't const because looking up a missing "Name" inserts an
        // empty value; the entry's id is then shown instead.
        auto keys = ReadDesktopEntry(FindDesktopEntry(id));
        application = QStr(keys["Name"].empty() ? id : keys["Name"]);
    }
    form->addRow(QStringLiteral("Opens with:"), Field(application, "application"));
    return page;
}

QWidget *FindOpen(const QString &linuxPath)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(kWindowName) && w->property("path").toString() == linuxPath)
            return w;
    return nullptr;
}

// Creates and searches widgets, so it must run on the window-system thread; ShowProperties sees to
// that.
bool Show(const std::string &linuxPath, const std::string &driveForm)
{
    struct stat st {};
    // Comes before the search for an open notebook, so a file that is gone gives false even while
    // its notebook is still on screen.
    if (stat(linuxPath.c_str(), &st) != 0)
        return false;
    // An open notebook is brought forward as it is; its pages keep the values read when it was
    // built.
    if (QWidget *open = FindOpen(QStr(linuxPath))) {
        open->show();
        open->raise();
        open->activateWindow();
        return true;
    }
    QFileInfo info(QStr(linuxPath));
    auto *dialog = new QDialog;
    // The dialog has no parent and no pointer to it is kept, so closing must free it, pages
    // included. The next request then builds a notebook with fresh values.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QLatin1String(kWindowName));
    dialog->setProperty("path", QStr(linuxPath));
    dialog->setWindowTitle(info.fileName() + QStringLiteral(" - Properties"));
    auto *tabs = new QTabWidget;
    tabs->addTab(GeneralPage(info, driveForm, st), QStringLiteral("General"));
    tabs->addTab(AnnotationsPage(linuxPath, driveForm), QStringLiteral("Annotations"));
    tabs->addTab(TypePage(info), QStringLiteral("Type"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // The Close button has the reject role, so its click arrives as rejected.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    // At least 420 pixels wide, with the height left to the layout: a hint of 380 by 300 becomes
    // 420 by 300.
    dialog->resize(dialog->sizeHint().expandedTo(QSize(420, 0)));
    dialog->show();
    return true;
}

} // namespace

bool ShowProperties(const std::string &linuxPath, const std::string &driveForm)
{
    if (!HaveWindowSystem())
        return false;
    bool shown = false;
    // The lambda writes to shown by reference, so the call must not return before it has run; the
    // MRESULT itself carries nothing.
    pm::win::RunOnGuiThread([&]() -> MRESULT {
        shown = Show(linuxPath, driveForm);
        return nullptr;
    });
    return shown;
}

} // namespace pm::wp
