// WinFileDlg: Qt's own file dialog (never a desktop portal, so that it looks
// and behaves the same everywhere and tests can drive it) as a PM window of
// its own, run in a modal loop of ours so that posted and sent messages keep
// flowing while it is open. The side bar holds the drive letters; paths typed
// in drive form are understood; what is chosen comes back in drive form. Its
// window answers WM_COMMAND with DID_OK or DID_CANCEL and WM_CLOSE, which is
// how the test hooks press its buttons. It is always shown by the
// window-system thread; a worker that asks waits.
#include "win/filedlg.h"

#include "dos/drives.h"
#include "win/dialog.h"
#include "win/peer.h"
#include "win/placement.h"
#include "win/testhooks.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <array>
#include <optional>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pm::win {

namespace {

constexpr const char *kFileDialogClass = "PM_FILEDIALOG";
// Qt's side bar keeps each place's URL and whether its folder exists under
// these roles of its model.
constexpr int kPlaceUrlRole = Qt::UserRole + 1;
constexpr int kPlaceEnabledRole = Qt::UserRole + 2;
// What a name past the longest path of the drives is told.
constexpr const char *kTooLong = "\nThe name is longer than 259 characters.";
// Its drive form would name another file: name\x.txt is x.txt in the folder name.
constexpr const char *kBackslash = "\nThe name holds a backslash, which a drive path cannot hold.";
// A dialog smaller than this shows too little of a folder to choose from.
constexpr QSize kMinimumSize(640, 420);

std::string Str(const QString &s)
{
    return s.toUtf8().toStdString();
}

QString QStr(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// "C:..." or a name with a backslash: a path as the program's user writes
// it, which Qt would take for one odd file name.
bool IsDriveForm(const QString &s)
{
    bool lettered = s.size() >= 2 && s[1] == u':' && s[0].isLetter() && s[0].unicode() < 0x80;
    return lettered || (s.contains(u'\\') && !s.startsWith(u'/'));
}

// The names in a name field: one name, or several each in double quotes.
QStringList TypedNames(const QString &text, bool *quoted)
{
    *quoted = text.contains(u'"');
    if (!*quoted)
        return {text};
    QStringList out;
    const QStringList parts = text.split(u'"');
    for (qsizetype i = 1; i < parts.size(); i += 2)
        out << parts[i];
    return out;
}

// OS/2 masks let "name.*" match a name without an extension, so "*.*"
// matches every name; Qt's patterns do not, so both forms are given.
QStringList PatternsOf(const std::string &mask)
{
    QStringList out;
    for (const QString &m : QStr(mask).split(u';', Qt::SkipEmptyParts)) {
        QString p = m.trimmed();
        if (p.isEmpty())
            continue;
        if (p.endsWith(QStringLiteral(".*"))) {
            QString bare = p.left(p.size() - 2);
            out << (bare == QStringLiteral("*") ? QStringLiteral("*") : p);
            if (!bare.isEmpty() && bare != QStringLiteral("*"))
                out << bare;
        } else {
            out << p;
        }
    }
    out.removeDuplicates();
    if (out.isEmpty())
        out << QStringLiteral("*");
    return out;
}

// The folder each dialog, known by its title, was last accepted in: a name
// without a folder starts there, as a person who used the dialog expects.
// Thread-safe.
class LastFolders {
public:
    static LastFolders &Get()
    {
        static LastFolders folders;
        return folders;
    }

    std::string Of(const std::string &title)
    {
        std::lock_guard lock(mu_);
        auto it = folders_.find(title);
        return it == folders_.end() ? std::string() : it->second;
    }

    void Set(const std::string &title, const std::string &folder)
    {
        std::lock_guard lock(mu_);
        folders_[title] = folder;
    }

    void Clear()
    {
        std::lock_guard lock(mu_);
        folders_.clear();
    }

private:
    std::mutex mu_;
    std::map<std::string, std::string> folders_; // title -> Linux folder
};

// Where the dialog starts, taken from szFullFile.
struct StartPoint {
    std::string folder;  // Linux
    std::string mask;    // as given: "*.twk"
    std::string name;    // a name to pre-type, or ""
};

std::string CurrentFolder()
{
    if (auto here = pm::dos::FullDrivePath("."))
        if (auto linux = pm::dos::ToLinuxPath(*here); linux && QFileInfo(QStr(*linux)).isDir())
            return *linux;
    return Str(QDir::homePath());
}

// The Linux folder of a drive-form folder, or "" when it does not exist.
std::string ExistingFolder(const std::string &driveFolder)
{
    auto full = pm::dos::FullDrivePath(driveFolder);
    if (!full)
        return {};
    auto linux = pm::dos::ToLinuxPath(*full);
    return linux && QFileInfo(QStr(*linux)).isDir() ? *linux : std::string();
}

// A folder to start in when szFullFile names none: the one this dialog was
// last accepted in, else the current directory.
std::string UsualFolder(const std::string &title)
{
    std::string last = LastFolders::Get().Of(title);
    return !last.empty() && QFileInfo(QStr(last)).isDir() ? last : CurrentFolder();
}

StartPoint StartOf(const FILEDLG &fd, const std::string &title)
{
    std::string full(fd.szFullFile, strnlen(fd.szFullFile, CCHMAXPATH));
    StartPoint start;
    start.mask = "*";
    if (full.empty()) {
        start.folder = UsualFolder(title);
        return start;
    }
    // Split into the folder part (kept with its separator or drive colon,
    // so that "\" and "C:" keep their meaning) and the last name.
    size_t cut = full.find_last_of("\\/");
    std::string folder, leaf;
    if (cut != std::string::npos) {
        folder = full.substr(0, cut + 1);
        leaf = full.substr(cut + 1);
    } else if (full.size() >= 2 && full[1] == ':') {
        folder = full.substr(0, 2);
        leaf = full.substr(2);
    } else {
        folder = ".";
        leaf = full;
    }
    if (folder.size() > 1 && IsSeparator(folder.back()) && !(folder.size() == 3 && folder[1] == ':'))
        folder.pop_back();

    // A bare name or mask has no folder of its own.
    bool bare = folder == ".";
    start.folder = bare ? UsualFolder(title) : ExistingFolder(folder);
    if (!leaf.empty()) {
        std::string inner = bare ? start.folder + "/" + leaf
                                 : folder + (IsSeparator(folder.back()) || folder.back() == ':' ? "" : "\\") + leaf;
        inner = bare ? (QFileInfo(QStr(inner)).isDir() ? inner : std::string()) : ExistingFolder(inner);
        if (leaf.find_first_of("*?") != std::string::npos)
            start.mask = leaf;
        else if (!inner.empty())
            start.folder = inner; // a folder named without a mask
        else
            start.name = leaf;
    }
    if (start.folder.empty())
        start.folder = CurrentFolder();
    return start;
}

// Draws a place of the side bar under its drive letters. Window-system
// thread only.
class PlaceDelegate : public QStyledItemDelegate {
public:
    PlaceDelegate(std::map<QString, QString> labels, QObject *parent)
        : QStyledItemDelegate(parent), labels_(std::move(labels))
    {
    }

    QString Label(const QModelIndex &index) const
    {
        auto it = labels_.find(QDir::cleanPath(index.data(kPlaceUrlRole).toUrl().toLocalFile()));
        return it != labels_.end() ? it->second : index.data(Qt::DisplayRole).toString();
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = Label(index);
        // A letter whose folder has gone is shown greyed, as Qt shows it.
        QVariant enabled = index.data(kPlaceEnabledRole);
        if (enabled.isValid() && !enabled.toBool())
            option->state &= ~QStyle::State_Enabled;
    }

private:
    std::map<QString, QString> labels_; // canonical folder -> "C:"
};

// A Linux path in drive form where a drive holds it, else as it is.
QString DriveFormOf(const QString &linuxPath)
{
    auto drive = pm::dos::ToDrivePath(Str(linuxPath));
    return drive ? QStr(*drive) : linuxPath;
}

// The entries of the "Look in" list: folders in drive form.
class DriveFormDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->text.startsWith(u'/'))
            option->text = DriveFormOf(option->text);
    }
};

