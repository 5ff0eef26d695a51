// The resource compiler as a library: reads a resource script (with the
// headers it includes and the files it embeds), checks it and builds the
// resources it describes; then writes them as C++ data for res.h.
// pmrc, the tests and the fuzz target share it. Each call is self-contained:
// calls on different threads share nothing; a FileReader is used by one call
// at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pm::rc {

// A compile error: where in which file, and what is wrong.
struct Diagnostic {
    std::string file;
    unsigned line = 0;
    std::string message;

    std::string Format() const; // "file:line: message"
};

// Where the compiler reads its input from.
class FileReader {
public:
    virtual ~FileReader() = default;
    // The bytes of the file, or nothing when it does not exist or cannot be read.
    virtual std::optional<std::string> Read(const std::filesystem::path &path) = 0;
};

class DiskReader final : public FileReader {
public:
    std::optional<std::string> Read(const std::filesystem::path &path) override;
};

// Files held in memory, for the fuzz target and tests that need no disk.
class MemoryReader final : public FileReader {
public:
    void Add(const std::filesystem::path &path, std::string bytes);
    std::optional<std::string> Read(const std::filesystem::path &path) override;

private:
    std::map<std::filesystem::path, std::string> files_;
};

struct Options {
    // Searched in order for #include and RCINCLUDE files that are not found
    // beside the file that names them.
    std::vector<std::filesystem::path> includeDirs;
};

// What a script compiles to: the same records as res.h, as owning values.

struct Menu;

struct MenuItem {
    uint16_t afStyle = 0;
    uint16_t afAttribute = 0;
    uint16_t id = 0;
    std::string text;
    std::unique_ptr<Menu> submenu;
};

struct Menu {
    uint32_t id = 0;
    std::vector<MenuItem> items;
};

struct Accel {
    uint16_t fs = 0;
    uint16_t key = 0;
    uint16_t cmd = 0;
};

struct AccelTable {
    uint32_t id = 0;
    std::vector<Accel> accels;
};

struct PresParam {
    uint32_t id = 0;
    std::vector<uint8_t> bytes;
};

struct DlgItem {
    std::string className;
    std::string text;
    uint32_t id = 0;
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t flStyle = 0;
    uint32_t flCreateFlags = 0;
    std::optional<std::vector<uint8_t>> ctlData;
    std::vector<PresParam> presParams;
    std::vector<DlgItem> children;
};

struct DlgTemplate {
    uint32_t id = 0;
    DlgItem dialog;
};

struct HelpItem {
    uint16_t idWindow = 0;
    uint16_t idSubtable = 0;
    uint16_t idExtPanel = 0;
};

struct HelpTable {
    uint32_t id = 0;
    std::vector<HelpItem> items;
};

struct HelpSubitem {
    uint16_t idItem = 0;
    uint16_t idPanel = 0;
};

struct HelpSubtable {
    uint32_t id = 0;
    std::vector<HelpSubitem> items;
};

struct StringEntry {
    uint32_t id = 0;
    std::string text;
};

struct Binary {
    uint32_t type = 0; // the RT_* value of res.h
    uint32_t id = 0;
    std::vector<uint8_t> bytes;
};

struct Script {
    std::vector<Menu> menus;
    std::vector<AccelTable> accelTables;
    std::vector<DlgTemplate> dialogs;
    std::vector<HelpTable> helpTables;
    std::vector<HelpSubtable> helpSubtables;
    std::vector<StringEntry> strings;
    std::vector<Binary> binaries;
    // Every file read (script, RCINCLUDEs, headers, embedded files), for the depfile.
    std::vector<std::filesystem::path> dependencies;
};

// Either the compiled script or the first error found in it.
struct CompileResult {
    std::optional<Script> script;
    Diagnostic error;
};

CompileResult CompileScript(const std::filesystem::path &scriptPath, const Options &options,
                            FileReader &reader);

// The C++ source that defines the script's records and registers them under
// NULLHANDLE before main(). sourceName only appears in a comment.
std::string EmitCpp(const Script &script, std::string_view sourceName);

// A make-style depfile naming target and everything it was built from.
std::string DepfileText(const std::filesystem::path &target,
                        const std::vector<std::filesystem::path> &dependencies);

} // namespace pm::rc
