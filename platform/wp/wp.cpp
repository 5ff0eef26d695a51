// File icons. What decides a file's icon (its kind, its MIME type, the
// application entry of a program) is found on the calling thread without the
// window system; icons themselves are made on the window-system thread, where
// Qt's icon theme lives, and only once per type: a list of a hundred thousand
// files holds a handful of icons.
#include "wp/wp.h"

#include "app/start.h"
#include "dos/drives.h"
#include "dos/eas.h"
#include "dos/sysprogs.h"
#include "win/icons.h"
#include "win/internal.h"
#include "wp/desktop.h"
#include "wp/wpinternal.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMimeDatabase>
#include <QMimeType>
#include <QPixmap>
#include <QStyle>

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pm::wp {

namespace {

// Bigger files get their type's icon: reading them would stall a long list.
constexpr off_t kMaxImageBytes = 4 << 20;
// Decoded size that a small file may still claim in its header.
constexpr qint64 kMaxImagePixels = qint64(16) << 20;
constexpr int kIconSide = 32;
// Each image file has an icon of its own; past this many they show their
// type's icon, so that a list of photographs keeps its memory bounded.
constexpr size_t kMaxImageIcons = 4096;
// Extensions whose type is remembered; names are looked up in full past it.
constexpr size_t kMaxExtensions = 4096;

QString QStr(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string RealPath(const std::string &path)
{
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

std::string BaseName(std::string_view path)
{
    size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string Env(const char *name)
{
    const char *v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// ---------------------------------------------------------------------------
// Application entries: the Icon= of the .desktop entry whose Exec= starts a
// program.

// Launchers that start something else: their entries say nothing about the
// launcher itself.
const std::set<std::string> kLaunchers = {"sh", "bash", "dash", "zsh", "env", "flatpak", "snap"};

// The words of an Exec= value, double quotes grouping.
std::vector<std::string> ExecWords(std::string_view exec)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size())
                word += exec[++i];
            else if (c == '"')
                quoted = false;
            else
                word += c;
        } else if (c == '"') {
            quoted = any = true;
        } else if (c == ' ' || c == '\t') {
            if (any || !word.empty())
                words.push_back(std::move(word));
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any || !word.empty())
        words.push_back(std::move(word));
    return words;
}

// The program an Exec= value starts: its first word, past "env" and the
// variables it sets.
std::string ExecProgram(std::string_view exec)
{
    std::vector<std::string> words = ExecWords(exec);
    size_t i = 0;
    if (i < words.size() && words[i] == "env") {
        ++i;
        while (i < words.size() && words[i].find('=') != std::string::npos && words[i][0] != '/')
            ++i;
    }
    return i < words.size() ? words[i] : std::string();
}

// The application entries, read once per environment. An entry's program is
// looked up on PATH only when an executable of its name is asked about, or
// when no entry of the same name runs it: a desktop holds hundreds of
// entries, and start-up asks about a handful of programs.
class DesktopIndex {
public:
    // Reads the entries again when the folders they come from changed.
    void Refresh()
    {
        std::string source = Env("XDG_DATA_HOME") + '\n' + Env("XDG_DATA_DIRS") + '\n' + Env("HOME") + '\n' + Env("PATH");
        if (read_ && source == source_)
            return;
        *this = DesktopIndex{};
        source_ = std::move(source);
        read_ = true;
        ForEachDesktopEntry([this](const std::filesystem::path &file, const std::string &) { Read(file); });
    }

    // The Icon= of the first entry whose program is the file at realPath.
    std::string IconOf(const std::string &realPath, const std::string &name)
    {
        for (const std::string &n : {name, BaseName(realPath)}) {
            auto [from, to] = byName_.equal_range(n);
            for (auto it = from; it != to; ++it)
                Resolve(it->second);
        }
        if (!byPath_.count(realPath) && !allResolved_) {
            for (size_t i = 0; i < entries_.size(); ++i)
                Resolve(i);
            allResolved_ = true;
        }
        auto it = byPath_.find(realPath);
        return it == byPath_.end() ? std::string() : entries_[it->second].icon;
    }

private:
    struct Entry {
        std::string program; // as Exec= names it
        std::string icon;
        bool resolved = false;
    };

    void Read(const std::filesystem::path &file)
    {
        auto keys = ReadDesktopEntry(file);
        const std::string &exec = keys["Exec"], &icon = keys["Icon"], &type = keys["Type"];
        if (keys["Hidden"] == "true" || exec.empty() || icon.empty() || (!type.empty() && type != "Application"))
            return;
        std::string program = ExecProgram(exec);
        if (program.empty() || kLaunchers.count(BaseName(program)))
            return;
        byName_.emplace(BaseName(program), entries_.size());
        entries_.push_back(Entry{std::move(program), icon});
    }

    // An earlier entry keeps its program when a later one runs it too.
    void Resolve(size_t i)
    {
        Entry &e = entries_[i];
        if (e.resolved)
            return;
        e.resolved = true;
        std::string full = e.program.find('/') != std::string::npos ? e.program : pm::app::FindProgram(e.program);
        std::string real = full.empty() ? std::string() : RealPath(full);
        if (real.empty())
            return;
        auto [it, fresh] = byPath_.emplace(real, i);
        if (!fresh && i < it->second)
            it->second = i;
    }

    std::string source_; // the environment the entries were read under
    bool read_ = false;
    bool allResolved_ = false;
    std::vector<Entry> entries_; // in the order of the folders
    std::unordered_multimap<std::string, size_t> byName_; // file name of the program -> entry
    std::unordered_map<std::string, size_t> byPath_; // real path of a resolved program -> entry
};

// ---------------------------------------------------------------------------
// Images

// The file's picture at icon size, or a null image when it is too big, not
// a picture Qt reads, or broken.
QImage ReadSmallImage(const std::string &path)
{
    QImageReader reader(QStr(path));
    QSize size = reader.size();
    if (size.isValid()) {
        if (qint64(size.width()) * size.height() > kMaxImagePixels)
            return {};
        if (size.width() > kIconSide || size.height() > kIconSide)
            reader.setScaledSize(size.scaled(kIconSide, kIconSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.width() > kIconSide || image.height() > kIconSide)
        image = image.scaled(kIconSide, kIconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// ---------------------------------------------------------------------------
// The caches

// Runs fn on the window-system thread and returns what it gives.
template <class T, class F> T OnGuiThread(F fn)
{
    T out{};
    pm::win::RunOnGuiThread([&]() -> MRESULT {
        out = fn();
        return nullptr;
    });
    return out;
}

// Thread-safe: one lock guards the caches and is never held while an icon
// is made on the window-system thread (which may itself be asking).
class FileIcons {
public:
    static FileIcons &Get()
    {
        static FileIcons icons;
        return icons;
    }

    HPOINTER Shared(std::string_view drivePath)
    {
        Prepare();
        std::optional<std::string> linux;
        struct stat st {};
        // A file whose information this thread has just read is not walked to again.
        if (std::string recent; pm::dos::RecentStat(drivePath, &recent, &st))
            linux = std::move(recent);
        else if (auto found = pm::dos::ToLinuxPath(drivePath); found && stat(found->c_str(), &st) == 0)
            linux = std::move(*found);
        if (!linux)
            return ForType(TypeOfName(NameOf(drivePath)));
        if (S_ISDIR(st.st_mode))
            return ForFolder();
        QMimeType type = TypeOfName(BaseName(*linux));
        if (type.isDefault() && S_ISREG(st.st_mode))
            type = mimes_.mimeTypeForFile(QStr(*linux), QMimeDatabase::MatchContent);
        if (S_ISREG(st.st_mode) && imageTypes_.count(type.name().toStdString()))
            return ForImage(*linux, st, type);
        if (S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)))
            return ForProgram(*linux, type);
        return ForType(type);
    }

    HPOINTER Private(HPOINTER shared)
    {
        if (!shared)
            return NULLHANDLE;
        HPOINTER h = pm::win::NewIconHandle(pm::win::IconFromHandle(shared));
        std::lock_guard lock(mu_);
        private_.insert(h);
        return h;
    }

    BOOL Free(HPOINTER h)
    {
        {
            std::lock_guard lock(mu_);
            if (shared_.count(h))
                return TRUE;
            if (!private_.erase(h))
                return FALSE;
        }
        return WinDestroyPointer(h);
    }

private:
    static std::string NameOf(std::string_view drivePath)
    {
        size_t cut = drivePath.find_last_of("\\/:");
        return std::string(cut == std::string_view::npos ? drivePath : drivePath.substr(cut + 1));
    }

    // The type a file name says. Matching a name against every pattern of
    // the MIME database is the bulk of the time an icon costs, so a name
    // with one extension takes the type that its extension gave before (the
    // few names that a pattern of their own would type otherwise, such as
    // "CMakeLists.txt", show their extension's icon).
    QMimeType TypeOfName(const std::string &name)
    {
        size_t dot = name.find('.', 1);
        bool oneExtension = dot != std::string::npos && dot + 1 < name.size() &&
                            name.find('.', dot + 1) == std::string::npos;
        if (!oneExtension)
            return mimes_.mimeTypeForFile(QStr(name), QMimeDatabase::MatchExtension);
        std::string extension = name.substr(dot); // case kept: ".C" and ".c" are different types
        {
            std::lock_guard lock(mu_);
            if (auto it = byExtension_.find(extension); it != byExtension_.end())
                return it->second;
        }
        QMimeType type = mimes_.mimeTypeForFile(QStr(name), QMimeDatabase::MatchExtension);
        std::lock_guard lock(mu_);
        if (byExtension_.size() < kMaxExtensions)
            byExtension_.emplace(extension, type);
        return type;
    }

    // Once, on the window-system thread: the image formats Qt reads, and an
    // icon theme to fall back on when the desktop's own lacks an icon. No
    // lock is held across the hop: a worker waiting here must not keep the
    // window-system thread, which may be asking for an icon too, waiting.
    void Prepare()
    {
        if (prepared_.load(std::memory_order_acquire))
            return;
        pm::win::RunOnGuiThread([this]() -> MRESULT {
            if (prepared_.load(std::memory_order_relaxed))
                return nullptr;
            for (const QByteArray &t : QImageReader::supportedMimeTypes())
                imageTypes_.insert(t.toStdString());
            QStringList paths = QIcon::themeSearchPaths();
            if (!paths.contains(QStringLiteral("/usr/share/icons")))
                QIcon::setThemeSearchPaths(paths << QStringLiteral("/usr/share/icons"));
            QString fallback = QIcon::fallbackThemeName();
            if ((fallback.isEmpty() || fallback == QStringLiteral("hicolor")) &&
                QFileInfo::exists(QStringLiteral("/usr/share/icons/Adwaita/index.theme")))
                QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
            prepared_.store(true, std::memory_order_release);
            return nullptr;
        });
    }

    // The shared handle of key, made by make() on the window-system thread
    // the first time.
    template <class F> HPOINTER Remember(const std::string &key, F make)
    {
        {
            std::lock_guard lock(mu_);
            if (auto it = byKey_.find(key); it != byKey_.end())
                return it->second;
        }
        HPOINTER h = OnGuiThread<HPOINTER>([&] { return pm::win::NewIconHandle(make()); });
        std::lock_guard lock(mu_);
        auto [it, fresh] = byKey_.emplace(key, h);
        if (!fresh) {
            // Another thread made it meanwhile.
            WinDestroyPointer(h);
            return it->second;
        }
        shared_.insert(h);
        return h;
    }

    // The first of the names that the icon theme has, as a shared icon; the
    // style's plain file icon when it has none.
    HPOINTER ForThemeNames(const QStringList &names, QStyle::StandardPixmap fallback)
    {
        QString found = OnGuiThread<QString>([&] {
            for (const QString &n : names)
                if (!n.isEmpty() && QIcon::hasThemeIcon(n))
                    return n;
            return QString();
        });
        if (found.isEmpty())
            return Remember("style:" + std::to_string(int(fallback)),
                            [fallback] { return QApplication::style()->standardIcon(fallback); });
        return Remember("theme:" + found.toStdString(), [found] { return QIcon::fromTheme(found); });
    }

    HPOINTER ForType(const QMimeType &type)
    {
        std::string key = "type:" + type.name().toStdString();
        {
            std::lock_guard lock(mu_);
            if (auto it = byKey_.find(key); it != byKey_.end())
                return it->second;
        }
        QStringList names{type.iconName(), type.genericIconName()};
        for (const QString &ancestor : type.allAncestors()) {
            QMimeType parent = mimes_.mimeTypeForName(ancestor);
            names << parent.iconName() << parent.genericIconName();
        }
        names << QStringLiteral("application-x-generic") << QStringLiteral("text-x-generic");
        names.removeDuplicates();
        HPOINTER h = ForThemeNames(names, QStyle::SP_FileIcon);
        std::lock_guard lock(mu_);
        byKey_.emplace(key, h);
        return h;
    }

    HPOINTER ForFolder()
    {
        {
            std::lock_guard lock(mu_);
            if (folder_)
                return folder_;
        }
        HPOINTER h = ForThemeNames({QStringLiteral("folder"), QStringLiteral("inode-directory")}, QStyle::SP_DirIcon);
        std::lock_guard lock(mu_);
        folder_ = h;
        return h;
    }

    HPOINTER ForImage(const std::string &path, const struct stat &st, const QMimeType &type)
    {
        {
            std::lock_guard lock(mu_);
            auto it = images_.find(path);
            if (it != images_.end() && it->second.mtime == st.st_mtim.tv_sec &&
                it->second.mtimeNs == st.st_mtim.tv_nsec && it->second.size == st.st_size)
                return it->second.h;
            if (it == images_.end() && images_.size() >= kMaxImageIcons)
                return ForType(type);
        }
        QImage image = st.st_size <= kMaxImageBytes ? ReadSmallImage(path) : QImage();
        if (image.isNull())
            return ForType(type);
        HPOINTER h = OnGuiThread<HPOINTER>([&] { return pm::win::NewIconHandle(QIcon(QPixmap::fromImage(image))); });
        std::lock_guard lock(mu_);
        // A changed picture gets a new handle; the old one stays valid for
        // whoever still shows it.
        images_[path] = ImageIcon{h, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_size};
        shared_.insert(h);
        return h;
    }

    // A program's own icon: the fitting one of a system program of C:\OS2,
    // the one its application entry names, a theme icon named after it,
    // else the icon of its type, a script's or an executable's.
    HPOINTER ForProgram(const std::string &path, QMimeType type)
    {
        if (type.isDefault() || type.inherits(QStringLiteral("application/x-ms-dos-executable")))
            type = mimes_.mimeTypeForFile(QStr(path), QMimeDatabase::MatchContent);
        QStringList byType{type.iconName(), type.genericIconName(), QStringLiteral("application-x-executable")};
        // Before the application entries, which no system program has: the
        // default list starts with no entry read.
        if (QStringList system = FittingSystemIcons(path); !system.isEmpty())
            return ForThemeNames(system + byType, QStyle::SP_FileIcon);
        std::string icon = ProgramIcon(path);
        if (icon.empty())
            return ForThemeNames(QStringList{StemOf(path)} + byType, QStyle::SP_FileIcon);
        if (icon[0] == '/') {
            // An icon file named by its path.
            struct stat st {};
            if (stat(icon.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxImageBytes)
                return ForThemeNames(byType, QStyle::SP_FileIcon);
            QImage image = ReadSmallImage(icon);
            if (image.isNull())
                return ForThemeNames(byType, QStyle::SP_FileIcon);
            return Remember("file:" + icon, [&image] { return QIcon(QPixmap::fromImage(image)); });
        }
        // A theme name, sometimes written with the extension of a file.
        QString name = QStr(icon);
        for (const char *ext : {".png", ".svg", ".xpm"})
            if (name.endsWith(QLatin1String(ext)))
                name.chop(4);
        return ForThemeNames(QStringList{name} + byType, QStyle::SP_FileIcon);
    }

    // The fitting icons of a system program in the root's C:\OS2; none for
    // any other file.
    static QStringList FittingSystemIcons(const std::string &path)
    {
        QStringList names;
        std::string name = BaseName(path);
        auto os2 = pm::dos::ToLinuxPath("C:\\OS2");
        if (os2 && RealPath(path.substr(0, path.size() - name.size())) == RealPath(*os2))
            for (const std::string &n : pm::dos::SystemProgramIcons(name))
                names << QStr(n);
        return names;
    }

    // The theme name a program's file name suggests: the name in lower case
    // without its extension.
    static QString StemOf(const std::string &path)
    {
        QString stem = QStr(BaseName(path)).toLower();
        if (qsizetype dot = stem.lastIndexOf('.'); dot > 0)
            stem.truncate(dot);
        return stem;
    }

    // The Icon= of the application entry that starts this very program.
    std::string ProgramIcon(const std::string &path)
    {
        std::string real = RealPath(path);
        if (real.empty())
            return {};
        std::lock_guard lock(desktopMu_);
        desktop_.Refresh();
        return desktop_.IconOf(real, BaseName(path));
    }

    struct ImageIcon {
        HPOINTER h;
        time_t mtime;
        long mtimeNs;
        off_t size;
    };

    QMimeDatabase mimes_; // thread-safe itself
    std::atomic<bool> prepared_{false};
    std::unordered_set<std::string> imageTypes_; // written once in Prepare, before prepared_

    std::mutex mu_;
    std::unordered_map<std::string, HPOINTER> byKey_; // "type:text/plain", "theme:folder", "file:/x.png"
    std::unordered_map<std::string, QMimeType> byExtension_; // ".txt"
    std::unordered_map<std::string, ImageIcon> images_; // by Linux path
    HPOINTER folder_ = NULLHANDLE;
    std::unordered_set<HPOINTER> shared_;
    std::unordered_set<HPOINTER> private_;

    std::mutex desktopMu_;
    DesktopIndex desktop_;
};

} // namespace

bool HaveWindowSystem()
{
    pm::win::WinSystem &sys = pm::win::WinSystem::Get();
    std::lock_guard lock(sys.mu);
    return sys.app && sys.guiThread != std::thread::id() && sys.QueueOfThread(sys.guiThread);
}

} // namespace pm::wp

HPOINTER WinLoadFileIcon(PCSZ pszFileName, BOOL fPrivate)
{
    if (!pszFileName || !pm::wp::HaveWindowSystem())
        return NULLHANDLE;
    pm::wp::FileIcons &icons = pm::wp::FileIcons::Get();
    HPOINTER shared = icons.Shared(pszFileName);
    return fPrivate ? icons.Private(shared) : shared;
}

BOOL WinFreeFileIcon(HPOINTER hptr)
{
    if (!hptr)
        return FALSE;
    return pm::wp::FileIcons::Get().Free(hptr);
}