// The dialog. Its accept() is where OK, Enter and the test hooks' DID_OK all
// arrive: it reads drive forms as Linux paths, refuses what cannot be
// handed back in drive form, and only then ends the dialog. Window-system
// thread only, as every Qt widget.
class FileDialog : public QFileDialog {
public:
    FileDialog(HWND hwnd, QWidget *parent) : QFileDialog(parent), hwnd_(hwnd)
    {
        MakeQtDialogFrame(this);
        // Before anything else: the options and contents set below go to
        // Qt's own widgets, not to a desktop portal.
        setOption(QFileDialog::DontUseNativeDialog);
        setOption(QFileDialog::DontConfirmOverwrite);
        // Qt's name field keeps every key it gets, F1 too: help is asked
        // for here, wherever the focus is in the dialog.
        auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(help, &QShortcut::activated, this, [this] {
            if (Window *w = Lookup(hwnd_))
                WinSendMsg(hwnd_, WM_HELP, MPFROMSHORT(w->id), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        });
    }

    void Configure(const FILEDLG &fd, const StartPoint &start)
    {
        if (fd.fl & FDS_MULTIPLESEL)
            setFileMode(QFileDialog::ExistingFiles);
        else
            setFileMode(QFileDialog::AnyFile);
        setAcceptMode((fd.fl & FDS_SAVEAS_DIALOG) ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (fd.pszOKButton && *fd.pszOKButton)
            setLabelText(QFileDialog::Accept, QStr(fd.pszOKButton).remove(u'~'));
        ShowDrives();
        setDirectory(QStr(start.folder));

        QString label = QStr(start.mask);
        QStringList patterns = PatternsOf(start.mask);
        QString filter = patterns == QStringList{label} ? label : label + " (" + patterns.join(u' ') + ")";
        QStringList filters;
        filters << filter;
        if (patterns != QStringList{QStringLiteral("*")})
            filters << QStringLiteral("All files (*)");
        setNameFilters(filters);
        selectNameFilter(filter);
        if (!start.name.empty())
            selectFile(QStr(start.name));

        ShowDriveFormInLookIn();
        SizeDetailColumnsToContents();
        if (QLineEdit *edit = NameField()) {
            edit->installEventFilter(this);
            // Qt's own check greys OK out for a drive-form name it cannot
            // find; this runs after it and lets accept() judge instead.
            connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) {
                bool quoted = false;
                for (const QString &n : TypedNames(text, &quoted))
                    if (IsDriveForm(n)) {
                        if (QPushButton *ok = OkButton())
                            ok->setEnabled(true);
                        return;
                    }
            });
        }
    }

