// pmrc: compiles a resource script into C++ data for res.h.
//   pmrc script.rc -o out.cpp [-I dir]... [--depfile out.d]
// On an error it prints "file:line: what is wrong", leaves no output file
// behind (not even an old one) and exits with 1.
#include "rc.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

namespace {

// Exit code 2 marks a bad command line, as opposed to 1 for a script that fails to compile or a
// file that cannot be written.
int Usage()
{
    std::fprintf(stderr, "usage: pmrc script.rc -o out.cpp [-I dir]... [--depfile out.d]\n");
    return 2;
}

// Written beside the target and renamed over it, so that a reader never
// sees half a file.
bool WriteFile(const std::filesystem::path &path, const std::string &text)
{
    std::filesystem::path temp = path;
    // Appending keeps the temporary file in the target's directory, so the rename does not have to
    // cross file systems: out.cpp is first written as out.cpp.tmp.
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(text.size()));
        // Closing flushes the last bytes and can fail itself, so it comes before the test. That
        // one test then covers opening, writing and closing.
        out.close();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

// Errors are ignored: a file that is already absent is fine, and the callers are about to report a
// failure anyway.
void RemoveOutputs(const std::filesystem::path &out, const std::filesystem::path &depfile)
{
    std::error_code ec;
    std::filesystem::remove(out, ec);
    if (!depfile.empty())
        std::filesystem::remove(depfile, ec);
}

} // namespace

int main(int argc, char **argv)
{
    std::filesystem::path script, out, depfile;
    pm::rc::Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument as the option's value and moves i past it; false means the
        // option came last.
        auto value = [&](std::filesystem::path &into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return true;
        };
        if (arg == "-o") {
            if (!value(out))
                return Usage();
        } else if (arg == "--depfile") {
            if (!value(depfile))
                return Usage();
        } else if (arg == "-I") {
            std::filesystem::path dir;
            if (!value(dir))
                return Usage();
            options.includeDirs.push_back(dir);
        } else if (arg.size() > 2 && arg.compare(0, 2, "-I") == 0) {
            // The joined form: "-Iinclude" adds "include". It has to come before the test that
            // rejects other arguments starting with '-'.
            options.includeDirs.emplace_back(arg.substr(2));
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else if (script.empty()) {
            script = arg;
        } else {
            return Usage();
        }
    }
    if (script.empty() || out.empty())
        return Usage();

    pm::rc::DiskReader reader;
    pm::rc::CompileResult result = pm::rc::CompileScript(script, options, reader);
    if (!result.script) {
        std::fprintf(stderr, "%s\n", result.error.Format().c_str());
        RemoveOutputs(out, depfile);
        return 1;
    }
    std::error_code ec;
    // The depfile names the output by its absolute path, or as given if that cannot be worked out.
    std::filesystem::path target = std::filesystem::absolute(out, ec);
    if (ec)
        target = out;
    const std::filesystem::path *failed = nullptr;
    if (!WriteFile(out, pm::rc::EmitCpp(*result.script, script.string())))
        failed = &out;
    else if (!depfile.empty() && !WriteFile(depfile, pm::rc::DepfileText(target, result.script->dependencies)))
        failed = &depfile;
    if (failed) {
        std::fprintf(stderr, "pmrc: cannot write '%s'\n", failed->string().c_str());
        // A failed depfile also takes the finished output with it, so the two are never left out
        // of step by this path.
        RemoveOutputs(out, depfile);
        return 1;
    }
    return 0;
}