    QLineEdit *NameField() const { return findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); }
    QComboBox *LookIn() const { return findChild<QComboBox *>(QStringLiteral("lookInCombo")); }
    QTreeView *Details() const { return findChild<QTreeView *>(QStringLiteral("treeView")); }

    // The folder shown, as the "Look in" box shows it: in drive form, or
    // as a Linux path when it lies on no drive.
    QString LookInText() const
    {
        return DriveFormOf(directory().absolutePath());
    }

    QPushButton *OkButton() const
    {
        auto *box = findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        if (!box)
            return nullptr;
        QPushButton *b = box->button(QDialogButtonBox::Open);
        return b ? b : box->button(QDialogButtonBox::Save);
    }

    QAbstractItemModel *Places() const
    {
        auto *bar = findChild<QListView *>(QStringLiteral("sidebar"));
        return bar ? bar->model() : nullptr;
    }

    // What the side bar shows for a place.
    QString PlaceLabel(const QModelIndex &index) const
    {
        return places_ ? places_->Label(index) : index.data(Qt::DisplayRole).toString();
    }

    // Types text as a person would: what the list had selected gives way.
    void Type(const QString &text)
    {
        for (auto *view : findChildren<QAbstractItemView *>())
            if (view->objectName() == QStringLiteral("listView") || view->objectName() == QStringLiteral("treeView"))
                if (view->selectionModel())
                    view->selectionModel()->clearSelection();
        if (QLineEdit *edit = NameField()) {
            // Without the focus in the field (a window not yet active), Qt
            // would write the names its list matched back over the text.
            QSignalBlocker quiet(edit);
            edit->setText(text);
        }
    }

    const std::vector<std::string> &Chosen() const { return chosen_; }
    // The Linux folder of the first file chosen.
    const std::string &ChosenFolder() const { return chosenFolder_; }

    // The files named, as Linux paths: the typed names (relative to the
    // folder shown, drive forms translated, "~" for the home folder) when
    // there are any, else what the list selects. Typed names win because
    // Qt's list selection follows only those that lie in the folder shown.
    // FALSE (with a message) when a drive-form name cannot be placed.
    bool NamedFiles(QStringList *files)
    {
        files->clear();
        QLineEdit *edit = NameField();
        QString text = edit ? edit->text() : QString();
        if (text.trimmed().isEmpty()) {
            *files = selectedFiles();
            return true;
        }
        bool quoted = false;
        QDir here = directory();
        for (QString name : TypedNames(text, &quoted)) {
            if (name.isEmpty())
                continue;
            if (IsDriveForm(name)) {
                auto linux = LinuxPathOf(name);
                if (!linux)
                    return false;
                name = *linux;
            } else if (name == u'~' || name.startsWith(QStringLiteral("~/"))) {
                name = QDir::homePath() + name.mid(1);
            }
            *files << QDir::cleanPath(here.absoluteFilePath(name));
        }
        return true;
    }

    void accept() override
    {
        QStringList files;
        if (!NamedFiles(&files) || files.isEmpty())
            return;
        for (const QString &file : files)
            if (QFileInfo(file).isDir()) {
                // A folder among the names: open it, as Qt does.
                setDirectory(file);
                if (QLineEdit *edit = NameField())
                    edit->clear();
                return;
            }
        bool many = fileMode() == QFileDialog::ExistingFiles;
        std::vector<std::string> chosen;
        for (const QString &file : files) {
            QFileInfo info(file);
            if (many && !info.exists()) {
                Refuse(Str(info.fileName()) + "\nThe file does not exist.");
                return;
            }
            if (!info.exists() && !QFileInfo(info.absolutePath()).isDir()) {
                Refuse(Str(file) + "\nThe folder does not exist.");
                return;
            }
            auto drive = pm::dos::ToDrivePath(Str(info.absoluteFilePath()));
            if (!drive) {
                Refuse(Str(file) + (drive.error() == ERROR_FILENAME_EXCED_RANGE ? kTooLong
                                    : drive.error() == ERROR_INVALID_NAME
                                        ? kBackslash
                                        : "\nThe file lies on no drive, so it cannot be chosen here. "
                                          "Choose a file on one of the drives in the side bar."));
                return;
            }
            chosen.push_back(*drive);
            if (!many)
                break;
        }
        chosen_ = std::move(chosen);
        chosenFolder_ = Str(QFileInfo(files.front()).absolutePath());
        // Everything Qt's own accept() would check is checked above, and its
        // answers (its own message boxes, an overwrite question) are not
        // wanted: the dialog simply ends.
        QDialog::accept();
    }

    // Enter in the name field while its completion list is open ends the
    // dialog from inside the list's own key handling, which leaves the list
    // open: Qt would stay in pop-up mode and ignore the activation of the
    // window that gets the focus back, so that no widget there ever heard of
    // a focus change again. The list closes with the dialog.
    void done(int result) override
    {
        if (QLineEdit *edit = NameField())
            if (QCompleter *completer = edit->completer(); completer && completer->popup())
                completer->popup()->hide();
        QFileDialog::done(result);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched == LookIn()) {
            PaintLookIn();
            return true;
        }
        // Enter on a drive-form name goes straight to accept(): Qt's default
        // button may still be greyed out by its own check of the name.
        if (event->type() == QEvent::KeyPress && watched == NameField()) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                bool quoted = false;
                for (const QString &n : TypedNames(NameField()->text(), &quoted))
                    if (IsDriveForm(n)) {
                        accept();
                        return true;
                    }
            }
        }
        return QFileDialog::eventFilter(watched, event);
    }

private:
    // Qt's box names the folder by its Linux path; it is drawn here with the
    // drive form instead, as the list and the program name it.
    void ShowDriveFormInLookIn()
    {
        QComboBox *box = LookIn();
        if (!box)
            return;
        box->installEventFilter(this);
        box->view()->setItemDelegate(new DriveFormDelegate(box->view()));
        connect(this, &QFileDialog::directoryEntered, box, [box] { box->update(); });
    }

    void PaintLookIn()
    {
        QComboBox *box = LookIn();
        QStylePainter painter(box);
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        opt.editable = false;
        opt.frame = true;
        opt.currentIcon = box->itemIcon(box->currentIndex());
        opt.iconSize = box->iconSize();
        QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
        opt.currentText =
            opt.fontMetrics.elidedText(LookInText(), Qt::ElideMiddle, field.width() - opt.iconSize.width() - 4);
        painter.drawComplexControl(QStyle::CC_ComboBox, opt);
        painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
    }

    // Size, type and date take the room their texts need once a folder's
    // entries are known; the name column keeps what is left.
    void SizeDetailColumnsToContents()
    {
        auto *files = findChild<QFileSystemModel *>();
        if (!files)
            return;
        connect(files, &QFileSystemModel::directoryLoaded, this, [this] {
            if (QTreeView *tree = Details())
                for (int column = 1; column < tree->header()->count(); ++column)
                    tree->resizeColumnToContents(column);
        });
    }

    void ShowDrives()
    {
        QList<QUrl> urls;
        std::map<QString, QString> labels;
        for (const pm::dos::Drive &d : pm::dos::ListDrives()) {
            QString target = QFileInfo(QStr(d.target)).canonicalFilePath();
            if (target.isEmpty())
                continue;
            QString letter = QString(QChar(d.letter)) + u':';
            auto [it, fresh] = labels.emplace(target, letter);
            if (fresh)
                urls << QUrl::fromLocalFile(target);
            else
                it->second += u' ' + letter; // two letters for one folder share its place
        }
        setSidebarUrls(urls);
        if (auto *bar = findChild<QListView *>(QStringLiteral("sidebar"))) {
            // Qt names each place after its folder, and names it again
            // whenever it rereads the folder: the letter is put in where
            // the place is drawn instead.
            places_ = new PlaceDelegate(std::move(labels), bar);
            bar->setItemDelegate(places_);
        }
    }

    // The Linux form of a drive-form name; a name with backslashes but no
    // drive lies in the folder shown, as a plain name does.
    std::optional<QString> LinuxPathOf(const QString &name)
    {
        std::string drivePath = Str(name);
        if (!(name.size() >= 2 && name[1] == u':')) {
            auto here = pm::dos::ToDrivePath(Str(directory().absolutePath()));
            if (!here)
                return QString(name).replace(u'\\', u'/');
            drivePath = *here + (here->back() == '\\' ? "" : "\\") + drivePath;
        }
        auto linux = pm::dos::ToLinuxPath(drivePath);
        if (!linux) {
            Refuse(drivePath + (linux.error() == ERROR_INVALID_DRIVE          ? "\nThere is no such drive."
                                : linux.error() == ERROR_FILENAME_EXCED_RANGE ? kTooLong
                                                                              : "\nThe folder does not exist."));
            return std::nullopt;
        }
        return QStr(*linux);
    }

    void Refuse(const std::string &text)
    {
        std::string title = Str(windowTitle());
        WinMessageBox(HWND_DESKTOP, hwnd_, text.c_str(), title.c_str(), 0, MB_OK | MB_WARNING | MB_MOVEABLE);
    }

    HWND hwnd_;
    QPointer<PlaceDelegate> places_; // owned by the side bar
    std::vector<std::string> chosen_;
    std::string chosenFolder_;
};

FileDialog *FileDialogOf(HWND hwnd)
{
    Window *w = Lookup(hwnd);
    return w ? dynamic_cast<FileDialog *>(w->peer.data()) : nullptr;
}

QWidget *MakeFileDialog(HWND hwnd, QWidget *, const CREATESTRUCT &cs)
{
    // The dialog's Qt parent is its owner's window: it is centred on it and
    // goes away with it.
    Window *owner = TopLevelOf(Lookup(cs.hwndOwner));
    QWidget *parent = owner && owner->peer ? owner->peer->window() : nullptr;
    return new FileDialog(hwnd, parent);
}

void EnsureClass()
{
    WinSystem &sys = WinSystem::Get();
    if (!sys.FindClass(kFileDialogClass))
        sys.RegisterSystemClass(kFileDialogClass, QtDialogProc, 0, sizeof(ULONG), MakeFileDialog);
}

// Where the dialog goes, in PM coordinates of the desktop: centred on its
// owner's window or the screen, or at x, y of the parent without FDS_CENTER;
// always wholly on the screen, whatever its owner's place.
RECTL Placement(QWidget *dlg, QWidget *ownerWindow, HWND hwndParent, const FILEDLG &fd)
{
    QSize size = dlg->sizeHint().expandedTo(dlg->minimumSizeHint()).expandedTo(kMinimumSize);
    if (fd.fl & FDS_CENTER)
        return DesktopRect(CentredOn(ownerWindow, size));
    POINTL at{fd.x, fd.y};
    if (hwndParent != HWND_DESKTOP && Lookup(hwndParent))
        WinMapWindowPoints(hwndParent, HWND_DESKTOP, &at, 1);
    QRect r(QPoint(0, 0), size);
    r.moveBottomLeft(QPoint(at.x, DesktopHeight() - at.y - 1));
    return DesktopRect(OnScreen(r, FrameMargins(ownerWindow)));
}

// The lists WinFileDlg hands out: each owns its buffers, and the program
// holds only the address of its pointer array until WinFreeFileDlgList.
class FileLists {
public:
    static FileLists &Get()
    {
        static FileLists lists;
        return lists;
    }

    PAPSZ Add(const std::vector<std::string> &names)
    {
        auto list = std::make_unique<List>();
        list->buffers.resize(names.size());
        list->pointers.reserve(names.size() + 1);
        for (size_t i = 0; i < names.size(); ++i) {
            std::array<CHAR, CCHMAXPATH> &b = list->buffers[i];
            b.fill('\0');
            std::memcpy(b.data(), names[i].data(), std::min(names[i].size(), b.size() - 1));
            list->pointers.push_back(b.data());
        }
        list->pointers.push_back(nullptr);
        auto key = reinterpret_cast<PAPSZ>(list->pointers.data());
        std::lock_guard lock(mu_);
        lists_[key] = std::move(list);
        return key;
    }

    bool Free(PAPSZ key)
    {
        std::lock_guard lock(mu_);
        return lists_.erase(key) != 0;
    }

private:
    struct List {
        std::vector<std::array<CHAR, CCHMAXPATH>> buffers;
        std::vector<PSZ> pointers;
    };
    std::mutex mu_;
    std::map<PAPSZ, std::unique_ptr<List>> lists_;
};

void StoreChoice(FILEDLG &fd, const std::vector<std::string> &chosen)
{
    // The drive forms come from ToDrivePath, which keeps them within a path's
    // length; the copy is bounded all the same.
    const std::string &first = chosen.front();
    size_t n = std::min(first.size(), size_t(CCHMAXPATH - 1));
    std::memcpy(fd.szFullFile, first.data(), n);
    fd.szFullFile[n] = '\0';
    fd.ulFQFCount = ULONG(chosen.size());
    fd.papszFQFilename = (fd.fl & FDS_MULTIPLESEL) ? FileLists::Get().Add(chosen) : nullptr;
}

HWND RunFileDialog(HWND hwndParent, HWND hwndOwner, FILEDLG &fd)
{
    EnsureClass();
    ArrowPointer arrow;
    PCSZ title = fd.pszTitle && *fd.pszTitle ? fd.pszTitle : (fd.fl & FDS_SAVEAS_DIALOG) ? "Save As" : "Open";
    HWND hwnd = WinCreateWindow(HWND_DESKTOP, kFileDialogClass, title, 0, 0, 0, 0, 0, hwndOwner, HWND_TOP,
                                fd.usDlgId, nullptr, nullptr);
    QPointer<FileDialog> dlg = FileDialogOf(hwnd);
    if (!dlg) {
        WinDestroyWindow(hwnd);
        fd.lSRC = FDS_ERR_INVALID_DIALOG;
        return NULLHANDLE;
    }
    // The program's procedure sees the dialog's messages (WM_HELP for F1)
    // and finds its FILEDLG in the window words, as on PM.
    WinSetWindowPtr(hwnd, QWL_USER, &fd);
    if (fd.pfnDlgProc)
        WinSubclassWindow(hwnd, fd.pfnDlgProc);
    bool done = false;
    bool accepted = false;
    QPointer<QWidget> ownerWindow;
    {
        OwnerLock lock(hwndOwner, hwnd);
        ownerWindow = lock.ModalParent();
        dlg->Configure(fd, StartOf(fd, title));
        dlg->setWindowTitle(QString::fromUtf8(title));
        dlg->setWindowModality(lock.ModalParent() ? Qt::WindowModal : Qt::ApplicationModal);
        RECTL at = Placement(dlg, lock.ModalParent(), hwndParent, fd);
        WinSetWindowPos(hwnd, HWND_TOP, at.xLeft, at.yBottom, at.xRight - at.xLeft, at.yTop - at.yBottom,
                        SWP_MOVE | SWP_SIZE);
        QObject::connect(dlg, &QDialog::finished, dlg, [&done, &accepted](int code) {
            done = true;
            accepted = code == QDialog::Accepted;
            // Wakes the loop below, which waits for a message.
            WinPostMsg(NULLHANDLE, WM_NULL, nullptr, nullptr);
        });
        WinShowWindow(hwnd, TRUE);
        dlg->raise();
        dlg->activateWindow();
        if (QLineEdit *edit = dlg->NameField())
            edit->setFocus();
        if (pm::test::DialogHandler handler = pm::test::TakeDialogHandler())
            handler(hwnd);
        // A quit ends the dialog as cancelled; the outer loop still sees it.
        RunModalLoop([&] { return done || !dlg; });
        if (done && accepted && dlg && !dlg->Chosen().empty()) {
            StoreChoice(fd, dlg->Chosen());
            LastFolders::Get().Set(title, dlg->ChosenFolder());
            fd.lReturn = DID_OK;
        } else {
            fd.lReturn = DID_CANCEL;
        }
    }
    WinDestroyWindow(hwnd);
    // The owner's window takes the keys again, as after a dialog of ours.
    if (ownerWindow && ownerWindow->isVisible())
        ownerWindow->activateWindow();
    return hwnd;
}

} // namespace

} // namespace pm::win

// ---------------------------------------------------------------------------
// The test hooks' side of the file dialog

namespace pm::test {

FileDialogView QueryFileDialog(HWND hwndDlg)
{
    FileDialogView view;
    pm::win::RunOnGuiThread([&]() -> MRESULT {
        pm::win::FileDialog *dlg = pm::win::FileDialogOf(hwndDlg);
        if (!dlg)
            return nullptr;
        view.title = pm::win::Str(dlg->windowTitle());
        view.folder = pm::win::Str(dlg->directory().absolutePath());
        if (auto drive = pm::dos::ToDrivePath(view.folder))
            view.driveFolder = *drive;
        QString filter = dlg->selectedNameFilter();
        view.nameFilter = pm::win::Str(filter.left(filter.indexOf(QStringLiteral(" (")))); // the mask as given
        if (QLineEdit *edit = dlg->NameField())
            view.typedName = pm::win::Str(edit->text());
        view.lookIn = pm::win::Str(dlg->LookInText());
        view.multipleSelection = dlg->fileMode() == QFileDialog::ExistingFiles;
        if (QAbstractItemModel *places = dlg->Places()) {
            for (int row = 0; row < places->rowCount(); ++row) {
                QModelIndex i = places->index(row, 0);
                view.places.push_back({pm::win::Str(dlg->PlaceLabel(i)),
                                       pm::win::Str(i.data(pm::win::kPlaceUrlRole).toUrl().toLocalFile())});
            }
        }
        return nullptr;
    });
    return view;
}

void ForgetFileDialogFolders()
{
    pm::win::LastFolders::Get().Clear();
}

BOOL TypeFileDialogName(HWND hwndDlg, const std::string &text)
{
    return BOOL(uintptr_t(pm::win::RunOnGuiThread([&]() -> MRESULT {
        pm::win::FileDialog *dlg = pm::win::FileDialogOf(hwndDlg);
        if (!dlg)
            return (MRESULT)FALSE;
        dlg->Type(pm::win::QStr(text));
        return (MRESULT)TRUE;
    })));
}

void AnswerNextFileDialog(std::vector<std::string> names)
{
    AnswerNextDialog([names = std::move(names)](HWND hwndDlg) {
        if (names.empty()) {
            WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
            return;
        }
        std::string text = names.front();
        if (names.size() > 1) {
            text.clear();
            for (const std::string &n : names)
                text += (text.empty() ? "\"" : " \"") + n + "\"";
        }
        TypeFileDialogName(hwndDlg, text);
        WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        QPointer<pm::win::FileDialog> dlg = pm::win::FileDialogOf(hwndDlg);
        if (dlg && dlg->isVisible())
            WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    });
}

} // namespace pm::test

using namespace pm::win;

MRESULT EXPENTRY WinDefFileDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return QtDialogProc(hwnd, msg, mp1, mp2);
}

HWND WinFileDlg(HWND hwndParent, HWND hwndOwner, PFILEDLG pfild)
{
    if (!pfild)
        return NULLHANDLE;
    pfild->lReturn = 0;
    if (pfild->cbSize != FILEDLG_CB_32BIT && pfild->cbSize != sizeof(FILEDLG)) {
        pfild->lSRC = FDS_ERR_INVALID_VERSION;
        return NULLHANDLE;
    }
    // A list from an earlier run is the program's to free; it is not handed
    // out twice.
    pfild->papszFQFilename = nullptr;
    pfild->ulFQFCount = 0;
    pfild->lSRC = FDS_SUCCESSFUL;
    if (!HaveWindowSystem()) {
        pfild->lSRC = FDS_ERR_INVALID_DIALOG;
        return NULLHANDLE;
    }
    return HWND(uintptr_t(RunOnGuiThread(
        [&]() -> MRESULT { return (MRESULT)(uintptr_t)RunFileDialog(hwndParent, hwndOwner, *pfild); })));
}

BOOL WinFreeFileDlgList(PAPSZ papszFQFilename)
{
    if (!papszFQFilename)
        return FALSE;
    return FileLists::Get().Free(papszFQFilename) ? TRUE : FALSE;
}
